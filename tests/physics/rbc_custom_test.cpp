// The vehicle's orientation keeper and path follower: the rows one sub-step gets from them (torque
// resistance, tilt-scaled and one-sided uprighting, the horizontal springs that scale with mass, the
// heading and the 60 degree tilt stop), what they leave out, and a body led after a moving carrier.
#include "physics/phys_solver.h"
#include "physics/physics_system.h"
#include "physics/rbc_custom_orientation.h"
#include "physics/rbc_custom_path.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"
#include "tests/physics/joint_sub_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using math::Dir3;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDeg = 3.14159265358979f / 180.0f;

// Close to want, relative to its size.
void ExpectClose(float got, float want)
{
    EXPECT_NEAR(got, want, 1e-4f * std::fabs(want) + 1e-6f);
}

// The axes of a body turned by deg about one world axis ('x', 'y' or 'z'), then by the turn `then`.
math::Mat43 Turned(char axis, float deg, const math::Mat43& then = PHYS_IDENTITY_MATRIX)
{
    const float c = static_cast<float>(std::cos(deg * kDeg));
    const float s = static_cast<float>(std::sin(deg * kDeg));
    math::Mat43 m = PHYS_IDENTITY_MATRIX;
    if (axis == 'x')
    {
        m.y = Dir3(0.0f, c, s);
        m.z = Dir3(0.0f, -s, c);
    }
    else if (axis == 'y')
    {
        m.x = Dir3(c, 0.0f, -s);
        m.z = Dir3(s, 0.0f, c);
    }
    else
    {
        m.x = Dir3(c, s, 0.0f);
        m.y = Dir3(-s, c, 0.0f);
    }
    m.x = m.x * then;
    m.y = m.y * then;
    m.z = m.z * then;
    return m;
}

void SetAxes(rigid_body* rb, const math::Mat43& axes)
{
    rb->m_mat.x = axes.x;
    rb->m_mat.y = axes.y;
    rb->m_mat.z = axes.z;
}

template <typename Row> std::vector<Row*> RowsOf(const phys_link_list<Row>& list)
{
    std::vector<Row*> rows;
    for (Row* r = list.m_first; r; r = r->m_next_link)
        rows.push_back(r);
    return rows;
}

bool Same(const Dir3& a, const Dir3& b)
{
    return std::fabs(a.v.x - b.v.x) + std::fabs(a.v.y - b.v.y) + std::fabs(a.v.z - b.v.z) < 1e-6f;
}

// ---------------------------------------------------------------------------------------------------------
// The orientation keeper against the environment (whose z is the world's up), as the vehicle sets it.

class OrientationRows : public JointSubStep
{
  protected:
    void SetUp() override
    {
        PhysTestWorldCounts counts;
        counts.custom_orientations = 1;
        PhysTestWorld w(counts);
        rigid_body_constraint_custom_orientation* made =
            phys_sys::create_rbc_custom_orientation(&moving_, &fixed_, 0);
        ASSERT_NE(made, nullptr);
        fresh_ = *made;
        Reset();
    }
    void Reset()
    {
        keeper_ = fresh_;
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
    }
    std::vector<pulse_sum_angular*> Build(const math::Mat43& axes)
    {
        SetAxes(&moving_, axes);
        StartSubStep();
        keeper_.setup_constraint(&psys_, kStep);
        return RowsOf(psys_.m_list_pulse_sum_angular);
    }

    rigid_body_constraint_custom_orientation fresh_;
    rigid_body_constraint_custom_orientation keeper_;
};

