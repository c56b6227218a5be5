// Clients that do not play, on a floor with the server's one client slot in the game: following cycles
// and stops, the free camera behind a followed view, the followed state the server asks for, the
// spectator's and the intermission's think and end of frame, and the inactivity warning and drop.
#include "tests/game/g_spawn_fixture.h"
#include "tests/server/sv_fixture.h"

#include "bgame/bg_public.h"
#include "bgame/bgame.h"
#include "game/g_dvars.h"
#include "game/g_follow.h"
#include "game/g_server.h"
#include "game/g_observer.h"
#include "ai/sentient_local.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace
{
// Slot 0 is both the spectator and the only client there is to follow, so a follow reads and
// writes one and the same playerState_s. A test that prepares "the followed client" through
// client_->ps is therefore also preparing the spectator's own state.
class SpectatorTest : public SpawnTest
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below index g_entities and g_clients and
        // read ent_->client. TearDown undoes the steps in the opposite order.
        SpawnTest::SetUp();
        server_.SetUp();
        server_.Connect(0, CS_ACTIVE, NA_IP);
        // The server walks both arrays by base and stride. The client base is the address of the
        // first ps, not of the gclient_s, so a step of sizeof(gclient_s) lands on the next
        // client's ps.
        SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), &g_clients[0].ps, sizeof(gclient_s),
                          nullptr, 0);
        SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
        // InactivityTest points g_inactivity at a dvar of its own. The old pointer is kept here so
        // that TearDown can put it back for the tests that follow.
        savedInactivity_ = g_inactivity;
        // Several expectations are worked out from this value, among them the one second window of
        // the acknowledged times and the 100 ms move from 4900 to 5000.
        level.time = 5000;
        bgs = &level_bgs;
        ent_ = &g_entities[0];
        client_ = ent_->client;
        client_->sess.connected = CON_CONNECTED;
        client_->sess.sessionState = SESS_STATE_SPECTATOR;
        // In both fields -1 means no client and 0 is a real slot, so a zeroed client would count
        // as forced to follow slot 0.
        client_->sess.forceSpectatorClient = -1;
        client_->spectatorClient = -1;
    }

    void TearDown() override
    {
        bgs = nullptr;
        g_inactivity = savedInactivity_;
        server_.TearDown();
        SpawnTest::TearDown();
    }

    // The server's archive holds the client's state exactly while that state is its own playing one.
    void SetArchived(bool archived)
    {
        if (archived)
            client_->ps.otherFlags |= 0x4;
        else
            client_->ps.otherFlags &= ~0x4;
    }

    // A spectator that was following the one slot.
    void FollowSlot0()
    {
        // A follow needs both the slot number and flag 0x2. With the number alone StopFollowing
        // resets the two spectator fields and leaves the player state as it was.
        client_->spectatorClient = 0;
        client_->ps.otherFlags |= 0x2;
    }

    ServerRecords server_;
    gentity_s* ent_ = nullptr;
    gclient_s* client_ = nullptr;
    const dvar_s* savedInactivity_ = nullptr;
};

// ---- following -----------------------------------------------------------------------------------------

TEST_F(SpectatorTest, FollowCycleNeedsAnUnforcedSpectatorAndAnArchivedSlot)
{
    struct Case
    {
        const char* what;
        sessionState_t state;
        int forced;
        bool archived;
        int dir;
        int result;
        int spectatorClient;
    };
    // Each of the first three rows breaks one condition, and the call must then return 0 and leave
    // spectatorClient at -1. The last two meet them all: with a single slot, going forward and
    // going back both arrive at slot 0.
    const Case cases[] = {
        {"playing", SESS_STATE_PLAYING, -1, true, 1, 0, -1},
        {"forced", SESS_STATE_SPECTATOR, 0, true, 1, 0, -1},
        {"no archive", SESS_STATE_SPECTATOR, -1, false, 1, 0, -1},
        {"next", SESS_STATE_SPECTATOR, -1, true, 1, 1, 0},
        {"previous", SESS_STATE_SPECTATOR, -1, true, -1, 1, 0},
    };
    for (const Case& c : cases)
    {
        // All the inputs are set again for each row, since a successful cycle leaves
        // spectatorClient at 0 and would otherwise feed the next row.
        client_->sess.sessionState = c.state;
        client_->sess.forceSpectatorClient = c.forced;
        client_->spectatorClient = -1;
        SetArchived(c.archived);
        EXPECT_EQ(Cmd_FollowCycle_f(ent_, c.dir), c.result) << c.what;
        EXPECT_EQ(client_->spectatorClient, c.spectatorClient) << c.what;
        EXPECT_EQ(client_->sess.sessionState, c.state) << c.what;
        EXPECT_EQ(client_->sess.forceSpectatorClient, c.forced) << c.what;
    }
}

