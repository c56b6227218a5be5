// Ragdoll bodies through their states on the virtual clock of the frames, against their real capsules: the
// two captured poses and the start of running, the simulation limit, rest by falling, lifetime and sleep,
// water, explosions and bullet pushes, joint friction, base-lerp bones, the bone query, the wait's
// time-out, a start across a wall, and the state change's refusals and nested changes.
#include "game_physics/ragdoll.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game/g_local.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_joint.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "game_physics/ragdoll_physics.h"
#include "physics/physics_system.h"
#include "physics/rbc_ragdoll.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/static_pools.h"
#include "support/test_scene.h"
#include "support/xmodel_store.h"
#include "tests/collision/cm_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kBoneNames[] = {"j_pelvis", "j_spine4",  "j_neck",    "j_head",
                                  "j_hip_le", "j_knee_le", "j_ankle_le"};

// Four bones: the pelvis up to the spine, the spine up to the neck, the neck up to the head, and the left
// thigh down to the knee; the three above the pelvis joined to their parents.
const char* const kDefinition[] = {
    "ragdoll_bone 1 j_pelvis j_spine4 4 0.5 50 0.7 -1 0 capsule 1",
    "ragdoll_bone 1 j_spine4 j_neck 4 0.5 50 0.7 0 0 capsule 1",
    "ragdoll_bone 1 j_neck j_head 3 0.5 30 0.7 1 0 capsule 1",
    "ragdoll_bone 1 j_hip_le j_knee_le 3 0.5 40 0.7 0 0 capsule 1",
    "ragdoll_joint 1 1 hinge",
    "ragdoll_limit 1 0 y 0.2 -30 30",
    "ragdoll_joint 1 2 swivel",
    "ragdoll_limit 1 1 x 0.2 -20 20",
    "ragdoll_limit 1 1 z 0.6 -40 40",
    "ragdoll_joint 1 3 swivel",
    "ragdoll_limit 1 2 x 0.2 -20 20",
    "ragdoll_limit 1 2 y 0.2 -60 10",
};

constexpr int kEntity = 12;
constexpr int kFrameMsec = 50;

// Where a soldier stands (its pelvis): high over the floor, on it, beyond it over nothing, and across a
// thin wall.
constexpr float kOverFloor[3] = {0.0f, 0.0f, 200.0f};
constexpr float kOnFloor[3] = {0.0f, 0.0f, 45.0f};
constexpr float kOverNothing[3] = {1000.0f, 0.0f, 200.0f};
constexpr float kAcrossWall[3] = {2000.0f, 0.0f, 200.0f};
// Standing in a pool of water 150 deep, on the pool's floor, the water over its head.
constexpr float kInWater[3] = {-1000.0f, 0.0f, 45.0f};

// A clip map with a floor slab (its top at z 0), a pool's floor and its water far to one side (x -1300 to
// -700) and a thin wall far to the other (x 2003 to 2005), the physics world started on it, the client
// game's tables, and the ragdoll definition above.
class RagdollSimTest : public CollisionTest
{
  protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        Dvar_ResetForTest();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
        SL_Init(SCRIPTINSTANCE_SERVER);
        for (const char* name : kBoneNames)
            SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
        Ragdoll_RegisterDvars();
        // The command list outlives a test, as it outlives a level in the game.
        if (!Cmd_FindCommand("ragdoll_clear"))
            Ragdoll_RegisterCommands();
        std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
        for (const char* line : kDefinition)
            Cmd_ExecuteSingleCommand(0, 0, line);
        ASSERT_EQ(ragdollDefs[1].numBones, 4);
        ASSERT_EQ(ragdollDefs[1].numJoints, 3);
        ragdollInited = false;
        Ragdoll_Init();

        CMB_Description d;
        const int concrete = CMB_AddMaterial(&d, "concrete", 4 << 20, CONTENTS_SOLID);
        const float floorMin[3] = {-300, -300, -10}, floorMax[3] = {300, 300, 0};
        CMB_AddBox(&d, floorMin, floorMax, CONTENTS_SOLID, concrete);
        const float wallMin[3] = {2003, -100, 0}, wallMax[3] = {2005, 100, 400};
        CMB_AddBox(&d, wallMin, wallMax, CONTENTS_SOLID, concrete);
        const float poolMin[3] = {-1300, -300, -10}, poolMax[3] = {-700, 300, 0};
        CMB_AddBox(&d, poolMin, poolMax, CONTENTS_SOLID, concrete);
        const float waterMin[3] = {-1300, -300, 0}, waterMax[3] = {-700, 300, 150};
        CMB_AddWaterVolume(&d, waterMin, waterMax);
        Load(d);
        Phys_Init();
        Phys_LevelLoaded(time_);

