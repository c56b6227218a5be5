// The server's console commands, typed at the console: their registration on both command lists, the
// messages of misuse, the player table, kicks, say and tell, difficulty, the save device and developer
// saves.
#include "sv_fixture.h"

#include "client/client.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Texts = std::vector<std::string>;

// Every test starts from the command lists of a new process and registers the server's commands as its
// start-up does. Lists kept from an earlier test are not that: running a command moves it to its list's
// front, so the registration order is lost, and a test that emptied the lists (as most fixtures do) leaves
// the server's once-only flags saying the commands are there.
class ConsoleCommandTest : public EngineTest
{
  protected:
    // The order matters: the command lists are emptied and the once-only flags cleared before
    // SV_AddOperatorCommands, which would otherwise take the commands for registered and leave the
    // new lists without them.
    void SetUp() override
    {
        EngineTest::SetUp();
        Dvar_ResetForTest();
        SL_Init(SCRIPTINSTANCE_SERVER);
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        Cmd_Shutdown();
        Cmd_Init();
        SV_ResetOperatorCommandsForTest();
        server.SetUp();
        SV_AddOperatorCommands();
        // The queue of pending saves is global, and the devsave test counts its entries from zero.
        SV_ClearPendingSaves();
        Dvar_SetString(sv_mapname, "testmap");
        server.Connect(0, CS_ACTIVE);
        mark_ = cl_consoleRecordCount;
    }
    // Undone from the inside out: the server goes while the console variables still exist, and the
    // base fixture goes last.
    void TearDown() override
    {
        server.TearDown();
        Dvar_Shutdown();
        Cmd_ComErrorCleanup();
        EngineTest::TearDown();
    }
    // Typed at the console: the client's side hands the line to the server's.
    std::string Run(const char* line)
    {
        // Taken before the line runs, so that the text returned is what this one command printed.
        mark_ = cl_consoleRecordCount;
        Cmd_ExecuteSingleCommand(0, 0, line);
        std::string text;
        // The records form a ring indexed by a running count. A command printing more records than
        // the ring holds would overwrite its own first ones, and the text gathered below would be
        // wrong.
        EXPECT_LE(cl_consoleRecordCount - mark_, CL_CONSOLE_RECORD_COUNT);
        for (int i = mark_; i < cl_consoleRecordCount; ++i)
            text += cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT].text;
        return text;
    }
    client_t& cl() { return server.Client(); }
    ServerRecords server;
    // The console record count at the start of the stretch of output under test.
    int mark_ = 0;
};

// Listed in the order of registration, which the first test compares as well as the names; a new
// command belongs at its place in that order, not at the end.
const char* const kServerCommands[] = {
    "update_sv_savegameavailable",
    "select_save_device",
    "force_select_save_device",
    "scriptUsage",
    "difficultyEasy",
    "difficultyMedium",
    "difficultyHard",
    "difficultyFu",
    "stringUsage",
    "devsave",
    "savegame_lastcommit",
    "fast_restart",
    "map_restart",
    "checkpoint_restart",
    "spmap",
    "map",
    "devmap",
    "spdevmap",
    "nextlevel",
    "loadgame",
    "loadgame_continue",
    "heartbeat",
    "onlykick",
    "banUser",
    "banClient",
    "kick",
    "tempBanUser",
    "tempBanClient",
    "unbanUser",
    "clientkick",
    "status",
    "serverinfo",
    "systeminfo",
    "dumpuser",
    "map_rotate",
    "gameCompleteStatus",
    "killserver",
    "say",
    "tell",
    "loadfastfile",
    "unloadfastfile",
};

// The names of a command list in registration order (each registration goes to the list's front).
Texts RegisteredNames(const Texts& among)
{
    // Static so that the lambda can reach it without a capture; it therefore keeps the names of an
    // earlier call and is cleared first. Inserting at the front turns the newest-first walk into
    // registration order.
    static Texts names;
    names.clear();
    Cmd_ForEach([](const char* name) { names.insert(names.begin(), name); });
    // Commands registered by others are left out, so the result can be compared with the given
    // list directly.
    Texts kept;
    for (const std::string& name : names)
        if (std::find(among.begin(), among.end(), name) != among.end())
            kept.push_back(name);
    return kept;
}

