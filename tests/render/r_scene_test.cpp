// The frame's scene: what an add keeps (a scene model or a scene object, its entity records), what the
// tables' limits drop, and the dynamic lights as their settings shape them.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_scene.h"
#include "render/r_world.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// Holds the object, pose and world that an add reads. The tests then look at the shared `scene`
// and `frontEndDataOut`, which is why SetUp clears the scene and rewinds the entity records before
// each one.
class RSceneTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        // The model's radius differs from the object's 30 so that a check shows which one was
        // used: scene models keep 12, scene objects are bounded by 30.
        model_.radius = 12.0f;
        // Both slots are filled so that a test can raise numModels to 2 without touching the
        // array.
        models_[0] = models_[1] = &model_;
        obj_.models = models_;
        obj_.numModels = 1;
        obj_.radius = 30.0f;
        pose_.origin[0] = 100.0f;
        world_.emplace();
        R_ClearScene(0);
        // Record 0 stays reserved because an index of 0 means "no record"; the first one handed
        // out is 1.
        frontEndDataOut->gfxEntCount = 1;
    }
    void TearDown() override
    {
        world_.reset();
        DvarTest::TearDown();
    }

    // Adds the fixture's object at its pose. The lighting origin has three different components,
    // so a mixed-up axis would show.
    void Add(int entnum, int flags, float materialTime = 0.0f, float materialTime2 = 0.0f, int altXModel = -1)
    {
        const float lighting[3] = {1.0f, 2.0f, 3.0f};
        R_AddDObjToScene(&obj_, &pose_, entnum, flags, lighting, materialTime, materialTime2, 0.0f, 0.0f,
                         altXModel);
    }

    TestScene testScene_;
    XModel model_{};
    XModel* models_[2] = {};
    DObj_s obj_{};
    cpose_t pose_{};
    std::optional<TestWorld> world_;
};

TEST_F(RSceneTest, AOneModelObjectWithoutTreeOrSkinIsASceneModelUnlessItAsksToBeAnimated)
{
    Add(5, 0);
    ASSERT_EQ(scene->sceneModelCount, 1);
    EXPECT_EQ(scene->sceneDObjCount, 0);
    const GfxSceneModel& m = scene->sceneModel[0];
    EXPECT_EQ(m.model, &model_);
    EXPECT_EQ(m.entnum, 5);
    EXPECT_EQ(m.radius, 12.0f);
    EXPECT_EQ(m.placement.base.origin[0], 100.0f);
    EXPECT_EQ(m.placement.scale, 1.0f);
    // The entry holds the address of the pose's handle, not a copy, so the pose has to outlive the
    // scene entry.
    EXPECT_EQ(m.cachedLightingHandle, &pose_.lightingHandle);
    EXPECT_EQ(m.gfxEntIndex, 0); // no material time, flags or burn: no entity record
    EXPECT_EQ(scene->dpvs.sceneXModelIndex[5], 0);

    // Render flag 4, or a second model, makes a scene object.
    Add(6, 4);
    // Flags are 0 from here, so the second model alone has to make entity 7 a scene object.
    obj_.numModels = 2;
    Add(7, 0);
    ASSERT_EQ(scene->sceneDObjCount, 2);
    const GfxSceneEntity& e = scene->sceneDObj[0];
    EXPECT_EQ(e.entnum, 6);
    EXPECT_EQ(e.info.pose, &pose_);
    // The cull box is the pose origin plus and minus the object's radius: 100 - 30 = 70 on x, 0 +
    // 30 = 30 on z.
    EXPECT_EQ(e.cull.mins[0], 70.0f);
    EXPECT_EQ(e.cull.maxs[2], 30.0f);
    EXPECT_EQ(e.lightingOrigin[2], 3.0f);
    EXPECT_EQ(e.gfxEntIndex, 1);
    EXPECT_EQ(frontEndDataOut->gfxEnts[1].renderFxFlags, 4u);
    EXPECT_EQ(scene->dpvs.sceneDObjIndex[7], 1);
}

TEST_F(RSceneTest, EntityRecordsAndAltModelIndexes)
{
    // Render flag 4 asks for a record by itself; a second material time takes a second one.
    const struct
    {
        float materialTime, materialTime2;
        int altXModel;
        // Records are numbered on from 1 across all four cases, so their order matters; a second
        // of 0 means none was taken.
        uint16_t first, second;
        // Stored as altXModel plus one, leaving 0 for none: -1 gives 0, 0 gives 1 and 2 gives 3.
        uint8_t altIndex;
    } cases[] = {
        {0.0f, 0.0f, -1, 1, 0, 0},
        {0.0f, 5.0f, -1, 2, 3, 0},
        {2.0f, 0.0f, 2, 4, 0, 3},
        {2.0f, 3.0f, 0, 5, 6, 1},
    };
    // The repeated entity number is not merged: four adds give four scene objects.
    for (const auto& c : cases)
        Add(9, 4, c.materialTime, c.materialTime2, c.altXModel);
    ASSERT_EQ(scene->sceneDObjCount, 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene->sceneDObj[i].gfxEntIndex, cases[i].first);
        EXPECT_EQ(scene->sceneDObj[i].gfxEntIndex2, cases[i].second);
        EXPECT_EQ(scene->sceneDObj[i].altXModelIndex, cases[i].altIndex);
    }
    // The second material time lands in the materialTime field of its own record, here 6, while
    // record 5 keeps the first.
    EXPECT_EQ(frontEndDataOut->gfxEnts[6].materialTime, 3.0f);
    EXPECT_EQ(frontEndDataOut->gfxEnts[5].materialTime, 2.0f);

    // Without flags, material time or burn an object takes no record, whatever its wetness or second
    // material time.
    R_ClearScene(0);
    frontEndDataOut->gfxEntCount = 1;
    // With no flags set, two models are needed to keep these adds scene objects.
    obj_.numModels = 2;
    Add(9, 0);
    Add(9, 0, 0.0f, 5.0f);
    EXPECT_EQ(frontEndDataOut->gfxEntCount, 1);
    EXPECT_EQ(scene->sceneDObj[1].gfxEntIndex2, 0);

    // Record 127 is the last a frame hands out; an object whose record would be 128 is dropped whole.
    frontEndDataOut->gfxEntCount = 127;
    const int before = scene->sceneDObjCount;
    Add(10, 4);
    Add(11, 4);
    EXPECT_EQ(scene->sceneDObjCount, before + 1);
    EXPECT_EQ(scene->sceneDObj[before].gfxEntIndex, 127);
    EXPECT_EQ(frontEndDataOut->gfxEntCount, 128);
}

