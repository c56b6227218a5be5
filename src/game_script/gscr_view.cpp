// Level-script builtins that change how the world looks: fog, vision sets, the sun and the cull
// distance. The server renders nothing; each builtin checks its parameters and writes the configuration
// string the client game reads, level-wide (key 0) or for one player (his entity number).
#include "game_script/gscr_view.h"

#include "core/com_names.h"
#include "core/info_string.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_cmds.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Checks script parameters, formats them as text and stores the text in configuration strings.
// Level-wide builtins and player methods share the same helpers and differ mainly in the client
// number; a player method first passes MethodPlayer. Fog ends in Scr_SetFog, vision sets in
// NamedVisionSet or ModeVisionSet, and per-client entries are merged by SetKeyed. Sun and cull
// distance replace a whole string. Apart from a noise character that makes repeated last-stand
// writes differ, the strings and the level hold all state.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Sizes both the copy of a whole string and a single value placed into it.
constexpr int CONFIGSTRING_CHARS = 1024;
constexpr int DEFAULT_TRANSITION_MSEC = 1000;

// Bumped by every last-stand write of a player, so that an identical call still changes the string.
unsigned char noiseChar = 1;

void Error(const char* text)
{
    Scr_Error(SV, text, false);
}

// The player the method is called on, or null after the method's error.
gentity_s* MethodPlayer(scr_entref_t entref, const char* error)
{
    // The number is range-checked before it indexes g_entities. An entity that is in use but has
    // no client is refused like a free one.
    if (entref.classnum == 0 && entref.entnum < MAX_GENTITIES)
    {
        gentity_s* ent = &g_entities[entref.entnum];
        if (ent->r.inuse && ent->client)
            return ent;
    }
    Error(error);
    return nullptr;
}

bool InColorRange(float c)
{
    // Not-a-number fails both comparisons and so counts as out of range.
    return c >= 0.0f && c <= 1.0f;
}

// Common end of both fog commands: it expects densities, not distances, and cmd only names the
// builtin in error texts. A failed check writes nothing.
void Scr_SetFog(int clientNum, const char* cmd, float start, float density, float heightDensity,
                float baseHeight, float r, float g, float b, float time)
{
    char text[256];
    if (start < 0.0f)
    {
        snprintf(text, sizeof(text), "%s: near distance must be >= 0", cmd);
        Error(text);
        return;
    }
    if (!InColorRange(r) || !InColorRange(g) || !InColorRange(b))
    {
        snprintf(text, sizeof(text), "%s: red/green/blue color components must be in the range [0, 1]", cmd);
        Error(text);
        return;
    }
    if (time < 0.0f)
    {
        snprintf(text, sizeof(text), "%s: transition time must be >= 0 seconds", cmd);
        Error(text);
        return;
    }
    // Placed after the checks, so a bad call raises its error even while a savegame loads; a good
    // one writes nothing then.
    if (level.loading == LOADING_SAVEGAME)
        return;
    char fog[256];
    // Field order matters to the reader of the string. Start 100, halfway distance 500, grey 0.5
    // and 2.5 seconds from setExpFog give "100 0.002 0 0 0.5 0.5 0.5 2500"; the time is rounded to
    // whole milliseconds.
    snprintf(fog, sizeof(fog), "%g %g %g %g %g %g %g %.0f", start, density, heightDensity, baseHeight, r, g,
             b, time * 1000.0f);
    // A negative client number means the whole level and becomes key 0, so the -1 of
    // GScr_SetVolFog and the 0 of GScr_SetExpFog end at the same key.
    G_setfog(clientNum >= 0 ? clientNum : 0, fog);
}

