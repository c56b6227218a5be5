// Level changes, reloads and the check after a level or a save game has loaded.
#pragma once

struct SaveGame;

extern char g_nextMap[64];
// Set when the last load restored a save game; the client's start-up reads it.
extern bool NotifySPClientOfLoadGame;

// Whether a map or movie name may become part of a command (Com_IsSafeName, plain names).
bool G_IsSafeMapName(const char* name);
void G_SetNextMap(const char* mapname);
void G_ChangeLevel();
