// A script vehicle's entity callbacks: its first think and every later one, the bone controller, pain,
// death, crushing what it drives into, and a player's use.
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"

#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "game/g_client.h"
#include "game/g_combat.h"
#include "game/g_dobj.h"
#include "game/g_link.h"
#include "game/g_scr_entity.h"
#include "game_physics/phys_object.h"
#include "game_script/scr_const.h"
#include "server/sv_local.h"

#include <cmath>

namespace
{
// At one inch to the unit, 2 miles are 126720 units, and over 3600 seconds that makes 35.2 a
// second.
constexpr float VEH_CRUSH_MIN_SPEED = 35.2f; // 2 miles per hour
// A cosine: only what lies within about 37 degrees of the direction of travel is crushed.
constexpr float VEH_CRUSH_MIN_DOT = 0.8f;
// The width of the crushing cone's dot range, as the damage scale divides by it.
constexpr float VEH_CRUSH_DOT_RANGE = 0.19999999f;
constexpr int VEH_CRUSH_KILL = 999999;
// The networked "firing" mark that "fireweapon" sets.
constexpr int VEH_EF_FIRING = 0x40;
constexpr float RAD2DEG_VEH = 57.2957763671875f;

// The kinds of hit that shake a vehicle's body.
bool VEH_IsJoltingWeapon(int weapon)
{
    // Zero and negative numbers mean no weapon. They must be caught before the cast, which would
    // turn -1 into a huge index.
    if (weapon <= 0)
        return false;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    return def && (def->weapType == WEAPTYPE_PROJECTILE || def->weapType == WEAPTYPE_GRENADE ||
                   def->weapType == WEAPTYPE_MINE);
}

// The entity must have its vehicle state, as the pointer is not tested here.
const vehicle_info_t* VEH_Info(const gentity_s* ent)
{
    return VEH_GetVehicleInfo(ent->scr_vehicle->infoIdx);
}

float VEH_WheelDistance(gentity_s* ent, int wheel)
{
    float origin[3];
    VEH_GetWheelOrigin(ent, wheel, origin, nullptr);
    return std::sqrt(origin[0] * origin[0] + origin[1] * origin[1] + origin[2] * origin[2]);
}

// Builds a box around the farthest wheel, equally wide on all sides so that turning doesn't
// matter. With a distance of 79, r is 80: a wheeled vehicle gets -80 to 80 sideways and 0 to 160
// in height, a helicopter -80 to 80 on all three axes. Other types keep the box they have.
void VEH_SetBodyBox(gentity_s* ent, const vehicle_info_t* info)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    if (info->type == VEH_WHEELS_4 || info->type == VEH_TANK)
    {
        // The wheel loop below doesn't test for missing wheels, unlike the helicopter's.
        const int wheels = info->type == VEH_TANK ? 6 : 4;
        float d = 0.0f;
        for (int i = 0; i < wheels; ++i)
            d = std::fmax(d, VEH_WheelDistance(ent, i));
        const float r = d + 1.0f;
        phys.mins[0] = phys.mins[1] = -r;
        phys.mins[2] = 0.0f;
        phys.maxs[0] = phys.maxs[1] = r;
        phys.maxs[2] = 2.0f * r;
    }
    else if (info->type == VEH_HELICOPTER)
    {
        float d = 0.0f;
        for (int i = 0; i < VEH_WHEEL_COUNT; ++i)
        {
            if (ent->scr_vehicle->boneIndex.wheel[i] >= 0)
                d = std::fmax(d, VEH_WheelDistance(ent, i));
        }
        // A helicopter model without any wheel bones leaves the distance at 0 and its box
        // unchanged.
        if (d > 0.0f)
        {
            const float r = d + 1.0f;
            for (int i = 0; i < 3; ++i)
            {
                phys.mins[i] = -r;
                phys.maxs[i] = r;
            }
        }
    }
}

// Vehicles told that their model cannot carry the wheeled model, until they are freed.
bool s_ferroxRefused[MAX_GENTITIES];

