// Arbitrary bytes as the main state of a save's server body, loaded whole the way a level started from a
// save loads it: the running game cleared, then the level state (segment 2), the script variables
// (segment 4), the world's records (segment 3: path nodes, entities, bad places, the client, actors,
// sentients, vehicles, turrets, the records' cross-checks, corpses, destructibles, threat groups, event
// listeners, triggers, the dropped weapons' cue, attractors, flames, animation info, timed damage) and
// the entities' animations with the client's part (segment 5), then the world linked again. Whatever is
// refused is refused with the load's error, and the level's shutdown frees what either left.
//
// Input: the plain bytes of segments 2, 3 and 4 each led by its length (4 bytes, big-endian; cut to what
// is left), then segment 5's; each is laid out in literal runs as a save's memory file holds it, the
// coding being the memory file's own work, fuzzed on its own. Each run starts a level anew through the
// game's own start of a level, from a fresh dvar registry, server string table, database and script
// variables: the disc's start-up zone (code and animation scripts, animations, defaults) and a zone of
// the level's own (its script and its soldier's type) on a floor with a graph of seven path nodes, its
// entity text spawning a model, a trigger and a soldier and its script running to its first waits. The
// seeds are that level saved by the save's own writers, with the player and without.
#include "ai/actor_local.h"
#include "ai/ai_path.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "anim/anim.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_floor.h"
#include "fuzz/fuzz_reader.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_save_game.h"
#include "game/g_save_memory.h"
#include "game/g_server.h"
#include "game/g_spawn_vars.h"
#include "game_script/game_script.h"
#include "game_script/scr_data.h"
#include "render/r_material.h"
#include "script/scr_main.h"
#include "script/scr_variable.h"
#include "server/sv_local.h"
#include "support/gfx_defaults.h"
#include "support/save_stream.h"
#include "support/server_support.h"
#include "tools/ff_writer.h"
#include "tools/path_builder.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_scr_vehicle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The level's script, which leaves what a level's save holds: level variables of every kind, spawned
// entities linked to each other, a HUD element, and threads waiting on time and on notifies.
const char kLevelScript[] = R"(main()
{
	level.fuzz_number = 7;
	level.fuzz_float = 0.5;
	level.fuzz_text = "seven";
	level.fuzz_vector = (1, 2, 3);
	level.fuzz_list = [];
	level.fuzz_list[0] = "first";
	level.fuzz_list["key"] = level.fuzz_vector;
	crate = spawn("script_model", (10, 20, 0));
	crate setmodel("void");
	crate.targetname = "crate";
	pivot = spawn("script_origin", (0, 0, 64));
	crate linkto(pivot);
	level.fuzz_crate = crate;
	level.fuzz_hud = newhudelem();
	level.fuzz_hud.x = 100;
	level.fuzz_hud.alpha = 0.5;
	level thread waits_for_time();
	crate thread waits_for_notify();
}

waits_for_time()
{
	self endon("fuzz_stop");
	wait 5;
}

waits_for_notify()
{
	self waittill("trigger", who);
}
)";
constexpr char kLevelName[] = "fuzz_level";
// The level's entity text: the world, a model, a trigger, the player's start and a soldier.
char g_entityText[] =
    "{ \"classname\" \"worldspawn\" }\n"
    "{ \"classname\" \"script_model\" \"model\" \"void\" \"origin\" \"-40 0 0\" "
    "\"targetname\" \"barrel\" }\n"
    "{ \"classname\" \"trigger_radius\" \"origin\" \"0 0 0\" \"radius\" \"64\" \"height\" "
    "\"64\" \"targetname\" \"zone\" }\n"
    "{ \"classname\" \"info_player_start\" \"origin\" \"0 0 1\" }\n"
    "{ \"classname\" \"actor_sample_soldier\" \"targetname\" \"guard\" \"origin\" \"50 0 1\" "
    "\"angles\" \"0 180 0\" }\n";
MapEnts g_mapEnts = {"fuzz_level", g_entityText, static_cast<int>(sizeof(g_entityText))};

PB_Graph* g_graph;
std::vector<std::vector<pathlink_s>> g_pristineLinks;
clientActive_t g_client;
clientConnection_t g_connection;
client_t g_serverClient;
// The server's config strings, in use from a level's start to its end.
std::optional<ServerConfigstringsInUse> g_configstrings;

