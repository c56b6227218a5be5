// The client game's services to the client loop, with the least behaviour until the client game is
// built: no client entity exists, so the entities' part of a save is empty; the one view is the whole
// screen.
#include "cgame/cg_client.h"

void CG_SaveEntities(int localClientNum, MemoryFile* memFile) {}
void CG_LoadEntities(int localClientNum, MemoryFile* memFile) {}
void CG_SaveFakeEntities(int localClientNum, MemoryFile* memFile) {}
void CG_LoadFakeEntities(int localClientNum, MemoryFile* memFile) {}
