// Vehicles on the client: the engine's two gears and cross-fade, tread scroll and clacks, the overheat
// effect, and wheels placed on the ground through their cache.
#include "cg_snapshot_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_vehicle_client.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "script/scr_stringlist.h"
#include "sound/snd_local.h"
#include "support/sound_defaults.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "tools/cm_builder.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Playback ids by alias name, each on a 3-D channel taken as a start takes it.
std::map<std::string, int> g_ids;
std::vector<std::string> g_fadedIn; // every fade-in's alias, in order
int PlayLoop(int, int, const float*, int, const char* alias)
{
    g_fadedIn.push_back(alias);
    auto it = g_ids.find(alias);
    if (it == g_ids.end())
        it = g_ids
                 .emplace(alias, SoundDefaults_StartChannel(SoundDefaults_Alias(alias), SND_FIRST_3D_CHANNEL,
                                                            SND_MAX_3D_CHANNELS))
                 .first;
    return it->second;
}

class CgVehicleClientTest : public CgSnapshotTest
{
  protected:
    void SetUp() override
    {
        CgSnapshotTest::SetUp();
        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        savedInfos_ = cg_vehicleInfos;
        infos_ = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);
        cg_vehicleInfos = infos_.get();
        g_ids.clear();
        g_fadedIn.clear();
        // The loops play on the 3-D channels, which a running driver has.
        saved3DChannels_ = g_snd.max_3D_channels;
        g_snd.max_3D_channels = SND_MAX_3D_CHANNELS;
        cg_fadeInSoundAliasByNameHook = PlayLoop;
        def_ = &infos_[2];
        def_->type = 0;
        centity_s& v = Vehicle();
        v.nextState.un2.vehicleState.vehicleType = 0x70002; // the type is the low 16 bits
        cg().clientNum = 0;
        cg().bgs.clientinfo[0].attachedEntNum = CG_ENTNUM_NONE;
    }
    void TearDown() override
    {
        // A record the test lent is the test's own, however the test ended: only one the client game
        // took from its memory is given back.
        g_snd.max_3D_channels = saved3DChannels_;
        centity_s& v = cent(40);
        if (v.vehicleInfo == &lentInfo_)
            v.vehicleInfo = nullptr;
        v.ferroxVeh = nullptr;
        CG_FreeVehicleInfo(0, &v);
        cg_fadeInSoundAliasByNameHook = nullptr;
        SoundDefaults_ClearChannels();
        cg_vehicleInfos = savedInfos_;
        DObjShutdown();
        CgSnapshotTest::TearDown();
    }
    centity_s& Vehicle()
    {
        centity_s& c = cent(40);
        c.nextState.number = 40;
        c.nextState.eType = ET_VEHICLE;
        return c;
    }
    void EngineDef()
    {
        std::strcpy(def_->sndNames[8], "load_loop");
        std::strcpy(def_->sndNames[6], "idle_loop");
        def_->engineSndSpeed = 352.0f; // 20 mph
        def_->idleRPMs = 800.0f;
        def_->gear1MinRPMs = 1000.0f;
        def_->gear1MaxRPMs = 3000.0f;
        def_->gearChangeMPH = 10.0f;
        def_->gear2MinRPMs = 2000.0f;
        def_->gear2MaxRPMs = 4000.0f;
        def_->maxSpeed = 30.0f * 17.6f;
        def_->engineModLoopNaturalRPMs = 2000.0f;
    }
    // The script pitch set on the alias's channel, which it moves towards.
    static float Pitch(const char* alias)
    {
        const int index = SND_GetPlaybackChannel(g_ids.at(alias));
        EXPECT_GE(index, 0) << alias;
        return index < 0 ? -1.0f : g_snd.chaninfo[index].script_pitch.get_goal();
    }
    // The script volume set on the alias's channel, which it moves towards.
    static float Attenuation(const char* alias)
    {
        const int index = SND_GetPlaybackChannel(g_ids.at(alias));
        EXPECT_GE(index, 0) << alias;
        return index < 0 ? -1.0f : g_snd.chaninfo[index].script_fade.get_goal();
    }

    vehicle_info_t* def_ = nullptr;
    int saved3DChannels_ = 0;
    // The client's record of vehicle 40 when a test hands it one instead of the client game's own.
    cgVehicle_s lentInfo_{};
    FerroxVehicle model_; // a tank's wheeled model that is never stepped
    std::unique_ptr<vehicle_info_t[]> infos_;
    vehicle_info_t* savedInfos_ = nullptr;
};

