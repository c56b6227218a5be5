// Controller rumble: definitions and graphs loaded from the registered names, starting, stealing and
// stopping active rumbles, the strongest value per motor reaching the pads and the remote's motor, and
// the save record of the active rumbles.
#include "core/dvar_fixture.h"
#include "support/cg_arrays.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "client/cl_local.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "database/database.h"
#include "host/wpad/wpad.h"
#include "host/wpad/wpad_control.h"
#include "platform/gpad.h"
#include "tools/ff_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The config string at this index plus n names rumble definition n, so "player_wii" stored at 1397
// ends up in infos[1]. The tests count from 1, because a rumbleNameIndex of 0 means that nothing
// is loaded.
constexpr int CS_RUMBLE_BASE = 1396;

// Builds a one-player client around the rumble code. It puts its own cgame and client state behind
// the engine's global pointers, supplies rumble files through zones made in memory, and reads
// results from rumbleGlobArray and s_gamePads. SetUp and TearDown must stay paired, since those
// globals outlive a test.
class CgRumbleTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        // The two dvar pointers are globals, so the old values are kept for TearDown to put back.
        savedRumble_ = wii_rumble;
        savedBuddy_ = wii_buddy_rumbles;
        wii_rumble = Dvar_RegisterBool("wii_rumble", true, 0, "");
        wii_buddy_rumbles = Dvar_RegisterBool("wii_buddy_rumbles", true, 0, "");
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        // Text starts at offset 1, which leaves byte 0 of the zeroed buffer as an empty string. A
        // config string that was never set has offset 0 and so reads as empty.
        client_->gameState.dataCount = 1;
        cl_PortToClientNumMap[0] = 0;
        // The rumble tables are global. Without this, graphs and active slots from an earlier test
        // would count in this one.
        rumbleGlobArray[0] = {};
        s_gamePads[0].lowRumble = s_gamePads[0].highRumble = 0.0f;
        s_gamePads[1].lowRumble = s_gamePads[1].highRumble = 0.0f;
        WPADHostReset();
        cg().time = 1000;
        cg().clientNum = 0;
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().nextSnap->ps.clientNum = 0;
        Player(0);
    }
    void TearDown() override
    {
        // Undoes the mapping made in SetUp, and the pointers below are put back before arrays_ and
        // client_ are destroyed with the fixture.
        cl_PortToClientNumMap[0] = -1;
        wii_rumble = savedRumble_;
        wii_buddy_rumbles = savedBuddy_;
        rumbleGlobArray[0] = {};
        clients = savedClients_;
        cgArray = nullptr;
        DvarTestOn<DatabaseTest>::TearDown();
    }

    cg_s& cg() { return *arrays_.cg; }
    centity_s& Ent(int n) { return cg_entitiesArray[0][n]; }
    // Makes entity n a player present in the next snapshot. A rumble that is not broadcast starts
    // only on such an entity.
    void Player(int n)
    {
        Ent(n).nextValid = 1;
        Ent(n).nextState.eType = ET_PLAYER;
    }

    // Appends the text and its terminator and points the index at it. In a fresh state
    // "player_wii" goes to offset 1 and dataCount becomes 1 + 10 + 1 = 12. Setting an index again
    // moves its offset and leaves the old text in place.
    void SetConfigString(int index, const std::string& text)
    {
        gameState_t& gs = client_->gameState;
        gs.stringOffsets[index] = gs.dataCount;
        std::strcpy(gs.stringData + gs.dataCount, text.c_str());
        gs.dataCount += static_cast<int>(text.size()) + 1;
    }

    // Packs name and text pairs into a zone as raw files and loads it, so the rumble code finds
    // them under these names.
    void LoadZone(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The RawFile entries hold bare pointers into these strings, so they are kept in the
        // fixture and not in a local. The loop must walk files_, not the parameter.
        files_ = files;
        std::vector<RawFile> raws;
        for (const auto& [name, text] : files_)
            raws.push_back({name.c_str(), static_cast<int>(text.size()), text.c_str()});
        FFZone zone;
        // Addresses of raws are taken only once the vector is complete. Taking them while it still
        // grows would leave dangling pointers after a reallocation.
        for (RawFile& raw : raws)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "rumble");
        MarkConsole();
    }

    static std::string Info(const std::string& high, const std::string& low, const std::string& rest)
    {
        return "RUMBLE\\highRumbleFile\\" + high + "\\lowRumbleFile\\" + low + rest;
    }

    // Three rumbles: a one-second player rumble, a broadcast one of range 100 that fades, and one that does
    // not fade; the high graph climbs from 0 to 1, the low one stays at 0.5.
    void StandardRumbles()
    {
        // The number joined to the graph header is the knot count, and pairs of time and value
        // follow. "RUMBLEGRAPHFILE2 0 0 1 1" is two knots, from 0 at the start to 1 at the end.
        LoadZone({{"rumble/player_wii", Info("up", "flat", "\\duration\\1")},
                  {"rumble/boom_wii", Info("up", "flat",
                                           "\\duration\\1\\range\\100\\fadeWithDistance\\1"
                                           "\\broadcast\\1")},
                  {"rumble/hard_wii", Info("up", "flat", "\\duration\\1\\range\\100\\broadcast\\1")},
                  {"rumble/up", "RUMBLEGRAPHFILE2 0 0 1 1"},
                  {"rumble/flat", "RUMBLEGRAPHFILE2 0 0.5 1 0.5"}});
        SetConfigString(CS_RUMBLE_BASE + 1, "player_wii");
        SetConfigString(CS_RUMBLE_BASE + 2, "boom_wii");
        SetConfigString(CS_RUMBLE_BASE + 3, "hard_wii");
        const CaughtComError e = CatchComError([] { CG_RegisterRumbles(0); });
        // In a helper, ASSERT returns only from the helper. The failure is recorded, but the
        // calling test goes on.
        ASSERT_FALSE(e.raised) << e.message;
    }

    RumbleGlobals& Glob() { return rumbleGlobArray[0]; }
    // Counts slots in use. A slot is free exactly when its rumbleInfo is null.
    int Busy()
    {
        int n = 0;
        for (const ActiveRumble& r : Glob().activeRumbles)
            n += r.rumbleInfo != nullptr;
        return n;
    }

    CgArrays arrays_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    const dvar_s* savedRumble_ = nullptr;
    const dvar_s* savedBuddy_ = nullptr;
    // Backing store for the names and texts of the last LoadZone call, which replaces it as a
    // whole.
    std::vector<std::pair<std::string, std::string>> files_;
};

