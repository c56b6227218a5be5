/*
 * Tests the step from a colliding pair to its contact points, first with a GJK result written by
 * hand and then with GJK itself run from the work list. The first fixture sets two bodies in a
 * fresh world; a test then gives shapes and poses, writes the touch, runs the manifold process and
 * reads the contact back through the pair's constraint. That order matters, because the touch is
 * turned into shape 1's frame with the poses as they stand. The second fixture puts the same pair
 * on the narrow-phase list and watches it through global timer and contact-parameter hooks. Points
 * are expected 0.34 outside each surface.
 */
#include "physics/phys_broad_phase.h"
#include "physics/phys_collision.h"
#include "physics/phys_contact_manifold.h"
#include "physics/phys_gjk.h"
#include "physics/physics_system.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using math::Dir3;
using math::Mat43;

Dir3 Place(const Dir3& p, const Mat43& m)
{
    // The type decides whether the translation counts: a Position3 takes in the matrix's w, where
    // a Dir3 would only be turned.
    const math::Position3 q = toPosition3(p) * m;
    return Dir3(q.v.x, q.v.y, q.v.z);
}

// The axes are taken as given, without being made square or of unit length. Callers must pass a
// right-handed orthonormal set, or the inverse transforms in touch() give wrong points.
Mat43 Pose(const Dir3& x, const Dir3& y, const Dir3& z, const Dir3& w)
{
    Mat43 m;
    m.x = x;
    m.y = y;
    m.z = z;
    m.w = toPosition3(w);
    return m;
}

Mat43 At(const Dir3& w)
{
    return Pose(math::UnitDirX(), math::UnitDirY(), math::UnitDirZ(), w);
}

// Divides by the length, so v must not be zero.
Dir3 Unit(const Dir3& v)
{
    return v * (1.0f / std::sqrt(math::AbsSquared(v)));
}

// A capsule's axis (local z) along world x.
Mat43 AlongX(const Dir3& w)
{
    // The axes are shifted in a cycle (x to Y, y to Z, z to X), which keeps the frame
    // right-handed; swapping just two would mirror it.
    return Pose(math::UnitDirY(), math::UnitDirZ(), math::UnitDirX(), w);
}
Mat43 AlongY(const Dir3& w)
{
    return Pose(math::UnitDirZ(), math::UnitDirX(), math::UnitDirY(), w);
}

