// Configuration writing: the two files of a profile with the current or the default values, read back
// as config text; the commands' rules; and the engine glue beside them.
#include "anim/xanim.h"
#include "client/client.h"
#include "core/com_config.h"
#include "core/com_db.h"
#include "core/flash_fixture.h"
#include "host/loader/loader.h"
#include "script/scr_memorytree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Runs the config commands against flash and compares the console text and stored bytes with what
// they should be, then executes written files to see the dvars change. The set-up registers one
// dvar for each archive flag, one with both and one with none, so the full text of a written pair
// can be spelled out. Failure tests first store something under the target name, then check that
// its bytes outlive the refused or failed write. The remaining tests call engine functions
// directly and check the globals or structures these leave behind.
class ComConfigTest : public FlashTest
{
  protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        Dvar_SetIntByName("com_playerProfileSlot", 1);
        profile_ = Dvar_RegisterString("cfg_profile", "start", DVAR_ARCHIVE, "");
        common_ = Dvar_RegisterFloat("cfg_common", 0.5f, 0.0f, 1.0f, DVAR_COMMON_ARCHIVE, "");
        // With both flags set, this dvar is expected in the main file as a "setw" line and not in
        // "common.dat".
        both_ = Dvar_RegisterInt("cfg_both", 3, 0, 9, DVAR_ARCHIVE | DVAR_COMMON_ARCHIVE, "");
        // No archive flag, so neither file may mention it; the round trip uses it to show that
        // exec leaves other dvars alone.
        Dvar_RegisterInt("cfg_plain", 1, 0, 9, 0, "");
        // The command records are passed by address, so they are members; locals of SetUp would be
        // gone by the time a test runs the command.
        Cmd_AddCommandInternal("writeconfig", Com_WriteConfig_f, &writeConfig_);
        Cmd_AddCommandInternal("writedefaults", Com_WriteDefaults_f, &writeDefaults_);
    }
    void SetValues(const char* profile, float common, int both)
    {
        Dvar_SetString(profile_, profile);
        Dvar_SetFloat(common_, common);
        Dvar_SetInt(both_, both);
    }
    const dvar_s* profile_;
    const dvar_s* common_;
    const dvar_s* both_;
    cmd_function_s writeConfig_{};
    cmd_function_s writeDefaults_{};
};

TEST_F(ComConfigTest, WrittenConfigsReadBackTheSameValues)
{
    // A blank or a semicolon would split an unquoted console command, so this value comes back
    // whole only if the written line keeps it in quotes.
    SetValues("with blanks; and a semicolon", 0.25f, 7);
    Dvar_SetIntByName("cfg_plain", 4);
    // The name has no extension, and the expected message and file show ".cfg" added to it.
    Run("writeconfig NAND:/1/mine");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_DONT_FILTER), "Writing NAND:/1/mine.cfg.\n");
    // "cfg_both" comes before "cfg_profile" although the set-up registers it later, so the order
    // of the lines is not the order of registration.
    EXPECT_EQ(CheckedText("1/mine.cfg"), std::string(COM_CONFIG_HEADER) +
                                             "setw cfg_both \"7\"\n"
                                             "setw cfg_profile \"with blanks; and a semicolon\"\n");
    EXPECT_EQ(CheckedText("1/common.dat"), std::string(COM_CONFIG_HEADER) + "setwc cfg_common \"0.25\"\n");

    // Each value moves away from the written one first, or an exec that did nothing would pass.
    // "cfg_plain" was 4 while writing and is 2 now, so still finding 2 afterwards shows it was not
    // restored.
    SetValues("other", 1.0f, 0);
    Dvar_SetIntByName("cfg_plain", 2);
    Run("exec NAND:/1/mine.cfg");
    Run("exec NAND:/1/common.dat");
    EXPECT_STREQ(Dvar_GetString("cfg_profile"), "with blanks; and a semicolon");
    EXPECT_EQ(common_->current.value, 0.25f);
    EXPECT_EQ(both_->current.integer, 7);
    EXPECT_EQ(Dvar_GetInt("cfg_plain"), 2);
}

