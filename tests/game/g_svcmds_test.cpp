// The operator's console commands the game answers: the entity list, the address filters published in
// g_banIPs (and the note that nothing checks connections against them), and the dedicated server's chat.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "game/g_dvars.h"
#include "game/g_main_coop.h"
#include "game/g_svcmds.h"

#include "core/cmd.h"
#include "core/dvar.h"

#include <string>

namespace
{
// Expected after an accepted addip and after listip; refused addresses and removeip print their
// own message instead.
const char NOT_CHECKED[] = "IP filters are only listed: no connection is checked against them.\n";

// Each test sends lines through Console, which returns the text printed, and then looks at the
// published list in g_banIPs, the entries in ipFilters or the messages the probe caught. The list
// and its count are globals, so they are emptied around each test.
class ServerConsoleCommandTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        FreshDvars();
        // The variable and the count are reset together, because the variable is only the
        // published copy of the list. Old entries may remain in ipFilters; a count of zero makes
        // them unused.
        Dvar_SetString(g_banIPs, "");
        numIPFilters = 0;
        probe_.SetUp();
        ClearPrintHistory();
    }
    void TearDown() override
    {
        numIPFilters = 0;
        probe_.TearDown();
        EndDvars();
        GameScriptTest::TearDown();
    }

    // Runs the console line; what it printed.
    static std::string Console(const char* line, int handled = 1)
    {
        // Cleared first, so the returned text belongs to this line alone.
        ClearPrintHistory();
        EXPECT_EQ(CommandProbe::Console(line), handled) << line;
        return WithoutDvarSets(PrintHistory());
    }
    static std::string Bans() { return g_banIPs->current.string; }

    CommandProbe probe_;
};

TEST_F(ServerConsoleCommandTest, AFilterAddedAndRemovedLeavesNoBanAndItsEntryIsReused)
{
    EXPECT_EQ(Console("addip 10.0.0.1"), NOT_CHECKED);
    EXPECT_EQ(Bans(), "10.0.0.1 ");
    // A part written as 0 gets a zero mask byte and so stands for any number. The first part sits
    // in the lowest byte.
    EXPECT_EQ(ipFilters[0].mask, 0xFF0000FFu) << "255.0.0.255 in written byte order";
    EXPECT_EQ(Console("removeip 10.0.0.1"), "Removed.\n");
    EXPECT_EQ(Bans(), "");
    // Command names ignore case, and parts left out count as 0, so "192.168" is published as
    // 192.168.0.0.
    EXPECT_EQ(Console("ADDIP 192.168"), NOT_CHECKED);
    EXPECT_EQ(numIPFilters, 1) << "the freed entry was taken again";
    EXPECT_EQ(Bans(), "192.168.0.0 ");
    EXPECT_EQ(Console("addip 1.2.3.4.5"), NOT_CHECKED);
    EXPECT_EQ(Bans(), "192.168.0.0 1.2.3.4 ") << "a fifth number is ignored";
}

