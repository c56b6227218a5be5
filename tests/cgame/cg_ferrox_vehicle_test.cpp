// The client's wheeled vehicles on the real model and physics: both movement handlers handing the driver's
// command to the model, the controller's dispatch, the correction from network samples and the drawn
// pose, and explosion launches.
#include "cg_fixture.h"

#include "bgame/bg_public.h"
#include "cgame/cg_event.h"
#include "cgame/cg_lerp.h"
#include "core/com_print.h"
#include "core/kx_glue.h"
#include "effects/fx_dynent.h"
#include "game/g_local.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/rigid_body.h"
#include "vehicle/ferrox_drive_inputs.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Drives one model vehicle, entity 40, through the client's entry points and reads the result from
// the model's own fields, the rigid body and the drawn pose. The fixture starts physics and adds a
// vehicle with no body; tests that need position, facing or force call Chassis first. Input tests
// set a command, directly or through a movement handler, then run UpdateControls to turn it into
// throttle and steering. Pose tests write a network sample into the client entity and call
// CG_FerroxVehiclePose at chosen times. Vehicle, physics world, entity arrays and camera mode are
// shared globals or point into them, so what a test changes is put back.
constexpr int kVehicleEnt = 40;

// Owns the parameters but not the vehicle, which comes from add_vehicle and goes back through
// remove_vehicle in TearDown.
class CgFerroxVehicleTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        // Wiped after the physics start, so ConsoleHolds finds only lines printed from here on,
        // not those of start-up or of an earlier test.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        params_ = g_default_params;
        vehicle_ = FerroxVehicle::add_vehicle(kVehicleEnt);
        ASSERT_NE(vehicle_, nullptr);
        // The vehicle points at the fixture's own copy of the defaults, so the copy must outlive
        // the vehicle; TearDown removes the vehicle before the member dies.
        vehicle_->m_parameter = &params_;
    }
    void TearDown() override
    {
        // Still null if SetUp stopped at its assertion, because gtest runs TearDown even then.
        if (vehicle_)
        {
            // The chassis object this test made is the physics world's to drop.
            vehicle_->m_phys_obj = 0;
            vehicle_->m_phys_user_data = nullptr;
            vehicle_->m_flags |= FERROX_FLAG_PAUSED;
            FerroxVehicle::remove_vehicle(vehicle_);
        }
        // The record a test hangs here belongs to a local of the test body, which has ended by
        // now, so the global must not keep the pointer.
        g_entities[kVehicleEnt].scr_vehicle = nullptr;
        Phys_ResetForTest();
        CgTest::TearDown();
    }

    // A centred box chassis at the pose, running.
    void Chassis(const float* origin)
    {
        const float mins[3] = {-20, -20, -20};
        const float maxs[3] = {20, 20, 20};
        PhysPreset preset{};
        preset.name = "chassis";
        preset.mass = 2.0f;
        static const float identity[4] = {0, 0, 0, 1};
        const float still[3] = {};
        // The geometry spans 20 units each way about the origin passed in, so the body's position
        // is also the centre of the box.
        const int obj = Phys_ObjCreate(PHYS_WORLD_ENTITIES, origin, identity, still, &preset,
                                       create_aabb_gjk_geom(mins, maxs, 1, 0, false), -1);
        ASSERT_NE(obj, 0);
        vehicle_->m_phys_obj = obj;
        // Body() reaches the rigid body through this pointer, so it may be used only after
        // Chassis.
        vehicle_->m_phys_user_data = Phys_GetUserData(obj);
        vehicle_->m_flags &= ~FERROX_FLAG_PAUSED;
    }
    rigid_body& Body() { return *vehicle_->m_phys_user_data->body; }
    // Links the vehicle to local client 0's entity and returns that entity; a test may call it for
    // the link alone.
    centity_s& Cent()
    {
        centity_s& c = cg_entitiesArray[0][kVehicleEnt];
        c.nextState.number = kVehicleEnt;
        c.ferroxVeh = vehicle_;
        return c;
    }
    static bool ConsoleHolds(const std::string& text)
    {
        // Each buffer entry is searched by itself, so text split over two entries is not found.
        for (const auto& line : com_consoleBuffer)
            if (std::string(line).find(text) != std::string::npos)
                return true;
        return false;
    }

    VehicleParameter params_{};
    FerroxVehicle* vehicle_ = nullptr;
};

