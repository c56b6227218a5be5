// Player entities drawn in third person: their animation, their seat on a turret or in a vehicle, the
// world weapon hidden when its model is buried in solid geometry, head icons; the animated object kept in
// step with snapshots; the pre-controllers of players and mounted guns.
#include "cgame/cg_players.h"

#include "ai/ai_turret.h"
#include "aim_assist/aim_target.h"
#include "anim/dobj.h"
#include "anim/xanim_delta.h"
#include "anim/xanim_goal.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_body.h"
#include "bgame/bg_lerp.h"
#include "bgame/bg_vehicle_anim.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_main.h"
#include "cgame/cg_players_services.h"
#include "cgame/cg_pmove.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_view.h"
#include "cgame/cg_water_trail.h"
#include "client/cl_parse.h"
#include "collision/cm_types.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game_physics/phys_pose.h"
#include "game_script/scr_const.h"
#include "ik/ik.h"
#include "render/r_cgame.h"
#include "render/render.h"

#include <cmath>

namespace
{
constexpr int EF_NODRAW = 0x20;
// Both no-draw bits stop CG_Player before it does any work, but this one also makes
// CG_ResetPlayerEntity leave the animation state alone.
constexpr int EF_NODRAW_NO_RESET = 0x400000;
constexpr int EF_VEHICLE_RIDE = 0x4000;
// With this bit the pose comes from a bone of the vehicle; EF_VEHICLE_RIDE by contrast governs the
// weights of the seat animation. The two are tested separately, so one entity may carry both.
constexpr int EF_VEHICLE_SEAT_BONE = 0x10000;
constexpr int CONTENTS_TURRET_GROUND = 0x281C011;
constexpr int CONTENTS_WEAPON_VIS = 0x1001;
// Head icon numbers 1 to 15 are added to this base, so the names are read from config strings 2843
// to 2857.
constexpr int CS_HEAD_ICONS = 2842;

// A dvar pointer may still be null, in which case the caller's fallback stands in for the value.
float PlayerDvarValue(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

bool DvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

// Wraps an angle in degrees into the range from -180 up to but not including 180. For 270: 0.75 -
// floor(1.25) = -0.25, giving -90. For 180: 0.5 - floor(1.0) = -0.5, giving -180.
float AngleCentered(float d)
{
    return 360.0f * (d * (1.0f / 360.0f) - floorf(d * (1.0f / 360.0f) + 0.5f));
}

// The client record inside this local client's cg_s, or null when clientNum is out of range. It is
// the live record, so writes to it last beyond the frame; infoValid is left for the caller to
// test.
clientInfo_t* ClientInfo(int localClientNum, const centity_s* cent)
{
    const int clientNum = cent->nextState.clientNum;
    if (clientNum < 0 || clientNum >= MAX_ANIM_CLIENTINFO)
        return nullptr;
    return &cgArray[localClientNum].bgs.clientinfo[clientNum];
}

// The legs frame plays a seat animation: a blend node whose children this code weights.
bool LegsOnSeat(const clientInfo_t* ci)
{
    return ci->legs.animationNumber && ci->legs.animation && (ci->legs.animation->flags & ANIMFL_TURRETANIM);
}

// The toggle bit is not part of the index, so it is stripped before the number is used as a node
// of the animation tree.
unsigned int SeatNode(const clientInfo_t* ci)
{
    return static_cast<unsigned int>(ci->legs.animationNumber) & ~static_cast<unsigned int>(ANIM_TOGGLEBIT);
}

void SetWeight(DObj_s* obj, unsigned int anim, float weight)
{
    XAnimSetGoalWeight(obj, anim, weight, 0.0f, 1.0f, 0, 0, false);
}

// Burning sets in over cg_actorBurnTransitionTime seconds; the flag clears once it has.
float BurnFraction(centity_s* cent, int time)
{
    // A start time of zero means the entity is not burning.
    if (!cent->pose.startBurnTime)
        return 0.0f;
    // The dvar is in seconds and the times in milliseconds: started at 5000, now 5500, with a
    // transition of 1 second, gives 500 / 1000 = 0.5.
    float f = static_cast<float>(time - cent->pose.startBurnTime) /
              (1000.0f * PlayerDvarValue(cg_actorBurnTransitionTime, 1.0f));
    // A start time later than the current time would give a negative fraction, so it is held at
    // zero.
    f = f < 0.0f ? 0.0f : f;
    if (f >= 1.0f)
    {
        f = 1.0f;
        // startBurnTime is kept when the flag clears, so later calls still return 1 and the body
        // stays fully burnt.
        cent->isBurning = 0;
    }
    return f;
}

// Adapter with an untyped object pointer, so that Turret_ApplyAnimBlend can set weights through a
// callback. The pointer must be a DObj_s, as the cast is unchecked.
void SetSeatWeight(void* obj, unsigned int anim, float weight)
{
    SetWeight(static_cast<DObj_s*>(obj), anim, weight);
}

// The gun's axis as the turret's own yaw sees it.
float SignedYaw(const float* forward)
{
    return vectosignedyaw(forward);
}
} // namespace

// ---- pre-controllers ---------------------------------------------------------------------------------

void CG_Player_PreControllers(int localClientNum, centity_s* cent)
{
    // Written ahead of the early return, so the pose has its type even when there are no
    // controllers.
    cent->pose.eType = static_cast<uint8_t>(cent->nextState.eType);
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    if (!ci || !ci->infoValid)
    {
        // Clears the pointer left by an earlier call, so the pose does not go on using controllers
        // of a client whose info is no longer valid.
        cent->pose.player.control = nullptr;
        return;
    }
    BG_Player_DoControllersSetup(&cent->nextState, ci, cgArray[localClientNum].frametime);
    if (DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum))
    {
        // Bones are looked up again on each call, since the object under this entity number can
        // change. Without an object the tags keep their previous values.
        for (int i = 0; i < NUM_ANIM_CONTROLLERS; ++i)
        {
            unsigned char bone = 254;
            const unsigned int name = SL_FindString(controller_names[i], SCRIPTINSTANCE_SERVER);
            // 255 marks a controller without a bone, either because its name is not a known string
            // or because the model lacks that bone.
            if (!name || !DObjGetBoneIndex(obj, name, &bone))
                bone = 255;
            cent->pose.player.tag[i] = bone;
        }
    }
    // The pose borrows the client record's controllers rather than copying them, so the record
    // must outlive this use of the pose.
    cent->pose.player.control = &ci->control;
}

