// The client's services to the client game: stored user commands and snapshots by number, the values of
// the next user command, and the clock with its first setting and its corrections.
#include "cl_parse_fixture.h"

#include "hud/cg_screen_effects.h"
#include "support/cg_arrays.h"
#include "support/sound_defaults.h"

#include <climits>

// Adds the client game's own state to the message fixture, so a test can feed in snapshots and
// then read what CL_SetCGameTime did to both the client and cgArray.
class ClientCGameTest : public ClientMessageTest
{
  protected:
    void SetUp() override
    {
        ClientMessageTest::SetUp();
        // The first snapshot starts the client game, which registers its sounds: names no zone holds
        // fall back on the sound default.
        SoundDefaults_Load();
        cgArray = arrays_.cg.get();
    }
    // Undoes SetUp in reverse order. The pointer is cleared first because arrays_ is destroyed
    // with the fixture.
    void TearDown() override
    {
        cgArray = nullptr;
        SoundDefaults_Unload();
        ClientMessageTest::TearDown();
    }
    // CL_SetCGameTime takes the client from this state to CA_ACTIVE when the first usable snapshot
    // arrives.
    void Primed() { clientUIActives[0].connectionState = CA_PRIMED; }

    // Owns the memory that cgArray points to during a test.
    CgArrays arrays_;
};

TEST_F(ClientCGameTest, UserCommandsByNumber)
{
    cl->cmdNumber = 300;
    // Commands sit in a ring of 128. Number 300 falls in slot 44 and number 173, the oldest one
    // still held, in slot 45.
    cl->cmds[300 & 127].serverTime = 3000;
    cl->cmds[173 & 127].serverTime = 1730;
    usercmd_s cmd{};
    ASSERT_TRUE(CL_GetUserCmd(0, 300, &cmd));
    EXPECT_EQ(cmd.serverTime, 3000);
    ASSERT_TRUE(CL_GetUserCmd(0, 300 - 127, &cmd));
    EXPECT_EQ(cmd.serverTime, 1730);
    // A null target is allowed and just asks whether the command is still held.
    EXPECT_TRUE(CL_GetUserCmd(0, 300 - 127, nullptr));
    // Number 172 would share slot 44 with 300, which has replaced it, so the call fails. A number
    // beyond the newest one is an error instead.
    EXPECT_FALSE(CL_GetUserCmd(0, 300 - 128, &cmd));
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "CL_GetUserCmd: 301 >= 300", CL_GetUserCmd(0, 301, &cmd));
}

TEST_F(ClientCGameTest, SnapshotsByNumberWithinTheRing)
{
    ServerFrame(9, 0, 0);
    for (int m = 6; m <= 9; ++m)
    {
        // The ring has four slots, so messages 6 to 9 fill slots 2, 3, 0 and 1.
        clSnapshot_t& s = cl->snapshots[m & 3];
        s = {};
        s.valid = 1;
        s.messageNum = m;
        s.serverTime = 100 * m;
        s.snapFlags = m;
        s.serverCommandNum = m + 1;
        s.store = {0, 0, 0, 0};
    }
    cl->snap = cl->snapshots[9 & 3];
    snapshot_s snap{};
    ASSERT_TRUE(CL_GetSnapshot(0, 6, &snap));
    EXPECT_EQ(snap.serverTime, 600);
    EXPECT_EQ(snap.snapFlags, 6);
    EXPECT_EQ(snap.serverCommandSequence, 7);
    // Being recent enough is not sufficient: a snapshot marked invalid is refused although its
    // number is still in the ring.
    cl->snapshots[6 & 3].valid = 0;
    EXPECT_FALSE(CL_GetSnapshot(0, 6, &snap));
    // Message 5 would be in slot 1, which now holds message 9.
    EXPECT_FALSE(CL_GetSnapshot(0, 5, &snap));
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "CL_GetSnapshot: snapshotNumber > cl->snapshot.messageNum",
                     CL_GetSnapshot(0, 10, &snap));
    int number = 0, time = 0;
    CL_GetCurrentSnapshotNumber(0, &number, &time);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(time, 900);
}

