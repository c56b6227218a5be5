// The player's connection from connect to disconnect, its user info, its spawn and its placement: run
// against a level set up by hand, with the server's client slot holding the user info.
#include "g_script_fixture.h"

#include "ai/ai_turret.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_dvars.h"
#include "core/dvar.h"
#include "tests/collision/cm_fixture.h"

#include "bgame/bg_animation.h"
#include "bgame/bgame.h"
#include "collision/cm_world.h"

#include "ai/sentient_local.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_link.h"
#include "game/g_server.h"
#include "game/g_spawn_funcs.h"
#include "game_script/scr_data.h"
#include "server/sv_local.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Adds to the script fixture what a connecting and spawning player needs: registered dvars, one
// server client slot, a collision world with a floor, and the shared animation context. Much of it
// is global state that points into this object, so TearDown has to unhook it before the members
// are destroyed.
class GClientTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        SV_RegisterDvars();
        G_RegisterDvars();
        BG_RegisterDvars();
        std::memset(static_cast<void*>(slots_), 0, sizeof(slots_));
        // The server's client list becomes this one-element array, so client 0 is the only number
        // these tests may use.
        svs.clients = slots_;
        SetLocal(true);
        // User info is a run of backslash-separated keys and values. The connect reads it from the
        // slot, so a default is put there before any test begins.
        SetUserinfo("\\name\\Sergeant\\clanAbbrev\\ABC");
        g_scr_data = {};
        // A floor for the spawned player's moves.
        world_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        // The collision code gets a bare pointer while world_ keeps ownership, so the map has to
        // outlive its use there.
        CMB_Install(world_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        // The world's sectors and the server's entity links start empty: an earlier test's links name
        // sectors of a world that is gone.
        std::memset(static_cast<void*>(sv.svEntities), 0, sizeof(sv.svEntities));
        CM_ClearWorld();
        // Spawns run inside a game frame, where the shared simulation works on the server's context.
        bgs = &level_bgs;
        // The player's animation script as loaded: the root alone.
        level_bgs.animScriptData.numAnimations = 1;
    }

    void TearDown() override
    {
        bgs = nullptr;
        level_bgs.animScriptData.numAnimations = 0;
        // Shuts the collision code down before the map is released; in the other order it would
        // hold a pointer to freed memory.
        CM_Shutdown();
        world_.reset();
        g_scr_data = {};
        // slots_ ends with the fixture, so the global pointer to it must not stay behind.
        svs.clients = nullptr;
        GameScriptTest::TearDown();
    }

    std::unique_ptr<CMB_Map> world_;

    // Only fills the server's slot. The game sees the new text at the next ClientConnect or
    // ClientUserinfoChanged. Text longer than the slot's buffer is cut.
    void SetUserinfo(const char* info) { I_strncpyz(slots_[0].userinfo, info, sizeof(slots_[0].userinfo)); }
    // The address type decides whether the client counts as local, and a local client is not asked
    // for the password.
    void SetLocal(bool local) { slots_[0].header.netchan.remoteAddress.type = local ? NA_LOOPBACK : NA_IP; }

    // Connects with a fresh record; the test fails when the connect raises or is refused.
    static void Connect()
    {
        // A null result means the client was accepted, and any other result is the reason for
        // refusal. The 7 becomes the session's scriptPersId. A failed ASSERT returns from this
        // helper only, so the calling test goes on, though it is marked as failed.
        const CaughtComError e = CatchComError([] { EXPECT_EQ(ClientConnect(0, 7), nullptr); });
        ASSERT_FALSE(e.raised) << e.message;
    }

    // Counts across the whole table, so a test notices a sentient that was leaked or taken twice,
    // not just one missing from the player.
    static int SentientsInUse()
    {
        int n = 0;
        for (const sentient_s& s : g_sentients)
            n += s.inuse;
        return n;
    }

    gentity_s* player_ = &g_entities[0];
    client_t slots_[1];
};

struct CleanNameCase
{
    const char* in;
    int outSize;
    const char* out;
};