// Exponential fog is volumetric fog without height: it passes 0 for height density and base
// height.
void SetExpFog(int clientNum)
{
    if (Scr_GetNumParam(SV) != 6)
    {
        Error("Incorrect number of parameters\nUSAGE: setExpFog(<startDist>, <halfwayDist>, <red>, <green>, "
              "<blue>, <transition time>)\n");
        return;
    }
    const float start = Scr_GetFloat(0, SV);
    const float halfway = Scr_GetFloat(1, SV);
    if (start < 0.0f)
    {
        Error("setExpFog: startDist must be greater or equal to 0");
        return;
    }
    // The density is the reciprocal of this distance, so zero must be refused before the division
    // below.
    if (halfway <= 0.0f)
    {
        Error("setExpFog: halfwayDist must be greater than 0");
        return;
    }
    Scr_SetFog(clientNum, "setExpFog", start, 1.0f / halfway, 0.0f, 0.0f, Scr_GetFloat(2, SV),
               Scr_GetFloat(3, SV), Scr_GetFloat(4, SV), Scr_GetFloat(5, SV));
}

void SetVolFog(int clientNum)
{
    if (Scr_GetNumParam(SV) != 8)
    {
        Error("Incorrect number of parameters\nUSAGE: setVolFog(<startDist>, <halfwayDist>, <halfwayHeight>, "
              "<baseHeight>, <red>, <green>, <blue>, <transition time>)\n");
        return;
    }
    const float start = Scr_GetFloat(0, SV);
    const float halfway = Scr_GetFloat(1, SV);
    const float halfwayHeight = Scr_GetFloat(2, SV);
    if (start < 0.0f)
    {
        Error("setExpFog: startDist must be greater or equal to 0");
        return;
    }
    if (halfway <= 0.0f)
    {
        Error("setVolFog: halfwayDist must be greater than 0");
        return;
    }
    if (halfwayHeight < 0.0f)
    {
        Error("setVolFog: halfwayHeight must be greater or equal to 0");
        return;
    }
    // Heights below 1 turn the height term off instead of producing a huge density: 200 gives
    // 0.005, 1 gives 1, and 0.5 or 0 gives 0.
    const float heightDensity = halfwayHeight >= 1.0f ? 1.0f / halfwayHeight : 0.0f;
    Scr_SetFog(clientNum, "setVolFog", start, 1.0f / halfway, heightDensity, Scr_GetFloat(3, SV),
               Scr_GetFloat(4, SV), Scr_GetFloat(5, SV), Scr_GetFloat(6, SV), Scr_GetFloat(7, SV));
}

// The transition time of a vision-set command in ms (1,000 without one); false after the usage error.
bool TransitionMsec(const char* usage, int* msec)
{
    // The count includes the vision set or mode in parameter 0, so one parameter means that no
    // time was given. On failure msec is left unset and the caller must stop.
    switch (Scr_GetNumParam(SV))
    {
    case 1:
        *msec = DEFAULT_TRANSITION_MSEC;
        return true;
    // Rounds to the nearest millisecond instead of cutting off: 0.0006 seconds becomes 1, not 0.
    case 2:
        *msec = Q_ClampedInt(floorf(Scr_GetFloat(1, SV) * 1000.0f + 0.5f));
        return true;
    default:
        Error(usage);
        return false;
    }
}

// A vision set's name as a quoted value: the characters that would end the quotes or split the
// configuration string's command are left out.
void QuotedName(char* out, size_t size, const char* name, int msec, const char* suffix = "")
{
    // The name is filtered into a private copy, which leaves the script's string untouched. The
    // loop condition keeps one place free for the terminator, so an overlong name is cut.
    char clean[CONFIGSTRING_CHARS];
    size_t n = 0;
    for (const char* c = name; *c && n + 1 < sizeof(clean); ++c)
    {
        if (*c != '"' && *c != '\\' && *c != ';')
            clean[n++] = *c;
    }
    clean[n] = '\0';
    // A name of night and 1500 ms give "night" 1500, with the quotes in the value. The suffix
    // comes last, so name and time keep their places.
    snprintf(out, size, "\"%s\" %i%s", clean, msec, suffix);
}

