// One entity of each of the client save's two entity sections; the sections themselves are the client's
// services (cg_client.h).
#pragma once

struct MemoryFile;

void CG_SaveEntity(int localClientNum, int entnum, MemoryFile* memFile);
void CG_LoadEntity(int localClientNum, int entnum, MemoryFile* memFile);
// entnum 1024 .. 2047.
void CG_SaveFakeEntity(int localClientNum, int entnum, MemoryFile* memFile);
void CG_LoadFakeEntity(int localClientNum, int entnum, MemoryFile* memFile);
