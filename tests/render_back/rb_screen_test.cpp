// The screen commands as the pipe and the back end's records see them: the blurred blend's window and
// alpha over the saved screen, the flashed blend's colours, a projection value outside the two changing
// nothing, a viewport held until the next draw, the clear with the state words programmed again after it,
// the material colour and the saved-screen timers, and no heap taken.
#include "tests/render_back/rb_pass_fixture.h"

#include "render/r_backend_data.h"
#include "render/r_material.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_rendercmds.h"
#include "render_back/rb_screen.h"
#include "render_back/rb_tess.h"
#include "support/backend_data.h"
#include "support/heap_count.h"
#include "support/tev_dump.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;
using Corner = std::array<float, 4>; // x, y, s, t

// LoadedXf looks for this register, so one load counts as the viewport's if its range covers it.
constexpr uint32_t XF_ADDR_VIEWPORT = 0x101A;
// Depth mode: bit 0 test, 1-3 function, 4 writes.
constexpr uint32_t BP_ADDR_ZMODE_REG = 0x40;

// Holds the globals the screen commands read, so that each test starts with the two shell-shock
// materials replaced, all saved-screen timers at zero, an empty tess buffer and an empty command
// log. Whatever SetUp replaces, TearDown puts back, because the globals outlive the test.
class ScreenTest : public PassTest
{
  protected:
    Material* savedBlurred = nullptr;
    Material* savedFlashed = nullptr;
    GfxRenderTarget savedScreenTarget{};

    void SetUp() override
    {
        // The base fixture comes up first, and TearDown runs the other way round: the globals get
        // their old values back before the base fixture goes down.
        PassTest::SetUp();
        vrxTevResetForTest();
        // The shell-shock materials draw in the vertex colour: no textures.
        savedBlurred = rgm.shellShockBlurredMaterial;
        savedFlashed = rgm.shellShockFlashedMaterial;
        rgm.shellShockBlurredMaterial = &material;
        rgm.shellShockFlashedMaterial = &material;
        // Kept as a whole copy because a test may point the target's image at a local GfxImage,
        // and that pointer must not outlive the test.
        savedScreenTarget = gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN];
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));
        StartTwoD();
        tess.indexCount = 0;
        tess.vertexCount = 0;
        // Register writes still held in the cache would otherwise reach the log later and be taken
        // for a command's own. Flushing first and clearing last leaves nothing from the setup to
        // be counted.
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }
    void TearDown() override
    {
        rgm.shellShockBlurredMaterial = savedBlurred;
        rgm.shellShockFlashedMaterial = savedFlashed;
        gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN] = savedScreenTarget;
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));
        isDrawing2D = false;
        tess.indexCount = 0;
        tess.vertexCount = 0;
        vrxTevResetForTest();
        PassTest::TearDown();
    }

    // The colour the committed stages give the draw's first vertex.
    static GXColor ShadedColor(const GXHostCommand& draw)
    {
        // The state is the one in force at that draw, not the current one, so commands run after
        // the draw do not alter the result. The texture inputs stay zero, which suits a material
        // that samples none.
        const GXHostState& at = StateAt(draw);
        GXHostTevInput in{};
        in.raster[0] = GXHostRasterColor(at, 0, GXHostGetVertices(draw)[0].color);
        return GXHostEvaluateTev(at, in);
    }
    // Tells whether any XF load logged since the last clear covers the address. It flushes first,
    // so a write that was only queued counts as well. A load need not start at the address: six
    // registers from 0x1018 reach 0x101D and so cover 0x101A.
    static bool LoadedXf(uint32_t address)
    {
        GPCache.Flush();
        GXFlush();
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_XF && c.address <= address && c.address + c.count > address)
                return true;
        return false;
    }
    // A pending surface whose GPU state has no technique: drawing it draws nothing and empties the buffer.
    static void PendSurface()
    {
        // Without a technique the surface adds no draw to the log, so tests can count a command's
        // own draws. An index count of 0 afterwards shows that the command ended the surface; 3
        // shows that it left it alone.
        gfxCmdBufState.technique = nullptr;
        tess.indexCount = 3;
        tess.vertexCount = 3;
    }
    static void Run(const CommandListWriter& list) { RB_ExecuteRenderCommandsLoop(list.Start()); }
};