TEST_F(ClientCGameTest, TheClockStartsOnTheFirstSnapshotTheServerMarksActive)
{
    Primed();
    clientUIActives[0].active = true;
    // A leftover value that the start of the clock has to clear to 0.
    cgArray->lastActionSlotTime = 77;
    cls.realtime = 700;
    // Flag 0x2 marks the server as not active yet, so this snapshot must leave the client in
    // CA_PRIMED and the clock unset.
    ASSERT_FALSE(SendSnapshot(1, 5000, 0, 0x2));
    CL_SetCGameTime(0);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_PRIMED);
    ASSERT_FALSE(SendSnapshot(2, 5050, 0, 0));
    CL_SetCGameTime(0);
    EXPECT_EQ(clientUIActives[0].connectionState, CA_ACTIVE);
    // The delta is what has to be added to real time to get server time: 700 + 4350 = 5050.
    EXPECT_EQ(cl->serverTimeDelta, 5050 - 700);
    EXPECT_EQ(cl->serverTime, 5050);
    EXPECT_EQ(cl->oldFrameServerTime, 5050);
    // The client game's clock starts there too.
    EXPECT_EQ(cgArray->time, 5050);
    EXPECT_EQ(cgArray->landTime, 5050);
    EXPECT_EQ(cgArray->lastActionSlotTime, 0);
    EXPECT_EQ(cgArray->wiiActionSlotTime, -2);
}

TEST_F(ClientCGameTest, TheFirstSnapshotStartsTheClientGamesClockAndFadeIn)
{
    CgArrays arrays;
    cgArray = arrays.cg.get();
    // Stale values from an earlier level; each must be replaced when the clock starts.
    cgArray->time = 123;
    cgArray->lastActionSlotTime = 99;
    cgArray->wiiActionSlotTime = 40;
    clientUIActives[0].active = true;
    Primed();
    ASSERT_FALSE(SendSnapshot(2, 5050, 0, 0));
    CL_SetCGameTime(0);
    EXPECT_EQ(cgArray->time, 5050);
    EXPECT_EQ(cgArray->landTime, 5050);
    EXPECT_EQ(cgArray->lastActionSlotTime, 0);
    EXPECT_EQ(cgArray->wiiActionSlotTime, -2); // no remote slot press carried into the level
    // The fade-in holds black for 500 ms of the new clock, then fades over 750.
    EXPECT_EQ(s_screenFade[0].startTime, 5550);
    // The hold and the fade together: 500 + 750. The start time above is 5050 + 500.
    EXPECT_EQ(s_screenFade[0].duration, 1250);
    EXPECT_FLOAT_EQ(s_screenFade[0].alpha, 0.0f);
    clientUIActives[0].active = false;
    // The arrays are local to this test, so the pointer is dropped before they are destroyed.
    cgArray = nullptr;
}

TEST_F(ClientCGameTest, TimeDeltaCorrections)
{
    const int realtime = 10000, serverTime = 20000;
    const struct
    {
        // Time between the last two snapshots. The ideal delta lies one interval and 5 ms behind
        // the newest snapshot: 20000 - 10000 - 50 - 5 = 9945.
        int interval;
        int offset; // serverTimeDelta - idealDelta
        float timescale;
        bool extrapolated;
        int expectedOffset; // from the ideal delta; INT32_MIN: reset
    } cases[] = {
        {50, 1001, 1.0f, false, INT32_MIN}, // reset
        {50, 1000, 1.0f, false, 500},       // fast: halves
        {50, 101, 1.0f, false, 50},
        {50, 100, 1.0f, false, 99}, // slow drift
        {50, -100, 1.0f, false, -99},
        {50, 100, 0.5f, false, 100},         // no drift off time scale 1
        {50, -40, 1.0f, false, -39},         // behind by less than an interval: clamped, nudged by 1
        {50, 0, 1.0f, true, -2},             // extrapolated: back by 2
        {50, -1200, 1.0f, false, INT32_MIN}, // behind by more than a second after the interval
    };
    // The size is judged after allowing for the interval when the client is behind: -1200 + 50 is
    // still beyond -1000 and resets, -100 + 50 drifts by 1, and -40 + 50 is no longer behind, so
    // it counts as 0.
    for (const auto& c : cases)
    {
        cls.realtime = realtime;
        cl->snap.serverTime = serverTime;
        cl->oldSnapServerTime = serverTime - c.interval;
        const int ideal = serverTime - realtime - c.interval - 5;
        cl->serverTimeDelta = ideal + c.offset;
        cl->extrapolatedSnapshot = c.extrapolated;
        // Marks a snapshot as newly arrived; the adjustment uses the mark up, which is checked
        // after the call.
        cl->newSnapshots = 1;
        com_timescaleValue = c.timescale;
        CL_AdjustTimeDelta(0);
        EXPECT_EQ(cl->newSnapshots, 0);
        if (c.expectedOffset == INT32_MIN)
        {
            // A reset goes to 9995, without the interval taken off, and not to the ideal delta.
            EXPECT_EQ(cl->serverTimeDelta, serverTime - realtime - 5);
            EXPECT_EQ(cl->serverTime, serverTime);
        }
        else
        {
            EXPECT_EQ(cl->serverTimeDelta - ideal, c.expectedOffset) << c.offset;
        }
    }
}

