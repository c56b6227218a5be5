// The menus' drawing primitives as the 2-D commands they queue (against golden logs), text measuring in
// whole units, the font chosen for a style and scale, and the cached assets the disc carries.
#include "client/cl_scrplace.h"
#include "client/cl_ui.h"
#include "core/dvar_fixture.h"
#include "database/db_local.h"
#include "database/xasset.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "render/render.h"
#include "support/font_fixture.h"
#include "support/gfx_defaults.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{
const float RED[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float GREEN[4] = {0.0f, 1.0f, 0.0f, 0.5f};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class UiDrawTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        GfxDefaults_Load();
        // The virtual screen one to one, and a screen of twice its size in both directions.
        ScrPlace_SetupViewport(&place_, 0, 0, 640, 480, 4.0f / 3.0f);
        ScrPlace_SetupViewport(&double_, 0, 0, 1280, 960, 4.0f / 3.0f);
        vidConfig.isHiDef = false;
        cg_hudSplitscreenScale = 1.0f;
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        vidConfig.isHiDef = false;
        DB_ResetZoneSize(0, 0);
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }

    static std::string Drawn(const std::function<void()>& draw)
    {
        R_ClearDrawLog();
        draw();
        std::string log = R_DrawLog();
        R_ClearDrawLog();
        return log;
    }
    // What draw queues against tests/ui/golden/<name>.log; BRANDVELL_WRITE_GOLDEN=1 writes it instead.
    static void ExpectGolden(const char* name, const std::function<void()>& draw)
    {
        const std::string path =
            std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/ui/golden/" + name + ".log";
        const std::string log = Drawn(draw);
        if (const char* write = getenv("BRANDVELL_WRITE_GOLDEN"); write && *write == '1')
        {
            std::ofstream(path, std::ios::binary) << log;
            return;
        }
        EXPECT_EQ(log, ReadFile(path)) << name;
    }

    ScreenPlacement place_ = {};
    ScreenPlacement double_ = {};
};
} // namespace

TEST_F(UiDrawTest, PicturesMirrorOnNegativeSizesAndLoadBarsCutTheirTexture)
{
    Material* material = Material_RegisterHandle("ui_scrollbar", 3);
    // Left to right: s runs 1 to 0 over a 100-wide picture; then top to bottom, then both.
    ExpectGolden("mirrored_pic",
                 [&]
                 {
                     UI_DrawHandlePic(&place_, 20, 30, -100, 40, 0, 0, RED, material);
                     UI_DrawHandlePic(&place_, 20, 30, 100, -40, 0, 0, RED, material);
                     UI_DrawHandlePic(&double_, 20, 30, -100, -40, 0, 0, nullptr, material);
                     UI_DrawHandlePicRotated(&double_, 20, 30, 100, 40, 0, 0, RED, 90.0f, material);
                 });
    // One of four chunks of the zone read: a quarter of the width showing the left quarter.
    DB_ResetZoneSize(1, 4);
    g_loadedSize = 1;
    ExpectGolden("load_bar_25", [&] { UI_DrawLoadBar(&place_, 100, 200, 400, 20, 0, 0, GREEN, material); });
    g_loadedSize = 0;
    ExpectGolden("load_bar_0", [&] { UI_DrawLoadBar(&place_, 100, 200, 400, 20, 0, 0, GREEN, material); });
}

TEST_F(UiDrawTest, BordersDrawEachCornerOnceAndHighlightFramesAreMitred)
{
    // Size 2 on a 10-high rectangle: top and bottom bars, then side bars 6 high from 2 below the top.
    ExpectGolden("rect_size_2", [&] { UI_DrawRect(&place_, 10, 20, 30, 10, 0, 0, 2, RED); });
    // The thickness is placed as the frame is: 3 units are 6 pixels on the doubled screen.
    ExpectGolden("highlight_rect",
                 [&] { UI_DrawHighlightRect(&double_, 10, 20, 30, 40, 0, 0, 3, RED, GREEN); });
}

