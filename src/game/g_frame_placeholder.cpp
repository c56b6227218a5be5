// The rest of the server game as the level's start, frame and end reach it, with the least behaviour
// until each part is built: no timed damage, pending map change, save to load, hit-location table, missile
// attractor, HUD element, missile or item.
#include "game/g_frame_services.h"

#include "game/g_fire.h"
#include "game/g_server.h"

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

// No save is found to load: the level starts as a new one.
void G_PreLoadGame(int checksum, int* useLoadedSourceFiles, SaveGame** save)
{
    *save = nullptr;
}

void G_SetupWeaponDef() {}
void G_ParseHitLocDmgTable() {}
void Missile_InitAttractors() {}

void G_UpdateTimedDamage(gentity_s* ent) {}

void G_CalcMuzzlePoints(const gentity_s* ent, weaponParms* wp) {}
void Weapon_Flamethrower_Update(gentity_s* ent, weaponParms* wp) {}
void Weapon_Overheat_Update(gentity_s* ent) {}

void G_RunMissile(gentity_s* ent) {}
void G_RunItem(gentity_s* ent) {}
void HudElem_UpdateClient(gclient_s* client, int clientNum, int which)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (void (*hook)(int) = g_frameHook.load())
        hook(level.time);
#endif
}
void HudElem_DestroyAll() {}
void SaveRegisteredWeapons() {}
void G_CheckReloadStatus() {}
