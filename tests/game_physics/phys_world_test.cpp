// The physics world: the clock's timelines in variable and fixed steps, the snapshot and drag pass,
// interpolated poses, user bodies, the memory plan and start-up's tables, and steps that allocate nothing.
#include "game_physics/phys_world.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "database/xasset.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_pose.h"
#include "game_physics/phys_query.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_budget.h"
#include "physics/physics_system.h"
#include "support/heap_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Runs the physics world's clock and compares what it leaves behind, in physGlob, the bodies and
// the console, with worked numbers. The fixture starts a fresh world for a test and holds one
// preset and a running geometry id, from which Box makes a movable cube. A timed test sets the
// clock with Phys_LevelLoaded, moves it with Phys_RunToTime and reads poses or velocities back
// through the handle. The drag and summary tests call the snapshot pass directly, so no step
// changes the body meanwhile. World and settings are globals, so what a test changes is put back.
class PhysWorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Sys_SetupKXCallbacks(0, 0);
        // The reset has to come before Phys_Init: on a world already started, Phys_Init only puts
        // the clock back to 0, and bodies and counts would stay.
        Phys_ResetForTest();
        Phys_Init();
        // Emptied so that ConsoleHolds can find only text printed after this point.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        preset_.name = "test";
        // The drag test's expected force has this mass as its factor of 1.0.
        preset_.mass = 1.0f;
        preset_.friction = 0.5f;
        preset_.bounce = 0.1f;
    }
    void TearDown() override
    {
        // Settings are put back by hand to variable steps and the gravity of -800 that the
        // timeline test's free fall is worked out with.
        Dvar_SetIntByName("phys_msecstep", 0);
        Dvar_SetFloatByName("phys_gravity", -800.0f);
        Phys_ResetForTest();
    }

    // Makes a cube of side 2 * half at pos and returns its handle, 0 if none was made. A null
    // velocity means at rest. Each call takes a new geometry id, and the object id of -1 keeps the
    // box from being shared with another object.
    int Box(const float* pos, float half = 5.0f, const float* velocity = nullptr)
    {
        const float mins[3] = {-half, -half, -half};
        const float maxs[3] = {half, half, half};
        static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float still[3] = {};
        return Phys_ObjCreate(PHYS_WORLD_ENTITIES, pos, identity, velocity ? velocity : still, &preset_,
                              create_aabb_gjk_geom(mins, maxs, nextId_++, 0, false), -1);
    }
    // The buoyancy timer's call count stands in for a count of library steps. It keeps growing, so
    // callers compare the values before and after a run.
    static uint64_t Updates() { return phys_proftimers[phys_proftimer_buoyancy].calls; }
    // Looks at one console entry at a time, so text spread over two entries is not found.
    static bool ConsoleHolds(const std::string& text)
    {
        for (const auto& line : com_consoleBuffer)
            if (std::string(line).find(text) != std::string::npos)
                return true;
        return false;
    }

    PhysPreset preset_{};
    unsigned int nextId_ = 1;
};

// One frame of a timeline: the time run to, and what the clock shows after it.
struct Frame
{
    int timeNow;
    int updates; // steps run by this frame
    // Left at 0 where no step runs; the test does not read it then.
    float dt;    // the one step's length reaching the library (when updates is 1)
    int lastUpdate;
    int lastSnapshot;
    // How far timeNow lies between the snapshot and the last update. For 1050 between 1000 and
    // 1060 that is 50 / 60; with variable steps the two ends meet the time and it is 1.
    float frac;
};

// The frames of one timeline run in order on the same world and box, so a later frame's numbers
// build on the earlier ones.
struct Timeline
{
    const char* name;
    int msecstep;
    int start;
    std::vector<Frame> frames;
};