TEST_F(GClientTest, NamesLoseColourCodesLeadingSpacesAndLongRunsOfSpaces)
{
    const std::string forty(40, 'a');
    // Runs of four and of six spaces both shrink to three, while two stay two. A lone trailing
    // caret goes too. If nothing is left the name becomes "UnnamedPlayer", and 40 letters are cut
    // to the 31 that fit beside the terminator.
    const CleanNameCase cases[] = {
        {"   ^1Red^7Leader", 32, "RedLeader"},
        {"a    b", 32, "a   b"},
        {"a  b      c", 32, "a  b   c"},
        {"^3", 32, "UnnamedPlayer"},
        {"", 32, "UnnamedPlayer"},
        {"    ", 32, "UnnamedPlayer"},
        {"name^", 32, "name"},
        {"^^x", 32, "x"},
        {forty.c_str(), 32, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"", 8, "Unname"},
    };
    for (const CleanNameCase& c : cases)
    {
        char out[32];
        // A non-zero fill, so the function has to write the terminator itself. In a zeroed buffer
        // a missing one would go unnoticed.
        std::memset(out, 'z', sizeof(out));
        ClientCleanName(c.in, out, c.outSize);
        EXPECT_STREQ(out, c.out) << '"' << c.in << '"';
    }
}

TEST_F(GClientTest, AFreshConnectMakesTheSpectatingRecordWithItsSentientAndRunsTheCallback)
{
    // Handles come back in the order of the requested names, so handles[0] is the connect
    // callback.
    const std::vector<int> handles =
        LoadLevel("connected()\n{\n    record(\"connect\", self);\n}\n", {"connected"});
    g_scr_data.coop_playerconnect = handles[0];
    // Stale values in both the client record and the shared client info. A fresh connect has to
    // clear them, so they are checked as 0 below.
    client_.sess.score = 55;
    level_bgs.clientinfo[0].health = 9;
    Scr_TestLog().clear();
    Connect();

    ASSERT_TRUE(player_->r.inuse);
    EXPECT_EQ(player_->client, &client_);
    ASSERT_NE(player_->sentient, nullptr);
    EXPECT_EQ(player_->sentient->ent, player_);
    EXPECT_EQ(player_->sentient->eTeam, TEAM_NEUTRAL);
    EXPECT_FLOAT_EQ(player_->sentient->maxVisibleDist, 8192.0f);
    EXPECT_FLOAT_EQ(player_->sentient->attackerAccuracy, 1.0f);
    EXPECT_EQ(client_.sess.score, 0) << "the record is cleared";
    EXPECT_EQ(client_.sess.connected, CON_CONNECTING);
    EXPECT_EQ(client_.sess.sessionState, SESS_STATE_SPECTATOR);
    EXPECT_EQ(client_.sess.cs.team, TEAM_NEUTRAL);
    EXPECT_EQ(client_.sess.scriptPersId, 7);
    // In these client fields -1 means none, because 0 is a valid client number.
    EXPECT_EQ(client_.spectatorClient, -1);
    EXPECT_EQ(client_.sess.forceSpectatorClient, -1);
    EXPECT_EQ(client_.ps.corpseIndex, -1);
    EXPECT_FLOAT_EQ(client_.sess.moveSpeedScaleMultiplier, 1.0f);
    EXPECT_STREQ(client_.sess.cs.name, "Sergeant");
    EXPECT_STREQ(client_.sess.cs.clanAbbrev, "ABC");
    EXPECT_EQ(client_.sess.localClient, 1);
    const clientInfo_t& ci = level_bgs.clientinfo[0];
    // The connect also fills the shared client info, so the name and team appear there as well as
    // in the session.
    EXPECT_EQ(ci.infoValid, 1);
    EXPECT_EQ(ci.nextValid, 1);
    EXPECT_EQ(ci.health, 0);
    EXPECT_STREQ(ci.name, "Sergeant");
    EXPECT_EQ(ci.team, TEAM_NEUTRAL);
    Scr_IncTime(SV);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"connect ent 0"}));

    // A reconnection (a restored save) keeps the sentient and the record and runs no callback.
    client_.sess.score = 12;
    sentient_s* sentient = player_->sentient;
    Scr_TestLog().clear();
    // The player's entity is still in use from the first connect, which makes this a reconnection.
    // Only the persistent id is seen to change, from 7 to 8.
    EXPECT_EQ(ClientConnect(0, 8), nullptr);
    // Time is advanced before the log is checked, so a callback that was merely delayed would be
    // caught too.
    Scr_IncTime(SV);
    EXPECT_EQ(player_->sentient, sentient);
    EXPECT_EQ(client_.sess.score, 12);
    EXPECT_EQ(client_.sess.scriptPersId, 8);
    EXPECT_EQ(SentientsInUse(), 1);
    EXPECT_TRUE(Scr_TestLog().empty());
}

