// Scope overlays: the zoom of the aim-down-sight motion, the whole and quarter pictures with their frame
// strips, the scene's scissor behind an opaque overlay, and the night-vision overlay.
#include "hud_reticle_fixture.h"

#include "hud/cg_ads_overlay.h"

namespace
{
// Each test starts with a rifle whose overlay is as large as a 640 by 480 screen, so any margin
// comes from what the test itself changes. Draws collect in a queue that TakePics() empties, so a
// test must take the pictures of one step before it counts those of the next.
class AdsOverlayTest : public ReticleTest
{
  protected:
    void SetUp() override
    {
        ReticleTest::SetUp();
        WeaponDef& rifle = defs_[W_RIFLE];
        rifle.overlayMaterial = Material_RegisterHandle("scope_overlay", 7);
        rifle.overlayWidth = 640.0f;
        rifle.overlayHeight = 480.0f;
        // The two fractions differ on purpose: at position 0.75 the zoom is 0 on the way in but
        // 0.5 on the way out, so a mix-up of the directions shows.
        rifle.fAdsZoomInFrac = 0.25f;
        rifle.fAdsZoomOutFrac = 0.5f;
        cg().playerEntity.bPositionToADS = 1;
    }
    void TearDown() override
    {
        // cls is global and outlives the test, so the width that WideScreen() changes must go back
        // to 640 before another test draws.
        cls.vidConfig.displayWidth = 640;
        ReticleTest::TearDown();
    }
    // A wide display: 854 by 480 pixels.
    void WideScreen()
    {
        // With 480 lines the scale stays 1, so a picture 640 wide leaves (854 - 640) / 2 = 107
        // pixels on each side. The placement, the display width and the refdef width change
        // together to describe one screen.
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 854, 480, 854.0f / 480.0f);
        cls.vidConfig.displayWidth = 854;
        cg().refdef.width = 854;
    }
    static void Overlay(float alpha)
    {
        const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
        // A centre of 0, 0 leaves the picture in the middle of the screen; the margins the tests
        // expect depend on it.
        const float centre[2] = {0.0f, 0.0f};
        CG_DrawAdsOverlay(0, BG_GetWeaponDef(W_RIFLE), color, centre);
    }
};

