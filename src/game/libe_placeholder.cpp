// Least behaviour until save requests and the level change are built: the save waiting in the save
// memory is committed through the save memory itself, and the next map's name is only stored.
#include "game/g_main_coop.h"
#include "game/g_save_memory.h"

#include "core/q_shared.h"

char g_nextMap[64];

bool G_CommitSavedGame(int saveId)
{
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    if (!save || !SaveMemory_IsWaitingForCommit(save))
        return false;
    return SaveMemory_CommitSave(save);
}

void G_SetNextMap(const char* mapName)
{
    I_strncpyz(g_nextMap, mapName, sizeof(g_nextMap));
}