TEST_F(SpectatorTest, FollowCycleWithABadDirectionEndsTheLevel)
{
    const CaughtComError e = CatchComError([&] { Cmd_FollowCycle_f(ent_, 2); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    // The literal is split because a hex escape takes every hex digit that follows it: written in
    // one piece, the C of Cmd would become part of \x15.
    EXPECT_EQ(e.message, "\x15"
                         "Cmd_FollowCycle_f: bad dir 2");
}

TEST_F(SpectatorTest, StopFollowingAClientNotFollowingOnlyForgetsTheSpectatorFields)
{
    client_->sess.forceSpectatorClient = 0;
    client_->spectatorClient = 0;
    client_->ps.origin[0] = 12;
    client_->ps.eFlags = 0x300;
    // Flag 0x2 is not set here, so nothing was copied from a followed client. The whole state is
    // compared byte by byte, which also catches a change to a field this test does not name.
    const playerState_s before = client_->ps;
    StopFollowing(ent_);
    EXPECT_EQ(client_->sess.forceSpectatorClient, -1);
    EXPECT_EQ(client_->spectatorClient, -1);
    EXPECT_EQ(std::memcmp(&before, &client_->ps, sizeof(before)), 0);
}

TEST_F(SpectatorTest, StopFollowingPutsAFreeCameraBehindTheFollowedView)
{
    FollowSlot0();
    playerState_s& ps = client_->ps;
    // A slot number other than the spectator's own, as a followed state would carry. StopFollowing
    // has to bring it back to 0, or the client would go on being identified as slot 3.
    ps.clientNum = 3;
    ps.origin[0] = 100;
    ps.viewHeightCurrent = 60;
    ps.viewangles[1] = 90;
    // Not on a turret: the followed view's eye is the player's own (a turret's would be its tag).
    ps.eFlags = 0x40;
    // Only 0x1 may survive: the two bits of 0x10010 are cleared with the follow. eFlags 0x40, in
    // contrast, is kept.
    ps.pm_flags = 0x10010 | 0x1;
    ps.viewlocked = static_cast<ViewLockTypes>(1);
    ps.viewlocked_entNum = 5;
    ps.fWeaponPosFrac = 1;
    ps.shellshockIndex = 2;
    ps.shellshockTime = 3000;
    ps.shellshockDuration = 400;
    // Set to something other than 0 so that the level pitch expected below has to be written by
    // the call.
    ent_->r.currentAngles[0] = 30;
    StopFollowing(ent_);

    // 40 back along the view (facing +y) and 10 up from the eye at (100, 0, 60).
    EXPECT_NEAR(ps.origin[0], 100.0f, 1e-3f);
    // The full 40 shows that the camera is placed with the original pitch of 0, before the extra
    // 15 degrees are added. With the steered-down pitch it would be only 40 * cos 15, about 38.6,
    // behind the eye. The tolerance allows for float sine and cosine at 90 degrees.
    EXPECT_NEAR(ps.origin[1], -40.0f, 1e-3f);
    EXPECT_NEAR(ps.origin[2], 70.0f, 1e-3f);
    EXPECT_EQ(ent_->r.currentOrigin[1], ps.origin[1]);
    EXPECT_EQ(ps.clientNum, 0);
    EXPECT_EQ(ps.eFlags, 0x40);
    EXPECT_EQ(ps.pm_flags, 0x1);
    EXPECT_EQ(ps.otherFlags & 0x2, 0);
    EXPECT_EQ(ps.viewlocked, PLAYERVIEWLOCK_NONE);
    EXPECT_EQ(ps.viewlocked_entNum, ENTITYNUM_NONE);
    EXPECT_EQ(ps.fWeaponPosFrac, 0.0f);
    EXPECT_EQ(ps.viewangles[0], 15.0f) << "the free view looks 15 degrees further down";
    EXPECT_EQ(ent_->r.currentAngles[0], 0.0f) << "an unlinked spectator's entity stays level";
    EXPECT_EQ(ps.shellshockIndex, 0);
    EXPECT_EQ(ps.shellshockTime, 0);
    EXPECT_EQ(ps.shellshockDuration, 0);
    EXPECT_EQ(client_->spectatorClient, -1);
}

TEST_F(SpectatorTest, TheFreeCameraStopsShortOfTheFloor)
{
    FollowSlot0();
    playerState_s& ps = client_->ps;
    // The eye is at z 20. Going 40 back from a view straight up and adding 10 would give 20 - 40 +
    // 10 = -10, below the floor, so the move has to be clipped. A box reaching 8 down from its
    // centre rests with the centre near 8, hence the range of 7.5 to 8.5.
    ps.viewHeightCurrent = 20;
    ps.viewangles[0] = -90; // looking straight up: the camera would go 40 below the eye
    StopFollowing(ent_);
    // The camera's box (8 each way) comes to rest on the floor's top at z 0.
    EXPECT_GT(ps.origin[2], 7.5f);
    EXPECT_LT(ps.origin[2], 8.5f);
}

TEST_F(SpectatorTest, TheFollowedStateIsCopiedWithItsLeadingHudElementsCleared)
{
    playerState_s out;
    // Filled with a nonzero pattern so that a failed call passes only if it clears the whole
    // structure and not just some fields.
    std::memset(static_cast<void*>(&out), 0xAB, sizeof(out));
    EXPECT_FALSE(GetFollowPlayerState(0, &out));
    const playerState_s zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof(out)), 0) << "no state: cleared";

    playerState_s& ps = client_->ps;
    SetArchived(true);
    ps.origin[2] = 33;
    // Elements 0 and 1 form the leading run and are cleared whole. Element 2 has type 0 and ends
    // the run without being touched, so its x of 5 stays, and element 3 is kept although its type
    // is set.
    ps.hud[0].type = static_cast<he_type_t>(1);
    ps.hud[0].x = 1;
    ps.hud[1].type = static_cast<he_type_t>(2);
    ps.hud[2].x = 5; // type 0 ends the run
    ps.hud[3].type = static_cast<he_type_t>(1);
    ps.hud[3].x = 7;
    EXPECT_TRUE(GetFollowPlayerState(0, &out));
    EXPECT_EQ(out.origin[2], 33.0f);
    EXPECT_EQ(out.hud[0].type, 0);
    EXPECT_EQ(out.hud[0].x, 0.0f);
    EXPECT_EQ(out.hud[1].type, 0);
    EXPECT_EQ(out.hud[2].x, 5.0f);
    EXPECT_EQ(out.hud[3].type, 1);
    EXPECT_EQ(out.hud[3].x, 7.0f);
    EXPECT_EQ(ps.hud[0].type, 1) << "the client's own state keeps them";
}

