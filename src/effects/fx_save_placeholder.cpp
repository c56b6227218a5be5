// The dynamic props' part of a saved game, with the least behaviour until the client's dynamic entities
// are built: no dynamic prop runs on the client, so the part holds nothing.
#include "effects/fx_save.h"

void CG_SaveDynEntities(int localClientNum, MemoryFile* memFile) {}
void CG_LoadDynEntities(int localClientNum, MemoryFile* memFile) {}
