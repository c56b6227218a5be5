// The collision pass's answers: the library's box and transform routines as the game's query uses them,
// contact material, crush hits and the wheel rays.
#include "game_physics/phys_query.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_collision.h"
#include "physics/phys_env_collision.h"
#include "physics/physics_system.h"
#include "physics/rbc_contact.h"
#include "support/cg_arrays.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_test_vehicle.h"
#include "support/phys_world.h"
#include "tests/collision/cm_fixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Sets all four lanes directly, since the three-argument constructor leaves the caller no say over
// w.
math::Dir3 Lanes(float x, float y, float z, float w)
{
    math::Dir3 d;
    d.v = {x, y, z, w};
    return d;
}

// A rotation about a random axis with a random translation; the fourth lanes carry values of their own so
// that a routine which mixes them in (or drops them) shows.
math::Mat43 RandomXform(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const float ax = u(rng), ay = u(rng), az = u(rng);
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    const float angle = 3.0f * u(rng);
    math::Mat43 m;
    // The axis is divided by its length to make it a unit vector, as a pure rotation needs. The
    // angle runs from -3 to 3 radians, nearly a full turn in all.
    make_rotate(m, math::Dir3(ax / len, ay / len, az / len), std::cos(angle), std::sin(angle));
    m.x.v.w = u(rng);
    m.y.v.w = u(rng);
    m.z.v.w = u(rng);
    // The translation is up to 100 on each axis, while its fourth lane stays within 1 like those
    // of the rotation rows.
    m.w.v = {100.0f * u(rng), 100.0f * u(rng), 100.0f * u(rng), u(rng)};
    return m;
}

// A shape whose world box has a fourth lane of its own, as a box built from four-lane rows does.
class FourLaneBox : public PhysKitBox
{
  public:
    FourLaneBox() : PhysKitBox(math::Dir3(2.0f, 3.0f, 4.0f)) {}
    // The fourth lanes are fixed whatever the transform, so a test can name the exact values it
    // expects there: -7 and 9.
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override
    {
        PhysKitBox::calc_aabb(xform, aabb_min, aabb_max);
        aabb_min->v.w = -7.0f;
        aabb_max->v.w = 9.0f;
    }
};

TEST(PhysSweptBox, AShapeThatDidNotMoveIsWidenedByExactly051OnXYZAndNotInTheFourthLane)
{
    const FourLaneBox shape;
    math::Mat43 at = PHYS_IDENTITY_MATRIX;
    at.w.v = {10.0f, -20.0f, 30.0f, 0.0f};
    math::Dir3 raw_min, raw_max;
    // The expected bounds start from the shape's own box, so the test can ask for exact equality:
    // the same float less or plus 0.51f, with no tolerance to hide a different margin.
    shape.calc_aabb(at, &raw_min, &raw_max);

    math::Dir3 mn, mx;
    phys_calc_translation_aabb_whace(&shape, at, math::Dir3_Zero(), &mn, &mx);
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mn[i], raw_min[i] - 0.51f) << i;
        EXPECT_EQ(mx[i], raw_max[i] + 0.51f) << i;
    }
    EXPECT_EQ(mn.v.w, -7.0f);
    EXPECT_EQ(mx.v.w, 9.0f);
}

TEST(PhysSweptBox, TheBoxCoversBothEndsOfTheMoveOnEveryLane)
{
    const FourLaneBox shape;
    const math::Mat43 at = PHYS_IDENTITY_MATRIX;
    struct Case
    {
        // With the first move, x goes from -2..2 to 3..7, so the box spans -2.51 to 7.51, and y
        // spans -9.51 to 3.51. The fourth lane is swept but not widened: fmin(-7, -5) = -7 and
        // fmax(9, 11) = 11.
        math::Dir3 move;
    } cases[] = {{Lanes(5.0f, -6.0f, 0.0f, 2.0f)}, {Lanes(-5.0f, 6.0f, -1.5f, -3.0f)}};
    for (const Case& c : cases)
    {
        math::Dir3 mn, mx;
        phys_calc_translation_aabb_whace(&shape, at, c.move, &mn, &mx);
        const float half[3] = {2.0f, 3.0f, 4.0f};
        for (unsigned long i = 0; i < 3; ++i)
        {
            EXPECT_EQ(mn[i], std::fmin(-half[i], -half[i] + c.move[i]) - 0.51f) << i;
            EXPECT_EQ(mx[i], std::fmax(half[i], half[i] + c.move[i]) + 0.51f) << i;
        }
        EXPECT_EQ(mn.v.w, std::fmin(-7.0f, -7.0f + c.move.v.w));
        EXPECT_EQ(mx.v.w, std::fmax(9.0f, 9.0f + c.move.v.w));
    }
}

