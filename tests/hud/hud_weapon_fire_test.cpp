// Fire events on the client: the order of what a shot shows and plays for the host and the second
// player, the weapon checks, recoil, flash, compass ping, brass, the rumble levels and the gunner seats.
#include "hud_shot_fixture.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_vehicle_client.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "effects/fx_system.h"
#include "effects/fx_test_defs.h"
#include "hud/cg_weapon_fire.h"
#include "vehicle/ferrox_vehicle.h"
#include "support/test_support.h"

namespace
{
class WeaponFireTest : public ShotTest
{
  protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        defs_[W_RIFLE].worldShellEjectEffect = Effect(40);
        defs_[W_RIFLE].viewShellEjectEffect = Effect(41);
        defs_[W_RIFLE].fireRumble = "rumble";
        defs_[W_RIFLE].worldFlashEffect = Effect(WORLD_FLASH);
        defs_[W_RIFLE].viewFlashEffect = Effect(VIEW_FLASH);
        // The simulated vehicles' body.
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        PhysPreset preset{};
        preset.mass = 1.0f;
        const float mins[3] = {-8, -8, -8}, maxs[3] = {8, 8, 8}, at[3] = {}, quat[4] = {0, 0, 0, 1};
        body_ = Phys_ObjCreate(PHYS_WORLD_ENTITIES, at, quat, at, &preset,
                               create_aabb_gjk_geom(mins, maxs, 1, 0, false), -1);
    }
    void TearDown() override
    {
        Phys_ResetForTest();
        ShotTest::TearDown();
    }
    int body_ = 0;
    // A wheeled model that is never stepped: only its flags and physics object are read.
    FerroxVehicle model_;
    enum BoltedEffect
    {
        WORLD_BRASS = 40,
        VIEW_BRASS = 41,
        WORLD_LAST_BRASS = 42,
        VIEW_LAST_BRASS = 43,
        WORLD_FLASH = 44,
        VIEW_FLASH = 45,
    };
    static std::string EffectName(int id)
    {
        switch (id)
        {
        case WORLD_BRASS:
            return "WorldBrass";
        case VIEW_BRASS:
            return "ViewBrass";
        case WORLD_LAST_BRASS:
            return "WorldLastBrass";
        case VIEW_LAST_BRASS:
            return "ViewLastBrass";
        case WORLD_FLASH:
            return "WorldFlash";
        case VIEW_FLASH:
            return "ViewFlash";
        default:
            return "Effect" + std::to_string(id);
        }
    }
    // The effects played on bones, as "<effect id> <object handle> <bone index>".
    static std::vector<std::string> Bolted()
    {
        std::vector<std::string> out;
        for (const std::string& args : Args("FX_PlayBoltedEffect"))
        {
            int lc;
            void* def;
            int msec;
            int handle;
            unsigned int bone;
            std::sscanf(args.c_str(), "%d %p %d %d %u", &lc, &def, &msec, &handle, &bone);
            out.push_back(std::to_string(static_cast<char*>(def) - reinterpret_cast<char*>(Effect(0))) + " " +
                          std::to_string(handle) + " " + std::to_string(bone));
        }
        return out;
    }
    static int CountBolted(int id)
    {
        int n = 0;
        for (const std::string& b : Bolted())
            n += std::stoi(b) == id;
        return n;
    }
    // What a shot does, in order: the bullet aimed along the bone's orientation ("BulletAim"), the
    // flashes and brass played on bones by name, and the sound, compass, vehicle push and foliage
    // services.
    static std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            const std::string name = com_callTrace[i];
            if (name == "FX_GetBoneOrientation")
                steps.push_back("BulletAim");
            else if (name == "FX_PlayBoltedEffect")
            {
                int lc;
                void* def;
                std::sscanf(com_callTraceArgs[i], "%d %p", &lc, &def);
                steps.push_back(EffectName(
                    static_cast<int>(static_cast<char*>(def) - reinterpret_cast<char*>(Effect(0)))));
            }
            else if (name == "Snd_WeaponFireSingle" || name == "CG_CompassAddWeaponPingInfo" ||
                     name == "Phys_ObjAddForce" || name == "R_FoliageNofityWeaponFiring")
                steps.push_back(name);
        }
        return steps;
    }
    void FireFrom(centity_s* cent, int event = EV_FIRE_WEAPON, int weapon = 0)
    {
        Com_ClearCallTrace();
        CG_FireWeapon(0, cent, event, scr_const.tag_flash, weapon, &ps());
    }
};