::testing::AssertionResult Near(const Dir3& a, const Dir3& b, float tol)
{
    // The tolerance holds for each axis by itself, so points may lie up to sqrt(3) * tol apart and
    // still pass. A NaN coordinate fails the comparison and so the check.
    if (std::fabs(a.v.x - b.v.x) <= tol && std::fabs(a.v.y - b.v.y) <= tol && std::fabs(a.v.z - b.v.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.v.x << ", " << a.v.y << ", " << a.v.z << ") vs ("
                                         << b.v.x << ", " << b.v.y << ", " << b.v.z << ")";
}

// Two bodies with one shape each (shape frame = body frame), their broad-phase entries made by hand, and a
// GJK result written as GJK leaves it for the pair.
class CollisionPair : public ::testing::Test
{
  protected:
    std::unique_ptr<PhysTestWorld> m_world;
    // One process serves all the runs of a test, even where SetUp is called again for a new case,
    // so its scratch heap must be usable again after each run.
    std::unique_ptr<phys_contact_manifold_process> m_process =
        std::make_unique<phys_contact_manifold_process>();
    phys_gjk_info m_gjk{};
    broad_phase_info m_bpi[2]{};
    rigid_body* m_rb[2] = {};
    phys_collision_pair m_pcp{};
    // Both entries point at this matrix as their shape-to-body transform, so it has to live as
    // long as they do and stay the identity.
    Mat43 m_identity = PHYS_IDENTITY_MATRIX;

    // A fresh world each time, so a table's cases start alike (the old one goes first: it clears the
    // globals the new one sets).
    void SetUp() override
    {
        m_world.reset();
        m_world = std::make_unique<PhysTestWorld>();
        m_pcp = phys_collision_pair{};
        for (int i = 0; i < 2; ++i)
        {
            m_bpi[i] = broad_phase_info{};
            m_rb[i] = m_world->box(1.0f, Dir3(1, 1, 1), Dir3(0, 0, 0), Dir3(0, 0, 0));
            ASSERT_NE(m_rb[i], nullptr);
            m_bpi[i].m_flags = BPB_FLAG_IS_BPI;
            m_bpi[i].m_rb = m_rb[i];
            m_bpi[i].m_rb_to_world_xform = &m_rb[i]->m_mat;
            // The shape's world matrix is the body's own, by pointer: a pose written to the body
            // is at once the shape's, and no update pass is needed between the two.
            m_bpi[i].m_cg_to_world_xform = &m_rb[i]->m_mat;
            m_bpi[i].m_cg_to_rb_xform = &m_identity;
        }
        m_pcp.m_bpi1 = &m_bpi[0];
        m_pcp.m_bpi2 = &m_bpi[1];
        // By default the pair has no relative motion and the full lambda; a test that wants an
        // approach overwrites both after SetUp.
        m_gjk.m_continuous_collision_lambda = 1.0f;
        m_gjk.m_cg1_relative_translation_loc = math::Dir3_Zero();
    }

    // Sets entries 0 and 1, whichever way round the pair names them. The entries keep only
    // pointers to the shapes, so the shapes must outlive the run, and the poses must be set before
    // touch() reads them.
    void shapes(phys_gjk_geom* g1, const Mat43& pose1, phys_gjk_geom* g2, const Mat43& pose2)
    {
        m_bpi[0].m_gjk_geom = g1;
        m_bpi[1].m_gjk_geom = g2;
        m_rb[0]->m_mat = pose1;
        m_rb[1]->m_mat = pose2;
    }

    // GJK's answer in shape 1's frame, from world witness points and the world normal from 2 toward 1.
    void touch(const Dir3& p1_world, const Dir3& p2_world, const Dir3& n_world)
    {
        // Read through the pair rather than from m_rb, so that a test which swaps the pair's
        // entries gets shape 1's frame right. The swap therefore has to come before this call.
        const Mat43& m1 = *m_pcp.m_bpi1->m_cg_to_world_xform;
        const Mat43& m2 = *m_pcp.m_bpi2->m_cg_to_world_xform;
        // Axes are only turned into shape 1's frame, while the origin is also shifted. With shape
        // 1 at (0.5, 0.25, 0) and shape 2 at (0, 0, -2), the new origin is (-0.5, -0.25, -2), and
        // a witness point at (0.5, 0.25, -1) becomes (0, 0, -1).
        m_gjk.cg2_to_cg1_xform = Pose(phys_inv_multiply(m1, m2.x), phys_inv_multiply(m1, m2.y),
                                      phys_inv_multiply(m1, m2.z), phys_full_inv_multiply(m1, toDir3(m2.w)));
        m_gjk.cg1_cinfo_loc.m_p1 = phys_full_inv_multiply(m1, p1_world);
        m_gjk.cg1_cinfo_loc.m_p2 = phys_full_inv_multiply(m1, p2_world);
        m_gjk.cg1_cinfo_loc.m_n = phys_inv_multiply(m1, n_world);
    }

    // Returns the contact the process made for the pair, or null when the contact buffer had no
    // room.
    contact_point_info* run()
    {
        m_process->m_cpi_allocater = contact_point_info::get_cpi_allocater();
        m_process->process(&m_pcp, &m_gjk);
        return m_process->m_cpi;
    }

    // Gives back the constraint a run has already made for these bodies, with its contact list, or
    // makes it when there is none yet. Made before a run, it fixes which body is b1.
    rigid_body_constraint_contact* contact() { return phys_sys::create_rbc_contact(m_rb[0], m_rb[1], 0); }

    // The point pairs in the world, b1's and b2's, through the constraint's own bodies.
    std::vector<std::pair<Dir3, Dir3>> world_pairs(const contact_point_info* cpi,
                                                   rigid_body_constraint_contact* rbc)
    {
        // The local points belong to the constraint's b1 and b2, which may be the pair's bodies in
        // the other order, so the pair's own matrices would not do here.
        std::vector<std::pair<Dir3, Dir3>> out;
        for (int i = 0; i < cpi->m_point_pair_count; ++i)
            out.emplace_back(Place(cpi->m_list_b1_r_loc[i], rbc->b1->m_mat),
                             Place(cpi->m_list_b2_r_loc[i], rbc->b2->m_mat));
        return out;
    }
};

TEST_F(CollisionPair, BoxFlatOnABoxGivesItsFourCornersOnBothSkins)
{
    PhysKitBox top(Dir3(1, 1, 1));
    PhysKitBox ground(Dir3(3, 3, 1));
    // The top box spans x from -0.5 to 1.5 and y from -0.75 to 1.25, well inside the ground's 3 by
    // 3 half sides, so the shared area is the top box's whole face.
    shapes(&top, At(Dir3(0.5f, 0.25f, 0)), &ground, At(Dir3(0, 0, -2)));
    touch(Dir3(0.5f, 0.25f, -1), Dir3(0.5f, 0.25f, -1), math::UnitDirZ());
    contact_point_info* cpi = run();
    ASSERT_NE(cpi, nullptr);
    ASSERT_EQ(cpi->m_point_pair_count, 4);
    EXPECT_EQ(cpi->m_translation_lambda, 1.0f);
    EXPECT_TRUE(Near(cpi->m_normal, Dir3(0, 0, -1), 1e-6f)); // from the constraint's b1 toward its b2
    rigid_body_constraint_contact* rbc = contact();
    ASSERT_EQ(rbc->m_list_contact_point_info_buffer_1.m_first, cpi);
    EXPECT_EQ(cpi->m_next_link, nullptr);
    std::vector<Dir3> corners;
    for (const auto& [b1, b2] : world_pairs(cpi, rbc))
    {
        // Both faces lie at z = -1. The skins move b1's point down to -1.34 and b2's up to -0.66,
        // so the two pass each other by 0.68.
        EXPECT_NEAR(b1.v.z, -1.34f, 1e-5f);
        EXPECT_NEAR(b2.v.z, -0.66f, 1e-5f);
        EXPECT_NEAR(b1.v.x, b2.v.x, 1e-5f);
        EXPECT_NEAR(b1.v.y, b2.v.y, 1e-5f);
        EXPECT_NEAR(std::fabs(b1.v.x - 0.5f), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(b1.v.y - 0.25f), 1.0f, 1e-5f);
        corners.push_back(b1);
    }
    // The checks above would also pass with one corner given four times; this makes sure the four
    // differ.
    for (size_t i = 0; i < corners.size(); ++i)
        for (size_t j = i + 1; j < corners.size(); ++j)
            EXPECT_FALSE(Near(corners[i], corners[j], 0.1f)) << i << " " << j;
    // There was no earlier step to take pulses from, so each row's cache has to start fresh.
    for (int i = 0; i < 4; ++i)
        for (const pulse_sum_cache& c : cpi->m_list_pulse_sum_cache_info[i].m_ps_cache_list)
            EXPECT_EQ(c.m_visit_key, PULSE_SUM_CACHE_FRESH);
}

// A pose whose local z is tilted from the world's by the slope g (rising along g) and whose x is the
// world's x0 made square to it; its top face (local z = 1) passes through the world origin.
Mat43 TiltedUnder(const Dir3& g, const Dir3& x0)
{
    // The plane through the origin with this normal is z = g.x * x + g.y * y, so the face climbs
    // in the direction of g.
    const Dir3 z = Unit(Dir3(-g.v.x, -g.v.y, 1.0f));
    // Takes out the part of x0 along z before scaling. An x0 parallel to z would leave nothing to
    // scale.
    const Dir3 x = Unit(x0 - z * math::Dot(x0, z));
    // The origin lies one unit below the face along z, which fits only boxes whose half height is
    // 1.
    return Pose(x, math::Cross(z, x), z, Dir3(0, 0, 0) - z);
}

TEST_F(CollisionPair, OctagonOfTwoTurnedBoxesIsCutToFiveOnTheSkin)
{
    PhysKitBox top(Dir3(1, 1, 1));
    PhysKitBox lower(Dir3(1, 1, 1));
    // No slope, but x points along the diagonal: the lower box is turned by 45 degrees with its
    // top face at z = 0, so the two squares overlap in an octagon of eight corners.
    shapes(&top, At(Dir3(0, 0, 1)), &lower, TiltedUnder(math::Dir3_Zero(), Unit(Dir3(1, 1, 0))));
    touch(Dir3(0, 0, 0), Dir3(0, 0, 0), math::UnitDirZ());
    contact_point_info* cpi = run();
    ASSERT_NE(cpi, nullptr);
    ASSERT_EQ(cpi->m_point_pair_count, 5);
    const float t = std::sqrt(2.0f) - 1.0f;
    for (const auto& [b1, b2] : world_pairs(cpi, contact()))
    {
        EXPECT_NEAR(b1.v.z, -0.34f, 1e-5f);
        EXPECT_NEAR(b2.v.z, 0.34f, 1e-5f);
        // A corner of the octagon: one coordinate +-1, the other +-(sqrt 2 - 1).
        const float ax = std::fabs(b1.v.x);
        const float ay = std::fabs(b1.v.y);
        EXPECT_NEAR(ax > ay ? ax : ay, 1.0f, 1e-5f);
        EXPECT_NEAR(ax > ay ? ay : ax, t, 1e-5f);
    }
}

TEST_F(CollisionPair, ReductionNeverDropsTheDeepestCorner)
{
    // A hexagonal plate with a seventh corner pushed just out of one edge: the corner of least area,
    // the first to go, unless the ground under it is tilted up to make it the deepest.
    std::vector<Dir3> plate_points;
    for (int k = 0; k < 6; ++k)
        plate_points.emplace_back(2.0f * std::cos(1.04719755f * float(k)),
                                  2.0f * std::sin(1.04719755f * float(k)), 0.0f);
    // The hexagon's edge lies 2 * cos(30 deg) = 1.732 from the centre, so a point at 1.8 in the
    // same direction sticks out by only 0.068 and spans very little area.
    const Dir3 extra(1.8f * std::cos(0.523598776f), 1.8f * std::sin(0.523598776f), 0.0f);
    plate_points.push_back(extra);
    PhysKitHull plate(plate_points.data(), static_cast<int>(plate_points.size()));
    PhysKitBox ground(Dir3(5, 5, 1));
    // With a slope of 0.03 toward the extra corner the ground stands 1.8 * 0.03 = 0.054 above the
    // plate there, against 1.732 * 0.03 = 0.052 at the two hexagon corners beside it. That small
    // lead makes it the deepest.
    shapes(&plate, m_identity, &ground, TiltedUnder(Unit(extra) * 0.03f, math::UnitDirX()));
    touch(Dir3(0, 0, 0), Dir3(0, 0, 0), math::UnitDirZ());
    contact_point_info* cpi = run();
    ASSERT_NE(cpi, nullptr);
    ASSERT_EQ(cpi->m_point_pair_count, 5);
    bool kept = false;
    for (const auto& [b1, b2] : world_pairs(cpi, contact()))
        kept = kept || Near(b1, Dir3(extra.v.x, extra.v.y, -0.34f), 1e-4f);
    EXPECT_TRUE(kept);
}

TEST_F(CollisionPair, FeaturesThatMeetInAPointGiveOnePairAnEdgeOnAFaceTwo)
{
    PhysKitCapsule rod(3.0f, 0.5f);
    PhysKitCapsule cross_rod(3.0f, 0.5f);
    PhysKitSphere ball(1.0f);
    PhysKitBox slab(Dir3(5, 5, 1));
    struct Case
    {
        const char* name;
        phys_gjk_geom* g1;
        Mat43 pose1;
        phys_gjk_geom* g2;
        Mat43 pose2;
        Dir3 p1, p2; // world, touching at the skins' zero gap
        int pairs;
    };
    const Case cases[] = {
        {"edge on edge", &rod, AlongX(Dir3(0, 0, 0.5f)), &cross_rod, AlongY(Dir3(0, 0, -0.5f)), Dir3(0, 0, 0),
         Dir3(0, 0, 0), 1},
        {"vertex on face", &ball, At(Dir3(1, 2, 1)), &slab, At(Dir3(0, 0, -1)), Dir3(1, 2, 0), Dir3(1, 2, 0),
         1},
        {"edge on face", &rod, AlongX(Dir3(1, 2, 0.5f)), &slab, At(Dir3(0, 0, -1)), Dir3(1, 2, 0),
         Dir3(1, 2, 0), 2},
    };
    for (const Case& c : cases)
    {
        // A new world for the case, so that no contact of the case before can be found as a
        // previous one.
        SetUp();
        shapes(c.g1, c.pose1, c.g2, c.pose2);
        touch(c.p1, c.p2, math::UnitDirZ());
        contact_point_info* cpi = run();
        ASSERT_NE(cpi, nullptr) << c.name;
        ASSERT_EQ(cpi->m_point_pair_count, c.pairs) << c.name;
        const auto pairs = world_pairs(cpi, contact());
        if (c.pairs == 1)
        {
            // The witness points moved out by the skins.
            EXPECT_TRUE(Near(pairs[0].first, c.p1 - Dir3(0, 0, 0.34f), 1e-5f)) << c.name;
            EXPECT_TRUE(Near(pairs[0].second, c.p2 + Dir3(0, 0, 0.34f), 1e-5f)) << c.name;
        }
        else
        {
            // The rod's two ends, on both skins.
            for (int i = 0; i < 2; ++i)
            {
                // The rod is centred at x = 1 with a half length of 3, so its ends are at x = -2
                // and x = 4.
                EXPECT_NEAR(std::fabs(pairs[i].first.v.x - 1.0f), 3.0f, 1e-5f) << c.name;
                EXPECT_NEAR(pairs[i].first.v.y, 2.0f, 1e-5f) << c.name;
                EXPECT_NEAR(pairs[i].first.v.z, -0.34f, 1e-5f) << c.name;
                EXPECT_NEAR(pairs[i].second.v.z, 0.34f, 1e-5f) << c.name;
            }
            // Each end alone is 3 from the centre, which the same end given twice would satisfy
            // too; only -2 and 4 together add up to 2.
            EXPECT_NEAR(pairs[0].first.v.x + pairs[1].first.v.x, 2.0f, 1e-5f) << c.name;
        }
    }
}

TEST_F(CollisionPair, TranslationLambdaIsTheFractionOfTheApproachBeforeTheSkinsMeet)
{
    PhysKitSphere a(1.0f);
    PhysKitSphere b(1.0f);
    struct Case
    {
        float along_n;
        float lambda;
    };
    // A skin gap of 0.5; only approaches faster than 0.17 count.
    const Case cases[] = {{-1.0f, 0.5f}, {-0.1f, 1.0f}, {-0.4f, 1.0f}, {-5.0f, 0.1f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SetUp();
        // The lower point of a is at 2.18 - 1 = 1.18 and the top of b at 0. Less the two skins of
        // 0.34, that leaves the gap of 0.5.
        shapes(&a, At(Dir3(0, 0, 2.18f)), &b, At(Dir3(0, 0, -1)));
        touch(Dir3(0, 0, 1.18f), Dir3(0, 0, 0), math::UnitDirZ());
        // The 0.3 lies across the normal and must not change the fraction; only the part along the
        // normal closes the gap.
        m_gjk.m_cg1_relative_translation_loc = Dir3(0.3f, 0, c.along_n);
        m_gjk.m_continuous_collision_lambda = 0.25f; // scales the lift, never the fraction
        contact_point_info* cpi = run();
        ASSERT_NE(cpi, nullptr);
        // The fraction is gap over approach, held at 1: 0.5 / 1 = 0.5 and 0.5 / 5 = 0.1, while 0.5
        // / 0.4 = 1.25 becomes 1. An approach of 0.1 is too slow to count, and a separating pair
        // keeps the whole step.
        EXPECT_NEAR(cpi->m_translation_lambda, c.lambda, 1e-5f) << c.along_n;
    }
}

TEST_F(CollisionPair, PairReportedTheOtherWayIsStoredForTheConstraintsBodies)
{
    PhysKitSphere a(1.0f);
    PhysKitSphere b(1.0f);
    shapes(&a, At(Dir3(0, 0, 0)), &b, At(Dir3(0, 0, -2.5f)));
    // Has to come before the run: it fixes A as b1, and the run must then fit the swapped pair to
    // it.
    rigid_body_constraint_contact* rbc = contact(); // made as (A, B)
    ASSERT_NE(rbc, nullptr);
    // The broad phase now reports (B, A): B is shape 1, the normal from A toward B.
    m_pcp.m_bpi1 = &m_bpi[1];
    m_pcp.m_bpi2 = &m_bpi[0];
    touch(Dir3(0, 0, -1.5f), Dir3(0, 0, -1), Dir3(0, 0, -1));
    contact_point_info* cpi = run();
    ASSERT_NE(cpi, nullptr);
    EXPECT_EQ(rbc->b1, m_rb[0]);
    EXPECT_EQ(rbc->m_list_contact_point_info_buffer_1.m_first, cpi);
    EXPECT_TRUE(Near(cpi->m_normal, Dir3(0, 0, -1), 1e-6f));
    // B's witness point at z = -1.5 moves up to -1.16 in the world, which is 1.34 above B's centre
    // at -2.5.
    EXPECT_TRUE(Near(cpi->m_list_b1_r_loc[0], Dir3(0, 0, -1.34f), 1e-5f)); // A's own frame
    EXPECT_TRUE(Near(cpi->m_list_b2_r_loc[0], Dir3(0, 0, 1.34f), 1e-5f));  // B's
    // The entity follows the pair's second entry, which is A's here, and not the constraint's b2.
    EXPECT_EQ(cpi->m_rb2_entity, &m_bpi[0]);
}

TEST_F(CollisionPair, NextStepTakesEachPointsCacheFromTheNearestPreviousPoint)
{
    PhysKitBox top(Dir3(1, 1, 1));
    PhysKitBox ground(Dir3(3, 3, 1));
    shapes(&top, m_identity, &ground, At(Dir3(0, 0, -2)));
    touch(Dir3(0, 0, -1), Dir3(0, 0, -1), math::UnitDirZ());
    contact_point_info* first = run();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->m_point_pair_count, 4);
    // Each row gets a sum of its own, so a mix-up of points or rows would show: point 2, row 1
    // holds -21. The key 7 tells a copied cache from a fresh one.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            first->m_list_pulse_sum_cache_info[i].m_ps_cache_list[k] = pulse_sum_cache{7, -float(10 * i + k)};
    rigid_body_constraint_contact* rbc = contact();
    rbc->epilog_vel_constraint(1.0f / 60.0f); // this step's points become the previous ones

    contact_point_info* second = run();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->m_point_pair_count, 4);
    for (int i = 0; i < 4; ++i)
    {
        // The corners need not come out in the same order in both steps, so the partner is looked
        // up by position and not by index.
        int same_place = -1;
        for (int j = 0; j < 4; ++j)
            if (Near(first->m_list_b1_r_loc[j], second->m_list_b1_r_loc[i], 1e-6f))
                same_place = j;
        ASSERT_GE(same_place, 0) << i;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(second->m_list_pulse_sum_cache_info[i].m_ps_cache_list[k].m_visit_key, 7);
            EXPECT_EQ(second->m_list_pulse_sum_cache_info[i].m_ps_cache_list[k].m_pulse_sum,
                      -float(10 * same_place + k));
        }
    }
}

