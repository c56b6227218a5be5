// The back end's frame and its command loop: the frame flags, the 2-D batch opened and closed around runs
// of 2-D commands, records stepped over by their byte counts, the pending surface drawn at a list's end,
// the view drawn only when there is one and its own list run in the closing pass, ahead of the shared one.
#include "tests/render_back/rb_pipe_fixture.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "database/xasset.h"
#include "host/vi/vi_control.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tess.h"
#include "render_back/render_back.h"
#include "support/backend_data.h"
#include "support/font_fixture.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Batches
{
    int opened;
    int quads;
    int clears;
    bool operator==(const Batches&) const = default;
};

void PrintTo(const Batches& b, std::ostream* os)
{
    *os << "{opened " << b.opened << ", quads " << b.quads << ", clears " << b.clears << "}";
}

// The console's video up and the back end's first state set, as start-up leaves them.
class RBBackendTest : public DvarTestOn<rbtest::PipeTest>
{
  protected:
    BackEndDataWriter frame;
    // The 2-D records draw with a material in the vertex colour, as the front end always names one.
    GfxStateBits picBits = {{0x18004800, 0x2}};
    Material picMaterial = {};
    Material* savedBlurred = nullptr;
    Material* savedFlashed = nullptr;

    void SetUp() override
    {
        DvarTestOn<rbtest::PipeTest>::SetUp();
        R_RegisterDvars();
        R_InitWaterSimulation(); // as renderer start-up does: every list sets the water constants
        const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
        R_ConfigureRenderer(&config);
        R_InitWii();
        RB_SetInitialState();
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_STANDARD;
        isDrawing2D = false;
        tess.indexCount = 0;
        tess.vertexCount = 0;
        picMaterial.info.name = "pic";
        picMaterial.stateBitsCount = 1;
        picMaterial.stateBitsTable = &picBits;
        savedBlurred = rgm.shellShockBlurredMaterial;
        savedFlashed = rgm.shellShockFlashedMaterial;
        rgm.shellShockBlurredMaterial = &picMaterial;
        rgm.shellShockFlashedMaterial = &picMaterial;
        Com_ClearCallTrace();
        GPCache.Flush();
        GXFlush();
        GXHostClearLog();
    }

    void TearDown() override
    {
        rgm.shellShockBlurredMaterial = savedBlurred;
        rgm.shellShockFlashedMaterial = savedFlashed;
        memset(rgp.savedScreenTimes, 0, sizeof(rgp.savedScreenTimes));
        gfxDrawMethod = GfxDrawMethod{};
        backEndData = nullptr;
        DvarTestOn<rbtest::PipeTest>::TearDown();
    }

    // The stand-in executors the frame reached, in order.
    static std::vector<std::string> Trace()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            const std::string name = com_callTrace[i];
            if (name.rfind("RB_", 0) == 0)
                calls.push_back(name);
        }
        return calls;
    }

    // The 2-D batches opened (each writes vertex format 7's words itself), the quads drawn and the clears
    // (each sends the format's words too, then calls its quad's list). The GPU waits at the fence start-up
    // left until a flip moves it: it reads on to the end here.
    static Batches PipeBatches()
    {
        GXDisableBreakPt();
        GPCache.Flush();
        GXFlush();
        Batches b{0, 0, 0};
        for (const GXHostCommand& c : GXHostGetCommands())
        {
            if (c.depth != 0)
                continue;
            b.opened += c.kind == GX_HOST_KIND_CP && c.address == 0x77;
            b.quads += c.kind == GX_HOST_KIND_DRAW && c.opcode == QUAD_2D_DRAW_CMD;
            b.clears += c.kind == GX_HOST_KIND_CALL;
        }
        b.opened -= b.clears;
        return b;
    }
    // A clear of the colour buffer, so that it reaches the pipe.
    static void AddColorClear(CommandListWriter& list)
    {
        list.Add<GfxCmdClearScreen>(RC_CLEAR_SCREEN)->whichToClear = GFX_CLEAR_COLOR;
    }

    // The frame as the front end runs it.
    void RunFrame(unsigned int drawType)
    {
        GfxBackEndData* data = frame.Issue(drawType);
        RB_BeginFrame(data);
        RB_Draw3D();
        RB_CallExecuteRenderCommands();
        RB_EndFrame(data->drawType);
    }
};

