// The back end's frame: its four entry points, the render-command loop that dispatches each record of a
// 2-D list through the command table, and the render thread that keeps the screen alive during loads.
#include "render_back/rb_backend.h"

#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/heap_scope.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "host/vi/vi.h"
#include "render/r_dvars.h"
#include "render/render.h"
#include "render_back/rb_draw.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_rendercmds.h"
#include "render_back/rb_scene.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tess.h"
#include "render_back/rb_video.h"
#include "render_back/render_back.h"
#include "vrx/vrx_gx.h"

#include <cassert>
#include <iterator>

const GfxBackEndData* backEndData;

#ifdef BRANDVELL_TEST_HOOKS
void (*rb_beginFrameHookForTest)();
#endif

const GfxRenderCommandExecutor RB_RenderCommandTable[] = {
    nullptr,
    RB_SetMaterialColorCmd,
    RB_SaveScreenCmd,
    RB_SaveScreenSectionCmd,
    RB_ClearScreenCmd,
    RB_SetViewportCmd,
    RB_StretchPicCmd,
    RB_StretchPicCmdFlipST,
    RB_StretchPicRotateXYCmd,
    RB_StretchPicRotateSTCmd,
    RB_StretchRawCmd,
    RB_DrawQuadPicCmd,
    RB_DrawFullScreenColoredQuadCmd,
    RB_DrawText2DCmd,
    RB_DrawText3DCmd,
    RB_BlendSavedScreenBlurredCmd,
    RB_BlendSavedScreenFlashedCmd,
    RB_DrawPointsCmd,
    RB_DrawLinesCmd,
    RB_DrawTrianglesCmd,
    RB_DrawQuadList2DCmd,
    RB_ProjectionSetCmd,
    RB_DrawBinkCmd,
};
static_assert(std::size(RB_RenderCommandTable) == RC_COUNT);

