// The client props' answers to the game's events: bullets and blows push and wear them down, blasts throw
// the nearest of them, destructible ones break with their effect and pieces, and bullets push the other
// physics-driven client entities and ragdolls they hit.
#include "effects/fx_dynent.h"

#include "anim/dobj.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_sound.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "collision/cm_physconstraint.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "effects/fx_system.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"
#include "game_physics/ragdoll.h"
#include "hud/cg_bullets.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace
{
// Events that come from no entity (explosions, destroy commands).
constexpr int DYNENT_EVENT_NO_SOURCE = 1023;
// Shared by the bullet and melee trace and the blast's area query, so changing it alters what both
// can reach.
constexpr int DYNENT_IMPACT_CONTENTS = 0x00802013;
// Sizes both static id buffers, limits the area query that fills them and caps the dvar in
// ExplodeMaxEnts. These must stay equal, or a long list would overrun a buffer.
constexpr int DYNENT_MAX_AREA_ENTS = 4096;
constexpr float SQRT_2 = 1.4142135f;

// The melee swing's traces: right and up factors of the melee width and height, in order.
const float traceOffsets[5][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};

// By hit location, in its order; null: no bone.
const char* const kHitLocBones[] = {
    nullptr,        // HITLOC_NONE
    "j_head",       // HITLOC_HELMET
    "j_head",       // HITLOC_HEAD
    "j_neck",       // HITLOC_NECK
    "j_spineupper", // HITLOC_TORSO_UPR
    "j_spinelower", // HITLOC_TORSO_LWR
    "j_elbow_ri",   // HITLOC_R_ARM_UPR
    "j_elbow_le",   // HITLOC_L_ARM_UPR
    "j_wrist_ri",   // HITLOC_R_ARM_LWR
    "j_wrist_le",   // HITLOC_L_ARM_LWR
    "j_wrist_ri",   // HITLOC_R_HAND
    "j_wrist_le",   // HITLOC_L_HAND
    "j_knee_ri",    // HITLOC_R_LEG_UPR
    "j_knee_le",    // HITLOC_L_LEG_UPR
    "j_ankle_ri",   // HITLOC_R_LEG_LWR
    "j_ankle_le",   // HITLOC_L_LEG_LWR
    "j_ankle_ri",   // HITLOC_R_FOOT
    "j_ankle_le",   // HITLOC_L_FOOT
};
// MapHitLocationToRagdollBoneName indexes the table by hit location, so a new location below the
// gun without a row must stop the build.
static_assert(std::size(kHitLocBones) == HITLOC_GUN, "one bone per hit location below the gun");

float BulletForce()
{
    return dynEnt_bulletForce->current.value;
}

// The clamp comes before the cast: a setting of -1 would otherwise turn into a huge unsigned
// limit. Now -1 gives 0 and 5000 gives 4096.
unsigned int ExplodeMaxEnts()
{
    return static_cast<unsigned int>(
        std::clamp(dynEnt_explodeMaxEnts->current.integer, 0, DYNENT_MAX_AREA_ENTS));
}

// The client collision types follow the order of the draw types, so adding the draw type to the
// first one selects the matching list. The result is squared; compare it with squared radii.
float DistSqr(DynEntityDrawType drawType, uint16_t id, const float* origin, bool isCylinder)
{
    const DynEntityColl* coll =
        DynEnt_GetEntityColl(static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType), id);
    return isCylinder ? DynEnt_GetCylindricalRadiusDistSqr(coll, origin)
                      : DynEnt_GetRadiusDistSqr(coll, origin);
}