TEST_F(GClientTest, WithoutAFreeSentientTheConnectEndsTheLevel)
{
    // With every slot taken the connect has no sentient to give. It raises an error instead of
    // returning a refusal text.
    for (sentient_s& s : g_sentients)
        s.inuse = true;
    const CaughtComError e = CatchComError([] { ClientConnect(0, 1); });
    ASSERT_TRUE(e.raised);
    EXPECT_EQ(e.message, "\x15No sentient for player.\n");
}

struct PasswordCase
{
    const char* serverPassword; // null: not set
    const char* userinfo;
    bool local;
    bool refused;
};

TEST_F(GClientTest, ARemoteClientMustGiveTheServersPassword)
{
    // The first four rows leave the server open: unset, empty, or "none" in any letter case. A
    // real password is compared with case, so "Secret" fails against "secret". The last row is let
    // in without one because the client is local.
    const PasswordCase cases[] = {
        {nullptr, "\\name\\a", false, false},
        {"", "\\name\\a", false, false},
        {"none", "\\name\\a", false, false},
        {"NoNe", "\\name\\a", false, false},
        {"secret", "\\name\\a\\password\\secret", false, false},
        {"secret", "\\name\\a\\password\\Secret", false, true},
        {"secret", "\\name\\a", false, true},
        {"secret", "\\name\\a", true, false},
    };
    for (const PasswordCase& c : cases)
    {
        G_InitGameRecords();
        // A null password leaves the dvar as it is, and nothing here unsets it again. The null row
        // therefore has to stay ahead of the rows that set one.
        if (c.serverPassword)
            Dvar_SetStringByName("g_password", c.serverPassword);
        SetUserinfo(c.userinfo);
        SetLocal(c.local);
        const char* refusal = ClientConnect(0, 1);
        if (c.refused)
        {
            EXPECT_STREQ(refusal, "GAME_INVALIDPASSWORD") << c.serverPassword << " " << c.userinfo;
            EXPECT_FALSE(player_->r.inuse);
            // The sentient was already taken when the password was refused, so freeing the entity
            // has to return it. Otherwise each refused attempt would use up a slot.
            EXPECT_EQ(SentientsInUse(), 0) << "the freed entity gives its sentient back";
            // The server lets the refused connection go with a disconnect.
            const CaughtComError e = CatchComError([] { ClientDisconnect(0); });
            EXPECT_FALSE(e.raised) << e.message;
            EXPECT_EQ(client_.sess.connected, CON_DISCONNECTED);
            EXPECT_EQ(player_->client, &client_);
        }
        else
        {
            EXPECT_EQ(refusal, nullptr)
                << (c.serverPassword ? c.serverPassword : "(unset)") << " " << c.userinfo;
            EXPECT_TRUE(player_->r.inuse);
            // Frees the player so that the next row is a fresh connect. With the entity still in
            // use it would count as a reconnection.
            G_FreeEntity(player_);
        }
    }
}

struct UserinfoCase
{
    const char* userinfo;
    const char* name;
    const char* clan;
    int predictItems;
};