// ---- loading -----------------------------------------------------------------------------------------

TEST_F(CgRumbleTest, RegisteringLoadsTheWiiNamesAndSharesGraphsByName)
{
    StandardRumbles();
    // Set after the first registration, so only the second CG_RegisterRumbles call below meets
    // this name.
    SetConfigString(CS_RUMBLE_BASE + 4, "plain");
    const RumbleInfo& player = Glob().infos[1];
    EXPECT_EQ(player.rumbleNameIndex, 1);
    // The file gives the duration in seconds and the loaded value is in milliseconds, so 1 becomes
    // 1000.
    EXPECT_FLOAT_EQ(player.duration, 1000.0f);
    EXPECT_EQ(player.broadcast, 0);
    ASSERT_NE(player.highRumbleGraph, nullptr);
    EXPECT_STREQ(player.highRumbleGraph->graphName, "up");
    EXPECT_STREQ(player.lowRumbleGraph->graphName, "flat");
    EXPECT_EQ(player.highRumbleGraph->knotCount, 2);
    // The second and third definitions reuse the two graphs.
    EXPECT_EQ(Glob().infos[2].highRumbleGraph, player.highRumbleGraph);
    EXPECT_EQ(Glob().infos[3].lowRumbleGraph, player.lowRumbleGraph);
    // Three definitions name six graphs between them, yet only entries 0 and 1 are filled, since a
    // graph already loaded under a name is shared.
    EXPECT_EQ(Glob().graphs[2].knotCount, 0);
    EXPECT_EQ(Glob().infos[2].broadcast, 1);
    EXPECT_FLOAT_EQ(Glob().infos[2].range, 100.0f);
    // A name without "wii" is neither loaded nor an error, and plays nothing.
    EXPECT_FALSE(CatchComError([] { CG_RegisterRumbles(0); }).raised);
    EXPECT_EQ(Glob().infos[4].rumbleNameIndex, 0);
    CG_PlayRumbleOnClient(0, "plain");
    EXPECT_EQ(Busy(), 0);
}

