// Vehicle turrets and gunners: the main turret's reload events, trigger and driver aim, every turret's
// rate-limited aim inside its arcs with its rotation state and notifies, the gunner weapons' heat and
// shots, the turret rotation sounds and the view clamp of a rider of a script-moved vehicle.
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_tags.h"

#include "anim/dobj.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_bullet.h"
#include "game/g_client.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_sound_wait.h"
#include "game/g_trace.h"
#include "game/g_weapon.h"
#include "game/g_weapon_launch.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cmath>

namespace
{
// The driver's input enters through VEH_UpdateWeapon, which traces his view to a world point and
// stores it in targetOrigin; VEH_UpdateAim then turns that point into turret angles, so aiming
// before the weapon update would use an older point. Gunner turrets follow the same split between
// VEH_UpdateGunnerAim and VEH_UpdateGunnerWeapon. The fixed-point angles in the entity state are
// both the output and the memory of where a turret last stood. Each VehicleTurret also carries a
// rotation state that passes from moving through stopping to stopped, and VEH_UpdateSounds reads
// the main turret's.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// The player-state entity flag of a player whose view points the way the vehicle does.
constexpr int EF_VEHICLE_VIEW_AHEAD = 0x80000;
// Movement flags under which a driver's trigger does not reach the turret.
constexpr int PMF_TURRET_TRIGGER_BLOCKED = PMF_RESPAWNED | PMF_FROZEN;
// The driver's button that fires the gunner turret he controls.
constexpr int BUTTON_DRIVER_GUNNER = BUTTON_FRAG;
constexpr int VEH_DRIVER_AIM_MASK = 0x280E091;
constexpr int VEH_TURRET_SIGHT_MASK = 0x801;
// The driver's aim ray leaves this far ahead of his eye, less the turret weapon's own view offset.
constexpr float VEH_DRIVER_AIM_LEAD = 300.0f;
constexpr float VEH_DRIVER_AIM_RANGE = 10240.0f;
// A driver's flame gunner aims at a point this far along his view, lifted by the pitch change.
constexpr float VEH_FLAME_AIM_RANGE = 5000.0f;
constexpr float VEH_FLAME_AIM_PITCH = 6.0f;
// A turret turns while some free axis is this far from its target, and is on target within the other.
constexpr float VEH_TURRET_MOVE_ANGLE = 2.0f;
constexpr float VEH_TURRET_ON_TARGET_ANGLE = 1.0f;
// A gunner's shot shakes the body unless a jolt with at least this long (seconds) left still runs.
constexpr float VEH_GUNNER_JOLT_TIME = 0.65f;
constexpr float VEH_GUNNER_JOLT = 0.2f;
// The definition's sound slots of the turret's spin loop and its stop.
constexpr int VEH_SND_TURRET_SPIN = 4;
constexpr int VEH_SND_TURRET_STOP = 5;
// Turret flags: the main barrel blocked this think; a gunner's second flash bone (the bone cache sets it),
// one barrel per pull with it, firing disabled by script.
constexpr int VEH_TURRET_BARREL_BLOCKED = 0x1;
constexpr int VEH_TURRET_TWO_BARRELS = 0x2;
constexpr int VEH_TURRET_ONE_BARREL_PER_PULL = 0x4;
constexpr int VEH_TURRET_FIRING_DISABLED = 0x8;

// The definition is shared by every vehicle with the same infoIdx, so per-vehicle state belongs in
// scr_vehicle and not here.
const vehicle_info_t* VEH_Info(const gentity_s* ent)
{
    return VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx);
}

