// A player body's lerp frames over a small player tree: first animations, blend minima and the stance
// hold, the phase of a new loop, playback rates and their clamps, death animations, frames the tree
// forgot, the animated object's rebuilds, and the vehicle animation's root motion.
#include "bg_animation_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_parts.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_lerp.h"
#include "bgame/bg_public.h"
#include "bgame/bg_vehicle_anim.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// ORDER: the player tree below; records share its indexes.
enum
{
    // XAnimBlend takes a node's children as a first index and a count, so siblings must stay
    // adjacent here: stand to crouchwalk (3 to 6) hang under the legs, fire to deathloop (7 to 9)
    // under the torso. In a lerp frame, index 0 stands for no animation.
    A_ROOT,
    A_LEGS,
    A_TORSO,
    A_STAND,
    A_RUN,
    A_CROUCH,
    A_CROUCHWALK,
    A_FIRE,
    A_DEATH,
    A_DEATHLOOP,
    A_COUNT,
};

// Owns the memory the anims and the tree are built in; TearDown releases the whole list once the
// tree is cleared.
std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

struct ObjCalls
{
    DObj_s* obj = nullptr;
    int frees = 0;
    int creates = 0;
    std::vector<DObjModel_s> models;
};
// The callbacks are plain function pointers without a context argument, so they find the running
// test's record through this global. It points into the fixture and is null between tests.
ObjCalls* g_calls;
XModel g_models[3];

DObj_s* TestGetDObj(int handle, int localClientNum)
{
    return g_calls->obj;
}

void TestSafeDObjFree(int handle, int localClientNum)
{
    // Counts and nothing else: the object is a fixture member, so it stays usable after a free.
    ++g_calls->frees;
}

XModel* TestGetXModel(const char* name)
{
    const std::string n = name;
    // Names other than body and helmet share the third model, so the pointer can't tell the pack
    // from a wrongly read slot; the model count does that.
    return &g_models[n == "body" ? 0 : n == "helmet" ? 1 : 2];
}

void TestCreateDObj(DObjModel_s* models, uint16_t numModels, XAnimTree_s* tree, int handle,
                    int localClientNum, clientInfo_t* ci)
{
    ++g_calls->creates;
    g_calls->models.assign(models, models + numModels);
}

