// The fixture of the server loop's suites.
#include "server_fixture.h"
#include "client/cl_input.h"
#include "client/cl_main.h"
#include "client/client.h"
#include "support/destructible_tables.h"

#include "server/server.h"
#include "sound/sound.h"

#include "ai/actor_local.h"
#include "bgame/bgame.h"
#include "cgame/cg_local.h"
#include "collision/cm_local.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/huffman.h"
#include "core/hunk.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "game/g_entity.h"
#include "game/g_hudelem.h"
#include "game/g_server.h"
#include "platform/dpd_filter.h"
#include "platform/gestures.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "platform/kes/qx.h"
#include "platform/sys_main.h"
#include "platform/sys_services.h"
#include "render/r_db.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "script/scr_variable.h"
#include "server/net_loopback.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"
#include "vrx/vrx_ring.h"
#include "tools/ff_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace
{
// The maps of the tests: the sample disc's level, which has a zone, and the names the spawn rules
// single out, each given a zone with a small level of its own.
const char* const s_builtMaps[] = {"credits", "intro_pac", "pel2a", "pel2b", "pby_fly"};

std::vector<std::string> s_worldNames;

// A zone holding the clip map of a small level named for the map and its level script. Built once: the
// builder installs the map into the collision model, which start-up then clears.
const std::vector<uint8_t>& MapZone(const std::string& map)
{
    static std::map<std::string, std::vector<uint8_t>> zones;
    std::vector<uint8_t>& bytes = zones[map];
    if (bytes.empty())
    {
        CMB_Description d = CMB_SampleDescription(1, 0);
        d.name = "maps/" + map + ".d3dbsp";
        std::unique_ptr<CMB_Map> built = CMB_Build(d);
        CMB_Install(built.get());
        clipMap_t record = cm;
        CM_Shutdown();
        // Every level has a level script; these run nothing.
        const std::string scriptName = "maps/" + map + ".gsc";
        static const char script[] = "main()\n{\n}\n";
        RawFile levelScript{scriptName.c_str(), static_cast<int>(sizeof(script) - 1), script};
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}},
                       {ASSET_TYPE_RAWFILE, {.rawfile = &levelScript}}};
        bytes = FF_WriteZone(zone);
    }
    return bytes;
}

} // namespace