TEST_F(AdsOverlayTest, TheZoomFollowsTheLastFractionOfTheSightMotion)
{
    // The zoom is (posFrac - (1 - frac)) / frac. Going in with 0.25, position 0.9 gives 0.15 /
    // 0.25 = 0.6. Going out with 0.5, position 0.51 gives 0.01 / 0.5 = 0.02. Position 0.505 would
    // give 0.01, but that counts as not zoomed and is reported as 0.
    const struct
    {
        float posFrac;
        int toAds;
        bool shows;
        float zoom;
    } cases[] = {
        {1.0f, 1, true, 1.0f},   {0.9f, 1, true, 0.6f},    {0.76f, 1, true, 0.04f},
        {0.75f, 1, false, 0.0f}, {0.0f, 1, false, 0.0f},   {0.75f, 0, true, 0.5f}, // out over the last half
        {0.51f, 0, true, 0.02f}, {0.505f, 0, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        ps().fWeaponPosFrac = c.posFrac;
        cg().playerEntity.bPositionToADS = c.toAds;
        // The start value of -1 proves that the function writes the zoom even when it returns
        // false: the hidden cases expect 0.
        float zoom = -1.0f;
        EXPECT_EQ(CG_GetWeapReticleZoom(&cg(), &zoom), c.shows) << c.posFrac << " " << c.toAds;
        EXPECT_NEAR(zoom, c.zoom, 1e-5f) << c.posFrac << " " << c.toAds;
    }
    // A weapon with neither an overlay nor an overlay reticle never zooms.
    defs_[W_RIFLE].overlayMaterial = nullptr;
    // The position is at full sight, so a false result can come only from the weapon. Either an
    // overlay material or an overlay reticle is enough to zoom.
    ps().fWeaponPosFrac = 1.0f;
    float zoom = -1.0f;
    EXPECT_FALSE(CG_GetWeapReticleZoom(&cg(), &zoom));
    defs_[W_RIFLE].overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
    EXPECT_TRUE(CG_GetWeapReticleZoom(&cg(), &zoom));
}

TEST_F(AdsOverlayTest, TheScopeScalesTheCrosshairsAlpha)
{
    // Position 0.9 is a zoom of 0.6. The overlay is drawn with that alpha and the crosshair gets
    // the rest, 1 - 0.6 = 0.4, so one fades in as the other fades out.
    ps().fWeaponPosFrac = 0.9f;
    EXPECT_NEAR(CG_DrawWeapReticle(0), 0.4f, 1e-5f);
    const std::vector<DrawnPic> pics = Of(TakePics(), "scope_overlay");
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_COLOR_BYTE_NEAR(pics[0].rgba[3], 0.6f, 1e-5f);
    ps().fWeaponPosFrac = 0.0f;
    EXPECT_EQ(CG_DrawWeapReticle(0), 1.0f);
    EXPECT_TRUE(TakePics().empty());
}

TEST_F(AdsOverlayTest, AWholeOverlayFillsAWideScreensMarginsFromItsEdges)
{
    Overlay(1.0f);
    std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(pics.size(), 1u); // 4:3: the picture covers the screen
    EXPECT_FLOAT_EQ(pics[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pics[0].w, 640.0f);

    WideScreen();
    Overlay(1.0f);
    pics = TakePics();
    // The order is the picture, the left strip, then the right strip. The height still fills the
    // screen, so there is no strip above or below. The assert guards the indexing that follows.
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_FLOAT_EQ(pics[0].x, 107.0f);
    // The left and right strips stretch the picture's first texel column.
    const DrawnPic& left = pics[1];
    const DrawnPic& right = pics[2];
    EXPECT_FLOAT_EQ(left.x, 0.0f);
    EXPECT_FLOAT_EQ(left.w, 107.0f);
    EXPECT_FLOAT_EQ(left.h, 480.0f);
    // The picture ends at 107 + 640 = 747, and the last 107 pixels reach the display's edge at
    // 854.
    EXPECT_FLOAT_EQ(right.x, 747.0f);
    EXPECT_FLOAT_EQ(right.w, 107.0f);
    for (const DrawnPic* strip : {&left, &right})
    {
        EXPECT_EQ(strip->s0, 0.0f);
        EXPECT_EQ(strip->s1, 0.0f);
        EXPECT_EQ(strip->t1, 1.0f);
    }
}

TEST_F(AdsOverlayTest, AShiftedOverlayGetsTopAndBottomStripsBetweenTheSides)
{
    // The margins are (640 - 400) / 2 = 120 at the sides and (480 - 300) / 2 = 90 above and below,
    // which makes one picture and four strips.
    defs_[W_RIFLE].overlayWidth = 400.0f;
    defs_[W_RIFLE].overlayHeight = 300.0f;
    Overlay(1.0f);
    const std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(pics.size(), 5u);
    // Sides: 120 pixels each, the whole height; top and bottom: 90 pixels between them.
    EXPECT_FLOAT_EQ(pics[1].w, 120.0f);
    EXPECT_FLOAT_EQ(pics[2].x, 520.0f);
    EXPECT_FLOAT_EQ(pics[3].x, 120.0f);
    EXPECT_FLOAT_EQ(pics[3].w, 400.0f);
    EXPECT_FLOAT_EQ(pics[3].h, 90.0f);
    // A top strip keeps t at 0 while s runs to 1: it stretches the first texel row, as the side
    // strips stretch the first column.
    EXPECT_EQ(pics[3].t1, 0.0f);
    EXPECT_EQ(pics[3].s1, 1.0f);
    // The bottom strip starts where the picture ends, at 90 + 300 = 390.
    EXPECT_FLOAT_EQ(pics[4].y, 390.0f);
    EXPECT_FLOAT_EQ(pics[4].h, 90.0f);
}

TEST_F(AdsOverlayTest, TheScissorNarrowsOnlyBehindAnOpaqueOverlay)
{
    defs_[W_RIFLE].overlayWidth = 400.0f;
    defs_[W_RIFLE].overlayHeight = 300.0f;
    cg().refdef.useScissorViewport = false;
    // Even at 0.99 the scene still shows through the overlay's margins, so the view must not be
    // cut. The switch happens at full alpha.
    Overlay(0.99f);
    EXPECT_FALSE(cg().refdef.useScissorViewport);
    Overlay(1.0f);
    EXPECT_TRUE(cg().refdef.useScissorViewport);
    EXPECT_EQ(cg().refdef.scissorViewport.x, 120);
    EXPECT_EQ(cg().refdef.scissorViewport.y, 90);
    EXPECT_EQ(cg().refdef.scissorViewport.width, 400);
    EXPECT_EQ(cg().refdef.scissorViewport.height, 300);
    // Empties the queue, so that the check for no pictures below sees just the next draw.
    TakePics();

    // The debug switch removes the picture and its frame but still narrows the view.
    cg().refdef.useScissorViewport = false;
    Dvar_SetBoolByName("cg_debug_overlay_viewport", true);
    Overlay(1.0f);
    EXPECT_TRUE(TakePics().empty());
    EXPECT_TRUE(cg().refdef.useScissorViewport);
}

TEST_F(AdsOverlayTest, TheScissorIsClampedIntoTheView)
{
    refdef_s refdef{};
    refdef.x = 10;
    refdef.y = 20;
    refdef.width = 300;
    refdef.height = 200;
    // The position is relative to the view's origin. Across, the box runs from about -40 to 459
    // and is cut to the view, 10 to 310. Down, it starts at 20 + 100 = 120 and keeps its height of
    // 50, since fractions are dropped.
    float pos[2] = {-50.5f, 100.9f};
    float size[2] = {500.0f, 50.7f};
    CG_UpdateScissorViewport(&refdef, pos, size);
    EXPECT_TRUE(refdef.useScissorViewport);
    EXPECT_EQ(refdef.scissorViewport.x, 10);
    EXPECT_EQ(refdef.scissorViewport.width, 300);
    EXPECT_EQ(refdef.scissorViewport.y, 120);
    EXPECT_EQ(refdef.scissorViewport.height, 50);
}

TEST_F(AdsOverlayTest, AQuarterOverlayIsDrawnFourTimesMirrored)
{
    // This size is half the screen each way, and it selects the four-copy drawing; the 400 by 300
    // overlay above is drawn once with a frame.
    defs_[W_RIFLE].overlayWidth = 320.0f;
    defs_[W_RIFLE].overlayHeight = 240.0f;
    Dvar_SetBoolByName("cg_debug_overlay_viewport", true); // not consulted by a quarter overlay
    cg().refdef.useScissorViewport = false;
    Overlay(1.0f);
    const std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(pics.size(), 4u); // the four copies cover a 4:3 screen: no frame
    // The copies go top left, top right, bottom left, bottom right. The right column swaps s and
    // the lower row swaps t, so the texture corner 1, 1 of each copy meets the others at the
    // screen's centre, 320, 240.
    const struct
    {
        float x, y, s0, t0, s1, t1;
    } quarters[] = {{0, 0, 0, 0, 1, 1}, {320, 0, 1, 0, 0, 1}, {0, 240, 0, 1, 1, 0}, {320, 240, 1, 1, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(pics[i].x, quarters[i].x) << i;
        EXPECT_FLOAT_EQ(pics[i].y, quarters[i].y) << i;
        EXPECT_FLOAT_EQ(pics[i].w, 320.0f) << i;
        EXPECT_EQ(pics[i].s0, quarters[i].s0) << i;
        EXPECT_EQ(pics[i].t0, quarters[i].t0) << i;
        EXPECT_EQ(pics[i].s1, quarters[i].s1) << i;
        EXPECT_EQ(pics[i].t1, quarters[i].t1) << i;
    }
    // The alpha is 1, yet the scissor stays off: a quarter overlay does not narrow the view.
    EXPECT_FALSE(cg().refdef.useScissorViewport);
}

TEST_F(AdsOverlayTest, ALowResolutionViewUsesTheLowResolutionPicture)
{
    // The fixture's 480 lines count as low resolution.
    Overlay(1.0f);
    EXPECT_EQ(Materials(TakePics()), std::vector<std::string>{"scope_overlay"}); // none given: the normal one
    defs_[W_RIFLE].overlayMaterialLowRes = Material_RegisterHandle("scope_overlay_lowres", 7);
    Overlay(1.0f);
    EXPECT_EQ(Materials(TakePics()), std::vector<std::string>{"scope_overlay_lowres"});
    // One line more than 480 already leaves low resolution.
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 481, 640.0f / 481.0f);
    EXPECT_FALSE(CG_UsingLowResViewPort(0));
    // The low-resolution material is still set, but it does not stand in for the missing normal
    // one.
    defs_[W_RIFLE].overlayMaterial = nullptr;
    Overlay(1.0f);
    EXPECT_TRUE(TakePics().empty());
}

TEST_F(AdsOverlayTest, NightVisionCoversTheScreenOrWarnsOfItsMissingPicture)
{
    clientUIActives[0].connectionState = CA_ACTIVE;
    CG_DrawNightVisionOverlay(0);
    EXPECT_TRUE(TakePics().empty()); // not looking through it
    // This bit of weapFlags means that the player looks through night vision; without it the call
    // above drew nothing.
    ps().weapFlags = 0x40;
    cgMedia.nightVisionOverlay = nullptr;
    // The capture has to exist before the call whose warning it collects.
    ComPrintCapture capture;
    CG_DrawNightVisionOverlay(0);
    EXPECT_NE(capture.Text().find("CG_DrawNightVisionOverlay(): Nightvision Assets not Precached.\n"),
              std::string::npos);
    EXPECT_TRUE(TakePics().empty());
    cgMedia.nightVisionOverlay = Material_RegisterHandle("nightvision_overlay", 7);
    CG_DrawNightVisionOverlay(0);
    const std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(Materials(pics), std::vector<std::string>{"nightvision_overlay"});
    EXPECT_FLOAT_EQ(pics[0].w, 640.0f);
    EXPECT_FLOAT_EQ(pics[0].h, 480.0f);
    // Both are globals, so they are cleared by hand at the end.
    cgMedia.nightVisionOverlay = nullptr;
    clientUIActives[0] = {};
}
} // namespace