TEST_F(ComConfigTest, DefaultsGoBesideTheGivenFile)
{
    // None of these equals its registered default, so finding "start", 3 and 0.5 in the files
    // proves that defaults were written and not current values.
    SetValues("changed", 0.75f, 8);
    // An extension already given is kept. The second file lands in folder 3 beside the named one,
    // although the set-up chose profile slot 1.
    Run("writedefaults NAND:/3/configsp.dat");
    EXPECT_EQ(CheckedText("3/configsp.dat"),
              std::string(COM_CONFIG_HEADER) + "setw cfg_both \"3\"\nsetw cfg_profile \"start\"\n");
    EXPECT_EQ(CheckedText("3/common.dat"), std::string(COM_CONFIG_HEADER) + "setwc cfg_common \"0.5\"\n");
    Run("exec NAND:/3/configsp.dat");
    EXPECT_STREQ(Dvar_GetString("cfg_profile"), "start");
    EXPECT_EQ(both_->current.integer, 3);
}

TEST_F(ComConfigTest, CommandsRefuseMisuseAndReportFilesTheyCannotWrite)
{
    // One call with too few arguments and one with too many; both must print their usage line and
    // write nothing else to the console.
    Run("writeconfig");
    Run("writedefaults a b");
    EXPECT_EQ(ConsoleText(), "Usage: writeconfig <filename>\nUsage: writedefaults <filename>\n");

    // Only flash takes writes; a failed first file skips "common.dat".
    Run("writeconfig plain");
    EXPECT_EQ(ConsoleText(), "Writing plain.cfg.\nCouldn't write plain.cfg.\n");
    EXPECT_FALSE(FlashHas("1/common.dat"));

    // With this status both commands end without a message and without a file.
    Dvar_SetInt(wii_nandStatus, -1);
    Run("writeconfig NAND:/1/x");
    Run("writedefaults NAND:/1/x");
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_FALSE(FlashHas("1/x.cfg"));
}

TEST_F(ComConfigTest, TheSaveAreasOwnFilesAreNeverWrittenOver)
{
    // Recognisable bytes stored under each protected name before the commands run; any write, even
    // of an empty file, would change them.
    const std::vector<uint8_t> old = {'k', 'e', 'e', 'p'};
    // Eight names, each tried with both commands. The list mixes finished files with ".tmp" and
    // ".tm_" names, so the refusal has to cover those endings too.
    for (const char* name : {"brvulv.dat", "banner.bin", "1/savegame.svg", "2/mpstats.dat", "brvulv.tmp",
                             "ctxsave.tmp", "1/mine.tmp", "1/mine.tm_"})
    {
        SCOPED_TRACE(name);
        SetFlash(name, old);
        for (const char* command : {"writeconfig", "writedefaults"})
        {
            Run((std::string(command) + " NAND:/" + name).c_str());
            EXPECT_EQ(ConsoleText(CON_CHANNEL_DONT_FILTER),
                      std::string("Refusing to write NAND:/") + name + ": it belongs to the save area.\n");
            EXPECT_EQ(Flash(name), old);
        }
    }
    // Three of the refused names lie in folder 1, so a command that went on to its second file
    // after the refusal would have left this one.
    EXPECT_FALSE(FlashHas("1/common.dat"));
}

TEST_F(ComConfigTest, AConfigTooLargeForACheckedFileKeepsTheOldOneAndIsReported)
{
    SetValues("small", 0.25f, 7);
    Run("writeconfig NAND:/1/mine");
    std::vector<uint8_t> config = Flash("1/mine.cfg"), common = Flash("1/common.dat");
    // Enough archived text to pass the 32,768 bytes of a checked file.
    static char names[200][16]; // the registry keeps the names
    // 200 values of 200 characters make 40,000 bytes before names and quotes are counted, which is
    // past the 32,768 limit.
    std::string value(200, 'v');
    for (int i = 0; i < 200; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "cfg_big%d", i);
        Dvar_RegisterString(names[i], value.c_str(), DVAR_ARCHIVE, "");
    }
    // The common value changes too, from 0.25 to 0.75. Otherwise a rewritten "common.dat" would
    // hold the same bytes and the comparison below could not notice it.
    SetValues("large", 0.75f, 1);
    // Discards the output so far, so that the text read next begins with the second command's
    // first message.
    ConsoleText();
    Run("writeconfig NAND:/1/mine");
    std::string text = ConsoleText();
    // rfind with position 0 can match only at the start, so this tests for a prefix. Other
    // messages may stand between the two expected lines.
    EXPECT_EQ(text.rfind("Writing NAND:/1/mine.cfg.\n", 0), 0u) << text;
    EXPECT_NE(text.find("Couldn't write NAND:/1/mine.cfg.\n"), std::string::npos) << text;
    EXPECT_EQ(Flash("1/mine.cfg"), config);
    EXPECT_EQ(Flash("1/common.dat"), common); // a failed first file skips "common.dat"
}