void ServerTest::SetUp()
{
    EngineTest::SetUp();
    disc_ = std::make_unique<DiscFlashFolders>();
    for (const auto& file : fs::directory_iterator(BRANDVELL_TEST_SAMPLE_DISC))
        fs::copy(file.path(), disc_->DiscPath(file.path().filename().string()), fs::copy_options::recursive);
    for (const char* map : s_builtMaps)
    {
        disc_->WriteDiscFile(std::string(map) + ".ff", MapZone(map));
        // A level starts by reading its entity text (whose first block is the world) with its
        // terminating 0, as the map's entity files hold it.
        const char worldOnly[] = "{\n\"classname\" \"worldspawn\"\n}\n";
        disc_->WriteDiscFile(std::string(map) + "/" + map + ".mapEnts",
                             std::string(worldOnly, sizeof(worldOnly)));
    }
    disc_->MountDisc();
    StaticPools_ResetPhysicalMemory();
    ResetDestructibleTables();
    // The render-work ring, as the module's start-up takes it: the frames skin the soldiers they see.
    vrxRingResetForTest();
    Sys_InitRenderWork();
    Hunk_ResetForTest();
    SV_ResetForTest();
    // The client's buttons, keys and controller handling start as in a new process.
    CL_ResetInputForTest();
    Key_Shutdown();
    CL_ResetForTest();
    Dvar_Shutdown();
    Dvar_Init();
    Cbuf_Init();
    Cmd_Shutdown();
    Cmd_Init();
    // The controllers' readings, filters and gestures start as in a new process.
    IN_ResetForTest();
    GPad_ResetForTest();
    DPD_ResetForTest();
    Gesture_ResetForTest();
    Wii_AimResetForTest();
    Wii_ZapperResetForTest();
    // The previous test's level was never shut down: its weapon definitions and HUD elements go as its
    // game's shutdown would release them, so the level start registers the weapons afresh and names them
    // in the items config string, and the player shows none of the old level's HUD elements.
    Com_FreeWeaponInfoMemory(weaponInfoSource);
    std::memset(g_hudelems, 0, sizeof(g_hudelems));
    // Its animated objects are forgotten, not freed: their duplicate-parts strings are ids of the string
    // table this start replaces, and a database load before the next level's restart archives (frees)
    // every object still mapped, which released those ids as blocks of the new table.
    Com_InitDObj();
    // Its client game's client-only entities are forgotten too: their records lie in memory kept across
    // tests, and a save made before this test's client game starts would write them, names and all (ids
    // of the client's string table this start replaces).
    std::memset(static_cast<void*>(cg_fakeEntitiesArray), 0,
                CG_MAX_LOCAL_CLIENTS * sizeof(cg_fakeEntitiesArray[0]));
    std::memset(cg_fakeEntitiesInuseArray, 0, CG_MAX_LOCAL_CLIENTS * sizeof(cg_fakeEntitiesInuseArray[0]));
    std::memset(cg_numFakeEntities, 0, sizeof(cg_numFakeEntities));
    // Its scripts were never freed either, and freeing them clears the checksum that the next compile
    // folds into: the checksum a checkpoint records is a new process's.
    for (scrVarPub_t& pub : gScrVarPub)
        pub.checksum = 0;
    OSHostSetVirtualClock(true);
    // The virtual clock starts at the real clock's reading, and the module's clock takes its base at its
    // first reading: move to the next multiple of SERVER_TEST_CLOCK_PERIOD, so that every test's clock
    // stands in the same place within a millisecond and a 32-bit turn.
    const OSTime now = OSGetTime();
    OSHostAdvanceClock((SERVER_TEST_CLOCK_PERIOD - now % SERVER_TEST_CLOCK_PERIOD) %
                       SERVER_TEST_CLOCK_PERIOD);
    // Whatever read the module's clock before took its base from the clock as it stood; it takes it here,
    // as the program's start-up reads it first.
    Sys_ResetServicesForTest();
    Sys_Milliseconds();
    // The globals start-up keeps one copy of per thread, as the module registers them: the server's
    // frame and the main thread's client game each set and clear their own player-simulation context,
    // and either may run while the other is between phases.
    Sys_AddThreadLocalMemory(&bgs, sizeof(bgs));
    Sys_AddThreadLocalMemory(&bloc, sizeof(bloc));
    // Start-up keeps pointers into its command line for the rest of the run, as into the program's.
    static char text[] = "";
    text[0] = 0;
    Com_Init(text);
    // The test's own client plays the local player: the real one is driven by no controller, so a level
    // start does not join it.
    CL_ResetClientPortMap();
    clientUIActives[0].active = false;
    // A level's entity text is read from the disc through the streaming file library.
    kesResetForTest();
    qxResetTimeForTest();
    Sys_SetupKXCallbacks(0, 307200);
    Kes_Startup(nullptr);
    DB_SyncXAssets();
    DrainPackets();
    Com_ClearCallTrace();
}

void ServerTest::TearDown()
{
    // The geometry stream sets outlive the engine: as the server's shutdown of its in-game memory does,
    // their buffers go back while the memory they came from is there, and a read still in flight
    // finishes while the file library and the disc can complete it (the next level's flush would wait
    // for it for ever, and a test that starts the memory afresh would find the old buffers held). The
    // movie memory goes first, as the client's free of its memory comes before the server's: a movie
    // started during the level took it above the stream buffers.
    R_Cinematic_FreeMemory();
    R_GeomStreamFreeMemory();
    // The sound system stops as the program's quit stops it, so the next start finds every channel record
    // zero, as a new process's does: the records this level left would otherwise answer the next level's
    // playback ids, which count from the same start.
    SND_Shutdown();
    // The controllers stop as the program's quit stops them, before the variables they read go.
    IN_Shutdown();
    Kes_Shutdown();
    kesResetForTest();
    kxResetForTest();
    // The threads stop before the disc they read goes.
    OSHostResetForTest();
    disc_.reset();
    EngineTest::TearDown();
}

