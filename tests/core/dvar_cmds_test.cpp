// The dvar console commands: their output text, the query-or-set rule, config text and its read-back.
#include "core/dvar_fixture.h"
#include "core/files.h"
#include "support/disc_flash.h"

#include <string>
#include <vector>

namespace
{
// Runs console command lines against a fresh dvar registry and compares the printed text, the
// stored values and the flags with exact expectations. Run executes a line at once, and
// ConsoleText returns what was printed since the last mark and moves the mark, so one test can
// check several outputs in a row. The listing tests rebuild the registry with a few known dvars,
// because their output names and counts them. From that registry the config tests collect the
// config text, write it to flash files and execute it again on a fresh registry.
const char* g_quality[] = {"low", "medium", "high", nullptr};

using DvarCommandTest = DvarTest;

// A set on a latched dvar keeps the current value and stores the new one beside it: 3 stays
// current while 4 waits as latched. The lookup ignores case, so Q_INT finds q_int.
TEST_F(DvarCommandTest, ANameAlonePrintsTheDvar)
{
    Dvar_RegisterInt("q_int", 3, 0, 5, DVAR_LATCH, "");
    Run("set q_int 4");
    MarkConsole();
    Run("Q_INT");
    EXPECT_EQ(ConsoleText(), "\"q_int\" is: \"3^7\" default: \"3^7\"\n"
                             "latched: \"4\"\n"
                             "  Domain is any integer from 0 to 5\n");
}

// The first set creates a dvar with DVAR_EXTERNAL and joins its words with a space. The flagged
// forms set the value and add their flag to those already there, so the marks add up over the
// calls; seta adds none.
TEST_F(DvarCommandTest, SetCreatesSetsAndMarks)
{
    Run("set newvar hello world");
    EXPECT_STREQ(Dvar_GetString("newvar"), "hello world");
    EXPECT_EQ(Dvar_FindVar("newvar")->flags, DVAR_EXTERNAL);
    Run("seta newvar again");
    EXPECT_EQ(Dvar_FindVar("newvar")->flags, DVAR_EXTERNAL);
    Run("setw newvar w");
    Run("setwc newvar wc");
    Run("setu newvar u");
    Run("sets newvar s");
    EXPECT_EQ(Dvar_FindVar("newvar")->flags,
              DVAR_EXTERNAL | DVAR_ARCHIVE | DVAR_COMMON_ARCHIVE | DVAR_USERINFO | DVAR_SERVERINFO);
    EXPECT_STREQ(Dvar_GetString("newvar"), "s");
    Run("newvar by name");
    EXPECT_STREQ(Dvar_GetString("newvar"), "by name");

    MarkConsole();
    Run("set");
    Run("set bad-name 1");
    Run("setu x");
    Run("sets x");
    Run("seta x");
    Run("setw x");
    Run("setwc x");
    EXPECT_EQ(ConsoleText(), "USAGE: set <variable> <value>\n"
                             "invalid variable name: bad-name\n"
                             "USAGE: setu <variable> <value>\n"
                             "USAGE: sets <variable> <value>\n"
                             "USAGE: seta <variable> <value>\n"
                             "USAGE: setw <variable> <value>\n"
                             "USAGE: setwc <variable> <value>\n");
}

TEST_F(DvarCommandTest, AFlaggedSetOfARefusedNameStillMarksTheDvarOfThatName)
{
    // A save may bring in a dvar whose name a set refuses; the set is refused, the mark is not.
    Dvar_RegisterString("odd-name", "kept", DVAR_EXTERNAL, "External Dvar");
    MarkConsole();
    Run("setw odd-name changed");
    EXPECT_EQ(ConsoleText(), "invalid variable name: odd-name\n");
    EXPECT_STREQ(Dvar_GetString("odd-name"), "kept");
    EXPECT_EQ(Dvar_FindVar("odd-name")->flags, DVAR_EXTERNAL | DVAR_ARCHIVE);
    // A set of a new name marks the record the set made.
    Run("setwc Fresh_Name 2");
    EXPECT_EQ(Dvar_FindVar("fresh_name")->flags, DVAR_EXTERNAL | DVAR_COMMON_ARCHIVE);
    EXPECT_STREQ(Dvar_GetString("FRESH_NAME"), "2");
}

TEST_F(DvarCommandTest, AnOverlongSetKeepsTheWholeWordsThatFit)
{
    Dvar_RegisterString("longvar", "", 0, "");
    std::string line = "set longvar";
    // A word is 8 characters with a space before it, so the 500 words come to 4,499 characters.
    // After 113 words the value holds 1,016, and the limit leaves room for a space and six
    // characters of the next word.
    for (int i = 0; i < 500; ++i)
        line += " word" + std::to_string(i % 10) + "xyz";
    Run(line.c_str());
    std::string value = Dvar_GetString("longvar");
    EXPECT_EQ(value.size(), 1023u); // a set keeps at most 1,023 characters
}

TEST_F(DvarCommandTest, CombinedStringStopsBeforeTheLimit)
{
    std::string line = "cmd";
    for (int i = 0; i < 500; ++i)
        line += " abcdefgh"; // 8 characters and a separator each
    Cmd_TokenizeString(line.c_str());
    char combined[4096];
    // Starting at word 1 leaves out cmd. After 453 words the length is 4,077, and 4,077 + 8 + 1 =
    // 4,086 is below 4,094, so word 454 goes in; then 4,086 + 8 + 1 = 4,095 is not, and the
    // joining stops.
    Dvar_GetCombinedString(combined, 1);
    Cmd_EndTokenizedString();
    // Words are taken while the running length plus the next word and one stays below 4,094.
    EXPECT_EQ(strlen(combined), static_cast<size_t>(454 * 9));
    EXPECT_EQ(combined[strlen(combined) - 1], ' ');
}

TEST_F(DvarCommandTest, ASetStoresItsWordsAsTheyAreJoinedOneByOne)
{
    // A set joins its words straight from where the tokenizer left them: the value must be the words
    // joined one by one, whatever the quotes, empty words, slashes, lengths and word counts.
    std::vector<std::string> values = {"a",      "a b c",     "\"a b\" c",      "\"\" a \"\" \"\" b",
                                       "a \"\"", "a/b //c d", "\"\\\"x\\\"\" y"};
    // The lengths lie on both sides of 256 and of the 1,023 characters a set keeps; 4,080 still
    // fits the joining buffer.
    for (size_t length : {254u, 255u, 256u, 257u, 1022u, 1023u, 1024u, 3000u, 4080u})
    {
        std::string words;
        for (int i = 0; words.size() < length; ++i)
            words += (words.empty() ? "" : " ") + std::to_string(i);
        values.push_back(words.substr(0, length));
    }
    std::string many; // more words than the tokenizer has slots: the last takes the rest of the line
    for (int i = 0; i < 700; ++i)
        many += std::string(i ? " " : "") + (i % 3 ? "" : "\"\"") + "w";
    values.push_back(many);
    Dvar_RegisterString("joined", "", 0, "");
    for (const std::string& value : values)
    {
        // The value has to come out the same through both ways to set a dvar. It starts at word 2
        // after "set joined" and at word 1 after the bare name.
        for (const char* form : {"set joined ", "joined "})
        {
            std::string line = form + value;
            int first = form[0] == 's' ? 2 : 1;
            Cmd_TokenizeString(line.c_str());
            std::vector<char> combined(4096);
            Dvar_GetCombinedString(combined.data(), first);
            Cmd_EndTokenizedString();
            Run(line.c_str());
            EXPECT_EQ(Dvar_GetString("joined"), std::string(combined.data()).substr(0, 1023)) << line;
        }
    }
}

// With a value list, toggle finds the current value in it and takes the next one, wrapping at the
// end: 3 goes to 1, and 2 goes to 3. Without a list the result depends on the dvar's type and
// range.
TEST_F(DvarCommandTest, ToggleCyclesAndFlips)
{
    Dvar_RegisterInt("t_cycle", 3, 0, 10, 0, "");
    Run("toggle t_cycle 1 2 3");
    EXPECT_EQ(Dvar_GetInt("t_cycle"), 1);
    Dvar_SetIntByName("t_cycle", 2);
    Run("toggle t_cycle 1 2 3");
    EXPECT_EQ(Dvar_GetInt("t_cycle"), 3);

    // The range 5 to 10 holds neither 0 nor 1, so toggle uses its ends: 7 is not the minimum and
    // goes to 5, and from 5 it goes to 10.
    Dvar_RegisterInt("t_range", 7, 5, 10, 0, "");
    Run("toggle t_range");
    EXPECT_EQ(Dvar_GetInt("t_range"), 5);
    Run("toggle t_range");
    EXPECT_EQ(Dvar_GetInt("t_range"), 10);

    Dvar_RegisterBool("t_bool", false, 0, "");
    Run("toggle t_bool");
    EXPECT_TRUE(Dvar_GetBool("t_bool"));
    Dvar_RegisterFloat("t_float", 0.0f, 0.0f, 2.0f, 0, "");
    Run("toggle t_float");
    EXPECT_EQ(Dvar_GetFloat("t_float"), 1.0f);

    Dvar_RegisterEnum("t_quality", g_quality, 2, 0, "");
    Run("toggle t_quality");
    EXPECT_STREQ(Dvar_GetString("t_quality"), "low");
    // The listed values are enum indexes here: low matches 0, so the next entry, 2, gives high.
    Run("toggle t_quality 0 2");
    EXPECT_STREQ(Dvar_GetString("t_quality"), "high");
    const char* none[] = {nullptr};
    Dvar_RegisterEnum("t_none", none, 0, 0, "");
    MarkConsole();
    Run("togglep t_none");
    EXPECT_EQ(ConsoleText(), "t_none toggled to \n");

    Dvar_RegisterString("t_text", "a", 0, "");
    Run("togglep t_text");
    Run("togglep t_bool");
    Run("toggle");
    Run("toggle nothing");
    EXPECT_EQ(ConsoleText(), "'toggle' with no arguments makes no sense for dvar 't_text'\n"
                             "t_bool toggled to 0\n"
                             "USAGE: toggle <variable> <optional value sequence>\n"
                             "toggle failed: dvar 'nothing' not found.\n");
}

TEST_F(DvarCommandTest, SetFromDvarResetAndTime)
{
    Dvar_RegisterInt("f_source", 6, 0, 9, 0, "");
    Dvar_RegisterInt("f_dest", 1, 0, 9, 0, "");
    Run("setfromdvar f_dest f_source");
    EXPECT_EQ(Dvar_GetInt("f_dest"), 6);
    Run("reset f_dest");
    EXPECT_EQ(Dvar_GetInt("f_dest"), 1);
    Run("setdvartotime f_time");
    EXPECT_NE(Dvar_FindVar("f_time"), nullptr);
    Run("setfromlocString f_loc plain text");
    EXPECT_STREQ(Dvar_GetString("f_loc"), "plain text");

    MarkConsole();
    Run("setfromdvar f_dest");
    Run("setfromdvar f_dest nothing");
    Run("reset");
    Run("reset nothing");
    Run("setdvartotime");
    Run("setfromlocString x");
    EXPECT_EQ(ConsoleText(), "USAGE: setfromdvar <dest_dvar> <source_dvar>\n"
                             "dvar 'nothing' doesn't exist\n"
                             "USAGE: reset <variable>\n"
                             "USAGE: set <variable>\n"
                             "USAGE: setFromLocalizedString <variable> <string>\n");
}

TEST_F(DvarCommandTest, RegisteringFromTheConsole)
{
    Run("dvar_int c_int 4 0 9");
    const dvar_s* dvar = Dvar_FindVar("c_int");
    ASSERT_NE(dvar, nullptr);
    EXPECT_EQ(dvar->type, DVAR_TYPE_INT);
    EXPECT_EQ(dvar->flags, DVAR_EXTERNAL);
    // set makes an external string dvar first. dvar_float then turns it into a float and keeps its
    // 2.5 instead of the default 1.
    Run("set c_text 2.5");
    Run("dvar_float c_text 1 0 10");
    EXPECT_EQ(Dvar_FindVar("c_text")->type, DVAR_TYPE_FLOAT);
    EXPECT_EQ(Dvar_GetFloat("c_text"), 2.5f);
    Run("dvar_bool c_bool 7");
    EXPECT_TRUE(Dvar_GetBool("c_bool"));

    MarkConsole();
    Run("dvar_int c_int 1 0 9"); // same kind: nothing happens
    // A dvar that already has a type is not converted like the text dvar above; the line is
    // refused with a message. c_x does not exist, so its lines reach the range and argument
    // checks.
    Run("dvar_bool c_int 1");
    Run("dvar_int c_bool 1 0 9");
    Run("dvar_float c_int 1 0 9");
    Run("dvar_int c_x 1 5 2");
    Run("dvar_float c_x 1 5 2");
    Run("dvar_bool c_x");
    Run("dvar_int c_x 1");
    EXPECT_EQ(ConsoleText(), "dvar 'c_int' is not a boolean dvar\n"
                             "dvar 'c_bool' is not an integer dvar\n"
                             "dvar 'c_int' is not a float dvar\n"
                             "dvar c_x: min 5 should not be greater than max 2\n"
                             "dvar c_x: min 5 should not be greater than max 2\n"
                             "USAGE: dvar_bool <name> <default>\n"
                             "USAGE: dvar_int <name> <default> <min> <max>\n");
    EXPECT_EQ(Dvar_GetInt("c_int"), 4);
}

// A small registry whose listings fit the console records.
class DvarListingTest : public DvarTest
{
  protected:
    // The base setup has already filled a registry, so it is shut down and started anew. Dvar_Init
    // brings sv_cheats, and the six dvars below make seven, the count that the listings print.
    void SetUp() override
    {
        DvarTest::SetUp();
        Dvar_Shutdown();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        Dvar_RegisterString("name", "Player", DVAR_ARCHIVE | DVAR_USERINFO, "");
        Dvar_RegisterInt("cg_fov", 65, 1, 160, DVAR_ARCHIVE | DVAR_CHEAT, "");
        Dvar_RegisterEnum("r_quality", g_quality, 1, DVAR_COMMON_ARCHIVE | DVAR_LATCH, "");
        Dvar_RegisterFloat("snd_volume", 0.8f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE | DVAR_ARCHIVE, "");
        Dvar_RegisterBool("g_saved", true, DVAR_SAVED | DVAR_SCRIPTINFO | DVAR_INIT, "");
        // From an external source a latched dvar keeps its current value, so medium stays current
        // and high is latched. The listings and the config texts treat the two differently.
        Dvar_SetIntFromSource(Dvar_FindVar("r_quality"), 2, DVAR_SOURCE_EXTERNAL);
        Dvar_SetString(Dvar_FindVar("name"), "Hero");
        MarkConsole();
    }
};

// The lines come sorted by name, not in the order of registration. The archive flags have no
// column: snd_volume carries both and its columns are blank. A latched dvar shows its current
// value, here medium.
TEST_F(DvarListingTest, DvarlistGolden)
{
    Run("dvarlist");
    EXPECT_EQ(ConsoleText(), "      C cg_fov \"65\"\n"
                             "  R     dedicated \"0\"\n"
                             "S  I    g_saved \"1\"\n"
                             " U      name \"Hero\"\n"
                             "     L  r_quality \"medium\"\n"
                             "        snd_volume \"0.8\"\n"
                             "   I    sv_cheats \"1\"\n"
                             "\n7 total dvars\n");
}

// A filter limits the lines, while the total still covers the whole registry: two lines, seven
// dvars. dvarlist_saved counts the dvars it lists, so its total is 1.
TEST_F(DvarListingTest, DvarlistFilterStillCountsEveryDvar)
{
    Run("dvarlist s*");
    EXPECT_EQ(ConsoleText(), "        snd_volume \"0.8\"\n"
                             "   I    sv_cheats \"1\"\n"
                             "\n7 total dvars\n");
    Run("dvarlist_saved");
    EXPECT_EQ(ConsoleText(), " g_saved \"1\"\n\n1 total SAVED dvars\n");
}

TEST_F(DvarListingTest, DvardumpGolden)
{
    Run("dvardump r_*");
    EXPECT_EQ(ConsoleText(),
              "=============================== DVAR DUMP ========================================\n"
              "      r_quality \"medium\" -- latched \"high\"\n"
              "\n7 total dvars\n7 dvar indexes\n"
              "=============================== END DVAR DUMP =====================================\n");
    Com_DvarDump(CON_CHANNEL_LOGFILEONLY, nullptr); // no log file: nothing at all
    // The newest line of the console ring is the one before the current line; adding
    // CONSOLE_BUFFER_LINES first keeps the index from going negative when the current line is 0.
    // It is still the end line of the dump above, so the second call added nothing.
    EXPECT_EQ(
        com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES],
        std::string("=============================== END DVAR DUMP =====================================\n"));
}

