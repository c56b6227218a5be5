// The back end's 2-D screen over the host's rasteriser, for golden images of what the front end's 2-D
// writers queue: the pipe reset with a FIFO a frame of text fits in, the back end's command-buffer states and
// its 2-D screen over a 640 x 480 frame; then the records queued since the draw log was last cleared run
// through the back end's command loop, and the frame is taken as a display copy takes it.
#pragma once

#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/gx/gx_raster.h"
#include "host/mtx/mtx.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render_back/rb_backend.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_state.h"
#include "render_back/rb_text.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rbtest
{
class RasterScreen
{
  public:
    // After the suite's own set-up (the renderer's settings registered, its zones loaded): the pipe is reset,
    // and with it the GPU memory registered outside the memory banks.
    void Start()
    {
        GXHostResetForTest();
        GXHostSetRecording(0);
        GXInit(fifo_, FIFO_BYTES);
        GXHostRegisterGpuRange(copyTarget_, sizeof(copyTarget_), "display copy");
        vrxRegCacheResetForTest();
        vrxPEResetForTest();
        vrxTevResetForTest();
        for (gpuTexture*& map : vrxTexMaps)
            map = nullptr;
        gfxCmdBufState = {};
        gfxCmdBufState.prim.device = &device_;
        R_InitCmdBufState(&gfxCmdBufState);
        R_InitCmdBufSourceState(&gfxCmdBufSourceState, &input_, 0);
        // What the video's start-up leaves: vertex format 7 in the register cache, the clear's identity and
        // projection of the unit square onto the whole target; then the 2-D screen of the whole frame.
        SetCPReg(CP_VAT_A + 7, vat7_a);
        SetCPReg(CP_VAT_B + 7, vat7_b);
        SetCPReg(CP_VAT_C + 7, vat7_c);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, VRX_CLEAR_MTX);
        memcpy(savedClearProj_, ClearProj, sizeof(ClearProj));
        Mtx44 clearProjection;
        C_MTXOrtho(clearProjection, 0.0f, 1.0f, 0.0f, 1.0f, 0.1f, 16777215.0f);
        VGX::vrxSetProjection(clearProjection, GX_ORTHOGRAPHIC);
        VGX::vrxGetProjectionv(ClearProj);
        GfxCmdBufSourceState& global = gfxCmdBufSourceState;
        global.renderTargetWidth = 640;
        global.renderTargetHeight = 480;
        global.viewportBehavior = GFX_USE_VIEWPORT_FULL;
        R_Set2D(&global);
        isDrawing2D = false;
        VGX::vrxSetViewport(0, 0, 640, 480, 0, 1);
        VGX::vrxSetScissor(0, 0, 640, 480);
        // The pipe as a running game leaves it for a clear, which sets no swap table of its own: table 0 the
        // identity, as the first set of stages writes it (the host's pipe starts with every register 0).
        vrxClearGP();
        vrxBeginTevStage();
        vrxSelectTex(GX_TEXMAP_NULL, 0x100, GX_COLOR0A0);
        vrxTevColorCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
        vrxTevAlphaCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
        vrxEndTevStage();
        vrxPushTevState();
        RB_ClearTextIcons();
        GPCache.Flush();
        GXFlush();
        GXHostRasterEnable(true);
    }
    void Stop()
    {
        RB_ClearTextIcons();
        isDrawing2D = false;
        for (gpuTexture*& map : vrxTexMaps)
            map = nullptr;
        gfxCmdBufState = {};
        gfxCmdBufSourceState = {};
        vrxTevResetForTest();
        vrxRegCacheResetForTest();
        GXHostResetForTest();
        memcpy(ClearProj, savedClearProj_, sizeof(ClearProj));
    }

    // The records queued since the draw log was last cleared, ended and run through the command loop; then
    // the frame as a display copy takes it. A fault of the pipe is a failure.
    const GXHostFrameImage& Run()
    {
        R_AddCmdEndOfList();
        RB_ExecuteRenderCommandsLoop(s_cmdList->cmds);
        VGX::vrxSetDispCopySrc(0, 0, 640, 480);
        VGX::vrxCopyDisp(copyTarget_, 0);
        GPCache.Flush();
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted()) << (GXHostIsFaulted() ? GXHostGetFaults()[0].text : "");
        EXPECT_EQ(GXHostRasterFrameCount(), 1u);
        return GXHostLastFrameImage();
    }

  private:
    static constexpr uint32_t FIFO_BYTES = 1u << 20;
    alignas(32) static inline uint8_t fifo_[FIFO_BYTES];
    // The copy's destination: the rasteriser takes the image without writing it.
    alignas(32) static inline uint8_t copyTarget_[64];
    GfxDevice device_ = {};
    GfxCmdBufInput input_ = {};
    float savedClearProj_[7] = {};
};
} // namespace rbtest
