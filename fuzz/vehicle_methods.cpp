// Random argument stacks into the vehicle script methods: each input is a run of calls, each naming a
// method by its row in the list below, the object (one of the spawned vehicles or a plain entity) and the
// arguments (ints, floats, strings, vectors, undefined, entities, vehicle nodes) that a hand-assembled
// level script pushes before the call. Every run spawns a jeep, a tank, a helicopter, a plane and a
// quad-barrel tank on the floor beside a small path, from a fresh database, server string table, entity
// table, vehicle table and node table. Script errors are reported and the script goes on, as in a
// developer build; a drop error ends the run.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_script_args.h"
#include "fuzz/fuzz_floor.h"
#include "fuzz/fuzz_vehicles.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_vars.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "script/scr_compiler.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "support/scr_assembler.h"
#include "support/server_support.h"
#include "support/vehicle_zone.h"
#include "tools/cm_builder.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_spawn.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int MAX_CALLS = 12;
constexpr int MAX_ARGS = 7;
constexpr int MAX_STRING = 24;

// The methods by name, as scripts reach them.
constexpr const char* kMethods[] = {
    "attachpath",
    "getattachpos",
    "startpath",
    "setswitchnode",
    "setwaitnode",
    "setwaitspeed",
    "setspeed",
    "setspeedimmediate",
    "getspeed",
    "getspeedmph",
    "getgoalspeedmph",
    "setacceleration",
    "setdeceleration",
    "resumespeed",
    "setyawspeed",
    "setmaxpitchroll",
    "setturningability",
    "setairresistance",
    "sethoverparams",
    "joltbody",
    "freevehicle",
    "getwheelsurface",
    "getvehicleowner",
    "startenginesound",
    "stopenginesound",
    "setenginevolume",
    "getenginevolume",
    "isvehicleusable",
    "makevehicleusable",
    "makevehicleunusable",
    "usevehicle",
    "addvehicletocompass",
    "removevehiclefromcompass",
    "setvehiclelookattext",
    "setvehicleteam",
    "setneargoalnotifydist",
    "setvehgoalpos",
    "setplanegoalpos",
    "setplanebarrelroll",
    "setgoalyaw",
    "cleargoalyaw",
    "settargetyaw",
    "cleartargetyaw",
    "setlookatent",
    "clearlookatent",
    "returnplayercontrol",
    "sethealthpercent",
    "setturrettargetvec",
    "setturrettargetent",
    "clearturrettarget",
    "setgunnertargetvec",
    "setgunnertargetent",
    "cleargunnertarget",
    "setvehweapon",
    "fireweapon",
    "firegunnerweapon",
    "stopfireweapon",
    "isturretready",
    "vehforcematerialspeed",
    "setvehmaxspeed",
    "getvehoccupants",
    "getseatoccupant",
    "getoccupantseat",
    "seathasweapon",
    "getseatfiringorigin",
    "getseatfiringangles",
    "isgunnerfiring",
    "disablegunnerfiring",
};
constexpr int METHOD_COUNT = static_cast<int>(std::size(kMethods));

// The entities a run makes, by slot: the five vehicles, then a plain entity.
constexpr int ENTITY_SLOTS = 6;
int g_slots[ENTITY_SLOTS];

// The entity of the slot the int names; freed ones (a vehicle's corpse stays in use) are still pushed.
void PushEntity()
{
    const int slot = (Scr_GetInt(0, SV) & 0x7FFFFFFF) % ENTITY_SLOTS;
    Scr_AddEntity(&g_entities[g_slots[slot]], SV);
}

// A vehicle node of the table by the int given.
void PushNode()
{
    const int count = VP_GetNodeCount();
    if (count)
        Scr_AddEntityNum((Scr_GetInt(0, SV) & 0x7FFFFFFF) % count, CLASS_NUM_VEHICLENODE, SV, 0);
    else
        Scr_AddUndefined(SV);
}

// A path a to b to c with a fork from b to d and a rotate node, the speeds on some nodes only.
constexpr const char* kNodes =
    "{ \"targetname\" \"a\" \"target\" \"b\" \"origin\" \"-800 -800 0\" \"speed\" \"10\" }\n"
    "{ \"targetname\" \"b\" \"target\" \"c\" \"origin\" \"0 -800 0\" }\n"
    "{ \"targetname\" \"c\" \"target\" \"a\" \"origin\" \"0 0 0\" \"speed\" \"20\" \"lookahead\" \"1\" }\n"
    "{ \"targetname\" \"d\" \"origin\" \"800 -800 0\" \"angles\" \"0 90 0\" }\n";

