// Presentation builtins. The server records a value or sends a short command; the client game, the
// renderer and the AI read them. Movie names become file names and a command line, so they are checked
// before they are queued or stored.
#include "game_script/gscr_presentation.h"

#include "bgame/bg_public.h"
#include "client/client.h"
#include "collision/sv_world.h"
#include "core/com_names.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game_script/gscr_save.h"
#include "render/render.h"
#include "script/scr_error.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstdio>

namespace
{
// Turns script calls into commands for clients, values kept in level or in dvars, and requests to
// the movie player. The view methods read their numbers, have ViewClient settle that the entity is
// a player in use, and send one line of text to that player alone, whereas a water splash goes to
// everybody. The in-game movie builtins share one helper and differ in their flags, while
// GScr_Cinematic plays nothing itself and records a movie for the level change. A screen shake
// travels as a temporary entity instead of a command.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// The highest value a script may store in a profile slot; 0 is the lowest.
constexpr int MISSION_GLOBAL_MAX_VALUE = 255;

// Rounds to the nearest millisecond, halves going up: 0.0625 s is 62.5, plus 0.5 is 63, and floorf
// keeps 63. Q_ClampedInt does the conversion because a plain cast of a float beyond the range of
// int is undefined.
int RoundedMsec(float seconds)
{
    return Q_ClampedInt(floorf(seconds * 1000.0f + 0.5f));
}

// Adds no half, unlike RoundedMsec: 0.0625 s is handed on as 62.5 and not as 63. The view commands
// use this one; movie exit times and earthquakes use the other.
int TruncatedMsec(float seconds)
{
    return Q_ClampedInt(seconds * 1000.0f);
}

// The player a view method is called on; the method's script error when it is not one.
gentity_s* ViewClient(scr_entref_t entref, const char* error)
{
    // entnum counts within its own class, so it may index g_entities only when the class is the
    // entity class; the number of a HUD element would pick some unrelated entity.
    gentity_s* ent = entref.classnum == CLASS_NUM_ENTITY ? &g_entities[entref.entnum] : nullptr;
    // A slot that is not in use and an entity without client data are refused alike, so callers
    // may rely on both after a non-null result.
    if (!ent || !ent->r.inuse || !ent->client)
    {
        Scr_Error(SV, error, false);
        return nullptr;
    }
    return ent;
}

// The entity number serves as the client number, which holds for players; the callers pass only
// what ViewClient returned.
void SendToClient(const gentity_s* ent, const char* text)
{
    SV_GameSendServerCommand(ent->s.number, SV_CMD_RELIABLE, text);
}

// The movie name of parameter 0, or null after the parameter error.
const char* MovieName()
{
    const char* name = Scr_GetString(0, SV);
    // Tested here once for all movie builtins, so a name that fails reaches neither the playback
    // queue nor level.cinematic.
    if (!GScr_IsSafeFileName(name))
    {
        Scr_ParamError(0, "cinematic name may hold only letters, digits, '_', '-' and '.'", SV);
        return nullptr;
    }
    return name;
}

// Only sets the next playback and does not wait for the movie. The caller's error text names the
// builtin the script used, and the flags are passed on unchanged.
void CinematicInGame(const char* countError, unsigned int flags)
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, countError, false);
        return;
    }
    if (const char* name = MovieName())
        R_Cinematic_SetNextPlayback(name, flags);
}

// The index of parameter 0 as a profile value's slot, or -1 after the range error.
int MissionGlobalIndex(const char* rangeError)
{
    // The cast lets one comparison catch both ends of the range: -1 becomes 4294967295 and fails
    // just as an index that is too large does.
    const unsigned int index = static_cast<unsigned int>(Scr_GetInt(0, SV));
    if (index >= MISSION_GLOBAL_MAX_DVARS)
    {
        Scr_Error(SV, rangeError, false);
        return -1;
    }
    return static_cast<int>(index);
}
} // namespace

void ScrCmd_SetBlur(scr_entref_t entref)
{
    const float blur = Scr_GetFloat(0, SV);
    const float time = Scr_GetFloat(1, SV);
    // Zero is accepted for both numbers, only values below it are errors, and both are looked at
    // before the entity is.
    if (time < 0.0f)
        Scr_ParamError(1, "Time must be positive", SV);
    if (blur < 0.0f)
        Scr_ParamError(0, "Blur value must be greater than 0", SV);
    gentity_s* ent = ViewClient(entref, "setblur() called on an invalid client entity.\n");
    if (!ent)
        return;
    char text[64];
    // The script gives blur before time, the command has time first: blur 4 over 1.5 seconds is
    // sent as "A 1500 4.000000 0 1". The last two fields are fixed here.
    std::snprintf(text, sizeof(text), "%c %i %f %i %i", 'A', TruncatedMsec(time), blur, 0, 1);
    SendToClient(ent, text);
}

