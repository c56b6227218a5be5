// Driven vehicles on the yard, frame after frame as the server runs them: four wheeled jeeps on the real
// physics library fed by their drivers' commands and a flown helicopter give the same bits twice in one
// process and the bits kept here (so that another processor, or the C library's baseline maths variants,
// are checked too), and the frames of four driven jeeps and a flown helicopter, their physics steps and
// thinks, allocate nothing.
#include "veh_fixture.h"

#include "bgame/bg_dvars.h"
#include "core/curve_manager.h"
#include "core/kx_glue.h"
#include "core/memfile.h"
#include "game/g_random.h"
#include "game/g_save_memory.h"
#include "game/g_save_records.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/rigid_body.h"
#include "server/sv_local.h"
#include "support/heap_count.h"
#include "tests/determinism/det_hash.h"
#include "tools/cm_builder.h"
#include "vehicle/ferrox_drive_inputs.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_pmove.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kFrames = 120; // 6 s of 50 ms server frames
constexpr int kSentinel = 0x5A0FF0A5;

// The bits of one run: every frame's poses and the vehicle part of a save written at its end.
struct DriveBits
{
    std::vector<uint32_t> poses;
    std::vector<uint8_t> saved;
    uint64_t hash = 0;
};

struct Lane
{
    float x, y, yaw;
    int steer; // the stick's rightmove while turning
};
constexpr std::array<Lane, 4> kLanes = {{
    {-420.0f, -700.0f, 0.0f, -60},
    {-420.0f, -460.0f, 0.0f, -60},
    {-420.0f, -220.0f, 0.0f, -60},
    {-420.0f, 200.0f, 0.0f, -60},
}};

// A driver's command: settle, gas, turn, straight, reverse against the roll, the hand brake, let go.
usercmd_s DriverCommand(int frame, const Lane& lane)
{
    usercmd_s cmd{};
    if (frame >= 6 && frame < 40)
        cmd.buttons |= FERROX_BUTTON_GAS;
    if (frame >= 22 && frame < 36)
        cmd.rightmove = static_cast<int8_t>(lane.steer);
    if (frame >= 60 && frame < 80)
        cmd.buttons |= FERROX_BUTTON_REVERSE;
    if (frame >= 80 && frame < 95)
        cmd.buttons |= FERROX_BUTTON_HANDBRAKE;
    return cmd;
}

class VehicleDriveTest : public VehicleTest
{
  protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        // The server's and the movement's settings as a running game has them (a vehicle publishes its pose
        // by whether the clients move their own vehicles), whichever suites ran before.
        SV_RegisterDvars();
        BG_RegisterDvars();
        CMB_Description d = CMB_YardLevelDescription();
        const auto savedEnts = cm.mapEnts;
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        cm.mapEnts = savedEnts;
        CM_ClearWorld();