        StaticPools_Init();
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        savedActive_ = clientUIActives[0].active;
        clientUIActives[0].active = true;
    }
    void TearDown() override
    {
        for (RagdollBody& body : ragdollBodies)
            Ragdoll_RemoveBodyPhysics(&body);
        clientUIActives[0].active = savedActive_;
        clients = savedClients_;
        cgArray = nullptr;
        Com_InitDObj();
        DObjShutdown();
        Ragdoll_Shutdown();
        Phys_ResetForTest();
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        Dvar_Shutdown();
        CollisionTest::TearDown();
    }


    static uint16_t Name(const char* text)
    {
        return static_cast<uint16_t>(SL_GetString(text, 1, SCRIPTINSTANCE_SERVER));
    }

    // The entity's animated object: a standing skeleton with its pelvis at the entity's origin, unturned.
    void Skeleton(int entnum, const float* origin = kOverFloor)
    {
        // Model-space positions, and for each bone after the root its parent as a step back and its offset.
        XModel& model = store_.Build(
            "soldier",
            {Name("j_pelvis"), Name("j_spine4"), Name("j_neck"), Name("j_head"), Name("j_hip_le"),
             Name("j_knee_le"), Name("j_ankle_le")},
            {1, 1, 1, 4, 1, 1}, {0, 0, 12, 0, 0, 12, 0, 0, 6, 0, 4, 0, 0, 0, -18, 0, 0, -18},
            {{0, 0, 0}, {0, 0, 12}, {0, 0, 24}, {0, 0, 30}, {0, 4, 0}, {0, 4, -18}, {0, 4, -36}}, 40.0f);
        DObjModel_s list{&model, 0, false};
        ASSERT_NE(Com_ClientDObjCreate(&list, 1, nullptr, entnum, 0), nullptr);
        cpose_t& pose = Pose(entnum);
        pose.localClientNum = 0;
        for (int k = 0; k < 3; ++k)
            pose.origin[k] = origin[k];
    }
    static cpose_t& Pose(int entnum) { return cg_entitiesArray[0][entnum].pose; }

    static int Start(int entnum, bool share = true)
    {
        return Ragdoll_CreateRagdollForDObj(0, 0, entnum, false, share);
    }
    // One frame: the physics run to the frame's time, a new skeleton stamp, then the ragdolls.
    void Frame(int msec = kFrameMsec)
    {
        time_ += msec;
        Phys_RunToTime(time_);
        CL_ResetSkeletonCache(0);
        Ragdoll_Update(msec);
    }
    // Bodies that count against the simulation limit without holding any physics.
    static void OthersRunning(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            RagdollBody& other = ragdollBodies[RAGDOLL_MAX_BODIES - 1 - i];
            other.references = 1;
            other.ragdollDef = RAGDOLL_BODY_DEF;
            other.dobj = 600 + i;
            other.state = BS_RUNNING;
        }
    }
    static std::string PhysicsText(int mark)
    {
        std::string text;
        for (int i = mark; i < cl_consoleRecordCount; ++i)
            if (cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT].channel == CON_CHANNEL_PHYS)
                text += cl_consoleRecords[i % CL_CONSOLE_RECORD_COUNT].text;
        return text;
    }
    static void ExpectOrigin(const BoneOrientation& entry, float x, float y, float z, const std::string& what)
    {
        EXPECT_NEAR(entry.origin[0], x, 1e-3f) << what;
        EXPECT_NEAR(entry.origin[1], y, 1e-3f) << what;
        EXPECT_NEAR(entry.origin[2], z, 1e-3f) << what;
    }

    // A started body run to its first running update.
    RagdollBody* Running(const float* origin = kOverFloor)
    {
        Skeleton(kEntity, origin);
        RagdollBody* body = Ragdoll_HandleBody(Start(kEntity));
        Frame();
        Frame();
        EXPECT_EQ(body->state, BS_RUNNING);
        for (int i = 0; i < body->numBones; ++i)
            EXPECT_NE(body->bones[i].rigidBody, 0) << "bone " << i;
        return body;
    }
    // Every bone of the body moved by the same offset, so that its joints hold.
    static void Move(const RagdollBody* body, float dx)
    {
        for (int i = 0; i < body->numBones; ++i)
        {
            float pos[3];
            float axis[3][3];
            Phys_ObjGetPosition(body->bones[i].rigidBody, pos, axis);
            pos[0] += dx;
            Phys_ObjSetPosition(body->bones[i].rigidBody, pos);
        }
    }
    static void Velocity(const RagdollBody* body, int bone, float* linear)
    {
        float angular[3];
        Phys_ObjGetVelocities(body->bones[bone].rigidBody, linear, angular);
    }
    static int RagdollObjects() { return physGlob->objects_by_world[PHYS_WORLD_RAGDOLLS].m_count; }

    int time_ = 1000;
    XModelStore store_;
    CgArrays arrays_;
    TestScene scene_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    bool savedActive_ = false;
};