// An acknowledged time below level.time is first raised to at least level.time - 1000 and then
// stored only if it is later than the stored one. For 3000 and 3500 that gives 4000, which is
// taken; for 4500 and 3000 it also gives 4000, which is not. A time at or past level.time skips
// the comparison, so the last row does move from 6000 down to 5100.
TEST_F(SpectatorTest, AcknowledgedServerTimesAreAtMostOneSecondOldAndNeverGoBack)
{
    struct Case
    {
        int stored;
        int acknowledged;
        int expected;
    };
    // level.time is 5000.
    const Case cases[] = {
        {3000, 3500, 4000},                     // older than a second: one second old
        {4500, 3000, 4500},                     // one second old is still older than the stored time
        {4800, 4700, 4800},                     // older than the stored time: ignored
        {4800, 4900, 4900}, {6000, 5100, 5100}, // at or past the level time: always taken
    };
    for (const Case& c : cases)
    {
        client_->lastServerTime = c.stored;
        G_SetLastServerTime(0, c.acknowledged);
        EXPECT_EQ(client_->lastServerTime, c.expected) << c.stored << " " << c.acknowledged;
    }
}

TEST_F(SpectatorTest, SpectatePermissionIsTheClearBitOfTheTeam)
{
    // A set bit refuses the team with that number. The bit TEAM_NUM_TEAMS belongs to no team: it
    // refuses free roaming, and the spectating tests below use it for that.
    client_->sess.noSpectate = (1 << TEAM_AXIS) | (1 << TEAM_NUM_TEAMS);
    EXPECT_EQ(G_ClientCanSpectateTeam(client_, TEAM_FREE), 1);
    EXPECT_EQ(G_ClientCanSpectateTeam(client_, TEAM_AXIS), 0);
    EXPECT_EQ(G_ClientCanSpectateTeam(client_, TEAM_ALLIES), 1);
    EXPECT_EQ(G_ClientCanSpectateTeam(client_, static_cast<team_t>(TEAM_NUM_TEAMS)), 0);
}

