// The lit and decal passes, the material set-up of a run, the material time and the draw method's tables.
#include "tests/render_back/rb_pass_fixture.h"

#include "render/r_drawsurf.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_world.h"
#include "render_back/rb_lit.h"
#include "render_back/rb_material.h"
#include "render_back/render_back.h"
#include "tests/support/backend_data.h"

#include <cmath>
#include <vector>

namespace
{
using namespace rbtest;

// The slot of the global sorted material table that the fixtures lend to their own material. A key
// finds that material through this index, so Key and both SetUp methods must agree on it.
constexpr unsigned int SORTED = 1;

// Starts from an all-zero key and carries the result of each R_DrawSurfSet into the next, because
// the call returns the changed key and leaves its argument alone. Fields not named here, such as
// the object id, stay zero.
GfxDrawSurf Key(uint32_t surfType, uint32_t fade)
{
    GfxDrawSurf key = R_DrawSurfSet(0, DRAWSURF_SURF_TYPE, surfType);
    key = R_DrawSurfSet(key, DRAWSURF_MATERIAL_SORTED_INDEX, SORTED);
    return R_DrawSurfSet(key, DRAWSURF_FADE, fade);
}

// Lends the fixture's material to the global sorted table and gives it separate lit and faded lit
// techniques, so a test can tell by address which one R_SetupMaterial picked.
class MaterialSetupTest : public PassTest
{
  protected:
    Material* saved = nullptr;
    MaterialTechnique faded = {};
    GfxDrawSurfListInfo info = {};

    void SetUp() override
    {
        PassTest::SetUp();
        saved = rgm.sortedMaterials[SORTED];
        rgm.sortedMaterials[SORTED] = &material;
        // The copy has the same contents and shares the pass array; only its address tells it from
        // the plain technique. It must follow PassTest::SetUp, which fills the original.
        faded = technique;
        techniqueSet.techniques[TECHNIQUE_LIT] = &technique;
        techniqueSet.techniques[TECHNIQUE_LIT_FADE] = &faded;
        // A type that none of the tests asks for, so a set-up that declines can be seen to have
        // left it alone.
        gfxCmdBufState.techType = TECHNIQUE_EMISSIVE;
    }
    void TearDown() override
    {
        // The table is global and outlives the fixture, so without this it would keep a pointer to
        // a destroyed material.
        rgm.sortedMaterials[SORTED] = saved;
        PassTest::TearDown();
    }
    bool Setup(GfxDrawSurf key)
    {
        // Both halves of the prepass context are null, so these tests set up the main context
        // alone.
        GfxCmdBufContext prepass = {nullptr, nullptr};
        return R_SetupMaterial({&source, &gfxCmdBufState}, &prepass, &info, &key);
    }
};

// The fade byte reaches the shader divided by 256: 200 gives 0.78125 and 128 gives 0.5. A fade of
// 0 leaves the constant unwritten, and a non-lit base type keeps its technique but still gets the
// constant.
TEST_F(MaterialSetupTest, AFadingLitSurfaceTakesTheFadeTechniqueAndConstant19)
{
    const struct
    {
        int baseTechType;
        uint32_t fade;
        int wantTechType;
        const MaterialTechnique* wantTechnique;
        float wantConst19;
    } cases[] = {
        {TECHNIQUE_LIT, 200, TECHNIQUE_LIT_FADE, &faded, 0.78125f},
        {TECHNIQUE_LIT, 0, TECHNIQUE_LIT, &technique, -1.0f},
        {TECH, 128, TECH, &technique, 0.5f}, // only the lit type has a faded form
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fade);
        // The source state is shared by the cases, so the constant is reset for each. No fade byte
        // divided by 256 gives -1, which makes an unwritten component stand out from a written
        // one.
        float* const19 = source.input.consts[CONST_SRC_CODE_MATERIAL_FADE];
        for (int i = 0; i < 4; ++i)
            const19[i] = -1.0f;
        info.baseTechType = c.baseTechType;
        EXPECT_TRUE(Setup(Key(SF_MARK_MESH, c.fade)));
        EXPECT_EQ(gfxCmdBufState.techType, c.wantTechType);
        EXPECT_EQ(gfxCmdBufState.technique, c.wantTechnique);
        EXPECT_EQ(gfxCmdBufState.material, &material);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(const19[i], c.wantConst19) << i;
    }
}

