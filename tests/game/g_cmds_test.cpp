// The client's text commands: what each does, when cheats and the player's state refuse it, and what
// the client is told; text from the client reaches server commands, the fog config string and the level
// scripts only where it can stand as it is.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"
#include "g_spawn_fixture.h"

#include "game/g_cmds.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_main_coop.h"

#include "bgame/bg_weapons_def.h"
#include "bgame/bgame.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "game_script/scr_data.h"

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Counts the call-trace entries with exactly this name. The trace is global and keeps growing
// while a test runs. A count therefore means "since the fixture's set-up", and a test that wants
// one command's share has to compare before and after.
int TraceCount(const char* name)
{
    // The tally starts at 0, so a name that was not traced yields 0 and "the handler did not run"
    // can be tested directly.
    int count = 0;
    // Building a std::string makes this a comparison of characters rather than of pointers. The
    // comparison's result is added as 0 or 1.
    for (int i = 0; i < com_callTraceCount; ++i)
        count += std::string(com_callTrace[i]) == name;
    return count;
}

// Brings the entity to the state in which no command is refused: alive, connected, playing and
// with cheats on. A refusal test then spoils one of these at a time. The console variables must be
// registered first, since sv_cheats is written here.
void SetUpPlayer(gentity_s* ent)
{
    ent->client = &g_clients[0];
    ent->s.number = 0;
    ent->health = 100;
    ent->client->sess.sessionState = SESS_STATE_PLAYING;
    ent->client->sess.connected = CON_CONNECTED;
    // The chat tests expect this name in the text that is sent.
    I_strncpyz(ent->client->sess.cs.name, "player", sizeof(ent->client->sess.cs.name));
    Dvar_SetBool(sv_cheats, true);
}

class ClientCommandTest : public GameScriptTest
{
  protected:
    // The order matters: the base fixture first, then the console variables, then the client slot
    // that catches replies, then the player, whose set-up writes sv_cheats.
    void SetUp() override
    {
        GameScriptTest::SetUp();
        FreshDvars();
        probe_.SetUp();
        SetUpPlayer(player_);
        // A dying player is linked into the world as a corpse.
        map_ = CMB_Build(OneBox(-512, -512, -16, 512, 512, 0));
        // The map is held by a member, so it outlives the commands a test runs and is still there
        // when TearDown shuts collision down.
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        // Cleared last, so that calls made during the set-up do not count in TraceCount.
        Com_ClearCallTrace();
    }
    // Collision is shut down while map_ still exists, and the base fixture goes last, as it was
    // set up first.
    void TearDown() override
    {
        CM_Shutdown();
        // The level notify test stores a script handle in this global. Left set, it would point
        // the next test at a function of a level that is gone.
        g_scr_data.levelnotify = 0;
        probe_.TearDown();
        EndDvars();
        GameScriptTest::TearDown();
    }

    // Runs the player's command line; the client's replies since the last run.
    std::vector<std::string> Run(const char* line)
    {
        // A raised error is caught here and fails the test with the command line and the printed
        // text, so the remaining rows of a table still run.
        const CaughtComError e = CatchComError([&] { CommandProbe::Client(line); });
        EXPECT_FALSE(e.raised) << line << ": " << e.message << PrintHistory();
        // The probe returns what was queued since it was last read. Replies to a command sent
        // straight through CommandProbe::Client and not read would turn up in the next Run.
        return probe_.Replies();
    }

    // The player's death left him a corpse.
    bool Died() const { return player_->handler == EH_CLIENT_DEAD; }

    CommandProbe probe_;
    // Entity 0, because the probe runs its lines as ClientCommand(0).
    gentity_s* player_ = &g_entities[0];
    std::unique_ptr<CMB_Map> map_;
};

using Replies = std::vector<std::string>;