struct LoopCase
{
    const char* name;
    std::vector<uint16_t> ids;
    std::vector<std::string> trace;
    int batches;
    int quads;
    int clears;
};

// Each record of a case is of its command's size (a few with more room, as trailing text gives them).
uint16_t RecordBytes(uint16_t id)
{
    switch (id)
    {
    case RC_STRETCH_PIC:
    case RC_STRETCH_PIC_FLIP_ST:
        return sizeof(GfxCmdStretchPic);
    case RC_CLEAR_SCREEN:
        return sizeof(GfxCmdClearScreen);
    case RC_SAVE_SCREEN_SECTION:
        return sizeof(GfxCmdSaveScreenSection);
    case RC_STRETCH_RAW:
        return 40;
    case RC_DRAW_POINTS:
    case RC_DRAW_LINES:
    case RC_DRAW_TRIANGLES:
        return 4 + 12 * id;
    case RC_DRAW_QUADLIST_2D:
        return 4;
    default:
        return 64;
    }
}

// The records that draw a quad name their material right after the header.
bool DrawsWithMaterial(uint16_t id)
{
    switch (id)
    {
    case RC_STRETCH_PIC:
    case RC_STRETCH_PIC_FLIP_ST:
    case RC_STRETCH_PIC_ROTATE_XY:
    case RC_STRETCH_PIC_ROTATE_ST:
    case RC_DRAW_QUAD_PIC:
    case RC_DRAW_FULL_SCREEN_COLORED_QUAD:
        return true;
    default:
        return false;
    }
}
static_assert(offsetof(GfxCmdStretchPic, material) == sizeof(GfxCmdHeader) &&
              offsetof(GfxCmdStretchPicRotateXY, material) == sizeof(GfxCmdHeader) &&
              offsetof(GfxCmdStretchPicRotateST, material) == sizeof(GfxCmdHeader) &&
              offsetof(GfxCmdDrawQuadPic, material) == sizeof(GfxCmdHeader) &&
              offsetof(GfxCmdDrawFullScreenColoredQuad, material) == sizeof(GfxCmdHeader));

