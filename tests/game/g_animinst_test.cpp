// The server's animation instances, the actors' IK culling and eye-update budget, animscripted
// entities blending away their starting error, and the physics object's life from launch to rest.
#include "game/g_anim_instances.h"
#include "game/g_animscripted.h"
#include "game/g_physics_object.h"

#include "ai/actor_local.h"
#include "core/dvar_fixture.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xmodel.h"
#include "bgame/bg_animation.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/rigid_body.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "support/test_support.h"
#include "tests/collision/cm_fixture.h"

#include <cstdlib>
#include <vector>

namespace
{
// The level time each test starts at, large enough that the times set in the past, such as START -
// 501, stay positive.
constexpr int START = 1000;

// Every block TestAlloc hands out, kept because the animation sets and trees made with it are not
// freed one by one; TearDown frees them together. The blocks come zeroed.
std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

// A server level small enough to reason about: a flat floor with its top at z = 0 reaching 2048
// units each way, a model of one bone, and an animation set of two nodes, a root blend and the
// scene under it. The model and the animation parts are members, so a test can change them before
// it starts an animation.
class AnimInstTest : public DvarTestOn<CollisionTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<CollisionTest>::SetUp();
        Load(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        Scr_InitVariables(SCRIPTINSTANCE_SERVER);
        Scr_Init(SCRIPTINSTANCE_SERVER);
        Scr_InitSystem(SCRIPTINSTANCE_SERVER, 1);
        G_RegisterDvars();
        EntHandle::Init();
        // The registration records are shared by both kinds of ring: a sentient ring left over from a test
        // before would name records the line above freed.
        SentientHandle::Init();
        G_ResetLevel();
        G_InitGameRecords();
        level.initializing = 0;
        level.time = START;
        XAnimInit();
        DObjInit();
        Com_InitDObj();

        // The model's only bone and the animation's only track share this one string, so the two
        // match by name.
        boneName_ = (uint16_t)SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER);
        model_.name = "prop";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &boneName_;
        parts_.name = "scene";
        parts_.numframes = 30;
        parts_.framerate = 30.0f; // one second
        parts_.names = &boneName_;
        anims_ = XAnimCreateAnims("scene", 2, TestAlloc);
        anims_->entries[ANIM_SCENE].parts = &parts_;
        // Node 0 becomes a blend whose single child is node 1, which is why tests pass ANIM_SCENE
        // as the animation and ANIM_ROOT as the root.
        XAnimBlend(anims_, ANIM_ROOT, "root", ANIM_SCENE, 1, 0);
    }

    void TearDown() override
    {
        // The order matters from here on: trees are cleared and objects freed while their blocks
        // still exist, the object systems shut down next, then the blocks go, and the script
        // system that owns the strings closes last.
        for (XAnimTree_s* tree : trees_)
            XAnimClearTree(tree);
        // The objects and trees go with the blocks below: a later test freeing one of these entities
        // would otherwise find the object's tree through the server's map and clear it.
        for (gentity_s* ent : animated_)
        {
            Com_SafeServerDObjFree(ent->s.number);
            ent->pAnimTree = nullptr;
        }
        Com_ShutdownDObj();
        DObjShutdown();
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1, 1);
        Scr_Shutdown(SCRIPTINSTANCE_SERVER);
        DvarTestOn<CollisionTest>::TearDown();
    }

    // A script model with the scene's tree and an animated object of the prop model.
    gentity_s* AnimatedEntity(const float* origin, const float* angles)
    {
        // The tree is recorded in trees_ as well as on the entity, so TearDown still clears it
        // when a test has set the entity's pointer to null.
        gentity_s* ent = G_Spawn();
        ent->flags |= FL_SUPPORTS_ANIMSCRIPTED;
        ent->pAnimTree = XAnimCreateTree(anims_, TestAlloc);
        trees_.push_back(ent->pAnimTree);
        animated_.push_back(ent);
        for (int c = 0; c < 3; ++c)
        {
            ent->r.currentOrigin[c] = origin[c];
            ent->r.currentAngles[c] = angles[c];
        }
        DObjModel_s list{&model_, 0, false};
        // The object is registered under the entity's number, the same key TearDown frees it by.
        Com_ServerDObjCreate(&list, 1, ent->pAnimTree, ent->s.number);
        return ent;
    }

    // Binds a chosen slot and a fresh entity to each other. The slot index is the test's to pick,
    // so results can be read from g_actors by position.
    actor_s* Actor(int slot, const float* origin)
    {
        gentity_s* ent = G_Spawn();
        actor_s* actor = &g_actors[slot];
        // Cleared as the allocation clears it: a test before may have left the slot bound to a sentient
        // since freed, which the actor's free would release again.
        *actor = {};
        actor->inuse = 1;
        actor->ent = ent;
        // Standing on the world is the starting state; the IK case that is in the air takes the
        // ground away again.
        actor->Physics.groundEntNum = ENTITYNUM_WORLD;
        ent->actor = actor;
        for (int c = 0; c < 3; ++c)
            ent->r.currentOrigin[c] = origin[c];
        return actor;
    }

    // No test gives client 0 a position, and the distances used in the actor tests count from the
    // world's origin.
    static void ConnectPlayer() { level.clients[0].sess.connected = CON_CONNECTED; }

    static constexpr unsigned int ANIM_ROOT = 0;
    static constexpr unsigned int ANIM_SCENE = 1;
    uint16_t boneName_ = 0;
    XModel model_{};
    XAnimParts parts_{};
    XAnim_s* anims_ = nullptr;
    std::vector<XAnimTree_s*> trees_;
    std::vector<gentity_s*> animated_;
};