TEST(PhysTransformComposition, EqualsTheMatrixProductOfTheTwoAffineTransforms)
{
    std::mt19937 rng(1222);
    for (int trial = 0; trial < 200; ++trial)
    {
        const math::Mat43 a = RandomXform(rng);
        const math::Mat43 b = RandomXform(rng);
        math::Mat43 out;
        // The second operand is applied first: a point goes through b and then through a. Swapping
        // the operands gives a different transform, so callers must keep this order.
        phys_full_multiply_mat(out, a, b);

        // Rows of 4x4 matrices [x; y; z; w] whose last column is (0, 0, 0, 1), four lanes wide: the
        // composition is B * A, computed in double.
        const math::Dir3* ar[4] = {&a.x, &a.y, &a.z, &toDir3(a.w)};
        const math::Dir3* br[4] = {&b.x, &b.y, &b.z, &toDir3(b.w)};
        const math::Dir3* outr[4] = {&out.x, &out.y, &out.z, &toDir3(out.w)};
        for (int r = 0; r < 4; ++r)
            for (unsigned long c = 0; c < 4; ++c)
            {
                // Only the translation row has a 1 in the implied last column, so a's translation
                // is added for row 3 alone. The inner sum stops at three terms, so b's fourth
                // lanes count nowhere, while a's carry through to the result's fourth column.
                double want = r == 3 ? double((*ar[3])[c]) : 0.0;
                for (int k = 0; k < 3; ++k)
                    want += double((*br[r])[static_cast<unsigned long>(k)]) * double((*ar[k])[c]);
                // The tolerance grows with the value: 0.0001 near zero and about 0.01 at 100,
                // since float rounding grows with the size of the terms.
                EXPECT_NEAR((*outr[r])[c], want, 1e-4 * (1.0 + std::fabs(want)))
                    << trial << " " << r << " " << c;
            }

        // The result is whole before it is stored: either operand may be the output.
        math::Mat43 into_a = a, into_b = b;
        phys_full_multiply_mat(into_a, into_a, b);
        phys_full_multiply_mat(into_b, a, into_b);
        EXPECT_EQ(0, std::memcmp(&into_a, &out, sizeof out)) << trial;
        EXPECT_EQ(0, std::memcmp(&into_b, &out, sizeof out)) << trial;
    }
}

TEST(PhysBoxRoutines, InitCopiesAndAddTakesTheLaneWiseUnionOverAllFourLanes)
{
    math::Dir3 mn, mx;
    phys_aabb_init_aabb(Lanes(0, 1, 2, 3), Lanes(4, 5, 6, 7), &mn, &mx);
    phys_aabb_add_aabb(Lanes(-1, 2, 1, -3), Lanes(5, 4, 7, 6), &mn, &mx);
    // The added box wins some lanes and loses others: minimum x drops to -1 while minimum y stays
    // 1, and maximum z rises to 7 while maximum y stays 5. A routine that merely copied either box
    // would fail.
    const float want_min[4] = {-1, 1, 1, -3}, want_max[4] = {5, 5, 7, 7};
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mn[i], want_min[i]) << i;
        EXPECT_EQ(mx[i], want_max[i]) << i;
    }
}

class PhysEntrySetup : public ::testing::Test
{
  protected:
    // The tests do not name this member. It has to exist while they make bodies through the static
    // PhysTestWorld::box and use G_BPM.
    PhysTestWorld world;
};

