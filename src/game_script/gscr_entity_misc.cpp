// Entity methods of the common table that each touch one small part of an entity's state.
#include "game_script/gscr_entity_misc.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "bgame/bg_public.h"
#include "core/com_config.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "ai/actor_local.h"
#include "game/g_configstring_index.h"
#include "game/g_events.h"
#include "game/g_hitloc.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_entity.h"
#include "game_script/gscr_field_setters.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "server/sv_game.h"
#include "vehicle/veh_scr_vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Parameters, results and errors all go through the server script instance. The methods below
// resolve their entity first, and a null result means the script error has already been raised, so
// they return without adding a message of their own.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int EF_RUMBLE_LOOPING = 0x1000;
// Two bits, 0x100 and 0x200. The turret test passes when either one is set.
constexpr int EF_TURRET_STANCES = 0x300;
constexpr uint16_t SVF_NOCLIENT = 0x1;
constexpr uint16_t SVF_TRANSMIT_TARGETNAME = 0x100;
constexpr int FL_IK_DISABLED = 0x10000000;

void Copy3(const float* from, float* to)
{
    for (int i = 0; i < 3; ++i)
        to[i] = from[i];
}

const char* ClassName(const gentity_s* ent)
{
    return SL_ConvertToString(ent->classname, SV);
}

// Gives the flag word itself, so callers can set or clear a bit in place. A player's flags live in
// its player state and any other entity's in its entity state. Starting and stopping a loop must
// both come through here, or they would change different words.
int& RumbleFlags(gentity_s* ent)
{
    return ent->client ? ent->client->ps.eFlags : ent->s.lerp.eFlags;
}

// Entity number, event and rumble index go out as text, so entity 12 with rumble 3 gives "* 12",
// the event number and "3". Client -1 addresses every client. Three ints with their separators
// need at most 37 bytes, so 64 cannot cut the command short.
void SendRumble(const gentity_s* ent, int event, int rumble)
{
    char cmd[64];
    std::snprintf(cmd, sizeof(cmd), "%c %d %d %d", '*', ent->s.number, event, rumble);
    SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, cmd);
}

// Shared by the one-shot and looping methods, which differ in the event they pass and in whether
// the looping flag is set.
void ScrCmd_PlayRumbleOnEntity_Internal(scr_entref_t entref, int event)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    const char* name = Scr_GetString(0, SV);
    const int rumble = G_RumbleIndex(name);
    // Index 0 stands for a name that did not resolve. It is refused here, before any flag changes
    // or a command goes out.
    if (!rumble)
    {
        char text[1100];
        std::snprintf(text, sizeof(text), "unknown rumble name '%s'", name);
        Scr_ParamError(0, text, SV);
        return;
    }
    // The command names the entity by number, so clients must be receiving that entity. Only this
    // bit is cleared, and stopping the rumble does not set it again.
    ent->r.svFlags &= static_cast<uint16_t>(~SVF_NOCLIENT);
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "Incorrect number of parameters.\n", false);
        return;
    }
    // This flag outlasts the command and stays set until ScrCmd_StopRumble clears it.
    if (event == EV_PLAY_RUMBLELOOP_ON_ENT)
        RumbleFlags(ent) |= EF_RUMBLE_LOOPING;
    SendRumble(ent, event, rumble);
}

// The light as it was compiled into the map, which the radius and fov setters use as their upper
// limit. The index is read as a primary light index, so the entity must have passed
// GScr_SetupLightEntity first.
const ComPrimaryLight& CompiledLight(const gentity_s* ent)
{
    return comWorld.primaryLights[ent->s.index.primaryLight];
}

// The same storage has a scriptMover member for script movers, so this view holds only for an
// entity already known to be a light.
LerpEntityStatePrimaryLight& LightState(gentity_s* ent)
{
    return ent->s.lerp.u.primaryLight;
}

// Null covers both a reference that is not an entity and an entity that is not a player. Either
// way the error is already raised, so callers need only the null test.
gentity_s* PlayerOnly(scr_entref_t entref, const char* error)
{
    gentity_s* ent = GetEntity(entref);
    if (ent && !ent->client)
    {
        Scr_Error(SV, error, false);
        return nullptr;
    }
    return ent;
}

// The format must hold exactly one %s, which receives the entity's class name.
gentity_s* ActorOnly(scr_entref_t entref, const char* fmt)
{
    gentity_s* ent = GetEntity(entref);
    if (ent && !ent->actor)
    {
        Scr_ErrorF(SV, fmt, ClassName(ent));
        return nullptr;
    }
    return ent;
}