// ---- spectating ----------------------------------------------------------------------------------------

TEST_F(SpectatorTest, AFreeSpectatorFliesAndOneThatMayNotRoamStaysPut)
{
    for (const bool roam : {true, false})
    {
        client_->sess.noSpectate = roam ? 0 : 1 << TEAM_NUM_TEAMS;
        playerState_s& ps = client_->ps;
        // Cleared on each pass so that the second one starts at x 0 again and the distance flown
        // by the first cannot count.
        ps = {};
        ps.clientNum = 0;
        ps.origin[2] = 100;
        ps.commandTime = 4900;
        // Linked beforehand, so that the unlinked state checked at the end has to come from
        // SpectatorThink.
        SV_LinkEntity(ent_);
        usercmd_s cmd{};
        cmd.serverTime = 5000;
        cmd.forwardmove = 127;
        client_->sess.cmd = cmd;
        SpectatorThink(ent_, &cmd);
        EXPECT_EQ(ps.pm_type, PM_SPECTATOR);
        EXPECT_EQ(ps.speed, roam ? 400 : 0);
        EXPECT_EQ(ps.commandTime, 5000) << "the move ran";
        // The command covers 100 ms, in which a speed of 400 makes at most 40 units. The bound of
        // 1 only asks that the camera moved along +x, the forward direction at yaw 0.
        if (roam)
            EXPECT_GT(ps.origin[0], 1.0f);
        else
            EXPECT_EQ(ps.origin[0], 0.0f);
        EXPECT_EQ(ent_->r.currentOrigin[0], ps.origin[0]);
        EXPECT_FALSE(ent_->r.linked) << "a spectator is not in the world";
    }
}

