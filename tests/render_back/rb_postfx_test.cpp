// Desaturation and sickness as the pipe decodes them: no copy and no draw with both strengths 0, the grey
// copy into the post-effect target, the tinted quad and its blend, the sickness clock and overlays
// restarting with the effect, each overlay's fade and replacement, the 72 darkening vertices in one
// begin, the state left behind, and no heap taken.
#include "tests/render_back/rb_pass_fixture.h"

#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_postfx.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;

// BP addresses: depth mode, blend mode, texture copy control and the copy's source, size and destination.
constexpr uint32_t BP_ADDR_ZMODE_REG = 0x40;
constexpr uint32_t BP_ADDR_BLEND = 0x41;
constexpr uint32_t BP_ADDR_COPY_SRC_TL = 0x49;
constexpr uint32_t BP_ADDR_COPY_SRC_WH = 0x4A;
constexpr uint32_t BP_ADDR_COPY_DST = 0x4B;
constexpr uint32_t BP_ADDR_COPY_CONTROL = 0x52;
constexpr uint32_t BP_ADDR_ALPHA_COMPARE_REG = 0xF3;
// The six projection parameters start here and the projection type follows them, which is why the
// type is read at xf[0x26].
constexpr uint32_t XF_ADDR_PROJECTION = 0x1020;
constexpr uint32_t GEN_MODE_CULL_SHIFT = 14;

// The post-effect target of the tests: small enough for the test memory.
constexpr unsigned int TARGET_WIDTH = 64;
constexpr unsigned int TARGET_HEIGHT = 32;
// At one byte a texel the target takes 64 × 32 = 2048 bytes from here. The offset is a multiple of
// 32, as the copy destination register counts in units of 32 bytes.
constexpr uint32_t TARGET_OFFSET = 0x4000;

const std::vector<std::string> kUnlitVertexChannel = {
    "chan 0: unlit lights 0x00 diffuse 0 attn 2 mat vtx 00000000 amb reg 00000000"};
// A stage computes D plus the mix of A and B by C, so the colour is texel times vertex colour. The
// alpha is the vertex's alone: the texel's alpha has no effect.
const std::vector<std::string> kGreyTimesVertexColour = {
    "stage 0: map 0 coord 0 | C(ZERO, TEXC, RASC, ZERO) -> PREV | A(ZERO, ZERO, ZERO, RASA) -> PREV"};

struct Blend
{
    bool on;
    uint32_t src;
    uint32_t dst;
};

Blend BlendOf(const GXHostState& state)
{
    // Bit 0 enables blending, bits 5 to 7 hold the destination factor and bits 8 to 10 the source
    // factor. For example 0x4A1 decodes as on, source 4, destination 5.
    const uint32_t v = state.bp[BP_ADDR_BLEND];
    return {(v & 1) != 0, v >> 8 & 7, v >> 5 & 7};
}

// The effects keep their overlays, clock and enabled flag in globals that outlast a frame, so the
// fixture clears them on both sides of each test. It also gives the scene a known depth mode and
// projection, against which the tests check that the effects put them back.
class PostFxTest : public PassTest
{
  protected:
    GfxRenderTarget savedTarget{};
    // A perspective projection the effects must leave in force.
    float scene3D[7] = {float(GX_PERSPECTIVE), 1.5f, 0.0f, 2.0f, 0.0f, -1.0f, -4.0f};

