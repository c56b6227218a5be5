// Golden draw logs of the open console with its output, scroll bar and a list of matches, of the mini
// console and of a game message window; and the 2-D sink's text metrics they are laid out with.
#include "console_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// The console drawing tests set up console state through prints, dvars and the input field, draw
// once into the 2-D sink's text log and check that log. Larger scenes are compared byte for byte
// with a stored golden log, so any change in order, position or colour fails. The last two tests
// work out rows and text widths by hand instead. The draw log is shared, so it is cleared right
// before each draw.
class ConsoleDrawTest : public ConsoleTest
{
  protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // Marks the console as open, and has to follow the base set-up.
        clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE;
    }

    // The log against tests/client/golden/<name>; BRANDVELL_RECORD_GOLDEN=1 writes it instead.
    static void ExpectGolden(const std::string& log, const char* name)
    {
        const std::string path = std::string(BRANDVELL_CLIENT_GOLDEN_DIR) + "/" + name;
        // Just a value starting with 1 records; unset, empty or 0 compares.
        if (const char* record = getenv("BRANDVELL_RECORD_GOLDEN"); record && *record == '1')
        {
            // Binary mode on both sides keeps line ends unchanged between platforms. Recording
            // returns without comparing, so such a run proves nothing about the drawing.
            std::ofstream(path, std::ios::binary) << log;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(in) << "golden log missing: " << path;
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(log, text.str());
    }
};

TEST_F(ConsoleDrawTest, TheOpenConsoleDrawsItsOutputScrollBarAndMatchList)
{
    // Two dvars with a common prefix give the typed "zzdraw" more than one match, which brings up
    // the list rather than the detailed view.
    Dvar_RegisterBool("zzdraw_one", true, 0, "");
    Dvar_RegisterInt("zzdraw_two", 7, 0, 9, 0, "");
    for (int i = 0; i < 100; ++i)
        Print(CON_CHANNEL_GFX,
              ("^" + std::to_string(i % 10) + "output line " + std::to_string(i) + "\n").c_str());
    // Has no newline, so the output ends in an unfinished line.
    Print(CON_CHANNEL_GFX, "pending");
    Con_PageUp();
    Con_ToggleConsoleOutput();
    strcpy(g_consoleField.buffer, "zzdraw");
    // The field is filled directly, so the cursor must be placed after the 6 typed characters by
    // hand.
    g_consoleField.cursor = 6;
    R_ClearDrawLog();
    Con_DrawConsole(0);
    ExpectGolden(R_DrawLog(), "open_console.txt");
}

TEST_F(ConsoleDrawTest, ASingleMatchShowsTheDetailedViewWithItsLatchedValue)
{
    Dvar_RegisterInt("zzlatched", 3, 0, 10, DVAR_LATCH, "A latched number\nover two lines");
    // The dvar is latched, so 5 waits beside the current 3 and both values exist to be drawn.
    Dvar_SetFromStringByNameFromSource("zzlatched", "5", DVAR_SOURCE_EXTERNAL, 0);
    strcpy(g_consoleField.buffer, "zzlatched");
    g_consoleField.cursor = 9;
    R_ClearDrawLog();
    Con_DrawConsole(0);
    ExpectGolden(R_DrawLog(), "detailed_dvar.txt");
}

TEST_F(ConsoleDrawTest, TheMiniConsoleDrawsItsLinesOldestFirstBelowTheSafeCorner)
{
    SetTime(1000);
    Print(CON_CHANNEL_GFX, "first line\n");
    SetTime(3000);
    Print(CON_CHANNEL_GFX, "^2second line\n");
    // At this time the two lines are 3600 and 1600 ms old, so they are drawn at different points
    // of their lives.
    SetTime(4600);
    R_ClearDrawLog();
    Con_DrawMiniConsole(0, 2, 4, 0.5f);
    ExpectGolden(R_DrawLog(), "mini_console.txt");
}