TEST_F(PhysEntrySetup, AnEntryRecomputesItsShapeTransformOnlyWhenFlag0x40AsksAndSweepsOverItsBodysMove)
{
    std::mt19937 rng(7);
    PhysKitBox shape(math::Dir3(1.0f, 2.0f, 3.0f));
    rigid_body* rb = PhysTestWorld::box(1.0f, math::Dir3(2, 4, 6), math::Dir3(0, 0, 0), math::Dir3_Zero());
    ASSERT_NE(rb, nullptr);
    rb->m_mat = RandomXform(rng);
    rb->m_moved_vec = math::Dir3(3.0f, -4.0f, 0.5f);
    math::Mat43 cg_to_rb = RandomXform(rng);
    // A random transform unrelated to the body, so that a write made without the flag, or a
    // missing one with it, shows in the comparison.
    const math::Mat43 stale = RandomXform(rng);

    for (const bool recompute : {false, true})
    {
        math::Mat43 cg_to_world = stale;
        broad_phase_info bpi{};
        bpi.m_rb = rb;
        bpi.m_rb_to_world_xform = &rb->m_mat;
        // The entry holds pointers to the caller's matrices. A recomputed transform lands in
        // cg_to_world itself, which therefore has to outlive the entry's use.
        bpi.m_cg_to_world_xform = &cg_to_world;
        bpi.m_cg_to_rb_xform = &cg_to_rb;
        bpi.m_gjk_geom = &shape;
        bpi.m_flags = BPB_FLAG_IS_BPI | (recompute ? BPB_FLAG_RECOMPUTE_XFORM : 0u);
        bpi.collision_prolog();

        math::Mat43 want = stale;
        // The shape is placed in the body first and the body in the world second, so the body's
        // matrix is the first operand.
        if (recompute)
            phys_full_multiply_mat(want, rb->m_mat, cg_to_rb);
        EXPECT_EQ(0, std::memcmp(&cg_to_world, &want, sizeof want)) << recompute;
        math::Dir3 mn, mx;
        // The box is swept from whichever transform is in force. With the flag clear that is the
        // stale one, since the prolog trusts what it finds and does not work it out again.
        phys_calc_translation_aabb_whace(&shape, want, rb->m_moved_vec, &mn, &mx);
        EXPECT_EQ(0, std::memcmp(&bpi.m_aabb_min_whace, &mn, sizeof mn)) << recompute;
        EXPECT_EQ(0, std::memcmp(&bpi.m_aabb_max_whace, &mx, sizeof mx)) << recompute;
    }
}

TEST_F(PhysEntrySetup, AVehicleGroupsWheelRaysRunDownEachSuspensionAndTheGroupsBoxHoldsThem)
{
    PhysTestVehicle vehicle;
    ASSERT_TRUE(PhysTestVehicleBuild(&vehicle));
    alignas(16) char scratch[4096];
    // The prolog builds its list of wheel rays in this buffer, so the buffer must be set
    // beforehand and stay alive as long as the rays are read.
    G_BPM->g_collision_memory_buffer.set(scratch, sizeof scratch);
    vehicle.group->collision_prolog();
    ASSERT_NE(vehicle.group->m_list_wci, nullptr);
    for (int i = 0; i < PhysTestVehicle::kWheels; ++i)
    {
        const phys_wheel_collide_info& ray = vehicle.group->m_list_wci[i];
        math::Dir3 top, bottom;
        vehicle.wheels[i]->get_wheel_collide_segment(vehicle.chassis->m_mat, &top, &bottom);
        for (unsigned long k = 0; k < 3; ++k)
        {
            EXPECT_EQ(ray.m_ray_pos[k], top[k]);
            // The direction is the whole way from top to bottom and is not normalized, so a
            // position along the ray is a fraction of the suspension segment. The starting m_hit_t
            // of 1 is then the bottom end, with nothing hit.
            EXPECT_EQ(ray.m_ray_dir[k], bottom[k] - top[k]);
            EXPECT_EQ(ray.get_aabb_min_whace()[k], std::fmin(top[k], bottom[k]));
            EXPECT_EQ(ray.get_aabb_max_whace()[k], std::fmax(top[k], bottom[k]));
            // The group's box only has to contain the rays, as it may be larger than their union.
            EXPECT_LE(vehicle.group->m_aabb_min_whace[k], ray.get_aabb_min_whace()[k]);
            EXPECT_GE(vehicle.group->m_aabb_max_whace[k], ray.get_aabb_max_whace()[k]);
        }
        EXPECT_EQ(ray.m_hit_t, 1.0f);
        EXPECT_EQ(ray.m_hit_bpi, nullptr);
    }
    // Detaches the global heap from scratch, which is a local array and ceases to exist when the
    // test returns.
    G_BPM->g_collision_memory_buffer = phys_memory_heap{};
}

