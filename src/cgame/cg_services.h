// The client game's small services: vision-set names, the hooks through which the client's pad code asks
// about view and movement input and hands over buttons, the lagometer, game messages and queries about
// the local player and client entities.
#pragma once

#include "bgame/bg_public.h"

struct cg_s;
struct snapshot_s;

constexpr int LAGOMETER_SAMPLE_COUNT = 128;

// Each sample goes to index (count mod 128); the counts only grow.
struct lagometer_t
{
    int frameSamples[LAGOMETER_SAMPLE_COUNT];
    int frameCount;
    int snapshotFlags[LAGOMETER_SAMPLE_COUNT];
    int snapshotSamples[LAGOMETER_SAMPLE_COUNT];
    int snapshotCount;
};
extern lagometer_t lagometer;

void CG_InitVisionSets(int localClientNum);
void CG_RegisterVisionSetsDvars();
void CG_DisableDeathVision(int localClientNum);
bool CG_LookingThroughNightVision(int localClientNum);
void CG_VisionSetsUpdate(int localClientNum);
void CG_VisionSetApplyToRefdef(int localClientNum);

// True while no key catcher is active for the local client.
bool CG_ShouldUpdateViewAngles(int localClientNum);
bool CG_ShouldUpdateCharacterPosition(int localClientNum);
// True when the button was used here (kill cam or spectating).
bool CG_TranslateGamepadButton(int localClientNum, int key, const char* binding);

void CG_AddLagometerFrameInfo(const cg_s* cgameGlob);
void CG_AddLagometerSnapshotInfo(const snapshot_s* snap);

const playerState_s* CG_GetPredictedPlayerState(int localClientNum);
int CG_GetClientNumForLocalClient(int localClientNum);
bool CG_IsRagdollTrajectory(const trajectory_t* tr);
void CG_GetDObjOrientation(int localClientNum, int handle, float (*axis)[3], float* origin);
bool CG_IsMature();
bool CG_IsPlayerDead(int localClientNum);
int CG_GetPlayerClipAmmoCount(int localClientNum);
const char* CG_GetTeamName(team_t team);
const char* CG_GetPlayerTeamName(int localClientNum);
const char* CG_GetPlayerOpposingTeamName(int localClientNum);
