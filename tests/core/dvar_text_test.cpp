// Dvars as info strings and config-string pairs, and dvar text files.
#include "core/com_parse.h"
#include "core/dvar_fixture.h"
#include "core/info_string.h"
#include "server/server.h"

#include <string>
#include <vector>

namespace
{
class DvarTextTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        Com_InitParse();
    }
    void TearDown() override
    {
        sv_configValueForKeyHook = nullptr;
        DvarTest::TearDown();
    }
};

TEST_F(DvarTextTest, InfoStringsHoldTheFlaggedDvarsInNameOrder)
{
    Dvar_RegisterString("name", "Player;One", DVAR_USERINFO, "");
    Dvar_RegisterInt("rate", 5000, 0, 25000, DVAR_USERINFO | DVAR_SERVERINFO, "");
    Dvar_RegisterBool("b_flag", true, DVAR_SCRIPTINFO, "");
    Dvar_RegisterFloat("other", 1.5f, 0, 2, DVAR_ARCHIVE, "");
    EXPECT_STREQ(Dvar_InfoString(0, DVAR_USERINFO), "\\name\\PlayerOne\\rate\\5000");
    EXPECT_STREQ(Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SCRIPTINFO), "\\b_flag\\1\\rate\\5000");
    // sv_cheats is the system info the registry starts with.
    EXPECT_STREQ(Dvar_InfoString_Big(DVAR_SYSTEMINFO), "\\sv_cheats\\1");

    // The normal kind stops at its limit; the big one holds it all.
    for (int i = 0; i < 40; ++i)
    {
        static char names[40][16];
        snprintf(names[i], sizeof(names[i]), "sys%02d", i);
        Dvar_RegisterString(names[i], std::string(60, 'a' + i % 26).c_str(), DVAR_SYSTEMINFO, "");
    }
    EXPECT_LE(strlen(Dvar_InfoString(0, DVAR_SYSTEMINFO)), (size_t)MAX_INFO_STRING - 1);
    EXPECT_STREQ(Info_ValueForKey(Dvar_InfoString_Big(DVAR_SYSTEMINFO), "sys39"),
                 std::string(60, 'n').c_str());
}

TEST_F(DvarTextTest, SetConfigHandsEachFlaggedDvarOnInNameOrder)
{
    static std::vector<std::string> pairs;
    pairs.clear();
    sv_configValueForKeyHook = [](int start, int max, const char* key, const char* value)
    { pairs.push_back(std::to_string(start) + "/" + std::to_string(max) + " " + key + "=" + value); };
    Dvar_RegisterFloat("zeta", 0.5f, 0, 1, DVAR_CONFIG, "");
    Dvar_RegisterInt("alpha", 2, 0, 5, DVAR_CONFIG, "");
    Dvar_RegisterInt("beta", 3, 0, 5, 0, "");
    SV_SetConfig(13, 128, DVAR_CONFIG);
    EXPECT_EQ(pairs, (std::vector<std::string>{"13/128 alpha=2", "13/128 zeta=0.5"}));
}

TEST_F(DvarTextTest, TextFilesSetTheNamedDvarsAndReportMissingOnes)
{
    Dvar_RegisterInt("t_speed", 1, 0, 100, 0, "");
    Dvar_RegisterFloat("t_scale", 1.0f, 0, 10, 0, "");
    Dvar_RegisterString("t_name", "none", 0, "");
    Dvar_RegisterInt("t_extra", 7, 0, 100, 0, "");
    Dvar_SetIntByName("t_extra", 50);
    const char* names[] = {"t_speed", "t_scale", "t_name", "t_extra"};
    const bool optional[] = {false, false, true, false};
    const char* text = "T_SPEED 40 ignored words\n"
                       "// a comment\n"
                       "t_scale\n"
                       "mystery 3\n"
                       "t_speed 42\n";
    MarkConsole();
    EXPECT_FALSE(Com_LoadDvarsFromBufferOptional(names, optional, 4, text, "tune.txt"));
    EXPECT_EQ(Dvar_GetInt("t_speed"), 42);
    EXPECT_EQ(Dvar_GetInt("t_extra"), 7); // reset before reading
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "^3WARNING: unknown dvar 'mystery' in file 'tune.txt'\n"
              "^1ERROR: the following dvars were not specified in file 'tune.txt'\n"
              "^1Error:   t_extra\n");
    EXPECT_EQ(Com_GetParseSessionDepth(), 0);

    // Without the optional flags no name is required.
    EXPECT_TRUE(Com_LoadDvarsFromBufferOptional(names, nullptr, 4, "t_name hello", "tune.txt"));
    EXPECT_STREQ(Dvar_GetString("t_name"), "hello");
    EXPECT_EQ(Dvar_GetInt("t_speed"), 1);
}
TEST_F(DvarTextTest, ATextFileFindsTheDvarsItsNamesNameEachTime)
{
    // One name buffer read twice with other text, and a dvar registered between two reads.
    // The buffer keeps its address from run to run; its text is this run's own.
    static char name[16];
    snprintf(name, sizeof(name), "t_first");
    const char* names[] = {name};
    EXPECT_TRUE(Com_LoadDvarsFromBufferOptional(names, nullptr, 1, "t_first 3", "a.txt"));
    EXPECT_EQ(Dvar_FindVar("t_first"), nullptr); // a file sets only the dvars that exist
    Dvar_RegisterInt("t_first", 1, 0, 9, 0, "");
    EXPECT_TRUE(Com_LoadDvarsFromBufferOptional(names, nullptr, 1, "t_first 3", "a.txt"));
    EXPECT_EQ(Dvar_GetInt("t_first"), 3);
    Dvar_RegisterInt("t_second", 1, 0, 9, 0, "");
    snprintf(name, sizeof(name), "t_second");
    EXPECT_TRUE(Com_LoadDvarsFromBufferOptional(names, nullptr, 1, "t_second 5", "a.txt"));
    EXPECT_EQ(Dvar_GetInt("t_second"), 5);
    EXPECT_EQ(Dvar_GetInt("t_first"), 3);
    // A registry emptied and made again: the name's record is the new one.
    Dvar_ResetForTest();
    Dvar_RegisterInt("t_second", 2, 0, 9, 0, "");
    EXPECT_TRUE(Com_LoadDvarsFromBufferOptional(names, nullptr, 1, "t_second 6", "a.txt"));
    EXPECT_EQ(Dvar_GetInt("t_second"), 6);
}
} // namespace