// Runs each command twice from the off state: the first run must set the state and send the "on"
// text, the second must clear it and send the "off" text.
TEST_F(ClientCommandTest, TogglesFlipTheirSettingAndSayWhichWayItWent)
{
    struct Toggle
    {
        const char* command;
        // Reads the live state when called. Three of the settings are bits in the entity's flags,
        // the other two are fields of the client.
        std::function<bool()> isOn;
        const char* on;
        const char* off;
    };
    const Toggle toggles[] = {
        {"god", [&] { return (player_->flags & FL_GODMODE) != 0; }, "GAME_GODMODE_ON", "GAME_GODMODE_OFF"},
        {"demigod", [&] { return (player_->flags & FL_DEMI_GODMODE) != 0; }, "GAME_DEMI_GODMODE_ON",
         "GAME_DEMI_GODMODE_OFF"},
        {"notarget", [&] { return (player_->flags & FL_NOTARGET) != 0; }, "GAME_NOTARGETON",
         "GAME_NOTARGETOFF"},
        {"noclip", [&] { return client_.noclip != 0; }, "GAME_NOCLIPON", "GAME_NOCLIPOFF"},
        {"UFO", [&] { return client_.ufo != 0; }, "GAME_UFOON", "GAME_UFOOFF"},
    };
    for (const Toggle& t : toggles)
    {
        EXPECT_EQ(Run(t.command), Replies{GameMessage(t.on)}) << t.command;
        EXPECT_TRUE(t.isOn()) << t.command;
        EXPECT_EQ(Run(t.command), Replies{GameMessage(t.off)}) << t.command;
        EXPECT_FALSE(t.isOn()) << t.command;
    }
    // All three flag toggles have been switched on and off by now, so a bit left over from one of
    // them would show here.
    EXPECT_EQ(player_->flags, 0) << "each toggle touched only its own bit";
}

// Tries the whole list under two refusals. Comparing with a list of one reply also proves that the
// reason is sent once and that nothing follows it.
TEST_F(ClientCommandTest, CheatsAreRefusedOnceWithTheReasonAndChangeNothing)
{
    // The arguments are ones that would have a visible effect if the command ran: "give health 5"
    // would change the health, for example.
    const char* cheats[] = {"give health 5",    "take health 5", "god",       "demigod",
                            "notarget",         "noclip",        "ufo",       "kill",
                            "setviewpos 1 2 3", "jumptonode 0",  "dropweapon"};
    struct Refusal
    {
        bool cheatsOn;
        int health;
        const char* reason;
    };
    // Each row breaks one condition only: cheats off with a living player, then cheats on with
    // health 0. The reason sent thus tells which test refused.
    const Refusal refusals[] = {{false, 100, "GAME_CHEATSNOTENABLED"}, {true, 0, "GAME_MUSTBEALIVECOMMAND"}};
    for (const Refusal& r : refusals)
    {
        Dvar_SetBool(sv_cheats, r.cheatsOn);
        for (const char* cheat : cheats)
        {
            // Set again for each command, so that one that wrongly changed the health is reported
            // by itself and does not spoil those after it.
            player_->health = r.health;
            EXPECT_EQ(Run(cheat), Replies{GameMessage(r.reason)}) << cheat;
            EXPECT_EQ(player_->health, r.health) << cheat;
            EXPECT_EQ(player_->flags, 0) << cheat;
            EXPECT_EQ(client_.noclip + client_.ufo, 0) << cheat;
        }
    }
    EXPECT_FALSE(Died());
    // Dropping a weapon leaves no mark in the fields checked above, so the call trace has to show
    // that the handler was not reached.
    EXPECT_EQ(TraceCount("Drop_Weapon"), 0);
}

// The other cheats stop at the refusal, but a refused "ai" goes on to the unknown-command reply,
// so the client gets two messages in this order.
TEST_F(ClientCommandTest, AiRefusedByTheCheatTestIsAlsoAnUnknownCommand)
{
    Dvar_SetBool(sv_cheats, false);
    // The literal is split after \x15 because a hex escape takes in all the hex digits that
    // follow: written together, the "a" of "ai" would become part of the escape.
    EXPECT_EQ(Run("ai"),
              (Replies{GameMessage("GAME_CHEATSNOTENABLED"), GameMessage("GAME_UNKNOWNCLIENTCOMMAND\x15"
                                                                         "ai")}));
    EXPECT_EQ(TraceCount("Cmd_AI_f"), 0);
    Dvar_SetBool(sv_cheats, true);
    // With cheats on the handler runs and neither message is sent.
    EXPECT_EQ(Run("ai"), Replies{});
    EXPECT_EQ(TraceCount("Cmd_AI_f"), 1);
}

