// The save services the server's console commands reach, with the least behaviour until the server game
// is built: no game is ever saved, so no save exists, none is committed, and writing none fails.
#include "game/g_save_memory.h"

bool SaveExists(int controllerIndex, const char* filename)
{
    return false;
}

SaveGame* SaveMemory_GetLastCommittedSave()
{
    return nullptr;
}

int SaveMemory_WriteSaveToDevice(SaveGame* save)
{
    return save ? 0 : 1;
}

int SaveMemory_GenerateSaveId()
{
    static int lastSaveId;
    return ++lastSaveId;
}