TEST_F(GClientTest, UserInfoWithBadValuesGivesSafeNamesAndFlags)
{
    // One connect serves all rows, and every row replaces the complete user info. A key missing
    // from a row must therefore reset its value, as the empty clan tags show.
    Connect();
    const std::string longName = "\\name\\" + std::string(40, 'n');
    // cg_predictItems is read as a number and stored as a flag: "-3" gives 1 and "yes" gives 0.
    // The clan tag keeps 7 characters and the name 31. A name made only of a colour code counts as
    // empty.
    const UserinfoCase cases[] = {
        {"\\name\\Joe\\cg_predictItems\\1", "Joe", "", 1},
        {"\\name\\Joe\\cg_predictItems\\0", "Joe", "", 0},
        {"\\name\\Joe\\cg_predictItems\\yes", "Joe", "", 0},
        {"\\name\\Joe\\cg_predictItems\\-3", "Joe", "", 1},
        // Not an info string: a quote or a semicolon could close or split a command it lands in.
        {"\\name\\Jo\"e", "badinfo", "", 0},
        {"\\name\\Joe;quit", "badinfo", "", 0},
        {"no backslashes", "UnnamedPlayer", "", 0},
        {"\\name\\^1\\clanAbbrev\\ABCDEFGHIJ", "UnnamedPlayer", "ABCDEFG", 0},
        {"\\clanAbbrev\\X", "UnnamedPlayer", "X", 0},
        {longName.c_str(), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "", 0},
    };
    for (const UserinfoCase& c : cases)
    {
        SetUserinfo(c.userinfo);
        ClientUserinfoChanged(0);
        EXPECT_STREQ(client_.sess.cs.name, c.name) << c.userinfo;
        // Names are not changed by hand here, so the session name and the pending new name stay
        // equal.
        EXPECT_STREQ(client_.sess.newnetname, c.name) << c.userinfo;
        EXPECT_STREQ(level_bgs.clientinfo[0].name, c.name) << c.userinfo;
        EXPECT_STREQ(client_.sess.cs.clanAbbrev, c.clan) << c.userinfo;
        EXPECT_EQ(client_.sess.predictItemPickup, c.predictItems) << c.userinfo;
    }
}

TEST_F(GClientTest, WhenNamesChangeOnlyByHandAConnectedPlayerGetsOnlyItsNewName)
{
    Connect();
    ClientBegin(0, true);
    // Set after the connect, so "Sergeant" and "ABC" are already in the session. From here on a
    // change of user info reaches newnetname only and leaves the name and clan tag in use alone.
    level.manualNameChange = 1;
    SetUserinfo("\\name\\Private\\clanAbbrev\\NEW");
    ClientUserinfoChanged(0);
    EXPECT_STREQ(client_.sess.cs.name, "Sergeant");
    EXPECT_STREQ(client_.sess.cs.clanAbbrev, "ABC");
    EXPECT_STREQ(client_.sess.newnetname, "Private");
}

TEST_F(GClientTest, BeginConnectsThePlayerAndTellsItsScripts)
{
    const std::vector<int> handles =
        LoadLevel("waiter()\n{\n    self waittill(\"begin\");\n    record(\"begun\");\n}\n", {"waiter"});
    Connect();
    // The thread has to be waiting before ClientBegin sends its notify, because a waittill does
    // not hear a notify that came earlier.
    RunOn(player_, handles[0]);
    Scr_TestLog().clear();
    // The notify only queues the waiting thread's wake-up; Scr_IncTime then lets it run and
    // record.
    ClientBegin(0, false);
    Scr_IncTime(SV);
    EXPECT_EQ(client_.sess.connected, CON_CONNECTED);
    EXPECT_EQ(client_.ps.pm_type, 4);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"begun"}));
}

