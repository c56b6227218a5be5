// The effects frame: the frame stamp, the camera's planes, which pass takes which effect, the update of an
// empty time range, the end of a looping life, trail points freed and kept, and bolted effects losing
// their anchor or following it.
#include "fx_spawn_fixture.h"
#include "fx_test_defs.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "effects/fx_cgame.h"
#include "effects/fx_worker.h"
#include "render/r_refdef.h"
#include "support/cg_arrays.h"
#include "support/dobj_systems.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// One number serves as both the index into the entity array and the bolt's anchor number, so
// moving Entity() is what moves a bolted effect.
constexpr int kEntity = 5;

// Adds one valid entity to the spawn fixture, for effects to bolt to. Tests either run whole
// passes through cmd_ or set msecNow and call FX_UpdateEffect directly, which leaves the frame
// stamp and the pass order out of the case.
class FxUpdateTest : public FxSpawnFixture
{
  protected:
    // The entity must be valid before a test spawns on it: with nextValid 0 the anchor is not
    // found, and SpawnBolted would have nothing to hold on to.
    void SetUp() override
    {
        FxSpawnFixture::SetUp();
        arrays_ = std::make_unique<CgArrays>();
        centity_s* cent = Entity();
        cent->nextValid = 1;
        cent->nextState.number = kEntity;
    }
    void TearDown() override
    {
        arrays_.reset();
        FxSpawnFixture::TearDown();
    }

    static centity_s* Entity() { return &cg_entitiesArray[0][kEntity]; }

    // An effect played on the entity itself (bone 255), which then follows the entity's pose.
    FxEffect* SpawnBolted(const FxEffectDef* def, int msec)
    {
        // Handle 0 means nothing was spawned. It becomes a null pointer here instead of being
        // looked up, so callers must assert on the result before using it.
        const unsigned int handle = FX_SpawnBoltedEffect(0, def, msec, kEntity, FX_BONE_NONE);
        return handle ? UniqueHandleToEffect(handle) : nullptr;
    }
    // The frame's steps up to pass 1, then pass 3, as the client game runs them.
    void Frame(int msec)
    {
        // The time comes first because it stamps the frame and sets the clock the passes update
        // to. The command is then filled once and shared by the three passes, and the end of the
        // frame comes after all of them.
        FX_SetNextUpdateTime(0, msec);
        FX_FillUpdateCmd(0, &cmd_);
        FX_UpdateNonDependent(&cmd_);
        FX_UpdateSpotLight(&cmd_);
        FX_UpdateRemaining(&cmd_);
        FX_EndUpdate(0);
    }
    size_t ElemCount(FxEffect* effect) const
    {
        // An effect keeps its elements in three separate lists, so a count of the whole effect has
        // to add them up; trail points are not in this sum.
        return ListElems(effect, 0).size() + ListElems(effect, 1).size() + ListElems(effect, 2).size();
    }

    std::unique_ptr<CgArrays> arrays_;
    // Holds nothing usable until FX_FillUpdateCmd has run, so a test that calls a pass on its own
    // must fill it first.
    FxCmd cmd_;
};

TEST_F(FxUpdateTest, TheFrameStampGrowsByOneAndWrapsToOneNeverToZero)
{
    const struct
    {
        // INT_MAX has no successor in an int, so the stamp goes from INT_MAX to 1, while INT_MAX -
        // 1 still steps up normally.
        int before, after;
    } cases[] = {{1, 2}, {41, 42}, {INT_MAX - 1, INT_MAX}, {INT_MAX, 1}};
    for (const auto& c : cases)
    {
        system_->frameCount = c.before;
        // Set beforehand so that the clearing shows: setting the time invalidates the camera,
        // which stays invalid until FX_SetNextUpdateCamera is called. In a frame the camera
        // therefore has to be set after the time.
        system_->camera.isValid = 1;
        FX_SetNextUpdateTime(0, 1234);
        EXPECT_EQ(system_->frameCount, c.after) << c.before;
        EXPECT_EQ(system_->camera.isValid, 0);
        EXPECT_EQ(system_->msecNow, 1234);
        EXPECT_EQ(system_->msecDraw, 1234);
    }
}

