// Small level-script builtins for presentation and bookkeeping: messages to the client game, the
// split-screen viewport, snapshot acknowledgement, script menus, the mini-map and map centre, the next
// level's name, weapon usage, array and string-table utilities, client-side systems and the date.
#include "game_script/gscr_level_data.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_debug_camera.h"
#include "client/cl_viewport.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/string_table.h"
#include "game/g_configstring_index.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_local.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int CONFIGSTRING_CHARS = 1024;
// hasUsedWeapon answers with one bit per listed name, and an int has room for 32.
constexpr int MAX_USED_WEAPON_NAMES = 32;
// Each byte carries six numbers, so the 16 bytes cover 0 to 95.
constexpr int CRUNCH_BYTES = 16;
constexpr int CLIENTSYS_STATE_CHARS = 1024;

// The callers here return straight after this, so nothing more is done with bad parameters.
void Error(const char* text)
{
    Scr_Error(SV, text, false);
}

// The array of parameter index, or 0 after the error naming what was passed instead.
unsigned int ArrayParam(unsigned int index)
{
    // The pointer type has a meaning only for an object, so the value type is tested first.
    if (Scr_GetType(index, SV) == VAR_OBJECT && Scr_GetPointerType(index, SV) == VAR_ARRAY)
        return Scr_GetObject(index, SV);
    char text[128];
    snprintf(text, sizeof(text), "Parameter (%s) must be an array", Scr_GetTypeName(index, SV));
    Error(text);
    return 0;
}

// An array element's key: an int key, else the canonical string of a string key.
bool ArrayKeyIsInt(unsigned int id, int* intKey, unsigned int* stringKey)
{
    // String ids lie below nodeBase; int keys are stored with 0x800000 added, so the name 0x800002
    // is key 2. Only the output that matches the return value is written.
    const unsigned int name = GetVariableName(SV, id);
    if (name < g_variableLayout[SV].nodeBase)
    {
        *stringKey = name;
        return false;
    }
    *intKey = static_cast<int>(name) - 0x800000;
    return true;
}

// Null when the server has no client array or client 0 is not yet active. Both snapshot builtins
// use it, so they must cope with null.
const client_t* ActiveClient0()
{
    return svs.clients && svs.clients[0].header.state == CS_ACTIVE ? &svs.clients[0] : nullptr;
}

// Sends J and the quoted number to all clients, for example J "3", as a command that may be
// dropped.
void SendRefresh(int which)
{
    char text[32];
    snprintf(text, sizeof(text), "%c \"%i\"", 'J', which);
    SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, text);
}

// The shared body of both table builtins. Fewer than four parameters raise the caller's usage
// text, and localized chooses whether the result is pushed as a localized or a plain string.
void TableLookup(const char* usage, bool localized)
{
    if (Scr_GetNumParam(SV) < 4)
    {
        Error(usage);
        return;
    }
    const StringTable* table = nullptr;
    StringTable_GetAsset(Scr_GetString(0, SV), &table);
    const int searchColumn = Scr_GetInt(1, SV);
    const char* value = Scr_GetString(2, SV);
    const int returnColumn = Scr_GetInt(3, SV);
    const char* result = StringTable_Lookup(table, searchColumn, value, returnColumn);
    if (localized)
        Scr_AddIString(result, SV);
    else
        Scr_AddString(result, SV);
}
} // namespace

// Pushes 1 when the event was created and 0 when parameter 0 is not an entity with an actor. Only
// a wrong parameter count is an error.
void GScr_BloodImpact()
{
    if (Scr_GetNumParam(SV) != 2)
    {
        Error("Incorrect number of parameters");
        return;
    }
    if (Scr_GetType(0, SV) == VAR_OBJECT && Scr_GetPointerType(0, SV) == VAR_ENTITY)
    {
        gentity_s* actor = Scr_GetEntity(0);
        if (actor && actor->actor)
        {
            // The event carries no position of its own. The actor's entity number travels in
            // trTime and the script's value in eventParm, cut to 16 bits.
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            gentity_s* event = G_TempEntity(origin, EV_BLOOD_IMPACTS);
            event->s.lerp.pos.trTime = actor->s.number;
            event->s.eventParm = static_cast<uint16_t>(Scr_GetInt(1, SV));
            Scr_AddInt(1, SV);
            return;
        }
    }
    Scr_AddInt(0, SV);
}