// In the fixed-step rows the number of 20 ms steps is the elapsed time divided by 20, rounded
// down, plus one: 50 ms gives 3 and ends at 1060, 300 ms gives 16 and ends at 1320. They reach the
// library as one step of their summed length, 0.06 s for the first and 0.1 s, the clamp, for the
// second. The clock still moves by the unclamped time. A later time short of the last update, such
// as 1055 before 1060, only moves the fraction.
const Timeline kTimelines[] = {
    {"a 16 ms frame is one step", 0, 1000, {{1016, 1, 0.016f, 1016, 1000, 1.0f}}},
    {"a 250 ms frame is clamped to 0.1 s and the clock jumps", 0, 1000, {{1250, 1, 0.1f, 1250, 1000, 1.0f}}},
    {"a repeated time runs nothing but moves the snapshot up",
     0,
     1000,
     {{1016, 1, 0.016f, 1016, 1000, 1.0f}, {1016, 0, 0.0f, 1016, 1016, 1.0f}}},
    {"a clock run backwards advances by 1 ms", 0, 1000, {{990, 1, 0.001f, 990, 1000, 1.0f}}},
    {"20 ms steps end ahead of the time",
     20,
     1000,
     {{1050, 1, 0.06f, 1060, 1000, 50.0f / 60.0f}, {1055, 0, 0.0f, 1060, 1000, 55.0f / 60.0f}}},
    {"20 ms steps past 0.1 s reach the library clamped",
     20,
     1000,
     {{1300, 1, 0.1f, 1320, 1000, 300.0f / 320.0f}}},
    {"20 ms steps at the time already reached run nothing", 20, 1000, {{1000, 0, 0.0f, 1000, 1000, 1.0f}}},
};

TEST_F(PhysWorldTest, TheClockFollowsTheTimelinesOfVariableAndFixedSteps)
{
    for (const Timeline& t : kTimelines)
    {
        SCOPED_TRACE(t.name);
        Dvar_SetIntByName("phys_msecstep", t.msecstep);
        // Puts the clock back to the row's start; the row before may have left it elsewhere, at
        // 1320 for instance.
        Phys_LevelLoaded(t.start);
        const float pos[3] = {0.0f, 0.0f, 0.0f};
        const int h = Box(pos);
        for (const Frame& f : t.frames)
        {
            SCOPED_TRACE(f.timeNow);
            float before[3];
            float ignored[3];
            // Read before the run because only the change in speed is compared: a step of 0.06 s
            // must add -800 * 0.06 = -48 along z, whatever the box was doing already.
            Phys_ObjGetVelocities(h, before, ignored);
            const uint64_t updates = Updates();
            Phys_RunToTime(f.timeNow);
            EXPECT_EQ(Updates() - updates, static_cast<uint64_t>(f.updates));
            EXPECT_EQ(physGlob->timeLastUpdate, f.lastUpdate);
            EXPECT_EQ(physGlob->timeLastSnapshot, f.lastSnapshot);
            EXPECT_FLOAT_EQ(physGlob->timeNowLerpFrac, f.frac);
            EXPECT_EQ(Phys_GetCurrentTime(), f.lastUpdate);
            if (f.updates == 1)
            {
                // Free fall from the velocity before: gravity times the step.
                float after[3];
                Phys_ObjGetVelocities(h, after, ignored);
                EXPECT_NEAR(after[2] - before[2], -800.0f * f.dt, 1e-2f);
            }
        }
        // The box goes at the end of its row, so the next row's box falls alone.
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
    }
}

