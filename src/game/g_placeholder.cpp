// The server game's entry points that the engine core reaches, with the least behaviour until the
// server game is built: there are no notifies queued and no save in progress.
#include "game/game.h"

#include "anim/dobj.h"
#include "core/com_dobj.h"
#include "server/sv_world_data.h"

void G_FlushCommandNotifies() {}

void WriteSaveToDeviceCleanup() {}

void SaveMemory_CleanupSaveMemory() {}

void SaveMemory_ShutdownSaveSystem() {}

void G_DObjCalcPose(gentity_s* ent, int* partBits)
{
    const int number = (int)((reinterpret_cast<uint8_t*>(ent) - sv.gentities) / sv.gentitySize);
    const DObj_s* obj = Com_GetServerDObj(number);
    if (obj && obj->skel.mat)
        DObjCalcSkel(obj, partBits);
}