class LerpTest : public DvarTestOn<AnimScriptTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<AnimScriptTest>::SetUp();
        BG_RegisterDvars();
        XAnimInit();
        SetAnimations(
            {"legs", "torso", "stand", "run", "crouch", "crouchwalk", "fire", "death", "deathloop"});
        animScriptData_t& data = Data();
        for (int i : {A_LEGS, A_TORSO})
        {
            data.animations[i].flags = ANIMFL_NOT_LEAF;
            data.animations[i].moveSpeed = 0.0f;
        }
        // A record with moveSpeed 0 counts as standing still, which decides the blend minimum. The
        // run is left out, since the tests need it to be a moving one.
        for (int i : {A_STAND, A_CROUCH, A_FIRE, A_DEATH, A_DEATHLOOP})
            data.animations[i].moveSpeed = 0.0f;
        data.animations[A_CROUCHWALK].moveSpeed = 80.0f;
        // movetype is a 64-bit set with one bit per move type, hence 1ull. The stance test depends
        // on these bits: stand to crouch crosses from IDLE to IDLECR, while crouch to crouchwalk
        // stays crouched.
        data.animations[A_STAND].movetype = 1ull << ANIM_MT_IDLE;
        data.animations[A_RUN].movetype = 1ull << ANIM_MT_RUN;
        data.animations[A_CROUCH].movetype = 1ull << ANIM_MT_IDLECR;
        data.animations[A_CROUCHWALK].movetype = 1ull << ANIM_MT_WALKCR;
        data.animations[A_DEATH].flags = ANIMFL_DEATHANIM;
        data.animations[A_DEATHLOOP].flags = ANIMFL_DEATHANIM;
        data.legsAnim = A_LEGS;
        data.torsoAnim = A_TORSO;

        boneName_ = static_cast<uint16_t>(SL_GetString("j_hip", 0, SCRIPTINSTANCE_SERVER));
        for (XAnimParts* p : {&loop_, &once_})
        {
            p->numframes = 30;
            p->framerate = 30.0f; // one second
            p->names = &boneName_;
        }
        loop_.name = "loop";
        loop_.bLoop = true;
        once_.name = "once";
        model_.name = "body";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &boneName_;
        models_[0] = &model_;
        obj_.models = models_;
        obj_.numModels = 1;
        obj_.numBones = 1;
        anims_ = XAnimCreateAnims("player", A_COUNT, TestAlloc);
        for (int i : {A_STAND, A_RUN, A_CROUCHWALK, A_DEATHLOOP})
            anims_->entries[i].parts = &loop_;
        for (int i : {A_CROUCH, A_FIRE, A_DEATH})
            anims_->entries[i].parts = &once_;
        XAnimBlend(anims_, A_ROOT, "root", A_LEGS, 2, 0);
        XAnimBlend(anims_, A_LEGS, "legs", A_STAND, 4, 0);
        XAnimBlend(anims_, A_TORSO, "torso", A_FIRE, 3, 0);
        data.animTree.anims = anims_;
        obj_.tree = XAnimCreateTree(anims_, TestAlloc);

        calls_.obj = &obj_;
        g_calls = &calls_;
        bgs->GetDObj = TestGetDObj;
        bgs->SafeDObjFree = TestSafeDObjFree;
        bgs->GetXModel = TestGetXModel;
        bgs->CreateDObj = TestCreateDObj;
        ci_ = &bgs->clientinfo[0];
        // Client and object must share one tree: the lerp code is handed the client, while the
        // checks read obj_.tree.
        ci_->pXAnimTree = obj_.tree;
        bgs->time = 1000;
    }

    void TearDown() override
    {
        // The tree lives in g_blocks, so it has to be cleared before the blocks go. Emptying the
        // list afterwards keeps the next test from freeing them twice.
        XAnimClearTree(obj_.tree);
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        g_calls = nullptr;
        DvarTestOn<AnimScriptTest>::TearDown();
    }

    XAnimState& State(unsigned int animIndex)
    {
        return GetAnimInfo(static_cast<int>(XAnimGetInfoIndex(obj_.tree, animIndex)))->state;
    }
    void Legs(int anim) { BG_RunLerpFrameRate(0, ci_, &ci_->legs, anim, &es_); }
    void Torso(int anim) { BG_RunLerpFrameRate(0, ci_, &ci_->torso, anim, &es_); }

    uint16_t boneName_ = 0;
    XAnimParts loop_{};
    XAnimParts once_{};
    XModel model_{};
    XModel* models_[2]{};
    DObj_s obj_{};
    XAnim_s* anims_ = nullptr;
    ObjCalls calls_;
    clientInfo_t* ci_ = nullptr;
    entityState_s es_{};
};

TEST_F(LerpTest, TheFirstLegsAnimationSnapsInAndLaterOnesBlendAtLeastTheirMinimum)
{
    // The frame holds no animation yet, so there is nothing to blend from: time 0 puts the full
    // weight on the stand within this call.
    Legs(A_STAND);
    EXPECT_EQ(ci_->legs.animationNumber, A_STAND);
    EXPECT_EQ(ci_->legs.animationTime, 0);
    EXPECT_FLOAT_EQ(XAnimGetWeight(obj_.tree, A_STAND), 1.0f);
    Legs(A_RUN);
    EXPECT_EQ(ci_->legs.animationTime, 120); // the new one moves
    Legs(A_STAND);
    EXPECT_EQ(ci_->legs.animationTime, 250); // the old one moved
    // The toggle bit makes the number differ from the stored one while the index stays the same,
    // so one animation can be restarted.
    Legs(A_STAND | ANIM_TOGGLEBIT);          // started anew
    EXPECT_EQ(ci_->legs.animationTime, 170); // neither moves
    EXPECT_EQ(ci_->legs.animationNumber, A_STAND | ANIM_TOGGLEBIT);
}

