// Effect builtins. An effect id is the effect's slot in the effect names of the configuration strings;
// every builtin refuses ids outside the slots that loadfx hands out before anything is sent.
#include "game_script/gscr_fx.h"

#include "game_script/scr_const.h"

#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_local.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int EFFECT_NAME_CHARS = 1024;
// Printed with %c, so clients receive it as a single character and not as digits.
constexpr char CLIENT_EXPLODER_COMMAND = 64;

// Direction parameter index, normalised; a zero vector is refused with the command's text.
void GetFxDirection(unsigned int index, int fxId, const char* zeroError, float* dir)
{
    Scr_GetVector(index, dir, SV);
    const float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (length == 0.0f)
        Scr_FxParamError(index, zeroError, fxId);
    // Scr_SetFxAngles relies on unit vectors, so length is removed here: (0, 0, 10) becomes (0, 0,
    // 1).
    for (int c = 0; c < 3; ++c)
        dir[c] /= length;
}

// The effect id of parameter 0; refused when no slot of the effect names holds it.
int GetG_IsValidEffectId(const char* commandName)
{
    const int id = Scr_GetInt(0, SV);
    if (!G_IsValidEffectId(id))
        Scr_ParamError(0, va("%s: invalid effect id %d", commandName, id), SV);
    return id;
}

// The effect angles of directions at parameters first (forward) and first + 1 (up), as many as given.
void GetFxAngles(unsigned int first, unsigned int given, int fxId, const char* fwdError, const char* upError,
                 float* angles)
{
    // Row 0 is forward and row 2 is up. Row 1 stays zero until Scr_SetFxAngles derives it from the
    // other two.
    float axis[3][3] = {};
    // Up is read before forward, so when both are zero the script hears about up first.
    if (given >= 2)
        GetFxDirection(first + 1, fxId, upError, axis[2]);
    if (given >= 1)
        GetFxDirection(first, fxId, fwdError, axis[0]);
    Scr_SetFxAngles(given, axis, angles);
}

// The angles go into the base of the entity's angle trajectory, for events and spawned effects
// alike.
void CopyAngles(const float* angles, gentity_s* ent)
{
    for (int c = 0; c < 3; ++c)
        ent->s.lerp.apos.trBase[c] = angles[c];
}

// Client number -1 addresses all clients. The same command switches exploders on and off and the
// sign tells which: 5 activates exploder 5 and -5 deactivates it.
void SendClientExploder(int id)
{
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c %i", CLIENT_EXPLODER_COMMAND, id));
}
} // namespace

