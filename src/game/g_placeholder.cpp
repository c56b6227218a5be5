// The server game's entry points that the engine core reaches, with the least behaviour until the
// server game is built: there is no save in progress.
#include "game/game.h"

void WriteSaveToDeviceCleanup() {}

void SaveMemory_CleanupSaveMemory() {}

void SaveMemory_ShutdownSaveSystem() {}