// The moves are narrowed to signed bytes, so arguments must stay within -128 to 127; 127 is full
// forward or right.
usercmd_s Command(int forward, int right, int buttons)
{
    usercmd_s cmd{};
    cmd.forwardmove = static_cast<int8_t>(forward);
    cmd.rightmove = static_cast<int8_t>(right);
    cmd.buttons = buttons;
    return cmd;
}

TEST_F(CgFerroxVehicleTest, BothMovementHandlersHandTheDriversCommandToTheModel)
{
    // Both routes to the model are set up, the game entity's record and the client entity's link,
    // so either handler can find the same vehicle.
    auto record = std::make_unique<scr_vehicle_s>();
    record->ferroxVehicle = vehicle_;
    g_entities[kVehicleEnt].scr_vehicle = record.get();
    Cent();
    const struct
    {
        int handler;
        int forward, right, buttons;
        float throttle, steer;
    } cases[] = {
        {1, 0, 64, FERROX_BUTTON_GAS, 1.0f, -0.5f},
        {0, 0, -64, FERROX_BUTTON_REVERSE, -1.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Cleared on each pass, so the second handler cannot pass on the flag the first one left
        // set.
        vehicle_->mVehicleController.m_cmd_valid = false;
        usercmd_s cmd = Command(c.forward, c.right, c.buttons);
        pmoveHandlers[c.handler].setVehDriverInputs(0, kVehicleEnt, cmd);
        const FerroxVehicleController& ctl = vehicle_->mVehicleController;
        EXPECT_TRUE(ctl.m_cmd_valid) << c.handler;
        EXPECT_EQ(ctl.m_cmd_local_client_num, 0);
        EXPECT_EQ(ctl.m_cmd.buttons, c.buttons);
        // Steering has the opposite sign to the stick: 64 to the right gives -0.5, and -64 gives
        // 0.5.
        vehicle_->mVehicleController.UpdateControls(*vehicle_, 0.016f);
        EXPECT_EQ(vehicle_->m_throttle, c.throttle) << c.handler;
        EXPECT_EQ(vehicle_->m_steer_factor, c.steer) << c.handler;
    }
    // An entity without the model takes nothing, on either side.
    usercmd_s cmd = Command(0, 0, FERROX_BUTTON_GAS);
    for (int handler : {0, 1})
    {
        pmoveHandlers[handler].setVehDriverInputs(0, kVehicleEnt + 1, cmd);
        pmoveHandlers[handler].setVehDriverInputs(0, CG_MAX_ENTITY_NUMBERS, cmd);
    }
}

TEST_F(CgFerroxVehicleTest, WithoutAValidCommandTheVehicleKeepsItsInputs)
{
    for (const int flags : {0, FERROX_FLAG_TANK})
    {
        // Only the tank bit changes between passes; the vehicle's other flags stay as they were.
        vehicle_->m_flags = (vehicle_->m_flags & ~FERROX_FLAG_TANK) | flags;
        // A full command that must be ignored: were it used, the inputs set below would move.
        // Those are exact binary fractions, so they can be compared for equality.
        vehicle_->mVehicleController.m_cmd = Command(127, 127, FERROX_BUTTON_GAS);
        vehicle_->mVehicleController.m_cmd_valid = false;
        vehicle_->m_throttle = 0.25f;
        vehicle_->m_steer_factor = -0.5f;
        vehicle_->m_hand_brake = 1.0f;
        vehicle_->m_brake = 0.75f;
        vehicle_->mVehicleController.UpdateControls(*vehicle_, 0.016f);
        EXPECT_EQ(vehicle_->m_throttle, 0.25f) << flags;
        EXPECT_EQ(vehicle_->m_steer_factor, -0.5f) << flags;
        EXPECT_EQ(vehicle_->m_hand_brake, 1.0f) << flags;
        EXPECT_EQ(vehicle_->m_brake, 0.75f) << flags;
    }
}

// The cut depends on direction as well as speed. At 1101 forward, a forward command loses its
// throttle while a backward one, which slows the tank, keeps it; at -1101 the backward command is
// the one cut.
TEST_F(CgFerroxVehicleTest, ATankPastItsTopSpeedLosesTheThrottleThatWouldTakeItFaster)
{
    vehicle_->m_flags |= FERROX_FLAG_TANK;
    const struct
    {
        int forward;
        float forwardVel;
        bool throttleLeft;
    } cases[] = {
        {127, 1000.0f, true},
        {127, 1101.0f, false},
        {-127, 1101.0f, true},
        {-127, -1101.0f, false},
    };
    for (const auto& c : cases)
    {
        vehicle_->m_forward_vel = c.forwardVel;
        vehicle_->mVehicleController.m_cmd = Command(c.forward, 0, 0);
        vehicle_->mVehicleController.m_cmd_valid = true;
        vehicle_->mVehicleController.UpdateControls(*vehicle_, 0.016f);
        EXPECT_EQ(vehicle_->m_throttle != 0.0f, c.throttleLeft) << c.forward << " " << c.forwardVel;
    }
}

// In mode 3 the stick is turned by the view's yaw and compared with the chassis's. With the view
// at 90 and the chassis at 0, right on the stick means yaw 0, dead ahead, so there is throttle and
// no steering; forward means yaw 90, so steering is 1, which is left.
TEST_F(CgFerroxVehicleTest, OnTheClientTheStrafeStickPointsFromTheFirstLocalClientsView)
{
    const float origin[3] = {0, 0, 100};
    Chassis(origin); // facing yaw 0
    cg().predictedPlayerState.viewangles[1] = 90.0f;
    const struct
    {
        int cameraMode, forward, right;
        float throttle, steer;
    } cases[] = {
        {3, 0, 127, 87.0f / 88.0f, 0.0f}, // right of a view to the left is straight on
        {3, 127, 0, 87.0f / 88.0f, 1.0f}, // along the view: a full left turn
        {2, 0, 127, 0.0f, 0.0f},          // no sideways stick in mode 2
        {1, 127, 0, 0.0f, 0.0f},          // the default mode wants the gas button
    };
    for (const auto& c : cases)
    {
        gVehicleCameraMode = c.cameraMode;
        vehicle_->mVehicleController.m_cmd = Command(c.forward, c.right, 0);
        vehicle_->mVehicleController.m_cmd_valid = true;
        vehicle_->mVehicleController.UpdateControls(*vehicle_, 0.016f);
        EXPECT_NEAR(vehicle_->m_throttle, c.throttle, 1e-4f) << c.cameraMode << " " << c.forward;
        EXPECT_NEAR(vehicle_->m_steer_factor, c.steer, 1e-4f) << c.cameraMode << " " << c.forward;
    }
    // The camera mode is a global that the fixture does not reset, so later tests would inherit
    // the loop's last value.
    gVehicleCameraMode = 1;
}

TEST_F(CgFerroxVehicleTest, ASampleFarOffSnapsTheBodyWhileTheVehicleIsDrawnWhereItWasThenGlides)
{
    const float origin[3] = {0, 0, 100};
    Chassis(origin);
    centity_s& cent = Cent();
    cent.currentState.pos.trTime = Phys_GetCurrentTime();
    cent.currentState.pos.trBase[0] = 200.0f;
    cent.currentState.pos.trBase[2] = 100.0f;
    cent.currentState.pos.trDelta[0] = 20.0f;
    cent.currentState.u.vehicle.throttle = 45 * 32; // half throttle
    // Older than the sample's time, so the sample counts as new.
    vehicle_->m_lastNetworkTime = cent.currentState.pos.trTime - 50;
    // Equal to the first call's time, so no error fades in that call and the whole offset shows.
    vehicle_->m_lastErrorReductionTime = 1000;
    vehicle_->mVehicleController.m_cmd_valid = true;
    // Keeps a part-way blend of physics positions out of the expected numbers.
    physGlob->timeNowLerpFrac = 1.0f;

    // The body jumps from 0 to 200 and the error becomes 0 - 200 = -200; the pose is body plus
    // error, so it is still drawn at 0. The printed 400 is the sample's velocity of 20, squared.
    CG_FerroxVehiclePose(&cg(), &cent, 1000);
    EXPECT_NEAR(Body().m_mat.w.v.x, 200.0f, 1e-3f);
    EXPECT_NEAR(cent.pose.origin[0], 0.0f, 1e-3f); // drawn where it was
    EXPECT_EQ(vehicle_->m_lastNetworkTime, cent.currentState.pos.trTime);
    EXPECT_EQ(vehicle_->m_throttle, 0.5f);
    EXPECT_FALSE(vehicle_->mVehicleController.m_cmd_valid); // the network's inputs stand
    EXPECT_TRUE(ConsoleHolds("Network velocity squared: 400"));

    // The same sample again is not applied twice; the error fades by 4 x 0.1 s of it.
    CG_FerroxVehiclePose(&cg(), &cent, 1100);
    // -200 x (1 - 0.4) = -120, and 200 - 120 draws it at 80. The next call comes 0.3 s later,
    // where 4 x 0.3 exceeds 1, so the error ends at zero rather than overshooting.
    EXPECT_NEAR(vehicle_->m_networkErrorOrigin[0], -120.0f, 1e-3f);
    EXPECT_NEAR(cent.pose.origin[0], 80.0f, 1e-3f);
    CG_FerroxVehiclePose(&cg(), &cent, 1400);
    EXPECT_NEAR(cent.pose.origin[0], 200.0f, 1e-3f);
}

TEST_F(CgFerroxVehicleTest, TheServersOwnVehicleIsDrawnAsItsPhysicsStandsWithoutCorrection)
{
    const float origin[3] = {0, 0, 100};
    Chassis(origin);
    // An owner marks the body as the one the server simulates in this process, so a sample must
    // not move it.
    vehicle_->m_owner = &g_entities[kVehicleEnt];
    centity_s& cent = Cent();
    // A newer sample far away: its time is recorded, but its position of 500 reaches neither body
    // nor pose.
    cent.currentState.pos.trTime = Phys_GetCurrentTime() + 1;
    cent.currentState.pos.trBase[0] = 500.0f;
    vehicle_->m_networkErrorOrigin[0] = 30.0f; // never drawn for a shared vehicle
    physGlob->timeNowLerpFrac = 1.0f;
    CG_FerroxVehiclePose(&cg(), &cent, 1000);
    EXPECT_EQ(Body().m_mat.w.v.x, 0.0f);
    EXPECT_NEAR(cent.pose.origin[0], 0.0f, 1e-3f);
    EXPECT_NEAR(cent.pose.origin[2], 100.0f, 1e-3f);
    EXPECT_EQ(vehicle_->m_lastNetworkTime, cent.currentState.pos.trTime);
    vehicle_->m_owner = nullptr;
}

TEST_F(CgFerroxVehicleTest, OnlyLocalClientZeroLaunchesAVehicle)
{
    const float origin[3] = {0, 0, 100};
    Chassis(origin);
    centity_s& cent = Cent();
    const float point[3] = {10, 0, 100};
    const float force[3] = {0, 0, 500};
    // Client 1 goes first, while the force sum is still zero. The local clients share one body, so
    // a launch from each would add the same force more than once.
    Vehicle_Launch(1, &cent, point, force);
    EXPECT_EQ(Body().m_force_sum[2], 0.0f);
    Vehicle_Launch(0, &cent, point, force);
    EXPECT_GT(Body().m_force_sum[2], 0.0f);
}

} // namespace
