// Props under fire: the hit-location bones, damage that destroys or only wears down, the destroy event,
// the impact effect a weapon's impact type chooses, and blasts by distance, count, shape and force.
#include "dynent_level.h"
#include "fx_spawn_fixture.h"
#include "fx_test_defs.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "collision/cm_physconstraint.h"
#include "core/call_trace.h"
#include "game/g_local.h"
#include "game_physics/phys_object.h"
#include "physics/rigid_body.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "tools/xmodel_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Tests call the hit and blast functions directly, then compare a prop's health, flags and body
// handle, and the effects left in the ring. The bone test needs just the string table, while the
// damage fixture joins an effects system, a small prop level and one constraint, and the blast
// fixture swaps in a longer row of props. Inputs travel through globals: the attacker's entity
// gives a weapon slot, the weapon an impact type, and the impact table an effect. Those globals
// point at objects owned by a test or fixture, so TearDown has to detach them before the next
// test.
class HitLocationBoneTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The string table starts after the engine and stops before it, because the bone names are
        // looked up in it.
        SL_Init(SCRIPTINSTANCE_SERVER);
    }
    void TearDown() override
    {
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        EngineTest::TearDown();
    }
};

// Bones are compared as string handles: equal text gives one handle, so asking the table for a
// name yields the number the function must store.
TEST_F(HitLocationBoneTest, EachHitLocationPushesItsBone)
{
    const struct
    {
        int hitLoc;
        const char* bone;
    } cases[] = {
        {HITLOC_NONE, nullptr},
        {HITLOC_HELMET, "j_head"},
        {HITLOC_HEAD, "j_head"},
        {HITLOC_NECK, "j_neck"},
        {HITLOC_TORSO_UPR, "j_spineupper"},
        {HITLOC_R_ARM_LWR, "j_wrist_ri"},
        {HITLOC_R_HAND, "j_wrist_ri"},
        {HITLOC_L_HAND, "j_wrist_le"},
        {HITLOC_R_LEG_UPR, "j_knee_ri"},
        {HITLOC_L_FOOT, "j_ankle_le"},
        {HITLOC_GUN, nullptr},
        {HITLOC_GUN + 1, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases)
    {
        // This lookup takes a reference of its own, given back after the check so that the table's
        // counts stay level from case to case.
        const unsigned int expected = c.bone ? SL_GetString(c.bone, 0, SCRIPTINSTANCE_SERVER) : 0;
        // A non-zero start shows that the function writes its result even where there is no bone:
        // for -1 the variable has to turn from 12345 to 0.
        unsigned int bone = 12345;
        MapHitLocationToRagdollBoneName(c.hitLoc, bone);
        EXPECT_EQ(bone, expected) << c.hitLoc;
        if (c.bone)
            SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, expected);
    }
}

class DynEntDamageTest : public FxSpawnFixture
{
  protected:
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        DynEntCl_RegisterDvars();
        level_ = std::make_unique<DynEntTestLevel>(4, 0);
        cgArray = arrays_.cg.get();
        cgArray[0].time = 1000;
        clientUIActives[0].active = true;
        // Saves the table's pointers, not the definitions they lead to. Tests put the address of a
        // local WeaponDef into slot 3, which would dangle after the test if TearDown did not copy
        // the pointers back.
        std::memcpy(savedWeapons_, bg_weaponDefs, sizeof(savedWeapons_));
        // Any non-zero handle serves as a live joint here, so that a break can be seen to clear it
        // to 0.
        constraint_.constraintHandle = 0x5000;
        // Set after the level is built, since the level's constructor leaves the clip map with no
        // constraints. A fixture that builds another level loses this one.
        cm.constraints = &constraint_;
        cm.num_constraints = 1;
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        std::memcpy(bg_weaponDefs, savedWeapons_, sizeof(savedWeapons_));
        // The impact table is a local of the test that set it, so the pointer must not outlive
        // that test.
        cgMedia.fx = nullptr;
        clientUIActives[0].active = false;
        cgArray = nullptr;
        level_.reset();
        FxSpawnFixture::TearDown();
    }

    // A destructible at 10 health with a body held by constraint 0, breaking with an effect.
    void MakeDestructible(int id)
    {
        DynEntityDef& def = level_->Def(id);
        // Only the type changes; the health of 10 comes from the level.
        def.type = DYNENT_TYPE_DESTRUCT;
        def.destroyFx = breakFx_.Def();
        // The slot holds an index into cm.constraints, so 0 is a real constraint here. Free slots
        // hold DYNENT_NO_CONSTRAINT instead.
        def.physConstraints[0] = 0;
        const float still[3] = {};
        // An ASSERT in a helper leaves only the helper. The test itself goes on, so its own checks
        // must still catch a missing body.
        ASSERT_NE(level_->GiveBody(id, DYNENT_DRAW_MODEL, still, still), 0);
    }

    CgArrays arrays_;
    std::unique_ptr<DynEntTestLevel> level_;
    TestEffectDef breakFx_{"destructibles/crate_break"};
    PhysConstraint constraint_{};
    WeaponDef* savedWeapons_[BG_MAX_WEAPONS] = {};
};

