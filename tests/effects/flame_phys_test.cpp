// The flames' physics step: the integrators' ends of life, growth and full queue, the bounce and the
// deletion of a hit, the client's sweeps thinned near the view, and the queue's stable order per stream.
#include "effects/flame_local.h"

#include "client/cl_local.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "game/g_local.h"
#include "game/g_random.h"
#include "server/sv_world_data.h"
#include "support/cg_arrays.h"
#include "support/static_pools.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Seeds the game's generator so that its next draw is at or above the bounce threshold, or below it.
void SeedNextDraw(bool bounce)
{
    // The search has no bound: it stops at the first seed whose first draw falls on the wanted
    // side of 0.7.
    for (unsigned int seed = 1;; ++seed)
    {
        G_srand(seed);
        if ((G_random() >= 0.7f) == bounce)
        {
            // The check above has used up the draw, so the same seed is set again and the code
            // under test receives that very value as its first draw.
            G_srand(seed);
            return;
        }
    }
}

// Gives each test one server stream whose tuning is table_, so a test changes the physics by
// writing a field of table_ before it steps an item. Items are built by Item() and belong to the
// fixture, not to the flame pools.
class FlamePhysTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_Init();
        Flame_Init();
        Flame_Init_DVars();
        table_ = {};
        ASSERT_NE(Flame_Side(true).streams.items, nullptr);
        // Index 3 leaves lower entries of the pool free; the ordering test uses entry 1 as the
        // stream that must sort first.
        stream_ = &Flame_Side(true).streams.items[3];
        stream_->flameVars = &table_;
        stream_->entityNum = 0;
        // Cleared because the collision tests read it to learn whether a response ran to the point
        // of recording an item's id.
        flame_freeze_id = 0;
        // The server sweeps find the owner's links through the game's entity table.
        SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), nullptr, 0, nullptr, 0);
        // The server reaches the two parts of an entity by byte offset, so both offsets must come
        // from the same struct whose size was given as the stride above.
        SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
    }
    void TearDown() override
    {
        // The queues hold bare pointers to items that die with the fixture, so both are emptied
        // here or a later test would drain freed chunks.
        Flame_Side(true).queue.m_alloc_count = 0;
        Flame_Side(false).queue.m_alloc_count = 0;
        DvarTest::TearDown();
    }

    // A chunk of the stream born at time 0 with a life of 1 s, at origin, moving by velocity.
    flameGeneric_s* Item(const float* origin, const float* velocity, flameStream_s* stream = nullptr)
    {
        // Each chunk has its own allocation, so pointers handed out earlier stay valid while the
        // vector grows; the tests hold many of them at once.
        items_.push_back(std::make_unique<flameChunk_s>());
        flameGeneric_s* g = &items_.back()->g;
        g->type = FLAME_TYPE_CHUNK;
        g->stream = stream ? stream : stream_;
        // The order is last update, start, end and the inverse of the life, so at time 500 the
        // life fraction is 500 * 0.001 = 0.5.
        g->age = {0, 0, 1000, 1.0f / 1000.0f};
        std::memcpy(g->phys.origin, origin, sizeof(g->phys.origin));
        // The target starts equal to the origin, so a test that sets one component of newPos gets
        // a sweep along that axis alone.
        std::memcpy(g->phys.newPos, origin, sizeof(g->phys.newPos));
        std::memcpy(g->phys.velocity, velocity, sizeof(g->phys.velocity));
        return g;
    }

    flameTable table_{};
    flameStream_s* stream_ = nullptr;
    // Owns what Item() returns, in order of creation; the full queue test relies on that order to
    // find the first chunk queued.
    std::vector<std::unique_ptr<flameChunk_s>> items_;
};