// The command is the sign, the name and the number separated by spaces: "lake" and 2 are sent as
// ") lake 2".
void GScr_MaterialWaterSort()
{
    if (Scr_GetNumParam(SV) != 2)
    {
        Error("materialwatersort() called with wrong params.\n");
        return;
    }
    char text[CONFIGSTRING_CHARS];
    snprintf(text, sizeof(text), "%c %s %i", ')', Scr_GetString(0, SV), Scr_GetInt(1, SV));
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, text);
}

void GScr_WiiGeomStreamNotify()
{
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, "-");
}

// Takes the client number, the state and an optional time; without the third parameter the time
// comes from cl_viewport_lerptime.
void GScr_SplitViewAllowed()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count > 3)
    {
        Error("Incorrect number of parameters\nUSAGE: splitViewAllowed (<clientNum>, <state>, <time "
              "(optional)>)\n");
        return;
    }
    const int clientNum = Scr_GetInt(0, SV);
    const int state = Scr_GetInt(1, SV);
    const int time = count == 3 ? Scr_GetInt(2, SV) : Dvar_GetInt("cl_viewport_lerptime");
    // The order differs on purpose in the two branches: allowing unlocks the stack before the
    // viewport change, and forbidding locks it only after its own change has been made.
    if (state)
    {
        CL_ViewportUnlockStack();
        CL_Viewport(clientNum, false, time);
    }
    else
    {
        CL_Viewport(clientNum, true, time);
        CL_ViewportLockStack();
    }
}

// Builds the two-element array that GScr_SnapshotAcknowledged reads: a message number and a
// deadline one second ahead. With outgoing sequence 40 at level time 5000 it is [41, 6000].
void GScr_GetSnapshotIndexArray()
{
    // Each Scr_AddArray appends the value pushed just before it, so the order of the pushes fixes
    // which element is 0 and which is 1.
    Scr_MakeArray(SV);
    if (const client_t* cl = ActiveClient0())
        Scr_AddInt(cl->header.netchan.outgoingSequence + 1, SV);
    else
        Scr_AddUndefined(SV);
    Scr_AddArray(SV);
    Scr_AddInt(level.time + 1000, SV);
    Scr_AddArray(SV);
}

// Pushes 1 once the client has acknowledged the message or the deadline has passed, and pushes
// nothing while still waiting. For [41, 6000] at time 5500, an acknowledged message of 40 gives no
// value; 41 gives 1, and so does reaching time 6000.
void GScr_SnapshotAcknowledged()
{
    const unsigned int array = ArrayParam(0);
    if (!array)
        return;
    bool acknowledged = true;
    for (unsigned int id = FindFirstSibling(SV, array); id; id = FindNextSibling(SV, id))
    {
        int key;
        unsigned int stringKey;
        const VariableValue value = Scr_EvalVariable(SV, id);
        // Elements that are not ints are skipped. An undefined element 0, made when no client was
        // active, therefore leaves acknowledged true and does not hold the script up.
        if (!ArrayKeyIsInt(id, &key, &stringKey) || value.type != VAR_INT)
            continue;
        // Elements from 1 up are deadlines. One that has passed answers at once, whatever element
        // 0 says, so a client that never acknowledges cannot block the script for good.
        if (key >= 1)
        {
            if (level.time >= value.u.intValue)
            {
                Scr_AddInt(1, SV);
                return;
            }
            continue;
        }
        // Element 0: the message the client must have acknowledged, while it is in the game.
        if (const client_t* cl = ActiveClient0())
            acknowledged = acknowledged && cl->messageAcknowledge >= value.u.intValue;
    }
    if (acknowledged)
        Scr_AddInt(1, SV);
}

// One pass looks for the name and remembers the first empty slot. The write waits until all slots
// have been compared, so a gap before an existing entry does not lead to a second copy.
void GScr_PrecacheMenu()
{
    if (!level.initializing)
    {
        Error("precacheMenu must be called before any wait statements in the level script\n");
        return;
    }
    const char* name = Scr_GetString(0, SV);
    int freeSlot = -1;
    for (int i = 0; i < MAX_CS_SCRIPT_MENUS; ++i)
    {
        char slot[CONFIGSTRING_CHARS];
        SV_GetConfigstring(CS_SCRIPT_MENUS + i, slot, sizeof(slot));
        if (!slot[0])
        {
            if (freeSlot < 0)
                freeSlot = i;
            continue;
        }
        // Names match without regard to case, as they do in GScr_GetScriptMenuIndex. A repeat only
        // prints a developer message and keeps the first slot.
        if (!I_stricmp(slot, name))
        {
            Com_DPrintf(CON_CHANNEL_PARSERSCRIPT, "Script tried to precache the menu '%s' more than once\n",
                        name);
            return;
        }
    }
    if (freeSlot < 0)
    {
        char text[96];
        snprintf(text, sizeof(text), "Too many menus precached. Max allowed menus is %i",
                 MAX_CS_SCRIPT_MENUS);
        Error(text);
        return;
    }
    SV_SetConfigstring(CS_SCRIPT_MENUS + freeSlot, name);
}