void UnitDir(const float* from, const float* to, float* dir)
{
    const float delta[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    Vec3NormalizeTo(delta, dir);
}

// The ids of the constraints the definition lists lose their live handles: they died with its body.
void ForgetConstraints(const DynEntityDef* def)
{
    // The sentinel marks an unused slot, and the count check keeps the index inside the loaded
    // map's constraints.
    for (const uint8_t index : def->physConstraints)
    {
        if (index != DYNENT_NO_CONSTRAINT && index < cm.num_constraints)
            cm.constraints[index].constraintHandle = 0;
    }
}

void PlayDestroyEffects(int localClientNum, const DynEntityDef* def, const DynEntityPose* pose,
                        const float* hitPos, const float* hitDir)
{
    // Leaves before the quaternion is converted when the prop has neither an effect nor pieces.
    if (!def->destroyFx && !def->destroyPieces)
        return;
    float axis[3][3];
    UnitQuatToAxis(pose->pose.quat, axis);
    if (def->destroyFx)
        DynEntCl_PlayEventFx(def->destroyFx, pose->pose.origin, axis);
    if (def->destroyPieces)
        DynEntPieces_SpawnPieces(localClientNum, def->destroyPieces, pose->pose.origin, axis, hitPos, hitDir);
}

// The effect row of an impact type, -1 for none; its sounds by surface type, null for none.
int ImpactRow(int impactType, snd_alias_list_t* const** sounds)
{
    switch (impactType)
    {
    // The rows returned here index cgMedia.fx->table in DynEntCl_PlayImpactEffects. They do not
    // run in step with the cases, so reordering that table means changing these numbers.
    case IMPACT_TYPE_BULLET_SMALL:
        *sounds = cgMedia.bulletHitSmallSound;
        return 0;
    case IMPACT_TYPE_BULLET_LARGE:
        *sounds = cgMedia.bulletHitLargeSound;
        return 3;
    case IMPACT_TYPE_BULLET_AP:
        *sounds = cgMedia.bulletHitAPSound;
        return 7;
    case IMPACT_TYPE_SHOTGUN:
        *sounds = cgMedia.shotgunHitSound;
        return 5;
    // Both outputs are set here too, since the caller tests the row and the sounds separately.
    default:
        *sounds = nullptr;
        return -1;
    }
}

// Runs a blast over one draw type: it gathers the nearest props, scales force and damage by
// distance, pushes those with physics and then wears them down. The force comes first because the
// damage may destroy the body it acts on.
void ExplodeDrawType(int localClientNum, DynEntityDrawType drawType, bool isCylinder, const float* origin,
                     const float* mins, const float* maxs, float innerRadius, float outerRadius,
                     float invRange, const float* impulse, float inScale, int innerDamage, int outerDamage)
{
    // Static to keep 8 KB off the stack. All calls share it, so nothing called from the loop may
    // start another blast while the list is being read.
    static uint16_t hitEnts[DYNENT_MAX_AREA_ENTS];
    const unsigned int count = DynEntCl_GetClosestEntities(drawType, mins, maxs, origin, hitEnts, isCylinder);
    if (!count)
        return;
    // A null impulse and an all-zero one mean the same: each prop is thrown away from the origin
    // instead of along a given direction.
    const bool zeroImpulse = !impulse || (impulse[0] == 0.0f && impulse[1] == 0.0f && impulse[2] == 0.0f);
    const float explodeForce = dynEnt_explodeForce->current.value;
    const float minForce = dynEnt_explodeMinForce->current.value;
    const float upBias = dynEnt_explodeUpbias->current.value;
    const float spinScale = dynEnt_explodeSpinScale->current.value;
    for (unsigned int i = 0; i < count; ++i)
    {
        const uint16_t id = hitEnts[i];
        const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
        if (def->flags & DYNENT_DEF_NO_EXPLOSION)
            continue;
        // The area query works on a box, so props in its corners can lie beyond the radius. A prop
        // exactly at the outer radius is dropped too, as its falloff would be zero.
        const float distSq = DistSqr(drawType, id, origin, isCylinder);
        if (distSq >= outerRadius * outerRadius)
            continue;
        // Full strength inside the inner radius, then a linear fall to zero at the outer one. With
        // radii 100 and 300, invRange is 0.005, so a prop at distance 200 gets (300 - 200) * 0.005
        // = 0.5 of inScale. The square root is taken only in that outer band.
        const float scale = distSq <= innerRadius * innerRadius
                                ? inScale
                                : inScale * (outerRadius - std::sqrt(distSq)) * invRange;
        const float magnitude = scale * def->physPreset->explosiveForceScale * explodeForce;
        DynEntityClient* client = DynEnt_GetClientEntity(id, drawType);
        DynEntityPose* pose = DynEnt_GetClientPose(id, drawType);
        float dir[3];
        if (zeroImpulse)
        {
            // Too weak a push skips the prop altogether, its damage included. A blast with a given
            // impulse has no such threshold.
            if (magnitude < minForce)
                continue;
            float away[3] = {pose->pose.origin[0] - origin[0], pose->pose.origin[1] - origin[1],
                             pose->pose.origin[2] - origin[2]};
            // A cylinder pushes outward level with the ground, so the height difference is removed
            // before normalising; the lift comes only from the bias below.
            if (isCylinder)
                away[2] = 0.0f;
            Vec3NormalizeTo(away, dir);
            // The bias tilts the direction and the second normalising restores its length: (1, 0,
            // 0) with a bias of 1 becomes about (0.71, 0, 0.71). Without it the bias would also
            // strengthen the push.
            dir[2] += upBias;
            const float lifted[3] = {dir[0], dir[1], dir[2]};
            Vec3NormalizeTo(lifted, dir);
        }
        else
        {
            // The impulse is not normalised, so its length multiplies the force, and it is passed
            // on at that length as the hit direction.
            dir[0] = impulse[0];
            dir[1] = impulse[1];
            dir[2] = impulse[2];
        }
        const float force[3] = {magnitude * dir[0], magnitude * dir[1], magnitude * dir[2]};
        // Without a body the blast is taken at the prop's origin: its pieces fly from there.
        float point[3] = {pose->pose.origin[0], pose->pose.origin[1], pose->pose.origin[2]};
        if (DynEnt_GetEntityProps(def->type)->usePhysics)
        {
            // A prop at rest may have no body yet, so one is made for the push. Creation can leave
            // the id at zero, hence the second test.
            if (!client->physObjId)
                DynEntCl_CreatePhysObj(def, client, &pose->pose);
            if (client->physObjId)
            {
                // Replaces the prop's origin as the point of the blast, both for the force and for
                // the damage that follows.
                Phys_ObjGetCenterOfMass(client->physObjId, point);
                // One draw per axis in order, so the spin is the same on every machine.
                const float rx = flrand(-1.0f, 1.0f);
                const float ry = flrand(-1.0f, 1.0f);
                const float rz = flrand(-1.0f, 1.0f);
                // Moving the point off the centre of mass makes the force turn the prop as well as
                // push it. The offset reaches at most spinScale on each axis.
                point[0] += spinScale * rx;
                point[1] += spinScale * ry;
                point[2] += spinScale * rz;
                Phys_ObjAddForce(client->physObjId, point, force);
            }
        }
        // The scale blends between the two damages. With inner 300, outer 100 and scale 0.5 the
        // result is 100 + 0.5 * 200 = 200. An inScale below 1 therefore lowers damage toward
        // outerDamage, not toward zero. The cast drops the fraction.
        const int damage = static_cast<int>(static_cast<float>(outerDamage) +
                                            scale * static_cast<float>(innerDamage - outerDamage));
        if (damage)
            DynEntCl_Damage(localClientNum, id, drawType, point, dir, damage);
    }
}
} // namespace

