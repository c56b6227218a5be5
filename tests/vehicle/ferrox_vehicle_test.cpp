// The wheeled vehicle on the real physics library: its pool, its set-up at the first step, its drive,
// brakes, steering, damage and treads, its pause, and its wheels' rays against the level's floor.
#include "tests/vehicle/veh_fixture.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/surface_types.h"
#include "database/xasset.h"
#include "game/g_entity.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_query.h"
#include "game_physics/phys_world.h"
#include "physics/physics_system.h"
#include "script/scr_stringlist.h"
#include "support/heap_count.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Seconds per physics step, also handed straight to the prolog and the steering by tests that call
// them without a whole step.
constexpr float kDt = 0.05f;

// Wheel rays that hit the floor at half their length for the wheels a test picks.
unsigned int g_hitWheels;
// The trace hook has no parameter for a vehicle, so a test passes it one through this pointer and
// picks the wheels through g_hitWheels, one bit per slot. Both must be set before the wheels are
// collided, since the hook dereferences the pointer.
const FerroxVehicle* g_traced;
// Stands in for the level trace. It finds out which wheel is asking by comparing the ray's start
// with the top of every picked wheel's segment, and reports a miss when none matches.
void HitPickedWheels(trace_t* results, const float* start, const float*, const float*, const float*, int, int,
                     const col_prim_t*, int)
{
    *results = trace_t{};
    // A zeroed result would read as a hit at the very start of the ray, so the miss has to be
    // written explicitly.
    results->fraction = 1.0f;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        const rigid_body_constraint_wheel* w = g_traced->get_slot_wheel(i);
        if (!w || !(g_hitWheels & (1u << i)))
            continue;
        math::Dir3 top;
        math::Dir3 bottom;
        w->get_wheel_collide_segment(g_traced->m_phys_user_data->body->m_mat, &top, &bottom);
        // The comparison is exact, which works as long as the caller computes its segment from the
        // same body matrix.
        if (top[0] == start[0] && top[1] == start[1] && top[2] == start[2])
        {
            results->fraction = 0.5f;
            const float up[3] = {0.0f, 0.0f, 1.0f};
            results->normal = hybrid_vector(up);
        }
    }
}
} // namespace

// Runs vehicles against a freshly reset physics library. Make takes a vehicle from the pool, sets
// it up and lists it in made_; TearDown gives back every reference before the physics is reset.
class FerroxVehicleTest : public VehicleTest
{
  protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        Phys_LevelLoaded(0);
        // A copy, so a test can change a parameter without altering the shared defaults for the
        // tests after it.
        params_ = g_default_params;
    }

    void TearDown() override
    {
        // The hook is global, so one left set would answer the traces of the next test.
        pm_traceHook = nullptr;
        for (FerroxVehicle* v : made_)
        {
            // Loops because one vehicle can hold several references. A slot listed twice is
            // harmless: the second visit finds the count already at zero.
            while (v->refcount > 0)
                FerroxVehicle::remove_vehicle(v);
        }
        made_.clear();
        Phys_ResetForTest();
        VehicleTest::TearDown();
    }

    // A vehicle of the model over the floor (whose top is at z 0), set up by its first step.
    FerroxVehicle* Make(const char* type, const char* model, float z = 40.0f, VehicleParameter* parameter = nullptr)
    {
        gentity_s* e = Vehicle(type, model, {0, 0, z});
        FerroxVehicle* v = FerroxVehicle::add_vehicle(e->s.number);
        // An ASSERT cannot be used here, because it returns void from a function that must return
        // a pointer.
        EXPECT_NE(v, nullptr);
        made_.push_back(v);
        v->init(e, parameter ? parameter : &params_);
        // After init the vehicle is still paused and has no physics object. This step builds the
        // body and the wheels, so Body and get_slot_wheel are usable from here on.
        Step();
        // Inputs stay as the tests set them.
        v->mVehicleController.m_cmd_valid = false;
        return v;
    }

    static void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            UpdateRigidBody(kDt);
    }

    // Needs a vehicle that has been set up and is not paused, since it dereferences the physics
    // data without a check.
    static rigid_body* Body(FerroxVehicle* v) { return v->m_phys_user_data->body; }

    // Marks the first wheels in slot order as touching the ground and lifts the rest. Empty slots
    // are not counted: on a four-wheeler, 2 puts slots 0 and 1 down and lifts 2 and 3, while 6
    // puts them all down.
    static void Ground(FerroxVehicle* v, int wheels)
    {
        int n = 0;
        for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
        {
            if (rigid_body_constraint_wheel* w = v->get_slot_wheel(i))
            {
                if (n++ < wheels)
                    w->m_wheel_flags |= RBC_WHEEL_GROUNDED;
                else
                    w->m_wheel_flags &= ~RBC_WHEEL_GROUNDED;
            }
        }
    }

    VehicleParameter params_{};
    std::vector<FerroxVehicle*> made_;
};