TEST_F(FxUpdateTest, TheCameraHasFivePlanesThroughTheEyeAndASixthOnlyWithAFarDistance)
{
    refdef_s refdef{};
    refdef.vieworg[0] = 10.0f;
    refdef.vieworg[1] = 20.0f;
    refdef.vieworg[2] = 30.0f;
    // Looking along +y: forward +y, left -x, up +z.
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    memcpy(refdef.viewaxis, axis, sizeof(axis));
    // The tangents give the half extents at a distance: 100 units ahead the view reaches 100 * 1.0
    // = 100 to either side and 100 * 0.5 = 50 up and down. The probes below sit one unit within
    // and one unit beyond those edges.
    refdef.tanHalfFovX = 1.0f; // 45 degrees either side
    refdef.tanHalfFovY = 0.5f;
    refdef.viewOffset[2] = 3.0f;

    // Tells whether a point given relative to the eye lies in front of a plane, stored as a normal
    // and a distance. A positive side is to the left, which is -x for this view, hence 10 - side;
    // a point exactly on the plane counts as outside.
    auto inside = [&](int plane, float fwd, float side, float height)
    {
        const float p[3] = {10.0f - side, 20.0f + fwd, 30.0f + height};
        const float* f = system_->camera.frustum[plane];
        return p[0] * f[0] + p[1] * f[1] + p[2] * f[2] - f[3] > 0.0f;
    };
    const struct
    {
        // Zero and negative distances both mean no far plane, so five planes are left; 1000 adds
        // the sixth.
        float zfar;
        unsigned int planes;
    } cases[] = {{0.0f, 5}, {-1.0f, 5}, {1000.0f, 6}};
    for (const auto& c : cases)
    {
        // Cleared for each case, so a plane count or origin left by the case before cannot satisfy
        // the checks.
        memset(&system_->camera, 0, sizeof(system_->camera));
        FX_SetNextUpdateCamera(0, &refdef, c.zfar);
        const FxCamera& camera = system_->camera;
        EXPECT_EQ(camera.isValid, 1);
        EXPECT_EQ(camera.frustumPlaneCount, c.planes) << c.zfar;
        EXPECT_EQ(camera.viewOffset[2], 3.0f);
        EXPECT_EQ(camera.origin[1], 20.0f);
        // The near plane passes through the eye.
        EXPECT_TRUE(inside(0, 1.0f, 0.0f, 0.0f));
        EXPECT_FALSE(inside(0, -1.0f, 0.0f, 0.0f));
        // The sides at 45 degrees across and 26.6 degrees up and down: plane 1 leans left and bounds the
        // right, plane 3 leans up and bounds the bottom.
        EXPECT_TRUE(inside(1, 100.0f, -99.0f, 0.0f));
        EXPECT_FALSE(inside(1, 100.0f, -101.0f, 0.0f));
        EXPECT_TRUE(inside(2, 100.0f, 99.0f, 0.0f));
        EXPECT_FALSE(inside(2, 100.0f, 101.0f, 0.0f));
        EXPECT_TRUE(inside(3, 100.0f, 0.0f, -49.0f));
        EXPECT_FALSE(inside(3, 100.0f, 0.0f, -51.0f));
        EXPECT_TRUE(inside(4, 100.0f, 0.0f, 49.0f));
        EXPECT_FALSE(inside(4, 100.0f, 0.0f, 51.0f));
        if (c.planes == 6)
        {
            // The sixth plane faces back towards the eye from 1000 units ahead: 999 is inside and
            // 1001 outside.
            EXPECT_TRUE(inside(5, 999.0f, 0.0f, 0.0f));
            EXPECT_FALSE(inside(5, 1001.0f, 0.0f, 0.0f));
        }
    }
    // The frame's end keeps the camera for the next frame's spawn culling.
    FX_EndUpdate(0);
    // The last case had a far distance, so the six planes kept are those of the camera set last.
    EXPECT_EQ(system_->cameraPrev.frustumPlaneCount, 6u);
}

