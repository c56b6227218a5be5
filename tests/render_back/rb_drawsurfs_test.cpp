// Draw-surface lists: the per-list state before and after the runs, runs of one material set up once and
// handed on, declined runs skipped whole, and the identity view.
#include "tests/render_back/rb_pass_fixture.h"

#include "render/r_drawsurf.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_lit.h"

#include <vector>

namespace
{
using namespace rbtest;

// What a technique's material set-up saw when a run began.
struct SetupSeen
{
    // Values are copied while the set-up runs, because the list goes on to change the states
    // afterwards and they could not be read back for an earlier run.
    const Material* material;
    int techType;
    const MaterialPass* pass;
    bool receiveShadow;
    unsigned int dlightsEnabled;
    float materialTime;
};
// The set-up function receives nothing but the context, so it has no way to reach the fixture and
// records here. The fixture empties the list before and after each test.
std::vector<SetupSeen> s_setups;

// The first three values come from the command-buffer state and the last three from the source
// state, so one record shows how far both had been prepared.
bool RecordMatSetup(const GfxCmdBufContext& context)
{
    s_setups.push_back({context.state->material, context.state->techType, context.state->pass,
                        context.source->receiveShadow, context.source->dlightsEnabled,
                        context.source->materialTime});
    return true;
}

constexpr unsigned int DRAWN = 1;    // sorted index of the material with a technique of the pass
constexpr unsigned int DECLINED = 2; // sorted index of one without

// Each R_DrawSurfSet returns a changed copy, so the result is carried from one call to the next.
// The primary sort key is the same for all, which leaves the arguments as the only difference
// between two keys.
GfxDrawSurf Key(unsigned int sortedIndex, uint32_t surfType = SF_MARK_MESH, uint32_t objectId = 0,
                uint32_t customIndex = 0)
{
    GfxDrawSurf key = R_DrawSurfSet(0, DRAWSURF_PRIMARY_SORT_KEY, 5);
    key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, surfType);
    key = R_DrawSurfSet(key, DRAWSURF_MATERIAL_SORTED_INDEX, sortedIndex);
    key = R_DrawSurfSet(key, DRAWSURF_CUSTOM_INDEX, customIndex);
    return R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, objectId);
}

class DrawSurfsTest : public PassTest
{
  protected:
    // A technique set with no techniques in it, so a material using it has none for the pass and
    // its runs are declined.
    MaterialTechniqueSet bareSet = {};
    Material bare = {};
    // The sorted material table is global. These are the entries the fixture overwrites or might
    // disturb, put back in TearDown.
    Material* savedSorted[3] = {};
    GfxCmdBufState& state = gfxCmdBufState;
    std::vector<GfxDrawSurf> surfs;
    GfxDrawSurfListInfo info = {};

    void SetUp() override
    {
        PassTest::SetUp();
        s_setups.clear();
        technique.matSetup = RecordMatSetup;
        // Copied only after the base fixture has filled in the material, so the two differ in name
        // and technique set alone.
        bare = material;
        bare.info.name = "bare";
        bare.techniqueSet = &bareSet;
        for (int i = 0; i < 3; ++i)
            savedSorted[i] = rgm.sortedMaterials[i];
        rgm.sortedMaterials[DRAWN] = &material;
        rgm.sortedMaterials[DECLINED] = &bare;

        R_BeginView(&source, &scene, &view);
        source.renderTargetWidth = 640;
        source.renderTargetHeight = 480;
        source.viewportBehavior = GFX_USE_VIEWPORT_FOR_VIEW;
        R_SetViewportValues(&source, 10, 20, 300, 200);
        // A value that neither kind of list leaves behind, so a test can tell that the list set
        // the depth range itself.
        state.depthRangeType = GFX_DEPTH_RANGE_VIEWMODEL;
        info.baseTechType = TECH;
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
            rgm.sortedMaterials[i] = savedSorted[i];
        s_setups.clear();
        PassTest::TearDown();
    }
    GfxCmdBufContext Context() { return {&source, &state}; }
    // Tests reassign surfs, which can move its storage, so the pointer and count are taken again
    // for every draw.
    void Draw(GfxCmdBufState* prepassState = nullptr)
    {
        info.drawSurfs = surfs.data();
        info.drawSurfCount = unsigned(surfs.size());
        R_DrawSurfs(Context(), prepassState, &info);
    }
    const float* Const(int index) const { return source.input.consts[index]; }
};

void ExpectConst(const float* c, float x, float y, float z, float w)
{
    EXPECT_EQ(c[0], x);
    EXPECT_EQ(c[1], y);
    EXPECT_EQ(c[2], z);
    EXPECT_EQ(c[3], w);
}

