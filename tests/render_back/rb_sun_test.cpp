// The sun's effects, the view's fog and the corona records: fades towards their targets by the frame
// time, the flare's size, brightness and billboard in the tessellation surface, the first frame after a
// map load and a clock gone backwards taking 10 ms, blind left alone when the sun has none, the fog's
// end depth and colour on the pipe and its off cases, and the occlusion and corona records reset.
#include "tests/render_back/rb_pass_fixture.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_sun.h"
#include "render/r_world.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_sun.h"
#include "render_back/rb_tess.h"
#include "render_back/render_back.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using namespace rbtest;

// One call of R_UpdateOverTime and its result. The fade times are for a full swing between 0 and
// 1, whatever distance is left to go.
struct OverTimeCase
{
    float current, target;
    int inTime, outTime, frameTime;
    float want;
};

TEST(SunFadeTest, AFadeMovesByTheFrameTimeAndStopsAtItsTarget)
{
    // A rise adds frameTime / inTime, so 0 + 100 / 500 = 0.2, and a fall takes off frameTime /
    // outTime, so 1 - 100 / 200 = 0.5. The third case would reach 1.1 and the fourth -0.4 if the
    // step were not stopped at the target.
    const OverTimeCase cases[] = {
        {0.0f, 1.0f, 500, 200, 100, 0.2f}, // rising over the fade-in time
        {1.0f, 0.0f, 500, 200, 100, 0.5f}, // falling over the fade-out time
        {0.9f, 1.0f, 500, 200, 100, 1.0f}, // not past the target
        {0.1f, 0.0f, 500, 200, 100, 0.0f}, // nor below it
        {0.3f, 0.8f, 0, 200, 100, 0.8f},   // no fade-in time: the target at once
        {0.3f, 0.8f, -5, 200, 100, 0.8f},  // nor a negative one
        {0.9f, 0.2f, 500, 0, 100, 0.2f},   // no fade-out time
        {0.4f, 0.4f, 0, 0, 100, 0.4f},     // already there
    };
    for (const OverTimeCase& c : cases)
        EXPECT_FLOAT_EQ(R_UpdateOverTime(c.current, c.target, c.inTime, c.outTime, c.frameTime), c.want)
            << c.current << " -> " << c.target;
}

// A world whose sun lies straight ahead of the view, with a flare of the fixture's material.
class SunTest : public PassTest
{
  protected:
    // Must stay declared before sun, whose initialiser reads through it: members are initialised
    // in the order they are declared.
    std::unique_ptr<GfxWorld> world = std::make_unique<GfxWorld>();
    // Put back in TearDown, because rgp outlives the fixture and would otherwise keep pointing at
    // a world that is freed with it.
    GfxWorld* savedWorld = nullptr;
    sunflare_t* sun = &world->sun;
    // The record behind index 0, which the tests pass to RB_DrawSunPostEffects. It is a global, so
    // SetUp and TearDown both zero it to keep fades from leaking between tests.
    SunFlareDynamic* flare = &sunFlareArray[0];

    void SetUp() override
    {
        PassTest::SetUp();
        savedWorld = rgp.world;
        rgp.world = world.get();
        sun->hasValidData = true;
        sun->flareMaterial = &material;
        // The flare's share rises in a straight line from nothing at 0.9 to all at 0.99; dots past
        // the maximum count as the whole.
        sun->flareMinDot = 0.9f;
        sun->flareMaxDot = 0.99f;
        sun->flareMaxAlpha = 0.8f;
        // The size is the minimum plus the share of the maximum, not a blend between the two: half
        // gives 20 + 0.5 x 100 = 70, and all of it gives 120.
        sun->flareMinSize = 20.0f;
        sun->flareMaxSize = 100.0f;
        sun->sunFxPosition[0] = 0.0f;
        sun->sunFxPosition[1] = 1.0f;
        sun->sunFxPosition[2] = 0.0f;
        *flare = SunFlareDynamic{};
        // Has to come after the record is zeroed, which leaves the visibility at 0.
        flare->lastVisibility = 1.0f;
        // The surface is shared by the whole back end. From empty counts the first quad lands in
        // vertices 0 to 3, where the tests look for it.
        tess.indexCount = 0;
        tess.vertexCount = 0;
        // Cleared so that finding the flare's material here after a draw shows that the draw
        // selected it.
        gfxCmdBufState.material = nullptr;
        gfxCmdBufSourceState.viewParms3D = &view;
        // A zeroed record has a last time of 0, which is taken as a first frame: the fades move by
        // 10 ms, not by 5000.
        gfxCmdBufSourceState.sceneDef.time = 5000;
    }
    void TearDown() override
    {
        // Done while the test's world is still alive; the unique_ptr frees it only when the
        // fixture itself is destroyed.
        rgp.world = savedWorld;
        *flare = SunFlareDynamic{};
        tess.indexCount = 0;
        tess.vertexCount = 0;
        PassTest::TearDown();
    }