TEST_F(FxUpdateTest, PassOneLeavesBoltedEffectsUnstampedForPassThreeWhichFollowsTheEntity)
{
    TestEffectDef def("test/plain");
    // Five seconds of life keep both effects going through all the updates below, so a time that
    // stands still comes from the pass and not from an effect that has ended.
    def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).lifeSpanMsec = {5000, 0};
    FxEffect* free = UniqueHandleToEffect(SpawnAt(def.Def(), 1000));
    // Calling Def() again refills the same definition. The element count has not changed, so the
    // vector reuses its storage and the array the first effect refers to stays where it was.
    FxEffect* bolted = SpawnBolted(def.Def(), 1000);
    ASSERT_NE(free, nullptr);
    ASSERT_NE(bolted, nullptr);
    ASSERT_EQ(bolted->boltAndSortOrder.type(), FX_BOLT_BONE);
    // Kept to show that pass 1 does not stamp the effect it leaves out; the missing stamp is how
    // pass 3 can still tell that the effect is due.
    const int boltedStamp = bolted->frameCount;

    FX_SetNextUpdateTime(0, 1100);
    FX_FillUpdateCmd(0, &cmd_);
    EXPECT_EQ(cmd_.system, system_);
    EXPECT_FALSE(cmd_.useReflection);
    FX_UpdateNonDependent(&cmd_);
    EXPECT_EQ(free->msecLastUpdate, 1100);
    EXPECT_EQ(free->frameCount, system_->frameCount);
    EXPECT_EQ(bolted->msecLastUpdate, 1000);
    EXPECT_EQ(bolted->frameCount, boltedStamp);

    Entity()->pose.origin[0] = 50.0f; // placed after pass 1, as the entities are
    FX_UpdateRemaining(&cmd_);
    EXPECT_EQ(bolted->msecLastUpdate, 1100);
    EXPECT_EQ(bolted->frameNow.origin[0], 50.0f);
    // After the update the previous frame has caught up with the current one, and the step from x
    // = 0 to x = 50 has been added to the distance travelled.
    EXPECT_EQ(bolted->framePrev.origin[0], 50.0f);
    EXPECT_EQ(bolted->distanceTraveled, 50.0f);
    EXPECT_EQ(free->msecLastUpdate, 1100); // once a frame

    // With effects off, no pass moves anything.
    Dvar_SetBoolByName("fx_enable", false);
    Frame(1200);
    EXPECT_EQ(free->msecLastUpdate, 1100);
    EXPECT_EQ(bolted->msecLastUpdate, 1100);
    // The dvar is put back for the tests that follow. The checks above are EXPECTs, which do not
    // leave the test, so this line is reached even when one fails.
    Dvar_SetBoolByName("fx_enable", true);
}

TEST_F(FxUpdateTest, TheSpotLightEffectIsUpdatedByItsOwnPassAlone)
{
    TestEffectDef def("test/spot");
    def.AddOneShot(FX_ELEM_TYPE_SPOT_LIGHT).lifeSpanMsec = {5000, 0};
    FxEffect* spot = UniqueHandleToEffect(SpawnAt(def.Def(), 1000));
    ASSERT_NE(spot, nullptr);
    // A spot light element makes its effect the system's active spot light effect, and this is
    // what sets it apart from the other unbolted effects in passes 1 and 3.
    ASSERT_GT(system_->activeSpotLightEffectCount, 0);
    ASSERT_EQ(spot->boltAndSortOrder.type(), FX_BOLT_NONE);

    FX_SetNextUpdateTime(0, 1100);
    FX_FillUpdateCmd(0, &cmd_);
    FX_UpdateNonDependent(&cmd_);
    // Pass 3 runs before the spot light's pass here, unlike in Frame(), so that the unchanged time
    // proves that neither of the other two passes took the effect.
    FX_UpdateRemaining(&cmd_);
    EXPECT_EQ(spot->msecLastUpdate, 1000);
    FX_UpdateSpotLight(&cmd_);
    EXPECT_EQ(spot->msecLastUpdate, 1100);
    // The pass must leave the effect unlocked again, or a later update of it could not take the
    // lock.
    EXPECT_EQ(spot->status & FX_STATUS_IS_LOCKED_MASK, 0u);
    EXPECT_EQ(system_->activeSpotLightBoltDobj, FX_DOBJ_NONE);
}