TEST_F(CgVehicleClientTest, AtRestTheNoLoadLoopPlaysAloneAtItsIdlePitch)
{
    EngineDef();
    CG_UpdateVehicleSounds(0, &Vehicle());
    EXPECT_FLOAT_EQ(Attenuation("idle_loop"), 1.0f);
    EXPECT_FLOAT_EQ(Attenuation("load_loop"), 0.0f);
    // Without a rigid-body vehicle the idle speed runs the first gear from its minimum.
    EXPECT_FLOAT_EQ(Pitch("load_loop"), 0.5f);
    EXPECT_FLOAT_EQ(Pitch("idle_loop"), 0.5f);
}

TEST_F(CgVehicleClientTest, ExactlyAtTheGearChangeTheSecondGearTakesOver)
{
    EngineDef();
    centity_s& v = Vehicle();
    v.currentState.pos.trDelta[0] = 176.0f; // 10 mph
    CG_UpdateVehicleSounds(0, &v);
    EXPECT_FLOAT_EQ(Pitch("load_loop"), 1.0f); // gear2MinRPMs 2000 over 2000
    EXPECT_NEAR(Attenuation("load_loop"), std::sin(1.5707964f * 0.5f), 1e-6f);
    // Each screen update asks for its loops again.
    CG_ClearSoundPlaybackTracking();
    g_snd.chaninfo[SND_GetPlaybackChannel(g_ids.at("load_loop"))].script_pitch.goal = 0.0f;
    v.currentState.pos.trDelta[0] = 88.0f; // 5 mph: first gear half-way
    CG_UpdateVehicleSounds(0, &v);
    EXPECT_FLOAT_EQ(Pitch("load_loop"), 1.0f); // 1000 + 5 x 2000 / 10
    // In the second gear the top speed is taken as stored: (15 - 10) x 2000 / (528 - 10).
    CG_ClearSoundPlaybackTracking();
    v.currentState.pos.trDelta[0] = 264.0f;
    CG_UpdateVehicleSounds(0, &v);
    EXPECT_NEAR(Pitch("load_loop"), (2000.0f + 5.0f * 2000.0f / (528.0f - 10.0f)) / 2000.0f, 1e-5f);
}

TEST_F(CgVehicleClientTest, ThePlayersOwnVehicleUsesThePlayerLoopsAndOthersTheEngineSounds)
{
    EngineDef();
    std::strcpy(def_->sndNames[9], "load_loop_plr");
    std::strcpy(def_->sndNames[7], "idle_loop_plr");
    cg().bgs.clientinfo[0].attachedEntNum = 40;
    CG_UpdateVehicleSounds(0, &Vehicle());
    EXPECT_EQ(g_ids.count("load_loop_plr") + g_ids.count("idle_loop_plr"), 2u);
    EXPECT_EQ(g_ids.count("load_loop"), 0u);

    // Without the modulated loops: the high engine and the low idle.
    *def_ = vehicle_info_t{};
    std::strcpy(def_->sndNames[3], "high_engine");
    std::strcpy(def_->sndNames[0], "low_idle");
    def_->engineSndSpeed = 100.0f;
    Vehicle().currentState.pos.trDelta[1] = 100.0f;
    CG_UpdateVehicleSounds(0, &Vehicle());
    EXPECT_FLOAT_EQ(Attenuation("high_engine"), 1.0f);
    EXPECT_NEAR(Attenuation("low_idle"), 0.0f, 1e-6f);
}