// The vision set named by parameter 0, or null after the parameter error: the client makes a file name of
// it, so it follows the one rule for such names (empty names none).
const char* VisionSetName()
{
    const char* name = Scr_GetString(0, SV);
    // The empty name skips the rule and is passed on as an empty quoted value.
    if (name[0] && !Com_IsSafeName(name, COM_NAME_PLAIN))
    {
        Scr_ParamError(0, "vision set name may hold only letters, digits, '_', '-' and '.'", SV);
        return nullptr;
    }
    return name;
}

// Reads the whole string, changes one key and writes it back, so the entries of other clients
// survive. Writing the value directly would drop them.
void SetKeyed(int index, int clientNum, const char* value)
{
    char info[CONFIGSTRING_CHARS];
    SV_GetConfigstring(index, info, sizeof(info));
    char key[16];
    snprintf(key, sizeof(key), "%i", clientNum);
    Info_SetValueForKey(info, key, value);
    SV_SetConfigstring(index, info);
}

// Time and name are both checked before anything is written, so a refused call leaves the old
// vision set in place. With keyed false the value becomes the whole string instead of one client's
// entry.
void NamedVisionSet(int index, int clientNum, const char* usage, bool keyed)
{
    int msec;
    if (!TransitionMsec(usage, &msec))
        return;
    const char* name = VisionSetName();
    if (!name)
        return;
    char value[CONFIGSTRING_CHARS];
    QuotedName(value, sizeof(value), name, msec);
    if (keyed)
        SetKeyed(index, clientNum, value);
    else
        SV_SetConfigstring(index, value);
}

void ModeVisionSet(int index, int clientNum, const char* usage)
{
    int msec;
    if (!TransitionMsec(usage, &msec))
        return;
    char value[64];
    // Mode 2 without a time gives "2 1000". The mode is a number, so it needs neither quoting nor
    // the name check.
    snprintf(value, sizeof(value), "%i %i", Scr_GetInt(0, SV), msec);
    SetKeyed(index, clientNum, value);
}

// Raises the error itself; callers only have to return on false.
bool ExactParams(unsigned int count)
{
    if (Scr_GetNumParam(SV) == count)
        return true;
    Error("Incorrect number of parameters\n");
    return false;
}

void WriteVector(int index, const float* v)
{
    char text[128];
    // %g keeps six significant digits, so 0.5773503 is stored as 0.57735.
    snprintf(text, sizeof(text), "%g %g %g", v[0], v[1], v[2]);
    SV_SetConfigstring(index, text);
}
} // namespace

// ---- fog ----------------------------------------------------------------------------------------------

void GScr_SetExpFog()
{
    SetExpFog(0);
}

void GScr_SetVolFog()
{
    SetVolFog(-1);
}

void GScr_PlayerSetExpFog(scr_entref_t entref)
{
    if (gentity_s* ent = MethodPlayer(entref, "setexponentialfog() called on an invalid client entity.\n"))
        SetExpFog(ent->s.number);
}

void GScr_PlayerSetVolFog(scr_entref_t entref)
{
    if (gentity_s* ent = MethodPlayer(entref, "setvolumetricfog() called on an invalid client entity.\n"))
        SetVolFog(ent->s.number);
}

// ---- vision sets --------------------------------------------------------------------------------------

void GScr_VisionSetNaked()
{
    NamedVisionSet(CS_VISIONSET_NAKED, 0, "USAGE: VisionSetNaked( <visionset name>, <transition time> )\n",
                   true);
}

void GScr_VisionSetNight()
{
    NamedVisionSet(CS_VISIONSET_NIGHT, 0, "USAGE: VisionSetNight( <visionset name>, <transition time> )\n",
                   false);
}

void GScr_VisionSetVampire()
{
    ModeVisionSet(CS_VISIONSET_VAMPIRE, 0, "USAGE: VisionSetVampire( <mode>, <transition time> )\n");
}

void GScr_VisionSetBerserker()
{
    ModeVisionSet(CS_VISIONSET_BERSERKER, 0, "USAGE: VisionSetBerserker( <mode>, <transition time> )\n");
}