TEST_F(ClientCommandTest, CommandsReachTheirHandlersIgnoringCase)
{
    // Pairs a command line with the name its handler leaves in the call trace.
    struct Dispatch
    {
        const char* line;
        const char* handler;
    };
    const Dispatch rows[] = {
        {"follownext", "Cmd_FollowCycle_f"},
        {"FollowPrev", "Cmd_FollowCycle_f"},
    };
    for (const Dispatch& d : rows)
    {
        // Both rows end in the same handler, so the count is compared with the one just before:
        // the second row goes from 1 to 2.
        const int before = TraceCount(d.handler);
        EXPECT_EQ(Run(d.line), Replies{}) << d.line;
        EXPECT_EQ(TraceCount(d.handler), before + 1) << d.line;
    }
    // The scoreboard command does nothing, but it is known: no reply.
    EXPECT_EQ(Run("SCORE"), Replies{});
    // From here on the player is dead. The lines that follow must give the expected replies in
    // that state too.
    EXPECT_EQ(Run("Kill"), Replies{});
    EXPECT_TRUE(Died());
    EXPECT_EQ(Run("cameraInterrupt"), Replies{});
    EXPECT_EQ(Run(""), Replies{}) << "an empty line is no command";
    // Only the command word is named in the reply, not its arguments. The literal is split since
    // "f" is a hex digit and would be read as part of the \x15 escape.
    EXPECT_EQ(Run("frobnicate now"), Replies{GameMessage("GAME_UNKNOWNCLIENTCOMMAND\x15"
                                                         "frobnicate")});

    // Cleared so that the search below can match only what echo prints.
    ClearPrintHistory();
    // The text goes to the server's print and not to the client. The two blanks come out as one
    // because the line is split into words and joined again.
    EXPECT_EQ(Run("echo hello  world"), Replies{});
    EXPECT_NE(PrintHistory().find("hello world\n"), std::string::npos) << PrintHistory();
}

// Other commands are dropped without any reply, so even an unknown word draws no message.
TEST_F(ClientCommandTest, DuringTheIntermissionOnlyChatAndTheScoreboardAreServed)
{
    // This field alone puts the player into the intermission; health, session state and cheats
    // stay as they would be for a command that is served.
    client_.ps.pm_type = PM_INTERMISSION;
    EXPECT_EQ(Run("god"), Replies{});
    EXPECT_EQ(Run("nonsense"), Replies{});
    EXPECT_EQ(player_->flags, 0);
    EXPECT_EQ(Run("score"), Replies{});
    EXPECT_EQ(Run("say hi"), Replies{"h \"\x15\x15player^7: ^7hi\""});
}

TEST_F(ClientCommandTest, KillClearsTheGodModesAndDiesOnlyWhilePlaying)
{
    // The third flag is there to show that kill clears the two god modes only and leaves the other
    // bits.
    player_->flags = FL_GODMODE | FL_DEMI_GODMODE | FL_NOTARGET;
    // Starts at 100, so that the 0 expected after the death is something kill has written.
    client_.ps.stats[0] = 100;
    EXPECT_EQ(Run("kill"), Replies{});
    EXPECT_TRUE(Died());
    EXPECT_EQ(player_->flags, FL_NOTARGET);
    EXPECT_EQ(player_->health, 0);
    EXPECT_EQ(client_.ps.stats[0], 0);
    EXPECT_EQ(bgs, nullptr) << "the shared simulation is let go again";

    // Undoes the first death by hand: health, handler and movement type are those of a living
    // player again. The spectator state is then the only thing left to stop the second kill.
    player_->health = 100;
    player_->handler = EH_CLIENT;
    client_.ps.pm_type = PM_NORMAL;
    client_.sess.sessionState = SESS_STATE_SPECTATOR;
    EXPECT_EQ(Run("kill"), Replies{}) << "a spectator is not even told";
    EXPECT_FALSE(Died());
    EXPECT_EQ(player_->health, 100);
}