// A full flash while a config is written: the previous config stays, byte for byte, and the failure
// is reported.
TEST_F(ComConfigTest, AFullFlashWhileAConfigIsWrittenKeepsThePreviousOne)
{
    SetValues("small", 0.25f, 7);
    Run("writeconfig NAND:/1/mine");
    std::vector<uint8_t> config = Flash("1/mine.cfg");
    static char names[80][16]; // the registry keeps the names; 80 of them pass a block of text
    // 80 lines of about 219 characters come to roughly 17,500 bytes, well under the checked file's
    // limit, so the write below fails for lack of room and not for size.
    std::string value(200, 'w');
    for (int i = 0; i < 80; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "cfg_more%d", i);
        Dvar_RegisterString(names[i], value.c_str(), DVAR_ARCHIVE, "");
    }
    uint32_t blocks, inodes;
    NANDHostGetUsage(&blocks, &inodes);
    // The block limit is set to what is already in use while eight inodes stay spare, so it is
    // blocks that run out.
    NANDHostSetCapacity(blocks, inodes + 8);
    ConsoleText();
    Run("writeconfig NAND:/1/mine");
    EXPECT_NE(ConsoleText().find("Couldn't write NAND:/1/mine.cfg.\n"), std::string::npos);
    EXPECT_EQ(Flash("1/mine.cfg"), config);
    EXPECT_EQ(gCurrentError, 6); // the system's no-space screen
    // Cleared by hand so that the retry below does not start with the error still set.
    gCurrentError = 0;
    EXPECT_FALSE(FlashHas("1/mine.tmp"));

    // Two more blocks are enough for the same command to succeed, which also shows that the failed
    // attempt left nothing in its way.
    NANDHostSetCapacity(blocks + 2, inodes + 8);
    Run("writeconfig NAND:/1/mine");
    EXPECT_NE(CheckedText("1/mine.cfg").find("cfg_more79"), std::string::npos);
}

TEST_F(ComConfigTest, DecimalSeparatorFollowsTheLanguage)
{
    struct Case
    {
        int language;
        float value;
        unsigned maxlen, places;
        const char* text;
    };
    // The length counts the terminator: 123456 with two places and length 5 gives "1234", four
    // characters and the zero. 12.5 with length 4 is cut just after its comma. -12.25 to one place
    // gives "-12,2", since the exact tie goes to the even digit.
    const Case cases[] = {
        {0, 1.5f, 8, 2, "1.50"}, {2, 1.5f, 8, 2, "1,50"},     {1, -12.25f, 16, 1, "-12,2"},
        {15, 3.0f, 8, 0, "3"},   {5, 2.5f, 8, 1, "2.5"},      {2, 123456.0f, 5, 2, "1234"},
        {2, 12.5f, 4, 1, "12,"}, {8, 0.125f, 16, 3, "0,125"}, {9, 0.5f, 8, 1, "0.5"},
    };
    const dvar_s* language = Dvar_RegisterInt("loc_language", 0, 0, 20, 0, "");
    for (const Case& c : cases)
    {
        Dvar_SetInt(language, c.language);
        char buffer[32];
        // The filler makes a write beyond the given length visible. The largest length here is 16,
        // so the byte checked at that index lies inside the 32.
        memset(buffer, 'Q', sizeof(buffer));
        Com_LocalizedFloatToString(c.value, buffer, c.maxlen, c.places);
        EXPECT_STREQ(buffer, c.text) << c.language << " " << c.value;
        EXPECT_EQ(buffer[c.maxlen], 'Q') << "wrote past maxlen";
    }
    for (int lang : {1, 2, 3, 4, 7, 8, 15})
    {
        Dvar_SetInt(language, lang);
        EXPECT_EQ(Com_GetDecimalDelimiter(), ',') << lang;
    }
    for (int lang : {0, 5, 6, 9, 14, 16})
    {
        Dvar_SetInt(language, lang);
        EXPECT_EQ(Com_GetDecimalDelimiter(), '.') << lang;
    }
}

