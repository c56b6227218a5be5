// Objects in the world's water: under water while part of them is, lifted by their buoyancy and slowed by
// the water's drag, so that one that can float comes to ride at the surface and one that cannot goes down
// to the bottom; a water-logged one sinks whatever it is made of; one on dry ground is never under water.
#include "game_physics/phys_object.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_world.h"
#include "tests/collision/cm_fixture.h"

#include <gtest/gtest.h>

namespace
{
// A floor (its top at 0) with a pool 100 deep, its water up to 8 below the floor.
constexpr float kSurface = -8.0f;
constexpr float kBottom = -100.0f;
constexpr float kHalf = 12.0f; // the crates' half size
constexpr int kFrameMsec = 50;

class PhysWaterStepTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d;
        const int concrete = CMB_AddMaterial(&d, "concrete", 5 << 20, CONTENTS_SOLID);
        auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1)
        {
            const float mins[3] = {x0, y0, z0};
            const float maxs[3] = {x1, y1, z1};
            CMB_AddBox(&d, mins, maxs, CONTENTS_SOLID, concrete);
        };
        box(-400, -400, -16, 0, 400, 0);
        box(200, -400, -16, 400, 400, 0);
        box(0, -400, -16, 200, -100, 0);
        box(0, 100, -16, 200, 400, 0);
        box(0, -100, kBottom - 16, 200, 100, kBottom);
        const float waterMins[3] = {0, -100, kBottom};
        const float waterMaxs[3] = {200, 100, kSurface};
        CMB_AddWaterVolume(&d, waterMins, waterMaxs);
        Load(d);
        GiveBrushesCorners();
        Phys_Init();
        Phys_LevelLoaded(time_);
    }
    void TearDown() override
    {
        Phys_ResetForTest();
        CollisionTest::TearDown();
    }

    int Crate(float x, float z, bool canFloat)
    {
        PhysPreset& preset = canFloat ? floats_ : sinks_;
        preset.name = canFloat ? "floats" : "sinks";
        preset.mass = 1.0f;
        preset.friction = 0.5f;
        preset.bounce = 0.1f;
        preset.canFloat = canFloat ? 1 : 0;
        preset.gravityScale = 1.0f;
        const float mins[3] = {-kHalf, -kHalf, -kHalf};
        const float maxs[3] = {kHalf, kHalf, kHalf};
        const float pos[3] = {x, 0.0f, z};
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float still[3] = {};
        return Phys_ObjCreate(PHYS_WORLD_ENTITIES, pos, identity, still, &preset,
                              create_aabb_gjk_geom(mins, maxs, nextId_++, 0, false), -1);
    }
    void Run(int msec)
    {
        for (int end = time_ + msec; time_ < end;)
        {
            time_ += kFrameMsec;
            Phys_RunToTime(time_);
        }
    }
    static float Height(int h)
    {
        float origin[3];
        float quat[4];
        Phys_ObjGetInterpolatedState(h, origin, quat);
        return origin[2];
    }

    int time_ = 1000;
    unsigned int nextId_ = 1;
    PhysPreset floats_{};
    PhysPreset sinks_{};
};

TEST_F(PhysWaterStepTest, WhatCanFloatRidesAtTheSurfaceAndTheRestGoesToTheBottom)
{
    // Dropped from above the water: the floating crate, the sinking one, and one on the dry floor.
    const int floating = Crate(60.0f, 40.0f, true);
    const int sinking = Crate(140.0f, 40.0f, false);
    const int dry = Crate(-200.0f, 40.0f, true);
    Run(8000);

    EXPECT_TRUE(Phys_ObjUnderWater(floating));
    EXPECT_GT(Height(floating) + kHalf, kSurface) << "its top stands out of the water";
    EXPECT_LT(Height(floating) - kHalf, kSurface) << "its bottom is under the water";
    EXPECT_NE(Phys_ObjGetTimeBuoyant(floating), -1);

    EXPECT_TRUE(Phys_ObjUnderWater(sinking));
    EXPECT_NEAR(Height(sinking), kBottom + kHalf, 1.0f) << "it lies on the bottom";

    EXPECT_FALSE(Phys_ObjUnderWater(dry));
    EXPECT_NEAR(Height(dry), kHalf, 1.0f);
    EXPECT_EQ(Phys_ObjGetTimeBuoyant(dry), -1);
}

TEST_F(PhysWaterStepTest, AWaterLoggedObjectSinksThoughItCouldFloat)
{
    Dvar_SetIntByName("phys_maxFloatTime", 2000);
    const int h = Crate(100.0f, kSurface, true);
    Run(1500);
    EXPECT_GT(Height(h) + kHalf, kSurface) << "afloat before its time is up";
    Run(6000);
    EXPECT_TRUE(Phys_ObjIsWaterLogged(h));
    EXPECT_NEAR(Height(h), kBottom + kHalf, 1.0f);
    Dvar_SetIntByName("phys_maxFloatTime", 180000);
}
} // namespace