TEST_F(FerroxVehicleTest, AVehicleGivenNoParametersTakesTheDefaults)
{
    EXPECT_EQ(g_default_params.m_speed_max, 1100.0f);
    EXPECT_EQ(g_default_params.m_accel_max, 300.0f);
    EXPECT_EQ(g_default_params.m_traction_type, TRACTION_TYPE_ALL_WD);
    EXPECT_EQ(g_default_params.m_mass_center_offset[2], 20.0f);

    gentity_s* e = Vehicle("defaultvehicle", "defaultvehicle", {0, 0, 40});
    // Built by hand, not through Make, because the state between init and the first step is what
    // gets checked.
    FerroxVehicle* v = FerroxVehicle::add_vehicle(e->s.number);
    made_.push_back(v);
    v->init(e, nullptr);
    EXPECT_EQ(v->m_parameter, &g_default_params);
    // init alone creates no body: the vehicle stays paused with a physics object of 0 until the
    // step below.
    EXPECT_TRUE(v->m_flags & FERROX_FLAG_PAUSED);
    EXPECT_EQ(FerroxVehicle_PhysObject(v), 0);
    Step();
    ASSERT_NE(FerroxVehicle_PhysObject(v), 0);
    // The model's box is centred on its origin: the centre of mass is 20 above it.
    const math::Position3& cg2rb = v->m_phys_user_data->cg2rb.w;
    EXPECT_EQ(cg2rb.v.x, 0.0f);
    EXPECT_EQ(cg2rb.v.y, 0.0f);
    // The offset is stored from the centre of mass to the model's origin, hence the minus sign on
    // the default 20.
    EXPECT_EQ(cg2rb.v.z, -20.0f);
    // The entity stands at 40 and the centre of mass 20 above it, so the body starts at 60.
    EXPECT_NEAR(Body(v)->m_mat.w.v.z, 60.0f, 2.0f); // made there, and fell for a step
}