TEST_F(ConsoleDrawTest, AGameMessageWindowScrollsItsNewLinesInAndDrawsTypewriterAndGlowLines)
{
    SetTime(1000);
    Print(CON_CHANNEL_GAMENOTIFY, "old notice");
    SetTime(2000);
    Print(CON_CHANNEL_GAMENOTIFY, "Objective", MESSAGE_LINE_TYPEWRITER | MESSAGE_LINE_OBJECTIVE_COMPLETED);
    Print(CON_CHANNEL_OBITUARY, "glowing\n", MESSAGE_LINE_GLOW);
    SetTime(2300);
    const float color[4] = {1.0f, 0.8f, 0.6f, 1.0f};
    R_ClearDrawLog();
    Con_DrawGameMessageWindow(0, 0, 10, 100, 1, 3, cls.consoleFont, 0.5f, color, 3, 1,
                              MWM_BOTTOMUP_ALIGN_BOTTOM);
    ExpectGolden(R_DrawLog(), "game_window.txt");
}

TEST_F(ConsoleDrawTest, TenLinesInTwentyRowsAreDrawnFromTheEleventhRowDown)
{
    for (int i = 0; i < 10; ++i)
        Print(CON_CHANNEL_GFX, "row\n");
    Con_CheckResize();
    // Set after Con_CheckResize(), so the resize cannot replace the 20 rows the test counts on.
    con.visibleLineCount = 20;
    ASSERT_EQ(con.displayLineOffset, 10);
    Con_ToggleConsoleOutput();
    R_ClearDrawLog();
    Con_DrawSolidConsole(0);
    std::vector<float> rows;
    for (const std::string& line : DrawLines())
    {
        if (line.rfind("text \"row\"", 0) != 0)
            continue;
        float x = 0, y = 0;
        // The 17 is the length of "fonts/consoleFont"; the two numbers after it are the position.
        ASSERT_EQ(sscanf(line.c_str() + line.find("fonts/consoleFont") + 17, " %f %f", &x, &y), 2) << line;
        rows.push_back(y);
    }
    ASSERT_EQ(rows.size(), 10u);
    // Rows end at the bottom of the text area: of 20 rows the 10 lines fill the last 10.
    const float bottom = con.screenMax[1] - 6.0f - 30.0f;
    EXPECT_FLOAT_EQ(rows.back(), bottom);
    // Ten rows of 16 units span nine steps, so the first is 144 above the last. Filling from the
    // top of the 20 rows would put it 304 above.
    EXPECT_FLOAT_EQ(rows.front(), bottom - 9 * 16.0f);
    EXPECT_GT(rows.front(), bottom - 19 * 16.0f) << "the first 10 rows stay empty";
}

TEST_F(ConsoleDrawTest, FixedWidthMetricsMeasureWrapAndNormalizeTheWayTheConsoleRelies)
{
    Font_s* font = cls.consoleFont;
    EXPECT_EQ(R_TextHeight(font), 16);
    // Each character is 8 wide and the widest line counts: "abc" gives 24. Colour codes take no
    // width, so in "^^1" just the first caret does.
    EXPECT_EQ(R_TextWidth("ab\nabc", 0, font), 24);
    EXPECT_EQ(R_TextWidth("^1abc", 0, font), 24);
    EXPECT_EQ(R_TextWidth("^^1", 0, font), 8);
    EXPECT_EQ(R_TextWidth("abc", 2, font), 16);
    // 48 units hold six characters, "abcd e", so the line breaks back at the space at 4. With a
    // newline the result is the position just after it.
    EXPECT_EQ(R_TextLineWrapPosition("abcd efgh", 0, 48, font, 1.0f), 4);
    EXPECT_EQ(R_TextLineWrapPosition("abcdefghij", 0, 16, font, 1.0f), 10) << "one word is not broken";
    EXPECT_EQ(R_TextLineWrapPosition("ab\ncd", 0, 1000, font, 1.0f), 3);
    EXPECT_FLOAT_EQ(R_NormalizedTextScale(R_RegisterFont("fonts/bigFont", 0), 0.5f), 1.0f);
    char pool[256] = {};
    // The text wraps round the 256-byte pool: two bytes from 254, then two from 0, four characters
    // or 32 units.
    memcpy(pool + 254, "ab", 2);
    memcpy(pool, "cd", 2);
    EXPECT_EQ(R_ConsoleTextWidth(pool, 256, 254, 4, font), 32);
    const char icon[16] = {'^', 1, 48, 'x', 'y', 'z', 'w', 'v', 'a'};
    // The first eight bytes count as one icon: (32 * 16 + 16) / 32 = 16 in whole numbers, plus 8
    // for the "a", 24 in all.
    EXPECT_EQ(R_ConsoleTextWidth(icon, 16, 0, 9, font), ((48 - 16) * 16 + 16) / 32 + 8);
}
} // namespace