TEST_F(LerpTest, TorsoAnimationsBlendOverTheirOwnTimeOrTheMinimum)
{
    Torso(A_FIRE);
    EXPECT_EQ(ci_->torso.animationTime, 170);
    // The torso takes over the body and leaves the legs node just alive.
    EXPECT_FLOAT_EQ(State(A_TORSO).goalWeight, 1.0f);
    EXPECT_FLOAT_EQ(State(A_LEGS).goalWeight, 0.01f);
    // Blend times are milliseconds in the lerp frame and seconds in the tree: 170 becomes 0.17.
    EXPECT_FLOAT_EQ(State(A_TORSO).goalTime, 0.17f);
    // Number 0 clears the torso: its node fades to 0 and the legs node gets the body back at full
    // weight.
    Torso(0);
    EXPECT_EQ(ci_->torso.animationTime, 200); // cleared after a still one
    EXPECT_FLOAT_EQ(State(A_TORSO).goalWeight, 0.0f);
    EXPECT_FLOAT_EQ(State(A_LEGS).goalWeight, 1.0f);
    Torso(A_RUN);
    EXPECT_EQ(ci_->torso.animationTime, 120);
    Torso(0);
    EXPECT_EQ(ci_->torso.animationTime, 250); // cleared after a moving one
    Data().animations[A_FIRE].initialLerp = 300;
    Torso(A_FIRE);
    EXPECT_EQ(ci_->torso.animationTime, 300); // the script's blend time
}

TEST_F(LerpTest, AStanceChangeHoldsItsMinimumForTheRestOfTheTransition)
{
    Legs(A_STAND);
    // Going from a standing to a crouched move type is a stance change: it blends for 400 ms and
    // stores the end of the transition, 1000 + 400 = 1400.
    Legs(A_CROUCH);
    EXPECT_EQ(ci_->stanceTransitionTime, 1400);
    EXPECT_EQ(ci_->legs.animationTime, 400);
    bgs->time = 1100;
    // 1400 - 1100 leaves 300, more than the 120 a moving animation would otherwise get, so the
    // rest of the transition decides.
    Legs(A_CROUCHWALK); // no stance change: at least the 300 left
    EXPECT_EQ(ci_->stanceTransitionTime, 1400);
    EXPECT_EQ(ci_->legs.animationTime, 300);
    bgs->time = 1500;
    Legs(A_CROUCH);
    EXPECT_EQ(ci_->legs.animationTime, 250);
}

TEST_F(LerpTest, ANewLoopStartsInStepWithAMovingOneOrSpreadByClient)
{
    ci_->clientNum = 1;
    bgs->time = 500;
    // The stand comes first because it is still: it gives the run no phase to copy, so the start
    // is computed from client number and time.
    Legs(A_STAND);
    Legs(A_RUN);
    // The stand is a one second leaf: a period of 1,200 ms.
    const float phase = 0.36f + 500.0f / 1200.0f;
    // For client 1 at 500 ms this is 0.36 + 0.4167 = 0.7767; taking off the floor keeps the phase
    // below 1.
    EXPECT_NEAR(XAnimGetTime(obj_.tree, A_RUN), phase - std::floor(phase), 1e-5f);
    // The run is a moving loop, so the crouchwalk takes over its place in the cycle. A quarter is
    // far from the 0.7767 of the formula, which tells the two ways apart.
    XAnimSetTime(obj_.tree, A_RUN, 0.25f);
    Legs(A_CROUCHWALK);
    EXPECT_NEAR(XAnimGetTime(obj_.tree, A_CROUCHWALK), 0.25f, 1e-5f);
}

