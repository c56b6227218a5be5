// The IK update on a view-model skeleton: nothing changes with no layer in either evaluation mode, the
// hand test moves the right hand alone with the pointer layer off, the layer rules, the state's
// binding and clock, and that an update takes no heap memory.
#include "ik/ik.h"
#include "ik/ik_import.h"
#include "ik/ik_math.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_local.h"
#include "host/vi/vi_control.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/heap_count.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

    namespace
{
    constexpr int BONES = 11;
    const char* const kBoneNames[BONES] = {"root",       "tag_view",   "tag_torso",     "j_shoulder_le",
                                           "j_elbow_le", "j_wrist_le", "j_shoulder_ri", "j_elbow_ri",
                                           "j_wrist_ri", "tag_weapon", "j_finger_le"};
    // Distance back to the parent of bones 1..10; the finger hangs under the left wrist.
    const uint8_t kParents[BONES - 1] = {1, 1, 1, 1, 1, 4, 1, 1, 7, 5};
    const float kTrans[3 * (BONES - 1)] = {0, 0,  60, -5, 0, -10, 0,  8, 0, 10, 0,  0, 10, 0, 0,
                                           0, -8, 0,  10, 0, -1,  10, 0, 1, 15, -3, 0, 2,  0, 0};

    class IKTest : public EngineTest
    {
      protected:
        void SetUp() override
        {
            EngineTest::SetUp();
            StaticPools_Init();
            // Every test starts from the variables' defaults (a test turns IK off, another the hand test
            // on); their strings go before the string table restarts under them.
            Dvar_ResetForTest();
            MT_Init(SCRIPTINSTANCE_SERVER);
            SL_Init(SCRIPTINSTANCE_SERVER);
            IK_Shutdown();
            IK_InitSystem();
            for (int b = 0; b < BONES; ++b)
                names_[b] = (uint16_t)SL_GetString(kBoneNames[b], 0, SCRIPTINSTANCE_SERVER);
            std::memcpy(parents_, kParents, sizeof(parents_));
            std::memcpy(trans_, kTrans, sizeof(trans_));
            model_.name = "viewmodel";
            model_.numBones = BONES;
            model_.numRootBones = 1;
            model_.boneNames = names_;
            model_.parentList = parents_;
            model_.trans = trans_;
            block_[0] = &model_;
            reinterpret_cast<uint8_t*>(block_ + 1)[0] = 255;
            obj_.models = block_;
            obj_.numModels = 1;
            obj_.numBones = BONES;
            obj_.entnum = 2048 + 3 + 1; // a weapon view model
            obj_.localClientIndex = 0;
            obj_.skel.mat = mats_;
            cg_.predictedPlayerState.clientNum = 0;
            cgArray = &cg_;
            Set("wiiIkEnabled", false);
        }
        void TearDown() override
        {
            cgArray = nullptr;
            IK_Shutdown();
            EngineTest::TearDown();
        }

        static void Set(const char* name, bool on) { Dvar_SetBoolByName(name, on); }

        // The animated pose: each bone's rotation relative to its parent, and a turned, moved root.
        void Pose(bool turnRoot = true)
        {
            std::memset(mats_, 0, sizeof(mats_));
            for (int b = 0; b < BONES; ++b)
            {
                float a = 0.05f * (float)(b % 5) - 0.1f;
                float q[4] = {a, 0.5f * a, -a, 1};
                float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
                for (int c = 0; c < 4; ++c)
                    mats_[b].quat[c] = q[c] / n;
                mats_[b].transWeight = 2;
            }
            if (!turnRoot)
            {
                mats_[0].quat[0] = mats_[0].quat[1] = mats_[0].quat[2] = 0;
                mats_[0].quat[3] = 1;
            }
            mats_[0].trans[0] = 1;
            mats_[0].trans[1] = 2;
            mats_[0].trans[2] = 3;
            obj_.skel.partBits = DSkelPartBits{};
            obj_.skel.partBits.anim[0] = (int)0xFFE00000u;
        }

