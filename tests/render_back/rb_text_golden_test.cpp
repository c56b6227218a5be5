// Golden images of text queued by the front end's text writers, run by the back end and rasterised by the
// host: colour codes, the near and the far drop shadow, inline icons upright and mirrored from the icon
// table, and a subtitle's glow after its code 2; the same pixels whatever the C library's maths.
#include "tests/render_back/rb_raster_screen.h"

#include "core/dvar_fixture.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render_back/rb_text.h"
#include "support/drawn_font.h"
#include "support/gfx_defaults.h"
#include "support/golden_image.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kGoldenDir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/render_back/golden/";

// The escape of an inline icon: "^", its type, width and height codes and its index, most significant byte
// first.
std::string IconEscape(unsigned char type, signed char width, signed char height, uint32_t index)
{
    std::string s = {'^', char(type), char(width), char(height)};
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char(index >> shift & 0xFF);
    return s;
}

// The front end's text styles.
constexpr int STYLE_NONE = 0;
constexpr int STYLE_SHADOWED = 3;
constexpr int STYLE_SHADOWED_MORE = 6;

class RasterGoldenTextTest : public DvarTest
{
  protected:
    rbtest::RasterScreen screen;
    DrawnFont font;

    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        GfxDefaults_Load();
        screen.Start();
        MakeDrawnFont(&font, "fonts/drawnFont", 16);
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        screen.Stop();
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }
};

TEST_F(RasterGoldenTextTest, ColourCodesShadowsIconsAndGlow)
{
    const float slate[4] = {0.2f, 0.25f, 0.35f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float glow[4] = {1.0f, 0.6f, 0.2f, 1.0f};
    R_AddCmdClearScreen(1, slate, 1.0f, 0);
    // Red, then the text's white, green and blue, each letter with its black shadow a pixel down and right.
    R_AddCmdDrawText("^1Red^7, ^2green^7 and ^4blue", 0x7FFFFFFF, &font.font, 40, 60, 2, 2, 0, white,
                     STYLE_SHADOWED);
    // The arrow at 32 by 32 upright, then mirrored: what follows moves on by its width; the shadow two pixels
    // away. An index the table does not hold keeps its room and draws nothing.
    const uint32_t arrow = RB_RegisterTextIcon(&font.iconMaterial);
    const std::string icons = "Icon " + IconEscape(TEXT_ICON_TYPE, 48, 48, arrow) + " ^3back " +
                              IconEscape(TEXT_ICON_TYPE_MIRRORED, 48, 48, arrow) + "^7 none " +
                              IconEscape(TEXT_ICON_TYPE, 48, 48, arrow + 1) + "|";
    R_AddCmdDrawText(icons.c_str(), 0x7FFFFFFF, &font.font, 40, 130, 2, 2, 0, white, STYLE_SHADOWED_MORE);
    // A subtitle glows only from its code 2 on, in its own colour over the letters.
    R_AddCmdDrawTextSubtitle("plain ^2glowing^7 plain", 0x7FFFFFFF, &font.font, 40, 200, 2, 2, 0, white,
                             STYLE_NONE, glow, false);
    EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + "text_line.png", screen.Run()));
}
} // namespace