TEST_F(GClientTest, DisconnectEndsMenuWaitsRunsTheCallbackAndFreesThePlayer)
{
    // The first handle is a thread that waits for a menu response, the second the disconnect
    // callback.
    const std::vector<int> handles =
        LoadLevel("menu()\n{\n    self waittill(\"menuresponse\", a, b);\n    record(\"menu\", a, b);\n}\n"
                  "gone()\n{\n    record(\"disconnect\", self);\n}\n",
                  {"menu", "gone"});
    g_scr_data.coop_playerdisconnect = handles[1];
    Connect();
    ClientBegin(0, false);
    // The temporary vectors live until the end of this full expression, so their pointers stay
    // valid for the whole call.
    ClientSpawn(player_, std::vector<float>{0, 0, 0}.data(), std::vector<float>{0, 0, 0}.data());
    RunOn(player_, handles[0]);
    Scr_TestLog().clear();
    // The disconnect answers a pending menu wait with "-1" and "disconnect", so a script thread
    // does not wait for a player who is gone.
    ClientDisconnect(0);
    Scr_IncTime(SV);

    // The callback runs at once, the notified thread when the notifies are delivered.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"disconnect ent 0", "menu -1 disconnect"}));
    EXPECT_FALSE(player_->r.inuse);
    EXPECT_EQ(player_->client, &client_) << "the record stays bound to the player's slot";
    // The entity drops its pointer as well as freeing the sentient, so it cannot reach a slot that
    // may since belong to someone else.
    EXPECT_EQ(player_->sentient, nullptr);
    EXPECT_EQ(SentientsInUse(), 0);
    EXPECT_EQ(client_.sess.connected, CON_DISCONNECTED);
    EXPECT_STREQ(client_.sess.cs.name, "");
    EXPECT_EQ(client_.sess.cs.team, TEAM_FREE);

    // Connecting again is a fresh connection.
    Connect();
    // One sentient, not two: the earlier one went back to the table at the disconnect.
    EXPECT_EQ(SentientsInUse(), 1);
    EXPECT_EQ(client_.sess.connected, CON_CONNECTING);
}

TEST_F(GClientTest, SpawningResetsTheRecordKeepsTheSessionAndCountsTheSpawns)
{
    Connect();
    ClientBegin(0, false);
    // A known time for the spawn, matched below by the command time, the session's command and
    // lastSpawnTime.
    level.time = 5000;
    Dvar_SetInt(g_player_maxhealth, 150);
    client_.sess.score = 33;
    // The values set from here mix what a spawn keeps with what it resets. The last server time,
    // the score and flag 0x2 survive; noclip and flag 0x40 do not.
    client_.lastServerTime = 4950;
    client_.noclip = 1;
    client_.ps.eFlags = 0x2 | 0x40;
    // A full turn is 0x10000, so 0x4000 is 90 degrees. To face the requested 120 degrees the spawn
    // has to set a delta of 120 - 90 = 30, which is checked further down.
    slots_[0].lastUsercmd.angles[YAW] = 0x4000;     // a quarter turn
    client_.sess.sessionState = SESS_STATE_PLAYING; // as a level script sets it before the spawn
    const float origin[3] = {10.0f, 20.0f, 30.0f};
    const float angles[3] = {5.0f, 120.0f, 0.0f};
    ClientSpawn(player_, origin, angles);

    // This entry counts the spawns, so it has to be carried over the reset of the record: 1 now
    // and 2 after the second spawn.
    EXPECT_EQ(client_.ps.stats[3], 1);
    EXPECT_EQ(client_.sess.score, 33);
    EXPECT_STREQ(client_.sess.cs.name, "Sergeant");
    EXPECT_EQ(client_.lastServerTime, 4950);
    EXPECT_EQ(client_.noclip, 0);
    EXPECT_EQ(client_.ps.eFlags, 0x2) << "only the teleport bit is kept";
    // The dvar's 150 has to reach the session, the player state and the entity alike, for both the
    // health and its maximum.
    EXPECT_EQ(client_.sess.maxHealth, 150);
    EXPECT_EQ(client_.ps.stats[0], 150);
    EXPECT_EQ(client_.ps.stats[2], 150);
    EXPECT_EQ(player_->health, 150);
    EXPECT_EQ(player_->maxHealth, 150);
    EXPECT_EQ(client_.ps.commandTime, 5000) << "the spawn runs the first command";
    EXPECT_EQ(client_.sess.cmd.serverTime, 5000);
    EXPECT_EQ(client_.lastSpawnTime, 5000);
    // The marker is down again once the spawn has returned, so later code does not take the client
    // for one still spawning.
    EXPECT_EQ(level.clientIsSpawning, 0);
    EXPECT_TRUE(client_.invulnerableEnabled);
    // The connect left the player neutral. The spawn moves it to the allies, in the session and in
    // the sentient together.
    EXPECT_EQ(client_.sess.cs.team, TEAM_ALLIES);
    EXPECT_EQ(player_->sentient->eTeam, TEAM_ALLIES);
    EXPECT_EQ(player_->handler, EH_CLIENT) << "the first frame sees a living player";
    EXPECT_EQ(player_->clipmask, 0x281C011);
    EXPECT_EQ(player_->r.contents, 0x2000000);
    EXPECT_EQ(player_->flags, 0x800);
    EXPECT_FLOAT_EQ(player_->r.maxs[2], 70.0f);
    EXPECT_EQ(client_.ps.viewHeightTarget, 60);
    EXPECT_EQ(client_.ps.throwBackGrenadeOwner, ENTITYNUM_NONE);
    EXPECT_EQ(client_.groundTiltEntNum, ENTITYNUM_NONE);
    // Placed at the spawn point, then 100 ms of falling towards the floor below.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ(client_.ps.origin[i], origin[i]);
        EXPECT_FLOAT_EQ(player_->r.currentOrigin[i], origin[i]);
    }
    // Height is checked as a range: below the start at 30, which proves that the move ran, and
    // above the floor at 0, which it has not yet reached.
    EXPECT_LT(client_.ps.origin[2], origin[2]);
    EXPECT_GT(client_.ps.origin[2], 0.0f);
    // The entity must follow the player state after the move, not stay at the requested spawn
    // point.
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[2], client_.ps.origin[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(client_.ps.viewangles[i], angles[i]);
    // The command's angles plus the delta give the set view.
    EXPECT_FLOAT_EQ(client_.ps.delta_angles[YAW], 30.0f);
    EXPECT_STREQ(SL_ConvertToString(player_->classname, SV), "player");

    // A changed dvar takes effect at the next spawn, so the second one gives 80 health while the
    // score of 33 is still kept.
    Dvar_SetInt(g_player_maxhealth, 80);
    ClientSpawn(player_, origin, angles);
    EXPECT_EQ(client_.ps.stats[3], 2);
    EXPECT_EQ(player_->r.contents, 0x2000000);
    EXPECT_EQ(player_->health, 80);
    EXPECT_EQ(client_.sess.score, 33);
}

