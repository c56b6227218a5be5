// The UI's and the campaign's console variables against their golden tables, the campaign unlocks, the
// developer menu's test maps and the string-table command.
#include "ui/ui_settings.h"

#include "client/cl_main.h"
#include "core/dvar_fixture.h"
#include "core/flash_fixture.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/gamer_profile.h"
#include "support/dvar_golden_row.h"
#include "support/fastfile_support.h"
#include "ui/ui_assets.h"
#include "ui/ui_menus.h"

#include "cgame/cg_dvar_services.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
// Gives the table's lines in file order without their line ends. A file that can't be opened gives
// an empty list, and an empty list would match itself in the comparisons of the callers, so the
// expectation on the stream is what reports a missing table.
std::vector<std::string> ReadGolden(const char* name)
{
    std::ifstream in(std::string(BRANDVELL_UI_GOLDEN_DIR) + "/" + name);
    EXPECT_TRUE(in) << "golden table missing: " << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The rows of the golden table's names, each checked to be registered after the one before it: records
// come from the registry's pool in registration order.
std::vector<std::string> RowsInRegistrationOrder(const std::vector<std::string>& golden)
{
    // One row is pushed for each golden line, found or not, so the result has the golden table's
    // length and a difference shows at the row it belongs to.
    std::vector<std::string> rows;
    const dvar_s* previous = nullptr;
    for (const std::string& line : golden)
    {
        // The name is the text before the first '|'; a line without one is taken whole, as find
        // then gives npos.
        const std::string name = line.substr(0, line.find('|'));
        const dvar_s* dvar = Dvar_FindVar(name.c_str());
        if (!dvar)
        {
            rows.push_back(name + ": not registered");
            continue;
        }
        // Compares record addresses, not names, so it holds only while records are handed out from
        // one pool at rising addresses. The first variable is compared with null.
        EXPECT_LT(previous, dvar) << name << " registered out of order";
        previous = dvar;
        rows.push_back(DvarGoldenRow(dvar));
    }
    return rows;
}

using UiSettingsTest = DvarTest;

// Each table is checked right after its own registration. The comparison runs one way: a variable
// that is registered but has no line in the golden table isn't noticed here.
TEST_F(UiSettingsTest, TheUiAndCampaignVariablesMatchTheirGoldenTables)
{
    UI_RegisterDvars();
    const std::vector<std::string> ui = ReadGolden("ui_dvars.txt");
    EXPECT_EQ(RowsInRegistrationOrder(ui), ui);
    // The handles the front end and the drawing keep.
    EXPECT_EQ(ui_smallFont, Dvar_FindVar("ui_smallFont"));
    EXPECT_EQ(ui_extraBigFont, Dvar_FindVar("ui_extraBigFont"));
    // The handles count from 0 and the variables' names from 1, so index 15 goes with "server16".
    EXPECT_EQ(ui_serverDisplay[15], Dvar_FindVar("server16"));
    EXPECT_EQ(ui_campaignDvar, Dvar_FindVar("ui_campaign"));
    EXPECT_EQ(wii_forceMenuPointer, Dvar_FindVar("wii_forceMenuPointer"));

    Campaign_RegisterDvars();
    const std::vector<std::string> campaign = ReadGolden("campaign_dvars.txt");
    EXPECT_EQ(RowsInRegistrationOrder(campaign), campaign);
    EXPECT_EQ(mis_difficulty, Dvar_FindVar("mis_difficulty"));

    // Runs after the registration, since mis_cheat is read through the handle that the
    // registration sets.
    Campaign_UnlockAll();
    EXPECT_TRUE(mis_cheat->current.enabled);
}

class UiUnlockTest : public FlashTest
{
};

// Unlocks twice with the same variables: the first call changes mis_01 and must write the profile,
// the second finds the value already there and must not.
TEST_F(UiUnlockTest, UnlockLevelsReachesEveryMissionAndWritesTheProfileWhenItChanged)
{
    Campaign_RegisterDvars();
    CL_MapControllerIndexToLocalClient(0, 0);
    // The slot number is the folder of the profile on the flash, which is why the file is looked
    // for as "2/configsp.dat".
    Dvar_SetIntByName("com_playerProfileSlot", 2);
    Dvar_SetStringByName("com_playerProfile", "P");
    // Registering and setting the variables above can raise flags of their own. Cleared here, they
    // can't be the reason for the write that is expected from UnlockLevels.
    dvar_modifiedFlags = 0;

    UnlockLevels();
    EXPECT_EQ(mis_01->current.integer, 20);
    // An assertion, not an expectation: without the file there is no text to search below.
    ASSERT_TRUE(FlashHas("2/configsp.dat"));
    EXPECT_NE(CheckedText("2/configsp.dat").find("mis_01 \"20\""), std::string::npos)
        << CheckedText("2/configsp.dat");

    // Nothing archived changed since: the profile is not written again.
    std::filesystem::remove(folders_.FlashPath("2/configsp.dat"));
    // The file was removed first, so a second write would show as the file being back.
    UnlockLevels();
    EXPECT_FALSE(FlashHas("2/configsp.dat"));
}

class UiTestMapsTest : public DvarTestOn<DatabaseTest>
{
  protected:
    // The base sets up the variables and the database first. The map list belongs to the UI's info
    // and not to the fixture, so its count and its entries are both emptied; otherwise maps of an
    // earlier test could show up in Entries.
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        uiInfo_s* info = UI_GetInfo(0);
        info->testmapCount = 0;
        for (testMapInfo_t& map : info->testmapList)
            map = {};
        // "sub/mapb.ff" is there on purpose: the test that asks for "sub/mapb" must see it refused
        // for its name and not because the file is absent.
        for (const char* file : {"mapa.ff", "sub/mapb.ff", "mapb.ff"})
            Disc().WriteDiscFile(file, std::string("ff"));
        Disc().MountDisc();
    }

    // UI_LoadTestMapNames takes its input from the three variables, so they are set before the
    // call. Names and maps are lists split at ';' and paired by position.
    static void Load(int choices, const char* names, const char* bsps)
    {
        Dvar_SetIntByName("test_levels_choices", choices);
        Dvar_SetStringByName("test_levels_names", names);
        Dvar_SetStringByName("test_levels_bsps", bsps);
        UI_LoadTestMapNames(0);
    }

    // Writes each map as "name|bsp|disc", or with "-" at the end when it wasn't found on the disc,
    // so that a whole list compares in one expectation. Only entries below testmapCount are read.
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        const uiInfo_s* info = UI_GetInfo(0);
        for (int i = 0; i < info->testmapCount; ++i)
        {
            const testMapInfo_t& map = info->testmapList[i];
            entries.push_back(std::string(map.mapName) + "|" + map.mapBsp + "|" +
                              (map.mapOnDisk ? "disc" : "-"));
        }
        return entries;
    }
};