// Checks the channels one by one so that a failure names the wrong one. The reported line is in
// here, so callers with several cases set a SCOPED_TRACE.
void ExpectColor(GXColor got, GXColor want)
{
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.a, want.a);
}

// Appends a blurred blend over the whole texture, s and t from 0 to 1. The command is returned so
// that a caller can change it before the list is run.
GfxCmdBlendSavedScreenBlurred* AddBlurred(CommandListWriter& list, int fadeMsec, int timer)
{
    auto* cmd = list.Add<GfxCmdBlendSavedScreenBlurred>(RC_BLEND_SAVED_SCREEN_BLURRED);
    cmd->fadeMsec = fadeMsec;
    cmd->s0 = 0.0f;
    cmd->t0 = 0.0f;
    cmd->ds = 1.0f;
    cmd->dt = 1.0f;
    cmd->screenTimerId = timer;
    return cmd;
}

// One save and one blend. The blend draws while now - savedAt is at least 0 and less than
// fadeMsec; alpha is looked at only when draws is true.
struct BlurCase
{
    const char* name;
    int savedAt; // scene time of the save
    int now;     // scene time of the blend
    int fadeMsec;
    bool draws;
    uint8_t alpha;
};

// The alpha falls from 253 to 3 over the fade: 0.01 to the power of the elapsed share, at most 0.99.
TEST_F(ScreenTest, TheBlurredBlendDrawsOnlyWithinItsFadeAfterItsSave)
{
    // With a fade of 1000 the first case gives 0.99 * 255 = 252.45 and expects 253; at 999 ms,
    // 0.01 to the power 0.999 is about 0.01005, times 255 is 2.56, and 3 is expected. Both go to
    // the next whole number up. A fade of 0 has no elapsed time below it, so even a blend at the
    // moment of the save draws nothing.
    const BlurCase cases[] = {
        {"saved this frame", 5000, 5000, 1000, true, 253},
        {"a millisecond before the fade's end", 5000, 5999, 1000, true, 3},
        {"at the fade's end", 5000, 6000, 1000, false, 0},
        {"before its save", 5000, 4999, 1000, false, 0},
        {"a fade of no length", 5000, 5000, 0, false, 0},
    };
    for (const BlurCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXHostClearLog();
        CommandListWriter list;
        list.Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 2;
        list.End();
        // The scene time is read when a command runs, not when it is added. The save and the blend
        // therefore go in separate runs, with the time changed between them.
        gfxCmdBufSourceState.sceneDef.time = c.savedAt;
        Run(list);
        EXPECT_EQ(rgp.savedScreenTimes[2], c.savedAt);

        list.Clear();
        AddBlurred(list, c.fadeMsec, 2);
        list.End();
        gfxCmdBufSourceState.sceneDef.time = c.now;
        Run(list);
        const std::vector<GXHostCommand> draws = Draws();
        ASSERT_EQ(draws.size(), c.draws ? 1u : 0u);
        if (!c.draws)
            continue;
        // The vertex colour shows what the blend wrote; the shaded colour below shows that the
        // stages pass it on unchanged.
        for (const GXHostVertex& v : GXHostGetVertices(draws[0]))
            ExpectColor(v.color[0], {255, 255, 255, c.alpha});
        ExpectColor(ShadedColor(draws[0]), {255, 255, 255, c.alpha});
    }
}

TEST_F(ScreenTest, TheBlurredBlendReadsTheTimerItNames)
{
    rgp.savedScreenTimes[0] = 100;
    rgp.savedScreenTimes[3] = 900;
    gfxCmdBufSourceState.sceneDef.time = 950;
    CommandListWriter list;
    AddBlurred(list, 100, 0); // 850 ms after its save: past the fade
    AddBlurred(list, 100, 3); // 50 ms after
    list.End();
    Run(list);
    // The count tells the timers apart: reading timer 0 for both commands would give no draw, and
    // timer 3 for both would give two.
    EXPECT_EQ(Draws().size(), 1u);
}