    // The sun's direction in the view's clip space.
    void SunInClipSpace(float* p) const
    {
        // A w of 0 makes this a direction: the matrix's translation drops out, so the sun stays
        // put however far the view moves.
        const float dir[4] = {sun->sunFxPosition[0], sun->sunFxPosition[1], sun->sunFxPosition[2], 0.0f};
        MatrixTransformVector44(dir, view.viewProjectionMatrix.m, p);
    }
};

TEST_F(SunTest, AFlareHalfwayBetweenItsDotsHasHalfItsAlphaAndItsMinimumPlusHalfItsMaximumSize)
{
    // (0.945 - 0.9) / (0.99 - 0.9) = 0.5 of the way. The world is zeroed, so the fade-in time is 0
    // and the intensity reaches its target in this one frame.
    flare->lastDot = 0.945f;
    RB_DrawSunPostEffects(0, 1.0f);

    ASSERT_EQ(tess.vertexCount, 4);
    ASSERT_EQ(tess.indexCount, 6);
    EXPECT_EQ(gfxCmdBufState.material, &material);
    EXPECT_EQ(gfxCmdBufState.techType, TECHNIQUE_UNLIT);
    // Two triangles that share the diagonal from vertex 0 to vertex 2.
    const uint16_t indices[6] = {3, 0, 2, 2, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tess.indices[i], indices[i]) << i;

    // Alpha 0.4 at full intensity: floor(255 x 0.4 + 0.5).
    float p[4];
    SunInClipSpace(p);
    // The corner offsets below are scaled by w; at 0 they would all collapse onto the centre, and
    // below 0 they would be mirrored.
    ASSERT_GT(p[3], 0.0f);
    // Size 70 of a 640 x 480 screen, times w.
    const float ox = 70.0f / 640.0f * p[3];
    // The factor w cancels the divide by w, so the size on screen does not depend on depth. After
    // the divide the offset is 70 / 640 to either side; the screen is 2 wide there, so the quad
    // spans 70 of its 640 pixels.
    const float oy = 70.0f / 480.0f * p[3];
    const float corners[4][2] = {{ox, oy}, {ox, -oy}, {-ox, -oy}, {-ox, oy}};
    const float texCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const GfxVertex& v = tess.verts[i];
        EXPECT_NEAR(v.xyzw[0], p[0] + corners[i][0], 1e-5f);
        EXPECT_NEAR(v.xyzw[1], p[1] + corners[i][1], 1e-5f);
        // Scaled by w as well, so that after the divide the depth is lower by the same 0.0005
        // wherever the sun stands.
        EXPECT_FLOAT_EQ(v.xyzw[2], p[2] - 0.0005f * p[3]);
        EXPECT_FLOAT_EQ(v.xyzw[3], p[3]);
        EXPECT_EQ(v.color.array[0], 102);
        EXPECT_EQ(v.color.array[1], 102);
        EXPECT_EQ(v.color.array[2], 102);
        // The fade goes into the three colour channels; alpha stays full.
        EXPECT_EQ(v.color.array[3], 255);
        EXPECT_EQ(v.normal, 0x1FF00000u);
        EXPECT_EQ(v.texCoord[0], texCoords[i][0]);
        EXPECT_EQ(v.texCoord[1], texCoords[i][1]);
    }
}

// A dot, a material and a fade time, with the quad they should give. Brightness and size are
// compared only where a quad is expected.
struct FlareCase
{
    const char* name;
    float lastDot;
    bool material;
    int fadeInTime;
    int quads;          // drawn into the tessellation surface
    uint8_t brightness; // of the quad's colour
    float size;         // in pixels of a 640 x 480 screen
};

