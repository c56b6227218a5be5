// Rendering the frame's one 3-D view: the steps of the view pipeline in their order, what the view record
// is given, the stage lists merged into the frame's lit, decal and emissive lists, the draw methods that
// change the world's and the emissive lists, and the views that are not rendered.
#include "anim/xmodel.h"
#include "cgame/cg_entity_kinds.h"
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_pose.h"
#include "render/r_refdef.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_view.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"
#include "support/test_scene.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{
GfxDrawSurf Key(uint32_t sortKey, uint32_t objectId)
{
    return R_DrawSurfSet(R_DrawSurfSet(0, DRAWSURF_PRIMARY_SORT_KEY, sortKey), DRAWSURF_OBJECT_ID, objectId);
}

class RenderSceneTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        world_.emplace();
        savedDrawMethod_ = gfxDrawMethod;
        gfxDrawMethod = {GFX_DRAW_SCENE_STANDARD, TECHNIQUE_LIT, TECHNIQUE_EMISSIVE};
        savedViewInfoCount_ = rg.viewInfoCount;
        rg.viewInfoCount = 0;
        frame().viewInfo = views_;
        world_->world().dpvs.litSurfsBegin = 0;
        world_->world().dpvs.litSurfsEnd = 5;
        world_->world().dpvs.decalSurfsBegin = 5;
        world_->world().dpvs.decalSurfsEnd = 7;
        world_->world().dpvs.emissiveSurfsBegin = 7;
        world_->world().dpvs.emissiveSurfsEnd = 9;
        world_->world().primaryLightCount = 2;
        R_ClearScene(0);
        refdef_.width = 640;
        refdef_.height = 480;
        refdef_.tanHalfFovX = 1.0f;
        refdef_.tanHalfFovY = 0.75f;
        refdef_.fov_x = 90.0f;
        refdef_.vieworg[0] = 100.0f;
        refdef_.vieworg[1] = 200.0f;
        refdef_.vieworg[2] = 64.0f;
        refdef_.viewaxis[0][0] = refdef_.viewaxis[1][1] = refdef_.viewaxis[2][2] = 1.0f;
        refdef_.zNear = 4.0f;
        refdef_.primaryLights[1].radius = 250.0f;
        refdef_.hideMatureContent = 1;
        refdef_.splitscreen = 0;
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        gfxDrawMethod = savedDrawMethod_;
        rg.viewInfoCount = savedViewInfoCount_;
        world_.reset();
        DvarTest::TearDown();
    }

    GfxBackEndData& frame() { return *frontEndDataOut; }

    // The calls the pipeline made, in order, of the steps that record themselves.
    static std::vector<std::string> Trace()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < com_callTraceCount; ++i)
            calls.emplace_back(com_callTrace[i]);
        return calls;
    }

    TestScene scene_{true};
    std::optional<TestWorld> world_;
    GfxViewInfo views_[2] = {};
    refdef_s refdef_{};
    GfxDrawMethod savedDrawMethod_{};
    unsigned int savedViewInfoCount_ = 0;
};

TEST_F(RenderSceneTest, TheViewPipelineRunsItsStepsInOrder)
{
    R_RenderScene(&refdef_, 50);
    // The client's sound update runs between the streaming and the effects; its own calls are not the
    // pipeline's.
    std::vector<std::string> calls;
    for (const std::string& call : Trace())
        if (call.rfind("SND_", 0) != 0)
            calls.push_back(call);
    const std::vector<std::string> expected = {
        "R_WorldLod_FrameUpdate",
        "R_SetupWorldSurfacesDpvs",
        "R_SetViewFrustumPlanes",
        "R_FilterEntitiesIntoCells",
        "R_AddWorldSurfacesDpvs",
        "R_CullDynamicPointLightsInCameraView",
        "R_GetPointLightPartitions",
        "R_SetupDLightEffects",
        "DynEntPieces_AddDrawSurfs",
        "R_DrawAllDynEnt",
        "R_DrawAllSceneEnt",
        "R_AddAllSceneEntSurfacesCamera",
        "R_GenerateShadowCookies",
        "R_AddAllBspDrawSurfacesCamera",
        "R_UpdateDrawMethod",
        "R_AddAllBspDrawSurfacesCameraNonlit",
        "R_AddAllStaticModelSurfacesCamera",
        "R_SimpleWaterSceneRender",
        "R_SortAllStaticModelSurfacesCamera",
        "R_EmitShadowCookieSurfs",
        "R_StreamUpdate",
        "R_GeomStreamUpdate",
        "DynEntCl_ProcessEntities",
    };
    EXPECT_EQ(calls, expected);
    // Standard drawing leaves only the emissive world surfaces to the unlit pass.
    for (int i = 0; i < com_callTraceCount; ++i)
    {
        if (std::string(com_callTrace[i]) == "R_AddAllBspDrawSurfacesCameraNonlit")
        {
            EXPECT_STREQ(com_callTraceArgs[i], "7 9 9");
        }
    }
}