void SpawnNodes()
{
    G_InitVehiclePaths();
    g_entityBeginParsePoint = kNodes;
    for (int i = 0; G_ParseSpawnVars(&level.spawnVar); ++i)
        SP_info_vehicle_node(i == 3 ? 1 : 0);
    g_entityBeginParsePoint = nullptr;
    G_SetupVehiclePaths();
}

WeaponDef s_gun;
WeaponDef s_grenade;
WeaponDef s_rocket;

// The engine, the game's dvars, the floor, the animated objects and the zone's bytes stay for the whole
// process.
const std::vector<uint8_t>& LoadOnce()
{
    static std::vector<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    Fuzz_StartGameDvars();
    Fuzz_InstallFloorOnce();
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    static VehicleZone zone;
    zone.File("defaultvehicle", "VEHICLEFILE\\type\\4 wheel");
    zone.File("jeep", "VEHICLEFILE\\type\\4 wheel\\isDrivable\\1\\numberOfSeats\\2");
    zone.File("tank", "VEHICLEFILE\\type\\tank\\numberOfGunners\\2\\numberOfSeats\\4");
    zone.File("heli", "VEHICLEFILE\\type\\helicopter");
    zone.File("plane", "VEHICLEFILE\\type\\plane");
    zone.File("quad", "VEHICLEFILE\\type\\tank\\quadBarrel\\1");
    zone.Model("defaultvehicle", VehicleZone::FourWheelTags(50, 30));
    zone.Model("vehicle_jeep", VehicleZone::FourWheelTags(60, 40));
    VehicleTagList tank = VehicleZone::TankTags();
    tank.push_back({"tag_gunner_barrel1", {0, 30, 80}});
    tank.push_back({"tag_flash_gunner1", {30, 30, 80}});
    zone.Model("vehicle_tank", tank);
    zone.Model("vehicle_heli", {{"tag_flash", {30, 0, 0}}});
    zone.Model("vehicle_plane", {{"tag_flash", {100, 0, 0}}});
    VehicleTagList quad = VehicleZone::TankTags();
    quad.push_back({"tag_flash_11", {80, 10, 70}});
    quad.push_back({"tag_flash_2", {80, -10, 70}});
    quad.push_back({"tag_flash_22", {80, 20, 70}});
    zone.Model("vehicle_quad", quad);
    bytes = zone.Bytes();
    s_gun.szInternalName = "veh_gun";
    s_gun.weapType = WEAPTYPE_BULLET;
    s_gun.iFireTime = 100;
    s_grenade.szInternalName = "veh_grenade";
    s_grenade.weapType = WEAPTYPE_GRENADE;
    s_rocket.szInternalName = "veh_rocket";
    s_rocket.weapType = WEAPTYPE_PROJECTILE;
    return bytes;
}

gentity_s* SpawnVehicle(const char* type, const char* model, float x)
{
    gentity_s* e = G_Spawn();
    Scr_SetString(&e->classname, scr_const.script_vehicle, SV);
    const float origin[3] = {x, 0, 0};
    G_SetOrigin(e, origin);
    G_SetModel(e, model);
    G_SpawnVehicle(e, type, 0);
    e->health = 100;
    return e;
}

void StartLevel(const std::vector<uint8_t>& zone)
{
    for (int entnum = 0; entnum < SERVER_DOBJ_HANDLE_COUNT; ++entnum)
        Com_SafeServerDObjFree(entnum);
    DB_ResetDatabaseForTest();
    // Each run binds its builtins into the table afresh.
    std::memset(gScrCompilePub[SV].func_table, 0, sizeof(gScrCompilePub[SV].func_table));
    gScrCompilePub[SV].func_table_size = 0;
    Scr_TestStartInstance(SV);
    Scr_Settings(1, 1, 0, SV);
    if (!DB_LoadZoneBytesForTest(zone.data(), zone.size(), "vehicles", 1))
        __builtin_trap();
    GScr_LoadConsts();
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    CM_ClearWorld();
    G_InitGentity(&g_entities[0]);
    G_ParseScrVehicleInfo();
    G_InitScrVehicles();
    bg_weaponDefs[1] = &s_gun;
    bg_weaponDefs[2] = &s_grenade;
    bg_weaponDefs[3] = &s_rocket;
    bg_lastParsedWeaponIndex = 3;
    level.initializing = 1;
    level.time = 1000;
}

