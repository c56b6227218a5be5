// Snapshot transitions: each frame pulls the client loop's new snapshots, keeps the current one (snap)
// and the newest one (nextSnap), moves the entity states through nextState and currentState, and decides
// per entity whether it continued, appeared, came back in a new use or teleported.
#include "cgame/cg_snapshot.h"

#include "game/g_configstring_index.h"

#include "aim_assist/aim_assist.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "cgame/cg_services.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "effects/effects.h"
#include "game_physics/game_physics.h"
#include "render/render.h"
#include "sound/sound.h"

#include <bitset>
#include <cstring>

namespace
{
// Each frame CG_ProcessSnapshots advances a pair of snapshots until the client time lies between
// them or no new one can be read. CG_ReadNextSnapshot fills the buffer that snap does not occupy,
// CG_SetNextSnap writes its entities to nextState and compares them with currentState to choose
// the resets, and CG_TransitionSnapshot copies nextState to currentState. The order matters, since
// the comparison needs the currentState that the previous transition left. The shared set
// presentBefore starts with the entities of the former newest snapshot and is whittled down to
// those that left.
constexpr int SNAPFLAG_NOT_ACTIVE = 0x2;
// Compared between two snapshots, not tested alone: a flip in either direction makes
// CG_ProcessSnapshots start over from an initial snapshot.
constexpr int SNAPFLAG_SERVERCOUNT = 0x4;
// Only a change of this bit counts. Going from 0x2 to 0 is as much a teleport as going from 0 to
// 0x2, and equal bits mean ordinary movement.
constexpr int EF_TELEPORT_BIT = 0x2;
constexpr int POF_PLAYER_ENTITY = 0x2 | 0x4; // the player is shown through an entity of its own

// Network entities of the previous newest snapshot, for one call of CG_SetNextSnap.
std::bitset<CG_MAX_ENTITIES> presentBefore;

// Relies on the ragdoll types being contiguous in the enum: a type inserted between the two bounds
// counts as ragdoll too.
bool IsRagdollTrajectory(int trType)
{
    return trType >= TR_RAGDOLL && trType <= TR_RAGDOLL_INTERPOLATE;
}

// A dvar that is not registered reads as off. The name must be that of a boolean dvar, since the
// enabled member is read.
bool DvarOn(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar && dvar->current.enabled;
}

// The client entity of a network entity number, or null (with a developer print) for a number the
// client entities do not hold.
centity_s* NetworkEntity(int localClientNum, int number, const char* what)
{
    if (number < 0 || number >= CG_MAX_ENTITIES)
    {
        Com_DPrintf(CON_CHANNEL_CLIENT, "%s: entity number %i out of range, ignored\n", what, number);
        return nullptr;
    }
    return &cg_entitiesArray[localClientNum][number];
}

// The snapshot only refers to its entities, so a lookup can come back null. Callers must skip the
// null; this function merely reports it.
const entityState_s* SnapEntity(int localClientNum, const snapshot_s* snap, int i)
{
    const entityState_s* es = CL_GetSnapshotEntity(snap, i);
    if (!es)
        Com_DPrintf(CON_CHANNEL_CLIENT, "snapshot entity %i of %i is gone from the store\n", i,
                    snap->numEntities);
    return es;
}

// Both trajectories go back to stationary so that IsRagdollTrajectory no longer matches, and the
// handle is zeroed so that a second call removes nothing twice.
void EndRagdoll(centity_s* cent)
{
    cent->pose.isRagdoll = false;
    if (cent->pose.ragdollHandle > 0)
        Ragdoll_Remove(cent->pose.ragdollHandle);
    cent->pose.ragdollHandle = 0;
    cent->currentState.pos.trType = TR_STATIONARY;
    cent->currentState.apos.trType = TR_STATIONARY;
}

// The entity that left the newest snapshot is no longer drawn, linked or carrying effects.
void EntityLeft(int localClientNum, centity_s* cent)
{
    // The newest snapshot's entity loop did not write to this entity, so nextState still names the
    // number and type that have to be taken down.
    const int number = cent->nextState.number;
    R_UnlinkEntity(localClientNum, number);
    CG_UnlinkEntity(localClientNum, number);
    FX_MarkEntDetachAll(localClientNum, number);
    if (cent->pose.isRagdoll || IsRagdollTrajectory(cent->currentState.pos.trType))
        EndRagdoll(cent);
    if (cent->nextState.eType == ET_FX || cent->nextState.eType == ET_LOOP_FX)
    {
        if (FxEffect* effect = UniqueHandleToEffect(localClientNum, cent->pose.fx.effect))
            FX_ThroughWithEffect(localClientNum, effect, true);
        // Cleared even when the handle no longer leads to an effect, so that a later use of this
        // entity number does not start with the old handle.
        cent->pose.fx.effect = 0;
        cent->pose.fx.triggerTime = 0;
    }
}

// Handles the entity of ps.clientNum, which is built from the player state and not read from the
// entity array. A respawn resets it as new and calls CG_Respawn, an entity that was absent before
// is reset as new, a flipped teleport bit gives the lighter reset, and otherwise it simply
// continues. It has to run before the entity loop, which reads the presentBefore bits changed
// here.
void SetPlayerEntity(int localClientNum, cg_s* cg, snapshot_s* snap)
{
    // Cleared before the range check, so the mark lasts for one newest snapshot even if the next
    // client number is unusable.
    cg->playerTeleported = false;
    const int clientNum = snap->ps.clientNum;
    centity_s* cent = NetworkEntity(localClientNum, clientNum, "CG_SetNextSnap");
    if (!cent)
        return;
    snapshot_s* current = cg->snap;
    // A change of stats[3], say 5 to 6, or of the followed client, say 2 to 5, counts as a
    // respawn. Directly after CG_SetInitialSnapshot, current and snap are the same object, so the
    // comparisons find no difference; that function has already called CG_Respawn.
    const bool respawned = cg->mapRestart || !current || current->ps.stats[3] != snap->ps.stats[3] ||
                           current->ps.clientNum != clientNum;
    // With the bit gone, the entity loop treats the former client's entity as new if the snapshot
    // lists it, and the pass over departed entities leaves it alone.
    auto forgetCurrentClient = [&]()
    {
        if (current && current->ps.clientNum >= 0 && current->ps.clientNum < CG_MAX_ENTITIES)
            presentBefore.reset(current->ps.clientNum);
    };
    // Makes both ends of the snapshot pair hold the same player state, so that code comparing or
    // blending the two sees no jump from the old place.
    auto copyPlayerState = [&]()
    {
        if (current)
            current->ps = snap->ps;
    };
    if (snap->ps.otherFlags & POF_PLAYER_ENTITY)
    {
        cent->nextState.number = clientNum;
        BG_PlayerStateToEntityState(&snap->ps, &cent->nextState, 0, 0);
        cent->nextValid = true;
        if (respawned)
        {
            cg->playerTeleported = true;
            forgetCurrentClient();
            copyPlayerState();
            CG_ResetEntity(localClientNum, cent, 1);
            CG_Respawn(localClientNum);
        }
        else if (!presentBefore.test(clientNum))
        {
            copyPlayerState();
            CG_ResetEntity(localClientNum, cent, 1);
            // The stored error was measured against the position before the reset and would
            // otherwise be carried over to the new one.
            cg->predictedError[0] = cg->predictedError[1] = cg->predictedError[2] = 0.0f;
        }
        else if ((cent->currentState.eFlags ^ cent->nextState.lerp.eFlags) & EF_TELEPORT_BIT)
        {
            copyPlayerState();
            CG_ResetEntity(localClientNum, cent, 0);
            cg->predictedError[0] = cg->predictedError[1] = cg->predictedError[2] = 0.0f;
        }
    }
    else if (snap->ps.pm_type == 4)
    {
        // This branch comes before the respawned test, so with pm_type 4 the entity is reset but
        // CG_Respawn is not called, even if the client changed.
        forgetCurrentClient();
        CG_ResetEntity(localClientNum, cent, 1);
    }
    else if (respawned)
    {
        copyPlayerState();
        CG_Respawn(localClientNum);
    }
}

// Must be given the snapshot about to be replaced. nextValid works as a one-time mark: an info
// that has it set is kept and loses the mark, while one without it was not refreshed by the newest
// snapshot and is wiped.
void ClearLeftClientInfos(int localClientNum, cg_s* cg, const snapshot_s* snap)
{
    for (int i = 0; i < snap->numClients; ++i)
    {
        const clientState_s* cs = CL_GetSnapshotClient(snap, i);
        if (!cs || cs->clientIndex < 0 || cs->clientIndex >= MAX_ANIM_CLIENTINFO)
            continue;
        clientInfo_t& ci = cg->bgs.clientinfo[cs->clientIndex];
        if (ci.nextValid)
        {
            ci.nextValid = 0;
            continue;
        }
        // The tree pointer is carried across the memset because the info would otherwise lose its
        // animation tree. The tree is then emptied, ready for the next client in this slot.
        XAnimTree_s* tree = ci.pXAnimTree;
        std::memset(&ci, 0, sizeof(ci));
        ci.pXAnimTree = tree;
        if (tree)
            XAnimClearTree(tree);
        CG_SafeDObjFree(localClientNum, cs->clientIndex);
    }
    // An actor's info is found by actorIndex but its model by entityNum, two separate numberings.
    // For a client, clientIndex serves as both.
    for (int i = 0; i < snap->numActors; ++i)
    {
        const actorState_s* as = CL_GetSnapshotActor(snap, i);
        if (!as || as->actorIndex < 0 || as->actorIndex >= CG_MAX_ACTOR_INFOS)
            continue;
        actorInfo_t& ai = cg->bgs.actorinfo[as->actorIndex];
        if (ai.nextValid)
        {
            ai.nextValid = 0;
            continue;
        }
        XAnimTree_s* tree = ai.pXAnimTree;
        std::memset(&ai, 0, sizeof(ai));
        ai.pXAnimTree = tree;
        centity_s* cent = NetworkEntity(localClientNum, as->entityNum, "CG_TransitionSnapshot");
        if (!cent)
            continue;
        // nextState already holds the newest type, so an actor that turned into a corpse under the
        // same entity number is handed over instead of losing its model.
        if (cent->nextState.eType == ET_ACTOR_CORPSE)
            CG_ActorBecomeCorpse(localClientNum, cent, as->actorIndex);
        else
            CG_SafeDObjFree(localClientNum, as->entityNum);
    }
}
} // namespace

