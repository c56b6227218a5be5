// Least behaviour until the save memory and the level change are built: the current save buffer and the
// committed one, with the waiting, success and forced-commit states they report (nothing writes a save
// yet, so nothing waits unless a test says so); a commit swaps the two buffers and carries the id across;
// the next map's name is only stored.
#include "game/g_main_coop.h"
#include "game/g_save_memory.h"

#include "core/q_shared.h"

char g_nextMap[64];

namespace
{
SaveGame saveGames[2];
int currentSave = 1;
SaveMemoryStandIn state{false, true, false, false, 0};
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
SaveMemoryStandIn& SaveMemory_StandIn()
{
    return state;
}
#endif

SaveGame* SaveMemory_GetSaveHandle(int kind)
{
    if (kind == 0)
        return &saveGames[currentSave];
    if (kind == 1)
        return &saveGames[currentSave ^ 1];
    return nullptr;
}

bool SaveMemory_IsWaitingForCommit(SaveGame* save)
{
    return save == &saveGames[currentSave] && state.waitingForCommit;
}

bool SaveMemory_IsSuccessful(SaveGame* save)
{
    return save == &saveGames[currentSave] ? state.successful : true;
}

bool SaveMemory_IsCommitForced()
{
    return state.commitForced;
}

void SaveMemory_ClearForcedCommitFlag()
{
    state.commitForced = false;
}

bool G_CommitSavedGame(int saveId)
{
    if (!state.waitingForCommit || state.commitFails)
        return false;
    state.waitingForCommit = false;
    ++state.commits;
    currentSave ^= 1;
    return true;
}

void G_SetNextMap(const char* mapName)
{
    I_strncpyz(g_nextMap, mapName, sizeof(g_nextMap));
}
