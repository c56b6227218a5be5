// The config-string store: what is stored and what is told to the clients (batches, long values in parts,
// the system info's values, each client's own entry of config string 9), the key and value pairs, the
// info strings of the console variables, and the slots' user info.
#include "core/dvar_fixture.h"
#include "sv_fixture.h"

#include "core/info_string.h"
#include "script/scr_stringlist.h"

#include <string>
#include <vector>

namespace
{
class ConfigstringTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        server.SetUp();
        server.Connect(0, CS_ACTIVE);
        MarkConsole();
    }
    void TearDown() override
    {
        server.TearDown();
        DvarTest::TearDown();
    }
    std::string Get(int index)
    {
        char text[8192];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
    std::vector<std::string> Sent() { return SvTest_Commands(server.Client()); }
    // As if the client had been sent and had acknowledged everything queued so far.
    void Acknowledge()
    {
        client_t& cl = server.Client();
        cl.reliableSent = cl.reliableAcknowledge = cl.reliableSequence;
    }
    ServerRecords server;
};

TEST_F(ConfigstringTest, ChangesAreStoredAndOnlyRealChangesAreSent)
{
    SV_SetConfigstring(20, "abc");
    SV_SetConfigstring(20, "abc"); // its current text: nothing stored, nothing sent
    EXPECT_EQ(Get(20), "abc");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"d 14 3 abc"}));

    // A null value is the empty string.
    SV_SetConfigstring(20, nullptr);
    EXPECT_EQ(Get(20), "");
    EXPECT_EQ(Sent().back(), "d 14 0 ");

    // Below 1395 the case is kept; from there the lower-case text is stored.
    SV_SetConfigstring(1394, "MiXeD");
    SV_SetConfigstring(1395, "MiXeD");
    EXPECT_EQ(Get(1394), "MiXeD");
    EXPECT_EQ(Get(1395), "mixed");
}

TEST_F(ConfigstringTest, ABundleGoesOutAsFewBatchesAsFit)
{
    const configstringBundle three[] = {{5, "abc"}, {16, "x"}, {300, "hello world"}};
    SV_SetConfigstringBundle(three, 3, true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"d 5 3 abc10 1 x12c b hello world"}));

    // Entries that would bring the batch to 512 characters start a new one.
    Acknowledge();
    const std::string long1(250, 'a'), long2(250, 'b');
    const configstringBundle two[] = {{40, long1.c_str()}, {41, long2.c_str()}};
    SV_SetConfigstringBundle(two, 2, true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"d 28 fa " + long1, "d 29 fa " + long2}));

    // Without send, or while a map spawns, a change is stored and not sent; a restart sends again.
    Acknowledge();
    const configstringBundle one[] = {{50, "quiet"}};
    SV_SetConfigstringBundle(one, 1, false);
    sv.state = SS_LOADING;
    SV_SetConfigstring(51, "spawning");
    EXPECT_EQ(Get(50), "quiet");
    EXPECT_EQ(Get(51), "spawning");
    EXPECT_TRUE(Sent().empty());
    sv.restarting = 1;
    SV_SetConfigstring(52, "restart");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"d 34 7 restart"}));
}

TEST_F(ConfigstringTest, LongValuesGoOutInPartsThatNeverEndBeforeABlank)
{
    struct Case
    {
        const char* what;
        std::string value;
        std::vector<std::string> sent;
    };
    std::string blanks(600, 'a');
    blanks[494] = ' ';
    blanks[495] = ' ';
    const Case cases[] = {
        {"495 characters join the batch", std::string(495, 'q'), {"d 64 1ef " + std::string(495, 'q')}},
        {"496 go out as a first and a last part",
         std::string(496, 'r'),
         {"x 64 1f0 " + std::string(495, 'r'), "z r"}},
        {"1000 have a middle part",
         std::string(1000, 's'),
         {"x 64 3e8 " + std::string(495, 's'), "y " + std::string(495, 's'), "z " + std::string(10, 's')}},
        {"a blank at 495 cuts the part before the blanks",
         blanks,
         {"x 64 258 " + blanks.substr(0, 493), "z " + blanks.substr(493)}},
    };
    for (const Case& c : cases)
    {
        Acknowledge();
        SV_SetConfigstring(100, c.value.c_str());
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_EQ(Get(100), c.value) << c.what;
    }

    // 495 blanks in a row at a part's end leave no place to cut.
    std::string spaces = "a" + std::string(495, ' ') + "b";
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SetConfigstringBundle: big config string with 495 empty spaces",
                     SV_SetConfigstring(101, spaces.c_str()));
}