float AngleNormalize180(float angle)
{
    // The shortest signed turn from zero is the angle itself brought into the half-circle range,
    // so 270 becomes -90. The signed span limits can only be compared with angles in this form.
    return AngleDelta(angle, 0.0f);
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// The turret has no aim: it comes to rest over two thinks without a notify.
void VEH_WindDownTurret(VehicleTurret* turret)
{
    if (turret->turretState == VEH_TURRET_MOVING)
        turret->turretState = VEH_TURRET_STOPPING;
    else if (turret->turretState == VEH_TURRET_STOPPING)
        turret->turretState = VEH_TURRET_STOPPED;
}

// The rotation state after a think whose target lay delta away (degrees, per axis) and whose clamp took
// stop off the move; true in the think the turret comes to rest.
bool VEH_UpdateTurretState(VehicleTurret* turret, const float* delta, const float* stop)
{
    // One axis must be both far from its target and unclamped. A turret pressed against its arc
    // therefore counts as resting even though its target lies beyond: a yaw delta of 30 with a yaw
    // stop of 10 and a pitch delta of 0.5 is not moving.
    bool moving = false;
    for (int i = 0; i < 2; ++i)
        moving = moving || (delta[i] >= VEH_TURRET_MOVE_ANGLE && stop[i] == 0.0f);
    if (moving)
    {
        turret->turretState = VEH_TURRET_MOVING;
        return false;
    }
    // The think after the last movement only enters the stopping state. A single still think
    // between two moves thus raises no stop notify, because movement puts the state straight back
    // to moving.
    if (turret->turretState == VEH_TURRET_MOVING)
    {
        turret->turretState = VEH_TURRET_STOPPING;
        return false;
    }
    // The state is left at stopping here. The caller has to write VEH_TURRET_STOPPED itself, or
    // the next resting think reports the stop again.
    return turret->turretState == VEH_TURRET_STOPPING;
}

// The player (an entity with a client) in the seat, or null.
gentity_s* VEH_SeatPlayer(scr_vehicle_s* veh, int seat)
{
    gentity_s* occupant = VEH_GetSeatOccupantEntity(veh, seat);
    return occupant && occupant->client ? occupant : nullptr;
}

// The vehicle's owner when he drives it from the driver's seat.
gentity_s* VEH_DrivingOwner(gentity_s* ent)
{
    gentity_s* owner = ent->r.ownerNum.ent();
    // Owning the vehicle is not enough: an owner who sits in another seat gets null, so his view
    // and trigger do not drive the main turret.
    if (!owner || !owner->client || owner->client->ps.vehiclePos != VEH_POS_DRIVER)
        return nullptr;
    return owner;
}

// Where a turret aims: its point, or the target entity's origin plus the offset.
void VEH_TargetPoint(int targetEnt, const float* targetOrigin, const float* targetOffset, float* out)
{
    if (targetEnt == ENTITYNUM_NONE)
    {
        for (int i = 0; i < 3; ++i)
            out[i] = targetOrigin[i];
        return;
    }
    const gentity_s* target = &g_entities[targetEnt];
    for (int i = 0; i < 3; ++i)
        out[i] = target->r.currentOrigin[i] + targetOffset[i];
}

// World angles seen from a frame of the given axes.
void VEH_AnglesInFrame(const float* worldAngles, const float (*frame)[3], float* out)
{
    float axis[3][3];
    AnglesToAxis(worldAngles, axis);
    float inverse[3][3];
    // The axes are orthonormal, so the transpose serves as the inverse. Multiplying by it removes
    // the frame's own rotation: a world yaw of 90 seen from a level frame with yaw 30 comes out as
    // 60.
    MatrixTranspose(frame, inverse);
    float local[3][3];
    MatrixMultiply(axis, inverse, local);
    AxisToAngles(local, out);
}

// The gunner weapon of the slot, resolved by name on first use for every vehicle of the definition.
unsigned int VEH_GunnerWeaponIndex(gentity_s* ent, int gunnerIndex)
{
    vehicle_info_t* info = VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx);
    // Index zero means not resolved yet, so the name lookup runs once per definition and slot. A
    // name that resolves to zero ends in the error drop and is never cached.
    if (!info->gunnerWeaponIndex[gunnerIndex])
    {
        const unsigned int index = CG_GetWeaponIndexForName(info->gunnerWeapon[gunnerIndex]);
        if (!index)
            Com_Error(ERR_DROP, "\x15Invalid gunner weapon specified for [%s] gunner [%d][%s]\n", info->name,
                      gunnerIndex, info->gunnerWeapon[gunnerIndex]);
        info->gunnerWeaponIndex[gunnerIndex] = static_cast<uint8_t>(index);
    }
    return info->gunnerWeaponIndex[gunnerIndex];
}

// The driver's aim ray: from his eye, along his view (or, for a helicopter whose driver looks ahead, the
// vehicle's heading when the turret is not to sway with his head).
void VEH_DriverAimRay(gentity_s* ent, gentity_s* driver, const vehicle_info_t* info, float* eye, float* dir)
{
    const playerState_s& ps = driver->client->ps;
    G_GetPlayerViewOrigin(&ps, eye);
    if (info->type == VEH_HELICOPTER && (ps.eFlags & EF_VEHICLE_VIEW_AHEAD) &&
        vehHelicopterHeadSwayDontSwayTheTurret->current.enabled)
        AngleVectors(ent->r.currentAngles, dir, nullptr, nullptr);
    else
        G_GetPlayerViewDirection(driver, dir, nullptr, nullptr);
}