TEST_F(ClientCommandTest, GiveAddsHealthOrFillsItAndGivesNoItemForAll)
{
    // Compared at the end: "give all" and the health lines must not spawn an item entity.
    const int entities = level.num_entities;
    struct Case
    {
        const char* line;
        int healthBefore;
        int health;
        // The value of stats[2] after the command. It is reset to 0 before each row, so a 0 here
        // means the command did not write it.
        int maxHealthStat;
    };
    // With an amount it is added: 40 + 25 = 65, and 40 - 30 = 10 for a name that merely begins
    // with "health". Without one the health is filled to 100 and the stat is written. 40 +
    // 2147483647 would overflow and stops at the top of the int range. A bare "give" does nothing.
    const Case cases[] = {
        {"give health 25", 40, 65, 0},
        {"give Health", 40, 100, 100},
        {"give all", 40, 100, 100},
        {"give healthpack -30", 40, 10, 0},
        {"give health 2147483647", 40, 2147483647, 0},
        {"give", 40, 40, 0},
    };
    for (const Case& c : cases)
    {
        player_->health = c.healthBefore;
        client_.ps.stats[2] = 0;
        EXPECT_EQ(Run(c.line), Replies{}) << c.line;
        EXPECT_EQ(player_->health, c.health) << c.line;
        EXPECT_EQ(client_.ps.stats[2], c.maxHealthStat) << c.line;
    }
    EXPECT_EQ(level.num_entities, entities) << "no item was spawned";
    EXPECT_EQ(TraceCount("Touch_Item"), 0);

    // An item name is looked up as a weapon; one the level cannot load ends the level, and the level's
    // initializing flag is not left set.
    const CaughtComError e = CatchComError([] { CommandProbe::Client("give no_such_weapon"); });
    // This error is expected, so the line was sent through the probe itself: Run would have
    // counted it as a failure.
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(level.num_entities, entities);
    EXPECT_EQ(level.initializing, 0);
}

// Adds one weapon at index 1. Its reserve is slot 3 and its clip slot 4, both different from the
// weapon's index, so code that indexed the ammunition by weapon would be caught.
class WeaponCommandTest : public ClientCommandTest
{
  protected:
    void SetUp() override
    {
        ClientCommandTest::SetUp();
        // The weapon table and its last index are globals shared with other tests, so their values
        // are saved before being replaced.
        savedDef_ = bg_weaponDefs[1];
        savedLast_ = bg_lastParsedWeaponIndex;
        def_.szInternalName = "rifle";
        def_.iAmmoIndex = 3;
        def_.iClipIndex = 4;
        bg_weaponDefs[1] = &def_;
        client_.ps.weapon = 1;
    }
    void TearDown() override
    {
        // Must be put back: the table points at def_, which ends with the fixture.
        bg_weaponDefs[1] = savedDef_;
        bg_lastParsedWeaponIndex = savedLast_;
        ClientCommandTest::TearDown();
    }
    WeaponDef def_{};
    WeaponDef* savedDef_ = nullptr;
    unsigned int savedLast_ = 0;
};

TEST_F(WeaponCommandTest, TakeAmmoEmptiesTheReserveFirstThenTheClip)
{
    struct Case
    {
        const char* line;
        int reserve, clip;
        int reserveAfter, clipAfter;
    };
    // 50 takes the reserve of 30 and then the whole clip of 10. 25 leaves 5 in reserve and the
    // clip alone. 35 takes 30 and the missing 5 from the clip. -40000 adds, and 30 + 40000 is held
    // at 32767, the most a 16-bit count can store.
    const Case cases[] = {
        {"take ammo 50", 30, 10, 0, 0},          {"take ammo 25", 30, 10, 5, 10},
        {"take ammo 35", 30, 10, 0, 5},          {"take ammo", 30, 10, 30, 10},
        {"take ammo -40000", 30, 10, 32767, 10},
    };
    for (const Case& c : cases)
    {
        client_.ps.ammo[3] = static_cast<int16_t>(c.reserve);
        client_.ps.ammoclip[4] = static_cast<int16_t>(c.clip);
        EXPECT_EQ(Run(c.line), Replies{}) << c.line;
        EXPECT_EQ(client_.ps.ammo[3], c.reserveAfter) << c.line;
        EXPECT_EQ(client_.ps.ammoclip[4], c.clipAfter) << c.line;
    }
    // Amount 0 empties every weapon from index 1 on, the current one included.
    bg_lastParsedWeaponIndex = 1;
    EXPECT_EQ(Run("take ammo"), Replies{});
    EXPECT_EQ(client_.ps.ammo[3], 0);
    EXPECT_EQ(client_.ps.ammoclip[4], 0);
}

