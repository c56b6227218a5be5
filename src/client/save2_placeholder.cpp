// The client's part of a saved game, with the least behaviour until the client's save is built: the
// client body stays empty and is reported stored at once; its state and command ring are neither
// written nor read.
#include "client/client.h"

#include "game/g_save_memory.h"

void CL_SaveClientData(int localClientNum)
{
    SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT)->isClientDoneSaving = true;
}

void CL_ArchiveClientState(int localClientNum, MemoryFile* memFile, int segment) {}

void CL_ArchiveServerCommands(int localClientNum, MemoryFile* memFile) {}

void CL_LoadServerCommands(int localClientNum, SaveGame* save) {}
