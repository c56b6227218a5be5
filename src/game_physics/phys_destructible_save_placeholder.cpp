// The client's destructibles in a save, with the least behaviour until client destructibles are built:
// none exists, so their part holds nothing.
#include "game_physics/phys_destructible_save.h"

void CG_SaveDestructibles(int localClientNum, MemoryFile* memFile) {}
void CG_LoadDestructibles(int localClientNum, MemoryFile* memFile) {}
