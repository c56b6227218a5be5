// The rest of the server game as the level's start, frame and end reach it, with the least behaviour
// until each part is built: no pending map change, save game or item; a save has no header to read.
#include "game/g_frame_services.h"

#include "game/g_fire.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"

void G_ClearTimedRadiusDamage()
{
    g_timedRadiusDamageCount = 0;
}

void G_ClearNextMapName() {}
void G_ClearAllConfigstrings() {}
void G_RestartNecessaryConfigstrings() {}

void G_PreLoadGame(int checksum, int* useLoadedSourceFiles, SaveGame** save)
{
    *save = nullptr;
}

int G_LoadWeapons(SaveGame* save)
{
    return 1;
}

void G_LoadItems(SaveGame* save) {}
void G_InitLoadGame(SaveGame* save) {}

const SaveHeader* SaveMemory_GetHeader(SaveGame* save)
{
    static const SaveHeader header{};
    return save ? &save->header : &header;
}

void SaveMemory_MoveToSegment(SaveGame* save, int segment, bool server) {}

int G_LoadErrorCleanup()
{
    return 0;
}

void G_SetupWeaponDef() {}

void G_UpdateTimedDamage(gentity_s* ent) {}

void G_RunItem(gentity_s* ent) {}
void SaveRegisteredWeapons() {}
void G_CheckReloadStatus() {}