// Both blends bind the saved screen as the feedback code image and cover the rectangle's share of the
// render target from its top left corner.
TEST_F(ScreenTest, BothBlendsDrawTheTextureRectangleOverItsShareOfTheTarget)
{
    GfxImage savedScreen{};
    gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image = &savedScreen;
    CommandListWriter list;
    // The rectangle starts at s 0.25, t 0.125 and spans 0.5 by 0.75. Timer 1 is zero from SetUp,
    // so this blend draws only while the scene time is below its fade of 1000.
    auto* blurred = AddBlurred(list, 1000, 1);
    *blurred = {blurred->header, 1000, 0.25f, 0.125f, 0.5f, 0.75f, 1};
    // Assigning the whole command would wipe the header that the loop reads, so the header is
    // copied back in. The blurred command above does the same.
    auto* flashed = list.Add<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED);
    *flashed = {flashed->header, 1.0f, 1.0f, 0.25f, 0.125f, 0.5f, 0.75f};
    list.End();
    Run(list);
    EXPECT_EQ(gfxCmdBufSourceState.input.codeImages[9], &savedScreen);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // On a 640 by 480 target the spans give 0.5 * 640 = 320 and 0.75 * 480 = 360. The texture's
    // far corner is start plus span: 0.25 + 0.5 = 0.75 and 0.125 + 0.75 = 0.875. The start moves
    // only the texture coordinates, never the position.
    const Corner want[4] = {
        {0, 0, 0.25f, 0.125f}, {320, 0, 0.75f, 0.125f}, {320, 360, 0.75f, 0.875f}, {0, 360, 0.25f, 0.875f}};
    for (const GXHostCommand& draw : draws)
    {
        EXPECT_EQ(draw.opcode, QUAD_2D_DRAW_CMD);
        const std::span<const GXHostVertex> v = GXHostGetVertices(draw);
        ASSERT_EQ(v.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(v[i].pos[0], want[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].pos[1], want[i][1]) << i;
            EXPECT_FLOAT_EQ(v[i].tex[0][0], want[i][2]) << i;
            EXPECT_FLOAT_EQ(v[i].tex[0][1], want[i][3]) << i;
        }
    }
}

// The whiteout becomes red, green and blue alike, and the screengrab becomes alpha. A half level
// is 127.5, expected as 128.
struct FlashCase
{
    const char* name;
    float whiteout;
    float screengrab;
    GXColor color;
};

TEST_F(ScreenTest, TheFlashedBlendIsWhiteAtItsWhiteoutWithTheGrabAsAlpha)
{
    const FlashCase cases[] = {
        {"both full", 1.0f, 1.0f, {255, 255, 255, 255}},
        {"both none", 0.0f, 0.0f, {0, 0, 0, 0}},
        {"half white, full grab", 0.5f, 1.0f, {128, 128, 128, 255}},
        // Outside 0 .. 1 a level takes the nearer end.
        {"beyond the range", 1.5f, -0.5f, {255, 255, 255, 0}},
    };
    for (const FlashCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXHostClearLog();
        CommandListWriter list;
        auto* cmd = list.Add<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED);
        *cmd = {cmd->header, c.whiteout, c.screengrab, 0.0f, 0.0f, 1.0f, 1.0f};
        list.End();
        // The flashed blend has no time window.
        gfxCmdBufSourceState.sceneDef.time = 123456;
        Run(list);
        const std::vector<GXHostCommand> draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        // The last corner is checked here and the first through ShadedColor, so a colour written
        // to only some of the vertices is caught.
        ExpectColor(GXHostGetVertices(draws[0])[3].color[0], c.color);
        ExpectColor(ShadedColor(draws[0]), c.color);
    }
}

TEST_F(ScreenTest, AProjectionOtherThan2DOr3DChangesNothing)
{
    R_BeginView(&gfxCmdBufSourceState, &scene, &view);
    ASSERT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_3D);
    PendSurface();
    // Taken after the view and the pending surface are set up, so any difference found later comes
    // from the projection command alone.
    const GfxCmdBufSourceState before = gfxCmdBufSourceState;
    GPCache.Flush();
    GXFlush();
    GXHostClearLog();
    CommandListWriter list;
    list.Add<GfxCmdProjectionSet>(RC_PROJECTION_SET)->projection = GfxProjectionTypes(2);
    list.End();
    // The handler is called directly, not through the loop, so that the read position can be
    // checked. It must move past the command even when the value is refused, or the next command
    // would not be reached.
    GfxRenderCommandExecState exec{list.Start()};
    RB_ProjectionSetCmd(&exec);
    EXPECT_EQ(exec.cmd, list.Start() + sizeof(GfxCmdProjectionSet));
    EXPECT_EQ(tess.indexCount, 3) << "the pending surface is not drawn";
    EXPECT_EQ(memcmp(&before, &gfxCmdBufSourceState, sizeof(before)), 0);
    // Flushed before looking, so that a register write left waiting in the cache would show up
    // too.
    GPCache.Flush();
    GXFlush();
    EXPECT_TRUE(GXHostGetCommands().empty());
}