void MapHitLocationToRagdollBoneName(int hitLocation, unsigned int& boneName)
{
    // The range tests must come before the table lookup. Negative values, the gun and anything
    // above it, and locations without a bone all give name 0.
    if (hitLocation < 0 || hitLocation >= HITLOC_GUN || !kHitLocBones[hitLocation])
        boneName = 0;
    else
        boneName = SL_FindLowercaseString(kHitLocBones[hitLocation], SCRIPTINSTANCE_SERVER);
}

// Decides which local client handles an event, so that props shared by several local views react
// once. A source with no local client's state behind it is left to the first active local client.
bool DynEntCl_EventNeedsProcessed(int localClientNum, int sourceEntityNum)
{
    if (CG_GetLocalClientGlobalsForEnt(localClientNum, sourceEntityNum))
    {
        const snapshot_s* snap = cgArray[0].nextSnap;
        // For a local player's own event, the snapshot must be that player's and carry at least
        // one of the two flag bits. Without a next snapshot the event is not processed.
        return snap && (snap->ps.otherFlags & 0x6) && snap->ps.clientNum == sourceEntityNum;
    }
    return localClientNum == CL_GetFirstActiveLocalClient();
}

void DynEntCl_PlayEventFx(const FxEffectDef* def, const float* origin, const float (*axis)[3])
{
    if (!def || !cgArray)
        return;
    // The effect is started for each active local client with the same time, so split-screen views
    // show it in step.
    for (int i = 0; i < CG_MAX_LOCAL_CLIENTS; ++i)
    {
        if (CL_IsLocalClientActive(i))
            FX_PlayOrientedEffect(i, def, cgArray[0].time, origin, axis);
    }
}