// Relies on the ragdoll types lying together in the enumeration. A new one has to be placed
// between the first and last markers to be recognised.
bool IsRagdollType(trType_t type)
{
    return type >= TR_FIRST_RAGDOLL && type <= TR_LAST_RAGDOLL;
}

// Gravity and interpolated motion change type only and keep their base, delta and time. Any other
// motion is frozen where it stands now. A trajectory that is already a ragdoll is left alone, so a
// second call changes nothing.
void StartRagdollTrajectory(trajectory_t* tr)
{
    if (tr->trType == TR_GRAVITY)
        tr->trType = TR_RAGDOLL_GRAVITY;
    else if (tr->trType == TR_INTERPOLATE)
        tr->trType = TR_RAGDOLL_INTERPOLATE;
    else if (!IsRagdollType(tr->trType))
    {
        // The position must be worked out before the type changes, because the evaluation depends
        // on the old type. The local buffer keeps trBase intact while it is still an input.
        float base[3];
        BG_EvaluateTrajectory(tr, level.time, base);
        tr->trType = TR_RAGDOLL;
        Copy3(base, tr->trBase);
        Copy3(vec3_origin, tr->trDelta);
    }
}

// The force travels in the argument that normally gives the event its position, so the event has
// no place of its own. The receiver finds the body through otherEntityNum.
gentity_s* LaunchEvent(const float* force, int otherEntityNum)
{
    gentity_s* temp = G_TempEntity(force, EV_PHYS_LAUNCH);
    temp->s.otherEntityNum = static_cast<uint16_t>(otherEntityNum);
    return temp;
}
} // namespace

// Every light method passes through this check before it reads the light state or the compiled
// light, both of which mean something only for this entity type.
gentity_s* GScr_SetupLightEntity(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent && ent->s.eType != ET_PRIMARY_LIGHT)
    {
        Scr_ErrorF(SV, "Function can only be called on a 'light' entity; actual classname is '%s'\n",
                   ClassName(ent));
        return nullptr;
    }
    return ent;
}

void ScrCmd_PlayRumbleOnEntity(scr_entref_t entref)
{
    ScrCmd_PlayRumbleOnEntity_Internal(entref, EV_PLAY_RUMBLE_ON_ENT);
}

void ScrCmd_PlayRumbleLoopOnEntity(scr_entref_t entref)
{
    ScrCmd_PlayRumbleOnEntity_Internal(entref, EV_PLAY_RUMBLELOOP_ON_ENT);
}

void ScrCmd_StopRumble(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    const int rumble = G_RumbleIndex(Scr_GetString(0, SV));
    // One bit serves the whole entity, not one per rumble, so stopping any named rumble clears the
    // looping flag.
    RumbleFlags(ent) &= ~EF_RUMBLE_LOOPING;
    SendRumble(ent, EV_STOP_RUMBLE, rumble);
}

void ScrCmd_AddAIEventListener(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent)
        Actor_EventListener_Add(ent->s.number, static_cast<unsigned short>(Scr_GetConstString(0, SV)));
}

void ScrCmd_RemoveAIEventListener(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    // With a parameter just the listener for that event goes; without one the entity is removed
    // with all its listeners.
    if (Scr_GetNumParam(SV))
        Actor_EventListener_Remove(ent->s.number, static_cast<unsigned short>(Scr_GetConstString(0, SV)));
    else
        Actor_EventListener_RemoveEntity(ent->s.number);
}

void ScrCmd_GetLightColor(scr_entref_t entref)
{
    gentity_s* ent = GScr_SetupLightEntity(entref);
    if (!ent)
        return;
    const uint8_t* c = LightState(ent).colorAndExp;
    // Bytes become fractions of 255, so a stored 51 reads back as 0.2.
    const float color[3] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
    Scr_AddVector(color, SV);
}

void ScrCmd_SetLightColor(scr_entref_t entref)
{
    gentity_s* ent = GScr_SetupLightEntity(entref);
    if (!ent)
        return;
    float color[3];
    Scr_GetVector(0, color, SV);
    for (int i = 0; i < 3; ++i)
    {
        // Rounds to the nearest byte: 0.5 gives 127.5, plus 0.5 is 128, while 1.2 gives 306 and is
        // held at 255. The clamp has to come before the cast, since converting an out-of-range
        // float to a byte is undefined. The loop stops at three because the fourth byte holds the
        // exponent.
        const float byte = std::clamp(std::floor(255.0f * color[i] + 0.5f), 0.0f, 255.0f);
        LightState(ent).colorAndExp[i] = static_cast<uint8_t>(byte);
    }
}

