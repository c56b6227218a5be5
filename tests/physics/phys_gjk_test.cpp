// GJK distance, swept and penetration queries on the kit's shapes against answers worked out by hand, the
// cache record's life across queries, and the kit shapes' own ray cast and bounds.
#include "physics/phys_contact_manifold.h"
#include "physics/phys_gjk.h"
#include "physics/phys_gjk_cache.h"
#include "support/phys_kit_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using math::Dir3;
using math::Mat43;

constexpr float kTol = 1e-4f;

Mat43 at(float x, float y, float z)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.w = math::Position3(x, y, z);
    return m;
}

// Turned by angle (radians) about z, then placed at p.
Mat43 turned_z(float angle, const Dir3& p)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.x = Dir3(c, s, 0.0f);
    m.y = Dir3(-s, c, 0.0f);
    m.w = math::Position3(p.v.x, p.v.y, p.v.z);
    return m;
}

bool finite(const Dir3& d)
{
    return std::isfinite(d.v.x) && std::isfinite(d.v.y) && std::isfinite(d.v.z);
}

void expect_near(const Dir3& got, const Dir3& want, float tol, const char* what)
{
    EXPECT_NEAR(got.v.x, want.v.x, tol) << what;
    EXPECT_NEAR(got.v.y, want.v.y, tol) << what;
    EXPECT_NEAR(got.v.z, want.v.z, tol) << what;
}

Dir3 unit(const Dir3& d)
{
    return (1.0f / std::sqrt(math::AbsSquared(d))) * d;
}

// Wraps a shape and counts its support queries, keeping the first direction asked.
class CountingShape : public phys_gjk_geom
{
  public:
    explicit CountingShape(const phys_gjk_geom* inner) : m_inner(inner) {}
    Dir3 support(const Dir3& dir) const override
    {
        if (m_calls++ == 0)
            m_first_dir = dir;
        return m_inner->support(dir);
    }
    Dir3 get_center() const override { return m_inner->get_center(); }
    void get_feature(phys_contact_manifold* manifold) const override { m_inner->get_feature(manifold); }
    float get_geom_radius() const override { return m_inner->get_geom_radius(); }
    void calc_aabb(const Mat43& xform, Dir3* aabb_min, Dir3* aabb_max) const override
    {
        m_inner->calc_aabb(xform, aabb_min, aabb_max);
    }

    const phys_gjk_geom* m_inner;
    mutable int m_calls = 0;
    mutable Dir3 m_first_dir;
};

// A shape that keeps every base operation: a point core.
class BarePoint : public phys_gjk_geom
{
  public:
    Dir3 support(const Dir3&) const override { return math::Dir3_Zero(); }
    Dir3 get_center() const override { return math::Dir3_Zero(); }
    void get_feature(phys_contact_manifold*) const override {}
    void calc_aabb(const Mat43&, Dir3*, Dir3*) const override {}
};

// Not a convex shape at all: every support is a fresh point about a unit sphere.
class NoiseShape : public BarePoint
{
  public:
    Dir3 support(const Dir3&) const override
    {
        Dir3 p;
        for (unsigned long i = 0; i < 3; ++i)
        {
            m_state = m_state * 1664525u + 1013904223u;
            p[i] = static_cast<float>(m_state >> 8) / 16777216.0f - 0.5f;
        }
        p.v.w = 0.0f;
        return unit(p);
    }
    mutable unsigned m_state = 12345u;
};

// One query between two placed shapes, as the narrow phase makes it.
struct GjkQuery
{
    phys_gjk_info info{};
    phys_gjk_input input{};
    Mat43 m1;
    Mat43 m2;

    int run(phys_gjk_geom* s1, const Mat43& x1, phys_gjk_geom* s2, const Mat43& x2,
            phys_gjk_cache_info* ci = nullptr, bool continuous = false, const Dir3& move1 = math::Dir3_Zero(),
            bool intersection_only = false)
    {
        m1 = x1;
        m2 = x2;
        input.m_cg1_translation = move1;
        input.m_cg2_translation = math::Dir3_Zero();
        input.gjk_cg1 = s1;
        input.gjk_cg2 = s2;
        input.cg1_to_world_xform = &m1;
        input.cg2_to_world_xform = &m2;
        input.gjk_ci = ci;
        return info.phys_collide_do_gjk_collide(&input, 1.02f, intersection_only, continuous);
    }
    float gap() const
    {
        return math::Dot(info.cg1_cinfo_loc.m_p1 - info.cg1_cinfo_loc.m_p2, info.cg1_cinfo_loc.m_n);
    }
};

phys_gjk_cache_info empty_cache()
{
    phys_gjk_cache_info ci{};
    ci.constructor(phys_gjk_geom_id_pair_key(1, 2), false);
    return ci;
}

// The cache of a pair whose last search ended on the triangle of support points a (the box's) and b (the
// floor's), along the direction.
phys_gjk_cache_info triangle_cache(const Dir3& dir, const Dir3 (&a)[3], const Dir3 (&b)[3])
{
    phys_gjk_cache_info ci = empty_cache();
    ci.set_flag(GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID, true);
    ci.m_support_dir = dir;
    ci.m_support_count = 3;
    for (int i = 0; i < 3; ++i)
    {
        ci.m_support_a[i] = a[i];
        ci.m_support_b[i] = b[i];
    }
    return ci;
}

// The height of the lowest corner of the box of half-size 5 placed by the transform.
float lowest_corner_z(const Mat43& box_xform)
{
    float lowest = 1e9f;
    for (int c = 0; c < 8; ++c)
    {
        const Dir3 corner((c & 1) ? 5.0f : -5.0f, (c & 2) ? 5.0f : -5.0f, (c & 4) ? 5.0f : -5.0f);
        lowest = std::fmin(lowest, (corner * box_xform).v.z + box_xform.w.v.z);
    }
    return lowest;
}

