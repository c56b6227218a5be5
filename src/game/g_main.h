// The server game's level lifecycle and frame, beyond the entry points the server loop calls.
#pragma once

#include "game/g_local.h"

#include "script/scr_stringlist.h" // scriptInstance_t

// Runs the entity's frame unless it has run in this game frame already.
void G_RunFrameForEntity(gentity_s* ent);
// Calls the entity's think callback once its time has come; ERR_DROP when its kind has none.
void G_RunThink(gentity_s* ent);
int G_GetTime();
// The level globals as a level start begins them: zero but for the empty tag caches, the think phase's
// -1, the initializing mark and the script print channel.
void G_ResetLevel();
// Empties the entity, client, sentient and actor records, binds them to the level, gives the player's entity
// its client record and registers the tables with the server.
void G_InitGameRecords();
// Registers the game's entity, client and actor tables with the server, as far as they are in use.
void G_LocateGameData();
void G_FreeEntities();
void G_ClearLowHunk();
void G_LoadLevel();
void GScr_LoadScriptsAndAnims(scriptInstance_t inst);
void G_InitDvars();
int G_DemoPlaying();
int G_ExitAfterConnectPaths();
int G_ExitAfterToolComplete();
int ConnectingPaths();
void G_UpdateObjectiveToClients();