TEST_F(RSceneTest, ObjectsPastTheLimitAreDroppedWithoutAnIndexEntry)
{
    obj_.numModels = 2;
    for (int i = 0; i < 513; ++i)
        Add(i % 1000, 0);
    EXPECT_EQ(scene->sceneDObjCount, 512);

    R_ClearScene(0);
    Dvar_SetInt(r_dobjLimit, 10);
    for (int i = 0; i < 10; ++i)
        Add(i, 0);
    // A marker value that the refused add would overwrite if it still wrote its index entry.
    scene->dpvs.sceneDObjIndex[20] = 999;
    Add(20, 0);
    EXPECT_EQ(scene->sceneDObjCount, 10);
    EXPECT_EQ(scene->dpvs.sceneDObjIndex[20], 999);
}

TEST_F(RSceneTest, DynamicLightsAreClampedAndTheSpotsConeKeptInsideItsRadius)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    R_AddOmniLightToScene(origin, 0.0f, 1.0f, 1.0f, 1.0f, false);
    R_AddOmniLightToScene(origin, -5.0f, 1.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(scene->addedLightCount, 0);
    // The radius is above the maximum and red is below zero, and both get clamped; blue at 2 shows
    // that colors are not capped at 1.
    R_AddOmniLightToScene(origin, 20000.0f, -1.0f, 0.5f, 2.0f, false);
    ASSERT_EQ(scene->addedLightCount, 1);
    const GfxLight& omni = scene->addedLight[0];
    EXPECT_EQ(omni.type, GFX_LIGHT_TYPE_OMNI);
    EXPECT_EQ(omni.radius, r_dlightMaxRadius->current.value);
    EXPECT_EQ(omni.color[0], 0.0f);
    EXPECT_EQ(omni.color[1], 0.5f);
    EXPECT_EQ(omni.color[2], 2.0f);
    EXPECT_EQ(omni.spotShadowIndex, ~0u);

    Dvar_SetFloat(r_spotLightStartRadius, 10.0f);
    Dvar_SetFloat(r_spotLightEndRadius, 60.0f);
    const float dir[3] = {1.0f, 0.0f, 0.0f};
    R_AddSpotLightToScene(origin, dir, 40.0f, 1.0f, 1.0f, 1.0f);
    // The call writes the clamped end radius back to the dvar: start 10 plus light radius 40 less
    // 0.1 is 49.9, so the cone widens by less than its length.
    EXPECT_NEAR(r_spotLightEndRadius->current.value, 49.9f, 1e-4f);
    ASSERT_EQ(scene->addedLightCount, 2);
    const GfxLight& spot = scene->addedLight[1];
    EXPECT_EQ(spot.type, GFX_LIGHT_TYPE_SPOT);
    EXPECT_EQ(spot.dir[0], -1.0f); // pointing back at the source
    // The cone widens from 10 to 49.9 over a length of 40, a slope of 39.9 / 40. Its tip therefore
    // lies 10 / 0.9975, about 10.025, behind the given origin, and the radius grows by the same
    // amount to reach as far as before.
    const float outer = atanf(39.9f / 40.0f);
    const float offset = 10.0f / tanf(outer);
    EXPECT_NEAR(spot.origin[0], -offset, 1e-3f);
    EXPECT_NEAR(spot.radius, 40.0f + offset, 1e-3f);
    EXPECT_NEAR(spot.cosHalfFovOuter, cosf(outer), 1e-6f);
    EXPECT_NEAR(scene->dynamicSpotLightNearPlaneOffset, offset, 1e-3f);

    // An end radius not past the start first moves to just past it.
    Dvar_SetFloat(r_spotLightEndRadius, 5.0f);
    R_AddSpotLightToScene(origin, dir, 40.0f, 1.0f, 1.0f, 1.0f);
    // Start 10 plus 0.1, again written back to the dvar.
    EXPECT_NEAR(r_spotLightEndRadius->current.value, 10.1f, 1e-4f);

    // No world, no lights.
    rgp.world = nullptr;
    R_AddOmniLightToScene(origin, 50.0f, 1.0f, 1.0f, 1.0f, false);
    // Still the one omni and two spot lights added while the world was set.
    EXPECT_EQ(scene->addedLightCount, 3);
}

TEST_F(RSceneTest, TheCloudPastTheFramesLastIsNull)
{
    // Sets the count to the limit directly instead of adding 256 clouds; the refused add must
    // leave it unchanged.
    frontEndDataOut->cloudCount = 256;
    EXPECT_EQ(R_AddParticleCloudToScene(nullptr), nullptr);
    EXPECT_EQ(frontEndDataOut->cloudCount, 256);
}
} // namespace
