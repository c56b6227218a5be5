// Sixteen soldiers falling as ragdolls down the yard's stairs for ten seconds of 33 ms frames, with the
// soldier's definition from the disc's ragdoll config: the same bits every run (every bone's snapshot of
// every frame and the bodies' final states), no heap allocation in the ragdolls' update or the physics
// step while all sixteen run, and every body at rest on the stairs or the floor well inside its lifetime.
//
// The run prints its hash; a test row runs the program a second time, with the C library's maths
// variants for the oldest processors, and compares the two processes' hashes (ragdoll_yard_twice.sh).
#include "support/ragdoll_yard.h"

#include "core/dvar.h"
#include "game_physics/ragdoll.h"
#include "support/heap_count.h"
#include "support/static_pools.h"
#include "tests/collision/cm_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
constexpr int kFrames = 10000 / RagdollYard::FRAME_MSEC + 1; // ten seconds

std::vector<std::string> SoldierConfig()
{
    std::ifstream in(BRANDVELL_SAMPLE_DISC_SOURCE "/ragdoll.cfg");
    std::stringstream text;
    text << in.rdbuf();
    return RagdollYard::ConfigLines(text.str());
}

class RagdollYardTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Dvar_ResetForTest();
        StaticPools_Init();
    }
    void TearDown() override
    {
        yard_.reset();
        Dvar_Shutdown();
        CollisionTest::TearDown();
    }

    RagdollYard& Start()
    {
        yard_ = std::make_unique<RagdollYard>(SoldierConfig(), RagdollYard::OnTheStairs());
        EXPECT_TRUE(yard_->StartRagdolls());
        return *yard_;
    }
    // The whole run, hashed frame by frame; the final states last.
    uint64_t Run()
    {
        RagdollYard& yard = Start();
        for (int f = 0; f < kFrames; ++f)
        {
            yard.Frame();
            yard.HashSnapshots();
        }
        yard.HashFinalStates();
        const uint64_t hash = yard.Hash();
        yard_.reset();
        return hash;
    }

    std::unique_ptr<RagdollYard> yard_;
};

TEST_F(RagdollYardTest, TheRunHashesTheSameTwice)
{
    const uint64_t first = Run();
    const uint64_t second = Run();
    EXPECT_EQ(first, second);
    // For the comparison with another process.
    std::printf("ragdoll yard hash 0x%016llx\n", static_cast<unsigned long long>(first));
}

// Once every body has its physics, the frames allocate nothing, whatever the bodies do.
TEST_F(RagdollYardTest, RunningFramesAllocateNothing)
{
    RagdollYard& yard = Start();
    int frame = 0;
    for (; frame < kFrames && Ragdoll_CountPhysicsBodies() < yard.SoldierCount(); ++frame)
        yard.Frame();
    ASSERT_EQ(Ragdoll_CountPhysicsBodies(), yard.SoldierCount()) << "not every ragdoll runs";
    HeapCount_Start();
    for (int f = 0; f < 20; ++f)
        yard.Frame();
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_EQ(Ragdoll_CountPhysicsBodies(), yard.SoldierCount()) << "the bodies came to rest while counted";
}

// Every soldier's tunnel test passes (none starts inside or beyond a wall), so every body runs, with a
// capsule for each of its bones, by the third frame, and none dies in the ten seconds.
TEST_F(RagdollYardTest, EveryRagdollStartsClearOfTheWallsAndRuns)
{
    RagdollYard& yard = Start();
    const int n = yard.SoldierCount();
    for (int f = 0; f < kFrames; ++f)
    {
        yard.Frame();
        for (int i = 0; i < n; ++i)
        {
            const RagdollBody* body = Ragdoll_HandleBody(yard.Handle(i));
            ASSERT_NE(body->state, BS_DEAD) << "soldier " << i << " at frame " << f;
            if (f != 2)
                continue;
            ASSERT_EQ(body->state, BS_RUNNING) << "soldier " << i;
            for (int b = 0; b < body->numBones; ++b)
                EXPECT_NE(body->bones[b].rigidBody, 0) << "soldier " << i << " bone " << b;
        }
    }
}

// Every soldier comes to rest before its lifetime runs out, also those that land on one another or hold a
// limb off the ground, with no bone below the floor and all inside the yard.
TEST_F(RagdollYardTest, EveryRagdollComesToRestOnTheStairsOrTheFloor)
{
    RagdollYard& yard = Start();
    const int n = yard.SoldierCount();
    std::vector<int> idleAt(static_cast<size_t>(n), -1);
    std::vector<bool> ran(static_cast<size_t>(n), false);
    for (int f = 0; f < kFrames; ++f)
    {
        yard.Frame();
        for (int i = 0; i < n; ++i)
        {
            const RagdollBody* body = Ragdoll_HandleBody(yard.Handle(i));
            ASSERT_NE(body->state, BS_DEAD) << "soldier " << i << " at frame " << f;
            if (body->state == BS_RUNNING)
                ran[static_cast<size_t>(i)] = true;
            if (body->state == BS_IDLE && idleAt[static_cast<size_t>(i)] < 0)
                idleAt[static_cast<size_t>(i)] = yard.TimeMsec();
        }
    }
    const int maxLife = Dvar_FindVar("ragdoll_max_life")->current.integer;
    for (int i = 0; i < n; ++i)
    {
        RagdollBody* body = Ragdoll_HandleBody(yard.Handle(i));
        EXPECT_TRUE(ran[static_cast<size_t>(i)]) << "soldier " << i;
        EXPECT_EQ(body->state, BS_IDLE) << "soldier " << i;
        EXPECT_GE(idleAt[static_cast<size_t>(i)], 0) << "soldier " << i;
        EXPECT_LT(idleAt[static_cast<size_t>(i)], maxLife) << "soldier " << i;
        // The root's origin lies off its capsule's axis by half the capsule's length, so it may sit below
        // the floor the capsule lies on; every other bone's origin is on its capsule's axis.
        const BoneOrientation* snap = Ragdoll_BodyBoneOrientations(body);
        for (int b = 1; b < body->numBones; ++b)
        {
            EXPECT_GT(snap[b].origin[2], 0.0f) << "soldier " << i << " bone " << b << " below the floor";
            EXPECT_LT(std::fabs(snap[b].origin[0]), 1008.0f) << "soldier " << i << " bone " << b;
            EXPECT_LT(std::fabs(snap[b].origin[1]), 1008.0f) << "soldier " << i << " bone " << b;
        }
    }
}
} // namespace