TEST_F(WeaponFireTest, ASoldiersShotRunsItsStepsInOrder)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    Armed(20);
    FireFrom(soldier);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"BulletAim", "WorldFlash", "Snd_WeaponFireSingle",
                                                 "CG_CompassAddWeaponPingInfo", "WorldBrass",
                                                 "R_FoliageNofityWeaponFiring"}));
    EXPECT_EQ(segments_.size(), 1u); // the bullet is traced
    // The flash on the soldier's flash tag, the brass on its brass tag.
    EXPECT_EQ(Bolted(), (std::vector<std::string>{"44 20 0", "40 20 1"}));
    EXPECT_TRUE(soldier->bMuzzleFlash);
    EXPECT_EQ(cg().kickAVel[0], 0.0f); // another's shot kicks no view
    // The sound: world shooter, not the local player, not the last shot.
    EXPECT_EQ(Args("Snd_WeaponFireSingle")[0].substr(Args("Snd_WeaponFireSingle")[0].find(' ', 2)),
              " 1 0 0 0 " + std::to_string(scr_const.tag_flash));
    // Foliage hears it 60 units above the shooter.
    EXPECT_EQ(Args("R_FoliageNofityWeaponFiring")[0], "20 0 0 60 0");
}

TEST_F(WeaponFireTest, ANoWeaponShotDoesNothingAndABadWeaponDrops)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    FireFrom(soldier);
    EXPECT_EQ(com_callTraceCount, 0);
    EXPECT_FALSE(soldier->bMuzzleFlash);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_FireWeapon: weapon >= BG_GetNumWeapons()",
                     FireFrom(soldier, EV_FIRE_WEAPON, W_COUNT));
}

TEST_F(WeaponFireTest, TheHostInFirstPersonGetsRecoilAndNoWorldFlash)
{
    centity_s* player = Shooter(0, ET_PLAYER);
    player->nextState.weapon = W_RIFLE;
    ps().weapon = W_RIFLE;
    defs_[W_RIFLE].fHipViewKickPitchMin = defs_[W_RIFLE].fHipViewKickPitchMax = 2.0f;
    Armed(CG_WeaponDObjHandle(W_RIFLE));
    // The view model's pose is brought up to its axis before the shot's sound and brass are placed.
    cg().viewModelAxis[0][0] = cg().viewModelAxis[1][1] = cg().viewModelAxis[2][2] = 1.0f;
    cg().viewModelAxis[3][0] = 11.0f;
    cg().viewModelAxis[3][2] = 13.0f;
    FireFrom(player);
    EXPECT_EQ(cg().kickAVel[0], -2.0f); // the view kicks up
    EXPECT_EQ(cg().viewModelPose.origin[0], 11.0f);
    EXPECT_EQ(cg().viewModelPose.origin[2], 13.0f);
    EXPECT_EQ(Steps(),
              (std::vector<std::string>{"BulletAim", "Snd_WeaponFireSingle", "CG_CompassAddWeaponPingInfo",
                                        "ViewBrass", "R_FoliageNofityWeaponFiring"}));
    // The brass leaves the view model's brass tag.
    EXPECT_EQ(Bolted(),
              (std::vector<std::string>{"41 " + std::to_string(CG_WeaponDObjHandle(W_RIFLE)) + " 1"}));
}

TEST_F(WeaponFireTest, APlayerOnATurretGetsTheViewFlashOnTheTurret)
{
    centity_s* turret = Shooter(40, ET_MG42);
    turret->nextState.weapon = W_RIFLE;
    ps().eFlags = 0x100;
    ps().viewlocked_entNum = 40;
    Armed(40);
    FireFrom(turret);
    // The view's flash, on the turret's own flash tag.
    EXPECT_EQ(CountBolted(WORLD_FLASH), 0);
    ASSERT_EQ(CountBolted(VIEW_FLASH), 1);
    EXPECT_EQ(Bolted()[0], "45 40 0");
    // Player and local player both: the turret's sound is the player's own.
    EXPECT_NE(Args("Snd_WeaponFireSingle")[0].find(" 1 1 1 0 "), std::string::npos)
        << Args("Snd_WeaponFireSingle")[0];
}

