// The rest of the server game as the level's start, frame and end reach it, with the least behaviour
// until each part is built: no timed damage, pending map change, save game, hit-location table, target,
// missile attractor, trigger notify, HUD element, missile, item or player frame; the animated
// objects are the server's own records, made and freed on request, their animation time not advanced;
// the player's move keeps no cache; a save has no header to read.
#include "game/g_frame_services.h"

#include "game/g_fire.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"

#include "core/com_dobj.h"
#include "core/hunk.h"
#include "game/g_save_memory.h"

#include <atomic>

#ifdef BRANDVELL_TEST_HOOKS
namespace
{
std::atomic<void (*)(int)> g_frameHook;
} // namespace

void G_PlaceholderSetFrameHook(void (*hook)(int levelTime))
{
    g_frameHook = hook;
}
#endif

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
    return &header;
}

void SaveMemory_MoveToSegment(SaveGame* save, int segment, bool server) {}

int G_LoadErrorCleanup()
{
    return 0;
}

void G_SetupWeaponDef() {}
void G_ParseHitLocDmgTable() {}
void G_InitTargets() {}
void Missile_InitAttractors() {}

void G_CreateDObj(DObjModel_s* dobjModels, uint16_t numModels, XAnimTree_s* tree, int handle,
                  int localClientNum, clientInfo_t* ci)
{
    Com_ServerDObjCreate(dobjModels, numModels, tree, handle);
}

DObj_s* G_GetDObj(int handle, int localClientNum)
{
    return Com_GetServerDObj(handle);
}

void G_SafeDObjFree(int handle, int localClientNum)
{
    Com_SafeServerDObjFree(handle);
}

void* Hunk_AllocXAnimServer(int size)
{
    return Hunk_AllocLowInternal(size);
}

void G_LoadAnimTreeInstances() {}
void G_FreeAnimTreeInstances() {}
void G_UpdateEyeInfos() {}
void G_UpdateIKCulling(gentity_s* ent) {}

int G_DObjUpdateServerTime(gentity_s* ent, int bNotify)
{
    return 0;
}

void G_DoTouchTriggers(gentity_s* ent) {}
void G_UpdateTimedDamage(gentity_s* ent) {}

void G_CalcMuzzlePoints(const gentity_s* ent, weaponParms* wp) {}
void Weapon_Flamethrower_Update(gentity_s* ent, weaponParms* wp) {}
void Weapon_Overheat_Update(gentity_s* ent) {}

bool NotifyTriggers()
{
    return false;
}

void G_ClientDoPerFrameNotifies(gentity_s* ent) {}
void G_RunMissile(gentity_s* ent) {}
void G_GeneralLink(gentity_s* ent) {}
void G_RunItem(gentity_s* ent) {}
void G_RunClient(gentity_s* ent) {}
void HudElem_UpdateClient(gclient_s* client, int clientNum, int which) {}
void HudElem_DestroyAll() {}
void ClientEndFrame(gentity_s* ent)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (void (*hook)(int) = g_frameHook.load())
        hook(level.time);
#endif
}
void SaveRegisteredWeapons() {}
void G_CheckReloadStatus() {}
void G_ResetPlayerMoveProximity() {}