// ---- animscripted entities -----------------------------------------------------------------------------

TEST_F(AnimInstTest, AnEntityTenUnitsFromTheStartReachesThePathAfterFortyThinks)
{
    const float origin[3] = {100, 0, 0}, angles[3] = {0, 0, 0};
    // The entity stands 10 units along x from where the animation's path begins, and that offset
    // is what the thinks must remove.
    const float stand[3] = {110, 0, 0};
    gentity_s* ent = AnimatedEntity(stand, angles);
    G_Animscripted(ent, origin, angles, ANIM_SCENE, ANIM_ROOT, 0, 0);
    ASSERT_NE(ent->scripted, nullptr);
    // The error is the entity's place less the path's: 110 - 100 = 10.
    EXPECT_FLOAT_EQ(ent->scripted->originError[0], 10.0f);
    EXPECT_TRUE(ent->flags & FL_ANIM_UPDATE);
    // Each think takes a quarter of a unit off the error, so 10 units last 10 / 0.25 = 40 thinks.
    // After the 39th the entity is still at 100.25.
    for (int think = 1; think <= 39; ++think)
    {
        G_Animscripted_Think(ent);
        ASSERT_NEAR(ent->r.currentOrigin[0], 110.0f - 0.25f * (float)think, 1e-3f) << think;
    }
    G_Animscripted_Think(ent);
    EXPECT_NEAR(ent->r.currentOrigin[0], 100.0f, 1e-4f);
    EXPECT_NEAR(ent->scripted->originError[0], 0.0f, 1e-4f);
    // One more think shows that the entity stays on the path and does not overshoot it.
    G_Animscripted_Think(ent);
    EXPECT_NEAR(ent->r.currentOrigin[0], 100.0f, 1e-4f);
}

TEST_F(AnimInstTest, AnAngleErrorOfTenDegreesAtLerpRateHundredIsGoneAfterTwoThinks)
{
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0}, turned[3] = {0, 10, 0};
    gentity_s* ent = AnimatedEntity(origin, turned);
    // At a rate of 100 a think removes 5 degrees, a twentieth of the rate, so 10 degrees go 10, 5,
    // 0.
    ent->angleLerpRate = 100.0f;
    G_Animscripted(ent, origin, angles, ANIM_SCENE, ANIM_ROOT, 0, 0);
    G_Animscripted_Think(ent);
    EXPECT_NEAR(ent->r.currentAngles[1], 5.0f, 1e-4f);
    G_Animscripted_Think(ent);
    EXPECT_NEAR(ent->r.currentAngles[1], 0.0f, 1e-4f);
    // Compared exactly, because an error within one step is set to zero and not merely made small.
    EXPECT_EQ(ent->scripted->anglesError[1], 0.0f);
}