// Declining is not a full no-op: the material is recorded and a technique that was not found is
// stored as null, while the technique type keeps its earlier value.
TEST_F(MaterialSetupTest, AMissingTechniqueOrAWorldTriangleOfFlag8IsDeclinedKeepingTheTechniqueType)
{
    // The fixture fills no technique for this type, so the lookup in the set finds null.
    info.baseTechType = TECHNIQUE_DEPTH_PREPASS;
    EXPECT_FALSE(Setup(Key(SF_MARK_MESH, 0)));
    EXPECT_EQ(gfxCmdBufState.technique, nullptr);
    EXPECT_EQ(gfxCmdBufState.material, &material);
    EXPECT_EQ(gfxCmdBufState.techType, TECHNIQUE_EMISSIVE);

    info.baseTechType = TECH;
    // The same flagged material is tried with two surface types, which shows that the key's
    // surface type decides along with the flag. The declined call comes first, while the technique
    // type still holds its starting value.
    material.info.gameFlags = 0x08;
    EXPECT_FALSE(Setup(Key(SF_TRIANGLES, 0)));
    EXPECT_EQ(gfxCmdBufState.techType, TECHNIQUE_EMISSIVE);
    EXPECT_TRUE(Setup(Key(SF_BMODEL, 0))) << "the flag skips world triangles only";
    EXPECT_EQ(gfxCmdBufState.techType, TECH);

    // A material of the collision world only: no technique set at all.
    MaterialTechniqueSet* set = material.techniqueSet;
    // The set-up just before this succeeded, so the null technique expected below must come from
    // this call and is not left over.
    material.techniqueSet = nullptr;
    EXPECT_FALSE(Setup(Key(SF_BMODEL, 0)));
    EXPECT_EQ(gfxCmdBufState.technique, nullptr);
    material.techniqueSet = set;
}