class RBCommandLoopTest : public RBBackendTest, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(RBCommandLoopTest, RunsEachRecordAndLeavesTheBatchClosed)
{
    CommandListWriter list;
    for (uint16_t id : GetParam().ids)
    {
        GfxCmdHeader* record = list.AddRecord(id, RecordBytes(id));
        if (DrawsWithMaterial(id))
            reinterpret_cast<GfxCmdStretchPic*>(record)->material = &picMaterial;
        if (id == RC_CLEAR_SCREEN)
            reinterpret_cast<GfxCmdClearScreen*>(record)->whichToClear = GFX_CLEAR_COLOR;
    }
    list.End();
    RB_ExecuteRenderCommandsLoop(list.Start());
    EXPECT_EQ(Trace(), GetParam().trace);
    EXPECT_EQ(PipeBatches(), (Batches{GetParam().batches, GetParam().quads, GetParam().clears}));
    EXPECT_FALSE(isDrawing2D);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RBCommandLoopTest,
    ::testing::Values(
        LoopCase{"OnlyTheEndRecord", {}, {}, 0, 0, 0},
        LoopCase{"TwoDBeforeNonTwoD", {RC_STRETCH_PIC, RC_CLEAR_SCREEN}, {}, 1, 1, 1},
        LoopCase{"EndingOnTwoD", {RC_PROJECTION_SET, RC_STRETCH_PIC_FLIP_ST}, {}, 1, 1, 0},
        LoopCase{"ARunOfTwoDSharesOneBatch",
                 {RC_STRETCH_PIC, RC_DRAW_TEXT_2D, RC_DRAW_QUAD_PIC, RC_SET_VIEWPORT, RC_CLEAR_SCREEN},
                 {},
                 1,
                 2,
                 1},
        // The clear after the no-op records shows that they were stepped over to it.
        LoopCase{"NoOpRecordsAreSteppedOverByTheirByteCounts",
                 {RC_SAVE_SCREEN_SECTION, RC_STRETCH_RAW, RC_DRAW_POINTS, RC_DRAW_LINES, RC_DRAW_TRIANGLES,
                  RC_DRAW_QUADLIST_2D, RC_CLEAR_SCREEN},
                 {},
                 0,
                 0,
                 1},
        // The no-op records are not 2-D ones: between two pics they close the batch and the next opens one.
        LoopCase{"ANoOpRecordBetweenPicsClosesTheBatch",
                 {RC_STRETCH_PIC, RC_STRETCH_RAW, RC_STRETCH_PIC},
                 {},
                 2,
                 2,
                 0},
        // The full-screen quad is not a 2-D command: outside a batch it opens and closes its own.
        LoopCase{"AFullScreenQuadOpensItsOwnBatch",
                 {RC_STRETCH_PIC, RC_DRAW_FULL_SCREEN_COLORED_QUAD, RC_STRETCH_PIC},
                 {},
                 3,
                 3,
                 0}),
    [](const ::testing::TestParamInfo<LoopCase>& param) { return std::string(param.param.name); });

// Every letter of the text is drawn, in the run's one batch, and the loop goes on after the record to the
// blend.
TEST_F(RBBackendTest, ALongTextRecordIsSteppedOverWhole)
{
    FixtureFont font;
    MakeFixtureFont(&font);
    font.font.material = &picMaterial;
    const char* text = "a line longer than the record's own four letters of text";
    CommandListWriter list;
    list.AddText2D(text)->font = &font.font;
    list.AddRecord(RC_BLEND_SAVED_SCREEN_FLASHED, sizeof(GfxCmdBlendSavedScreenFlashed));
    list.End();
    RB_ExecuteRenderCommandsLoop(list.Start());
    EXPECT_TRUE(Trace().empty());
    // The blend after it draws its quad in a set-up of its own.
    EXPECT_EQ(PipeBatches(), (Batches{2, int(strlen(text)) + 1, 0}));
}

TEST_F(RBBackendTest, APendingSurfaceIsDrawnWhenTheListEnds)
{
    CommandListWriter list;
    list.End();
    tess.indexCount = 6;
    tess.vertexCount = 4;
    RB_ExecuteRenderCommandsLoop(list.Start());
    EXPECT_EQ(tess.indexCount, 0u);
}

TEST_F(RBBackendTest, ANullListStillResetsTheRecordsAndTurnsFogOff)
{
    VGX::SetFogType(GX_FOG_EXP);
    g_fogObjectDisable = 0;
    gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;
    gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].width = 640;
    gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].height = 480;
    GfxBackEndData* data = frame.Issue(3);
    data->cmds = nullptr;
    RB_BeginFrame(data);
    RB_CallExecuteRenderCommands();
    EXPECT_EQ(g_fogObjectDisable, 1);
    EXPECT_EQ(GPCache.bpregcache[BP_FOG_C] & 0xF00000u, 0u);
    EXPECT_EQ(gfxCmdBufSourceState.input.data, data);
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetWidth, 640);
    EXPECT_EQ(gfxCmdBufSourceState.renderTargetHeight, 480);
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_FRAME_BUFFER);
    EXPECT_TRUE(Trace().empty());
    gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = GfxRenderTarget{};
}

