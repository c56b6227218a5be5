// The script methods of vehicles: the table that binds each name to its handler, and the handlers, which
// mostly store what the movement, turret and path code reads every think. Firing is in
// veh_scr_fire.cpp.
#include "vehicle/veh_scr_local.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/surface_types.h"
#include "game/g_entity.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "vehicle/veh_link.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
// Serves script calls on vehicles: ScriptVehicle_GetMethod finds a name in s_methods and hands
// back its handler, which resolves the entity with GScr_GetVehicle and then reads its own
// arguments from the script VM by index. Results go back the same way, by pushing a value; pushing
// none leaves the call without a result. Shared state is the scr_vehicle_s record and the
// networked entity state. Some calls depend on earlier ones: startpath needs attachpath, and
// setvehgoalpos needs nonzero speed, acceleration and deceleration.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// A mile is 63360 inches and an hour 3600 seconds, so 1 mph is 17.6 inches per second and 10 mph
// is 176. Handlers multiply on the way in and divide on the way out.
constexpr float MPH_TO_INCHES_PER_SEC = 17.6f;
constexpr int SPAWNFLAG_USABLE = 0x1;
constexpr int CONTENTS_USABLE = 0x200000;
constexpr int EF_DESTRUCTIBLE = 0x20000;
constexpr int EF_VEHICLE_ANIMATING = 0x10000;
constexpr int VEH_EF_FIRING = 0x40;
// The entity flag of anything some vehicle's turret aims at, so that freeing it drops the aim.
constexpr int FL_VEHICLE_TARGET = 0x800000;
constexpr int GUNNER_FIRING_DISABLED = 0x8;
// Sizes the goal array on the stack in CMD_VEH_SetPlaneGoalPos and bounds the loop that fills it.
constexpr int VEH_MAX_PLANE_GOALS = 10;
constexpr int VEH_ANIM_STAGE_ENTER = 1;

// A tank has three values because its value depends on the vehicle's team; the other kinds have
// one each. Numbering starts at 1, as 0 is what removevehiclefromcompass writes. The value is
// stored in a single byte of the entity state.
enum VehicleCompassType
{
    VEH_COMPASS_TANK = 1,
    VEH_COMPASS_TANK_ALLIES = 2,
    VEH_COMPASS_TANK_AXIS = 3,
    VEH_COMPASS_HELICOPTER = 4,
    VEH_COMPASS_PLANE = 5,
    VEH_COMPASS_AUTOMOBILE = 6,
};

const vehicle_info_t* Info(const gentity_s* ent)
{
    return VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx);
}

// A vehicle without an info record gives -1 instead of a read through null, so callers can compare
// the result directly.
int Type(const gentity_s* ent)
{
    const vehicle_info_t* info = Info(ent);
    return info ? info->type : -1;
}

// Null when no owner is set; the reference is asked whether it is defined before it is followed.
gentity_s* Owner(const gentity_s* ent)
{
    return ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr;
}

// Tests the flag in the vehicle record, not the owner reference that Owner follows. The handlers
// choose between the two, so one test can't simply replace the other.
bool PlayerDriven(const gentity_s* ent)
{
    return (ent->scr_vehicle->flags & VEH_FLAG_PLAYER_DRIVEN) != 0;
}