TEST_F(FlamePhysTest, AnItemAtTheEndOfItsLifeKeepsItsPlaceAndIsNotQueued)
{
    using Step = std::function<void(flameGeneric_s*, int, flameQueue_t&)>;
    // Wraps the five integrators in one signature. Fire and smoke take no queue, so their wrappers
    // drop it and the count of 0 holds for them by construction.
    const std::vector<std::pair<const char*, Step>> steps = {
        {"stream", Flame_Phys_Update_Item_Stream},
        {"chunk", Flame_Phys_Update_Item_Chunk},
        {"fire", [](flameGeneric_s* g, int t, flameQueue_t&) { Flame_Phys_Update_Item_Fire(g, t); }},
        {"smoke", [](flameGeneric_s* g, int t, flameQueue_t&) { Flame_Phys_Update_Item_Smoke(g, t); }},
        {"drips", Flame_Phys_Update_Item_Drip},
    };
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const float velocity[3] = {100.0f, 0.0f, 50.0f};
    for (const auto& [name, step] : steps)
    {
        SCOPED_TRACE(name);
        flameQueue_t queue;
        flameGeneric_s* g = Item(origin, velocity);
        // Current size 4 and a growth of 10 a second: had the step grown the item before noticing
        // the end of its life, the size check below would show it.
        g->size = {4.0f, 10.0f};
        step(g, 1000, queue); // life fraction exactly 1
        EXPECT_EQ(g->age.lastUpdateTime, 1000);
        EXPECT_EQ(queue.m_alloc_count, 0);
        EXPECT_EQ(g->size.current, 4.0f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(g->phys.origin[i], origin[i]);
            EXPECT_EQ(g->phys.newPos[i], origin[i]);
        }
        // A second call at the same time is not due at all.
        g->age.startTime = 900;
        // With the start moved to 900 the life fraction is only 0.1, so the end of life cannot be
        // what keeps the queue empty here; the last update at 1000 leaves no time to step.
        step(g, 1000, queue);
        EXPECT_EQ(queue.m_alloc_count, 0);
    }
}

TEST_F(FlamePhysTest, AChunkGrowsByHowMuchItHasSlowed)
{
    table_.flameVar_streamChunkSizeSpeedScale = 1.0f;
    struct Case
    {
        float speed;
        float growth; // over half a second at rate 10
    };
    // Growth falls in a straight line with speed, measured against a start speed of 100. At half
    // that speed the chunk gains the plain 10 * 0.5 s = 5, at a standstill twice as much, and at
    // full speed nothing.
    for (const Case& c : {Case{100.0f, 0.0f}, Case{0.0f, 10.0f}, Case{50.0f, 5.0f}})
    {
        SCOPED_TRACE(c.speed);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float velocity[3] = {c.speed, 0.0f, 0.0f};
        flameGeneric_s* g = Item(origin, velocity);
        // Stored as an inverse, so the ratio of speed to start speed is a product: 50 * 0.01 =
        // 0.5.
        g->phys.invStartSpeed = 1.0f / 100.0f;
        g->size = {2.0f, 10.0f};
        // A queue of its own keeps these chunks out of the server's queue and makes slot 0 the one
        // to look at in every case.
        flameQueue_t queue;
        Flame_Phys_Update_Item_Chunk(g, 500, queue);
        EXPECT_FLOAT_EQ(g->size.current - 2.0f, c.growth);
        // The chunk is queued with its target; its origin waits for the sweep.
        ASSERT_EQ(queue.m_alloc_count, 1);
        EXPECT_EQ(queue.m_slot_array[0], g);
        EXPECT_EQ(g->phys.origin[0], 0.0f);
        // Half a second at the chunk's speed, so the case of speed 50 aims for x 25.
        EXPECT_FLOAT_EQ(g->phys.newPos[0], 0.5f * c.speed);
    }
}

TEST_F(FlamePhysTest, AFullQueueLeavesTheNextChunkUnmovedWhileItsClockRuns)
{
    // The side's own queue is needed here, because Flame_Phys_Update_Items takes only the side and
    // drains that one.
    flameQueue_t& queue = Flame_Side(true).queue;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float velocity[3] = {100.0f, 0.0f, 0.0f};
    for (int i = 0; i < FLAME_QUEUE_SIZE; ++i)
        Flame_Phys_Update_Item_Chunk(Item(origin, velocity), 100, queue);
    // Without this check the extra chunk below might still find a slot, and the test would prove
    // nothing about a full queue.
    ASSERT_EQ(queue.m_alloc_count, FLAME_QUEUE_SIZE);
    flameGeneric_s* last = Item(origin, velocity);
    Flame_Phys_Update_Item_Chunk(last, 100, queue);
    EXPECT_EQ(queue.m_alloc_count, FLAME_QUEUE_SIZE);
    // The time step is spent even though the move was refused, so the chunk does not catch up on
    // these 100 ms later.
    EXPECT_EQ(last->age.lastUpdateTime, 100);

    Flame_Phys_Update_Items(true);
    EXPECT_EQ(queue.m_alloc_count, 0);
    EXPECT_EQ(last->phys.origin[0], 0.0f);
    // The first chunk was queued, so the drain carries it to its target: 100 units a second for
    // 0.1 s is 10.
    EXPECT_FLOAT_EQ(items_[0]->g.phys.origin[0], 10.0f);
}

