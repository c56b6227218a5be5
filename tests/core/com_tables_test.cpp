// Surface types, string-table lookups, constant config strings and float graphs.
#include "core/const_config_strings.h"
#include "core/graph_float.h"
#include "core/string_table.h"
#include "core/surface_types.h"

#include "core/com_parse.h"
#include "support/fastfile_support.h"

#include <cstring>
#include <string>

namespace
{
TEST(SurfaceTypeTest, NamesAndPropertiesByType)
{
    struct Case
    {
        int type;
        const char* name;
        bool burns;
        bool floats;
        float density;
        float friction;
        float bounce;
    };
    // Types 0, 31 and -1 lie outside the named range of 1 to 30 and must fall back to "default"
    // with neutral factors of 1, not read past the table.
    const Case cases[] = {
        {0, "default", false, false, 1.0f, 1.0f, 1.0f},  {1, "bark", true, false, 1.0f, 1.0f, 1.0f},
        {12, "ice", false, false, 1.0f, 0.4f, 1.0f},     {14, "mud", false, false, 1.0f, 0.7f, 0.1f},
        {16, "plaster", false, false, 0.3f, 1.0f, 1.0f}, {19, "snow", false, false, 1.0f, 0.5f, 0.2f},
        {21, "wood", true, true, 0.5f, 1.0f, 1.0f},      {24, "plastic", true, true, 0.25f, 1.0f, 1.0f},
        {27, "fruit", false, true, 0.15f, 1.0f, 1.0f},   {30, "tallgrass", false, false, 1.0f, 1.0f, 1.0f},
        {31, "default", false, false, 1.0f, 1.0f, 1.0f}, {-1, "default", false, false, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Com_SurfaceTypeToName(c.type), c.name);
        EXPECT_EQ(Com_SurfaceBurns(c.type), c.burns) << c.type;
        EXPECT_EQ(Com_SurfaceFloats(c.type), c.floats) << c.type;
        // The three factors are compared exactly, with no tolerance, so a getter that rounds along
        // the way could fail here.
        EXPECT_EQ(Com_SurfaceDensity(c.type), c.density) << c.type;
        EXPECT_EQ(Com_SurfaceFrictionScale(c.type), c.friction) << c.type;
        EXPECT_EQ(Com_SurfaceBounceScale(c.type), c.bounce) << c.type;
    }
    // Each surface type's row carries its number; 63 rows, then the end.
    for (int type = 1; type <= 30; ++type)
        EXPECT_EQ(infoParms[type - 1].surfaceFlags >> SURF_TYPE_SHIFT, type);
    // Rows are indexed from zero: type n sits at index n - 1, so index 30 is the first row after
    // the thirty surface types, and a null name closes the table at index 63.
    EXPECT_STREQ(infoParms[30].name, "opaqueglass");
    EXPECT_EQ(infoParms[30].surfaceFlags, 0x900000);
    EXPECT_STREQ(infoParms[62].name, "nodlight");
    EXPECT_EQ(infoParms[63].name, nullptr);
}

TEST(ConstConfigStringTest, TextsFindTheirRowsByTheirSlotsCaseRule)
{
    // Two different texts share the hash 76, so an equal hash does not prove an equal text; a
    // lookup still has to compare the strings.
    EXPECT_EQ(CCS_GetHashCodeForTest(std::string(300, 'a').c_str(), 300), 76);
    EXPECT_EQ(CCS_GetHashCodeForTest(std::string(300, 'q').c_str(), 300), 76);
    EXPECT_NE(CCS_GetHashCodeForTest("", 0), 0);

    struct Case
    {
        const char* text;
        // -1 means that the text has no row; the slot of such a case is a filler and is not
        // checked.
        int row;
        int slot;
    };
    const Case cases[] = {
        {"bg_aimSpreadMoveSpeedThreshold", 0, 13},
        {"BG_AIMSPREADMOVESPEEDTHRESHOLD", 0, 13}, // below slot 1,395 the case does not matter
        {"PLATFORM_HOLD_TO_USE", 90, 333},
        {"w_mp_skin_a_stg44_flash", 202, 1438},
        {"W_MP_SKIN_A_STG44_FLASH", -1, 0}, // from slot 1,395 on it does
        {"hud_status_connecting", 575, 2837},
        {"not_a_constant", -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CCS_GetConstConfigStringIndex(c.text), c.row) << c.text;
        // Without this check a -1 would be passed on as a row index.
        if (c.row >= 0)
        {
            EXPECT_EQ(CCS_GetConfigStringNumForConstIndex(c.row), c.slot) << c.text;
        }
    }
    // The array has one more row than CCS_ROW_COUNT, and its slot number of 0 marks the end.
    EXPECT_EQ(constantConfigStrings[CCS_ROW_COUNT].configStringNum, 0);
    // Each row's own text must lead back to that row. Two rows that the lookup cannot tell apart
    // would both give one index, and the other would fail here, so this also guards against
    // duplicates when rows are added.
    for (int i = 0; i < CCS_ROW_COUNT; ++i)
        EXPECT_EQ(CCS_GetConstConfigStringIndex(constantConfigStrings[i].configString), i);
}

class StringTableTest : public DatabaseTest
{
  protected:
    // Builds a zone from the assets, writes it out as bytes and loads those, so the tests read
    // what came through the loader and not their own local structures. The assets hold plain
    // pointers to the caller's variables, which must stay alive during the call.
    void LoadZone(std::vector<FFAsset> assets)
    {
        FFZone z;
        z.assets = std::move(assets);
        FF_LoadZoneBytes(FF_WriteZone(z), "tables");
    }
};

TEST_F(StringTableTest, LookupsTakeTheLastMatchingRow)
{
    // Cells are stored row by row, two to a row: row 2, column 1 is cells[2 * 2 + 1], "third". Row
    // 3 has a null key on purpose, so searches have to step over it.
    const char* cells[] = {"key", "first", "other", "second", "KEY", "third", nullptr, "fourth"};
    StringTable table = {"mp/t.csv", 2, 4, cells};
    const char* defaultCells[] = {"default", "yes"};
    StringTable defaultTable = {"mp/defaultStringTable.csv", 2, 1, defaultCells};
    LoadZone({{ASSET_TYPE_STRINGTABLE, {.stringTable = &defaultTable}},
              {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}}});
    const StringTable* t = nullptr;
    StringTable_GetAsset("mp/t.csv", &t);
    ASSERT_NE(t, nullptr);
    // "key" fits row 0 and, with case ignored, row 2; the later row wins.
    EXPECT_EQ(StringTable_LookupRowNumForValue(t, 0, "key"), 2);
    EXPECT_EQ(StringTable_LookupRowNumForValue(t, 0, "missing"), -1);
    EXPECT_STREQ(StringTable_Lookup(t, 0, "Key", 1), "third");
    // A failed text lookup gives an empty string, not null, so callers can use the result
    // unchecked.
    EXPECT_STREQ(StringTable_Lookup(t, 0, "missing", 1), "");
    struct Cell
    {
        int row, column;
        const char* text;
    };
    // Row 3, column 0 is the null cell; the other empty results come from a row or column just
    // outside the 4 by 2 table, on either side.
    const Cell cellCases[] = {{0, 1, "first"}, {3, 0, ""}, {-1, 0, ""}, {4, 0, ""}, {0, 2, ""}, {0, -1, ""}};
    for (const Cell& c : cellCases)
        EXPECT_STREQ(StringTable_GetColumnValueForRow(t, c.row, c.column), c.text)
            << c.row << "," << c.column;
    // A bad column is an error in the search, unlike in the cell getter above, which returns an
    // empty string for it.
    EXPECT_COM_ERROR(ERR_DROP, "Unable to compare against column number 2 - there are only 2 columns",
                     StringTable_LookupRowNumForValue(t, 2, "key"));
    // A missing name gets the database's default table under that name.
    const StringTable* missing = nullptr;
    StringTable_GetAsset("mp/none.csv", &missing);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(StringTable_Lookup(missing, 0, "default", 1), "yes");
    StringTable empty = {"empty", 0, 0, nullptr};
    // With no rows the search ends at -1 before column 5 can raise the column error.
    EXPECT_EQ(StringTable_LookupRowNumForValue(&empty, 5, "x"), -1);
    EXPECT_STREQ(StringTable_Lookup(nullptr, 0, "key", 1), "");
}