// The client's list holds each name with a function that forwards the line to the server, so
// finding the command there does not yet show that a handler runs; the heartbeat at the end does.
TEST_F(ConsoleCommandTest, EveryCommandIsKnownToTheClientAndRunByTheServer)
{
    for (const char* name : kServerCommands)
    {
        const cmd_function_s* cmd = Cmd_FindCommand(name);
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->function, Cbuf_AddServerText_f) << name;
    }
    // Compared before any command is run in this test, since a run would move its command to the
    // front and change the order.
    const Texts all(std::begin(kServerCommands), std::end(kServerCommands));
    EXPECT_EQ(RegisteredNames(all), all);
    // The map commands complete from the maps, the load command from the saves.
    for (const char* name : {"map", "spmap", "devmap", "spdevmap"})
    {
        EXPECT_STREQ(Cmd_FindCommand(name)->autoCompleteDir, "maps") << name;
        EXPECT_STREQ(Cmd_FindCommand(name)->autoCompleteExt, "d3dbsp") << name;
    }
    EXPECT_STREQ(Cmd_FindCommand("loadgame")->autoCompleteDir, "save");
    EXPECT_STREQ(Cmd_FindCommand("loadgame")->autoCompleteExt, "svg");
    for (const char* name : {"map_restart", "nextlevel", "loadgame_continue", "status"})
        EXPECT_EQ(Cmd_FindCommand(name)->autoCompleteDir, nullptr) << name;
    // Registration happens once.
    mark_ = cl_consoleRecordCount;
    SV_AddOperatorCommands();
    SV_AddOperatorOnlineCommands();
    EXPECT_EQ(cl_consoleRecordCount, mark_);
    // The server's side runs the handler.
    EXPECT_EQ(Run("heartbeat"), "");
    // INT_MIN lies below any server time, so the next heartbeat is due at once.
    EXPECT_EQ(svs.nextHeartbeatTime, INT_MIN);
}

TEST_F(ConsoleCommandTest, MisuseIsReportedAndChangesNothing)
{
    struct Case
    {
        const char* line;
        const char* printed;
    };
    // Slot arguments fail in two ways. A character that is not a digit, the minus sign included,
    // gives "Bad slot number" with the text as typed; a number outside the slots gives "Bad client
    // slot" with its value. 99999999999 does not fit an int and is reported as 2147483647, the
    // largest one.
    const Case running[] = {
        {"onlykick", "Usage: onlykick <player name>\nonlykick all = kick everyone\n"},
        {"kick a b", "Usage: kick <player name>\nkick all = kick everyone\n"},
        {"clientkick", "Usage: clientkick <client number>\n"},
        {"tempBanClient 1 2", "Usage: tempBanClient <client number>\n"},
        {"banUser", "Usage: banUser <player name>\n"},
        {"banClient 1 2", "Usage: banClient <client number>\n"},
        {"unbanUser", "Usage: unban <client name>\n"},
        {"dumpuser", "Usage: info <userid>\n"},
        {"devsave", "syntax: devsave <name>\n"},
        {"clientkick 0a", "Bad slot number: 0a\n"},
        {"clientkick -1", "Bad slot number: -1\n"},
        {"clientkick 1", "Bad client slot: 1\n"},
        {"clientkick 99999999999", "Bad client slot: 2147483647\n"},
        {"onlykick nobody", "Player nobody is not on the server\n"},
        {"dumpuser nobody", "Player nobody is not on the server\n"},
        {"loadfastfile ../common", "Bad fast file name: ../common\n"},
        {"unloadfastfile maps/level", "Bad fast file name: maps/level\n"},
        {"loadfastfile", "Bad fast file name: \n"},
    };
    for (const Case& c : running)
        EXPECT_EQ(Run(c.line), c.printed) << c.line;

    // Slot 0 is in range, so a free one gets a message of its own rather than the bad slot
    // message.
    cl().header.state = CS_FREE;
    EXPECT_EQ(Run("clientkick 0"), "Client 0 is not active\n");

    // With no server running, this check comes before the others: "onlykick x" no longer gets as
    // far as looking for the player.
    Dvar_SetBool(com_sv_running, false);
    for (const char* line : {"status", "onlykick x", "clientkick 0", "kick x", "tempBanClient 0", "banUser x",
                             "banClient 0", "dumpuser x", "say hi", "tell 0 hi"})
        EXPECT_EQ(Run(line), "Server is not running.\n") << line;
    EXPECT_EQ(Run("devsave x"), "Game is not running.\n");
    // Unbanning works on the ban list and not on players, so it gets to its usage message without
    // a running server.
    EXPECT_EQ(Run("unbanUser"), "Usage: unban <client name>\n");
    EXPECT_TRUE(SvTest_Commands(cl()).empty());
}

