// What the server game's level start, frame and end ask of the AI and navigation code.
#pragma once

void Path_Init(int restart);
void Path_PreSpawnInitPaths();
void G_DropPathnodesToFloor();
void Path_InitPaths();
void Path_AutoDisconnectPaths();
void Path_RunBadPlaces();
void Path_Update();
void Path_Shutdown();
void G_InitSentients();
void G_InitActors();
void G_InitTurrets();
void G_DropActorSpawnersToFloor();
void Actor_FinishSpawningAll();
void G_UpdateActorCorpses();
void G_DrawGrenadeHints();
void Actor_ClearThreatBiasGroups();