TEST_F(SunTest, TheFlareFollowsTheDotItsMaterialAndItsFade)
{
    // At the full share the brightness is floor(255 x 0.8 + 0.5) = 204 and the size 20 + 100 =
    // 120. A tenth of the intensity gives floor(20.4 + 0.5) = 20, while the size stays 120: the
    // fade dims the flare but does not shrink it.
    const FlareCase cases[] = {
        {"at the minimum dot", 0.9f, true, 0, 0, 0, 0.0f},
        {"below it", 0.5f, true, 0, 0, 0, 0.0f},
        {"without a material", 0.95f, false, 0, 0, 0, 0.0f},
        {"at the maximum dot: all of both", 0.99f, true, 0, 1, 204, 120.0f},
        // The first frame's 10 ms of a 100 ms fade: a tenth of full intensity.
        {"fading in", 1.0f, true, 100, 1, 20, 120.0f},
    };
    // Worked out once, since neither the sun nor the view moves between the cases.
    float p[4];
    SunInClipSpace(p);
    // The scene time stays at 5000 for every case. Without a zeroed record the second case onwards
    // would see no time pass, and the fading one would never leave 0.
    for (const FlareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        *flare = SunFlareDynamic{};
        flare->lastVisibility = 1.0f;
        flare->lastDot = c.lastDot;
        sun->flareMaterial = c.material ? &material : nullptr;
        sun->flareFadeInTime = c.fadeInTime;
        tess.indexCount = 0;
        tess.vertexCount = 0;
        RB_DrawSunPostEffects(0, 1.0f);
        ASSERT_EQ(tess.vertexCount, 4 * c.quads);
        // With no quad drawn, vertex 0 still holds whatever an earlier case left there.
        if (!c.quads)
            continue;
        EXPECT_EQ(tess.verts[0].color.array[0], c.brightness);
        // Vertex 0 is the corner at plus x, so its distance from the centre is the offset itself.
        EXPECT_NEAR(tess.verts[0].xyzw[0] - p[0], c.size / 640.0f * p[3], 1e-5f);
    }
}

TEST_F(SunTest, TheVisibilityAdjustScalesTheFlare)
{
    // Past the maximum dot the share is capped at 1, so the alpha is 0.8 before the adjustment.
    flare->lastDot = 1.0f;
    RB_DrawSunPostEffects(0, 0.5f);
    // The argument is kept in the record as well as used for this draw.
    EXPECT_EQ(flare->sunVisibilityAdjust, 0.5f);
    ASSERT_EQ(tess.vertexCount, 4);
    // floor(255 x 0.8 x 0.5 + 0.5)
    EXPECT_EQ(tess.verts[0].color.array[0], 102);
}

TEST_F(SunTest, TheFirstFrameAfterAMapLoadAndAClockGoneBackTakeTenMilliseconds)
{
    // The three fades take different times, so each one's steps show which time it was given.
    sun->flareFadeInTime = 100;
    sun->blindMinDot = 0.5f;
    sun->blindMaxDot = 0.9f;
    sun->blindMaxDarken = 0.5f;
    sun->blindFadeInTime = 1000;
    sun->glareMinDot = 0.5f;
    sun->glareMaxDot = 0.9f;
    sun->glareMaxLighten = 0.25f;
    sun->glareFadeInTime = 500;
    flare->flareIntensity = 0.5f;
    // Neither this time nor the intensity above may survive the flush. Measured from 1234 the
    // first frame would last 3766 ms and finish every fade, and a kept 0.5 would end at 0.6 rather
    // than 0.1.
    flare->lastTime = 1234;
    R_FlushSun();
    // Set after the flush, so that nothing it clears can take the dot and the visibility away
    // again.
    flare->lastDot = 1.0f;
    flare->lastVisibility = 1.0f;

    struct Step
    {
        int sceneTime;
        float intensity, blind, glare; // after the step
    };
    // 10 ms is 10 / 100, 10 / 1000 and 10 / 500 of the three fades. The 50 ms step adds 0.5, 0.05
    // and 0.1. Blind and glare are held here as shares from 0 to 1, before their maximum darkening
    // or lightening is applied.
    const Step steps[] = {
        {5000, 0.1f, 0.01f, 0.02f}, // after the load: 10 ms
        {5050, 0.6f, 0.06f, 0.12f}, // 50 ms on
        {4000, 0.7f, 0.07f, 0.14f}, // the clock went back: 10 ms again
        {4000, 0.7f, 0.07f, 0.14f}, // no time passed
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.sceneTime);
        // Only the clock changes from step to step; the record carries its shares over, so the
        // order of the rows matters.
        gfxCmdBufSourceState.sceneDef.time = s.sceneTime;
        tess.indexCount = 0;
        tess.vertexCount = 0;
        RB_DrawSunPostEffects(0, 1.0f);
        // The time is stored even when it went back. That is why the second frame at 4000 counts
        // as 0 ms and not as another 10.
        EXPECT_EQ(flare->lastTime, s.sceneTime);
        EXPECT_NEAR(flare->flareIntensity, s.intensity, 1e-6f);
        EXPECT_NEAR(flare->currentBlind, s.blind, 1e-6f);
        EXPECT_NEAR(flare->currentGlare, s.glare, 1e-6f);
    }
}

