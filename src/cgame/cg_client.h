// What the client loop calls of the client game for saves, views and the client scripts' level.
#pragma once

struct MemoryFile;

// The network and client-only entities' part of the client body of a save.
void CG_SaveEntities(int localClientNum, MemoryFile* memFile);
void CG_LoadEntities(int localClientNum, MemoryFile* memFile);
void CG_SaveFakeEntities(int localClientNum, MemoryFile* memFile);
void CG_LoadFakeEntities(int localClientNum, MemoryFile* memFile);
// Starts the client scripts' levelnotify callback with the name.
void CScr_NotifyLevel(const char* name);
// The view layout of the local clients: reset, and one local client's view among the active ones.
void CG_InitViewDefaults();
void CG_SetView(int localClientNum, int viewIndex, int activeClientCount);