TEST_F(WeaponCommandTest, GiveAmmoGoesToTheCurrentWeaponOrGivesEveryWeapon998)
{
    // Ammunition reaches only a weapon the player holds, up to what he may carry.
    client_.ps.weapons[0] = 1u << 1;
    // High enough for all the amounts given below, which end at 25 + 998 + 7 = 1030, so the
    // carrying limit does not hide a wrong sum.
    def_.iMaxAmmo = 2000;
    def_.iSharedAmmoCapIndex = -1;
    bg_lastParsedWeaponIndex = 1;
    client_.ps.ammo[3] = 10;
    EXPECT_EQ(Run("give ammo 15"), Replies{});
    EXPECT_EQ(client_.ps.ammo[3], 25);
    bg_lastParsedWeaponIndex = 1;
    EXPECT_EQ(Run("give ammo"), Replies{});
    EXPECT_EQ(client_.ps.ammo[3], 25 + 998);
    // With an amount, "allammo" gives that amount in place of 998.
    EXPECT_EQ(Run("give allammo 7"), Replies{});
    EXPECT_EQ(client_.ps.ammo[3], 25 + 998 + 7);
    client_.ps.weapon = 0;
    EXPECT_EQ(Run("give ammo 15"), Replies{}) << "no current weapon: nothing";
    EXPECT_EQ(client_.ps.ammo[3], 25 + 998 + 7);
}

TEST_F(ClientCommandTest, TakeHealthLeavesThePlayerAtOneAtLeast)
{
    struct Case
    {
        const char* line;
        int health;
    };
    // 100 - 30 = 70. Taking 500, no amount or "all" stops at 1, so the command cannot kill. Taking
    // the lowest int would add 2147483648, which does not fit, and the result is held at
    // 2147483647.
    const Case cases[] = {{"take health 30", 70},
                          {"take health 500", 1},
                          {"take health", 1},
                          {"take health -2147483648", 2147483647},
                          {"take all", 1}};
    for (const Case& c : cases)
    {
        player_->health = 100;
        EXPECT_EQ(Run(c.line), Replies{}) << c.line;
        EXPECT_EQ(player_->health, c.health) << c.line;
    }
}

// The coordinates are cut towards zero and not rounded: 1.6 is told as 1.
TEST_F(ClientCommandTest, WhereTellsThePositionAndJumpToNodeChecksTheNumber)
{
    player_->r.currentOrigin[0] = 1.6f;
    player_->r.currentOrigin[1] = -2.0f;
    player_->r.currentOrigin[2] = 3.0f;
    EXPECT_EQ(Run("where"), Replies{GameMessage("\x15(1 -2 3)\n")});

    EXPECT_EQ(Run("jumptonode"), Replies{GameMessage("GAME_USAGE\x15: jumptonode nodenum\n")});
    EXPECT_EQ(Run("jumptonode 1 2"), Replies{GameMessage("GAME_USAGE\x15: jumptonode nodenum\n")});
    // The test level has no path nodes, so the allowed range is empty and even 0 is refused.
    EXPECT_EQ(Run("jumptonode 0"), Replies{GameMessage("GAME_USAGE\x15nodenum must be >= 0 and < 0\n")});
    EXPECT_EQ(Run("jumptonode -1"), Replies{GameMessage("GAME_USAGE\x15nodenum must be >= 0 and < 0\n")});
}