void ScrCmd_SetDoubleVision(scr_entref_t entref)
{
    const float amount = Scr_GetFloat(0, SV);
    const float time = Scr_GetFloat(1, SV);
    if (time < 0.0f)
        Scr_ParamError(1, "Time must be positive", SV);
    if (amount < 0.0f)
        Scr_ParamError(0, "Double vision value must be greater than 0", SV);
    gentity_s* ent = ViewClient(entref, "setdoublevision() called on an invalid client entity.\n");
    if (!ent)
        return;
    char text[64];
    // Same layout as the blur command without its two fixed fields: amount 2 over half a second
    // gives "4 500 2.000000".
    std::snprintf(text, sizeof(text), "%c %i %f", '4', TruncatedMsec(time), amount);
    SendToClient(ent, text);
}

void ScrCmd_SetWaterDrops(scr_entref_t entref)
{
    const int count = Scr_GetInt(0, SV);
    if (count < 0)
        Scr_ParamError(0, "Count must be either zero, or a positive number", SV);
    gentity_s* ent = ViewClient(entref, "setwaterdrops() called on an invalid client entity.\n");
    if (!ent)
        return;
    char text[32];
    // '0' is the command's letter, a character and not a count of none: 50 drops are sent as "0
    // 50".
    std::snprintf(text, sizeof(text), "%c %i", '0', count);
    SendToClient(ent, text);
}

void ScrCmd_SetBurn(scr_entref_t entref)
{
    const float time = Scr_GetFloat(0, SV);
    if (time < 0.0f)
        Scr_ParamError(0, "Time must be positive", SV);
    gentity_s* ent = ViewClient(entref, "setburn() called on an invalid client entity.\n");
    if (!ent)
        return;
    char text[32];
    // Carries the time alone, so 3 seconds become "W 3000".
    std::snprintf(text, sizeof(text), "%c %i", 'W', TruncatedMsec(time));
    SendToClient(ent, text);
}

void ScrCmd_DepthInWater(scr_entref_t entref)
{
    // Only the class is tested, since the depth needs a position and no client: entities other
    // than players can be asked too.
    if (entref.classnum != CLASS_NUM_ENTITY)
    {
        Scr_ObjectError("not an entity", SV);
        return;
    }
    const float* origin = g_entities[entref.entnum].r.currentOrigin;
    // Height of the water above the entity's origin. Water at 100 and an origin at 60 give 40; an
    // origin at 130 gives -30, which the script receives as 0.
    const float depth = SV_GetWaterHeight(origin) - origin[2];
    Scr_AddFloat(depth < 0.0f ? 0.0f : depth, SV);
}

void GScr_WaterPlop()
{
    if (Scr_GetNumParam(SV) != 3)
    {
        Scr_Error(SV, "waterplop() called with wrong params.\n", false);
        return;
    }
    float pos[3];
    Scr_GetVector(0, pos, SV);
    const int value = Scr_GetInt(1, SV);
    const float scale = Scr_GetFloat(2, SV);
    char text[128];
    // Positions and scale are cut to two decimals: (10, 20.5, 3) with value 5 and scale 1 is sent
    // as "$ 10.00 20.50 3.00 5 1.00".
    std::snprintf(text, sizeof(text), "%c %0.2f %0.2f %0.2f %i %0.2f", '$', pos[0], pos[1], pos[2], value,
                  scale);
    // Client number -1 addresses all clients, so everyone sees the splash.
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, text);
}

void GScr_WaterSimEnable() {}

void GScr_BadPlacesEnable()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "BadPlacesEnable() called with wrong params.\n", false);
        return;
    }
    Dvar_SetBool(ai_enableBadPlaces, Scr_GetInt(0, SV) != 0);
}

void GScr_SetPersistentProfileVar()
{
    if (Scr_GetNumParam(SV) != 2)
    {
        Scr_Error(SV, "SetPersistentProfileVar() called with wrong params.\n", false);
        return;
    }
    const int index = MissionGlobalIndex("SetPersistentProfileVar() called with wrong param range. Index "
                                         "must be 0 to MISSION_GLOBAL_MAX_DVARS.\n");
    if (index < 0)
        return;
    // Unsigned for the same reason as the index: -5 turns into a huge number and fails the upper
    // limit, so no separate test for negatives is needed.
    const unsigned int value = static_cast<unsigned int>(Scr_GetInt(1, SV));
    if (value > MISSION_GLOBAL_MAX_VALUE)
    {
        Scr_Error(SV, "SetPersistentProfileVar() called with wrong param range. Value must be 0 to 255.\n",
                  false);
        return;
    }
    // A slot may have no dvar. Setting it then does nothing, and GScr_GetPersistentProfileVar
    // reads such a slot as 0.
    if (missionGlobals[index])
        Dvar_SetInt(missionGlobals[index], static_cast<int>(value));
}

