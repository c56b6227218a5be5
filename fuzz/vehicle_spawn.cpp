// Spawns arbitrary text as a map's entity string over a zone of vehicle files and vehicle models, the way
// a level start does: every "script_vehicle" and "script_vehicle_collmap" block through its spawn
// function with its keys (vehicle type, model, target name, spawn flags, brush model), then the
// collision maps linked, then two thinks of every vehicle. Each run starts from a fresh database, server
// string table, entity table, configuration strings and vehicle table.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "fuzz/fuzz_vehicles.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "game_script/game_script.h"
#include "support/server_support.h"
#include "support/vehicle_zone.h"
#include "tools/cm_builder.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The engine, the game's dvars, a floor with a door and a lift as brush models 1 and 2, the animated
// objects and the zone's bytes stay for the whole process.
const std::vector<uint8_t>& LoadOnce()
{
    static std::vector<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    Fuzz_StartGameDvars();
    Fuzz_InstallFloorOnce(CMB_AddDoorAndLift);
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    static VehicleZone zone;
    zone.File("defaultvehicle", "VEHICLEFILE\\type\\4 wheel");
    zone.File("jeep", "VEHICLEFILE\\type\\4 wheel\\collisionDamage\\50\\collisionSpeed\\5");
    zone.File("tank", "VEHICLEFILE\\type\\tank");
    zone.File("heli", "VEHICLEFILE\\type\\helicopter");
    zone.File("artillery", "VEHICLEFILE\\type\\artillery");
    zone.Model("defaultvehicle", VehicleZone::FourWheelTags(50, 30));
    zone.Model("vehicle_jeep", VehicleZone::FourWheelTags(60, 40));
    VehicleTagList broken = VehicleZone::FourWheelTags(60, 40);
    broken.pop_back();
    zone.Model("vehicle_jeep_broken", broken);
    zone.Model("vehicle_tank", VehicleZone::TankTags());
    zone.Model("vehicle_heli", {{"tag_wheel_front_left", {30, 40, 0}}});
    bytes = zone.Bytes();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& zone = LoadOnce();
    Fuzz_StartVehicleLevel(zone);
    ServerConfigstringsInUse configstrings;
    std::string text(reinterpret_cast<const char*>(data), size);
    MapEnts mapEnts = {"fuzz", text.data(), static_cast<int>(size + 1)};
    MapEnts* savedMapEnts = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    try
    {
        ComErrorSite site;
        G_ResetEntityParsePoint();
        G_SpawnEntitiesFromString();
        G_SetupScrVehicles();
        Fuzz_ThinkVehicles(2);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Fuzz_FreeVehicleLevel();
    g_entityBeginParsePoint = nullptr;
    cm.mapEnts = savedMapEnts;
    Com_ResetParseSessions();
    return 0;
}