// Takes damage off a prop's health and breaks it when none is left: the prop is hidden, its body
// freed and its link removed before the effects play at its last pose.
void DynEntCl_Damage(int localClientNum, uint16_t dynEntId, DynEntityDrawType drawType, const float* hitPos,
                     const float* hitDir, int damage)
{
    // Health is stored once per prop, not per local client, so only one client may subtract or
    // split screen would count a hit twice.
    if (localClientNum != CL_GetFirstActiveLocalClient())
        return;
    DynEntityClient* client = DynEnt_GetClientEntity(dynEntId, drawType);
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, drawType);
    // Health also falls on props that cannot break, where it may go below zero with no effect. For
    // a destroyable one, health 50 less damage 50 gives 0, which is enough to break it.
    client->health -= damage;
    if (!DynEnt_GetEntityProps(def->type)->destroyable || client->health > 0)
        return;
    client->flags &= static_cast<uint16_t>(~(DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE));
    if (client->physObjId)
    {
        // The id is cleared along with the body, because other code here takes a nonzero id as a
        // live body and would push a destroyed one.
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, client->physObjId);
        client->physObjId = 0;
        ForgetConstraints(def);
    }
    DynEntCl_UnlinkEntity(dynEntId, drawType);
    ++dynEnt_runCounts.destroyed;
    PlayDestroyEffects(localClientNum, def, DynEnt_GetClientPose(dynEntId, drawType), hitPos, hitDir);
}

// Breaks a prop on command, without looking at its health or at whether its type is destroyable.
void DynEntCl_DestroyEvent(int localClientNum, uint16_t dynEntId, DynEntityDrawType drawType,
                           const float* hitPos, const float* hitDir)
{
    COM_TRACE_CALL_ARGS("%i %i %g %g %g %g %g %g", dynEntId, static_cast<int>(drawType), hitPos[0], hitPos[1],
                        hitPos[2], hitDir[0], hitDir[1], hitDir[2]);
    // The no-source number stands in for an entity here, as it does for explosions.
    if (!DynEntCl_EventNeedsProcessed(localClientNum, DYNENT_EVENT_NO_SOURCE))
        return;
    DynEntityClient* client = DynEnt_GetClientEntity(dynEntId, drawType);
    client->flags &= static_cast<uint16_t>(~DYNENT_CL_VISIBLE);
    DynEntCl_UnlinkEntity(dynEntId, drawType);
    ++dynEnt_runCounts.destroyed;
    PlayDestroyEffects(localClientNum, DynEnt_GetEntityDef(dynEntId, drawType),
                       DynEnt_GetClientPose(dynEntId, drawType), hitPos, hitDir);
}