TEST_F(OrientationRows, AFreshKeeperOnlyResistsTurningAboutItsXAndYAxes)
{
    const math::Mat43 axes = Turned('z', 30.0f, Turned('y', 20.0f));
    const std::vector<pulse_sum_angular*> rows = Build(axes);
    ASSERT_EQ(rows.size(), 2u);
    const Dir3 want_axes[2] = {axes.y, axes.x};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const pulse_sum_angular& r = *rows[i];
        EXPECT_TRUE(Same(r.m_ud, want_axes[i]));
        EXPECT_EQ(r.m_pulse_sum_cache, &keeper_.m_ps_cache_list[i]);
        EXPECT_EQ(r.m_pulse_sum_min, -1e7f);
        EXPECT_EQ(r.m_pulse_sum_max, 1e7f);
        EXPECT_EQ(r.m_right_side, 0.0f);
        EXPECT_EQ(r.m_big_dirt, 0.0f);
        ExpectClose(r.m_cfm, 0.06f); // a damper of 1000 per unit of angular speed over the sub-step
        ExpectClose(r.m_denom, 1.0f + 0.06f);
    }
}

TEST_F(OrientationRows, SwitchedOffPartsBuildNoRows)
{
    struct Case
    {
        const char* name;
        float resistance, strength;
        bool active;
        int rows;
    } cases[] = {
        {"no resistance, inactive", 0.0f, 100.0f, false, 0}, {"negative resistance", -5.0f, 100.0f, false, 0},
        {"inactive, any strength", 100.0f, 1e6f, false, 2},  {"active, no strength", 0.0f, 0.0f, true, 0},
        {"active, uprighting only", 0.0f, 100.0f, true, 2},  {"active, both", 100.0f, 100.0f, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        keeper_.m_torque_resistance = c.resistance;
        keeper_.m_upright_strength = c.strength;
        keeper_.m_active = c.active;
        EXPECT_EQ(static_cast<int>(Build(Turned('x', 40.0f)).size()), c.rows);
    }
}

struct UprightCase
{
    const char* name;
    math::Mat43 axes;
    bool no_correction;
    // Bounds as multiples of strength x dt.
    float y_min, y_max; // the row about the body's y axis
    float x_min, x_max; // the row about its x axis
};

const float kHalf = 0.5f;                // sin 30
const float kSin40 = 0.642787609686539f; // sin 40
const UprightCase kUprightCases[] = {
    {"level", PHYS_IDENTITY_MATRIX, false, 0, 0, 0, 0},
    {"level, turned about z", Turned('z', 70.0f), true, 0, 0, 0, 0},
    {"upside down", Turned('x', 150.0f), false, -30, 30, -100, 100},
    {"upside down without correction", Turned('x', 150.0f), true, 0, 30, -50, 0},
    {"nose up 30", Turned('y', -30.0f), false, -30 * kHalf, 30 * kHalf, 0, 0},
    {"nose down 30 without correction", Turned('y', 30.0f), true, -30 * kHalf, 0, 0, 0},
    {"nose up 30 without correction", Turned('y', -30.0f), true, 0, 30 * kHalf, 0, 0},
    {"left side up 40 without correction", Turned('x', 40.0f), true, 0, 0, -50 * kSin40, 0},
    {"left side down 40 without correction", Turned('x', -40.0f), true, 0, 0, 0, 50 * kSin40},
    {"left side up 40", Turned('x', 40.0f), false, 0, 0, -100 * kSin40, 100 * kSin40},
};

TEST_F(OrientationRows, UprightingIsBoundedByStrengthTimesTiltAndOneSidedWithoutCorrection)
{
    const float strength = 20.0f;
    for (const UprightCase& c : kUprightCases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        keeper_.m_torque_resistance = 0.0f;
        keeper_.m_upright_strength = strength;
        keeper_.m_active = true;
        keeper_.m_no_orientation_correction = c.no_correction;
        const std::vector<pulse_sum_angular*> rows = Build(c.axes);
        ASSERT_EQ(rows.size(), 2u);
        const pulse_sum_angular& about_y = *rows[0];
        const pulse_sum_angular& about_x = *rows[1];
        EXPECT_TRUE(Same(about_y.m_ud, c.axes.y));
        EXPECT_TRUE(Same(about_x.m_ud, c.axes.x));
        EXPECT_EQ(about_y.m_pulse_sum_cache, &keeper_.m_ps_cache_list[2]);
        EXPECT_EQ(about_x.m_pulse_sum_cache, &keeper_.m_ps_cache_list[3]);
        const float unit = strength * kStep;
        ExpectClose(about_y.m_pulse_sum_min, c.y_min * unit);
        ExpectClose(about_y.m_pulse_sum_max, c.y_max * unit);
        ExpectClose(about_x.m_pulse_sum_min, c.x_min * unit);
        ExpectClose(about_x.m_pulse_sum_max, c.x_max * unit);
        for (const pulse_sum_angular* r : rows)
        {
            EXPECT_EQ(r->m_cfm, 0.0f);
            EXPECT_EQ(r->m_big_dirt, 0.0f);
            if (c.no_correction)
                EXPECT_EQ(r->m_right_side, 0.0f);
            else
                ExpectClose(r->m_right_side, -r->get_pos() / kStep);
        }
    }
}

// Nose up 30: z leans 30 degrees off the up about the body's y axis, and the row asks for the angular
// speed that lands it in one sub-step; about x there is nothing to correct.
TEST_F(OrientationRows, CorrectionTurnsZOntoTheUpWithinOneSubStep)
{
    keeper_.m_active = true;
    keeper_.m_torque_resistance = 0.0f;
    const std::vector<pulse_sum_angular*> rows = Build(Turned('y', -30.0f));
    ASSERT_EQ(rows.size(), 2u);
    ExpectClose(rows[0]->get_pos(), -0.5f);
    ExpectClose(rows[0]->m_right_side, 0.5f * 60.0f);
    EXPECT_NEAR(rows[1]->m_right_side, 0.0f, 1e-5f);
}

// Room for one row only: the first resistance row is built, the rest left out, nothing written past the
// block (the address checker watches its end).
TEST_F(OrientationRows, RowsThatDoNotFitAreLeftOut)
{
    keeper_.m_active = true;
    SetAxes(&moving_, Turned('x', 150.0f));
    StartSubStep(static_cast<int>(sizeof(pulse_sum_angular)));
    keeper_.setup_constraint(&psys_, kStep);
    const std::vector<pulse_sum_angular*> rows = RowsOf(psys_.m_list_pulse_sum_angular);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_pulse_sum_cache, &keeper_.m_ps_cache_list[0]);
    EXPECT_EQ(psys_.m_solver_memory_allocater.m_buffer_cur, psys_.m_solver_memory_allocater.m_buffer_end);
}