int GScr_GetScriptMenuIndex(const char* name)
{
    for (int i = 0; i < MAX_CS_SCRIPT_MENUS; ++i)
    {
        char slot[CONFIGSTRING_CHARS];
        SV_GetConfigstring(CS_SCRIPT_MENUS + i, slot, sizeof(slot));
        if (slot[0] && !I_stricmp(slot, name))
            return i;
    }
    char text[CONFIGSTRING_CHARS + 64];
    snprintf(text, sizeof(text), "Menu '%s' was not precached\n", name);
    Error(text);
    // 0 is also a real slot, so the script error is the only sign that the name was not found.
    return 0;
}

void GScr_SetDebugOrigin()
{
    float v[3];
    Scr_GetVector(0, v, SV);
    CG_SetDebugOrigin(v);
}

void GScr_SetDebugAngles()
{
    float v[3];
    Scr_GetVector(0, v, SV);
    CG_SetDebugAngles(v);
}

void GScr_DoNothing() {}

void GScr_IsSplitScreen()
{
    Scr_AddInt(CL_GetLocalClientActiveCount() > 1, SV);
}

// The command is put in the command buffer, not run on the spot.
void GScr_UpdateGamerProfile()
{
    Cbuf_AddText(0, "updategamerprofile");
}

// Takes the material and two world corners. Whether the second corner lies southeast of the first
// is judged along the compass north, not along the world axes.
void GScr_SetMiniMap()
{
    if (Scr_GetNumParam(SV) != 5)
    {
        Error("Expecting 5 arguments");
        return;
    }
    const char* material = Scr_GetString(0, SV);
    const float ulx = Scr_GetFloat(1, SV);
    const float uly = Scr_GetFloat(2, SV);
    const float lrx = Scr_GetFloat(3, SV);
    const float lry = Scr_GetFloat(4, SV);
    const float dx = lrx - ulx;
    const float dy = lry - uly;
    const float* north = level.compassNorth;
    level.compassMapUpperLeft[0] = ulx;
    level.compassMapUpperLeft[1] = uly;
    // Projects the corner difference on the compass east and south directions. With north (0, 1)
    // the size is (dx, -dy). With north (1, 0), going from (1000, 1000) to (-1000, -1000) gives
    // 2000 by 2000.
    level.compassMapWorldSize[0] = dx * north[1] - dy * north[0];
    level.compassMapWorldSize[1] = -dx * north[0] - dy * north[1];
    // A negative size means the second corner is not southeast of the first; zero passes. The
    // configuration string is written only after this test.
    if (level.compassMapWorldSize[0] < 0.0f || level.compassMapWorldSize[1] < 0.0f)
    {
        Error(
            "lower-right X and Y coordinates must be southeast of upper-left X and Y coordinates in terms of "
            "the northyaw");
        return;
    }
    char text[CONFIGSTRING_CHARS];
    // The corners are sent as world coordinates, not turned to the compass. The quotes keep a
    // material name with spaces in one piece.
    snprintf(text, sizeof(text), "\"%s\" %f %f %f %f", material, ulx, uly, lrx, lry);
    SV_SetConfigstring(CS_MINIMAP, text);
}

void GScr_GetArrayKeys()
{
    if (const unsigned int array = ArrayParam(0))
        Scr_AddArrayKeys(array, SV);
}

