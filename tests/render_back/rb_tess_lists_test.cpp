// The tessellators: the table by surface type; rigid runs with their entity's depth hack and material
// time; skinned runs that end where another entity's values differ, drawn from the skinned vertices with
// the shared definition put back; brush models setting their lightmap at each change; code meshes, the
// world and static-model lists; the particle clouds' axes and colour; and the three that draw nothing.
#include "tests/render_back/rb_tess_fixture.h"

#include "render/r_model_pose.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_walkers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace rbtest;

TEST(TessTable, EachSurfaceTypeHasItsTessellator)
{
    const GfxDrawSurfTessFunc want[SF_NUM_SURFACE_TYPES] = {R_TessTrianglesList,
                                                            R_TessStaticModelRigidDrawSurfList,
                                                            R_TessSimpleFlagList,
                                                            R_TessBModel,
                                                            R_TessXModelRigidDrawSurfList,
                                                            R_TessXModelSkinnedDrawSurfList,
                                                            R_TessXModelWaterList,
                                                            R_TessSimpleWaterList,
                                                            R_TessCodeMeshList,
                                                            R_TessMarkMeshList,
                                                            R_TessParticleCloudList,
                                                            R_TessRopeMeshList};
    for (unsigned int i = 0; i < SF_NUM_SURFACE_TYPES; ++i)
        EXPECT_EQ(rb_tessTable[i], want[i]) << i;
}

class TessListsTest : public TessListTest
{
  protected:
    void SetUp() override
    {
        TessListTest::SetUp();
        world = std::make_unique<BackEndWorld>(2, 8, 4);
        // Positions and normals of three floats each, interleaved.
        skinComponents[0] = vrxComponent{9, 0, 24, nullptr};
        skinComponents[1] = vrxComponent{10, 12, 24, nullptr};
        skinDef.NComponents = 2;
        skinDef.Components = skinComponents;
        xsurfs[3].wiiSurf.vtxDef = &skinDef;
    }
    void Rigid(uint16_t gfxEntIndex, uint32_t material = 1)
    {
        const uint32_t id = scene.AddRigid(&xsurfs[0], placement, gfxEntIndex);
        Key({.surfType = SF_XMODEL_RIGID, .materialSortedIndex = material, .objectId = id});
    }
    void Skinned(uint16_t gfxEntIndex, XSurface* surface = nullptr)
    {
        const float origin[3] = {float(keys.size()), 0.0f, 0.0f};
        const uint32_t id =
            scene.AddSkinned(surface ? surface : &xsurfs[3], skinnedVerts, origin, gfxEntIndex);
        Key({.surfType = SF_XMODEL_SKINNED, .materialSortedIndex = 1, .objectId = id});
    }
    alignas(32) uint8_t skinnedVerts[64]{};
    vrxComponent skinComponents[2]{};
    vrxVtxDef skinDef{};
};

// ---- models -----------------------------------------------------------------------------------------------

// Five surfaces of one view-model entity in a camera view's lit list: one call, its depth hack and material
// time taken from the entity, the view model's depth range.
TEST_F(TessListsTest, FiveRigidSurfacesOfOneEntityInOneCall)
{
    const uint16_t ent = scene.AddEntity(2, 0.75f);
    for (int i = 0; i < 5; ++i)
        Rigid(ent);
    Rigid(ent, 2);
    EXPECT_EQ(Tess(SF_XMODEL_RIGID), 5u);
    EXPECT_EQ(Calls().size(), 5u);
    EXPECT_EQ(source.depthHackFlags, 2u);
    EXPECT_EQ(source.materialTime, 0.75f);
    EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_VIEWMODEL);
    EXPECT_EQ(source.objectPlacement, &s_manualObjectPlacement);
}

// Out of the camera's view the rigid walker takes every entity, with no depth hack over the full range.
TEST_F(TessListsTest, RigidSurfacesOutOfTheCameraViewIgnoreTheirEntities)
{
    CameraView(false);
    source.depthHackFlags = 2;
    Rigid(scene.AddEntity(2, 0.75f));
    Rigid(scene.AddEntity(0, 0.25f));
    EXPECT_EQ(Tess(SF_XMODEL_RIGID), 2u);
    EXPECT_EQ(source.depthHackFlags, 0u);
    EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_FULL);
    EXPECT_EQ(source.materialTime, 0.0f) << "the material time is the camera's alone";
}