TEST_F(GClientTest, APlayerSpawnedOnATurretOrLinkedEndsOffItAndUnlinked)
{
    Connect();
    gentity_s* turret = Spawn("misc_turret");
    // A local record lent to the turret. The entity lives in a global array, so the pointer is
    // cleared on the last line, before info goes out of scope.
    TurretInfo info{};
    info.prevStance = -1;
    turret->pTurretInfo = &info;
    gentity_s* carrier = Spawn("script_model");
    // The turret's owner, the player's flags and the locked view entity are set by hand to stand
    // for a mounted player. The spawn has to undo the parts checked below.
    turret->r.ownerNum.setEnt(player_);
    client_.ps.otherFlags |= 0x4;
    client_.ps.eFlags |= 0x100;
    client_.ps.viewlocked_entNum = turret->s.number;
    // Must succeed, or the checks for an unlinked player below would pass without testing
    // anything.
    ASSERT_TRUE(G_EntLinkTo(player_, carrier, 0));
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ClientSpawn(player_, origin, origin);
    EXPECT_EQ(client_.ps.eFlags & 0x300, 0);
    EXPECT_EQ(client_.ps.viewlocked_entNum, ENTITYNUM_NONE);
    // A link is held at both ends, so the player's tag record and the carrier's list of children
    // both have to be empty.
    EXPECT_EQ(player_->tagInfo, nullptr);
    EXPECT_EQ(carrier->tagChildren, nullptr);
    turret->pTurretInfo = nullptr;
}

TEST_F(GClientTest, ATeleportedPlayerStandsOneUnitUpAndItsTeleportBitFlips)
{
    Connect();
    const float origin[3] = {100.0f, -50.0f, 8.0f};
    // The height goes from 8 to 9 while x stays at 100. The connect leaves the teleport bit clear,
    // so this call sets it and the second one clears it. The bit changes even when the position is
    // the same.
    SetClientOrigin(player_, origin);
    EXPECT_FLOAT_EQ(client_.ps.origin[2], 9.0f);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[2], 9.0f);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], 100.0f);
    EXPECT_EQ(client_.ps.eFlags & 0x2, 0x2);
    SetClientOrigin(player_, origin);
    EXPECT_EQ(client_.ps.eFlags & 0x2, 0);
}

