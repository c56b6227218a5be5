// Client entity reset and shutdown: starting an entity over from its newest state without interpolation,
// and releasing what a client entity holds besides its networked state.
#include "aim_assist/aim_assist.h"
#include "anim/xanim_copy.h"
#include "cgame/cg_animscripted.h"
#include "cgame/cg_snapshot.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game_physics/game_physics.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_query.h"

#include <cstring>

namespace
{
// Restarts a client entity from its newest networked state and releases the resources it holds. A
// reset first shuts the entity down if its use count changed, then copies the new state, evaluates
// the pose at the current time and does the setup its type needs. Much of that setup decides which
// events count as already handled and marks cached bone indices as stale. Corpses also take a copy
// of the live player's info while keeping an animation tree of their own.
constexpr int EF_LAUNCHED = 0x4000; // a missile that has left the weapon
constexpr int EF_NEW_ENTITY = 0x10; // a fresh corpse or a mover that restarts its events
constexpr int BONE_NOT_LOOKED_UP = 0xFE;
constexpr int SOLID_BMODEL = 0x00FFFFFF;
constexpr float ORIGIN_NOT_SET = 131072.0f;

// Leaves neither trajectory on a ragdoll or physics type once the body behind it is gone.
void EndPhysics(centity_s* cent)
{
    cent->currentState.pos.trType = TR_STATIONARY;
    cent->currentState.apos.trType = TR_STATIONARY;
}

// Copies the live player's info into a corpse but keeps the corpse's own animation tree.
void CopyKeepingTree(clientInfo_t* corpse, const clientInfo_t* live)
{
    // The copy overwrites the whole struct, tree pointer included. Without saving it, corpse and
    // live player would share one tree and the corpse's own would be lost.
    XAnimTree_s* tree = corpse->pXAnimTree;
    CG_CopyCorpseInfo(corpse, live);
    corpse->pXAnimTree = tree;
}

clientInfo_t* ClientInfoOf(cg_s* cg, int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_ANIM_CLIENTINFO ? &cg->bgs.clientinfo[clientNum] : nullptr;
}
} // namespace

bool CG_HasDObj(int localClientNum, int entnum)
{
    return Com_GetClientDObj(entnum, localClientNum) != nullptr;
}