void CG_mg42_PreControllers(int localClientNum, centity_s* cent)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    const playerState_s& ps = cgameGlob.predictedPlayerState;
    CEntTurretInfo& turret = cent->pose.turret;
    // Both conditions matter: the flag says the player is on some turret, the view-locked entity
    // says it is this one.
    turret.playerUsing = (ps.eFlags & EF_TURRET_ACTIVE) && ps.viewlocked_entNum == cent->nextState.number;
    if (turret.playerUsing)
    {
        // The local gunner's gun follows the predicted view, so it does not lag behind by the
        // snapshot interpolation used for other guns below.
        turret.viewAngles = ps.viewangles;
        cent->pose.cullIn = 0;
    }
    else
    {
        const float* current = cent->currentState.u.turret.gunAngles;
        const float* next = cent->nextState.lerp.u.turret.gunAngles;
        const float frac = cgameGlob.frameInterpolation;
        // Angles are blended by LerpAngle rather than linearly, so a gun crossing the 360 degree
        // wrap turns the short way round.
        turret.angles.pitch = LerpAngle(current[0], next[0], frac);
        turret.angles.yaw = LerpAngle(current[1], next[1], frac);
        turret.angles.barrelPitch = LerpAngle(current[2], next[2], frac);
    }
    // Zeroed first, so that no bone index from a previous object remains when there is no object
    // now.
    turret.tag_aim = 0;
    turret.tag_aim_animated = 0;
    turret.tag_flash = 0;
    if (DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum))
    {
        DObjGetBoneIndex(obj, scr_const.tag_aim, &turret.tag_aim);
        DObjGetBoneIndex(obj, scr_const.tag_aim_animated, &turret.tag_aim_animated);
        DObjGetBoneIndex(obj, scr_const.tag_flash, &turret.tag_flash);
    }
}