TEST_F(ScreenTest, TheTwoProjectionsSwitchTheViewAfterDrawingThePendingSurface)
{
    R_BeginView(&gfxCmdBufSourceState, &scene, &view);
    const struct
    {
        GfxProjectionTypes projection;
        // The view begins in 3D, so going to 2D first and back to 3D makes each case a real change
        // of mode.
        GfxViewMode mode;
    } cases[] = {{GFX_PROJECTION_2D, VIEW_MODE_2D}, {GFX_PROJECTION_3D, VIEW_MODE_3D}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.projection));
        PendSurface();
        CommandListWriter list;
        list.Add<GfxCmdProjectionSet>(RC_PROJECTION_SET)->projection = c.projection;
        list.End();
        Run(list);
        EXPECT_EQ(tess.indexCount, 0);
        EXPECT_EQ(gfxCmdBufSourceState.viewMode, c.mode);
    }
}

TEST_F(ScreenTest, AViewportIsAppliedAtTheNextDrawNotBefore)
{
    gfxCmdBufSourceState.viewportBehavior = GFX_USE_VIEWPORT_FOR_VIEW;
    // The viewport in force before the command, compared afterwards to show that only the source
    // state has changed.
    const GfxViewport applied = gfxCmdBufState.viewport;
    GPCache.Flush();
    GXFlush();
    GXHostClearLog();
    CommandListWriter list;
    list.Add<GfxCmdSetViewport>(RC_SET_VIEWPORT)->viewport = {10, 20, 300, 200};
    list.End();
    GfxRenderCommandExecState exec{list.Start()};
    RB_SetViewportCmd(&exec);
    const GfxViewport& stored = gfxCmdBufSourceState.sceneViewport;
    EXPECT_EQ(stored.x, 10);
    EXPECT_EQ(stored.y, 20);
    EXPECT_EQ(stored.width, 300);
    EXPECT_EQ(stored.height, 200);
    EXPECT_EQ(gfxCmdBufSourceState.viewMode, VIEW_MODE_NONE);
    EXPECT_TRUE(gfxCmdBufSourceState.viewportIsDirty);
    EXPECT_EQ(memcmp(&gfxCmdBufState.viewport, &applied, sizeof(applied)), 0);
    // LoadedXf flushes the cache itself, so false means the viewport was not even queued.
    EXPECT_FALSE(LoadedXf(XF_ADDR_VIEWPORT));

    PendSurface();
    // The surface has no technique and adds no draw, yet ending it is enough to apply the waiting
    // viewport.
    RB_EndTessSurface();
    EXPECT_FALSE(gfxCmdBufSourceState.viewportIsDirty);
    EXPECT_EQ(gfxCmdBufState.viewport.x, 10);
    EXPECT_EQ(gfxCmdBufState.viewport.width, 300);
    // The back end's record is checked for x and width, the device's for y and height, so between
    // them all four values are covered.
    EXPECT_EQ(device.view.y, 20);
    EXPECT_EQ(device.view.height, 200);
    EXPECT_TRUE(LoadedXf(XF_ADDR_VIEWPORT));
}