TEST_F(RenderSceneTest, TheViewRecordIsFilledFromTheRefdefAndTheScene)
{
    scene->def.time = 1234;
    refdef_.sunVisibility = 0.25f;
    refdef_.blurRadius = 1.5f;
    R_RenderScene(&refdef_, 50);

    EXPECT_EQ(rg.viewInfoCount, 1u);
    EXPECT_EQ(frame().viewInfoCount, 1u);
    EXPECT_EQ(frame().viewInfoIndex, 0u);
    EXPECT_EQ(frame().viewParmCount, 1);
    const GfxViewInfo& view = views_[0];
    EXPECT_EQ(view.viewParms.origin[0], 100.0f);
    EXPECT_EQ(view.viewParms.origin[2], 64.0f);
    EXPECT_EQ(view.viewParms.zNear, 4.0f);
    EXPECT_EQ(view.sceneDef.time, 1234);
    EXPECT_EQ(view.input.data, &frame());
    EXPECT_EQ(view.input.consts[CONST_SRC_CODE_NEAR_PLANE_ORG][0], 0.984375f * 4.0f);
    EXPECT_EQ(view.input.consts[CONST_SRC_CODE_NEAR_PLANE_ORG][1], 0.0f);
    EXPECT_EQ(view.dynamicShadowType, SHADOW_COOKIE);
    EXPECT_EQ(view.sceneViewport.width, 640u);
    EXPECT_EQ(view.sunVisibility, 0.25f);
    EXPECT_EQ(view.blurRadius, 1.5f);
    // The world's primary lights, as the refdef carries them.
    EXPECT_EQ(view.shadowableLightCount, 2u);
    EXPECT_EQ(view.shadowableLights[1].radius, 250.0f);
    EXPECT_EQ(view.fullSceneViewMesh != nullptr, true);
    EXPECT_EQ(frame().hideMatureContent, 1);
    EXPECT_EQ(rg.viewOrg[1], 200.0f);
    EXPECT_EQ(rg.viewDir[0], 1.0f);
    EXPECT_EQ(view.litInfo.baseTechType, TECHNIQUE_LIT);
    EXPECT_EQ(view.litInfo.cameraView, 1);
    EXPECT_EQ(view.litInfo.viewInfo, &view);
    EXPECT_EQ(view.litInfo.viewOrigin[1], 200.0f);
    EXPECT_EQ(view.emissiveInfo.baseTechType, TECHNIQUE_EMISSIVE);
    EXPECT_EQ(view.emissiveInfo.light, nullptr);
}

TEST_F(RenderSceneTest, TheStagesMergeIntoTheFramesThreeListsWithTheEffectsStagesSorted)
{
    const auto put = [](unsigned int stage, std::vector<GfxDrawSurf> keys) {
        for (GfxDrawSurf key : keys)
            scene->drawSurfs[stage][scene->drawSurfCount[stage]++] = key;
    };
    // The world's and the static models' stages are their passes' own: two lit world surfaces and a
    // decal, visible, and no static models; the effects stages are filled here.
    Hunk_ResetForTest();
    Com_InitHunkMemory();
    struct HunkGone
    {
        ~HunkGone() { Hunk_ResetForTest(); }
    } hunkGone;
    R_WorldLod_Init();
    GfxWorldDpvsStatic& dpvs = world_->world().dpvs;
    const struct
    {
        unsigned int surface;
        GfxDrawSurf key;
    } surfaces[] = {{0, Key(3, 0)}, {2, Key(1, 0)}, {5, Key(4, 0)}};
    for (const auto& surf : surfaces)
    {
        dpvs.surfaceVisData[0][surf.surface] = 1;
        dpvs.surfaceMaterials[surf.surface] = surf.key;
    }
    put(DRAWSURF_STAGE_FX_LIGHT, {Key(6, 15), Key(5, 14)}); // the effects' own order, sorted here
    put(DRAWSURF_STAGE_FX_EMISSIVE, {Key(9, 18), Key(8, 17)});
    frame().drawSurfCount = 3; // surfaces the frame already holds stay in front

    R_RenderScene(&refdef_, 50);

    const GfxViewInfo& view = views_[0];
    const auto keys = [](const GfxDrawSurfListInfo& info) {
        return std::vector<GfxDrawSurf>(info.drawSurfs, info.drawSurfs + info.drawSurfCount);
    };
    // The world's keys lead to their chains in the primitive buffer: its first three words the chain of
    // surface 0, the first in surface order (the record's header, its word and the closing 0), then
    // surface 2's; the decals' pass starts a chunk of its own.
    EXPECT_EQ(view.litInfo.drawSurfs, &frame().drawSurfs[3]);
    EXPECT_EQ(keys(view.litInfo), (std::vector<GfxDrawSurf>{Key(1, 3), Key(3, 0)}));
    EXPECT_EQ(keys(view.decalInfo), (std::vector<GfxDrawSurf>{Key(4, 512), Key(5, 14), Key(6, 15)}));
    EXPECT_EQ(keys(view.emissiveInfo), (std::vector<GfxDrawSurf>{Key(8, 17), Key(9, 18)}));
    EXPECT_EQ(frame().drawSurfCount, 10);
}

