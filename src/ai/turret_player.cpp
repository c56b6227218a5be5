// A player on a turret: the mount test, mounting, the per-frame aim and body placement, and leaving; and
// the grid of turret animations (height rows by yaw columns) that places a player's or an actor's body.
#include "ai/ai_turret.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "anim/xanim_goal.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_link.h"
#include "game/g_local.h"
#include "game/g_misc.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "game_script/gscr_link.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"

#include <cmath>
#include <cstring>

namespace
{
// Mounting saves the player's stance and spot in the turret's TurretInfo and locks the view to the
// gun, and leaving reads both back. In between, the owner handle and the active fields of both
// entities tie player and turret together: the clamped view becomes gun angles, and the body is
// then moved to suit the gun's weapon tag. Body placement has two steps: one picks up to four
// neighbouring animations from the grid, the other passes their weights to a callback, so the same
// grid code works for whatever receives the weights.
constexpr float kRadToDeg = 57.2957763671875f;

// The view is taken relative to the turret and wrapped before it is clamped, so a view of 350 on a
// turret at 10 gives -20, not 340. Clamping the unwrapped value would throw the gun to the wrong
// end of its arc.
void ClampGunAngle(const TurretInfo* info, int axis, float view, float turretAngle, float* gun)
{
    float a = turret_AngleNormalize180(view - turretAngle);
    if (a < info->arcmin[axis])
        a = info->arcmin[axis];
    if (a > info->arcmax[axis])
        a = info->arcmax[axis];
    *gun = a;
}

void GunAnglesFromView(gentity_s* turret, const gentity_s* player)
{
    const TurretInfo* info = turret->pTurretInfo;
    const float* view = player->client->ps.viewangles;
    float* gun = turret->s.lerp.u.turret.gunAngles;
    ClampGunAngle(info, 0, view[0], turret->r.currentAngles[0], &gun[0]);
    ClampGunAngle(info, 1, view[1], turret->r.currentAngles[1], &gun[1]);
    gun[2] = 0.0f;
}

// Class names are script string ids, so comparing integers is enough. Deployed turrets differ in
// two ways here: their arc is fitted to the surroundings on mounting, and they can be freed on
// leaving.
bool IsDeployed(const gentity_s* turret)
{
    return turret->classname == scr_const.deployed_turret;
}

// A point radius from the turret's origin along the yaw, at the height.
void PointAtYaw(const gentity_s* turret, float radius, float yaw, float height, float* out)
{
    float forward[3];
    float right[3];
    YawVectors(yaw, forward, right);
    out[0] = turret->r.currentOrigin[0] + radius * forward[0];
    out[1] = turret->r.currentOrigin[1] + radius * forward[1];
    out[2] = height;
}

// Narrows one side of the arc: the body sweep towards it, then the floor probes back towards the centre.
float LimitArc(const gentity_s* player, const gentity_s* turret, float arc, const float* start, float radius,
               const float* bodyMins, const float* bodyMaxs, int mask)
{
    const float yaw = turret->r.currentAngles[1];
    float side[3];
    // The user stands behind the gun, hence the half turn added to the yaw. The arc then swings
    // the body round the turret at the given radius.
    PointAtYaw(turret, radius, 180.0f + yaw + arc, start[2], side);
    trace_t trace;
    G_TraceCapsule(&trace, start, bodyMins, bodyMaxs, side, player->s.number, mask, nullptr, 0);
    // A blocked sweep shortens the arc in proportion to the distance covered: an arc of 60 stopped
    // at fraction 0.5 becomes 30. The arc keeps its sign, so one routine serves both sides.
    if (trace.fraction < 1.0f)
        arc *= trace.fraction;
    const float probeMins[3] = {-0.25f, -0.25f, 0.0f};
    const float probeMaxs[3] = {0.25f, 0.25f, 8.0f};
    // The step points back to the centre whatever the side. An arc of 30 gives -10, so the floor
    // is probed at 30, 20 and 10 before the arc collapses to zero.
    const float step = -arc / 3.0f;
    while (arc != 0.0f)
    {
        float point[3];
        PointAtYaw(turret, radius, 180.0f + yaw + arc, start[2], point);
        const float below[3] = {point[0], point[1], point[2] - 8.0f};
        G_TraceCapsule(&trace, point, probeMins, probeMaxs, below, player->s.number, mask, nullptr, 0);
        if (trace.fraction < 1.0f)
            break; // the floor is there
        const float next = arc + step;
        // Reaching or crossing zero ends the search, whichever side it began on. Without this test
        // a rounding error in the three steps could miss exact zero and carry the probe over to
        // the other side.
        if ((step > 0.0f && next >= 0.0f) || (step < 0.0f && next <= 0.0f))
        {
            arc = 0.0f;
            break;
        }
        arc = next;
    }
    return arc;
}
} // namespace