TEST_F(ClientCGameTest, ServerTimeNeverRunsBackwards)
{
    Primed();
    cls.realtime = 1000;
    ASSERT_FALSE(SendSnapshot(1, 5000, 0));
    CL_SetCGameTime(0);
    ASSERT_EQ(cl->serverTime, 5000);
    // The delta falls from 4000 to 3700. At real time 1100 that makes 4800, which must be held at
    // 5000; at 1350 it makes 5050, and the clock moves on.
    cl->serverTimeDelta -= 300;
    cls.realtime += 100;
    CL_SetCGameTime(0);
    EXPECT_EQ(cl->serverTime, 5000);
    cls.realtime += 250;
    CL_SetCGameTime(0);
    EXPECT_EQ(cl->serverTime, 5050);
}

TEST_F(ClientCGameTest, ValuesForTheNextCommand)
{
    CL_SetExtraButtons(0, 0x4);
    CL_SetExtraButtons(0, 0x10);
    // Buttons accumulate between commands: 0x4 and 0x10 give 0x14.
    EXPECT_EQ(cl->cgameExtraButtons, 0x14);
    cl->serverTime = 777;
    const float origin[3] = {1, 2, 3}, velocity[3] = {4, 5, 6};
    CL_SetUserCmdOrigin(0, origin, velocity, 9, 10);
    // The predicted origin is stamped with the server time at the moment of the call.
    EXPECT_EQ(cl->cgamePredictedDataServerTime, 777);
    EXPECT_EQ(cl->cgameVelocity[2], 6.0f);
    CL_SetUserCmdWeapons(0, 3, 4);
    CL_CapTurnRate(0, 90.0f, 180.0f);
    EXPECT_EQ(cl->cgameUserCmdWeapon, 3);
    EXPECT_EQ(cl->cgameUserCmdOffHandIndex, 4);
    EXPECT_EQ(cl->cgameMaxYawSpeed, 180.0f);
}

TEST_F(ClientCGameTest, ViewportDefaultsAreResetAndCutDownForSplitScreen)
{
    const dvar_s* glow = Dvar_RegisterBool("r_glow_allowed", true, 0, "glow");
    const dvar_s* models = Dvar_RegisterInt("r_modelLimit", 512, 0, 1024, 0, "models");
    const dvar_s* brushes = Dvar_RegisterInt("r_brushLimit", 512, 0, 1024, 0, "brushes");
    const dvar_s* lod = Dvar_RegisterFloat("r_lodScaleRigid", 1.0f, 0.0f, 4.0f, 0, "lod");
    const dvar_s* split = Dvar_RegisterBool("splitscreen", false, 0, "split");
    // Both values are moved off their defaults first, so that the reset can be seen.
    Dvar_SetInt(models, 100);
    Dvar_SetBool(glow, false);
    CL_SetupViewportDefaults(0);
    EXPECT_EQ(models->current.integer, 512);
    EXPECT_TRUE(glow->current.enabled);
    // 0.65 x 512 is 332.79998 in single precision, cut to 332.
    Dvar_SetBool(split, true);
    CL_SetupViewportDefaults(0);
    EXPECT_EQ(models->current.integer, 332);
    EXPECT_EQ(brushes->current.integer, 332);
    EXPECT_FALSE(glow->current.enabled);
    // Split screen doubles the default of 1, in contrast to the limits, which it cuts.
    EXPECT_FLOAT_EQ(lod->current.value, 2.0f);
    // Only local client 0 has views to set up.
    Dvar_SetInt(models, 7);
    CL_SetupViewportDefaults(1);
    EXPECT_EQ(models->current.integer, 7);
}
