// Placement of the virtual screen: the golden numbers of a 640x480 and an 854x480 display, every alignment
// code, the safe area, the 4:3 sub-screen and the split-screen scale.
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"

namespace
{
// Checks where virtual 640x480 coordinates land on displays of several shapes. A test sets any
// safe area it wants first and then builds a placement, because the margins are worked out when
// the viewport is set up. Points and rectangles are then run through that placement and compared
// with hand-worked pixels. The display size and split-screen scale are globals, so teardown resets
// both.
class ScreenPlacementTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        ScrPlace_Init();
    }

    void TearDown() override
    {
        cls = {};
        cg_hudSplitscreenScale = 1.0f;
        DvarTest::TearDown();
    }

    ScreenPlacement Display(unsigned int width, unsigned int height)
    {
        cls.vidConfig.displayWidth = width;
        cls.vidConfig.displayHeight = height;
        cls.vidConfig.aspectRatioDisplayPixel = 1.0f;
        ScreenPlacement p{};
        ScrPlace_SetupViewport(&p, 0, 0, static_cast<int>(width), static_cast<int>(height), 1.0f);
        return p;
    }
};

TEST_F(ScreenPlacementTest, A640By480DisplayHasTheSafeMarginsOf85Percent)
{
    ScreenPlacement p = Display(640, 480);
    EXPECT_FLOAT_EQ(p.scaleVirtualToReal[0], 1.0f);
    EXPECT_FLOAT_EQ(p.scaleVirtualToReal[1], 1.0f);
    // A safe area of 0.85 leaves 0.15 / 2 of each axis as margin: 48 of 640 and 36 of 480, with
    // far edges at 592 and 444.
    EXPECT_NEAR(p.realViewableMin[0], 48.0f, 1e-4f);
    EXPECT_NEAR(p.realViewableMin[1], 36.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p.realViewableMax[0], 592.0f);
    EXPECT_FLOAT_EQ(p.realViewableMax[1], 444.0f);
    EXPECT_NEAR(p.virtualViewableMin[0], 48.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p.virtualViewableMax[1], 444.0f);
    EXPECT_FLOAT_EQ(p.subScreen[0], 0.0f);
    EXPECT_FLOAT_EQ(p.subScreen[1], 0.0f);
    // Code 1 counts from the near margin (48 + 10), code 2 from the centre, and code 3 from the
    // far margin (592 - 10), so an inward offset there is negative.
    EXPECT_NEAR(ScrPlace_ApplyX(&p, 10.0f, 1), 58.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyX(&p, -10.0f, 3), 582.0f);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyX(&p, 0.0f, 2), 320.0f);
    EXPECT_NEAR(ScrPlace_ApplyY(&p, 10.0f, 1), 46.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyY(&p, -10.0f, 3), 434.0f);
}

TEST_F(ScreenPlacementTest, EachAlignmentCodeOnAWideDisplayPlacesAndSizesByItsOwnRule)
{
    ScreenPlacement p = Display(854, 480);
    EXPECT_FLOAT_EQ(p.subScreen[0], 107.0f);
    EXPECT_FLOAT_EQ(p.scaleVirtualToReal[0], 1.0f);
    EXPECT_FLOAT_EQ(p.scaleVirtualToFull[0], 854.0f / 640.0f);
    // The margin comes from the display's width, not the 4:3 area's.
    EXPECT_NEAR(p.realViewableMin[0], 64.05f, 1e-3f);
    EXPECT_NEAR(p.virtualViewableMin[0], (640.0f / 854.0f) * 64.05f * (854.0f / 640.0f), 1e-3f);

    struct Case
    {
        int align;
        float x;     // where virtual 10 lands
        float width; // what a width of 20 becomes
    };
    // Code 0 starts at the sub-screen's 107, 1 at the margin's 64.05, 2 at the centre's 427 and 3
    // at the far margin's 789.95, while 4 stretches position and width by 854 / 640. Codes 5 and 6
    // agree here because the scale is 1.
    const Case cases[] = {
        {0, 117.0f, 20.0f},
        {1, 74.05f, 20.0f},
        {2, 437.0f, 20.0f},
        {3, 799.95f, 20.0f},
        {4, 10.0f * 854.0f / 640.0f, 20.0f * 854.0f / 640.0f},
        {5, 10.0f, 20.0f},
        {6, 10.0f, 20.0f},
        {7, 437.0f, 20.0f},
        {8, 117.0f, 20.0f}, // any other code acts as 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.align);
        EXPECT_NEAR(ScrPlace_ApplyX(&p, 10.0f, c.align), c.x, 1e-3f);
        float x = 10.0f, y = 10.0f, w = 20.0f, h = 20.0f;
        ScrPlace_ApplyRect(&p, &x, &y, &w, &h, c.align, 1);
        EXPECT_NEAR(x, c.x, 1e-3f);
        EXPECT_NEAR(w, c.width, 1e-3f);
        EXPECT_NEAR(y, 36.0f + 10.0f, 1e-3f);
        EXPECT_FLOAT_EQ(h, 20.0f);
    }

    // Code 6 maps real pixels back to virtual units on a display whose 4:3 area is not 640 wide.
    ScreenPlacement hd = Display(1280, 720);
    // 720 / 480 gives a scale of 1.5 and a 4:3 area 960 wide, so (1280 - 960) / 2 = 160. Code 6
    // divides by 1.5 without taking the 160 off first.
    EXPECT_FLOAT_EQ(hd.subScreen[0], 160.0f);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyX(&hd, 96.0f, 6), 64.0f);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyY(&hd, 72.0f, 6), 48.0f);
    EXPECT_FLOAT_EQ(ScrPlace_ApplyX(&hd, 0.0f, 0), 160.0f);
}

