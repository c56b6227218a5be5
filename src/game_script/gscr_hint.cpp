// Use hints that scripts put on triggers and actors. The texts live in a small fixed pool of configuration
// strings the client reads, so one text set on many entities takes one slot, and a full pool is an error
// rather than a lost text.
#include "game_script/gscr_hint.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "ai/actor_local.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game/g_main_coop.h"
#include "game_script/gscr_field_setters.h"
#include "game_script/gscr_message.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The script VM calls in this file pass this instance, so parameter 0 is the first argument of the
// running server script call.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Negative so that it cannot be mistaken for an index into hintStrings, which shares the same
// field on the entity.
constexpr int HINT_INHERIT = -1;
// An entry's position is the number stored on the entity, so reordering the table changes what
// stored numbers mean. Entry 0 stays empty and the searches start at 1, so an empty name is
// rejected.
constexpr const char* hintStrings[] = {
    "", "HINT_NOICON", "HINT_SEAT", "HINT_ACTIVATE", "HINT_HEALTH", "HINT_FRIENDLY", "HINT_SPECTATOR",
};
constexpr int HINT_COUNT = static_cast<int>(sizeof(hintStrings) / sizeof(hintStrings[0]));
// A trigger keeps its text slot in one byte, so "no text" must be a byte value that no pool slot
// uses.
constexpr uint8_t HINTSTRING_NONE = 255;
constexpr int MAX_HINT_TEXT = 1024;

// Someone watches an entity in front of them within this distance, or anywhere within the near one.
constexpr float WATCH_COS = 0.707f;
constexpr float WATCH_DIST = 1000.0f;
constexpr float WATCH_NEAR_DIST = 200.0f;

// Compares script string ids, not text. The answer decides both whether HINT_INHERIT is accepted
// and which field holds the hint text slot.
bool IsHintTrigger(const gentity_s* ent)
{
    return ent->classname == scr_const.trigger_use || ent->classname == scr_const.trigger_use_touch ||
           ent->classname == scr_const.trigger_radius;
}
} // namespace

int G_GetHintStringIndex(int* piIndex, const char* pszString)
{
    // An empty slot ends the search at once. This relies on slots being filled from the bottom, as
    // is done here, so that no text lies beyond a gap.
    for (int i = 0; i < MAX_CS_HINTSTRINGS; ++i)
    {
        const unsigned int held = SV_GetConfigstringConst(CS_HINTSTRINGS + i);
        const char* current = held ? SL_ConvertToString(held, SV) : "";
        if (!current[0])
        {
            SV_SetConfigstring(CS_HINTSTRINGS + i, pszString);
            *piIndex = i;
            return 1;
        }
        // Case counts here, unlike for hint type names: "Open" and "OPEN" take two slots.
        if (!std::strcmp(current, pszString))
        {
            *piIndex = i;
            return 1;
        }
    }
    *piIndex = -1;
    return 0;
}

// Stores the index of the matching name, ignoring case: "hint_seat" stores 2. HINT_INHERIT is
// accepted only on the three trigger classes; on another entity it ends in the error below.
void GScr_SetCursorHint(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const char* name = Scr_GetString(0, SV);
    const bool trigger = IsHintTrigger(ent);
    if (trigger && !I_stricmp(name, "HINT_INHERIT"))
    {
        ent->s.un3.hintString = HINT_INHERIT;
        return;
    }
    for (int i = 1; i < HINT_COUNT; ++i)
    {
        if (!I_stricmp(name, hintStrings[i]))
        {
            ent->s.un3.hintString = i;
            return;
        }
    }
    // The list is printed before the error is raised, because the error text refers to it as being
    // above.
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "List of valid hint type strings\n");
    if (trigger)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT,
                   "HINT_INHERIT (for trigger_use, trigger_use_touch or trigger_radius entities only)\n");
    for (int i = 1; i < HINT_COUNT; ++i)
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "%s\n", hintStrings[i]);
    char text[1200];
    std::snprintf(text, sizeof(text), "%s is not a valid hint type. See above for list of valid hint types\n",
                  name);
    Scr_Error(SV, text, false);
}