// A lit skinned run goes on across entities whose depth hack, material time, burn and wetness all equal
// the first's; another wetness ends it. Each surface is lit from its own lighting origin.
TEST_F(TessListsTest, ASkinnedLitRunEndsAtAnotherEntitysWetness)
{
    for (const float wetness : {0.5f, 0.0f})
    {
        SCOPED_TRACE(wetness);
        keys.clear();
        ObjSetupLog().clear();
        const uint16_t first = scene.AddEntity(0, 0.5f, 0.25f, 0.0f);
        Skinned(first);
        Skinned(first);
        Skinned(scene.AddEntity(0, 0.5f, 0.25f, wetness));
        const unsigned int want = wetness != 0.0f ? 2u : 3u;
        EXPECT_EQ(Tess(SF_XMODEL_SKINNED), want);
        ASSERT_EQ(Calls().size(), want);
        EXPECT_EQ(Calls()[1].lightingOrigin[0], 1.0f);
        EXPECT_EQ(Calls()[1].lightSetting, -1);
        EXPECT_EQ(Calls()[1].placement, &source.skinnedPlacement);
    }
}

// Other lists compare the depth hack and the material time only, and out of the camera's view only the
// material time.
TEST_F(TessListsTest, SkinnedRunsOfOtherListsCompareFewerValues)
{
    info.baseTechType = TECHNIQUE_UNLIT;
    const uint16_t first = scene.AddEntity(0, 0.5f, 0.25f, 0.0f);
    Skinned(first);
    Skinned(scene.AddEntity(0, 0.5f, 1.0f, 1.0f));
    Skinned(scene.AddEntity(2, 0.5f));
    EXPECT_EQ(Tess(SF_XMODEL_SKINNED), 2u);
    EXPECT_EQ(Calls()[0].lightSetting, 0) << "no lighting origin";
    CameraView(false);
    EXPECT_EQ(Tess(SF_XMODEL_SKINNED), 3u);
    EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_FULL);
}

// The skinned buffer holds positions and normals interleaved: for its draw the surface's definition reads
// its first array from the buffer and its second from the buffer plus that array's offset, and both are put
// back after. A surface without a definition is counted but not drawn.
TEST_F(TessListsTest, ASkinnedSurfaceDrawsFromItsSkinnedVerticesAndOneWithoutADefinitionIsCounted)
{
    xsurfs[2].wiiSurf.vtxDef = nullptr;
    static const vrxComponent* components;
    static void* bases[2];
    components = skinComponents;
    bases[0] = bases[1] = nullptr;
    objSetupLogProbe = [](const GfxCmdBufContext&)
    {
        bases[0] = components[0].Base;
        bases[1] = components[1].Base;
    };
    Skinned(0, &xsurfs[2]);
    Skinned(0);
    EXPECT_EQ(Tess(SF_XMODEL_SKINNED), 2u);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(bases[0], skinnedVerts);
    EXPECT_EQ(bases[1], skinnedVerts + 12);
    EXPECT_EQ(skinComponents[0].Base, nullptr);
    EXPECT_EQ(skinComponents[1].Base, nullptr);
}

// A definition of one array has no room for the normals' base: the surface is counted but not drawn, and
// nothing is written past its one component.
TEST_F(TessListsTest, ASkinnedSurfaceWhoseDefinitionLacksTheNormalsIsNotDrawn)
{
    static vrxComponent positions[1];
    positions[0] = vrxComponent{9, 0, 12, nullptr};
    vrxVtxDef def{};
    def.NComponents = 1;
    def.Components = positions;
    xsurfs[2].wiiSurf.vtxDef = &def;
    Skinned(0, &xsurfs[2]);
    Skinned(0);
    EXPECT_EQ(Tess(SF_XMODEL_SKINNED), 2u);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(positions[0].Base, nullptr);
}

// ---- brush models -----------------------------------------------------------------------------------------

// Lit, every change of lightmap opens a sub-batch with its lightmap, and the run still goes on to the end
// of its material; other lists keep the first lightmap for the whole run.
TEST_F(TessListsTest, ABrushModelRunOverAlternatingLightmapsSetsEachAndReturnsItsLength)
{
    for (const int tech : {int(TECHNIQUE_LIT), int(TECHNIQUE_UNLIT)})
    {
        SCOPED_TRACE(tech);
        keys.clear();
        ObjSetupLog().clear();
        info.baseTechType = tech;
        const GfxScaledPlacement bmodelPlacement{{{0, 0, 0, 1}, {5, 6, 7}}, 1.0f};
        const std::vector<uint32_t> ids =
            scene.AddBModel(bmodelPlacement,
                            {&world->Surface(0), &world->Surface(1), &world->Surface(2), &world->Surface(3)});
        const uint32_t lightmaps[5] = {0, 1, 1, 0, 0};
        for (int i = 0; i < 4; ++i)
            Key({.surfType = SF_BMODEL,
                 .materialSortedIndex = 1,
                 .objectId = ids[size_t(i)],
                 .customIndex = lightmaps[i]});
        Key({.surfType = SF_BMODEL, .materialSortedIndex = 2, .objectId = ids[0]});
        EXPECT_EQ(Tess(SF_BMODEL), 4u);
        ASSERT_EQ(Calls().size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            const int lightmap = tech == TECHNIQUE_LIT ? int(lightmaps[i]) : 0;
            EXPECT_EQ(Calls()[size_t(i)].lightmap, world->Lightmap(lightmap)) << i;
        }
        EXPECT_EQ(Calls()[0].world.m[3][0], 5.0f) << "the brush model's placement";
        EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_SCENE);
    }
}