// A report counts only when it is longer than the wait already stored. It then replaces the
// duration and restarts the wait at the current level time.
TEST_F(ClientCommandTest, SoundLengthReportsLengthenAWaitAndBadOnesAreRefusedWithoutEndingTheLevel)
{
    gentity_s* sound = G_Spawn();
    const int n = sound->s.number;
    sound->snd_wait.duration = 200;
    // Not 0, so that a base time that was written (5000) can be told from one that was not (0).
    level.time = 5000;
    EXPECT_EQ(Run(("sl " + std::to_string(n) + " 100").c_str()), Replies{});
    EXPECT_EQ(sound->snd_wait.duration, 200) << "a shorter report changes nothing";
    EXPECT_EQ(sound->snd_wait.basetime, 0);
    EXPECT_EQ(Run(("sl " + std::to_string(n) + " 750").c_str()), Replies{});
    EXPECT_EQ(sound->snd_wait.duration, 750);
    EXPECT_EQ(sound->snd_wait.basetime, 5000);

    struct Bad
    {
        std::string line;
        std::string printed;
    };
    // The number of parameters includes the command word, so "sl" with one argument is reported as
    // 2. 1024 and -1 lie outside the entity range; 700 is inside it but is not in use.
    const Bad bad[] = {
        {"sl " + std::to_string(n), "'sl' client command received with 2 parameters instead of 3\n"},
        {"sl 1 2 3", "'sl' client command received with 4 parameters instead of 3\n"},
        {"sl 1024 900", "'sl' client command received with entnum 1024\n"},
        {"sl -1 900", "'sl' client command received with entnum -1\n"},
        {"sl 700 900", "'sl' client command received with entnum 700\n"},
    };
    for (const Bad& b : bad)
    {
        ClearPrintHistory();
        EXPECT_EQ(Run(b.line.c_str()), Replies{}) << b.line;
        EXPECT_NE(PrintHistory().find(b.printed), std::string::npos) << b.line << PrintHistory();
    }
    EXPECT_EQ(g_entities[700].snd_wait.duration, 0) << "an entity not in use is not written";
    EXPECT_EQ(sound->snd_wait.duration, 750);
}

// The command's words are stored as one value under key 0 of the config string, and the opaque
// distance is worked out from the first three numbers.
TEST_F(ClientCommandTest, FogswitchStoresTheFogAndItsOpaqueDistanceAndRefusesTextThatWouldSplice)
{
    EXPECT_EQ(Run("fogswitch 100 1000 1 0.5 0.5 0.5 0"), Replies{});
    char info[MAX_INFO_STRING];
    SV_GetConfigstring(CS_FOGVARS, info, sizeof(info));
    EXPECT_STREQ(info, "\\0\\100 1000 1 0.5 0.5 0.5 0");
    // From 100 to 1000 there are 900 units, so the distance is 100 + 0.828 * 900 = 845.2.
    EXPECT_FLOAT_EQ(level.fFogOpaqueDist, 100.0f + 0.828f * 900.0f);
    EXPECT_FLOAT_EQ(level.fFogOpaqueDistSqrd, level.fFogOpaqueDist * level.fFogOpaqueDist);

    // A third number below 1, missing numbers and an infinite far distance all give no opaque
    // distance. It is then FLT_MAX, and the square is FLT_MAX as well, since squaring it would
    // overflow.
    const char* thin[] = {"fogswitch 100 1000 0.5 1 1 1 0", "fogswitch 100 1000",
                          "fogswitch 1 inf 1 1 1 1 0"};
    for (const char* line : thin)
    {
        EXPECT_EQ(Run(line), Replies{}) << line;
        EXPECT_EQ(level.fFogOpaqueDist, FLT_MAX) << line;
        EXPECT_EQ(level.fFogOpaqueDistSqrd, FLT_MAX) << line;
    }
    SV_GetConfigstring(CS_FOGVARS, info, sizeof(info));
    const std::string before = info;
    // The backslash separates keys and values in an info string, so this text would add pairs of
    // its own.
    EXPECT_EQ(Run("fogswitch 1 2\\3\\4 5"), Replies{});
    SV_GetConfigstring(CS_FOGVARS, info, sizeof(info));
    EXPECT_EQ(before, info) << "a fog text holding a key separator is refused whole";
}

// A line is "mr", the server's id, the menu and the answer. The script thread waits in a loop and
// records each pair it is woken with.
TEST_F(ClientCommandTest, MenuAnswersReachTheScriptsUnlessStaleOrUnsafe)
{
    const std::vector<int> handles = LoadLevel("main() { for (;;) { self waittill(\"menuresponse\", menu, "
                                               "response); record(menu, response); } }");
    // The id the answers are checked against: lines with 7 are current, the one with 6 is stale.
    Dvar_RegisterInt("sv_serverId", 7, INT_MIN, INT_MAX, 0, "");
    // Names menu 3. An answer for 3 reaches the script as "ingame", while 40 is passed on as the
    // text it is.
    SV_SetConfigstring(CS_SCRIPT_MENUS + 3, "ingame");
    Scr_TestLog().clear();
    // The thread must already be waiting before the first answer, or the notify would find nobody
    // to wake.
    RunOn(player_, handles[0]);

    struct Case
    {
        const char* line;
        std::vector<std::string> heard;
    };
    // A wrong number of words still notifies, with an empty menu and the answer "bad". A stale id,
    // or a semicolon or backslash in the text, notifies nothing.
    const Case cases[] = {
        {"mr 7 3 yes", {"ingame yes"}},
        {"mr 7 40 custom no", {" bad"}}, // five words: a bad answer
        {"mr 7 40 yes", {"40 yes"}},
        {"mr 6 3 yes", {}},
        {"mr 7", {" bad"}},
        {"mr 7 3 a;b", {}},
        {"mr 7 40\\x ok", {}},
    };
    for (const Case& c : cases)
    {
        Scr_TestLog().clear();
        EXPECT_EQ(Run(c.line), Replies{}) << c.line;
        // The command only wakes the waiting thread; this runs it up to its next wait, and the
        // answer is recorded on the way.
        Scr_RunCurrentThreads(SV);
        EXPECT_EQ(Scr_TestLog(), c.heard) << c.line;
    }
}