TEST_F(FxUpdateTest, AnEmptyTimeRangeStillFollowsTheBoltAndRemovesWhatHasEnded)
{
    TestEffectDef def("test/short");
    def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).lifeSpanMsec = {100, 0};
    def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).lifeSpanMsec = {5000, 0};
    FxEffect* effect = SpawnBolted(def.Def(), 1000);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(ElemCount(effect), 2u);
    // Making the last update equal to the present leaves a range from 1200 to 1200. No time passes
    // for the elements, yet the one that started at 1000 with a life of 100 ms is already over.
    effect->msecLastUpdate = 1200;
    system_->msecNow = 1200;
    Entity()->pose.origin[1] = 7.0f;

    FX_UpdateEffect(system_, effect);
    EXPECT_EQ(effect->frameNow.origin[1], 7.0f);
    EXPECT_EQ(effect->framePrev.origin[1], 7.0f);
    EXPECT_EQ(effect->distanceTraveled, 7.0f);
    EXPECT_EQ(effect->msecLastUpdate, 1200);
    EXPECT_EQ(ElemCount(effect), 1u); // the one whose life ended at 1100

    // An effect whose last update lies ahead is left as it is, bolt and all.
    effect->msecLastUpdate = 1300;
    Entity()->pose.origin[1] = 9.0f;
    FX_UpdateEffect(system_, effect);
    EXPECT_EQ(effect->frameNow.origin[1], 7.0f);
    EXPECT_EQ(effect->msecLastUpdate, 1300);
}

TEST_F(FxUpdateTest, ALoopingEffectStillLoopsAtTheEndOfItsLifeAndStopsPastIt)
{
    const struct
    {
        // The effect starts at 1000 and loops for 500 ms, so 1500 is the last moment at which it
        // still loops and 1501 is the first past it.
        int updateTo;
        bool loops;
    } cases[] = {{1500, true}, {1501, false}};
    for (const auto& c : cases)
    {
        // A fresh system for each case: the definition lives only as long as the loop body, so no
        // effect may carry over from the case before.
        FX_InitSystem(0);
        TestEffectDef def("test/loops");
        def.LoopingLife(500);
        def.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 100).lifeSpanMsec = {5000, 0};
        FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 1000));
        ASSERT_NE(effect, nullptr);
        system_->msecNow = c.updateTo;
        FX_UpdateEffect(system_, effect);
        EXPECT_EQ((effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS) != 0, c.loops) << c.updateTo;
        EXPECT_EQ(ListElems(effect, 0).size(), 6u); // loops 0 to 5, the last at 1500
        // The holder's, the looping one while it loops, and one per element.
        EXPECT_EQ(RefCount(effect), (c.loops ? 2u : 1u) + 6u) << c.updateTo;
    }
}

TEST_F(FxUpdateTest, DeadTrailPointsGoFromTheOldEndButTheOneBeforeTheFirstLivePointStays)
{
    FxTrailDef trailDef{};
    // The emitter moves only 40 units below, far short of this distance, so the update has no
    // reason to add points and the list shows just what was freed or kept.
    trailDef.splitDist = 1000;
    const struct
    {
        const char* what;
        // At 2000 a point begun at 1000 has been dead since 1100, and one begun at 1950 lives
        // until 2050. The third case keeps its second dead point because the strip's end segment
        // is blended between it and the first live one; in the fourth the oldest point is alive,
        // so freeing stops at once.
        int begins[3]; // the points' starts, oldest first; each lives 100 ms
        bool loops;
        std::vector<int> kept;
    } cases[] = {
        {"all dead", {1000, 1000, 1000}, true, {}},
        {"all dead, not looping", {1000, 1000, 1000}, false, {}},
        {"two dead then live", {1000, 1000, 1950}, true, {1000, 1950}},
        {"dead between live", {1950, 1000, 1950}, true, {1950, 1000, 1950}},
    };
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        TestEffectDef def("test/trail");
        def.LoopingLife(100000);
        // The reference points into the builder's own group, and Def() copies the groups into the
        // array. The fields must therefore be set before Def() is called.
        FxElemDef& trailElem = def.AddLooping(FX_ELEM_TYPE_TRAIL, 100);
        trailElem.lifeSpanMsec = {100, 0};
        trailElem.trailDef = &trailDef;
        FxEffect* effect = UniqueHandleToEffect(SpawnAt(def.Def(), 1000));
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(effect->firstTrailHandle, FX_HANDLE_NONE);
        FxTrail* trail = FX_TrailFromHandle(system_, effect->firstTrailHandle);
        // Spawning the effect has already given the trail two points; this adds the third that the
        // cases need.
        FX_SpawnTrailElem_NoCull(system_, effect, trail, &effect->frameNow, 1000, 0.0f);
        std::vector<FxTrailElem*> points = TrailPoints(trail);
        ASSERT_EQ(points.size(), 3u) << c.what;
        // The starts are overwritten after spawning, which allows orders that spawning in time
        // would not give, such as a dead point between two live ones.
        for (int i = 0; i < 3; ++i)
            points[i]->msecBegin = c.begins[i];
        if (!c.loops)
            FX_StopEffect(system_, effect);
        // The emitter is moved by hand, in position and in distance, so that a newest point that
        // rides along can be told from one left at its spawn place.
        effect->frameNow.origin[0] = 40.0f;
        effect->distanceTraveled = 40.0f;

        FX_UpdateEffectPartialTrail(system_, effect, trail, 2000, 2000, 0.0f, 0.0f, FX_HANDLE_NONE,
                                    FX_HANDLE_NONE, &effect->frameNow);
        std::vector<int> kept;
        for (const FxTrailElem* point : TrailPoints(trail))
            kept.push_back(point->msecBegin);
        EXPECT_EQ(kept, c.kept) << c.what;
        // With no points left the trail's last handle names nothing to look up. The one case that
        // does not loop ends empty, so this check runs for looping effects only.
        if (!kept.empty())
        {
            // The newest point rides on the emitter while the effect loops.
            const FxTrailElem* newest = FX_TrailElemFromHandle(system_, trail->lastElemHandle);
            EXPECT_EQ(newest->spawnDist, 40.0f) << c.what;
            EXPECT_EQ(newest->origin[0], 40.0f) << c.what;
        }
    }
}