// ---- seats -------------------------------------------------------------------------------------------

bool CG_Player_ApplyVehicleAnimOffsets(int localClientNum, const entityState_s* es, centity_s* cent,
                                       clientInfo_t* ci)
{
    // Not being seated on a bone counts as success with the pose untouched. False is kept for a
    // seat that cannot be resolved, and CG_Player then skips drawing the player.
    if (!(es->lerp.eFlags & EF_VEHICLE_SEAT_BONE))
        return true;
    centity_s* vehicle = CG_EntityByNumber(localClientNum, es->otherEntityNum);
    if (!vehicle || !vehicle->nextValid)
        return false;
    DObj_s* vehicleObj = Com_GetClientDObj(es->otherEntityNum, localClientNum);
    // The networked index is one higher than the bone: 1 means bone 0, and 0 becomes -1 and is
    // rejected below.
    const int bone = es->lerp.u.player.vehicleAnimBoneIndex - 1;
    if (!vehicleObj || bone < 0 || bone >= DObjNumBones(vehicleObj))
        return false;
    float axis[3][3];
    float origin[3];
    if (!CG_DObjGetWorldBoneMatrix(&vehicle->pose, vehicleObj, bone, axis, origin))
        return false;
    // The bone's place is written into the pose first because VehAnim_UpdatePosRot is handed those
    // same arrays.
    for (int i = 0; i < 3; ++i)
        cent->pose.origin[i] = origin[i];
    AxisToAngles(axis, cent->pose.angles);
    VehAnim_UpdatePosRot(localClientNum, es, ci, 0, cent->pose.origin, cent->pose.angles);
    return true;
}

void CG_PlayerVehiclePositionAndBlend(int localClientNum, centity_s* cent)
{
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    if (!ci || !ci->infoValid || !LegsOnSeat(ci) || !ci->pXAnimTree)
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    const XAnim_s* anims = XAnimGetAnims(ci->pXAnimTree);
    const unsigned int node = SeatNode(ci);
    // Weights from the previous seat animation are cleared first, otherwise they would blend with
    // the child chosen below.
    XAnimClearTreeGoalWeightsStrict(ci->pXAnimTree, node, 0.0f);
    if (!XAnimGetNumChildren(anims, node))
        return;
    // A ridden vehicle has no aim grid: the first child gets full weight and, if it is itself a
    // blend node, so does its first child.
    const unsigned int child = XAnimGetChildAt(anims, node, 0);
    SetWeight(obj, child, 1.0f);
    if (XAnimGetNumChildren(anims, child))
        SetWeight(obj, XAnimGetChildAt(anims, child, 0), 1.0f);
}