std::vector<std::string> ServerTest::Trace()
{
    return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
}

std::vector<std::string> ServerTest::TraceOf(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (const std::string& call : Trace())
        if (std::find(names.begin(), names.end(), call) != names.end())
            kept.push_back(call);
    return kept;
}

int ServerTest::TraceCount(const char* name)
{
    std::vector<std::string> trace = Trace();
    return (int)std::count(trace.begin(), trace.end(), name);
}

void ServerTest::Execute(const char* text)
{
    Cbuf_AddText(0, text);
    Cbuf_Execute(0, 0);
}

void ServerTest::ProvideWorld(const char* map)
{
    // The sample disc's level carries its world in its zone.
    if (std::none_of(std::begin(s_builtMaps), std::end(s_builtMaps),
                     [map](const char* built) { return strcmp(built, map) == 0; }))
        return;
    std::string name = std::string("maps/") + map + ".d3dbsp";
    if (DB_FindXAssetEntry(ASSET_TYPE_COMWORLD, name.c_str()))
        return;
    s_worldNames.push_back(name);
    // The registry copies a record of its pool's size, which is larger than the world record. The pool
    // is the one record, so the entry made last names it.
    alignas(16) unsigned char record[256] = {};
    ComWorld* world = reinterpret_cast<ComWorld*>(record);
    world->name = s_worldNames.back().c_str();
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_COMWORLD;
    entry.asset.header.comWorld = world;
    // An asset of "code_post_gfx", the zone that no spawn unloads.
    const int zoneIndex = g_zoneIndex;
    for (int i = 1; i < DB_MAX_ZONE_NAMES; ++i)
        if (!strcmp(g_zoneNames[i].name, "code_post_gfx"))
            g_zoneIndex = i;
    DB_TakeWriteLock();
    DB_LinkXAssetEntry(&entry, 0);
    DB_ReleaseWriteLock();
    g_zoneIndex = zoneIndex;
}

void ServerTest::Spawn(const char* map)
{
    std::string lower = map;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    ProvideWorld(lower.c_str());
    CaughtComError caught = CatchComError([&] { Execute((std::string("map ") + map + "\n").c_str()); });
    ASSERT_FALSE(caught.raised) << caught.message;
}

void ServerTest::UseProfile()
{
    Dvar_SetIntByName("com_playerProfileSlot", 1);
    for (const char* dir : {"1", "tmp/save0", "tmp/save1"})
        std::filesystem::create_directories(disc_->FlashPath(dir));
}

std::string ServerTest::FlashPath(const std::string& relative) const
{
    return disc_->FlashPath(relative);
}

void ServerTest::LetServerRun()
{
    // As the main loop does while it waits for the server, a save's request to hold this thread is
    // granted (and this thread held) in between.
    Sys_Sleep(1);
    SV_WaitSaveGame();
    Sys_Sleep(1);
    SV_WaitSaveGame();
}

client_t* ServerTest::SetUpClient(int state, netadrtype_t type)
{
    client_t* cl = &svs.clients[0];
    cl->header.state = state;
    // The server's side of the channel, as a connect sets it up: what it sends goes to the client.
    netadr_t adr{};
    adr.type = type;
    Netchan_Setup(NS_SERVER, &cl->header.netchan, adr, 0, reinterpret_cast<char*>(cl->netchanOutgoingBuffer),
                  MAX_MSGLEN, reinterpret_cast<char*>(cl->netchanIncomingBuffer), MAX_NETCHAN_INCOMING);
    cl->rate = 25000;
    strcpy(cl->name, "player");
    return cl;
}

int ServerTest::QueuedPackets(int side)
{
    return loopbacks[side].send - loopbacks[side].get;
}

void ServerTest::DrainPackets()
{
    for (loopback_t& queue : loopbacks)
        queue.get = queue.send.load();
}

bool ServerConsoleHolds(const std::string& text)
{
    for (const auto& line : com_consoleBuffer)
        if (std::string(line).find(text) != std::string::npos)
            return true;
    return false;
}

void ServerTest::FailGameFrames()
{
    G_Spawn()->nextthink = 1;
}
