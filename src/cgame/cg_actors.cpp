// Actors and their corpses drawn from the animation state the in-process server computed: after each
// snapshot the server's tree is copied onto the actor's client object, which is rebuilt when its models or
// weapon change; every frame the head turns toward a look-at target.
#include "aim_assist/aim_target.h"
#include "anim/dobj.h"
#include "anim/xanim_copy.h"
#include "anim/xanim_goal.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_main.h"
#include "cgame/cg_players.h"
#include "cgame/cg_players_services.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_water_trail.h"
#include "core/com_config.h" // MT_AllocAnimTree
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_dobj.h"
#include "game_physics/phys_cg.h" // Ragdoll_GetRootOrigin
#include "game_physics/phys_pose.h"
#include "game_script/scr_const.h"
#include "render/r_pose.h"
#include "render/render.h"
#include "script/scr_memorytree.h"

#include <cmath>

namespace
{
// Keeps a client object and an animation tree for actors and corpses, and draws them.
// CG_UpdateActorDObj builds the object from the actor record, and CG_UpdateActorAnims then fills
// its tree from the server's; both reach the tree through TreeSlot, so the slot stays the one
// owner when a tree is replaced. In each frame CG_Actor lets CG_Actor_PreControllers put the head
// angles into the pose and only then submits the object. Trees may come from two different
// memories, and FreeActorTree picks the matching way to release them.
constexpr int EF_NODRAW = 0x20;
constexpr int ACTOR_CORPSE_SLOTS = 16;
// The head covers about 80% of the way to the target angles at full blend, which takes one second
// to reach at the rate below.
constexpr float LOOK_AT_BLEND_MAX = 0.8f;
constexpr float LOOK_AT_BLEND_RATE = 0.8f; // per second
constexpr float LOOK_AT_MAX_TURN = 45.0f;

// Brings an angle difference into -180..180, with 180 itself becoming -180. For 350 the fraction
// is 0.972, the floor gives 1, and the result is -10.
float AngleCentered(float d)
{
    return 360.0f * (d * (1.0f / 360.0f) - floorf(d * (1.0f / 360.0f) + 0.5f));
}

// One networked field with two meanings: for an actor it is the index of its record, for a corpse
// the number of its corpse slot.
int ActorIndex(const centity_s* cent)
{
    return cent->nextState.lerp.u.actor.index;
}

actorInfo_t* ActorRecord(int localClientNum, const centity_s* cent)
{
    const int index = ActorIndex(cent);
    if (index < 0 || index >= CG_MAX_ACTOR_INFOS)
        return nullptr;
    return &cgArray[localClientNum].bgs.actorinfo[index];
}

// The slot holding the tree of an actor (its record) or of a corpse (its corpse slot).
XAnimTree_s** TreeSlot(int localClientNum, const centity_s* cent)
{
    // The address of the slot is returned, not the tree, so that callers can put a new tree in its
    // place. Other entity types and numbers out of range give null.
    const int index = ActorIndex(cent);
    if (cent->nextState.eType == ET_ACTOR)
    {
        actorInfo_t* info = ActorRecord(localClientNum, cent);
        return info ? &info->pXAnimTree : nullptr;
    }
    if (cent->nextState.eType == ET_ACTOR_CORPSE && index >= 0 && index < ACTOR_CORPSE_SLOTS)
        return &cgsArray[localClientNum].actorCorpseInfo[index].pXAnimTree;
    return nullptr;
}

// Trees copied from the server live in the server's script memory and go back there; those made from the
// client anim memory stay with the level and only lose their entries.
void FreeActorTree(XAnimTree_s* tree)
{
    // The owner is told from the address alone: the server's buffer spans two to the power of
    // MT_NodeBits nodes, and a tree inside that span came from there. A buffer that does not exist
    // yet owns nothing.
    const char* at = reinterpret_cast<const char*>(tree);
    const char* begin = gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer;
    const char* end =
        begin + (static_cast<size_t>(1) << MT_NodeBits(SCRIPTINSTANCE_SERVER)) * sizeof(MemoryNode);
    if (begin && at >= begin && at < end)
        Com_XAnimFreeSmallTree(tree);
    else
        XAnimFreeTree(tree, nullptr, SCRIPTINSTANCE_SERVER);
}

XAnim_s* AnimsForIndex(int localClientNum, int animtreeIndex)
{
    // Index 0 stands for the generic human set instead of a numbered one.
    return animtreeIndex ? CG_GetAnims(animtreeIndex) : cgsArray[localClientNum].generic_human.tree.anims;
}

// The angles of a quaternion of any length.
void QuatAngles(const float* quat, float* angles)
{
    float axis[3][3];
    QuatToAxis(quat, axis);
    AxisToAngles(axis, angles);
}

// The product p * q with the scalar in element 3. The order of the factors matters, and out must
// not be p or q, because out[3] is written before the inputs are read for the last time.
void QuatMultiply(const float* p, const float* q, float* out)
{
    out[3] = p[3] * q[3] - (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]);
    out[0] = p[3] * q[0] + q[3] * p[0] + (p[1] * q[2] - p[2] * q[1]);
    out[1] = p[3] * q[1] + q[3] * p[1] + (p[2] * q[0] - p[0] * q[2]);
    out[2] = p[3] * q[2] + q[3] * p[2] + (p[0] * q[1] - p[1] * q[0]);
}