const Dir3 kHalf(0.5f, 0.5f, 0.5f);
const float kInvSqrt3 = 0.577350269f;
const float kQuarterTurn = 1.57079633f;

struct ContactCase
{
    const char* name;
    phys_gjk_geom* s1;
    Mat43 x1;
    phys_gjk_geom* s2;
    Mat43 x2;
    float gap;
    Dir3 n;  // shape 1's frame
    Dir3 p1; // shape 1's frame
    Dir3 p2;
    bool check_points; // the witness points are unique
};

TEST(PhysGjk, ContactsGiveTheGapWitnessPointsAndNormalOfEachPair)
{
    PhysKitBox box(kHalf);
    PhysKitBox rounded_box(kHalf, 0.1f);
    PhysKitSphere sphere1(1.0f);
    PhysKitSphere sphere_half(0.5f);
    PhysKitSphere small_sphere(0.2f);
    PhysKitCapsule capsule(1.0f, 0.25f);
    const Dir3 tetra_points[4] = {Dir3(0, 0, 0), Dir3(1, 0, 0), Dir3(0, 1, 0), Dir3(0, 0, 1)};
    PhysKitHull tetra(tetra_points, 4);
    const float third = 1.0f / 3.0f;
    const Dir3 diag = Dir3(kInvSqrt3, kInvSqrt3, kInvSqrt3);

    const ContactCase cases[] = {
        {"boxes 0.5 apart along x", &box, at(0, 0, 0), &box, at(1.5f, 0, 0), 0.5f, Dir3(-1, 0, 0),
         Dir3(0.5f, 0, 0), Dir3(1.0f, 0, 0), false},
        {"boxes corner to corner", &box, at(0, 0, 0), &box, at(1.5f, 1.5f, 1.5f), 0.866025404f, -1.0f * diag,
         kHalf, Dir3(1, 1, 1), true},
        {"spheres apart", &sphere1, at(0, 0, 0), &sphere_half, at(2, 0, 0), 0.5f, Dir3(-1, 0, 0),
         Dir3(1, 0, 0), Dir3(1.5f, 0, 0), true},
        {"spheres overlapping", &sphere1, at(0, 0, 0), &sphere_half, at(0, 1.2f, 0), -0.3f, Dir3(0, -1, 0),
         Dir3(0, 1, 0), Dir3(0, 0.7f, 0), true},
        {"spheres with shape 1 turned", &sphere1, turned_z(kQuarterTurn, Dir3(0, 0, 0)), &sphere_half,
         at(2, 0, 0), 0.5f, Dir3(0, 1, 0), Dir3(0, -1, 0), Dir3(0, -1.5f, 0), true},
        {"capsule beside a sphere", &capsule, at(0, 0, 0), &sphere_half, at(1, 0, 0.5f), 0.25f,
         Dir3(-1, 0, 0), Dir3(0.25f, 0, 0.5f), Dir3(0.5f, 0, 0.5f), true},
        {"hull face against a sphere", &tetra, at(0, 0, 0), &small_sphere, at(1, 1, 1), 1.15470054f - 0.2f,
         -1.0f * diag, Dir3(third, third, third), Dir3(1, 1, 1) - 0.2f * diag, true},
        {"rounded boxes on top of each other", &rounded_box, at(0, 0, 1.5f), &rounded_box, at(0, 0, 0), 0.3f,
         Dir3(0, 0, 1), Dir3(0, 0, -0.6f), Dir3(0, 0, -0.9f), false},
        {"cores overlapping by 0.1 along z", &box, at(0, 0, 0.9f), &box, at(0, 0, 0), -0.1f, Dir3(0, 0, 1),
         Dir3(0, 0, -0.5f), Dir3(0, 0, -0.4f), false},
        {"rounded cores overlapping by 0.1 along z", &rounded_box, at(0, 0, 0.9f), &rounded_box, at(0, 0, 0),
         -0.3f, Dir3(0, 0, 1), Dir3(0, 0, -0.6f), Dir3(0, 0, -0.3f), false},
        {"point cores closer than the penetration distance", &sphere1, at(0.02f, 0, 0), &sphere1, at(0, 0, 0),
         -1.98f, Dir3(1, 0, 0), Dir3(-1, 0, 0), Dir3(0.98f, 0, 0), true},
        {"coincident centres take the x axis", &sphere1, at(3, 3, 3), &sphere_half, at(3, 3, 3), -1.5f,
         Dir3(1, 0, 0), Dir3(-1, 0, 0), Dir3(0.5f, 0, 0), true},
    };
    for (const ContactCase& c : cases)
    {
        for (bool continuous : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (continuous ? " (swept, no motion)" : ""));
            GjkQuery q;
            ASSERT_EQ(q.run(c.s1, c.x1, c.s2, c.x2, nullptr, continuous), 1);
            EXPECT_NEAR(q.gap(), c.gap, kTol);
            expect_near(q.info.cg1_cinfo_loc.m_n, c.n, kTol, "normal");
            if (c.check_points)
            {
                expect_near(q.info.cg1_cinfo_loc.m_p1, c.p1, kTol, "p1");
                expect_near(q.info.cg1_cinfo_loc.m_p2, c.p2, kTol, "p2");
            }
            else
            {
                // Along the normal the points still sit on the surfaces.
                EXPECT_NEAR(math::Dot(q.info.cg1_cinfo_loc.m_p1, c.n), math::Dot(c.p1, c.n), kTol);
                EXPECT_NEAR(math::Dot(q.info.cg1_cinfo_loc.m_p2, c.n), math::Dot(c.p2, c.n), kTol);
            }
            if (c.gap < 0.0f)
            {
                EXPECT_EQ(q.info.m_continuous_collision_lambda, 0.0f);
            }
        }
    }
}