void CG_ResetEntity(int localClientNum, centity_s* cent, int newEntity)
{
    cg_s* cg = &cgArray[localClientNum];
    cgs_t* cgs = &cgsArray[localClientNum];
    const int number = cent->nextState.number;
    cent->lightingOrigin[0] = cent->lightingOrigin[1] = cent->lightingOrigin[2] = 0.0f;
    cent->firstAnimationTime = 0;
    // A changed use count means the entity number now stands for a different use. The shutdown
    // must come before the state copies below, because it tests the old trajectory type and may
    // set it to stationary, which would otherwise overwrite the new trajectory.
    const bool newUse = cent->currentState.useCount != cent->nextState.lerp.useCount;
    if (newUse)
    {
        CG_ShutdownEntity(localClientNum, cent);
        CG_ClearUnion(localClientNum, cent);
    }
    if (newEntity)
        CG_SafeDObjFree(localClientNum, number);
    AimAssist_ClearEntityReference(localClientNum, number);

    const LerpEntityState& lerp = cent->nextState.lerp;
    cent->currentState.eFlags = lerp.eFlags;
    cent->currentState.pos = lerp.pos;
    cent->currentState.apos = lerp.apos;
    cent->currentState.u = lerp.u;
    cent->bTrailMade = false;
    cent->pose.cullIn = 0;
    // Both trajectories are evaluated at the current time, so the entity appears at its new place
    // instead of sliding there from the old one.
    BG_EvaluateTrajectory(&lerp.pos, cg->time, cent->pose.origin);
    BG_EvaluateTrajectory(&lerp.apos, cg->time, cent->pose.angles);
    cent->pose.eType = static_cast<uint8_t>(cent->nextState.eType);
    CG_UnlinkEntity(localClientNum, number);

    const int keepOld = cent->nextState.eventSequence;
    switch (cent->nextState.eType)
    {
    case ET_GENERAL:
    case ET_MISSILE:
        // A missile launched more than 200 ms ago keeps its sequence, so its old events are not
        // replayed; otherwise it starts from 0. Launched at 5000, it gets 0 at 5150 and keeps the
        // sequence at 5300.
        cent->previousEventSequence =
            (lerp.eFlags & EF_LAUNCHED) && cg->time - lerp.u.missile.launchTime > 200 ? keepOld : 0;
        break;
    case ET_PLAYER:
    {
        cent->previousEventSequence = keepOld;
        for (unsigned char& tag : cent->pose.player.tag)
            tag = BONE_NOT_LOOKED_UP;
        if (clientInfo_t* ci = ClientInfoOf(cg, cent->nextState.clientNum))
        {
            ci->lerpMoveDir = static_cast<float>(lerp.u.player.movementDir);
            ci->lerpLean = lerp.u.player.leanf;
            // The full angles must be saved here, before pitch and roll are cleared from the pose
            // below; the pose keeps only the yaw.
            for (int i = 0; i < 3; ++i)
                ci->playerAngles[i] = cent->pose.angles[i];
        }
        else
            Com_DPrintf(CON_CHANNEL_CLIENT, "CG_ResetEntity: client number %i has no client info, ignored\n",
                        cent->nextState.clientNum);
        cent->pose.angles[0] = 0.0f;
        cent->pose.angles[2] = 0.0f;
        CG_ResetPlayerEntity(localClientNum, cg, cent, newEntity);
        if (CG_HasDObj(localClientNum, number))
            CG_Player_PreControllers(localClientNum, cent);
        break;
    }
    case ET_PLAYER_CORPSE:
    {
        const clientInfo_t* live = ClientInfoOf(cg, cent->nextState.clientNum);
        // Corpses have entity numbers 1 to 8, which map to corpse info slots 0 to 7.
        if (number < 1 || number > 8 || !live)
        {
            Com_DPrintf(CON_CHANNEL_CLIENT,
                        "CG_ResetEntity: corpse %i of client %i has no corpse info, ignored\n", number,
                        cent->nextState.clientNum);
            cent->previousEventSequence = keepOld;
            break;
        }
        clientInfo_t* corpse = &cgs->corpseinfo[number - 1];
        if (lerp.eFlags & EF_NEW_ENTITY)
        {
            CopyKeepingTree(corpse, live);
            // A new corpse takes over the live player's animation state, which needs a tree on
            // both sides; if either is missing, only the info is copied.
            if (live->pXAnimTree && corpse->pXAnimTree)
                XAnimCloneAnimTree(live->pXAnimTree, corpse->pXAnimTree);
            cent->previousEventSequence = 0;
        }
        else
        {
            // An existing corpse is filled only if its slot is empty or belongs to another client.
            // Copying regardless would give it whatever the live player has changed since.
            if (!corpse->model[0] || corpse->clientNum != live->clientNum)
                CopyKeepingTree(corpse, live);
            cent->previousEventSequence = keepOld;
        }
        // Set even when nothing was copied, so the corpse's animated object is flagged in each
        // case.
        corpse->dobjDirty = 1;
        break;
    }
    case ET_SCRIPTMOVER:
    case ET_PLANE:
        cent->previousEventSequence = (lerp.eFlags & EF_NEW_ENTITY) && newUse ? 0 : keepOld;
        if (cent->nextState.solid == SOLID_BMODEL)
        {
            CG_UpdateBModelWorldBounds(localClientNum, cent, 1);
            // The return skips everything after the switch, so for a brush model the sequence
            // chosen above is final: a new use without EF_NEW_ENTITY keeps the old sequence, and
            // the stored origin is not touched.
            return;
        }
        break;
    case ET_FX:
    case ET_LOOP_FX:
        break;
    case ET_MG42:
        cent->previousEventSequence = keepOld;
        // The bone indices are marked stale before the pre-controllers run, so that none found for
        // an earlier model is carried over. Vehicles below follow the same order.
        cent->pose.turret.tag_aim = BONE_NOT_LOOKED_UP;
        cent->pose.turret.tag_aim_animated = BONE_NOT_LOOKED_UP;
        cent->pose.turret.tag_flash = BONE_NOT_LOOKED_UP;
        if (CG_HasDObj(localClientNum, number))
            CG_mg42_PreControllers(localClientNum, cent);
        break;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        cent->previousEventSequence = keepOld;
        for (int i = 0; i < 6; ++i)
            cent->pose.vehicle.wheelBoneIndex[i] = BONE_NOT_LOOKED_UP;
        cent->pose.vehicle.tag_body = BONE_NOT_LOOKED_UP;
        cent->pose.vehicle.tag_turret = BONE_NOT_LOOKED_UP;
        cent->pose.vehicle.tag_barrel = BONE_NOT_LOOKED_UP;
        if (CG_HasDObj(localClientNum, number))
            CG_Vehicle_PreControllers(localClientNum, cent);
        break;
    case ET_ACTOR:
        cent->previousEventSequence = keepOld;
        CG_ResetActorEntity(localClientNum, cg, cent);
        CG_Actor_PreControllers(localClientNum, cent);
        break;
    default:
        cent->previousEventSequence = keepOld;
        break;
    }
    // Overrides the choice made in the switch: in a new use no event has been handled yet.
    if (newUse)
        cent->previousEventSequence = 0;
    if (number >= 0 && number < CG_MAX_ENTITY_NUMBERS)
    {
        float* origin = cg_entityOriginArray[localClientNum][number];
        origin[0] = origin[1] = origin[2] = ORIGIN_NOT_SET;
    }
}