        void Calc()
        {
            int want[4] = {(int)0xFFE00000u, 0, 0, 0};
            DObjCalcSkel(&obj_, want);
        }

        // Rotation matrix and translation of every bone, so that q and -q compare equal.
        void Snapshot(float (*out)[4][4]) const
        {
            for (int b = 0; b < BONES; ++b)
                ikQuatTransToMatrix44(mats_[b].quat, mats_[b].trans, out[b]);
        }

        void ExpectSame(const float (*a)[4][4], const float (*b)[4][4], int skip = -1) const
        {
            for (int bone = 0; bone < BONES; ++bone)
            {
                if (bone == skip)
                    continue;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        EXPECT_NEAR(a[bone][i][j], b[bone][i][j], i == 3 ? 2e-3 : 2e-4)
                            << "bone " << bone << " [" << i << "][" << j << "]";
            }
        }

        // The skeleton as animation alone poses it, and as it comes out of an IK pass.
        void RunBoth(bool localMode, float (*animated)[4][4], float (*withIK)[4][4], bool turnRoot = true)
        {
            Set("ik_optimization", localMode);
            Set("ik_enable", false);
            Pose(turnRoot);
            Calc();
            Snapshot(animated);
            Set("ik_enable", true);
            Pose(turnRoot);
            Calc();
            Snapshot(withIK);
        }

        uint16_t names_[BONES] = {};
        uint8_t parents_[BONES - 1] = {};
        float trans_[3 * (BONES - 1)] = {};
        XModel model_{};
        alignas(8) XModel* block_[2]{};
        DObj_s obj_{};
        DObjAnimMat mats_[BONES]{};
        cg_s cg_{};
    };

    TEST_F(IKTest, WithNoLayerTheSkeletonIsUnchangedInBothModes)
    {
        for (bool localMode : {true, false})
        {
            SCOPED_TRACE(localMode ? "local" : "model");
            IK_Shutdown();
            IK_InitSystem();
            Set("wiiIkEnabled", false);
            float animated[BONES][4][4], withIK[BONES][4][4];
            RunBoth(localMode, animated, withIK);
            ASSERT_TRUE(ikStates->inUse);
            EXPECT_EQ(ikStates->isIKModel, 1);
            EXPECT_EQ(ikStates->timeMS, 10000); // a clock of 0 starts at 10 seconds
            EXPECT_TRUE(ikStates->bJointVarsValid);
            EXPECT_NEAR(ikStates->jointVars[0].UpperLength, 10, 1e-4);
            EXPECT_NEAR(ikStates->jointVars[1].LowerLength, std::sqrt(101.0f), 1e-4);
            ExpectSame(animated, withIK);
            // The root bone comes back as it was in local mode.
            EXPECT_NEAR(mats_[0].trans[0], 1, 1e-5);
            EXPECT_NEAR(mats_[0].trans[2], 3, 1e-5);
        }
    }

    TEST_F(IKTest, TheHandTestMovesOnlyTheRightHandWhileThePointerLayerIsOff)
    {
        for (bool localMode : {false, true})
        {
            SCOPED_TRACE(localMode ? "local" : "model");
            IK_Shutdown();
            IK_InitSystem();
            Set("wiiIkEnabled", false);
            Set("ik_hand_test", true);
            float animated[BONES][4][4], withIK[BONES][4][4];
            RunBoth(localMode, animated, withIK, false);
            ExpectSame(animated, withIK); // the first pass's weights are still 0: they step before the clock
            ikStates->timeMS = 12000;
            Pose(false);
            Calc();
            Snapshot(withIK);
            float k = 1 + std::sin(12000.0f / 500.0f);
            const float offset[3] = {2, 0, 3};
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(withIK[8][3][c], animated[8][3][c] + offset[c] * k, 2e-3) << c;
            // The right forearm keeps its place relative to the moved hand.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(withIK[7][3][c] - withIK[8][3][c], animated[7][3][c] - animated[8][3][c], 2e-3)
                    << c;
            for (int bone : {0, 1, 2, 3, 4, 5, 6, 9, 10}) // the left arm and its finger stay as animated
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        EXPECT_NEAR(withIK[bone][i][j], animated[bone][i][j], 2e-3) << bone;
        }
    }