TEST_F(AnimInstTest, ErrorReductionLeavesTheRestOffThePathAndWrapsAngles)
{
    // The origin goes in as the point on the path and comes out with the remaining error added.
    // The step is taken from the error's length, sqrt(9 + 16) = 5, so 4/5 is left on each axis: 3
    // becomes 2.4 and 4 becomes 3.2.
    float origin[3] = {0, 0, 0}, error[3] = {0, 3, 4};
    G_ReduceOriginError(origin, error, 1.0f); // a fifth of the 5-unit error goes
    EXPECT_NEAR(error[1], 2.4f, 1e-6f);
    EXPECT_NEAR(origin[1], 2.4f, 1e-6f);
    EXPECT_NEAR(origin[2], 3.2f, 1e-6f);
    // An error of 0.1 is shorter than the step of 1, so it is cleared and the path's point is
    // returned untouched.
    float path[3] = {1, 0, 0}, small[3] = {0.1f, 0, 0};
    G_ReduceOriginError(path, small, 1.0f);
    EXPECT_EQ(path[0], 1.0f);
    EXPECT_EQ(small[0], 0.0f);

    // Angles are reduced axis by axis, unlike the origin. With a step of 5, 12 leaves 7 and -12
    // leaves -7, which added to a path angle of 0 becomes 353, while the stored error keeps its
    // sign.
    float angles[3] = {0, 0, 7}, angleError[3] = {12, -12, 1};
    G_ReduceAnglesError(angles, angleError, 5.0f);
    EXPECT_NEAR(angles[0], 7.0f, 1e-4f);
    EXPECT_NEAR(angles[1], 353.0f, 1e-4f); // normalised below 0
    EXPECT_EQ(angles[2], 7.0f);            // within one step: on the path
    EXPECT_EQ(angleError[0], 7.0f);
    EXPECT_EQ(angleError[1], -7.0f);
    EXPECT_EQ(angleError[2], 0.0f);
}

TEST_F(AnimInstTest, TheScriptedStateEndsSilentlyWhenTheTreeIsGone)
{
    const float origin[3] = {0, 0, 0};
    gentity_s* ent = AnimatedEntity(origin, origin);
    G_Animscripted(ent, origin, origin, ANIM_SCENE, ANIM_ROOT, 0, 0);
    // Stands for a tree that was taken away during the animation. The next think must drop the
    // scripted state without using the tree.
    ent->pAnimTree = nullptr;
    G_Animscripted_Think(ent);
    EXPECT_EQ(ent->scripted, nullptr);
}

TEST_F(AnimInstTest, ADeathPlantOverAPitKeepsTheGivenOriginAndOnTheFloorLandsOnIt)
{
    const float angles[3] = {30, 0, 0};
    const float overFloor[3] = {0, 0, 10}, overPit[3] = {4000, 0, 10}; // the floor ends at 2048
    gentity_s* ent = AnimatedEntity(overFloor, angles);
    // The last argument asks for the death plant: the start height of 10 is lowered to the floor
    // at 0, with 0.2 of slack for the trace.
    G_Animscripted(ent, overFloor, angles, ANIM_SCENE, ANIM_ROOT, 0, 1);
    EXPECT_NEAR(ent->scripted->axis[3][2], 0.0f, 0.2f);
    // Row 0 is the forward direction. With the pitch of 30 degrees kept, its z would be -0.5.
    EXPECT_FLOAT_EQ(ent->scripted->axis[0][2], 0.0f); // the pitch is dropped
    EXPECT_EQ(ent->scripted->fOrientLerp, 0.0f);      // a one-second animation
    gentity_s* pit = AnimatedEntity(overPit, angles);
    G_Animscripted(pit, overPit, angles, ANIM_SCENE, ANIM_ROOT, 0, 1);
    // At x = 4000 there is no floor to find, so the given origin must come back unchanged, hence
    // the exact comparison.
    EXPECT_EQ(pit->scripted->axis[3][2], 10.0f);
    EXPECT_EQ(pit->scripted->axis[3][0], 4000.0f);
}

TEST_F(AnimInstTest, ALongCorpseAnimationTiltsOverSixteenThinks)
{
    const float origin[3] = {0, 0, 0};
    gentity_s* ent = AnimatedEntity(origin, origin);
    parts_.numframes = 60; // two seconds
    G_Animscripted(ent, origin, origin, ANIM_SCENE, ANIM_ROOT, 0, 1);
    // The floor is level and would give no tilt, so the target pitch is set by hand after the
    // start. The entity's pitch follows it by the share in fOrientLerp, reaching the full 20
    // degrees when that share is 1.
    ent->scripted->fEndPitch = 20.0f;
    for (int think = 1; think <= 15; ++think)
        G_Animscripted_Think(ent);
    EXPECT_LT(ent->scripted->fOrientLerp, 1.0f);
    G_Animscripted_Think(ent);
    EXPECT_EQ(ent->scripted->fOrientLerp, 1.0f);
    EXPECT_NEAR(ent->r.currentAngles[0], 20.0f, 1e-4f);
}