TEST_F(ComConfigTest, WeaponDefinitionsAreReleasedOnlyByTheSideThatLoadedThem)
{
    Com_SetWeaponInfoMemory(1);
    // Side 2 did not load the definitions, so its release must leave the source at 1; the same
    // call from side 1 sets it to 0.
    Com_FreeWeaponInfoMemory(2);
    EXPECT_EQ(weaponInfoSource, 1);
    Com_FreeWeaponInfoMemory(1);
    EXPECT_EQ(weaponInfoSource, 0);
}

TEST_F(ComConfigTest, TheWorldCannotBeUnloadedWhileInUse)
{
    comWorld.isInUse = 1;
    CaughtHostStop stop = CatchHostStop([] { Com_UnloadWorld(); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE(stop.text.find("Cannot unload world while it is in use"), std::string::npos);
    // Shutting down clears the in-use mark, and that is what lets the second unload pass without a
    // stop.
    Com_ShutdownWorld();
    EXPECT_EQ(comWorld.isInUse, 0);
    stop = CatchHostStop([] { Com_UnloadWorld(); });
    EXPECT_FALSE(stop.stopped);
}
TEST_F(ComConfigTest, ClearingAFieldKeepsItsSizeAndFont)
{
    field_t field;
    // Fills every byte with a value that is neither zero nor one of the expected results, so a
    // member that the clear skips cannot pass by chance.
    memset(&field, 0x7F, sizeof(field));
    field.widthInPixels = 300;
    field.charHeight = 12.0f;
    field.fixedSize = 1;
    Field_Clear(&field);
    EXPECT_EQ(std::count(field.buffer, field.buffer + FIELD_BUFFER_SIZE, 0), FIELD_BUFFER_SIZE);
    EXPECT_EQ(field.cursor, 0);
    EXPECT_EQ(field.scroll, 0);
    // The draw width is neither kept nor zeroed: clearing sets it to 256.
    EXPECT_EQ(field.drawWidth, 256);
    EXPECT_EQ(field.widthInPixels, 300);
    EXPECT_EQ(field.charHeight, 12.0f);
    EXPECT_EQ(field.fixedSize, 1);
}
TEST_F(ComConfigTest, SmallAnimTreesComeFromTheServerMemoryTree)
{
    MT_Init(SCRIPTINSTANCE_SERVER);
    // Measures the tree under a single head, the last index below the node bits. Its size returns
    // to the first reading only if the freed pieces are joined back into blocks of that class.
    auto freeNodes = []
    {
        return MT_GetSubTreeSize(
            SCRIPTINSTANCE_SERVER,
            gScrMemTreeGlob[SCRIPTINSTANCE_SERVER].head[MT_NodeBits(SCRIPTINSTANCE_SERVER) - 1]);
    };
    int before = freeNodes();
    XAnim_s anims{};
    // Several trees at once: blocks on both sides of an 8-byte boundary.
    std::vector<XAnimTree_s*> trees;
    for (int i = 0; i < 5; ++i)
    {
        trees.push_back(Com_XAnimCreateSmallTree(&anims));
        ASSERT_NE(trees.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(trees.back()) % alignof(XAnimTree_s), 0u);
        EXPECT_EQ(trees.back()->anims, &anims);
    }
    for (XAnimTree_s* tree : trees)
        Com_XAnimFreeSmallTree(tree);
    EXPECT_EQ(freeNodes(), before); // all given back and merged again
}
} // namespace