// ---- the capture and the start of running ---------------------------------------------------------------

TEST_F(RagdollSimTest, TwoCapturedPosesAFrameApartThenRunningFromTheSecondUpdate)
{
    Skeleton(kEntity);
    const RagdollRunCounts before = Ragdoll_GetRunCounts();
    const int handle = Start(kEntity);
    ASSERT_NE(handle, 0);
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // The object is there: the wait passes straight on to the capture, which waits for the first update.
    EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);
    EXPECT_EQ(Ragdoll_GetRunCounts().started, before.started + 1);
    Frame();
    ASSERT_EQ(body->state, BS_VELOCITY_CAPTURE);
    ExpectOrigin(Ragdoll_BodyBoneOrientations(body)[0], 0, 0, 200, "first capture, pelvis");
    ExpectOrigin(Ragdoll_BodyBoneOrientations(body)[2], 0, 0, 224, "first capture, neck");
    ExpectOrigin(Ragdoll_BodyBoneOrientations(body)[3], 0, 4, 200, "first capture, hip");

    // The soldier moved 10 units along x during the frame: 200 units a second.
    Pose(kEntity).origin[0] = 10.0f;
    Frame();
    ASSERT_EQ(body->state, BS_RUNNING);
    EXPECT_EQ(body->velCaptureMsec, kFrameMsec);
    ExpectOrigin(Ragdoll_BodyPrevBoneOrientations(body)[0], 0, 0, 200, "the first capture kept");
    ExpectOrigin(Ragdoll_BodyBoneOrientations(body)[0], 10, 0, 200, "the second capture");
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(body->poseOffset[k],
                    Pose(kEntity).origin[k] - (k == 0   ? 10.0f
                                               : k == 2 ? 200.0f
                                                        : 0.0f),
                    1e-3f);
    EXPECT_EQ(body->stateFrames, 1); // the one running update of that frame
    EXPECT_EQ(Ragdoll_GetRunCounts().ran, before.ran + 1);
    // The bodies start with the velocity between the two captures; no step has run since.
    for (int i = 0; i < body->numBones; ++i)
    {
        ASSERT_NE(body->bones[i].rigidBody, 0) << "bone " << i;
        float v[3];
        Velocity(body, i, v);
        EXPECT_NEAR(v[0], 200.0f, 1e-2f) << "bone " << i;
        EXPECT_NEAR(v[1], 0.0f, 1e-2f) << "bone " << i;
        EXPECT_NEAR(v[2], 0.0f, 1e-2f) << "bone " << i;
    }
}

TEST_F(RagdollSimTest, WithoutVelocityCaptureTheBodyRunsFromTheFirstUpdateOnOnePose)
{
    Skeleton(kEntity);
    const int handle = Start(kEntity);
    Ragdoll_SetFlag(handle, RAGDOLL_FLAG_NO_VEL_CAPTURE, true);
    RagdollBody* body = Ragdoll_HandleBody(handle);
    Frame();
    ASSERT_EQ(body->state, BS_RUNNING);
    EXPECT_EQ(body->velCaptureMsec, 1);
    for (int i = 0; i < body->numBones; ++i)
        EXPECT_EQ(std::memcmp(&body->boneOrientations[0][i], &body->boneOrientations[1][i],
                              sizeof(BoneOrientation)),
                  0)
            << "both buffers hold the one pose, bone " << i;
    for (int i = 0; i < body->numBones; ++i)
    {
        ASSERT_NE(body->bones[i].rigidBody, 0) << "bone " << i;
        float v[3];
        Velocity(body, i, v);
        EXPECT_EQ(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 0.0f) << "bone " << i;
    }
}