TEST_F(FxUpdateTest, ABoltThatLosesItsAnchorKillsOrStopsTheEffectAndLeavesItWhereItWas)
{
    FxTrailDef trailDef{};
    trailDef.splitDist = 1000;
    // Three ways to lose the anchor. For a plain effect each of them removes the elements; a trail
    // or an emission in the definition turns the kill into a stop, which ends the looping but lets
    // existing elements live out their time.
    enum Loss
    {
        REUSED, // the entity number now names another entity
        GONE,   // the entity is not in the snapshot
        DEAD,   // both flags of a corpse
    };
    enum Kind
    {
        PLAIN,
        TRAIL,
        EMISSION,
    };
    const struct
    {
        Loss loss;
        Kind kind;
        bool killed;
    } cases[] = {
        {REUSED, PLAIN, true}, {GONE, PLAIN, true},     {DEAD, PLAIN, true},
        {GONE, TRAIL, false},  {GONE, EMISSION, false}, {REUSED, TRAIL, false},
    };
    for (const auto& c : cases)
    {
        FX_InitSystem(0);
        centity_s* cent = Entity();
        cent->nextValid = 1;
        cent->nextState.lerp.eFlags = 0x2; // one of the two flags alone is alive
        // The bolt stores the low bits of the use count when it is made. Going from 5 to 6 changes
        // the lowest bit from 1 to 0, so the stored bits no longer match and the number is taken
        // to name another entity.
        cent->nextState.lerp.useCount = 5;
        cent->pose.origin[2] = 3.0f;

        TestEffectDef def("test/anchored");
        // Long enough that the looping cannot run out by itself before 1300; when it ends below,
        // the lost anchor is the cause.
        def.LoopingLife(100000);
        def.AddLooping(FX_ELEM_TYPE_SPRITE_BILLBOARD, 100).lifeSpanMsec = {5000, 0};
        if (c.kind == TRAIL)
            def.AddLooping(FX_ELEM_TYPE_TRAIL, 100).trailDef = &trailDef;
        if (c.kind == EMISSION)
            def.AddEmission(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        FxEffect* effect = SpawnBolted(def.Def(), 1000);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->boltAndSortOrder.temporalBits(), 1u); // the low bits of 5
        // The sort order shares one packed field with the bolt, so clearing the bolt must leave
        // these bits alone.
        const uint32_t sortOrder = effect->boltAndSortOrder.sortOrder();

        // One update that finds the anchor, then the loss.
        system_->msecNow = 1100;
        FX_UpdateEffect(system_, effect);
        ASSERT_EQ(effect->boltAndSortOrder.type(), FX_BOLT_BONE);
        // The entity moves in the same step in which it is lost. The effect must keep z = 3 from
        // its last good update and not take on 60 from an anchor that is no longer its own.
        cent->pose.origin[2] = 60.0f;
        if (c.loss == REUSED)
            cent->nextState.lerp.useCount = 6;
        if (c.loss == GONE)
            cent->nextValid = 0;
        if (c.loss == DEAD)
            cent->nextState.lerp.eFlags = 0x22;
        system_->msecNow = 1200;
        FX_UpdateEffect(system_, effect);

        EXPECT_EQ(effect->boltAndSortOrder.type(), FX_BOLT_NONE) << c.loss << " " << c.kind;
        EXPECT_EQ(effect->boltAndSortOrder.dobjHandle(), (uint32_t)FX_DOBJ_NONE);
        EXPECT_EQ(effect->boltAndSortOrder.boneIndex(), (uint32_t)FX_BONE_NONE);
        // The temporal bits stay as they were stored at the spawn, even when the entity's own
        // count has moved on; only the type, object and bone are reset.
        EXPECT_EQ(effect->boltAndSortOrder.temporalBits(), 1u);
        EXPECT_EQ(effect->boltAndSortOrder.sortOrder(), sortOrder);
        EXPECT_EQ(effect->frameNow.origin[2], 3.0f);
        EXPECT_EQ(effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS, 0u);
        // Checked both ways: a killed effect has no elements left, and a stopped one must still
        // have some.
        EXPECT_EQ(ElemCount(effect) == 0, c.killed) << c.loss << " " << c.kind;
        // Free from now on: the entity's moves no longer reach it.
        system_->msecNow = 1300;
        FX_UpdateEffect(system_, effect);
        EXPECT_EQ(effect->frameNow.origin[2], 3.0f);
    }
}

