// The server game's entry points that the engine core reaches.
#pragma once

void G_FlushCommandNotifies();
void WriteSaveToDeviceCleanup();
void SaveMemory_CleanupSaveMemory();
void SaveMemory_ShutdownSaveSystem();

struct gentity_s;
// The skeleton pose of the entity's animated model for those bones. Until the server game is built no
// handler controls bones: the skeleton is computed from the animation, where the object has its memory.
void G_DObjCalcPose(gentity_s* ent, int* partBits);