void VEH_SetDriverGunnerTarget(scr_vehicle_s* veh, const vehicle_info_t* info, const float* eye,
                               const float* dir)
{
    const int gunner = info->driverControlledGunPos;
    // A definition without a driver-controlled gun holds a position outside the gunner range, and
    // the check must come before the position is used as an array index.
    if (gunner < 0 || gunner >= VEH_MAX_GUNNERS)
        return;
    VehicleTarget& target = veh->gunnerTargets[gunner];
    target.valid = 1;
    target.targetEnt = ENTITYNUM_NONE;
    // While the weapon index is still zero the gun is treated like any weapon that is not a gas
    // weapon and aims at the driver's traced point.
    const WeaponDef* weapon =
        info->gunnerWeaponIndex[gunner] ? BG_GetWeaponDef(info->gunnerWeaponIndex[gunner]) : nullptr;
    for (int i = 0; i < 3; ++i)
    {
        target.targetOffset[i] = 0.0f;
        // The driver's traced point is the default, so VEH_UpdateWeapon must have written
        // veh->targetOrigin before it calls this.
        target.targetOrigin[i] = veh->targetOrigin[i];
    }
    // A gas weapon ignores what the trace hit and aims at a fixed distance along the view. Pitch
    // is negative upwards, so subtracting from it raises the aim.
    if (weapon && weapon->weapType == WEAPTYPE_GAS)
    {
        float angles[3];
        vectoangles(dir, angles);
        angles[PITCH] -= VEH_FLAME_AIM_PITCH;
        float flameDir[3];
        AngleVectors(angles, flameDir, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            target.targetOrigin[i] = eye[i] + VEH_FLAME_AIM_RANGE * flameDir[i];
    }
}
} // namespace

// Counts the main weapon's fire time down on every call, driver or not, then turns the trigger
// into a turret_fire notify for script and the driver's view into the turret's target point. It
// launches no shot itself. A vehicle without a weapon leaves at once, so its fire time stands
// still.
void VEH_UpdateWeapon(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (!ent->s.weapon)
        return;
    const WeaponDef* weapon = BG_GetWeaponDef(ent->s.weapon);
    const vehicle_info_t* info = VEH_Info(ent);
    VehicleTurret& turret = veh->turret;
    if (turret.fireTime > 0)
    {
        // Sampled before the subtraction so that the start event comes only in the think that
        // crosses iReloadTime. With a reload time of 1500 and a 50 ms step, going from 1550 to
        // 1500 raises it and 1500 to 1450 does not. A fire time that begins at or below the reload
        // time raises only the end event.
        const bool reloading = turret.fireTime <= weapon->iReloadTime;
        turret.fireTime -= VEH_THINK_MSEC;
        if (!reloading && turret.fireTime <= weapon->iReloadTime)
            G_AddEvent(ent, EV_RELOAD_START, 0);
        if (turret.fireTime <= 0)
            G_AddEvent(ent, EV_RELOAD_END, 0);
    }

    gentity_s* driver = VEH_DrivingOwner(ent);
    if (!driver || (driver->client->ps.eFlags & EF_VEHICLE_TRANSITION))
        return;
    const gclient_s* client = driver->client;
    // The notify repeats each think for as long as the button is held and fireTime is not
    // positive, since nothing here sets a new fire time.
    if (turret.fireTime <= 0 && (client->sess.cmd.buttons & BUTTON_ATTACK) &&
        !(client->ps.pm_flags & PMF_TURRET_TRIGGER_BLOCKED))
    {
        Scr_AddEntity(driver);
        Scr_Notify(ent, scr_const.turret_fire, 1);
    }

    // VEH_UpdateAim only winds the turret down without this flag. The targetEnt field is left
    // alone, so a target entity that is already set still takes precedence over the driver's view
    // there.
    veh->hasTarget = 1;
    const VehicleTags& tags = veh->boneIndex;
    if (tags.flash[0] < 0)
        Com_Error(ERR_DROP, "\x15Player vehicle has no %s\n", "tag_flash");
    if (tags.barrel < 0 && info->type != VEH_PLANE)
        Com_Error(ERR_DROP, "\x15Player vehicle has no tag_barrel\n");

    float eye[3];
    float dir[3];
    VEH_DriverAimRay(ent, driver, info, eye, dir);
    float offset[3];
    BG_CalcVehicleTurretWeaponPosOffset(client->ps.fWeaponPosFrac, weapon, offset);
    // The lead shrinks by the forward part of the weapon's view offset. With an offset of 40 the
    // ray starts 260 units from the eye and ends at 10500; a trace fraction of 0.5 then puts the
    // target 5380 units out.
    const float lead = VEH_DRIVER_AIM_LEAD - offset[0];
    float start[3];
    float end[3];
    for (int i = 0; i < 3; ++i)
    {
        start[i] = eye[i] + lead * dir[i];
        end[i] = start[i] + VEH_DRIVER_AIM_RANGE * dir[i];
    }
    trace_t trace;
    G_LocationalTrace(&trace, start, end, driver->s.number, VEH_DRIVER_AIM_MASK, nullptr);
    for (int i = 0; i < 3; ++i)
        veh->targetOrigin[i] = start[i] + trace.fraction * (end[i] - start[i]);
    VEH_SetDriverGunnerTarget(veh, info, eye, dir);

    // Planes were let through the barrel check above, so they must leave before the barrel bone is
    // looked up.
    if (info->type == VEH_PLANE)
        return;
    float barrel[3];
    float flash[3];
    G_DObjGetWorldBoneIndexPos(ent, tags.barrel, barrel);
    G_DObjGetWorldBoneIndexPos(ent, tags.flash[0], flash);
    const float point[3] = {0.0f, 0.0f, 0.0f};
    // The zero extents shrink the capsule to a point, which makes this a line test from barrel to
    // muzzle. Anything solid between them, such as a wall the gun pokes into, marks the barrel as
    // blocked.
    if (!G_TraceCapsuleComplete(barrel, point, point, flash, ent->s.number, ent->clipmask))
        turret.flags |= VEH_TURRET_BARREL_BLOCKED;
}