int NextLookTime(int time)
{
    // Between three and six seconds ahead, in the milliseconds of the client clock.
    return time + static_cast<int>(3000.0f + 3000.0f * Q_random());
}
} // namespace

// ---- records and trees ---------------------------------------------------------------------------------

actorInfo_t* CG_ActorInfoForEntity(int localClientNum, int entIndex)
{
    const centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    if (!cent || cent->nextState.eType != ET_ACTOR)
        return nullptr;
    const int index = ActorIndex(cent);
    if (index < 0 || index >= CG_MAX_ACTOR_INFOS)
        return nullptr;
    // Inside the shared player simulation the current state is used, otherwise the client's own
    // copy. ActorRecord above reads the client's copy in both cases.
    bgs_t* globals = bgs ? bgs : &cgArray[localClientNum].bgs;
    return &globals->actorinfo[index];
}

// An actor attached to an ET_MG42 entity does not count as linked. If the attached entity cannot
// be looked up, the link still counts.
bool CG_ActorEntityLinked(int localClientNum, const centity_s* cent)
{
    const actorInfo_t* info = CG_ActorInfoForEntity(localClientNum, cent->nextState.number);
    if (!info || !cent->linkInfo || info->attachedEntNum == CG_ENTNUM_NONE)
        return false;
    const centity_s* attached = CG_EntityByNumber(localClientNum, info->attachedEntNum);
    return !attached || attached->nextState.eType != ET_MG42;
}

int CG_ActorEntityScriptedAnim(int localClientNum, int entIndex)
{
    const actorInfo_t* info = CG_ActorInfoForEntity(localClientNum, entIndex);
    return info ? info->animScriptedAnim : 0;
}

// Leaves both results untouched when the entity has no link, so the caller must fill them in
// beforehand.
void CG_LinkedTransformForActor(int localClientNum, int entIndex, float* resultOrigin, float* resultAngles)
{
    centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    if (cent && cent->linkInfo)
        CG_LinkTransformForEntity(localClientNum, cent, resultOrigin, resultAngles);
}

// Has the shape of an allocator callback so that XAnimCreateTree can use it. Trees made this way
// lie in script memory, unlike those made with Hunk_AllocXAnimClient.
void* CG_AllocActorAnimTree(int size)
{
    return MT_AllocAnimTree(size);
}

bool IsAnimtreeCorrect(int localClientNum, int animtreeIndex, const XAnimTree_s* tree)
{
    return XAnimGetAnims(tree) == AnimsForIndex(localClientNum, animtreeIndex);
}

// The slot ends up empty when the entity has no animation set, and the old tree is released in
// that case too. A client object may still refer to the old tree until CG_UpdateActorDObj or
// CG_UpdateActorAnims gives it the new one.
XAnimTree_s* CG_ReplaceActorAnimTree(int localClientNum, centity_s* cent)
{
    XAnimTree_s** slot = TreeSlot(localClientNum, cent);
    if (!slot)
        return nullptr;
    XAnim_s* anims = AnimsForIndex(localClientNum, cent->nextState.animtreeIndex);
    XAnimTree_s* tree = anims ? XAnimCreateTree(anims, Hunk_AllocXAnimClient) : nullptr;
    if (*slot)
        FreeActorTree(*slot);
    *slot = tree;
    return tree;
}

// May replace the tree as a side effect, so a pointer kept from an earlier call can be stale
// afterwards.
XAnimTree_s* CG_GetActorAnimTree(int localClientNum, centity_s* cent)
{
    XAnimTree_s** slot = TreeSlot(localClientNum, cent);
    if (!slot)
        return nullptr;
    if (*slot && IsAnimtreeCorrect(localClientNum, cent->nextState.animtreeIndex, *slot))
        return *slot;
    return CG_ReplaceActorAnimTree(localClientNum, cent);
}