// ---- contacts and crush hits of the started world ---------------------------------------------------

class PhysContactTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Phys_Init();
        arrays = std::make_unique<CgArrays>();
    }
    // Undoes SetUp in reverse: the client arrays go first, then the physics started by Phys_Init,
    // and the collision map underneath last.
    void TearDown() override
    {
        arrays.reset();
        Phys_ResetForTest();
        CollisionTest::TearDown();
    }
    std::unique_ptr<CgArrays> arrays;
};

// One side of a contact: a body, its entry and (unless it is the world or a kinematic stand-in) its
// object's record.
struct ContactSide
{
    bool record;
    bool vehicle;
    // Copied into the object's record. For a side without a record nothing points to these values,
    // so the table must leave them at 0.
    float friction, bounce;
    int surface;
};

TEST_F(PhysContactTest, ContactMaterialByTheBodiesOfThePair)
{
    // Rows of the surface-pair table this test reads, written where a lookup of either order lands.
    phys_surface_type_info* table = G_BPM->g_surface_type_info_database;
    // The table is triangular, with one row per unordered pair: higher * (higher + 1) / 2 + lower.
    // Types 31 and 5 land on 496 + 5 = 501 and the pair 9, 9 on 45 + 9 = 54.
    table[31 * 32 / 2 + 5] = phys_surface_type_info{0.7f, 0.3f, 1, false};
    table[9 * 10 / 2 + 9] = phys_surface_type_info{0.25f, 0.75f, 1, false};
    // Read from the dvar when the test runs, so the expectation follows its current value and no
    // number is repeated here.
    const float vehicleFriction = phys_vehicleFriction->current.value;
    // Two objects average: (0.2 + 0.6) / 2 = 0.4 friction. Against the world the object's own
    // values are multiplied by the table row: 0.5 * 0.7 = 0.35. A vehicle in first place overrides
    // both rules, taking the dvar's friction, a bounce of 0.5 and the extra flag bit 0x01; in
    // second place it averages like any other object.
    struct Case
    {
        const char* what;
        ContactSide a, b;
        float friction, bounce;
        int flags;
    } cases[] = {
        {"vehicle chassis first, whatever the other",
         {true, true, 0.3f, 0.2f, 31},
         {true, false, 0.6f, 0.9f, 31},
         vehicleFriction,
         0.5f,
         0x21},
        {"vehicle chassis against the world",
         {true, true, 0.3f, 0.2f, 31},
         {false, false, 0, 0, 5},
         vehicleFriction,
         0.5f,
         0x21},
        {"a vehicle second averages",
         {true, false, 0.2f, 0.1f, 31},
         {true, true, 0.6f, 0.5f, 31},
         0.4f,
         0.3f,
         0x20},
        {"two objects average",
         {true, false, 0.2f, 0.4f, 31},
         {true, false, 0.6f, 0.8f, 9},
         0.4f,
         0.6f,
         0x20},
        {"the world row scales the object's own",
         {true, false, 0.5f, 0.8f, 31},
         {false, false, 0, 0, 5},
         0.5f * 0.7f,
         0.8f * 0.3f,
         0x20},
        {"the row is the same in either order",
         {true, false, 0.5f, 0.8f, 5},
         {false, false, 0, 0, 31},
         0.5f * 0.7f,
         0.8f * 0.3f,
         0x20},
        {"a pair of one surface type",
         {true, false, 2.0f, 1.0f, 9},
         {false, false, 0, 0, 9},
         0.5f,
         0.75f,
         0x20},
    };
    for (const Case& c : cases)
    {
        // Only the address of this byte is used, to make the vehicle pointer non-null. The code
        // under test may compare that pointer but must not read through it.
        unsigned char vehicleStandIn = 0;
        PhysObjUserData records[2] = {};
        // Records, bodies and entries are built anew for each case, so no friction, record or
        // vehicle is left over from the one before.
        rigid_body bodies[2] = {};
        broad_phase_info entries[2] = {};
        const ContactSide* sides[2] = {&c.a, &c.b};
        for (int i = 0; i < 2; ++i)
        {
            records[i].friction = sides[i]->friction;
            records[i].bounce = sides[i]->bounce;
            records[i].vehicle =
                sides[i]->vehicle ? reinterpret_cast<FerroxVehicle*>(&vehicleStandIn) : nullptr;
            bodies[i].m_userdata = sides[i]->record ? &records[i] : nullptr;
            entries[i].m_rb = &bodies[i];
            entries[i].m_surface_type = sides[i]->surface;
        }
        phys_collision_pair pair{};
        // The order of the sides is part of the case: the vehicle rule looks at the first entry,
        // and m_rb2_entity must come out as the second.
        pair.m_bpi1 = &entries[0];
        pair.m_bpi2 = &entries[1];
        contact_point_info cpi{};
        cpi.m_flags = 0x7; // replaced, not added to
        set_cpi_params(&cpi, &pair);
        EXPECT_FLOAT_EQ(cpi.m_fric_coef, c.friction) << c.what;
        EXPECT_FLOAT_EQ(cpi.m_bounce_coef, c.bounce) << c.what;
        EXPECT_EQ(cpi.m_flags, c.flags) << c.what;
        EXPECT_EQ(cpi.m_max_restitution_vel, 3400.0f) << c.what;
        EXPECT_EQ(cpi.m_rb2_entity, &entries[1]) << c.what;
    }
}

