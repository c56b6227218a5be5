// A golden image of the open console drawn by the client's console through the front end's writers, run by
// the back end and rasterised by the host: its output in colour codes scrolled up a page, the scroll bar,
// the input line with its prompt and cursor, and the list of matching settings; the same pixels whatever the
// C library's maths. The console font is the drawn test font under the console font's name, 16 pixels high.
#include "tests/client/console_fixture.h"
#include "tests/render_back/rb_raster_screen.h"

#include "render/r_dvars.h"
#include "support/drawn_font.h"
#include "support/golden_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const std::string kGoldenDir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/render_back/golden/";

class RasterGoldenConsoleTest : public ConsoleTest
{
  protected:
    rbtest::RasterScreen screen;
    DrawnFont font;

    void SetUp() override
    {
        ConsoleTest::SetUp();
        R_RegisterDvars();
        screen.Start();
        MakeDrawnFont(&font, "fonts/consoleFont", 16);
        // The console lays itself out by its font's height; laid out again by this one.
        cls.consoleFont = &font.font;
        Con_CheckResize();
        clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE;
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        screen.Stop();
        ConsoleTest::TearDown();
    }
};

TEST_F(RasterGoldenConsoleTest, TheOpenConsoleWithOutputScrollBarAndMatchList)
{
    Dvar_RegisterBool("zzdraw_one", true, 0, "");
    Dvar_RegisterInt("zzdraw_two", 7, 0, 9, 0, "");
    for (int i = 0; i < 100; ++i)
        Print(CON_CHANNEL_GFX,
              ("^" + std::to_string(i % 10) + "output line " + std::to_string(i) + "\n").c_str());
    Print(CON_CHANNEL_GFX, "pending");
    Con_PageUp();
    Con_ToggleConsoleOutput();
    strcpy(g_consoleField.buffer, "zzdraw");
    g_consoleField.cursor = 6;
    Con_DrawConsole(0);
    EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + "open_console.png", screen.Run()));
}
} // namespace