// A box tilted 30 degrees nose down against the environment, uprighting on and no resistance: with
// correction it is righted within the frame's one sub-step; without, it is only kept from tipping
// further, and turns back up freely.
TEST(OrientationKeeper, RightsTheBodyOrOnlyStopsItTippingFurther)
{
    struct Case
    {
        const char* name;
        bool no_correction;
        float spin; // about the world's y: positive tips the nose further down
        int frames;
        float tilt_min, tilt_max; // degrees
    } cases[] = {
        {"corrected from rest", false, 0.0f, 1, 0.0f, 2.0f},
        {"uncorrected, tipping further", true, 2.0f, 30, 29.0f, 31.0f},
        {"uncorrected, turning back up", true, -0.5f, 30, 14.5f, 17.0f}, // 30 less half a radian
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorldCounts counts;
        counts.custom_orientations = 1;
        PhysTestWorld w(counts);
        rigid_body* body =
            w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
        ASSERT_NE(body, nullptr);
        SetAxes(body, Turned('y', 30.0f));
        body->m_a_vel = Dir3(0.0f, c.spin, 0.0f);
        rigid_body_constraint_custom_orientation* keeper =
            phys_sys::create_rbc_custom_orientation(body, phys_sys::get_environment_rigid_body(), 0);
        ASSERT_NE(keeper, nullptr);
        keeper->m_active = true;
        keeper->m_no_orientation_correction = c.no_correction;
        keeper->m_torque_resistance = 0.0f;
        for (int frame = 0; frame < c.frames; ++frame)
            w.advance(kStep);
        const float tilt =
            static_cast<float>(std::acos(body->m_mat.z.v.z > 1.0f ? 1.0f : body->m_mat.z.v.z)) / kDeg;
        EXPECT_GE(tilt, c.tilt_min);
        EXPECT_LE(tilt, c.tilt_max);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The path follower: the moving body led after a fixed carrier.

class PathRows : public JointSubStep
{
  protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&path_), 0, sizeof(path_));
        pulse_sum_cache_reset(path_.m_list_psc, 4);
        Reset();
    }
    void Reset()
    {
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        moving_.m_inv_inertia = Dir3(0.5f, 1.0f, 0.25f); // inertia 2 about x, 1 about y, 4 about z
        rbcint::set(&path_, &moving_, &fixed_);
        path_.b1_r_loc = Dir3(0.0f, 0.0f, 0.0f);
    }
    void Build()
    {
        StartSubStep();
        path_.setup_constraint(&psys_, kStep);
        normal_ = RowsOf(psys_.m_list_pulse_sum_normal);
        angular_ = RowsOf(psys_.m_list_pulse_sum_angular);
    }

    rigid_body_constraint_custom_path path_;
    std::vector<pulse_sum_normal*> normal_;
    std::vector<pulse_sum_angular*> angular_;
};