TEST(PhysGjk, SeparatedPairLeavesAWorldDirectionThatAimsTheNextQuery)
{
    PhysKitBox box(kHalf);
    CountingShape counted(&box);
    phys_gjk_cache_info ci = empty_cache();
    ci.m_flags |= GJK_CI_FLAG_SIMPLEX_VALID; // stale: a separated result must drop it
    GjkQuery q;
    // Shape 1 turned a quarter about z: the cached direction is the world one, not shape 1's.
    EXPECT_EQ(q.run(&counted, turned_z(kQuarterTurn, Dir3(0, 0, 0)), &box, at(6, 0, 0), &ci), 0);
    EXPECT_EQ(counted.m_calls, 1); // the first support plane already shows the separation
    EXPECT_EQ(ci.m_flags & (GJK_CI_FLAG_USED | GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID),
              GJK_CI_FLAG_USED | GJK_CI_FLAG_DIR_VALID);
    expect_near(unit(ci.m_support_dir), Dir3(-1, 0, 0), kTol, "world direction from box 2 to box 1");

    counted.m_calls = 0;
    ci.m_support_dir = Dir3(0, -2, 0); // a direction of the previous step, world frame
    q.run(&counted, turned_z(kQuarterTurn, Dir3(0, 0, 0)), &box, at(6, 0, 0), &ci);
    // Shape 1 is asked first along minus the cached direction, in its own frame.
    expect_near(counted.m_first_dir, Dir3(2, 0, 0), 1e-6f, "first support direction");
}

TEST(PhysGjk, ContactFillsTheCacheAndAWarmStartNeedsFewerSupports)
{
    PhysKitBox box(Dir3(0.5f, 0.7f, 0.3f));
    CountingShape counted(&box);
    const Mat43 x1 = turned_z(0.3f, Dir3(0.2f, 0.1f, 0.0f));
    const Mat43 x2 = turned_z(-0.7f, Dir3(2.0f, 1.0f, 0.2f));
    phys_gjk_cache_info ci = empty_cache();
    GjkQuery cold;
    ASSERT_EQ(cold.run(&counted, x1, &box, x2, &ci), 1);
    const int cold_calls = counted.m_calls;
    EXPECT_EQ(ci.m_flags & (GJK_CI_FLAG_USED | GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID),
              GJK_CI_FLAG_USED | GJK_CI_FLAG_DIR_VALID | GJK_CI_FLAG_SIMPLEX_VALID);
    EXPECT_GE(ci.m_support_count, 1);
    EXPECT_LE(ci.m_support_count, 3);

    counted.m_calls = 0;
    ci.m_flags &= ~GJK_CI_FLAG_USED;
    GjkQuery warm;
    ASSERT_EQ(warm.run(&counted, x1, &box, x2, &ci), 1);
    EXPECT_LT(counted.m_calls, cold_calls);
    EXPECT_NE(ci.m_flags & GJK_CI_FLAG_USED, 0u);
    EXPECT_NEAR(warm.gap(), cold.gap(), kTol);
    expect_near(warm.info.cg1_cinfo_loc.m_n, cold.info.cg1_cinfo_loc.m_n, kTol, "normal");
}

TEST(PhysGjk, NullCacheAnswersAsAnEmptyRecord)
{
    PhysKitBox box(kHalf);
    PhysKitSphere sphere(0.4f);
    const Mat43 placements[] = {at(0.8f, 0.3f, 0.0f), at(5, 0, 0), at(0.2f, 0, 0)}; // contact, apart, overlap
    for (const Mat43& x2 : placements)
    {
        GjkQuery with_record;
        GjkQuery without;
        phys_gjk_cache_info ci = empty_cache();
        EXPECT_EQ(without.run(&box, at(0, 0, 0), &sphere, x2, nullptr),
                  with_record.run(&box, at(0, 0, 0), &sphere, x2, &ci));
        expect_near(without.info.cg1_cinfo_loc.m_n, with_record.info.cg1_cinfo_loc.m_n, 0.0f, "normal");
        expect_near(without.info.cg1_cinfo_loc.m_p1, with_record.info.cg1_cinfo_loc.m_p1, 0.0f, "p1");
    }
}

// A box lying on a floor thousands of units wide, its cores overlapping, with the pair's cache holding a
// triangle that took one vertex from the box's top face. Every floor vertex lies thousands of units out,
// so a new vertex makes a tiny angle with the plane through v even when it brings the simplex units
// closer: the search must not stop there, or it reports the box standing clear, units above the floor,
// while it sinks.
TEST(PhysGjk, FarVerticesOfALargeFloorDoNotEndTheSearchEarly)
{
    PhysKitBox box(Dir3(5.0f, 5.0f, 5.0f));
    PhysKitBox floor(Dir3(4096.0f, 4096.0f, 64.0f));
    Mat43 box_xform;
    box_xform.x = Dir3(0x1.fef9f2p-1f, 0x1.c853fcp-7f, 0x1.f90b5p-5f);
    box_xform.y = Dir3(0x1.f9076ap-5f, 0x1.2791a4p-11f, -0x1.ff06acp-1f);
    box_xform.z = Dir3(-0x1.c8995ap-7f, 0x1.fff346p-1f, -0x1.36434p-12f);
    box_xform.w = math::Position3(-0x1.46248ep+1f, 0x1.d9cc8ep+2f, 0x1.3b54b8p+2f);
    const Mat43 floor_xform = at(0.0f, 0.0f, -64.0f); // top face at z = 0
    const Dir3 move(-0x1.341bcp-4f, 0x1.03d96p-2f, -0x1.da7cp-6f);

    const Dir3 a[3] = {Dir3(-5.0f, -5.0f, 5.0f), Dir3(-5.0f, 5.0f, 5.0f), Dir3(-5.0f, 5.0f, -5.0f)};
    const Dir3 b[3] = {Dir3(4096.0f, -4096.0f, 64.0f), Dir3(-4096.0f, -4096.0f, 64.0f),
                       Dir3(-4096.0f, 4096.0f, 64.0f)};
    phys_gjk_cache_info ci = triangle_cache(Dir3(0x1.3fe6ap-10f, -0x1.7e48p-20f, 0x1.ffffe8p-1f), a, b);

    // How deep the box's lowest corner is under the floor's top face.
    const float lowest = lowest_corner_z(box_xform);
    ASSERT_LT(lowest, 0.0f);

    GjkQuery q;
    ASSERT_EQ(q.run(&box, box_xform, &floor, floor_xform, &ci, true, move), 1);
    // The floor pushes the box up, by the depth of its lowest corner.
    const Dir3 n_world = q.info.cg1_cinfo_loc.m_n * box_xform;
    EXPECT_GT(n_world.v.z, 0.99f);
    EXPECT_NEAR(q.gap(), lowest, 0.05f);
    // The box's witness point is on its bottom face.
    const Dir3 p1_world = q.info.cg1_cinfo_loc.m_p1 * box_xform + toDir3(box_xform.w);
    EXPECT_LT(p1_world.v.z, lowest + 0.5f);
}