void CG_PlayerTurretPositionAndBlend(int localClientNum, centity_s* cent)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    const entityState_s& es = cent->nextState;
    // Entity 0 is rejected along with numbers beyond the world entity, so a zero otherEntityNum
    // means no turret.
    if (es.otherEntityNum < 1 || es.otherEntityNum > CG_ENTNUM_WORLD)
        return;
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    if (!ci || !ci->infoValid || !LegsOnSeat(ci) || !ci->pXAnimTree)
        return;
    centity_s* turret = CG_EntityByNumber(localClientNum, es.otherEntityNum);
    if (!turret->nextValid)
        return;
    DObj_s* turretObj = Com_GetClientDObj(es.otherEntityNum, localClientNum);
    DObj_s* playerObj = Com_GetClientDObj(es.number, localClientNum);
    if (!turretObj || !playerObj)
        return;
    float gunAxis[3][3];
    float gunOrigin[3];
    // The gun's tag is the anchor for the whole placement. Without it the pose stays as the caller
    // left it.
    if (!CG_DObjGetWorldTagMatrix(&turret->pose, turretObj, scr_const.tag_weapon, gunAxis, gunOrigin))
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP,
                   "WARNING: aborting player positioning on turret since 'tag_weapon' does not exist\n");
        return;
    }
    // With no time elapsed, neither the weights nor the pose are changed.
    if (!cgameGlob.frametime)
        return;

    const WeaponDef* weapDef = BG_GetWeaponDef(turret->nextState.weapon);
    // Without a weapon definition the yaw increment passed to the blend search is zero.
    const float yawInc = weapDef ? weapDef->fAnimHorRotateInc : 0.0f;
    const float gunYaw = SignedYaw(gunAxis[0]);
    // Gun yaw relative to the turret's base, centered so that it has a sign: gun at 170 and base
    // at -170 differ by 340, which becomes -20.
    const float relYaw = AngleCentered(gunYaw - turret->pose.angles[1]);
    float turretAxis[3][3];
    AnglesToAxis(turret->pose.angles, turretAxis);
    float offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = cent->pose.origin[i] - turret->pose.origin[i];
    // The player's offset from the turret, projected on the turret's up axis. It must be taken
    // before the pose origin is overwritten below, because it also supplies the final height.
    const float up =
        offset[0] * turretAxis[2][0] + offset[1] * turretAxis[2][1] + offset[2] * turretAxis[2][2];
    // Seat height relative to the gun tag: a player 10 above the turret's origin with the tag 40
    // above it gives -30.
    const float target = up - (gunOrigin[2] - turret->pose.origin[2]);

    // The same grid as the server's gunner: rows by height from the last child, columns by yaw.
    const XAnim_s* anims = XAnimGetAnims(ci->pXAnimTree);
    const unsigned int node = SeatNode(ci);
    TurretAnimBlend blend;
    Turret_FindAnimBlend(anims, node, relYaw, yawInc, target, "\x15Player anim '%s' has no children", &blend);
    // The order is find, clear, apply: clearing after the blend is applied would wipe the weights
    // just set.
    XAnimClearTreeGoalWeightsStrict(ci->pXAnimTree, node, 0.0f);
    Turret_ApplyAnimBlend(anims, blend, SetSeatWeight, playerObj);

    float rot[2];
    float trans[3];
    // The animation's own offset depends on the blended weights, so this has to follow
    // Turret_ApplyAnimBlend. The offset is then turned by the gun's yaw into world directions.
    XAnimCalcAbsDelta(playerObj, node, rot, trans);
    VectorAngleMultiply(trans, gunYaw);
    float* origin = cent->pose.origin;
    // Sideways position comes from the gun tag plus the animation's offset, while height comes
    // from the turret's origin plus the earlier projection; trans[2] goes unused.
    origin[0] = gunOrigin[0] + trans[0];
    origin[1] = gunOrigin[1] + trans[1];
    origin[2] = turret->pose.origin[2] + up;
    cent->pose.angles[0] = 0.0f;
    // The player faces along the gun, corrected by the animation's turn. Pitch and roll are zero,
    // which keeps the body upright even on a tilted turret.
    cent->pose.angles[1] = gunYaw + RotationToYaw(rot);
    cent->pose.angles[2] = 0.0f;

    // Down to the ground beneath the seat.
    const float start[3] = {origin[0], origin[1], turret->pose.origin[2]};
    // Zero bounds make the capsule trace a line, running from the turret's height to the seat's at
    // the player's position.
    const float zero[3] = {};
    trace_t trace{};
    CG_TraceCapsule(&trace, start, zero, zero, origin, es.number, CONTENTS_TURRET_GROUND, nullptr, 0);
    // A hit replaces the height: start 100, seat 60 and fraction 0.5 give 80. A trace that began
    // in solid is ignored, since its fraction does not mark a surface to stand on.
    if (trace.fraction < 1.0f && !trace.allsolid && !trace.startsolid)
        origin[2] = start[2] + trace.fraction * (origin[2] - start[2]);
}

