// The client script builtins that shake the controller and the camera: rumbles that the server script
// precached, earthquakes around a source, and the server's precached shellshocks on the local player.
#include "bgame/bg_shock.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_entity_methods.h"
#include "client/client.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "script/scr_error.h"
#include "server/server.h"

#include <climits>
#include <cmath>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr int RUMBLE_COUNT = 32;
constexpr int SHELLSHOCK_COUNT = 16;
constexpr int MAX_SHELLSHOCK_MS = 60000;

// The position of the name among the rumble config strings of local client 0, without regard to case;
// 0 when none matches (the server never fills the first).
int RumbleIndex(const char* name)
{
    for (int i = 0; i < RUMBLE_COUNT; ++i)
    {
        if (!I_stricmp(CL_GetConfigString(0, CS_RUMBLES + i), name))
            return i;
    }
    // 0 doubles as the sign of no match, so callers treat index 0 as an unknown rumble.
    return 0;
}

// Whole milliseconds of a time in seconds, rounded; times past the int range hold its ends.
int RoundedMsec(float seconds)
{
    // Adding a half before the floor rounds to the nearest: 0.0006 s is 0.6 ms and gives 1, where
    // a plain cut would give 0.
    const float ms = floorf(seconds * 1000.0f + 0.5f);
    // NaN fails both range tests below, so it must be caught before the cast.
    if (std::isnan(ms))
        return 0;
    if (ms >= 2147483648.0f)
        return INT_MAX;
    if (ms <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(ms);
}

// The local client number of argument 0; -1 after raising the error for one that names no local client.
int LocalClientParam()
{
    const int localClientNum = Scr_GetInt(0, CL);
    if (localClientNum < 0 || localClientNum >= CG_MAX_LOCAL_CLIENTS)
    {
        Scr_ParamError(0, va("local client number %d is not a local client", localClientNum), CL);
        // No valid client number is negative, so callers need only test for a value below 0.
        return -1;
    }
    return localClientNum;
}

// The rumble of a method's arguments (local client, rumble name or index) and the entity it works on;
// false after raising the method's error.
struct MethodRumble
{
    centity_s* cent;
    int localClientNum;
    // Borrowed from the script string or the config string and not copied, so it is used only
    // within the builtin call that read it.
    const char* name;
};

// Checks run in the order entity, argument count, local client, rumble, and stop at the first
// failure. On false, out may be partly filled and must not be used.
bool ReadMethodRumble(scr_entref_t entref, MethodRumble* out)
{
    out->cent = CScr_CheckedEntityForRef(entref);
    if (!out->cent)
        return false;
    if (Scr_GetNumParam(CL) != 2)
    {
        Scr_Error(CL, "Incorrect number of parameters.\n", false);
        return false;
    }
    out->localClientNum = LocalClientParam();
    if (out->localClientNum < 0)
        return false;
    int index;
    if (Scr_GetType(1, CL) == VAR_STRING)
    {
        out->name = Scr_GetString(1, CL);
        // Names are looked up in the strings of client 0, while an index below reads those of the
        // client given in argument 0.
        index = RumbleIndex(out->name);
    }
    else
    {
        index = Scr_GetInt(1, CL);
        // Checked before the index is added to CS_RUMBLES, as a larger one would read a config
        // string that belongs to something else.
        if (index < 0 || index >= RUMBLE_COUNT)
        {
            Scr_ParamError(1, va("rumble index %d is not a rumble (0 to %d)", index, RUMBLE_COUNT - 1), CL);
            return false;
        }
        out->name = CL_GetConfigString(out->localClientNum, CS_RUMBLES + index);
    }
    // Catches both an unmatched name and an explicit index of 0.
    if (index == 0)
    {
        Scr_ParamError(0, va("unknown rumble name '%s'", out->name), CL);
        return false;
    }
    return true;
}
} // namespace

void CScr_PrecacheRumble()
{
    const char* name = Scr_GetString(0, CL);
    // Nothing is loaded here; the name is only looked up. The loop is separate from RumbleIndex
    // because a match at position 0 is returned as a result, and only a full pass without a match
    // raises the error.
    for (int i = 0; i < RUMBLE_COUNT; ++i)
    {
        if (!I_stricmp(CL_GetConfigString(0, CS_RUMBLES + i), name))
        {
            Scr_AddInt(i, CL);
            return;
        }
    }
    Scr_ParamError(
        0,
        va("Rumble %s needs to be precached in server script, before it's refered to in client script.",
           name),
        CL);
}