// The wheeled model, once the pool gives one; a full pool leaves the vehicle without it until a later think.
void VEH_AddFerroxVehicle(gentity_s* ent, const vehicle_info_t* info)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    // Called on each think, so it leaves early once the model exists or when the type doesn't use
    // one.
    if (!info->isFerrox || veh->ferroxVehicle)
        return;
    // The model's steering needs all four corner wheels; without one the vehicle runs without the model,
    // and says so once for the vehicle it is.
    const DObj_s* obj = Com_GetServerDObj(ent->s.number);
    const XModel* model = obj ? DObjGetModel(obj, 0) : nullptr;
    if (!FerroxVehicle::model_has_corner_wheels(model))
    {
        // The check comes round with every think, so the flag keeps the warning from repeating. It
        // is kept by entity number and must be cleared by VEH_ForgetFerroxRefusal before another
        // vehicle takes that number.
        if (!s_ferroxRefused[ent->s.number])
        {
            s_ferroxRefused[ent->s.number] = true;
            Com_PrintWarning(15, "WARNING: vehicle model '%s' lacks a corner wheel tag: it drives without its wheels\n",
                             model ? XModelGetName(model) : "");
        }
        return;
    }
    // Both locks are held to the end of the function, so the physics update can't meet a model
    // that was added but not yet set up. Code that needs both must take them in this order, or two
    // threads could block each other.
    CriticalSectionLock update(CRITSECT_PHYSICS_UPDATE);
    CriticalSectionLock physics(CRITSECT_PHYSICS);
    veh->ferroxVehicle = FerroxVehicle::add_vehicle(ent->s.number);
    if (veh->ferroxVehicle)
        veh->ferroxVehicle->init(ent, &VEH_GetVehicleInfo(veh->infoIdx)->ferroxVehParams);
}

// The pose the wheeled model's physics object holds, published the way the clients expect it.
void VEH_PoseFromFerrox(gentity_s* ent, const vehicle_info_t* info, int physObj)
{
    // Copies the physics object's state into the vehicle's own fields and then into the networked
    // ones. With client-side vehicles the clients get a base and a velocity to work from;
    // otherwise VEH_SetPosition publishes the pose.
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    float pos[3];
    float axis[3][3];
    float linear[3];
    float angular[3];
    {
        // Position and velocities are read under one lock so that they belong to the same moment;
        // the rest works on the copies.
        CriticalSectionLock physics(CRITSECT_PHYSICS);
        Phys_ObjGetPosition(physObj, pos, axis);
        Phys_ObjGetVelocities(physObj, linear, angular);
    }
    float angles[3];
    AxisToAngles(axis, angles);
    veh->speed = FerroxVehicle_ForwardVelocity(veh->ferroxVehicle);
    for (int i = 0; i < 3; ++i)
    {
        phys.origin[i] = pos[i];
        phys.angles[i] = angles[i];
        phys.vel[i] = linear[i];
    }
    ent->s.lerp.pos.trTime = Phys_GetCurrentTime();
    LerpEntityStateVehicle& net = ent->s.lerp.u.vehicle;
    const float steer = FerroxVehicle_SteerFactor(veh->ferroxVehicle);
    if (sv_clientSideVehicles && sv_clientSideVehicles->current.enabled)
    {
        const float throttle = FerroxVehicle_Throttle(veh->ferroxVehicle);
        // The sum comes down to 90 times the value: a throttle of 0.5 is sent as 45 degrees and -1
        // as -90. The steering below is packed the same way.
        net.throttle = VEH_DegreesToFixed(90.0f * (1.0f + throttle) - 90.0f);
        net.steerYaw = VEH_DegreesToFixed(90.0f * (1.0f + steer) - 90.0f);
        // The squared turning speed. Below the limit the turn is sent as zero, so a body almost at
        // rest doesn't creep round between updates.
        const float spin = angular[0] * angular[0] + angular[1] * angular[1] + angular[2] * angular[2];
        for (int i = 0; i < 3; ++i)
        {
            ent->s.lerp.pos.trBase[i] = ent->r.currentOrigin[i] = phys.origin[i];
            ent->s.lerp.apos.trBase[i] = ent->r.currentAngles[i] = phys.angles[i];
            // Cuts towards zero, so 12.7 is sent as 12 and -12.7 as -12.
            ent->s.lerp.pos.trDelta[i] = std::trunc(linear[i]);
            ent->s.lerp.apos.trDelta[i] = spin < 0.001f ? 0.0f : angular[i];
        }
        // The origin was written directly, so the entity has to be linked again at its new place.
        SV_LinkEntity(ent);
        return;
    }
    // Only four-wheeled types send a steering angle here. The largest angle is in radians: 0.6 at
    // half steering gives 57.3 * 0.6 * 0.5, about 17 degrees.
    net.steerYaw = info->type == VEH_WHEELS_4
                       ? VEH_DegreesToFixed(RAD2DEG_VEH * info->ferroxVehParams.m_steer_angle_max * steer)
                       : 0;
    VEH_SetPosition(ent, phys.origin, phys.vel, phys.angles);
}
} // namespace