// ---- eye-info budget -----------------------------------------------------------------------------------

TEST_F(AnimInstTest, TheBudgetUpdatesTheFourBestOfTenActorsAndNoneWithZero)
{
    ConnectPlayer();
    // The expected slots below depend on this default budget of four.
    ASSERT_EQ(ai_eyeinfo_max_updates->current.integer, 4);
    // Equal ages, so closeness ranks them; slots are filled far to near.
    for (int i = 0; i < 10; ++i)
    {
        const float origin[3] = {100.0f * (float)(10 - i), 0, 0};
        Actor(i, origin)->eyeInfo.time = START - 10;
    }
    level.time = START;
    G_UpdateEyeInfos();
    // Slot i stands 100 * (10 - i) units away, so slots 6 to 9, at 400 down to 100 units, are the
    // four nearest and get the current time.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g_actors[i].eyeInfo.time, i >= 6 ? START : START - 10) << i;

    // The clock moves on so that an update in this pass would leave a time no actor had before.
    level.time = START + 50;
    Dvar_SetInt(ai_eyeinfo_max_updates, 0);
    G_UpdateEyeInfos();
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(g_actors[i].eyeInfo.time, START + 50) << i;
}

TEST_F(AnimInstTest, AnActorThirtyTwoUnitsAwayGainsTheFullCloseness)
{
    ConnectPlayer();
    // With a budget of one, each pass shows which of the two actors ranks higher.
    Dvar_SetInt(ai_eyeinfo_max_updates, 1);
    const float far[3] = {2048, 0, 0}, near[3] = {32, 0, 0};
    actor_s* old = Actor(0, far);
    actor_s* close = Actor(1, near);
    // An actor's rank is its age in milliseconds plus its closeness. The near one scores 500
    // against 499.25 for the old one, so age loses by less than a unit.
    old->eyeInfo.time = START - 499; // 499 + 0.25
    close->eyeInfo.time = START;     // 0 + 500
    G_UpdateEyeInfos();
    EXPECT_EQ(old->eyeInfo.time, START - 499);
    // The old actor is now 502 ms old at START + 1 and scores 502.25, while the near one has age 0
    // and stays at 500, so the old one wins.
    old->eyeInfo.time = START - 501;
    level.time = START + 1;
    close->eyeInfo.time = START + 1;
    G_UpdateEyeInfos();
    EXPECT_EQ(old->eyeInfo.time, START + 1);
}

// ---- IK culling ----------------------------------------------------------------------------------------

TEST_F(AnimInstTest, OnlyAStandingNearSlowActorRunsIK)
{
    // Each change is applied to an actor that would run IK, so a culled result comes from that
    // change alone.
    struct Case
    {
        const char* name;
        void (*change)(actor_s*);
        bool culled;
    };
    // Only horizontal speed counts: 21 units along y culls, 100 upwards does not. At exactly 850
    // units the actor is already culled. The scripted case sets both the state and the simulated
    // state.
    const Case cases[] = {
        {"standing near", [](actor_s*) {}, false},
        {"walking at 21", [](actor_s* a) { a->Physics.vVelocity[1] = 21.0f; }, true},
        {"moving up fast", [](actor_s* a) { a->Physics.vVelocity[2] = 100.0f; }, false},
        {"in the air", [](actor_s* a) { a->Physics.groundEntNum = ENTITYNUM_NONE; }, true},
        {"IK toggled off", [](actor_s* a) { a->ent->flags |= FL_NO_IK; }, true},
        {"scripted", [](actor_s* a) { a->eState[0] = a->eSimulatedState[0] = AIS_SCRIPTEDANIM; }, true},
        {"at the cull distance", [](actor_s* a) { a->ent->r.currentOrigin[0] = 850.0f; }, true},
        {"player gone", [](actor_s*) { level.clients[0].sess.connected = CON_DISCONNECTED; }, true},
    };
    for (const Case& c : cases)
    {
        // Repeated for each case, since a case may disconnect the player.
        ConnectPlayer();
        const float origin[3] = {100, 0, 0};
        actor_s* actor = Actor(0, origin);
        // The bit starts as the opposite of what is expected, so the function has to set or clear
        // it; leaving it alone fails the case.
        actor->ent->s.lerp.eFlags = c.culled ? 0 : EF_IK_CULLED;
        c.change(actor);
        G_UpdateIKCulling(actor->ent);
        EXPECT_EQ((actor->ent->s.lerp.eFlags & EF_IK_CULLED) != 0, c.culled) << c.name;
        G_FreeEntity(actor->ent);
        // Slot 0 serves every case, so nothing of this actor may stay behind.
        g_actors[0] = {};
    }
}

