// A prop scene of the game physics stepped through the clock as the client frame drives it, every frame's
// poses hashed: the same bits twice in one process, in every process, and with every variant of the C
// library's maths.
//
// The scene: a clip map whose floor is one box brush (z up, its top at 0), and 24 props dropped onto it
// and onto each other from a loose grid, each turned a little: crates (a box), barrels (an upright
// cylinder) and crates with a barrel on top (both in one geometry list), made from their models'
// geometry lists and given objects through Phys_ObjCreate, at the game's gravity. The frames run unevenly,
// so that the clock's variable steps differ in length.
#include "anim/xmodel.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "support/cg_arrays.h"
#include "tests/collision/cm_fixture.h"
#include "tests/determinism/det_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
constexpr int kSteps = 600;
// Frame lengths in ms, repeated: a game running unevenly.
constexpr int kFrameMs[] = {16, 17, 16, 33, 16, 20, 50, 16, 17, 25};
constexpr int kProps = 24;
// The hash of the 600 frames; a change that moves any pose by one unit in the last place changes it. A
// change that moves the scene on purpose stores the new value the failure prints.
constexpr uint64_t kSceneHash = 0x0d2c38e61287dd2full;

PhysGeomInfo BoxEntry(float hx, float hy, float hz, float oz)
{
    PhysGeomInfo e{};
    e.type = PHYS_GEOM_BOX;
    e.offset[2] = oz;
    e.halfLengths[0] = hx;
    e.halfLengths[1] = hy;
    e.halfLengths[2] = hz;
    e.orientation[0][0] = e.orientation[1][1] = e.orientation[2][2] = 1.0f;
    return e;
}

// An upright cylinder: its axis (the first row) along z.
PhysGeomInfo CylinderEntry(float halfHeight, float radius, float oz)
{
    PhysGeomInfo e{};
    e.type = PHYS_GEOM_CYLINDER;
    e.offset[2] = oz;
    e.halfLengths[0] = halfHeight;
    e.halfLengths[1] = e.halfLengths[2] = radius;
    e.orientation[0][2] = 1.0f;
    e.orientation[1][1] = 1.0f;
    e.orientation[2][0] = -1.0f;
    return e;
}

// A prop model: its bounds and its geometry list.
struct PropModel
{
    XModel model{};
    PhysGeomList list{};
    std::vector<PhysGeomInfo> entries;

    PropModel(std::vector<PhysGeomInfo> geoms, float half, float low, float high) : entries(std::move(geoms))
    {
        model.mins[0] = model.mins[1] = -half;
        model.maxs[0] = model.maxs[1] = half;
        model.mins[2] = low;
        model.maxs[2] = high;
        list.count = static_cast<unsigned int>(entries.size());
        list.geoms = entries.data();
        model.physGeoms = &list;
    }
};

class DetGamePhys : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        CMB_Description d;
        const int metal = CMB_AddMaterial(&d, "metal", 13 << 20, CONTENTS_SOLID);
        const float floorMin[3] = {-1024, -1024, -32};
        const float floorMax[3] = {1024, 1024, 0};
        CMB_AddBox(&d, floorMin, floorMax, CONTENTS_SOLID, metal);
        Load(d);
        GiveBrushesCorners();
        arrays_ = std::make_unique<CgArrays>();
        Sys_SetupKXCallbacks(0, 0);
        preset_.name = "prop";
        preset_.mass = 20.0f;
        preset_.friction = 0.5f;
        preset_.bounce = 0.1f;
        preset_.gravityScale = 1.0f;
    }
    void TearDown() override
    {
        Phys_ResetForTest();
        arrays_.reset();
        CollisionTest::TearDown();
    }


    // Starts the physics anew, drops the props and runs the frames; the hash of every frame's poses.
    // asleep: how many props rest at the end.
    uint64_t Run(int* asleep)
    {
        Phys_ResetForTest();
        Phys_Init();
        Phys_LevelLoaded(0);
        std::vector<int> handles;
        for (int i = 0; i < kProps; ++i)
        {
            const PropModel& prop = models_[static_cast<size_t>(i % 3)];
            const int layer = i / 9;
            const int cell = i % 9;
            // A fixed small turn about a tilted axis, different for each prop; quat = (x, y, z, w).
            const float angle = 0.05f * static_cast<float>(i % 7);
            const float s = std::sin(angle);
            const float quat[4] = {0.6f * s, 0.8f * s, 0.0f, std::cos(angle)};
            const float pos[3] = {(static_cast<float>(cell % 3) - 1.0f) * 40.0f + static_cast<float>(i % 4),
                                  (static_cast<float>(cell / 3) - 1.0f) * 40.0f - static_cast<float>(i % 5),
                                  30.0f + 45.0f * static_cast<float>(layer)};
            const float still[3] = {};
            gjk_base_t* geom = create_gjk_geom(
                &prop.model, phys_geom_id(PHYS_GEOM_ID_MODEL, static_cast<unsigned>(i)), false);
            EXPECT_NE(geom, nullptr);
            const int h = Phys_ObjCreate(PHYS_WORLD_ENTITIES, pos, quat, still, &preset_, geom, -1);
            EXPECT_NE(h, 0);
            handles.push_back(h);
        }
        DetHash hash;
        int time = 0;
        for (int step = 0; step < kSteps; ++step)
        {
            time += kFrameMs[static_cast<size_t>(step) % std::size(kFrameMs)];
            Phys_RunToTime(time);
            for (int h : handles)
            {
                float pos[3];
                float axis[3][3];
                Phys_ObjGetPosition(h, pos, axis);
                hash.Floats(pos, 3);
                hash.Floats(&axis[0][0], 9);
            }
        }
        *asleep = 0;
        for (int h : handles)
        {
            float pos[3];
            float axis[3][3];
            Phys_ObjGetPosition(h, pos, axis);
            EXPECT_GT(pos[2], 0.0f) << "a prop went through the floor";
            *asleep += Phys_ObjIsAsleep(h) ? 1 : 0;
        }
        return hash.Value();
    }

    std::unique_ptr<CgArrays> arrays_;
    PhysPreset preset_{};
    // A crate 24 high, a barrel 30 high, a crate with a barrel on it; each model's origin at its base.
    const std::array<PropModel, 3> models_ = {
        PropModel({BoxEntry(12, 12, 12, 12)}, 12, 0, 24), PropModel({CylinderEntry(15, 10, 15)}, 10, 0, 30),
        PropModel({BoxEntry(12, 12, 12, 12), CylinderEntry(8, 6, 32)}, 12, 0, 40)};
};

TEST_F(DetGamePhys, APropSceneGivesItsStoredHashEveryRun)
{
    int asleep = 0;
    const uint64_t first = Run(&asleep);
    char hex[24];
    std::snprintf(hex, sizeof(hex), "0x%016llxull", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kSceneHash) << "hash " << hex;
    // The props have settled: a hash of a scene that never came to rest would prove less.
    EXPECT_GT(asleep, kProps / 2);
    int again = 0;
    EXPECT_EQ(Run(&again), first);
    EXPECT_EQ(again, asleep);
}
} // namespace
