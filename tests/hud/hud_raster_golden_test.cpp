// A golden image of the HUD of a fixed player state, drawn by the client game's 2-D pass through the front
// end's writers, run by the back end and rasterised by the host: the sample disc's layout (whose materials
// are plain white) with the weapon's ammunition, name and reload hint, the health bar and the compass with
// an objective, and the crosshair; the same pixels whatever the C library's maths. The fonts the HUD looks
// up are the drawn test font under their names.
#include "hud_compass_fixture.h"

#include "client/client.h"
#include "core/localization.h"
#include "database/db_local.h"
#include "host/kpad/kpad.h"
#include "hud/cg_draw2d.h"
#include "ik/ik_import.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "support/drawn_font.h"
#include "support/golden_image.h"
#include "tests/render_back/rb_raster_screen.h"
#include "ui/ui.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{
const std::string kGoldenDir = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/hud/golden/";

// The fonts the HUD and the menus' font choice look up, by the height each is drawn at.
const struct
{
    const char* name;
    int pixelHeight;
} kHudFonts[] = {
    {"fonts/consoleFont", 16},  {"fonts/smallFont", 16},     {"fonts/normalFont", 16},
    {"fonts/smallDevFont", 16}, {"fonts/bigDevFont", 24},    {"fonts/bigFont", 24},
    {"fonts/boldFont", 24},     {"fonts/objectiveFont", 24}, {"fonts/extraBigFont", 48},
    {"fonts/hudBigFont", 48},
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RasterGoldenHudTest : public HudCompassTest
{
  protected:
    rbtest::RasterScreen screen;
    DrawnFont fonts[3];

    void SetUp() override
    {
        HudCompassTest::SetUp();
        clientUIActives[0].cgameInitialized = true;
        // The language settings of this test's registry: the localisation keeps its settings' records, and
        // an earlier test's registry, since shut down, may have held them.
        SEH_InitLanguage();
        // The layout and its materials, beside the graphics defaults the client game's fixture loaded.
        const std::string zone = ReadFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/common.ff");
        ASSERT_FALSE(zone.empty());
        ASSERT_TRUE(DB_LoadZoneBytesForTest(zone.data(), zone.size(), "common", 1));
        cgMedia.ammoCounterBullet = Material_RegisterHandle("ammo_counter_bullet", 7);
        UI_AddMenuList(&dc_, UI_LoadMenus("ui/hud.txt", 3));
        // The crosshair of the classic pad on port 0 over a 4:3 view whose units are its pixels.
        IKImport_InitVars();
        GPad_InitAll();
        CL_MapControllerIndexToLocalClient(0, 0);
        s_gamePads[0].kpads[0].dev_type = KPAD_DEV_CLASSIC;
        gRevolutionHasValidInput[0] = 1;
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        cgsArray[0].viewAspect = 640.0f / 480.0f;
        cg().refdef.width = 640;
        cg().refdef.height = 480;
        cg().refdef.tanHalfFovX = 1.0f;
        cg().refdef.tanHalfFovY = 0.75f;
        cg().refdef.viewaxis[0][0] = cg().refdef.viewaxis[1][1] = cg().refdef.viewaxis[2][2] = 1.0f;
        cgMedia.wii_inner_reticle_dot = Material_RegisterHandle("wii_inner_reticle_dot", 7);
        cgMedia.wii_reticle_side_top = Material_RegisterHandle("wii_reticle_side_top", 7);
        cgMedia.wii_reticle_side_bottom = Material_RegisterHandle("wii_reticle_side_bottom", 7);
        cgMedia.wii_reticle_side_left = Material_RegisterHandle("wii_reticle_side_left", 7);
        cgMedia.wii_reticle_side_right = Material_RegisterHandle("wii_reticle_side_right", 7);
        defs_[W_RIFLE].iReticleMinOfs = 17;
        defs_[W_RIFLE].reticleSide = Material_RegisterHandle("rifle_side", 7);

        screen.Start();
        MakeDrawnFont(&fonts[0], "fonts/drawn16", 16);
        MakeDrawnFont(&fonts[1], "fonts/drawn24", 24);
        MakeDrawnFont(&fonts[2], "fonts/drawn48", 48);
        for (const auto& f : kHudFonts)
            for (const DrawnFont& drawn : fonts)
                if (drawn.font.pixelHeight == f.pixelHeight)
                    DrawnFont_Dress(R_RegisterFont(f.name, 0), drawn);
        font_ = R_RegisterFont("fonts/smallFont", 0);
        // The objective's icon the test font's arrow, so that it shows on the compass, which the layout
        // draws in the default material's white.
        cgMedia.objectiveMaterials[0] = &fonts[0].iconMaterial;
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        screen.Stop();
        s_gamePads[0].kpads[0].dev_type = KPAD_DEV_CORE;
        cl_PortToClientNumMap[0] = -1;
        gRevolutionHasValidInput[0] = 0;
        DB_ResetDatabaseForTest();
        HudCompassTest::TearDown();
    }
};

TEST_F(RasterGoldenHudTest, TheHudOfAFixedPlayerState)
{
    // The rifle with 5 rounds left in the clip of 30 and 90 in reserve, the clip just flashed low (its count
    // in red, the hint to reload below the crosshair); three quarters of the health; the compass just shown
    // with an objective ahead of the player and to the left.
    HoldRifle(5, 90);
    cg().lastClipFlashTime = cg().time;
    Dvar_SetBoolByName("cg_drawHealth", true);
    cg().healthFadeTime = cg().time;
    cg().nextSnap->ps.stats[0] = 75;
    cg().nextSnap->ps.stats[2] = 100;
    CurrentAt(0, 300.0f, 300.0f);
    // The world's place in the frame, an even olive.
    const float world[4] = {0.3f, 0.35f, 0.25f, 1.0f};
    R_AddCmdClearScreen(1, world, 1.0f, 0);
    CG_Draw2D(0);
    EXPECT_TRUE(MatchesGoldenImage(kGoldenDir + "hud.png", screen.Run()));
}
} // namespace