// Converts the target point to angles relative to the turret's base, moves the stored angles
// towards them at the turret's rate, clamps them to the spans and notifies script of the result.
// Without a target or health it only winds the rotation state down, and the stored angles stay as
// they were.
void VEH_UpdateAim(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    VehicleTurret& turret = veh->turret;
    if (!veh->hasTarget || ent->health <= 0)
    {
        VEH_WindDownTurret(&turret);
        return;
    }
    float targetPos[3];
    VEH_TargetPoint(veh->targetEnt, veh->targetOrigin, veh->targetOffset, targetPos);
    const VehicleTags& tags = veh->boneIndex;
    if (tags.barrel < 0)
        return;
    const vehicle_info_t* info = VEH_Info(ent);
    const vehicle_physic_t& phys = veh->phys;
    float aimOrigin[3];
    G_DObjGetWorldBoneIndexPos(ent, tags.barrel, aimOrigin);

    float baseAngles[3];
    if (tags.turret_base >= 0)
    {
        float baseMat[4][3];
        G_DObjGetWorldBoneIndexMatrix(ent, tags.turret_base, baseMat);
        AxisToAngles(baseMat, baseAngles);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            baseAngles[i] = phys.angles[i];
    }
    const gentity_s* driver = VEH_DrivingOwner(ent);
    float dir[3];
    if (driver && veh->targetEnt == ENTITYNUM_NONE)
    {
        // The driver's view yaw replaces the base's yaw, so the resulting turret yaw is measured
        // from where he looks, while pitch and roll still come from the base. Helicopters and
        // drivers whose view follows the vehicle keep the base's own yaw.
        if (!(driver->client->ps.eFlags & EF_VEHICLE_VIEW_AHEAD) && info->type != VEH_HELICOPTER)
            baseAngles[YAW] = driver->client->ps.viewangles[YAW];
        for (int i = 0; i < 3; ++i)
            dir[i] = veh->targetOrigin[i] - aimOrigin[i];
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            dir[i] = targetPos[i] - aimOrigin[i];
    }
    float worldAngles[3];
    vectoangles(dir, worldAngles);
    worldAngles[ROLL] = 0.0f;
    float baseAxis[3][3];
    AnglesToAxis(baseAngles, baseAxis);
    float target[3];
    VEH_AnglesInFrame(worldAngles, baseAxis, target);

    // The last think's angles are read from the same fields that receive the new ones below, so
    // they have to be taken before the write. If the body turned 5 degrees left since then, a
    // stored yaw of 10 starts this think as 5.
    LerpEntityStateVehicle& net = ent->s.lerp.u.vehicle;
    // The turret keeps its heading in the world while the body turns under it.
    const float prev[2] = {VEH_FixedToDegrees(net.gunPitch),
                           VEH_FixedToDegrees(net.gunYaw) -
                               AngleDelta(phys.angles[YAW], phys.prevAngles[YAW])};
    // Measured from the angles before this think's step. A turret that reaches its target during
    // this think is therefore reported as off target now and on target in the next think, if the
    // target holds still.
    float delta[2];
    for (int i = 0; i < 2; ++i)
        delta[i] = std::fabs(AngleDelta(target[i], prev[i]));

    // The rate is in degrees per second, scaled per vehicle. At 60 degrees per second and a step
    // of 0.05 seconds an axis moves at most 3 degrees in a think.
    const float rate = info->turretRotRate * veh->turretRotScale;
    float pitch = LinearTrackAngle(target[PITCH], prev[PITCH], rate, VEH_THINK_STEP);
    float yaw = LinearTrackAngle(target[YAW], prev[YAW], rate, VEH_THINK_STEP);
    // The lock skips the rate limit for yaw only; pitch still tracks at the turret's speed, and
    // the horizontal spans still apply.
    if (driver && vehLockTurretToPlayerView->current.enabled)
        yaw = AngleNormalize180(target[YAW]);
    // Pitch is negative upwards and yaw is positive to the left, which is why the up and right
    // spans are negated. With an up span of 20 a pitch of -30 becomes -20 and stop is -10, so that
    // axis no longer counts as free to move.
    const float clampedPitch = Clamp(pitch, -info->turretVertSpanUp, info->turretVertSpanDown);
    const float clampedYaw = Clamp(yaw, -info->turretHorizSpanRight, info->turretHorizSpanLeft);
    const float stop[2] = {AngleDelta(pitch, clampedPitch), AngleDelta(yaw, clampedYaw)};
    net.gunPitch = VEH_DegreesToFixed(clampedPitch);
    net.gunYaw = VEH_DegreesToFixed(clampedYaw);

    if (VEH_UpdateTurretState(&turret, delta, stop))
    {
        turret.turretState = VEH_TURRET_STOPPED;
        Scr_Notify(ent, scr_const.turret_rotate_stopped, 0);
    }

    // Both axes must be close. Only then is sight tested, and only for a target entity; an aim at
    // a bare point always reports turret_no_vis.
    if (delta[PITCH] < VEH_TURRET_ON_TARGET_ANGLE && delta[YAW] < VEH_TURRET_ON_TARGET_ANGLE)
    {
        Scr_Notify(ent, scr_const.turret_on_target, 0);
        if (veh->targetEnt != ENTITYNUM_NONE)
        {
            SV_SightTracePoint(&veh->turretHitNum, aimOrigin, targetPos, ent->s.number, veh->targetEnt,
                               VEH_TURRET_SIGHT_MASK, nullptr, 0);
            // A nonzero turretHitNum means the sight line from the barrel to the target was
            // blocked.
            Scr_Notify(ent, veh->turretHitNum ? scr_const.turret_no_vis : scr_const.turret_on_vistarget, 0);
        }
        else
        {
            Scr_Notify(ent, scr_const.turret_no_vis, 0);
        }
        return;
    }
    Scr_Notify(ent, scr_const.turret_not_on_target, 0);
    Scr_Notify(ent, scr_const.turret_no_vis, 0);
}