// With no surface to draw, what is left is the work around the runs: the viewport and constants
// before them and the closing state after them.
TEST_F(DrawSurfsTest, AnEmptyListSetsViewportAndConstantsDrawsNothingAndCloses)
{
    // The placement and depth hack start out set, so finding them cleared shows that an empty list
    // still closes.
    source.objectPlacement = &rg.identityPlacement;
    source.depthHackFlags = DEPTH_HACK_VIEWMODEL;
    Draw();

    EXPECT_TRUE(s_setups.empty());
    const GfxViewport want = {10, 20, 300, 200};
    EXPECT_EQ(memcmp(&state.viewport, &want, sizeof(want)), 0);
    EXPECT_EQ(device.view.width, 300);
    EXPECT_FALSE(source.viewportIsDirty);
    EXPECT_EQ(source.viewMode, VIEW_MODE_3D);
    ExpectConst(Const(94), 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectConst(Const(97), 1.0f, 1.0f, 1.0f, 1.0f);
    ExpectConst(Const(98), 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectConst(Const(62), 1.0f, 0.0f, 1.0f, 0.0f);
    // Closed: placement cleared, depth hack off, the camera list's depth range.
    EXPECT_EQ(source.objectPlacement, nullptr);
    EXPECT_EQ(source.depthHackFlags, 0u);
    EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_SCENE);
}

TEST_F(DrawSurfsTest, Constant62KeepsItsVersionOnceSetWhile94_97And98AreRenewedEveryList)
{
    // Taken before the first list. That list raises the version by one since the stored value
    // changes; the second finds the value already there and leaves the version alone.
    const unsigned short v62 = source.constVersions[62];
    Draw();
    EXPECT_EQ(source.constVersions[62], v62 + 1) << "the unset value differs";
    unsigned short before[4] = {source.constVersions[62], source.constVersions[94], source.constVersions[97],
                                source.constVersions[98]};
    Draw();
    EXPECT_EQ(source.constVersions[62], before[0]);
    EXPECT_EQ(source.constVersions[94], before[1] + 1);
    EXPECT_EQ(source.constVersions[97], before[2] + 1);
    EXPECT_EQ(source.constVersions[98], before[3] + 1);
}

TEST_F(DrawSurfsTest, TheViewportAndDepthRangeReachThePrepassStateOnlyWhenGiven)
{
    for (bool withPrepass : {false, true})
    {
        SCOPED_TRACE(withPrepass ? "with a prepass state" : "without");
        state.viewport = {};
        state.depthRangeType = GFX_DEPTH_RANGE_VIEWMODEL;
        // Set again in each round, because the list before has used the viewport and cleared its
        // dirty flag.
        R_SetViewportValues(&source, 10, 20, 300, 200);
        // The prepass state gets a device of its own, so a viewport sent to it can be told from
        // the one sent to the main state's device.
        GfxDevice prepassDevice = {};
        GfxCmdBufState prepass = {};
        prepass.prim.device = &prepassDevice;
        R_InitCmdBufState(&prepass);
        prepass.depthRangeType = GFX_DEPTH_RANGE_VIEWMODEL;
        // Taken after initialization, so the case without a prepass state compares against what
        // R_InitCmdBufState left.
        const GfxViewport untouched = prepass.viewport;

        Draw(withPrepass ? &prepass : nullptr);

        EXPECT_EQ(state.viewport.x, 10);
        EXPECT_EQ(state.depthRangeType, GFX_DEPTH_RANGE_SCENE);
        if (withPrepass)
        {
            EXPECT_EQ(prepass.viewport.x, 10);
            EXPECT_EQ(prepass.viewport.height, 200);
            EXPECT_EQ(prepassDevice.view.width, 300);
            EXPECT_EQ(prepass.depthRangeType, GFX_DEPTH_RANGE_SCENE);
        }
        else
        {
            EXPECT_EQ(memcmp(&prepass.viewport, &untouched, sizeof(untouched)), 0);
            EXPECT_EQ(prepass.depthRangeType, GFX_DEPTH_RANGE_VIEWMODEL);
        }
    }
}

TEST_F(DrawSurfsTest, TheDepthRangeAListLeavesFollowsItsCameraView)
{
    const struct
    {
        // The value is tested for zero or not: 1 and 7 leave the same range.
        int cameraView;
        GfxDepthRangeType want;
    } cases[] = {{0, GFX_DEPTH_RANGE_FULL}, {1, GFX_DEPTH_RANGE_SCENE}, {7, GFX_DEPTH_RANGE_SCENE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cameraView);
        state.depthRangeType = GFX_DEPTH_RANGE_VIEWMODEL;
        source.cameraView = c.cameraView;
        Draw();
        EXPECT_EQ(state.depthRangeType, c.want);
    }
}

TEST_F(DrawSurfsTest, EveryRunIsSetUpOnceAfterItsFirstPassAndADeclinedRunIsSkippedWhole)
{
    // The light mask travels in the surface's key. The last surface has none, so the second set-up
    // must see 0 and not the 0x5 of the first.
    GfxDrawSurf first = R_DrawSurfSet(Key(DRAWN), DRAWSURF_DLIGHTS, 0x5);
    surfs = {first, Key(DECLINED, SF_MARK_MESH, 1),
             Key(DECLINED, SF_MARK_MESH, 2, 3), // the same material key: only objectId and customIndex differ
             Key(DECLINED, SF_MARK_MESH, 3), Key(DRAWN, SF_MARK_MESH, 4)};
    // Both values start away from what the set-up is expected to see, so 0.0 and false there show
    // that the list reset them.
    source.materialTime = 0.5f;
    source.receiveShadow = true;

    Draw();

    // Each drawn surface here is a run of its own: a mark surface's tessellator consumes one.
    ASSERT_EQ(s_setups.size(), 2u);
    EXPECT_EQ(s_setups[0].material, &material);
    EXPECT_EQ(s_setups[0].techType, TECH);
    EXPECT_EQ(s_setups[0].pass, &passes[0]) << "pass 0 is set up before the material set-up";
    EXPECT_FALSE(s_setups[0].receiveShadow);
    EXPECT_EQ(s_setups[0].dlightsEnabled, 0x5u);
    EXPECT_EQ(s_setups[0].materialTime, 0.0f);
    EXPECT_EQ(s_setups[1].dlightsEnabled, 0u);
    EXPECT_EQ(state.material, &material);
}

TEST_F(DrawSurfsTest, ARunReportsWhatItConsumed)
{
    surfs = {Key(DRAWN), Key(DECLINED, SF_MARK_MESH, 1), Key(DECLINED, SF_MARK_MESH, 2, 9),
             Key(DECLINED, SF_TRIANGLES, 3), Key(DRAWN)};
    info.drawSurfs = surfs.data();
    info.drawSurfCount = unsigned(surfs.size());
    // Starts at index 1. The surface at 2 differs in object id and custom index and still belongs
    // to the run; the one at 3 has another surface type and ends it, so 2 are consumed.
    GfxDrawSurfListArgs run = {Context(), 1, &info};
    EXPECT_EQ(R_RenderDrawSurfListMaterial(&run, {nullptr, nullptr}), 2u) << "the surface type is in the key";
    EXPECT_TRUE(s_setups.empty());
    // The last surface of the list: the run has to stop at the list's end and report 1.
    run.firstDrawSurfIndex = 4;
    EXPECT_EQ(R_RenderDrawSurfListMaterial(&run, {nullptr, nullptr}), 1u);
    EXPECT_EQ(s_setups.size(), 1u);
}

TEST_F(DrawSurfsTest, TheIdentityViewIsLoadedOnce)
{
    GfxCmdBufSourceState& global = gfxCmdBufSourceState;
    R_BeginView(&global, &scene, &view);
    const GfxViewParms savedIdentity = rg.identityViewParms;
    rg.identityViewParms = {};
    // An arbitrary mark that shows whether the parameters were copied from rg.
    rg.identityViewParms.zNear = 7.0f;
    const unsigned short viewVersion = global.matrixVersions[MATRIX_FAMILY_VIEW];

    RB_SetIdentity();
    EXPECT_EQ(global.viewMode, VIEW_MODE_IDENTITY);
    EXPECT_EQ(global.viewParms.zNear, 7.0f);
    EXPECT_EQ(global.eyeOffset[0], 0.0f);
    EXPECT_EQ(global.eyeOffset[3], 1.0f);
    EXPECT_EQ(global.matrixVersions[MATRIX_FAMILY_VIEW], viewVersion + 1);

    // Overwrites the loaded value, so a second load would bring back 7.
    global.viewParms.zNear = 9.0f;
    RB_SetIdentity();
    EXPECT_EQ(global.viewParms.zNear, 9.0f) << "already in the identity view: nothing done";
    EXPECT_EQ(global.matrixVersions[MATRIX_FAMILY_VIEW], viewVersion + 1);
    // The checks above are EXPECTs, which do not leave the test on failure, so the shared
    // parameters are put back even then.
    rg.identityViewParms = savedIdentity;
}
} // namespace
