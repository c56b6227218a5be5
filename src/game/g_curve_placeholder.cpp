// Placeholder until the save memory is built: save bodies written and read through their memory files.
#include "game/g_save_memory.h"

static MemoryFile* SaveMemory_Body(SaveGame* save, bool server)
{
    return server ? &save->server_memFile : &save->client_memFile;
}

void SaveMemory_SaveWrite(const void* data, int len, SaveGame* save, bool server)
{
    MemFile_WriteData(SaveMemory_Body(save, server), len, data);
}

void SaveMemory_LoadRead(void* dest, int len, SaveGame* save, bool server)
{
    MemFile_ReadData(SaveMemory_Body(save, server), len, dest);
}