TEST_F(DynEntDamageTest, ADestructibleAtTenHealthBreaksFromTen)
{
    MakeDestructible(1);
    const float hitPos[3] = {100.0f, 0.0f, 4.0f};
    const float hitDir[3] = {1.0f, 0.0f, 0.0f};
    // 10 - 9 leaves 1, so the prop survives with its body and no effect plays. The next hit of 1
    // brings it to exactly 0, which already counts as broken.
    DynEntCl_Damage(0, 1, DYNENT_DRAW_MODEL, hitPos, hitDir, 9);
    EXPECT_EQ(level_->Client(1).health, 1);
    EXPECT_NE(level_->Client(1).physObjId, 0);
    EXPECT_TRUE(RingEffects().empty());

    DynEntCl_Damage(0, 1, DYNENT_DRAW_MODEL, hitPos, hitDir, 1);
    const DynEntityClient& c = level_->Client(1);
    EXPECT_EQ(c.health, 0);
    // Neither flag may remain, unlike after a destroy event, which leaves the prop active.
    EXPECT_EQ(c.flags & (DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE), 0);
    EXPECT_EQ(c.physObjId, 0);
    EXPECT_EQ(constraint_.constraintHandle, 0u); // its joint died with the body
    const std::vector<FxEffect*> played = RingEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0]->def, level_->Def(1).destroyFx);
}

TEST_F(DynEntDamageTest, ClutterOnlyWearsDown)
{
    const float still[3] = {};
    const int body = level_->GiveBody(2, DYNENT_DRAW_MODEL, still, still);
    const float hitPos[3] = {200.0f, 0.0f, 0.0f};
    const float hitDir[3] = {0.0f, 1.0f, 0.0f};
    DynEntCl_Damage(0, 2, DYNENT_DRAW_MODEL, hitPos, hitDir, 25);
    // 10 - 25 = -15: the health is not held at zero, and going below it does not break a prop of
    // this type.
    EXPECT_EQ(level_->Client(2).health, -15);
    EXPECT_EQ(level_->Client(2).flags, DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE | DYNENT_CL_LINKED);
    EXPECT_EQ(level_->Client(2).physObjId, body);
    // Only the first active local client counts damage.
    clientUIActives[0].active = false;
    DynEntCl_Damage(0, 2, DYNENT_DRAW_MODEL, hitPos, hitDir, 25);
    EXPECT_EQ(level_->Client(2).health, -15);
}

TEST_F(DynEntDamageTest, ADestroyEventHidesThePropButKeepsItsBody)
{
    MakeDestructible(3);
    // Taken before the event, so that the later check proves it is the same body and not a new
    // one.
    const int body = level_->Client(3).physObjId;
    const float hitPos[3] = {300.0f, 0.0f, 0.0f};
    const float hitDir[3] = {0.0f, 0.0f, 1.0f};
    DynEntCl_DestroyEvent(0, 3, DYNENT_DRAW_MODEL, hitPos, hitDir);
    const DynEntityClient& c = level_->Client(3);
    EXPECT_EQ(c.flags & DYNENT_CL_VISIBLE, 0);
    EXPECT_NE(c.flags & DYNENT_CL_ACTIVE, 0);
    EXPECT_EQ(c.physObjId, body);
    // The event hides the prop without going through damage, so the health is still the level's
    // 10.
    EXPECT_EQ(c.health, 10);
    EXPECT_EQ(RingEffects().size(), 1u);
}

