// A level with script vehicles: the vehicle files "defaultvehicle", "jeep" (crushes: damage 101 over a
// crushing speed of 88), "tank", "heli" and "artillery", and their models (a jeep that lacks a back wheel
// among them), with the table set up as a level start leaves it.
#pragma once

#include "tests/game/g_geom_fixture.h"

#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"
#include "support/vehicle_zone.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_spawn.h"

#include <array>
#include <string>
#include <vector>

class VehicleTest : public GeomTest
{
  protected:
    static constexpr float kCrushSpeed = 88.0f; // 5 miles per hour
    static constexpr int kCrushDamage = 101;

    void SetUp() override
    {
        GeomTest::SetUp();
        GScr_LoadConsts();
        zone_.File("defaultvehicle", "VEHICLEFILE\\type\\4 wheel");
        zone_.File("jeep", "VEHICLEFILE\\type\\4 wheel\\collisionDamage\\101\\collisionSpeed\\5");
        zone_.File("tank", "VEHICLEFILE\\type\\tank");
        zone_.File("heli", "VEHICLEFILE\\type\\helicopter");
        zone_.File("artillery", "VEHICLEFILE\\type\\artillery");
        zone_.Model("defaultvehicle", VehicleZone::FourWheelTags(50, 30));
        zone_.Model("vehicle_jeep", VehicleZone::FourWheelTags(60, 40));
        VehicleTagList broken = VehicleZone::FourWheelTags(60, 40);
        broken.erase(broken.begin() + 3); // no tag_wheel_back_right
        zone_.Model("vehicle_jeep_broken", broken);
        zone_.Model("vehicle_tank", VehicleZone::TankTags());
        zone_.Model("vehicle_heli", {{"tag_wheel_front_left", {30, 40, 0}}});
        zone_.Load("vehicles");
        G_ParseScrVehicleInfo();
        G_InitScrVehicles();
        MarkConsole();
    }

    void TearDown() override
    {
        for (int i = 1; i < level.num_entities; ++i)
        {
            if (g_entities[i].r.inuse && g_entities[i].scr_vehicle)
                G_FreeVehicle(&g_entities[i]);
        }
        G_FreeScrVehicles();
        GeomTest::TearDown();
    }

    // A "script_vehicle" entity of the model at the pose, before any vehicle is made of it.
    gentity_s* VehicleEntity(const char* model, std::array<float, 3> origin = {0, 0, 0}, float yaw = 0)
    {
        gentity_s* e = G_Spawn();
        Scr_SetString(&e->classname, scr_const.script_vehicle, SV);
        const float o[3] = {origin[0], origin[1], origin[2]};
        const float a[3] = {0, yaw, 0};
        G_SetOrigin(e, o);
        G_SetAngle(e, a);
        G_SetModel(e, model);
        return e;
    }

    // A vehicle spawned as a script spawns it (its collision map linked at once).
    gentity_s* Vehicle(const char* type, const char* model, std::array<float, 3> origin = {0, 0, 0})
    {
        gentity_s* e = VehicleEntity(model, origin);
        const CaughtComError error = CatchComError([&] { G_SpawnVehicle(e, type, 0); });
        EXPECT_FALSE(error.raised) << error.message;
        return e;
    }

    const vehicle_info_t* Info(const gentity_s* e) { return VEH_GetVehicleInfo(e->scr_vehicle->infoIdx); }

    // One think 50 ms on; the notifies a script heard in it.
    std::vector<std::string> Step(gentity_s* e)
    {
        level.time += VEH_THINK_MSEC;
        Think(e);
        Scr_IncTime(SV);
        std::vector<std::string> heard = Scr_TestLog();
        Scr_TestLog().clear();
        return heard;
    }

    static void Think(gentity_s* e) { entityHandlers[e->handler].think(e); }

    VehicleZone zone_;
};