void ScrCmd_GetLightIntensity(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_SetupLightEntity(entref))
        Scr_AddFloat(LightState(ent).intensity, SV);
}

void ScrCmd_SetLightIntensity(scr_entref_t entref)
{
    gentity_s* ent = GScr_SetupLightEntity(entref);
    if (!ent)
        return;
    const float intensity = Scr_GetFloat(0, SV);
    // The small tolerance forgives rounding in script arithmetic: -0.0005 is accepted and then
    // stored as 0, while -0.01 is an error.
    if (intensity < -0.001f)
    {
        Scr_ParamError(0, "intensity must be >= 0", SV);
        return;
    }
    LightState(ent).intensity = std::max(intensity, 0.0f);
}

void ScrCmd_GetLightRadius(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_SetupLightEntity(entref))
        Scr_AddFloat(LightState(ent).radius, SV);
}

void ScrCmd_SetLightRadius(scr_entref_t entref)
{
    gentity_s* ent = GScr_SetupLightEntity(entref);
    if (!ent)
        return;
    const float radius = Scr_GetFloat(0, SV);
    const float compiled = CompiledLight(ent).radius;
    if (radius < -0.001f)
    {
        Scr_ParamError(0, "radius must be >= 0", SV);
        return;
    }
    // A script can shrink a light but not grow it past its compiled radius. With a compiled radius
    // of 300, a request for 301 is refused, while 300.0005 passes and is stored as 300.
    if (radius > compiled + 0.001f)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "radius must be less than the bsp radius (%g)", compiled);
        Scr_ParamError(0, text, SV);
        return;
    }
    LightState(ent).radius = std::clamp(radius, 0.0f, compiled);
}

void ScrCmd_GetLightFovInner(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_SetupLightEntity(entref))
        Scr_AddFloat(2.0f * acosf(LightState(ent).cosHalfFovInner), SV);
}

void ScrCmd_GetLightFovOuter(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_SetupLightEntity(entref))
        Scr_AddFloat(2.0f * acosf(LightState(ent).cosHalfFovOuter), SV);
}

// Takes full angles in degrees and stores cosines of the half angles. Nothing is written until
// both angles have been accepted.
void ScrCmd_SetLightFovRange(scr_entref_t entref)
{
    gentity_s* ent = GScr_SetupLightEntity(entref);
    if (!ent)
        return;
    const ComPrimaryLight& compiled = CompiledLight(ent);
    const float outer = Scr_GetFloat(0, SV);
    if (outer < 0.999f || outer >= 120.001f)
    {
        Scr_ParamError(0, "outer fov must be in the range of 1 to 120", SV);
        return;
    }
    const float outerCos = cosf(outer * 0.5f * DEG2RAD_F);
    // A wider cone has a smaller cosine, so the comparison looks reversed. An outer fov of 90
    // gives cos 45, about 0.707. That passes against a light compiled at 120 (0.5) and is refused
    // against one compiled at 60 (0.866).
    if (outerCos < compiled.cosHalfFovOuter - 0.001f)
    {
        Scr_ParamError(0, "outer fov cannot be larger than the fov when the map was compiled", SV);
        return;
    }
    // Without a second parameter the inner cone goes back to its compiled value, not to the one
    // set last.
    float innerCos = compiled.cosHalfFovInner;
    if (Scr_GetNumParam(SV) > 1)
    {
        const float inner = Scr_GetFloat(1, SV);
        if (inner < -0.001f || inner >= outer + 0.001f)
        {
            Scr_ParamError(1, "inner fov must be in the range of 0 to outer fov", SV);
            return;
        }
        innerCos = std::min(cosf(inner * 0.5f * DEG2RAD_F), 1.0f);
    }
    LerpEntityStatePrimaryLight& light = LightState(ent);
    light.cosHalfFovOuter = std::clamp(outerCos, compiled.cosHalfFovOuter, 1.0f);
    // The outer cosine must be stored first, because this line reads it. The inner cosine is kept
    // at least 0.001 above it, so equal angles of 90 store about 0.707 and 0.708.
    light.cosHalfFovInner = std::max(innerCos, light.cosHalfFovOuter + 0.001f);
}

void ScrCmd_GetLightExponent(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_SetupLightEntity(entref))
        Scr_AddInt(LightState(ent).colorAndExp[3], SV);
}