// Object id and custom index may differ within a run of one material; fade, receive shadow,
// dynamic lights, surface type and material index each end it. The result counts the first surface
// too, so it is 1 when the second already differs.
TEST(SkipDrawSurfListMaterial, CountsTheSurfacesOfTheFirstOnesMaterialKey)
{
    const GfxDrawSurf first = Key(SF_MARK_MESH, 3);
    const struct
    {
        const char* what;
        GfxDrawSurf next;
        unsigned int want;
    } cases[] = {
        {"object id", R_DrawSurfSet(first, DRAWSURF_OBJECT_ID, 77), 3},
        {"custom index", R_DrawSurfSet(first, DRAWSURF_CUSTOM_INDEX, 4), 3},
        {"fade", R_DrawSurfSet(first, DRAWSURF_FADE, 4), 1},
        {"receive shadow", R_DrawSurfSet(first, DRAWSURF_RECEIVE_SHADOW, 1), 1},
        {"dynamic lights", R_DrawSurfSet(first, DRAWSURF_DLIGHTS, 1), 1},
        {"material", R_DrawSurfSet(first, DRAWSURF_MATERIAL_SORTED_INDEX, 2), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last entry has the same fade and material as the first and differs in surface type
        // alone, so a run that passes over both middle entries must stop at 3, not 4.
        const GfxDrawSurf list[4] = {first, c.next, c.next, Key(SF_ROPE_MESH, 3)};
        EXPECT_EQ(R_SkipDrawSurfListMaterial(list, 4), c.want);
        // With a count of 2 the list holds a matching third entry that must not be counted: a run
        // of 3 is cut to 2, and a run of 1 stays 1.
        EXPECT_EQ(R_SkipDrawSurfListMaterial(list, 2), c.want == 1 ? 1u : 2u) << "never past the count";
    }
    EXPECT_EQ(R_SkipDrawSurfListMaterial(&first, 0), 0u);
}

// ---- material time ---------------------------------------------------------------------------------------

class MaterialTimeTest : public SourceStateTest
{
  protected:
    // One constant row holds the sine in 0, the cosine in 1, the phase in 2 and the time in 3.
    const float* GameTime() const { return source.input.consts[CONST_SRC_CODE_GAMETIME]; }
};

// The constant's version number shows how often it was written: the second call with the same
// material time returns false and must not raise it again. The time written is the scene time less
// the material time, 10.75 - 0.5.
TEST_F(MaterialTimeTest, OneMaterialTimeIsWrittenOnceForTwoCalls)
{
    source.sceneDef.floatTime = 10.75f;
    // Must differ from the 0.5 passed below, or the first call would count as a repeat and write
    // nothing.
    source.materialTime = 0.0f;
    const unsigned short version = source.constVersions[CONST_SRC_CODE_GAMETIME];
    EXPECT_TRUE(R_UpdateMaterialTime(&source, 0.5f));
    EXPECT_FALSE(R_UpdateMaterialTime(&source, 0.5f));
    EXPECT_EQ(source.constVersions[CONST_SRC_CODE_GAMETIME], version + 1);
    EXPECT_EQ(source.materialTime, 0.5f);
    // t = 10.25, f = 0.25: the phase 1 - f = 0.75, a three-quarter turn.
    EXPECT_EQ(GameTime()[3], 10.25f);
    EXPECT_EQ(GameTime()[2], 0.75f);
    EXPECT_NEAR(GameTime()[0], -1.0f, 1e-7);
    EXPECT_NEAR(GameTime()[1], 0.0f, 1e-7);
}

// The phase runs backwards, from 1 at a whole number of seconds down towards 0, and is never
// exactly 0. Negative times follow floor, not truncation: -0.3 has the fraction 0.7 and so the
// phase 0.3.
TEST_F(MaterialTimeTest, TheSineAndCosineAreWithin1e7OfTheTrueValues)
{
    std::vector<float> times = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.3f, -2.7f, 1500.125f, 123456.78f};
    // A fine sweep from -3 to about 3.2, over several whole turns and both signs, on top of the
    // picked times that include large ones.
    for (int i = 0; i <= 20000; ++i)
        times.push_back(-3.0f + float(i) * 0.00031f);
    for (float t : times)
    {
        R_SetGameTime(&source, t);
        // The true sine and cosine are taken from the stored phase, not from t, so the 1e-7 bound
        // measures the sine and cosine alone and not the rounding of the phase.
        const double phase = GameTime()[2];
        EXPECT_EQ(GameTime()[3], t);
        EXPECT_EQ(GameTime()[2], 1.0f - (t - floorf(t))) << t;
        const double angle = 6.283185307179586 * phase;
        // An assertion, so that a bad approximation stops at the first time instead of reporting
        // thousands.
        ASSERT_NEAR(GameTime()[0], sin(angle), 1e-7) << t;
        ASSERT_NEAR(GameTime()[1], cos(angle), 1e-7) << t;
    }
}

// ---- the draw method -------------------------------------------------------------------------------------

class DrawMethodTest : public SourceStateTest
{
  protected:
    // The draw method is a global that these tests overwrite, so it is kept here whole and put
    // back afterwards.
    GfxDrawMethod saved = {};
    void SetUp() override
    {
        SourceStateTest::SetUp();
        saved = gfxDrawMethod;
    }
    void TearDown() override
    {
        gfxDrawMethod = saved;
        SourceStateTest::TearDown();
    }
    static void ExpectEveryLitTechType(int want)
    {
        // Walks the four-dimensional table as one flat run. The entries are single bytes, so
        // sizeof is also their count.
        const unsigned char* entry = &gfxDrawMethod.litTechType[0][0][0][0];
        for (size_t i = 0; i < sizeof(gfxDrawMethod.litTechType); ++i)
            ASSERT_EQ(entry[i], want) << i;
    }
};