// The anchor 3 along x, 2 back along y and 7 up from a carrier turned about z: the rows pull along the
// world's x and y only, toward the carrier's origin, with springs that double with the mass.
TEST_F(PathRows, HorizontalSpringsPullTheAnchorOverTheCarrierAndScaleWithMass)
{
    struct Case
    {
        const char* name;
        float inv_mass;
        float cfm; // the spring's softness over the sub-step
    } cases[] = {
        {"mass 1", 1.0f, 4.675324675f},
        {"mass 2", 0.5f, 2.337662338f},
    };
    // The anchor's arm (0, -5, 0) turns the body about z under the world-x row: 25 x its inverse inertia
    // about z.
    const float turn[2] = {6.25f, 0.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        moving_.m_inv_mass = c.inv_mass;
        moving_.m_mat.w = math::Position3(11.0f, 3.0f, 7.0f);
        path_.b1_r_loc = Dir3(0.0f, -5.0f, 0.0f);
        SetAxes(&fixed_, Turned('z', 35.0f));
        fixed_.m_mat.w = math::Position3(8.0f, 0.0f, 0.0f);
        Build();
        ASSERT_EQ(normal_.size(), 2u);
        const Dir3 dirs[2] = {Dir3(1.0f, 0.0f, 0.0f), Dir3(0.0f, 1.0f, 0.0f)};
        const float pos[2] = {3.0f, -2.0f};
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            const pulse_sum_normal& r = *normal_[i];
            EXPECT_TRUE(Same(r.m_ud, dirs[i]));
            EXPECT_EQ(r.m_pulse_sum_cache, &path_.m_list_psc[i]);
            ExpectClose(r.get_pos(), pos[i]);
            ExpectClose(r.m_cfm, c.cfm);
            ExpectClose(r.m_denom, c.inv_mass + turn[i] + c.cfm);
            // The same error reduction at every mass: 0.0649 of the error per sub-step.
            ExpectClose(r.m_right_side, -3.896103896f * pos[i]);
            EXPECT_EQ(r.m_big_dirt, 0.0f);
            EXPECT_EQ(r.m_pulse_sum_min, -1e7f);
            EXPECT_EQ(r.m_pulse_sum_max, 1e7f);
        }
    }
}