void GScr_VisionSetLastStand()
{
    // Goes through the plain path without the noise character, so repeating an identical call
    // writes an identical string.
    NamedVisionSet(CS_VISIONSET_LASTSTAND, 0,
                   "USAGE: CS_VISIONSET_LASTSTAND( <visionset name>, <transition time> )\n", true);
}

void GScr_PlayerVisionSetNaked(scr_entref_t entref)
{
    if (gentity_s* ent = MethodPlayer(entref, "visionsetnaked() called on an invalid client entity.\n"))
        NamedVisionSet(CS_VISIONSET_NAKED, ent->s.number,
                       "USAGE: player VisionSetNaked( <visionset name>, <transition time> )\n", true);
}

void GScr_PlayerGetVisionSetNaked(scr_entref_t entref)
{
    // Looks up the entry stored under the player's own number; there is no fallback to the
    // level-wide entry at key 0.
    gentity_s* ent = MethodPlayer(entref, "getvisionsetnaked() called on an invalid client entity.\n");
    if (!ent)
        return;
    char info[CONFIGSTRING_CHARS];
    SV_GetConfigstring(CS_VISIONSET_NAKED, info, sizeof(info));
    char key[16];
    snprintf(key, sizeof(key), "%i", ent->s.number);
    char value[CONFIGSTRING_CHARS];
    // Copied because the value is cut in place below, which must not be done in the info string's
    // own storage.
    I_strncpyz(value, Info_ValueForKey(info, key), sizeof(value));
    if (char* slash = strchr(value, '/'))
        *slash = '\0';
    Scr_AddString(value, SV);
}

void GScr_PlayerVisionSetNight(scr_entref_t entref)
{
    if (gentity_s* ent = MethodPlayer(entref, "visionsetnight() called on an invalid client entity.\n"))
        NamedVisionSet(CS_VISIONSET_NIGHT, ent->s.number,
                       "USAGE: player VisionSetNight( <visionset name>, <transition time> )\n", true);
}

void GScr_PlayerVisionSetVampire(scr_entref_t entref)
{
    if (gentity_s* ent = MethodPlayer(entref, "VisionSetVampire() called on an invalid client entity.\n"))
        ModeVisionSet(CS_VISIONSET_VAMPIRE, ent->s.number,
                      "USAGE: player VisionSetVampire( <mode>, <transition time> )\n");
}

void GScr_PlayerVisionSetBerserker(scr_entref_t entref)
{
    if (gentity_s* ent = MethodPlayer(entref, "VisionSetBerserker() called on an invalid client entity.\n"))
        ModeVisionSet(CS_VISIONSET_BERSERKER, ent->s.number,
                      "USAGE: player VisionSetBerserker( <mode>, <transition time> )\n");
}

// Follows NamedVisionSet's order of checks but builds the value itself, since it has to append the
// noise character.
void GScr_PlayerVisionSetLastStand(scr_entref_t entref)
{
    gentity_s* ent = MethodPlayer(entref, "visionsetlaststand() called on an invalid client entity.\n");
    if (!ent)
        return;
    int msec;
    if (!TransitionMsec("USAGE: player visionsetlaststand( <visionset name>, <transition time> )\n", &msec))
        return;
    // Made into a one-character string so that it can be formatted as a suffix; a value of zero
    // would make that string empty.
    const char noise[2] = {static_cast<char>(noiseChar), '\0'};
    const char* name = VisionSetName();
    if (!name)
        return;
    char value[CONFIGSTRING_CHARS];
    char suffix[4];
    snprintf(suffix, sizeof(suffix), " %s", noise);
    QuotedName(value, sizeof(value), name, msec, suffix);
    SetKeyed(CS_VISIONSET_LASTSTAND, ent->s.number, value);
    // Adding 1 and forcing the low bit steps through the odd values 1, 3, 5 and so on; after 255
    // the cast wraps 257 to 1, so zero never occurs. It advances only after a write and is shared
    // by all players.
    noiseChar = static_cast<unsigned char>((noiseChar + 1) | 1);
}

