// A saved game of the sample level, loaded by the server: the world comes back as it was saved (its
// entities with their animated objects' hidden parts, script variables and threads, HUD elements and config
// strings) and the frames after the load
// are the frames that followed the save.
#include "server_fixture.h"
#include "support/heap_count.h"

#include "ai/ai_path.h"
#include "anim/dobj.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/common.h"
#include "core/memfile.h"
#include "game/g_entity.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_random.h"
#include "game/g_save_memory.h"
#include "host/movie/movie_control.h"
#include "render/r_cinematic.h"
#include "render/render.h"
#include "script/scr_gamevars.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int FRAME_MSEC = 50;

class SvSaveLevelTest : public ServerTest
{
  protected:
    // The game shuts down as the program leaves it: what the level held (its HUD elements among them) goes
    // with it, and the next engine starts as a new process would.
    void TearDown() override
    {
        SV_Shutdown("EXE_SERVERQUIT");
        ServerTest::TearDown();
    }

    // What the world shows: every entity in use with its state, its script-visible members and the parts
    // its animated object hides, the HUD elements in use and the config strings.
    struct World
    {
        std::vector<uint8_t> entities;
        std::vector<std::string> strings;
        std::vector<uint8_t> hud;
        std::vector<uint8_t> paths;
        bool operator==(const World&) const = default;
    };

    template <typename T> static void Put(std::vector<uint8_t>& out, const T& value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
    }

    static std::string Text(unsigned int s) { return s ? SL_ConvertToString(s, SCRIPTINSTANCE_SERVER) : ""; }

    // The state of every entity in use, as the snapshots carry it, and where it is.
    static std::vector<uint8_t> EntityStates()
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < MAX_GENTITIES; ++i)
        {
            const gentity_s& ent = g_entities[i];
            if (!ent.r.inuse)
                continue;
            Put(out, i);
            Put(out, ent.s);
            Put(out, ent.r.currentOrigin);
            Put(out, ent.r.currentAngles);
            Put(out, ent.r.linked);
            Put(out, ent.r.contents);
        }
        return out;
    }

    static World Capture()
    {
        World world;
        world.entities = EntityStates();
        for (int i = 0; i < MAX_GENTITIES; ++i)
        {
            const gentity_s& ent = g_entities[i];
            if (!ent.r.inuse)
                continue;
            Put(world.entities, ent.count);
            Put(world.entities, ent.health);
            Put(world.entities, ent.nextthink);
            Put(world.entities, ent.flags);
            Put(world.entities, ent.handler);
            Put(world.entities, ent.mover);
            world.strings.push_back(Text(ent.classname) + "/" + Text(ent.targetname) + "/" +
                                    Text(ent.script_noteworthy));
            if (ent.tagInfo)
                world.strings.push_back("linked to " + std::to_string(ent.tagInfo->parent - g_entities));
            if (const DObj_s* obj = Com_GetServerDObj(i))
            {
                unsigned int hidden[4];
                DObjGetHidePartBits(obj, hidden);
                Put(world.entities, hidden);
            }
        }
        // The path links each node has active, in their order, and how many blockers cut each link.
        for (int n = 0; n < Path_NodeCount(); ++n)
        {
            const pathnode_t* node = Path_ConvertIndexToNode(n);
            Put(world.paths, node->dynamic.wLinkCount);
            for (int k = 0; k < node->constant.totalLinkCount; ++k)
            {
                Put(world.paths, node->constant.Links[k].nodeNum);
                Put(world.paths, node->constant.Links[k].disconnectCount);
            }
        }
        for (int i = 0; i < MAX_CONFIGSTRINGS; ++i)
        {
            char text[1024];
            SV_GetConfigstring(i, text, sizeof(text));
            world.strings.push_back(text);
        }
        for (const game_hudelem_s& hud : g_hudelems)
        {
            if (hud.elem.type != HE_TYPE_FREE)
                Put(world.hud, hud);
        }
        return world;
    }

    // The entity states of the next count frames.
    static std::vector<std::vector<uint8_t>> RunFrames(int count)
    {
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 0; i < count; ++i)
        {
            G_RunFrame(level.time + FRAME_MSEC);
            frames.push_back(EntityStates());
        }
        return frames;
    }

    // Saves the level into the save memory, committed at once; the save's file name.
    static std::string Save()
    {
        EXPECT_EQ(SV_AddPendingSave("roundtrip", "a round trip", "", SAVE_TYPE_INTERNAL, 2, true), 0);
        EXPECT_EQ(SV_ProcessPendingSaves(), 0);
        const SaveGame* committed = SaveMemory_GetLastCommittedSave();
        EXPECT_NE(committed, nullptr);
        return committed ? committed->header.filename : "";
    }

    // Asks for the save as the load commands do; the next main-loop frame takes the request.
    static void Load(const std::string& filename)
    {
        com_frameTime += 16;
        I_strncpyz(sv_save_filename, filename.c_str(), sizeof(sv_save_filename));
        EXPECT_EQ(SV_CheckLoadGame(), 1);
    }
};