class GraphTest : public StringTableTest
{
  protected:
    // Graph files are read through the parser, so it is set up once the base fixture is ready.
    void SetUp() override
    {
        StringTableTest::SetUp();
        Com_InitParse();
    }
    void TearDown() override
    {
        // A load that ends in an expected error may leave its parse session open; clearing them
        // here keeps it from reaching the next test.
        Com_ResetParseSessions();
        StringTableTest::TearDown();
    }
};

TEST_F(GraphTest, GraphFilesLoadAndEvaluate)
{
    // The length is left at 0 in each file and filled in by the loop below from the text itself.
    RawFile good = {"aim/graph.txt", 0, "GRAPH_FLOAT_FILE\n3\n0 0\n0.5 1\n1 3\n"};
    // The closing brace ends the list after the two announced knots, so the trailing "9 9" must
    // not be taken as a third.
    RawFile braced = {"aim/braced.txt", 0, "GRAPH_FLOAT_FILE 2 0 0 1 1 } 9 9"};
    RawFile bad = {"aim/bad.txt", 0, "NOT_A_GRAPH 1 0 0"};
    for (RawFile* r : {&good, &braced, &bad})
        r->len = (int)strlen(r->buffer);
    LoadZone({{ASSET_TYPE_RAWFILE, {.rawfile = &good}},
              {ASSET_TYPE_RAWFILE, {.rawfile = &braced}},
              {ASSET_TYPE_RAWFILE, {.rawfile = &bad}}});
    GraphFloat graph;
    // The last argument scales the results, not the knots' positions.
    GraphFloat_Load(&graph, "aim/graph.txt", 2.0f);
    EXPECT_STREQ(graph.name, "aim/graph.txt");
    EXPECT_EQ(graph.knotCount, 3);
    // 0.25 is halfway between the knots (0, 0) and (0.5, 1), giving 0.5, times the scale of 2 is
    // 1. Likewise 0.75 lies halfway between 1 and 3, giving 2, scaled to 4.
    EXPECT_FLOAT_EQ(GraphFloat_GetValue(&graph, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(GraphFloat_GetValue(&graph, 0.75f), 4.0f);
    // A successful load must close the parse session it opened.
    EXPECT_EQ(Com_GetParseSessionDepth(), 0);

    // Loading into the same graph replaces the old one: the count goes from 3 to 2.
    GraphFloat_Load(&graph, "aim/braced.txt", 1.0f);
    EXPECT_EQ(graph.knotCount, 2);
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "File [aim/bad.txt] is not a graph file\n",
                     GraphFloat_Load(&graph, "aim/bad.txt", 1.0f));
}

TEST_F(GraphTest, KnotCountsMustMatchAndFit)
{
    GraphFloat graph = {};
    // The text announces three knots but holds only two pairs.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "GraphFloat_ParseBuffer: Error parsing graph file [two.txt]",
                     GraphFloat_ParseBuffer(&graph, "3 0 0 1 1", "two.txt"));
    // Count and pairs agree at 33, one above the limit, so only the limit can be the cause of the
    // error.
    std::string many = "33";
    for (int i = 0; i < 33; ++i)
        many += " " + std::to_string(i) + " 1";
    // The error just before may have left a session open, so parsing starts afresh.
    Com_ResetParseSessions();
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT "GraphFloat_ParseBuffer: File [many.txt] has too many knots.  Max is [32]\n",
                     GraphFloat_ParseBuffer(&graph, many.c_str(), "many.txt"));
    std::string name(100, 'n');
    Com_ResetParseSessions();
    // A single knot is accepted, and a name that is too long is cut to 63 characters and still
    // terminated, without an error.
    GraphFloat_ParseBuffer(&graph, "1 0 5", name.c_str());
    EXPECT_EQ(std::string(graph.name), name.substr(0, 63));
}
} // namespace