void DynEntCl_PlayImpactEffects(int localClientNum, int sourceEntityNum, int surfType, const float* hitPos,
                                const float* hitNormal)
{
    const centity_s* source = CG_EntityByNumber(localClientNum, sourceEntityNum);
    // The tables have a column per surface type the world uses; the last code of the trace's five bits
    // has none.
    if (!source || surfType < 0 || surfType >= CG_NUM_SURFACE_TYPES)
        return;
    // The effect and sound follow the weapon in the source's next state, not one carried by the
    // event.
    const WeaponDef* weapon = BG_GetWeaponDef(source->nextState.weapon);
    if (!weapon)
        return;
    snd_alias_list_t* const* sounds;
    const int row = ImpactRow(weapon->impactType, &sounds);
    // The row must be tested before it is used as an index, as -1 means the impact type has no
    // effect.
    if (row >= 0 && cgMedia.fx && cgMedia.fx->table)
    {
        const FxEffectDef* fx = cgMedia.fx->table[row].nonflesh[surfType];
        // The normal becomes the effect's forward axis, so a zero normal gives no direction and
        // the effect is skipped. The sound below still plays.
        if (fx && (hitNormal[0] != 0.0f || hitNormal[1] != 0.0f || hitNormal[2] != 0.0f))
        {
            float axis[3][3];
            axis[0][0] = hitNormal[0];
            axis[0][1] = hitNormal[1];
            axis[0][2] = hitNormal[2];
            // The first axis is the input here, so the normal must be stored in it before this
            // call fills in the other two.
            CG_RandomEffectAxis(axis[0], axis[1], axis[2]);
            DynEntCl_PlayEventFx(fx, hitPos, axis);
        }
    }
    if (sounds && sounds[surfType])
        CG_PlaySoundAlias(localClientNum, CG_FX_SOUND_ENTITY, hitPos, sounds[surfType]);
}

// Sweeps a melee swing over the props with up to five traces from the eye, the straight one first
// and then the four corners.
void DynEntCl_MeleeEvent(int localClientNum, int attackerEntNum)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, attackerEntNum);
    const centity_s* attacker = CG_EntityByNumber(localClientNum, attackerEntNum);
    if (!attacker || !attacker->nextState.weapon)
        return;
    // Weapon index 0 was turned away above, so from here on the index names a held weapon.
    const unsigned int weaponIndex = attacker->nextState.weapon;
    const WeaponDef* weapon = BG_GetWeaponDef(weaponIndex);
    if (!weapon)
        return;
    const int damage = weapon->iMeleeDamage;
    float eye[3];
    float forward[3];
    float right[3];
    float up[3];
    CG_CalcEyePoint(localClientNum, attackerEntNum, eye);
    CG_GetViewDirection(localClientNum, attackerEntNum, forward, right, up);
    for (const auto& offset : traceOffsets)
    {
        const float range = BG_IsBayonetWeapon(weaponIndex) ? player_bayonetRange->current.value
                                                            : player_meleeRange->current.value;
        const float across = player_meleeWidth->current.value * offset[0];
        const float along = player_meleeHeight->current.value * offset[1];
        float end[3];
        // Only the end point is offset, so the traces fan out from the eye. With range 64, width
        // 10 and height 8, the offset (1, -1) ends 64 forward, 10 right and 8 down.
        for (int k = 0; k < 3; ++k)
            end[k] = eye[k] + range * forward[k] + across * right[k] + along * up[k];
        // Stopping at the first prop that takes the hit keeps one swing from applying its damage
        // up to five times.
        if (DynEntCl_DynEntImpactEvent(localClientNum, attackerEntNum, eye, end, damage, true))
            return;
    }
}

