// The client's reading of server messages, its services to the client game (snapshots, user commands,
// the clock) and its config-string store with the server commands it handles itself.
#pragma once

#include "client/cl_local.h"

struct msg_t;

constexpr int CL_BIG_CONFIG_STRING_CHARS = 8192;
constexpr int CL_SYSINFO_WORK_CHARS = 512; // one system-info name or value of a "d" update

// ---- server messages --------------------------------------------------------------------------------

// The operation stream behind the reliable acknowledgement: the caller has read the channel's header.
void CL_ParseServerMessage(int localClientNum, msg_t* msg);
void CL_ParseGamestate(int localClientNum, msg_t* msg);
void CL_ParseSnapshot(int localClientNum, msg_t* msg);
void CL_ParseCommandString(int localClientNum, msg_t* msg);
void CL_ParsePacketEntities(clientActive_t* cl, msg_t* msg, int time, clSnapshot_t* oldframe,
                            clSnapshot_t* newframe);
void CL_ParsePacketClients(clientActive_t* cl, msg_t* msg, int time, clSnapshot_t* oldframe,
                           clSnapshot_t* newframe);
void CL_ParsePacketActors(clientActive_t* cl, msg_t* msg, int time, clSnapshot_t* oldframe,
                          clSnapshot_t* newframe);
void CL_SystemInfoChanged(int localClientNum);
void CL_ParseMapCenter(int localClientNum);
void CL_SavePredictedOriginForServerTime(clientActive_t* cl, int serverTime, const float* origin,
                                         const float* velocity, int bobCycle, int movementDir);
bool CL_GetPredictedOriginForServerTime(clientActive_t* cl, int serverTime, float* origin, float* velocity,
                                        int* bobCycle, int* movementDir);

// ---- the snapshot store -----------------------------------------------------------------------------

// The states a handed-out snapshot names, read in place from the server's snapshot store; null when the
// index is outside the list or the server has reused the list's slots since the snapshot was parsed.
const entityState_s* CL_GetSnapshotEntity(const snapshot_s* snap, int index);
const clientState_s* CL_GetSnapshotClient(const snapshot_s* snap, int index);
const actorState_s* CL_GetSnapshotActor(const snapshot_s* snap, int index);
// The index-th client state of a parsed snapshot, with the same checks.
const clientState_s* CL_SnapshotClientState(const clSnapshot_t* snap, int index);
// Whether every list of a parsed snapshot is still whole in the server's store.
bool CL_SnapshotListsAvailable(const clSnapshot_t* snap);

// ---- services to the client game --------------------------------------------------------------------

void CL_GetCurrentSnapshotNumber(int localClientNum, int* snapshotNumber, int* serverTime);
bool CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_s* snapshot);
int CL_GetCurrentCmdNumber(int localClientNum);
bool CL_GetUserCmd(int localClientNum, int cmdNumber, usercmd_s* ucmd);
void CL_SetUserCmdWeapons(int localClientNum, int weapon, int offHandIndex);
void CL_SetUserCmdWeapons_Buddy(int localClientNum, int weapon);
void CL_SetUserCmdAimValues(int localClientNum, const float* kickAngles, float gunPitch, float gunYaw);
void CL_SetUserCmdOrigin(int localClientNum, const float* origin, const float* velocity, int bobCycle,
                         int movementDir);
void CL_SetFOVSensitivityScale(int localClientNum, float scale);
void CL_SetExtraButtons(int localClientNum, int buttons);
void CL_CapTurnRate(int localClientNum, float maxPitchSpeed, float maxYawSpeed);
void CL_SetViewAngles(int localClientNum, const float* angles);
void CL_SetADS(int localClientNum, bool ads);
void CL_ShutdownCGame(int localClientNum);
bool CL_IsCgameInitialized(int localClientNum);
void CL_FirstSnapshot(int localClientNum);
void CL_SetCGameTime(int localClientNum);
void CL_AdjustTimeDelta(int localClientNum);
void CL_SyncTimes(int localClientNum);

// ---- config strings and server commands -------------------------------------------------------------

extern char bigConfigString[CL_BIG_CONFIG_STRING_CHARS];

const char* CL_GetConfigString(int localClientNum, int index);
int CL_FindConfigStringIndex(int localClientNum, const char* name, int startIndex, int max);
bool CL_CGameNeedsServerCommand(int localClientNum, int serverCommandNumber);
void CL_ConfigstringModified(int localClientNum);
void CL_ConfigstringRangeCleared(int localClientNum);
void CL_ConfigstringModifiedInternal(int localClientNum, int index, const char* s, int length);
void CL_DumpReliableCommands(int localClientNum);

// ---- what these take of the connection and the level load -------------------------------------------

void CL_ClearState(int localClientNum);
void CL_DownloadsComplete(int localClientNum);
// Ends the connection with the server's reason (never returns).
void CL_DisconnectError(const char* reason);