TEST(PhysGjk, SweptSphereStopsShortOfAThinBox)
{
    PhysKitSphere sphere(0.1f);
    PhysKitBox wall(Dir3(0.05f, 2.0f, 2.0f));
    GjkQuery q;
    // Ten units across in one step, from five units before the wall: a plain query would miss it.
    ASSERT_EQ(q.run(&sphere, at(-5, 0.3f, 0), &wall, at(0, 0, 0), nullptr, true, Dir3(10, 0, 0)), 1);
    const float lambda = q.info.m_continuous_collision_lambda;
    EXPECT_GT(lambda, 0.0f);
    EXPECT_LE(lambda, 1.0f);
    // At lambda the cores are the margin plus the radii apart.
    EXPECT_NEAR(std::sqrt(math::AbsSquared(q.info.m_support_dir)), 0.051f + 0.1f, 1e-3f);
    EXPECT_NEAR(-5.0f + 10.0f * lambda, -0.05f - 0.151f, 1e-3f);
    expect_near(q.info.cg1_cinfo_loc.m_n, Dir3(-1, 0, 0), kTol, "normal at lambda");

    GjkQuery plain;
    EXPECT_EQ(plain.run(&sphere, at(-5, 0.3f, 0), &wall, at(0, 0, 0), nullptr, false, Dir3(10, 0, 0)), 0);
}