// Fullbright wins over the debug shader, as the case with both set shows. Every entry of the lit
// table takes the one technique, whatever the light, fade or charring.
TEST_F(DrawMethodTest, FullbrightAndTheDebugShaderUseOneTechniqueEverywhere)
{
    const struct
    {
        bool fullbright;
        int debugShader;
        GfxDrawSceneMethod scene;
        int techType;
    } cases[] = {
        {true, 0, GFX_DRAW_SCENE_FULLBRIGHT, TECHNIQUE_UNLIT},
        {true, 2, GFX_DRAW_SCENE_FULLBRIGHT, TECHNIQUE_UNLIT},
        {false, 1, GFX_DRAW_SCENE_DEBUGSHADER, TECHNIQUE_DEBUG_BUMPMAP},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fullbright << " " << c.debugShader);
        // Undoes the uniform fill of the case before, so a case cannot pass on a table that
        // R_InitDrawMethod never touched.
        R_SetDefaultLitTechTypes();
        Dvar_SetBool(r_fullbright, c.fullbright);
        Dvar_SetInt(r_debugShader, c.debugShader);
        R_InitDrawMethod();
        EXPECT_EQ(gfxDrawMethod.drawScene, c.scene);
        EXPECT_EQ(gfxDrawMethod.baseTechType, c.techType);
        EXPECT_EQ(gfxDrawMethod.emissiveTechType, c.techType);
        ExpectEveryLitTechType(c.techType);
    }
}

TEST_F(DrawMethodTest, TheStandardMethodTakesTheDefaultTable)
{
    // Spoils the table first, so the defaults checked below must have been written by
    // R_InitDrawMethod.
    R_ForceLitTechType(TECHNIQUE_UNLIT);
    R_InitDrawMethod();
    EXPECT_EQ(gfxDrawMethod.drawScene, GFX_DRAW_SCENE_STANDARD);
    EXPECT_EQ(gfxDrawMethod.baseTechType, TECHNIQUE_LIT);
    EXPECT_EQ(gfxDrawMethod.emissiveTechType, TECHNIQUE_EMISSIVE);

    // The table is indexed by surface type, light, fade and charred, in that order. In the light
    // index 1 is the sun, and 4, 5 and 6 are the shadowed sun, spot and omni forms; 0 gives the
    // plain lit technique.
    const struct
    {
        surfaceType_t surfType;
        int light, fade, charred;
        int want;
    } cases[] = {
        {SF_TRIANGLES, 0, 0, 0, TECHNIQUE_LIT},
        {SF_BMODEL, 5, 1, 0, TECHNIQUE_LIT_SPOT_SHADOW_FADE},
        {SF_TRIANGLES, 3, 0, 1, TECHNIQUE_NONE}, // the world is never charred
        {SF_STATICMODEL_RIGID, 1, 0, 1, TECHNIQUE_LIT_SUN_CHARRED},
        {SF_XMODEL_SKINNED, 6, 0, 0, TECHNIQUE_LIT_OMNI_SHADOW},
        {SF_XMODEL_RIGID, 2, 1, 0, TECHNIQUE_NONE}, // models never fade
        {SF_XMODEL_WATER, 4, 0, 0, TECHNIQUE_LIT_SUN_SHADOW},
        {SF_MARK_MESH, 3, 0, 1, TECHNIQUE_NONE},
        {SF_CODE_MESH, 0, 0, 0, TECHNIQUE_NONE},
        {SF_SIMPLE_FLAG, 1, 0, 0, TECHNIQUE_NONE},
        {SF_ROPE_MESH, 2, 0, 0, TECHNIQUE_NONE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.surfType << " " << c.light << " " << c.fade << c.charred);
        EXPECT_EQ(gfxDrawMethod.litTechType[c.surfType][c.light][c.fade][c.charred], c.want);
    }
    // No surface type has a technique for fading and charring together, so a lookup with both
    // flags set finds none, under any light.
    for (int surfType = 0; surfType < GFX_LIT_TECH_SURFACE_TYPE_COUNT; ++surfType)
        for (int light = 0; light < GFX_LIT_TECH_LIGHT_TYPE_COUNT; ++light)
            EXPECT_EQ(gfxDrawMethod.litTechType[surfType][light][1][1], TECHNIQUE_NONE)
                << "faded and charred";
}