    TEST_F(IKTest, AnUpdateTakesNoHeapMemory)
    {
        Set("ik_optimization", true);
        Pose();
        Calc(); // binds the state
        for (bool localMode : {true, false})
        {
            Set("ik_optimization", localMode);
            Set("ik_hand_test", true);
            Pose();
            ikStates->timeMS += 16;
            HeapCount_Start();
            Calc();
            EXPECT_EQ(HeapCount_Stop(), 0);
        }
    }

    TEST_F(IKTest, EnableOffLeavesEverythingAlone)
    {
        Set("ik_enable", false);
        Pose();
        Calc();
        EXPECT_FALSE(ikStates->inUse);
        IK_UpdateTime(0, 500);
        EXPECT_EQ(ikStates->timeMS, 0);
    }

    TEST_F(IKTest, TheStateIsKeptAcrossFramesAndEntityFrees)
    {
        com_frameNumber = 100;
        Pose();
        Calc();
        ASSERT_TRUE(ikStates->inUse);
        EXPECT_EQ(ikStates->frameUsed, 100);
        EXPECT_EQ(DObjGetIKStateIndex(&obj_), 0); // creation records no index; the next lookup does
        EXPECT_EQ(IK_GetIKStateForEntity(0, (unsigned char*)&obj_), ikStates);
        EXPECT_EQ(DObjGetIKStateIndex(&obj_), 1);

        struct Case
        {
            int stored, expected;
        } cases[] = {{103, 103}, {105, 105}, {106, 100}, {99, 100}};
        for (const Case& c : cases)
        {
            ikStates->frameUsed = c.stored;
            Pose();
            Calc();
            EXPECT_EQ(ikStates->frameUsed, c.expected) << c.stored;
        }
        IK_FreeEntity(0);
        IK_FreeEntity(5);
        EXPECT_TRUE(ikStates->inUse);
        IK_UpdateTime(0, 1234);
        EXPECT_EQ(ikStates->timeMS, 1234);
        com_frameNumber = 0;
    }

    TEST_F(IKTest, TwoViewModelsShareTheOneStateAndKeepTheFirstArmMeasurements)
    {
        DObj_s other = obj_;
        other.entnum = 2048 + 7 + 1;
        Pose();
        Calc();
        float upper = ikStates->jointVars[0].UpperLength;
        EXPECT_EQ(IK_GetIKStateForEntity(0, (unsigned char*)&obj_), ikStates);
        trans_[3 * 3] = 30; // the second model's left forearm is longer; the measurements are kept
        IK_UpdateEntity(0, (unsigned char*)&other, false, other.skel.partBits.anim);
        EXPECT_EQ(ikStates->model, (unsigned char*)&other);
        EXPECT_EQ(ikStates->jointVars[0].UpperLength, upper);
        // The first object's recorded index now names a state bound elsewhere: it is dropped, and the
        // lookup takes the state back.
        EXPECT_EQ(IK_GetIKStateForEntity(0, (unsigned char*)&obj_), ikStates);
        EXPECT_EQ(ikStates->model, (unsigned char*)&obj_);
        obj_.ikStateIndex = 9; // an index past the pool names no state
        EXPECT_EQ(IK_GetIKStateForEntity(0, (unsigned char*)&obj_), ikStates);
        EXPECT_EQ(DObjGetIKStateIndex(&obj_), 1);
    }