// ---- the animation grid
// ------------------------------------------------------------------------------------

bool Turret_FindAnimBlend(const XAnim_s* anims, unsigned int base, float gunYaw, float yawInc, float wanted,
                          const char* noChildrenFormat, TurretAnimBlend* out)
{
    // Children of base are height rows and children of a row are yaw columns. Rows are visited
    // from the last child to the first until one reaches the wanted height, which relies on
    // heights rising in that order.
    const unsigned int rows = XAnimGetNumChildren(anims, base);
    if (!rows)
        Com_Error(ERR_DROP, noChildrenFormat, XAnimGetAnimDebugName(anims, base));
    *out = {};
    out->base = base;
    unsigned int i = 0;
    for (; i < rows; ++i)
    {
        const unsigned int row = XAnimGetChildAt(anims, base, rows - 1 - i);
        const unsigned int cols = XAnimGetNumChildren(anims, row);
        if (!cols)
            Com_Error(ERR_DROP, noChildrenFormat, XAnimGetAnimDebugName(anims, row));
        // The column position is measured from half the column count. With 5 columns, an increment
        // of 20 and a gun yaw of 10, it is 2.5 + 0.5 = 3, so column 3 is used alone; a yaw of 6
        // gives 2.8, column 2 blended 0.8 towards column 3.
        float f = static_cast<float>(cols) * 0.5f + (yawInc != 0.0f ? gunYaw / yawInc : 0.0f);
        const float last = static_cast<float>(cols - 1);
        // Clamping to the last column also protects the k + 1 lookup below: at the last column the
        // fraction is zero, so no neighbour is asked for.
        f = f < 0.0f ? 0.0f : (f > last ? last : f);
        const unsigned int k = static_cast<unsigned int>(f);
        f -= static_cast<float>(k);
        const unsigned int leaf1 = XAnimGetChildAt(anims, row, k);
        float rot[2];
        float trans[3];
        XAnimGetAbsDelta(anims, leaf1, rot, trans, 0.0f);
        unsigned int leaf2 = 0;
        if (f != 0.0f)
        {
            leaf2 = XAnimGetChildAt(anims, row, k + 1);
            float trans2[3];
            XAnimGetAbsDelta(anims, leaf2, rot, trans2, 0.0f);
            for (int a = 0; a < 3; ++a)
                trans[a] += f * (trans2[a] - trans[a]);
        }
        out->row = row;
        out->leaf1 = leaf1;
        out->leaf2 = leaf2;
        out->f = f;
        out->k = k;
        out->z = trans[2];
        if (trans[2] >= wanted)
            break;
        // The row is remembered as the lower neighbour for the next pass. The last row has no next
        // pass, so it is left out.
        if (i + 1 < rows)
        {
            out->prevRow = row;
            out->prevK = k;
            out->prevF = f;
            out->prevZ = trans[2];
        }
    }
    // On the first row, or when no row was high enough, there is no pair of rows to blend, and the
    // row examined last is used alone.
    out->edge = i == 0 || i == rows;
    out->first = i == 0;
    // Here prevZ is below wanted and z is at or above it, so the divisor is positive. With prevZ
    // 30, z 40 and wanted 34 the upper row gets 0.4 and the lower one the remaining 0.6.
    if (!out->edge)
        out->rowWeight = (wanted - out->prevZ) / (out->z - out->prevZ);
    return true;
}