// R_UpdateDrawMethod resolves a technique per light of the view, with the light as the last index
// rather than the second. A surface that fades and is charred drops the flag it has no form for,
// instead of ending with the empty entry that the lit table holds for both.
TEST_F(DrawMethodTest, AShadowMappedSpotLightGivesEachSurfaceTypeItsOwnForm)
{
    R_InitDrawMethod();
    BackEndDataWriter frame;
    GfxBackEndData* data = frame.Data();
    GfxViewInfo* shadowed = frame.AddView();
    // A filler byte that marks entries the update did not write; index 6 below relies on it.
    memset(data->primaryLightTechType, 0xEE, sizeof(data->primaryLightTechType));
    // Lights 0 to 5 are in use. Only 4 and 5 get a type, and only 5 has its bit set in the shadow
    // map mask, so 4 is the same light without a shadow.
    shadowed->shadowableLightCount = 6;
    shadowed->shadowableLights[4].type = GFX_LIGHT_TYPE_SPOT;
    shadowed->shadowableLights[5].type = GFX_LIGHT_TYPE_SPOT;
    data->shadowableLightHasShadowMap[0] = 1u << 5;

    R_UpdateDrawMethod(data, shadowed);

    const auto& table = data->primaryLightTechType;
    EXPECT_EQ(table[SF_XMODEL_SKINNED][1][1][5], TECHNIQUE_LIT_SPOT_SHADOW_CHARRED) << "fade ignored";
    EXPECT_EQ(table[SF_TRIANGLES][1][1][5], TECHNIQUE_LIT_SPOT_SHADOW_FADE) << "charring ignored";
    EXPECT_EQ(table[SF_TRIANGLES][0][0][4], TECHNIQUE_LIT_SPOT) << "no shadow map";
    EXPECT_EQ(table[SF_CODE_MESH][0][0][5], TECHNIQUE_NONE);
    EXPECT_EQ(table[SF_TRIANGLES][0][0][0], TECHNIQUE_LIT) << "a light of type none";
    EXPECT_EQ(table[SF_TRIANGLES][0][0][6], 0xEE) << "past the view's lights";
}

// ---- the passes -------------------------------------------------------------------------------------------

// What a run's material set-up saw of the pass's source state and the scissor.
struct PassSeen
{
    float const94[4];
    float const95[4];
    float const99[4];
    // Compared by address with the fixture's images; null means the pass bound no cookie.
    const GfxImage* image18;
    // One radius per point light is enough to tell them apart, as the fixture gives them 10, 11,
    // 12 and 13.
    float dlightRadius[4];
    uint32_t scissorTL;
    uint32_t scissorBR;
};
// A global, because the recording hook receives nothing but the command buffer context. It is
// cleared before and after each test.
std::vector<PassSeen> s_passes;

// Runs as the technique's matSetup hook, in the middle of a pass. The values are copied at once
// because the pass changes state afterwards: the scissor, for one, is back at the device viewport
// by the time the draw call returns.
bool RecordPass(const GfxCmdBufContext& context)
{
    PassSeen seen = {};
    const GfxCmdBufInput& in = context.source->input;
    memcpy(seen.const94, in.consts[94], sizeof(seen.const94));
    memcpy(seen.const95, in.consts[95], sizeof(seen.const95));
    memcpy(seen.const99, in.consts[99], sizeof(seen.const99));
    seen.image18 = in.codeImages[TEXTURE_SRC_CODE_LIT_SHADOWCOOKIE];
    for (int i = 0; i < 4; ++i)
        seen.dlightRadius[i] = context.source->dlights[i].radius;
    seen.scissorTL = GPCache.bpregcache[BP_SCISSOR_TL];
    seen.scissorBR = GPCache.bpregcache[BP_SCISSOR_BR];
    s_passes.push_back(seen);
    return true;
}