// The stretch pics, the free quad and the 2-D text.
const unsigned char RB_IsCmd2D[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static_assert(std::size(RB_IsCmd2D) == RC_COUNT);

void RB_UpdateBackEndDvarOptions()
{
    if (R_CheckDvarModified(r_texFilterAnisoMax))
        R_SetTexFilter();
}

void RB_BeginFrame(const GfxBackEndData* data)
{
    backEndData = data;
#ifdef BRANDVELL_TEST_HOOKS
    if (rb_beginFrameHookForTest)
        rb_beginFrameHookForTest();
#endif
    if (!(data->drawType & 1))
        return;
    RB_UpdateBackEndDvarOptions();
    R_Cinematic_UpdateFrame();
    tess.indexCount = 0;
    tess.vertexCount = 0;
}

void RB_Draw3D()
{
    if (backEndData->viewInfoCount)
        RB_Draw3DInternal(&backEndData->viewInfo[backEndData->viewInfoIndex]);
}

void RB_ExecuteRenderCommandsLoop(const void* cmds)
{
    GfxRenderCommandExecState execState{cmds};
    try
    {
        for (;;)
        {
            const auto* header = static_cast<const GfxCmdHeader*>(execState.cmd);
            const unsigned int id = header->id;
            if (id == RC_END_OF_LIST)
                break;
            assert(id < RC_COUNT);
            assert(header->byteCount >= sizeof(GfxCmdHeader));
            const bool is2D = RB_IsCmd2D[id] != 0;
            if (is2D != isDrawing2D)
            {
                if (is2D)
                    Init2DQuadRender();
                else
                    Finish2DQuadRender();
            }
            RB_RenderCommandTable[id](&execState);
        }
    }
    catch (...)
    {
        // The next list opens its own batch only when it finds none open.
        if (isDrawing2D)
            Finish2DQuadRender();
        throw;
    }
    if (tess.indexCount)
        RB_EndTessSurface();
    if (isDrawing2D)
        Finish2DQuadRender();
}

void RB_CallExecuteRenderCommands()
{
    g_fogObjectDisable = 1;
    VGX::SetFogType(GX_FOG_NONE);
    if (!(backEndData->drawType & 2))
        return;
    // A frame run before the console's video is up (a test's) has no pipe to program: its lists are not run.
    if (!g_GraphicsInit)
        return;
    if (backEndData->viewInfoCount)
        RB_Draw3DCommon();
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
    gfxCmdBufSourceState.input.data = const_cast<GfxBackEndData*>(backEndData);
    R_InitCmdBufState(&gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(gfxCmdBufContext, R_RENDERTARGET_FRAME_BUFFER);
    RB_InitSceneViewport();
    if (backEndData->cmds)
        RB_ExecuteRenderCommandsLoop(backEndData->cmds);
    if (tess.indexCount)
        RB_EndTessSurface();
    R_ShutdownCmdBufState(&gfxCmdBufState);
}

void RB_EndFrame(unsigned int drawType)
{
    if (!(drawType & 2))
        return;
    // A frame run before the console's video is up (a test's) is not flipped.
    if (g_GraphicsInit)
        RB_SwapBuffers();
    // The host counts the frames shown: its frame limit ends a run.
    VIFlush();
}

void RB_RenderCommandFrame(const GfxBackEndData* data)
{
    COM_HEAP_SCOPE(COM_HEAP_SCOPE_BACKEND_FRAME);
    RB_BeginFrame(data);
    RB_Draw3D();
    RB_CallExecuteRenderCommands();
    const unsigned int drawType = backEndData->drawType;
    backEndData = nullptr;
    Sys_RenderCompleted();
    RB_EndFrame(drawType);
}

namespace
{
// The frame handed to the render thread, kept from its taking to the end of the wake-up that ran it.
const GfxBackEndData* s_heldFrame;

void RB_TakeAndRunHandedFrame()
{
    s_heldFrame = static_cast<const GfxBackEndData*>(Sys_RendererSleep());
    if (s_heldFrame)
        RB_RenderCommandFrame(s_heldFrame);
}

// One wake-up of the render thread.
void RB_RenderThreadWakeUp()
{
    Sys_WaitBackendEvent();
    if (Sys_FinishRenderer())
    {
        RB_TakeAndRunHandedFrame();
        Sys_StopRenderer();
        Sys_WaitForMainThread();
        Sys_StartRenderer();
    }
    if (r_glob.remoteScreenUpdateNesting.load())
    {
        if (!s_heldFrame)
            RB_TakeAndRunHandedFrame();
        r_glob.isRenderingRemoteUpdate = true;
        r_glob.screenUpdateNotify = 1;
        while (r_glob.remoteScreenUpdateNesting.load())
        {
            OSYieldThread();
            SCR_UpdateScreen();
        }
        r_glob.isRenderingRemoteUpdate = false;
        r_glob.screenUpdateNotify = 1;
    }
    if (!s_heldFrame)
    {
        RB_TakeAndRunHandedFrame();
        if (!s_heldFrame)
            return;
    }
    s_heldFrame = nullptr;
}

// An update that an error ended still owes the main thread its closing acknowledgement: the main thread
// takes the first one, closes the update and only then waits for the second, so that one is given once the
// update is closed, never before (two given at once would merge into one, and the main thread would wait
// for ever).
void RB_EndFailedRemoteUpdate()
{
    s_heldFrame = nullptr;
    while (r_glob.remoteScreenUpdateNesting.load())
        Sys_Sleep(1);
    r_glob.isRenderingRemoteUpdate = false;
    r_glob.screenUpdateNotify = 1;
}
} // namespace

void RB_RenderThread(unsigned int)
{
    while (r_glob.haveThreadOwnership.load())
        Sys_Sleep(1);
    s_heldFrame = nullptr;
    for (;;)
    {
        bool failedInUpdate = false;
        try
        {
            ComErrorSite site;
            for (;;)
                RB_RenderThreadWakeUp();
        }
        catch (const ComErrorUnwind&)
        {
            failedInUpdate = r_glob.isRenderingRemoteUpdate.load();
            if (!failedInUpdate && s_heldFrame)
                Com_ErrorAbort();
        }
        if (failedInUpdate)
            RB_EndFailedRemoteUpdate();
    }
}
