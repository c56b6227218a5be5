// The server body's initial state and the finding of a save to load.
#pragma once

struct SaveGame;

// The name of the save to load next, and the save being loaded (for the client's restore).
extern char g_pendingLoadName[64];
extern SaveGame* g_pendingClientLoad;

void G_ClearConfigstrings(int first, int count);
void G_SaveInitState(SaveGame* save);
void G_SaveItems(SaveGame* save);
void G_SaveInitConfigstrings(SaveGame* save);
void G_SaveConfigstrings(int first, int count, SaveGame* save);
void G_LoadConfigstrings(int first, int count, SaveGame* save);
void G_LoadInitConfigstrings(SaveGame* save);
void G_LoadModelPrecacheList(SaveGame* save);
