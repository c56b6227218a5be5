// The HUD's drawing tools: rotated pictures and quadrilaterals in their corner order, thick lines, fade
// alphas and colours, and the colour of a player relative to the local player's side.
#include "hud_fixture.h"

#include "client/cl_scrplace.h"
#include "hud/cg_draw_tools.h"

#include <cstring>
#include <sstream>

namespace
{
using Corners = std::vector<std::pair<float, float>>;

// The corner positions of a draw-log quad line, in order.
Corners QuadCorners(const std::string& line)
{
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    Corners corners;
    for (int i = 0; i < 4; ++i)
    {
        float x, y;
        in >> x >> y;
        corners.emplace_back(x, y);
    }
    return corners;
}

void ExpectCorners(const Corners& got, const Corners& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-3f) << "corner " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-3f) << "corner " << i;
    }
}

class HudDrawToolsTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        cg_hudSplitscreenScale = 1.0f;
    }
    // A placement whose real pixels are sx by sy per virtual unit.
    static ScreenPlacement Place(float sx, float sy)
    {
        ScreenPlacement place{};
        place.scaleVirtualToReal[0] = sx;
        place.scaleVirtualToReal[1] = sy;
        place.scaleVirtualToFull[0] = sx;
        place.scaleVirtualToFull[1] = sy;
        place.scaleRealToVirtual[0] = 1.0f / sx;
        place.scaleRealToVirtual[1] = 1.0f / sy;
        return place;
    }
    const float white_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

TEST_F(HudDrawToolsTest, ARotatedPictureTurnsAboutItsCentreInCornerOrder)
{
    const ScreenPlacement square = Place(1.0f, 1.0f);
    CG_DrawRotatedPicPhysical(&square, 100.0f, 50.0f, 1.0f, 20.0f, 0.0f, white_, nullptr);
    // Unrotated: top-left, top-right, bottom-right, bottom-left.
    std::vector<std::string> log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    ExpectCorners(QuadCorners(log[0]), {{100, 50}, {101, 50}, {101, 70}, {100, 70}});
    EXPECT_EQ(log[0].find("quad 100 50 101 50 101 70 100 70"), 0u) << log[0];

    // At 90 degrees a 1-wide, 20-tall bar becomes 20 wide and 1 tall on the same centre (100.5, 60).
    CG_DrawRotatedPicPhysical(&square, 100.0f, 50.0f, 1.0f, 20.0f, 90.0f, white_, nullptr);
    log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    ExpectCorners(QuadCorners(log[0]), {{110.5f, 59.5f}, {110.5f, 60.5f}, {90.5f, 60.5f}, {90.5f, 59.5f}});
}

TEST_F(HudDrawToolsTest, RotationHappensInVirtualUnitsSoWidePixelsKeepTheShape)
{
    // Two real pixels per virtual unit across: a 20 by 10 pixel rectangle is a virtual square, so a
    // quarter turn lands on the same four corners, each moved one place on.
    const ScreenPlacement wide = Place(2.0f, 1.0f);
    CG_DrawRotatedPicPhysical(&wide, 0.0f, 0.0f, 20.0f, 10.0f, 90.0f, white_, nullptr);
    const std::vector<std::string> log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    ExpectCorners(QuadCorners(log[0]), {{20, 0}, {20, 10}, {0, 10}, {0, 0}});

    const float verts[4][2] = {{-4, -2}, {4, -2}, {4, 2}, {-4, 2}};
    CG_DrawRotatedQuadPic(&wide, 50.0f, 50.0f, verts, 180.0f, white_, nullptr);
    ExpectCorners(QuadCorners(TakeDrawLog().at(0)), {{54, 52}, {46, 52}, {46, 48}, {54, 48}});
}

