// The effects' parts of a saved game, with the least behaviour until the client's effects are built: no
// effect or dynamic prop runs on the client, so each part holds nothing.
#include "effects/fx_save.h"

void FX_Save(int localClientNum, MemoryFile* memFile) {}
void FX_Restore(int localClientNum, MemoryFile* memFile, int time) {}
void CG_SaveDynEntities(int localClientNum, MemoryFile* memFile) {}
void CG_LoadDynEntities(int localClientNum, MemoryFile* memFile) {}
void FX_Archive(int localClientNum, MemoryFile* memFile) {}
