// Placeholder until the server game is built: thread
// starts and notifies passed straight to the server script instance, and save bodies written and read
// through their memory files.
#include "game/g_save_memory.h"
#include "game/g_scr_entry.h"

#include "script/scr_vm.h"

// The slot of an entity is its number; slots are not filled in until the server game exists.
static int G_PlaceholderEntityNum(const gentity_s* ent)
{
    return static_cast<int>(ent - g_entities);
}

unsigned short Scr_ExecEntThread(gentity_s* ent, int handle, unsigned int paramcount)
{
    return Scr_ExecEntThreadNum(SCRIPTINSTANCE_SERVER, G_PlaceholderEntityNum(ent), 0, handle, paramcount, 0);
}

void Scr_Notify(gentity_s* ent, unsigned short stringValue, unsigned int paramcount)
{
    Scr_NotifyNum(SCRIPTINSTANCE_SERVER, G_PlaceholderEntityNum(ent), 0, stringValue, paramcount);
}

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