// The attacker's weapon chooses the row of the impact table, the surface its column.
TEST_F(DynEntDamageTest, TheWeaponsImpactTypeChoosesTheImpactEffect)
{
    // One effect for each row, so that the definition of the effect played tells which row was
    // chosen.
    static TestEffectDef rowFx[FX_IMPACT_KIND_COUNT];
    std::vector<FxImpactEntry> rows(FX_IMPACT_KIND_COUNT);
    static TestEffectDef fleshFx;
    for (int r = 0; r < FX_IMPACT_KIND_COUNT; ++r)
    {
        rows[size_t(r)].nonflesh[4] = rowFx[r].Def();
        // Surface 31 would read this entry if the column were not checked, and the flesh effect
        // would then play where the last case expects none.
        rows[size_t(r)].flesh[0] = fleshFx.Def(); // just past the last surface's column
    }
    const FxImpactTable table{"impacts", rows.data()};
    cgMedia.fx = &table;
    WeaponDef weapon{};
    bg_weaponDefs[3] = &weapon;
    // Entity 7 is the attacker passed below; its weapon index leads to slot 3 and from there to
    // the impact type.
    arrays_.entities[7].nextState.weapon = 3;

    const float hitPos[3] = {1.0f, 2.0f, 3.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float none[3] = {};
    const struct
    {
        ImpactType type;
        int surface;
        const float* normal;
        // Only column 4 is filled, so surface 5 finds an empty entry. A zero normal plays nothing
        // even where the row and column do have an effect.
        int row; // -1: nothing plays
    } cases[] = {
        {IMPACT_TYPE_BULLET_SMALL, 4, up, 0},    {IMPACT_TYPE_BULLET_LARGE, 4, up, 3},
        {IMPACT_TYPE_BULLET_AP, 4, up, 7},       {IMPACT_TYPE_SHOTGUN, 4, up, 5},
        {IMPACT_TYPE_GRENADE_BOUNCE, 4, up, -1}, {IMPACT_TYPE_NONE, 4, up, -1},
        {IMPACT_TYPE_BULLET_SMALL, 5, up, -1},   {IMPACT_TYPE_BULLET_SMALL, 4, none, -1},
        {IMPACT_TYPE_BULLET_SMALL, 31, up, -1}, // the five bits' last code has no column
    };
    for (const auto& c : cases)
    {
        // The effects system is restarted for each case, so the ring holds only what this case
        // played.
        FX_KillAllEffects(0);
        FX_ShutdownSystem(0);
        FX_InitSystem(0);
        // The weapon table already points at this object, so changing the field is enough.
        weapon.impactType = c.type;
        DynEntCl_PlayImpactEffects(0, 7, c.surface, hitPos, c.normal);
        const std::vector<FxEffect*> played = RingEffects();
        if (c.row < 0)
        {
            EXPECT_TRUE(played.empty()) << c.type << " " << c.surface;
            continue;
        }
        // Must stop the test on failure, because the next line indexes the first effect.
        ASSERT_EQ(played.size(), 1u) << c.type;
        EXPECT_EQ(played[0]->def, rowFx[c.row].Def()) << c.type;
    }
}

TEST_F(DynEntDamageTest, ABlastWithoutReachDoesNothing)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    DynEntCl_ExplosionEvent(0, false, origin, 0.0f, 0.0f, nullptr, 1.0f, 100, 100);
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(level_->Client(id).health, 10) << id;
}