TEST_F(UiTestMapsTest, TheListTakesItsNamesAndProbesTheDisc)
{
    // Three choices with two names: the third entry keeps an empty name but still takes its map,
    // "none", which has no file on the disc.
    Load(3, "Alpha;Beta", "mapa;mapb;none");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Alpha|mapa|disc", "Beta|mapb|disc", "|none|-"}));

    // Nothing changes for no choices.
    Load(0, "Other", "mapa");
    EXPECT_EQ(Entries().size(), 3u);

    // A name that could leave the fast files' folder is not looked for, though the file it names exists.
    Load(4, "a;b;c;d", "sub/mapb;sub\\mapb;sub/../mapa;..mapa");
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"a|sub/mapb|-", "b|sub\\mapb|-", "c|sub/../mapa|-", "d|..mapa|-"}));

    // Long names are cut, and the list holds 256 maps at most.
    const std::string longName(100, 'n');
    // One name for 300 choices, and a map only at the third place: ";;mapa" leaves entries 0 and 1
    // without one, so entry 2 is the one found on the disc. Of the 100 characters of the name 63
    // are kept.
    Load(300, longName.c_str(), ";;mapa");
    const uiInfo_s* info = UI_GetInfo(0);
    EXPECT_EQ(info->testmapCount, MAX_TEST_MAPS);
    EXPECT_EQ(std::string(info->testmapList[0].mapName), std::string(63, 'n'));
    EXPECT_TRUE(info->testmapList[2].mapOnDisk);
    // Index 255 is the last entry that fits; it is past the end of the name list and so has an
    // empty name.
    EXPECT_STREQ(info->testmapList[255].mapName, "");
}