TEST_F(WeaponFireTest, BoltActionSilencedAndThrownWeaponsSkipBrassOrPing)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    defs_[W_RIFLE].bBoltAction = 1;
    FireFrom(soldier);
    EXPECT_EQ(Count(Trace(), "CG_PlayBoltedEffect"), 0);
    EXPECT_EQ(Count(Trace(), "CG_CompassAddWeaponPingInfo"), 1);
    for (int kind : {0, 1, 2})
    {
        defs_[W_RIFLE].silenced = kind == 0;
        defs_[W_RIFLE].weapType = kind == 1 ? WEAPTYPE_GRENADE : kind == 2 ? WEAPTYPE_MINE : WEAPTYPE_BULLET;
        FireFrom(soldier);
        EXPECT_EQ(Count(Trace(), "CG_CompassAddWeaponPingInfo"), 0) << kind;
    }
}

TEST_F(WeaponFireTest, WithoutClientSideBulletsNoBulletIsDrawnButTheShotPlays)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    Armed(20); // a bullet could be aimed: only the setting keeps it from being drawn
    Dvar_SetBool(sv_clientSideBullets, false);
    FireFrom(soldier);
    EXPECT_EQ(Steps(),
              (std::vector<std::string>{"WorldFlash", "Snd_WeaponFireSingle", "CG_CompassAddWeaponPingInfo",
                                        "WorldBrass", "R_FoliageNofityWeaponFiring"}));
    EXPECT_TRUE(segments_.empty());
}

TEST_F(WeaponFireTest, AGunnerEventOfThePlayersSeatIsTheLocalPlayersShot)
{
    centity_s* vehicle = Shooter(50, ET_VEHICLE);
    vehicle->nextState.weapon = W_RIFLE;
    ps().eFlags = 0x4000;
    ps().viewlocked_entNum = 50;
    struct Case
    {
        int event;
        int seat;
        bool local;
    } cases[] = {{EV_FIRE_GUNNER_1 + 4, 1, true}, // 173, the first gunner's second barrel
                 {EV_FIRE_GUNNER_1 + 1, 1, false},
                 {EV_FIRE_WEAPON, 0, true},
                 {EV_FIRE_WEAPON, 2, false}};
    for (const Case& c : cases)
    {
        ps().vehiclePos = c.seat;
        FireFrom(vehicle, c.event);
        const std::string sound = Args("Snd_WeaponFireSingle").at(0);
        EXPECT_NE(sound.find(c.local ? " 0 1 0 " : " 0 0 0 "), std::string::npos) << c.event << ": " << sound;
    }
    // Only the driver's gun and the turret event push a simulated vehicle back.
    Armed(50);
    vehicle->ferroxVeh = &model_;
    model_.m_flags = 0x10;
    model_.m_phys_obj = body_;
    defs_[W_RIFLE].weapType = WEAPTYPE_PROJECTILE;
    for (auto [event, pushes] :
         {std::pair{EV_FIRE_WEAPON, 1}, {EV_FIRE_VEHICLE_TURRET, 1}, {EV_FIRE_GUNNER_1, 0}})
    {
        FireFrom(vehicle, event);
        EXPECT_EQ(Args("Phys_ObjAddForce").size(), static_cast<size_t>(pushes)) << event;
    }
}