TEST_F(SpectatorTest, MeleeEdgesStopAFreeFollowOnly)
{
    struct Case
    {
        const char* what;
        int oldButtons;
        int buttons;
        int forced;
        int noSpectate;
        bool stops;
    };
    // Any change of bit 0x4 ends the follow, press and release alike, while holding it does
    // nothing. A forced follow, or one whose spectator may not roam freely, has no free camera to
    // fall back to and goes on.
    const Case cases[] = {
        {"press", 0, 0x4, -1, 0, true},
        {"release", 0x4, 0, -1, 0, true},
        {"held", 0x4, 0x4, -1, 0, false},
        {"forced", 0, 0x4, 0, 0, false},
        {"no free roaming", 0, 0x4, -1, 1 << TEAM_NUM_TEAMS, false},
    };
    for (const Case& c : cases)
    {
        // The state must be wiped before FollowSlot0, because the follow flag lives in
        // ps.otherFlags and would be lost the other way round.
        client_->ps = {};
        FollowSlot0();
        client_->sess.forceSpectatorClient = c.forced;
        client_->sess.noSpectate = c.noSpectate;
        // These are the buttons of the previous command. The think moves them to oldbuttons and
        // takes the new ones from the command, and the difference between the two gives the edge.
        client_->buttons = c.oldButtons;
        client_->sess.cmd = {};
        client_->sess.cmd.buttons = c.buttons;
        usercmd_s cmd = client_->sess.cmd;
        SpectatorThink(ent_, &cmd);
        EXPECT_EQ(client_->spectatorClient, c.stops ? -1 : 0) << c.what;
        EXPECT_EQ((client_->ps.otherFlags & 0x2) == 0, c.stops) << c.what;
        EXPECT_EQ(client_->oldbuttons, c.oldButtons) << c.what;
        // Only newly pressed bits are recorded: 0 to 0x4 gives 0x4, but 0x4 to 0 gives 0.
        EXPECT_EQ(client_->buttonsSinceLastFrame, c.buttons & ~c.oldButtons) << c.what;
        // Cleared by hand so that the 0x4 left by "press" cannot show up in "release", which
        // expects 0.
        client_->buttonsSinceLastFrame = 0;
    }
}

TEST_F(SpectatorTest, HoldBreathCyclesToTheNextArchivedClient)
{
    // Without the archive bit the slot would be passed over and spectatorClient would stay at the
    // -1 from SetUp.
    SetArchived(true);
    client_->sess.cmd.buttons = 0x2000;
    usercmd_s cmd = client_->sess.cmd;
    SpectatorThink(ent_, &cmd);
    EXPECT_EQ(client_->spectatorClient, 0);
}

TEST_F(SpectatorTest, TheEndOfFrameMakesAnInvisibleObserver)
{
    // The end of frame swaps 0x2 for 0x1 and must leave the unrelated 0x8 alone. The other fields
    // likewise start at values that differ from the expected ones.
    ent_->r.svFlags = 0x2 | 0x8;
    ent_->takedamage = 1;
    ent_->r.contents = 0x2000000;
    ent_->s.eType = ET_PLAYER;
    client_->ps.viewmodelIndex = 4;
    client_->fGunPitch = 3;
    client_->fGunYaw = 4;
    // The bit marks a playing client's state, which others may follow. An observer has to lose it,
    // or it could be picked by a follow cycle.
    SetArchived(true);
    SpectatorClientEndFrame(ent_);
    EXPECT_EQ(ent_->r.svFlags, 0x1 | 0x8);
    EXPECT_EQ(ent_->takedamage, 0);
    EXPECT_EQ(ent_->r.contents, 0);
    EXPECT_EQ(ent_->s.eType, ET_INVISIBLE);
    EXPECT_EQ(client_->ps.viewmodelIndex, 0);
    EXPECT_EQ(client_->fGunPitch, 0.0f);
    EXPECT_EQ(client_->fGunYaw, 0.0f);
    EXPECT_EQ(client_->ps.otherFlags & 0x4, 0);
}

