// The rest of the server game as the level's start, frame and end reach it, with the least behaviour
// until each part is built: no pending map change or save to load.
#include "game/g_frame_services.h"

#include "game/g_server.h"

void G_ClearNextMapName() {}

// No save is found to load: the level starts as a new one.
void G_PreLoadGame(int checksum, int* useLoadedSourceFiles, SaveGame** save)
{
    *save = nullptr;
}

void G_SetupWeaponDef() {}

void G_CheckReloadStatus() {}