TEST_F(ConsoleCommandTest, StatusListsThePlayersInColumns)
{
    // A client that is still connecting shows CNCT in the ping column. Its last message is 600 old
    // because its last packet came at 400 and the server's clock stands at 1000.
    cl().header.state = CS_CONNECTED;
    cl().guid = 12;
    cl().rate = 5000;
    cl().lastPacketTime = 400;
    EXPECT_EQ(Run("status"),
              "map: testmap\n"
              "num score ping guid   name            lastmsg address               qport rate\n"
              "--- ----- ---- ------ --------------- ------- --------------------- ----- -----\n"
              "  0     0 CNCT     12 player^7              600 loopback                5000\n"
              "\n");
    cl().header.state = CS_ACTIVE;
    // The ping column is four characters wide, so 12000 is shown as 9999. The name keeps its own
    // colour code and is closed with ^7, which keeps the colour from running into the columns
    // behind it.
    cl().ping = 12000;
    strcpy(cl().name, "^1Red");
    const std::string printed = Run("status");
    EXPECT_NE(printed.find("  0     0 9999     12 ^1Red^7             "), std::string::npos) << printed;
    // The state takes precedence over the ping: the 50 set below is not shown for a zombie.
    cl().header.state = CS_ZOMBIE;
    cl().ping = 50;
    EXPECT_NE(Run("status").find("  0     0 ZMBI "), std::string::npos);
}

TEST_F(ConsoleCommandTest, SayAndTellSendTheConsolesWords)
{
    // Quotes around the whole text are removed, and words typed apart are joined again with single
    // blanks, so the three blanks of the second line become one.
    EXPECT_EQ(Run("say \"hello\""), "");
    Run("say hello   there");
    // The literals are split after \x15 because a hex escape takes in every hex digit that
    // follows, and the c of "console" is one.
    EXPECT_EQ(SvTest_Commands(cl()), (Texts{"h \"\x15"
                                            "console: hello\"",
                                            "h \"\x15"
                                            "console: hello there\""}));
    EXPECT_EQ(cl().reliableCommandInfo[1].type, SV_CMD_CAN_IGNORE);

    // Marking all commands as sent and acknowledged empties the client's queue, so the next check
    // sees just what the tell adds.
    cl().reliableAcknowledge = cl().reliableSent = cl().reliableSequence;
    Run("tell 0 psst  quiet");
    EXPECT_EQ(SvTest_Commands(cl()), (Texts{"h \"\x15"
                                            "console: psst quiet\""}));
    cl().reliableAcknowledge = cl().reliableSent = cl().reliableSequence;
    // A slot without a player, a missing text and a client still loading are all passed over
    // without a message to the console or to the client.
    EXPECT_EQ(Run("tell 1 nobody"), "");
    EXPECT_EQ(Run("tell 0"), "");
    cl().header.state = CS_CLIENTLOADING;
    EXPECT_EQ(Run("tell 0 not yet"), "");
    EXPECT_TRUE(SvTest_Commands(cl()).empty());
}

TEST_F(ConsoleCommandTest, TheHostPlayerIsNeverKicked)
{
    // The word is looked up as a player's name first, hence the message, and then stands for
    // everyone. That reaches the host too and accounts for the first of the three refusals below.
    EXPECT_EQ(Run("onlykick all"), "Player all is not on the server\n");
    EXPECT_EQ(Run("clientkick 0"), "");
    EXPECT_EQ(Run("kick player"), "");
    // Each refusal is sent, droppable: none replaces another.
    EXPECT_EQ(SvTest_Commands(cl()),
              (Texts{"e \"EXE_CANNOTKICKHOSTPLAYER\"", "e \"EXE_CANNOTKICKHOSTPLAYER\"",
                     "e \"EXE_CANNOTKICKHOSTPLAYER\""}));
    EXPECT_EQ(cl().reliableCommandInfo[1].type, SV_CMD_CAN_IGNORE);
    EXPECT_EQ(cl().header.state, CS_ACTIVE);
    // The refusals travel as commands of the connection; no out-of-band disconnect goes out.
    EXPECT_TRUE(SvTest_TakeClientPackets().empty());
}

// The printed text also decides which ban is expected: a line that speaks of cheating must leave
// the GUID in the first temporary ban slot, any other must leave the slot empty.
struct KickCase
{
    const char* line;
    const char* printed;
};