// Leaves are weighted within their row and rows against each other, so each pair adds up to 1. The
// blend must come from Turret_FindAnimBlend with the same anims, because the lower row's leaves
// are looked up again from prevRow and prevK.
void Turret_ApplyAnimBlend(const XAnim_s* anims, const TurretAnimBlend& blend,
                           void (*setWeight)(void* ctx, unsigned int anim, float weight), void* ctx)
{
    setWeight(ctx, blend.leaf1, 1.0f - blend.f);
    if (blend.f != 0.0f)
        setWeight(ctx, blend.leaf2, blend.f);
    if (blend.edge)
    {
        setWeight(ctx, blend.row, 1.0f);
        return;
    }
    setWeight(ctx, blend.row, blend.rowWeight);
    setWeight(ctx, blend.prevRow, 1.0f - blend.rowWeight);
    setWeight(ctx, XAnimGetChildAt(anims, blend.prevRow, blend.prevK), 1.0f - blend.prevF);
    if (blend.prevF != 0.0f)
        setWeight(ctx, XAnimGetChildAt(anims, blend.prevRow, blend.prevK + 1), blend.prevF);
}

float Turret_TagYaw(const DObjAnimMat* tag)
{
    float axis[3][3];
    UnitQuatToAxis(tag->quat, axis);
    return vectosignedyaw(axis[0]);
}

// ---- the player
// --------------------------------------------------------------------------------------------

bool turret_behind(gentity_s* turret, gentity_s* player)
{
    const TurretInfo* info = turret->pTurretInfo;
    // Half the arc's width and its middle describe the mount zone. With arcmin -30 and arcmax 90,
    // half is 60 and the centre lies 30 degrees from the turret's yaw.
    const float half = (fabsf(info->arcmax[1]) + fabsf(info->arcmin[1])) * 0.5f;
    const float centre = turret_AngleNormalize180(turret->r.currentAngles[1] + info->arcmin[1] + half);
    float forward[3];
    float right[3];
    YawVectors(centre, forward, right);
    forward[2] = 0.0f;
    // The vector runs from player to turret, so it agrees with the gun's forward direction when
    // the player stands behind it. Height is dropped, which makes this a test of yaw alone.
    const float d[3] = {turret->r.currentOrigin[0] - player->r.currentOrigin[0],
                        turret->r.currentOrigin[1] - player->r.currentOrigin[1], 0.0f};
    float dir[3];
    Vec3NormalizeTo(d, dir);
    float cosine = forward[0] * dir[0] + forward[1] * dir[1];
    // Rounding can push the dot product of two unit vectors slightly past 1, where acosf would
    // return NaN and the comparison would fail.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return acosf(cosine) * kRadToDeg <= half;
}

// The info test must stay first, since turret_behind reads the turret info without checking it.
// The player must have a client, hold no live grenade timer and stand on something.
bool G_IsTurretUsable(gentity_s* turret, gentity_s* player)
{
    const TurretInfo* info = turret->pTurretInfo;
    return info && (info->flags & TURRET_FLAG_USABLE) && !turret->active && turret_behind(turret, player) &&
           !player->client->ps.grenadeTimeLeft && player->client->ps.groundEntityNum != ENTITYNUM_NONE;
}

void turret_use(gentity_s* turret, gentity_s* player, gentity_s* activator)
{
    (void)activator;
    if (turret->active)
        return;
    TurretInfo* info = turret->pTurretInfo;
    playerState_s& ps = player->client->ps;
    player->active = 1;
    turret->active = 1;
    turret->r.ownerNum.setEnt(player);
    ps.viewlocked = PLAYERVIEWLOCK_FULL;
    ps.viewlocked_entNum = turret->s.number;
    info->flags |= TURRET_FLAG_JUST_MOUNTED;
    // The yaw limits start again from their initial values at each mount, and the view clamp below
    // is computed from them.
    info->arcmin[1] = info->initialYawmin;
    info->arcmax[1] = info->initialYawmax;

    float forward[3];
    AngleVectors(player->r.currentAngles, forward, nullptr, nullptr);
    // The spot for getting off is one unit behind where the player stood, taken before any linking
    // or placement moves the body.
    for (int i = 0; i < 3; ++i)
        info->userOrigin[i] = player->r.currentOrigin[i] - forward[i];

    // The stance is stored as 2, 1 or 0 for the event sent on leaving; -1 is kept for nothing to
    // restore.
    info->prevStance = (ps.pm_flags & 0x1) ? 2 : ((ps.pm_flags & 0x2) ? 1 : 0);
    if (info->stance == WEAPSTANCE_PRONE)
        ps.eFlags = (ps.eFlags | EF_TURRET_PRONE) & ~EF_TURRET_DUCK;
    else if (info->stance == WEAPSTANCE_DUCK)
        ps.eFlags = (ps.eFlags | EF_TURRET_DUCK) & ~EF_TURRET_PRONE;
    else
        ps.eFlags |= EF_TURRET_ACTIVE;

    GunAnglesFromView(turret, player);
    for (int axis = 0; axis < 2; ++axis)
    {
        // The clamp is stored as a middle and a half width. With arcmin -30 and arcmax 90 the
        // range is 60, and the base is the turret's angle plus 90 - 60 = 30.
        ps.viewAngleClampRange[axis] = (info->arcmax[axis] - info->arcmin[axis]) * 0.5f;
        ps.viewAngleClampBase[axis] = AngleNormalize360(turret->r.currentAngles[axis] + info->arcmax[axis] -
                                                        ps.viewAngleClampRange[axis]);
    }
    // Narrowing has to follow the clamp setup, which it adjusts, and precede the link, which takes
    // its limits from the clamp range.
    if (IsDeployed(turret))
        turret_find_max_angles(player, turret);
    if (turret->tagInfo)
        PlayerLinkToInternal(player, turret->tagInfo->parent, turret->tagInfo->name, 1.0f,
                             -ps.viewAngleClampRange[0], ps.viewAngleClampRange[0],
                             -ps.viewAngleClampRange[1], ps.viewAngleClampRange[1]);
    Scr_Notify(turret, scr_const.turretownerchange, 0);
}