TEST_F(RagdollSimTest, TheUpdateWaitsWhileRagdollsAreOffPausedOrNotStarted)
{
    Skeleton(kEntity);
    RagdollBody* body = Ragdoll_HandleBody(Start(kEntity));
    const struct
    {
        const char* name;
        bool enable;
        int paused;
        bool inited;
        bool updates;
        int count; // ragdollCount after, from 7
    } cases[] = {
        {"ragdolls off", false, 0, true, false, 0},
        {"paused", true, 1, true, false, 0},
        {"not started", true, 0, false, false, 7},
        {"on", true, 0, true, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetBoolByName("ragdoll_enable", c.enable);
        Dvar_SetIntByName("cl_paused", c.paused);
        ragdollInited = c.inited;
        ragdollCount = 7;
        const int frames = body->stateFrames;
        Frame();
        EXPECT_EQ(body->stateFrames - frames, c.updates ? 1 : 0);
        EXPECT_EQ(ragdollCount, c.count);
    }
}

TEST_F(RagdollSimTest, AnObjectGoneBetweenTheCapturesEndsTheBody)
{
    Skeleton(kEntity);
    RagdollBody* body = Ragdoll_HandleBody(Start(kEntity));
    Frame();
    ASSERT_EQ(body->state, BS_VELOCITY_CAPTURE);
    Com_InitDObj(); // the entity's animated object is gone
    Frame();
    EXPECT_EQ(body->state, BS_DEAD);
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(RagdollObjects(), 0);
}

TEST_F(RagdollSimTest, ABodyPassingItsTunnelTestAtTheSimulationLimitGoesStraightToIdle)
{
    const struct
    {
        int others;
        RagdollBodyState want;
    } cases[] = {{14, BS_RUNNING}, {15, BS_IDLE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.others);
        std::memset(ragdollBodies, 0, sizeof(ragdollBodies));
        Com_InitDObj();
        Skeleton(kEntity);
        OthersRunning(c.others);
        const RagdollRunCounts before = Ragdoll_GetRunCounts();
        const int handle = Start(kEntity);
        ASSERT_NE(handle, 0);
        Frame();
        Frame();
        RagdollBody* body = Ragdoll_HandleBody(handle);
        EXPECT_EQ(body->state, c.want);
        EXPECT_EQ(Ragdoll_GetRunCounts().ran - before.ran, c.want == BS_RUNNING ? 1 : 0);
        EXPECT_EQ(Ragdoll_GetRunCounts().idle - before.idle, c.want == BS_IDLE ? 1 : 0);
        for (int i = 0; c.want == BS_IDLE && i < body->numBones; ++i)
            EXPECT_EQ(body->bones[i].rigidBody, 0) << "an idle body holds no physics, bone " << i;
        std::memset(ragdollBodies, 0, sizeof(ragdollBodies)); // the others hold nothing to release
    }
}

// ---- bullet pushes, the bone query ---------------------------------------------------------------------

TEST_F(RagdollSimTest, BulletPushesQueueTwoAndAreSharedWithoutAHitLocation)
{
    Skeleton(kEntity);
    const int handle = Start(kEntity);
    Frame();
    Frame();
    RagdollBody* body = Ragdoll_HandleBody(handle);
    ASSERT_EQ(body->state, BS_RUNNING);
    const float force[3] = {0.0f, 2.0f, 1.0f};
    Ragdoll_Launch(1, handle, force, HITLOC_HEAD); // not the first active local client
    EXPECT_EQ(body->storedLaunchCount, 0);
    Ragdoll_Launch(0, handle, force, HITLOC_NONE);
    Ragdoll_Launch(0, handle, force, HITLOC_NECK);
    Ragdoll_Launch(0, handle, force, HITLOC_L_LEG_UPR); // the third before the next update is dropped
    ASSERT_EQ(body->storedLaunchCount, 2);
    // 500 shared by the four bones, then 500 on the one bone of the neck.
    EXPECT_EQ(body->storedLaunchHitLoc[0], HITLOC_NONE);
    EXPECT_FLOAT_EQ(body->storedLaunchForce[0][1], 2.0f * 125.0f);
    EXPECT_FLOAT_EQ(body->storedLaunchForce[0][2], 125.0f);
    EXPECT_EQ(body->storedLaunchHitLoc[1], HITLOC_NECK);
    EXPECT_FLOAT_EQ(body->storedLaunchForce[1][1], 2.0f * 500.0f);
    Frame();
    EXPECT_EQ(body->storedLaunchCount, 0);
    Ragdoll_Launch(0, handle, force, HITLOC_L_LEG_UPR);
    EXPECT_EQ(body->storedLaunchCount, 1);
}

TEST_F(RagdollSimTest, TheBoneQueryAnswersFromTheEntitysFirstBodyOnly)
{
    Skeleton(kEntity);
    RagdollBody* first = Ragdoll_HandleBody(Start(kEntity));
    RagdollBody* second = Ragdoll_HandleBody(Start(kEntity, false));
    ASSERT_NE(first, second);
    // Handles that only this query reads; the bodies never run.
    first->bones[1].rigidBody = 1001;
    second->bones[1].rigidBody = 2001;
    second->bones[3].rigidBody = 2003;
    const struct
    {
        int entity;
        const char* bone;
        int want;
    } cases[] = {
        {kEntity, "j_neck", 1001},  // the spine's end bone, in the first body
        {kEntity, "j_knee_le", 0},  // the first body's thigh has no object; the second's is not asked
        {kEntity, "j_ankle_le", 0}, // no bone ends there
        {kEntity + 1, "j_neck", 0}, // no body for the entity
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ragdoll_GetRBForBone(c.entity, SL_FindString(c.bone, SCRIPTINSTANCE_SERVER)), c.want)
            << c.entity << " " << c.bone;
    first->bones[1].rigidBody = 0;
    second->bones[1].rigidBody = 0;
    second->bones[3].rigidBody = 0;
}

// ---- the wait and the state change ---------------------------------------------------------------------

TEST_F(RagdollSimTest, TheWaitGivesUpAfterMoreThanThreeUpdatesInThePreviousState)
{
    const struct
    {
        int frames; // updates spent dead before the object came
        RagdollBodyState want;
    } cases[] = {{3, BS_VELOCITY_CAPTURE}, {4, BS_DEAD}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frames);
        std::memset(ragdollBodies, 0, sizeof(ragdollBodies));
        Com_InitDObj();
        const RagdollRunCounts before = Ragdoll_GetRunCounts();
        // Started before the entity has its object: refused, the body stays dead and is not counted.
        const int handle = Start(kEntity);
        RagdollBody* body = Ragdoll_HandleBody(handle);
        ASSERT_EQ(body->state, BS_DEAD);
        EXPECT_EQ(Ragdoll_GetRunCounts().started, before.started);
        for (int i = 0; i < c.frames; ++i)
            Frame();
        Skeleton(kEntity);
        const int mark = cl_consoleRecordCount;
        EXPECT_EQ(Start(kEntity), handle);
        EXPECT_EQ(body->state, c.want);
        const bool timedOut = c.want == BS_DEAD;
        EXPECT_EQ(PhysicsText(mark), timedOut ? "^3Ragdoll activation timed out waiting for dobj 0x0\n" : "");
        EXPECT_EQ(Ragdoll_GetRunCounts().started, before.started + 1);
        EXPECT_EQ(Ragdoll_GetRunCounts().failed, before.failed + (timedOut ? 1 : 0));
    }
}