    void SetUp() override
    {
        PassTest::SetUp();
        vrxTevResetForTest();
        // A fixed seed makes the overlays' random directions and lifetimes the same on each run.
        Q_srand(1);
        memset(s_overlays, 0, sizeof(s_overlays));
        s_sicknessWasEnabled = false;
        s_sicknessStartTime = 0.0f;
        g_fogObjectDisable = 0;

        savedTarget = gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0];
        GfxImage& image = images[0];
        uint8_t* pixels = memory.data() + TARGET_OFFSET;
        image.texture.Width = TARGET_WIDTH;
        image.texture.Height = TARGET_HEIGHT;
        image.texture.Levels = 1;
        image.texture.Data = pixels;
        GXInitTexObj(&image.texture.texObj, pixels, TARGET_WIDTH, TARGET_HEIGHT, GX_TF_I8, GX_CLAMP, GX_CLAMP,
                     0);
        gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0] = {
            &image, {pixels, nullptr}, TARGET_WIDTH, TARGET_HEIGHT};

        SetCPReg(CP_VAT_A + 7, vat7_a);
        SetCPReg(CP_VAT_B + 7, vat7_b);
        SetCPReg(CP_VAT_C + 7, vat7_c);
        GfxCmdBufSourceState& global = gfxCmdBufSourceState;
        global.renderTargetWidth = int(TARGET_WIDTH);
        global.renderTargetHeight = int(TARGET_HEIGHT);
        global.viewportBehavior = GFX_USE_VIEWPORT_FULL;
        // The device's record and the pipe are given the same depth mode, so that the two agree
        // before an effect changes it.
        device.depthTestEnable = true;
        device.depthTestFunction = GX_LEQUAL;
        device.depthWriteEnable = true;
        VGX::vrxSetZMode(1, GX_LEQUAL, 1);
        VGX::vrxSetProjectionv(scene3D);
        // The set-up's own commands are pushed through and dropped, leaving the log to hold only
        // what the effects write.
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    void TearDown() override
    {
        // The global target must not go on pointing at this fixture's image and memory.
        gfxRenderTargets[R_RENDERTARGET_POST_EFFECT_0] = savedTarget;
        memset(s_overlays, 0, sizeof(s_overlays));
        s_sicknessWasEnabled = false;
        s_sicknessStartTime = 0.0f;
        g_fogObjectDisable = 0;
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    // One run of the post effects at a game time in seconds.
    static void Frame(float gameTime)
    {
        // The effects read the time from the fourth component of this constant, so it has to be
        // stored before they run.
        gfxCmdBufSourceState.input.consts[CONST_SRC_CODE_GAMETIME][3] = gameTime;
        RB_ProcessPostEffects(nullptr);
    }
    // Everything written so far read by the GPU, then forgotten.
    static void ClearLog()
    {
        // The order matters: a register write still held in the cache when the log is cleared
        // would turn up among the next frame's commands.
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    // Gives the pixel colour before blending: the vertex colour goes through channel 0 and then,
    // with the texel, through the texture stages in force at the draw.
    static GXColor Shade(const GXHostState& at, const GXHostVertex& v, GXColor texel)
    {
        GXHostTevInput in{};
        in.texel[0] = texel;
        in.raster[0] = GXHostRasterColor(at, 0, v.color);
        return GXHostEvaluateTev(at, in);
    }
    // Counts writes of one register among the commands already read by the GPU; anything still in
    // the cache is not seen.
    static int Loads(uint32_t bpAddress)
    {
        int n = 0;
        for (const GXHostCommand& c : GXHostGetCommands())
            n += c.kind == GX_HOST_KIND_BP && c.address == bpAddress;
        return n;
    }
    // The projection and depth mode in force once the effects are done: the scene's own.
    void ExpectSceneStateRestored()
    {
        const GXHostState& now = GXHostGetState();
        // Bit 0 enables the test, bits 1 to 3 hold the function and bit 4 allows writes: with
        // GX_LEQUAL as 3 this is 0x17.
        EXPECT_EQ(now.bp[BP_ADDR_ZMODE_REG], 1u | GX_LEQUAL << 1 | 1u << 4);
        EXPECT_EQ(now.xf[0x26], GX_PERSPECTIVE);
        float p[6];
        // The registers hold the floats' raw bits, so they are copied rather than converted.
        // Element 0 of scene3D is the projection type, hence the shift by one in the comparison.
        memcpy(p, &now.xf[XF_ADDR_PROJECTION - GX_HOST_XF_FIRST_REGISTER], sizeof(p));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(p[i], scene3D[i + 1]) << i;
    }
    // The unlit, untested full-screen state a draw was made in.
    static void ExpectFullScreenState(const GXHostState& at)
    {
        EXPECT_EQ(at.bp[BP_ADDR_ZMODE_REG], 1u | GX_ALWAYS << 1) << "depth always passing, no writes";
        // Both comparison functions, three bits each from bit 16, are 7 for always, and both
        // reference values are 0.
        EXPECT_EQ(at.bp[BP_ADDR_ALPHA_COMPARE_REG], 0x3F0000u) << "alpha compare always passing";
        EXPECT_EQ(at.bp[0x00] >> GEN_MODE_CULL_SHIFT & 3, uint32_t(VRX_CULL_NONE));
        EXPECT_EQ(at.clipMode, uint32_t(GX_CLIP_DISABLE));
        EXPECT_EQ(at.xf[0x26], GX_ORTHOGRAPHIC);
        EXPECT_EQ(tevdump::Channels(at), kUnlitVertexChannel);
        EXPECT_EQ(tevdump::Stages(at), kGreyTimesVertexColour);
        EXPECT_EQ(tevdump::FogType(at), 0u);
        const GXHostTexMap& map = at.texMaps[0];
        EXPECT_TRUE(map.loaded);
        EXPECT_EQ(map.width, TARGET_WIDTH);
        EXPECT_EQ(map.wrapS, GX_CLAMP);
        EXPECT_EQ(map.wrapT, GX_CLAMP);
        EXPECT_EQ(map.magFilt, GX_NEAR);
    }
};

void ExpectColor(GXColor got, GXColor want)
{
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.a, want.a);
}

