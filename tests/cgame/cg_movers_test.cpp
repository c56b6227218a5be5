// Items, missiles, script movers and mounted guns on the client; the world box of brush movers; note
// tracks and footsteps.
#include "cg_snapshot_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_time.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_main_services.h"
#include "core/com_dobj.h"
#include "hud/cg_warning_indicators.h"
#include "script/scr_stringlist.h"
#include "sound/sound.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
class CgMoversTest : public CgSnapshotTest
{
  protected:
    void SetUp() override
    {
        CgSnapshotTest::SetUp();
        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        ClearNotes();
        for (int i = 0; i < 4; ++i)
            savedDefs_[i] = bg_weaponDefs[i];
        savedLastWeapon_ = bg_lastParsedWeaponIndex;
        bg_lastParsedWeaponIndex = 3;
        model_ = &store_.Build("gun", {Name("tag_origin"), Name("tag_flash")}, {0}, {10.0f, 0.0f, 0.0f},
                               {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}}, 8.0f);
        cg().time = 1000;
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            bg_weaponDefs[i] = savedDefs_[i];
        bg_lastParsedWeaponIndex = savedLastWeapon_;
        ClearNotes();
        for (int i = 0; i < 4; ++i)
            *R_GetBrushModel(i) = {};
        DObjShutdown();
        CgSnapshotTest::TearDown();
    }
    // An update of an object without animations starts the client notes afresh.
    static void ClearNotes()
    {
        DObj_s none{};
        DObjUpdateClientInfo(&none, 0.0f, 0);
    }
    static uint16_t Name(const char* s)
    {
        return static_cast<uint16_t>(SL_GetString(s, 0, SCRIPTINSTANCE_SERVER));
    }

    // The arguments each call of `name` was recorded with, split into words.
    static std::vector<std::vector<std::string>> Args(const char* name)
    {
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            if (std::string(com_callTrace[i]) != name)
                continue;
            std::istringstream words(com_callTraceArgs[i]);
            std::vector<std::string> w;
            for (std::string word; words >> word;)
                w.push_back(word);
            out.push_back(w);
        }
        return out;
    }

    centity_s& Entity(int number, int eType)
    {
        centity_s& c = cent(number);
        c.nextState.number = number;
        c.nextState.eType = eType;
        c.nextValid = true;
        c.pose.eType = static_cast<uint8_t>(eType);
        return c;
    }

    WeaponDef& Weapon(int index)
    {
        WeaponDef& def = defs_[index];
        def = WeaponDef{};
        def.szDisplayName = "WEAPON";
        bg_weaponDefs[index] = &def;
        return def;
    }

    XModelStore store_;
    XModel* model_ = nullptr;
    WeaponDef defs_[4]{};
    WeaponDef* savedDefs_[4]{};
    unsigned int savedLastWeapon_ = 0;
};

// ---- items and missiles ----

TEST_F(CgMoversTest, AnItemNumberPacksTheWeaponAndItsWorldModel)
{
    WeaponDef& def = Weapon(3);
    def.worldModel[15] = model_;
    centity_s& item = Entity(4, ET_ITEM);
    item.nextState.index.item = 15 * 128 + 3; // 2047, the last valid number
    item.pose.origin[2] = 50.0f;
    item.pose.startBurnTime = 500; // half-way through its 2-second burn
    CG_Item(0, &item);
    ASSERT_EQ(Args("R_AddDObjToScene").size(), 1u);
    EXPECT_EQ(Args("R_AddDObjToScene")[0], (std::vector<std::string>{"4", "0", "0", "0", "54", "0", "0.25"}));

    item.nextState.lerp.eFlags = 0x20; // hidden
    Com_ClearCallTrace();
    CG_Item(0, &item);
    EXPECT_EQ(Args("R_AddDObjToScene").size(), 0u);

    item.nextState.lerp.eFlags = 0;
    item.nextState.index.item = 2048;
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Bad item index 2048 on entity", CG_Item(0, &item));
    item.nextState.index.item = 2 * 128 + 3;
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT "No XModel loaded for item index 259, weap index 3, model 2 (WEAPON)",
                     CG_Item(0, &item));
    item.nextState.index.item = -1; // would index before the weapon's models
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Bad item index -1 on entity", CG_Item(0, &item));
}