// ---- lists, meshes ----------------------------------------------------------------------------------------

// World triangles: the identity placement, the first key's shadow bit, the whole packed list; one key.
TEST_F(TessListsTest, WorldTrianglesDrawTheirPackedListUnderTheIdentity)
{
    world->Surface(4).lightmapIndex = 1;
    const uint32_t pos = scene.AddBspList({{4, 5}});
    Key({.surfType = SF_TRIANGLES, .objectId = pos, .receiveShadow = 1});
    Key({.surfType = SF_TRIANGLES, .objectId = pos});
    EXPECT_EQ(Tess(SF_TRIANGLES), 1u);
    EXPECT_TRUE(source.receiveShadow);
    EXPECT_EQ(source.objectPlacement, &rg.identityPlacement);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].lightmap, world->Lightmap(1));
    EXPECT_EQ(Calls()[1].lightmap, nullptr);
}

TEST_F(TessListsTest, StaticModelsDrawTheirPackedListUnderTheManualPlacement)
{
    const uint32_t pos = scene.AddSModelList({{&xsurfs[0], {0, 1, 2}}});
    Key({.surfType = SF_STATICMODEL_RIGID, .objectId = pos});
    Key({.surfType = SF_STATICMODEL_RIGID, .objectId = pos});
    EXPECT_EQ(Tess(SF_STATICMODEL_RIGID), 1u);
    EXPECT_EQ(Calls().size(), 3u);
    EXPECT_EQ(source.objectPlacement, &s_manualObjectPlacement);
}

// Code meshes of one material in one run, under the identity placement.
TEST_F(TessListsTest, CodeMeshesOfOneMaterialShareARun)
{
    const GfxWiiSurface mesh = {0, nullptr, &emptyDef};
    for (uint32_t material : {1u, 1u, 2u})
        Key({.surfType = SF_CODE_MESH, .materialSortedIndex = material, .objectId = scene.AddCodeMesh(mesh)});
    EXPECT_EQ(Tess(SF_CODE_MESH), 2u);
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Tess(SF_CODE_MESH, 2), 1u);
    EXPECT_EQ(source.objectPlacement, &rg.identityPlacement);
}

// A flag: its placement's matrix and lighting origin, one surface from render work a call.
TEST_F(TessListsTest, AFlagIsDrawnOneSurfaceACallWithItsPlacement)
{
    UseRenderWork();
    const uint32_t id = scene.AddRigid(&xsurfs[0], placement);
    Key({.surfType = SF_SIMPLE_FLAG, .objectId = id});
    Key({.surfType = SF_SIMPLE_FLAG, .objectId = id});
    EXPECT_EQ(Tess(SF_SIMPLE_FLAG), 1u);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].lightingOrigin[2], 30.0f);
    EXPECT_EQ(Calls()[0].lightSetting, -1);
    EXPECT_EQ(Calls()[0].world.m[3][1], 20.0f);
    EXPECT_EQ(source.objectPlacement, &s_manualObjectPlacement);
}

// Mark meshes, rope meshes and model water consume exactly one draw surface and draw nothing.
TEST_F(TessListsTest, MarkRopeAndModelWaterConsumeOneAndDrawNothing)
{
    for (const uint32_t type : {uint32_t(SF_MARK_MESH), uint32_t(SF_ROPE_MESH), uint32_t(SF_XMODEL_WATER)})
    {
        SCOPED_TRACE(type);
        keys.assign(3, BackEndKey({.surfType = type, .materialSortedIndex = 1}));
        source.depthHackFlags = 2;
        EXPECT_EQ(Tess(type), 1u);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(source.objectPlacement, nullptr);
        EXPECT_EQ(source.depthHackFlags, 2u);
        EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_FULL);
    }
}

// ---- particle clouds --------------------------------------------------------------------------------------

class ParticleCloudTest : public TessListsTest
{
  protected:
    GfxParticleCloud cloud{};