void Scr_Vehicle_Init(gentity_s* ent)
{
    // The first think. It prepares the body box and wheels, puts ground vehicles on the ground,
    // publishes the position and hands the entity over to the regular vehicle handler.
    scr_vehicle_s* veh = ent->scr_vehicle;
    const vehicle_info_t* info = VEH_Info(ent);
    vehicle_physic_t& phys = veh->phys;
    VEH_SetBodyBox(ent, info);
    VEH_ResetWheels(ent, &phys);
    const VehicleTags& tags = veh->boneIndex;
    // The barrel's length can be measured only when the model has both bones; otherwise
    // barrelOffset stays as it was.
    if (tags.flash[0] >= 0 && tags.barrel >= 0)
    {
        float flash[3];
        float barrel[3];
        G_DObjGetWorldBoneIndexPos(ent, tags.flash[0], flash);
        G_DObjGetWorldBoneIndexPos(ent, tags.barrel, barrel);
        const float d[3] = {flash[0] - barrel[0], flash[1] - barrel[1], flash[2] - barrel[2]};
        veh->turret.barrelOffset = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    // Must come before the position is published, so that the vehicle first appears where it
    // stands on the ground.
    if (info->type == VEH_WHEELS_4 || info->type == VEH_TANK)
        VEH_GroundPlant(ent, &phys, 0);
    VEH_SetPosition(ent, phys.origin, phys.vel, phys.angles);
    for (int i = 0; i < 3; ++i)
    {
        // Copied after the ground plant, so that settling onto the ground is not taken for
        // movement.
        phys.prevOrigin[i] = phys.origin[i];
        phys.prevAngles[i] = phys.angles[i];
    }
    VEH_TouchEntities(ent);
    G_DoTouchTriggers(ent);
    ent->handler = EH_VEHICLE;
    ent->nextthink = level.time + VEH_THINK_MSEC;
}

void VEH_ForgetFerroxRefusal(int entnum)
{
    // Numbers outside the table are ignored.
    if (entnum >= 0 && entnum < MAX_GENTITIES)
        s_ferroxRefused[entnum] = false;
}

void Scr_Vehicle_Think(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    const vehicle_info_t* info = VEH_Info(ent);
    vehicle_physic_t& phys = veh->phys;

    VEH_AddFerroxVehicle(ent, info);
    // The old position has to be saved before the update below moves the vehicle.
    VEH_BackupPosition(ent);
    VEH_ClearLocalPhysics();
    if (gentity_s* owner = ent->r.ownerNum.ent(); owner && owner->health <= 0)
        G_EntUnlink(owner);
    // The networked mark follows the server's firing flag and is dropped on the first think that
    // finds the flag clear.
    if (!(veh->flags & VEH_FLAG_FIRING))
        ent->s.lerp.eFlags &= ~VEH_EF_FIRING;

    // Artillery never moves.
    const bool moves = info->type != VEH_ARTILLERY;
    // Exactly one of these movers runs in a think. A path goes before a goal, and a goal before
    // control by the vehicle's type, so a helicopter on a path is moved by VEH_UpdatePath and not
    // by the chopper code.
    if (moves && (veh->flags & VEH_FLAG_ON_PATH))
    {
        COM_TRACE_CALL_ARGS("VEH_UpdatePath");
        VEH_UpdatePath(ent);
    }
    else if (moves && (veh->flags & VEH_FLAG_GOAL_MOVE))
    {
        COM_TRACE_CALL_ARGS("VEH_UpdateAIMove");
        VEH_UpdateAIMove(ent);
    }
    else if (moves && info->type == VEH_HELICOPTER)
    {
        COM_TRACE_CALL_ARGS("VEH_UpdateClientChopper");
        VEH_UpdateClientChopper(ent);
    }
    else if (moves)
    {
        COM_TRACE_CALL_ARGS("VEH_UpdateClient");
        VEH_UpdateClient(ent);
    }

    // Without a wheeled model, or while the model gives no physics object, the position worked out
    // above is published. With one, the physics pose replaces it.
    const int physObj = veh->ferroxVehicle ? FerroxVehicle_PhysObject(veh->ferroxVehicle) : 0;
    if (physObj)
        VEH_PoseFromFerrox(ent, info, physObj);
    else
        VEH_SetPosition(ent, phys.origin, phys.vel, phys.angles);
    // What shows that a helicopter or a plane flew: the thinks that moved it.
    if (phys.origin[0] != phys.prevOrigin[0] || phys.origin[1] != phys.prevOrigin[1] ||
        phys.origin[2] != phys.prevOrigin[2])
    {
        if (info->type == VEH_HELICOPTER)
            ++veh_runCounts.helicopterMoves;
        else if (info->type == VEH_PLANE)
            ++veh_runCounts.planeMoves;
    }

    // The check and the move trace come after the pose is settled, since VEH_PoseFromFerrox may
    // have replaced what the mover wrote.
    if (moves && (veh->flags & VEH_FLAG_ON_PATH))
    {
        COM_TRACE_CALL_ARGS("VEH_VerifyPosition");
        VEH_VerifyPosition(ent);
    }
    if (veh->flags & VEH_FLAG_GOAL_MOVE)
    {
        COM_TRACE_CALL_ARGS("VEH_MoveTrace");
        VEH_MoveTrace(ent);
    }
    COM_TRACE_CALL_ARGS("VEH_TouchEntities");
    VEH_TouchEntities(ent);
    G_DoTouchTriggers(ent);
    // Cleared just before the weapon update, so the bit doesn't carry over from one think to the
    // next unless it is set again.
    veh->turret.flags &= ~0x1;

    COM_TRACE_CALL_ARGS("VEH_UpdateWeapon");
    VEH_UpdateWeapon(ent);
    VEH_UpdateAim(ent);
    VEH_UpdateGunnerAimAll(ent);
    VEH_UpdateGunnerWeaponsAll(ent, 66);
    COM_TRACE_CALL_ARGS("VEH_UpdateBody");
    VEH_UpdateBody(ent);
    // A vehicle with the wheeled model has its steering sent by VEH_PoseFromFerrox, so this second
    // source must stay out of the way.
    if (!veh->ferroxVehicle)
    {
        COM_TRACE_CALL_ARGS("VEH_UpdateSteering");
        VEH_UpdateSteering(ent);
    }
    VEH_UpdateSounds(ent);
    VEH_UpdateHealth(ent);
    // Each think orders the next one; without this line the vehicle would stop updating.
    ent->nextthink = level.time + VEH_THINK_MSEC;
}

void Scr_Vehicle_Controller(const gentity_s* ent, int* partBits)
{
    // Turns the server's bones by the same fixed-point angles that are networked, so tags and
    // traces on the server use what the clients are told.
    const scr_vehicle_s* veh = ent->scr_vehicle;
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    if (!veh || !obj)
        return;
    const LerpEntityStateVehicle& net = ent->s.lerp.u.vehicle;
    const VehicleTags& tags = veh->boneIndex;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // Turns one bone without moving it. Bones the model lacks have a negative index and are passed
    // over, so the calls below need no tests.
    auto pose = [obj, partBits, &zero](int bone, float pitch, float yaw, float roll)
    {
        if (bone < 0)
            return;
        const float angles[3] = {pitch, yaw, roll};
        DObjSetLocalBoneIndex(obj, partBits, bone, zero, angles);
    };
    // With the wheeled model the entity's own angles already hold the tilt from the physics, and
    // adding the body angles would count it twice.
    if (veh->ferroxVehicle)
        pose(tags.body, 0.0f, 0.0f, 0.0f);
    else
        pose(tags.body, VEH_FixedToDegrees(net.bodyPitch), 0.0f, VEH_FixedToDegrees(net.bodyRoll));
    pose(tags.turret, 0.0f, VEH_FixedToDegrees(net.gunYaw), 0.0f);
    pose(tags.barrel, VEH_FixedToDegrees(net.gunPitch), 0.0f, 0.0f);
    // As with the main gun, the turret bone takes only the yaw and the barrel only the pitch.
    for (int g = 0; g < VEH_MAX_GUNNERS; ++g)
    {
        pose(tags.gunnerTags[g].turret, 0.0f, VEH_FixedToDegrees(net.gunnerAngles[g].yaw), 0.0f);
        pose(tags.gunnerTags[g].barrel, VEH_FixedToDegrees(net.gunnerAngles[g].pitch), 0.0f, 0.0f);
    }
}

void Scr_Vehicle_Pain(gentity_s* self, gentity_s*, int damage, const float* point, int mod, const float* dir,
                      hitLocation_t, int weapon)
{
    // The weapon that hit is passed in here; Scr_Vehicle_Die goes by what the attacker is holding.
    if (VEH_IsJoltingWeapon(weapon))
        VEH_JoltBody(self, dir, 1.0f, 0.0f, 0.0f);
    if (FerroxVehicle* model = self->scr_vehicle ? self->scr_vehicle->ferroxVehicle : nullptr)
        model->damage(damage, point, dir, mod);
}

void Scr_Vehicle_Die(gentity_s* self, gentity_s*, gentity_s* attacker, int damage, int mod, int,
                     const float* dir, hitLocation_t)
{
    if (gentity_s* owner = self->r.ownerNum.ent())
    {
        // The notify is sent while the player is still linked, ahead of the exit notify that
        // VEH_UnlinkPlayer sends.
        Scr_Notify(owner, scr_const.vehicle_death, 0);
        VEH_UnlinkPlayer(owner, false, nullptr);
    }
    if (attacker && VEH_IsJoltingWeapon(attacker->s.weapon))
        VEH_JoltBody(self, dir, 1.0f, 0.0f, 0.0f);
    // No hit point is passed for a death, so the vehicle's origin stands in for it.
    if (FerroxVehicle* model = self->scr_vehicle ? self->scr_vehicle->ferroxVehicle : nullptr)
        model->damage(damage, self->r.currentOrigin, dir, mod);
}

void Scr_Vehicle_Touch(gentity_s* self, gentity_s* other, int)
{
    // Only players and actors that can take damage are crushed. Anything linked to another entity
    // is left out, which keeps riders from being crushed by their own vehicle.
    if ((other->s.eType != ET_PLAYER && other->s.eType != ET_ACTOR) || !other->takedamage || other->tagInfo)
        return;
    const scr_vehicle_s* veh = self->scr_vehicle;
    const vehicle_info_t* info = veh ? VEH_GetVehicleInfo(veh->infoIdx) : nullptr;
    // A vehicle type with no collision damage doesn't crush, not even prone players.
    if (!info || info->collisionDamage <= 0.0f)
        return;
    const float* vel = veh->phys.vel;
    const float len = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
    // Without movement there is no direction, and the division below would be by zero or nearly
    // so.
    if (len < 0.001f)
        return;
    gentity_s* owner = self->r.ownerNum.ent();
    // The crush is credited to the owner when there is one, else to the vehicle itself.
    gentity_s* attacker = owner ? owner : self;
    const float move[3] = {vel[0] / len, vel[1] / len, vel[2] / len};
    // A prone player is killed by any real movement; neither the angle nor the least speed is
    // asked for.
    if (other->client && (other->client->ps.pm_flags & PMF_PRONE))
    {
        G_Damage(other, self, attacker, move, other->r.currentOrigin, VEH_CRUSH_KILL, 0, MOD_CRUSH, -1,
                 HITLOC_NONE, 0, 0);
        return;
    }
    float hit[2] = {other->r.currentOrigin[0] - self->r.currentOrigin[0],
                    other->r.currentOrigin[1] - self->r.currentOrigin[1]};
    const float hitLen = std::sqrt(hit[0] * hit[0] + hit[1] * hit[1]);
    // At the very same spot the direction stays zero, the product below becomes 0 and nothing is
    // hurt.
    if (hitLen > 0.0f)
    {
        hit[0] /= hitLen;
        hit[1] /= hitLen;
    }
    // Close to 1 when the victim is straight ahead. At 45 degrees on level ground it is 0.71,
    // under the limit, so brushing past does no harm.
    const float d = move[0] * hit[0] + move[1] * hit[1];
    if (d < VEH_CRUSH_MIN_DOT)
        return;
    // The speed is made positive so that reversing into someone counts as well.
    const float s = std::fabs(veh->speed);
    if (s < VEH_CRUSH_MIN_SPEED)
        return;
    // Without a crushing speed any speed above the least one crushes fully (a quotient by zero would
    // give no number at all at exactly the least speed).
    float speedScale = 1.0f;
    // Grows evenly from 0 at the least speed to 1 at collisionSpeed above it, and no further.
    if (info->collisionSpeed > 0.0f)
        speedScale = std::fmin((s - VEH_CRUSH_MIN_SPEED) / info->collisionSpeed, 1.0f);
    else if (s == VEH_CRUSH_MIN_SPEED)
        speedScale = 0.0f;
    // Speed and aim are multiplied. At half the speed scale and a product of 0.9, the scale is 0.5
    // * 0.1 / 0.2 = 0.25, so a collision damage of 400 gives 100.
    const float scale = speedScale * (d - VEH_CRUSH_MIN_DOT) / VEH_CRUSH_DOT_RANGE;
    const int damage = static_cast<int>(scale * info->collisionDamage);
    // The cast drops the fraction, so a result under 1 does nothing.
    if (damage > 0)
        G_Damage(other, self, attacker, move, other->r.currentOrigin, damage, 0, MOD_CRUSH, -1, HITLOC_NONE,
                 0, 0);
}

void Scr_Vehicle_Use(gentity_s* self, gentity_s* other, gentity_s*)
{
    if (!other->client || (self->scr_vehicle && (self->scr_vehicle->flags & VEH_FLAG_MANTLE_ENABLED)))
        return;
    // The same key gets a rider out, so this has to be settled before a seat is looked for.
    if (other->client->ps.eFlags & EF_VEHICLE_ACTIVE)
    {
        VEH_UnlinkPlayer(other, false, nullptr);
        return;
    }
    int entryPoint = 0;
    // Use by script passes the reach test by. The entry point is given a value first because it
    // isn't written on that path.
    const int seat = G_GetVehicleSeatToEnter(self, other, self->scriptUse, &entryPoint);
    if (seat != -1)
        VEH_LinkPlayer(self, other, seat, false);
}

void Vehicle_EntInfo(gentity_s*, float*) {}

void VEH_UpdateHealth(gentity_s*) {}
