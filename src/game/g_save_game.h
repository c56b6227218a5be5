// Saved games as the server game makes and restores them: the requests, the commit, the device write
// and the main state of the server body.
#pragma once

#include "game/g_server.h"

struct SaveGame;
struct PendingSave;

// A save whose device write waits for the client's body.
extern SaveGame* g_pendingWriteToDevice;

// 0 when the save was made, 1 when it was not.
int G_SaveGame(const PendingSave* pendingSave, int checksum);
bool G_WriteGame(const PendingSave* pendingSave, int checksum, SaveGame* save);
void G_PrepareSaveMemoryForWrite(unsigned int commitLevel);
int G_ProcessCommitActions(const PendingSave* pendingSave, SaveGame* save);
void G_QueueCurrentCommitToDevice(SaveGame* save);
void G_WriteToDevice(SaveGame* save);
// True while a device write is still deferred.
bool G_CheckWriteCommitToDevice();
bool G_CommitSavedGame(int ignored);

void G_SaveState(bool savegame, SaveGame* save);
void G_SaveMainState(bool savegame, SaveGame* save);
void G_LoadMainState(SaveGame* save);
void G_LoadGame(int ignored, SaveGame* save);
void G_SaveLevelState(SaveGame* save);
void G_LoadLevelState(SaveGame* save);
void G_SaveHudElems(SaveGame* save);
void G_LoadHudElems(SaveGame* save);
void G_LoadEntities(SaveGame* save);
void G_LoadClients(SaveGame* save);
void G_SaveWeaponCue(SaveGame* save);
void G_LoadWeaponCue(SaveGame* save);
void G_CheckEntityDefaultModel(gentity_s* e);
void G_UpdateAllEntities();