TEST_F(UiDrawTest, FillsDrawNothingUntilTheWhiteMaterialIsCached)
{
    sharedUiInfo = {};
    EXPECT_EQ(Drawn(
                  [&]
                  {
                      UI_FillRect(&place_, 1, 2, 3, 4, 0, 0, RED);
                      UI_FillRectPhysical(1, 2, 3, 4, RED);
                  }),
              "");
    UI_AssetCache();
    EXPECT_EQ(Drawn(
                  [&]
                  {
                      UI_FillRect(&double_, 1, 2, 3, 4, 0, 0, RED);
                      UI_FillRectPhysical(1, 2, 3, 4, RED);
                  }),
              "pic 2 4 6 8 0 0 0 0 rgba(255 0 0 255) material=white\n"
              "pic 1 2 3 4 0 0 0 0 rgba(255 0 0 255) material=white\n");
    UI_Shutdown(0);
    EXPECT_EQ(Drawn([&] { UI_FillRect(&place_, 1, 2, 3, 4, 0, 0, RED); }), "");
}

TEST_F(UiDrawTest, TextSnapsToWholePixelsUnlessAskedNotTo)
{
    Font_s* font = sharedUiInfo.assets.textFont;
    ExpectGolden("text_snap",
                 [&]
                 {
                     UI_DrawText(&place_, "a", 0x7FFFFFFF, font, 10.5f, 20.5f, 0, 0, 0.5f, RED, 3);
                     UI_DrawText(&place_, "b", 0x7FFFFFFF, font, 10.49f, 20.49f, 0, 0, 0.5f, RED, 3);
                     UI_DrawTextNoSnap(&place_, "c", 0x7FFFFFFF, font, 10.49f, 20.49f, 0, 0, 0.5f, RED, 3);
                     // On the doubled screen 5.25 units are 10.5 pixels, and the scale doubles with them.
                     UI_DrawText(&double_, "d", 4, font, 5.25f, 10.2f, 0, 0, 0.5f, RED, 0);
                     UI_DrawTextWithGlow(&place_, "glow", 0x7FFFFFFF, font, 10.5f, 30, 0, 0, 0.5f, RED, 3,
                                         GREEN, false, false);
                     UI_DrawTextWithGlow(&place_, "subtitle", 0x7FFFFFFF, font, 10.49f, 40, 0, 0, 0.5f, RED,
                                         3, GREEN, true, true);
                     UI_DrawTextWithCursor(&place_, "edit", 0x7FFFFFFF, font, 10.5f, 50, 0, 0, 0.5f, RED, 0,
                                           2, '|');
                 });
}

TEST_F(UiDrawTest, TextExtentsRoundToTheNearestWholeUnit)
{
    FixtureFont fixture;
    MakeFixtureFont(&fixture);
    // 'L' advances 12 pixels and 'A' 1 on the 24-pixel font: 25 pixels.
    ASSERT_EQ(R_TextWidth("LLA", 0, &fixture.font), 25);
    // Normalised scales 0.5 and 0.49: 12.5 rounds up, 12.25 down.
    EXPECT_EQ(UI_TextWidth("LLA", 0, &fixture.font, 0.25f), 13);
    EXPECT_EQ(UI_TextWidth("LLA", 0, &fixture.font, 0.245f), 12);
    EXPECT_EQ(UI_TextWidth("LLA", 2, &fixture.font, 0.25f), 12);
    EXPECT_EQ(UI_TextHeight(&fixture.font, 0.25f), 12);
    EXPECT_EQ(UI_TextHeight(&fixture.font, 0.2578125f), 12); // 12.375
    EXPECT_EQ(UI_TextHeight(&fixture.font, 0.265625f), 13);  // 12.75
    // A scale from a menu no int holds measures as the largest extent, never as a wrapped one.
    EXPECT_EQ(UI_TextHeight(&fixture.font, 1e30f), 0x7FFFFFFF);
    EXPECT_EQ(UI_TextHeight(&fixture.font, -1e30f), -0x7FFFFFFF - 1);
}