TEST_F(PostFxTest, WithBothStrengthsZeroNothingIsCopiedOrDrawn)
{
    // A frame with sickness on comes first, so that the flag is set and the frame at strength 0
    // has something to clear.
    Dvar_SetFloat(r_wiiSickness, 0.5f);
    Frame(100.0f);
    ASSERT_TRUE(s_sicknessWasEnabled);
    Dvar_SetFloat(r_wiiSickness, 0.0f);
    ClearLog();
    Frame(101.0f);
    // Without the flush the log could be empty merely because commands were still waiting in the
    // cache.
    GPCache.Flush();
    GXFlush();
    EXPECT_TRUE(GXHostGetCommands().empty());
    EXPECT_FALSE(s_sicknessWasEnabled);
}

TEST_F(PostFxTest, TheFrameIsCopiedOnceAsGreyIntoThePostEffectTarget)
{
    Dvar_SetFloat(r_wiiDesaturation, 0.25f);
    Dvar_SetFloat(r_wiiSickness, 0.25f);
    Frame(100.0f);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "the tinted quad and the sickness triangles";
    // Both effects share one grey copy; a second one would already contain the first effect's
    // quad.
    EXPECT_EQ(Loads(BP_ADDR_COPY_CONTROL), 1);
    // The copy comes before either draw.
    const std::span<const GXHostCommand> log = GXHostGetCommands();
    // The walk ends at the first copy and fails if it meets a draw before that.
    for (const GXHostCommand& c : log)
    {
        if (c.kind == GX_HOST_KIND_DRAW)
            FAIL() << "a draw before the copy";
        if (c.kind == GX_HOST_KIND_BP && c.address == BP_ADDR_COPY_CONTROL)
            break;
    }
    const GXHostState& at = StateAt(draws[0]);
    EXPECT_EQ(at.bp[BP_ADDR_COPY_SRC_TL], 0u);
    // The register holds each size less one: 63 in the low bits and 31 from bit 10, or 0x7C3F.
    EXPECT_EQ(at.bp[BP_ADDR_COPY_SRC_WH], (TARGET_WIDTH - 1) | (TARGET_HEIGHT - 1) << 10);
    EXPECT_EQ(at.bp[BP_ADDR_COPY_DST], (memoryGpu + TARGET_OFFSET) >> 5);
    const uint32_t control = at.bp[BP_ADDR_COPY_CONTROL];
    EXPECT_EQ(control >> 4 & 7, uint32_t(GX_TF_I8)) << "intensity 8";
    EXPECT_EQ(control >> 9 & 1, 0u) << "no mip maps";
    EXPECT_EQ(control >> 11 & 1, 0u) << "the frame is not cleared";
}