    TEST_F(IKTest, OnlyViewModelsWithEveryTagAreIKModels)
    {
        for (int entnum : {2047, 2176})
        {
            obj_.entnum = (uint16_t)(entnum + 1);
            EXPECT_FALSE(IKImport_IsIKEntity(&obj_)) << entnum;
        }
        for (int entnum : {2048, 2175})
        {
            obj_.entnum = (uint16_t)(entnum + 1);
            EXPECT_TRUE(IKImport_IsIKEntity(&obj_)) << entnum;
        }
        // A wrist tag found only in an attached model does not count.
        uint16_t gunNames[1] = {(uint16_t)SL_GetString("j_wrist_le", 0, SCRIPTINSTANCE_SERVER)};
        XModel gun{};
        gun.name = "gun";
        gun.numBones = 1;
        gun.numRootBones = 1;
        gun.boneNames = gunNames;
        alignas(8) XModel* block[3] = {&model_, &gun, nullptr};
        uint8_t* parents = reinterpret_cast<uint8_t*>(block + 2);
        parents[0] = 255;
        parents[1] = 9;
        obj_.models = block;
        obj_.numModels = 2;
        obj_.numBones = BONES + 1;
        names_[5] = (uint16_t)SL_GetString("j_wrist_gone", 0, SCRIPTINSTANCE_SERVER);
        IKState* state = IK_CreateIKForEntity(0, (unsigned char*)&obj_);
        EXPECT_EQ(state->isIKModel, 0);
        EXPECT_EQ(state->objBoneToIKBone[4], IKBONE_LFOREARM + 1); // bones found before the gap keep theirs
    }

    TEST_F(IKTest, LayersFollowTheirRules)
    {
        enum
        {
            PEL = 1 << IKLAYER_PELVIS_TEST,
            TER = 1 << IKLAYER_TERRAIN_MAPPING,
            HT = 1 << IKLAYER_HAND_TEST,
            LH = 1 << IKLAYER_LEFT_HAND_ON_GUN,
            RH = 1 << IKLAYER_RIGHT_HAND_ON_GUN,
            PIT = 1 << IKLAYER_PLAYER_PITCH,
            WII = 1 << IKLAYER_WII_HANDS,
            GUN = 1 << IKLAYER_VEHICLE_GUNNER_OFFSET,
            TF = 1 << IKLAYER_TURRET_FIRING,
            CR = 1 << IKLAYER_CROUCH_ACTIVE,
            CTL = 1 << IKLAYER_PLAYER_CONTROLLERS,
        };
        struct Case
        {
            int eFlags;
            bool handTest;
            int trType;
            int on;
        } cases[] = {
            {0, false, 0, TER | PIT | WII | CTL},
            {0x40000, false, 0, 0},
            {0x40000, true, 0, LH | RH},
            {0x4000, false, 0, GUN},
            {0x14000, false, 0, 0},
            {0x10000, false, 0, 0},
            {0x300, false, 0, TER},
            {0x340, false, 0, TER | TF},
            {0x8, false, 0, WII | CTL},
            {0x8, true, 0, WII | CTL | LH | RH},
            {0x4, false, 0, TER | PIT | WII | CTL | CR},
            {0, true, 0, TER | PIT | WII | CTL | HT | LH | RH},
            {0x4, false, TR_RAGDOLL, 0},
        };
        IKState* state = IK_CreateIKForEntity(0, (unsigned char*)&obj_);
        int time = 0;
        for (const Case& c : cases)
        {
            cg_.predictedPlayerEntity.nextState.lerp.eFlags = c.eFlags;
            cg_.predictedPlayerEntity.nextState.lerp.pos.trType = (trType_t)c.trType;
            Set("ik_hand_test", c.handTest);
            time += 5000; // a step above one second restarts every weight and jumps it to its goal
            state->timeMS = time;
            IK_UpdateLayerLerps(state);
            for (int layer = 0; layer < IKLAYER_COUNT; ++layer)
            {
                bool on = (c.on >> layer) & 1;
                EXPECT_EQ(state->lerpInfo[layer].lerp, on ? 1.0f : 0.0f)
                    << std::hex << c.eFlags << " layer " << layer;
                EXPECT_EQ(state->lerpInfo[layer].goalState, on) << std::hex << c.eFlags << " layer " << layer;
            }
        }
    }