TEST_F(SunTest, ASunWithoutValidDataOnlyKeepsTheTime)
{
    sun->hasValidData = false;
    sun->blindMaxDarken = 1.0f;
    // Past the flare's maximum dot and with a material set, so only the missing valid data keeps a
    // quad from being drawn.
    flare->lastDot = 1.0f;
    RB_DrawSunPostEffects(0, 1.0f);
    // With the time kept up, a later frame measures from this one and not across the whole gap.
    EXPECT_EQ(flare->lastTime, 5000);
    EXPECT_EQ(flare->flareIntensity, 0.0f);
    EXPECT_EQ(flare->currentBlind, 0.0f);
    EXPECT_EQ(tess.vertexCount, 0);

    // Nor does a frame without a world.
    rgp.world = nullptr;
    gfxCmdBufSourceState.sceneDef.time = 5100;
    RB_DrawSunPostEffects(0, 1.0f);
    EXPECT_EQ(flare->lastTime, 5100);
    EXPECT_EQ(tess.vertexCount, 0);
}

TEST_F(SunTest, ABlindMaximumOfNoneLeavesBlindAloneAndStillFadesGlare)
{
    sun->blindMinDot = 0.5f;
    sun->blindMaxDot = 0.9f;
    sun->blindMaxDarken = 0.0f;
    // With no fade time blind would jump straight to its target, which is 0 at the minimum dot.
    // The 0.3 set below surviving shows that the fade was not run at all.
    sun->blindFadeInTime = 0;
    sun->glareMinDot = 0.0f;
    sun->glareMaxDot = 1.0f;
    sun->glareMaxLighten = 0.5f;
    sun->glareFadeInTime = 0;
    flare->currentBlind = 0.3f;
    flare->sunVisibilityAdjust = 1.0f;
    // The sun at 60 degrees off the view's forward axis: cosine 0.5, half-way between the glare's dots.
    sun->sunFxPosition[0] = -0.8660254f;
    sun->sunFxPosition[1] = 0.5f;
    // Values that neither result can have, so both outputs are shown to be written, blind's 0
    // included.
    float blind = -1.0f, glare = -1.0f;
    RB_CalcSunBlind(flare, 16, &blind, &glare);
    EXPECT_EQ(blind, 0.0f);
    EXPECT_EQ(flare->currentBlind, 0.3f);
    // The record keeps the share, (0.5 - 0) / (1 - 0); the output multiplies it by the maximum
    // lighten, 0.5 x 0.5 = 0.25.
    EXPECT_NEAR(flare->currentGlare, 0.5f, 1e-6f);
    EXPECT_NEAR(glare, 0.25f, 1e-6f);
}

TEST_F(SunTest, QuadsFollowOneAnotherAndAFullSurfaceIsDrawnBeforeOneMore)
{
    GfxColor color;
    color.packed = 0x11223344;
    GfxVertex* first = RB_SetTessQuad(color);
    GfxVertex* second = RB_SetTessQuad(color);
    EXPECT_EQ(first, &tess.verts[0]);
    EXPECT_EQ(second, &tess.verts[4]);
    ASSERT_EQ(tess.indexCount, 12);
    // The first quad's indices plus 4, the number of vertices already in the surface.
    const uint16_t indices[6] = {7, 4, 6, 6, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tess.indices[6 + i], indices[i]) << i;
    EXPECT_EQ(tess.verts[5].color.packed, 0x11223344u);

    // No room for four more vertices: what is collected is drawn (with no technique: nothing) and the quad
    // starts a new surface.
    gfxCmdBufState.technique = nullptr;
    gfxCmdBufSourceState.viewportIsDirty = false;
    // Room for two vertices where a quad needs four.
    tess.vertexCount = TESS_VERTEX_LIMIT - 2;
    tess.indexCount = 6;
    // A marker just past the six indices of a quad, to catch a write beyond them.
    tess.indices[6] = 0xBEEF;
    EXPECT_EQ(RB_SetTessQuad(color), &tess.verts[0]);
    EXPECT_EQ(tess.vertexCount, 4);
    EXPECT_EQ(tess.indexCount, 6);
    EXPECT_EQ(tess.indices[0], 3);
    EXPECT_EQ(tess.indices[6], 0xBEEF) << "the indices past the quad's are left alone";

    tess.vertexCount = 4;
    // Four free indices where a quad needs six. There is plenty of vertex room, so the index limit
    // alone has to start the new surface; a quad merely appended would come back as vertex 4.
    tess.indexCount = TESS_INDEX_LIMIT - 4;
    EXPECT_EQ(RB_SetTessQuad(color), &tess.verts[0]);
    EXPECT_EQ(tess.indexCount, 6);
}

