// The sample disc's vehicle files, read by the server's loader and by the client's: both must come to the
// same definition, member by member, so that what the client draws and predicts of a vehicle is what the
// server runs.
#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"
#include "support/server_support.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "database/database.h"
#include "game/g_local.h"
#include "tools/ff_writer.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The yard's zone holds these files, "vehicles/<name>", from the sample disc's raw folder.
const char* const kSampleVehicles[] = {"defaultvehicle", "sample_tank",       "sample_truck",
                                       "sample_jeep",    "sample_helicopter", "sample_plane"};

struct Member
{
    const char* name;
    size_t offset;
    size_t size;
};

#define VEH_MEMBER(m) {#m, offsetof(vehicle_info_t, m), sizeof(vehicle_info_t::m)}
#define VEH_FERROX(m)                                                                                          \
    {"ferroxVehParams." #m, offsetof(vehicle_info_t, ferroxVehParams) + offsetof(VehicleParameter, m),        \
     sizeof(VehicleParameter::m)}

// Every member of a definition, the wheeled model's parameters one by one, but the gunner weapons'
// indices: the client looks them up when it reads the file, the server when a vehicle first spawns.
const Member kMembers[] = {
    VEH_MEMBER(name),
    VEH_MEMBER(type),
    VEH_MEMBER(steerWheels),
    VEH_MEMBER(texScroll),
    VEH_MEMBER(quadBarrel),
    VEH_MEMBER(bulletDamage),
    VEH_MEMBER(armorPiercingDamage),
    VEH_MEMBER(grenadeDamage),
    VEH_MEMBER(projectileDamage),
    VEH_MEMBER(projectileSplashDamage),
    VEH_MEMBER(heavyExplosiveDamage),
    VEH_MEMBER(isDrivable),
    VEH_MEMBER(numberOfSeats),
    VEH_MEMBER(numberOfGunners),
    VEH_MEMBER(noSwitchToDriver),
    VEH_MEMBER(driverControlledGunPos),
    VEH_MEMBER(texScrollScale),
    VEH_MEMBER(wheelRotRate),
    VEH_MEMBER(maxSpeed),
    VEH_MEMBER(accel),
    VEH_MEMBER(rotRate),
    VEH_MEMBER(rotAccel),
    VEH_MEMBER(maxBodyPitch),
    VEH_MEMBER(maxBodyRoll),
    VEH_MEMBER(collisionDamage),
    VEH_MEMBER(collisionSpeed),
    VEH_MEMBER(suspensionTravel),
    VEH_MEMBER(turretWeapon),
    VEH_MEMBER(turretHorizSpanLeft),
    VEH_MEMBER(turretHorizSpanRight),
    VEH_MEMBER(turretVertSpanUp),
    VEH_MEMBER(turretVertSpanDown),
    VEH_MEMBER(turretRotRate),
    VEH_MEMBER(turretClampPlayerView),
    VEH_MEMBER(gunnerWeapon),
    VEH_MEMBER(gunnerRotRate),
    VEH_MEMBER(gunnerRestAngles),
    VEH_MEMBER(sndNames),
    VEH_MEMBER(sndIndices),
    VEH_MEMBER(engineSndSpeed),
    VEH_MEMBER(wheelMtrlSndCounts),
    VEH_MEMBER(engineModLoopNaturalRPMs),
    VEH_MEMBER(idleRPMs),
    VEH_MEMBER(gear1MinRPMs),
    VEH_MEMBER(gear1MaxRPMs),
    VEH_MEMBER(gearChangeMPH),
    VEH_MEMBER(gear2MinRPMs),
    VEH_MEMBER(gear2MaxRPMs),
    VEH_MEMBER(engineModLoopModRate),
    VEH_MEMBER(engineModLoopAttenuation),
    VEH_MEMBER(engineModLoopCrossfadeLoadScale),
    VEH_MEMBER(engineModLoopCrossfadeDamageScale),
    VEH_MEMBER(trackLengthInches),
    VEH_MEMBER(clacksCurveDamageStart),
    VEH_MEMBER(clacksCurveDamageEnd),
    VEH_MEMBER(clacksCurveMaxOmitted),
    VEH_MEMBER(treadGrindAttenuation),
    VEH_MEMBER(treadDamageLoopHealthRatio),
    VEH_MEMBER(animType),
    VEH_MEMBER(animSet),
    VEH_MEMBER(mantleAngles),
    VEH_MEMBER(isFerrox),
    VEH_FERROX(m_speed_max),
    VEH_FERROX(m_accel_max),
    VEH_FERROX(m_reverse_scale),
    VEH_FERROX(m_steer_angle_max),
    VEH_FERROX(m_steer_speed),
    VEH_FERROX(m_wheel_radius),
    VEH_FERROX(m_susp_spring_k),
    VEH_FERROX(m_susp_damp_k),
    VEH_FERROX(m_susp_adj),
    VEH_FERROX(m_susp_hard_limit),
    VEH_FERROX(m_tire_fric_fwd),
    VEH_FERROX(m_tire_fric_side),
    VEH_FERROX(m_tire_fric_brake),
    VEH_FERROX(m_tire_fric_hand_brake),
    VEH_FERROX(m_body_mass),
    VEH_FERROX(m_roll_stability),
    VEH_FERROX(m_roll_resistance),
    VEH_FERROX(m_upright_strength),
    VEH_FERROX(m_tilt_fakey),
    VEH_FERROX(m_peel_out_max_speed),
    VEH_FERROX(m_inertia_scale_x),
    VEH_FERROX(m_tire_damp_coast),
    VEH_FERROX(m_tire_damp_brake),
    VEH_FERROX(m_tire_damp_hand),
    VEH_FERROX(m_traction_type),
    VEH_FERROX(m_name),
    VEH_FERROX(m_bbox_min),
    VEH_FERROX(m_bbox_max),
    VEH_FERROX(m_mass_center_offset),
    VEH_FERROX(m_buoyancybox_min),
    VEH_FERROX(m_buoyancybox_max),
    VEH_FERROX(m_water_speed_max),
    VEH_FERROX(m_water_accel_max),
    VEH_FERROX(m_water_turn_accel),
    VEH_FERROX(m_water_turn_speed_max),
};