void turret_find_max_angles(gentity_s* player, gentity_s* turret)
{
    const TurretInfo* info = turret->pTurretInfo;
    playerState_s& ps = player->client->ps;
    float minArc = info->arcmin[1];
    float maxArc = info->arcmax[1];
    // The swept body is 5 units wider on each horizontal side than the player, which leaves
    // clearance at the ends of the arc.
    float bodyMins[3] = {player->r.mins[0] - 5.0f, player->r.mins[1] - 5.0f, player->r.mins[2]};
    float bodyMaxs[3] = {player->r.maxs[0] + 5.0f, player->r.maxs[1] + 5.0f, player->r.maxs[2]};
    const float d[3] = {player->r.currentOrigin[0] - turret->r.currentOrigin[0],
                        player->r.currentOrigin[1] - turret->r.currentOrigin[1], 0.0f};
    float dir[3];
    const float radius = Vec3NormalizeTo(d, dir) + 24.0f;
    const float start[3] = {turret->r.currentOrigin[0] + radius * dir[0],
                            turret->r.currentOrigin[1] + radius * dir[1], player->r.currentOrigin[2] + 4.0f};
    const int mask = player->clipmask & ~(0x02000000 | 0x8000 | 0x4000);
    const float newMin = LimitArc(player, turret, minArc, start, radius, bodyMins, bodyMaxs, mask);
    const float newMax = LimitArc(player, turret, maxArc, start, radius, bodyMins, bodyMaxs, mask);
    // With neither side narrowed, the clamp set by turret_use stands as it is.
    if (newMin == minArc && newMax == maxArc)
        return;
    // The half width follows from the narrowed ends: -60 and 30 give 45.
    ps.viewAngleClampRange[1] = turret_AngleNormalize180(newMax - newMin) * 0.5f;
    ps.viewAngleClampBase[1] += (newMax + newMin) * 0.5f;
}

void turret_think_client(gentity_s* turret)
{
    gentity_s* user = turret->r.ownerNum.ent();
    if (!user)
        return; // the player's end of frame only calls this while the player holds the turret
    // The player keeps the gun only while alive and with active still at 1; any other value of
    // active is a request to get off.
    if (user->active == 1 && user->health > 0)
    {
        turret_track(turret, user);
        turret_UpdateSound(turret);
        return;
    }
    // A deployed turret is not released here: the player's weapon state is changed and the owner
    // handle stays set.
    if (IsDeployed(turret))
    {
        user->client->ps.weaponstate = WEAPON_DEPLOYED;
        user->client->ps.eFlags &= ~EF_TURRET_ACTIVE;
    }
    else
        G_ClientStopUsingTurret(turret);
}