TEST_F(CollisionPair, FarPreviousPointStillMatchesBelowTheSearchStart)
{
    // One previous point moved off by the offset on both bodies: 2 * offset^2 scores below 10,000,000
    // for 1,000 and above it for 3,000.
    PhysKitSphere a(1.0f);
    PhysKitSphere b(1.0f);
    for (const auto& [offset, matched] :
         {std::pair{0.0f, true}, std::pair{1000.0f, true}, std::pair{3000.0f, false}})
    {
        SetUp();
        shapes(&a, At(Dir3(0, 0, 2)), &b, At(Dir3(0, 0, 0)));
        touch(Dir3(0, 0, 1), Dir3(0, 0, 1), math::UnitDirZ());
        contact_point_info* old = run();
        ASSERT_NE(old, nullptr);
        // Both local points are moved, and the score adds the two squared distances: 2,000,000 for
        // an offset of 1,000 and 18,000,000 for 3,000, which is past the search's starting score.
        old->m_list_b1_r_loc[0] += Dir3(offset, 0, 0);
        old->m_list_b2_r_loc[0] += Dir3(offset, 0, 0);
        old->m_list_pulse_sum_cache_info[0].m_ps_cache_list[0] = pulse_sum_cache{3, -2.5f};
        rigid_body_constraint_contact* rbc = contact();
        // Makes the moved point a previous one; without it the next run would have nothing to
        // match against.
        rbc->epilog_vel_constraint(1.0f / 60.0f);
        contact_point_info* cpi = run();
        ASSERT_NE(cpi, nullptr);
        const pulse_sum_cache& c = cpi->m_list_pulse_sum_cache_info[0].m_ps_cache_list[0];
        EXPECT_EQ(c.m_visit_key, matched ? 3 : PULSE_SUM_CACHE_FRESH) << offset;
    }
}