TEST_F(FlamePhysTest, AHitBouncesOffOrDeletesTheChunkByTheGameDraw)
{
    // Applied to the velocity after the clip. The clip turns -100 along the normal into +0.1, and
    // the scale of 0.5 leaves the 0.05 checked below.
    table_.flameVar_collisionSpeedScale = 0.5f;
    for (bool bounce : {true, false})
    {
        SCOPED_TRACE(bounce);
        const float origin[3] = {20.0f, 0.0f, 0.0f};
        const float velocity[3] = {-100.0f, 0.0f, 0.0f};
        flameGeneric_s* g = Item(origin, velocity);
        // Any value other than 0 would do, since 0 is what the fixture left in flame_freeze_id;
        // both outcomes must record it.
        g->id = 77;
        g->phys.newPos[0] = -10.0f;
        trace_t trace{};
        // Halfway from x 20 to x -10 is x 5; the bounced chunk is expected a thousandth of a unit
        // in front of that, along the normal.
        trace.fraction = 0.5f;
        trace.normal[0] = 1.0f;
        // Works only while the first draw the response makes is the one that decides between
        // bounce and deletion; another draw ahead of it would shift the result.
        SeedNextDraw(bounce);
        Flame_Phys_Collision_Response(true, &trace, g);
        EXPECT_EQ(flame_freeze_id, 77u);
        EXPECT_EQ(g->delete_chunk, bounce ? 0u : 1u);
        if (bounce)
        {
            EXPECT_NEAR(g->phys.velocity[0], 0.05f, 1e-6f);
            EXPECT_EQ(g->phys.velocity[1], 0.0f);
            EXPECT_NEAR(g->phys.origin[0], 5.001f, 1e-5f);
        }
        else
        {
            // A deleted chunk is only marked: its velocity and origin stay as they were before the
            // hit.
            EXPECT_EQ(g->phys.velocity[0], -100.0f);
            EXPECT_EQ(g->phys.origin[0], 20.0f);
        }
    }
}

TEST_F(FlamePhysTest, AStartInsideSomethingWithoutMovementStaysAndDrawsNothing)
{
    const float origin[3] = {3.0f, 0.0f, 0.0f};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    flameGeneric_s* g = Item(origin, still);
    // Differs from the cleared flame_freeze_id, so recording the id by mistake would be seen.
    g->id = 5;
    trace_t trace{};
    trace.fraction = 0.0f;
    G_srand(99);
    const float expected = G_random();
    // Rewinds the generator after reading its first value. If the response drew a number, the last
    // check would get the second value of the sequence instead of the first.
    G_srand(99);
    Flame_Phys_Collision_Response(false, &trace, g);
    EXPECT_EQ(flame_freeze_id, 0u);
    EXPECT_EQ(g->phys.origin[0], 3.0f);
    EXPECT_EQ(G_random(), expected);
}

// The normal part is replaced by a thousandth of its size, always pointing away from the surface,
// while the tangential part is kept. Both -10 and +10 along the normal therefore come out as
// +0.01, so a velocity that was already leaving is slowed as well.
TEST(FlameClipTest, AVelocityIntoTheSurfaceLeavesWithAThousandthOfItsNormalPart)
{
    const float n[3] = {0.0f, 0.0f, 1.0f};
    struct Case
    {
        float in[3];
        float out[3];
    };
    for (const Case& c :
         {Case{{3.0f, 0.0f, -10.0f}, {3.0f, 0.0f, 0.01f}}, Case{{0.0f, 2.0f, 10.0f}, {0.0f, 2.0f, 0.01f}}})
    {
        float out[3];
        Flame_ClipVelocity(c.in, n, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-6f) << i;
    }
}

// A wall whose face at x 0 looks along +x.
class FlameWallTest : public FlamePhysTest
{
  protected:
    void SetUp() override
    {
        FlamePhysTest::SetUp();
        // Memory and hunk are brought back to a fresh state before the map is built and installed,
        // and TearDown resets them again so the next test does not inherit this world.
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        CMB_Description d;
        // Sixteen units thick and 500 to each side, so a sweep along the x axis meets the face at
        // x 0 and no edge.
        const float mins[3] = {-16.0f, -500.0f, -500.0f};
        const float maxs[3] = {0.0f, 500.0f, 500.0f};
        CMB_AddBox(&d, mins, maxs);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }
    void TearDown() override
    {
        // The installed map is a bare pointer into map_, so the collision world is shut down
        // before map_ is released.
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        FlamePhysTest::TearDown();
    }
    std::unique_ptr<CMB_Map> map_;
};