#undef VEH_MEMBER
#undef VEH_FERROX

std::string SampleFile(const char* name)
{
    const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/raw/vehicles/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class VehSampleFilesTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        store_.emplace();
        level = {};
        level.initializing = 1;
        G_ParseScrVehicleInfo();
        savedClientInfos_ = cg_vehicleInfos;
        cg_vehicleInfos = clientInfos_.get();
        savedClientCount_ = cg_numVehicleInfos;
        cg_numVehicleInfos = 0;
        // The weapon every sample vehicle names, as the zone's weapon table holds it.
        savedWeapons_ = bg_lastParsedWeaponIndex;
        savedWeapon_ = bg_weaponDefs[1];
        turret_.szInternalName = "sample_turret";
        bg_weaponDefs[1] = &turret_;
        bg_lastParsedWeaponIndex = 1;
    }
    void TearDown() override
    {
        bg_weaponDefs[1] = savedWeapon_;
        bg_lastParsedWeaponIndex = savedWeapons_;
        cg_vehicleInfos = savedClientInfos_;
        cg_numVehicleInfos = savedClientCount_;
        G_ParseScrVehicleInfo();
        store_.reset();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // The files as the yard's zone holds them.
    void LoadSampleZone()
    {
        for (const char* name : kSampleVehicles)
        {
            names_.push_back(std::string("vehicles/") + name);
            texts_.push_back(SampleFile(name));
        }
        std::vector<RawFile> raws;
        for (size_t i = 0; i < names_.size(); ++i)
            raws.push_back({names_[i].c_str(), static_cast<int>(texts_[i].size()), texts_[i].c_str()});
        FFZone zone;
        for (RawFile& raw : raws)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        ASSERT_TRUE(FF_LoadZoneBytes(FF_WriteZone(zone), "sample_vehicles"));
    }

    std::unique_ptr<vehicle_info_t[]> clientInfos_ = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);

  private:
    std::optional<ServerConfigstringsInUse> store_;
    std::vector<std::string> names_;
    std::vector<std::string> texts_;
    WeaponDef turret_{};
    WeaponDef* savedWeapon_ = nullptr;
    unsigned int savedWeapons_ = 0;
    vehicle_info_t* savedClientInfos_ = nullptr;
    int savedClientCount_ = 0;
};

TEST_F(VehSampleFilesTest, EverySampleFileIsReadAlikeByTheServerAndTheClient)
{
    LoadSampleZone();
    for (const char* name : kSampleVehicles)
    {
        SCOPED_TRACE(name);
        const int index = VEH_GetVehicleInfoFromName(name);
        ASSERT_GE(index, 0);
        const vehicle_info_t* server = VEH_GetVehicleInfo(index);
        ASSERT_NE(server, nullptr);
        // Its own file, not the fall-back standing in for one that failed to parse.
        EXPECT_STREQ(server->name, name);
        const CaughtComError e = CatchComError([&] { CG_RegisterVehicle(name, static_cast<short>(index)); });
        ASSERT_FALSE(e.raised) << e.message;
        const vehicle_info_t& client = clientInfos_[index];
        for (const Member& m : kMembers)
            EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(server) + m.offset,
                                     reinterpret_cast<const char*>(&client) + m.offset, m.size))
                << m.name;
        for (int i = 0; i < VEH_GUNNER_COUNT; ++i)
            EXPECT_EQ(client.gunnerWeaponIndex[i], client.gunnerWeapon[i][0] ? 1 : 0) << client.gunnerWeapon[i];
    }
}