    // A player the server keeps under the state's entity number holds every ordinary layer off while he
    // reloads, from the start of a reload to its end.
    TEST_F(IKTest, AReloadingServerPlayerHoldsTheLayersOff)
    {
        const int normal = (1 << IKLAYER_TERRAIN_MAPPING) | (1 << IKLAYER_PLAYER_PITCH) |
                           (1 << IKLAYER_WII_HANDS) | (1 << IKLAYER_PLAYER_CONTROLLERS);
        auto client = std::make_unique<gclient_s>();
        g_entities[0].client = client.get();
        IKState* state = IK_CreateIKForEntity(0, (unsigned char*)&obj_);
        struct Case
        {
            int weaponState;
            int on;
        } cases[] = {
            {WEAPON_RELOADING - 1, normal}, {WEAPON_RELOADING, 0}, {WEAPON_RELOAD_END, 0},
            {WEAPON_RELOAD_END + 1, normal},
        };
        int time = 0;
        for (const Case& c : cases)
        {
            client->ps.weaponstate = c.weaponState;
            time += 5000;
            state->timeMS = time;
            IK_UpdateLayerLerps(state);
            for (int layer = 0; layer < IKLAYER_COUNT; ++layer)
                EXPECT_EQ(state->lerpInfo[layer].goalState, (c.on >> layer) & 1)
                    << "weapon state " << c.weaponState << " layer " << layer;
        }
        g_entities[0].client = nullptr;
    }

    // A server object's transform is its server entity's: the translation and the yaw of its current
    // place, and its player's view angles; an entity not in use leaves the transform as it was.
    TEST_F(IKTest, AServerObjectTakesItsTransformFromItsServerEntity)
    {
        DObj_s serverObj = obj_;
        serverObj.flags |= DOBJ_FLAG_SERVER;
        IKState state{};
        state.model = (unsigned char*)&serverObj;
        state.entityNum = 7;
        gentity_s& ent = g_entities[7];
        ent = {};
        state.entityXform[3][0] = 99.0f;
        state.angles[0] = 5.0f;
        IKImport_GetEntityXform(&state);
        EXPECT_EQ(state.entityXform[3][0], 99.0f);
        ent.r.inuse = 1;
        ent.r.currentOrigin[0] = 10.0f;
        ent.r.currentOrigin[1] = 20.0f;
        ent.r.currentOrigin[2] = 30.0f;
        ent.r.currentAngles[0] = 40.0f;
        ent.r.currentAngles[1] = 90.0f;
        ent.s.lerp.eFlags = 0x8;
        IKImport_GetEntityXform(&state);
        EXPECT_EQ(state.origin[1], 20.0f);
        EXPECT_EQ(state.entityXform[3][0], 10.0f);
        EXPECT_EQ(state.entityXform[3][2], 30.0f);
        EXPECT_EQ(state.entityXform[3][3], 1.0f);
        // Yaw alone: a quarter turn left takes forward to +y and leaves up alone.
        EXPECT_NEAR(state.entityXform[0][1], 1.0f, 1e-6f);
        EXPECT_NEAR(state.entityXform[2][2], 1.0f, 1e-6f);
        EXPECT_EQ(state.angles[0], 5.0f); // no client: the angles stay
        EXPECT_EQ(IKImport_GetLerpEntityState(&state, -1)->eFlags, 0x8);
        auto client = std::make_unique<gclient_s>();
        client->ps.viewangles[0] = -12.0f;
        ent.client = client.get();
        IKImport_GetEntityXform(&state);
        EXPECT_EQ(state.angles[0], -12.0f);
        ent = {};
    }