        // The sample jeep's tuning with the model's defaults for what its file leaves out, its wheels hanging
        // 20 below their tags so that the tests' model, whose body is a small box about its origin, stands
        // clear of the floor.
        driveZone_.File(
            "course_jeep",
            "VEHICLEFILE\\type\\4 wheel\\isDrivable\\1\\isFerrox\\1\\maxSpeed\\25\\accel\\12"
            "\\ferrox_steer_angle_max\\0.6\\ferrox_steer_speed\\2\\ferrox_body_mass\\1500"
            "\\ferrox_wheel_radius\\14\\ferrox_susp_spring_k\\30\\ferrox_susp_damp_k\\3"
            "\\ferrox_susp_adj\\20\\ferrox_susp_hard_limit\\23\\ferrox_traction_type\\TRACTION_TYPE_ALL_WD"
            "\\ferrox_tire_fric_fwd\\1.2\\ferrox_tire_fric_side\\1.5\\ferrox_roll_stability\\10"
            "\\ferrox_roll_resistance\\100\\ferrox_upright_strength\\50\\ferrox_reverse_scale\\0.8"
            "\\ferrox_peel_out_max_speed\\150\\ferrox_tire_damp_coast\\10\\ferrox_tire_damp_brake\\100"
            "\\ferrox_tire_damp_hand\\10000\\ferrox_tilt_fakey\\0.25\\ferrox_inertia_scale_x\\1"
            "\\ferrox_mass_center_offset_z\\20\\ferrox_bbox_min_x\\-60\\ferrox_bbox_min_y\\-32"
            "\\ferrox_bbox_min_z\\0\\ferrox_bbox_max_x\\60\\ferrox_bbox_max_y\\32\\ferrox_bbox_max_z\\40");
        driveZone_.Model("vehicle_course_jeep", VehicleZone::FourWheelTags(60, 40));
        driveZone_.Load("vehicle_drives");

        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        Phys_LevelLoaded(0);
        cCurveManager::Reset();
        SaveMemory_InitializeSaveSystem();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        G_srand(1234);
    }

    void TearDown() override
    {
        gentity_s& p = g_entities[0];
        p.client = nullptr;
        client_.sess.cmd = {};
        client_.ps.pm_flags = 0;
        client_.ps.eFlags = 0;
        VehicleTest::TearDown();
        Phys_ResetForTest();
        cCurveManager::Reset();
        MemFile_FreeSaveBuffer();
    }

    gentity_s* Jeep(const Lane& lane)
    {
        gentity_s* e = VehicleEntity("vehicle_course_jeep", {lane.x, lane.y, 0.0f}, lane.yaw);
        const CaughtComError error = CatchComError([&] { G_SpawnVehicle(e, "course_jeep", 0); });
        EXPECT_FALSE(error.raised) << error.message;
        return e;
    }

    // A helicopter flown by the player's client.
    gentity_s* Heli()
    {
        gentity_s* e = VehicleEntity("vehicle_heli", {0.0f, 0.0f, 128.0f}, 90.0f);
        const CaughtComError error = CatchComError([&] { G_SpawnVehicle(e, "heli", 0); });
        EXPECT_FALSE(error.raised) << error.message;
        gentity_s* p = &g_entities[0];
        p->client = &client_;
        p->r.inuse = 1;
        p->s.eType = ET_PLAYER;
        e->r.ownerNum.setEnt(p);
        p->r.ownerNum.setEnt(e);
        e->scr_vehicle->jitter = {100, 200, 0, {2, 2, 2}, {}, {}, {}};
        return e;
    }

    // The pilot: climb while turning, then across the yard, then let go to hover.
    void PilotCommand(int frame)
    {
        usercmd_s& cmd = client_.sess.cmd;
        cmd = {};
        if (frame < 40)
        {
            cmd.forwardmove = 40;
            cmd.yawmove = 60;
            cmd.pitchmove = -50;
        }
        else if (frame < 80)
        {
            cmd.forwardmove = 127;
            cmd.rightmove = -70;
        }
    }

    // One server frame: the drivers' commands as the movement hands them over, the physics step, then every
    // vehicle's think.
    void Frame(const std::vector<gentity_s*>& jeeps, gentity_s* heli, int frame)
    {
        level.time += VEH_THINK_MSEC;
        for (size_t i = 0; i < jeeps.size(); ++i)
        {
            usercmd_s cmd = DriverCommand(frame, kLanes[i]);
            G_SetVehDriverInputs(0, jeeps[i]->s.number, cmd);
        }
        if (heli)
            PilotCommand(frame);
        UpdateRigidBody(0.001f * VEH_THINK_MSEC);
        for (gentity_s* e : jeeps)
            Think(e);
        if (heli)
            Think(heli);
    }

    static void Bits(std::vector<uint32_t>& out, const float* f, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t u;
            std::memcpy(&u, &f[i], sizeof(u));
            out.push_back(u);
        }
    }

    // Every vehicle's published pose and, for a jeep, its chassis body and its wheels' travel.
    static void Poses(std::vector<uint32_t>& out, const std::vector<gentity_s*>& vehicles)
    {
        for (const gentity_s* e : vehicles)
        {
            Bits(out, e->r.currentOrigin, 3);
            Bits(out, e->r.currentAngles, 3);
            Bits(out, e->scr_vehicle->phys.vel, 3);
            const FerroxVehicle* v = e->scr_vehicle->ferroxVehicle;
            if (!v || !v->m_phys_user_data)
                continue;
            const rigid_body& b = *v->m_phys_user_data->body;
            for (const math::Dir3* row : {&b.m_mat.x, &b.m_mat.y, &b.m_mat.z, &b.m_t_vel, &b.m_a_vel})
                Bits(out, &(*row)[0], 3);
            for (int k = 0; k < FERROX_WHEEL_SLOTS; ++k)
                if (const rigid_body_constraint_wheel* w = v->get_slot_wheel(k))
                    Bits(out, &w->m_wheel_displaced_center_dist, 1);
        }
    }

    // The vehicle part of a save's server body as the level's save writes it.
    static std::vector<uint8_t> Saved()
    {
        SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
        SaveMemory_InitializeGameSave(save);
        SaveMemory_StartSegment(save, 1, true);
        for (int i = 0; i < MAX_VEHICLES; ++i)
            WriteVehicle(&level.vehicles[i], save);
        G_SaveCurveInfo(save);
        G_SaveVehicleInfo(save);
        G_SaveWriteInt(kSentinel, save);
        SaveMemory_StartSegment(save, -1, true);
        MemoryFile* body = SaveMemory_GetServerMemoryFile(save);
        MemFile_InitForReading(body, false, false);
        MemFile_MoveToSegment(body, 1);
        std::vector<uint8_t> out;
        for (;;)
        {
            out.push_back(static_cast<uint8_t>(G_SaveReadByte(save)));
            if (out.size() >= 4 && out[out.size() - 4] == 0x5A && out[out.size() - 3] == 0x0F &&
                out[out.size() - 2] == 0xF0 && out[out.size() - 1] == 0xA5)
                break;
        }
        body->flush = false;
        MemFile_FinalizeReading(body, false);
        out.resize(out.size() - 4);
        return out;
    }

    DriveBits Drive()
    {
        DriveBits run;
        std::vector<gentity_s*> jeeps;
        for (const Lane& lane : kLanes)
            jeeps.push_back(Jeep(lane));
        gentity_s* heli = Heli();
        const std::array<float, 3> heliStart = {heli->r.currentOrigin[0], heli->r.currentOrigin[1],
                                                heli->r.currentOrigin[2]};
        std::vector<gentity_s*> all = jeeps;
        all.push_back(heli);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            Frame(jeeps, heli, frame);
            Poses(run.poses, all);
        }
        for (size_t i = 0; i < jeeps.size(); ++i)
        {
            const gentity_s* e = jeeps[i];
            EXPECT_NE(e->scr_vehicle->ferroxVehicle, nullptr) << i;
            EXPECT_GT(std::hypot(e->r.currentOrigin[0] - kLanes[i].x, e->r.currentOrigin[1] - kLanes[i].y),
                      100.0f)
                << "jeep " << i << " drove";
            for (int axis : {0, 2})
                EXPECT_LT(std::fabs(std::remainder(e->r.currentAngles[axis], 360.0f)), 10.0f)
                    << "jeep " << i << " stopped on its wheels";
        }
        EXPECT_GT(
            std::hypot(heli->r.currentOrigin[0] - heliStart[0], heli->r.currentOrigin[1] - heliStart[1]),
            100.0f)
            << "the helicopter flew";
        run.saved = Saved();
        DetHash hash;
        for (uint32_t u : run.poses)
            hash.Int(static_cast<int32_t>(u));
        for (uint8_t b : run.saved)
            hash.Int(b);
        run.hash = hash.Value();
        return run;
    }

    std::unique_ptr<CMB_Map> map_;
    VehicleZone driveZone_;
};