// ---- sun and cull distance ------------------------------------------------------------------------------

void GScr_SetCullDist()
{
    if (!ExactParams(1))
        return;
    char text[64];
    snprintf(text, sizeof(text), "%g", Scr_GetFloat(0, SV));
    SV_SetConfigstring(CS_CULL_DIST, text);
}

void GScr_GetMapSunLight()
{
    if (!ExactParams(0))
        return;
    // The components are appended in their stored order, so scripts read them by number, starting
    // at 0.
    Scr_MakeArray(SV);
    for (float component : level.mapSunColor)
    {
        Scr_AddFloat(component, SV);
        Scr_AddArray(SV);
    }
}

void GScr_SetSunLight()
{
    if (!ExactParams(3))
        return;
    // Braced initializers run left to right, so the parameters are read in order.
    const float color[3] = {Scr_GetFloat(0, SV), Scr_GetFloat(1, SV), Scr_GetFloat(2, SV)};
    WriteVector(CS_SUN_LIGHT, color);
}

void GScr_ResetSunLight()
{
    if (ExactParams(0))
        SV_SetConfigstring(CS_SUN_LIGHT, "");
}

void GScr_GetMapSunDirection()
{
    if (ExactParams(0))
        Scr_AddVector(level.mapSunDirection, SV);
}

void GScr_SetSunDirection()
{
    if (!ExactParams(1))
        return;
    float dir[3];
    Scr_GetVector(0, dir, SV);
    // Only the direction counts, so scripts may pass any length: (0, 0, -2) is stored as "0 0 -1".
    Vec3NormalizeTo(dir, dir);
    WriteVector(CS_SUN_DIRECTION, dir);
}

void GScr_LerpSunDirection()
{
    // Shares its configuration string with GScr_SetSunDirection: eight numbers describe a
    // movement, three a fixed direction, and whichever is written last replaces the other.
    if (!ExactParams(3))
        return;
    float from[3];
    float to[3];
    Scr_GetVector(0, from, SV);
    Scr_GetVector(1, to, SV);
    // Both ends are brought to unit length first, so the two directions in the string are on the
    // same scale.
    Vec3NormalizeTo(from, from);
    Vec3NormalizeTo(to, to);
    const float seconds = Scr_GetFloat(2, SV);
    if (seconds <= 0.001f)
    {
        Error("Lerp time must be greater than 1 ms\n");
        return;
    }
    // A time past the int range (or not a number) ends at the last level time there is.
    const float end = static_cast<float>(level.time) + seconds * 1000.0f;
    // At level time 50000 a lerp of 2.5 seconds ends at 52500. The comparison must come before the
    // cast, because converting a float beyond the int range is undefined; the string carries
    // absolute times, not a duration.
    const int endTime = end < 2147483648.0f ? static_cast<int>(end) : INT_MAX;
    char text[256];
    snprintf(text, sizeof(text), "%g %g %g %g %g %g %d %d", from[0], from[1], from[2], to[0], to[1], to[2],
             level.time, endTime);
    SV_SetConfigstring(CS_SUN_DIRECTION, text);
}

void GScr_ResetSunDirection()
{
    if (ExactParams(0))
        SV_SetConfigstring(CS_SUN_DIRECTION, "");
}

void GScr_NetUpdate(scr_entref_t entref)
{
    if (entref.classnum != 0)
    {
        Scr_ObjectError("not an entity", SV);
        return;
    }
    gentity_s* ent = &g_entities[entref.entnum];
    // The sense is inverted: a nonzero parameter clears bit 0x80 and zero sets it. The other bits
    // of svFlags stay as they are.
    if (Scr_GetInt(0, SV))
        ent->r.svFlags &= static_cast<uint16_t>(~0x80);
    else
        ent->r.svFlags |= 0x80;
}