// Gives the tests the command and a table of two columns and three rows, loaded through a zone as
// the game's assets are, under a clock that the test moves by hand.
class UiStringTableCommandTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        OSHostSetVirtualClock(true);
        // The record and the tables below are static, so they outlive this method, and the
        // pointers handed over here stay good while the tests run.
        static cmd_function_s command;
        Cmd_AddCommandInternal("selectStringTableEntryInDvar", CL_SelectStringTableEntryInDvar_f, &command);
        // The cells lie row by row: with two columns, cell 1 of row 2 is at 2 * 2 + 1 = 5, which
        // is "c1". Column 1 is therefore a1, b1 and c1.
        static const char* cells[] = {"a0", "a1", "b0", "b1", "c0", "c1"};
        static StringTable table = {"mp/names.csv", 2, 3, cells};
        static const char* defaultCells[] = {"default"};
        static StringTable defaultTable = {"mp/defaultStringTable.csv", 1, 1, defaultCells};
        FFZone z;
        z.assets = {{ASSET_TYPE_STRINGTABLE, {.stringTable = &defaultTable}},
                    {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}}};
        FF_LoadZoneBytes(FF_WriteZone(z), "tables");
        MarkConsole();
    }
};

// The command is given the table and the column but no variable. It must print its usage and leave
// "pick" as it was registered.
TEST_F(UiStringTableCommandTest, TooFewArgumentsPrintTheUsage)
{
    const dvar_s* target = Dvar_RegisterString("pick", "unchanged", 0, "");
    Run("selectStringTableEntryInDvar mp/names.csv 1\n");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "usage: selectStringTableEntryInDvar <tableFileName> <columnNum> <dvarName>\n");
    EXPECT_STREQ(target->current.string, "unchanged");
}

TEST_F(UiStringTableCommandTest, ADrawPicksARowOfTheColumnWithoutReseedingTheSharedGenerator)
{
    Q_srand(7);
    // The elements of a braced list are evaluated from left to right, so the array holds the
    // generator's first three numbers after seed 7 in their order.
    const int expected[3] = {Q_rand(), Q_rand(), Q_rand()};
    Q_srand(7);
    // Takes the first number before the command runs. The second and third are asked for after the
    // 50 draws: had the command drawn from this generator or seeded it, they would differ.
    EXPECT_EQ(Q_rand(), expected[0]);

    // The seed follows the clock, so draws a millisecond apart reach every row.
    std::set<std::string> picked;
    for (int i = 0; i < 50; ++i)
    {
        Run("selectStringTableEntryInDvar mp/names.csv 1 pick\n");
        picked.insert(Dvar_GetString("pick"));
        // Without this step the virtual clock would stand still, each draw would have the same
        // seed and the set would hold one row.
        OSHostAdvanceClock(OSMillisecondsToTicks(1));
    }
    EXPECT_EQ(picked, (std::set<std::string>{"a1", "b1", "c1"}));
    EXPECT_EQ(Q_rand(), expected[1]);
    EXPECT_EQ(Q_rand(), expected[2]);

    // A column outside the table gives the empty text; a read-only dvar keeps its value, as with "set".
    Run("selectStringTableEntryInDvar mp/names.csv 5 pick\n");
    // The table has columns 0 and 1 only, so column 5 has no cell to read.
    EXPECT_STREQ(Dvar_GetString("pick"), "");
    const dvar_s* locked = Dvar_RegisterString("locked", "kept", DVAR_ROM, "");
    Run("selectStringTableEntryInDvar mp/names.csv 1 locked\n");
    EXPECT_STREQ(locked->current.string, "kept");
}
} // namespace