TEST_F(FxUpdateTest, OnlyDefinitionsWithoutTrailsOrEmissionsMayBeKilledAtOnce)
{
    const struct
    {
        // One trail in either group, or one emission, is enough to rule out the immediate kill;
        // sprites and models alone allow it.
        int looping, oneShot;
        bool emission;
        bool killable;
    } cases[] = {
        {FX_ELEM_TYPE_SPRITE_BILLBOARD, FX_ELEM_TYPE_MODEL, false, true},
        {FX_ELEM_TYPE_TRAIL, FX_ELEM_TYPE_MODEL, false, false},
        {FX_ELEM_TYPE_SPRITE_BILLBOARD, FX_ELEM_TYPE_TRAIL, false, false},
        {FX_ELEM_TYPE_SPRITE_BILLBOARD, FX_ELEM_TYPE_MODEL, true, false},
    };
    for (const auto& c : cases)
    {
        TestEffectDef def;
        def.AddLooping(c.looping);
        def.AddOneShot(c.oneShot);
        if (c.emission)
            def.AddEmission(FX_ELEM_TYPE_SPRITE_BILLBOARD);
        EXPECT_EQ(FX_CanKillImmediate(def.Def()), c.killable) << c.looping << " " << c.oneShot;
    }
}

TEST_F(FxUpdateTest, ABoneIsFoundOnlyOnAValidEntityWithinItsObject)
{
    centity_s* cent = Entity();
    cent->pose.origin[0] = 4.0f;
    cent->pose.angles[1] = 90.0f;
    const struct
    {
        // Bones 255 and -1 both stand for the entity itself and need no object. Flag 0x20 alone
        // leaves the entity valid, and only both flags together, 0x22, rule it out. Entity numbers
        // -1 and 4096 lie outside the range and are refused.
        int entity, bone;
        int nextValid, eFlags;
        bool found;
    } cases[] = {
        {kEntity, 255, 1, 0, true},     {kEntity, -1, 1, 0x20, true}, {kEntity, 255, 0, 0, false},
        {kEntity, 255, 1, 0x22, false}, {kEntity, 0, 1, 0, false}, // no object: no bones
        {-1, 255, 1, 0, false},         {1 << 12, 255, 1, 0, false},
    };
    for (const auto& c : cases)
    {
        // Both fields are written for every case, since all of them share the one entity and would
        // otherwise inherit the last case's state.
        cent->nextValid = (unsigned)c.nextValid;
        cent->nextState.lerp.eFlags = c.eFlags;
        orientation_t orient{};
        EXPECT_EQ(FX_GetBoneOrientation(0, c.entity, c.bone, &orient), c.found) << c.entity << " " << c.bone;
        if (c.found)
        {
            EXPECT_EQ(orient.origin[0], 4.0f);
            EXPECT_NEAR(orient.axis[0][1], 1.0f, 1e-6f); // yawed a quarter turn
        }
    }
    // Numbers past the networked entities are always valid anchors.
    EXPECT_TRUE(FX_GetBoneOrientation_IsDObjEntityValid(0, 1022));
    // Such an anchor has no use count to compare, so its bits are a constant 0 and it cannot be
    // seen as reused.
    EXPECT_EQ(FX_GetBoltTemporalBits(0, 1022), 0u);
}
} // namespace