void VEH_UpdateGunnerAimAll(gentity_s* ent)
{
    const vehicle_info_t* info = VEH_Info(ent);
    for (int i = 0; i < VEH_MAX_GUNNERS; ++i)
    {
        // The gun under the driver's control is aimed even if the model has no seat for it.
        if (VEH_IsSeatPresent(ent, VEH_POS_GUNNER_1 + i, nullptr) || info->driverControlledGunPos == i)
            VEH_UpdateGunnerAim(ent, i);
    }
}

// Picks a goal for one gunner turret, brings it into the body's frame, limits it to the weapon's
// arcs around the rest angles and stores it in the entity state. A missing barrel bone or a dead
// vehicle leaves the stored angles untouched.
void VEH_UpdateGunnerAim(gentity_s* ent, int gunnerIndex)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    VehicleTurret& turret = veh->gunnerTurrets[gunnerIndex];
    if (ent->health <= 0)
    {
        VEH_WindDownTurret(&turret);
        return;
    }
    LerpEntityStateVehicleGunnerAngles& net = ent->s.lerp.u.vehicle.gunnerAngles[gunnerIndex];
    const float prev[2] = {VEH_FixedToDegrees(net.pitch), VEH_FixedToDegrees(net.yaw)};
    const VehicleTarget& target = veh->gunnerTargets[gunnerIndex];
    float targetPos[3];
    VEH_TargetPoint(target.targetEnt, target.targetOrigin, target.targetOffset, targetPos);
    const VehicleTags& tags = veh->boneIndex;
    const int barrel = tags.gunnerTags[gunnerIndex].barrel;
    if (barrel < 0)
        return;
    const vehicle_info_t* info = VEH_Info(ent);
    const float* rest = info->gunnerRestAngles[gunnerIndex];

    const gentity_s* player = VEH_SeatPlayer(veh, VEH_POS_GUNNER_1 + gunnerIndex);
    // The rest angles are already relative to the body, so they stand as the goal when there is
    // neither a player's view nor a valid target, and while a player is in transition. World stays
    // false for them, which keeps them out of the frame conversion.
    float goal[3] = {rest[PITCH], rest[YAW], 0.0f};
    bool world = false;
    // A player's view wins unless the turret has a valid target entity. A target that is only a
    // point does not take the gun away from him.
    if (player && (!target.valid || target.targetEnt == ENTITYNUM_NONE))
    {
        if (!(player->client->ps.eFlags & EF_VEHICLE_TRANSITION))
        {
            for (int i = 0; i < 3; ++i)
                goal[i] = player->client->ps.viewangles[i];
            world = true;
        }
    }
    else if (target.valid)
    {
        float origin[3];
        G_DObjGetWorldBoneIndexPos(ent, barrel, origin);
        const float dir[3] = {targetPos[0] - origin[0], targetPos[1] - origin[1], targetPos[2] - origin[2]};
        vectoangles(dir, goal);
        world = true;
    }
    if (world)
    {
        float bodyMat[4][3];
        if (G_GetEntAnimTree(ent) && tags.body > 0)
            G_DObjGetWorldBoneIndexMatrix(ent, tags.body, bodyMat);
        else
            AnglesToAxis(veh->phys.angles, bodyMat);
        // View angles and directions to a target are world angles and must be made relative to the
        // body before they are compared with the rest angles or the arcs.
        const float worldGoal[3] = {goal[0], goal[1], goal[2]};
        VEH_AnglesInFrame(worldGoal, bodyMat, goal);
    }

    float delta[2];
    for (int i = 0; i < 2; ++i)
        delta[i] = std::fabs(AngleDelta(goal[i], prev[i]));
    float angles[2];
    // A gun with a player in its seat takes the goal at once so that it keeps up with his view.
    // The rotation rate holds back only guns without one, including the gun the driver controls.
    if (player)
    {
        angles[PITCH] = AngleNormalize180(goal[PITCH]);
        angles[YAW] = goal[YAW];
    }
    else
    {
        for (int i = 0; i < 2; ++i)
            angles[i] = LinearTrackAngle(goal[i], prev[i], info->gunnerRotRate, VEH_THINK_STEP);
    }

    float stop[2] = {0.0f, 0.0f};
    if (const WeaponDef* weapon = BG_GetWeaponDef(info->gunnerWeaponIndex[gunnerIndex]))
    {
        // The arcs are measured from the rest angles, not from zero. With a rest yaw of 180 and a
        // left arc of 45, a goal of 250 is 70 from rest, is clamped to 45 and stored as 225, with
        // a stop of 25.
        const float low[2] = {-weapon->topArc, -weapon->rightArc};
        const float high[2] = {weapon->bottomArc, weapon->leftArc};
        for (int i = 0; i < 2; ++i)
        {
            const float fromRest = AngleDelta(angles[i], rest[i]);
            const float clamped = Clamp(fromRest, low[i], high[i]);
            stop[i] = AngleDelta(fromRest, clamped);
            angles[i] = AngleNormalize360(clamped + rest[i]);
        }
    }
    // In this mode the view angles are taken as already relative to the vehicle. They replace the
    // clamped result, while the rotation state below still uses the delta and stop worked out
    // above.
    if (player && gVehicleRelativeGunnerAngles)
    {
        for (int i = 0; i < 2; ++i)
            angles[i] = player->client->ps.viewangles[i] + rest[i];
    }
    net.pitch = VEH_DegreesToFixed(angles[PITCH]);
    net.yaw = VEH_DegreesToFixed(angles[YAW]);

    // A level or save being loaded replays thinks whose notifies no script is there to hear yet.
    if (VEH_UpdateTurretState(&turret, delta, stop) && level.loading == LOADING_DONE)
    {
        // The state update is evaluated before the loading test, so during a load the turret
        // remains in the stopping state and the notify follows in the first resting think after
        // loading is done.
        turret.turretState = VEH_TURRET_STOPPED;
        Scr_AddInt(gunnerIndex, SV);
        Scr_Notify(ent, scr_const.turret_rotate_stopped, 1);
    }
}