// The entity holds only the slot number of its text: a trigger in s.un1.scale, an actor in
// iUseHintString.
void GScr_SetHintString(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const bool trigger = IsHintTrigger(ent);
    // Past this test an entity that is not a trigger has an actor, which the else branches below
    // rely on when they dereference it.
    if (!trigger && !ent->actor)
    {
        char text[160];
        std::snprintf(
            text, sizeof(text),
            "The setHintString command only works on trigger_use entities, trigger_radius and actors. "
            "(classname=%d)\n",
            static_cast<int>(ent->classname));
        Scr_Error(SV, text, false);
        return;
    }
    // The empty string removes the hint without using a pool slot. The type is tested first, so
    // only a plain string is compared here.
    if (Scr_GetType(0, SV) == VAR_STRING && !I_stricmp(Scr_GetString(0, SV), ""))
    {
        if (trigger)
            ent->s.un1.scale = HINTSTRING_NONE;
        else
            ent->actor->iUseHintString = -1;
        return;
    }
    char hint[MAX_HINT_TEXT];
    // Joins parameters 0 to the last into one message; three parameters give the range 0 to 2.
    Scr_ConstructMessageString(0, static_cast<int>(Scr_GetNumParam(SV)) - 1, "Hint String", hint,
                               sizeof(hint));
    int index;
    // The slot is found before the entity is written, so a full pool leaves the entity's earlier
    // hint in place.
    if (!G_GetHintStringIndex(&index, hint))
    {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "Too many different hintstring values. Max allowed is %i different strings",
                      MAX_CS_HINTSTRINGS);
        Scr_Error(SV, text, false);
        return;
    }
    if (trigger)
        ent->s.un1.scale = static_cast<uint8_t>(index);
    else
        ent->actor->iUseHintString = index;
}

// Narrower than IsHintTrigger: only trigger_use qualifies. The flag is set here and no builtin in
// this group clears it.
void GScr_UseTriggerRequireLookAt(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->classname != scr_const.trigger_use)
    {
        Scr_Error(SV, "The UseTriggerRequireLookAt command only works on trigger_use entities.\n", false);
        return;
    }
    ent->trigger.requireLookAt = true;
}

// Tests distance and view direction only, with no trace for walls in between. One watching client
// is enough and ends the loop.
void GScr_IsBeingWatched(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    // The lower of the two limits keeps the index inside the game's client range even when the
    // variable is larger.
    const int slots = std::min(sv_maxclients->current.integer, MAX_GAME_CLIENTS);
    bool watched = false;
    for (int i = 0; i < slots && !watched; ++i)
    {
        const gclient_s& client = g_clients[i];
        if (client.sess.connected < CON_CONNECTED)
            continue;
        float forward[3];
        AngleVectors(client.ps.viewangles, forward, nullptr, nullptr);
        float toEnt[3];
        for (int k = 0; k < 3; ++k)
            toEnt[k] = ent->r.currentOrigin[k] - client.ps.origin[k];
        const float dist = I_sqrt(toEnt[0] * toEnt[0] + toEnt[1] * toEnt[1] + toEnt[2] * toEnt[2]);
        const float dot = forward[0] * toEnt[0] + forward[1] * toEnt[1] + forward[2] * toEnt[2];
        // The forward vector has length 1, so dot is the distance times the cosine of the angle
        // off the view line, and 0.707 means about 45 degrees. At distance 500 the limit is 353.5:
        // a dot of 400 counts, 300 does not. Multiplying instead of dividing also copes with
        // distance 0.
        watched = (dist < WATCH_DIST && dot > WATCH_COS * dist) || dist < WATCH_NEAR_DIST;
    }
    Scr_AddBool(watched, SV);
}