TEST_F(PhysWorldTest, TheSnapshotKeepsThePoseBeforeTheStep)
{
    Phys_LevelLoaded(0);
    const float pos[3] = {10.0f, 20.0f, 30.0f};
    const int h = Box(pos);
    Phys_RunToTime(50);
    float snap[3];
    float axis[3][3];
    // The return value is the time the snapshot belongs to: the start, 0, after the first run and
    // 50 after the second.
    EXPECT_EQ(Phys_ObjGetSnapshot(h, snap, axis), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(snap[i], pos[i], 1e-4f);
    // Kept from before the second run, since this pose is what that run must store as its
    // snapshot.
    float now[3];
    Phys_ObjGetPosition(h, now, axis);
    EXPECT_LT(now[2], pos[2]); // it fell during the step
    Phys_RunToTime(100);
    EXPECT_EQ(Phys_ObjGetSnapshot(h, snap, axis), 50);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(snap[i], now[i], 1e-4f);
}

TEST_F(PhysWorldTest, DragSlowsTheBodyAndTakesSpinAsIfNoFasterThanEight)
{
    const float pos[3] = {0.0f, 0.0f, 0.0f};
    const float velocity[3] = {100.0f, 0.0f, 0.0f};
    const int h = Box(pos, 5.0f, velocity);
    PhysObjUserData& record = *Phys_GetUserData(h);
    rigid_body* body = record.body;
    // One spin below the limit of 8, one on it and one above. At 20 the torque must still be that
    // of 8: -0.05 * 8 = -0.4 times the inertia, not -1.0 times.
    struct
    {
        float spin;     // rad/s about z
        float dragSpin; // what the drag takes it as
    } cases[] = {{4.0f, 4.0f}, {8.0f, 8.0f}, {20.0f, 8.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spin);
        body->m_a_vel = math::Dir3(0.0f, 0.0f, c.spin);
        // Both sums start at zero so that a case compares only what this one call put into them.
        body->m_force_sum = math::Dir3(0.0f, 0.0f, 0.0f);
        body->m_torque_sum = math::Dir3(0.0f, 0.0f, 0.0f);
        const float eventBefore = record.m_time_since_last_event;
        // A quarter second is dragged as the 0.1 s the library will step.
        Phys_BodyGrabSnapshotFerrox(record, 0.25f);
        // The body stores its inertia inverted. The tolerance below is scaled by the same value,
        // so the check is equally strict whatever the box's size.
        const float izz = 1.0f / body->m_inv_inertia[2];
        EXPECT_NEAR(body->m_torque_sum[2], -(0.5f * 0.1f) * izz * c.dragSpin, 1e-3f * izz);
        // Drag of 0.03 over 0.1 s on a mass of 1 moving at 100 gives -0.3. With the 0.25 s passed
        // in it would be -0.75.
        EXPECT_NEAR(body->m_force_sum[0], -(0.03f * 0.1f * 1.0f) * 100.0f, 1e-5f);
        EXPECT_FLOAT_EQ(body->m_a_vel[2], c.spin); // the body's own spin is left alone
        EXPECT_FLOAT_EQ(record.m_time_since_last_event, eventBefore + 0.1f);
    }
}

TEST_F(PhysWorldTest, InterpolationBlendsSnapshotAndCurrentAtTheFramesFraction)
{
    Dvar_SetIntByName("phys_msecstep", 20);
    Phys_LevelLoaded(1000);
    const float pos[3] = {0.0f, 0.0f, 100.0f};
    const int h = Box(pos);
    const float spin[3] = {0.0f, 0.0f, 3.0f};
    Phys_ObjSetAngularVelocity(h, spin);
    // The world steps past this time to 1060, so the snapshot is the pose at 1000, the current
    // pose is the one at 1060, and the drawn pose lies 50 / 60 of the way between them.
    Phys_RunToTime(1050);

    float oldPos[3];
    float oldAxis[3][3];
    Phys_ObjGetSnapshot(h, oldPos, oldAxis);
    float newPos[3];
    float newAxis[3][3];
    Phys_ObjGetPosition(h, newPos, newAxis);
    // Without a fall the two poses would agree and the blend below would pass at any fraction.
    ASSERT_LT(newPos[2], oldPos[2]);

    float origin[3];
    float quat[4];
    Phys_ObjGetInterpolatedState(h, origin, quat);
    const float frac = 50.0f / 60.0f;
    EXPECT_NEAR(origin[2], oldPos[2] + frac * (newPos[2] - oldPos[2]), 1e-4f);
    EXPECT_NEAR(quat[0] * quat[0] + quat[1] * quat[1] + quat[2] * quat[2] + quat[3] * quat[3], 1.0f, 1e-5f);
    // Turning about z: the drawn yaw lies between the two poses', at the fraction.
    float oldQuat[4];
    float newQuat[4];
    AxisToQuat(oldAxis, oldQuat);
    AxisToQuat(newAxis, newQuat);
    // Twice atan2(z, w) is the yaw only while the turn is purely about z, which the spin given
    // above ensures.
    const float oldYaw = 2.0f * std::atan2(oldQuat[2], oldQuat[3]);
    const float newYaw = 2.0f * std::atan2(newQuat[2], newQuat[3]);
    const float yaw = 2.0f * std::atan2(quat[2], quat[3]);
    EXPECT_GT(newYaw, oldYaw);
    EXPECT_NEAR(yaw, oldYaw + frac * (newYaw - oldYaw), 2e-3f);

    // Variable steps draw the current pose.
    Dvar_SetIntByName("phys_msecstep", 0);
    Phys_ObjGetInterpolatedState(h, origin, quat);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(origin[i], newPos[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(quat[i], newQuat[i]);
}

TEST_F(PhysWorldTest, UserBodiesAreCapsulesEachWithItsOwnIdAndFollowTheirTarget)
{
    const float origin[3] = {100.0f, 0.0f, 0.0f};
    const int a = Phys_CreateUserBody(origin, -1);
    const int b = Phys_CreateUserBody(origin, -1);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b); // no id never shares, not even another user body
    const PhysObjUserData* ra = Phys_GetUserData(a);
    const PhysObjUserData* rb = Phys_GetUserData(b);
    EXPECT_NE(ra->m_gjk_geom->m_geom_id, rb->m_gjk_geom->m_geom_id);
    // The geometry id is built from the object's slot, which is why two bodies made without an id
    // still differ.
    EXPECT_EQ(ra->m_gjk_geom->m_geom_id,
              phys_geom_id(PHYS_GEOM_ID_USER_BODY, static_cast<unsigned>(ra->slot)));
    EXPECT_EQ(physGlob->userRigidBodies[0], ra);
    EXPECT_EQ(physGlob->userRigidBodies[1], rb);
    EXPECT_TRUE(ra->body->m_flags & RB_FLAG_USER);
    EXPECT_TRUE(ra->body->m_flags & RB_FLAG_KEEP_AWAKE);
    EXPECT_EQ(ra->m_bpb, nullptr);
    // The capsule covers 25 to 65 above the origin; the body sits at its centre.
    EXPECT_FLOAT_EQ(ra->body->m_mat.w.v.z, 45.0f);
    // The geometry's bounds are measured from the origin, not from the body's centre: 25 and 65,
    // whose middle is the 45 above, rather than -20 and 20.
    EXPECT_FLOAT_EQ(ra->m_gjk_geom->m_aabb_mn_loc[2], 25.0f);
    EXPECT_FLOAT_EQ(ra->m_gjk_geom->m_aabb_mx_loc[2], 65.0f);

    // An id held by any object is shared.
    const int entity = Phys_CreateUserBody(origin, 7);
    EXPECT_EQ(Phys_CreateUserBody(origin, 7), entity);
    EXPECT_EQ(Phys_GetUserData(entity)->refcount, 2);

    const float moved[3] = {150.0f, 10.0f, 5.0f};
    // Sets the target only; the run below carries the body there, all the way within one 16 ms
    // frame.
    Phys_SetUserBody(a, moved);
    Phys_LevelLoaded(0);
    Phys_RunToTime(16);
    float pos[3];
    float axis[3][3];
    // Gives back the origin and not the capsule's centre: z is expected at 5, not at 5 + 45.
    Phys_ObjGetPosition(a, pos, axis);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pos[i], moved[i], 1e-3f);

    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, a);
    // Destroying a body empties its place in the list; the ones behind it do not move up.
    EXPECT_EQ(physGlob->userRigidBodies[0], nullptr);
    EXPECT_EQ(physGlob->userRigidBodies[1], rb);
}

