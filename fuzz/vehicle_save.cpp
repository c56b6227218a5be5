// Arbitrary bytes as the vehicle part of a save's server body, read the way a load reads it: over a level
// whose vehicles (a jeep, a car, a helicopter and a plane, on a path of three nodes) were freed by the
// load's first step and whose entities point at their slots again, as the entity records left them. The
// 64 vehicle records with their definition names, the 32 curves and the definitions' sound indices go
// through their readers; a load the readers take is checked as the load's owner check does, and its
// vehicles think twice. Each run starts from a fresh database, server string table, entity table,
// configuration strings, curve pool and vehicle table.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "fuzz/fuzz_vehicles.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "game_script/game_script.h"
#include "support/save_stream.h"
#include "support/server_support.h"
#include "support/vehicle_zone.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr char kLevel[] =
    "{ \"classname\" \"worldspawn\" }\n"
    "{ \"classname\" \"info_vehicle_node\" \"targetname\" \"n0\" \"target\" \"n1\" "
    "\"origin\" \"0 0 0\" \"speed\" \"20\" \"lookahead\" \"1\" }\n"
    "{ \"classname\" \"info_vehicle_node\" \"targetname\" \"n1\" \"target\" \"n2\" "
    "\"origin\" \"1000 0 0\" \"speed\" \"20\" \"lookahead\" \"1\" }\n"
    "{ \"classname\" \"info_vehicle_node\" \"targetname\" \"n2\" "
    "\"origin\" \"2000 0 0\" \"speed\" \"20\" \"lookahead\" \"1\" }\n"
    "{ \"classname\" \"script_vehicle\" \"vehicletype\" \"jeep\" \"model\" \"vehicle_jeep\" "
    "\"origin\" \"0 300 0\" }\n"
    "{ \"classname\" \"script_vehicle\" \"vehicletype\" \"defaultvehicle\" \"model\" \"defaultvehicle\" "
    "\"origin\" \"0 -300 0\" }\n"
    "{ \"classname\" \"script_vehicle\" \"vehicletype\" \"heli\" \"model\" \"vehicle_heli\" "
    "\"origin\" \"500 0 200\" }\n"
    "{ \"classname\" \"script_vehicle\" \"vehicletype\" \"plane\" \"model\" \"vehicle_plane\" "
    "\"origin\" \"0 0 800\" }\n";

const std::vector<uint8_t>& LoadOnce()
{
    static std::vector<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    Fuzz_StartGameDvars();
    Fuzz_InstallFloorOnce(nullptr);
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    Com_InitHunkMemory();
    static VehicleZone zone;
    zone.File("defaultvehicle", "VEHICLEFILE\\type\\4 wheel\\tankGrindLeftSnd\\grind");
    zone.File("jeep", "VEHICLEFILE\\type\\4 wheel\\lowIdleSnd\\idle\\highEngineSnd\\engine");
    zone.File("heli", "VEHICLEFILE\\type\\helicopter");
    zone.File("plane", "VEHICLEFILE\\type\\plane");
    zone.Model("defaultvehicle", VehicleZone::FourWheelTags(50, 30));
    zone.Model("vehicle_jeep", VehicleZone::FourWheelTags(60, 40));
    zone.Model("vehicle_heli", {{"tag_wheel_front_left", {30, 40, 0}}});
    zone.Model("vehicle_plane", {{"tag_body", {0, 0, 0}}});
    bytes = zone.Bytes();
    return bytes;
}

// The load's first step frees every vehicle; the entity records read next point at the slots again.
void FreeAsALoadDoes()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        scr_vehicle_s* veh = ent->scr_vehicle;
        if (!ent->r.inuse || !veh)
            continue;
        const auto handler = ent->handler;
        G_FreeVehicle(ent);
        ent->scr_vehicle = veh;
        ent->handler = handler;
    }
}

bool EntityOk(int n)
{
    return n >= 0 && n < MAX_GENTITIES;
}

// What every record read whole must hold, and the owner check of the load.
bool LoadedOwnersAgree()
{
    for (int s = 0; s < MAX_VEHICLES; ++s)
    {
        const scr_vehicle_s& veh = level.vehicles[s];
        if (veh.entNum == ENTITYNUM_NONE)
            continue;
        if (!EntityOk(veh.entNum) || g_entities[veh.entNum].scr_vehicle != &veh || veh.infoIdx < 0 ||
            veh.infoIdx >= VEH_GetVehicleInfoCount() || veh.ferroxVehicle || veh.phys.curveID < -1 ||
            veh.phys.curveID >= CURVE_POOL_SIZE || !EntityOk(veh.targetEnt))
            __builtin_trap();
        for (const VehicleSeat& seat : veh.seats)
        {
            if (!EntityOk(seat._occupantEntNum))
                __builtin_trap();
        }
    }
    for (int i = 0; i < level.num_entities; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (ent.r.inuse && ent.scr_vehicle && ent.scr_vehicle->entNum != i)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& zone = LoadOnce();
    Fuzz_StartVehicleLevel(zone);
    cCurveManager::Reset();
    ServerConfigstringsInUse configstrings;
    // The server's clearing at the end of each run gives the save buffers back.
    if (!saveBufferGlob)
        MemFile_AllocSaveBuffer(true);
    MapEnts mapEnts = {"fuzz", const_cast<char*>(kLevel), static_cast<int>(sizeof(kLevel))};
    MapEnts* savedMapEnts = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    try
    {
        ComErrorSite site;
        G_ResetEntityParsePoint();
        G_SpawnEntitiesFromString();
        G_SetupVehiclePaths();
        G_SetupScrVehicles();
        level.initializing = 0;
        FreeAsALoadDoes();
        SaveGame* save = SaveStream_FeedCommittedSave(data, size);
        for (int s = 0; s < MAX_VEHICLES; ++s)
            ReadVehicle(&level.vehicles[s], save);
        G_LoadCurveInfo(save);
        G_LoadVehicleInfo(save);
        VEH_CountVehicles();
        if (LoadedOwnersAgree())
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