// ---- after each snapshot -------------------------------------------------------------------------------

void CG_UpdateActorAnims(int localClientNum, centity_s* cent)
{
    XAnimTree_s* tree = CG_GetActorAnimTree(localClientNum, cent);
    if (!tree)
        return;
    const XAnimTree_s* serverTree =
        G_GetEntAnimTreeForCGameHack(cent->nextState.number, cent->nextState.eType);
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!serverTree || !obj)
        return;
    // The server may use another animation set than the networked index names. The server's choice
    // wins, because the transfer below needs both trees to be built on the same set.
    if (XAnimGetAnims(serverTree) != XAnimGetAnims(tree))
    {
        // The slot cannot be null here, since CG_GetActorAnimTree found a tree through it.
        XAnimTree_s** slot = TreeSlot(localClientNum, cent);
        FreeActorTree(tree);
        tree = XAnimCreateTree(XAnimGetAnims(serverTree), CG_AllocActorAnimTree);
        *slot = tree;
    }
    // The object has to hold the new tree before the transfer, because DObjTransfer receives only
    // the object as its destination.
    DObjSetTree(obj, tree);
    DObjTransfer(serverTree, obj, 0.0f);
}

void CG_UpdateActorDObj(int localClientNum, centity_s* cent)
{
    actorInfo_t* info = ActorRecord(localClientNum, cent);
    if (!cent->nextValid || !info || !info->nextValid)
        return;
    const int number = cent->nextState.number;
    XAnimTree_s* tree = CG_GetActorAnimTree(localClientNum, cent);
    // A record without valid data or without a body model has nothing to show, so an object left
    // from before is released.
    if (!info->infoValid || !info->model[0])
    {
        if (tree)
            CG_SafeDObjFree(localClientNum, number);
        return;
    }
    if (DObj_s* obj = Com_GetClientDObj(number, localClientNum))
    {
        // The object is kept only while the weapon, the dirty mark and the tree all agree. The
        // tree comparison catches a replacement made by CG_GetActorAnimTree a few lines above.
        if (info->iDObjWeapon == cent->nextState.weapon && !info->dobjDirty && DObjGetTree(obj) == tree)
            return;
        CG_SafeDObjFree(localClientNum, number);
    }
    XModel* model = R_RegisterModel(info->model);
    // Nothing is built when the body model fails to register. No object exists at this point, so
    // the next call tries again.
    if (!model)
        return;
    DObjModel_s models[1 + MAX_ANIM_ATTACH_MODELS]{};
    unsigned short count = 0;
    models[count++] = {model, 0, false};
    // The body is model 0 and the attachments follow. The list ends at the first empty name, so a
    // gap hides whatever comes after it, and a model that fails to register ends it as well.
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS && info->attachModelNames[i][0]; ++i)
    {
        XModel* attached = R_RegisterModel(info->attachModelNames[i]);
        if (!attached)
            break;
        const unsigned int tag = SL_FindString(info->attachTagNames[i], SCRIPTINSTANCE_SERVER);
        models[count++] = {attached, static_cast<uint16_t>(tag), i != 0};
    }
    info->iDObjWeapon = cent->nextState.weapon;
    Com_ClientDObjCreate(models, count, tree, number, localClientNum);
    // The object that the ragdoll was bound to has just been rebuilt, so the body must be bound to
    // the new one.
    if (cent->pose.isRagdoll && cent->pose.ragdollHandle > 0)
        Ragdoll_RebindBody(cent->pose.ragdollHandle);
    info->dobjDirty = 0;
    info->animsDirty = 1;
}

void CG_ResetActorEntity(int localClientNum, cg_s*, centity_s* cent)
{
    XAnimTree_s** slot = TreeSlot(localClientNum, cent);
    // The goal weights of the old animations go first, so that the rebuilt object does not start
    // from them.
    if (slot && *slot)
        XAnimClearTreeGoalWeights(*slot, 0, 0.0f);
    CG_UpdateActorDObj(localClientNum, cent);
    cent->firstAnimationTime = 0;
}