// Takes an array of weapon names and an exclusive flag. Without the flag the answer is the bit of
// the last listed name that was used, or 0: names 0 and 2 both used give 4. With the flag it is 1
// only when no weapon outside the list was used.
void GScr_HasUsedWeapon(scr_entref_t entref)
{
    if (entref.classnum != 0 || !g_entities[entref.entnum].client)
    {
        Scr_ObjectError("not a player", SV);
        return;
    }
    if (Scr_GetNumParam(SV) != 2)
    {
        Error("Requires 2 params.  Params are weaponname and bool for exclusive check.\n");
        return;
    }
    const unsigned int array = ArrayParam(0);
    if (!array)
        return;
    const bool exclusive = Scr_GetInt(1, SV) != 0;
    // Names are cut to 127 characters, and entries past the 32nd are not read.
    char names[MAX_USED_WEAPON_NAMES][128];
    int count = 0;
    for (unsigned int id = FindFirstSibling(SV, array); id && count < MAX_USED_WEAPON_NAMES;
         id = FindNextSibling(SV, id))
    {
        const VariableValue value = Scr_EvalVariable(SV, id);
        if (value.type != VAR_STRING)
        {
            char text[128];
            snprintf(text, sizeof(text),
                     "Array passed to hasusedweapon contained member [%i] - valid types are string.", count);
            Error(text);
            return;
        }
        I_strncpyz(names[count], SL_ConvertToString(value.u.stringValue, SV), sizeof(names[count]));
        // An empty name ends the list; entries after it are ignored.
        if (!names[count][0])
            break;
        ++count;
    }
    // A bit set of weapon indexes, 32 to a word: weapon 37 is bit 5 of word 1.
    unsigned int used[4] = {};
    for (unsigned int weapon = 0; weapon < BG_MAX_WEAPONS; ++weapon)
    {
        if (BG_HasWeaponBeenUsed(0, weapon))
            used[weapon >> 5] |= 1u << (weapon & 31);
    }
    // "none" in first place asks whether no weapon was used at all. The rest of the list and the
    // exclusive flag then have no effect.
    if (count && !I_stricmp(names[0], "none"))
    {
        Scr_AddInt(!(used[0] | used[1] | used[2] | used[3]), SV);
        return;
    }
    unsigned int listed[4] = {};
    int result = 0;
    for (int i = 0; i < count; ++i)
    {
        const unsigned int weapon = G_GetWeaponIndexForName(names[i]);
        // A name without a valid weapon and a weapon not used are both passed over, so listed is
        // always a subset of used.
        if (weapon >= BG_MAX_WEAPONS || !BG_HasWeaponBeenUsed(0, weapon))
            continue;
        listed[weapon >> 5] |= 1u << (weapon & 31);
        result = 1 << i;
    }
    if (result && exclusive)
    {
        for (int w = 0; w < 4; ++w)
        {
            // Since listed is a subset of used, a difference means that some used weapon is not in
            // the list.
            if (used[w] && used[w] != listed[w])
            {
                Scr_AddInt(0, SV);
                return;
            }
        }
        // The exclusive answer is a plain yes, so the name's bit is replaced by 1.
        result = 1;
    }
    Scr_AddInt(result, SV);
}

// Packs the array's keys, not its values, into a short string, six keys to a character. Keys 0, 2
// and 7 set bits 0 and 2 of the first byte (5) and bit 1 of the second (2); adding 33 gives the
// string "&#".
void GScr_CrunchArray()
{
    const unsigned int array = ArrayParam(0);
    if (!array)
        return;
    unsigned char bytes[CRUNCH_BYTES] = {};
    int position = 0;
    for (unsigned int id = FindFirstSibling(SV, array); id; id = FindNextSibling(SV, id), ++position)
    {
        int key;
        unsigned int stringKey;
        int v;
        // String keys are read as decimal numbers; atoi turns text that is not a number into 0.
        if (ArrayKeyIsInt(id, &key, &stringKey))
            v = key;
        else
            v = atoi(SL_ConvertToString(stringKey, SV));
        // Numbers the 16 bytes cannot hold set no bit.
        if (v < 0 || v >= CRUNCH_BYTES * 6)
            continue;
        bytes[v / 6] |= static_cast<unsigned char>(1 << (v % 6));
    }
    char text[CRUNCH_BYTES + 1];
    int n = 0;
    // A byte holds at most 63, so adding 33 gives characters 34 to 96, all printable ASCII. The
    // string ends at the first zero byte, and an empty array gives an empty string.
    for (; n < CRUNCH_BYTES && bytes[n]; ++n)
        text[n] = static_cast<char>(bytes[n] + 33);
    text[n] = '\0';
    Scr_AddString(text, SV);
}

