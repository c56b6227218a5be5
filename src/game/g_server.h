// The server game's entry points that the server loop calls: the level's life, the game frame, the
// client's connection and think, the networked states the snapshots copy, and the game's random numbers.
#pragma once

#include "bgame/bg_public.h"
#include "core/com_print.h" // errorParm_t
#include "game/g_random.h"

struct gentity_s;
struct SaveGame;

enum SaveType : int
{
    SAVE_TYPE_INTERNAL = 0,
    SAVE_TYPE_AUTOSAVE = 1,
    SAVE_TYPE_CONSOLE = 2,
};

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

void SV_DisplaySaveErrorUI();

// True for SAVE_TYPE_INTERNAL; for the other types only while the player entity's health is above 0.
bool G_IsSavePossible(SaveType saveType);
// Prints the message and raises it as an error of that level.
[[noreturn]] void G_SaveError(errorParm_t level, int saveErrorType, const char* fmt, ...) PRINTF_LIKE(3, 4);
// Resets the save memory's buffers and handles at a map spawn.
void SaveMemory_InitializeSaveSystem();

// What a map restart touches of the game's entities (entity number = client slot for players): whether
// an entity slot is in use, the session connection state of its client (0 disconnected), and its release.
bool G_EntityInUse(gentity_s* ent);
void G_SetClientSessionConnected(gentity_s* ent, int connected);
void G_FreeEntity(gentity_s* ent);

#ifdef BRANDVELL_TEST_HOOKS
// Every later frame's HUD update of the player's client runs the hook, on the thread that runs the game
// frame, before the player's frame end (null: none).
void G_PlaceholderSetFrameHook(void (*hook)(int levelTime));
#endif
