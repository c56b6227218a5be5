// The local player's state each frame: prediction from the unacknowledged commands, the blend of the
// snapshot pair where it is not predicted, the item pickups it predicts, and the transition from one
// version of the state to the next (damage feedback and the player state's events).
#pragma once

#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"

void CG_PredictPlayerState(int localClientNum);
void CG_PredictPlayerState_Internal(int localClientNum);
// Takes a view-height step the last move made (viewChange at viewChangeTime; 0 when none) into the
// stairs smoothing of the view, carrying what is left of the step before, or lets an old step expire.
void CG_UpdateStepViewSmoothing(cg_s* cgameGlob, float viewChange, int viewChangeTime);

void CG_InterpolatePlayerState(int localClientNum, int grabAngles);
void CG_InterpolatePlayerStateViewAngles(int localClientNum, playerState_s* out, usercmd_s* cmd);
void CG_InterpolateGroundTilt(int localClientNum);

void CG_ClearItemList();
// The item list warns once a level when a snapshot lists more items than it holds.
void CG_ResetItemListWarning();
void CG_BuildItemList(int localClientNum, const snapshot_s* nextSnap);
int CG_ItemListLocalClientNum();
void CG_TouchItemPrediction(int localClientNum);
void CG_TouchItemPrediction_Buddy(int localClientNum);
void CG_TouchItem(cg_s* cgameGlob, centity_s* cent);
void CG_TouchItem_Buddy(cg_s* cgameGlob, centity_s* cent);

void CG_TransitionPlayerState(int localClientNum, playerState_s* ps, playerState_s* ops);
void CG_CheckPlayerstateEvents(int localClientNum, playerState_s* ps, playerState_s* ops);
void CG_DamageFeedback(int localClientNum, int yawByte, int pitchByte, int damage);
void CG_Respawn(int localClientNum);
void CG_ResetSpectatorViewAngles(int localClientNum);

// The move request every prediction runs; its proximity cache lasts from run to run.
extern pmove_t cg_pmove;

// ---- what these call of the rest of the client game and the HUD ----
// Whether the current weapon shows a zoomed reticle, and its zoom.
bool CG_GetWeapReticleZoom(const cg_s* cgameGlob, float* zoom);
void CG_ClearCameraShakes(int localClientNum);
void CG_HoldBreathInit(cg_s* cgameGlob);
void CG_EntityEvent(int localClientNum, centity_s* cent, int event);