TEST_F(CgMoversTest, AMissileLaunchedInTheFutureIsNeitherDrawnNorHeard)
{
    snd_alias_t whineAlias{"whine", nullptr};
    snd_alias_list_t whine{"whine", &whineAlias, 1};
    WeaponDef& def = Weapon(1);
    def.projectileModel = model_;
    def.projectileSound = &whine;
    def.projTrailEffect = reinterpret_cast<const FxEffectDef*>(&def);
    // A live grenade: each frame that draws it lists it for the HUD's grenade warnings.
    CG_RegisterDvars();
    BG_RegisterDvars();
    def.weapType = WEAPTYPE_GRENADE;
    def.timedDetonation = 1;
    cgArray[0].nextSnap = &cgArray[0].activeSnapshots[1];
    CG_ClearHudGrenades();
    centity_s& missile = Entity(6, ET_MISSILE);
    missile.nextState.weapon = 1;
    missile.nextState.lerp.u.missile.launchTime = 1001;
    CG_Missile(0, &missile);
    EXPECT_EQ(Calls("SND_PlaySoundAlias") + Calls("R_AddDObjToScene") + Calls("FX_PlayBoltedEffect"), 0);
    EXPECT_FALSE(missile.bTrailMade);

    missile.nextState.lerp.u.missile.launchTime = 1000;
    CG_Missile(0, &missile);
    CG_ClearSoundPlaybackTracking(); // the next frame
    CG_Missile(0, &missile);
    // The flight sound plays every frame.
    ASSERT_EQ(Args("SND_PlaySoundAlias").size(), 2u);
    EXPECT_EQ(Args("SND_PlaySoundAlias")[1][0], "whine");
    EXPECT_EQ(Calls("FX_PlayBoltedEffect"), 1);     // the trail starts once
    EXPECT_EQ(Args("R_AddDObjToScene")[0][4], "4"); // lit from 4 units above its origin
    EXPECT_EQ(g_hudGrenadeCount, 2u);
    CG_ClearHudGrenades();

    // A napalm blob also bolts its explosion effect to its origin tag; the trail is made again only after
    // a reset clears the mark.
    def.projExplosion = WEAPPROJEXP_NAPALMBLOB;
    def.projExplosionEffect = reinterpret_cast<const FxEffectDef*>(&whine);
    missile.bTrailMade = false;
    Com_ClearCallTrace();
    CG_Missile(0, &missile);
    // The effects go to the entity's bones (its model has tag_origin, bone 0, and no tag_fx: that one
    // follows the origin).
    std::vector<std::vector<std::string>> bolted;
    for (const std::vector<std::string>& call : Args("FX_PlayBoltedEffect"))
        bolted.push_back({call[3], call[4]});
    EXPECT_EQ(bolted, (std::vector<std::vector<std::string>>{{"6", "255"}, {"6", "0"}}));
}

TEST_F(CgMoversTest, AJavelinGetsItsTrailOnlyAfterItsIgnitionDelay)
{
    WeaponDef& def = Weapon(2);
    def.guidedMissileType = MISSILE_GUIDANCE_JAVELIN;
    def.projIgnitionDelay = 300;
    def.projTrailEffect = reinterpret_cast<const FxEffectDef*>(&def);
    def.projIgnitionEffect = reinterpret_cast<const FxEffectDef*>(&def);
    centity_s& missile = Entity(7, ET_MISSILE);
    missile.nextState.weapon = 2;
    missile.nextState.lerp.u.missile.launchTime = 700;
    CG_Missile(0, &missile); // 300 ms after launch: still soft
    EXPECT_FALSE(missile.bTrailMade);
    EXPECT_EQ(Calls("FX_PlayBoltedEffect"), 0);
    cg().time = 1001;
    CG_Missile(0, &missile);
    EXPECT_TRUE(missile.bTrailMade);
    EXPECT_EQ(Calls("FX_PlayBoltedEffect"), 2); // trail and ignition
    // Without a model nothing is drawn, but the trail still started.
    EXPECT_EQ(Calls("R_AddDObjToScene"), 0);
    // A weapon number past the loaded weapons is mended to 0.
    missile.nextState.weapon = 250;
    CG_Missile(0, &missile);
    EXPECT_EQ(missile.nextState.weapon, 0);
}