TEST(PhysGjk, SweptQueryWithoutApproachStaysAtTheStart)
{
    PhysKitSphere sphere(0.1f);
    PhysKitBox wall(Dir3(0.05f, 2.0f, 2.0f));
    struct Case
    {
        const char* name;
        float start_x;
        Dir3 move;
        int result;
    };
    const Case cases[] = {
        {"at rest near the wall", -0.6f, Dir3(0, 0, 0), 1},
        {"moving away from near the wall", -0.6f, Dir3(-3, 0, 0), 1},
        {"moving away from far off", -5.0f, Dir3(-3, 0, 0), 0},
        {"ending short of the wall", -9.0f, Dir3(3, 0, 0), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GjkQuery q;
        EXPECT_EQ(q.run(&sphere, at(c.start_x, 0, 0), &wall, at(0, 0, 0), nullptr, true, c.move), c.result);
        EXPECT_EQ(q.info.m_continuous_collision_lambda, 0.0f);
        if (c.result)
        {
            EXPECT_NEAR(q.gap(), -c.start_x - 0.05f - 0.1f, kTol);
        }
    }
}

TEST(PhysGjk, IntersectionTestAnswersWithinTheThresholdAndWritesNoPoints)
{
    PhysKitBox box(kHalf);
    struct Case
    {
        float x;
        int result;
    };
    const Case cases[] = {{1.5f, 1}, {2.0f, 1}, {3.5f, 0}, {0.5f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        GjkQuery q;
        const Dir3 sentinel(77, 77, 77);
        q.info.cg1_cinfo_loc.m_p1 = q.info.cg1_cinfo_loc.m_p2 = q.info.cg1_cinfo_loc.m_n = sentinel;
        phys_gjk_cache_info ci = empty_cache();
        EXPECT_EQ(q.run(&box, at(0, 0, 0), &box, at(c.x, 0, 0), &ci, true, math::Dir3_Zero(), true),
                  c.result);
        expect_near(q.info.cg1_cinfo_loc.m_p1, sentinel, 0.0f, "p1");
        expect_near(q.info.cg1_cinfo_loc.m_n, sentinel, 0.0f, "n");
        EXPECT_NE(ci.m_flags & GJK_CI_FLAG_USED, 0u);
        EXPECT_EQ(ci.m_flags & GJK_CI_FLAG_SIMPLEX_VALID, 0u);
    }
}

TEST(PhysGjk, ColdRunsMakeAtMostThirtyOneSupportPairs)
{
    // A hull of many points on a sphere at many turns, and a shape whose supports are noise: the loop ends
    // within its cap whatever the shapes answer.
    std::vector<Dir3> ball;
    for (int i = 0; i < 200; ++i)
    {
        const float z = -1.0f + (2.0f * static_cast<float>(i) + 1.0f) / 200.0f;
        const float r = std::sqrt(1.0f - z * z);
        const float a = 2.39996323f * static_cast<float>(i);
        ball.push_back(Dir3(r * std::cos(a), r * std::sin(a), z));
    }
    PhysKitHull hull(ball.data(), static_cast<int>(ball.size()));
    NoiseShape noise;
    for (int turn = 0; turn < 24; ++turn)
    {
        for (phys_gjk_geom* s2 : {static_cast<phys_gjk_geom*>(&hull), static_cast<phys_gjk_geom*>(&noise)})
        {
            CountingShape counted(&hull);
            phys_gjk_info info{};
            phys_gjk_input input{};
            Mat43 m1 = turned_z(0.1f * static_cast<float>(turn), Dir3(0, 0, 0));
            Mat43 m2 = turned_z(-0.37f * static_cast<float>(turn), Dir3(2.2f + 0.01f * turn, 0.3f, 0.1f));
            input.gjk_cg1 = &counted;
            input.gjk_cg2 = s2;
            input.cg1_to_world_xform = &m1;
            input.cg2_to_world_xform = &m2;
            const int r = info.phys_collide_do_gjk_collide(&input, 1.02f, false, false);
            if (s2 == &hull)
            {
                EXPECT_EQ(r, 1);
            }
            EXPECT_LE(counted.m_calls, 31);
            EXPECT_TRUE(finite(info.cg1_cinfo_loc.m_p1));
            EXPECT_TRUE(finite(info.cg1_cinfo_loc.m_n));
        }
    }
}

// A distance run between a hull and a point at the origin of shape 1's frame.
gjk_retval_e run_gjk_on_point(phys_gjk_info* info, phys_gjk_geom* shape, float pen_thresh_sq)
{
    static PhysKitSphere point(0.0f);
    phys_gjk_input input{};
    input.gjk_cg1 = shape;
    input.gjk_cg2 = &point;
    info->cg2_to_cg1_xform = at(0, 0, 0);
    info->m_gjk_origin = math::Dir3_Zero();
    info->m_flags = 0;
    info->m_gjk_sep_thresh = 1.02f;
    info->m_gjk_pen_thresh_sq = pen_thresh_sq;
    return info->gjk(&input, Dir3(1, 0.1f, 0.2f), false);
}

TEST(PhysGjk, OriginInsideATetrahedronIsPenetration)
{
    const Dir3 points[4] = {Dir3(-1, -1, -1), Dir3(3, -1, -1), Dir3(-1, 3, -1), Dir3(-1, -1, 3)};
    PhysKitHull tetra(points, 4);
    phys_gjk_info info{};
    EXPECT_EQ(run_gjk_on_point(&info, &tetra, 0.0f), GJK_PENETRATING);
    EXPECT_EQ(info.m_w_set, 15);

    // Reusing an empty simplex is a cold start.
    phys_gjk_info reused{};
    reused.m_w_set = 0;
    phys_gjk_input input{};
    PhysKitSphere point(0.0f);
    input.gjk_cg1 = &tetra;
    input.gjk_cg2 = &point;
    reused.cg2_to_cg1_xform = at(0, 0, 0);
    reused.m_gjk_sep_thresh = 1.02f;
    EXPECT_EQ(reused.gjk(&input, Dir3(1, 0.1f, 0.2f), true), GJK_PENETRATING);
    EXPECT_EQ(reused.m_w_set, 15);
}

TEST(PhysGjk, ClosestPointOfASubsetFallsBackToALineWhenFlat)
{
    struct Case
    {
        const char* name;
        Dir3 w[3];
        int set;
        Dir3 v;
    };
    const Case cases[] = {
        {"one vertex", {Dir3(1, 2, 3), Dir3(), Dir3()}, 1, Dir3(1, 2, 3)},
        {"segment", {Dir3(-1, 1, 0), Dir3(3, 1, 0), Dir3()}, 3, Dir3(0, 1, 0)},
        {"triangle", {Dir3(1, 0, 2), Dir3(-1, 1, 2), Dir3(0, -1, 2)}, 7, Dir3(0, 0, 2)},
        {"collinear, longest side last", {Dir3(0, 1, 1), Dir3(1, 1, 1), Dir3(4, 1, 1)}, 7, Dir3(0, 1, 1)},
        {"collinear, longest side first", {Dir3(-4, 2, 0), Dir3(-3, 2, 0), Dir3(1, 2, 0)}, 7, Dir3(0, 2, 0)},
        {"coincident ends", {Dir3(2, 0, 0), Dir3(2, 0, 0), Dir3()}, 3, Dir3(2, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        phys_gjk_info info{};
        for (int i = 0; i < 3; ++i)
            info.m_w_verts[i] = c.w[i];
        Dir3 v;
        info.comp_v(c.set, &v);
        EXPECT_TRUE(finite(v));
        expect_near(v, c.v, 1e-6f, "v");
    }
}

TEST(PhysGjk, OverlappingCubesAreSeparatedAlongTheLeastDeepAxis)
{
    PhysKitBox box(kHalf);
    GjkQuery q;
    q.input.gjk_cg1 = &box;
    q.input.gjk_cg2 = &box;
    q.info.cg2_to_cg1_xform = at(0, 0, -0.9f); // shape 1 stands 0.9 above shape 2
    expect_near(unit(gjk_sep_dir::comp_sep_dir(&q.input, &q.info)), Dir3(0, 0, 1), 1e-5f, "guess");

    // Single points give the difference of the points.
    PhysKitSphere point(1.0f);
    q.input.gjk_cg1 = &point;
    q.input.gjk_cg2 = &point;
    q.info.cg2_to_cg1_xform = at(0.01f, -0.02f, 0.03f);
    expect_near(gjk_sep_dir::comp_sep_dir(&q.input, &q.info), Dir3(-0.01f, 0.02f, -0.03f), 1e-7f, "points");
}

TEST(PhysGjk, SampleDirectionsAreTheFixedIcosahedron)
{
    const float want[12][3] = {
        {-0.515304029f, 0.445122987f, -0.732343972f}, {-0.222600996f, 0.275979012f, 0.93503201f},
        {0.497602999f, 0.665552974f, -0.556263983f},  {0.515302002f, -0.445124f, 0.732343972f},
        {-0.960413992f, 0.204353005f, 0.189327002f},  {-0.678502023f, -0.561016023f, -0.474231005f},
        {0.960413992f, -0.204353005f, -0.189327002f}, {-0.497604012f, -0.665552974f, 0.556263983f},
        {0.222600996f, -0.275976986f, -0.93503201f},  {0.67850399f, 0.56101501f, 0.474231005f},
        {-0.233539999f, 0.962414026f, 0.138628006f},  {0.233539999f, -0.962414026f, -0.138628006f},
    };
    for (int i = 0; i < 12; ++i)
    {
        for (unsigned long k = 0; k < 3; ++k)
            EXPECT_EQ(gjk_sep_dir::m_list_support_dir[i][k], want[i][k]) << i << " " << k;
    }
    // Every face joins neighbours (dot 1/sqrt 5) and its cross product points to the centre.
    for (int f = 0; f < 20; ++f)
    {
        const int* t = gjk_sep_dir::m_list_triangle[f];
        const Dir3& d0 = gjk_sep_dir::m_list_support_dir[t[0]];
        const Dir3& d1 = gjk_sep_dir::m_list_support_dir[t[1]];
        const Dir3& d2 = gjk_sep_dir::m_list_support_dir[t[2]];
        EXPECT_NEAR(math::Dot(d0, d1), 0.4472136f, 1e-5f) << f;
        EXPECT_NEAR(math::Dot(d1, d2), 0.4472136f, 1e-5f) << f;
        EXPECT_NEAR(math::Dot(d2, d0), 0.4472136f, 1e-5f) << f;
        EXPECT_LT(math::Dot(math::Cross(d1 - d0, d2 - d0), d0), 0.0f) << f;
    }
}

TEST(PhysGjk, FlatSegmentAndPointCoresGiveFiniteAnswers)
{
    PhysKitBox plate(Dir3(1.0f, 1.0f, 0.0f));
    PhysKitBox rounded_plate(Dir3(1.0f, 1.0f, 0.0f), 0.05f);
    PhysKitBox edge(Dir3(1.0f, 0.0f, 0.0f));
    PhysKitCapsule segment(1.0f, 0.0f);
    PhysKitSphere point(0.0f);
    PhysKitSphere ball(0.3f);
    const Dir3 line_points[3] = {Dir3(-1, 0, 0), Dir3(0, 0, 0), Dir3(1, 0, 0)};
    PhysKitHull line(line_points, 3);
    struct Case
    {
        const char* name;
        phys_gjk_geom* s1;
        Mat43 x1;
        phys_gjk_geom* s2;
        Mat43 x2;
    };
    const Case cases[] = {
        {"coplanar plates overlapping", &plate, at(0.5f, 0.2f, 0), &plate, at(0, 0, 0)},
        {"coincident plates", &plate, at(0, 0, 0), &plate, at(0, 0, 0)},
        {"stacked plates", &rounded_plate, at(0, 0, 0.08f), &rounded_plate, at(0, 0, 0)},
        {"crossed plates", &plate, at(0, 0, 0), &plate, turned_z(0.785398163f, Dir3(0, 0, 0))},
        {"crossing segments", &segment, at(0, 0, 0), &edge, at(0, 0, 0.3f)},
        {"segment along a segment", &segment, at(0, 0, 0), &segment, at(0, 0, 0.5f)},
        {"segment in a plate", &edge, at(0, 0, 0), &plate, at(0.2f, 0, 0)},
        {"collinear hull on a segment", &line, at(0, 0, 0), &edge, at(0.5f, 0, 0)},
        {"coincident points", &point, at(1, 1, 1), &point, at(1, 1, 1)},
        {"point on a plate", &point, at(0.3f, 0.1f, 0), &plate, at(0, 0, 0)},
        {"point on a segment", &ball, at(0.3f, 0, 0), &edge, at(0, 0, 0)},
        {"points just apart", &point, at(0.001f, 0, 0), &point, at(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        for (bool continuous : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (continuous ? " (swept)" : ""));
            GjkQuery q;
            phys_gjk_cache_info ci = empty_cache();
            for (int step = 0; step < 2; ++step) // cold, then warm from the record
            {
                const int r = q.run(c.s1, c.x1, c.s2, c.x2, &ci, continuous, Dir3(0.1f, -0.2f, 0.3f));
                EXPECT_TRUE(std::isfinite(q.info.m_continuous_collision_lambda));
                EXPECT_TRUE(finite(ci.m_support_dir) || !(ci.m_flags & GJK_CI_FLAG_DIR_VALID));
                if (r == 1)
                {
                    EXPECT_TRUE(finite(q.info.cg1_cinfo_loc.m_p1));
                    EXPECT_TRUE(finite(q.info.cg1_cinfo_loc.m_p2));
                    EXPECT_NEAR(math::AbsSquared(q.info.cg1_cinfo_loc.m_n), 1.0f, 1e-4f);
                }
            }
        }
    }
}

TEST(PhysGjk, BaseShapeOperationsHaveNoRadiusAndNoRayHits)
{
    BarePoint bare;
    bare.set_geom_radius(3.0f);
    EXPECT_EQ(bare.get_geom_radius(), 0.0f);
    float fraction = 0.25f;
    Dir3 normal(7, 7, 7);
    EXPECT_FALSE(bare.ray_cast(Dir3(0, 0, 5), Dir3(0, 0, -10), 1.0f, &fraction, &normal));
    EXPECT_EQ(fraction, 0.25f);
    expect_near(normal, Dir3(7, 7, 7), 0.0f, "normal");

    // The bare point adds nothing to the radii: only the sphere's radius separates them.
    PhysKitSphere sphere(0.5f);
    GjkQuery q;
    ASSERT_EQ(q.run(&bare, at(0, 0, 0), &sphere, at(1, 0, 0)), 1);
    EXPECT_EQ(q.info.m_geom_radii_sum, 0.5f);
    EXPECT_NEAR(q.gap(), 0.5f, kTol);
}

TEST(PhysKitShapes, BoxRayCastHitsTheEntryFaceExactly)
{
    PhysKitBox box(Dir3(1.0f, 2.0f, 0.5f));
    struct Case
    {
        const char* name;
        Dir3 start;
        Dir3 dir;
        float max_fraction;
        bool hit;
        float fraction;
        Dir3 normal;
    };
    const Case cases[] = {
        {"down onto the top", Dir3(0.3f, -1, 4.5f), Dir3(0, 0, -8), 1.0f, true, 0.5f, Dir3(0, 0, 1)},
        {"along +x onto the -x face", Dir3(-5, 1.5f, 0), Dir3(8, 0, 0), 1.0f, true, 0.5f, Dir3(-1, 0, 0)},
        {"slanted onto the +y face", Dir3(0, 6, 0), Dir3(0.5f, -8, 0.25f), 1.0f, true, 0.5f, Dir3(0, 1, 0)},
        {"beyond the nearest hit so far", Dir3(0, 0, 4.5f), Dir3(0, 0, -8), 0.4f, false, 0, Dir3()},
        {"too short", Dir3(0, 0, 4.5f), Dir3(0, 0, -2), 1.0f, false, 0, Dir3()},
        {"passing beside", Dir3(1.5f, 0, 4.5f), Dir3(0, 0, -8), 1.0f, false, 0, Dir3()},
        {"past the corner", Dir3(-2, 0, 1), Dir3(1.5f, 0, -3), 1.0f, false, 0, Dir3()},
        {"starting inside", Dir3(0, 0, 0), Dir3(0, 0, -8), 1.0f, false, 0, Dir3()},
        {"pointing away", Dir3(0, 0, 4.5f), Dir3(0, 0, 8), 1.0f, false, 0, Dir3()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float fraction = -1.0f;
        Dir3 normal(9, 9, 9);
        EXPECT_EQ(box.ray_cast(c.start, c.dir, c.max_fraction, &fraction, &normal), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(fraction, c.fraction);
            expect_near(normal, c.normal, 0.0f, "normal");
        }
        else
        {
            EXPECT_EQ(fraction, -1.0f);
            expect_near(normal, Dir3(9, 9, 9), 0.0f, "untouched");
        }
    }
    // The radius grows every face.
    PhysKitBox rounded(Dir3(1.0f, 2.0f, 0.5f), 0.5f);
    float fraction = 0;
    Dir3 normal;
    ASSERT_TRUE(rounded.ray_cast(Dir3(0, 0, 5), Dir3(0, 0, -8), 1.0f, &fraction, &normal));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
}

TEST(PhysKitShapes, BoundsCoverTheTurnedCoreAndTheRadius)
{
    const Mat43 turn = turned_z(0.785398163f, Dir3(10, 0, -2));
    const float h = 0.707106781f;
    struct Case
    {
        const char* name;
        const phys_gjk_geom* shape;
        Dir3 lo;
        Dir3 hi;
    };
    PhysKitBox box(Dir3(1.0f, 2.0f, 0.5f), 0.25f);
    PhysKitCapsule capsule(1.5f, 0.5f);
    PhysKitSphere sphere(0.75f);
    const Dir3 points[3] = {Dir3(1, 0, 0), Dir3(0, 1, 0), Dir3(0, 0, 3)};
    PhysKitHull hull(points, 3, 0.1f);
    const Case cases[] = {
        {"box", &box, Dir3(10 - 3 * h - 0.25f, -3 * h - 0.25f, -2.75f),
         Dir3(10 + 3 * h + 0.25f, 3 * h + 0.25f, -1.25f)},
        {"capsule", &capsule, Dir3(9.5f, -0.5f, -4.0f), Dir3(10.5f, 0.5f, 0.0f)},
        {"sphere", &sphere, Dir3(9.25f, -0.75f, -2.75f), Dir3(10.75f, 0.75f, -1.25f)},
        {"hull", &hull, Dir3(10 - h - 0.1f, -0.1f, -2.1f), Dir3(10 + h + 0.1f, h + 0.1f, 1.1f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dir3 lo;
        Dir3 hi;
        c.shape->calc_aabb(turn, &lo, &hi);
        expect_near(lo, c.lo, 1e-5f, "min");
        expect_near(hi, c.hi, 1e-5f, "max");
    }
}

TEST(PhysKitShapes, SupportsAndFeaturesFollowTheCore)
{
    PhysKitBox box(Dir3(1.0f, 2.0f, 0.5f));
    expect_near(box.support(Dir3(0.1f, -3, 2)), Dir3(1, -2, 0.5f), 0, "box");
    PhysKitCapsule capsule(1.5f, 0.5f);
    expect_near(capsule.support(Dir3(5, 5, -0.1f)), Dir3(0, 0, -1.5f), 0, "capsule");
    const Dir3 points[4] = {Dir3(0, 0, 0), Dir3(2, 0, 0), Dir3(0, 2, 0), Dir3(1, 1, 1)};
    PhysKitHull hull(points, 4);
    expect_near(hull.support(Dir3(0, 0, 1)), Dir3(1, 1, 1), 0, "hull");
    expect_near(hull.get_center(), Dir3(0.75f, 0.75f, 0.25f), 1e-6f, "hull centre");

    // Resting flat, hit at the bottom face's centre with the normal into the box: the four bottom corners.
    alignas(16) char memory[4096];
    phys_memory_heap heap;
    heap.set(memory, sizeof(memory));
    phys_contact_manifold manifold{};
    manifold.m_allocater = &heap;
    manifold.m_feature_hitp = Dir3(0, 0, -0.5f);
    manifold.m_feature_hitn = Dir3(0, 0, 1);
    manifold.m_feature_distance_eps = 0.1f;
    manifold.m_sin_feautre_angular_eps_sq = 0.0f;
    manifold.m_list_mesh_point = reinterpret_cast<contact_manifold_mesh_point*>(heap.m_buffer_cur);
    box.get_feature(&manifold);
    ASSERT_EQ(manifold.m_list_mesh_point_count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manifold.m_list_mesh_point[i].m_p.v.z, 0.0f);
    EXPECT_FALSE(manifold.m_out_of_memory);
}

// The contact normal is the closest point over its one-step length: for point cores 7 apart along x (two
// spheres of radius 3, a gap of 1) that length is one unit in the last place below 7.
TEST(PhysGjk, TheNormalIsTheClosestPointOverItsOneStepLength)
{
    PhysKitSphere a(3.0f);
    PhysKitSphere b(3.0f);
    GjkQuery q;
    ASSERT_EQ(q.run(&a, at(7.0f, 0.0f, 0.0f), &b, at(0.0f, 0.0f, 0.0f)), 1);
    ASSERT_NE(phys_sqrt(49.0f), 7.0f);
    EXPECT_EQ(q.info.cg1_cinfo_loc.m_n.v.x, 7.0f / phys_sqrt(49.0f));
}

// A rounded shape's feature is made of the surface points in front of its core's points, the core's
// points moved by the radius against the hit normal; the core's own points lie a radius behind the
// contact plane. Each case is hit at the middle of its lowest face or line, the normal up into the shape.
TEST(PhysKitShapes, ARoundedShapesFeatureLiesOnItsSurface)
{
    PhysKitCapsule capsule(7.0f, 5.0f); // lying with its core along x: its local z is the world's x
    PhysKitSphere sphere(5.0f);
    PhysKitBox rounded(Dir3(4.0f, 4.0f, 2.0f), 1.0f);
    struct Case
    {
        const char* name;
        const phys_gjk_geom* shape;
        Dir3 hitp;
        Dir3 hitn;
        std::vector<Dir3> feature; // each point's m_p, from the hit point
    };
    const Case cases[] = {
        {"capsule lying", &capsule, Dir3(-5, 0, 0), Dir3(1, 0, 0), {Dir3(0, 0, -7), Dir3(0, 0, 7)}},
        {"sphere", &sphere, Dir3(0, 0, -5), Dir3(0, 0, 1), {Dir3(0, 0, 0)}},
        {"rounded box flat",
         &rounded,
         Dir3(0, 0, -3),
         Dir3(0, 0, 1),
         {Dir3(-4, -4, 0), Dir3(4, -4, 0), Dir3(-4, 4, 0), Dir3(4, 4, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        alignas(16) char memory[4096];
        phys_memory_heap heap;
        heap.set(memory, sizeof(memory));
        phys_contact_manifold manifold{};
        manifold.m_allocater = &heap;
        manifold.m_feature_hitp = c.hitp;
        manifold.m_feature_hitn = c.hitn;
        manifold.m_feature_distance_eps = 1.7f;
        manifold.m_sin_feautre_angular_eps_sq = 0.0301536899f;
        manifold.m_list_mesh_point = reinterpret_cast<contact_manifold_mesh_point*>(heap.m_buffer_cur);
        c.shape->get_feature(&manifold);
        ASSERT_EQ(manifold.m_list_mesh_point_count, static_cast<int>(c.feature.size()));
        for (size_t i = 0; i < c.feature.size(); ++i)
            expect_near(manifold.m_list_mesh_point[i].m_p, c.feature[i], 1e-6f, "feature point");
    }
}
} // namespace
namespace
{
// A box of side 10 tumbling onto a floor 8,192 wide, as a falling stack left it, with its last step's
// triangle of floor corners cached: the new vertex makes a thin tetrahedron some 5,800 units from the
// origin that encloses it. Measured from a vertex its cofactors keep their signs, so the cores are found
// overlapping and the depth is the box's lowest corner below the floor's top face.
TEST(PhysGjk, AThinTetrahedronFarFromTheOriginStillEnclosesIt)
{
    PhysKitBox box(Dir3(5.0f, 5.0f, 5.0f));
    PhysKitBox floor(Dir3(4096.0f, 4096.0f, 64.0f));
    Mat43 box_xform;
    box_xform.x = Dir3(0x1.4c2b8p-1f, 0x1.85406ep-1f, 0x1.10955cp-5f);
    box_xform.y = Dir3(-0x1.6cd98p-4f, 0x1.09c42ap-5f, 0x1.fdb1bap-1f);
    box_xform.z = Dir3(0x1.82f22ep-1f, -0x1.4c310cp-1f, 0x1.6b9712p-4f);
    box_xform.w = math::Position3(0x1.95c708p+4f, -0x1.227086p+4f, 0x1.4cdf4cp+2f);
    const Mat43 floor_xform = at(0.0f, 0.0f, -64.0f);
    const Dir3 move(-0x1.8214p-2f, -0x1.903p-5f, -0x1.b24b8p-4f);
    const Dir3 a[3] = {Dir3(5.0f, 5.0f, -5.0f), Dir3(-5.0f, -5.0f, -5.0f), Dir3(-5.0f, -5.0f, -5.0f)};
    const Dir3 b[3] = {Dir3(4096.0f, -4096.0f, 64.0f), Dir3(4096.0f, 4096.0f, 64.0f),
                       Dir3(-4096.0f, 4096.0f, 64.0f)};
    phys_gjk_cache_info ci = triangle_cache(Dir3(-0x1p-33f, -0x1.402b04p-10f, 0x1.ffffeap-1f), a, b);
    const float lowest = lowest_corner_z(box_xform);
    GjkQuery q;
    ASSERT_EQ(q.run(&box, box_xform, &floor, floor_xform, &ci, true, move), 1);
    const Dir3 n = q.info.cg1_cinfo_loc.m_n * box_xform;
    EXPECT_GT(n.v.z, 0.999f);
    EXPECT_NEAR(q.gap(), lowest, 1e-3f);
}
} // namespace
