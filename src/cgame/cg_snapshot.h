// Moving the server's snapshots into the client game: the per-frame pull, the initial and next
// snapshot, the transition to the current one and the kill-cam switch; the client entity reset and
// shutdown; the client and actor infos refreshed from each newest snapshot.
#pragma once

#include "cgame/cg_local.h"

void CG_ProcessSnapshots(int localClientNum);
snapshot_s* CG_ReadNextSnapshot(int localClientNum);
void CG_SetInitialSnapshot(int localClientNum, snapshot_s* snap);
void CG_SetNextSnap(int localClientNum, snapshot_s* snap);
void CG_TransitionSnapshot(int localClientNum);
void CG_TransitionKillcam(int localClientNum);

void CG_ResetEntity(int localClientNum, centity_s* cent, int newEntity);
void CG_ShutdownEntity(int localClientNum, centity_s* cent);
void CG_ShutdownEntities(int localClientNum);
void CG_CopyCorpseInfo(clientInfo_t* corpse, const clientInfo_t* ci);

// Refreshes the client and actor infos from the newest snapshot's client and actor states.
void CG_UpdateClientInfos(int localClientNum, const snapshot_s* snap);

// ---- what these call of the rest of the client game ----
void CG_ExecuteNewServerCommands(int localClientNum, int latestSequence);
void CG_CheckOpenWaitingScriptMenu(int localClientNum);
void CG_SetFrameInterpolation(int localClientNum);
void CG_UpdateViewOffset(int localClientNum);
void CG_Respawn(int localClientNum);
void CG_RestartSmokeGrenades(int localClientNum);
void CG_ClearEntityCollWorld(int localClientNum);
void CG_InitView(int localClientNum);
void CG_ResetSpectatorViewAngles(int localClientNum);
// Whether a script mover's attachments changed under an object that otherwise still fits its record.
bool CG_CheckDObjNeedToBeUpdated(int localClientNum, int entnum, const entityState_s* oldState,
                                 const entityState_s* newState);
void CG_UnlinkEntity(int localClientNum, int entnum);
void CG_UpdatePlayerDObj(int localClientNum, centity_s* cent);
void CG_UpdateActorDObj(int localClientNum, centity_s* cent);
void CG_UpdateActorAnims(int localClientNum, centity_s* cent);
void CG_UpdateWeaponViewmodels(int localClientNum);
void CG_UpdateHandViewmodels(int localClientNum, XModel* model);
int CG_ItemListLocalClientNum();
void CG_BuildItemList(int localClientNum, const snapshot_s* snap);
void CG_ClearItemList();
void CG_SetEquippedOffHand(int localClientNum, int offHandIndex);
void CG_UpdateEntityAnims(int localClientNum, centity_s* cent);
void CG_CheckEvents(int localClientNum, centity_s* cent);
void CG_TransitionPlayerState(int localClientNum, playerState_s* ps, playerState_s* ops);
void CG_SafeDObjFree(int localClientNum, int entnum);
void CG_ActorBecomeCorpse(int localClientNum, centity_s* cent, int actorIndex);
void CG_ClearUnion(int localClientNum, centity_s* cent);
void CG_ResetPlayerEntity(int localClientNum, cg_s* cg, centity_s* cent, int resetAnimation);
void CG_Player_PreControllers(int localClientNum, centity_s* cent);
void CG_UpdateBModelWorldBounds(int localClientNum, centity_s* cent, int forceFilter);
void CG_mg42_PreControllers(int localClientNum, centity_s* cent);
void CG_Vehicle_PreControllers(int localClientNum, centity_s* cent);
void CG_ResetActorEntity(int localClientNum, cg_s* cg, centity_s* cent);
void CG_Actor_PreControllers(int localClientNum, centity_s* cent);
void CG_RemoveFerroxVehicle(FerroxVehicle* vehicle);
void CG_FreeVehicleInfo(int localClientNum, centity_s* cent);
void CG_ScriptEntityShutdown(int localClientNum, centity_s* cent);
void CG_GameMessage(int localClientNum, const char* msg, int flags);
// The entity has a client animated object.
bool CG_HasDObj(int localClientNum, int entnum);
XModel* CG_RegisterHandModel(int localClientNum, const char* name);