// The lambda captures nothing, so that it can be passed as a plain function pointer, and reaches
// the string through the context pointer.
std::string ConfigText(DvarConfigText which)
{
    std::string text;
    Dvar_ForEachConfigLine(
        which, [](const char* line, void* out) { *static_cast<std::string*>(out) += line; }, &text);
    return text;
}

// A dvar with both archive flags goes into the profile text alone, as snd_volume shows. The
// current texts take the latched value when there is one, high for r_quality, so a pending change
// is not lost; the default texts take the registered default.
TEST_F(DvarListingTest, ConfigTextGolden)
{
    EXPECT_EQ(ConfigText(DVAR_CONFIG_PROFILE), "setw cg_fov \"65\"\n"
                                               "setw name \"Hero\"\n"
                                               "setw snd_volume \"0.8\"\n");
    EXPECT_EQ(ConfigText(DVAR_CONFIG_COMMON), "setwc r_quality \"high\"\n");
    EXPECT_EQ(ConfigText(DVAR_CONFIG_PROFILE_DEFAULTS), "setw cg_fov \"65\"\n"
                                                        "setw name \"Player\"\n"
                                                        "setw snd_volume \"0.8\"\n");
    EXPECT_EQ(ConfigText(DVAR_CONFIG_COMMON_DEFAULTS), "setwc r_quality \"medium\"\n");
}