    void SetUp() override
    {
        TessListsTest::SetUp();
        cloud.placement = placement;
        cloud.color.array[0] = 255;
        cloud.color.array[1] = 51;
        cloud.color.array[2] = 0;
        cloud.color.array[3] = 102;
        // View space as world space.
        R_MatrixIdentity44(source.viewParms.viewMatrix.m);
    }
    const float* Axes() const { return source.input.consts[CONST_SRC_CODE_PARTICLE_CLOUD_SPARK_AXES]; }
    static float Length(float x, float y) { return std::sqrt(x * x + y * y); }
};

// Equal radii are round whatever the end position.
TEST_F(ParticleCloudTest, EqualRadiiAreRound)
{
    cloud.radius[0] = cloud.radius[1] = 4.0f;
    cloud.endpos[0] = 60.0f;
    R_SetParticleCloudConstants(&source, &cloud);
    EXPECT_EQ(std::vector<float>(Axes(), Axes() + 4), (std::vector<float>{2, 0, 0, 2}));
}

// Radii (4, 10): a streak across the view is 2 wide and 10 long along the motion, however far the end
// position; nearly along the view, where the streak's view-space length is 1.5, it is lengthened to 2.
TEST_F(ParticleCloudTest, AStreakIsRadiusZeroWideAndAtLeastHalfOfItLong)
{
    cloud.radius[0] = 4.0f;
    cloud.radius[1] = 10.0f;
    struct Case
    {
        float dir[3];
        float distance;
        float along;
    };
    const float z = std::sqrt(1.0f - 0.15f * 0.15f);
    for (const Case& c : {Case{{0.6f, 0.8f, 0.0f}, 50.0f, 10.0f}, Case{{0.6f, 0.8f, 0.0f}, 5000.0f, 10.0f},
                          Case{{0.15f, 0.0f, z}, 50.0f, 2.0f}})
    {
        SCOPED_TRACE(c.along);
        for (int i = 0; i < 3; ++i)
            cloud.endpos[i] = cloud.placement.base.origin[i] + c.dir[i] * c.distance;
        R_SetParticleCloudConstants(&source, &cloud);
        EXPECT_NEAR(Length(Axes()[0], Axes()[1]), 2.0f, 1e-5f);
        EXPECT_NEAR(Length(Axes()[2], Axes()[3]), c.along, 1e-5f);
        // The second axis lies along the motion, the first across it.
        EXPECT_NEAR(Axes()[2] * c.dir[1] - Axes()[3] * c.dir[0], 0.0f, 1e-5f);
        EXPECT_NEAR(Axes()[0] * Axes()[2] + Axes()[1] * Axes()[3], 0.0f, 1e-5f);
    }
}

// Both view-space components below 0.001 as signed values: (−3, −0.5) takes the round path.
TEST_F(ParticleCloudTest, ANegativeDirectionTakesTheRoundPath)
{
    cloud.radius[0] = 4.0f;
    cloud.radius[1] = 10.0f;
    const float v[3] = {-3.0f, -0.5f, 0.0f};
    float axis[2][2];
    RB_CreateParticleCloud2dAxis(&cloud, v, axis);
    EXPECT_EQ(axis[0][0], 2.0f);
    EXPECT_EQ(axis[0][1], 0.0f);
    EXPECT_EQ(axis[1][0], 0.0f);
    EXPECT_EQ(axis[1][1], 5.0f);
}

// A cloud's draw: its constants (the colour bytes over 255 in stored order), its placement, one surface of
// the clouds' shared definition.
TEST_F(ParticleCloudTest, ACloudDrawsOneQuadWithItsColourAndPlacement)
{
    // The renderer's one cloud mesh, which a later test's renderer draws with, comes back as it was.
    const vrxVtxDef kept = gfxBuf.particleCloudVtxDef;
    struct PutBack
    {
        const vrxVtxDef& def;
        ~PutBack() { gfxBuf.particleCloudVtxDef = def; }
    } putBack{kept};
    gfxBuf.particleCloudVtxDef = {};
    cloud.radius[0] = cloud.radius[1] = 8.0f;
    Key({.surfType = SF_PARTICLE_CLOUD, .objectId = scene.AddCloud(cloud)});
    Key({.surfType = SF_PARTICLE_CLOUD, .objectId = scene.AddCloud(cloud)});
    const unsigned short version = source.constVersions[CONST_SRC_CODE_PARTICLE_CLOUD_COLOR];
    EXPECT_EQ(Tess(SF_PARTICLE_CLOUD), 1u);
    const float* color = source.input.consts[CONST_SRC_CODE_PARTICLE_CLOUD_COLOR];
    EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{1.0f, 0.2f, 0.0f, 0.4f}));
    EXPECT_EQ(source.constVersions[CONST_SRC_CODE_PARTICLE_CLOUD_COLOR], version + 1);
    EXPECT_EQ(source.objectPlacement, &scene.Data()->clouds[0].placement);
    EXPECT_EQ(Calls().size(), 1u);
}
} // namespace