// ---- brush movers ----

TEST_F(CgMoversTest, ABrushMoverIsRelinkedOnlyWhenItLeavesItsWidenedBox)
{
    centity_s& mover = Entity(9, ET_SCRIPTMOVER);
    mover.nextState.solid = 0xFFFFFF;
    mover.nextState.index.brushmodel = 2;
    GfxBrushModel& bmodel = *R_GetBrushModel(2);
    bmodel.bounds[0][0] = -10.0f;
    bmodel.bounds[0][1] = -20.0f;
    bmodel.bounds[0][2] = -5.0f;
    bmodel.bounds[1][0] = 10.0f;
    bmodel.bounds[1][1] = 20.0f;
    bmodel.bounds[1][2] = 5.0f;
    mover.pose.origin[0] = 100.0f;
    CG_UpdateBModelWorldBounds(0, &mover, 1);
    EXPECT_EQ(Calls("R_FilterBModelIntoCells"), 1);
    EXPECT_EQ(bmodel.writable.mins[0], 90.0f); // forced: the exact box
    EXPECT_EQ(bmodel.writable.maxs[1], 20.0f);

    mover.pose.origin[0] = 101.0f; // the exact box has no room: relinked, widened by 16
    CG_UpdateBModelWorldBounds(0, &mover, 0);
    EXPECT_EQ(Calls("R_FilterBModelIntoCells"), 2);
    EXPECT_EQ(bmodel.writable.mins[0], 91.0f - 16.0f);
    mover.pose.origin[0] = 117.0f; // 16 more: still inside the widened box (equality passes)
    CG_UpdateBModelWorldBounds(0, &mover, 0);
    EXPECT_EQ(Calls("R_FilterBModelIntoCells"), 2);
    mover.pose.origin[0] = 117.5f;
    CG_UpdateBModelWorldBounds(0, &mover, 0);
    EXPECT_EQ(Calls("R_FilterBModelIntoCells"), 3);
    EXPECT_EQ(bmodel.writable.mins[0], 107.5f - 16.0f);
    EXPECT_EQ(bmodel.writable.maxs[0], 127.5f + 16.0f);

    // Turned 90 degrees about z, the world x extent is the local y extent.
    mover.pose.angles[1] = 90.0f;
    CG_UpdateBModelWorldBounds(0, &mover, 1);
    EXPECT_NEAR(bmodel.writable.mins[0], 117.5f - 20.0f, 1e-4f);
    EXPECT_NEAR(bmodel.writable.maxs[0], 117.5f + 20.0f, 1e-4f);
    EXPECT_NEAR(bmodel.writable.mins[1], -10.0f, 1e-4f);
    EXPECT_NEAR(bmodel.writable.maxs[1], 10.0f, 1e-4f);
    EXPECT_EQ(bmodel.writable.maxs[2], 5.0f);
}

TEST_F(CgMoversTest, FourLaneHelpersAndTheComponentOrder)
{
    const float a[3] = {1.0f, 2.0f, 3.0f};
    const float4 v = Float4LoadVec3(a);
    EXPECT_EQ(v.v[3], 0.0f);
    EXPECT_EQ(Float4SplatY(v).v[3], 2.0f);
    const float4 mask = Float4CmpGtfp(v, Float4SplatY(v)); // 0, 0, 1, 0
    EXPECT_EQ(Float4Sel(v, Float4SplatX(v), mask).v[2], 1.0f);
    EXPECT_EQ(Float4Sel(v, Float4SplatX(v), mask).v[1], 2.0f);
    EXPECT_EQ(Float4Mad(v, v, Float4SplatZ(v)).v[0], 4.0f);
    const float b[3] = {1.0f, 2.0f, 2.9f};
    EXPECT_TRUE(CG_VecLessThan(a, a));
    EXPECT_FALSE(CG_VecLessThan(a, b));
    EXPECT_TRUE(CG_VecLessThan(b, a));
}