TEST_F(SvSaveLevelTest, ALoadedSaveRunsOnAsTheLevelRanAfterTheSave)
{
    UseProfile();
    Spawn("sample_level");
    game_hudelem_s* hud = HudElem_Alloc(ENTITYNUM_NONE);
    ASSERT_NE(hud, nullptr);
    hud->elem.type = HE_TYPE_VALUE;
    hud->elem.value = 3.0f;
    hud->elem.x = 120.0f;
    hud->elem.color.a = 255;
    RunFrames(70);
    // The lift is on its way up; the level script waits for it.
    gentity_s* lift =
        G_Find(nullptr, offsetof(gentity_s, targetname), SL_FindString("lift", SCRIPTINSTANCE_SERVER));
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(lift->s.lerp.pos.trType, TR_STATIONARY);
    ASSERT_EQ(lift->count, 0);
    // Some parts of an animated entity are hidden; the load brings them back hidden.
    DObj_s* hiding = nullptr;
    for (int i = 1; i < MAX_GENTITIES && !hiding; ++i)
        hiding = g_entities[i].r.inuse ? Com_GetServerDObj(i) : nullptr;
    ASSERT_NE(hiding, nullptr);
    const uint32_t hidden[4] = {0x5u, 0u, 0u, 0x80000000u};
    DObjSetHidePartBits(hiding, hidden);

    // The lift, a dynamic path blocker, has cut a path link.
    ASSERT_GT(Path_NodeCount(), 0);
    pathnode_t* cut = Path_ConvertIndexToNode(0);
    ASSERT_GT(cut->constant.totalLinkCount, 1);
    lift->flags |= 0x100;
    Path_DisconnectPath(lift, cut, &cut->constant.Links[0]);
    ASSERT_NE(lift->disconnectedLinks, 0);

    const World saved = Capture();
    const std::string filename = Save();
    ASSERT_FALSE(filename.empty());
    const std::vector<std::vector<uint8_t>> afterSave = RunFrames(130);
    ASSERT_EQ(lift->count, 2) << "the script's thread ran the lift up and down after the save";
    const uint32_t shown[4] = {};
    DObjSetHidePartBits(hiding, shown);

    Com_ClearCallTrace();
    Load(filename);
    EXPECT_EQ(TraceCount("Scr_SaveRestored"), 1);
    const World loaded = Capture();
    EXPECT_EQ(loaded.strings, saved.strings);
    EXPECT_EQ(loaded.hud, saved.hud);
    EXPECT_EQ(loaded.paths, saved.paths);
    EXPECT_EQ(loaded.entities, saved.entities);
    EXPECT_EQ(lift->count, 0);

    const std::vector<std::vector<uint8_t>> afterLoad = RunFrames(130);
    ASSERT_EQ(afterLoad.size(), afterSave.size());
    for (size_t i = 0; i < afterLoad.size(); ++i)
        ASSERT_EQ(afterLoad[i], afterSave[i]) << "frame " << i << " after the load";
    EXPECT_EQ(lift->count, 2);
    EXPECT_FALSE(ServerConsoleHolds("script runtime error"));
}

// A checkpoint is taken inside a frame, which makes no heap allocation: nor does the save of the sample
// level nor its load (the level restarted from it, its entity text read again from the disc). A first
// save and load come before the count, as in a played game, where the disc's and the flash's stand-ins
// have set up their reused storage by then.
TEST_F(SvSaveLevelTest, ASaveAndALoadOfTheSampleLevelMakeNoHeapAllocation)
{
    // The movie stand-in's log of the load's movie calls is the tests' own storage, not the program's.
    MovieHostRecordCalls(false);
    UseProfile();
    Spawn("sample_level");
    RunFrames(70);
    // The save buffers go back between the two, as the flash stores and the client's part of a load give
    // them back in the frames that follow.
    Load(Save());
    MemFile_FreeSaveBuffer();
    RunFrames(10);

    HeapCount_Start();
    const int queued = SV_AddPendingSave("checkpoint", "a checkpoint", "", SAVE_TYPE_INTERNAL, 2, true);
    const int processed = SV_ProcessPendingSaves();
    const int saveAllocations = HeapCount_Stop();
    ASSERT_EQ(queued, 0);
    ASSERT_EQ(processed, 0);
    const SaveGame* committed = SaveMemory_GetLastCommittedSave();
    ASSERT_NE(committed, nullptr);
    EXPECT_EQ(saveAllocations, 0);
    I_strncpyz(sv_save_filename, committed->header.filename, sizeof(sv_save_filename));
    MemFile_FreeSaveBuffer();

    com_frameTime += 16;
    HeapCount_Start();
    const int loaded = SV_CheckLoadGame();
    const int loadAllocations = HeapCount_Stop();
    ASSERT_EQ(loaded, 1);
    EXPECT_EQ(loadAllocations, 0);
    MemFile_FreeSaveBuffer();
}