void RegisterDvars()
{
    com_sv_running = Dvar_RegisterBool("sv_running", true, DVAR_ROM, "");
    Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    G_RegisterDvars();
    SV_RegisterDvars();
    Dvar_SetStringByName("mapname", kLevelName);
    // The curve pool starts with the engine, each curve in its own slot.
    cCurveManager::Init();
}

// The disc's start-up zone (the code and animation scripts, the player's animations and the defaults),
// read once, and the level's own zone, made once.
const std::vector<uint8_t>& StartupZoneBytes()
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty())
    {
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/code_post_gfx.ff", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.empty())
            __builtin_trap();
    }
    return bytes;
}

const std::vector<uint8_t>& LevelZoneBytes()
{
    static std::vector<uint8_t> bytes;
    if (bytes.empty())
    {
        static const RawFile script = {"maps/fuzz_level.gsc", static_cast<int>(sizeof(kLevelScript) - 1),
                                       kLevelScript};
        static std::string soldierText;
        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/raw/aitype_sample_soldier.gsc");
        soldierText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (soldierText.empty())
            __builtin_trap();
        static const RawFile soldier = {"aitype/sample_soldier.gsc", static_cast<int>(soldierText.size()),
                                        soldierText.c_str()};
        FFZone zone;
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = const_cast<RawFile*>(&script)}});
        zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = const_cast<RawFile*>(&soldier)}});
        bytes = FF_WriteZone(zone);
    }
    return bytes;
}

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartGameDvars();
    Com_InitParse();
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    Fuzz_InstallFloorOnce();
    // The start-up zone's graphics defaults stand for the ones the engine's start loaded.
    GfxDefaults_Unload();
    // Six nodes in a ring of 100 around the origin and one in the middle, linked by distance.
    std::vector<PB_Node> nodes(7);
    const float at[7][2] = {{0, 0}, {100, 0}, {50, 87}, {-50, 87}, {-100, 0}, {-50, -87}, {50, -87}};
    for (int i = 0; i < 7; ++i)
    {
        nodes[i].origin[0] = at[i][0];
        nodes[i].origin[1] = at[i][1];
    }
    auto clear = [](const float*, const float*) { return true; };
    g_graph = new PB_Graph();
    PB_Build(
        "fuzz", nodes, clear, clear, [](const std::string&) { return uint16_t(0); }, g_graph);
    for (const std::vector<pathlink_s>& links : g_graph->links)
        g_pristineLinks.push_back(links);
    clients = &g_client;
    clientConnections = &g_connection;
    cm.mapEnts = &g_mapEnts;
    started = true;
}

// The level a save is loaded into, started as the server's spawn starts one: the zones in a fresh
// database, then the game's own start of a level (scripts compiled, animations loaded, entities spawned,
// the level script run).
void StartLevel()
{
    Fuzz_ResetRegistry(RegisterDvars);
    DB_ResetDatabaseForTest();
    const std::vector<uint8_t>& startup = StartupZoneBytes();
    const std::vector<uint8_t>& level = LevelZoneBytes();
    if (!DB_LoadZoneBytesForTest(startup.data(), startup.size(), "code_post_gfx", 0) ||
        !DB_LoadZoneBytesForTest(level.data(), level.size(), kLevelName, 1))
        __builtin_trap();
    Material_Init();
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);

    for (size_t i = 0; i < g_pristineLinks.size(); ++i)
        g_graph->links[i] = g_pristineLinks[i];
    gameWorldSp = g_graph->world;

    std::memset(static_cast<void*>(&g_client), 0, sizeof(g_client));
    std::memset(static_cast<void*>(&g_connection), 0, sizeof(g_connection));
    std::memset(static_cast<void*>(&g_serverClient), 0, sizeof(g_serverClient));
    svs.clients = &g_serverClient;
    clientUIActives[0] = {};
    clientUIActives[0].active = true;

    g_configstrings.emplace();
    G_ResetEntityParsePoint();
    SaveGame* none = nullptr;
    G_InitGame(0, 0, 0, 1, 0, &none);
}

template <typename T> bool InPool(const T* p, const T* pool, int count)
{
    return !p || (pool && p >= pool && p < pool + count);
}