TEST_F(CollisionPair, FeatureTooLargeForTheScratchFallsBackToOnePair)
{
    // A flat hull of 3,000 points on its face: its points alone pass the scratch; 950 fit, but not with
    // their pointer arrays.
    for (int count : {3000, 950})
    {
        SetUp();
        // Rows of 60 points, 0.1 apart: 3,000 points fill 50 rows, and 950 fill 15 and leave 50
        // points in the next.
        std::vector<Dir3> grid;
        for (int i = 0; i < count; ++i)
            grid.emplace_back(-3.0f + 0.1f * float(i % 60), -3.0f + 0.1f * float(i / 60), 0.0f);
        PhysKitHull plate(grid.data(), count);
        PhysKitBox ground(Dir3(5, 5, 1));
        shapes(&plate, m_identity, &ground, At(Dir3(0, 0, -1)));
        touch(Dir3(0, 0, 0), Dir3(0, 0, 0), math::UnitDirZ());
        contact_point_info* cpi = run();
        ASSERT_NE(cpi, nullptr) << count;
        // Running out of scratch costs the extra points but not the contact: the witness points
        // still give one pair, moved out by the skin.
        EXPECT_EQ(cpi->m_point_pair_count, 1) << count;
        EXPECT_TRUE(Near(cpi->m_list_b1_r_loc[0], Dir3(0, 0, -0.34f), 1e-6f)) << count;
        const phys_memory_heap& heap = m_process->m_allocater;
        // After a failed allocation the heap must keep its full extent and a cursor within it,
        // since the next run uses the same scratch.
        EXPECT_EQ(heap.m_buffer_end, m_process->m_allocater_memory + PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE);
        EXPECT_LE(heap.m_buffer_cur, heap.m_buffer_end);
    }
}