void VEH_UpdateGunnerWeaponsAll(gentity_s* ent, int msec)
{
    for (int i = 0; i < VEH_MAX_GUNNERS; ++i)
    {
        if (VEH_IsSeatPresent(ent, VEH_POS_GUNNER_1 + i, nullptr))
            VEH_UpdateGunnerWeapon(ent, i, msec);
    }
}

// Runs the fire timer and the heat on each call, even with nobody at the gun, and fires only when
// a shooter holds the trigger, the timer is at zero and the gun is not overheated.
void VEH_UpdateGunnerWeapon(gentity_s* ent, int gunnerIndex, int msec)
{
    if (ent->health <= 0)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    VehicleTurret& turret = veh->gunnerTurrets[gunnerIndex];
    // Stops at exactly zero, because the firing test below compares with zero.
    turret.fireTime = turret.fireTime > msec ? turret.fireTime - msec : 0;

    const vehicle_info_t* info = VEH_Info(ent);
    gentity_s* shooter = nullptr;
    bool trigger = false;
    if (gentity_s* player = VEH_SeatPlayer(veh, VEH_POS_GUNNER_1 + gunnerIndex))
    {
        shooter = player;
        trigger = (player->client->buttons & BUTTON_ATTACK) != 0;
    }
    else if (!VEH_GetSeatOccupantEntity(veh, VEH_POS_GUNNER_1 + gunnerIndex) &&
             info->driverControlledGunPos == gunnerIndex)
    {
        // The driver gets the gun only while its seat is empty. An occupant who is not a player
        // also keeps it from him.
        if (gentity_s* driver = VEH_SeatPlayer(veh, VEH_POS_DRIVER))
        {
            shooter = driver;
            trigger = (driver->client->buttons & BUTTON_DRIVER_GUNNER) != 0;
        }
    }

    // An unresolved weapon has no heat to keep until a shooter resolves it.
    const unsigned int index = info->gunnerWeaponIndex[gunnerIndex];
    const WeaponDef* weapon = index ? BG_GetWeaponDef(index) : nullptr;
    if (weapon && weapon->overheatWeapon)
    {
        const float frameSec = static_cast<float>(level.time - level.previousTime) / 1000.0f;
        // The gun cools unless it is being fired, and a weapon with coolWhileFiring cools even
        // then. An overheated gun cools with the trigger held, or it could never recover.
        if (!(trigger && !weapon->coolWhileFiring && !turret.overheating))
        {
            turret.heatVal = std::fmax(turret.heatVal - weapon->cooldownRate * frameSec, 0.0f);
            if (turret.heatVal <= weapon->overheatEndVal)
                turret.overheating = 0;
        }
        // Heat follows the time the trigger is held, not the shots fired. At an overheatRate of 20
        // per second a 50 ms frame adds 1. Cooling has already run, so a gun that just recovered
        // may heat and fire in this same call.
        if (trigger && !turret.overheating)
        {
            turret.heatVal += weapon->overheatRate * frameSec;
            if (turret.heatVal >= 100.0f)
            {
                turret.overheating = 1;
                turret.heatVal = 100.0f;
            }
        }
    }

    if (!shooter || (shooter->client->ps.eFlags & EF_VEHICLE_TRANSITION))
        return;
    // Called for its side effect: it resolves the weapon as soon as somebody mans the gun, before
    // any shot, so that the heat code above finds it in the next call.
    VEH_GunnerWeaponIndex(ent, gunnerIndex);
    if (!trigger || turret.fireTime != 0 || turret.overheating)
        return;
    VEH_FireGunnerWeapon(ent, gunnerIndex, shooter);
    // The second call does not wait, since VEH_FireGunnerWeapon does not test fireTime. Each call
    // switches barrels, so the pair fires both.
    if ((turret.flags & VEH_TURRET_TWO_BARRELS) && !(turret.flags & VEH_TURRET_ONE_BARREL_PER_PULL))
        VEH_FireGunnerWeapon(ent, gunnerIndex, shooter);
}