void ScrCmd_SetLightExponent(scr_entref_t entref)
{
    gentity_s* ent = GScr_SetupLightEntity(entref);
    if (!ent)
        return;
    const int exponent = Scr_GetInt(0, SV);
    if (exponent < 0 || exponent > 100)
    {
        Scr_ParamError(0, "exponent must be in the range from 0 to 100", SV);
        return;
    }
    // The exponent shares its array with the colour bytes, and the limit of 100 keeps it within
    // one byte.
    LightState(ent).colorAndExp[3] = static_cast<uint8_t>(exponent);
}

void ScrCmd_StartRagdoll(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(SV))
        Scr_GetInt(0, SV);
    if (ent->s.eType == ET_SCRIPTMOVER)
    {
        ent->r.svFlags = static_cast<uint16_t>((ent->r.svFlags & ~0x4) | 0x2);
        // A script mover receives a person-sized box, 30 units square and 72 high, with its bottom
        // at the origin.
        const float mins[3] = {-15.0f, -15.0f, 0.0f};
        const float maxs[3] = {15.0f, 15.0f, 72.0f};
        Copy3(mins, ent->r.mins);
        Copy3(maxs, ent->r.maxs);
        ent->r.contents |= 0x8000;
        ent->s.surfType = 7;
    }
    // Position and angles each have their own trajectory type and are converted separately.
    // ScrCmd_IsRagdoll and ScrCmd_LaunchRagdoll look at the position alone.
    StartRagdollTrajectory(&ent->s.lerp.pos);
    StartRagdollTrajectory(&ent->s.lerp.apos);
}

void ScrCmd_LaunchRagdoll(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    float force[3];
    Scr_GetVector(0, force, SV);
    // A launch works only after the ragdoll has been started. Otherwise the call is dropped
    // without an error.
    if (!IsRagdollType(ent->s.lerp.pos.trType))
        return;
    const bool withHitLoc = Scr_GetNumParam(SV) > 1;
    const unsigned short hitLoc =
        withHitLoc ? static_cast<unsigned short>(Scr_GetConstLowercaseString(1, SV)) : 0;
    // The optional hit location is read before the event entity is created, and eventParm is
    // written only when the script named one.
    gentity_s* temp = LaunchEvent(force, ent->s.number);
    if (withHitLoc)
        temp->s.eventParm = static_cast<uint16_t>(G_GetHitLocationIndexFromString(hitLoc));
}

void ScrCmd_LaunchVehicle(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    float force[3];
    Scr_GetVector(0, force, SV);
    // Entities without vehicle physics are passed over without an error.
    if (!ent->scr_vehicle || !ent->scr_vehicle->ferroxVehicle)
        return;
    float point[3] = {};
    const bool withPoint = Scr_GetNumParam(SV) > 1;
    if (withPoint)
        Scr_GetVector(1, point, SV);
    gentity_s* temp = LaunchEvent(force, ent->s.number);
    // The world point is sent as an offset from the vehicle. For an origin of (100, 0, 0) and a
    // point of (110, 0, 20) the event carries (10, 0, 20). Without a point the offset is zero.
    for (int i = 0; i < 3; ++i)
        temp->s.lerp.pos.trDelta[i] = withPoint ? point[i] - ent->r.currentOrigin[i] : 0.0f;
}

void ScrCmd_IsRagdoll(scr_entref_t entref)
{
    if (gentity_s* ent = GetEntity(entref))
        Scr_AddInt(IsRagdollType(ent->s.lerp.pos.trType), SV);
}

void ScrCmd_ToggleIK(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    // The stored flag means disabled, so a nonzero parameter clears it.
    if (Scr_GetInt(0, SV))
        ent->flags &= ~FL_IK_DISABLED;
    else
        ent->flags |= FL_IK_DISABLED;
    // The result is 1 whichever way the switch went; it does not report the new state.
    Scr_AddInt(1, SV);
}

void ScrCmd_BloodImpact(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    const int count = Scr_GetInt(0, SV);
    gentity_s* temp = G_TempEntity(vec3_origin, EV_BLOOD_IMPACTS);
    // The event is created at the world origin and identifies its target by number, carried in the
    // trajectory's time field. The count goes in eventParm and is cut to 16 bits.
    temp->s.lerp.pos.trTime = ent->s.number;
    temp->s.eventParm = static_cast<uint16_t>(count);
    Scr_AddInt(1, SV);
}