// ---- the weapon's visibility ---------------------------------------------------------------------------

void CG_CalcWeaponVisTrace(const XModel* model, const float* origin, const float* forward, float* start,
                           float* end, float* length)
{
    *length = model->maxs[0] - model->mins[0];
    // Distance along the barrel axis from the attach bone to the model's rear, less the base
    // pose's own shift. With mins -10, maxs 30 and a shift of 2, the line runs from -12 to 28.
    const float back = model->mins[0] - (model->baseMat ? model->baseMat[0].trans[0] : 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        start[i] = origin[i] + back * forward[i];
        end[i] = start[i] + *length * forward[i];
    }
}

bool CG_IsWeaponVisible(int localClientNum, centity_s* cent, const XModel* model, const float* origin,
                        const float* forward)
{
    float start[3];
    float end[3];
    float length;
    CG_CalcWeaponVisTrace(model, origin, forward, start, end, &length);
    const float zero[3] = {};
    trace_t along{};
    CG_TraceCapsule(&along, start, zero, zero, end, cent->nextState.number, CONTENTS_WEAPON_VIS, nullptr, 0);
    // Up to 3 units inside solid are tolerated. A 40 unit weapon stopped at fraction 0.95 has 2
    // units buried and stays visible; at 0.9 it has 4 and goes on to the eye test.
    if (length * (1.0f - along.fraction) <= 3.0f)
        return true;
    // A deeply buried weapon is still drawn if the view has a clear line to its rear end, so it is
    // hidden only when both tests fail.
    trace_t fromEye{};
    CG_TraceCapsule(&fromEye, cgArray[localClientNum].refdef.vieworg, zero, zero, start,
                    cent->nextState.number, CONTENTS_WEAPON_VIS, nullptr, 0);
    return fromEye.fraction == 1.0f;
}

void CG_UpdateWeaponVisibility(int localClientNum, centity_s* cent)
{
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    if (!ci || !ci->iDObjWeapon)
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(ci->iDObjWeapon));
    if (!weapDef)
        return;
    const XModel* model = weapDef->worldModel[ci->weaponModel & 15];
    // The toggle bit is removed so that the same melee animation is recognised on either setting
    // of the bit.
    const bool knife = weapDef->worldKnifeModel &&
                       BG_IsKnifeMeleeAnim(ci, cent->nextState.un2.anim.torsoAnim & ~ANIM_TOGGLEBIT);
    // The object is marked dirty on a change of state, not on each frame the knife is out.
    if (knife != ci->usingKnife)
    {
        ci->usingKnife = knife;
        ci->dobjDirty = 1;
    }
    // Tested after the knife, so the knife state stays current even for a weapon without a world
    // model.
    if (!model)
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    unsigned char bone = 254;
    if (!DObjGetBoneIndex(obj, CG_GetWeaponAttachBone(ci, weapDef->weapType), &bone))
        return;
    float axis[3][3];
    float origin[3];
    if (!CG_DObjGetWorldBoneMatrix(&cent->pose, obj, bone, axis, origin))
        return;
    // The bone's first axis is the weapon's forward direction. The early returns above keep the
    // last hideWeapon value.
    const bool hide = !CG_IsWeaponVisible(localClientNum, cent, model, origin, axis[0]);
    if (hide != ci->hideWeapon)
    {
        ci->hideWeapon = hide;
        ci->dobjDirty = 1;
    }
}

// ---- drawing -------------------------------------------------------------------------------------------