// Compares exactly, without a tolerance: the all-zero vector serves here as the mark for no goal
// and no direction.
bool IsZero(const float* v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

void Copy(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

void Clear(float* v)
{
    v[0] = v[1] = v[2] = 0.0f;
}

// The optional argument, or its default when the call has no such argument.
float OptionalFloat(unsigned int index, float byDefault)
{
    // The index counts from 0, so argument 2 is present only when the call has at least three.
    return Scr_GetNumParam(SV) > index ? Scr_GetFloat(index, SV) : byDefault;
}

// A gunner a script names: the record holds four, and a number outside them would index past it. The
// error returns only while the debugger evaluates; the gunner is then none.
int CheckedGunner(int gunner, bool asParam, unsigned int param, const char* method)
{
    if (gunner >= 0 && gunner < VEH_MAX_GUNNERS)
        return gunner;
    char message[64];
    std::snprintf(message, sizeof(message), "Invalid gunner index set in %s", method);
    // isgunnerfiring and disablegunnerfiring report against the argument itself; the methods with
    // an optional gunner raise a plain error.
    if (asParam)
        Scr_ParamError(param, message, SV);
    else
        Scr_Error(SV, message, false);
    return -1;
}

// The optional gunner argument of the gunner-target methods (gunner 0 when absent).
int OptionalGunner(unsigned int index, const char* method)
{
    const int gunner = Scr_GetNumParam(SV) > index ? Scr_GetInt(index, SV) : 0;
    return CheckedGunner(gunner, false, index, method);
}

// A seat a script names; -1 after the error.
int CheckedSeat(unsigned int param, const char* method)
{
    const int seat = Scr_GetInt(param, SV);
    if (seat >= 0 && seat < VEH_SEAT_COUNT)
        return seat;
    char message[64];
    std::snprintf(message, sizeof(message), "Invalid seat index set in %s", method);
    Scr_ParamError(param, message, SV);
    return -1;
}

// Where "attachpath" puts the body for the path position, on the records given (the vehicle's own or
// copies of them).
void VEH_PlaceOnPath(gentity_s* ent, const vehicle_pathpos_t& pathPos, vehicle_physic_t* phys, bool publish)
{
    Copy(pathPos.origin, phys->origin);
    Copy(pathPos.angles, phys->angles);
    if (publish)
        VEH_SetPosition(ent, phys->origin, phys->vel, phys->angles);
    // Previous and current placement are made equal, so that the jump to the path does not look
    // like movement made since the last step.
    Copy(phys->origin, phys->prevOrigin);
    Copy(phys->angles, phys->prevAngles);
    VEH_ResetWheels(ent, phys);
    const int type = Type(ent);
    // Only four-wheeled vehicles and tanks are planted on the ground; other types stay exactly at
    // the path position.
    if (type != VEH_WHEELS_4 && type != VEH_TANK)
        return;
    // The plant works on the same phys record and may shift the body, so publishing and the copy
    // into the previous placement are repeated after it. Skipping that would leave the state from
    // before the plant in both.
    VEH_GroundPlant(ent, phys, 0);
    if (publish)
        VEH_SetPosition(ent, phys->origin, phys->vel, phys->angles);
    Copy(phys->origin, phys->prevOrigin);
    Copy(phys->angles, phys->prevAngles);
}

// ---- paths ----

void CMD_VEH_AttachPath(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int node = GScr_GetVehicleNodeIndex(0);
    // A negative index means no usable node; the vehicle then keeps its path position and its
    // place.
    if (node < 0)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    G_VehSetUpPathPos(&veh->pathPos, static_cast<int16_t>(node));
    VEH_PlaceOnPath(ent, veh->pathPos, &veh->phys, true);
}

void CMD_VEH_GetAttachPos(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int node = GScr_GetVehicleNodeIndex(0);
    if (node < 0)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    // The query runs on a fresh path position and a copy of the physics record, so asking where
    // the vehicle would attach does not move it. For the same reason publishing is turned off in
    // the call below.
    vehicle_pathpos_t pathPos{};
    G_VehSetUpPathPos(&pathPos, static_cast<int16_t>(node));
    vehicle_physic_t phys = veh->phys;
    // The ground plant keeps its traces in the vehicle's cache: the query leaves the cache as it was.
    const vehicle_cache_t cache = veh->vehicle_cache;
    VEH_PlaceOnPath(ent, pathPos, &phys, false);
    veh->vehicle_cache = cache;
    // The script receives an array of two vectors: the origin first, then the angles. Each value
    // is pushed and then added to the array, so the order of these calls is the order of the
    // elements.
    Scr_MakeArray(SV);
    Scr_AddVector(phys.origin, SV);
    Scr_AddArray(SV);
    Scr_AddVector(phys.angles, SV);
    Scr_AddArray(SV);
}

void CMD_VEH_StartPath(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    // A negative node index marks a vehicle that is not attached to a path. Once it is attached,
    // starting only raises the flag; nothing moves within this call.
    if (veh->pathPos.nodeIdx < 0)
    {
        Scr_Error(SV, "Can't start path on a vehicle that hasn't been attached", false);
        return;
    }
    veh->flags |= VEH_FLAG_ON_PATH;
}

void CMD_VEH_SetSwitchNode(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // Argument 0 is the node to switch from and argument 1 the node to switch to. Both must
    // resolve before the path position is touched.
    const int src = GScr_GetVehicleNodeIndex(0);
    const int dst = GScr_GetVehicleNodeIndex(1);
    if (src < 0 || dst < 0)
        return;
    G_VehSetSwitchNode(&ent->scr_vehicle->pathPos, static_cast<int16_t>(src), static_cast<int16_t>(dst));
}

void CMD_VEH_SetWaitNode(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int node = GScr_GetVehicleNodeIndex(0);
    if (node < 0)
        return;
    ent->scr_vehicle->waitNode = static_cast<int16_t>(node);
}

void CMD_VEH_SetWaitSpeed(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    veh->waitSpeed = Scr_GetFloat(0, SV) * MPH_TO_INCHES_PER_SEC;
    if (veh->waitSpeed < 0.0f)
        Scr_ParamError(0, "Cannot have a negative wait speed on a vehicle", SV);
}

// ---- speeds ----

void CMD_VEH_SetSpeed(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        CMD_VEH_Script_SetSpeed(ent);
}

// Unlike setspeed, which leaves the vehicle to reach the new speed, this also overwrites the
// current speed and velocity. The shared routine runs first because it converts and checks the
// arguments; the rest uses its manualSpeed.
void CMD_VEH_SetSpeedImmediate(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    CMD_VEH_Script_SetSpeed(ent);
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    float dir[3] = {0.0f, 0.0f, 0.0f};
    // Only a goal gives a heading to take: without one a moving vehicle keeps its own, as one at rest
    // does (towards the world origin would be no heading of its).
    if (!IsZero(veh->goalPosition))
    {
        const float toGoal[3] = {veh->goalPosition[0] - phys.origin[0], veh->goalPosition[1] - phys.origin[1],
                                 veh->goalPosition[2] - phys.origin[2]};
        Vec3NormalizeTo(toGoal, dir);
    }
    // Reached without a goal, or when the direction to the goal came out as zero: the body's own
    // forward direction is used, so that the speed still has a heading.
    if (IsZero(dir))
        AngleVectors(phys.angles, dir, nullptr, nullptr);
    veh->speed = veh->manualSpeed;
    // At 10 mph towards a goal straight along x, the speed becomes 176 and the velocity (176, 0,
    // 0).
    for (int i = 0; i < 3; ++i)
        phys.vel[i] = veh->manualSpeed * dir[i];
}

// Gives the speed as it is stored, in inches per second; getspeedmph is the same value divided by
// 17.6.
void CMD_VEH_GetSpeed(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        Scr_AddFloat(ent->scr_vehicle->speed, SV);
}

void CMD_VEH_GetSpeedMPH(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        Scr_AddFloat(ent->scr_vehicle->speed / MPH_TO_INCHES_PER_SEC, SV);
}

// Reads the speed that was asked for, which can differ from the current speed while the vehicle is
// still speeding up or slowing down.
void CMD_VEH_GetGoalSpeedMPH(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        Scr_AddFloat(ent->scr_vehicle->manualSpeed / MPH_TO_INCHES_PER_SEC, SV);
}

// The argument is in miles per hour per second: 10 is stored as 176 inches per second squared.
void CMD_VEH_SetAcceleration(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->manualAccel = Scr_GetFloat(0, SV) * MPH_TO_INCHES_PER_SEC;
}

void CMD_VEH_SetDeceleration(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->manualDecel = Scr_GetFloat(0, SV) * MPH_TO_INCHES_PER_SEC;
}

void CMD_VEH_ResumeSpeed(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const float accel = Scr_GetFloat(0, SV) * MPH_TO_INCHES_PER_SEC;
    if (accel < 0.0f)
        Scr_ParamError(0, "Cannot set negative acceleration on vehicle", SV);
    scr_vehicle_s* veh = ent->scr_vehicle;
    // setspeed and the goal methods set mode 1; this is the one place here that sets mode 2. The
    // stored manualSpeed is left as it was.
    veh->manualMode = 2;
    veh->manualAccel = accel;
}

void CMD_VEH_SetYawSpeed(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const unsigned int count = Scr_GetNumParam(SV);
    const float speed = Scr_GetFloat(0, SV);
    const float accel = Scr_GetFloat(1, SV);
    // An absent deceleration takes the value of the acceleration: the arguments 90 and 45 store 45
    // for both.
    const float decel = OptionalFloat(2, accel);
    float overshoot = 0.0f;
    if (count > 3)
    {
        overshoot = Scr_GetFloat(3, SV);
        if (overshoot < 0.0f || overshoot > 1.0f)
            Scr_ParamError(3, "Overshoot must be in 0 to 1 range", SV);
    }
    if (speed < 0.0f)
        Scr_ParamError(0, "Cannot set negative yaw speed on vehicle", SV);
    if (accel < 0.0f)
        Scr_ParamError(1, "Cannot set negative yaw acceleration on vehicle", SV);
    scr_vehicle_s* veh = ent->scr_vehicle;
    // Index 1 is the yaw axis. These values are stored without the mph factor, as they are turn
    // rates and not distances.
    veh->phys.maxAngleVel[1] = speed;
    veh->phys.yawAccel = accel;
    veh->phys.yawDecel = decel;
    // Without a fourth argument the earlier overshoot stays, whereas the deceleration is rewritten
    // on every call.
    if (count > 3)
        veh->yawOverShoot = overshoot;
}

void CMD_VEH_SetMaxPitchRoll(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int type = Type(ent);
    // Other vehicle types are refused before the arguments are read, so their physics record keeps
    // its limits.
    if (type != VEH_HELICOPTER && type != VEH_PLANE)
    {
        Scr_Error(SV, "Max Pitch Roll only valid for helicopters and planes.", false);
        return;
    }
    const float pitch = Scr_GetFloat(0, SV);
    const float roll = Scr_GetFloat(1, SV);
    if (pitch < 0.0f)
        Scr_ParamError(0, "Cannot set negative max pitch", SV);
    if (roll < 0.0f)
        Scr_ParamError(1, "Cannot set negative max roll", SV);
    ent->scr_vehicle->phys.maxPitchAngle = pitch;
    ent->scr_vehicle->phys.maxRollAngle = roll;
}

void CMD_VEH_SetTurningAbility(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->turningAbility = Scr_GetFloat(0, SV);
}

void CMD_VEH_SetAirResistance(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->maxDragSpeed = Scr_GetFloat(0, SV) * MPH_TO_INCHES_PER_SEC;
}

void CMD_VEH_SetHoverParams(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // A reference into the record, so the assignments below take effect at once. Arguments can be
    // left off only from the end: a call with one changes the radius and keeps speed and
    // acceleration.
    VehicleHover& hover = ent->scr_vehicle->hover;
    const unsigned int count = Scr_GetNumParam(SV);
    if (count > 0)
        hover.hoverRadius = Scr_GetFloat(0, SV);
    if (count > 1)
        hover.hoverSpeed = Scr_GetFloat(1, SV);
    if (count > 2)
        hover.hoverAccel = Scr_GetFloat(2, SV);
}

void CMD_VEH_JoltBody(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    float from[3];
    Scr_GetVector(0, from, SV);
    const float intensity = Scr_GetFloat(1, SV);
    const float fraction = OptionalFloat(2, 0.0f);
    // The default of 0 passes through the conversion unchanged, so a call without this argument
    // also passes the range check below.
    const float decel = OptionalFloat(3, 0.0f) * MPH_TO_INCHES_PER_SEC;
    if (fraction < 0.0f || fraction > 1.0f)
        Scr_ParamError(2, "Speed fraction must be between [0,1]", SV);
    if (decel < 0.0f)
        Scr_ParamError(3, "Deceleration can't be negative", SV);
    const float* origin = ent->scr_vehicle->phys.origin;
    // Points from the given position to the vehicle, so the jolt pushes away from it: a position
    // at x 100 and a vehicle at x 160 on the same line give (1, 0, 0).
    const float away[3] = {origin[0] - from[0], origin[1] - from[1], origin[2] - from[2]};
    float dir[3];
    Vec3NormalizeTo(away, dir);
    VEH_JoltBody(ent, dir, intensity, fraction, decel);
}

// ---- the vehicle itself ----

void CMD_VEH_FreeVehicle(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // A vehicle a player drives is refused before any change, so no death notify is sent for it
    // either.
    if (PlayerDriven(ent))
    {
        Scr_Error(SV, "Can't free vehicle that a player is using", false);
        return;
    }
    // The vehicle record is released and the entity turned into a corpse only when ferroxVehicle
    // is not set; the death notify below is sent in both cases. Nothing after the release reads
    // the vehicle record.
    if (!ent->scr_vehicle->ferroxVehicle)
    {
        G_FreeVehicle(ent);
        ent->s.eType = ET_VEHICLE_CORPSE;
        Scr_SetString(&ent->classname, scr_const.script_vehicle_corpse, SV);
    }
    Scr_Notify(ent, scr_const.death, 0);
}

void CMD_VEH_GetWheelSurface(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int type = Type(ent);
    if (type != VEH_WHEELS_4 && type != VEH_TANK)
    {
        Scr_ErrorF(SV, "Vehicle type [%s] has no wheels\n", Info(ent)->name);
        return;
    }
    // In wheel order: front left, front right, back left, back right, middle left, middle right.
    const unsigned short* const names[VEH_WHEEL_COUNT] = {
        &scr_const.front_left, &scr_const.front_right, &scr_const.back_left,
        &scr_const.back_right, &scr_const.middle_left, &scr_const.middle_right,
    };
    // The name arrives as a string handle and is compared by number with the constants, not letter
    // by letter.
    const unsigned int name = Scr_GetConstString(0, SV);
    // The position found in the name table is used directly as the index into wheelSurfType, so
    // the two must keep the same order.
    int wheel = 0;
    while (wheel < VEH_WHEEL_COUNT && *names[wheel] != name)
        ++wheel;
    if (wheel == VEH_WHEEL_COUNT)
    {
        Scr_ParamError(0,
                       "Valid wheel names are: [front_left, front_right, back_left, back_right, "
                       "middle_left, middle_right]\n",
                       SV);
        return;
    }
    // Indices 4 and 5 are the middle wheels, which only a tank may ask for.
    if (type == VEH_WHEELS_4 && wheel >= 4)
    {
        Scr_ParamError(0, "Vehicle has no middle wheels\n", SV);
        return;
    }
    // Surface type 0 is reported as "none" without asking for its name.
    const int surface = ent->scr_vehicle->phys.wheelSurfType[wheel];
    Scr_AddString(surface ? Com_SurfaceTypeToName(surface) : "none", SV);
}

void CMD_VEH_GetVehicleOwner(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // A vehicle without an owner pushes nothing, so the script gets no value instead of an entity.
    if (gentity_s* owner = Owner(ent))
        Scr_AddEntity(owner, SV);
}

// The engine's sound is the vehicle think's: scripts may still call these.
void CMD_VEH_EngineSound(scr_entref_t entref) {}

void CMD_VEH_IsVehicleUsable(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        Scr_AddInt((ent->spawnflags & SPAWNFLAG_USABLE) ? 1 : 0, SV);
}

void CMD_VEH_MakeVehicleUsable(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        G_MakeVehicleUsable(ent);
}

void CMD_VEH_MakeVehicleUnusable(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // The test is on the owner, so a vehicle in use keeps both of its marks.
    if (Owner(ent))
    {
        Scr_Error(SV, "Vehicle is already in use", false);
        return;
    }
    // Two marks go together: the spawn flag is what isvehicleusable reports, and the contents bit
    // is the same one the "mantleenabled" field sets and clears. Changing one of them alone would
    // let the two disagree.
    ent->spawnflags &= ~SPAWNFLAG_USABLE;
    ent->r.contents &= ~CONTENTS_USABLE;
}

void CMD_VEH_UseVehicle(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    gentity_s* player = Scr_GetEntity(0);
    const int seat = Scr_GetInt(1, SV);
    if (!player || !player->client)
        return;
    // A player still in a vehicle is unlinked first, so that the new link does not start on top of
    // the old one.
    if (player->client->ps.eFlags & EF_VEHICLE_ACTIVE)
        VEH_UnlinkPlayer(player, false, "usevehicle");
    VEH_LinkPlayer(ent, player, seat, false);
    // Only a vehicle with an animation set starts the enter stage. This comes after the link, so
    // the flag and the stage are written on a player who has already been linked.
    if (VEH_HasAnimSet(ent))
    {
        player->client->ps.eFlags |= EF_VEHICLE_ANIMATING;
        player->client->ps.vehicleAnimStage = VEH_ANIM_STAGE_ENTER;
    }
}

// ---- the compass, texts and team ----

void CMD_VEH_AddVehicleToCompass(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // The compass type shares its byte with a destructible's id: a destructible keeps its id.
    const bool destructible = (ent->s.lerp.eFlags & EF_DESTRUCTIBLE) != 0;
    // The one case that skips this block is a destructible called without a type. A destructible
    // with a type still has its name checked, and an unknown name ends the call before the vehicle
    // is drawn.
    if (Scr_GetNumParam(SV) == 0 || !destructible)
    {
        const char* name = Scr_GetNumParam(SV) > 0 ? Scr_GetString(0, SV) : "";
        int compassType;
        if (!*name)
        {
            Com_PrintWarning(
                24,
                "Script AddVehicleToCompass(); Was not passed a compassIconType, defaulting to \"tank\".");
            compassType = VEH_COMPASS_TANK;
        }
        else if (!I_stricmp(name, "tank"))
        {
            // The tank value follows the team at the moment of this call. setvehicleteam does not
            // update it, so a vehicle that changes sides has to be added again to change its
            // value.
            const int team = ent->scr_vehicle->team;
            compassType = team == TEAM_ALLIES ? VEH_COMPASS_TANK_ALLIES
                          : team == TEAM_AXIS ? VEH_COMPASS_TANK_AXIS
                                              : VEH_COMPASS_TANK;
        }
        else if (!I_stricmp(name, "helicopter"))
            compassType = VEH_COMPASS_HELICOPTER;
        else if (!I_stricmp(name, "plane"))
            compassType = VEH_COMPASS_PLANE;
        else if (!I_stricmp(name, "automobile"))
            compassType = VEH_COMPASS_AUTOMOBILE;
        else
        {
            Scr_ErrorF(SV, "Unrecognized vehicle type given, \"%s\".", name);
            return;
        }
        if (!destructible)
            ent->s.un1.vehicleCompassType = static_cast<uint8_t>(compassType);
    }
    ent->s.lerp.u.vehicle.drawOnCompass = 1;
}

void CMD_VEH_RemoveVehicleFromCompass(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // Drawing is switched off for any vehicle, but the type byte is cleared only when it does not
    // hold a destructible's id.
    ent->s.lerp.u.vehicle.drawOnCompass = 0;
    if (!(ent->s.lerp.eFlags & EF_DESTRUCTIBLE))
        ent->s.un1.vehicleCompassType = 0;
}

void CMD_VEH_SetVehicleLookAtText(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    // The first text is an ordinary string and the second a localized one. Without a second
    // argument the second text stays as it was.
    Scr_SetString(&veh->lookAtText0, Scr_GetConstString(0, SV), SV);
    if (Scr_GetNumParam(SV) > 1)
        Scr_SetString(&veh->lookAtText1, Scr_GetConstIString(1, SV), SV);
}

void CMD_VEH_SetVehicleTeam(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const char* name = Scr_GetString(0, SV);
    int team;
    // Upper and lower case are treated alike. An unknown name returns before the store, so the
    // vehicle keeps its team.
    if (!I_stricmp(name, "axis"))
        team = TEAM_AXIS;
    else if (!I_stricmp(name, "allies"))
        team = TEAM_ALLIES;
    else if (!I_stricmp(name, "none"))
        team = 0;
    else
    {
        Scr_Error(SV, "setVehicleTeam: invalid team used must be 'axis', 'allies', or 'none'\n", false);
        return;
    }
    ent->scr_vehicle->team = team;
}

// ---- goals ----

void CMD_VEH_SetNearGoalNotifyDist(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->nearGoalNotifyDist = Scr_GetFloat(0, SV);
}

void CMD_VEH_SetVehGoalPos(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    // A goal needs a speed to travel at and rates to reach and leave it, so setspeed, or a call
    // that sets the same fields, has to come first. The refusal leaves any earlier goal in place.
    if (veh->manualSpeed == 0.0f || veh->manualAccel == 0.0f || veh->manualDecel == 0.0f)
    {
        Scr_Error(SV, "Speed and acceleration must not be zero before setting goal pos", false);
        return;
    }
    veh->manualMode = 1;
    Scr_GetVector(0, veh->goalPosition, SV);
    // The second argument is optional and is read only when present; without it the vehicle is not
    // told to stop at the goal.
    veh->stopAtGoal = Scr_GetNumParam(SV) > 1 && Scr_GetInt(1, SV) != 0;
    veh->flags |= VEH_FLAG_GOAL_MOVE;
    veh->moveState = VEH_MOVESTATE_MOVE;
    veh->stopping = 0;
}

void CMD_VEH_SetPlaneGoalPos(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    const unsigned int count = Scr_GetNumParam(SV);
    float goals[VEH_MAX_PLANE_GOALS][3];
    unsigned int numGoals = 0;
    // Collects the leading vector arguments and stops at the first of another type or at ten. For
    // two vectors followed by 300, numGoals ends at 2, and argument 2 is then looked at as the
    // speed.
    while (numGoals < count && numGoals < VEH_MAX_PLANE_GOALS && Scr_GetType(numGoals, SV) == VAR_VECTOR)
    {
        Scr_GetVector(numGoals, goals[numGoals], SV);
        ++numGoals;
    }
    // The curve needs somewhere to go: the first argument is a goal, or the script system's own error.
    if (numGoals == 0)
    {
        Scr_GetVector(0, goals[0], SV);
        return;
    }
    // The final goal is the last vector; those before it only shape the curve. A yaw goal from an
    // earlier call is dropped along with it.
    Copy(goals[numGoals - 1], veh->goalPosition);
    veh->hasGoalYaw = 0;
    const int speedType = count > numGoals ? Scr_GetType(numGoals, SV) : VAR_UNDEFINED;
    if (count > 1 && (speedType == VAR_FLOAT || speedType == VAR_INT))
        veh->manualSpeed = Scr_GetFloat(numGoals, SV) * MPH_TO_INCHES_PER_SEC;
    else
    {
        // Without a speed argument the plane goes on at its current speed. At rest that would be
        // no movement at all, so an error is raised instead.
        veh->manualSpeed = veh->speed;
        if (veh->speed <= 0.0f)
        {
            Scr_ErrorF(SV, "entity %i is at rest ( speed of 0 ), new speed is needed to make plane move.",
                       ent->s.number);
            return;
        }
    }
    // The old curve is returned to the curve manager before its id is overwritten; otherwise
    // nothing here would hold the id needed to free it.
    if (veh->moveState == VEH_MOVESTATE_PLANE_ONCURVE)
    {
        cCurveManager::FreeCurve(phys.curveID);
        phys.curveID = -1;
        phys.curveLength = 0.0f;
        phys.curveTime = 0.0f;
    }
    const float goalAngles[3] = {0.0f, 0.0f, 0.0f};
    VEH_GenerateCurveForPlane(ent, goals, static_cast<int>(numGoals), goalAngles);
    veh->manualMode = 1;
    // A curve of no length takes no time and one flown at no speed takes forever: neither divides by
    // zero. The first keeps its rates and step (the plane's think ends such a curve at once); the second
    // has no change of speed to spread, so its acceleration is 0.
    const float meanSpeed = (veh->manualSpeed + veh->speed) * 0.5f;
    const float change = veh->manualSpeed - veh->speed;
    if (phys.curveLength > 0.0f)
    {
        const float rate = meanSpeed > 0.0f ? change / (phys.curveLength / meanSpeed) : 0.0f;
        if (change >= 0.0f)
            veh->manualAccel = rate;
        else
            veh->manualDecel = rate;
        // The step shrinks as the curve grows: a length of 4000 gives 0.01 and a length of 400
        // gives 0.1.
        phys.timeStep = 40.0f / phys.curveLength;
    }
    veh->flags |= VEH_FLAG_GOAL_MOVE;
    veh->moveState = VEH_MOVESTATE_PLANE_ONCURVE;
    veh->stopping = 0;
}

void CMD_VEH_SetPlaneBarrelRoll(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    const int rolls = Scr_GetInt(0, SV);
    veh->numRolls = rolls;
    veh->hasGoalRoll = 1.0f;
    // The roll takes 2 by default when the script gives no time. The elapsed time restarts at 0,
    // so a new call begins the roll afresh.
    veh->goalRollTime = OptionalFloat(1, 2.0f);
    veh->currentRollTime = 0.0f;
    // The yaw change since the previous step picks the side. From 10 to 12 the difference is -2,
    // so two rolls become a goal of -720; with a falling yaw, or none, the goal is +720.
    const float turn = veh->phys.prevAngles[1] - veh->phys.angles[1];
    if (turn < 0.0f)
        veh->goalRoll = -360.0f * static_cast<float>(rolls);
    else
    {
        // Without a turn the draw picks no side (it is always 0), but it moves the game's generator on:
        // saved games and replays expect that sequence.
        if (turn == 0.0f)
            G_irand(0, 1);
        veh->goalRoll = 360.0f * static_cast<float>(rolls);
    }
}

void CMD_VEH_SetGoalYaw(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    ent->scr_vehicle->goalYaw = Scr_GetFloat(0, SV);
    // A separate flag is needed because 0 is itself a valid yaw; the value alone could not say
    // whether a goal is set.
    ent->scr_vehicle->hasGoalYaw = 1;
}

void CMD_VEH_ClearGoalYaw(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    ent->scr_vehicle->goalYaw = 0.0f;
    ent->scr_vehicle->hasGoalYaw = 0;
}

void CMD_VEH_SetTargetYaw(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    ent->scr_vehicle->targetYaw = Scr_GetFloat(0, SV);
    // The target yaw has its own value and flag beside the goal yaw, so setting or clearing one
    // leaves the other alone.
    ent->scr_vehicle->hasTargetYaw = 1;
}

void CMD_VEH_ClearTargetYaw(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    ent->scr_vehicle->targetYaw = 0.0f;
    ent->scr_vehicle->hasTargetYaw = 0;
}

void CMD_VEH_SetLookAtEnt(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // The target is replaced only when no player drives, the vehicle has health and the argument
    // is an entity. Each refusal keeps the earlier look-at entity.
    if (PlayerDriven(ent))
    {
        Scr_Error(SV, "Can't set target on player's vehicle", false);
        return;
    }
    if (ent->health <= 0)
    {
        Scr_Error(SV, "Vehicle must have health to control", false);
        return;
    }
    gentity_s* target = Scr_GetEntity(0);
    if (!target)
    {
        Scr_Error(SV, "Invalid entity", false);
        return;
    }
    ent->scr_vehicle->lookAtEnt.setEnt(target);
}

// Drops the entity without asking about a driver or health, so it also works where setlookatent
// would refuse.
void CMD_VEH_ClearLookAtEnt(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->lookAtEnt.setEnt(nullptr);
}

void CMD_VEH_ReturnPlayerControl(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    // Does nothing, and raises no error, when the vehicle has no owner to give control back to.
    if (ent && Owner(ent))
        VEH_CancelAIMove(ent);
}

void CMD_VEH_SetHealthPercent(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    if (Scr_GetNumParam(SV) < 1)
    {
        Scr_Error(SV, "Insufficient arguments for setHealthPercent", false);
        return;
    }
    const float fraction = Scr_GetFloat(0, SV);
    // Despite the method's name the argument is a fraction from 0 to 1, packed into four bits: 0.5
    // gives 7.5, cut to 7, and 1.0 gives 15. It is stored only on a vehicle with an owner.
    if (Owner(ent))
        ent->s.time2 = static_cast<int>(fraction * 15.0f) & 15;
}

// ---- turret and gunner targets ----

void CMD_VEH_SetTurretTargetVec(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    if (PlayerDriven(ent))
    {
        Scr_Error(SV, "Can't set target position on player's vehicle", false);
        return;
    }
    if (ent->health <= 0)
    {
        Scr_Error(SV, "Vehicle must have health to control the turret", false);
        return;
    }
    scr_vehicle_s* veh = ent->scr_vehicle;
    // A locked turret ignores the call without an error. The lock is the script field
    // "turretlocked", and all three turret target methods respect it.
    if (veh->flags & VEH_FLAG_TURRET_LOCKED)
        return;
    veh->hasTarget = 1;
    // A point and an entity exclude each other. Setting the point drops the entity and its offset;
    // fireweapon relies on this and aims at the point only while targetEnt is ENTITYNUM_NONE.
    veh->targetEnt = ENTITYNUM_NONE;
    Scr_GetVector(0, veh->targetOrigin, SV);
    Clear(veh->targetOffset);
}

void CMD_VEH_SetTurretTargetEnt(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    if (ent->health <= 0)
    {
        Scr_Error(SV, "Vehicle must have health to control the turret", false);
        return;
    }
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (veh->flags & VEH_FLAG_TURRET_LOCKED)
        return;
    gentity_s* target = Scr_GetEntity(0);
    float offset[3] = {0.0f, 0.0f, 0.0f};
    if (Scr_GetNumParam(SV) > 1)
        Scr_GetVector(1, offset, SV);
    veh->hasTarget = 1;
    // A null entity still counts as a target being set: hasTarget is 1, with no entity and the
    // origin cleared below.
    veh->targetEnt = target ? target->s.number : ENTITYNUM_NONE;
    if (target)
        target->flags |= FL_VEHICLE_TARGET;
    Copy(offset, veh->targetOffset);
    Clear(veh->targetOrigin);
}

void CMD_VEH_ClearTurretTarget(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (veh->flags & VEH_FLAG_TURRET_LOCKED)
        return;
    // On a player's vehicle hasTarget stays as it is; only the entity, the point and the offset
    // are cleared.
    if (!PlayerDriven(ent))
        veh->hasTarget = 0;
    veh->targetEnt = ENTITYNUM_NONE;
    Clear(veh->targetOrigin);
    Clear(veh->targetOffset);
}

void CMD_VEH_SetGunnerTargetVec(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    float origin[3];
    // The arguments go into locals first, so a bad gunner number returns before that gunner's
    // record has been half changed.
    Scr_GetVector(0, origin, SV);
    const int gunner = OptionalGunner(1, "SetGunnerTargetVec");
    if (gunner < 0)
        return;
    // Each gunner has a target record apart from the main turret's. The turret lock, the health
    // and the driver are not consulted here.
    VehicleTarget& target = ent->scr_vehicle->gunnerTargets[gunner];
    target.valid = 1;
    target.targetEnt = ENTITYNUM_NONE;
    Copy(origin, target.targetOrigin);
    Clear(target.targetOffset);
}

void CMD_VEH_SetGunnerTargetEnt(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    gentity_s* targetEnt = Scr_GetEntity(0);
    float offset[3] = {0.0f, 0.0f, 0.0f};
    // The offset is the second argument and the gunner the third, so a script that names a gunner
    // has to pass an offset too.
    if (Scr_GetNumParam(SV) > 1)
        Scr_GetVector(1, offset, SV);
    const int gunner = OptionalGunner(2, "SetGunnerTargetEnt");
    if (gunner < 0)
        return;
    VehicleTarget& target = ent->scr_vehicle->gunnerTargets[gunner];
    target.valid = 1;
    target.targetEnt = targetEnt ? targetEnt->s.number : ENTITYNUM_NONE;
    Copy(offset, target.targetOffset);
    Clear(target.targetOrigin);
}

void CMD_VEH_ClearGunnerTarget(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int gunner = OptionalGunner(0, "ClearGunnerTarget");
    if (gunner < 0)
        return;
    // Clears both forms of target together with the valid mark, so no old point or entity is left
    // in the record.
    VehicleTarget& target = ent->scr_vehicle->gunnerTargets[gunner];
    target.valid = 0;
    target.targetEnt = ENTITYNUM_NONE;
    Clear(target.targetOrigin);
    Clear(target.targetOffset);
}

// ---- weapons ----

void CMD_VEH_SetVehWeapon(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // The index is kept in one byte of the networked entity state. fireweapon reads it from there
    // and rejects 0 as no weapon.
    ent->s.weapon = static_cast<uint8_t>(BG_FindWeaponIndexForName(Scr_GetString(0, SV)));
    ent->s.weaponModel = 0;
}

void CMD_VEH_FireGunnerWeapon(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int gunner = OptionalGunner(0, "FireGunnerWeapon");
    if (gunner >= 0)
        VEH_FireGunnerWeapon(ent, gunner, nullptr);
}

void CMD_VEH_StopFireWeapon(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    // Undoes what fireweapon sets for a gas weapon: the flag in the vehicle record and the one in
    // the networked state go together.
    ent->scr_vehicle->flags &= ~VEH_FLAG_FIRING;
    ent->s.lerp.eFlags &= ~VEH_EF_FIRING;
}

void CMD_VEH_IsTurretReady(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    if (!PlayerDriven(ent))
    {
        Scr_Error(SV, "Must be called on a player controlled vehicle", false);
        return;
    }
    // fireweapon loads fireTime with the weapon's fire time, so the turret counts as ready once
    // that has come down to 0 or below.
    Scr_AddInt(ent->scr_vehicle->turret.fireTime <= 0 ? 1 : 0, SV);
}

void CMD_VEH_ForceMaterialSpeed(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    // The speed is the second argument and is read only when forcing is switched on, so switching
    // off takes one argument. The last forced speed stays in the record, without effect on the
    // flag.
    if (Scr_GetInt(0, SV))
    {
        veh->flags |= VEH_FLAG_FORCED_MATERIAL_SPEED;
        veh->forcedMaterialSpeed = Scr_GetFloat(1, SV);
    }
    else
        veh->flags &= ~VEH_FLAG_FORCED_MATERIAL_SPEED;
}

void CMD_VEH_SetVehMaxSpeed(scr_entref_t entref)
{
    // The first argument is not read: scripts pass a placeholder there.
    if (gentity_s* ent = GScr_GetVehicle(entref))
        ent->scr_vehicle->maxSpeedOverride = Scr_GetFloat(1, SV) * MPH_TO_INCHES_PER_SEC;
}

// ---- seats ----

void CMD_VEH_GetVehOccupants(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    Scr_MakeArray(SV);
    // Empty seats are skipped, so a position in the array is not a seat number: with only seats 1
    // and 3 taken the script gets two entities. With nobody aboard it gets an empty array.
    for (int seat = 0; seat < VEH_SEAT_COUNT; ++seat)
    {
        if (gentity_s* occupant = VEH_GetSeatOccupantEntity(ent->scr_vehicle, seat))
        {
            Scr_AddEntity(occupant, SV);
            Scr_AddArray(SV);
        }
    }
}

void CMD_VEH_GetSeatOccupant(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int seat = CheckedSeat(0, "GetSeatOccupant");
    // The seat is checked before it is looked up. A valid but empty seat pushes nothing, which the
    // script can tell from an entity.
    if (seat < 0)
        return;
    if (gentity_s* occupant = VEH_GetSeatOccupantEntity(ent->scr_vehicle, seat))
        Scr_AddEntity(occupant, SV);
}

void CMD_VEH_GetOccupantSeat(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    gentity_s* player = Scr_GetEntity(0);
    if (!player)
        return;
    const int seat = G_GetVehicleSeatPlayerOccupies(ent, player);
    // A player who sits in no seat of this vehicle gives no result, rather than a number that
    // could be taken for a seat.
    if (seat != VEH_POS_NONE)
        Scr_AddInt(seat, SV);
}

void CMD_VEH_SeatHasWeapon(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_GetVehicle(entref))
        Scr_AddInt(VEH_SeatHasWeapon(ent, Scr_GetInt(0, SV)) ? 1 : 0, SV);
}

void CMD_VEH_GetSeatFiringOrigin(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    float origin[3];
    float angles[3];
    // One lookup fills both origin and angles; this method returns the first and
    // getseatfiringangles the second. A false result means neither may be used.
    if (!VEH_GetSeatFiringOriginAngles(ent, Scr_GetInt(0, SV), origin, angles))
    {
        Scr_Error(SV, "Can't get firing origin for a seat that has no weapon.", false);
        return;
    }
    Scr_AddVector(origin, SV);
}

void CMD_VEH_GetSeatFiringAngles(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    float origin[3];
    float angles[3];
    if (!VEH_GetSeatFiringOriginAngles(ent, Scr_GetInt(0, SV), origin, angles))
    {
        Scr_Error(SV, "Can't get firing angles for a seat that has no weapon.", false);
        return;
    }
    Scr_AddVector(angles, SV);
}

void CMD_VEH_IsGunnerFiring(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int gunner = CheckedGunner(Scr_GetInt(0, SV), true, 0, "IsGunnerFiring");
    // The gunner counts as firing while the time since his last shot is still running down, the
    // reverse of the test isturretready makes on the main turret.
    if (gunner >= 0)
        Scr_AddBool(ent->scr_vehicle->gunnerTurrets[gunner].fireTime >= 1, SV);
}

void CMD_VEH_DisableGunnerFiring(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    const int gunner = CheckedGunner(Scr_GetInt(0, SV), true, 0, "DisableGunnerFiring");
    if (gunner < 0)
        return;
    // A reference, so that the bit is changed in the gunner's own record and the turret's other
    // flags survive.
    int& flags = ent->scr_vehicle->gunnerTurrets[gunner].flags;
    if (Scr_GetInt(1, SV))
        flags |= GUNNER_FIRING_DISABLED;
    else
        flags &= ~GUNNER_FIRING_DISABLED;
}

// Ties a script name to its handler. The handlers share one signature because their arguments and
// results pass through the script VM, not through parameters.
struct VehicleMethodDef
{
    const char* actionString;
    void (*actionFunc)(scr_entref_t);
    int type; // 1 for developer builds only
};

// Names are stored in lower case and matched exactly, so a new row needs a lower-case name. The
// four engine sound names share one empty handler, which keeps scripts that call them working.
const VehicleMethodDef s_methods[] = {
    {"attachpath", CMD_VEH_AttachPath, 0},
    {"getattachpos", CMD_VEH_GetAttachPos, 0},
    {"startpath", CMD_VEH_StartPath, 0},
    {"setswitchnode", CMD_VEH_SetSwitchNode, 0},
    {"setwaitnode", CMD_VEH_SetWaitNode, 0},
    {"setwaitspeed", CMD_VEH_SetWaitSpeed, 0},
    {"setspeed", CMD_VEH_SetSpeed, 0},
    {"setspeedimmediate", CMD_VEH_SetSpeedImmediate, 0},
    {"getspeed", CMD_VEH_GetSpeed, 0},
    {"getspeedmph", CMD_VEH_GetSpeedMPH, 0},
    {"getgoalspeedmph", CMD_VEH_GetGoalSpeedMPH, 0},
    {"setacceleration", CMD_VEH_SetAcceleration, 0},
    {"setdeceleration", CMD_VEH_SetDeceleration, 0},
    {"resumespeed", CMD_VEH_ResumeSpeed, 0},
    {"setyawspeed", CMD_VEH_SetYawSpeed, 0},
    {"setmaxpitchroll", CMD_VEH_SetMaxPitchRoll, 0},
    {"setturningability", CMD_VEH_SetTurningAbility, 0},
    {"setairresistance", CMD_VEH_SetAirResistance, 0},
    {"sethoverparams", CMD_VEH_SetHoverParams, 0},
    {"joltbody", CMD_VEH_JoltBody, 0},
    {"freevehicle", CMD_VEH_FreeVehicle, 0},
    {"getwheelsurface", CMD_VEH_GetWheelSurface, 0},
    {"getvehicleowner", CMD_VEH_GetVehicleOwner, 0},
    {"startenginesound", CMD_VEH_EngineSound, 0},
    {"stopenginesound", CMD_VEH_EngineSound, 0},
    {"setenginevolume", CMD_VEH_EngineSound, 0},
    {"getenginevolume", CMD_VEH_EngineSound, 0},
    {"isvehicleusable", CMD_VEH_IsVehicleUsable, 0},
    {"makevehicleusable", CMD_VEH_MakeVehicleUsable, 0},
    {"makevehicleunusable", CMD_VEH_MakeVehicleUnusable, 0},
    {"usevehicle", CMD_VEH_UseVehicle, 0},
    {"addvehicletocompass", CMD_VEH_AddVehicleToCompass, 0},
    {"removevehiclefromcompass", CMD_VEH_RemoveVehicleFromCompass, 0},
    {"setvehiclelookattext", CMD_VEH_SetVehicleLookAtText, 0},
    {"setvehicleteam", CMD_VEH_SetVehicleTeam, 0},
    {"setneargoalnotifydist", CMD_VEH_SetNearGoalNotifyDist, 0},
    {"setvehgoalpos", CMD_VEH_SetVehGoalPos, 0},
    {"setplanegoalpos", CMD_VEH_SetPlaneGoalPos, 0},
    {"setplanebarrelroll", CMD_VEH_SetPlaneBarrelRoll, 0},
    {"setgoalyaw", CMD_VEH_SetGoalYaw, 0},
    {"cleargoalyaw", CMD_VEH_ClearGoalYaw, 0},
    {"settargetyaw", CMD_VEH_SetTargetYaw, 0},
    {"cleartargetyaw", CMD_VEH_ClearTargetYaw, 0},
    {"setlookatent", CMD_VEH_SetLookAtEnt, 0},
    {"clearlookatent", CMD_VEH_ClearLookAtEnt, 0},
    {"returnplayercontrol", CMD_VEH_ReturnPlayerControl, 0},
    {"sethealthpercent", CMD_VEH_SetHealthPercent, 0},
    {"setturrettargetvec", CMD_VEH_SetTurretTargetVec, 0},
    {"setturrettargetent", CMD_VEH_SetTurretTargetEnt, 0},
    {"clearturrettarget", CMD_VEH_ClearTurretTarget, 0},
    {"setgunnertargetvec", CMD_VEH_SetGunnerTargetVec, 0},
    {"setgunnertargetent", CMD_VEH_SetGunnerTargetEnt, 0},
    {"cleargunnertarget", CMD_VEH_ClearGunnerTarget, 0},
    {"setvehweapon", CMD_VEH_SetVehWeapon, 0},
    {"fireweapon", CMD_VEH_FireWeapon, 0},
    {"firegunnerweapon", CMD_VEH_FireGunnerWeapon, 0},
    {"stopfireweapon", CMD_VEH_StopFireWeapon, 0},
    {"isturretready", CMD_VEH_IsTurretReady, 0},
    {"vehforcematerialspeed", CMD_VEH_ForceMaterialSpeed, 0},
    {"setvehmaxspeed", CMD_VEH_SetVehMaxSpeed, 0},
    {"getvehoccupants", CMD_VEH_GetVehOccupants, 0},
    {"getseatoccupant", CMD_VEH_GetSeatOccupant, 0},
    {"getoccupantseat", CMD_VEH_GetOccupantSeat, 0},
    {"seathasweapon", CMD_VEH_SeatHasWeapon, 0},
    {"getseatfiringorigin", CMD_VEH_GetSeatFiringOrigin, 0},
    {"getseatfiringangles", CMD_VEH_GetSeatFiringAngles, 0},
    {"isgunnerfiring", CMD_VEH_IsGunnerFiring, 0},
    {"disablegunnerfiring", CMD_VEH_DisableGunnerFiring, 0},
};
// Has to be raised or lowered together with the rows; the assertion stops the build when the two
// disagree.
constexpr int VEH_METHOD_COUNT = 68;
static_assert(std::size(s_methods) == VEH_METHOD_COUNT);
} // namespace