// The entity is already a corpse here, so its own index names a corpse slot while actorIndex names
// the record it came from. Swapping lets the corpse carry on in the actor's last pose, and the
// record takes over the slot's previous tree, so neither tree is lost or owned twice.
void CG_ActorBecomeCorpse(int localClientNum, centity_s* cent, int actorIndex)
{
    const int corpse = ActorIndex(cent);
    if (actorIndex < 0 || actorIndex >= CG_MAX_ACTOR_INFOS || corpse < 0 || corpse >= ACTOR_CORPSE_SLOTS)
        return;
    XAnimTree_s*& actorTree = cgArray[localClientNum].bgs.actorinfo[actorIndex].pXAnimTree;
    XAnimTree_s*& corpseTree = cgsArray[localClientNum].actorCorpseInfo[corpse].pXAnimTree;
    XAnimTree_s* swap = actorTree;
    actorTree = corpseTree;
    corpseTree = swap;
}

// ---- every frame ---------------------------------------------------------------------------------------

void CG_Actor_PreControllers(int localClientNum, centity_s* cent)
{
    CEntActorInfo& actor = cent->pose.actor;
    // Cleared first because the look-at code returns early in many cases, and the head would
    // otherwise keep the angles of an earlier frame.
    actor.pitch = 0.0f;
    actor.height_or_yaw = 0.0f;
    actor.roll = 0.0f;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    // An index of 254 or more means that there is no usable head bone. A failed search stores 255,
    // and CG_Actor_Update_LookAtEntity gives up on either value.
    unsigned char head = 254;
    if (!DObjGetBoneIndex(obj, scr_const.j_head, &head))
        head = 255;
    actor.headBone = head;
    CG_Actor_Update_LookAtEntity(localClientNum, cent);
}

// lookAtEntNum is the target wanted now, while lastLookAtEntNum is the one the head is turned to
// and stays set during the fade out. The blend between the animated head and the target angles
// carries over from frame to frame in the actor record.
void CG_Actor_Update_LookAtEntity(int localClientNum, centity_s* cent)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    actorInfo_t* info = CG_ActorInfoForEntity(localClientNum, cent->nextState.number);
    if (!cg_allowActorLookAtEntity || !cg_allowActorLookAtEntity->current.enabled || !info ||
        !info->infoValid)
        return;
    const int time = cgameGlob.time;
    const float dt = static_cast<float>(cgameGlob.frametime) * 0.001f;
    if (info->lookAtEntNum != CG_ENTNUM_NONE)
    {
        // A new target waits until the look at the old one has ended.
        if (info->lastLookAtEntNum == CG_ENTNUM_NONE)
        {
            info->lastLookAtEntNum = info->lookAtEntNum;
            info->lookAtBlendedIn = 1;
            info->lookAtBlend = 0.0f;
            info->lookAtTime = NextLookTime(time);
        }
    }
    else
    {
        info->lookAtBlendedIn = 0;
        // The old target is forgotten only at a blend of exactly zero, so that the head turns back
        // gradually.
        if (info->lookAtBlend == 0.0f)
            info->lastLookAtEntNum = CG_ENTNUM_NONE;
    }
    if (info->lastLookAtEntNum == CG_ENTNUM_NONE)
        return;
    CEntActorInfo& actor = cent->pose.actor;
    actor.proneType = 0;
    if (info->lookAtBlendedIn)
    {
        // A step may pass the limit by a little, as from 0.78 to 0.86 in a 100 ms frame; the next
        // frame brings it back to 0.8.
        if (info->lookAtBlend >= LOOK_AT_BLEND_MAX)
            info->lookAtBlend = LOOK_AT_BLEND_MAX;
        else
            info->lookAtBlend += LOOK_AT_BLEND_RATE * dt;
    }
    else if (info->lookAtBlend > 0.0f)
        info->lookAtBlend -= LOOK_AT_BLEND_RATE * dt;
    else
    {
        // The subtraction above can end slightly below zero. Setting the blend to exactly 0 lets
        // the equality test near the top recognise that the look has ended.
        info->lookAtBlend = 0.0f;
        if (time > info->lookAtTime)
        {
            info->lookAtBlendedIn = 1;
            info->lookAtTime = NextLookTime(time);
        }
    }

    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    const centity_s* target = CG_EntityByNumber(localClientNum, info->lastLookAtEntNum);
    if (!obj || !target || actor.headBone >= 254)
        return;
    const unsigned char parent = DObjGetParentBone(obj, actor.headBone);
    float headAxis[3][3];
    float parentAxis[3][3];
    float origin[3];
    // Both matrices are needed because the angles are stored relative to the parent bone. They
    // must be read before the skeleton is cleared below.
    if (parent >= 254 || !CG_DObjGetWorldBoneMatrix(&cent->pose, obj, actor.headBone, headAxis, origin) ||
        !CG_DObjGetWorldBoneMatrix(&cent->pose, obj, parent, parentAxis, origin))
        return;
    // The next pose calculation of the frame computes the skeleton again, with the head's angles.
    DObjSkelClear(obj);

    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = target->nextState.lerp.pos.trBase[i] - cent->nextState.lerp.pos.trBase[i];
    float lookYaw = vectoyaw(dir);
    const float d = AngleCentered(cent->pose.angles[1] - lookYaw);
    // Limits the turn to 45 degrees from the body's yaw. With the body at 90 and the target at 0,
    // d is 90 and the look yaw becomes 45; with the body at -90 it becomes -45.
    if (std::fabs(d) > LOOK_AT_MAX_TURN)
        lookYaw += d > 0.0f ? std::fabs(d) - LOOK_AT_MAX_TURN : LOOK_AT_MAX_TURN - std::fabs(d);

    // Only the yaw follows the target, so its height does not tilt the head.
    const float lookAngles[3] = {-90.0f, lookYaw, -90.0f};
    float look[4];
    AnglesToQuat(lookAngles, look);
    float parentQuat[4];
    float headQuat[4];
    AxisToQuat(parentAxis, parentQuat);
    AxisToQuat(headAxis, headQuat);
    float parentInverse[4];
    QuatInverse(parentQuat, parentInverse);
    float targetQuat[4];
    float currentQuat[4];
    // Multiplying by the parent's inverse turns both world rotations into rotations relative to
    // the parent bone, so the two sets of angles can be blended.
    QuatMultiply(parentInverse, look, targetQuat);
    QuatMultiply(parentInverse, headQuat, currentQuat);
    float targetAngles[3];
    float currentAngles[3];
    QuatAngles(targetQuat, targetAngles);
    QuatAngles(currentQuat, currentAngles);
    // A blend of 0 keeps the animated angle. At 0.8, a current angle of 10 and a target of 50 give
    // 42.
    actor.pitch = LerpAngle(currentAngles[0], targetAngles[0], info->lookAtBlend);
    actor.height_or_yaw = LerpAngle(currentAngles[1], targetAngles[1], info->lookAtBlend);
    actor.roll = LerpAngle(currentAngles[2], targetAngles[2], info->lookAtBlend);
}

