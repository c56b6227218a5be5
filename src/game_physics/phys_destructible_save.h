// The client's destructibles in the client body of a save.
#pragma once

struct MemoryFile;

void CG_SaveDestructibles(int localClientNum, MemoryFile* memFile);
void CG_LoadDestructibles(int localClientNum, MemoryFile* memFile);