TEST_F(CgVehicleClientTest, TreadClacksPlayOncePerFrameOnTheHardestGround)
{
    std::strcpy(def_->sndNames[16], "clack_soft_%d");
    std::strcpy(def_->sndNames[17], "clack_hard_%d");
    def_->wheelMtrlSndCounts[0] = 0;
    def_->wheelMtrlSndCounts[1] = 3;
    def_->trackLengthInches = 10;
    centity_s& v = Vehicle();
    v.ferroxVeh = &model_; // a wheeled model that keeps the tread accumulators
    cgVehicle_s& info = lentInfo_;
    v.vehicleInfo = &info;
    info.wheelSurfType[0] = 19; // the left tread: water (soft) and metal (hard)
    info.wheelSurfType[4] = 13;
    info.wheelSurfType[1] = 8; // the right tread: grass only
    cg().bgs.frametime = 100;
    v.currentState.pos.trDelta[0] = 250.0f; // 25 inches this frame: two and a half links
    CG_UpdateVehicleSounds(0, &v);
    // A clack plays as the pick of its alias for the vehicle.
    std::vector<std::string> clacks;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "Com_PickSoundAlias" &&
            std::string(com_callTraceArgs[i]).rfind("clack_", 0) == 0)
            clacks.push_back(com_callTraceArgs[i]);
    ASSERT_EQ(clacks.size(), 2u); // one per tread however many links passed
    EXPECT_EQ(clacks[0].substr(0, 11), "clack_hard_");
    EXPECT_EQ(clacks[0].substr(clacks[0].size() - 3), " 40");
    EXPECT_EQ(clacks[1], "clack_soft_%d 40"); // no count: the name as it stands
    EXPECT_EQ(*FerroxVehicle_TrackDistAccum(v.ferroxVeh, 0), 5);
    // A definition's format that asks for anything but one number is not formatted.
    std::strcpy(def_->sndNames[17], "clack_%s_%d");
    Com_ClearCallTrace();
    CG_UpdateVehicleSounds(0, &v);
    std::vector<std::string> names;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "Com_PickSoundAlias" &&
            std::string(com_callTraceArgs[i]).rfind("clack_", 0) == 0)
            names.push_back(com_callTraceArgs[i]);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "clack_%s_%d 40");
}

TEST_F(CgVehicleClientTest, TreadScrollFollowsSpeedAndTheScaleDvar)
{
    centity_s& v = Vehicle();
    cgVehicle_s& info = lentInfo_;
    info.materialTime = 1.0f;
    v.vehicleInfo = &info;
    VEH_UpdateMaterialTime(&v, 100.0f, 176.0f);
    EXPECT_EQ(info.materialTime, 0.0f); // no scroll on this vehicle
    def_->texScroll = 1;
    def_->texScrollScale = 2.0f;
    VEH_UpdateMaterialTime(&v, 100.0f, 176.0f);
    EXPECT_FLOAT_EQ(info.materialTime, 0.2f);
    const dvar_s* scale = Dvar_RegisterFloat("g_vehicleTexScrollScale", 5.0f, 0.0f, 100.0f, 0, "");
    Dvar_SetFloat(scale, 5.0f);
    VEH_UpdateMaterialTime(&v, 100.0f, -88.0f);
    EXPECT_NEAR(info.materialTime, 0.2f - 0.25f, 1e-6f);
    Dvar_SetFloat(scale, 0.0f); // 0: the definition's scale again
}

TEST_F(CgVehicleClientTest, ADrawnVehicleIsLitFromAboveWithItsScrollTime)
{
    centity_s& v = Vehicle();
    v.nextState.un3.vehicleXModel = 6;
    CG_Vehicle(0, &v);
    EXPECT_EQ(Calls("R_AddDObjToScene"), 0); // no model: not drawn
    XModelStore store;
    cgs().gameModels[6] =
        &store.Build("jeep", {static_cast<uint16_t>(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER))},
                     {}, {}, {{0, 0, 0}}, 40.0f);
    def_->texScroll = 1;
    def_->texScrollScale = 1.0f;
    v.nextState.lerp.pos.trDelta[0] = 176.0f;
    cg().frametime = 1000;
    cg().time = 4000;
    CG_Vehicle(0, &v);
    CG_Vehicle(0, &v);
    // The script callback is spawned once; the compass hears of the vehicle every frame.
    EXPECT_TRUE(v.scriptThreaded);
    EXPECT_EQ(Calls("CG_CompassUpdateVehicleInfo"), 2);
    // Lit from 32 above, skinned, and scrolled by the time less the accumulated scroll (1 + 1 + 1).
    std::vector<std::string> draws;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "R_AddDObjToScene")
            draws.push_back(com_callTraceArgs[i]);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1], "40 4 0 0 32 1 0");
    Com_SafeClientDObjFree(40, 0);
    cgs().gameModels[6] = nullptr;
}