// Desaturation 0.5 tinted (1, 0.5, 0): the grey copy times (255, 128, 0), at alpha 128.
TEST_F(PostFxTest, DesaturationIsTheTintedGreyQuadBlendedByItsStrength)
{
    Dvar_SetFloat(r_wiiDesaturation, 0.5f);
    Dvar_SetVec3(r_wiiDesaturationTint, 1.0f, 0.5f, 0.0f);
    Frame(100.0f);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].opcode, QUAD_2D_DRAW_CMD);
    const GXHostState& at = StateAt(draws[0]);
    ExpectFullScreenState(at);
    const std::span<const GXHostVertex> v = GXHostGetVertices(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    // The coordinates are moved back by half a texel: u runs from -0.0078125 to 0.9921875 across
    // the 64 texels, and both edges move by the same amount.
    const float u = -0.5f / float(TARGET_WIDTH), w = -0.5f / float(TARGET_HEIGHT);
    const float want[4][4] = {{0, 0, u, w},
                              {float(TARGET_WIDTH), 0, 1 + u, w},
                              {float(TARGET_WIDTH), float(TARGET_HEIGHT), 1 + u, 1 + w},
                              {0, float(TARGET_HEIGHT), u, 1 + w}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].pos[0], want[i][0]);
        EXPECT_EQ(v[i].pos[1], want[i][1]);
        EXPECT_EQ(v[i].tex[0][0], want[i][2]);
        EXPECT_EQ(v[i].tex[0][1], want[i][3]);
        // The tint goes into the colour and the strength into the alpha, each scaled by 255 and
        // rounded: 0.5 gives 127.5 and so 128.
        ExpectColor(v[i].color[0], {255, 128, 0, 128});
    }
    ExpectColor(Shade(at, v[0], {255, 255, 255, 255}), {255, 128, 0, 128});
    // 100 × 128 / 255 is about 50, and the texel's alpha of 7 does not reach the result.
    ExpectColor(Shade(at, v[0], {100, 100, 100, 7}), {100, 50, 0, 128});
    const Blend blend = BlendOf(at);
    EXPECT_TRUE(blend.on);
    EXPECT_EQ(blend.src, GX_BL_SRCALPHA);
    // The quad counts by its alpha and the frame by the rest, so a strength of 1 replaces the
    // frame entirely with the tinted grey.
    EXPECT_EQ(blend.dst, GX_BL_INVSRCALPHA);
    EXPECT_EQ(g_fogObjectDisable, 1) << "left set";
    ExpectSceneStateRestored();
}

TEST_F(PostFxTest, BrighteningAddsTheTintedCopy)
{
    Dvar_SetFloat(r_wiiDesaturation, 1.0f);
    Dvar_SetBool(r_wiiDesaturationBrighten, true);
    Frame(100.0f);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const Blend blend = BlendOf(StateAt(draws[0]));
    EXPECT_TRUE(blend.on);
    EXPECT_EQ(blend.src, GX_BL_SRCALPHA);
    // The destination factor of one keeps the frame whole under the added copy, so pixels can only
    // get brighter, up to the limit of 255.
    EXPECT_EQ(blend.dst, GX_BL_ONE);
}