TEST_F(WeaponFireTest, ACannonShotPushesASimulatedVehicleBackAlongItsFlashTag)
{
    // A tank at (100, 0, 0) turned to face +y; its cannon fires shells, and its body is simulated.
    centity_s* tank = Shooter(50, ET_VEHICLE);
    tank->nextState.weapon = W_RIFLE_GL;
    defs_[W_RIFLE_GL].weapType = WEAPTYPE_PROJECTILE;
    defs_[W_RIFLE_GL].worldFlashEffect = Effect(WORLD_FLASH);
    tank->pose.origin[0] = 100.0f;
    tank->pose.angles[1] = 90.0f;
    Armed(50);
    tank->ferroxVeh = &model_;
    model_.m_flags = 0x10;
    model_.m_phys_obj = body_;
    Dvar_SetBool(sv_clientSideBullets, false); // only what the shot does to the vehicle
    FireFrom(tank);
    // The push comes after the script notify and before the flash.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"Phys_ObjAddForce", "WorldFlash", "Snd_WeaponFireSingle"}));
    const std::vector<std::string> pushes = Args("Phys_ObjAddForce");
    ASSERT_EQ(pushes.size(), 1u);
    int id = 0;
    float at[3];
    float force[3];
    std::sscanf(pushes[0].c_str(), "%d %g %g %g %g %g %g", &id, &at[0], &at[1], &at[2], &force[0], &force[1],
                &force[2]);
    EXPECT_EQ(id, body_);
    EXPECT_NEAR(at[0], 100.0f, 1e-3f);
    EXPECT_NEAR(at[1], 0.0f, 1e-3f);
    EXPECT_NEAR(force[0], 0.0f, 0.05f); // 50000 against the tag's forward axis
    EXPECT_NEAR(force[1], -50000.0f, 0.05f);
    EXPECT_NEAR(force[2], 0.0f, 0.05f);

    // Nothing is pushed without each of: the simulation's flag, a physics object, a projectile weapon,
    // the wheeled-vehicle model.
    struct Case
    {
        const char* what;
        int flags;
        int physObject;
        weapType_t weapType;
        bool model;
    } cases[] = {{"not simulated", 0x8, body_, WEAPTYPE_PROJECTILE, true},
                 {"no physics object", 0x10, 0, WEAPTYPE_PROJECTILE, true},
                 {"a bullet weapon", 0x10, body_, WEAPTYPE_BULLET, true},
                 {"no vehicle model", 0x10, body_, WEAPTYPE_PROJECTILE, false}};
    for (const Case& c : cases)
    {
        model_.m_flags = c.flags;
        model_.m_phys_obj = c.physObject;
        defs_[W_RIFLE_GL].weapType = c.weapType;
        tank->ferroxVeh = c.model ? &model_ : nullptr;
        FireFrom(tank);
        EXPECT_TRUE(Args("Phys_ObjAddForce").empty()) << c.what;
    }

    // A jolt pushes at the point given, against the direction given.
    model_.m_flags = 0x10;
    model_.m_phys_obj = body_;
    defs_[W_RIFLE_GL].weapType = WEAPTYPE_PROJECTILE;
    tank->ferroxVeh = &model_;
    float point[3] = {1.0f, 2.0f, 3.0f};
    float dir[3] = {0.0f, 0.0f, 1.0f};
    Com_ClearCallTrace();
    CG_VehicleJolt(tank, point, dir);
    EXPECT_EQ(Args("Phys_ObjAddForce"),
              (std::vector<std::string>{std::to_string(body_) + " 1 2 3 -0 -0 -50000"}));
}

TEST_F(WeaponFireTest, TheBuddyFiresFromItsViewWeaponOnlyWhileActive)
{
    centity_s* player = Shooter(0, ET_PLAYER);
    ps().weapon_buddy = W_RIFLE;
    Armed(CG_WeaponDObjHandle(W_RIFLE));
    Com_ClearCallTrace();
    CG_FireWeaponBuddy(0, player, EV_FIRE_WEAPON_BUDDY, scr_const.tag_flash, 0, &ps());
    EXPECT_EQ(com_callTraceCount, 0);
    Dvar_RegisterBool("wii_buddyActive", true, 0, "");
    CG_FireWeaponBuddy(0, player, EV_FIRE_WEAPON_LASTSHOT_BUDDY, scr_const.tag_flash, 0, &ps());
    EXPECT_EQ(Steps(),
              (std::vector<std::string>{"BulletAim", "Snd_WeaponFireSingle", "CG_CompassAddWeaponPingInfo",
                                        "R_FoliageNofityWeaponFiring"}));
    EXPECT_EQ(segments_.size(), 1u); // the buddy's bullet is traced
    EXPECT_NE(Args("Snd_WeaponFireSingle")[0].find(" 1 1 1 1 "), std::string::npos)
        << Args("Snd_WeaponFireSingle")[0];
    ps().weapon_buddy = W_COUNT;
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "CG_FireWeaponBuddy: weapon >= BG_GetNumWeapons()",
                     CG_FireWeaponBuddy(0, player, EV_FIRE_WEAPON_BUDDY, scr_const.tag_flash, 0, &ps()));
}