TEST_F(PhysContactTest, TheEleventhCrushHitOfAStepIsDroppedAndTheRestReachTheDestructibles)
{
    // The call trace is shared between tests, so it is emptied first to make the counts below this
    // test's own.
    Com_ClearCallTrace();
    for (int i = 0; i < 11; ++i)
    {
        centity_s& cent = cg_entitiesArray[0][40 + i];
        cent.nextState.number = 40 + i;
        // The return value is 0 for the eleventh hit as well, so the caller gets no sign that it
        // was dropped. The full list shows only in the count, which stays at 10.
        EXPECT_EQ(g_destructible_ent_aa.auto_activate(nullptr, &cent), 0);
    }
    ASSERT_EQ(num_destructible_hits, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(destructible_hits[i], 40 + i);

    // Turns each recorded hit into one damage call and then empties the list. Without the
    // emptying, the same entities would be hurt again at the next step.
    process_destructible_hits();
    const std::vector<std::string> calls = TracedCallArgs("CG_DestructibleDamage");
    ASSERT_EQ(calls.size(), 10u);
    for (const std::string& args : calls)
        EXPECT_EQ(args, "100 " + std::to_string(MOD_CRUSH) + " 0 0");
    EXPECT_EQ(num_destructible_hits, 0);

    // The next step starts with an empty list: it records again.
    process_destructible_hits();
    // The trace was not cleared in between, so a total still at 10 means that processing an empty
    // list made no further calls.
    EXPECT_EQ(TracedCallArgs("CG_DestructibleDamage").size(), 10u);
    EXPECT_EQ(g_destructible_ent_aa.auto_activate(nullptr, &cg_entitiesArray[0][40]), 0);
    EXPECT_EQ(num_destructible_hits, 1);
    // The hit list is global. Processing the last hit leaves it empty for whichever test runs
    // next.
    process_destructible_hits();
}
} // namespace