// Traces a shot or blow against the props and applies its sound, effect, push and damage to the
// one hit. True means a prop took the hit; DynEntCl_MeleeEvent relies on this to end its swing.
bool DynEntCl_DynEntImpactEvent(int localClientNum, int sourceEntityNum, const float* start, const float* end,
                                int damage, bool isMelee)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %d %d", localClientNum, sourceEntityNum, static_cast<double>(end[0]),
                        static_cast<double>(end[1]), static_cast<double>(end[2]), damage,
                        static_cast<int>(isMelee));
    if (!DynEntCl_EventNeedsProcessed(localClientNum, sourceEntityNum))
        return false;
    trace_t trace{};
    // Fraction 1 is the full length of the line, so the trace starts as a miss that a hit can
    // shorten.
    trace.fraction = 1.0f;
    pointtrace_t clip{};
    clip.extents.start = hybrid_vector(start);
    clip.extents.end = hybrid_vector(end);
    // Works from the start and end just stored, so it must follow both assignments and come before
    // the trace.
    CM_CalcTraceExtents(&clip.extents);
    clip.ignoreEntParams = nullptr;
    clip.contentmask = DYNENT_IMPACT_CONTENTS;
    clip.bLocational = 1;
    clip.priorityMap = nullptr;
    DynEntCl_PointTrace(&clip, &trace);
    DynEntityDrawType drawType;
    // The draw type is needed with the id, since ids are looked up per draw type. Use it only once
    // the id is known to be valid.
    const uint16_t id = Trace_GetDynEntHitId(&trace, &drawType);
    if (id == DYNENT_INVALID_ID)
        return false;

    float hitPos[3];
    // The fraction runs along the line: from x 0 to x 200, a fraction of 0.25 puts the hit at x
    // 50.
    for (int k = 0; k < 3; ++k)
        hitPos[k] = start[k] + trace.fraction * (end[k] - start[k]);
    // Played before the no-impact flag is tested, so a prop that ignores hits still sounds and
    // shows them. The surface type sits in bits 20 to 24 of the flags: 0x00500000 gives 5.
    if (isMelee)
        CG_PlaySoundAlias(localClientNum, CG_FX_SOUND_ENTITY, hitPos, cgMedia.meleeHit);
    else
        DynEntCl_PlayImpactEffects(localClientNum, sourceEntityNum, (trace.surfaceFlags >> 20) & 31, hitPos,
                                   trace.normal.v);

    const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
    // Returning false counts this as no hit, so a melee swing goes on to its next trace.
    if (def->flags & DYNENT_DEF_NO_IMPACT)
        return false;
    float dir[3];
    UnitDir(start, end, dir);
    if (DynEnt_GetEntityProps(def->type)->usePhysics)
    {
        DynEntityClient* client = DynEnt_GetClientEntity(id, drawType);
        // A prop at rest has no body: the hit that gives it one pushes it too, or no single blow or shot
        // could ever move a prop that lies still.
        if (!client->physObjId)
            DynEntCl_CreatePhysObj(def, client, &DynEnt_GetClientPose(id, drawType)->pose);
        // Tested again because the creation above may not have produced a body.
        if (client->physObjId)
        {
            Phys_ObjBulletImpact(client->physObjId, hitPos, dir, BulletForce(),
                                 def->physPreset->bulletForceScale);
            if (isMelee)
                ++dynEnt_runCounts.meleePushes;
        }
    }
    // Damage comes after the push, since it may destroy the body and clear its id.
    if (damage)
        DynEntCl_Damage(localClientNum, id, drawType, hitPos, dir, damage);
    return true;
}

// Pushes a client entity that a trace has already hit: first its ragdoll, through the bone at the
// hit location, then its own physics body if it has one. No damage is applied here.
void DynEntCl_EntityImpactEvent(const trace_t* trace, int localClientNum, int sourceEntityNum,
                                const float* start, const float* hitPos, bool isMelee)
{
    COM_TRACE_CALL_ARGS("%d %d %d", localClientNum, sourceEntityNum, static_cast<int>(isMelee));
    if (trace->hitType != TRACE_HITTYPE_ENTITY ||
        !DynEntCl_EventNeedsProcessed(localClientNum, sourceEntityNum))
        return;
    const int hitEntNum = Trace_GetEntityHitId(trace);
    const centity_s* hit = CG_EntityByNumber(localClientNum, hitEntNum);
    if (!hit)
        return;
    float dir[3];
    UnitDir(start, hitPos, dir);
    const float bulletForce = BulletForce();
    if (hit->pose.isRagdoll)
    {
        unsigned int bone;
        MapHitLocationToRagdollBoneName(trace->partGroup, bone);
        // A body of 0 means the bone has none, and the ragdoll is then not pushed.
        if (const int body = Ragdoll_GetRBForBone(hitEntNum, bone))
        {
            // Ragdolls take three times the bullet force along the shot: a setting of 10 gives a
            // force of 30.
            const float force[3] = {3.0f * bulletForce * dir[0], 3.0f * bulletForce * dir[1],
                                    3.0f * bulletForce * dir[2]};
            Phys_ObjAddForce(body, hitPos, force);
        }
    }
    const int physObjId = hit->pose.physObjId;
    // Both 0 and -1 stand for no body. The return also skips the sound and effects, so they play
    // only for entities that have one.
    if (physObjId == 0 || physObjId == -1)
        return;
    if (isMelee)
        CG_PlaySoundAlias(localClientNum, CG_FX_SOUND_ENTITY, hitPos, cgMedia.meleeKnifeHitOther);
    else
        DynEntCl_PlayImpactEffects(localClientNum, sourceEntityNum, (trace->surfaceFlags >> 20) & 31, hitPos,
                                   trace->normal.v);
    const PhysPreset* preset = DObjGetPhysPreset(Com_GetClientDObj(hitEntNum, localClientNum));
    // An entity without a physics preset is pushed at the plain bullet force, scale 1.
    Phys_ObjBulletImpact(physObjId, hitPos, dir, bulletForce, preset ? preset->bulletForceScale : 1.0f);
}

