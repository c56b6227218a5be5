// The render thread and the remote screen update: while the main thread is busy for long (loading,
// spawning, saving), the render thread runs the client's screen update by itself until the update closes.
#include "render/r_init.h"

#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/threads.h"
#include "database/db_local.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_backend_data.h"
#include "render_back/render_back.h"

namespace
{
// Open and close act only for the main thread of a started renderer while no game runs on client 0.
bool RemoteUpdateAllowed()
{
    return Sys_IsMainThread() && r_glob.startedRenderThread.load() && !CL_IsLocalClientInGame(0);
}

void WaitScreenUpdateNotify(bool countBlocked)
{
    while (!r_glob.screenUpdateNotify.load())
    {
        if (countBlocked)
            ++g_mainThreadBlocked;
        Sys_Sleep(1);
        if (countBlocked)
            --g_mainThreadBlocked;
        WiiHandleErrors();
    }
    r_glob.screenUpdateNotify = 0;
}
} // namespace

void R_InitRenderThread()
{
#ifdef BRANDVELL_TEST_HOOKS
    // A test process starts up many times, and the host's test reset has cancelled the earlier render
    // thread: each start-up gives the old stack back.
    if (threadStackPointer[THREAD_CONTEXT_BACKEND])
    {
        Sys_HeapFree(threadStackPointer[THREAD_CONTEXT_BACKEND]);
        threadStackPointer[THREAD_CONTEXT_BACKEND] = nullptr;
    }
#endif
    if (!Sys_SpawnRenderThread(RB_RenderThread))
        Com_Error(ERR_FATAL, "Failed to create render thread");
}

void R_InitThreads()
{
    COM_TRACE_CALL();
    Com_Printf(CON_CHANNEL_GFX, "Trying SMP acceleration...\n");
    R_InitRenderThread();
    Com_Printf(CON_CHANNEL_GFX, "...succeeded.\n");
}

void R_BeginRemoteScreenUpdate()
{
    if (!RemoteUpdateAllowed())
        return;
    if (r_glob.remoteScreenUpdateNesting.load())
    {
        ++r_glob.remoteScreenUpdateNesting;
        return;
    }
    r_glob.remoteScreenUpdateNesting = 1;
    R_ReleaseThreadOwnership();
    Sys_NotifyRenderer();
}

void R_EndRemoteScreenUpdate()
{
    if (!RemoteUpdateAllowed())
        return;
    const int nesting = r_glob.remoteScreenUpdateNesting.load();
    if (nesting != 1)
    {
        if (nesting > 0)
            r_glob.remoteScreenUpdateNesting = nesting - 1;
        return;
    }
    // The render thread first says it entered the update, then, after the nesting went to 0, that it left.
    WaitScreenUpdateNotify(false);
    r_glob.remoteScreenUpdateNesting = 0;
    WaitScreenUpdateNotify(true);
}

void R_PushRemoteScreenUpdate(int count)
{
    for (int i = 0; i < count; ++i)
        R_BeginRemoteScreenUpdate();
}

int R_PopRemoteScreenUpdate()
{
    const int nesting = r_glob.remoteScreenUpdateNesting.load();
    while (r_glob.remoteScreenUpdateNesting.load() && RemoteUpdateAllowed())
        R_EndRemoteScreenUpdate();
    return nesting;
}

int R_IsInRemoteScreenUpdate()
{
    return r_glob.isRenderingRemoteUpdate.load();
}