// Returns the next readable snapshot, or null when none is left. With 10 processed and 13 the
// latest, a failed read of 11 is noted in the lagometer and 12 is returned; the next call tries
// 13.
snapshot_s* CG_ReadNextSnapshot(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    cgs_t* cgs = &cgsArray[localClientNum];
    if (cg->latestSnapshotNum > cgs->processedSnapshotNum + 1000)
        Com_PrintWarning(CON_CHANNEL_CLIENT, "WARNING: CG_ReadNextSnapshot: way out of range, %i > %i\n",
                         cg->latestSnapshotNum, cgs->processedSnapshotNum);
    while (cgs->processedSnapshotNum < cg->latestSnapshotNum)
    {
        // The current snapshot must survive the read, so the other buffer is filled. With no
        // current snapshot the first buffer is used. The returned pointer leads into cg and is
        // overwritten by a later read.
        snapshot_s* dest =
            cg->snap == &cg->activeSnapshots[0] ? &cg->activeSnapshots[1] : &cg->activeSnapshots[0];
        // Counted before the read, so a snapshot that cannot be fetched is passed over and not
        // tried again.
        ++cgs->processedSnapshotNum;
        if (CL_GetSnapshot(localClientNum, cgs->processedSnapshotNum, dest))
        {
            CG_AddLagometerSnapshotInfo(dest);
            return dest;
        }
        CG_AddLagometerSnapshotInfo(nullptr);
    }
    return nullptr;
}