TEST_F(CgMoversTest, AnExploderModelTakesItsSpawnCallbackOnlyOnce)
{
    centity_s& mover = Entity(12, ET_SCRIPTMOVER);
    mover.nextState.solid = 0xFFFFFF;
    mover.nextState.lerp.u.scriptMover.exploderIndex = 5;
    const int saved = cg_scr_data.scriptmodelspawned;
    cg_scr_data.scriptmodelspawned = 0; // this level's scripts have no such callback
    CG_ScriptMover(0, &mover);
    EXPECT_TRUE(mover.scriptThreaded);
    EXPECT_EQ(Calls("Scr_ExecEntThread"), 0);
    EXPECT_EQ(Calls("R_AddBrushModelToSceneFromAngles"), 1);
    cg_scr_data.scriptmodelspawned = saved;

    // Hidden: neither drawn nor offered to aim assist.
    mover.nextState.lerp.eFlags = 0x20;
    CG_ScriptMover(0, &mover);
    EXPECT_EQ(Calls("R_AddBrushModelToSceneFromAngles"), 1);
}

TEST_F(CgMoversTest, AnAnimatedMoverTakesFootstepsWhenDrawn)
{
    cgs().gameModels[3] = model_;
    centity_s& mover = Entity(13, ET_SCRIPTMOVER);
    mover.nextState.index.xmodel = 3;
    mover.leftFootstep = true;
    mover.rightFootstep = true;
    mover.pose.isRagdoll = true;
    CG_ScriptMover(0, &mover);
    // Both feet's steps are taken (the footstep callback hears them: CgFootstepTest).
    EXPECT_FALSE(mover.leftFootstep);
    EXPECT_FALSE(mover.rightFootstep);
    ASSERT_EQ(Args("R_AddDObjToScene").size(), 1u);
    EXPECT_EQ(Args("R_AddDObjToScene")[0][1], "4"); // a ragdoll's pose is drawn as it lies
    EXPECT_EQ(Args("R_AddDObjToScene")[0][4], "4"); // lit from 4 units above its origin
    cgs().gameModels[3] = nullptr;
}

// ---- note tracks ----

TEST_F(CgMoversTest, NoteTracksMarkFeetGunHandAndPlaySounds)
{
    Entity(0, ET_PLAYER);
    Entity(14, ET_ACTOR);
    Entity(15, ET_MG42);
    struct Case
    {
        int entity;
        const char* note;
        unsigned int type;
        bool left;
        bool right;
    } cases[] = {
        {14, "footstep_left_small", 2, true, false}, {14, "FOOTSTEP_Lx", 2, true, false},
        {14, "footstep_right", 2, false, true},      {14, "footstep_r", 2, false, true},
        {14, "footstep_left", 4, false, false},      {15, "footstep_left", 2, false, false},
    };
    for (const Case& c : cases)
    {
        ClearNotes();
        cent(c.entity).leftFootstep = cent(c.entity).rightFootstep = false;
        XAnimAddClientNotify(Name(c.note), 0.5f, c.type);
        CG_ProcessClientNoteTracks(0, c.entity);
        EXPECT_EQ(cent(c.entity).leftFootstep, c.left) << c.note;
        EXPECT_EQ(cent(c.entity).rightFootstep, c.right) << c.note;
    }

    // The player's gun hand, for entity 0 only.
    clientInfo_t& ci = cg().bgs.clientinfo[0];
    ClearNotes();
    XAnimAddClientNotify(Name("anim_gunhand = \"LEFT\""), 0.1f, 1);
    CG_ProcessClientNoteTracks(0, 14);
    EXPECT_EQ(ci.leftHandGun, 0);
    CG_ProcessClientNoteTracks(0, 0);
    EXPECT_EQ(ci.leftHandGun, 1);
    EXPECT_EQ(ci.dobjDirty, 1);

    // Sound notes name an alias after "sndnt#"; "end" and other names play nothing.
    ClearNotes();
    XAnimAddClientNotify(Name("sndnt#door_creak"), 0.2f, 4);
    XAnimAddClientNotify(Name("end"), 0.3f, 4);
    XAnimAddClientNotify(Name("hinge"), 0.4f, 4);
    Com_ClearCallTrace();
    CG_ProcessClientNoteTracks(0, 14);
    // The alias after the prefix is picked for the entity whose animation carries the note.
    EXPECT_EQ(Args("Com_PickSoundAlias"), (std::vector<std::vector<std::string>>{{"door_creak", "14"}}));
    EXPECT_NE(Printed().find("Animation frame: sndnt#door_creak time fraction:  0.20\n"), std::string::npos);
    EXPECT_EQ(Printed().find("Animation frame: end"), std::string::npos);
    EXPECT_TRUE(CG_isSoundAlias("SNDNT#x"));
    EXPECT_FALSE(CG_isSoundAlias("sndnt_x"));
}

