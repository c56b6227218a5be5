// The renderer's entry points that the engine core reaches, with the least behaviour until the
// renderer is built: it keeps no scene, keeps no remote screen update open, reports a 60 Hz wide
// high-definition mode, waits for the vertical blank, and its end-of-frame wait sleeps until the frame's
// end time.
#include "render/render.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "host/vi/vi.h"
#include "platform/sys_services.h"
#include "render/r_dvars.h"

vidConfig_t vidConfig = {1280, 720, 1280, 720, 60.0f, 1, 1, 16.0f / 9.0f, 1.0f, 1.0f};

static int s_endTime;
static int s_remoteScreenUpdateNesting;

void R_InitThreads()
{
    COM_TRACE_CALL();
}

// Of the renderer's start-up only its settings are in place, registered before anything reads them: the
// loop paces its frames to the display's refresh while frames wait for the vertical blank, and the input,
// which reads the pads only when 15 ms or more have passed since its last frame, relies on that pace.
void R_InitOnce()
{
    COM_TRACE_CALL();
    R_RegisterDvars();
}

int R_IsHiDef()
{
    return vidConfig.isHiDef;
}

int R_IsWideScreen()
{
    return vidConfig.isWideScreen;
}

void R_SetEndTime(int endTime)
{
    s_endTime = endTime;
}

void R_WaitEndTime()
{
    while (Sys_Milliseconds() < s_endTime)
        Sys_Sleep(1);
}

void R_BeginRemoteScreenUpdate()
{
    ++s_remoteScreenUpdateNesting;
}

void R_EndRemoteScreenUpdate()
{
    if (s_remoteScreenUpdateNesting > 0)
        --s_remoteScreenUpdateNesting;
}

int R_PopRemoteScreenUpdate()
{
    int count = s_remoteScreenUpdateNesting;
    s_remoteScreenUpdateNesting = 0;
    return count;
}

// Until the renderer draws, a frame ends in its flip.
void R_EndFrame()
{
    VIFlush();
}

void R_IssueRenderCommands(unsigned int type) {}

void R_FoliageBeginFrame() {}

void R_FoliageEndFrame() {}

void R_SyncRenderThread() {}

void R_WaitWorkerCmds() {}

void R_ComErrorCleanup() {}

void R_Shutdown(int destroyWindow)
{
    COM_TRACE_CALL();
}

void R_Cinematic_AllocateMemory() {}

void R_Cinematic_UpdateFrame()
{
    COM_TRACE_CALL();
}

void R_ShutdownWii()
{
    COM_TRACE_CALL();
}

const unsigned char* Material_FirstImagePixels(const Material* material)
{
    return nullptr;
}

void R_Cinematic_EnableSound(bool enable) {}

#ifdef BRANDVELL_TEST_HOOKS
void (*r_filterXModelHook)(const XModel* model, const GfxScaledPlacement* placement,
                           unsigned short renderFxFlags, unsigned short* cachedLightingHandle);
#endif

// No scene is drawn yet.
void R_FilterXModelIntoScene(const XModel* model, const GfxScaledPlacement* placement,
                             unsigned short renderFxFlags, unsigned short* cachedLightingHandle)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (r_filterXModelHook)
        r_filterXModelHook(model, placement, renderFxFlags, cachedLightingHandle);
#endif
}