// Strength 1 and every overlay at full alpha: the overlay colour (255, 230, 255, 255) on all 72 vertices
// of the one begin, and the frame keeps what that colour leaves.
TEST_F(PostFxTest, SicknessIsSeventyTwoDarkeningVerticesInOneBegin)
{
    Dvar_SetFloat(r_wiiSickness, 1.0f);
    // This frame only starts the clock at 100, with the overlays still transparent; the one at
    // 101.5 is then 1.5 seconds in.
    Frame(100.0f);
    ClearLog();
    Frame(101.5f);
    for (const ScreenOverlay& overlay : s_overlays)
        ASSERT_EQ(overlay.alpha, 1.0f);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].opcode, FULL_SCREEN_TRIANGLES_CMD);
    EXPECT_EQ(draws[0].count, 72u);
    const GXHostState& at = StateAt(draws[0]);
    ExpectFullScreenState(at);
    const Blend blend = BlendOf(at);
    EXPECT_TRUE(blend.on);
    EXPECT_EQ(blend.src, GX_BL_ZERO);
    // The source adds nothing and the frame is multiplied by one minus the source colour. Under a
    // white texel, (255, 230, 255) leaves no red or blue and 25/255 of the green.
    EXPECT_EQ(blend.dst, GX_BL_INVSRCCLR);
    const std::span<const GXHostVertex> v = GXHostGetVertices(draws[0]);
    ASSERT_EQ(v.size(), 72u);
    for (const GXHostVertex& vertex : v)
        ExpectColor(vertex.color[0], {255, 230, 255, 255});
    ExpectColor(Shade(at, v[0], {255, 255, 255, 255}), {255, 230, 255, 255});

    // Each triangle runs from an edge to the centre; a corner's coordinate drifts by its direction times
    // (2 + time since the overlay's start) texels.
    const float cx = float(TARGET_WIDTH) / 2, cy = float(TARGET_HEIGHT) / 2;
    // Six overlays of four triangles each make the 24, and the third vertex of each triangle is
    // the centre.
    for (size_t t = 0; t < 24; ++t)
    {
        EXPECT_EQ(v[3 * t + 2].pos[0], cx) << t;
        EXPECT_EQ(v[3 * t + 2].pos[1], cy) << t;
    }
    const ScreenOverlay& last = s_overlays[5];
    // The drift is in texels, 3.5 for an overlay started at 0, and is divided by the target's size
    // to become a texture coordinate.
    const float drift = 2.0f + 1.5f - last.startTime;
    // Index 5 × 12 + 4 = 64. Corner 2 of animDir belongs to this vertex.
    const GXHostVertex& bottomRight = v[5 * 12 + 4]; // the last overlay: its second triangle, second vertex
    EXPECT_EQ(bottomRight.pos[0], float(TARGET_WIDTH));
    EXPECT_EQ(bottomRight.pos[1], float(TARGET_HEIGHT));
    EXPECT_FLOAT_EQ(bottomRight.tex[0][0],
                    1.0f - 0.5f / float(TARGET_WIDTH) + last.animDir[2][0] * (drift / float(TARGET_WIDTH)));
    EXPECT_FLOAT_EQ(bottomRight.tex[0][1],
                    1.0f - 0.5f / float(TARGET_HEIGHT) + last.animDir[2][1] * (drift / float(TARGET_HEIGHT)));
    EXPECT_EQ(g_fogObjectDisable, 1) << "left set";
    ExpectSceneStateRestored();
}

TEST_F(PostFxTest, SicknessStartingAgainRestartsItsOverlaysAndItsClock)
{
    Dvar_SetFloat(r_wiiSickness, 0.5f);
    Frame(100.0f);
    EXPECT_EQ(s_sicknessStartTime, 100.0f);
    Frame(102.0f);
    EXPECT_EQ(s_sicknessStartTime, 100.0f) << "the clock runs on while sickness lasts";
    // A copy is kept because the restart overwrites the overlays in place.
    ScreenOverlay before[SCREEN_OVERLAY_COUNT];
    memcpy(before, s_overlays, sizeof(before));
    for (const ScreenOverlay& overlay : s_overlays)
        EXPECT_GT(overlay.alpha, 0.0f);

    Dvar_SetFloat(r_wiiSickness, 0.0f);
    // The effect's end is noticed only by a frame run at strength 0; without one the clock would
    // go on from 100.
    Frame(104.0f);
    EXPECT_FALSE(s_sicknessWasEnabled);

    Dvar_SetFloat(r_wiiSickness, 0.5f);
    ClearLog();
    Frame(110.0f);
    EXPECT_TRUE(s_sicknessWasEnabled);
    EXPECT_EQ(s_sicknessStartTime, 110.0f);
    for (int i = 0; i < SCREEN_OVERLAY_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        // Overlay times count from the start of the sickness, so a fresh overlay starts at 0 and
        // not at the game time of 110.
        EXPECT_EQ(s_overlays[i].startTime, 0.0f);
        EXPECT_EQ(s_overlays[i].alpha, 0.0f) << "fading in from the start";
        EXPECT_NE(memcmp(s_overlays[i].animDir, before[i].animDir, sizeof(before[i].animDir)), 0)
            << "drawn afresh";
    }
    // The first frame of the new sickness draws its overlays transparent, two texel steps along.
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::span<const GXHostVertex> v = GXHostGetVertices(draws[0]);
    ASSERT_EQ(v.size(), 72u);
    for (const GXHostVertex& vertex : v)
        ExpectColor(vertex.color[0], {0, 0, 0, 0});
    EXPECT_FLOAT_EQ(v[0].tex[0][0],
                    -0.5f / float(TARGET_WIDTH) + s_overlays[0].animDir[0][0] * (2.0f / float(TARGET_WIDTH)));
}