// With two directions the caller's axis is used as working space: up is changed in place and row 1
// is filled in. Forward must already be a unit vector.
void Scr_SetFxAngles(unsigned int givenAxisCount, float (*axis)[3], float* angles)
{
    if (givenAxisCount == 0)
    {
        // A pitch of 270 is the same as -90, which is straight up in the engine's angles.
        angles[0] = 270.0f;
        angles[1] = 0.0f;
        angles[2] = 0.0f;
        return;
    }
    if (givenAxisCount == 1)
    {
        // One direction fixes pitch and yaw but says nothing about roll, so roll is set to zero.
        vectoangles(axis[0], angles);
        angles[2] = 0.0f;
        return;
    }
    const float* fwd = axis[0];
    float* up = axis[2];
    // Removes the part of up that lies along forward, leaving the two at right angles. With
    // forward (1, 0, 0) and up (0.6, 0, 0.8), d is 0.6 and up becomes (0, 0, 0.8), which is scaled
    // to (0, 0, 1) below.
    const float d = fwd[0] * up[0] + fwd[1] * up[1] + fwd[2] * up[2];
    for (int c = 0; c < 3; ++c)
        up[c] -= d * fwd[c];
    const float length = sqrtf(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // When up is parallel to forward the subtraction leaves nothing, so no roll can be derived.
    if (length == 0.0f)
        Scr_Error("forward and up vectors are the same direction or exact opposite directions", false);
    for (int c = 0; c < 3; ++c)
        up[c] /= length;
    // The cross product of up and forward. Both are unit length and perpendicular by now, so the
    // result needs no scaling: forward (1, 0, 0) and up (0, 0, 1) give (0, 1, 0).
    axis[1][0] = up[1] * fwd[2] - up[2] * fwd[1];
    axis[1][1] = up[2] * fwd[0] - up[0] * fwd[2];
    axis[1][2] = up[0] * fwd[1] - up[1] * fwd[0];
    AxisToAngles(axis, angles);
}

void Scr_FxParamError(unsigned int paramIndex, const char* errorString, int fxId)
{
    char name[EFFECT_NAME_CHARS];
    // The id is checked again because it indexes the configuration strings. An invalid one gets
    // fixed text in place of a name.
    if (G_IsValidEffectId(fxId))
        SV_GetConfigstring(CS_EFFECTS + fxId, name, sizeof(name));
    else
        std::strcpy(name, "not successfully loaded");
    Scr_ParamError(paramIndex, va("%s (effect = %s)\n", errorString, name), SV);
}

// The script's result is the effect's slot, the id the other builtins take. New names are
// registered only while the level initializes; later calls can only find effects that are already
// loaded.
void Scr_LoadFX()
{
    const char* name = Scr_GetString(0, SV);
    if (!std::strncmp(name, "fx/", 3))
        Scr_ParamError(0, "effect name should start after the 'fx' folder.", SV);
    // Without the lookup's own "not precached" text: the script is told when it may load effects.
    const int id = G_FindConfigstringIndex(name, CS_EFFECTS, MAX_EFFECTS, level.initializing, nullptr);
    // Id 0 means no slot was found.
    if (!id && !level.initializing)
        Scr_Error("loadFx must be called before any wait statements in the level script, or on an already "
                  "loaded effect\n",
                  false);
    Scr_AddInt(id, SV);
}

// Parameters are id, origin, and optionally forward and up, so count - 2 is the number of
// directions given. The effect is sent as a one-time event entity at the origin.
void Scr_PlayFX()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count < 2 || count > 4)
        Scr_Error("Incorrect number of parameters", false);
    const int id = Scr_GetInt(0, SV);
    if (!G_IsValidEffectId(id))
        Scr_Error(va("Scr_PlayFX: invalid effect id %d", id), false);
    float origin[3], angles[3];
    Scr_GetVector(1, origin, SV);
    GetFxAngles(2, count - 2, id, "playFx called with (0 0 0) forward direction",
                "playFx called with (0 0 0) up direction", angles);
    gentity_s* tent = G_TempEntity(origin, EV_PLAY_FX);
    tent->s.eventParm = (uint16_t)(id & 0xff);
    CopyAngles(angles, tent);
}

void Scr_PlayFXOnTag()
{
    if (Scr_GetNumParam(SV) != 3)
        Scr_Error("Incorrect number of parameters", false);
    const int id = Scr_GetInt(0, SV);
    if (!G_IsValidEffectId(id))
        Scr_ParamError(0, va("effect id %i is invalid\n", id), SV);
    gentity_s* ent = Scr_GetEntity(1);
    if (!ent->model)
        Scr_ParamError(1, "cannot play fx on entity with no model", SV);
    // The tag is kept in two forms: the script's own spelling for messages and the configuration
    // string, and the lowercase string constant for the bone lookup.
    const char* tagName = Scr_GetString(2, SV);
    const unsigned int tag = Scr_GetConstLowercaseString(2, SV);
    if (std::strchr(tagName, '"'))
        Scr_ParamError(2, "cannot use \" characters in tag names\n", SV);
    // The tag_origin name is accepted without a bone lookup, so it works on models that have no
    // such bone.
    if (tag != scr_const.tag_origin && SV_DObjGetBoneIndex(ent, tag) < 0)
    {
        SV_DObjDumpInfo(ent);
        Scr_ParamError(2,
                       va("tag '%s' does not exist on entity with model '%s'", tagName,
                          SL_ConvertToString(G_ModelName(ent->model), SV)),
                       SV);
    }
    // The id and tag name share one string, so effect 7 on tag_flash is "007tag_flash". Repeating
    // the pair finds the same slot again, and the event carries only that slot.
    const int index =
        G_FindConfigstringIndex(va("%03d%s", id, tagName), CS_EFFECT_TAGS, MAX_EFFECT_TAGS, 1, nullptr);
    G_AddEvent(ent, EV_PLAY_FX_ON_TAG, (unsigned int)index);
}