// The files say what the yard needs of them: the tank drives on six wheels with a turret and one gunner,
// the truck and the jeep run on four, the truck with a turret and a gunner of its own, and the jeep asks
// for the wheeled model and carries no turret (its model has no barrel or flash, and a driven vehicle
// with a turret weapon needs both).
TEST_F(VehSampleFilesTest, TheYardsVehiclesAreOfTheirKinds)
{
    struct Case
    {
        const char* name;
        int type;
        int drivable;
        int seats;
        int gunners;
        int ferrox;
        const char* turret;
    };
    const Case cases[] = {
        {"defaultvehicle", 0, 0, 0, 0, 0, "sample_turret"},
        {"sample_tank", 1, 1, 2, 1, 0, "sample_turret"},
        {"sample_truck", 0, 0, 4, 1, 0, "sample_turret"},
        {"sample_jeep", 0, 1, 2, 0, 1, ""},
        {"sample_helicopter", 5, 1, 2, 1, 0, "sample_turret"},
        {"sample_plane", 2, 0, 1, 0, 0, "sample_turret"},
    };
    LoadSampleZone();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const vehicle_info_t* info = VEH_GetVehicleInfo(VEH_GetVehicleInfoFromName(c.name));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, c.name);
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(info->isDrivable, c.drivable);
        EXPECT_EQ(info->numberOfSeats, c.seats);
        EXPECT_EQ(info->numberOfGunners, c.gunners);
        EXPECT_EQ(info->isFerrox, c.ferrox);
        EXPECT_STREQ(info->turretWeapon, c.turret);
    }
}

// A definition is cleared before its file is read, so a tuning key the jeep's file leaves out is 0, not
// the model's default: no hand brake, no coasting, no upright, no springs. Each member the jeep drives by
// must be given, and the buoyancy box too, which alone makes it float.
TEST_F(VehSampleFilesTest, TheJeepGivesEveryTuningItDrivesBy)
{
    LoadSampleZone();
    const vehicle_info_t* info = VEH_GetVehicleInfo(VEH_GetVehicleInfoFromName("sample_jeep"));
    ASSERT_NE(info, nullptr);
    const VehicleParameter& p = info->ferroxVehParams;
    const struct
    {
        const char* name;
        float value;
    } given[] = {
        {"m_speed_max", p.m_speed_max},
        {"m_accel_max", p.m_accel_max},
        {"m_reverse_scale", p.m_reverse_scale},
        {"m_steer_angle_max", p.m_steer_angle_max},
        {"m_steer_speed", p.m_steer_speed},
        {"m_wheel_radius", p.m_wheel_radius},
        {"m_susp_spring_k", p.m_susp_spring_k},
        {"m_susp_damp_k", p.m_susp_damp_k},
        {"m_susp_hard_limit", p.m_susp_hard_limit},
        {"m_tire_fric_fwd", p.m_tire_fric_fwd},
        {"m_tire_fric_side", p.m_tire_fric_side},
        {"m_tire_fric_brake", p.m_tire_fric_brake},
        {"m_tire_fric_hand_brake", p.m_tire_fric_hand_brake},
        {"m_tire_damp_coast", p.m_tire_damp_coast},
        {"m_tire_damp_brake", p.m_tire_damp_brake},
        {"m_tire_damp_hand", p.m_tire_damp_hand},
        {"m_body_mass", p.m_body_mass},
        {"m_roll_stability", p.m_roll_stability},
        {"m_roll_resistance", p.m_roll_resistance},
        {"m_upright_strength", p.m_upright_strength},
        {"m_peel_out_max_speed", p.m_peel_out_max_speed},
    };
    for (const auto& g : given)
        EXPECT_GT(g.value, 0.0f) << g.name;
    EXPECT_EQ(p.m_traction_type, TRACTION_TYPE_ALL_WD);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(p.m_buoyancybox_min[i], p.m_buoyancybox_max[i]) << "axis " << i;
    EXPECT_NE(p.m_buoyancybox_min[0], 0.0f);
}
} // namespace