void turret_clientaim(gentity_s* turret, gentity_s* player)
{
    TurretInfo* info = turret->pTurretInfo;
    playerState_s& ps = player->client->ps;
    const WeaponDef* weapDef = BG_GetWeaponDef(turret->s.weapon);
    // The jitter lock survives only while fireTime is within 200 of the weapon's full fire time.
    // With iFireTime 500 it holds from 500 down to 300, after which the full lock returns.
    if (!(ps.viewlocked == PLAYERVIEWLOCK_WEAPONJITTER && info->fireTime > 0 &&
          info->fireTime >= weapDef->iFireTime - 200))
        ps.viewlocked = PLAYERVIEWLOCK_FULL;
    ps.viewlocked_entNum = turret->s.number;
    GunAnglesFromView(turret, player);
    // Heat is packed into one byte with 100 mapped to 128, so a heat of 50 is sent as 64. The
    // clamp keeps larger values from wrapping in the cast.
    const float heat = info->heatVal / 100.0f * 128.0f;
    turret->s.lerp.u.turret.heatVal =
        static_cast<uint8_t>(heat < 0.0f ? 0.0f : (heat > 255.0f ? 255.0f : heat));
    turret->s.lerp.u.turret.overheating = info->overheating;
    // The flag is cleared as the bit is flipped, so the bit changes once per mount and not on each
    // aim.
    if (info->flags & TURRET_FLAG_JUST_MOUNTED)
    {
        info->flags &= ~TURRET_FLAG_JUST_MOUNTED;
        turret->s.lerp.eFlags ^= 0x2;
    }
}

namespace
{
struct PlayerWeights
{
    DObj_s* obj;
};

void SetPlayerWeight(void* ctx, unsigned int anim, float weight)
{
    XAnimSetGoalWeight(static_cast<PlayerWeights*>(ctx)->obj, anim, weight, 0.0f, 1.0f, 0, 0, false);
}
} // namespace