TEST_F(ConfigstringTest, TheSystemInfoTravelsAsItsValuesOnly)
{
    SV_SetConfigstring(1, "\\a\\1\\b\\2");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"d 1 4 \\1\\2"}));
    EXPECT_EQ(Get(1), "\\a\\1\\b\\2");

    // The values with their backslashes must stay below 2,048 bytes: 20 of 102 and one of 7 are 2,047.
    std::string info;
    for (int i = 0; i < 20; ++i)
        info += "\\k" + std::to_string(i) + "\\" + std::string(101, 'v');
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SetConfigstringBundle: CS_SYSTEMINFO values over 2048 bytes",
                     SV_SetConfigstring(1, (info + "\\last\\wwwwwww").c_str()));
    Acknowledge();
    SV_SetConfigstring(1, (info + "\\last\\wwwwww").c_str());
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 5u); // 2,047 value characters go out in parts
    EXPECT_EQ(sent[0].substr(0, 9), "x 1 7ff \\");
    EXPECT_EQ(sent[4], "z " + std::string(60, 'v') + "\\wwwwww");
}

TEST_F(ConfigstringTest, EveryClientIsToldOnlyItsOwnEntryOfConfigString9)
{
    SV_SetConfigstring(9, "\\0\\abc\\1\\other");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"d 9 6 \\0\\abc"}));
    EXPECT_EQ(Get(9), "\\0\\abc\\1\\other");

    // A client still connecting is told nothing.
    Acknowledge();
    server.Client().header.state = CS_CONNECTED;
    SV_SetConfigstring(9, "\\0\\def");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ConfigstringTest, AStoreNotInUseIgnoresChanges)
{
    sv.configstrings[70] = 0; // as before the first spawn
    SV_SetConfigstring(70, "lost");
    EXPECT_EQ(Get(70), "");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ConfigstringTest, NumbersOutsideTheStoreAndEmptyBuffersEndTheLevel)
{
    char text[8];
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SetConfigstring: bad index 3056\n", SV_SetConfigstring(3056, "x"));
    const configstringBundle bad[] = {{3, "fine"}, {-1, "x"}};
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SetConfigstring: bad index -1\n",
                     SV_SetConfigstringBundle(bad, 2, true));
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_GetConfigstring: bad index 3056\n", SV_GetConfigstring(3056, text, 8));
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_GetConfigstring: bufferSize == 0", SV_GetConfigstring(0, text, 0));
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_GetConfigstringConst: bad index -5\n", SV_GetConfigstringConst(-5));

    SV_SetConfigstring(3055, "last");
    EXPECT_STREQ(SL_ConvertToString(SV_GetConfigstringConst(3055), SCRIPTINSTANCE_SERVER), "last");
    SV_GetConfigstring(3055, text, 3);
    EXPECT_STREQ(text, "la");
}