int g_hook_calls = 0;
void PriorityFiveHook(contact_point_info* cpi, phys_collision_pair* pcp)
{
    ++g_hook_calls;
    EXPECT_EQ(cpi->m_point_pair_count, 1); // the point pairs are filled before the hook runs
    cpi->m_fric_coef = 0.8f;
    cpi->m_bounce_coef = 0.3f;
    cpi->m_max_restitution_vel = 3400.0f;
    cpi->m_flags = 0x28 | 5;
    // Differs from the second entry that is stored without a hook, so the test can tell that the
    // hook's value stays.
    cpi->m_rb2_entity = pcp;
}

TEST_F(CollisionPair, ContactParametersComeFromTheHookOrDefault)
{
    PhysKitSphere a(1.0f);
    PhysKitSphere b(1.0f);
    for (bool hooked : {false, true})
    {
        SetUp();
        g_hook_calls = 0;
        // Set after SetUp, so that starting the new world cannot undo it.
        phys_sys::set_cpi_params_callback(hooked ? PriorityFiveHook : nullptr);
        shapes(&a, At(Dir3(0, 0, 2)), &b, At(Dir3(0, 0, 0)));
        touch(Dir3(0, 0, 1), Dir3(0, 0, 1), math::UnitDirZ());
        contact_point_info* cpi = run();
        ASSERT_NE(cpi, nullptr);
        EXPECT_EQ(g_hook_calls, hooked ? 1 : 0);
        EXPECT_EQ(cpi->m_fric_coef, hooked ? 0.8f : 0.0f);
        EXPECT_EQ(cpi->m_bounce_coef, hooked ? 0.3f : 0.0f);
        EXPECT_EQ(cpi->m_max_restitution_vel, hooked ? 3400.0f : 0.0f);
        // 0x28 | 5 is 0x2D. Of these bits only the 5 shows up as the constraint's solver priority
        // below.
        EXPECT_EQ(cpi->m_flags, hooked ? 0x2D : 0);
        EXPECT_EQ(cpi->m_rb2_entity, hooked ? static_cast<void*>(&m_pcp) : static_cast<void*>(&m_bpi[1]));
        EXPECT_EQ(contact()->m_solver_priority, hooked ? 5u : 0u);
    }
    // The loop ends with the hook installed, and the hook is global, so it is taken out by hand.
    phys_sys::set_cpi_params_callback(nullptr);
}