TEST_F(SpectatorTest, AForcedFollowWithoutArchiveSearchesDownToZeroAndGivesUp)
{
    struct Case
    {
        const char* what;
        int noSpectate;
        int otherFlags; // after the frame, of 0x8 and 0x10
    };
    const Case cases[] = {
        {"free roaming", 0, 0x8},
        {"no free roaming", 1 << TEAM_NUM_TEAMS, 0x8},
        {"nothing to see", 0x27, 0},
    };
    for (const Case& c : cases)
    {
        client_->ps = {};
        // Both bits start set, so each row shows what is taken away: 0x10 goes in all three, and
        // 0x8 stays unless there is nothing left to see.
        client_->ps.otherFlags = 0x18;
        client_->sess.noSpectate = c.noSpectate;
        client_->sess.forceSpectatorClient = 0;
        client_->sess.archiveTime = 120;
        client_->sess.psOffsetTime = 30;
        SpectatorClientEndFrame(ent_);
        EXPECT_EQ(client_->sess.forceSpectatorClient, -1) << c.what;
        EXPECT_EQ(client_->spectatorClient, -1) << c.what;
        EXPECT_EQ(client_->sess.archiveTime, 0) << c.what;
        // The mask adds the follow flag 0x2 to 0x8 and 0x10, so each row also checks that no
        // follow was left half begun.
        EXPECT_EQ(client_->ps.otherFlags & 0x1A, c.otherFlags) << c.what;
    }
}

TEST_F(SpectatorTest, AFollowedClientWithoutArchiveIsLeftForTheFreeCamera)
{
    // The slot is followed but its archive bit is clear, so the frame gets no state for it and
    // stops the follow. The height becomes 100 + 60 + 10 = 170; at pitch 0 going back does not
    // change it.
    FollowSlot0();
    client_->ps.viewHeightCurrent = 60;
    client_->ps.origin[2] = 100;
    SpectatorClientEndFrame(ent_);
    EXPECT_EQ(client_->spectatorClient, -1);
    EXPECT_EQ(client_->ps.otherFlags & 0x2, 0);
    EXPECT_NEAR(client_->ps.origin[2], 170.0f, 1e-3f) << "the camera went 10 above the eye";
}

// ---- intermission --------------------------------------------------------------------------------------

TEST_F(SpectatorTest, TheIntermissionAdvancesOnlyTheButtonsAndFreezesTheClient)
{
    client_->sess.sessionState = SESS_STATE_INTERMISSION;
    client_->buttons = 0x1;
    client_->sess.cmd.buttons = 0x5;
    client_->sess.cmd.forwardmove = 127;
    client_->ps.origin[0] = 9;
    usercmd_s cmd = client_->sess.cmd;
    ClientIntermissionThink(ent_, &cmd);
    EXPECT_EQ(client_->oldbuttons, 0x1);
    EXPECT_EQ(client_->buttons, 0x5);
    // From 0x1 to 0x5 only 0x4 is new. The forward move in the same command has no effect, as the
    // unchanged origin shows.
    EXPECT_EQ(client_->buttonsSinceLastFrame, 0x4);
    EXPECT_EQ(client_->ps.origin[0], 9.0f);

    ent_->r.svFlags = 0x2;
    ent_->takedamage = 1;
    ent_->r.contents = 0x2000000;
    // 0x1C is made of 0x4, 0x8 and 0x10, which all go, while 0x1 stays. Of the eFlags 0x40 goes
    // and 0x2 stays, unlike in StopFollowing, which keeps 0x40.
    client_->ps.otherFlags = 0x1C | 0x1;
    client_->ps.eFlags = 0x40 | 0x2;
    client_->ps.viewmodelIndex = 3;
    IntermissionClientEndFrame(ent_);
    EXPECT_EQ(ent_->r.svFlags, 0x1);
    EXPECT_EQ(ent_->takedamage, 0);
    EXPECT_EQ(ent_->r.contents, 0);
    EXPECT_EQ(client_->ps.otherFlags, 0x1);
    EXPECT_EQ(client_->ps.pm_type, PM_INTERMISSION);
    EXPECT_EQ(client_->ps.eFlags, 0x2);
    EXPECT_EQ(client_->ps.viewmodelIndex, 0);
    EXPECT_EQ(ent_->s.eType, ET_INVISIBLE);
}

// ---- inactivity ----------------------------------------------------------------------------------------