struct FadeCase
{
    float time;
    float alpha;
    bool replaced;
};

// An overlay living 4 seconds from 0: in over its first second, out over its last, then replaced.
TEST_F(PostFxTest, AnOverlayFadesInAndOutOverItsLifeAndIsThenReplaced)
{
    // With a life of 4 the fade out runs from 3 to 4, so 3.5 gives 4 - 3.5 = 0.5. At exactly 4 the
    // overlay is at zero but kept; it is replaced only once that time has passed.
    const FadeCase cases[] = {{0.5f, 0.5f, false},
                              {2.0f, 1.0f, false},
                              {3.5f, 0.5f, false},
                              {4.0f, 0.0f, false},
                              {4.01f, 0.0f, true}};
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(c.time);
        // The starting alpha of 0.25 equals none of the expected values, so an alpha that was not
        // recomputed would be caught.
        for (ScreenOverlay& overlay : s_overlays)
            overlay = {{}, 0.0f, 0.25f, 4.0f};
        FadeAndReplaceOverlays(c.time);
        for (const ScreenOverlay& overlay : s_overlays)
        {
            EXPECT_FLOAT_EQ(overlay.alpha, c.alpha);
            // A replacement starts at the current time and with alpha 0, which makes the change
            // from old overlay to new invisible.
            EXPECT_EQ(overlay.startTime, c.replaced ? c.time : 0.0f);
            if (c.replaced)
            {
                EXPECT_GE(overlay.lifeTime, 3.0f);
                EXPECT_LE(overlay.lifeTime, 6.0f);
            }
            else
                EXPECT_EQ(overlay.lifeTime, 4.0f);
        }
    }
}

// Each corner drifts away from the screen's inside, the centre either way, at most 5 texels a step.
TEST_F(PostFxTest, AnOverlaysCornersDriftOutwardAndItLivesThreeToSixSeconds)
{
    // Multiplying by these signs turns each corner's allowed direction positive, so one range
    // check serves all four. At corner 1 an x of -3 becomes 3, while an x of +3 would fail.
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int n = 0; n < 200; ++n)
    {
        ScreenOverlay overlay{};
        overlay.startTime = 7.0f;
        overlay.alpha = 0.5f;
        InitOverlay(&overlay);
        // InitOverlay leaves the start time alone, so its caller has to set it; it does reset the
        // alpha, here from 0.5.
        ASSERT_EQ(overlay.startTime, 7.0f);
        ASSERT_EQ(overlay.alpha, 0.0f);
        for (int k = 0; k < 4; ++k)
            for (int axis = 0; axis < 2; ++axis)
            {
                const float d = overlay.animDir[k][axis] * signs[k][axis];
                ASSERT_GE(d, 0.0f);
                ASSERT_LE(d, 5.0f);
            }
        // Entry 4 is the centre, which has no outward side, so its range is checked with both
        // signs.
        for (int axis = 0; axis < 2; ++axis)
        {
            ASSERT_GE(overlay.animDir[4][axis], -5.0f);
            ASSERT_LE(overlay.animDir[4][axis], 5.0f);
        }
        ASSERT_GE(overlay.lifeTime, 3.0f);
        ASSERT_LE(overlay.lifeTime, 6.0f);
    }
}

TEST_F(PostFxTest, TheEffectsTakeNoHeap)
{
    Dvar_SetFloat(r_wiiDesaturation, 0.5f);
    Dvar_SetFloat(r_wiiSickness, 0.5f);
    HeapCount_Start();
    for (int i = 0; i < 10; ++i)
        Frame(100.0f + float(i));
    // The count stops before Draws is called, since the vector that returns takes heap itself.
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Ten frames of two draws each show that both effects really ran while the heap was being
    // counted.
    EXPECT_EQ(Draws().size(), 20u);
}
} // namespace