void CG_Player(int localClientNum, centity_s* cent)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    entityState_s* es = &cent->nextState;
    if (es->lerp.eFlags & (EF_NODRAW | EF_NODRAW_NO_RESET))
        return;
    if (Dvar_GetBool("phys_userRigidBodies"))
    {
        // The body is created on the first draw with the dvar on and kept in the pose; later draws
        // just move it.
        if (!cent->pose.physUserBody)
            cent->pose.physUserBody = Phys_CreateUserBody(cent->pose.origin, es->number);
        Phys_SetUserBody(cent->pose.physUserBody, cent->pose.origin);
    }
    DObj_s* obj = Com_GetClientDObj(es->number, localClientNum);
    if (!obj)
        return;
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    if (!ci)
        return;
    const playerState_s* snapPs = cgameGlob.nextSnap ? &cgameGlob.nextSnap->ps : nullptr;
    // For the local player's own entity, IK time is advanced before the first-person return, so it
    // keeps running while the body is not drawn.
    if (snapPs && (snapPs->otherFlags & 0x6) && snapPs->clientNum == es->number)
    {
        if (localClientNum == 0)
            IK_UpdateTime(es->number, cgameGlob.time);
        if (!cgameGlob.renderingThirdPerson)
            return;
    }
    // Must come before the seat code, which reads the legs animation from the client record to
    // find its blend node.
    BG_PlayerAnimation(localClientNum, es, ci);
    if (!CG_Player_ApplyVehicleAnimOffsets(localClientNum, es, cent, ci))
        return;
    // A turret takes precedence over a vehicle ride when both bits are set.
    if (es->lerp.eFlags & EF_TURRET_ACTIVE)
        CG_PlayerTurretPositionAndBlend(localClientNum, cent);
    else if (es->lerp.eFlags & EF_VEHICLE_RIDE)
        CG_PlayerVehiclePositionAndBlend(localClientNum, cent);
    // The controllers must be in place before the weapon check, which reads a bone's world matrix
    // from this pose.
    CG_Player_PreControllers(localClientNum, cent);
    CG_DrawWaterTrail(localClientNum, cent);
    CG_UpdateWeaponVisibility(localClientNum, cent);

    float lightingOrigin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]};
    // The light sample point is raised from the origin by stance bits, with 0x8 winning over 0x4:
    // 12 units, then 20, else 32.
    lightingOrigin[2] += (es->lerp.eFlags & 0x8) ? 12.0f : ((es->lerp.eFlags & 0x4) ? 20.0f : 32.0f);
    float axis[3][3];
    AnglesToAxis(cent->pose.angles, axis);
    R_FoliageNotifyPlayerPosition(localClientNum, cent->pose.origin, axis);
    const float burn = BurnFraction(cent, cgameGlob.time);
    R_AddDObjToScene(obj, &cent->pose, es->number, 4, lightingOrigin, 0.0f, 0.0f, burn, 0.0f, -1);

    CG_CompassUpdateActorInfo(localClientNum, es->number);
    // Built from the pose after seating, so the weapon is added where the body was drawn.
    GfxScaledPlacement placement{};
    AnglesToQuat(cent->pose.angles, placement.base.quat);
    for (int i = 0; i < 3; ++i)
        placement.base.origin[i] = cent->pose.origin[i];
    placement.scale = 1.0f;
    CG_AddPlayerWeapon(localClientNum, &placement, nullptr, cent, 1);
    // The predicted player is left out so that the aim code does not treat the viewer as a target.
    if (cent->nextValid && es->number != cgameGlob.predictedPlayerState.clientNum)
        AimTarget_ProcessEntity(localClientNum, cent);
}

void CG_UpdatePlayerDObj(int localClientNum, centity_s* cent)
{
    if (!cent->nextValid)
        return;
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    if (!ci)
        return;
    const int clientNum = cent->nextState.clientNum;
    // The object is looked up by client number here, whereas CG_Player uses the entity number; for
    // players the two have to agree.
    DObj_s* obj = Com_GetClientDObj(clientNum, localClientNum);
    FX_MarkEntUpdateBegin(nullptr, obj, false, 0);
    BG_UpdatePlayerDObj(localClientNum, obj, &cent->nextState, ci, 0);
    // The object is fetched again rather than reusing obj, because the update in between may have
    // replaced it.
    FX_MarkEntUpdateEnd(nullptr, localClientNum, clientNum, Com_GetClientDObj(clientNum, localClientNum),
                        false, 0);
}