TEST_F(LerpTest, PlaybackFollowsTheGroundSpeedWithinItsClamps)
{
    struct Case
    {
        float moveSpeed;
        int flags;
        float distance; // over one second, up a ladder or along the ground
        float expected;
    };
    // Unclamped, the rate is distance per second over moveSpeed. Half a unit at speed 100 is
    // 0.005, which becomes 0 on a ladder and 0.1 on the ground; 500 at 100 on a ladder is 5, cut
    // to 4; 500 at 200 is 2.5, cut to 2. The slower records keep 212.5 / 85 = 2.5 and 29 / 10 =
    // 2.9, and a script event plays at 1 despite a ratio of 3.
    const Case cases[] = {
        {100.0f, ANIMFL_LADDERANIM, 0.5f, 0.0f},
        {100.0f, 0, 0.5f, 0.1f},
        {100.0f, ANIMFL_LADDERANIM, 500.0f, 4.0f},
        {200.0f, 0, 500.0f, 2.0f},
        {85.0f, 0, 212.5f, 2.5f},
        {10.0f, 0, 29.0f, 2.9f},
        {100.0f, ANIMFL_SCRIPTEVENT, 300.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        Data().animations[A_RUN].moveSpeed = c.moveSpeed;
        Data().animations[A_RUN].flags = c.flags;
        ci_->legs = lerpFrame_t{};
        es_.lerp.pos.trBase[0] = es_.lerp.pos.trBase[2] = 0.0f;
        bgs->latestSnapshotTime = 1000;
        Legs(A_RUN);
        EXPECT_FLOAT_EQ(ci_->legs.animSpeedScale, 1.0f); // the first sample
        bgs->latestSnapshotTime = 2000;
        // Ladder speed is taken from the height, so the distance goes into z there and into x
        // otherwise. The snapshots are 1000 ms apart, which makes the distance the speed as well.
        es_.lerp.pos.trBase[(c.flags & ANIMFL_LADDERANIM) ? 2 : 0] = c.distance;
        Legs(A_RUN);
        EXPECT_NEAR(ci_->legs.animSpeedScale, c.expected, 1e-5f);
        es_.lerp.pos.trBase[0] += 1000.0f; // the same snapshot again: the rate stays
        Legs(A_RUN);
        EXPECT_NEAR(ci_->legs.animSpeedScale, c.expected, 1e-5f);
    }
}

TEST_F(LerpTest, DeathAnimationsTakeTheFinalPoseAtOnceAndMustNotLoop)
{
    Torso(A_DEATH);
    EXPECT_FLOAT_EQ(XAnimGetTime(obj_.tree, A_DEATH), 1.0f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(obj_.tree, A_DEATH), 1.0f);
    EXPECT_COM_ERROR(ERR_DROP, "death animation 'deathloop' is looping", Torso(A_DEATHLOOP));
}

TEST_F(LerpTest, AFrameTheTreeForgotStartsAgainAsAFirstAnimation)
{
    Legs(A_STAND);
    Legs(A_RUN);
    // Clearing drops the tree's weights while the lerp frame still names the run. VerifyAnim sees
    // the mismatch and empties the frame, so the next request for the run counts as a first
    // animation.
    XAnimClearTree(obj_.tree);
    BG_PlayerAnimation_VerifyAnim(obj_.tree, &ci_->legs);
    EXPECT_EQ(ci_->legs.animationNumber, 0);
    EXPECT_EQ(ci_->legs.animation, nullptr);
    Legs(A_RUN);
    EXPECT_EQ(ci_->legs.animationTime, 0);
}

TEST_F(LerpTest, OneFrameRunsBothPartsAndMovesTheWeaponBackToTheRightHand)
{
    WeaponDef none{};
    // The table points to a local here, so the slot is set back to null before the test ends. The
    // checks in between are EXPECTs, which don't return early when one fails.
    bg_weaponDefs[0] = &none; // the conditions read the weapon
    ci_->leftHandGun = 1;
    es_.un2.anim.legsAnim = A_RUN;
    es_.un2.anim.torsoAnim = A_FIRE | ANIM_TOGGLEBIT;
    BG_PlayerAnimation(0, &es_, ci_);
    EXPECT_EQ(ci_->legs.animationNumber, A_RUN);
    EXPECT_EQ(ci_->torso.animationNumber, A_FIRE | ANIM_TOGGLEBIT);
    EXPECT_EQ(ci_->leftHandGun, 0); // the torso animation took the gun
    EXPECT_EQ(ci_->dobjDirty, 1);

    ci_->leftHandGun = 1;
    ci_->dobjDirty = 0;
    es_.un2.anim.torsoAnim = 0;
    BG_PlayerAnimation(0, &es_, ci_);
    EXPECT_EQ(ci_->leftHandGun, 1); // this frame clears the torso
    BG_PlayerAnimation(0, &es_, ci_);
    EXPECT_EQ(ci_->leftHandGun, 0); // and the next finds no torso animation holding the gun
    EXPECT_EQ(ci_->dobjDirty, 1);
    bg_weaponDefs[0] = nullptr;
}

TEST_F(LerpTest, AnAnimationPastTheTableStopsTheLevel)
{
    // The table holds A_COUNT = 10 records, so 9 is the last valid index.
    EXPECT_COM_ERROR(ERR_DROP, "\x15Player animation index out of range (10): 12", Legs(12));
}

TEST_F(LerpTest, WithoutAnObjectNothingChanges)
{
    calls_.obj = nullptr;
    Legs(A_RUN);
    EXPECT_EQ(ci_->legs.animationNumber, 0);
    EXPECT_EQ(ci_->legs.animation, nullptr);
}

TEST_F(LerpTest, TheObjectIsRebuiltOnlyWhenTheWeaponOrTheBodyChanged)
{
    const uint16_t headTag = static_cast<uint16_t>(SL_GetString("tag_head", 0, SCRIPTINSTANCE_SERVER));
    ci_->infoValid = 1;
    I_strncpyz(ci_->model, "body", sizeof(ci_->model));
    I_strncpyz(ci_->attachModelNames[0], "helmet", 64);
    I_strncpyz(ci_->attachTagNames[0], "tag_head", 64);
    I_strncpyz(ci_->attachModelNames[1], "pack", 64);
    I_strncpyz(ci_->attachTagNames[1], "tag_nothing_named_so", 64);
    // Slot 2 is left empty and ends the list, so this name in slot 3 must not be read: body,
    // helmet and pack make the three models expected below.
    I_strncpyz(ci_->attachModelNames[3], "after the end", 64);
    es_.weapon = 5;
    es_.weaponModel = 2;
    // There is no object yet, so this call creates without a free. In the mask 0x2, bit 1 stands
    // for attachment slot 1: the pack ignores collision, while the helmet in slot 0 does not.
    BG_UpdatePlayerDObj(0, nullptr, &es_, ci_, 0x2);
    EXPECT_EQ(calls_.creates, 1);
    EXPECT_EQ(calls_.frees, 0);
    ASSERT_EQ(calls_.models.size(), 3u);
    EXPECT_EQ(calls_.models[0].model, &g_models[0]);
    EXPECT_EQ(calls_.models[0].boneName, 0);
    EXPECT_FALSE(calls_.models[0].ignoreCollision);
    EXPECT_EQ(calls_.models[1].model, &g_models[1]);
    EXPECT_EQ(calls_.models[1].boneName, headTag);
    EXPECT_FALSE(calls_.models[1].ignoreCollision);
    EXPECT_EQ(calls_.models[2].boneName, 0);
    EXPECT_TRUE(calls_.models[2].ignoreCollision);
    // These two fields remember what the object was built with; the next update compares the
    // entity against them to decide on a rebuild.
    EXPECT_EQ(ci_->iDObjWeapon, 5);
    EXPECT_EQ(ci_->weaponModel, 2);

    BG_UpdatePlayerDObj(0, &obj_, &es_, ci_, 0x2);
    EXPECT_EQ(calls_.creates, 1) << "nothing changed";
    es_.lerp.eFlags = EF_TURRET_DUCK; // on a turret the body carries no weapon
    BG_UpdatePlayerDObj(0, &obj_, &es_, ci_, 0x2);
    EXPECT_EQ(calls_.frees, 1);
    EXPECT_EQ(calls_.creates, 2);
    EXPECT_EQ(ci_->iDObjWeapon, 0);

    ci_->dobjDirty = 1;
    // Dirty with no body model: the old object still has to go, but there is nothing to build
    // from, so frees rises and creates stays at 2.
    ci_->model[0] = 0;
    BG_UpdatePlayerDObj(0, &obj_, &es_, ci_, 0);
    EXPECT_EQ(calls_.frees, 2);
    EXPECT_EQ(calls_.creates, 2);
}

TEST_F(LerpTest, TheVehicleAnimationMovesTheBodyInTheSeatsFrame)
{
    es_.un2.anim.legsAnim = A_RUN | ANIM_TOGGLEBIT;
    float origin[3] = {1.0f, 2.0f, 3.0f};
    float angles[3] = {10.0f, 90.0f, 0.0f};
    // No root motion at time 0: the place stays, the angles pass through the axes.
    VehAnim_UpdatePosRot(0, &es_, ci_, 0, origin, angles);
    EXPECT_FLOAT_EQ(origin[0], 1.0f);
    EXPECT_FLOAT_EQ(origin[1], 2.0f);
    EXPECT_FLOAT_EQ(origin[2], 3.0f);
    float axis[3][3];
    const float start[3] = {10.0f, 90.0f, 0.0f};
    AnglesToAxis(start, axis);
    float through[3];
    AxisToAngles(axis, through);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(angles[i], through[i]) << i;

    // Ten units forward and a quarter turn to the left, in the frame of a seat facing 90.
    XAnimPartTrans trans{};
    // A size of 0, left by the initialiser, means one constant value for the whole clip, held in
    // frame0.
    trans.u.frame0[0] = 10.0f;
    XAnimDeltaPartQuat quat{};
    // Equal components mean a half angle of 45 degrees, thus a turn of 90: 23170 is about 32767 x
    // 0.7071, a unit quaternion in 16-bit form.
    quat.u.frame0[0] = 23170;
    quat.u.frame0[1] = 23170;
    XAnimDeltaPart delta{&trans, &quat};
    loop_.bDelta = true;
    loop_.deltaPart = &delta;
    float seatOrigin[3] = {0.0f, 0.0f, 0.0f};
    float seatAngles[3] = {0.0f, 90.0f, 0.0f};
    // Facing 90, the seat's forward is world y, so ten units forward land at (0, 10) and the yaw
    // becomes 90 + 90 = 180.
    VehAnim_UpdatePosRot(0, &es_, ci_, 0, seatOrigin, seatAngles);
    EXPECT_NEAR(seatOrigin[0], 0.0f, 1e-3f);
    EXPECT_NEAR(seatOrigin[1], 10.0f, 1e-3f);
    EXPECT_NEAR(AngleNormalize360(seatAngles[1] + 0.001f), 180.0f, 1e-2f);

    ci_->pXAnimTree = nullptr; // no body tree: no motion
    VehAnim_UpdatePosRot(0, &es_, ci_, 0, seatOrigin, seatAngles);
    EXPECT_NEAR(seatOrigin[1], 10.0f, 1e-3f);

    Dvar_SetBoolByName("vehanim_enable", false);
    float offOrigin[3] = {0.0f, 0.0f, 0.0f};
    float offAngles[3] = {0.0f, 90.0f, 0.0f};
    VehAnim_UpdatePosRot(0, &es_, ci_, 0, offOrigin, offAngles);
    EXPECT_EQ(offOrigin[1], 0.0f);
    EXPECT_EQ(offAngles[1], 90.0f);
}

TEST_F(LerpTest, VehicleAnimationRecordsStartEmpty)
{
    const dvar_s* enable = Dvar_FindVar("vehanim_enable");
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->flags, 0x2080);
    EXPECT_TRUE(enable->current.enabled);
    EXPECT_STREQ(enable->description, "Enable player vehicle anims");
    vehAnimClient_t sv{}, cl{};
    sv.initialized = cl.initialized = true;
    sv.animIndex = 7;
    // VehAnim_Init works on the records these globals point to. They are turned to two locals and
    // must be restored before those go out of scope.
    vehAnimClient_t* savedSv = svVehAnimClients;
    vehAnimClient_t* savedCl = clVehAnimClients;
    svVehAnimClients = &sv;
    clVehAnimClients = &cl;
    VehAnim_Init();
    EXPECT_FALSE(sv.initialized);
    EXPECT_EQ(sv.animIndex, 0);
    EXPECT_FALSE(cl.initialized);
    svVehAnimClients = savedSv;
    clVehAnimClients = savedCl;
}
} // namespace