TEST_F(PhysWorldTest, UserBodiesPastTheListAreMadeButNotListedAndTheLibrarysLimitWarns)
{
    const float origin[3] = {};
    std::vector<int> made;
    for (int i = 0; i < 17; ++i)
    {
        // A different id each time, since a repeated one would share the earlier body and make no
        // new one.
        const int h = Phys_CreateUserBody(origin, 1000 + i);
        if (!h)
            break;
        made.push_back(h);
    }
    // The library's pool of user bodies grows from the arena, so 17 fit.
    ASSERT_EQ(made.size(), 17u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(physGlob->userRigidBodies[i], Phys_GetUserData(made[static_cast<size_t>(i)]));

    // With its end pulled back to the current position the arena has no room left, so the library
    // cannot provide another user body. The end is kept and put back below because g_pmm is a
    // global that teardown still works with.
    char* const end = g_pmm.m_allocater.m_buffer_end;
    g_pmm.m_allocater.m_buffer_end = g_pmm.m_allocater.m_buffer_cur;
    EXPECT_EQ(Phys_CreateUserBody(origin, -1), 0);
    EXPECT_TRUE(ConsoleHolds("Maximum number of physics bodies exceeded \n"));
    g_pmm.m_allocater.m_buffer_end = end;
}

TEST_F(PhysWorldTest, ThePlanKeepsItsCountsAndTheArenaIsItsSumRoundedTo32)
{
    phys_memory_pool_info_list list;
    ASSERT_TRUE(Phys_BuildMemoryPlan(&list));
    // The client-entity bodies plan their own pool between the vehicles' and the records'.
    phys_memory_pool_info_list clientEntities;
    ASSERT_TRUE(auto_rigid_body::plan(&clientEntities));
    // Entries are compared by position, so their order matters as well as their counts: these
    // eight, then the client entities' own, then the 234 records.
    std::vector<int> counts = {512, 512, 512, 512, 512, 512, 12, 10};
    for (int i = 0; i < clientEntities.m_list_pmpi_count; ++i)
        counts.push_back(clientEntities.m_list_pmpi[i].m_object_count);
    counts.push_back(234);
    // Guards the indexing below and makes sure that the last entry, the step scratch, is not one
    // of the counted pools.
    ASSERT_GT(list.m_list_pmpi_count, static_cast<int>(counts.size()));
    for (size_t i = 0; i < counts.size(); ++i)
    {
        EXPECT_EQ(list.m_list_pmpi[i].m_object_count, counts[i]) << "entry " << i;
        EXPECT_TRUE(list.m_list_pmpi[i].m_is_memory_pool) << "entry " << i;
    }
    EXPECT_EQ(list.m_list_pmpi[counts.size() - 1].m_object_size,
              phys_free_list<PhysObjUserData>::slot_size());
    const phys_memory_pool_info& scratch = list.m_list_pmpi[list.m_list_pmpi_count - 1];
    EXPECT_EQ(scratch.m_object_size, PHYS_BUDGET_STEP_SCRATCH_SIZE);
    EXPECT_FALSE(scratch.m_is_memory_pool);
    phys_memory_manager_new pmm;
    ASSERT_TRUE(pmm.calc_size(list));
    // Adding 31 before the whole-number division rounds up: 100 becomes 131 / 32 * 32 = 128, while
    // 96 stays 96.
    EXPECT_EQ(g_pmm.m_memory_buffer_size, (pmm.m_memory_buffer_size + 31) / 32 * 32);
    EXPECT_EQ(g_pmm.m_memory_buffer_alignment, 16);
    EXPECT_NE(G_PHYSICS_MEMORY_BUFFER, nullptr);
}

TEST_F(PhysWorldTest, StartUpWritesTheMaterialPairsAndTheLibrarysSettings)
{
    struct
    {
        int a, b;
        float friction, bounce;
        unsigned int priority;
        bool noOverflowError;
    } rows[] = {
        {31, 31, 0.4f, 0.1f, 0, true},  {31, 32, 0.5f, 0.1f, 0, true},  {32, 32, 0.5f, 0.1f, 0, true},
        {0, 31, 1.0f, 1.0f, 1, false},  {12, 31, 0.4f, 1.0f, 1, false}, {14, 32, 0.7f, 0.1f, 1, false},
        {19, 31, 0.5f, 0.2f, 1, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.a << ", " << r.b);
        // The table holds each unordered pair once, as a triangle, so the index needs a no greater
        // than b: the pair 31, 32 lies at 32 * 33 / 2 + 31 = 559.
        const phys_surface_type_info& row = G_BPM->g_surface_type_info_database[r.b * (r.b + 1) / 2 + r.a];
        EXPECT_FLOAT_EQ(row.m_friction_coef, r.friction);
        EXPECT_FLOAT_EQ(row.m_bounce_coef, r.bounce);
        EXPECT_EQ(row.m_solver_priority, r.priority);
        EXPECT_EQ(row.m_no_overflow_error, r.noOverflowError);
    }
    EXPECT_FLOAT_EQ(g_physics_system->m_max_delta_t, 1.0f);
    EXPECT_EQ(g_physics_system->m_max_vel_iters, 8);
    EXPECT_EQ(g_physics_system->m_collision_callback, &Phys_CollisionCallback);
    EXPECT_NE(g_phys_cpi_params_callback, nullptr);

    // A second start only resets the clock.
    Phys_LevelLoaded(500);
    Phys_Init();
    EXPECT_EQ(physGlob->timeLastUpdate, 0);
    EXPECT_EQ(physGlob->timeLastSnapshot, 0);
}

TEST_F(PhysWorldTest, ThousandStepsOfASmallPropSceneAllocateNothing)
{
    // Without gravity the boxes stay level and the two rows meet head on. Their faces start 70
    // units apart and close at about 120 a second, so they touch after some 37 steps.
    Dvar_SetFloatByName("phys_gravity", 0.0f);
    // Two rows of props driven into each other, so that pairs, contacts and their buffers are exercised.
    std::vector<int> movingRight;
    for (int i = 0; i < 4; ++i)
    {
        const float left[3] = {-40.0f, float(i) * 12.0f, 0.0f};
        const float right[3] = {40.0f, float(i) * 12.0f + 2.0f, 0.0f};
        const float toRight[3] = {60.0f, 0.0f, 0.0f};
        const float toLeft[3] = {-60.0f, 0.0f, 0.0f};
        movingRight.push_back(Box(left, 5.0f, toRight));
        ASSERT_NE(movingRight.back(), 0);
        ASSERT_NE(Box(right, 5.0f, toLeft), 0);
    }
    Phys_LevelLoaded(0);
    Phys_RunToTime(16); // the first step lays out what steps keep
    HeapCount_Start();
    // A thousand frames of 16 ms, from 32 to 16016. No assertion stands inside the loop, since a
    // failing one would allocate and spoil the count.
    for (int t = 2; t <= 1001; ++t)
        Phys_RunToTime(t * 16);
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Unhindered each would have drifted some 760 units to the right.
    for (int h : movingRight)
    {
        float pos[3];
        float axis[3][3];
        Phys_ObjGetPosition(h, pos, axis);
        // The 760 is 60 units a second slowed by a drag of 0.03 a second over 16 s. A box that
        // ended below 100 was held up by the other row.
        EXPECT_LT(pos[0], 100.0f);
    }
}

TEST_F(PhysWorldTest, TheSummaryCountsObjectsMadeWokenAndAsleep)
{
    const float pos[3] = {};
    const int h = Box(pos);
    Box(pos, 3.0f);
    PhysObjectCounts counts = Phys_GetObjectCounts();
    EXPECT_EQ(counts.made, 2);
    EXPECT_EQ(counts.woken, 0);
    EXPECT_EQ(counts.asleep, 0);

    rigid_body* body = Phys_GetUserData(h)->body;
    body->m_flags |= RB_FLAG_ASLEEP;
    Phys_BodyGrabSnapshotFerrox(*Phys_GetUserData(h), 0.016f); // seen asleep
    // The state has not changed since the pass before, so this call must not count a second rest.
    Phys_BodyGrabSnapshotFerrox(*Phys_GetUserData(h), 0.016f);
    EXPECT_EQ(Phys_GetObjectCounts().asleep, 1);
    body->m_flags &= ~RB_FLAG_ASLEEP;
    Phys_BodyGrabSnapshotFerrox(*Phys_GetUserData(h), 0.016f); // seen awake again
    Phys_BodyGrabSnapshotFerrox(*Phys_GetUserData(h), 0.016f);
    counts = Phys_GetObjectCounts();
    EXPECT_EQ(counts.woken, 1);
    EXPECT_EQ(counts.asleep, 1); // the rests seen, not the objects resting now
}

// A script physics object is destroyed where it comes to rest and made anew when it is pushed again: the
// new object of that id is the entity woken; one of an id that was destroyed moving is not.
TEST_F(PhysWorldTest, TheSummaryCountsAnObjectMadeAgainAfterItsRestAsWoken)
{
    const float pos[3] = {};
    const float mins[3] = {-5.0f, -5.0f, -5.0f};
    const float maxs[3] = {5.0f, 5.0f, 5.0f};
    static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The zero position also serves as the velocity. Each call builds new geometry, even one whose
    // id turns out to be shared.
    auto make = [&](int id) {
        return Phys_ObjCreate(PHYS_WORLD_ENTITIES, pos, identity, pos, &preset_,
                              create_aabb_gjk_geom(mins, maxs, nextId_++, 0, false), id);
    };
    const int resting = make(40);
    const int moving = make(41);
    Phys_GetUserData(resting)->body->m_flags |= RB_FLAG_ASLEEP;
    // The pass has to see the rest before the object is destroyed, or there would be nothing to
    // remember for id 40.
    Phys_BodyGrabSnapshotFerrox(*Phys_GetUserData(resting), 0.016f);
    Phys_BodyGrabSnapshotFerrox(*Phys_GetUserData(moving), 0.016f);
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, resting);
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, moving);
    make(41);
    EXPECT_EQ(Phys_GetObjectCounts().woken, 0);
    make(40);
    make(40 + 0); // shares the new object: no second waking
    const PhysObjectCounts counts = Phys_GetObjectCounts();
    // Five calls made four objects: the two at the start, then 41 and 40 again. The last call only
    // shared.
    EXPECT_EQ(counts.made, 4);
    EXPECT_EQ(counts.woken, 1);
    EXPECT_EQ(counts.asleep, 1);
}
} // namespace
