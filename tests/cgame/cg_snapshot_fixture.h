// A client game with no client loop or server running: the client's parsed snapshot ring and the
// server's snapshot store are filled by hand, one snapshot at a time, as the client loop and the
// server's snapshot builder leave them.
#pragma once

#include "aim_assist/aim_assist.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_snapshot.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/sound_defaults.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "tools/cm_builder.h"
#include "render/r_dvars.h"
#include "support/test_scene.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Every message printed since the last clear.
inline std::string CgPrinted(int start)
{
    std::string text;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}

struct SnapSpec
{
    int serverTime = 0;
    int snapFlags = 0;
    std::vector<entityState_s> entities;
    std::vector<clientState_s> clientStates;
    std::vector<actorState_s> actors;
    playerState_s ps{};
};

inline entityState_s Ent(int number, int eType, int useCount = 0, int eFlags = 0, int eventSequence = 0)
{
    entityState_s es{};
    es.number = number;
    es.eType = eType;
    es.lerp.useCount = useCount;
    es.lerp.eFlags = eFlags;
    es.eventSequence = eventSequence;
    return es;
}

class CgSnapshotTest : public EngineTest
{
  protected:
    // The renderer's scene the entity pass adds its objects to.
    TestScene scene_;
    // The world its brush models come from.
    std::optional<TestWorld> world_;
    void SetUp() override
    {
        EngineTest::SetUp();
        // The pools the module's start takes for good (the script strings' memory tree among them) are
        // taken first, below what each test gives back: taken later, by the first test that asks, they
        // would lie in memory the next test hands out again.
        StaticPools_Init();
        StaticPools_ResetPhysicalMemory();
        // A string table and settings registry of each test's own: the settings' names are strings of
        // the table, so the table starts afresh only with no setting registered.
        Dvar_Shutdown();
        SL_Init(SCRIPTINSTANCE_SERVER);
        Dvar_Init();
        // The settings the client game's start and the player's movement register, which the snapshots'
        // processing reads.
        CG_RegisterDvars();
        BG_RegisterDvars();
        world_.emplace();
        // The client's collision world is cleared to the clip map's bounds and links brush models by
        // their inline models: a small map is loaded.
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        map_ = CMB_Build(CMB_SampleDescription(0, 0));
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        // The entity pass plays sounds: their lookups fall back on the sound default.
        SoundDefaults_Load();
        arrays_ = std::make_unique<CgArrays>();
        cgArray = arrays_->cg.get();
        savedClients_ = clients;
        savedConnections_ = clientConnections;
        active_ = std::make_unique<clientActive_t>();
        connection_ = std::make_unique<clientConnection_t>();
        clients = active_.get();
        clientConnections = connection_.get();
        svs.nextSnapshotEntities[0] = svs.nextSnapshotClients[0] = svs.nextSnapshotActors[0] = 0;
        active_->gameState.dataCount = 1;
        AimAssist_RegisterDvars();
        // The scene's limits the entity pass's adds are held to.
        R_RegisterDvars();
        printStart_ = com_consoleBufferCurLine;
        Com_ClearCallTrace();
        // The sounds started this screen update: each screen update forgets them, and a test is one.
        CG_ClearSoundPlaybackTracking();
    }
    void TearDown() override
    {
        SoundDefaults_Drop();
        clients = savedClients_;
        clientConnections = savedConnections_;
        cgArray = nullptr;
        arrays_.reset();
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        world_.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<CMB_Map> map_;
    cg_s& cg() { return *arrays_->cg; }
    cgs_t& cgs() { return *arrays_->cgs; }
    centity_s& cent(int n) { return arrays_->entities[n]; }

    // The client loop's next parsed snapshot, its lists written to the server's store.
    void Receive(const SnapSpec& spec)
    {
        clSnapshot_t& s = active_->snapshots[++lastNum_ & CL_SNAPSHOT_MASK];
        s = clSnapshot_t{};
        s.valid = 1;
        s.messageNum = lastNum_;
        s.serverTime = spec.serverTime;
        s.snapFlags = spec.snapFlags;
        s.ps = spec.ps;
        // The lists' running positions in server slot 0's rings, and their ring slots.
        s.store = {0, svs.nextSnapshotEntities[0], svs.nextSnapshotClients[0], svs.nextSnapshotActors[0]};
        s.numEntities = static_cast<int>(spec.entities.size());
        s.serverEntities = svs.nextSnapshotEntities[0] % NUM_SNAPSHOT_ENTITIES;
        for (const entityState_s& es : spec.entities)
            svs.snapshotEntities[0][svs.nextSnapshotEntities[0]++ % NUM_SNAPSHOT_ENTITIES] = es;
        s.numClients = static_cast<int>(spec.clientStates.size());
        s.serverClients = svs.nextSnapshotClients[0] % NUM_SNAPSHOT_CLIENTS;
        for (const clientState_s& cs : spec.clientStates)
            svs.snapshotClients[0][svs.nextSnapshotClients[0]++ % NUM_SNAPSHOT_CLIENTS] = cs;
        s.numActors = static_cast<int>(spec.actors.size());
        s.serverActors = svs.nextSnapshotActors[0] % NUM_SNAPSHOT_ACTORS;
        for (const actorState_s& as : spec.actors)
            svs.snapshotActors[0][svs.nextSnapshotActors[0]++ % NUM_SNAPSHOT_ACTORS] = as;
        active_->snap = s;
    }

    // A config string in the client's game state.
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(active_->gameState, index, text);
    }

    static int Calls(const char* name)
    {
        return static_cast<int>(std::count_if(com_callTrace, com_callTrace + com_callTraceCount,
                                              [&](const char* n) { return std::string(n) == name; }));
    }

    std::string Printed() const { return CgPrinted(printStart_); }

    std::unique_ptr<CgArrays> arrays_;
    std::unique_ptr<clientActive_t> active_;
    std::unique_ptr<clientConnection_t> connection_;
    clientActive_t* savedClients_ = nullptr;
    clientConnection_t* savedConnections_ = nullptr;
    int lastNum_ = 0;
    int printStart_ = 0;
};