void CG_ShutdownEntity(int localClientNum, centity_s* cent)
{
    CG_ScriptEntityShutdown(localClientNum, cent);
    // Either sign of a ragdoll is enough, the pose flag or a trajectory type in the ragdoll range.
    // The flag and trajectories are reset even when there is no positive handle to remove.
    if (cent->pose.isRagdoll || (cent->currentState.pos.trType >= TR_RAGDOLL &&
                                 cent->currentState.pos.trType <= TR_RAGDOLL_INTERPOLATE))
    {
        cent->pose.isRagdoll = false;
        if (cent->pose.ragdollHandle > 0)
            Ragdoll_Remove(cent->pose.ragdollHandle);
        cent->pose.ragdollHandle = 0;
        EndPhysics(cent);
    }
    // Both 0 and -1 mean that there is no physics object to destroy.
    if (cent->pose.physObjId != 0 && cent->pose.physObjId != -1)
    {
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, cent->pose.physObjId);
        EndPhysics(cent);
    }
    if (cent->pose.physUserBody)
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, cent->pose.physUserBody);
    // Clearing the ids after the destroy calls lets a later shutdown of the same entity pass
    // without destroying the bodies twice.
    cent->pose.physObjId = 0;
    cent->pose.physUserBody = 0;
    cent->pose.startBurnTime = 0;
    if (cent->destructible)
    {
        CG_FreeDestructible(cent->destructible);
        cent->destructible = nullptr;
        cent->pose.destructiblePose = 0;
        // The animated object is released together with the destructible, so an entity that had
        // one needs its object built again.
        CG_SafeDObjFree(localClientNum, cent->nextState.number);
    }
    if (cent->ferroxVeh)
    {
        CG_RemoveFerroxVehicle(cent->ferroxVeh);
        cent->ferroxVeh = nullptr;
    }
    CG_FreeEntityScriptRecords(localClientNum, cent);
    if (cent->vehicleInfo)
        CG_FreeVehicleInfo(localClientNum, cent);
    auto_rigid_body::remove_ent(cent);
    cent->attachModelNames[0] = cent->attachModelNames[1] = 0;
    cent->attachTagNames[0] = cent->attachTagNames[1] = 0;
}

void CG_ShutdownEntities(int localClientNum)
{
    // Covers only numbers below CG_MAX_ENTITIES; client-only entities are not shut down here.
    for (int i = 0; i < CG_MAX_ENTITIES; ++i)
        CG_ShutdownEntity(localClientNum, &cg_entitiesArray[localClientNum][i]);
}

// Copies everything, tree pointer included, so a corpse that has its own tree must go through
// CopyKeepingTree.
void CG_CopyCorpseInfo(clientInfo_t* corpse, const clientInfo_t* ci)
{
    std::memcpy(corpse, ci, sizeof(*corpse));
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS; ++i)
    {
        // Whatever the player carried on this tag is dropped from the corpse. The match ignores
        // case, and both names are emptied so that no model is left without a tag.
        if (!I_stricmp(corpse->attachTagNames[i], "J_Spine4"))
        {
            corpse->attachModelNames[i][0] = 0;
            corpse->attachTagNames[i][0] = 0;
        }
    }
}