// Must be followed by CG_SetNextSnap and CG_TransitionSnapshot with the same snapshot: this call
// sets the clocks, listener and view, but leaves the entity states to them.
void CG_SetInitialSnapshot(int localClientNum, snapshot_s* snap)
{
    cg_s* cg = &cgArray[localClientNum];
    R_InitSceneData(localClientNum);
    // Shuts down the entities of the snapshot used so far, which needs the old cg->snap and so has
    // to come before the assignments below.
    CG_SetNextSnap(localClientNum, nullptr);
    cg->snap = snap;
    cg->nextSnap = snap;
    // With time and oldTime equal, the first frame does not see a huge step from the clock used
    // before.
    cg->time = snap->serverTime;
    cg->bgs.time = snap->serverTime;
    cg->oldTime = snap->serverTime;
    cg->scoresRequestTime = 0;
    // The listener sits at eye height: an origin z of 100 with a current view height of 60 gives
    // 160.
    float origin[3] = {snap->ps.origin[0], snap->ps.origin[1],
                       snap->ps.origin[2] + snap->ps.viewHeightCurrent};
    float axis[3][3];
    AnglesToAxis(snap->ps.viewangles, axis);
    SND_SetListener(localClientNum, snap->ps.clientNum, origin, axis);
    SND_FadeIn();
    if (clients)
        std::memset(clients[localClientNum].cmds, 0, sizeof(clients[localClientNum].cmds));
    CG_Respawn(localClientNum);
    CG_RestartSmokeGrenades(localClientNum);
    CG_ClearEntityCollWorld(localClientNum);
    CG_InitView(localClientNum);
    // Null again so that the following CG_SetNextSnap finds no previous snapshot, leaves
    // presentBefore empty and resets each listed entity as new.
    cg->nextSnap = nullptr;
}