// Fires one shot from one barrel and starts the fire timer. Timer and heat are the caller's
// business. A null attacker is allowed and is replaced by the seated player or else the vehicle.
void VEH_FireGunnerWeapon(gentity_s* ent, int gunnerIndex, gentity_s* attacker)
{
    if (ent->health <= 0)
        Com_Error(ERR_DROP, "\x15Vehicle must have health to control the turret");
    scr_vehicle_s* veh = ent->scr_vehicle;
    VehicleTurret& turret = veh->gunnerTurrets[gunnerIndex];
    const unsigned int index = VEH_GunnerWeaponIndex(ent, gunnerIndex);
    if (turret.flags & VEH_TURRET_FIRING_DISABLED)
        return;
    WeaponDef* weapon = BG_GetWeaponDef(index);
    // The switch below relies on this check: its default case can only be a gas weapon.
    if (!weapon || (weapon->weapType != WEAPTYPE_BULLET && weapon->weapType != WEAPTYPE_PROJECTILE &&
                    weapon->weapType != WEAPTYPE_GAS))
        Com_Error(ERR_DROP, "\x15Vehicle gunners only support bullet weapons and projectile weapons\n");
    if (attacker && attacker->client)
        BG_SetWeaponUsed(attacker->client->ps.clientNum, index);

    const vehicle_info_t* info = VEH_Info(ent);
    const auto& tags = veh->boneIndex.gunnerTags[gunnerIndex];
    if (info->type != VEH_PLANE && info->type != VEH_HELICOPTER)
    {
        if (tags.flash < 0)
        {
            Scr_ErrorF(SV, "Missing tag_flash_gunner%i for [%s]\n", gunnerIndex + 1, info->name);
            return;
        }
        if (veh->joltTime < VEH_GUNNER_JOLT_TIME)
        {
            float flashMat[4][3];
            G_DObjGetWorldBoneIndexMatrix(ent, tags.flash, flashMat);
            // The first matrix row is the muzzle's forward axis; negated, it pushes the body back
            // as recoil.
            const float back[3] = {-flashMat[0][0], -flashMat[0][1], -flashMat[0][2]};
            VEH_JoltBody(ent, back, VEH_GUNNER_JOLT, 0.0f, 0.0f);
        }
    }

    // The toggle comes before the bone and path checks, so a shot they suppress still passes the
    // turn to the other barrel.
    if (turret.flags & VEH_TURRET_TWO_BARRELS)
        turret.fireBarrel ^= 1;
    const bool second = (turret.flags & VEH_TURRET_TWO_BARRELS) && turret.fireBarrel;
    const int flash = second ? tags.flash2 : tags.flash;
    // A plane or helicopter model without the bone has nowhere to fire from.
    if (flash < 0)
        return;
    if (info->type == VEH_PLANE)
    {
        DObjTrace_s path = {};
        G_TraceBulletPathForVehTurret(ent, &path, gunnerIndex);
        // Anything in the bullet path holds the plane's fire. The fire timer is not started, so
        // the gun may try again in the next think.
        if (path.fraction != 1.0f)
            return;
    }

    float flashMat[4][3];
    G_DObjGetWorldBoneIndexMatrix(ent, flash, flashMat);
    weaponParms wp = {};
    for (int i = 0; i < 3; ++i)
    {
        wp.forward[i] = flashMat[0][i];
        // The second row of a bone matrix points left, while weaponParms wants right. The fourth
        // row is the bone's position.
        wp.right[i] = -flashMat[1][i];
        wp.up[i] = flashMat[2][i];
        wp.muzzleTrace[i] = flashMat[3][i];
        wp.gunForward[i] = flashMat[0][i];
    }
    wp.weapDef = weapon;
    if (!attacker)
    {
        attacker = VEH_SeatPlayer(veh, VEH_POS_GUNNER_1 + gunnerIndex);
        if (!attacker)
            attacker = ent;
    }
    const float spread = attacker->client ? weapon->playerSpread : weapon->aiSpread;
    switch (weapon->weapType)
    {
    case WEAPTYPE_BULLET:
        Bullet_Fire(attacker, spread, &wp, ent, level.time);
        break;
    case WEAPTYPE_PROJECTILE:
        Weapon_RocketLauncher_Fire(attacker, index, spread, &wp, veh->phys.vel, nullptr, nullptr);
        break;
    default:
        // The firing flag goes on the vehicle, and on the attacker too when he is a player;
        // nothing in this function takes it off again.
        ent->s.lerp.eFlags |= EF_FIRING;
        if (attacker->client)
            attacker->client->ps.eFlags |= EF_FIRING;
        Weapon_Flamethrower_Fire(attacker, &wp);
        break;
    }
    // The event number is the base plus the gunner index, so each event group has to stay
    // consecutive and in gunner order.
    G_AddEvent(ent, (second ? EV_FIRE_GUNNER_1A : EV_FIRE_GUNNER_1) + gunnerIndex,
               static_cast<unsigned int>(attacker->s.number));
    turret.fireTime = weapon->iFireTime;
}