void CG_ResetPlayerEntity(int localClientNum, cg_s* cgameGlob, centity_s* cent, int resetAnimation)
{
    if ((cent->nextState.lerp.eFlags & EF_NODRAW_NO_RESET) || !resetAnimation)
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    clientInfo_t* ci = ClientInfo(localClientNum, cent);
    // An object without a tree has no animation to reset.
    XAnimTree_s* tree = obj ? DObjGetTree(obj) : nullptr;
    if (!tree || !ci)
        return;
    // The tree is wiped first, then the legs branch alone is given full weight; torso and turning
    // start at zero.
    XAnimClearTreeGoalWeights(tree, 0, 0.0f);
    const animScriptData_t& script = cgameGlob->bgs.animScriptData;
    XAnimSetCompleteGoalWeight(obj, script.torsoAnim, 0.0f, 0.0f, 1.0f, 0, 0, false);
    XAnimSetCompleteGoalWeight(obj, script.legsAnim, 1.0f, 0.0f, 1.0f, 0, 0, false);
    XAnimSetCompleteGoalWeight(obj, script.turningAnim, 0.0f, 0.0f, 1.0f, 0, 0, false);
    // Legs and torso snap to the player's current yaw, so the body does not swing round from where
    // it faced before. Pitch goes to the torso, and the legs stay level.
    ci->legs.yawAngle = ci->playerAngles[1];
    ci->legs.pitchAngle = 0.0f;
    ci->legs.yawing = 0;
    ci->legs.pitching = 0;
    ci->torso.yawAngle = ci->playerAngles[1];
    ci->torso.pitchAngle = ci->playerAngles[0];
    ci->torso.yawing = 0;
    ci->torso.pitching = 0;
}

// ---- head icons ----------------------------------------------------------------------------------------

void CG_AddPlayerSpriteDrawSurf(int localClientNum, centity_s* cent, Material* material, float radius,
                                float height, bool constantSize)
{
    const cg_s& cgameGlob = cgArray[localClientNum];
    const playerState_s* snapPs = cgameGlob.nextSnap ? &cgameGlob.nextSnap->ps : nullptr;
    // The viewer's own icon is skipped in first person, where it would hang over the camera.
    if (snapPs && snapPs->clientNum == cent->nextState.number && !cgameGlob.renderingThirdPerson)
        return;
    FxSprite sprite{};
    sprite.material = material;
    if (constantSize)
    {
        sprite.flags = 3;
        // Constant size uses a different scale for the radius: an icon size of 10 gives 0.0043 *
        // 20 = 0.086, against 20 units otherwise.
        sprite.radius = 0.0043f * (radius + 10.0f);
    }
    else
        sprite.radius = radius + 10.0f;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    // The head position is written straight into the sprite. If it cannot be found, the icon
    // floats 82 units above the entity's origin instead of 21 above the head.
    if (!obj || !CG_DObjGetWorldTagPos(&cent->pose, obj, scr_const.j_head, sprite.pos))
    {
        for (int i = 0; i < 3; ++i)
            sprite.pos[i] = cent->pose.origin[i];
        sprite.pos[2] += 82.0f + height;
    }
    else
        sprite.pos[2] += 21.0f + height;
    sprite.rgbaColor[0] = sprite.rgbaColor[1] = sprite.rgbaColor[2] = sprite.rgbaColor[3] = 255;
    sprite.minScreenRadius = PlayerDvarValue(cg_headIconMinScreenRadius, 0.0f);
    FX_SpriteAdd(&sprite);
}