// Yawed 30 from a carrier facing along x: the heading row turns the body back about the world's z with a
// spring scaled by the inertia about z (4); with x along the carrier's y there is no heading to keep.
TEST_F(PathRows, HeadingRowTurnsTheBodyAfterTheCarrier)
{
    SetAxes(&moving_, Turned('z', 30.0f));
    Build();
    ASSERT_EQ(angular_.size(), 1u); // upright: no tilt row
    const pulse_sum_angular& h = *angular_[0];
    EXPECT_EQ(h.m_pulse_sum_cache, &path_.m_list_psc[2]);
    EXPECT_TRUE(Same(h.m_ud, Dir3(0.0f, 0.0f, -1.0f)));
    ExpectClose(h.get_pos(), -0.5f);
    ExpectClose(h.m_cfm, 2.25f);
    ExpectClose(h.m_right_side, -15.0f * -0.5f);
    EXPECT_EQ(h.m_pulse_sum_min, -1e7f);
    EXPECT_EQ(h.m_pulse_sum_max, 1e7f);

    struct Case
    {
        const char* name;
        float yaw;
    } parallel[] = {{"x along the carrier's y", 90.0f}, {"x against it", -90.0f}};
    for (const Case& c : parallel)
    {
        SCOPED_TRACE(c.name);
        Reset();
        SetAxes(&moving_, Turned('z', c.yaw));
        Build();
        EXPECT_EQ(normal_.size(), 2u);
        EXPECT_TRUE(angular_.empty());
    }
}

struct TiltCase
{
    const char* name;
    float tilt; // degrees about the world's x
    bool row;
    float pos; // sin(tilt - 60)
};

const TiltCase kTiltCases[] = {
    {"upright", 0.0f, false, 0.0f},
    {"upside down", 180.0f, false, 0.0f},
    {"30, inside the limit", 30.0f, true, -0.5f},
    {"at the limit", 60.0f, true, 0.0f},
    {"90, past it", 90.0f, true, 0.5f},
    {"-90, past it the other way", -90.0f, true, 0.5f},
};

TEST_F(PathRows, TiltStopActsPastSixtyDegreesAndOnlyTowardTheUp)
{
    for (const TiltCase& c : kTiltCases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        SetAxes(&moving_, Turned('x', c.tilt));
        Build();
        ASSERT_EQ(angular_.size(), c.row ? 2u : 1u);
        if (!c.row)
            continue;
        const pulse_sum_angular& t = *angular_[1];
        EXPECT_EQ(t.m_pulse_sum_cache, &path_.m_list_psc[3]);
        EXPECT_NEAR(t.get_pos(), c.pos, 2e-6f);
        EXPECT_NEAR(std::fabs(t.m_ud.v.x), 1.0f, 1e-6f); // a unit axis: the world's x
        ExpectClose(t.m_cfm, 4.5f);                      // inertia 2 about x
        EXPECT_NEAR(t.m_right_side, -15.0f * c.pos, 5e-5f);
        EXPECT_EQ(t.m_pulse_sum_min, -1e7f);
        EXPECT_EQ(t.m_pulse_sum_max, 0.0f);
    }
}

// A led body without mass or with a locked axis gets none of the rows that would divide by it; what is
// built is finite.
TEST_F(PathRows, NoRowDividesByAMissingMassOrInertia)
{
    struct Case
    {
        const char* name;
        float inv_mass;
        Dir3 inv_inertia;
        int normal, angular;
    } cases[] = {
        {"no mass", 0.0f, Dir3(0.5f, 1.0f, 0.25f), 0, 2},
        {"locked about x", 1.0f, Dir3(0.0f, 1.0f, 0.25f), 2, 0},
        {"locked about z", 1.0f, Dir3(0.5f, 1.0f, 0.0f), 2, 0},
        {"neither", 0.0f, Dir3(0.0f, 0.0f, 0.0f), 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        moving_.m_mat.w = math::Position3(1.0f, 2.0f, 0.0f);
        SetAxes(&moving_, Turned('x', 70.0f, Turned('z', 20.0f)));
        moving_.m_inv_mass = c.inv_mass;
        moving_.m_inv_inertia = c.inv_inertia;
        StartSubStep();
        path_.setup_constraint(&psys_, kStep);
        normal_ = RowsOf(psys_.m_list_pulse_sum_normal);
        angular_ = RowsOf(psys_.m_list_pulse_sum_angular);
        EXPECT_EQ(static_cast<int>(normal_.size()), c.normal);
        EXPECT_EQ(static_cast<int>(angular_.size()), c.angular);
        for (const pulse_sum_normal* r : normal_)
            EXPECT_TRUE(std::isfinite(r->m_cfm) && std::isfinite(r->m_right_side));
        for (const pulse_sum_angular* r : angular_)
            EXPECT_TRUE(std::isfinite(r->m_cfm) && std::isfinite(r->m_right_side));
    }
}

TEST_F(PathRows, RowsThatDoNotFitAreLeftOut)
{
    SetAxes(&moving_, Turned('x', 70.0f, Turned('z', 20.0f)));
    StartSubStep(static_cast<int>(sizeof(pulse_sum_normal)));
    path_.setup_constraint(&psys_, kStep);
    const std::vector<pulse_sum_normal*> rows = RowsOf(psys_.m_list_pulse_sum_normal);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_pulse_sum_cache, &path_.m_list_psc[0]);
    EXPECT_TRUE(RowsOf(psys_.m_list_pulse_sum_angular).empty());
}