TEST_F(RenderSceneTest, OtherDrawMethodsPutTheWorldUnlitAndFullbrightDrawsEmissivesUnlit)
{
    gfxDrawMethod = {GFX_DRAW_SCENE_FULLBRIGHT, TECHNIQUE_UNLIT, TECHNIQUE_EMISSIVE};
    Dvar_SetBool(r_fullbright, true);
    Dvar_SetInt(r_dlightLimit, 4);
    R_RenderScene(&refdef_, 50);
    std::vector<std::string> nonlit;
    int lit = 0, lights = 0;
    for (int i = 0; i < com_callTraceCount; ++i)
    {
        const std::string call = com_callTrace[i];
        if (call == "R_AddAllBspDrawSurfacesCameraNonlit")
            nonlit.emplace_back(com_callTraceArgs[i]);
        lit += call == "R_AddAllBspDrawSurfacesCamera" || call == "R_UpdateDrawMethod";
        lights += call == "R_GetPointLightPartitions";
    }
    // Lit into stage 0, decals into stage 3, emissive into stage 9.
    EXPECT_EQ(nonlit, (std::vector<std::string>{"0 5 0", "5 7 3", "7 9 9"}));
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(lights, 0) << "point lights are drawn by the standard method only";
    EXPECT_EQ(views_[0].litInfo.baseTechType, TECHNIQUE_UNLIT);
    EXPECT_EQ(views_[0].emissiveInfo.baseTechType, TECHNIQUE_UNLIT);
}

TEST_F(RenderSceneTest, AnEmissiveSpotLightWithItsShadowMapDrawsTheEmissivesShadowed)
{
    Dvar_SetBool(r_spotLightShadows, true);
    views_[0].emissiveSpotLightCount = 1;
    const unsigned int slot = comWorld.primaryLightCount;
    frame().shadowableLightHasShadowMap[slot / 32] |= 1u << (slot % 32);
    R_RenderScene(&refdef_, 50);
    EXPECT_EQ(views_[0].emissiveInfo.baseTechType, TECHNIQUE_EMISSIVE_SHADOW);
    EXPECT_EQ(views_[0].emissiveInfo.light, &views_[0].emissiveSpotLight);
}

TEST_F(RenderSceneTest, NoRefreshMakesNoViewAndNoWorldIsAnError)
{
    Dvar_SetBool(r_norefresh, true);
    R_RenderScene(&refdef_, 50);
    EXPECT_EQ(rg.viewInfoCount, 0u);
    EXPECT_EQ(frame().viewInfoCount, 0u);
    EXPECT_EQ(frame().viewParmCount, 0);
    EXPECT_EQ(frame().drawSurfCount, 0);
    EXPECT_EQ(com_callTraceCount, 0);

    Dvar_SetBool(r_norefresh, false);
    rgp.world = nullptr;
    EXPECT_COM_ERROR(ERR_DROP, "\x15R_RenderScene: NULL worldmodel", R_RenderScene(&refdef_, 50));
    EXPECT_EQ(frame().viewParmCount, 0);
    rgp.world = &world_->world();
}

TEST_F(RenderSceneTest, ASecondViewInOneFrameIsNotRendered)
{
    R_RenderScene(&refdef_, 50);
    refdef_.vieworg[0] = -500.0f;
    R_RenderScene(&refdef_, 50);
    // The frame's one view record and its view parameters are the first view's.
    EXPECT_EQ(rg.viewInfoCount, 1u);
    EXPECT_EQ(frame().viewInfoCount, 1u);
    EXPECT_EQ(frame().viewParmCount, 1);
    EXPECT_EQ(views_[0].viewParms.origin[0], 100.0f);
    EXPECT_EQ(views_[1].viewParms.origin[0], 0.0f);
}

