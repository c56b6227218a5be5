// Script prints and the game messages scripts send to players.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "client/client.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/gscr_message.h"
#include "server/sv_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Joins the script fixture with a probe that collects the commands sent to the player. Load
// compiles the bodies and Run executes one; the test then reads the errors, the console text and
// the probe's replies.
class GScrMessageTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        probe_.SetUp();
        // The dvar pointers stay set once registered, so the checks keep later tests in the same
        // process from registering again.
        if (!sv_maxclients)
            SV_RegisterDvars();
        if (!g_no_script_spam)
            G_RegisterDvars();
        // Starts from the built-in channels, without those an earlier test opened.
        Con_InitChannels();
        for (const char* name : {"loc_warnings", "loc_warningsAsErrors"})
            if (!Dvar_FindVar(name))
                Dvar_RegisterBool(name, false, 0, "");
        // Set on every SetUp, since tests change these dvars and their values would carry over.
        SetLocalization(false, false);
        Dvar_SetBool(g_no_script_spam, false);
    }

    void TearDown() override
    {
        probe_.TearDown();
        GameScriptTest::TearDown();
    }

    static void SetLocalization(bool warnings, bool asErrors)
    {
        Dvar_SetBoolByName("loc_warnings", warnings);
        Dvar_SetBoolByName("loc_warningsAsErrors", asErrors);
    }

    // Compiles one level of a function for each body (a level is compiled once a test); Run(i) then
    // runs the i-th with the player as self, on a console and a log cleared first.
    void Load(const std::vector<std::string>& bodies)
    {
        // A connected client with a name, because passing self to a message prints that name.
        client_.sess.connected = CON_CONNECTED;
        I_strncpyz(client_.sess.cs.name, "Sarge", sizeof(client_.sess.cs.name));
        g_entities[0].client = &client_;
        // The developer builtins' blocks are kept, as on a developer's machine.
        gScrVarPub[SV].developer_script = true;
        handles_ = LoadBodies(bodies);
        // The flag matters while compiling: blocks between /# and #/ kept then still run with it
        // off.
        gScrVarPub[SV].developer_script = false;
    }

    // i is the position of the body given to Load, which must have run first; it is not
    // range-checked.
    void Run(size_t i) { RunBody(&g_entities[0], handles_[i]); }

    std::vector<int> handles_;

    CommandProbe probe_;
};

// A plain token is preceded by \x15, while localized references are sent by name with \x14 between
// them. iprintln() sends command f and iprintlnbold() command g. A tab inside a text arrives as a
// dot.
TEST_F(GScrMessageTest, GameMessagesMarkEveryPlainTokenAndNameThePlayer)
{
    struct Case
    {
        const char* call;
        bool warnings;
        std::string sent;
    };
    // The literals are split after \x15 where a digit follows, since a hex escape takes in every
    // hex digit after it and "\x155" would be one character.
    const Case cases[] = {
        {"iprintln(5, \" \", 3);", false,
         "f \"\x15"
         "5\x15 \x15"
         "3\""},
        {"iprintlnbold(self);", false, "g \"\x15Sarge^7\""},
        {"iprintln(\"tab\there\");", false, "f \"\x15tab.here\""},
        {"iprintln(\"hello\");", true, "f \"\x15UNLOCALIZED: hello\""},
        {"iprintln(&\"GAME_ONE\", &\"GAME_TWO\");", false, "f \"GAME_ONE\x14GAME_TWO\""},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string("    ") + c.call + "\n");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        SetLocalization(c.warnings, false);
        Run(i);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{}) << PrintHistory();
        EXPECT_EQ(probe_.Replies(), std::vector<std::string>{c.sent});
        // The warning must appear in the row that turns it on and in no other, although other rows
        // print plain text too.
        EXPECT_EQ(PrintHistory().find("WARNING: Non-localized Game Message string") != std::string::npos,
                  c.warnings);
    }
}