TEST_F(CgVehicleClientTest, AnOverheatingVehicleGunPlaysItsEffectOnceAtTheSeatsFlash)
{
    WeaponDef def{};
    def.overheatWeapon = 1;
    def.iHeatIndex = 2;
    snd_alias_list_t hiss{"hiss_plr", nullptr, 0};
    def.overheatSoundPlayer = &hiss;
    def.viewLastShotEjectEffect = reinterpret_cast<const FxEffectDef*>(&def);
    WeaponDef* saved = bg_weaponDefs[1];
    bg_weaponDefs[1] = &def;
    const unsigned int gunner2 = SL_GetString("tag_flash_gunner2", 0, SCRIPTINSTANCE_SERVER);
    const unsigned int flash = SL_GetString("tag_flash", 0, SCRIPTINSTANCE_SERVER);
    playerState_s& ps = cg().predictedPlayerState;
    ps.weapon = 1;
    ps.eFlags = 0x100;
    ps.viewlocked_entNum = 40;
    centity_s& v = Vehicle();
    // The gun's body: its origin, the second gunner's barrel flash and the plain flash, bones 0 to 2.
    XModelStore store;
    const auto origin = static_cast<uint16_t>(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER));
    XModel& model =
        store.Build("halftrack", {origin, static_cast<uint16_t>(gunner2), static_cast<uint16_t>(flash)},
                    {0, 0}, {0, 0, 40.0f, 0, 0, 40.0f}, {{0, 0, 0}, {0, 0, 40.0f}, {0, 0, 40.0f}}, 40.0f);
    DObjModel_s list{&model, 0, false};
    Com_ClientDObjCreate(&list, 1, nullptr, 40, 0);
    // The entity and the bone each effect is bolted to.
    auto bolts = []
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "FX_PlayBoltedEffect")
            {
                std::vector<std::string> args;
                std::string word;
                for (const char* c = com_callTraceArgs[i];; ++c)
                {
                    if (*c && *c != ' ')
                    {
                        word += *c;
                        continue;
                    }
                    args.push_back(word);
                    word.clear();
                    if (!*c)
                        break;
                }
                out.push_back(args[3] + " " + args[4]);
            }
        return out;
    };
    CG_UpdateVehicleOverheatFX(0, nullptr, &v); // not overheating
    ps.overheating[2] = true;
    ps.vehiclePos = 2;
    CG_UpdateVehicleOverheatFX(0, nullptr, &v);
    CG_UpdateVehicleOverheatFX(0, nullptr, &v);
    EXPECT_EQ(bolts(), (std::vector<std::string>{"40 1"}));
    // Cooled down, then overheating again from seat 5 (no gunner's barrel): the plain flash tag.
    ps.overheating[2] = false;
    CG_UpdateVehicleOverheatFX(0, nullptr, &v);
    EXPECT_FALSE(v.didOverheatFx);
    ps.overheating[2] = true;
    ps.vehiclePos = 5;
    CG_ClearSoundPlaybackTracking(); // a later frame
    CG_UpdateVehicleOverheatFX(0, nullptr, &v);
    EXPECT_EQ(bolts().back(), "40 2");
    EXPECT_EQ(std::count(g_fadedIn.begin(), g_fadedIn.end(), "hiss_plr"), 2);
    // Leaving the vehicle's gun clears the mark.
    ps.eFlags = 0;
    CG_UpdateVehicleOverheatFX(0, nullptr, &v);
    EXPECT_FALSE(v.didOverheatFx);
    bg_weaponDefs[1] = saved;
    Com_SafeClientDObjFree(40, 0);
}

// ---- wheels on the ground ----