// Makes snap the newest snapshot, or, given null, shuts down the current one's entities and leaves
// no snapshot at all. With a non-null snap, cg->snap must be set as well, because
// CG_SetFrameInterpolation reads both.
void CG_SetNextSnap(int localClientNum, snapshot_s* snap)
{
    cg_s* cg = &cgArray[localClientNum];
    centity_s* entities = cg_entitiesArray[localClientNum];

    // Which entities the previous newest snapshot held.
    presentBefore.reset();
    if (snapshot_s* prev = cg->nextSnap)
    {
        for (int i = 0; i < prev->numEntities; ++i)
        {
            const entityState_s* es = CL_GetSnapshotEntity(prev, i);
            if (!es || es->number < 0 || es->number >= CG_MAX_ENTITIES)
                continue;
            // Cleared for everything the old snapshot held and set again below for what the new
            // one holds, so whatever stays false has left.
            entities[es->number].nextValid = false;
            presentBefore.set(es->number);
        }
        const int own = prev->ps.clientNum;
        // The player's own entity is normally known only by the nextValid that SetPlayerEntity
        // gave it. Had it also been in the list, the loop above would already have cleared the
        // mark and set the bit.
        if (own >= 0 && own < CG_MAX_ENTITIES && entities[own].nextValid)
        {
            entities[own].nextValid = false;
            presentBefore.set(own);
        }
        // Acts on the rising edge only: 0 to 0x2 resets the angles, 0x2 to 0x2 does not.
        if (snap && (snap->ps.otherFlags & 0x2) && !(prev->ps.otherFlags & 0x2))
            CG_ResetSpectatorViewAngles(localClientNum);
    }

    // No snapshot: the current one's entities are shut down.
    cg->nextSnap = snap;
    if (!snap)
    {
        if (snapshot_s* current = cg->snap)
        {
            for (int i = 0; i < current->numEntities; ++i)
            {
                const entityState_s* es = SnapEntity(localClientNum, current, i);
                centity_s* cent = es ? NetworkEntity(localClientNum, es->number, "CG_SetNextSnap") : nullptr;
                if (!cent)
                    continue;
                CG_ShutdownEntity(localClientNum, cent);
                CG_ClearUnion(localClientNum, cent);
            }
            cg->snap = nullptr;
        }
        CG_ClearItemList();
        return;
    }

    // Commands and config strings take effect before this snapshot's entities change.
    CG_UpdateViewOffset(localClientNum);
    // nextSnap has just changed, so the fraction computed for the former pair no longer applies.
    CG_SetFrameInterpolation(localClientNum);
    CG_ExecuteNewServerCommands(localClientNum, snap->serverCommandSequence);
    CG_CheckOpenWaitingScriptMenu(localClientNum);

    // The client infos and the player's own entity follow the snapshot.
    CG_UpdateClientInfos(localClientNum, snap);
    SetPlayerEntity(localClientNum, cg, snap);

    // The entity states move into the client entities, in array order.
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = SnapEntity(localClientNum, snap, i);
        centity_s* cent = es ? NetworkEntity(localClientNum, es->number, "CG_SetNextSnap") : nullptr;
        if (!cent)
            continue;
        // Compares the old state with the new one, so it has to run before nextState is
        // overwritten.
        CG_CheckDObjNeedToBeUpdated(localClientNum, es->number, &cent->nextState, es);
        cent->nextState = *es;
        cent->nextValid = true;
        // An entity number can be reused between two snapshots. If useCount goes from 4 to 5 under
        // the same number, it is a different entity and gets the full reset, although it looks
        // continuous by number.
        if (!presentBefore.test(es->number) || es->lerp.useCount != cent->currentState.useCount)
            CG_ResetEntity(localClientNum, cent, 1);
        else if ((cent->currentState.eFlags ^ es->lerp.eFlags) & EF_TELEPORT_BIT)
            CG_ResetEntity(localClientNum, cent, 0);
        // Leaves in the set what the new snapshot lacks: from 5, 9 and 12 before and 5 and 12 now,
        // 9 remains.
        presentBefore.reset(es->number);
    }

    // Entities of the current snapshot that the newest one no longer holds.
    if (snapshot_s* current = cg->snap)
    {
        for (int i = 0; i < current->numEntities; ++i)
        {
            const entityState_s* es = CL_GetSnapshotEntity(current, i);
            if (!es || es->number < 0 || es->number >= CG_MAX_ENTITIES || !presentBefore.test(es->number))
                continue;
            EntityLeft(localClientNum, &entities[es->number]);
        }
    }

    // The players' and the actors' models follow their new states.
    for (int i = 0; i < snap->numClients; ++i)
    {
        const clientState_s* cs = CL_GetSnapshotClient(snap, i);
        // A client's index is also the number of its entity.
        centity_s* cent = cs ? NetworkEntity(localClientNum, cs->clientIndex, "CG_SetNextSnap") : nullptr;
        if (cent)
            CG_UpdatePlayerDObj(localClientNum, cent);
    }
    for (int i = 0; i < snap->numActors; ++i)
    {
        const actorState_s* as = CL_GetSnapshotActor(snap, i);
        centity_s* cent = as ? NetworkEntity(localClientNum, as->entityNum, "CG_SetNextSnap") : nullptr;
        // Without nextValid the entity was not filled by this snapshot, and its model would be
        // built from an old state.
        if (cent && cent->nextValid)
        {
            CG_UpdateActorDObj(localClientNum, cent);
            CG_UpdateActorAnims(localClientNum, cent);
        }
    }

    // The weapon and hand view models follow the snapshot.
    CG_UpdateWeaponViewmodels(localClientNum);
    // Index 0 means no hand model, and any other index is an offset into the model config strings.
    if (snap->ps.viewmodelIndex > 0)
        CG_UpdateHandViewmodels(
            localClientNum,
            CG_RegisterHandModel(localClientNum,
                                 CL_GetConfigString(localClientNum, CS_MODELS + snap->ps.viewmodelIndex)));
    CG_BuildItemList(localClientNum, cg->nextSnap);
    // Has to precede the event loop: leaving the kill cam resets the entities again, and the
    // events are counted from what the last reset left.
    CG_TransitionKillcam(localClientNum);

    // Events, numbered after what each reset left in previousEventSequence.
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(snap, i);
        if (!es || es->number < 0 || es->number >= CG_MAX_ENTITIES)
            continue;
        CG_UpdateEntityAnims(localClientNum, &entities[es->number]);
        CG_CheckEvents(localClientNum, &entities[es->number]);
    }

    // Without prediction the player state transitions straight from snapshot to snapshot.
    if (cg->demoType || (snap->ps.otherFlags & 0x2) || DvarOn("cg_nopredict") ||
        DvarOn("cg_synchronousClients"))
    {
        if (cg->snap)
            CG_TransitionPlayerState(localClientNum, &cg->nextSnap->ps, &cg->snap->ps);
    }
    // Cleared last, because SetPlayerEntity reads it. The early return for a null snapshot leaves
    // it set, so a restart waits for the next real snapshot.
    cg->mapRestart = 0;
}