namespace
{
// A view model with an object of two bones on its handle, as the view weapon has.
class FxViewModelBoneTest : public FxUpdateTest
{
  protected:
    void SetUp() override
    {
        FxUpdateTest::SetUp();
        // The base set-up has to come first, as it makes the arrays this global is pointed at.
        cgArray = arrays_->cg.get();
        savedClients_ = clients;
        clients = client_.get();
        // The script constants are replaced while the object systems run, and the returned copy is
        // what TearDown puts back.
        savedConst_ = StartDObjSystems();
        CL_ResetSkeletonCache(0);
        // An identity rotation without an offset puts both bones at the model's origin, so a
        // bone's expected position is simply the view model's.
        for (DObjAnimMat& base : base_)
            base = DObjAnimMat{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2};
        model_.name = "view";
        model_.numBones = 2;
        // Both bones are roots, so the model needs no parent list and no child bone data.
        model_.numRootBones = 2;
        model_.boneNames = names_;
        model_.baseMat = base_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        model_.collModelSource = -1;
        list_ = {&model_, 0, false};
        // The object refers to the model and to the arrays in this fixture, so they have to
        // outlive it; TearDown shuts the object system down while they still exist.
        ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, kViewModel, 0), nullptr);
    }
    void TearDown() override
    {
        scr_const = savedConst_;
        Com_InitDObj();
        DObjShutdown();
        clients = savedClients_;
        // Cleared before the base class frees the arrays, so the global is not left pointing at
        // freed memory.
        cgArray = nullptr;
        FxUpdateTest::TearDown();
    }
    // Moves the view model between frames. The cache reset belongs to the move: a skeleton already
    // computed for the old pose could otherwise be handed out again.
    void PlaceViewModel(float x, float yaw)
    {
        cpose_t& pose = cgArray[0].viewModelPose;
        pose.origin[0] = x;
        pose.angles[1] = yaw;
        CL_ResetSkeletonCache(0); // a new frame's skeleton
    }

    // A handle past the entity numbers, so the anchor is looked up through the view model's pose
    // and not in the entity array.
    static constexpr int kViewModel = CG_VIEWMODEL_HANDLE_BASE + 3;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    scr_const_t savedConst_{};
    XModel model_{};
    uint16_t names_[2] = {};
    DObjAnimMat base_[2]{};
    uint8_t classes_[2] = {};
    XBoneInfo info_[2]{};
    DObjModel_s list_{};
};

TEST_F(FxViewModelBoneTest, AnEffectOnAViewModelsBoneFollowsTheViewModel)
{
    PlaceViewModel(10.0f, 0.0f);
    orientation_t bone;
    ASSERT_TRUE(FX_GetBoneOrientation(0, kViewModel, 1, &bone));
    EXPECT_NEAR(bone.origin[0], 10.0f, 1e-4f);
    // Two bones have the indices 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(FX_GetBoneOrientation(0, kViewModel, 2, &bone)); // past its bones
    EXPECT_EQ(FX_GetBoltTemporalBits(0, kViewModel), 0u);

    TestEffectDef def("test/flash");
    def.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).flags = FX_ELEM_RUN_RELATIVE_TO_EFFECT;
    FxEffect* flash = UniqueHandleToEffect(FX_SpawnBoltedEffect(0, def.Def(), 1000, kViewModel, 1));
    ASSERT_NE(flash, nullptr);
    ASSERT_EQ(flash->boltAndSortOrder.type(), FX_BOLT_BONE);
    EXPECT_EQ(flash->boltAndSortOrder.boneIndex(), 1u);

    PlaceViewModel(25.0f, 90.0f);
    // The element lives 1,000 ms from 1000, so the effect is still active when it has to follow
    // the move.
    system_->msecNow = 1050;
    FX_UpdateEffect(system_, flash);
    EXPECT_EQ(flash->boltAndSortOrder.type(), FX_BOLT_BONE);
    EXPECT_NEAR(flash->frameNow.origin[0], 25.0f, 1e-4f);
    float axis[3][3];
    // The effect keeps its orientation as a quaternion. As axes, a yaw of 90 degrees turns the
    // forward vector from +x to +y, which makes axis[0][1] equal to 1.
    UnitQuatToAxis(flash->frameNow.quat, axis);
    EXPECT_NEAR(axis[0][1], 1.0f, 1e-4f); // turned with the view model
}
} // namespace