class CgVehicleWheelTest : public CgVehicleClientTest
{
  protected:
    void SetUp() override
    {
        CgVehicleClientTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        CMB_Description d;
        const int metal = CMB_AddMaterial(&d, "metal", 13 << 20, CONTENTS_SOLID);
        const float mins[3] = {-500.0f, -500.0f, -16.0f};
        const float maxs[3] = {500.0f, 500.0f, 0.0f};
        CMB_AddBox(&d, mins, maxs, CONTENTS_SOLID, metal);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        // A body with two wheel tags, 10 above its origin.
        XModel& model = store_.Build(
            "truck", {Name("tag_origin"), Name("tag_wheel_front_left"), Name("tag_wheel_back_right")}, {0, 0},
            {50.0f, 20.0f, 10.0f, -50.0f, -20.0f, 10.0f},
            {{0, 0, 0}, {50.0f, 20.0f, 10.0f}, {-50.0f, -20.0f, 10.0f}}, 80.0f);
        DObjModel_s list{&model, 0, false};
        Com_ClientDObjCreate(&list, 1, nullptr, 40, 0);
        def_->suspensionTravel = 20.0f;
        Vehicle().pose.cullIn = 2;
    }
    void TearDown() override
    {
        Com_SafeClientDObjFree(40, 0);
        CG_FreeVehicleInfo(0, &cent(40));
        CM_Shutdown();
        map_.reset();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        CgVehicleClientTest::TearDown();
    }
    static uint16_t Name(const char* s)
    {
        return static_cast<uint16_t>(SL_GetString(s, 0, SCRIPTINSTANCE_SERVER));
    }

    XModelStore store_;
    std::unique_ptr<CMB_Map> map_;
};

TEST_F(CgVehicleWheelTest, WheelsRestOnTheGroundAndReuseTheirCacheAtRest)
{
    centity_s& v = Vehicle();
    CG_Vehicle_PreControllers(0, &v);
    const CEntVehicleInfo& pose = v.pose.vehicle;
    // From 50 above the ground to 10 below it: stopped at 50 of 60.
    const unsigned short onGround =
        static_cast<unsigned short>(static_cast<int>(65535.0f * (50.0f / 60.0f) + 0.5f));
    // (within the collision's margin off the surface)
    EXPECT_NEAR(pose.wheelFraction[0], onGround, 200);
    EXPECT_NEAR(pose.wheelFraction[3], pose.wheelFraction[0], 0);
    EXPECT_EQ(v.vehicleInfo->wheelSurfType[0], 13);
    EXPECT_EQ(pose.wheelBoneIndex[1], 254); // no tag: left out
    ASSERT_NE(v.vehicleInfo->vehicle_cache, nullptr);
    EXPECT_EQ(v.vehicleInfo->vehicle_cache->wheel_mask, (1 << 0) | (1 << 3));

    // At rest the cache answers without a trace.
    v.vehicleInfo->vehicle_cache->hit_fractions[0] = 0.5f;
    CG_Vehicle_PreControllers(0, &v);
    EXPECT_EQ(pose.wheelFraction[0], 32768);

    // Lifted off the ground: full extension, no surface.
    v.pose.origin[2] = 500.0f;
    CG_Vehicle_PreControllers(0, &v);
    EXPECT_EQ(pose.wheelFraction[0], 65535);
    EXPECT_EQ(v.vehicleInfo->wheelSurfType[0], 0);

    // Not about to be skinned: no wheel is placed.
    v.pose.cullIn = 0;
    CG_Vehicle_PreControllers(0, &v);
    EXPECT_EQ(pose.wheelBoneIndex[0], 254);
}

TEST_F(CgVehicleWheelTest, AnglesComeFromTheFixedPointNetworkState)
{
    centity_s& v = Vehicle();
    v.pose.cullIn = 0;
    v.pose.angles[1] = 30.0f;
    v.currentState.u.vehicle.bodyPitch = v.nextState.lerp.u.vehicle.bodyPitch = 10 * 32;
    v.currentState.u.vehicle.gunYaw = 20 * 32;
    v.nextState.lerp.u.vehicle.gunYaw = 40 * 32;
    v.currentState.apos.trBase[1] = v.nextState.lerp.apos.trBase[1] = 30.0f;
    v.nextState.lerp.u.vehicle.gunnerAngles[4 - 1].yaw = -90 * 32;
    cg().frameInterpolation = 0.5f;
    CG_Vehicle_PreControllers(0, &v);
    const CEntVehicleInfo& pose = v.pose.vehicle;
    EXPECT_EQ(pose.pitch, static_cast<short>(std::floor(10.0f * 182.04445f + 0.5f)));
    EXPECT_EQ(pose.yaw, static_cast<short>(std::floor(30.0f * 182.04445f + 0.5f))); // turret 30 off the body
    EXPECT_EQ(pose.gunnerYaw[3], static_cast<short>(std::floor(-45.0f * 182.04445f + 0.5f)));
    EXPECT_EQ(pose.steerPitch, 0); // no wheel spin rate
}

} // namespace