TEST_F(AnimInstTest, IKCullingOffOrANonActorLeavesTheBitAlone)
{
    ConnectPlayer();
    // Far beyond the 850 units that cull in the test above, so with culling on the bit would be
    // set.
    const float far[3] = {5000, 0, 0};
    actor_s* actor = Actor(0, far);
    Dvar_SetBool(ik_distanceCull, false);
    G_UpdateIKCulling(actor->ent);
    EXPECT_EQ(actor->ent->s.lerp.eFlags & EF_IK_CULLED, 0);
    Dvar_SetBool(ik_distanceCull, true);
    gentity_s* prop = G_Spawn();
    // The bit is set beforehand on an entity with no actor; finding it still set shows the
    // function left the entity alone.
    prop->s.lerp.eFlags = EF_IK_CULLED;
    G_UpdateIKCulling(prop);
    EXPECT_EQ(prop->s.lerp.eFlags & EF_IK_CULLED, EF_IK_CULLED);
}

// ---- anim-tree instances -------------------------------------------------------------------------------

TEST_F(AnimInstTest, TheLevelsTreesAreMadeFromTheirSetsAndFreedOnce)
{
    // A second set, so that comparing pointers tells which set each tree was made from: actors,
    // their backup and their corpses use the script data's set, clients and player corpses the
    // other.
    XAnim_s* playerAnims = XAnimCreateAnims("player", 1, TestAlloc);
    g_scr_data.generic_human.tree.anims = anims_;
    level_bgs.generic_human.tree.anims = playerAnims;
    G_LoadAnimTreeInstances();
    for (XAnimTree_s* tree : g_scr_data.actorXAnimTrees)
        ASSERT_TRUE(tree && tree->anims == anims_);
    ASSERT_TRUE(g_scr_data.actorBackupXAnimTree && g_scr_data.actorBackupXAnimTree->anims == anims_);
    for (const corpseInfo_t& corpse : g_scr_data.actorCorpseInfo)
    {
        ASSERT_TRUE(corpse.tree && corpse.tree->anims == anims_);
        // A corpse slot has its tree from the start but belongs to no entity yet, which -1 marks.
        EXPECT_EQ(corpse.entnum, -1);
    }
    ASSERT_TRUE(level_bgs.clientinfo[0].pXAnimTree);
    EXPECT_EQ(level_bgs.clientinfo[0].pXAnimTree->anims, playerAnims);
    for (const corpseInfo_t& corpse : g_scr_data.playerCorpseInfo)
        ASSERT_TRUE(corpse.tree && corpse.tree->anims == playerAnims);

    // Freeing also sets the pointers to null, and that is what makes the second call further down
    // harmless.
    G_FreeAnimTreeInstances();
    for (XAnimTree_s* tree : g_scr_data.actorXAnimTrees)
        EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(g_scr_data.actorBackupXAnimTree, nullptr);
    EXPECT_EQ(g_scr_data.actorCorpseInfo[15].tree, nullptr);
    EXPECT_EQ(level_bgs.clientinfo[0].pXAnimTree, nullptr);
    EXPECT_EQ(g_scr_data.playerCorpseInfo[7].tree, nullptr);
    G_FreeAnimTreeInstances(); // nothing left to free
    // Both sets live in the test's blocks, which TearDown frees, while these globals outlast the
    // test.
    g_scr_data.generic_human.tree.anims = nullptr;
    level_bgs.generic_human.tree.anims = nullptr;
}

// ---- physics objects -----------------------------------------------------------------------------------

