// The back end's frame, render thread and start-up steps as far as the front end relies on them, with the
// least behaviour until the back end draws: frames are counted and walked and nothing is drawn; the frame
// still ends through the flip once the console's video is up, and the render thread runs the remote
// screen update.
#include "render_back/rb_video.h"
#include "render_back/render_back.h"

#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/threads.h"
#include "host/vi/vi.h"
#include "render/r_backend_data.h"
#include "render/render.h"
#include "render_back/rb_inputs.h"

#include <cstring>

const GfxBackEndData* backEndData;

namespace
{
// The list walk of a back end that draws nothing: every record is stepped over up to its end marker.
void WalkCommandList(const uint8_t* cmds)
{
    if (!cmds)
        return;
    for (;;)
    {
        const auto* header = reinterpret_cast<const GfxCmdHeader*>(cmds);
        if (header->id == RC_END_OF_LIST || header->byteCount < sizeof(GfxCmdHeader))
            return;
        cmds += header->byteCount;
    }
}
} // namespace

void RB_BeginFrame(const GfxBackEndData* data)
{
    backEndData = data;
    if (!(data->drawType & 1))
        return;
    ++r_glob.backEndFrameCount;
    R_Cinematic_UpdateFrame();
}

void RB_Draw3D()
{
    if (!backEndData->viewInfoCount)
        return;
    WalkCommandList(backEndData->viewInfo[backEndData->viewInfoIndex].cmds);
}

void RB_CallExecuteRenderCommands()
{
    if (backEndData->drawType & 2)
        WalkCommandList(backEndData->cmds);
}

void RB_EndFrame(unsigned int drawType)
{
    if (!(drawType & 2))
        return;
    if (g_GraphicsInit)
        R_Flip();
    VIFlush();
}

void RB_RenderThread(unsigned int threadContext)
{
    (void)threadContext;
    while (r_glob.haveThreadOwnership.load())
        Sys_Sleep(1);
    for (;;)
    {
        Sys_WaitBackendEvent();
        if (Sys_FinishRenderer())
        {
            Sys_StopRenderer();
            Sys_WaitForMainThread();
            Sys_StartRenderer();
        }
        if (!r_glob.remoteScreenUpdateNesting.load())
            continue;
        try
        {
            ComErrorSite site;
            r_glob.isRenderingRemoteUpdate = true;
            r_glob.screenUpdateNotify = 1;
            while (r_glob.remoteScreenUpdateNesting.load())
            {
                Sys_YieldThread();
                SCR_UpdateScreen();
            }
        }
        catch (const ComErrorUnwind&)
        {
        }
        r_glob.isRenderingRemoteUpdate = false;
        r_glob.screenUpdateNotify = 1;
    }
}

void R_InitRenderTargets() {}

void RB_InitSceneViewport() {}

void RB_InitCodeConstants() {}

void RB_SetInitialState() {}

void RB_InitBackendGlobalStructs() {}

void RB_RegisterBackendAssets() {}

void RB_StreamInit() {}

void RB_AllocSunSpriteQueries() {}

void RB_AllocCoronaSpriteQueries() {}

void R_SaveLightVisHistory() {}

void R_InitLightVisHistory(const char*)
{
    COM_TRACE_CALL();
}

void RB_ResetCoronas()
{
    COM_TRACE_CALL();
}

void RB_SetBspImages()
{
    COM_TRACE_CALL();
}
