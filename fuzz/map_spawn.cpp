// Spawns arbitrary text as a map's entity string, whole, the way a level start does: the world from the
// first block, every other block through its class's spawn function (lights from the world's two
// primary lights, use triggers with their hint strings, destructible ids, brush models of a small clip
// map), then the map's structs. Each run starts from an empty entity table, empty configuration strings
// and a fresh server string table.
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "server/sv_world_data.h"
#include "support/server_support.h"
#include "tools/cm_builder.h"
#include "vehicle/veh_level.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
ComPrimaryLight g_lights[2];

// The engine, the game's dvars, a floor with a door and a lift as brush models 1 and 2, and the world's
// lights stay for the whole process.
void LoadLevelOnce()
{
    static bool loaded;
    if (loaded)
        return;
    Fuzz_StartEngineOnce();
    Com_InitHunkMemory();
    Cmd_Init();
    Dvar_Init();
    G_RegisterDvars();
    Fuzz_InstallFloorOnce(CMB_AddDoorAndLift);
    loaded = true;
    g_lights[1].color[0] = 1.0f;
    g_lights[1].dir[2] = -1.0f;
    g_lights[1].radius = 256.0f;
    comWorld.primaryLightCount = 2;
    comWorld.primaryLights = g_lights;
}

void StartLevel()
{
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    CM_ClearWorld();
    G_InitGentity(&g_entities[0]);
    G_InitVehiclePaths();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadLevelOnce();
    Fuzz_ResetServerStrings();
    ServerConfigstringsInUse configstrings;
    StartLevel();
    std::string text(reinterpret_cast<const char*>(data), size);
    MapEnts mapEnts = {"fuzz", text.data(), static_cast<int>(size + 1)};
    MapEnts* savedMapEnts = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    try
    {
        ComErrorSite site;
        G_ResetEntityParsePoint();
        G_SpawnEntitiesFromString();
        G_LoadStructs();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    g_entityBeginParsePoint = nullptr;
    cm.mapEnts = savedMapEnts;
    Com_ResetParseSessions();
    return 0;
}