TEST_F(ConsoleCommandTest, AKickedPlayerInTheGameIsToldWhyAndBannedBrieflyByItsGuid)
{
    // The name matches with or without its colour code and in any case. The three forms that ban
    // print the cheating line; onlykick and clientkick remove the player without a ban.
    const KickCase cases[] = {
        {"tempBanUser cheater", "0:^1Cheater EXE_PLAYERKICKED\nCheater (guid 77) was kicked for cheating\n"},
        {"kick ^1Cheater", "0:^1Cheater EXE_PLAYERKICKED\nCheater (guid 77) was kicked for cheating\n"},
        {"tempBanClient 0", "0:^1Cheater EXE_PLAYERKICKED\nCheater (guid 77) was kicked for cheating\n"},
        {"onlykick cheater", "0:^1Cheater EXE_PLAYERKICKED\n"},
        {"clientkick 0", "0:^1Cheater EXE_PLAYERKICKED\n"},
        {"onlykick all", "Player all is not on the server\n0:^1Cheater EXE_PLAYERKICKED\n"},
    };
    for (const KickCase& c : cases)
    {
        // Each case needs a clean start: the last one left a zombie in the slot and perhaps a ban
        // in the first entry, which would pass for this case's result.
        memset(svs.tempBans, 0, sizeof(svs.tempBans));
        // An IP address makes the client a remote one; over the loopback it would be the host,
        // whose kick is refused.
        server.Connect(0, CS_ACTIVE, NA_IP, "^1Cheater");
        cl().reliableAcknowledge = cl().reliableSent = cl().reliableSequence;
        cl().guid = 77;
        svs.time = 9000;
        EXPECT_EQ(Run(c.line), c.printed) << c.line;
        EXPECT_EQ(cl().header.state, CS_ZOMBIE) << c.line;
        EXPECT_EQ(cl().lastPacketTime, 9000) << c.line;
        // The player that left gets no notice of its own leaving, only the reason it is disconnected.
        EXPECT_EQ(SvTest_Commands(cl()), (Texts{"w \"EXE_PLAYERKICKED\""})) << c.line;
        // The sequence number is that of the newest command, and its remainder is the place in the
        // ring. The reason must not be droppable, or the player might never learn it.
        EXPECT_EQ(cl().reliableCommandInfo[cl().reliableSequence % MAX_RELIABLE_COMMANDS].type,
                  SV_CMD_RELIABLE);
        EXPECT_TRUE(SvTest_TakeClientPackets().empty()) << c.line;
        EXPECT_EQ(svs.tempBans[0].guid, std::string(c.printed).find("cheating") != std::string::npos ? 77 : 0)
            << c.line;
        // A zombie is not dropped again.
        EXPECT_EQ(Run("clientkick 0"), "") << c.line;
        // The second kick added nothing: the one command is still the first kick's.
        EXPECT_EQ(SvTest_Commands(cl()).size(), 1u) << c.line;
    }
}

// A client that is merely connected gets the reason as a connectionless packet, and its queue of
// commands stays empty.
TEST_F(ConsoleCommandTest, AKickedPlayerNotYetInTheGameIsToldOutOfBand)
{
    server.Connect(0, CS_CONNECTED, NA_IP, "^1Cheater");
    // Without a GUID the cheating line is not printed either, though the same command prints it
    // for GUID 77.
    cl().guid = 0;
    EXPECT_EQ(Run("kick cheater"), "0:^1Cheater EXE_PLAYERKICKED\n");
    EXPECT_EQ(cl().header.state, CS_ZOMBIE);
    EXPECT_TRUE(SvTest_Commands(cl()).empty());
    EXPECT_EQ(SvTest_TakeClientPackets(), (Texts{"disconnect EXE_PLAYERKICKED"}));
    EXPECT_EQ(svs.tempBans[0].guid, 0) << "no guid, no ban";
}

TEST_F(ConsoleCommandTest, DifficultySetsTheDamageAndTheInvulnerability)
{
    struct Case
    {
        const char* command;
        int skill;
        float multiplier;
        int invulnerable;
    };
    // The multiplier is 100 divided by a health that falls as the skill rises: 100 / 500 is 0.2 on
    // easy, 100 / 115 about 0.87 on the hardest. The floats are compared exactly.
    const Case cases[] = {
        {"difficultyEasy", 0, 100.0f / 500.0f, 4000},
        {"difficultyMedium", 1, 100.0f / 275.0f, 1000},
        {"difficultyHard", 2, 100.0f / 165.0f, 100},
        {"difficultyFu", 3, 100.0f / 115.0f, 100},
    };
    for (const Case& c : cases)
    {
        // Moved off 100 before each command, so that the 100 found afterwards is the command's own
        // doing.
        Dvar_SetInt(g_player_maxhealth, 250);
        Run(c.command);
        EXPECT_EQ(g_gameskill->current.integer, c.skill) << c.command;
        EXPECT_EQ(g_player_maxhealth->current.integer, 100) << c.command;
        EXPECT_EQ(player_damageMultiplier->current.value, c.multiplier) << c.command;
        EXPECT_EQ(player_deathInvulnerableTime->current.integer, c.invulnerable) << c.command;
    }
}