// The save keeps no order of the free slots: the load queues every slot it left free, in slot order, and
// never the player's slot 0, whatever order the saved game freed them in.
TEST_F(SvSaveLevelTest, ALoadedSaveQueuesTheFreeSlotsInSlotOrder)
{
    UseProfile();
    Spawn("sample_level");
    RunFrames(2);
    gentity_s* spawned[3] = {G_Spawn(), G_Spawn(), G_Spawn()};
    const int slots[3] = {spawned[0]->s.number, spawned[1]->s.number, spawned[2]->s.number};
    // The last first: the saved game's queue ends 3rd, 1st, 2nd.
    G_FreeEntity(spawned[2]);
    G_FreeEntity(spawned[0]);
    G_FreeEntity(spawned[1]);
    RunFrames(1);
    std::vector<int> inUse;
    for (int i = 0; i < MAX_GENTITIES; ++i)
        if (g_entities[i].r.inuse)
            inUse.push_back(i);
    const std::string filename = Save();
    ASSERT_FALSE(filename.empty());
    // Spawning in the saved game scrambles the queue further before the load.
    G_Spawn();
    G_Spawn();

    Load(filename);
    std::vector<int> loadedInUse;
    std::vector<int> expected;
    for (int i = 0; i < MAX_GENTITIES; ++i)
    {
        if (g_entities[i].r.inuse)
            loadedInUse.push_back(i);
        else if (i >= 1 && i < level.num_entities)
            expected.push_back(i);
    }
    EXPECT_EQ(loadedInUse, inUse);
    for (const int slot : slots)
        EXPECT_NE(std::find(expected.begin(), expected.end(), slot), expected.end()) << slot;
    std::vector<int> queued;
    for (const gentity_s* e = level.firstFreeEnt; e && queued.size() <= MAX_GENTITIES; e = e->nextFree)
        queued.push_back(static_cast<int>(e - g_entities));
    EXPECT_EQ(queued, expected);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(level.lastFreeEnt, &g_entities[queued.back()]);
    EXPECT_EQ(G_Spawn()->s.number, queued.front());
}
// A movie queued before a load is the left game's and is cancelled; the physics hears the loaded level's
// time, the time the server goes on from.
TEST_F(SvSaveLevelTest, ALoadCancelsTheQueuedMovieAndGivesThePhysicsTheLevelTime)
{
    UseProfile();
    Spawn("sample_level");
    RunFrames(3);
    const int savedTime = level.time;
    const std::string filename = Save();
    ASSERT_FALSE(filename.empty());
    RunFrames(4);
    R_Cinematic_SetNextPlayback("outro", 3);

    Com_ClearCallTrace();
    Load(filename);
    EXPECT_STREQ(cinematicGlob.nextCinematicName, "");
    EXPECT_EQ(cinematicGlob.nextCinematicPlaybackFlags, 0u);
    std::vector<std::string> physicsTimes;
    for (int i = 0; i < com_callTraceCount; ++i)
    {
        if (std::strcmp(com_callTrace[i], "Phys_LevelLoaded") == 0)
            physicsTimes.push_back(com_callTraceArgs[i]);
    }
    EXPECT_EQ(physicsTimes, std::vector<std::string>{std::to_string(savedTime)});
    EXPECT_EQ(svs.time, savedTime);
}

// The game's random numbers go on after a load as they went on after the save, whatever the loading
// level started its generator with: a loaded checkpoint decides the same shots, dodges and picks.
TEST_F(SvSaveLevelTest, ALoadedSaveDrawsTheRandomNumbersTheSavedGameDrewAfterTheSave)
{
    UseProfile();
    Spawn("sample_level");
    RunFrames(2);
    G_srand(0x2468ACE1u);
    G_rand();
    const std::string filename = Save();
    ASSERT_FALSE(filename.empty());
    std::vector<int> afterSave;
    for (int i = 0; i < 8; ++i)
        afterSave.push_back(G_rand());

    G_srand(0x13579BDFu);
    Load(filename);
    std::vector<int> afterLoad;
    for (int i = 0; i < 8; ++i)
        afterLoad.push_back(G_rand());
    EXPECT_EQ(afterLoad, afterSave);
}

// A second engine started in the same process, as a restart of the program would start it, computes the
// script checksum the first did: the checkpoint it saves loads.
TEST_F(SvSaveLevelTest, ASecondEngineInTheProcessLoadsItsOwnCheckpoint)
{
    UseProfile();
    Spawn("sample_level");
    RunFrames(2);
    int firstChecksum[3];
    Scr_GetChecksum(firstChecksum, SCRIPTINSTANCE_SERVER);
    SV_Shutdown("EXE_SERVERQUIT");
    ServerTest::TearDown();
    ServerTest::SetUp();

    UseProfile();
    Spawn("sample_level");
    RunFrames(2);
    int secondChecksum[3];
    Scr_GetChecksum(secondChecksum, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(std::vector<int>(secondChecksum, secondChecksum + 3),
              std::vector<int>(firstChecksum, firstChecksum + 3));
    const std::string filename = Save();
    ASSERT_FALSE(filename.empty());
    RunFrames(2);
    Com_ClearCallTrace();
    const CaughtComError e = CatchComError([&] { Load(filename); });
    EXPECT_FALSE(e.raised) << e.message;
    EXPECT_EQ(TraceCount("Scr_SaveRestored"), 1);
}
} // namespace