TEST_F(WeaponFireTest, TheLastShotEjectsItsOwnBrassOnlyWhenBothOfItsEffectsExist)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    defs_[W_RIFLE].worldShellEjectEffect = nullptr; // only the last-shot brass can show
    defs_[W_RIFLE].worldLastShotEjectEffect = Effect(WORLD_LAST_BRASS);
    Armed(20);
    Com_ClearCallTrace();
    CG_EjectWeaponBrass(0, &soldier->nextState, EV_FIRE_WEAPON_LASTSHOT);
    EXPECT_TRUE(Bolted().empty()); // the view's last-shot effect is missing
    defs_[W_RIFLE].viewLastShotEjectEffect = Effect(VIEW_LAST_BRASS);
    CG_EjectWeaponBrass(0, &soldier->nextState, EV_FIRE_WEAPON);
    EXPECT_TRUE(Bolted().empty());
    CG_EjectWeaponBrass(0, &soldier->nextState, EV_FIRE_WEAPON_LASTSHOT);
    EXPECT_EQ(Bolted(), (std::vector<std::string>{"42 20 1"})); // on the soldier's brass tag
    Dvar_SetBoolByName("cg_brass", false);
    CG_EjectWeaponBrass(0, &soldier->nextState, EV_FIRE_WEAPON_LASTSHOT);
    EXPECT_EQ(Bolted().size(), 1u);
}

TEST(WeaponRumbleTest, LevelsByClassFireTypeAndFireTime)
{
    struct Case
    {
        weapClass_t weapClass;
        weapFireType_t fireType;
        int fireTime;
        const char* name;
    } cases[] = {
        {WEAPCLASS_ROCKETLAUNCHER, WEAPON_FIRETYPE_FULLAUTO, 50, "wii_rumble_8"},
        {WEAPCLASS_RIFLE, WEAPON_FIRETYPE_SINGLESHOT, 50, "wii_rumble_4"},
        {WEAPCLASS_SPREAD, WEAPON_FIRETYPE_SINGLESHOT, 50, "wii_rumble_7"},
        {WEAPCLASS_PISTOL, WEAPON_FIRETYPE_SINGLESHOT, 50, "wii_rumble_2"},
        {WEAPCLASS_MG, WEAPON_FIRETYPE_FULLAUTO, 110, "wii_rumble_3"},
        {WEAPCLASS_MG, WEAPON_FIRETYPE_BURSTFIRE3, 105, "wii_rumble_2"},
        {WEAPCLASS_SMG, WEAPON_FIRETYPE_FULLAUTO, 80, "wii_rumble_1"},
        {WEAPCLASS_GAS, WEAPON_FIRETYPE_FULLAUTO, 100, nullptr},
        {WEAPCLASS_GRENADE, WEAPON_FIRETYPE_SINGLESHOT, 100, nullptr},
    };
    for (const Case& c : cases)
    {
        WeaponDef def{};
        def.weapClass = c.weapClass;
        def.fireType = c.fireType;
        def.iFireTime = c.fireTime;
        const char* name = Wii_GetWeaponRumble(&def);
        if (!c.name)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
    // A 70 ms automatic rumbles at level 0 on every second shot.
    WeaponDef fast{};
    fast.weapClass = WEAPCLASS_SMG;
    fast.iFireTime = 70;
    std::string first = Wii_GetWeaponRumble(&fast);
    std::string second = Wii_GetWeaponRumble(&fast);
    if (first.empty())
        std::swap(first, second);
    EXPECT_EQ(first, "wii_rumble_0");
    EXPECT_EQ(second, "");
    EXPECT_EQ(std::string(Wii_GetWeaponRumble(&fast)) + Wii_GetWeaponRumble(&fast), "wii_rumble_0");
}
} // namespace