    TEST_F(IKTest, LayersFadeOverTheirBlendTimeAndRestartWhenTheClockGoesBack)
    {
        IKState* state = IK_CreateIKForEntity(0, (unsigned char*)&obj_);
        state->timeMS = 10000;
        IK_UpdateLayerLerps(state);
        EXPECT_EQ(state->lerpInfo[IKLAYER_PLAYER_PITCH].lerp, 1.0f);
        cg_.predictedPlayerEntity.nextState.lerp.eFlags = 0x8; // prone: the pitch layer fades out
        state->timeMS = 10150;
        IK_UpdateLayerLerps(state);
        EXPECT_NEAR(state->lerpInfo[IKLAYER_PLAYER_PITCH].lerp, 0.5f, 1e-5);
        EXPECT_EQ(state->lerpInfo[IKLAYER_WII_HANDS].lerp, 1.0f);
        IK_UpdateLayerLerps(state); // the same time does not step again
        EXPECT_NEAR(state->lerpInfo[IKLAYER_PLAYER_PITCH].lerp, 0.5f, 1e-5);

        state->timeMS = 9000; // backwards: weights with a blend time restart at 0, on or off
        IK_UpdateLayerLerps(state);
        EXPECT_EQ(state->lerpInfo[IKLAYER_WII_HANDS].lerp, 0.0f);
        EXPECT_EQ(state->lerpInfo[IKLAYER_PLAYER_CONTROLLERS].lerp, 1.0f); // no blend time: by its state
    }
} // namespace

namespace
{
// The pointer layer on the same skeleton, model mode, with a weapon whose values are zero except the
// depth offset of the crouched set.
class IKWiiHandsTest : public IKTest
{
  protected:
    void SetUp() override
    {
        IKTest::SetUp();
        IK_WiiHandsResetForTest();
        Set("wiiIkEnabled", true);
        Set("ik_optimization", false);
        def_.wiiIkEnabled = 1;
        def_.wiiIkEnabledAds = 1;
        def_.wiiIkOffsetZ_crouch = 10;
        bg_weaponDefs[3] = &def_;
        cg_.predictedPlayerState.weapon = 3;
        Set("ik_enable", false);
        Pose(false);
        Calc();
        animatedGunX_ = mats_[9].trans[0];
        Set("ik_enable", true);
        Step(1000); // binds the state; its weights are 0 on the first pass
        ikStates->timeMS = 12000;
    }
    void TearDown() override
    {
        bg_weaponDefs[3] = nullptr;
        IKTest::TearDown();
    }

    // One frame at client time t; returns how far the weapon moved forward.
    float Step(int t)
    {
        cg_.time = t;
        if (ikStates->inUse)
            ikStates->timeMS += 16;
        Pose(false);
        Calc();
        return mats_[9].trans[0] - animatedGunX_;
    }