TEST_F(RBBackendTest, WithoutTheListFlagOnlyFogIsTurnedOffAndNothingIsShown)
{
    AddColorClear(frame.SharedList());
    frame.SharedList().End();
    VGX::SetFogType(GX_FOG_EXP);
    gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;
    const uint32_t flips = VIHostGetFlipCount();
    RunFrame(1);
    EXPECT_EQ(g_fogObjectDisable, 1);
    EXPECT_EQ(GPCache.bpregcache[BP_FOG_C] & 0xF00000u, 0u);
    EXPECT_EQ(gfxCmdBufState.renderTargetId, R_RENDERTARGET_SCENE);
    EXPECT_EQ(PipeBatches().clears, 0);
    EXPECT_EQ(VIHostGetFlipCount(), flips);
    RunFrame(2);
    EXPECT_EQ(PipeBatches().clears, 1);
    EXPECT_EQ(VIHostGetFlipCount(), flips + 1);
}

TEST_F(RBBackendTest, WithoutTheNewFrameFlagTheFrameIsOnlyRecorded)
{
    Dvar_SetInt(r_texFilterAnisoMax, 4);
    tess.indexCount = 3;
    tess.vertexCount = 3;
    GfxBackEndData* data = frame.Issue(2);
    RB_BeginFrame(data);
    EXPECT_EQ(backEndData, data);
    EXPECT_EQ(tess.indexCount, 3u);
    EXPECT_EQ(tess.vertexCount, 3u);
    EXPECT_TRUE(r_texFilterAnisoMax->modified);
    // A new frame empties the buffer and takes the setting's change.
    data = frame.Issue(1);
    RB_BeginFrame(data);
    EXPECT_EQ(tess.indexCount, 0u);
    EXPECT_EQ(tess.vertexCount, 0u);
    EXPECT_FALSE(r_texFilterAnisoMax->modified);
}

// The standard method's view begins with a clear of the scene.
TEST_F(RBBackendTest, WithoutAViewNothingIsDrawnIn3D)
{
    RB_BeginFrame(frame.Issue(~0u));
    RB_Draw3D();
    EXPECT_EQ(PipeBatches().clears, 0);
    frame.AddView();
    RB_Draw3D();
    EXPECT_EQ(PipeBatches().clears, 1);
}

// The view's own list is the closing pass's, ahead of the shared list; the 3-D draw leaves it alone. Each
// list saves a screen timer at the scene time its source state holds: the view's in the view's own scene,
// the shared list's after the reset of the state.
TEST_F(RBBackendTest, TheViewsOwnListRunsInTheClosingPass)
{
    frame.AddView()->sceneDef.time = 777;
    CommandListWriter& viewList = frame.ViewList(0);
    viewList.Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 1;
    viewList.End();
    frame.SharedList().Add<GfxCmdSaveScreen>(RC_SAVE_SCREEN)->screenTimerId = 2;
    frame.SharedList().End();
    rgp.savedScreenTimes[1] = rgp.savedScreenTimes[2] = -1;
    RB_BeginFrame(frame.Issue(~0u));
    RB_Draw3D();
    EXPECT_EQ(rgp.savedScreenTimes[1], -1);
    EXPECT_EQ(rgp.savedScreenTimes[2], -1);
    RB_CallExecuteRenderCommands();
    EXPECT_EQ(rgp.savedScreenTimes[1], 777);
    EXPECT_EQ(rgp.savedScreenTimes[2], 0);
}

TEST_F(RBBackendTest, AHandedFrameEndsWithItsDataForgotten)
{
    AddColorClear(frame.SharedList());
    frame.SharedList().End();
    const uint32_t flips = VIHostGetFlipCount();
    RB_RenderCommandFrame(frame.Issue(~0u));
    EXPECT_EQ(backEndData, nullptr);
    EXPECT_EQ(PipeBatches().clears, 1);
    EXPECT_EQ(VIHostGetFlipCount(), flips + 1);
}
} // namespace