TEST_F(FerroxVehicleTest, FourTagsGiveFourWheelsAndTheMiddleSlotsStayEmpty)
{
    struct Case
    {
        TractionType traction;
        // Bit i stands for slot i: 0x3 is the front pair, 0xc the back pair and 0xf all four.
        unsigned int driven; // bit per slot
    } cases[] = {{TRACTION_TYPE_FRONT, 0x3}, {TRACTION_TYPE_BACK, 0xc}, {TRACTION_TYPE_ALL_WD, 0xf}};
    for (const Case& c : cases)
    {
        params_.m_traction_type = c.traction;
        // Vehicles of earlier rounds live on until TearDown, so several end up sharing the same
        // spot.
        FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
        ASSERT_EQ(v->get_wheel_count(), 4) << c.traction;
        for (int i = 0; i < 4; ++i)
        {
            rigid_body_constraint_wheel* w = v->get_slot_wheel(i);
            ASSERT_NE(w, nullptr) << i;
            EXPECT_EQ(v->get_wheel(i), w) << "the library's array holds the wheels in slot order";
            // All four wheels brake, the front pair steers and the back pair takes the hand brake.
            // Slot 2 under back traction, for example, has (0xc >> 2) & 1 = 1 and is expected to
            // brake, hand brake and drive.
            const unsigned int want = FERROX_WHEEL_BRAKE | (i < 2 ? FERROX_WHEEL_STEERS : FERROX_WHEEL_HAND_BRAKE) |
                                      ((c.driven >> i) & 1 ? FERROX_WHEEL_DRIVEN : 0u);
            // The three lowest bits are masked out, so the comparison covers just the role flags.
            EXPECT_EQ(w->m_wheel_flags & ~0x7u, want) << c.traction << " slot " << i;
        }
        EXPECT_EQ(v->get_slot_wheel(4), nullptr);
        EXPECT_EQ(v->get_slot_wheel(5), nullptr);
        // Steering and braking walk past the empty slots.
        v->m_steer_factor = 1.0f;
        v->m_brake = 1.0f;
        Step(3);
        // A straight axle is (0, 1, 0) in the body's frame, so a nonzero x means the wheel has
        // turned.
        EXPECT_NE(v->get_slot_wheel(0)->m_b1_wheel_axis_loc[0], 0.0f);
    }

    // Every wheel of a tank steers.
    FerroxVehicle* tank = Make("tank", "vehicle_tank");
    ASSERT_EQ(tank->get_wheel_count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(tank->get_slot_wheel(i)->m_wheel_flags & FERROX_WHEEL_STEERS) << i;
    EXPECT_TRUE(tank->m_flags & FERROX_FLAG_TANK);
}

// On the ground a car needs full throttle and less than 150 units of forward speed, which 149 and
// 151 bracket. In the air a throttle of 0.8 is enough, and a tank spins its wheels in neither
// case.
TEST_F(FerroxVehicleTest, FullThrottleBelowThePeelOutSpeedSpinsTheWheelsButNeverATanks)
{
    struct Case
    {
        const char* type;
        const char* model;
        float throttle;
        float forwardSpeed;
        bool airborne;
        bool spins;
    } cases[] = {
        {"defaultvehicle", "defaultvehicle", 1.0f, 0.0f, false, true},
        {"defaultvehicle", "defaultvehicle", 1.0f, 149.0f, false, true},
        {"defaultvehicle", "defaultvehicle", 1.0f, 151.0f, false, false},
        {"defaultvehicle", "defaultvehicle", 0.8f, 0.0f, false, false},
        {"defaultvehicle", "defaultvehicle", 0.8f, 0.0f, true, true}, // a wheel in the air spins above 0.7
        {"tank", "vehicle_tank", 1.0f, 0.0f, false, false},
        {"tank", "vehicle_tank", 0.8f, 0.0f, true, false},
    };
    for (const Case& c : cases)
    {
        FerroxVehicle* v = Make(c.type, c.model);
        // Six covers every wheel of either model and zero lifts them all.
        Ground(v, c.airborne ? 0 : 6);
        v->m_throttle = c.throttle;
        Body(v)->m_t_vel = math::Dir3(c.forwardSpeed, 0.0f, 0.0f);
        // The prolog once to put the wheels in their drive state, then once more to measure.
        v->_update_prolog(kDt);
        // The contact flags are set again so that both prologs start from the same contact.
        Ground(v, c.airborne ? 0 : 6);
        float before[FERROX_WHEEL_SLOTS];
        for (int i = 0; i < v->get_wheel_count(); ++i)
            before[i] = v->get_wheel(i)->m_wheel_pos;
        v->_update_prolog(kDt);
        // A spinning wheel turns at 40 radians a second, which is 40 * 0.05 = 2 for this step. Any
        // other wheel must not have been advanced by the prolog at all.
        for (int i = 0; i < v->get_wheel_count(); ++i)
            EXPECT_FLOAT_EQ(v->get_wheel(i)->m_wheel_pos - before[i], c.spins ? 40.0f * kDt : 0.0f)
                << c.type << " throttle " << c.throttle << " at " << c.forwardSpeed << " wheel " << i;
    }
}

TEST_F(FerroxVehicleTest, ThrottleBackWhileRollingForwardBrakesInsteadOfReversing)
{
    struct Case
    {
        float forwardSpeed;
        int wheelsDown;
        bool brakes;
    } cases[] = {{50.0f, 4, true}, {10.5f, 2, true}, {10.0f, 4, false}, {50.0f, 1, false}, {-50.0f, 4, false}};
    for (const Case& c : cases)
    {
        FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
        v->m_throttle = -1.0f;
        v->m_num_colliding_wheels = c.wheelsDown;
        Ground(v, c.wheelsDown); // what the prolog counts for the next step
        Body(v)->m_t_vel = math::Dir3(c.forwardSpeed, 0.0f, 0.0f);
        v->m_num_colliding_wheels = c.wheelsDown;
        // The prolog reads the count of the step before it, then counts anew.
        const int counted = v->m_num_colliding_wheels;
        v->_update_prolog(kDt);
        EXPECT_EQ(counted, c.wheelsDown);
        // The two state flags are expected to be opposites, so a step that set both or neither
        // would fail one of these checks.
        EXPECT_EQ((v->m_state_flags & FERROX_STATE_BRAKING) != 0, c.brakes) << c.forwardSpeed << " " << c.wheelsDown;
        EXPECT_EQ((v->m_state_flags & FERROX_STATE_REVERSING) != 0, !c.brakes) << c.forwardSpeed;
        const rigid_body_constraint_wheel* front = v->get_slot_wheel(0);
        if (c.brakes)
        {
            EXPECT_EQ(front->m_wheel_state, RBC_WHEEL_STATE_BRAKING);
            EXPECT_EQ(front->m_braking_factor_k, v->m_braking_factor);
        }
        else
        {
            EXPECT_EQ(front->m_wheel_state, RBC_WHEEL_STATE_ACCELERATING);
            // Reversing is ordinary acceleration towards a negative wheel speed, not a wheel state
            // of its own.
            EXPECT_LT(front->m_desired_speed_k, 0.0f);
        }
    }
}

// The share is 6 divided by the wheels down, with the divisor held to at least 2. No wheels down
// therefore gives 3 and not a division by zero, three wheels give 2 and all six give 1.
TEST_F(FerroxVehicleTest, ATankCountsAtLeastTwoWheelsDownAndItsStuckFactorGrowsToForty)
{
    struct Case
    {
        int wheelsDown;
        float share; // 6 over the wheels counted
    } cases[] = {{0, 3.0f}, {1, 3.0f}, {2, 3.0f}, {3, 2.0f}, {6, 1.0f}};
    for (const Case& c : cases)
    {
        FerroxVehicle* v = Make("tank", "vehicle_tank");
        Body(v)->m_t_vel = math::Dir3(0.0f, 0.0f, 0.0f);
        Body(v)->m_a_vel = math::Dir3(0.0f, 0.0f, 0.0f);
        Body(v)->m_mat = PHYS_IDENTITY_MATRIX; // level: no climbing help
        v->m_throttle = 0.5f;
        v->m_stuck_time = 0.0f;
        v->m_forward_vel = 0.0f;
        Ground(v, c.wheelsDown);
        v->_update_prolog(kDt);
        // Full low-end help at rest: 2.5 times.
        const float want = params_.m_body_mass * params_.m_accel_max * c.share * 0.5f * 2.5f;
        // With no wheel down that is 3 * 0.5 * 2.5 = 3.75 times mass times maximum acceleration.
        EXPECT_FLOAT_EQ(v->m_acceleration_factor, want) << c.wheelsDown;
    }

    FerroxVehicle* v = Make("tank", "vehicle_tank");
    Body(v)->m_t_vel = math::Dir3(0.0f, 0.0f, 0.0f);
    Body(v)->m_a_vel = math::Dir3(0.0f, 0.0f, 0.0f);
    v->m_throttle = 1.0f;
    v->m_steer_factor = 0.0f;
    v->m_stuck_time = 0.0f;
    // The step counts are running totals for one vehicle, not a duration per row.
    struct Held
    {
        int steps; // of 0.1 s, held at rest
        // The first 0.4 seconds give no help, then the factor climbs by 30 a second: 0.5 s gives 1
        // + 30 * 0.1 = 4 and 1.0 s gives 19. At 1.7 s it reaches 1 + 30 * 1.3 = 40 and stays
        // there.
        float factor;
    } held[] = {{4, 1.0f}, {5, 1.0f + 30.0f * 0.1f}, {10, 1.0f + 30.0f * 0.6f}, {15, 1.0f + 30.0f * 1.1f},
                {17, 40.0f}, {30, 40.0f}};
    // Carried across the rows, so the step from 5 to 10 runs five more steps and keeps the stuck
    // time already gathered.
    int done = 0;
    float factor = 1.0f;
    for (const Held& h : held)
    {
        for (; done < h.steps; ++done)
            factor = v->_get_stuck_accel_factor(0.1f);
        EXPECT_NEAR(factor, h.factor, 1e-4f) << h.steps;
    }
    // Easing off the throttle forgets it.
    v->m_throttle = 0.2f;
    EXPECT_EQ(v->_get_stuck_accel_factor(0.1f), 1.0f);
    // The gathered time is cleared along with the factor, so pressing the throttle again starts
    // the wait from the beginning.
    EXPECT_EQ(v->m_stuck_time, 0.0f);
}

// Even slots are on the left and odd ones on the right, so a tread label reaches three of the six
// wheels.
TEST_F(FerroxVehicleTest, ATreadLabelShrinksItsSidesWheelsOnceAndStopsTheVehicle)
{
    FerroxVehicle* v = Make("tank", "vehicle_tank");
    const float r = params_.m_wheel_radius;
    auto radii = [&] {
        std::vector<float> out;
        for (int i = 0; i < 6; ++i)
            out.push_back(v->get_slot_wheel(i)->m_wheel_radius);
        return out;
    };
    // A label that names no tread, and a null label, must leave both the wheels and the speed
    // scale alone.
    v->destructible_damage("turret_destroyed", 0);
    v->destructible_damage(nullptr, 0);
    EXPECT_EQ(radii(), std::vector<float>(6, r));
    EXPECT_EQ(v->m_speed_scale, 1.0f);

    struct Case
    {
        const char* label;
        std::vector<float> radii; // slots 0-5: front left, front right, back left, back right, middle left, right
    } cases[] = {
        {"left_tread_destroyed", {r / 2, r, r / 2, r, r / 2, r}},
        {"left_tread_destroyed", {r / 2, r, r / 2, r, r / 2, r}},
        {"right_tread_destroyed", {r / 2, r / 2, r / 2, r / 2, r / 2, r / 2}},
    };
    // The rows build on one another. The second repeats the left tread and must leave r / 2, not r
    // / 4; the third adds the right side while the left stays halved.
    for (const Case& c : cases)
    {
        v->destructible_damage(c.label, 0);
        EXPECT_EQ(radii(), c.radii) << c.label;
        EXPECT_EQ(v->m_speed_scale, 0.0f);
    }
    // Full throttle shows that the zero speed scale wins: the desired speed comes out as 0
    // whatever the driver asks for.
    v->m_throttle = 1.0f;
    v->_update_prolog(kDt);
    EXPECT_EQ(v->m_desired_speed_factor, 0.0f);
}

// Stages 0 and 1 give the full radius, 2 gives 0.65 of it, and 3 or more gives 0.1. Stage -1 comes
// right after stage 7 and is expected to show the same 0.1, though it is recorded as -1.
TEST_F(FerroxVehicleTest, DamageStagesShrinkTheWheelAndLesserStagesRestoreIt)
{
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
    const float r = params_.m_wheel_radius;
    // The back right wheel is named by its joint, which must find the same slot as a wheel tag
    // would.
    const unsigned int backRightJoint = SL_GetString("right_wheel_02_jnt", 0, SCRIPTINSTANCE_SERVER);
    struct Case
    {
        unsigned int bone;
        int slot;
        int stage;
        float radius;
    } cases[] = {
        {scr_const.tag_wheel_front_left, 0, 2, 0.65f * r}, {scr_const.tag_wheel_front_left, 0, 3, 0.1f * r},
        {scr_const.tag_wheel_front_left, 0, 7, 0.1f * r},  {scr_const.tag_wheel_front_left, 0, -1, 0.1f * r},
        {scr_const.tag_wheel_front_left, 0, 0, r},         {scr_const.tag_wheel_front_left, 0, 2, 0.65f * r},
        {scr_const.tag_wheel_front_left, 0, 1, r},         {backRightJoint, 3, 3, 0.1f * r},
        {backRightJoint, 3, 0, r},
    };
    for (const Case& c : cases)
    {
        v->damage(c.bone, c.stage);
        EXPECT_EQ(v->m_wheel_damage[c.slot], c.stage);
        EXPECT_FLOAT_EQ(v->get_slot_wheel(c.slot)->m_wheel_radius, c.radius) << c.slot << " stage " << c.stage;
        // The other wheels can be held to the full radius because the front left rows end at stage
        // 1, which restores that wheel before the rows move on to slot 3.
        for (int other = 0; other < 4; ++other)
        {
            if (other != c.slot)
            {
                EXPECT_EQ(v->get_slot_wheel(other)->m_wheel_radius, r) << other;
            }
        }
    }
    // Bone 0 names no wheel, so even a stage that would shrink one has no effect.
    v->damage(0u, 3);
    EXPECT_EQ(v->get_slot_wheel(0)->m_wheel_radius, r);
}

// The limit itself counts as straight: 0.005 snaps to exactly zero steering, 0.0051 does not.
TEST_F(FerroxVehicleTest, SteeringWithinFiveThousandthsOfARadianStraightensEveryAxleExactly)
{
    struct Case
    {
        float angle;
        bool straight;
    } cases[] = {{0.005f, true}, {-0.005f, true}, {0.004f, true}, {0.0051f, false}, {-0.0051f, false}};
    for (const Case& c : cases)
    {
        FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
        v->m_steer_factor = 1.0f;
        // Starting from full lock makes sure a straight axle was really reset and not simply left
        // as it was built.
        v->update_steering(1.0f); // to full lock
        ASSERT_NE(v->get_slot_wheel(0)->m_b1_wheel_axis_loc[0], 0.0f);
        // The wanted angle and the current one are set to the same value, so the update has no
        // turning left to do and the result depends on the small-angle rule alone.
        v->m_steer_factor = c.angle / v->m_steer_max_angle;
        v->m_steer_current_angle = c.angle;
        v->update_steering(kDt);
        for (int i = 0; i < 4; ++i)
        {
            const rigid_body_constraint_wheel* w = v->get_slot_wheel(i);
            // Compared without a tolerance, because a nearly straight axle would be the very
            // result this rule is there to prevent.
            const bool axleStraight =
                w->m_b1_wheel_axis_loc[0] == 0.0f && w->m_b1_wheel_axis_loc[1] == 1.0f && w->m_b1_wheel_axis_loc[2] == 0.0f;
            const bool ratiosOne = w->m_turning_radius_ratio_max_speed == 1.0f && w->m_turning_radius_ratio_accel == 1.0f;
            // Below the limit all four wheels must be reset, ratios included. Above it only the
            // front pair is checked, since the back wheels of this vehicle do not steer.
            if (c.straight)
            {
                EXPECT_TRUE(axleStraight && ratiosOne) << c.angle << " wheel " << i;
            }
            else if (i < 2)
            {
                EXPECT_FALSE(axleStraight) << c.angle << " wheel " << i;
            }
        }
    }
}

TEST_F(FerroxVehicleTest, WithNoDrivenWheelSteeringGivesNoDriveShare)
{
    // The enum's count is no real traction type, so it matches neither the front nor the back set
    // and leaves every wheel undriven.
    params_.m_traction_type = NUM_TRACTION_TYPES; // no wheel in its set
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
    v->m_steer_factor = 1.0f;
    v->update_steering(1.0f);
    for (int i = 0; i < 4; ++i)
    {
        const rigid_body_constraint_wheel* w = v->get_slot_wheel(i);
        EXPECT_FALSE(w->m_wheel_flags & FERROX_WHEEL_DRIVEN);
        // With no driven wheel to share the drive among, the ratio must be a plain zero and not an
        // infinity or a NaN.
        EXPECT_EQ(w->m_turning_radius_ratio_accel, 0.0f) << i;
        EXPECT_TRUE(std::isfinite(w->m_turning_radius_ratio_max_speed)) << i;
    }
}

TEST_F(FerroxVehicleTest, TheUnkeyedIdIsAlwaysNewAndOneIdIsOneVehicleCounted)
{
    // Counts are compared with this starting value, so the test does not depend on the pool being
    // empty.
    const int before = FerroxVehicle::active_count();
    FerroxVehicle* a = FerroxVehicle::add_vehicle(-1);
    FerroxVehicle* b = FerroxVehicle::add_vehicle(-1);
    made_.insert(made_.end(), {a, b});
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    FerroxVehicle* c = FerroxVehicle::add_vehicle(7);
    FerroxVehicle* d = FerroxVehicle::add_vehicle(7);
    // Listed once although id 7 now holds two references; the loop in TearDown releases as many as
    // are left.
    made_.push_back(c);
    EXPECT_EQ(c, d);
    EXPECT_EQ(c->refcount, 2);
    EXPECT_EQ(FerroxVehicle::active_count(), before + 3);
    FerroxVehicle::remove_vehicle(d);
    EXPECT_EQ(c->refcount, 1);
    // Finding it again also takes a reference, so the count goes 2, 1, 2 and then needs the two
    // removals below to reach zero.
    EXPECT_EQ(FerroxVehicle::add_vehicle(7), c) << "still alive and found by its id";
    FerroxVehicle::remove_vehicle(c);
    FerroxVehicle::remove_vehicle(c);
    EXPECT_EQ(FerroxVehicle::active_count(), before + 2);
    // Its slot is recycled, fresh.
    FerroxVehicle* e = FerroxVehicle::add_vehicle(8);
    made_.push_back(e);
    // The slot just freed is the one handed out next, with its count and flags back at their
    // starting values.
    EXPECT_EQ(e, c);
    EXPECT_EQ(e->refcount, 1);
    EXPECT_TRUE(e->m_flags & FERROX_FLAG_PAUSED);

    // More than the ten planned are carved while the arena has room.
    for (int i = 0; i < 12; ++i)
    {
        // Three vehicles are already alive here, so the last of these twelve is the fifteenth.
        FerroxVehicle* more = FerroxVehicle::add_vehicle(100 + i);
        ASSERT_NE(more, nullptr) << i;
        made_.push_back(more);
    }
}

TEST_F(FerroxVehicleTest, PauseAndUnpausePutTheVehicleBackWhereItWasMade)
{
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle", 100.0f);
    // The body's position is its centre of mass, 20 above the entity's origin, so that is the
    // point to compare with later.
    const float start[3] = {v->m_origin[0], v->m_origin[1], v->m_origin[2] + 20.0f}; // its centre of mass
    Step(10); // it falls onto its wheels
    const math::Mat43 moved = Body(v)->m_mat;
    // Proves the fall really moved the body; otherwise coming back to the start would prove
    // nothing.
    ASSERT_LT(moved.w.v.z, start[2] - 5.0f);
    // The library's counts cover all vehicles, so the checks below compare differences: four
    // wheels and one orientation constraint given back.
    const int wheelsBefore = phys_sys::get_rbc_wheel_alloc_count();
    const int uprightsBefore = phys_sys::get_rbc_custom_orientation_alloc_count();

    v->pause_physics(false);
    EXPECT_TRUE(v->m_flags & FERROX_FLAG_PAUSED);
    EXPECT_EQ(FerroxVehicle_PhysObject(v), 0);
    EXPECT_EQ(v->get_wheel_count(), 0);
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
        EXPECT_EQ(v->get_slot_wheel(i), nullptr);
    EXPECT_EQ(v->m_orientation_constraint, nullptr);
    // Pausing keeps the last pose before the body goes away.
    EXPECT_EQ(v->m_prev_rb_mat.w.v.z, moved.w.v.z);
    EXPECT_EQ(phys_sys::get_rbc_wheel_alloc_count(), wheelsBefore - 4);
    EXPECT_EQ(phys_sys::get_rbc_custom_orientation_alloc_count(), uprightsBefore - 1);
    // There is no body left to read now, so a second pause must return early and keep the stored
    // pose.
    v->pause_physics(false); // already paused: nothing
    EXPECT_EQ(v->m_prev_rb_mat.w.v.z, moved.w.v.z);

    // The prolog sets a paused vehicle up again, just as it does on the first step after init.
    v->_update_prolog(kDt);
    ASSERT_NE(FerroxVehicle_PhysObject(v), 0);
    // The new body appears at the place where the vehicle was first made, not at the fallen pose
    // kept in m_prev_rb_mat.
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(toDir3(Body(v)->m_mat.w)[i], start[i]) << i;
    EXPECT_EQ(v->get_wheel_count(), 4);
    EXPECT_NE(v->m_orientation_constraint, nullptr);
    // Back to the count from before the pause, so a pause and its undoing leak no wheels.
    EXPECT_EQ(phys_sys::get_rbc_wheel_alloc_count(), wheelsBefore);
}

// A ray of length 2r reaches the floor when its top is less than 2r above it: 2r - 0.5 touches and
// 2r + 1 misses. Tops at 0 and -3 start on or inside the floor and must not count as contact.
TEST_F(FerroxVehicleTest, AWheelRayStartingOnOrInTheFloorLeavesTheWheelAirborne)
{
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
    rigid_body* body = Body(v);
    const rigid_body_constraint_wheel* w = v->get_slot_wheel(0);
    // The ray runs from the wheel centre one radius up to one radius down.
    const float centreBelowBody = -w->m_b1_wheel_center_loc[2];
    const float r = w->m_wheel_radius;
    struct Case
    {
        float rayTop; // above the floor's top
        bool grounded;
    } cases[] = {{r, true}, {2.0f * r - 0.5f, true}, {2.0f * r + 1.0f, false}, {0.0f, false}, {-3.0f, false}};
    for (const Case& c : cases)
    {
        body->m_mat = PHYS_IDENTITY_MATRIX;
        // The ray's top is the wheel centre plus r, and the centre lies centreBelowBody under the
        // body, so this height puts the top exactly at rayTop. Slot 0 stands for all four wheels,
        // which relies on their being level and equal in size.
        body->m_mat.w = math::Position3(0.0f, 0.0f, c.rayTop - r + centreBelowBody);
        // Two different scales, so forward and side friction cannot be swapped unnoticed.
        v->m_current_fwd_fric_scale = 2.0f;
        v->m_current_side_fric_scale = 3.0f;
        prop_phys_collision::collide_vehicle_wheels(*v->m_phys_user_data);
        for (int i = 0; i < 4; ++i)
        {
            const rigid_body_constraint_wheel* wheel = v->get_slot_wheel(i);
            EXPECT_EQ((wheel->m_wheel_flags & RBC_WHEEL_GROUNDED) != 0, c.grounded) << c.rayTop << " wheel " << i;
            if (c.grounded)
            {
                EXPECT_NEAR(wheel->m_b2_hitp_loc[2], 0.0f, 0.2f); // traces stop just short of a surface
                EXPECT_FLOAT_EQ(wheel->m_fwd_fric_k, 2.0f * Com_SurfaceFrictionScale(v->m_wheel_surf_types[i]));
                EXPECT_FLOAT_EQ(wheel->m_side_fric_k, 3.0f * Com_SurfaceFrictionScale(v->m_wheel_surf_types[i]));
            }
            else
            {
                // Without contact the surface type falls back to 0, so no wheel keeps the floor of
                // an earlier case.
                EXPECT_EQ(v->m_wheel_surf_types[i], 0);
            }
        }
    }
}

// Under water with one or two wheels in contact the drive drops to a tenth, 100 to 10. A third
// wheel down, or being out of the water, keeps it whole.
TEST_F(FerroxVehicleTest, AfloatWithFewerThanThreeWheelsDownTheDriveFades)
{
    params_.m_buoyancybox_min[0] = -40.0f;
    params_.m_buoyancybox_max[0] = 40.0f;
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
    // Installed after Make, so the set-up step still traces the real floor.
    pm_traceHook = HitPickedWheels;
    g_traced = v;
    struct Case
    {
        unsigned int wheelsHit;
        int underwater;
        float share;
    } cases[] = {{0x3, 1, 0.1f}, {0x7, 1, 1.0f}, {0x1, 1, 0.1f}, {0x3, 0, 1.0f}, {0xf, 1, 1.0f}};
    for (const Case& c : cases)
    {
        // The fade changes the stored drive in place, so it is set anew for every case; otherwise
        // the second would start from the 10 left by the first.
        for (int i = 0; i < 4; ++i)
            v->get_slot_wheel(i)->set_wheel_state_accelerating(10.0f, 100.0f);
        v->get_slot_wheel(3)->set_wheel_state_braking(5.0f); // a braking wheel keeps its values
        v->m_phys_user_data->underwater = c.underwater;
        g_hitWheels = c.wheelsHit;
        prop_phys_collision::collide_vehicle_wheels(*v->m_phys_user_data);
        for (int i = 0; i < 3; ++i)
        {
            float speed;
            float drive;
            v->get_slot_wheel(i)->get_wheel_state_accelerating(speed, drive);
            // The fade touches the drive force and leaves the wanted wheel speed as it was.
            EXPECT_EQ(speed, 10.0f);
            EXPECT_FLOAT_EQ(drive, 100.0f * c.share) << c.wheelsHit << " wheel " << i;
        }
        float speed;
        float drive;
        v->get_slot_wheel(3)->get_wheel_state_accelerating(speed, drive);
        // The stored drive of the braking wheel is still 100 in every case, including those where
        // the other three fade.
        EXPECT_EQ(drive, 100.0f);
        EXPECT_EQ(v->get_slot_wheel(3)->m_wheel_state, RBC_WHEEL_STATE_BRAKING);
    }
}

TEST_F(FerroxVehicleTest, AVehicleWhoseModelLacksACornerWheelRunsWithoutTheModel)
{
    const int artillery = VEH_GetVehicleInfoFromName("artillery");
    // The think function gives a wheeled vehicle to entities whose info has this set, so both
    // types need it.
    VEH_GetVehicleInfo(artillery)->isFerrox = 1;
    const int whole = VEH_GetVehicleInfoFromName("defaultvehicle");
    VEH_GetVehicleInfo(whole)->isFerrox = 1;

    gentity_s* broken = Vehicle("artillery", "vehicle_jeep_broken", {300, 0, 40});
    gentity_s* good = Vehicle("defaultvehicle", "defaultvehicle", {-300, 0, 40});
    MarkConsole();
    // Three thinks give a warning that repeats on every attempt the chance to appear more than
    // once.
    for (int i = 0; i < 3; ++i)
    {
        Scr_Vehicle_Think(broken);
        Scr_Vehicle_Think(good);
    }
    EXPECT_EQ(broken->scr_vehicle->ferroxVehicle, nullptr);
    // The good vehicle thinks after the broken one in each round, so this also shows that one
    // failed set-up does not hold up the next.
    EXPECT_NE(good->scr_vehicle->ferroxVehicle, nullptr);
    const std::string said = ConsoleText(15);
    const std::string warning =
        "WARNING: vehicle model 'vehicle_jeep_broken' lacks a corner wheel tag: it drives without its wheels\n";
    const size_t at = said.find(warning);
    ASSERT_NE(at, std::string::npos) << said;
    // Searching on from just past the first match must find nothing.
    EXPECT_EQ(said.find(warning, at + 1), std::string::npos) << "said once";
    VEH_GetVehicleInfo(artillery)->isFerrox = 0;
    VEH_GetVehicleInfo(whole)->isFerrox = 0;
}

TEST_F(FerroxVehicleTest, AStepWithFourWheeledVehiclesAllocatesNothing)
{
    for (int i = 0; i < 4; ++i)
    {
        // Spaced 200 apart so they do not touch, and low enough to reach the floor within the
        // first steps.
        gentity_s* e = Vehicle("defaultvehicle", "defaultvehicle", {200.0f * static_cast<float>(i), 0, 8});
        FerroxVehicle* v = FerroxVehicle::add_vehicle(e->s.number);
        made_.push_back(v);
        v->init(e, &params_);
    }
    // Set-up and first contacts may use the heap, so they are done before the counting starts.
    Step(2); // set up, and their first contacts
    for (FerroxVehicle* v : made_)
    {
        // These vehicles were not built by Make, so their controller command has to be switched
        // off here to keep the throttle and steering set below.
        v->mVehicleController.m_cmd_valid = false;
        v->m_throttle = 1.0f;
        v->m_steer_factor = 0.5f;
    }
    HeapCount_Start();
    Step(5);
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Without contact the wheel code would have had little to do, and a count of zero would say
    // little about a normal step.
    for (FerroxVehicle* v : made_)
        EXPECT_GT(v->m_num_colliding_wheels, 0) << "on its wheels";
}

// An entry that was taken but never given to init has no owner and no body. Both the parameter
// reload and the step walk past it and still handle the working vehicle.
TEST_F(FerroxVehicleTest, AVehicleTakenButNotYetSetUpIsPassedOverByTheStepAndTheReload)
{
    FerroxVehicle* idle = FerroxVehicle::add_vehicle(-1);
    made_.push_back(idle);
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
    FerroxVehicle::reinit_parms();
    Step(2);
    EXPECT_TRUE(idle->m_flags & FERROX_FLAG_PAUSED);
    EXPECT_EQ(FerroxVehicle_PhysObject(idle), 0);
    EXPECT_NE(FerroxVehicle_PhysObject(v), 0);
    EXPECT_EQ(v->get_wheel_count(), 4);
}

// The force is 0.6 times the damage, capped at 180: 100 gives 60, 300 just reaches 180, and 1000
// stays there instead of giving 600. Bullets and crushing launch nothing.
TEST_F(FerroxVehicleTest, AnExplosiveHitLaunchesTheVehicleThroughAnEventCarryingTheForce)
{
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle");
    const float point[3] = {10.0f, 5.0f, 45.0f};
    // Deliberately not of unit length. The launch must normalise it to (0, 0.6, 0.8), or the force
    // would come out five times too large.
    const float dir[3] = {0.0f, 3.0f, 4.0f}; // length 5
    struct Case
    {
        int meansOfDeath;
        int damage;
        bool launches;
        float force; // along the unit direction
    } cases[] = {{MOD_GRENADE, 100, true, 60.0f},          {MOD_GRENADE_SPLASH, 1000, true, 180.0f},
                 {MOD_PROJECTILE, 300, true, 180.0f},      {MOD_PROJECTILE_SPLASH, 50, true, 30.0f},
                 {MOD_EXPLOSIVE, 10, true, 6.0f},          {MOD_PISTOL_BULLET, 100, false, 0.0f},
                 {MOD_CRUSH, 100, false, 0.0f}};
    for (const Case& c : cases)
    {
        const int before = level.num_entities;
        v->damage(c.damage, point, dir, c.meansOfDeath);
        gentity_s* ev = nullptr;
        // The launch is known only by its event entity, so every entity in use is searched for
        // that type.
        for (int i = 0; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse && g_entities[i].s.eType == static_cast<int>(ET_EVENTS) + static_cast<int>(EV_PHYS_LAUNCH))
                ev = &g_entities[i];
        ASSERT_EQ(ev != nullptr, c.launches) << c.meansOfDeath << " " << before;
        if (!ev)
            continue;
        // The origin carries the force, cut to whole units.
        EXPECT_EQ(ev->r.currentOrigin[0], 0.0f);
        // A force of 6 gives 3.6 sideways and 4.8 up, which arrive as 3 and 4.
        EXPECT_EQ(ev->r.currentOrigin[1], std::trunc(0.6f * c.force));
        EXPECT_EQ(ev->r.currentOrigin[2], std::trunc(0.8f * c.force));
        EXPECT_EQ(ev->s.otherEntityNum, v->m_entnum);
        // The hit point travels as an offset from the vehicle's origin, not as a world position.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(ev->s.lerp.pos.trDelta[i], point[i] - v->m_owner->r.currentOrigin[i]);
        // Freed at once, or the next case, perhaps one that should launch nothing, would find this
        // event.
        G_FreeEntity(ev);
    }
}

// A physics object is a body of the chassis's own world: the chassis wakes it and pushes it on, as the
// yard's jeep (300) does its barrel (50).
TEST_F(FerroxVehicleTest, TheChassisDrivenIntoAPropLighterThanItPushesItOn)
{
    // Set before Make, so the body is built with this mass, six times the barrel's.
    params_.m_body_mass = 300.0f;
    FerroxVehicle* v = Make("defaultvehicle", "defaultvehicle", 8.0f);
    PhysPreset barrel{};
    barrel.name = "barrel";
    barrel.mass = 50.0f;
    barrel.friction = 0.5f;
    barrel.bounce = 0.1f;
    barrel.bulletForceScale = 1.0f;
    barrel.explosiveForceScale = 1.0f;
    const float mins[3] = {-12.0f, -12.0f, -12.0f};
    const float maxs[3] = {12.0f, 12.0f, 12.0f};
    // The box is 12 high on either side of its centre, so a centre at z 12 rests it on the floor
    // at 0.
    const float at[3] = {200.0f, 65.0f, 12.0f};
    const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const int prop = Phys_ObjCreate(PHYS_WORLD_ENTITIES, at, still, still, &barrel,
                                    create_aabb_gjk_geom(mins, maxs, 9001, 0, false), -1);
    ASSERT_NE(prop, 0);
    Step(10); // the barrel settles on the floor and falls asleep
    float rest[3];
    float axis[3][3];
    Phys_ObjGetPosition(prop, rest, axis);
    // Sixty steps of 0.05 make three seconds of driving, with the throttle written again before
    // every step.
    for (int i = 0; i < 60; ++i)
    {
        v->m_throttle = 1.0f;
        Step();
    }
    float after[3];
    Phys_ObjGetPosition(prop, after, axis);
    float chassis[3];
    Phys_ObjGetPosition(FerroxVehicle_PhysObject(v), chassis, axis);
    // Checked alongside the barrel's movement, so a barrel that slid off by itself, with the
    // chassis still far away, would not pass.
    EXPECT_GT(chassis[0], 100.0f) << "the jeep drove up to the barrel";
    EXPECT_GT(after[0] - rest[0], 40.0f) << "the barrel is pushed ahead of the chassis, from " << rest[0];
    // The prop is not in made_, so TearDown would not release it by itself.
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, prop);
}