namespace
{
TEST_F(WeaponFireTest, TheEventHandlerFiresTheShotAndMarksTheLastOne)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    cg_weaponsArray[0][W_RIFLE].registered = 1;
    Armed(20);
    Com_ClearCallTrace();
    CG_EntityEvent(0, soldier, EV_FIRE_WEAPON_LASTSHOT);
    cg_weaponsArray[0][W_RIFLE].registered = 0;
    const std::vector<std::string> sounds = Args("Snd_WeaponFireSingle");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find(" 1 0 0 1 "), std::string::npos) << sounds[0]; // weapon 1, last shot
    EXPECT_EQ(CountBolted(WORLD_FLASH), 1);
}

// A fire event names the flash tag by its string, or the bone its parameter gives; the bullet then flies
// from that bone of the posed object and hits the wall ahead.
TEST_F(WeaponFireTest, AFireEventFindsItsTagOnThePosedObjectAndItsBulletHits)
{
    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    cg_weaponsArray[0][W_RIFLE].registered = 1;
    Armed(20); // bones 0 tag_flash, 1 tag_brass, 2 tag_knife_fx
    walls_.push_back({100.0f, 110.0f, 0});
    struct Case
    {
        int parm; // 0: the flash tag by name; else a bone of the object
        unsigned int tag;
    };
    const Case cases[] = {
        {0, scr_const.tag_flash},   {1, scr_const.tag_brass}, {2, scr_const.tag_knife_fx},
        {3, scr_const.tag_flash},   // a bone the object lacks: the flash tag by name
        {255, scr_const.tag_flash}, // likewise
    };
    for (const Case& c : cases)
    {
        segments_.clear();
        Com_ClearCallTrace();
        soldier->nextState.eventParm = static_cast<uint16_t>(c.parm);
        CG_EntityEvent(0, soldier, EV_FIRE_WEAPON);
        const std::vector<std::string> sounds = Args("Snd_WeaponFireSingle");
        ASSERT_EQ(sounds.size(), 1u) << c.parm;
        EXPECT_EQ(sounds[0].substr(sounds[0].rfind(' ') + 1), std::to_string(c.tag)) << c.parm;
        ASSERT_EQ(segments_.size(), 1u) << c.parm; // the bullet from the bone along its forward axis
        EXPECT_EQ(segments_[0][0], 0.0f) << c.parm;
        EXPECT_EQ(ImpactSounds(), (std::vector<int>{HIT_SOUND})) << c.parm; // it meets the wall
    }
    cg_weaponsArray[0][W_RIFLE].registered = 0;
}
} // namespace

namespace
{
// With the effects started, a soldier's shot starts a real muzzle flash on its flash tag: a live effect of
// the weapon's flash, bolted to the soldier, that its unique handle finds.
TEST_F(WeaponFireTest, AShotWithTheEffectsRunningStartsALiveMuzzleFlashItsUniqueHandleFinds)
{
    TestEffectDef flash("weapons/test_flash_world");
    flash.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).lifeSpanMsec = {60, 0};
    defs_[W_RIFLE].worldFlashEffect = flash.Def();
    defs_[W_RIFLE].worldShellEjectEffect = nullptr;
    FX_InitSystem(0);
    FxSystem* system = FX_GetSystem(0);

    centity_s* soldier = Shooter(20, ET_ACTOR);
    soldier->nextState.weapon = W_RIFLE;
    Armed(20);
    FireFrom(soldier);

    ASSERT_EQ(system->firstFreeEffect - system->firstActiveEffect, 1);
    FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[system->firstActiveEffect % 512]);
    EXPECT_EQ(effect->def, flash.Def());
    // A flash needs no bolt update: it stays on the soldier, at no bone.
    EXPECT_EQ(effect->boltAndSortOrder.type(), uint32_t(FX_BOLT_BONE));
    EXPECT_EQ(effect->boltAndSortOrder.dobjHandle(), 20u);
    EXPECT_EQ(effect->boltAndSortOrder.boneIndex(), uint32_t(FX_BONE_NONE));
    EXPECT_NE(effect->firstElemHandle[0], FX_HANDLE_NONE) << "its sprite lives";
    EXPECT_EQ(UniqueHandleToEffect(0, effect->uniqueHandle), effect);
    FX_ShutdownSystem(0);
}
} // namespace