void ExpectConstEq(const float* c, float x, float y, float z, float w)
{
    EXPECT_EQ(c[0], x);
    EXPECT_EQ(c[1], y);
    EXPECT_EQ(c[2], z);
    EXPECT_EQ(c[3], w);
}

// The scissor registers of a box, as the graphics library encodes them.
uint32_t ScissorTL(int left, int top)
{
    // The x value sits above bit 12 and y below it, both offset by 342. For (40, 30) that is 382
    // and 372, or 0x17E174.
    return uint32_t(left + 342) << 12 | uint32_t(top + 342);
}
uint32_t ScissorBR(int left, int top, int width, int height)
{
    // The corner is inclusive, hence the -1: a box at (40, 30) of 560 by 400 ends at 941 and 771
    // after the offset, or 0x3AD303. A width of 0 puts the right edge one below the left, which is
    // an empty box.
    return uint32_t(left + 342 + width - 1) << 12 | uint32_t(top + 342 + height - 1);
}

// Sets up a view whose lit and decal lists both hold one surface of the fixture's material, and
// swaps in its own material, render targets, world and cloud area. Those are globals, so each is
// saved before it is changed.
class ScenePassTest : public PassTest
{
  protected:
    BackEndDataWriter frame;
    GfxViewInfo* viewInfo = nullptr;
    GfxDrawSurf surf = Key(SF_MARK_MESH, 0);
    GfxCmdBuf cmdBuf = {&device};
    Material* saved = nullptr;
    GfxRenderTarget savedTargets[R_RENDERTARGET_COUNT] = {};
    GfxWorld world = {};
    GfxWorld* savedWorld = nullptr;
    float savedCloudArea[4] = {};

    void SetUp() override
    {
        PassTest::SetUp();
        s_passes.clear();
        // The hook must be in place before a pass is drawn, or s_passes stays empty and the size
        // checks fail.
        technique.matSetup = RecordPass;
        saved = rgm.sortedMaterials[SORTED];
        rgm.sortedMaterials[SORTED] = &material;
        memcpy(savedTargets, gfxRenderTargets, sizeof(savedTargets));
        gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {}, 640, 480};
        gfxRenderTargets[R_RENDERTARGET_SHADOWCOOKIE].image = &images[3];
        savedWorld = rgp.world;
        world.sunParse.treeScatterIntensity = 0.25f;
        world.sunParse.treeScatterAmount = 0.75f;
        rgp.world = &world;
        memcpy(savedCloudArea, R_GetCloudArea(), sizeof(savedCloudArea));
        // The decal pass takes the first two relative to the view origin and passes the third
        // through: 1000 - 100 = 900, 2000 + 200 = 2200, and 300 stays.
        float area[4] = {1000.0f, 2000.0f, 300.0f, 0.0f};
        R_SetCloudArea(area);

        viewInfo = frame.AddView();
        viewInfo->input = input;
        viewInfo->input.data = frame.Data();
        viewInfo->viewParms = view;
        viewInfo->sceneDef = scene;
        viewInfo->sceneViewport = {0, 0, 640, 480};
        viewInfo->scissorViewport = {0, 0, 640, 480};
        for (int i = 0; i < 4; ++i)
            viewInfo->pointLightPartitions[i].light.radius = float(10 + i);
        // Both lists use the unlit type, for which the material has a technique, so what differs
        // between the two passes comes from the pass and not from the list.
        for (GfxDrawSurfListInfo* list : {&viewInfo->litInfo, &viewInfo->decalInfo})
        {
            list->drawSurfs = &surf;
            list->drawSurfCount = 1;
            list->baseTechType = TECH;
            list->viewInfo = viewInfo;
            list->cameraView = 1;
        }
        device.view = {40, 30, 560, 400};
    }
    void TearDown() override
    {
        // Everything global goes back before the fixture dies, since the world, the material and
        // the cookie image are its own members.
        R_SetCloudArea(savedCloudArea);
        rgp.world = savedWorld;
        memcpy(gfxRenderTargets, savedTargets, sizeof(savedTargets));
        rgm.sortedMaterials[SORTED] = saved;
        s_passes.clear();
        PassTest::TearDown();
    }
};