TEST_F(AnimInstTest, ALaunchedBodyComesToRestStationaryOnTheWorldAndCanBeLaunchedAgain)
{
    Sys_SetupKXCallbacks(0, 0);
    Phys_ResetForTest();
    Phys_Init();
    PhysPreset preset{};
    preset.name = "wood";
    preset.mass = 1.0f;
    preset.bulletForceScale = 1.0f;
    // The preset is local to this test, so the model's pointer to it is cleared before the end.
    model_.physPreset = &preset;
    const float zero[3] = {0, 0, 0};
    gentity_s* ent = AnimatedEntity(zero, zero);
    ent->s.lerp.pos.trType = TR_PHYSICS;
    ent->s.lerp.apos.trType = TR_PHYSICS;
    const float base[3] = {5, 6, 7}, angles[3] = {0, 90, 0};
    for (int c = 0; c < 3; ++c)
    {
        ent->s.lerp.pos.trBase[c] = base[c];
        ent->s.lerp.apos.trBase[c] = angles[c];
    }
    // A non-zero duration, so that the 0 expected after the first call shows that the launch used
    // it up.
    ent->s.lerp.pos.trDuration = 300;
    G_CalcEntityPhysicsPositions(ent); // made, with a zero push, and drawn where it starts
    ASSERT_GT(ent->physObjId, 0);
    EXPECT_EQ(ent->s.lerp.pos.trDuration, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ent->r.currentOrigin[c], base[c], 1e-4f);

    // Once its island sleeps the object goes and the entity stays where it came to rest.
    Phys_GetUserData(ent->physObjId)->body->m_flags |= RB_FLAG_ASLEEP;
    // The sleep flag was set by hand and no simulation ran in between, so the resting place equals
    // the launch place. This call finds the body asleep, removes the object and writes its
    // position and angles into the stationary trajectories.
    G_CalcEntityPhysicsPositions(ent);
    EXPECT_EQ(ent->physObjId, 0);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(ent->s.lerp.apos.trType, TR_STATIONARY);
    EXPECT_EQ(ent->s.groundEntityNum, ENTITYNUM_WORLD);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(ent->s.lerp.pos.trBase[c], base[c], 1e-4f);
        EXPECT_NEAR(ent->s.lerp.apos.trBase[c], angles[c], 1e-3f);
    }
    // The world's own count shows the object is really gone, not just forgotten by the entity.
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 0);

    // Launched again, it is made anew.
    ent->s.lerp.pos.trType = TR_PHYSICS;
    // Coming to rest had made the world the entity's ground, so that is undone along with the
    // trajectory type. The angles' type stays stationary, and the object is made all the same.
    ent->s.groundEntityNum = ENTITYNUM_NONE;
    G_CalcEntityPhysicsPositions(ent);
    EXPECT_GT(ent->physObjId, 0);
    model_.physPreset = nullptr;
    Phys_ResetForTest();
}

TEST_F(AnimInstTest, AModelWithoutPresetOrCollisionSurfacesGetsAComputedOne)
{
    Sys_SetupKXCallbacks(0, 0);
    Phys_ResetForTest();
    Phys_Init();
    const float zero[3] = {0, 0, 0};
    gentity_s* ent = AnimatedEntity(zero, zero);
    ent->s.lerp.pos.trType = TR_PHYSICS;
    // The fixture's model has neither a preset nor surfaces, so the object can be made only with
    // values worked out on the spot; a mass above 0 shows that it got usable ones.
    G_CalcEntityPhysicsPositions(ent);
    ASSERT_GT(ent->physObjId, 0);
    EXPECT_GT(Phys_GetUserData(ent->physObjId)->mass, 0.0f);
    Phys_ResetForTest();
}

TEST_F(AnimInstTest, AnEntityWithoutAModelFailsOnceAndStaysStationary)
{
    // Spawned directly and not through AnimatedEntity, so it has no model object to build a body
    // from.
    gentity_s* ent = G_Spawn();
    ent->s.lerp.pos.trType = TR_PHYSICS;
    ent->s.lerp.apos.trType = TR_PHYSICS;
    G_CalcEntityPhysicsPositions(ent);
    // The id has three states: above 0 a live object, 0 none, and -1 an attempt that failed, which
    // is remembered.
    EXPECT_EQ(ent->physObjId, -1);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(ent->s.lerp.apos.trType, TR_STATIONARY);
    // Asks for physics again. The kept -1 blocks a second attempt and the entity is turned
    // stationary once more; with 0 there, it would try again at each call.
    ent->s.lerp.pos.trType = TR_PHYSICS;
    G_CalcEntityPhysicsPositions(ent); // not retried
    EXPECT_EQ(ent->physObjId, -1);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_STATIONARY);
}
} // namespace