// Afterwards snap and nextSnap are the same pointer, which is how CG_ProcessSnapshots knows that
// it has to read another.
void CG_TransitionSnapshot(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    centity_s* entities = cg_entitiesArray[localClientNum];
    // Runs before snap moves on, because the infos to check are those listed in the outgoing
    // snapshot.
    if (cg->snap)
        ClearLeftClientInfos(localClientNum, cg, cg->snap);
    cg->snap = cg->nextSnap;
    snapshot_s* snap = cg->snap;
    if (!snap)
        return;
    const int own = snap->ps.clientNum;
    // Built from the player state, this entity need not be in the list below, so it is moved on
    // separately under the same flags that made SetPlayerEntity build it.
    if ((snap->ps.otherFlags & POF_PLAYER_ENTITY) && own >= 0 && own < CG_MAX_ENTITIES)
        entities[own].currentState = entities[own].nextState.lerp;
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(snap, i);
        if (!es || es->number < 0 || es->number >= CG_MAX_ENTITIES)
            continue;
        entities[es->number].currentState = entities[es->number].nextState.lerp;
    }
    // Fake entities are in no snapshot, so the loop above does not reach them. Of these, primary
    // lights alone are moved on here.
    for (int slot = 0; slot < cg_numFakeEntities[localClientNum]; ++slot)
    {
        if (!cg_fakeEntitiesInuseArray[localClientNum][slot])
            continue;
        centity_s& cent = cg_fakeEntitiesArray[localClientNum][slot].cent;
        if (cent.nextState.eType == ET_PRIMARY_LIGHT)
            cent.currentState = cent.nextState.lerp;
    }
}