TEST_F(ScenePassTest, TheLitPassDrawsItsListWithTheCookieAndPointLightsAndZeroConstant94)
{
    R_DrawLit(viewInfo, &cmdBuf, nullptr, 0);
    ASSERT_EQ(s_passes.size(), 1u);
    const PassSeen& got = s_passes[0];
    ExpectConstEq(got.const94, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(got.image18, &images[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got.dlightRadius[i], float(10 + i));
}

// The view has point lights and the cookie target has an image here too, so the zero radius and
// null image show that the decal pass leaves them out, not that there was nothing to bind.
TEST_F(ScenePassTest, TheDecalPassWritesTheCloudAreaAndTreeScatterButNoPointLights)
{
    R_DrawDecal(viewInfo, &cmdBuf, nullptr);
    ASSERT_EQ(s_passes.size(), 1u);
    const PassSeen& got = s_passes[0];
    // The view origin is (100, -200, 50).
    ExpectConstEq(got.const95, 900.0f, 2200.0f, 300.0f, 0.0f);
    ExpectConstEq(got.const99, 0.25f, 0.75f, 0.0f, 0.0f);
    EXPECT_EQ(got.dlightRadius[0], 0.0f);
    EXPECT_EQ(got.image18, nullptr);
}

// Clipping moves the edges and not the size: a box at (10, 0) of 100 by 100 ends at (110, 100), so
// from (40, 30) it keeps 70 by 70. A left edge of -10 reads as 65526, is clamped to 600 and leaves
// no width.
TEST_F(ScenePassTest, TheScissorIsClampedToTheDeviceViewportAndResetToItAfterwards)
{
    // The device viewport the pass finds: (40, 30) to (600, 430).
    const struct
    {
        const char* what;
        GfxViewport scissor;
        int left, top, width, height;
    } cases[] = {
        {"inside", {100, 50, 200, 100}, 100, 50, 200, 100},
        {"over the right and bottom edges", {500, 400, 300, 300}, 500, 400, 100, 30},
        {"over the top left corner", {10, 0, 100, 100}, 40, 30, 70, 70},
        {"right of the device", {700, 50, 50, 50}, 600, 50, 0, 50},
        {"a negative edge, taken as its low 16 bits", {-10, 50, 100, 50}, 600, 50, 0, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_passes.clear();
        // Set again for each case, so that the bounds do not depend on what the previous draw left
        // in the device.
        device.view = {40, 30, 560, 400};
        viewInfo->scissorViewport = c.scissor;
        R_DrawLit(viewInfo, &cmdBuf, nullptr, 0);
        ASSERT_EQ(s_passes.size(), 1u);
        EXPECT_EQ(s_passes[0].scissorTL, ScissorTL(c.left, c.top));
        EXPECT_EQ(s_passes[0].scissorBR, ScissorBR(c.left, c.top, c.width, c.height));
        // Read after the draw has returned, unlike the recorded values: the scissor must be back
        // at the whole device viewport, or later drawing would be clipped to this view's box.
        EXPECT_EQ(GPCache.bpregcache[BP_SCISSOR_TL], ScissorTL(40, 30));
        EXPECT_EQ(GPCache.bpregcache[BP_SCISSOR_BR], ScissorBR(40, 30, 560, 400));
    }
}
} // namespace
