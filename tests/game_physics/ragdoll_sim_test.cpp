// Ragdoll bodies through their states on the virtual clock of the frames: the two captured poses and the
// start of running, the simulation limit, rest by falling, lifetime and sleep, water, explosions and bullet
// pushes, the bone query, the wait's time-out, and the state change's refusals and nested changes.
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
#include "core/kx_glue.h"
#include "game/g_local.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/static_pools.h"
#include "support/test_scene.h"
#include "support/xmodel_store.h"

#include <gtest/gtest.h>

#include <array>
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
    "ragdoll_limit 1 1 z 0.2 -40 40",
    "ragdoll_joint 1 3 swivel",
    "ragdoll_limit 1 2 x 0.2 -20 20",
    "ragdoll_limit 1 2 y 0.2 -60 10",
};

constexpr int kEntity = 12;
constexpr int kFrameMsec = 50;

class RagdollSimTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Dvar_ResetForTest();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        Dvar_RegisterInt("cg_paused", 0, 0, 2, 0, "");
        SL_Init(SCRIPTINSTANCE_SERVER);
        for (const char* name : kBoneNames)
            SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        Phys_LevelLoaded(time_);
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
        clientUIActives[0].active = savedActive_;
        clients = savedClients_;
        cgArray = nullptr;
        Com_InitDObj();
        DObjShutdown();
        Ragdoll_Shutdown();
        Phys_ResetForTest();
        SL_Shutdown(SCRIPTINSTANCE_SERVER);
        Dvar_Shutdown();
    }

    static uint16_t Name(const char* text)
    {
        return static_cast<uint16_t>(SL_GetString(text, 1, SCRIPTINSTANCE_SERVER));
    }

    // The entity's animated object: a standing skeleton with its pelvis at the entity's origin, unturned.
    void Skeleton(int entnum)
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
        pose.origin[0] = 0.0f;
        pose.origin[1] = 0.0f;
        pose.origin[2] = 200.0f;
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
} // namespace