void G_PlayerTurretPositionAndBlend(gentity_s* player, gentity_s* turret)
{
    gclient_s* client = player->client;
    const lerpFrame_t& legs = level_bgs.clientinfo[player->s.number].legs;
    // The toggle bit is not part of the animation index and must be removed before the index is
    // used in the tree.
    const unsigned int base = static_cast<unsigned int>(legs.animationNumber) & ~ANIM_TOGGLEBIT;
    if (!base || !legs.animation || !(legs.animation->flags & 0x4))
        return;
    const DObjAnimMat* tag = G_DObjGetLocalTagMatrix(turret, scr_const.tag_weapon);
    if (!tag)
    {
        Com_Printf(17, "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n");
        return;
    }
    const float tagTrans[3] = {tag->trans[0], tag->trans[1], tag->trans[2]};
    const float gunYaw = Turret_TagYaw(tag);
    DObj_s* obj = Com_GetServerDObj(player->s.number);
    if (!obj)
        return;
    float turretAxis[4][3];
    AnglesToAxis(turret->r.currentAngles, turretAxis);
    for (int i = 0; i < 3; ++i)
        turretAxis[3][i] = turret->r.currentOrigin[i];
    const float rel[3] = {client->ps.origin[0] - turretAxis[3][0], client->ps.origin[1] - turretAxis[3][1],
                          client->ps.origin[2] - turretAxis[3][2]};
    // The offset from the turret is projected on the turret's up axis, so the height is right for
    // a tilted turret too. Subtracting the tag's height puts it in the terms of the grid's row
    // heights.
    const float height = rel[0] * turretAxis[2][0] + rel[1] * turretAxis[2][1] + rel[2] * turretAxis[2][2];
    const float wanted = height - tagTrans[2];

    const XAnim_s* anims = level_bgs.animScriptData.animTree.anims;
    const WeaponDef* weapDef = BG_GetWeaponDef(turret->s.weapon);
    TurretAnimBlend blend;
    Turret_FindAnimBlend(anims, base, gunYaw, weapDef->fAnimHorRotateInc, wanted,
                         "\x15Player anim '%s' has no children", &blend);
    // Old weights under base are cleared first, or leaves chosen for an earlier gun angle would go
    // on pulling at the body.
    XAnimClearTreeGoalWeightsStrict(G_GetClientAnimTree(player->s.number), base, 0.2f);
    PlayerWeights weights{obj};
    Turret_ApplyAnimBlend(anims, blend, SetPlayerWeight, &weights);

    float rot[2];
    float trans[3];
    // The blended offset depends on the weights just set, so this call cannot move above them.
    XAnimCalcAbsDelta(obj, base, rot, trans);
    float turned[3];
    float s = sinf(gunYaw * DEG2RAD_F);
    float c = cosf(gunYaw * DEG2RAD_F);
    // The animation's offset is turned by the gun's yaw and added to the tag position, which keeps
    // the body at the grips as the gun swings. The height comes from the player, not the
    // animation.
    turned[0] = trans[0] * c - trans[1] * s;
    turned[1] = trans[0] * s + trans[1] * c;
    float local[4][3];
    YawToAxis(gunYaw + RotationToYaw(rot), local);
    local[3][0] = turned[0] + tagTrans[0];
    local[3][1] = turned[1] + tagTrans[1];
    local[3][2] = height;
    float world[4][3];
    MatrixMultiply43(local, turretAxis, world);

    for (int i = 0; i < 3; ++i)
        client->ps.origin[i] = world[3][i];
    // The floor is sought from eye level down to 60 units below the origin. With the origin at 100
    // and a view height of 60 the line runs from 160 to 40, and a hit at 0.55 puts the feet at 94.
    // A miss or a start in solid leaves the height alone.
    const float top[3] = {client->ps.origin[0], client->ps.origin[1],
                          client->ps.origin[2] + client->ps.viewHeightCurrent};
    const float bottom[3] = {client->ps.origin[0], client->ps.origin[1], client->ps.origin[2] - 60.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    trace_t trace;
    G_TraceCapsule(&trace, top, zero, zero, bottom, player->s.number, 0x0281C011, nullptr, 0);
    if (trace.fraction < 1.0f && !trace.allsolid && !trace.startsolid)
        client->ps.origin[2] = top[2] + trace.fraction * (bottom[2] - top[2]);

    // The player state is final only now, so the entity state, current origin and angles are
    // copied from it before the entity is linked again at its new place.
    BG_PlayerStateToEntityState(&client->ps, &player->s, 1, 1);
    for (int i = 0; i < 3; ++i)
        player->r.currentOrigin[i] = client->ps.origin[i];
    AxisToAngles(world, player->r.currentAngles);
    SV_LinkEntity(player);
}

// A deployed turret is freed by this call, so the caller must not use the pointer afterwards.
void G_ClientStopUsingTurret(gentity_s* turret)
{
    Turret_ClientStopUsing(turret, true);
}

void Turret_ClientStopUsing(gentity_s* turret, bool freeDeployed)
{
    TurretInfo* info = turret->pTurretInfo;
    gentity_s* user = turret->r.ownerNum.ent();
    info->fireSndDelay = 0;
    turret->s.loopSound.soundAlias = 0;
    // A turret without an owner skips the player's part but is still deactivated and announced, so
    // the call works on an empty gun.
    if (user)
    {
        if (info->prevStance != -1)
        {
            const int event = info->prevStance == 2   ? EV_STANCE_FORCE_PRONE
                              : info->prevStance == 1 ? EV_STANCE_FORCE_CROUCH
                                                      : EV_STANCE_FORCE_STAND;
            G_AddEvent(user, event, 0);
            info->prevStance = -1;
        }
        // The link is undone before the teleport, and only if the player hangs on the same parent
        // as the turret; a link to anything else is kept.
        if (turret->tagInfo && user->tagInfo && user->tagInfo->parent == turret->tagInfo->parent)
            G_EntUnlink(user);
        TeleportPlayer(user, info->userOrigin, user->r.currentAngles);
        playerState_s& ps = user->client->ps;
        ps.eFlags &= ~EF_TURRET_ACTIVE;
        ps.viewlocked = PLAYERVIEWLOCK_NONE;
        ps.viewlocked_entNum = ENTITYNUM_NONE;
        user->active = 0;
    }
    G_DeactivateTurret(turret);
    turret->r.ownerNum.setEnt(nullptr);
    info->flags &= ~TURRET_FLAG_JUST_MOUNTED;
    // Scripts are notified while the turret still exists; freeing it comes last.
    Scr_Notify(turret, scr_const.turretownerchange, 0);
    if (freeDeployed && IsDeployed(turret))
        G_FreeEntity(turret);
}

// The class name decides later behaviour through IsDeployed, so passing the deployed_turret id
// selects arc fitting on mounting and freeing on leaving.
gentity_s* SpawnTurretInternal(unsigned int classname, float* origin, const char* weaponinfo)
{
    gentity_s* ent = G_Spawn();
    ent->classname = static_cast<uint16_t>(classname);
    G_SetOrigin(ent, origin);
    G_SpawnTurret(ent, weaponinfo);
    return ent;
}