TEST_F(SunTest, TheSunsQueriesAreResetAndNothingElse)
{
    // Everything is set to something other than its reset value, so a field that is skipped shows
    // up.
    flare->sunQueryIssued[0] = flare->sunQueryIssued[1] = true;
    flare->sunQuery[0] = {3, 4};
    flare->sunQuery[1] = {5, 6};
    flare->hitNum = 9;
    flare->lastTime = 77;
    RB_AllocSunSpriteQueries();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(flare->sunQueryIssued[i]);
        EXPECT_EQ(flare->sunQuery[i].report, 0);
        EXPECT_EQ(flare->sunQuery[i].waitLabel, 0);
    }
    // Clearing the queries must not disturb the last result or the clock that the fades are
    // measured by.
    EXPECT_EQ(flare->hitNum, 9);
    EXPECT_EQ(flare->lastTime, 77);
}

TEST(CoronaTest, ResetLeavesEveryCoronaUnusedAndTheQueriesAsTheyWere)
{
    for (CoronaState& state : coronaState)
    {
        // Fewer than the lists hold, while every entry below is marked as used: the reset has to
        // clear the whole list and not just the counted part.
        state.numActive = 5;
        state.numPending = 7;
        for (Corona* list : {state.active, state.pending})
            for (int i = 0; i < CORONA_ACTIVE_LIMIT; ++i)
            {
                Corona& c = list[i];
                c.inUse = true;
                // Only a non-null address to be cleared. There is no light corona behind it, so
                // nothing may read through it.
                c.info = reinterpret_cast<const GfxLightCorona*>(&c);
                c.timeSinceSpawned = 100;
                c.currentVisibility = 0.5f;
                c.targetVisibility = 1.0f;
                c.hitNum = 3;
                c.wasEverVisible = true;
                c.queryIssued[0] = c.queryIssued[1] = true;
                c.query[0] = {1, 2};
            }
    }
    RB_ResetCoronas();
    for (const CoronaState& state : coronaState)
    {
        EXPECT_EQ(state.numActive, 0);
        EXPECT_EQ(state.numPending, 0);
        for (const Corona* list : {state.active, state.pending})
            for (int i = 0; i < CORONA_ACTIVE_LIMIT; ++i)
            {
                SCOPED_TRACE(i);
                const Corona& c = list[i];
                EXPECT_FALSE(c.inUse);
                EXPECT_EQ(c.info, nullptr);
                EXPECT_EQ(c.timeSinceSpawned, 0);
                EXPECT_EQ(c.currentVisibility, 0.0f);
                EXPECT_EQ(c.targetVisibility, 0.0f);
                EXPECT_EQ(c.hitNum, 0);
                EXPECT_FALSE(c.wasEverVisible);
                EXPECT_FALSE(c.queryIssued[0]);
                EXPECT_FALSE(c.queryIssued[1]);
                // The query's own words stay; with the issued flags cleared above, they no longer
                // stand for a query under way.
                EXPECT_EQ(c.query[0].report, 1);
            }
    }
    // There is no fixture to tidy up after this test, and the reset leaves the made-up query words
    // in the global.
    memset(coronaState, 0, sizeof(coronaState));
}

// ---- fog --------------------------------------------------------------------------------------------------

constexpr uint32_t FOG_TYPE_MASK = 0xF00000;
// The type takes bits 21 to 23 of the fog's C register. The mask also covers bit 20, the
// projection bit, which is 0 for a perspective type.
constexpr uint32_t FOG_TYPE_EXP_BITS = GX_FOG_PERSP_EXP << 21;