TEST_F(CgRumbleTest, BadFilesEndTheMapWithTheirNames)
{
    // One definition and the graph it uses for both motors, with the error that loading them must
    // raise.
    struct Case
    {
        const char* info;
        const char* graph;
        // The whole message, with the \x15 byte in front. It contains the case's position in the
        // list (g0, g1, a2), so moving a case means renumbering its text. The first graph
        // announces three knots but gives two, the second gives sixteen, and the third is sound,
        // so only its definition can fail.
        const char* error;
    };
    // 64 characters, one more than the 63 that the length check at the end allows.
    const std::string longName(64, 'g');
    // Each case names files of its own: the zones of earlier cases stay loaded.
    const std::vector<Case> cases = {
        {"\\duration\\1", "RUMBLEGRAPHFILE3 0 0 1 1",
         "\x15\"rumble/g0\" Error in parsing a rumble graph file"},
        {"\\duration\\1",
         "RUMBLEGRAPHFILE16 0 0 0.1 1 0.2 1 0.3 1 0.4 1 0.5 1 0.6 1 0.7 1 0.8 1 0.85 1 0.9 1 0.92 1 0.94 1 "
         "0.96 1 0.98 1 1 0",
         "\x15\"g1\" has too many graph knots"},
        {"\\duration\\1\\broadcast\\1", "RUMBLEGRAPHFILE2 0 0 1 1",
         "\x15Rumble info file [a2_wii] cannot have broadcast set to true and range set to 0\n"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        const std::string n = std::to_string(i);
        // Empties the graph table and the config strings, so index 1 is the only definition
        // registered and a failed case leaves nothing for the next.
        rumbleGlobArray[0] = {};
        client_->gameState = {};
        client_->gameState.dataCount = 1;
        LoadZone({{"rumble/a" + n + "_wii", Info("g" + n, "g" + n, c.info)}, {"rumble/g" + n, c.graph}});
        SetConfigString(CS_RUMBLE_BASE + 1, "a" + n + "_wii");
        const CaughtComError e = CatchComError([] { CG_RegisterRumbles(0); });
        EXPECT_TRUE(e.raised) << c.graph;
        EXPECT_EQ(e.code, ERR_DROP);
        EXPECT_EQ(e.message, c.error);
    }
    // Fifteen knots still load.
    rumbleGlobArray[0] = {};
    LoadZone({{"rumble/g15", "RUMBLEGRAPHFILE15 0 0 0.1 1 0.2 1 0.3 1 0.4 1 0.5 1 0.6 1 0.7 1 0.8 1 0.85 1 "
                             "0.9 1 0.92 1 0.94 1 0.96 1 1 0"},
              {"rumble/b_wii", Info("g15", "g15", "\\duration\\1")},
              {"rumble/long_wii", Info(longName, "g15", "\\duration\\1")}});
    // From here CG_LoadRumble is called directly with a local RumbleInfo, without config strings.
    // The graphs still go into the shared table, and info only points at them.
    RumbleInfo info = {};
    EXPECT_FALSE(CatchComError([&] { CG_LoadRumble(Glob().graphs, &info, "b_wii", 1); }).raised);
    EXPECT_EQ(info.highRumbleGraph->knotCount, 15);
    // A graph name longer than the name buffers is refused, never cut to another file's name.
    const CaughtComError e = CatchComError([&] { CG_LoadRumble(Glob().graphs, &info, "long_wii", 2); });
    EXPECT_TRUE(e.raised);
    // No file of this name is in the zone. The message therefore shows that the name is turned
    // down for its length and not because the file cannot be found.
    EXPECT_EQ(e.message, "\x15Rumble graph file name [" + longName + "] is longer than 63 characters\n");
}

TEST_F(CgRumbleTest, AFullGraphTableIsAnError)
{
    // One graph file more than the table holds: g0 to g63 fill it and g64 is left over.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < RUMBLE_MAX_GRAPHS + 1; ++i)
        files.push_back({"rumble/g" + std::to_string(i), "RUMBLEGRAPHFILE2 0 0 1 1"});
    // Each definition brings two new graphs: r0 takes g0 and g1, r31 takes g62 and g63. Half as
    // many definitions as entries therefore fill the table exactly.
    for (int i = 0; i < RUMBLE_MAX_GRAPHS / 2; ++i)
        files.push_back(
            {"rumble/r" + std::to_string(i) + "_wii",
             Info("g" + std::to_string(2 * i), "g" + std::to_string(2 * i + 1), "\\duration\\1")});
    // g0 is already in the table and would be shared, so g64 alone needs a new entry. The literal
    // must follow RUMBLE_MAX_GRAPHS if that changes.
    files.push_back({"rumble/last_wii", Info("g64", "g0", "\\duration\\1")});
    LoadZone(files);
    // Overwriting the same info on each pass is fine here, because the graph entries stay taken
    // whether or not a definition still points at them.
    RumbleInfo info = {};
    for (int i = 0; i < RUMBLE_MAX_GRAPHS / 2; ++i)
    {
        const std::string name = "r" + std::to_string(i) + "_wii";
        ASSERT_FALSE(CatchComError([&] { CG_LoadRumble(Glob().graphs, &info, name.c_str(), 1); }).raised);
    }
    const CaughtComError e = CatchComError([&] { CG_LoadRumble(Glob().graphs, &info, "last_wii", 1); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.message, "\x15No more room to allocate anymore rumble graphs");
}

// Reads one raw file of the sample disc as a whole. A file that cannot be opened gives an empty
// string and no error at this point.
std::string SampleRaw(const char* name)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/raw/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CgRumbleTest, TheSampleDiscsRumblesLoadAndPlay)
{
    LoadZone({{"rumble/sample_explosion_wii", SampleRaw("sample_explosion_wii.rmb")},
              {"rumble/sample_shot_wii", SampleRaw("sample_shot_wii.rmb")},
              {"rumble/sample_heavy_high", SampleRaw("sample_heavy_high.rgr")},
              {"rumble/sample_heavy_low", SampleRaw("sample_heavy_low.rgr")}});
    SetConfigString(CS_RUMBLE_BASE + 1, "sample_explosion_wii");
    SetConfigString(CS_RUMBLE_BASE + 2, "sample_shot_wii");
    const CaughtComError e = CatchComError([] { CG_RegisterRumbles(0); });
    ASSERT_FALSE(e.raised) << e.message;
    EXPECT_FLOAT_EQ(Glob().infos[1].duration, 600.0f);
    EXPECT_EQ(Glob().infos[1].highRumbleGraph->knotCount, 4);
    EXPECT_EQ(Glob().infos[2].lowRumbleGraph, Glob().infos[1].lowRumbleGraph);
    // The explosion 300 away at its start is felt at half strength.
    const float zero[3] = {0, 0, 0};
    CG_SetRumbleReceiver(0, 0, zero);
    const float pos[3] = {300, 0, 0};
    CG_PlayRumbleOnPosition(0, "sample_explosion_wii", pos);
    // Checked without a CG_UpdateRumble call: starting a rumble already brings the pads up to
    // date.
    EXPECT_FLOAT_EQ(s_gamePads[0].highRumble, 0.5f);
    // The explosion's low graph starts at 0.6, and the same halving makes it 0.3.
    EXPECT_FLOAT_EQ(s_gamePads[0].lowRumble, 0.3f);
    CG_PlayRumbleOnClient(0, "sample_shot_wii");
    // The shot is played on the client itself, so distance does not weaken it. Its full value wins
    // over the explosion's 0.5.
    EXPECT_FLOAT_EQ(s_gamePads[0].highRumble, 1.0f);
}

// ---- playing -----------------------------------------------------------------------------------------

TEST_F(CgRumbleTest, ARumblePlayedTwiceInAFrameStartsOnce)
{
    StandardRumbles();
    CG_PlayRumbleOnEntity(0, "player_wii", 0);
    CG_PlayRumbleOnEntity(0, "player_wii", 0);
    EXPECT_EQ(Busy(), 1);
    // A loop of the same rumble, or the next frame, is another rumble.
    CG_PlayRumbleLoopOnEntity(0, "player_wii", 0);
    // Only 16 of the 1000 milliseconds pass, so the first two rumbles are still running and the
    // third start adds to them.
    cg().time += 16;
    CG_PlayRumbleOnEntity(0, "player_wii", 0);
    EXPECT_EQ(Busy(), 3);
}

TEST_F(CgRumbleTest, WrongSourcesAndUnregisteredNamesStartNothing)
{
    StandardRumbles();
    // Entity 5 is in the snapshot but is no player, while entity 7 is left out of the snapshot
    // altogether.
    Ent(5).nextValid = 1;
    Ent(5).nextState.eType = ET_GENERAL;
    const float pos[3] = {1, 2, 3};
    CG_PlayRumbleOnEntity(0, "player_wii", 5);     // not a player
    CG_PlayRumbleOnEntity(0, "player_wii", 7);     // not in the snapshot
    CG_PlayRumbleOnPosition(0, "player_wii", pos); // not broadcast
    // No config string holds this name, so the call is ignored without an error. The later
    // "late_wii" differs in that its name does have a config string.
    CG_PlayRumbleOnClient(0, "unknown_wii");
    EXPECT_EQ(Busy(), 0);
    const std::string text = ConsoleText();
    EXPECT_NE(
        text.find("Non-player entity #5 of type 0 at (0, 0, 0) is trying to play non-broadcasting rumble "
                  "\"player_wii\" on themselves."),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Rumble \"player_wii\" is being played on position (1, 2, 3), but is not a broadcast "
                        "type."),
              std::string::npos);
    // A registered name whose definition never loaded is an error.
    SetConfigString(CS_RUMBLE_BASE + 4, "late_wii");
    // The name is found at index 4 while infos[4] is still empty. Unlike "plain" in the loading
    // test, it contains "wii", so the missing definition raises an error.
    const CaughtComError e = CatchComError([] { CG_PlayRumbleOnClient(0, "late_wii"); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.message,
              "\x15"
              "Could not play rumble 'late_wii' because it was not registered and loaded.  Make sure "
              "to \"precacheRumble\" before playing from script.");
    // Nothing while rumble is off.
    Dvar_SetBoolByName("wii_rumble", false);
    // This rumble is loaded and its source is valid, so only the dvar keeps it from starting.
    CG_PlayRumbleOnClient(0, "player_wii");
    EXPECT_EQ(Busy(), 0);
}

TEST_F(CgRumbleTest, ThirtyTwoBusyLoopsGiveUpSlotZeroWithAWarning)
{
    StandardRumbles();
    for (int i = 0; i < RUMBLE_MAX_ACTIVE; ++i)
    {
        // Entity 10 + i ends up in slot i. The sources must differ, because the same loop started
        // twice on one entity within a frame would take a single slot.
        Player(10 + i);
        CG_PlayRumbleLoopOnEntity(0, "boom_wii", 10 + i);
    }
    ASSERT_EQ(Busy(), 32);
    MarkConsole();
    // Entity 60 was never made a player or put in the snapshot. A broadcast rumble does not need
    // that.
    CG_PlayRumbleOnEntity(0, "boom_wii", 60);
    EXPECT_NE(ConsoleText().find("FindClosestToDyingActiveRumble(): Couldn't find a suitable rumble to stop, "
                                 "defaulting to index zero."),
              std::string::npos);
    // With loops in all 32 slots there is no one-shot rumble to give up, so slot 0 is replaced and
    // becomes the only one-shot.
    EXPECT_EQ(Glob().activeRumbles[0].source.entityNum, 60);
    EXPECT_FALSE(Glob().activeRumbles[0].loop);
    // A one-shot rumble further along is taken before a newer one; loops are kept.
    cg().time += 100;
    CG_PlayRumbleLoopOnEntity(0, "boom_wii", 10); // restart slot 1's source at a later time
    // Turns slot 5 into the only one-shot rumble by hand. The time is now 1100, so it started at
    // 500 and has used 600 of its 1000 milliseconds.
    Glob().activeRumbles[5].loop = false;
    Glob().activeRumbles[5].startTime = cg().time - 600;
    CG_PlayRumbleOnEntity(0, "boom_wii", 61);
    EXPECT_EQ(Glob().activeRumbles[5].source.entityNum, 61);
}

TEST_F(CgRumbleTest, TheStrongestValuePerMotorReachesThePadsAndTheRemote)
{
    StandardRumbles();
    // The receiver sits at the origin; the fading broadcast 50 away is at half strength.
    const float zero[3] = {0, 0, 0};
    CG_SetRumbleReceiver(0, 0, zero);
    const float near[3] = {50, 0, 0};
    CG_PlayRumbleOnPosition(0, "boom_wii", near);
    // Half of the one-second rumble has passed, so the rising high graph stands at 0.5. The
    // distance factor is 1 - 50/100 = 0.5.
    cg().time += 500;
    CG_UpdateRumble(0);
    EXPECT_FLOAT_EQ(s_gamePads[0].highRumble, 0.25f); // 0.5 of the way up, halved
    EXPECT_FLOAT_EQ(s_gamePads[0].lowRumble, 0.25f);
    EXPECT_FLOAT_EQ(s_gamePads[1].highRumble, -1.0f); // no buddy rumble
    // The player's own rumble is stronger.
    CG_PlayRumbleOnClient(0, "player_wii");
    cg().time += 250;
    CG_UpdateRumble(0);
    EXPECT_FLOAT_EQ(s_gamePads[0].highRumble, 0.375f); // the broadcast at 0.75, halved
    // The motors are judged separately. At 1750 the player's rumble is 250 milliseconds old and
    // gives 0.25 high and 0.5 low, while the broadcast gives 0.375 and 0.25. High therefore comes
    // from the broadcast and low from the player.
    EXPECT_FLOAT_EQ(s_gamePads[0].lowRumble, 0.5f);
    // The pad layer turns the two strengths into the single on or off state of the remote's motor.
    GPad_UpdateRumbles(0);
    EXPECT_EQ(WPADHostMotorState(0), static_cast<uint32_t>(WPAD_MOTOR_RUMBLE));
    // Once both end, the motors stop.
    cg().time += 1000;
    // The time is now 2750. The broadcast, started at 1000, ended at 2000, and the player's
    // rumble, started at 1500, ended at 2500.
    CG_UpdateRumble(0);
    EXPECT_EQ(Busy(), 0);
    EXPECT_EQ(s_gamePads[0].highRumble, 0.0f);
    GPad_UpdateRumbles(0);
    EXPECT_EQ(WPADHostMotorState(0), static_cast<uint32_t>(WPAD_MOTOR_STOP));
}

TEST_F(CgRumbleTest, ABroadcastAtItsRangeIsFeltOnlyWithoutFading)
{
    StandardRumbles();
    const float zero[3] = {0, 0, 0};
    CG_SetRumbleReceiver(0, 0, zero);
    const float atRange[3] = {0, 100, 0};
    for (const char* name : {"hard_wii", "boom_wii"})
    {
        // Each pass advances only 500 milliseconds, so without this the first rumble would still
        // be running and would hide the result of the second.
        CG_StopAllRumbles(0);
        CG_PlayRumbleOnPosition(0, name, atRange);
        cg().time += 500;
        CG_UpdateRumble(0);
        // The range itself still counts as inside, so the rumble without fading gives its full
        // 0.5. The fading one is scaled by 1 - 100/100 = 0. The low graph is flat, so the elapsed
        // time plays no part.
        EXPECT_FLOAT_EQ(s_gamePads[0].lowRumble, std::string(name) == "hard_wii" ? 0.5f : 0.0f) << name;
    }
    // One step beyond the range is not felt at all.
    CG_StopAllRumbles(0);
    const float beyond[3] = {0, 100.5f, 0};
    CG_PlayRumbleOnPosition(0, "hard_wii", beyond);
    CG_UpdateRumble(0);
    EXPECT_EQ(s_gamePads[0].lowRumble, 0.0f);
}

TEST_F(CgRumbleTest, LoopsRestartUntilTheirEntityDropsTheLoopMark)
{
    StandardRumbles();
    Ent(0).clientRumbleLoop = 1;
    CG_PlayRumbleLoopOnEntity(0, "player_wii", 0);
    cg().time += 1000;
    CG_UpdateRumble(0);
    // The full duration has just passed, which would end a one-shot rumble. A loop keeps its slot
    // and takes the current time as its new start.
    EXPECT_EQ(Glob().activeRumbles[0].startTime, cg().time);
    // The local player's mark comes from the snapshot's player state.
    Ent(0).clientRumbleLoop = 0;
    // The entity's own mark is cleared, so this bit in the player state is all that keeps the loop
    // alive.
    cg().nextSnap->ps.eFlags = 0x1000;
    cg().time += 16;
    CG_UpdateRumble(0);
    EXPECT_EQ(Busy(), 1);
    cg().nextSnap->ps.eFlags = 0;
    CG_UpdateRumble(0);
    // With neither mark set the loop ends at once, although its second run is only 16 milliseconds
    // old.
    EXPECT_EQ(Busy(), 0);
}

TEST_F(CgRumbleTest, SpectatingClearsEverySlotEvenBehindAFreeOne)
{
    StandardRumbles();
    Player(3);
    CG_PlayRumbleOnEntity(0, "player_wii", 0);
    CG_PlayRumbleOnEntity(0, "boom_wii", 3);
    CG_PlayRumbleOnEntity(0, "hard_wii", 3);
    // Frees the middle one of three slots. The two assertions below make sure that a used slot
    // really lies behind a free one.
    CG_StopRumble(0, 3, "boom_wii");
    ASSERT_EQ(Glob().activeRumbles[1].rumbleInfo, nullptr);
    ASSERT_NE(Glob().activeRumbles[2].rumbleInfo, nullptr);
    cg().nextSnap->ps.pm_type = 4;
    CG_UpdateRumble(0);
    // A clearing pass that stopped at the first free slot would end at slot 1 and leave slot 2
    // busy.
    EXPECT_EQ(Busy(), 0);
    EXPECT_EQ(s_gamePads[0].lowRumble, 0.0f);
}

TEST_F(CgRumbleTest, ASavedRumbleOfADefinitionNeverLoadedIsNotFelt)
{
    StandardRumbles();
    // As a save of another map leaves it: a slot naming a definition without graphs.
    ActiveRumble& r = Glob().activeRumbles[0];
    // Duration, broadcast and range are filled in so that nothing but the null graph pointers can
    // keep this rumble from being felt. Its position and the receiver are both at the origin, well
    // within range.
    Glob().infos[20].duration = 1000.0f;
    Glob().infos[20].broadcast = 1;
    Glob().infos[20].range = 100.0f;
    r = {&Glob().infos[20], cg().time, false, RUMBLESOURCE_POS, false, {}};
    // Starts from a value other than zero, so the check proves that the update wrote the pad.
    s_gamePads[0].lowRumble = 0.5f;
    CG_UpdateRumble(0);
    EXPECT_EQ(s_gamePads[0].lowRumble, 0.0f);
}

// ---- save record -------------------------------------------------------------------------------------

class CgRumbleSaveTest : public DvarTest
{
  protected:
    // The save buffer needs the memory below it, so physical memory and the hunk are reset and set
    // up first. TearDown frees the buffer before it resets physical memory.
    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
        rumbleGlobArray[0] = {};
    }
    void TearDown() override
    {
        rumbleGlobArray[0] = {};
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        DvarTest::TearDown();
    }
    // Archives the active rumbles, closes the segment, then reopens the same buffer for reading
    // and returns the raw bytes. The caller must know the size of the record.
    std::vector<uint8_t> Save(int size)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        CG_ArchiveActiveRumbles(0, &file_);
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        MemFile_ReadData(&file_, size, out.data());
        return out;
    }
    // The way back: puts the given bytes in the buffer and lets the archive function read them.
    // CG_ArchiveActiveRumbles serves both directions and follows the mode the file was opened in.
    void Load(const std::vector<uint8_t>& bytes)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        MemFile_WriteData(&file_, static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        CG_ArchiveActiveRumbles(0, &file_);
    }
    MemoryFile file_ = {};
};