void SpawnEntities()
{
    SpawnNodes();
    g_slots[0] = SpawnVehicle("jeep", "vehicle_jeep", -600)->s.number;
    g_slots[1] = SpawnVehicle("tank", "vehicle_tank", -300)->s.number;
    g_slots[2] = SpawnVehicle("heli", "vehicle_heli", 0)->s.number;
    g_slots[3] = SpawnVehicle("plane", "vehicle_plane", 300)->s.number;
    g_slots[4] = SpawnVehicle("quad", "vehicle_quad", 600)->s.number;
    gentity_s* plain = G_Spawn();
    G_SetConstString(&plain->classname, "script_origin");
    g_slots[5] = plain->s.number;
    level.initializing = 0;
}

void EndLevel()
{
    Fuzz_FreeVehicleLevel();
    g_entityBeginParsePoint = nullptr;
    Com_ResetParseSessions();
    bg_weaponDefs[1] = bg_weaponDefs[2] = bg_weaponDefs[3] = nullptr;
    bg_lastParsedWeaponIndex = 0;
}

void PushArgument(ScrAssembler& a, ScriptArgInput& in, std::string* strings, int& stringCount)
{
    const int kind = in.Byte() % 10;
    if (PushPlainScriptArgument(a, in, kind, strings[stringCount], MAX_STRING))
    {
        // Only a string keeps its text.
        stringCount += kind == 2;
        return;
    }
    switch (kind)
    {
    case 5:
        a.Int(in.Byte()).Builtin(PushEntity, 1);
        return;
    case 6:
    {
        // Names the methods and the weapons look for.
        static const char* const names[] = {
            "front_left", "middle_left", "tank",       "plane",     "axis",         "allies",     "none",
            "veh_gun",    "veh_grenade", "veh_rocket", "tag_flash", "TAG_FLASH_22", "tag_barrel", ""};
        a.String(names[in.Byte() % std::size(names)]);
        return;
    }
    case 8:
        a.Int(in.Byte()).Builtin(PushNode, 1);
        return;
    case 7:
        a.Op(OP_GetFloat).F32(static_cast<float>(static_cast<int8_t>(in.Byte())) * 0.25f);
        return;
    default:
        a.Int(static_cast<int8_t>(in.Byte()));
        return;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& zone = LoadOnce();
    StartLevel(zone);
    ServerConfigstringsInUse configstrings;
    ScriptArgInput in{data, size};
    static std::string strings[MAX_CALLS * MAX_ARGS];
    int stringCount = 0;
    try
    {
        ComErrorSite site;
        SpawnEntities();
        ScrAssembler a(SV);
        const ScrAssembler::Label main = a.NewLabel();
        a.Bind(main).Params({});
        for (int call = 0; call < MAX_CALLS && !in.Done(); ++call)
        {
            const char* name = kMethods[in.Byte() % METHOD_COUNT];
            const BuiltinMethod method = ScriptVehicle_GetMethod(&name);
            if (!method)
                __builtin_trap();
            const int count = in.Byte() % MAX_ARGS;
            for (int i = 0; i < count; ++i)
                PushArgument(a, in, strings, stringCount);
            a.Int(in.Byte()).Builtin(PushEntity, 1);
            a.Method(method, count);
            a.Op(OP_DecTop);
        }
        a.Op(OP_End);
        a.Install();
        Scr_FreeThread(Scr_ExecThread(SV, a.Handle(main), 0), SV);
        // The vehicles think once on what the calls stored.
        level.time += VEH_THINK_MSEC;
        for (int i = 0; i < level.num_entities; ++i)
        {
            gentity_s* ent = &g_entities[i];
            if (ent->r.inuse && ent->scr_vehicle && entityHandlers[ent->handler].think)
                entityHandlers[ent->handler].think(ent);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    EndLevel();
    return 0;
}