// ---- mounted guns ----

TEST_F(CgMoversTest, ATurretThatOverheatsTwicePlaysItsEffectTwice)
{
    snd_alias_list_t hiss{"turret_hiss", nullptr, 0};
    snd_alias_list_t hissPlayer{"turret_hiss_plr", nullptr, 0};
    WeaponDef& def = Weapon(1);
    def.overheatSound = &hiss;
    def.overheatSoundPlayer = &hissPlayer;
    def.worldLastShotEjectEffect = reinterpret_cast<const FxEffectDef*>(&def);
    centity_s& gun = Entity(16, ET_MG42);
    gun.nextState.weapon = 1;
    auto heat = [&](int overheating)
    {
        gun.nextState.lerp.u.turret.overheating = static_cast<uint8_t>(overheating);
        CG_ClearSoundPlaybackTracking(); // each update a frame of its own
        CG_mg42_OverheatUpdate(0, nullptr, &gun);
    };
    heat(1);
    heat(1);
    heat(0);
    EXPECT_FALSE(gun.didOverheatFx);
    heat(1);
    EXPECT_EQ(Calls("FX_PlayBoltedEffect"), 2);
    // The hiss fades in through the pick of its alias for the gun.
    const auto fades = Args("Com_PickSoundAlias");
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0], (std::vector<std::string>{"turret_hiss", "16"}));
    // The player's own turret plays the player's sound; it has no view effect here.
    heat(0);
    cg().predictedPlayerState.eFlags = 0x100;
    cg().predictedPlayerState.viewlocked_entNum = 16;
    heat(1);
    EXPECT_EQ(Args("Com_PickSoundAlias").back().front(), "turret_hiss_plr");
    EXPECT_EQ(Calls("FX_PlayBoltedEffect"), 2);
}

TEST_F(CgMoversTest, AMountedGunIsLitFromAboveAndDrawnWithItsSkeleton)
{
    cgs().gameModels[4] = model_;
    centity_s& gun = Entity(17, ET_MG42);
    gun.nextState.index.xmodel = 4;
    gun.nextState.lerp.eFlags = 0x80;
    gun.pose.origin[2] = 8.0f;
    // Half-way between snapshots the gun's angles are interpolated before it is posed.
    const float current[3] = {10.0f, 20.0f, 30.0f};
    const float next[3] = {20.0f, 40.0f, 50.0f};
    for (int i = 0; i < 3; ++i)
    {
        gun.currentState.u.turret.gunAngles[i] = current[i];
        gun.nextState.lerp.u.turret.gunAngles[i] = next[i];
    }
    cg().frameInterpolation = 0.5f;
    CG_mg42(0, &gun);
    ASSERT_EQ(Args("R_AddDObjToScene").size(), 1u);
    EXPECT_EQ(Args("R_AddDObjToScene")[0], (std::vector<std::string>{"17", "20", "0", "0", "40", "0", "0"}));
    EXPECT_FLOAT_EQ(gun.pose.turret.angles.pitch, 15.0f);
    EXPECT_FLOAT_EQ(gun.pose.turret.angles.yaw, 30.0f);
    EXPECT_FLOAT_EQ(gun.pose.turret.angles.barrelPitch, 40.0f);
    cgs().gameModels[4] = nullptr;
}
} // namespace