TEST_F(RagdollSimTest, StateChangesRefusedByExitOrEnterAndNestedChanges)
{
    Skeleton(kEntity);
    RagdollBody* body = Ragdoll_HandleBody(Start(kEntity));
    ASSERT_EQ(body->state, BS_VELOCITY_CAPTURE);

    // The same state: nothing runs, the counters stay.
    body->stateFrames = 2;
    EXPECT_TRUE(Ragdoll_BodyNewState(body, BS_VELOCITY_CAPTURE));
    EXPECT_EQ(body->stateFrames, 2);

    // Leaving idle needs the animated object: the exit refuses, nothing changes.
    body->state = BS_IDLE;
    body->dobj = kEntity + 1;
    EXPECT_FALSE(Ragdoll_BodyNewState(body, BS_RUNNING));
    EXPECT_EQ(body->state, BS_IDLE);
    EXPECT_EQ(body->stateFrames, 2);

    // Towards the wait the idle exit passes, but the wait's enter refuses without the object: the state
    // goes back, the counters stay.
    EXPECT_FALSE(Ragdoll_BodyNewState(body, BS_DOBJ_WAIT));
    EXPECT_EQ(body->state, BS_IDLE);
    EXPECT_EQ(body->stateFrames, 2);

    // A nested change inside the enter: waking at the limit lands back in idle, and the change says no.
    body->dobj = kEntity;
    OthersRunning(15);
    EXPECT_FALSE(Ragdoll_BodyNewState(body, BS_RUNNING));
    EXPECT_EQ(body->state, BS_IDLE);
    OthersRunning(0);
    for (int i = 0; i < 15; ++i)
        ragdollBodies[RAGDOLL_MAX_BODIES - 1 - i] = RagdollBody{};

    // Dead keeps only the references; leaving it takes the definition's counts.
    body->flags = RAGDOLL_FLAG_SCRIPT_MOVER;
    body->stateFrames = 5;
    EXPECT_TRUE(Ragdoll_BodyNewState(body, BS_DEAD));
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(body->dobj, 0);
    EXPECT_EQ(body->flags, 0);
    EXPECT_EQ(body->numBones, 0);

    // A nested change that succeeds: dead to the wait passes on to the capture, counters cleared.
    body->dobj = kEntity;
    body->ragdollDef = RAGDOLL_BODY_DEF;
    body->stateFrames = 2;
    EXPECT_TRUE(Ragdoll_BodyNewState(body, BS_DOBJ_WAIT));
    EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);
    EXPECT_EQ(body->stateFrames, 0);
    EXPECT_EQ(body->numBones, 4);
    EXPECT_EQ(body->numJoints, 3);
}