// Checked first with the handle at 0, where the command must do nothing, and then with the
// script's function set.
TEST_F(ClientCommandTest, GeomStreamDoneRunsTheLevelNotifyWithItsName)
{
    const std::vector<int> handles =
        LoadLevel("main() {}\nlevelNotify(name) { record(name); }", {"main", "levelNotify"});
    Scr_TestLog().clear();
    EXPECT_EQ(Run("geomstreamdone"), Replies{}) << "no level notify: nothing";
    g_scr_data.levelnotify = handles[1];
    EXPECT_EQ(Run("geomstreamdone"), Replies{});
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"geom_stream_done"});
}

TEST_F(ClientCommandTest, ChatIsSentQuotedWithTheDeadMarkAndRefusedWhenItCannotBeQuoted)
{
    EXPECT_EQ(Run("say hello  there"), Replies{"h \"\x15\x15player^7: ^7hello there\""});
    EXPECT_EQ(Run("say"), Replies{}) << "nothing to say";

    // Colour codes inside the name are taken out of the chat line: "^1red^7man" is sent as
    // "redman".
    I_strncpyz(client_.sess.cs.name, "^1red^7man", sizeof(client_.sess.cs.name));
    client_.sess.cs.team = TEAM_AXIS;
    client_.sess.sessionState = SESS_STATE_DEAD;
    EXPECT_EQ(Run("say hi"), Replies{"h \"\x15\x15^8(\x14GAME_DEAD\x15)redman^7: ^7hi\""});

    I_strncpyz(client_.sess.cs.name, "evil\"name", sizeof(client_.sess.cs.name));
    EXPECT_EQ(Run("say hi"), Replies{}) << "a name that would end the quotes";
    I_strncpyz(client_.sess.cs.name, "player", sizeof(client_.sess.cs.name));
    // Called directly, so that the quote and the line break reach G_Say without the command line
    // being split into words first.
    G_Say(player_, nullptr, 0, "a\" ; quit");
    G_Say(player_, nullptr, 0, "line\nbreak");
    EXPECT_EQ(probe_.Replies(), Replies{});

    const std::string longText(300, 'x');
    G_Say(player_, nullptr, 0, longText.c_str());
    const Replies sent = probe_.Replies();
    ASSERT_EQ(sent.size(), 1u);
    // The 149th character is followed directly by the closing quote, so the cut leaves the quoted
    // text complete.
    EXPECT_NE(sent[0].find(std::string(149, 'x') + "\""), std::string::npos) << "cut to 149 characters";
    EXPECT_EQ(sent[0].find(std::string(150, 'x')), std::string::npos);
}

// Word 0 is the command. "a b " and the first long word make 604 characters; a blank and the
// second would make 1205. Joining stops there, so the short "c" is left out although it would fit.
TEST_F(ClientCommandTest, ConcatArgsJoinsWithSingleBlanksAndDropsWhatWouldOverflow)
{
    const std::string word(600, 'w');
    SV_Cmd_TokenizeString(("cmd a b " + word + " " + word + " c").c_str());
    EXPECT_EQ(std::string(ConcatArgs(1)), "a b " + word)
        << "the word that would reach 1,023 and all after it";
    // Starting past the long words gives "c", and starting past the last word gives an empty
    // string.
    EXPECT_EQ(std::string(ConcatArgs(5)), "c");
    EXPECT_EQ(std::string(ConcatArgs(6)), "");
    // Ends the command line opened at the top of this test, which does not go through the probe
    // that would do so itself.
    SV_Cmd_EndTokenizedString();
}