// Used by setspeed and setspeedimmediate. The arguments are speed, acceleration and deceleration,
// the last two optional. When it returns, the speed is not negative and both rates are above 0,
// even if an error was raised on the way.
void CMD_VEH_Script_SetSpeed(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    const unsigned int count = Scr_GetNumParam(SV);
    veh->manualMode = 1;
    veh->manualSpeed = Scr_GetFloat(0, SV) * MPH_TO_INCHES_PER_SEC;
    if (veh->manualSpeed < 0.0f)
    {
        Scr_ParamError(0, "Cannot set negative speed on vehicle", SV);
        veh->manualSpeed = 0.0f;
    }
    // Without a second argument the acceleration from earlier calls stays in force.
    if (count > 1)
        veh->manualAccel = Scr_GetFloat(1, SV) * MPH_TO_INCHES_PER_SEC;
    // Only a helicopter that is speeding up is capped. Asked for 20 mph from rest with an
    // acceleration of 50, it gets 20, so reaching the speed takes a full second instead of less
    // than half of one.
    if (Type(ent) == VEH_HELICOPTER && veh->manualSpeed > veh->speed && veh->manualSpeed < veh->manualAccel)
    {
        Com_PrintWarning(15, "WARNING: capping acceleration to speed / sec for vehicle '%d'\n",
                         ent->s.number);
        veh->manualAccel = veh->manualSpeed;
    }
    if (count > 2)
        veh->manualDecel = Scr_GetFloat(2, SV) * MPH_TO_INCHES_PER_SEC;
    else
        veh->manualDecel = veh->manualAccel * 0.5f;
    // Also catches a call with speed alone on a vehicle whose acceleration is still 0. Both rates
    // then become 1 mph per second, so the code that uses them does not meet a zero.
    if (veh->manualAccel <= 0.0f || veh->manualDecel <= 0.0f)
    {
        Scr_ParamError(1, "Acceleration/deceleration must be > 0", SV);
        veh->manualAccel = MPH_TO_INCHES_PER_SEC;
        veh->manualDecel = MPH_TO_INCHES_PER_SEC;
    }
}

// On a match the caller's name pointer is redirected to the table's own string, which lives as
// long as the program, and the handler is returned. On a miss the result is null and the pointer
// stays unchanged. The search is linear and case-sensitive.
void (*ScriptVehicle_GetMethod(const char** pName))(scr_entref_t)
{
    for (const VehicleMethodDef& method : s_methods)
    {
        if (!std::strcmp(*pName, method.actionString))
        {
            *pName = method.actionString;
            return method.actionFunc;
        }
    }
    return nullptr;
}