class InactivityTest : public SpectatorTest
{
  protected:
    // Registers a real dvar whose range allows the full int, then sets it, so the value does not
    // rest on the default of 0. SpectatorTest::TearDown restores the previous pointer.
    void SetInactivity(int seconds)
    {
        g_inactivity = Dvar_RegisterInt("g_inactivity", 0, 0, INT_MAX, 0, "");
        Dvar_SetInt(g_inactivity, seconds);
    }

    // Runs the timer as if the frame were at the given time. The result is 1 while the client
    // stays and 0 once it has been dropped.
    int At(int time)
    {
        level.time = time;
        return ClientInactivityTimer(client_);
    }

    std::vector<std::string> Commands() { return SvTest_Commands(server_.Client()); }
};

TEST_F(InactivityTest, AnIdleRemotePlayerIsWarnedAfter20sAndDroppedAfter30s)
{
    SetInactivity(30);
    client_->sess.cmd.forwardmove = 10;
    EXPECT_EQ(At(1000), 1);
    // 1000 + 30 * 1000. Both limits are strict: the warning comes after 31000 - 10000 = 21000, so
    // not at 21000 but at 21001, and the drop comes at 31001, not at 31000.
    EXPECT_EQ(client_->inactivityTime, 31000);
    client_->sess.cmd = {};
    EXPECT_EQ(At(21000), 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(At(21001), 1);
    // Still inside the warning period, but inactivityWarning is already set, so no second command
    // is sent.
    EXPECT_EQ(At(25000), 1);
    EXPECT_EQ(Commands(), std::vector<std::string>({"c \"GAME_INACTIVEDROPWARNING\""})) << "warned once";
    EXPECT_EQ(client_->inactivityWarning, 1);
    EXPECT_EQ(At(31000), 1);
    EXPECT_EQ(server_.Client().header.state, CS_ACTIVE);
    EXPECT_EQ(At(31001), 0);
    EXPECT_EQ(server_.Client().header.state, CS_ZOMBIE);
}

TEST_F(InactivityTest, InputRestartsTheDelayAndALocalPlayerIsNeverDropped)
{
    SetInactivity(30);
    client_->sess.localClient = 1;
    // Long past at 50000, yet input is enough to restart the delay at 50000 + 30000 = 80000
    // instead of ending it. The warning mark is cleared too, so that a later idle period can warn
    // again.
    client_->inactivityTime = 1000;
    for (const int buttons : {0x1, 0x400})
    {
        client_->sess.cmd.buttons = buttons;
        client_->inactivityWarning = 1;
        EXPECT_EQ(At(50000), 1);
        EXPECT_EQ(client_->inactivityTime, 80000) << buttons;
        EXPECT_EQ(client_->inactivityWarning, 0) << buttons;
    }
    client_->sess.cmd = {};
    // Far beyond 80000 and with no input. A remote player would be warned or dropped here, but a
    // local one gets neither.
    EXPECT_EQ(At(200000), 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(server_.Client().header.state, CS_ACTIVE);
}

TEST_F(InactivityTest, WithoutADelayTheTimerOnlyMovesOn)
{
    client_->inactivityTime = 100;
    client_->inactivityWarning = 1;
    EXPECT_EQ(At(90000), 1) << "the stand-in setting is 0";
    // With no delay set the time is moved one minute ahead, 90000 + 60000, whether or not there
    // was input, and a pending warning is forgotten.
    EXPECT_EQ(client_->inactivityTime, 150000);
    EXPECT_EQ(client_->inactivityWarning, 0);
}

TEST_F(InactivityTest, TheLongestDelayEndsAtTheLastTimeTheClockCanCount)
{
    // INT_MAX seconds in milliseconds, added to the level time, do not fit an int. The end is held
    // at INT_MAX instead of wrapping to a negative time that would already be past. As the drop
    // needs a later time than this, it cannot come.
    SetInactivity(INT_MAX);
    // A negative sideways move counts as input just as a forward one does.
    client_->sess.cmd.rightmove = -5;
    EXPECT_EQ(At(1000), 1);
    EXPECT_EQ(client_->inactivityTime, INT_MAX);
}
} // namespace