// Sets the loop on loopEnt while the turret moves, or plays the stop sound once on vehEnt while it
// is stopping. Returns whether it did either; a zero alias counts as no sound.
bool PlayVehicleTurretSound(const VehicleTurret* turret, gentity_s* loopEnt, gentity_s* vehEnt, bool playStop,
                            unsigned short loopSound, unsigned short stopSound)
{
    if (turret->turretState == VEH_TURRET_MOVING && loopSound)
    {
        loopEnt->s.loopSound.soundAlias = loopSound;
        return true;
    }
    if (turret->turretState == VEH_TURRET_STOPPING && stopSound && playStop)
    {
        G_PlaySoundAlias(vehEnt, stopSound);
        return true;
    }
    return false;
}

void VEH_UpdateSounds(gentity_s* ent)
{
    // The loop is cleared on each call and set again only while the turret moves. Without this it
    // would go on after the turret stopped or the vehicle died.
    ent->s.loopSound = {};
    if (ent->health <= 0)
        return;
    const vehicle_info_t* info = VEH_Info(ent);
    PlayVehicleTurretSound(&ent->scr_vehicle->turret, ent, ent, true, info->sndIndices[VEH_SND_TURRET_SPIN],
                           info->sndIndices[VEH_SND_TURRET_STOP]);
}

// Limits the owner's linked view to the main turret's spans, with the same signs as in
// VEH_UpdateAim: up and right are the negative minimums. Spans of 20 up and 10 down allow a pitch
// from -20 to 10.
void VEH_UpdateNonPilotClient(gentity_s* ent)
{
    gentity_s* player = ent->r.ownerNum.ent();
    if (!player || !player->client)
        return;
    const vehicle_info_t* info = VEH_Info(ent);
    gclient_s* client = player->client;
    client->ps.eFlags &= ~EF_VEHICLE_VIEW_AHEAD;
    client->linkAnglesFrac = 0.0f;
    client->linkAnglesMinClamp[0] = -info->turretVertSpanUp;
    client->linkAnglesMinClamp[1] = -info->turretHorizSpanRight;
    client->linkAnglesMaxClamp[0] = info->turretVertSpanDown;
    client->linkAnglesMaxClamp[1] = info->turretHorizSpanLeft;
}