// Acts on changes of deltaTime between zero and non-zero. For 0, -5000, -5000, 0 it enters at the
// second snapshot, does nothing at the third and leaves at the fourth.
void CG_TransitionKillcam(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    cgs_t* cgs = &cgsArray[localClientNum];
    snapshot_s* next = cg->nextSnap;
    if (!cg->inKillCam && next->ps.deltaTime)
    {
        cg->inKillCam = 1;
        CG_SetEquippedOffHand(localClientNum, 0);
        CG_RestartSmokeGrenades(localClientNum);
        return;
    }
    if (!cg->inKillCam || next->ps.deltaTime)
        return;
    cg->inKillCam = 0;
    CG_RestartSmokeGrenades(localClientNum);
    for (int i = 0; i < next->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(next, i);
        centity_s* cent = es ? NetworkEntity(localClientNum, es->number, "CG_TransitionKillcam") : nullptr;
        if (!cent)
            continue;
        CG_ResetEntity(localClientNum, cent, 1);
        if (es->eType != ET_PLAYER_CORPSE)
            continue;
        // Entity numbers 1 to 8 map to corpse slots 0 to 7; any other number has no slot.
        const int corpse = es->number - 1;
        if (corpse < 0 || corpse >= 8)
            continue;
        clientInfo_t& ci = cgs->corpseinfo[corpse];
        // Bit 0x200 is not part of the animation index: 0x205 stands for animation 5.
        const int anim = ci.legs.animationNumber & ~0x200;
        XAnimTree_s* tree = ci.pXAnimTree;
        // A full reset would let a one-shot animation play again, so it is put at its end and the
        // corpse lies in its final pose. Looping animations and nodes with children are left
        // alone.
        if (anim && tree && tree->anims && !XAnimIsLooped(tree->anims, anim) &&
            !XAnimGetNumChildren(tree->anims, anim))
            XAnimSetTime(tree, anim, 1.0f);
    }
}