// One requested view and the view it must end as, with the movement and entity flags that decide
// whether the caps apply.
struct ViewCase
{
    int pmFlags;
    int eFlags;
    float requested[2]; // pitch, yaw
    float view[2];
};

TEST_F(GClientTest, AProneViewStaysWithinTheCapsOfItsProneDirection)
{
    Connect();
    // With a prone direction of 0, yaw is held within 85 degrees and pitch within 45. A yaw of
    // -100 is held at -85 and stored as 275; a pitch of 350 is -10, inside its cap. The last two
    // rows pass unchanged, one because of flag 0x100 and one because the player is not prone.
    const ViewCase cases[] = {
        {0x1, 0, {0.0f, 100.0f}, {0.0f, 85.0f}},        {0x1, 0, {0.0f, -100.0f}, {0.0f, 275.0f}},
        {0x1, 0, {0.0f, 40.0f}, {0.0f, 40.0f}},         {0x1, 0, {60.0f, 0.0f}, {45.0f, 0.0f}},
        {0x1, 0, {-70.0f, 0.0f}, {-45.0f, 0.0f}},       {0x1, 0, {350.0f, 0.0f}, {-10.0f, 0.0f}},
        {0x1, 0x100, {60.0f, 100.0f}, {60.0f, 100.0f}}, {0, 0, {60.0f, 100.0f}, {60.0f, 100.0f}},
    };
    for (const ViewCase& c : cases)
    {
        client_.ps.pm_flags = c.pmFlags;
        client_.ps.eFlags = c.eFlags;
        // Each row starts again from direction 0, so its caps do not depend on the row before.
        client_.ps.proneDirection = 0.0f;
        client_.ps.proneTorsoPitch = 0.0f;
        const float angles[3] = {c.requested[0], c.requested[1], 0.0f};
        SetClientViewAngle(player_, angles);
        EXPECT_FLOAT_EQ(client_.ps.viewangles[0], c.view[0]) << c.pmFlags << " " << c.requested[0];
        EXPECT_FLOAT_EQ(client_.ps.viewangles[1], c.view[1]) << c.pmFlags << " " << c.requested[1];
        // The entity turns to the capped yaw, not to the requested one, so body and view agree.
        EXPECT_FLOAT_EQ(player_->r.currentAngles[1], c.view[1]);
    }
}

TEST_F(GClientTest, ADeathSchedulesOneReload)
{
    Connect();
    Dvar_SetInt(g_deathDelay, 2500);
    respawn(player_);
    EXPECT_EQ(g_reloading->current.integer, 1);
    const int at = level.absoluteReloadDelayTime;
    // The bound is the 2500 delay plus 1000. It is only a lower bound because this test does not
    // set the level's time.
    EXPECT_GE(at, 3500);
    // Zeroed so that a second scheduling would show. It has to stay 0, because the first death
    // already raised g_reloading.
    level.absoluteReloadDelayTime = 0;
    respawn(player_);
    EXPECT_EQ(level.absoluteReloadDelayTime, 0) << "a second death while reloading does nothing";
}
} // namespace

namespace
{
TEST_F(GClientTest, TheLongestInactivityDelayStopsAtTheLargestTime)
{
    // Registered here with INT_MAX as its upper limit, so that the extreme value below is accepted
    // as it is.
    Dvar_RegisterInt("g_inactivity", 0, 0, INT_MAX, 0, "Time delay before player is kicked for inactivity");
    Connect();
    level.time = 5000;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The delay is in seconds and the time in milliseconds: 5000 + 30 * 1000 = 35000.
    Dvar_SetIntByName("g_inactivity", 30);
    ClientSpawn(player_, origin, origin);
    EXPECT_EQ(client_.inactivityTime, 35000);
    // INT_MAX seconds in milliseconds does not fit in an int. The result has to stop at INT_MAX,
    // since a wrapped one could lie in the past and make the player count as inactive at once.
    Dvar_SetIntByName("g_inactivity", INT_MAX);
    ClientSpawn(player_, origin, origin);
    EXPECT_EQ(client_.inactivityTime, INT_MAX);
}
} // namespace