    WeaponDef def_{};
    float animatedGunX_ = 0;
};

TEST_F(IKWiiHandsTest, AStanceChangeBlendsOverAQuarterSecondAndEndsOneCallAfterReachingIt)
{
    EXPECT_NEAR(Step(1500), 0, 1e-3);
    cg_.predictedPlayerState.pm_flags = 0x2; // crouch
    EXPECT_NEAR(Step(2000), 0, 1e-3);
    EXPECT_TRUE(IK_WiiHandsMemory()->inStanceTransition);
    EXPECT_TRUE(IK_WiiHandsMemory()->fromStand);
    EXPECT_TRUE(IK_WiiHandsMemory()->toCrouch);
    EXPECT_NEAR(Step(2125), 5, 1e-3);
    EXPECT_NEAR(Step(2250), 10, 1e-3);
    EXPECT_EQ(IK_WiiHandsMemory()->transTimer, 1.0f);
    EXPECT_TRUE(IK_WiiHandsMemory()->inStanceTransition);
    EXPECT_NEAR(Step(2260), 10, 1e-3);
    EXPECT_FALSE(IK_WiiHandsMemory()->inStanceTransition);
    EXPECT_FALSE(IK_WiiHandsMemory()->toCrouch);
    EXPECT_EQ(IK_WiiHandsMemory()->transTimer, 0.0f);
}

TEST_F(IKWiiHandsTest, FullSightADisabledWeaponOrAMeleeStrikeLeavesTheWeaponAlone)
{
    cg_.predictedPlayerState.pm_flags = 0x2;
    EXPECT_NEAR(Step(1500), 0, 1e-3);
    EXPECT_NEAR(Step(1750), 10, 1e-3);
    cg_.predictedPlayerState.fWeaponPosFrac = 1.0f;
    EXPECT_NEAR(Step(1800), 0, 1e-3);
    EXPECT_TRUE(IK_WiiHandsMemory()->inStanceTransition); // the early return keeps the stance memory
    cg_.predictedPlayerState.fWeaponPosFrac = 0.5f;
    def_.wiiIkEnabledAds = 0; // the sight values fade the offset to zero
    EXPECT_NEAR(Step(1810), 5, 1e-3);
    cg_.predictedPlayerState.fWeaponPosFrac = 0;
    def_.wiiIkEnabled = 0;
    EXPECT_NEAR(Step(1820), 0, 1e-3);
    Set("wiiIkTest", true);
    EXPECT_NEAR(Step(1830), 10, 1e-3);
    cg_.predictedPlayerState.weaponstate = WEAPON_MELEE_FIRE;
    EXPECT_NEAR(Step(1840), 0, 1e-3);
}

TEST_F(IKWiiHandsTest, BonesBelowAMovedWristFollowItRigidly)
{
    float animated[BONES][4][4], withIK[BONES][4][4];
    Set("ik_enable", false);
    Pose(false);
    Calc();
    Snapshot(animated);
    Set("ik_enable", true);
    cg_.predictedPlayerState.pm_flags = 0x2;
    Step(1500);
    Step(1750); // the weapon sits 10 forward, the left hand is solved onto its moved target
    Snapshot(withIK);
    EXPECT_GT(std::fabs(withIK[5][3][0] - animated[5][3][0]), 0.1f); // pulled in to the stretched arm's reach
    float inv[4][4], before[4][4], after[4][4];
    MatrixInverse44(animated[5], inv);
    ikMatrixMultiply44(animated[10], inv, before);
    MatrixInverse44(withIK[5], inv);
    ikMatrixMultiply44(withIK[10], inv, after);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(after[i][j], before[i][j], 1e-3) << i << j;
}
TEST_F(IKWiiHandsTest, AWideScreenTakesEveryValueFromTheWideSets)
{
    VIHostSetWideScreen(true);
    IK_WiiHandsResetForTest(); // the setting is read once, on the layer's first call
    def_.wiiIkOffsetZ_w = 4;
    def_.wiiIkOffsetZAds_w = 8;
    cg_.predictedPlayerState.fWeaponPosFrac = 0.5f;
    float moved = Step(1500);
    VIHostSetWideScreen(false);
    EXPECT_NEAR(moved, 6, 1e-3);
    EXPECT_TRUE(IK_WiiHandsMemory()->widescreen);
}
TEST_F(IKWiiHandsTest, BothModesTurnAndMoveTheWeaponAlike)
{
    def_.wiiIkOffsetYaw = 30;
    def_.wiiIkOffsetPitch = -10;
    def_.wiiIkOffsetX = 2;
    float weapon[2][4][4];
    for (int mode = 0; mode < 2; ++mode)
    {
        IK_Shutdown();
        IK_InitSystem();
        IK_WiiHandsResetForTest();
        Set("wiiIkEnabled", true);
        Set("ik_optimization", mode == 1);
        Pose();
        Calc();
        ikStates->timeMS = 12000;
        Pose();
        Calc();
        ikQuatTransToMatrix44(mats_[9].quat, mats_[9].trans, weapon[mode]);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(weapon[1][i][j], weapon[0][i][j], i == 3 ? 2e-3 : 2e-4) << i << j;
    float axis[3][3], angles[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axis[i][j] = weapon[0][i][j];
    AxisToAngles(axis, angles);
    EXPECT_GT(std::fabs(AngleDelta(angles[1], 0)), 5.0f); // it did turn
}
} // namespace