TEST_F(FlameWallTest, ASweptChunkBouncesOffTheWallJustInFrontOfTheContact)
{
    table_.flameVar_collisionSpeedScale = 0.5f;
    const float origin[3] = {20.0f, 0.0f, 0.0f};
    const float velocity[3] = {-100.0f, 0.0f, 0.0f};
    flameGeneric_s* g = Item(origin, velocity);
    // The same path as in the direct response test, from x 20 to x -10, but here the fraction and
    // the normal come from a real sweep.
    g->phys.newPos[0] = -10.0f;
    SeedNextDraw(true);
    // The address of the single pointer serves as a run of one item.
    Flame_Phys_Update_Items_PerStream(true, 1, &g);
    // The sphere of radius 5 touches the face when its centre is at x 5 (the brush sweep stops a little
    // short of it).
    EXPECT_GT(g->phys.origin[0], 5.0f);
    EXPECT_LT(g->phys.origin[0], 5.2f);
    EXPECT_NEAR(g->phys.velocity[0], 0.05f, 1e-6f);
}

TEST_F(FlamePhysTest, TheClientSweepsFewerOfARunTheNearerTheView)
{
    CgArrays arrays;
    cg_s cg{};
    cg_s* savedCg = cgArray;
    // Points at a local, so the saved pointer must be put back at the end or later tests would
    // read a dead stack frame.
    cgArray = &cg;
    const bool savedActive = clientUIActives[0].active;
    clientUIActives[0].active = true;
    // The client side has its own stream pool; items of the client cases must belong to it rather
    // than to stream_.
    flameStream_s* clientStream = &Flame_Side(false).streams.items[0];
    clientStream->flameVars = &table_;
    clientStream->entityNum = 0;
    struct Case
    {
        bool is_server;
        float viewDistance;
        uint64_t sweeps; // of a run of 10
    };
    // The last case puts the view at the run itself, where the client sweeps 1 of 10, and shows
    // that the server still sweeps them all.
    for (const Case& c :
         {Case{false, 0.0f, 1}, Case{false, 500.0f, 2}, Case{false, 5000.0f, 10}, Case{true, 0.0f, 10}})
    {
        SCOPED_TRACE(testing::Message() << c.is_server << " " << c.viewDistance);
        std::vector<flameGeneric_s*> run;
        for (int i = 0; i < 10; ++i)
        {
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            const float velocity[3] = {0.0f, 0.0f, 0.0f};
            run.push_back(Item(origin, velocity, c.is_server ? stream_ : clientStream));
            run.back()->phys.newPos[2] = 10.0f;
        }
        // The run's box is centred on (0, 0, 5).
        cg.refdef.vieworg[0] = c.viewDistance;
        // At the height of the box's centre, so the distance from the view to that centre is
        // exactly viewDistance along x.
        cg.refdef.vieworg[2] = 5.0f;
        cdl_proftimer& timer = c.is_server ? sv_flame_proftimer : cl_flame_proftimer;
        // The timers keep counting from case to case, so only the difference belongs to this run.
        const uint64_t before = timer.calls;
        Flame_Phys_Update_Items_PerStream(c.is_server, 10, run.data());
        EXPECT_EQ(timer.calls - before, c.sweeps);
        // Holds for the items that got no sweep too: thinning saves traces, it does not hold
        // chunks back.
        for (flameGeneric_s* g : run)
            EXPECT_EQ(g->phys.origin[2], 10.0f); // nothing in the way
    }
    clientUIActives[0].active = savedActive;
    cgArray = savedCg;
}

TEST_F(FlamePhysTest, TheQueueIsOrderedByPoolIndexKeepingEachStreamsOrder)
{
    flameStream_s* lower = &Flame_Side(true).streams.items[1];
    flameStream_s* higher = stream_;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    std::vector<flameGeneric_s*> queue = {Item(zero, zero, higher), Item(zero, zero, lower),
                                          Item(zero, zero, higher), Item(zero, zero, lower),
                                          Item(zero, zero, higher)};
    // Taken before the sort, which rearranges the array in place. The input runs higher, lower,
    // higher, lower, higher, so the two of the lower stream move to the front and each group keeps
    // its order.
    const std::vector<flameGeneric_s*> expected = {queue[1], queue[3], queue[0], queue[2], queue[4]};
    Flame_SortByStream(queue.data(), (int)queue.size());
    EXPECT_EQ(queue, expected);
}
} // namespace