// Past the next snapshot the fraction goes on above 1: a late snapshot extrapolates.
void CG_SetFrameInterpolation(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    // With snapshots at 1000 and 1050, a time of 1025 gives 0.5, 1075 gives 1.5, and 990 is
    // clamped to 0. A zero span occurs when both pointers name the same snapshot and would
    // otherwise divide by zero.
    const int span = cg->nextSnap->serverTime - cg->snap->serverTime;
    if (!span)
    {
        cg->frameInterpolation = 0.0f;
        return;
    }
    const float fraction = static_cast<float>(cg->time - cg->snap->serverTime) / static_cast<float>(span);
    cg->frameInterpolation = fraction < 0.0f ? 0.0f : fraction;
}

// Can return with cg->snap still null when no active snapshot has arrived yet, so callers must
// check it before using the snapshot.
void CG_ProcessSnapshots(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    int n = 0;
    CL_GetCurrentSnapshotNumber(localClientNum, &n, &cg->latestSnapshotTime);
    if (n != cg->latestSnapshotNum)
    {
        if (n < cg->latestSnapshotNum)
            Com_Error(ERR_DROP, "\x15"
                                "CG_ProcessSnapshots: n < cgameGlob->latestSnapshotNum");
        cg->latestSnapshotNum = n;
    }
    while (!cg->snap)
    {
        snapshot_s* snap = CG_ReadNextSnapshot(localClientNum);
        if (!snap)
            return;
        // snap stays null here, so the loop goes on to the following snapshot.
        if (snap->snapFlags & SNAPFLAG_NOT_ACTIVE)
            continue;
        CG_SetInitialSnapshot(localClientNum, snap);
        CG_SetNextSnap(localClientNum, snap);
        CG_TransitionSnapshot(localClientNum);
        AimAssist_Setup(localClientNum);
    }
    CG_SetFrameInterpolation(localClientNum);
    for (;;)
    {
        // At time 1120 with snapshots every 50 ms, the pair 1000 and 1050 moves on to 1050 and
        // 1100, then to 1100 and 1150, where the loop stops.
        if (cg->nextSnap == cg->snap || cg->cubemapShot)
        {
            snapshot_s* snap = CG_ReadNextSnapshot(localClientNum);
            if (!snap)
                break;
            // Tested before the server time, because after a restart the clock may begin lower
            // without that being an error.
            if ((snap->snapFlags ^ cg->nextSnap->snapFlags) & SNAPFLAG_SERVERCOUNT)
            {
                CG_SetInitialSnapshot(localClientNum, snap);
                CG_SetNextSnap(localClientNum, snap);
                CG_TransitionSnapshot(localClientNum);
                continue;
            }
            if (snap->serverTime < cg->nextSnap->serverTime)
                Com_Error(ERR_DROP, "\x15"
                                    "CG_ProcessSnapshots: Server time went backwards");
            CG_SetNextSnap(localClientNum, snap);
            cg->bgs.latestSnapshotTime = snap->serverTime;
        }
        // The interval is half open: at exactly 1050 the snapshot of 1050 already becomes the
        // current one.
        if (cg->time >= cg->snap->serverTime && cg->time < cg->nextSnap->serverTime)
            break;
        CG_TransitionSnapshot(localClientNum);
    }
    // There is one item list for all local clients, and another client may have rebuilt it since
    // this one last read a snapshot.
    if (CG_ItemListLocalClientNum() != localClientNum)
        CG_BuildItemList(localClientNum, cg->nextSnap);
    // Pulls a lagging clock forward: a time of 990 with the current snapshot at 1000 becomes 1000.
    if (cg->time < cg->snap->serverTime)
    {
        cg->time = cg->snap->serverTime;
        cg->bgs.time = cg->snap->serverTime;
    }
}
