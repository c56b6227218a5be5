// The effects' and dynamic props' parts of a saved game on the client.
#pragma once

#include "effects/fx_dynent.h"

struct MemoryFile;

// The client body: the effects system's state (restored with time as the clamp time) and the props.
void FX_Save(int localClientNum, MemoryFile* memFile);
void FX_Restore(int localClientNum, MemoryFile* memFile, int time);
// The effects' part of the main save state, written or read as the memory file is set up.
void FX_Archive(int localClientNum, MemoryFile* memFile);