TEST_F(ServerConsoleCommandTest, BadAddressesAndMisuseArePrintedAndChangeNothingVisible)
{
    struct Case
    {
        const char* line;
        const char* printed;
    };
    // The message quotes the text from the point where a number was expected: nothing after
    // "1.2.", and ".3" for "1..3".
    const Case cases[] = {
        {"addip x.1.2.3", "Bad filter address: x.1.2.3\n"}, {"addip 1.2.", "Bad filter address: \n"},
        {"addip 1..3", "Bad filter address: .3\n"},         {"addip", "Usage:  addip <ip-mask>\n"},
        {"removeip", "Usage:  sv removeip <ip-mask>\n"},    {"removeip y", "Bad filter address: y\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Console(c.line), c.printed) << c.line;
        EXPECT_EQ(Bans(), "") << c.line;
    }
    // An entry is taken before the address is read and marked free again on failure, so the three
    // bad addip lines share one entry.
    EXPECT_EQ(numIPFilters, 1) << "the entry a bad address took stays free";
    EXPECT_EQ(ipFilters[0].compare, IPFILTER_FREE);
    const std::string digits(128, '1');
    EXPECT_EQ(Console(("addip " + digits).c_str()), "Bad filter address: " + digits + "\n");
    // The length of a part decides, not its value: 127 zeros and a 7 make 128 digits and are
    // refused although the number is 7.
    EXPECT_EQ(Console(("addip 1." + std::string(127, '0') + "7").c_str()),
              "Bad filter address: " + std::string(127, '0') + "7\n");
}

TEST_F(ServerConsoleCommandTest, RemoveMatchesTheMaskOfTheSameText)
{
    Console("addip 10.0.0.0");
    EXPECT_EQ(Console("removeip 10.0.0.1"), "Didn't find 10.0.0.1.\n");
    EXPECT_EQ(Bans(), "10.0.0.0 ");
    EXPECT_EQ(Console("removeip 10"), "Removed.\n");
    EXPECT_EQ(Bans(), "");
}

TEST_F(ServerConsoleCommandTest, AFullListRefusesAnotherFilter)
{
    for (int i = 0; i < MAX_IPFILTERS; ++i)
        ipFilters[i] = {0xFF, static_cast<uint32_t>(i % 200 + 1)};
    numIPFilters = MAX_IPFILTERS;
    EXPECT_EQ(Console("addip 9.9.9.9"), "IP filter list is full\n");
    // The list was filled without the command, so it has to be published by hand.
    UpdateIPBans();
    EXPECT_LE(Bans().size(), 1535u) << "the published text is cut";
    // rfind from position 0 tests whether the text starts with these addresses; the cut drops the
    // end of the list, not its beginning.
    EXPECT_EQ(Bans().rfind("1.0.0.0 2.0.0.0 ", 0), 0u);
    EXPECT_EQ(Bans().find("9.9.9.9"), std::string::npos);
}

TEST_F(ServerConsoleCommandTest, ListIpShowsTheVariableAndSaysNothingChecksIt)
{
    EXPECT_EQ(Console("listip"), NOT_CHECKED);
    // The command prints only the note at once and queues the variable's name as a console line,
    // so the value appears when the command buffer runs. The text is built from cmdsize and does
    // not rely on a terminator.
    const std::string queued(reinterpret_cast<const char*>(cmd_textArray[0].data), cmd_textArray[0].cmdsize);
    EXPECT_EQ(queued.rfind("g_banIPs\n", 0), 0u) << queued;
}

TEST_F(ServerConsoleCommandTest, EntityListShowsEveryEntityButThePlayer)
{
    gentity_s* named = Spawn("script_origin");
    gentity_s* unnamed = G_Spawn();
    // Without a class name the entity is still listed, but its line ends after the type name.
    unnamed->classname = 0;
    gentity_s* freed = G_Spawn();
    G_FreeEntity(freed);
    const std::string expected = std::string("  ") + std::to_string(named->s.number) + ": '" +
                                 G_GetEntityTypeName(named) + "', 'script_origin'\n" + "  " +
                                 std::to_string(unnamed->s.number) + ": '" + G_GetEntityTypeName(unnamed) +
                                 "'\n";
    EXPECT_EQ(Console("entitylist"), expected);
}

TEST_F(ServerConsoleCommandTest, SayIsTheDedicatedServersAndAnythingElseIsNotTheGames)
{
    // A result of 0 means the game did not take the line; say is left alone unless the server is
    // dedicated.
    EXPECT_EQ(Console("say hello", 0), "");
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{});
    Dvar_SetInt(g_dedicated, 1);
    // The message is put together from the parsed words with one space between them, so the double
    // space is lost.
    Console("say hello  there");
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{GameMessage("GAME_SERVER\x15: hello there")});
    // The line still counts as handled, although nothing is sent.
    Console("say \"a\\\"b\"");
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{}) << "a double quote cannot be sent";
    Dvar_SetInt(g_dedicated, 0);
    Console("map_restart", 0);
    Console("", 0);
}
} // namespace