// Blasts over a line of props linked into the client's trees, each a 16-unit box.
class DynEntBlastTest : public DynEntDamageTest
{
  protected:
    void SetUp() override
    {
        DynEntDamageTest::SetUp();
        // The old level has to go before the new one is made. With a plain assignment the new
        // level would be built first, and the old one's destructor would then put back the clip
        // map's fields and reset the physics under it.
        level_.reset();
        level_ = std::make_unique<DynEntTestLevel>(25, 0);
        level_->Preset().gravityScale = 0.0f; // only the blast moves them
    }
    // Puts the prop with the near face of its box dist from the origin along x, at height z.
    void Place(int id, float dist, float z = 0.0f)
    {
        DynEntityPose& pose = level_->Pose(id);
        // The model reaches 8 units either side of its origin, so a dist of 100 puts the centre at
        // 108 and the near face at 100.
        pose.pose.origin[0] = dist + 8.0f;
        pose.pose.origin[1] = 0.0f;
        pose.pose.origin[2] = z;
        // The definition and the live pose are kept equal, and linking comes last, once both hold
        // the new place.
        level_->Def(id).pose = pose.pose;
        DynEntCl_LinkModel(uint16_t(id));
    }
    static void Blast(bool cylinder, float inner, float outer, int innerDamage, int outerDamage)
    {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        DynEntCl_ExplosionEvent(0, cylinder, origin, inner, outer, nullptr, 1.0f, innerDamage, outerDamage);
    }
};

TEST_F(DynEntBlastTest, TheBlastFallsOffFromTheInnerToTheOuterRadius)
{
    Place(0, 100.0f);
    Place(1, 200.0f);
    Place(2, 300.0f);
    // Distance is taken to the near face. At 200 the scale is (300 - 200) / (300 - 100) = 0.5, so
    // 50 of the 100 damage lands.
    Blast(false, 100.0f, 300.0f, 100, 0);
    EXPECT_EQ(level_->Client(0).health, 10 - 100); // scale 1
    EXPECT_EQ(level_->Client(1).health, 10 - 50);  // scale 0.5
    EXPECT_EQ(level_->Client(2).health, 10);       // at the outer radius: skipped
    EXPECT_NE(level_->Client(0).physObjId, 0);
    EXPECT_NE(level_->Client(1).physObjId, 0);
    EXPECT_EQ(level_->Client(2).physObjId, 0);
}

TEST_F(DynEntBlastTest, OnlyTheNearestReactWhenTooManyAreInReach)
{
    // Linked far to near, so that the trees' order is not the distance order.
    for (int id = 24; id >= 0; --id)
        Place(id, 20.0f + 30.0f * float(24 - id));
    // The radii are equal and the damage flat, so falloff plays no part. The farthest prop, id 0,
    // is at 20 + 30 * 24 = 740, well inside 1000: only the limit on their number spares ids 0 to
    // 4, from 620 outward.
    Blast(false, 1000.0f, 1000.0f, 5, 5);
    for (int id = 0; id < 25; ++id)
        EXPECT_EQ(level_->Client(id).health, id >= 5 ? 5 : 10) << id; // ids 5..24 are the 20 nearest
}

// A cylinder measures across only: the same falloff at any height.
TEST_F(DynEntBlastTest, ACylinderReachesAnyHeight)
{
    Place(0, 150.0f, 2000.0f);
    Place(1, 150.0f, 0.0f);
    level_->Pose(1).pose.origin[1] = 0.0f;
    // At 150 of 300 the scale is 0.5, so the level prop takes 10 of the 20 and drops to 0. It
    // stays in place as clutter, and the cylinder below takes another 10 from it.
    Blast(false, 0.0f, 300.0f, 20, 0);
    EXPECT_EQ(level_->Client(0).health, 10) << "a sphere does not reach it";
    EXPECT_EQ(level_->Client(1).health, 0);
    Blast(true, 0.0f, 300.0f, 20, 0);
    EXPECT_EQ(level_->Client(0).health, 0); // scale 0.5 at 150 across
    EXPECT_EQ(level_->Client(1).health, -10);
    EXPECT_NE(level_->Client(0).physObjId, 0);
}

TEST_F(DynEntBlastTest, ABlastBelowTheMinimumForceNeitherPushesNorDamages)
{
    // Inside the inner radius of 100, so the blast acts at full strength and only the minimum
    // force decides.
    Place(0, 10.0f);
    const struct
    {
        float minForce;
        // The case without a reaction comes first, because both share one prop: after a hit its
        // health is 10 - 7 = 3 and it has a body, which would spoil a later check for no change.
        bool reacts;
    } cases[] = {{1.0e9f, false}, {40.0f, true}};
    for (const auto& c : cases)
    {
        Dvar_SetFloatByName("dynEnt_explodeMinForce", c.minForce);
        Blast(false, 100.0f, 300.0f, 7, 7);
        EXPECT_EQ(level_->Client(0).health != 10, c.reacts) << c.minForce;
        EXPECT_EQ(level_->Client(0).physObjId != 0, c.reacts) << c.minForce;
    }
}

