// The server game's entry points that the engine core reaches.
#pragma once

void G_FlushCommandNotifies();
void WriteSaveToDeviceCleanup();
void SaveMemory_CleanupSaveMemory();
void SaveMemory_ShutdownSaveSystem();

struct gentity_s;
// The skeleton pose of the entity's animated model for those bones in this server step, the entity
// kind's bone controller first.
void G_DObjCalcPose(gentity_s* ent, int* partBits);