TEST_F(RenderSceneTest, TheLocalClientAndTheBrushModelsComeFromTheSceneAndTheWorld)
{
    R_ClearScene(0);
    EXPECT_EQ(R_GetLocalClientNum(), 0);
    EXPECT_EQ(R_GetBrushModel(3), &world_->world().models[3]);
    for (int bad : {-1, int(TestWorld::MODEL_COUNT)})
    {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(CatchComError([&] { R_GetBrushModel(bad); }).raised);
    }
}
} // namespace

// The draw log's file follows each scene line with the frame's code meshes by their adders' labels (a
// missing label is empty), its particle clouds, and the models and lights added inside the effects'
// drawing steps only.
TEST_F(RenderSceneTest, TheDrawLogNamesTheFramesCodeMeshesAndCountsTheEffectsSceneEntries)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("scene-drawlog-" + std::to_string(getpid()) + ".txt");
    ASSERT_TRUE(R_SetDrawLogFile(path.c_str()));
    struct LogGone
    {
        std::filesystem::path path;
        ~LogGone()
        {
            R_SetDrawLogFile(nullptr);
            std::filesystem::remove(path);
        }
    } logGone{path};
    R_DrawLogToggle();

    const struct
    {
        const char* name;
        unsigned int triCount;
    } meshes[] = {{"Beam", 10}, {nullptr, 2}, {"PostLight", 28}, {"fx/impacts/dirt", 4}};
    for (const auto& mesh : meshes)
    {
        FxCodeMeshData& m = frame().codeMeshes[frame().codeMeshCount++];
        m = {};
        m.name = mesh.name;
        m.triCount = mesh.triCount;
    }
    frame().cloudCount = 2;

    const float origin[3] = {120.0f, 200.0f, 64.0f};
    XModel model{};
    model.radius = 8.0f;
    GfxScaledPlacement placement{};
    placement.base.quat[3] = 1.0f;
    placement.base.origin[0] = 120.0f;
    placement.scale = 1.0f;
    unsigned short lighting = 0;
    R_AddOmniLightToScene(origin, 50.0f, 1.0f, 1.0f, 1.0f, false); // the client game's, not counted
    R_DrawLogEffectsDrawBegin();
    R_AddOmniLightToScene(origin, 50.0f, 1.0f, 0.5f, 0.0f, false);
    R_AddOmniLightToScene(origin, 80.0f, 0.0f, 0.5f, 1.0f, false);
    R_FilterXModelIntoScene(&model, &placement, 0, &lighting);
    R_DrawLogEffectsDrawEnd();
    R_DrawLogEffectsDrawBegin();
    R_DrawLogEffectsDrawEnd();
    ASSERT_EQ(scene->addedLightCount, 3);
    ASSERT_EQ(scene->sceneModelCount, 1);

    R_RenderScene(&refdef_, 50);
    R_SetDrawLogFile(nullptr);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("scene time=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1],
              "codemesh count=4 tris=44 verts=0 hash=cbf29ce484222325 clouds=2 fxmodels=1 fxlights=2 names=Beam,,PostLight,fx/impacts/dirt");
}

// Past the frame's 512 code meshes the count the adders reached is not what the line reports: only the
// recorded ones are named.
TEST_F(RenderSceneTest, TheDrawLogNamesOnlyTheCodeMeshesTheFrameRecorded)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("scene-drawlog-full-" + std::to_string(getpid()) + ".txt");
    ASSERT_TRUE(R_SetDrawLogFile(path.c_str()));
    struct LogGone
    {
        std::filesystem::path path;
        ~LogGone()
        {
            R_SetDrawLogFile(nullptr);
            std::filesystem::remove(path);
        }
    } logGone{path};
    R_DrawLogToggle();
    for (FxCodeMeshData& m : frame().codeMeshes)
    {
        m = {};
        m.name = "B";
        m.triCount = 1;
    }
    frame().codeMeshCount = GFX_CODE_MESH_LIMIT + 3;

    R_RenderScene(&refdef_, 50);
    R_SetDrawLogFile(nullptr);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::string names = "B";
    for (int i = 1; i < GFX_CODE_MESH_LIMIT; ++i)
        names += ",B";
    EXPECT_EQ(line, "codemesh count=512 tris=512 verts=0 hash=cbf29ce484222325 clouds=0 fxmodels=0 fxlights=0 names=" + names);
}