bool InEntities(const gentity_s* ent)
{
    return InPool(ent, g_entities, MAX_GENTITIES);
}

// What a load that was taken must leave, whatever its bytes: every reference of the level's records
// null or inside its pool, every entity's kind one the game has, and the records that name each other
// agreeing.
bool LoadedRecordsAgree()
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        const gentity_s& ent = g_entities[i];
        if (!ent.r.inuse)
            continue;
        if (ent.handler >= ENTITY_HANDLER_COUNT || !InEntities(ent.chain) || !InEntities(ent.activator) ||
            !InEntities(ent.tagChildren) || !InPool(ent.client, level.clients, MAX_GAME_CLIENTS) ||
            !InPool(ent.actor, level.actors, MAX_GAME_ACTORS) ||
            !InPool(ent.sentient, level.sentients, MAX_SENTIENTS) ||
            !InPool(ent.scr_vehicle, level.vehicles, MAX_VEHICLES) ||
            !InPool(ent.pTurretInfo, level.turrets, MAX_TURRETS))
            return false;
        if (ent.tagInfo && (!InEntities(ent.tagInfo->parent) || !InEntities(ent.tagInfo->next)))
            return false;
    }
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        const actor_s& actor = level.actors[i];
        if (actor.inuse &&
            (!InEntities(actor.ent) || !InPool(actor.sentient, level.sentients, MAX_SENTIENTS)))
            return false;
    }
    for (int i = 0; i < MAX_SENTIENTS; ++i)
    {
        const sentient_s& sentient = level.sentients[i];
        if (sentient.inuse && (!InEntities(sentient.ent) || !InEntities(sentient.lastAttacker)))
            return false;
    }
    // A corpse slot names the actor's corpse that keeps its index: the level's frames free and index what
    // a slot names without a test.
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
    {
        const int entnum = g_scr_data.actorCorpseInfo[i].entnum;
        if (entnum == -1)
            continue;
        if (entnum < 0 || entnum >= MAX_GENTITIES)
            return false;
        const gentity_s& corpse = g_entities[entnum];
        if (!corpse.r.inuse || corpse.s.eType != ET_ACTOR_CORPSE || corpse.s.lerp.u.actor.corpseNum != i)
            return false;
    }
    return true;
}

// The level's end, as the server's shutdown of a level ends it, whether the load was taken or refused.
void EndLevel()
{
    try
    {
        ComErrorSite site;
        G_ShutdownGame(1);
    }
    catch (const ComErrorUnwind&)
    {
        __builtin_trap(); // the level's end never stops
    }
    g_configstrings.reset();
    svs.clients = nullptr;
    clientUIActives[0] = {};
    g_entityBeginParsePoint = nullptr;
    Com_ResetParseSessions();
}

// The save being loaded, its body laid out from the input.
SaveGame* FeedSave(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    SaveStreamSegment segments[6] = {};
    for (int s = 2; s < 5; ++s)
    {
        const size_t length = std::min<size_t>(in.U32(), in.left);
        segments[s] = {in.p, length};
        in.p += length;
        in.left -= length;
    }
    segments[5] = {in.p, in.left};
    if (!saveBufferGlob)
        MemFile_AllocSaveBuffer(true);
    SaveMemory_InitializeSaveSystem();
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED);
    MemoryFile* file = &save->server_memFile;
    MemFile_InitForLoading(file, false);
    // Up to half a save buffer of bytes in all, which their run marks cannot take past its end.
    size_t room = SAVE_BUFFER_SIZE / 2;
    for (SaveStreamSegment& segment : segments)
    {
        segment.size = std::min(segment.size, room);
        room -= segment.size;
    }
    SaveStream_LayOutSegments(file, segments, 6);
    SaveMemory_InitializeLoad(save, file->bufferSize, 0);
    return save;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    try
    {
        ComErrorSite site;
        StartLevel();
    }
    catch (const ComErrorUnwind&)
    {
        __builtin_trap(); // the level starts whatever the input
    }
    SaveGame* save = FeedSave(data, size);
    try
    {
        ComErrorSite site;
        G_LoadGame(0, save);
        if (!LoadedRecordsAgree())
            __builtin_trap();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    EndLevel();
    return 0;
}