void GScr_GetPersistentProfileVar()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "GetPersistentProfileVar() called with wrong params.\n", false);
        return;
    }
    const int index = MissionGlobalIndex("GetPersistentProfileVar() called with wrong param range. Index "
                                         "must be 0 to MISSION_GLOBAL_MAX_DVARS.\n");
    if (index < 0)
        return;
    Scr_AddInt(missionGlobals[index] ? missionGlobals[index]->current.integer : 0, SV);
}

void GScr_Cinematic()
{
    // During a reload the call is dropped before its parameters are even looked at, so the
    // replayed script cannot start another level change.
    if (g_reloading->current.integer)
        return;
    const unsigned int count = Scr_GetNumParam(SV);
    const char* name = MovieName();
    if (!name)
        return;
    if (count != 1)
    {
        // Kept in milliseconds: 2.5 in the script becomes 2500. With the name alone,
        // level.exitTime stays as it was.
        level.exitTime = RoundedMsec(Scr_GetFloat(1, SV));
        if (level.exitTime < 0)
        {
            Scr_ParamError(1, "exitTime cannot be negative", SV);
            return;
        }
    }
    // The third parameter's value is not read; its presence lets a positive g_changelevel_time
    // replace the script's time. A dvar of 4 then gives 4000 whatever parameter 1 said.
    if (count > 2 && g_changelevel_time->current.value > 0.0f)
        level.exitTime = RoundedMsec(g_changelevel_time->current.value);
    // Set only after name and time have passed their checks, so a refused call requests no level
    // change.
    level.changelevel = 1;
    I_strncpyz(level.cinematic, name, sizeof(level.cinematic));
    level.bMissionSuccess = 1;
}

void GScr_CinematicInGame()
{
    CinematicInGame("cinematicingame takes one parameter: cinematicingame(<cinematic name>)\n", 0);
}

void GScr_CinematicInGameSync()
{
    CinematicInGame("cinematicingamesync takes one parameter: cinematicingamesync(<cinematic name>)\n", 5);
}

void GScr_CinematicInGameLoop()
{
    CinematicInGame("cinematicingameloop takes one parameter: cinematicingameloop(<cinematic name>)\n", 2);
}

void GScr_CinematicInGameLoopResident()
{
    CinematicInGame(
        "CinematicInGameLoopResident takes one parameter: CinematicInGameLoopResident(<cinematic name>)\n",
        0x1A);
}

void GScr_CinematicInGameLoopFromFastfile()
{
    CinematicInGame("CinematicInGameLoopFromFastfile takes one parameter: "
                    "CinematicInGameLoopFromFastfile(<cinematic name>)\n",
                    0x3A);
}

void GScr_StopCinematicInGame()
{
    if (Scr_GetNumParam(SV))
    {
        Scr_Error(SV, "stopcinematicingame takes no parameters: stopcinematicingame()\n", false);
        return;
    }
    // Both calls are needed: CinematicInGame merely queues a movie, so stopping the current
    // playback alone would leave a queued one waiting to start.
    R_Cinematic_UnsetNextPlayback();
    R_Cinematic_StopPlayback();
}

void GScr_Earthquake()
{
    const float scale = Scr_GetFloat(0, SV);
    const int duration = RoundedMsec(Scr_GetFloat(1, SV));
    float source[3];
    Scr_GetVector(2, source, SV);
    const float radius = Scr_GetFloat(3, SV);
    if (scale <= 0.0f)
        Scr_ParamError(0, "Scale must be greater than 0", SV);
    if (duration <= 0)
        Scr_ParamError(1, "duration must be greater than 0", SV);
    if (radius <= 0.0f)
        Scr_ParamError(3, "Radius must be greater than 0", SV);
    // The player is optional; without a fifth parameter the shake is not limited to one client.
    const gentity_s* player = Scr_GetNumParam(SV) > 4 ? Scr_GetEntity(4) : nullptr;
    // Tested after the parameters, so a script's bad values are reported even while earthquakes
    // are switched off.
    if (!g_earthquakeEnable->current.enabled)
        return;
    gentity_s* ent = G_TempEntity(source, EV_EARTHQUAKE);
    ent->s.lerp.u.earthquake.scale = scale;
    ent->s.lerp.u.earthquake.duration = duration;
    ent->s.lerp.u.earthquake.radius = radius;
    if (player && player->client)
    {
        const int num = player->s.number;
        // All bits are set and then the player's own is cleared, which singles out that client.
        // Number 35 is word 1 (35 >> 5), bit 3 (35 & 31); the two words cover numbers 0 to 63.
        ent->r.clientMask[0] = ent->r.clientMask[1] = -1;
        ent->r.clientMask[num >> 5] &= ~(1 << (num & 31));
    }
}

void GScr_DrawCompassFriendlies()
{
    // Stores the number as given, without reducing it to 0 or 1 as GScr_BadPlacesEnable does.
    level.bDrawCompassFriendlies = Scr_GetInt(0, SV);
}