TEST_F(UiDrawTest, FontsFollowTheirStyleAndTheScaleOnScreen)
{
    const CachedAssets_t& a = sharedUiInfo.assets;
    const struct
    {
        int style;
        float scale;
        bool hiDef;
        float splitscreenScale;
        Font_s* expected;
        const char* why;
    } cases[] = {
        {2, 0.1f, false, 1.0f, a.bigFont, "style 2 is the big font at any scale"},
        {3, 1.0f, false, 1.0f, a.smallFont, "style 3 is the small font"},
        {5, 1.0f, false, 1.0f, a.consoleFont, "style 5 is the console font"},
        {6, 0.1f, false, 1.0f, a.objectiveFont, "style 6 is the objective font"},
        {1, 0.25f, false, 1.0f, a.smallFont, "at the small threshold"},
        {1, 0.25f, true, 1.0f, a.textFont, "high definition makes it 0.375"},
        {1, 0.4f, false, 1.0f, a.bigFont, "at the big threshold"},
        {1, 0.55f, false, 1.0f, a.extraBigFont, "at the extra-big threshold"},
        {0, 0.3f, false, 1.0f, a.textFont, "between small and big"},
        {4, 0.3f, false, 1.0f, a.textFont, "style 4 below big"},
        {4, 0.9f, false, 1.0f, a.boldFont, "style 4 is bold from big up, never extra big"},
        {4, 0.2f, false, 1.0f, a.smallFont, "style 4 small"},
        {0, 0.2f, false, 1.5f, a.bigFont, "the split-screen scale counts squared: 0.45"},
    };
    for (const auto& c : cases)
    {
        vidConfig.isHiDef = c.hiDef ? 1 : 0;
        cg_hudSplitscreenScale = c.splitscreenScale;
        EXPECT_EQ(UI_GetFontHandle(nullptr, c.style, c.scale), c.expected) << c.why;
    }
    // The thresholds are the settings' values once registered.
    ui_bigFont = Dvar_RegisterFloat("ui_bigFont", 0.3f, 0.0f, 1.0f, 0, "Big font scale");
    vidConfig.isHiDef = false;
    cg_hudSplitscreenScale = 1.0f;
    EXPECT_EQ(UI_GetFontHandle(nullptr, 0, 0.3f), a.bigFont);
    ui_bigFont = nullptr;
}

TEST_F(UiDrawTest, EveryCachedAssetIsOnTheDiscUnderItsName)
{
    const CachedAssets_t& a = sharedUiInfo.assets;
    const struct
    {
        const void* asset;
        const char* name;
    } materials[] = {
        {a.whiteMaterial, "white"},
        {a.diffIconRecruit, "playlist_sp_recr"},
        {a.diffIconRegular, "playlist_sp_reg"},
        {a.diffIconHardened, "playlist_sp_hard"},
        {a.diffIconVeteran, "playlist_sp_vet"},
        {a.scrollBar, "ui_scrollbar"},
        {a.scrollBarArrowDown, "ui_scrollbar_arrow_dwn_a"},
        {a.scrollBarArrowUp, "ui_scrollbar_arrow_up_a"},
        {a.scrollBarArrowLeft, "ui_scrollbar_arrow_left"},
        {a.scrollBarArrowRight, "ui_scrollbar_arrow_right"},
        {a.scrollBarThumb, "ui_scrollbar_thumb"},
        {a.sliderBar, "ui_slider2"},
        {a.sliderThumb, "ui_sliderbutt_1"},
        {a.cursor, "ui_cursor"},
        {a.gradientBar, "wii_gradient"},
        {a.wii_calib_cursor, "wii_calib_cursor"},
    };
    for (const auto& m : materials)
    {
        // Zone 0 would be a default the lookup made up for a name no zone holds.
        const XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, m.name);
        ASSERT_NE(entry, nullptr) << m.name;
        EXPECT_NE(entry->zoneIndex, 0) << m.name;
        EXPECT_STREQ(R_MaterialName(static_cast<const Material*>(m.asset)), m.name);
    }
    const struct
    {
        Font_s* font;
        const char* name;
    } fonts[] = {
        {a.bigFont, "fonts/bigfont"},
        {a.smallFont, "fonts/smallfont"},
        {a.consoleFont, "fonts/consolefont"},
        {a.boldFont, "fonts/boldfont"},
        {a.textFont, "fonts/normalfont"},
        {a.extraBigFont, "fonts/extrabigfont"},
        {a.objectiveFont, "fonts/objectivefont"},
    };
    for (const auto& f : fonts)
    {
        const XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_FONT, f.name);
        ASSERT_NE(entry, nullptr) << f.name;
        EXPECT_NE(entry->zoneIndex, 0) << f.name;
        EXPECT_EQ(f.font, entry->asset.header.font) << f.name;
    }
}