TEST_F(ConfigstringTest, KeysTakeTheFirstFreeSlotsAndKeepThem)
{
    SV_SetConfigValueForKey(13, 128, "alpha", "1");
    SV_SetConfigValueForKey(13, 128, "beta", "2");
    SV_SetConfigValueForKey(13, 128, "alpha", "3");
    EXPECT_EQ(Get(13), "alpha");
    EXPECT_EQ(Get(14), "beta");
    EXPECT_EQ(Get(15), "");
    EXPECT_EQ(Get(141), "3");
    EXPECT_EQ(Get(142), "2");

    // A full range names every slot, then ends the level.
    SV_SetConfigValueForKey(2000, 2, "one", "a");
    SV_SetConfigValueForKey(2000, 2, "two", "b");
    MarkConsole();
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SetConfigValueForKey: overflow",
                     SV_SetConfigValueForKey(2000, 2, "three", "c"));
    const std::string printed = ConsoleText(CON_CHANNEL_SERVER);
    EXPECT_NE(printed.find("Overflow at config string start value of 2000: key values printed below\n"),
              std::string::npos);
    EXPECT_NE(printed.find("2000: " + std::to_string(SV_GetConfigstringConst(2000)) + " ( one )\n"),
              std::string::npos);
    EXPECT_NE(printed.find("2001: " + std::to_string(SV_GetConfigstringConst(2001)) + " ( two )\n"),
              std::string::npos);
}

TEST_F(ConfigstringTest, SystemInfoBuildsTheInfoStringsAndThePairs)
{
    Dvar_RegisterInt("sv_test_serverinfo", 7, 0, 10, DVAR_SERVERINFO, "");
    Dvar_RegisterString("sv_test_scriptinfo", "s", DVAR_SCRIPTINFO, "");
    Dvar_RegisterInt("sv_test_config_b", 2, 0, 10, DVAR_CONFIG, "");
    Dvar_RegisterInt("sv_test_config_a", 1, 0, 10, DVAR_CONFIG, "");
    dvar_modifiedFlags |= DVAR_SERVERINFO | DVAR_SYSTEMINFO | DVAR_CONFIG | DVAR_SCRIPTINFO;
    SV_SaveSystemInfo();
    EXPECT_EQ(Get(1), Dvar_InfoString_Big(DVAR_SYSTEMINFO));
    EXPECT_EQ(Get(0), Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SCRIPTINFO));
    EXPECT_EQ(Info_ValueForKey(Get(0).c_str(), "sv_test_serverinfo"), std::string("7"));
    EXPECT_EQ(Info_ValueForKey(Get(0).c_str(), "sv_test_scriptinfo"), std::string("s"));
    // The published variables take the key slots in name order, their values 128 slots further on.
    EXPECT_EQ(Get(13), "sv_test_config_a");
    EXPECT_EQ(Get(14), "sv_test_config_b");
    EXPECT_EQ(Get(141), "1");
    EXPECT_EQ(Get(142), "2");
    EXPECT_EQ(dvar_modifiedFlags & (DVAR_SERVERINFO | DVAR_SYSTEMINFO | DVAR_CONFIG | DVAR_SCRIPTINFO), 0);
}

TEST_F(ConfigstringTest, UserinfoKeepsTheTextAndItsName)
{
    SV_SetUserinfo(0, "\\name\\Soldier\\rate\\5000");
    char text[MAX_INFO_STRING];
    SV_GetUserinfo(0, text, sizeof(text));
    EXPECT_STREQ(text, "\\name\\Soldier\\rate\\5000");
    EXPECT_STREQ(server.Client().name, "Soldier");
    SV_GetUserinfo(0, text, 6);
    EXPECT_STREQ(text, "\\name");

    // The name is cut to 31 characters, the text to 1,535.
    const std::string longName(40, 'n');
    const std::string longInfo = "\\name\\" + longName + "\\pad\\" + std::string(2000, 'p');
    SV_SetUserinfo(0, longInfo.c_str());
    EXPECT_EQ(std::string(server.Client().name), std::string(31, 'n'));
    EXPECT_EQ(strlen(server.Client().userinfo), 1535u);
    SV_SetUserinfo(0, nullptr);
    EXPECT_STREQ(server.Client().userinfo, "");
    EXPECT_STREQ(server.Client().name, "");

    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_SetUserinfo: bad index 1\n", SV_SetUserinfo(1, "x"));
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_GetUserinfo: bad index -1\n", SV_GetUserinfo(-1, text, 8));
    EXPECT_COM_ERROR(ERR_DROP, "\x15SV_GetUserinfo: bufferSize == 0", SV_GetUserinfo(0, text, 0));
}
} // namespace