// The clear's quad sets its own depth mode, blend and masks behind the state words; after it the pipe
// holds what the words say again.
TEST_F(ScreenTest, TheClearClearsWithItsColourAndLeavesThePipeAsTheStateWordsSay)
{
    const unsigned int depthLessEqualWrite = GFXS1_DEPTHWRITE | GFXS_DEPTHTEST_LESSEQUAL
                                                                    << GFXS1_DEPTHTEST_SHIFT;
    // The state is programmed and the reference word set to the same value, so both agree before
    // the clear disturbs the pipe.
    R_ChangeState_1(&gfxCmdBufState, depthLessEqualWrite);
    gfxCmdBufState.refStateBits[1] = depthLessEqualWrite;
    PendSurface();
    GPCache.Flush();
    GXFlush();
    GXHostClearLog();
    CommandListWriter list;
    auto* cmd = list.Add<GfxCmdClearScreen>(RC_CLEAR_SCREEN);
    cmd->whichToClear = GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH;
    cmd->depth = 1.0f;
    // As bytes this is ff, 80, 00, ff, the ff8000ff expected in the material register below; 0.5
    // becomes 0x80.
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    memcpy(cmd->color, color, sizeof(color));
    list.End();
    Run(list);
    EXPECT_EQ(tess.indexCount, 0);
    const std::vector<GXHostCommand> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const GXHostState& at = StateAt(draws[0]);
    // Test on, function always (7), writes on: 1 + 14 + 16 = 0x1F. The restored mode differs only
    // in the function, less-or-equal (3): 1 + 6 + 16 = 0x17.
    EXPECT_EQ(at.bp[BP_ADDR_ZMODE_REG], 1u | GX_ALWAYS << 1 | 1u << 4) << "the clear's own depth mode";
    // The clear's quad takes its colour from the channel's material register.
    EXPECT_EQ(tevdump::Channels(at),
              std::vector<std::string>{"chan 0: unlit lights 0x00 diffuse 0 attn 2 mat reg "
                                       "ff8000ff amb reg 00000000"});
    // After it: the words' depth test and writes.
    EXPECT_EQ(GXHostGetState().bp[BP_ADDR_ZMODE_REG], 1u | GX_LEQUAL << 1 | 1u << 4);
}

TEST_F(ScreenTest, TheMaterialColourIsCodeConstant41WithANewVersion)
{
    // A surface still waiting was meant for the old colour, so the command has to draw it before
    // the constant changes.
    PendSurface();
    const unsigned short version = gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_MATERIAL_COLOR];
    CommandListWriter list;
    auto* cmd = list.Add<GfxCmdSetMaterialColor>(RC_SET_MATERIAL_COLOR);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    memcpy(cmd->color, color, sizeof(color));
    list.End();
    Run(list);
    EXPECT_EQ(tess.indexCount, 0);
    EXPECT_EQ(memcmp(gfxCmdBufSourceState.input.consts[CONST_SRC_CODE_MATERIAL_COLOR], color, sizeof(color)),
              0);
    EXPECT_EQ(gfxCmdBufSourceState.constVersions[CONST_SRC_CODE_MATERIAL_COLOR], version + 1);
}

TEST_F(ScreenTest, TheScreenCommandsTakeNoHeap)
{
    // The list is built before counting starts, so its own allocations are left out and only the
    // commands' execution is measured.
    CommandListWriter list;
    // Saving to timer 1 at the head of each run makes the elapsed time 0 for the blurred blend,
    // which therefore draws in every run whatever the scene time is.
    list.Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 1;
    AddBlurred(list, 1000, 1);
    auto* flashed = list.Add<GfxCmdBlendSavedScreenFlashed>(RC_BLEND_SAVED_SCREEN_FLASHED);
    flashed->ds = flashed->dt = 1.0f;
    list.Add<GfxCmdClearScreen>(RC_CLEAR_SCREEN)->whichToClear = GFX_CLEAR_COLOR;
    list.Add<GfxCmdSetViewport>(RC_SET_VIEWPORT)->viewport = {0, 0, 640, 480};
    list.Add<GfxCmdProjectionSet>(RC_PROJECTION_SET)->projection = GFX_PROJECTION_2D;
    list.Add<GfxCmdSetMaterialColor>(RC_SET_MATERIAL_COLOR);
    list.End();
    HeapCount_Start();
    for (int i = 0; i < 10; ++i)
        Run(list);
    EXPECT_EQ(HeapCount_Stop(), 0);
    // Three draws a run over ten runs give 30. This also proves that the commands did their work
    // while the heap was being counted.
    EXPECT_EQ(Draws().size(), 30u) << "two blends and a clear a list";
}
} // namespace