TEST_F(GScrMessageTest, BadMessageParametersAreErrorsOfTheirParameter)
{
    Spawn("script_origin", "spot");
    // 1100 characters, past the limit of 1024 that the error names.
    const std::string longText(1100, '7');
    Load({"    iprintln(&\"BAD-REF\");\n", "    iprintln(getent(\"spot\", \"targetname\"));\n",
          "    iprintln(\"" + longText + "\");\n"});
    Run(0);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Illegal localized string reference"});
    EXPECT_NE(
        PrintHistory().find("Illegal localized string reference: BAD-REF must contain only alpha-numeric "
                            "characters and underscores"),
        std::string::npos);
    Run(1);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Entity is not a player"});
    // A message longer than its buffer is refused before anything of it is written.
    Run(2);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"Game Message is too long. Max length is 1024\n"});
    EXPECT_EQ(probe_.Replies(), std::vector<std::string>{});
}

// setprintchannel() returns the channel that was current before the call, so the second call with
// "mine" records the number the first one selected. print() adds no newline, and its pieces join
// with the println() after it into "a1(1, 2, 3)b". A channel closed to scripts and a channel that
// does not exist raise different errors.
TEST_F(GScrMessageTest, PrintsGoToTheScriptChannelUnlessSilenced)
{
    Load({"    /# createprintchannel(\"mine\");\n"
          "    record(setprintchannel(\"script\"));\n"
          "    print(\"a\", 1, (1, 2, 3));\n"
          "    println(\"b\"); #/\n",
          "    /# setprintchannel(\"mine\");\n"
          "    record(setprintchannel(\"mine\"));\n"
          "    setprintchannel(\"gfx\");\n"
          "    setprintchannel(\"nosuchchannel\");\n"
          "    setprintchannel(999); #/\n",
          "    /# println(\"silent\"); #/\n"});
    Run(0);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"24"});
    EXPECT_NE(PrintHistory().find("a1(1, 2, 3)b\n"), std::string::npos) << PrintHistory();
    int mine = 0;
    // Found in capitals although created in lower case, so channel names ignore case.
    ASSERT_TRUE(Con_GetChannel("MINE", &mine));
    EXPECT_TRUE(Con_ScriptHasPermission(mine));

    Run(1);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{std::to_string(mine)});
    EXPECT_EQ(RuntimeErrors(),
              (std::vector<std::string>{"Script does not have permission to print to this channel",
                                        "Invalid Print Channel", "Invalid Print Channel"}));

    Dvar_SetBool(g_no_script_spam, true);
    Run(2);
    EXPECT_EQ(PrintHistory().find("silent"), std::string::npos);
}

TEST(GScrMessageCharTest, ControlBytesOtherThanButtonGlyphsAreNotMessageCharacters)
{
    // Counts in an int because a signed char could never reach 128 and the loop would not end.
    // Negative values, 0, 7 to 13 and 24 to 27 are refused; 31 and everything above it is
    // accepted.
    for (int c = -128; c < 128; ++c)
    {
        const bool glyph = (c >= 1 && c <= 6) || (c >= 14 && c <= 23) || (c >= 28 && c <= 30);
        EXPECT_EQ(Scr_IsValidMessageChar(static_cast<char>(c)) != 0, c >= 31 || glyph) << c;
    }
}

TEST(GScrChannelTest, ALongNameOpensOnceAndTheTableFills)
{
    Con_InitChannels();
    // Names are cut to 31 characters, so the first 31 of these 40 find the channel. Opening the
    // long name again succeeds without using another slot.
    const std::string name(40, 'q');
    ASSERT_TRUE(Con_OpenChannel(name.c_str(), true));
    int channel = -1;
    ASSERT_TRUE(Con_GetChannel(name.substr(0, 31).c_str(), &channel));
    EXPECT_EQ(channel, 25);
    ASSERT_TRUE(Con_OpenChannel(name.c_str(), false));
    // Channel 25 is taken, so "c26" gets slot 26 and so on to "c255" in slot 255. "c256" finds the
    // table full, which leaves opened at 256.
    int opened = 26;
    while (Con_OpenChannel(("c" + std::to_string(opened)).c_str(), false))
        ++opened;
    EXPECT_EQ(opened, 256);
    EXPECT_FALSE(Con_IsChannelOpen(256));
    Con_InitChannels();
    EXPECT_FALSE(Con_IsChannelOpen(25));
}
} // namespace