// Built on the spawn fixture because the teleport needs a level with a map. The map is spawned
// before the player is set up.
class TeleportCommandTest : public SpawnTest
{
  protected:
    void SetUp() override
    {
        SpawnTest::SetUp();
        SpawnMap("");
        probe_.SetUp();
        SetUpPlayer(player_);
    }
    void TearDown() override
    {
        probe_.TearDown();
        SpawnTest::TearDown();
    }
    CommandProbe probe_;
    gentity_s* player_ = &g_entities[0];
};

TEST_F(TeleportCommandTest, SetViewposPutsTheEyeAtThePointAndChecksItsWords)
{
    client_.ps.viewHeightCurrent = 60.0f;
    CommandProbe::Client("setviewpos 0 0 100");
    EXPECT_EQ(probe_.Replies(), Replies{});
    // The point given is that of the eye, so the view height comes off: 100 - 60 = 40, and one
    // unit is added.
    EXPECT_FLOAT_EQ(client_.ps.origin[2], 40.0f + 1.0f) << "the feet below the eye (placed a unit up)";
    EXPECT_EQ(client_.ps.viewangles[1], 0.0f);

    // The optional fourth number is the yaw and the fifth the pitch.
    CommandProbe::Client("setviewpos 5 6 100 90 15");
    EXPECT_EQ(client_.ps.origin[0], 5.0f);
    EXPECT_EQ(client_.ps.viewangles[1], 90.0f);
    EXPECT_EQ(client_.ps.viewangles[0], 15.0f);

    const std::string usage = GameMessage("GAME_USAGE\x15: setviewpos x y z yaw");
    // Three to five numbers are taken, and the coordinates must be finite.
    const char* bad[] = {"setviewpos 1 2", "setviewpos 1 2 3 4 5 6", "setviewpos nan 0 0",
                         "setviewpos 0 0 inf"};
    for (const char* line : bad)
    {
        CommandProbe::Client(line);
        EXPECT_EQ(probe_.Replies(), Replies{usage}) << line;
        // Still the 5 of the last good command, so a refused line moved nobody.
        EXPECT_EQ(client_.ps.origin[0], 5.0f) << line;
    }
}

// ---- the co-operative game's settings and the level exit ----

TEST_F(ClientCommandTest, ExitLevelSendsTheConnectedPlayerBackToConnectingWithNoScore)
{
    client_.sess.score = 12;
    client_.sess.archiveTime = 3400;
    EXPECT_EQ(G_GetClientScore(0), 12);
    EXPECT_EQ(G_GetClientArchiveTime(0), 3400);
    EXPECT_EQ(G_GetClientState(0), &client_.sess.cs);
    EXPECT_EQ(G_GetPlayerState(0), &client_.ps);
    EXPECT_EQ(G_GetClientSize(), static_cast<int>(sizeof(gclient_s)));
    ExitLevel();
    EXPECT_EQ(G_GetClientScore(0), 0);
    EXPECT_EQ(client_.sess.connected, CON_CONNECTING);
    // The command buffer is read by its stored size, so the text does not have to end in a zero
    // byte.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(cmd_textArray[0].data), cmd_textArray[0].cmdsize)
                  .find("map_rotate\n"),
              std::string::npos);
}

TEST_F(ClientCommandTest, TheSettingsKeepOneClientAndDedicatedBecomesReadOnlyWhenSet)
{
    Dvar_SetInt(sv_maxclients, 4);
    // The variable's own range holds it at 1, whatever value is set.
    EXPECT_EQ(sv_maxclients->current.integer, 1);
    EXPECT_EQ(g_dedicated->flags & 0x40, 0);
    Dvar_SetInt(g_dedicated, 1);
    // Registered again after the value was changed: it is this second registration, with a
    // dedicated value of 1, that adds the flag bit.
    G_RegisterCoopDvars();
    EXPECT_NE(g_dedicated->flags & 0x40, 0);
    EXPECT_EQ(g_maxDroppedWeapons->current.integer, 16);
    EXPECT_STREQ(g_gametype->current.string, "cmp");
}
} // namespace