void CG_Actor(int localClientNum, centity_s* cent)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    const int number = cent->nextState.number;
    if (cent->nextState.lerp.eFlags & EF_NODRAW)
        return;
    DObj_s* obj = Com_GetClientDObj(number, localClientNum);
    if (!obj)
        return;
    // Must come before the object is submitted, since it writes the head angles into the pose that
    // the renderer receives.
    CG_Actor_PreControllers(localClientNum, cent);
    // Taken from the origin before a ragdoll's root replaces it below.
    float lightingOrigin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + 32.0f};
    if (cent->pose.isRagdoll && cent->pose.ragdollHandle > 0)
        Ragdoll_GetRootOrigin(cent->pose.ragdollHandle, cent->pose.origin);
    R_FoliageNotifyAICharacterPosition(cent->pose.origin);
    CG_DrawWaterTrail(localClientNum, cent);
    if (cent->nextState.eType == ET_ACTOR)
        CG_DoFootsteps(localClientNum, cent);
    float burn = 0.0f;
    if (cent->pose.startBurnTime)
    {
        const float transition =
            cg_actorBurnTransitionTime ? cg_actorBurnTransitionTime->current.value : 1.0f;
        // With a transition of 2 seconds, 500 ms after the start gives 0.25. A start time still
        // ahead of the clock counts as 0.
        burn = static_cast<float>(cgameGlob.time - cent->pose.startBurnTime) / (1000.0f * transition);
        burn = burn < 0.0f ? 0.0f : burn;
        if (burn >= 1.0f)
        {
            // The start time is kept, so the body stays fully burnt in later frames although it no
            // longer counts as burning.
            burn = 1.0f;
            cent->isBurning = 0;
        }
    }
    R_AddDObjToScene(obj, &cent->pose, number, CG_GetRenderFlagForRefEntity(cent->nextState.lerp.eFlags) | 4,
                     lightingOrigin, 0.0f, 0.0f, burn, cent->pose.wetness, -1);
    // Corpses are drawn, but they stay off the compass and are not offered to aim assist.
    if (cent->nextState.eType != ET_ACTOR)
        return;
    CG_CompassUpdateActorInfo(localClientNum, number);
    const playerState_s& ps = cgameGlob.predictedPlayerState;
    if (ps.pm_type == 0 && !(ps.otherFlags & 0x2) && number != cgameGlob.clientNum)
        AimTarget_ProcessEntity(localClientNum, cent);
}

void CG_ActorSpawner(int, centity_s*) {}