TEST_F(CollisionPair, FullContactBufferOrPoolGivesThePairNoContact)
{
    PhysKitSphere a(1.0f);
    PhysKitSphere b(1.0f);
    shapes(&a, At(Dir3(0, 0, 2)), &b, At(Dir3(0, 0, 0)));
    touch(Dir3(0, 0, 1), Dir3(0, 0, 1), math::UnitDirZ());
    phys_memory_heap* buffer = contact_point_info::get_cpi_allocater();
    char* const end = buffer->m_buffer_end;
    // With the end moved to the cursor no bytes are left, so the first request for a contact
    // fails.
    buffer->m_buffer_end = buffer->m_buffer_cur;
    EXPECT_EQ(run(), nullptr);
    // The failed pair must not leave an empty constraint behind either.
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 0);
    // The buffer is shared state that outlives this pair, so its real end is put back before the
    // world goes.
    buffer->m_buffer_end = end;
}

// The work list, observed through the profiling hooks and the contact-parameter hook.
std::vector<std::pair<bool, phys_proftimer_e>> g_timer_events;
// Only the work list's own two timers; GJK may time its inner steps between them.
bool ListTimer(phys_proftimer_e t)
{
    // Without this filter the exact event list expected below would depend on how GJK times its
    // inner steps.
    return t == phys_proftimer_gjk || t == phys_proftimer_contact_manifold;
}
void TimerStart(phys_proftimer_e t)
{
    if (ListTimer(t))
        g_timer_events.emplace_back(true, t);
}
void TimerStop(phys_proftimer_e t)
{
    if (ListTimer(t))
        g_timer_events.emplace_back(false, t);
}
int g_processed = 0;
void CountingHook(contact_point_info* cpi, phys_collision_pair* pcp)
{
    // Apart from counting, it fills the contact with what a run without a hook gives: zeros, and
    // the pair's second entry.
    ++g_processed;
    cpi->m_fric_coef = 0.0f;
    cpi->m_bounce_coef = 0.0f;
    cpi->m_max_restitution_vel = 0.0f;
    cpi->m_flags = 0;
    cpi->m_rb2_entity = pcp->m_bpi2;
}