TEST_F(CgRumbleSaveTest, TheRecordHasItsGoldenBytesAndRoundTrips)
{
    RumbleGlobals& g = rumbleGlobArray[0];
    // Loading gives an empty slot a start time of -1. Setting it beforehand lets the loop at the
    // end compare all slots, used or not.
    for (ActiveRumble& r : g.activeRumbles)
        r.startTime = -1;
    // Each byte of the start time is different, so the expected bytes also pin down the byte
    // order, highest byte first.
    g.activeRumbles[0] = {&g.infos[3], 0x01020304, true, RUMBLESOURCE_ENTITY, false, {}};
    g.activeRumbles[0].source.entityNum = 0x0A0B;
    g.activeRumbles[2] = {&g.infos[31], 500, false, RUMBLESOURCE_POS, true, {}};
    g.activeRumbles[2].source.pos[0] = 1.0f;
    g.activeRumbles[2].source.pos[1] = -2.0f;
    g.activeRumbles[2].source.pos[2] = 0.5f;
    g.receiverPos[1] = 2.0f;
    g.receiverEntNum = 7;
    // Two used slots of 27 bytes, 30 empty ones of a single byte and a 16-byte tail make 100. A
    // used slot is a flag (1), info index (4), start time (4), loop (1), buddy (1), source type
    // (4) and source (12).
    const int size = 2 * 27 + 30 + 16;
    const std::vector<uint8_t> bytes = Save(size);
    const std::vector<uint8_t> slot0 = {1, 0, 0, 0,    3,    1, 2, 3, 4, 1, 0, 0, 0, 0,
                                        1, 0, 0, 0x0A, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 27), slot0);
    EXPECT_EQ(bytes[27], 0); // slot 1 is empty
    const std::vector<uint8_t> slot2 = {1, 0,    0,    0, 31, 0,    0, 1, 0xF4, 0,    1, 0, 0, 0,
                                        2, 0x3F, 0x80, 0, 0,  0xC0, 0, 0, 0,    0x3F, 0, 0, 0};
    // Slot 0 covers bytes 0 to 26 and slot 1 is the single byte 27, so slot 2 starts at 28. Its
    // start time of 500 appears as 0x01F4.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 55), slot2);
    // Three floats of the receiver's position, with 2.0 as 0x40000000 in the middle, then the
    // receiver's entity number.
    const std::vector<uint8_t> tail = {0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 16, bytes.end()), tail);

    // The copied rumbleInfo pointers lead into the global's infos array. Its addresses do not
    // change when g is cleared, so they can still be compared after loading.
    const RumbleGlobals before = g;
    g = {};
    g.activeRumbles[1].rumbleInfo = &g.infos[1]; // a slot the save holds empty is cleared
    Load(bytes);
    for (int i = 0; i < RUMBLE_MAX_ACTIVE; ++i)
    {
        EXPECT_EQ(g.activeRumbles[i].rumbleInfo, before.activeRumbles[i].rumbleInfo) << i;
        EXPECT_EQ(g.activeRumbles[i].startTime, before.activeRumbles[i].startTime) << i;
    }
    EXPECT_TRUE(g.activeRumbles[0].loop);
    EXPECT_EQ(g.activeRumbles[0].source.entityNum, 0x0A0B);
    EXPECT_TRUE(g.activeRumbles[2].buddy);
    EXPECT_EQ(g.activeRumbles[2].source.pos[1], -2.0f);
    EXPECT_EQ(g.receiverEntNum, 7);
    EXPECT_EQ(g.receiverPos[1], 2.0f);
}

TEST_F(CgRumbleSaveTest, AnInfoIndexOutsideTheTableIsABadSave)
{
    // A complete record with every slot empty: 32 zero flags and the 16-byte tail.
    std::vector<uint8_t> bytes(32 + 16, 0);
    const std::vector<uint8_t> slot = {1, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                       1, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0};
    // Replaces the one-byte empty slot 0 with a used one, which makes 48 - 1 + 27 = 74 bytes. Only
    // its info index is wrong: 32, where 31 is the last entry.
    bytes.erase(bytes.begin());
    bytes.insert(bytes.begin(), slot.begin(), slot.end());
    const CaughtComError e = CatchComError([&] { Load(bytes); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.message, "\x15"
                         "Bad rumble save data\n");
    // The slot must not be left pointing past the table once the error has been raised.
    EXPECT_EQ(rumbleGlobArray[0].activeRumbles[0].rumbleInfo, nullptr);
}

} // namespace