// A config's line marks the dvar it names even where its set is refused, so a read-only or write-protected
// dvar can carry a config's flag; the texts leave such a dvar out, since the next exec of the text could
// only refuse its line again, with an error print.
TEST_F(DvarListingTest, ConfigTextsHoldNoDvarTheConsoleMayNotSet)
{
    Dvar_RegisterInt("ro_rom", 1, 0, 9, DVAR_ROM, "");
    Dvar_RegisterInt("ro_init", 1, 0, 9, DVAR_INIT, "");
    Run("setw ro_rom 2");
    Run("setwc ro_init 2");
    Run("setw dedicated 1");
    // Without the marks the dvars would be missing from the texts anyway, and the checks below
    // would prove nothing.
    ASSERT_TRUE(Dvar_FindVar("ro_rom")->flags & DVAR_ARCHIVE);
    ASSERT_TRUE(Dvar_FindVar("ro_init")->flags & DVAR_COMMON_ARCHIVE);
    EXPECT_EQ(ConsoleText(), "ro_rom is read only.\nro_init is write protected.\ndedicated is read only.\n");
    for (DvarConfigText which : {DVAR_CONFIG_PROFILE, DVAR_CONFIG_PROFILE_DEFAULTS})
        EXPECT_EQ(ConfigText(which).find("ro_"), std::string::npos) << ConfigText(which);
    EXPECT_EQ(ConfigText(DVAR_CONFIG_PROFILE), "setw cg_fov \"65\"\n"
                                               "setw name \"Hero\"\n"
                                               "setw snd_volume \"0.8\"\n");
    EXPECT_EQ(ConfigText(DVAR_CONFIG_COMMON), "setwc r_quality \"high\"\n");
    EXPECT_EQ(ConfigText(DVAR_CONFIG_COMMON_DEFAULTS), "setwc r_quality \"medium\"\n");
}