class NarrowPhaseList : public CollisionPair
{
  protected:
    PhysKitBox m_box1{Dir3(1, 1, 1)};
    PhysKitBox m_box2{Dir3(1, 1, 1)};
    phys_collision_multithreaded::list_phys_collide_data m_list;

    void SetUp() override
    {
        // The base goes first because it builds a new world; the hooks are installed afterwards so
        // that they hold for it.
        CollisionPair::SetUp();
        g_timer_events.clear();
        g_processed = 0;
        phys_proftimer_callbacks hooks{};
        hooks.proftimer_start = TimerStart;
        hooks.proftimer_stop = TimerStop;
        phys_sys::set_phys_proftimer_callbacks(hooks);
        phys_sys::set_cpi_params_callback(CountingHook);
        // GJK itself runs in these tests, so the bodies are marked as not having moved and only
        // their poses decide the result.
        m_rb[0]->m_moved_vec = math::Dir3_Zero();
        m_rb[1]->m_moved_vec = math::Dir3_Zero();
    }

    void collide()
    {
        phys_collision_multithreaded::process_list_do_gjk_collide_and_contact_manifold(&m_list);
    }
};

TEST_F(NarrowPhaseList, EmptyListDoesNothing)
{
    collide();
    EXPECT_TRUE(g_timer_events.empty());
    EXPECT_EQ(g_processed, 0);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 0);
}

