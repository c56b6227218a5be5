// The server game's entry points that the engine core reaches.
#pragma once

void G_FlushCommandNotifies();
void WriteSaveToDeviceCleanup();
void SaveMemory_CleanupSaveMemory();
void SaveMemory_ShutdownSaveSystem();
