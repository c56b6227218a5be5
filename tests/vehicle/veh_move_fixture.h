// Scripted vehicle movement on the fixture's flat floor, think by think on the level's clock: a truck
// whose definition gives an acceleration (10 mph a second), a plane, and a script that records each
// movement notify its vehicle hears.
#pragma once

#include "veh_fixture.h"

#include "game/g_scr_entry.h"
#include "script/scr_vm.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

class VehicleMoveTest : public VehicleTest
{
  protected:
    static constexpr float kTruckAccel = 176.0f; // 10 miles per hour a second

    void SetUp() override
    {
        VehicleTest::SetUp();
        moveZone_.File("truck", "VEHICLEFILE\\type\\4 wheel\\accel\\10");
        moveZone_.File("plane", "VEHICLEFILE\\type\\plane");
        moveZone_.Model("vehicle_truck", VehicleZone::FourWheelTags(60, 40));
        moveZone_.Model("vehicle_plane", {{"tag_body", {0, 0, 0}}});
        moveZone_.Load("vehicle_moves");
        AddFiles({{"maps/test.gsc", kWatcher}});
        const CaughtComError error = CatchComError(
            [&]
            {
                Load({"maps/test"});
                watcher_ = Scr_GetFunctionHandle(SV, "maps/test", "main");
                EndLoad();
            });
        ASSERT_FALSE(error.raised) << error.message;
    }

    // A vehicle after its first think, with the script listening to it.
    gentity_s* Spawned(const char* type, const char* model, std::array<float, 3> origin = {0, 0, 0},
                       float yaw = 0.0f)
    {
        gentity_s* e = VehicleEntity(model, origin, yaw);
        const CaughtComError error = CatchComError([&] { G_SpawnVehicle(e, type, 0); });
        EXPECT_FALSE(error.raised) << error.message;
        Think(e);
        Scr_FreeThread(Scr_ExecEntThread(e, watcher_, 0), SV);
        Scr_IncTime(SV);
        Scr_TestLog().clear();
        return e;
    }


    // What "setvehgoalpos" leaves, after "setspeed" has given the speeds (inches per second).
    static void Goal(gentity_s* e, std::array<float, 3> goal, bool stopAtGoal, float speed, float accel,
                     float decel)
    {
        scr_vehicle_s* veh = e->scr_vehicle;
        veh->manualMode = 1;
        veh->manualSpeed = speed;
        veh->manualAccel = accel;
        veh->manualDecel = decel;
        for (int i = 0; i < 3; ++i)
            veh->goalPosition[i] = goal[i];
        veh->stopAtGoal = stopAtGoal;
        veh->flags |= VEH_FLAG_GOAL_MOVE;
        veh->moveState = VEH_MOVESTATE_MOVE;
        veh->stopping = 0;
    }

    // Sets the body moving at the velocity, its speed the velocity's length.
    static void Moving(gentity_s* e, std::array<float, 3> vel)
    {
        scr_vehicle_s* veh = e->scr_vehicle;
        for (int i = 0; i < 3; ++i)
            veh->phys.vel[i] = vel[i];
        veh->speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
    }

    static float Dist2(const float* a, const float* b)
    {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
    }

    static int Count(const std::vector<std::string>& heard, const char* name)
    {
        int n = 0;
        for (const std::string& h : heard)
            n += h == name;
        return n;
    }

    VehicleZone moveZone_;
    int watcher_ = 0;

  private:
    static constexpr const char* kWatcher = R"(
main()
{
    self thread watch("goal");
    self thread watch("near_goal");
    self thread watch("goal_yaw");
    self thread watch("curve_end");
    self thread watch("reached_wait_node");
    self thread watch("reached_end_node");
    self thread watch("reached_wait_speed");
}
watch(name)
{
    for (;;)
    {
        self waittill(name);
        print(name);
    }
}
)";
};