TEST_F(NarrowPhaseList, SeparatedPairRunsBothTimersWithoutReachingTheManifold)
{
    // The centres are 10 apart and the half sides 1 each, which leaves a gap of 8, far more than
    // the skins' 0.68.
    shapes(&m_box1, At(Dir3(0, 0, 10)), &m_box2, At(Dir3(0, 0, 0)));
    m_pcp.m_gjk_ci = nullptr;
    m_list.m_pcd_list.append(&m_pcp);
    collide();
    // The timers run one after the other and never nest. The manifold timer starts although no
    // pair got that far, whereas an empty list starts neither.
    const std::vector<std::pair<bool, phys_proftimer_e>> expected = {
        {true, phys_proftimer_gjk},
        {false, phys_proftimer_gjk},
        {true, phys_proftimer_contact_manifold},
        {false, phys_proftimer_contact_manifold}};
    EXPECT_EQ(g_timer_events, expected);
    EXPECT_EQ(g_processed, 0);
    EXPECT_EQ(phys_sys::get_rbc_contact_alloc_count(), 0);
}

TEST_F(NarrowPhaseList, TouchingPairWithoutACacheIsStillCollided)
{
    // The faces are 0.5 apart, so the boxes do not overlap, but the gap is less than the two
    // skins' 0.68 and the pair counts as touching.
    shapes(&m_box1, At(Dir3(0, 0, 2.5f)), &m_box2, At(Dir3(0, 0, 0)));
    m_pcp.m_gjk_ci = nullptr;
    m_list.m_pcd_list.append(&m_pcp);
    collide();
    EXPECT_EQ(g_processed, 1);
    rigid_body_constraint_contact* rbc = contact();
    ASSERT_NE(rbc->m_list_contact_point_info_buffer_1.m_first, nullptr);
    // Equal boxes set face to face share all four corners, and the null cache record does not
    // reduce them.
    EXPECT_EQ(rbc->m_list_contact_point_info_buffer_1.m_first->m_point_pair_count, 4);
}
} // namespace