void CScr_PlayRumbleOnPosition()
{
    if (Scr_GetNumParam(CL) != 3)
    {
        Scr_ParamError(0, "PlayRumbleOnPosition [local client number] [rumble name] [pos]", CL);
        return;
    }
    const int localClientNum = LocalClientParam();
    if (localClientNum < 0)
        return;
    const char* name = Scr_GetString(1, CL);
    // The index serves only as a test that the name is known; the name itself is passed on.
    if (!RumbleIndex(name))
    {
        Scr_ParamError(0, va("unknown rumble name '%s'", name), CL);
        return;
    }
    float position[3];
    Scr_GetVector(2, position, CL);
    CG_PlayRumbleOnPosition(localClientNum, name, position);
}

void CScrCmd_PlayRumbleOnEntity(scr_entref_t entref)
{
    MethodRumble rumble;
    if (ReadMethodRumble(entref, &rumble))
        CG_PlayRumbleOnEntity(rumble.localClientNum, rumble.name, entref.entnum);
}

void CScrCmd_PlayRumbleLoopOnEntity(scr_entref_t entref)
{
    MethodRumble rumble;
    if (!ReadMethodRumble(entref, &rumble))
        return;
    // Marks the entity as having a looping rumble. CScrCmd_StopRumble clears the mark, and does so
    // only after its arguments pass the same checks.
    rumble.cent->clientRumbleLoop = true;
    CG_PlayRumbleLoopOnEntity(rumble.localClientNum, rumble.name, entref.entnum);
}

void CScrCmd_StopRumble(scr_entref_t entref)
{
    MethodRumble rumble;
    if (!ReadMethodRumble(entref, &rumble))
        return;
    rumble.cent->clientRumbleLoop = false;
    CG_StopRumble(rumble.localClientNum, entref.entnum, rumble.name);
}

void CScrCmd_Earthquake(scr_entref_t entref)
{
    const float scale = Scr_GetFloat(0, CL);
    // The script gives seconds and the shake takes milliseconds: 2.5 becomes 2500.
    const int duration = RoundedMsec(Scr_GetFloat(1, CL));
    float source[3];
    Scr_GetVector(2, source, CL);
    const float radius = Scr_GetFloat(3, CL);
    // The local client comes from the entity reference and not from an argument, so a bad one is
    // reported as an object error. The source is argument 2, not the entity's position.
    if (entref.client >= CG_MAX_LOCAL_CLIENTS)
    {
        Scr_ObjectError(va("local client number %d is not a local client", entref.client), CL);
        return;
    }
    CG_StartShakeCamera(entref.client, scale, duration, source, radius);
}

void CScrCmd_ShellShock(scr_entref_t)
{
    if (Scr_GetNumParam(CL) < 3)
    {
        Scr_Error(CL, "USAGE: <player> shellshock( <local client number>, <shellshockname>, <duration>)\n",
                  false);
        return;
    }
    // The client number is read but not kept: the shock below goes to the state of client 0.
    Scr_GetInt(0, CL);
    const char* name = Scr_GetString(1, CL);
    const int duration = RoundedMsec(Scr_GetFloat(2, CL));
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and is refused
    // along with anything above 60000, while 0 and 60000 pass.
    if (static_cast<unsigned int>(duration) > static_cast<unsigned int>(MAX_SHELLSHOCK_MS))
    {
        Scr_ParamError(2, va("duration %g should be >= 0 and <= 60", static_cast<double>(duration) / 1000.0),
                       CL);
        return;
    }
    // The search starts at 1, so a name held only at position 0 counts as not precached.
    for (int i = 1; i < SHELLSHOCK_COUNT; ++i)
    {
        char shock[1024];
        // Shellshock names are read from the server's config strings, whereas the rumble names
        // above come from the client's. The matching position also selects the parameters.
        SV_GetConfigstring(CS_SHELLSHOCKS + i, shock, sizeof(shock));
        if (!I_stricmp(shock, name))
        {
            cg_s* cgameGlob = &cgArray[0];
            CG_StartShellShock(cgameGlob, BG_GetShellshockParms(i), cgameGlob->time, duration);
            return;
        }
    }
    Scr_Error(
        CL,
        va("shellshock '%s' was not precached.  You need to precache it in the server script before calling "
           "it on the client.\n",
           name),
        false);
}