// A bullet through a resting prop of one collision box: given a body, pushed and damaged, unless it takes
// no impacts, when the impact still shows but the bullet (or a melee swing) goes on.
TEST_F(DynEntDamageTest, APropThatTakesNoImpactsShowsThemAndLetsTheBulletOn)
{
    // The 4 from bit 20 up is the surface type, matching column 4 of the impact table filled
    // below.
    XModelCollSurf_s surf{{-8.0f, -8.0f, -8.0f}, {8.0f, 8.0f, 8.0f}, 0, 1, 4 << 20};
    XModel box{};
    box.name = "dynent_box";
    box.collSurfs = &surf;
    box.numCollSurfs = 1;
    box.contents = 1;
    for (int i = 0; i < 3; ++i)
    {
        box.mins[i] = -8.0f;
        box.maxs[i] = 8.0f;
    }
    // Just over the half diagonal of the box, the square root of 3 * 8 * 8, about 13.86.
    box.radius = 13.9f;
    box.physPreset = &level_->Preset();
    XModelBoxSurfaces surfaces;
    XModelBuildBoxSurfaces(&box, &surfaces);

    static TestEffectDef hitFx;
    std::vector<FxImpactEntry> rows(FX_IMPACT_KIND_COUNT);
    // The only filled entry is the small bullet's row at surface 4, so an effect shows that both
    // the weapon and the box's surface were found.
    rows[0].nonflesh[4] = hitFx.Def();
    const FxImpactTable table{"impacts", rows.data()};
    cgMedia.fx = &table;
    WeaponDef weapon{};
    weapon.impactType = IMPACT_TYPE_BULLET_SMALL;
    bg_weaponDefs[3] = &weapon;
    arrays_.entities[7].nextState.weapon = 3;

    for (const bool noImpact : {true, false})
    {
        FX_KillAllEffects(0);
        FX_ShutdownSystem(0);
        FX_InitSystem(0);
        DynEntityDef& def = level_->Def(0);
        def.xModel = &box;
        def.flags = noImpact ? DYNENT_DEF_NO_IMPACT : 0;
        // Puts the prop back to rest with no body and 10 health. The linked flag is left out
        // because the prop is linked just below, after its move.
        level_->Client(0) = {0, DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE, 0, 10, 0, 0};
        // The box spans x from 42 to 58, across the path from 0 to 100.
        level_->Pose(0).pose.origin[0] = 50.0f;
        DynEntCl_LinkModel(0);
        const float start[3] = {0.0f, 0.0f, 0.0f};
        const float end[3] = {100.0f, 0.0f, 0.0f};
        // True means that the prop stopped the bullet. The 4 is the damage, so the health falls
        // from 10 to 6 when impacts are taken.
        EXPECT_EQ(DynEntCl_DynEntImpactEvent(0, 7, start, end, 4, false), !noImpact) << noImpact;
        EXPECT_EQ(RingEffects().size(), 1u) << noImpact;
        EXPECT_EQ(level_->Client(0).health, noImpact ? 10 : 6) << noImpact;
        EXPECT_EQ(level_->Client(0).physObjId != 0, !noImpact) << noImpact;
        // The bullet that gave the resting prop its body pushes that body along its path.
        if (!noImpact)
        {
            EXPECT_GT(Phys_GetUserData(level_->Client(0).physObjId)->body->m_force_sum[0], 0.0f);
        }
        // The body is destroyed and the prop unlinked while the local box model still exists, and
        // before another pass could overwrite the record holding the handle.
        if (level_->Client(0).physObjId)
            DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, &def, &level_->Client(0));
        DynEntCl_UnlinkEntity(0, DYNENT_DRAW_MODEL);
    }
}
} // namespace