unsigned int DynEntCl_GetClosestEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                                         const float* origin, uint16_t* hitEnts, bool isCylinder)
{
    // hitEnts must have room for DYNENT_MAX_AREA_ENTS ids, even when the explosion limit is lower,
    // because the query fills it before the list is cut.
    const unsigned int count =
        DynEntCl_AreaEntities(drawType, mins, maxs, DYNENT_IMPACT_CONTENTS, DYNENT_MAX_AREA_ENTS, hitEnts);
    const unsigned int maxEnts = ExplodeMaxEnts();
    // A list within the limit is returned in the query's own order, so callers must not expect the
    // nearest prop first.
    if (count <= maxEnts)
        return count;
    static DynEntSortStruct sorted[DYNENT_MAX_AREA_ENTS];
    for (unsigned int i = 0; i < count; ++i)
        sorted[i] = {DistSqr(drawType, hitEnts[i], origin, isCylinder), hitEnts[i]};
    // Equal distances have no defined order; the sort is the same on every machine all the same.
    std::sort(sorted, sorted + count, DynEntCl_CompareDynEntsForExplosion);
    // The nearest ids overwrite the front of the caller's list. Entries past the returned count
    // are leftovers, and a limit of 0 leaves none to use.
    for (unsigned int i = 0; i < maxEnts; ++i)
        hitEnts[i] = sorted[i].id;
    return maxEnts;
}

bool DynEntCl_CompareDynEntsForExplosion(const DynEntSortStruct& a, const DynEntSortStruct& b)
{
    // Must stay a strict comparison: std::sort requires that equal elements compare false both
    // ways.
    return a.distSq < b.distSq;
}

// Works out the blast's box and falloff once, then runs each draw type through ExplodeDrawType.
void DynEntCl_ExplosionEvent(int localClientNum, bool isCylinder, const float* origin, float innerRadius,
                             float outerRadius, const float* impulse, float inScale, int innerDamage,
                             int outerDamage)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %d %d", localClientNum, static_cast<int>(isCylinder),
                        static_cast<double>(innerRadius), static_cast<double>(outerRadius),
                        static_cast<double>(inScale), innerDamage, outerDamage);
    if (!DynEntCl_EventNeedsProcessed(localClientNum, DYNENT_EVENT_NO_SOURCE) || outerRadius == 0.0f)
        return;
    // Radii that are equal or reversed would divide by zero or flip the falloff. The 0 is then
    // never used, as a prop within the outer radius is also within the inner one.
    const float invRange = outerRadius > innerRadius ? 1.0f / (outerRadius - innerRadius) : 0.0f;
    // The box is wider than the radius: an outer radius of 100 reaches about 141 each way. The
    // exact distance test follows per prop.
    const float reach = SQRT_2 * outerRadius;
    float mins[3] = {origin[0] - reach, origin[1] - reach, origin[2] - reach};
    float maxs[3] = {origin[0] + reach, origin[1] + reach, origin[2] + reach};
    if (isCylinder)
    {
        // A cylinder has no top or bottom, so the box spans all heights and only the horizontal
        // distance counts.
        mins[2] = -FLT_MAX;
        maxs[2] = FLT_MAX;
    }
    // Each draw type is queried and cut by itself, so the limit on props holds per type, not for
    // the blast as a whole.
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
        ExplodeDrawType(localClientNum, static_cast<DynEntityDrawType>(drawType), isCylinder, origin, mins,
                        maxs, innerRadius, outerRadius, invRange, impulse, inScale, innerDamage, outerDamage);
}