// ---- rest and waking -----------------------------------------------------------------------------------

TEST_F(RagdollSimTest, AnExplosionWakesAnIdleBodyInReachAndRestartsItsLifetime)
{
    Skeleton(kEntity);
    const int handle = Start(kEntity);
    RagdollBody* body = Ragdoll_HandleBody(handle);
    Frame();
    Frame();
    ASSERT_EQ(body->state, BS_RUNNING);
    // Past a lifetime of 0 the body rests at the next update.
    Dvar_SetIntByName("ragdoll_max_life", 0);
    Frame();
    ASSERT_EQ(body->state, BS_IDLE);
    Dvar_SetIntByName("ragdoll_max_life", 9000);
    Frame();
    float torso[3];
    Ragdoll_GetTorsoPosition(body, torso);
    const float zero[3] = {};
    const struct
    {
        const char* name;
        int localClient;
        bool cylinder;
        float dz; // the explosion's height below the torso
        float outer;
        bool wakes;
    } cases[] = {
        {"outer radius 0", 0, false, 0.0f, 0.0f, false},
        {"another local client", 1, false, 0.0f, 100.0f, false},
        {"out of reach", 0, false, 120.0f, 100.0f, false},
        {"a cylinder measures across only", 0, true, 120.0f, 100.0f, true},
        {"in reach", 0, false, 50.0f, 100.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(body->state, BS_IDLE);
        body->stateMsec = 700;
        const RagdollRunCounts before = Ragdoll_GetRunCounts();
        const float origin[3] = {torso[0], torso[1], torso[2] - c.dz};
        Ragdoll_ExplosionEvent(c.localClient, c.cylinder, origin, 0.0f, c.outer, zero, 1.0f);
        EXPECT_EQ(body->state, c.wakes ? BS_RUNNING : BS_IDLE);
        EXPECT_EQ(body->stateMsec, c.wakes ? 0 : 700);
        EXPECT_EQ(Ragdoll_GetRunCounts().woken - before.woken, c.wakes ? 1 : 0);
        if (!c.wakes)
            continue;
        // Back to rest for the next case: the lifetime starts at 0, which is not yet past 0.
        Dvar_SetIntByName("ragdoll_max_life", 0);
        Frame();
        Frame();
        Dvar_SetIntByName("ragdoll_max_life", 9000);
    }
}

TEST_F(RagdollSimTest, AFallFasterThan1600UnitsASecondEndsInIdle)
{
    RagdollBody* body = Running(kOverNothing);
    // Gravity 800 takes the average past 1,600 units a second after two seconds of falling, long before
    // the lifetime of 9 seconds.
    int idleAt = -1;
    for (int t = 0; t < 3000 && idleAt < 0; t += kFrameMsec)
    {
        float v[3];
        Velocity(body, 0, v);
        const bool fastEnough = v[2] < -1600.0f;
        Frame();
        if (body->state == BS_IDLE)
            idleAt = t;
        else
            EXPECT_FALSE(fastEnough && t > 2200) << t;
    }
    EXPECT_GE(idleAt, 1800);
    EXPECT_LE(idleAt, 2200);
    EXPECT_EQ(RagdollObjects(), 0); // an idle body holds no physics
    // The pose shown stays the last one snapshotted, far below the start.
    float torso[3];
    Ragdoll_GetTorsoPosition(body, torso);
    EXPECT_LT(torso[2], kOverNothing[2] - 1000.0f);
}

TEST_F(RagdollSimTest, UnderWaterTheLifetimeRestartsEveryUpdate)
{
    Dvar_SetIntByName("ragdoll_max_life", 200);
    const struct
    {
        const char* name;
        int flags;
        bool clockTime; // the buoyant-since time becomes the physics clock's
    } cases[] = {{"a corpse", 0, false}, {"on a script mover", RAGDOLL_FLAG_SCRIPT_MOVER, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (RagdollBody& b : ragdollBodies)
            Ragdoll_RemoveBodyPhysics(&b);
        std::memset(ragdollBodies, 0, sizeof(ragdollBodies));
        Com_InitDObj();
        RagdollBody* body = Running(kInWater);
        body->flags |= c.flags;
        Frame(); // the bones' first step finds them in the water
        // The bones in the water since different times; the latest is given to every bone.
        const int since[] = {1000, 1020, 1040, 1010};
        for (int i = 0; i < body->numBones; ++i)
        {
            ASSERT_TRUE(Phys_ObjUnderWater(body->bones[i].rigidBody)) << "bone " << i;
            Phys_GetUserData(body->bones[i].rigidBody)->timeBuoyant = since[i];
        }
        for (int i = 0; i < 20; ++i)
        {
            Frame();
            ASSERT_EQ(body->state, BS_RUNNING) << "update " << i;
            EXPECT_EQ(body->stateMsec, kFrameMsec); // cleared in the update, then the frame's time added
        }
        EXPECT_TRUE(body->flags & RAGDOLL_FLAG_UNDERWATER);
        const int want = c.clockTime ? Phys_GetCurrentTime() : 1040;
        for (int i = 0; i < body->numBones; ++i)
            EXPECT_EQ(Phys_ObjGetTimeBuoyant(body->bones[i].rigidBody), want) << "bone " << i;
        // Out of the water, over the dry floor, the flag goes and the lifetime runs out.
        Move(body, kOnFloor[0] - kInWater[0]);
        Frame();
        EXPECT_FALSE(body->flags & RAGDOLL_FLAG_UNDERWATER);
        for (int i = 0; i < 10 && body->state == BS_RUNNING; ++i)
            Frame();
        EXPECT_EQ(body->state, BS_IDLE);
    }
}

TEST_F(RagdollSimTest, ABodyOnTheFloorComesToRestBeforeItsLifetime)
{
    RagdollBody* body = Running(kOnFloor);
    int t = 0;
    for (; t < 9000 && body->state == BS_RUNNING; t += kFrameMsec)
        Frame();
    EXPECT_EQ(body->state, BS_IDLE);
    EXPECT_LT(t, 9000);
    float torso[3];
    Ragdoll_GetTorsoPosition(body, torso);
    EXPECT_GT(torso[2], 0.0f);
    EXPECT_LT(torso[2], kOnFloor[2]);
}

TEST_F(RagdollSimTest, ExplosionAndBulletPushesMoveTheirBones)
{
    // Without gravity the bones float where they were made, so what moves them is the push.
    Dvar_SetFloatByName("phys_gravity", 0.0f);
    RagdollBody* body = Running(kOverFloor);
    float torso[3];
    Ragdoll_GetTorsoPosition(body, torso);
    // From right below: every bone within reach goes up and away from the centre.
    const float origin[3] = {torso[0], torso[1], torso[2] - 20.0f};
    const float zero[3] = {};
    Ragdoll_ExplosionEvent(0, false, origin, 100.0f, 100.0f, zero, 1.0f);
    Frame();
    for (int i = 0; i < body->numBones; ++i)
    {
        float v[3];
        Velocity(body, i, v);
        EXPECT_GT(v[2], 0.0f) << "bone " << i;
    }
}

TEST_F(RagdollSimTest, ABulletAtTheNeckPushesTheBoneEndingThere)
{
    Dvar_SetFloatByName("phys_gravity", 0.0f);
    RagdollBody* body = Running(kOverFloor);
    const float force[3] = {0.0f, 1.0f, 0.0f};
    Ragdoll_Launch(0, Ragdoll_BodyHandle(body), force, HITLOC_NECK);
    Frame(); // the push is applied in this update and acts over the next step
    Frame();
    float pushed[3];
    Velocity(body, 1, pushed);
    EXPECT_GT(pushed[1], 0.0f);
    for (int i = 0; i < body->numBones; ++i)
    {
        float v[3];
        Velocity(body, i, v);
        EXPECT_TRUE(i == 1 || v[1] < pushed[1]) << "bone " << i << " " << v[1] << " against " << pushed[1];
    }
}

TEST_F(RagdollSimTest, SentBackThroughTheWaitARunningBodyBuildsItsPhysicsOnce)
{
    const struct
    {
        int framesRunning;
        RagdollBodyState after; // two updates after the definition changed
        int objects;
    } cases[] = {{1, BS_RUNNING, 4}, {5, BS_DEAD, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.framesRunning);
        for (RagdollBody& b : ragdollBodies)
            Ragdoll_RemoveBodyPhysics(&b);
        std::memset(ragdollBodies, 0, sizeof(ragdollBodies));
        Com_InitDObj();
        RagdollBody* body = Running(kOverFloor);
        for (int i = 1; i < c.framesRunning; ++i)
            Frame();
        ASSERT_EQ(RagdollObjects(), 4);
        const int joints = phys_sys::get_rbc_ragdoll_alloc_count();
        Cmd_ExecuteSingleCommand(0, 0, "ragdoll_selfpair 1 0 3");
        Frame();
        Frame();
        EXPECT_EQ(body->state, c.after);
        EXPECT_EQ(RagdollObjects(), c.objects);
        EXPECT_EQ(phys_sys::get_rbc_ragdoll_alloc_count(), c.objects ? joints : joints - 3);
    }
}

TEST_F(RagdollSimTest, ABodyStartingAcrossAWallDiesAndIsCountedFailed)
{
    Skeleton(kEntity, kAcrossWall);
    const RagdollRunCounts before = Ragdoll_GetRunCounts();
    RagdollBody* body = Ragdoll_HandleBody(Start(kEntity));
    Frame();
    Frame();
    EXPECT_EQ(body->state, BS_DEAD);
    EXPECT_EQ(body->references, 1);
    EXPECT_EQ(RagdollObjects(), 0);
    EXPECT_EQ(Ragdoll_GetRunCounts().failed, before.failed + 1);
    EXPECT_EQ(Ragdoll_GetRunCounts().ran, before.ran);
}

// The joints stiffen from their friction to twice it over the joint lerp time; under water they go loose.
TEST_F(RagdollSimTest, JointFrictionRisesOverTheLerpTimeAndDropsUnderWater)
{
    RagdollBody* body = Running(kOnFloor);
    const float dampScale = Dvar_FindVar("phys_ragdoll_joint_damp_scale")->current.value;
    const struct
    {
        int stateMsec; // when the update runs
        bool underWater;
        float scale;
    } cases[] = {
        {0, false, 1.0f}, {1500, false, 1.5f}, {3000, false, 2.0f}, {8000, false, 2.0f}, {1500, true, 0.01f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stateMsec);
        if (c.underWater)
            Move(body, kInWater[0] - kOnFloor[0]);
        body->stateMsec = c.stateMsec;
        Frame();
        ASSERT_EQ(body->state, BS_RUNNING);
        // The hinge by its one friction, the swivels by the larger of their first two.
        EXPECT_FLOAT_EQ(Phys_GetJoint(body->joints[0].joint)->m_damp_k, 0.2f * c.scale * dampScale);
        EXPECT_FLOAT_EQ(Phys_GetJoint(body->joints[1].joint)->m_damp_k, 0.6f * c.scale * dampScale);
        EXPECT_FLOAT_EQ(Phys_GetJoint(body->joints[2].joint)->m_damp_k, 0.2f * c.scale * dampScale);
    }
}

// A bone that follows a simulated bone keeps its base-pose offset from it. Bodies start with no such
// bone of their own, so the definition's is not written until one is given.
TEST_F(RagdollSimTest, ABaseLerpBoneFollowsItsBoneByItsBasePoseOffset)
{
    Cmd_ExecuteSingleCommand(0, 0, "ragdoll_baselerp_bone 1 j_head 500");
    RagdollBody* body = Running(kOverFloor);
    Frame();
    const BoneOrientation untouched{};
    EXPECT_EQ(std::memcmp(&Ragdoll_BodyBoneOrientations(body)[body->numBones], &untouched, sizeof(untouched)),
              0);

    // The head (skeleton bone 3) following the spine, bone definition 1: 18 units up its frame.
    body->lerpBones[0].parentBone = 1;
    body->lerpBones[0].animBone = 3;
    Ragdoll_SnapshotBaseLerpOffsets(body);
    const BoneOrientation& offset = body->lerpBoneOffsets[0];
    ExpectOrigin(offset, 0, 0, 18, "base-pose offset");
    EXPECT_NEAR(std::fabs(offset.orientation[3]), 1.0f, 1e-6f);
    Frame();
    const BoneOrientation* snap = Ragdoll_BodyBoneOrientations(body);
    const BoneOrientation& spine = snap[1];
    const BoneOrientation& head = snap[body->numBones];
    // The spine's z axis, from its quaternion.
    const float* q = spine.orientation;
    const float up[3] = {2.0f * (q[0] * q[2] + q[3] * q[1]), 2.0f * (q[1] * q[2] - q[3] * q[0]),
                         1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1])};
    ExpectOrigin(head, spine.origin[0] + 18.0f * up[0], spine.origin[1] + 18.0f * up[1],
                 spine.origin[2] + 18.0f * up[2], "head");
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(std::fabs(head.orientation[k]), std::fabs(spine.orientation[k]), 1e-5f) << k;
}
} // namespace