TEST_F(HudDrawToolsTest, ALineIsAQuadAcrossItsWidth)
{
    const ScreenPlacement square = Place(1.0f, 1.0f);
    CG_Draw2DLine(&square, 10.0f, 10.0f, 10.0f, 10.0f, 4.0f, 0, 0, white_, nullptr);
    EXPECT_TRUE(TakeDrawLog().empty()); // identical end points draw nothing
    const float x1 = ScrPlace_ApplyX(&square, 10.0f, 0);
    const float x2 = ScrPlace_ApplyX(&square, 30.0f, 0);
    const float y = ScrPlace_ApplyY(&square, 10.0f, 0);
    CG_Draw2DLine(&square, 10.0f, 10.0f, 30.0f, 10.0f, 4.0f, 0, 0, white_, nullptr);
    ExpectCorners(QuadCorners(TakeDrawLog().at(0)), {{x1, y + 2}, {x2, y + 2}, {x2, y - 2}, {x1, y - 2}});
    // A width of 0 gives a degenerate quad along the line.
    CG_Draw2DLine(&square, 10.0f, 10.0f, 30.0f, 10.0f, 0.0f, 0, 0, white_, nullptr);
    ExpectCorners(QuadCorners(TakeDrawLog().at(0)), {{x1, y}, {x2, y}, {x2, y}, {x1, y}});
}

// A material's first texture of the water semantic holds a water record, never an image: the picture
// has no size, whatever the record's bytes.
TEST_F(HudDrawToolsTest, APictureWhoseFirstTextureIsWaterHasNoSize)
{
    alignas(8) uint8_t record[512];
    memset(record, 0x55, sizeof(record));
    MaterialTextureDef texture = {};
    texture.semantic = TS_WATER_MAP;
    texture.u.water = reinterpret_cast<water_t*>(record);
    Material material = {};
    material.textureCount = 1;
    material.textureTable = &texture;
    EXPECT_EQ(CG_GetPicWidth(&material), 0.0f);
    EXPECT_EQ(CG_GetPicHeight(&material), 0.0f);
}

TEST_F(HudDrawToolsTest, FadeAlphasAndColours)
{
    const struct
    {
        int now, start, total, fade;
        float alpha;
    } alphas[] = {
        {100, 0, 1000, 200, 1.0f},   // long before the fade
        {900, 0, 1000, 200, 0.5f},   // half way through the last 200 ms
        {1100, 0, 1000, 200, -0.5f}, // past the end it goes negative
        {900, 0, 1000, 0, 1.0f},     // no fade time: full until the end
    };
    for (const auto& a : alphas)
        EXPECT_FLOAT_EQ(CG_FadeAlpha(a.now, a.start, a.total, a.fade), a.alpha) << a.now << " " << a.fade;

    EXPECT_FALSE(CG_FadeColor(5, 0, 1000, 100).has_value());      // nothing started
    EXPECT_FALSE(CG_FadeColor(1100, 100, 1000, 100).has_value()); // expired
    const std::optional<CgColor> color = CG_FadeColor(1050, 100, 1000, 100);
    ASSERT_TRUE(color.has_value());
    EXPECT_FLOAT_EQ(color->rgba[0], 1.0f);
    EXPECT_FLOAT_EQ(color->rgba[3], 0.5f);
    // Each call gives its own colour.
    const std::optional<CgColor> other = CG_FadeColor(200, 100, 1000, 0);
    EXPECT_FLOAT_EQ(color->rgba[3], 0.5f);
    EXPECT_FLOAT_EQ(other->rgba[3], 1.0f);
}

TEST_F(HudDrawToolsTest, TheRelativeTeamColourKeepsTheAlpha)
{
    Dvar_RegisterColor("g_TeamColor_MyTeam", 0.0f, 1.0f, 0.0f, 1.0f, 0, "");
    Dvar_RegisterColor("g_TeamColor_EnemyTeam", 1.0f, 0.0f, 0.0f, 1.0f, 0, "");
    cg().clientNum = 0;
    float color[4] = {0.0f, 0.0f, 0.0f, 0.25f};
    CG_RelativeTeamColor(0, "g_TeamColor", color, 0);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.25f);
    // Another player of team 0 is an enemy.
    CG_RelativeTeamColor(3, "g_TeamColor", color, 0);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[3], 0.25f);
}
} // namespace