// ---------------------------------------------------------------------------------------------------------
// A body led after a carrier that its owner moves along x and turns about z, in a world without gravity.

float TiltDeg(const rigid_body* rb)
{
    const float z = rb->m_mat.z.v.z < -1.0f ? -1.0f : (rb->m_mat.z.v.z > 1.0f ? 1.0f : rb->m_mat.z.v.z);
    return static_cast<float>(std::acos(z)) / kDeg;
}

TEST(PathFollower, TrailsTheCarrierWithItsHeadingAndStopsTiltingAtSixtyDegrees)
{
    PhysTestWorldCounts counts;
    counts.custom_paths = 1;
    PhysTestWorld w(counts);
    math::Mat43 dictator = PHYS_IDENTITY_MATRIX;
    user_rigid_body* carrier = w.user_body(&dictator);
    ASSERT_NE(carrier, nullptr);
    rigid_body* led = w.box(2.0f, Dir3(2.0f, 1.0f, 0.5f), Dir3(0.0f, 0.0f, 3.0f), Dir3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(led, nullptr);
    rigid_body_constraint_custom_path* path = phys_sys::create_rbc_custom_path(led, carrier, 0);
    ASSERT_NE(path, nullptr);
    path->m_urb = carrier;
    path->m_path_mat = dictator;
    path->b1_r_loc = Dir3(0.0f, 0.0f, 0.0f);

    // The carrier drives along x and swings its heading slowly about z.
    float heading = 0.0f;
    for (int frame = 0; frame < 240; ++frame)
    {
        heading = 20.0f * static_cast<float>(std::sin(0.02 * frame));
        const math::Mat43 axes = Turned('z', heading);
        dictator.x = axes.x;
        dictator.y = axes.y;
        dictator.w.v.x += 0.05f;
        w.advance(kStep);
        if (frame >= 120)
        {
            const float dx = led->m_mat.w.v.x - dictator.w.v.x;
            const float dy = led->m_mat.w.v.y - dictator.w.v.y;
            EXPECT_LT(std::sqrt(dx * dx + dy * dy), 0.5f) << "frame " << frame;
            EXPECT_NEAR(led->m_mat.w.v.z, 3.0f, 1e-3f) << "frame " << frame; // height is free
            EXPECT_LT(std::fabs(math::Dot(led->m_mat.x, dictator.y)), 0.1f) << "frame " << frame;
        }
    }

    // A kick about the body's heading axis that would tip it over in a third of a second: the soft stop
    // catches it a little past 60 degrees and sends it back inside.
    led->m_a_vel = led->m_mat.x * 4.0f;
    float most = 0.0f;
    int peak_frame = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        dictator.w.v.x += 0.05f;
        w.advance(kStep);
        const float tilt = TiltDeg(led);
        if (tilt > most)
        {
            most = tilt;
            peak_frame = frame;
        }
        EXPECT_LT(std::fabs(math::Dot(led->m_mat.x, dictator.y)), 0.1f) << "frame " << frame;
    }
    EXPECT_GT(most, 60.0f);
    EXPECT_LT(most, 75.0f);
    EXPECT_LT(peak_frame, 30);
    EXPECT_LT(TiltDeg(led), 60.0f);
}
} // namespace