// The config writers through the file system into flash files, read back as the bytes on flash.
class DvarConfigFileTest : public DvarListingTest
{
  protected:
    // FS_ResetFiles runs before and after the test, so file state does not pass from one test to
    // the next. The folders member is built before SetUp and destroyed after TearDown, so it
    // exists during both resets.
    void SetUp() override
    {
        DvarListingTest::SetUp();
        FS_ResetFiles();
    }
    void TearDown() override
    {
        FS_ResetFiles();
        DvarListingTest::TearDown();
    }
    DiscFlashFolders folders;
};

TEST_F(DvarConfigFileTest, WritersPutTheConfigTextsIntoFlashFiles)
{
    struct Case
    {
        const char* file;
        void (*writer)(fileHandle_t file);
        const char* text;
    };
    const Case cases[] = {
        {"configsp.dat", Dvar_WriteWiiVariables,
         "setw cg_fov \"65\"\nsetw name \"Hero\"\nsetw snd_volume \"0.8\"\n"},
        {"common.dat", Dvar_WriteWiiCommonVariables, "setwc r_quality \"high\"\n"},
        {"defaults.dat", Dvar_WriteWiiDefaults,
         "setw cg_fov \"65\"\nsetw name \"Player\"\nsetw snd_volume \"0.8\"\n"},
        {"cdefault.dat", Dvar_WriteWiiCommonDefaults, "setwc r_quality \"medium\"\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        fileHandle_t f = FS_FOpenFileWrite((std::string("NAND:/") + c.file).c_str());
        ASSERT_NE(f, 0);
        c.writer(f);
        FS_FCloseFile(f);
        std::vector<uint8_t> image = folders.ReadFlashFile(c.file);
        int length = FS_CheckedFileDataLength(image.data(), static_cast<int>(image.size()));
        ASSERT_GE(length, 0);
        // The data starts after 12 bytes. For the current common text, 23 characters, the expected
        // string is 24 long, because the added NUL is part of it.
        constexpr size_t HEADER_SIZE = 12;
        // The checked file's data ends with the NUL the file system adds on closing.
        EXPECT_EQ(std::string(image.begin() + HEADER_SIZE, image.begin() + HEADER_SIZE + length),
                  std::string(c.text) + '\0');
    }
}

// The setw and setwc lines run before the dvars are registered, so they create external text dvars
// that carry the archive flag. The later registration takes over that text as the value in place
// of its default.
TEST_F(DvarListingTest, ConfigTextReadBackBeforeRegistrationRestoresValuesAndMembership)
{
    Dvar_SetIntFromSource(Dvar_FindVar("cg_fov"), 90, DVAR_SOURCE_INTERNAL);
    std::string profile = ConfigText(DVAR_CONFIG_PROFILE);
    std::string common = ConfigText(DVAR_CONFIG_COMMON);

    // A fresh registry reads the configs before any code registers these dvars.
    Dvar_Shutdown();
    Dvar_Init();
    Cbuf_ExecuteBuffer(0, 0, (profile + common).c_str());
    EXPECT_EQ(Dvar_FindVar("cg_fov")->flags, DVAR_EXTERNAL | DVAR_ARCHIVE);
    EXPECT_EQ(Dvar_FindVar("r_quality")->flags, DVAR_EXTERNAL | DVAR_COMMON_ARCHIVE);

    Dvar_RegisterString("name", "Player", DVAR_ARCHIVE | DVAR_USERINFO, "");
    Dvar_RegisterInt("cg_fov", 65, 1, 160, DVAR_ARCHIVE, "");
    Dvar_RegisterEnum("r_quality", g_quality, 1, DVAR_COMMON_ARCHIVE | DVAR_LATCH, "");
    Dvar_RegisterFloat("snd_volume", 0.8f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE | DVAR_ARCHIVE, "");
    // The texts are now read in the registered types: 90 as an integer within 1 to 160, high as an
    // enum name. r_quality has it as its current value, not as a latched one.
    EXPECT_STREQ(Dvar_GetString("name"), "Hero");
    EXPECT_EQ(Dvar_GetInt("cg_fov"), 90);
    EXPECT_STREQ(Dvar_GetString("r_quality"), "high");
    EXPECT_EQ(Dvar_GetFloat("snd_volume"), 0.8f);
    EXPECT_EQ(ConfigText(DVAR_CONFIG_PROFILE), profile);
    EXPECT_EQ(ConfigText(DVAR_CONFIG_COMMON), common);
}
} // namespace