TEST_F(VehicleDriveTest, TheDriveAndTheFlightGiveTheSameBitsTwiceAndTheBitsKeptHere)
{
    const DriveBits first = Drive();
    TearDown();
    SetUp();
    const DriveBits second = Drive();

    ASSERT_EQ(first.poses.size(), second.poses.size());
    for (size_t i = 0; i < first.poses.size(); ++i)
        ASSERT_EQ(first.poses[i], second.poses[i]) << "pose word " << i;
    EXPECT_EQ(first.saved, second.saved);
    EXPECT_GT(first.saved.size(), static_cast<size_t>(4 * MAX_VEHICLES)) << "the vehicles were saved";

    constexpr uint64_t kKept = 0xc69059219ee288e9ull;
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llxull", static_cast<unsigned long long>(first.hash));
    EXPECT_EQ(first.hash, kKept) << "the run's hash is " << text;
}

// The frames of four driven jeeps and a flown helicopter once every wheeled model is set up: the commands,
// the physics step and every vehicle's think.
TEST_F(VehicleDriveTest, DrivenJeepsFramesAndAFlownHelicoptersThinksAllocateNothing)
{
    std::vector<gentity_s*> jeeps;
    for (const Lane& lane : kLanes)
        jeeps.push_back(Jeep(lane));
    gentity_s* heli = Heli();
    for (int frame = 0; frame < 10; ++frame)
        Frame(jeeps, heli, frame);
    for (const gentity_s* e : jeeps)
        ASSERT_NE(FerroxVehicle_PhysObject(e->scr_vehicle->ferroxVehicle), 0);
    HeapCount_Start();
    for (int frame = 10; frame < 90; ++frame)
        Frame(jeeps, heli, frame);
    EXPECT_EQ(HeapCount_Stop(), 0);
}

} // namespace