void GScr_GetDate()
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    qtime_s now{};
    Com_RealTime(&now);
    char text[64];
    // The month counts from 0 and the year from 1900: month 2, day 9, year 110 gives "Mar 9 2010".
    // The remainder keeps the index inside the table.
    snprintf(text, sizeof(text), "%s %i %i", months[now.tm_mon % 12], now.tm_mday, now.tm_year + 1900);
    Scr_AddString(text, SV);
}

void GScr_SetMapCenter()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Error("Expected 1 argument to setMapCenter()");
        return;
    }
    float center[3];
    Scr_GetVector(0, center, SV);
    SV_SetMapCenter(center);
}

void GScr_SetUINextLevel()
{
    Dvar_SetStringByName("ui_mapname", Scr_GetString(0, SV));
}

// The answer is fixed at 0, yet passing a parameter is still an error.
void GScr_IsCoopEPD()
{
    if (Scr_GetNumParam(SV))
    {
        Error("USAGE: bool = IsCoopEPD()\n");
        return;
    }
    Scr_AddInt(0, SV);
}

void GScr_TableLookup()
{
    TableLookup("USAGE: tableLookup( filename, searchColumnNum, searchValue, returnValueColumnNum )\n",
                false);
}

// The same lookup as GScr_TableLookup, but the cell is pushed as a localized string.
void GScr_TableLookupIString()
{
    TableLookup("USAGE: tableLookupIString( filename, searchColumnNum, searchValue, returnValueColumnNum )\n",
                true);
}

void GScr_RefreshHudCompass()
{
    SendRefresh(3);
}

void GScr_RefreshHudAmmoCounter()
{
    SendRefresh(1);
}

// Gives a system name a slot and pushes its number, or -1 without an error when every slot has
// another name. Registering the same name again returns the same slot, so scripts may repeat the
// call.
void GScr_ClientSysRegister()
{
    const char* name = Scr_GetString(0, SV);
    for (int i = 0; i < MAX_CS_CLIENT_SYSTEMS; ++i)
    {
        char info[CONFIGSTRING_CHARS];
        SV_GetConfigstring(CS_CLIENT_SYSTEMS + i, info, sizeof(info));
        // Only an occupied slot with a different name is passed over. An empty slot and the name's
        // own slot both go on to the write. Case is ignored.
        if (info[0] && I_stricmp(Info_ValueForKey(info, "n"), name))
            continue;
        // Only the key "n" is changed, so other keys already in the slot's string are kept.
        Info_SetValueForKey(info, "n", name);
        SV_SetConfigstring(CS_CLIENT_SYSTEMS + i, info);
        Scr_AddInt(i, SV);
        return;
    }
    Scr_AddInt(-1, SV);
}

// Sends a registered system's new state to all clients as one reliable command. Slot 4 with state
// "1 2" is sent as "9 4 1!2".
void GScr_ClientSysSetState()
{
    const int slot = Scr_GetInt(0, SV);
    char text[CLIENTSYS_STATE_CHARS + 32];
    // The slot count itself passes this test, as the game has always let it; a slot past the table is
    // then caught by the registration test below.
    if (static_cast<unsigned int>(slot) > MAX_CS_CLIENT_SYSTEMS)
    {
        snprintf(text, sizeof(text), "ClientSysSetState - state index (%i) out of bounds (0 - %i)", slot,
                 MAX_CS_CLIENT_SYSTEMS);
        Scr_Error(SV, text, true);
        return;
    }
    char info[CONFIGSTRING_CHARS] = "";
    if (slot < MAX_CS_CLIENT_SYSTEMS)
        SV_GetConfigstring(CS_CLIENT_SYSTEMS + slot, info, sizeof(info));
    if (!info[0])
    {
        snprintf(text, sizeof(text),
                 "ClientSysSetState - state index (%i) unregistered.  Use ClientSysRegister first.", slot);
        Scr_Error(SV, text, true);
        return;
    }
    char state[CLIENTSYS_STATE_CHARS];
    // The state is changed below, so it is copied first rather than altered in the script's own
    // string. Text beyond 1023 characters is cut.
    I_strncpyz(state, Scr_GetString(1, SV), sizeof(state));
    // Spaces separate the parts of the command, so they are replaced to keep the whole state in
    // one part.
    for (char* c = state; *c; ++c)
    {
        if (*c == ' ')
            *c = '!';
    }
    snprintf(text, sizeof(text), "%c %i %s", '9', slot, state);
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, text);
}

void GScr_DoNothingMethod(scr_entref_t entref) {}