TEST_F(ScreenPlacementTest, ASafeAreaOfOneHasNoMarginsAndANarrowDisplayNoSubScreen)
{
    Dvar_SetFloatByName("safeArea_horizontal", 1.0f);
    ScreenPlacement p = Display(640, 480);
    EXPECT_FLOAT_EQ(p.realViewableMin[0], 0.0f);
    EXPECT_FLOAT_EQ(p.realViewableMax[0], 640.0f);

    ScreenPlacement narrow = Display(480, 480);
    // Width is the tighter side here, so it sets the horizontal scale to 0.75 and leaves nothing
    // over to centre.
    EXPECT_FLOAT_EQ(narrow.scaleVirtualToReal[0], 480.0f / 640.0f);
    EXPECT_FLOAT_EQ(narrow.subScreen[0], 0.0f);
}

TEST_F(ScreenPlacementTest, TheUnsafeViewportLeavesTheSafeAreasAndTheModifiedFlagsAsTheyWere)
{
    Dvar_SetFloatByName("safeArea_vertical", 0.9f);
    // Set after the dvar write, so the final check compares with a known value whatever flags that
    // write raised.
    dvar_modifiedFlags = 0x20;
    cls.vidConfig = {640, 480, 640, 480, 60.0f, 0, 0, 1, 4.0f / 3.0f, 1.0f, 1.0f, 1024, 0, false};
    ScreenPlacement p{};
    ScrPlace_SetupUnsafeViewport(&p, 0, 0, 640, 480, 1.0f);
    EXPECT_FLOAT_EQ(p.realViewableMin[0], 0.0f);
    EXPECT_FLOAT_EQ(p.realViewableMax[1], 480.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("safeArea_horizontal"), 0.85f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat("safeArea_vertical"), 0.9f);
    EXPECT_EQ(dvar_modifiedFlags, 0x20);
}

TEST_F(ScreenPlacementTest, TheSplitScreenScaleMovesUnscaledOffsetsOnlyWhenOffsetsUseIt)
{
    ScreenPlacement p = Display(640, 480);
    cg_hudSplitscreenScale = 1.5f;
    for (bool offsetsUseScale : {true, false})
    {
        SCOPED_TRACE(offsetsUseScale);
        Dvar_SetBoolByName("cg_hudSplitscreenOffsetsUseScale", offsetsUseScale);
        float x = 100.0f, y = 40.0f, w = 20.0f, h = 10.0f;
        ScrPlace_ApplyRect(&p, &x, &y, &w, &h, 5, 5);
        // The scale is set after the placement was built, so it acts when the rectangle is placed.
        // Width grows from 20 to 30 either way; x moves from 100 to 150 only with the dvar on.
        EXPECT_FLOAT_EQ(x, offsetsUseScale ? 150.0f : 100.0f);
        EXPECT_FLOAT_EQ(y, offsetsUseScale ? 60.0f : 40.0f);
        EXPECT_FLOAT_EQ(w, 30.0f);
        EXPECT_FLOAT_EQ(h, 15.0f);
        EXPECT_FLOAT_EQ(ScrPlace_ApplyX(&p, 100.0f, 5), offsetsUseScale ? 150.0f : 100.0f);
    }
}
} // namespace
