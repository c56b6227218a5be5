// What the vehicle fuzz targets do to the level a run made: think its vehicles, and free them, their
// table and the path nodes, so the next run starts from an empty level.
#pragma once

#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_local.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game_script/game_script.h"
#include "support/server_support.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cstdint>
#include <vector>

// A fresh level of the zone's vehicle files and models: database, server strings, entity, vehicle and
// node tables emptied, the level initialising at 1 s.
inline void Fuzz_StartVehicleLevel(const std::vector<uint8_t>& zone)
{
    for (int entnum = 0; entnum < SERVER_DOBJ_HANDLE_COUNT; ++entnum)
        Com_SafeServerDObjFree(entnum);
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    if (!DB_LoadZoneBytesForTest(zone.data(), zone.size(), "vehicles", 1))
        __builtin_trap();
    GScr_LoadConsts();
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    CM_ClearWorld();
    G_InitGentity(&g_entities[0]);
    G_ParseScrVehicleInfo();
    G_InitVehiclePaths();
    G_InitScrVehicles();
    level.initializing = 1;
    level.time = 1000;
}

// The level's vehicles think `frames` times, 50 ms apart.
inline void Fuzz_ThinkVehicles(int frames)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        level.time += VEH_THINK_MSEC;
        for (int i = 0; i < level.num_entities; ++i)
        {
            gentity_s* ent = &g_entities[i];
            if (ent->r.inuse && ent->scr_vehicle && entityHandlers[ent->handler].think)
                entityHandlers[ent->handler].think(ent);
        }
    }
}

inline void Fuzz_FreeVehicleLevel()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (g_entities[i].r.inuse && g_entities[i].scr_vehicle)
            G_FreeVehicle(&g_entities[i]);
    }
    G_FreeScrVehicles();
    G_FreeVehiclePaths();
}
