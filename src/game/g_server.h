// The server game's entry points that the server loop calls: the level's life, the game frame, the
// client's connection and think, the networked states the snapshots copy, and the game's random numbers.
#pragma once

#include "bgame/bg_public.h"

struct gentity_s;
struct SaveGame;

// Starts the level: spawns its entities and registers the game's tables with the server
// (SV_LocateGameData). savegame: a saved game is being loaded from save.
void G_InitGame(int randomSeed, int restart, int checksum, int loadScripts, int savegame, SaveGame** save);
void G_ShutdownGame(int freeScripts);
void G_RunFrame(int levelTime);
// Opens the block that will hold the map's entity string, resets its parse position, frees it.
void G_LoadMapEntity();
void G_ResetEntityParsePoint();
void G_FreeMapEntity();
void G_CheckLoadGame(int checksum, SaveGame* save);
void G_ResetWeaponUsedMasks();

// A refusal (a localization key) or null.
const char* ClientConnect(int clientNum, unsigned short scriptPersId);
void ClientBegin(int clientNum, bool);
void ClientThink(int clientNum);
void ClientUserinfoChanged(int clientNum);
void ClientDisconnect(int clientNum);
void ClientCommand(int clientNum);
// Whether the current console command was one of the game's own.
int ConsoleCommand();
void G_SetLastServerTime(int clientNum, int serverTime);

clientState_s* G_GetClientState(int clientNum);
actorState_s* G_GetActorState(int actorNum);
playerState_s* G_GetPlayerState(int clientNum);
int G_GetClientSize();
int G_GetClientScore(int clientNum);
int G_GetClientArchiveTime(int clientNum);
float G_GetFogOpaqueDistSqrd();
bool GetFollowPlayerState(int clientNum, playerState_s* ps);

int G_GetSavePersist();
void G_SetSavePersist(int savepersist);
void G_LoadNextMap();
void G_SetPendingLoadName(const char* filename);

// A float uniform in [0, 1): a 15-bit random integer over 32,768. G_crandom: 2 G_random - 1.
float G_random();
float G_crandom();

void SV_DisplaySaveErrorUI();