void CG_AddPlayerSpriteDrawSurfs(int localClientNum, centity_s* cent)
{
    const cg_s& cgameGlob = cgArray[localClientNum];
    const clientInfo_t* ci = ClientInfo(localClientNum, cent);
    // -1 stands for having no snapshot, which the range test below turns into an early return.
    const int self = cgameGlob.nextSnap ? cgameGlob.nextSnap->ps.clientNum : -1;
    if (!ci || !ci->infoValid || self < 0 || self >= MAX_ANIM_CLIENTINFO ||
        !cgameGlob.bgs.clientinfo[self].infoValid)
        return;
    // Zero means no icon, and numbers beyond the 15 config strings are ignored.
    const int icon = cent->nextState.iHeadIcon;
    if (icon < 1 || icon > 15)
        return;
    const char* name = CL_GetConfigString(localClientNum, CS_HEAD_ICONS + icon);
    if (!name || !name[0])
        return;
    Material* material = Material_RegisterHandle(name, 7);
    if (!material)
        return;
    CG_AddPlayerSpriteDrawSurf(localClientNum, cent, material, PlayerDvarValue(cg_scriptIconSize, 0.0f), 0.0f,
                               DvarOn(cg_constantSizeHeadIcons));
}

void CG_AddAllPlayerSpriteDrawSurfs(int localClientNum)
{
    const cg_s& cgameGlob = cgArray[localClientNum];
    const snapshot_s* snap = cgameGlob.nextSnap;
    if (!snap)
        return;
    // Walks the entities of the next snapshot rather than the whole entity array, so players
    // absent from it get no icon.
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(snap, i);
        // Null once the snapshot's slots in the store were reused.
        if (!es || es->eType != ET_PLAYER)
            continue;
        if (centity_s* cent = CG_EntityByNumber(localClientNum, es->number))
            CG_AddPlayerSpriteDrawSurfs(localClientNum, cent);
    }
}

// ---- link queries --------------------------------------------------------------------------------------

clientInfo_t* CG_ClientInfoForEntity(int localClientNum, int entIndex)
{
    centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    // The type is tested first, as clientNum is taken to name a client record just for players.
    // The record is returned without checking infoValid.
    if (!cent || cent->nextState.eType != ET_PLAYER)
        return nullptr;
    return ClientInfo(localClientNum, cent);
}

bool CG_PlayerEntityLinked(int localClientNum, const centity_s* cent)
{
    // Goes back through the entity number, so an entity that is not a player counts as unlinked.
    const clientInfo_t* ci = CG_ClientInfoForEntity(localClientNum, cent->nextState.number);
    return ci && ci->attachedEntNum != CG_ENTNUM_NONE;
}

// The third parameter is unnamed and has no effect on the answer.
bool CG_PlayerLinkedToAnimscriptEntity(int localClientNum, int entIndex, int)
{
    const clientInfo_t* ci = CG_ClientInfoForEntity(localClientNum, entIndex);
    if (!ci || ci->attachedEntNum == CG_ENTNUM_NONE)
        return false;
    const centity_s* parent = CG_EntityByNumber(localClientNum, ci->attachedEntNum);
    // nextValid is checked before the parent's state is trusted, as an entity missing from the
    // next snapshot holds old data. A scripted animation number of zero means none is playing.
    return parent && parent->nextValid && parent->nextState.eType == ET_SCRIPTMOVER &&
           parent->nextState.lerp.u.scriptMover.animScriptedAnim != 0;
}

void CG_LinkedTransformForPlayer(int localClientNum, int entNum, float* resultOrigin, float* resultAngles)
{
    // When there is no link the result arrays are not written, so callers must fill them with the
    // current pose beforehand.
    centity_s* cent = CG_EntityByNumber(localClientNum, entNum);
    // Without a link record (the link update found no network entity to ride) the player stays put.
    if (cent && cent->linkInfo)
        CG_LinkTransformForEntity(localClientNum, cent, resultOrigin, resultAngles);
}
