// Level-script builtins that answer platform questions, limit the AI, steer streaming, read the pointer,
// report the player's connection and queue console commands.
#pragma once

struct scr_entref_t;

void GScr_UsingXenon();
void GScr_UsingPS3();
void GScr_UsingPC();
void GScr_UsingWii();
void GScr_ReallyUsingWii();
void GScr_UsingWiiWithoutUseReload();
void GScr_UsingWiiZapper();
void GScr_IsDevelopmentBuild();
void GScr_IsOnline();
void GScr_SetAILimit();
void GScr_ResetAILimit();
void GScr_AddForceStreamXModel();
void GScr_RemoveForceStreamXModel();
void GScr_SetFakeStreamViewPos();
void GScr_UnsetFakeStreamViewPos();
void GScr_GetWiimoteX();
void GScr_GetWiimoteY();
void GScr_GetWiimoteYaw();
void GScr_GetWiimotePitch();
void GScr_SpawnStruct();
void GScr_ResetTimeout();
void GScr_GetNumExpectedPlayers();
void GScr_GetNumConnectedPlayers();
// 1 when server client 0 is connected from elsewhere than the loopback.
int GScr_RemoteClientCount();
void GScr_NumRemoteClients();
void GScr_HasCollectible();
void GScr_SetCollectible();
void GScr_UnsetCollectible();
void GScr_DisableDestructiblePieces();
void GScr_EnableAllDestructiblePieces();
void GScr_Ban();
void GScr_LoadFastFile();
void GScr_UnloadFastFile();
void GScr_WiiDebugPrint();
void GScr_GetPlayerConnectionState(scr_entref_t entref);
