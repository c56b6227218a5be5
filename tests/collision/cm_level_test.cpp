// The walkable sample level: what a player's traces meet on each of its features.
#include "tests/collision/cm_fixture.h"

#include <cmath>

namespace
{
class CollisionLevelTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Load(CMB_WalkableLevelDescription());
    }

    trace_t Sweep(float x0, float y0, float z0, float x1, float y1, float z1, int mask = MASK_PLAYERSOLID,
                  bool player = true)
    {
        const float mins[3] = {-15, -15, 0};
        const float maxs[3] = {15, 15, 70};
        const float point[3] = {0, 0, 0};
        float start[3] = {x0, y0, z0};
        float end[3] = {x1, y1, z1};
        trace_t tr;
        CM_BoxTrace(&tr, start, end, player ? mins : point, player ? maxs : point, 0, mask);
        return tr;
    }
};

TEST_F(CollisionLevelTest, EachFeatureMeetsAPlayerAsBuilt)
{
    // Standing on the floor.
    trace_t tr = Sweep(0, 0, 40, 0, 0, -40);
    EXPECT_NEAR(tr.fraction, 0.5f - 0.125f / 80, 1e-4f);
    EXPECT_TRUE(tr.walkable);
    EXPECT_EQ(tr.surfaceFlags & SURF_TYPE_MASK, 5 << 20); // concrete
    // Dropping onto the step 18 high, and the one 64 high.
    tr = Sweep(-548, -868, 100, -548, -868, 0);
    EXPECT_NEAR(100 - tr.fraction * 100, 18.125f, 1e-3f);
    tr = Sweep(-900 + 160 * 8 + 32, -868, 100, -900 + 160 * 8 + 32, -868, 0);
    EXPECT_NEAR(100 - tr.fraction * 100, 64.125f, 1e-3f);
    // The 40 degree ramp is walkable, the 50 degree one is not.
    tr = Sweep(-900 + 320 + 60, -636, 300, -900 + 320 + 60, -636, 0, MASK_PLAYERSOLID, false);
    EXPECT_TRUE(tr.walkable);
    EXPECT_NEAR(tr.normal[2], cosf(40 * 3.14159265f / 180), 1e-5f);
    tr = Sweep(-900 + 960 + 60, -636, 300, -900 + 960 + 60, -636, 0, MASK_PLAYERSOLID, false);
    EXPECT_FALSE(tr.walkable);
    // The mantle test finds the ledges and the wall by their own flags; a player's move meets concrete.
    tr = Sweep(-836, -300, 20, -836, -100, 20, CONTENTS_MANTLE, false);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.contents, CONTENTS_MANTLE);
    EXPECT_TRUE(tr.surfaceFlags & SURF_MANTLEON);
    tr = Sweep(-292, -300, 20, -292, -100, 20, CONTENTS_MANTLE, false);
    EXPECT_TRUE(tr.surfaceFlags & SURF_MANTLEOVER);
    tr = Sweep(-836, -300, 0.5f, -836, -100, 0.5f);
    EXPECT_EQ(tr.contents, CONTENTS_SOLID);
    EXPECT_FALSE(tr.surfaceFlags & SURF_MANTLEON);
    // The ladder is the wall's side facing -y, and only that side.
    tr = Sweep(-868, 0, 40, -868, 200, 40);
    EXPECT_TRUE(tr.surfaceFlags & SURF_LADDER);
    EXPECT_FLOAT_EQ(tr.normal[1], -1.0f);
    tr = Sweep(-700, 116, 40, -900, 116, 40);
    EXPECT_FALSE(tr.surfaceFlags & SURF_LADDER);
    // The pit holds water a player is not stopped by; its bottom is 128 down.
    float inWater[3] = {512, 512, -64};
    EXPECT_EQ(CM_PointContents(inWater, 0), CONTENTS_WATER);
    tr = Sweep(512, 512, 10, 512, 512, -200);
    EXPECT_NEAR(10 - tr.fraction * 210, -127.875f, 1e-3f);
    tr = Sweep(512, 512, 10, 512, 512, -200, CONTENTS_WATER, false);
    EXPECT_NEAR(10 - tr.fraction * 210, -8.0f, 0.2f);
    EXPECT_EQ(tr.surfaceFlags & SURF_TYPE_MASK, 20 << 20);
    // Ice is slick; the hill is grass triangles.
    tr = Sweep(-472, 228, 40, -472, 228, -40);
    EXPECT_TRUE(tr.surfaceFlags & SURF_SLICK);
    tr = Sweep(-8, 392, 200, -8, 392, -40, MASK_PLAYERSOLID, false);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_STREQ(tr.material, "grass");
    // The inline models trace in their own frames.
    EXPECT_EQ(cm.numSubModels, 3u);
}
} // namespace