void ScrCmd_SetExploderId(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent)
        return;
    // The exploder index lives in the script mover's part of the shared state, so writing it on
    // another type would overwrite that type's data.
    if (ent->s.eType != ET_SCRIPTMOVER)
    {
        Scr_Error(SV, "SetExploderId called on an ent that's not a script mover.", false);
        return;
    }
    ent->s.lerp.u.scriptMover.exploderIndex = static_cast<uint16_t>(Scr_GetInt(0, SV));
}

void ScrCmd_TransmitTargetName(scr_entref_t entref)
{
    if (gentity_s* ent = GetEntity(entref))
        ent->r.svFlags |= SVF_TRANSMIT_TARGETNAME;
}

void ScrCmd_GiveAchievement(scr_entref_t entref) {}

void ScrCmd_SetWaterSheeting(scr_entref_t entref)
{
    gentity_s* ent = PlayerOnly(entref, "SetWaterSheeting called on an ent that's not a player.");
    if (!ent)
        return;
    const int on = Scr_GetInt(0, SV);
    // Script gives seconds and the command carries milliseconds: 2.5 becomes 2500. A missing
    // duration is sent as 0. The command goes to this player alone.
    const int duration = Scr_GetNumParam(SV) > 1 ? Q_ClampedInt(Scr_GetFloat(1, SV) * 1000.0f) : 0;
    char cmd[64];
    std::snprintf(cmd, sizeof(cmd), "%c %i %i", '!', on, duration);
    SV_GameSendServerCommand(ent->s.number, SV_CMD_RELIABLE, cmd);
}

void ScrCmd_GetStat(scr_entref_t entref)
{
    if (PlayerOnly(entref, "getstat: entity must be a player entity"))
        Scr_AddInt(0, SV);
}

void ScrCmd_SetStat(scr_entref_t entref)
{
    PlayerOnly(entref, "setstat: entity must be a player entity");
}

void ScrCmd_SetStatBit(scr_entref_t entref)
{
    PlayerOnly(entref, "setstatbit: entity must be a player entity");
}

void ScrCmd_RemovePlayerFromStatsLB(scr_entref_t entref)
{
    PlayerOnly(entref, "RemovePlayerFromStatsLB: entity must be a player entity");
}

void ScrCmd_SetStatLBByName(scr_entref_t entref)
{
    PlayerOnly(entref, "SetStatLBByName: entity must be a player entity");
}

void ScrCmd_SetHudWarningType(scr_entref_t entref)
{
    gentity_s* ent = ActorOnly(entref, "sethudwarningtype must be called on an AI, not on a '%s'");
    if (!ent)
        return;
    const char* type = Scr_GetString(0, SV);
    // Names compare without regard to case. Any name other than the two below leaves 0, which also
    // replaces a warning set earlier.
    int warning = 0;
    if (!I_stricmp(type, "banzai"))
        warning = 1;
    else if (!I_stricmp(type, "banzai_grenadesuicide"))
        warning = 2;
    ent->actor->as.hudwarningType = warning;
}

void ScrCmd_LookAtEntity(scr_entref_t entref)
{
    gentity_s* ent = ActorOnly(entref, "lookatentity must be called on an AI, not on a '%s'");
    if (!ent)
        return;
    // Calling with no parameter clears the target. A parameter that is not an entity leaves the
    // current target as it is.
    if (!Scr_GetNumParam(SV))
    {
        ent->actor->as.lookAtEntNum = ENTITYNUM_NONE;
        return;
    }
    // The pointer type has meaning only for an object, so the value's own type is tested first.
    if (Scr_GetType(0, SV) == VAR_OBJECT && Scr_GetPointerType(0, SV) == VAR_ENTITY)
    {
        if (const gentity_s* target = Scr_GetEntity(0))
            ent->actor->as.lookAtEntNum = target->s.number;
    }
}

// Each failed condition returns without an error, so scripts may call this on an entity that is
// not using a turret.
void ScrCmd_StopUsingTurret(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent || !ent->client || !(ent->client->ps.eFlags & EF_TURRET_STANCES))
        return;
    const int locked = ent->client->ps.viewlocked_entNum;
    // The number indexes g_entities, so its range is checked first. The type test that follows is
    // still needed, because a number in range does not prove that the entity is a turret.
    if (locked < 0 || locked >= MAX_GENTITIES)
        return;
    gentity_s* turret = &g_entities[locked];
    if (turret->s.eType == ET_MG42)
        G_ClientStopUsingTurret(turret);
}