TEST_F(ConsoleCommandTest, DevsaveQueuesAConsoleSaveUnderItsNameWithoutExtension)
{
    // The arguments are name, description and screenshot name; the quotes keep the description's
    // two words together as one argument.
    Run("devsave level.sav \"my save\" shot");
    ASSERT_EQ(pendingSaveGlob.count, 1);
    const PendingSave& save = pendingSaveGlob.pendingSaves[0];
    EXPECT_STREQ(save.filename, "level");
    EXPECT_STREQ(save.description, "my save");
    EXPECT_STREQ(save.screenShotName, "shot");
    EXPECT_EQ(save.saveType, SAVE_TYPE_CONSOLE);
    EXPECT_EQ(save.commitLevel, 6u);
    EXPECT_FALSE(save.suppressPlayerNotify);

    // From here one condition at a time refuses the save. Each is put right before the next is
    // tried, so that the message names the condition under test, and the count at the end shows
    // that no refusal queued anything.
    Dvar_RegisterInt("g_reloading", 1, 0, 1, 0, "");
    EXPECT_EQ(Run("devsave other"), "savegame request ignored\n");
    Dvar_SetIntByName("g_reloading", 0);
    Dvar_SetBool(sv_cheats, false);
    EXPECT_EQ(Run("devsave other"), "Saving games from the console is cheat protected.\n");
    Dvar_SetBool(sv_cheats, true);
    sv.state = SS_LOADING;
    EXPECT_EQ(Run("devsave other"), "Game is not running.\n");
    EXPECT_EQ(pendingSaveGlob.count, 1);
}

TEST_F(ConsoleCommandTest, InformationCommandsPrintTheirTables)
{
    std::string printed = Run("serverinfo");
    // Found at position 0: the heading must come first, with nothing printed ahead of it.
    EXPECT_EQ(printed.find("Server info settings:\n"), 0u);
    EXPECT_NE(printed.find("sv_hostname"), std::string::npos) << printed;
    printed = Run("systeminfo");
    EXPECT_EQ(printed.find("System info settings:\n"), 0u);
    EXPECT_NE(printed.find("sv_cheats"), std::string::npos) << printed;
    strcpy(cl().userinfo, "\\name\\player\\rate\\5000");
    printed = Run("dumpuser player");
    EXPECT_EQ(printed.find("userinfo\n--------\n"), 0u);
    EXPECT_NE(printed.find("rate"), std::string::npos) << printed;
    EXPECT_EQ(Run("map_rotate"), "");
    EXPECT_EQ(Run("gameCompleteStatus"), "");
}

TEST_F(ConsoleCommandTest, TheSaveDeviceIsCheckedForTheSignedInPlayer)
{
    // Set to true beforehand, so that the false found below can come from nothing but the
    // command's check.
    Dvar_SetBool(sv_saveGameAvailable, true);
    Run("update_sv_savegameavailable");
    EXPECT_TRUE(sv_saveDeviceAvailable->current.enabled);
    EXPECT_FALSE(sv_saveGameAvailable->current.enabled); // no save exists yet

    // In an online game the device is left alone.
    const dvar_s* online = Dvar_RegisterBool("onlinegame", true, 0, "");
    // Set to true again: had the command checked the device, it would have turned this off as
    // above.
    Dvar_SetBool(sv_saveGameAvailable, true);
    Run("select_save_device");
    EXPECT_TRUE(sv_saveGameAvailable->current.enabled);
    Dvar_SetBool(online, false);

    // Local client 0 needs a controller and an active connection to count as a game being played.
    CL_MapControllerIndexToLocalClient(0, 0);
    clientUIActives[0].connectionState = CA_ACTIVE;
    EXPECT_EQ(Run("select_save_device"), "select_save_device is not available while a game is running - use "
                                         "force_select_save_device instead\n");
    // The refused command still cleared this flag, which was true until then; just the choice of a
    // device was turned down.
    EXPECT_FALSE(sv_saveGameAvailable->current.enabled);
    clientUIActives[0].connectionState = CA_DISCONNECTED;
    // Turned off so that the true found after the command shows that the device was looked for
    // again.
    Dvar_SetBool(sv_saveDeviceAvailable, false);
    EXPECT_EQ(Run("select_save_device"), "");
    EXPECT_TRUE(sv_saveDeviceAvailable->current.enabled);
    EXPECT_EQ(Run("force_select_save_device"), "");
    // The mapping is global state of the client and would otherwise stay in place for later tests.
    CL_MapControllerIndexToLocalClient(0, -1);
}
} // namespace