// Parameters are id, repeat time in seconds, origin, and optionally cull distance, forward and up.
void Scr_PlayLoopedFX()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count < 3 || count > 6)
        Scr_Error("Incorrect number of parameters", false);
    const int id = GetG_IsValidEffectId("playLoopedFx");
    float angles[3];
    // The count is unsigned, so the test keeps 3 - 4 from wrapping round to a huge number of
    // directions.
    GetFxAngles(4, count > 4 ? count - 4 : 0, id, "playLoopedFx called with (0 0 0) forward direction",
                "playLoopedFx called with (0 0 0) up direction", angles);
    const float cullDist = count >= 4 ? Scr_GetFloat(3, SV) : 0.0f;
    // Seconds are rounded to the nearest millisecond: 0.25 becomes 250, while 0.0004 becomes 0 and
    // is refused.
    const int period = Q_ClampedInt(floorf(Scr_GetFloat(1, SV) * 1000.0f + 0.5f));
    if (period <= 0)
        Scr_ParamError(1, "playLoopedFx called with repeat < 0.001 seconds", SV);
    float origin[3];
    Scr_GetVector(2, origin, SV);
    gentity_s* ent = G_Spawn();
    ent->s.eType = ET_LOOP_FX;
    ent->s.un1.fxId = (uint8_t)id;
    G_SetOrigin(ent, origin);
    CopyAngles(angles, ent);
    ent->s.lerp.u.loopFx.cullDist = cullDist;
    ent->s.lerp.u.loopFx.period = period;
    // Linking places the entity in the world by its position, so the origin must be set first.
    SV_LinkEntity(ent);
    Scr_AddEntity(ent);
}

// Creates the effect entity without a start time; Scr_TriggerFX sets that later on the entity
// returned here.
void Scr_SpawnFX()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count < 2 || count > 4)
        Scr_Error("Incorrect number of parameters", false);
    const int id = GetG_IsValidEffectId("spawnFx");
    float origin[3], angles[3];
    Scr_GetVector(1, origin, SV);
    GetFxAngles(2, count - 2, id, "spawnFx called with (0 0 0) forward direction",
                "spawnFx called with (0 0 0) up direction", angles);
    gentity_s* ent = G_Spawn();
    ent->s.eType = ET_FX;
    ent->s.un1.fxId = (uint8_t)id;
    G_SetOrigin(ent, origin);
    CopyAngles(angles, ent);
    SV_LinkEntity(ent);
    Scr_AddEntity(ent);
}

void Scr_TriggerFX()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count < 1 || count > 2)
        Scr_Error("Incorrect number of parameters", false);
    gentity_s* ent = Scr_GetEntity(0);
    // Only entities of the type Scr_SpawnFX makes are accepted, so looped effects are refused.
    if (ent->s.eType != ET_FX)
        Scr_ParamError(0, "entity wasn't created with 'newFx'", SV);
    // The optional time is a point in level time, not a delay: 12.5 stores 12500 whatever the time
    // is now. Without it the effect starts at the current level time.
    if (count == 2)
        ent->s.time2 = Q_ClampedInt(floorf(Scr_GetFloat(1, SV) * 1000.0f + 0.5f));
    else
        ent->s.time2 = level.time;
}

void Scr_GetFXVis()
{
    float start[3], end[3];
    Scr_GetVector(0, start, SV);
    Scr_GetVector(1, end, SV);
    Scr_AddFloat(SV_FX_GetVisibility(start, end), SV);
}

void Scr_ActivateClientExploder()
{
    SendClientExploder(Scr_GetInt(0, SV));
}

void Scr_DeactivateClientExploder()
{
    SendClientExploder(-Scr_GetInt(0, SV));
}