// Runs R_SetFrameFog on its own back-end data. The three fog flags are globals that later draws
// read, so they are cleared on both sides of each test.
class FrameFogTest : public SourceStateTest
{
  protected:
    std::unique_ptr<GfxBackEndData> data = std::make_unique<GfxBackEndData>();
    GfxViewInfo viewInfo = {};
    GfxCmdBufInput frameInput = {};

    void SetUp() override
    {
        SourceStateTest::SetUp();
        frameInput.data = data.get();
        // Copied after the base set-up has run, so the view info gets the finished view.
        viewInfo.viewParms = view;
        GfxFog& fog = data->fogSettings;
        fog.fogStart = 100.0f;
        fog.density = 0.002f;
        // Three different values, so that a swapped channel shows in the packed register.
        fog.color.array[0] = 10;
        fog.color.array[1] = 20;
        fog.color.array[2] = 30;
        fog.color.array[3] = 255;
        g_fogSet = 0;
        g_fogBlendDisable = 0;
        g_fogObjectDisable = 0;
    }
    void TearDown() override
    {
        g_fogSet = 0;
        g_fogBlendDisable = 0;
        g_fogObjectDisable = 0;
        SourceStateTest::TearDown();
    }
    // Reads the cache's copy of the register, so no flush is needed first.
    static uint32_t FogReg(int slot) { return GPCache.bpregcache[slot]; }
};

// The state going in, then the two results. fogSet is whether the frame has fog at all and typeOn
// is whether the pipe applies it now; they differ when a blend or an object suppresses it.
struct FogCase
{
    const char* name;
    bool fog;
    float density;
    unsigned char blendDisable, objectDisable;
    bool fogSet;
    bool typeOn;
};

TEST_F(FrameFogTest, TheFramesFogReachesThePipeUnlessItIsOffOrSuppressed)
{
    const FogCase cases[] = {
        {"on", true, 0.002f, 0, 0, true, true},
        {"r_fog 0", false, 0.002f, 0, 0, false, false},
        {"density 0", true, 0.0f, 0, 0, false, false},
        {"a negative density", true, -1.0f, 0, 0, false, false},
        {"under an additive blend", true, 0.002f, 1, 0, true, false},
        {"for an object without fog", true, 0.002f, 0, 1, true, false},
    };
    for (const FogCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetBool(r_fog, c.fog);
        data->fogSettings.density = c.density;
        // The flag here and the pipe's type below both start as the opposite of what is expected,
        // so a call that does nothing fails every case.
        g_fogSet = c.fogSet ? 0 : 1;
        g_fogBlendDisable = c.blendDisable;
        g_fogObjectDisable = c.objectDisable;
        VGX::SetFogType(c.typeOn ? GX_FOG_NONE : GX_FOG_PERSP_EXP);
        R_SetFrameFog(&frameInput, &viewInfo);
        EXPECT_EQ(g_fogSet, c.fogSet ? 1 : 0);
        EXPECT_EQ(FogReg(BP_FOG_C) & FOG_TYPE_MASK, c.typeOn ? FOG_TYPE_EXP_BITS : 0u);
    }
}

TEST_F(FrameFogTest, DensitySetsTheEndAndTheColourIsStoredBlueFirst)
{
    R_SetFrameFog(&frameInput, &viewInfo);
    ASSERT_EQ(g_fogSet, 1);
    // Red 30, green 20, blue 10.
    EXPECT_EQ(FogReg(BP_FOG_COLOR), 0x1E140Au);
    // Copied out before the reference call below overwrites the same cached registers.
    const uint32_t got[4] = {FogReg(BP_FOG_A), FogReg(BP_FOG_B_MAG), FogReg(BP_FOG_B_EXP), FogReg(BP_FOG_C)};
    // From 100 to 100 + 8 / 0.002, between the view's near plane and a million.
    VGX::SetFogFunc(GX_FOG_PERSP_EXP, 100.0f, 4100.0f, view.zNear, 1000000.0f);
    const uint32_t want[4] = {FogReg(BP_FOG_A), FogReg(BP_FOG_B_MAG), FogReg(BP_FOG_B_EXP), FogReg(BP_FOG_C)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], want[i]) << i;
    // An end of 4,000 would load other words.
    VGX::SetFogFunc(GX_FOG_PERSP_EXP, 100.0f, 4000.0f, view.zNear, 1000000.0f);
    // Shows that the comparison above can tell the two ends apart: 8 / 0.002 without the start
    // added would be 4,000.
    EXPECT_NE(FogReg(BP_FOG_A), want[0]);
}
} // namespace
