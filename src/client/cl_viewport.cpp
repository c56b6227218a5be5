// The stack of local clients that asked for a full-screen view. Only one local client ever becomes
// active, so the stack is bookkeeping: the view it chooses is applied only with two or more.
#include "client/cl_viewport.h"

#include "cgame/cg_frame.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"

int gActiveFullscreenClientStack[FULLSCREEN_STACK_SIZE];
int gActiveFullscreenClientStackCount;
int gActiveFullscreenClientStackLock = -1;

namespace
{
// Takes the client off the stack: the entries above it move down, and the count drops unless the lock
// holds it.
void CL_ViewportRemove(int localClientNum)
{
    int& count = gActiveFullscreenClientStackCount;
    for (int i = 0; i < count; ++i)
    {
        if (gActiveFullscreenClientStack[i] != localClientNum)
            continue;
        for (int j = i; j < count - 1; ++j)
            gActiveFullscreenClientStack[j] = gActiveFullscreenClientStack[j + 1];
        if (count > gActiveFullscreenClientStackLock)
            --count;
        return;
    }
}
} // namespace

void CL_ViewportInitialize()
{
    gActiveFullscreenClientStackCount = 0;
    gActiveFullscreenClientStackLock = -1;
}

void CL_ViewportLockStack()
{
    gActiveFullscreenClientStackLock = gActiveFullscreenClientStackCount;
}

void CL_ViewportUnlockStack()
{
    gActiveFullscreenClientStackLock = -1;
}

void CL_Viewport(int localClientNum, bool fullScreen, int time)
{
    int& count = gActiveFullscreenClientStackCount;
    int viewClient = localClientNum;
    bool viewFullScreen = fullScreen;
    int viewTime = time;
    if (fullScreen)
    {
        if (count)
            viewTime = 0;
        CL_ViewportRemove(localClientNum);
        // The lock keeps entries that a removal would free, so repeated calls under it fill the stack.
        if (count == FULLSCREEN_STACK_SIZE)
        {
            Com_Printf(CON_CHANNEL_SYSTEM,
                       "WARNING: the full-screen view stack is full; local client %i is not pushed\n",
                       localClientNum);
            return;
        }
        gActiveFullscreenClientStack[count++] = localClientNum;
    }
    else
    {
        if (!count)
        {
            Com_Printf(CON_CHANNEL_SYSTEM,
                       "WARNING!  a call to set the viewport to splitscreen has been made "
                       "with no matching fullscreen call\n");
            return;
        }
        CL_ViewportRemove(localClientNum);
        if (count)
        {
            viewClient = gActiveFullscreenClientStack[count - 1];
            viewFullScreen = true;
            viewTime = 0;
        }
    }
    const int activeCount = CL_GetLocalClientActiveCount();
    if (activeCount > 1)
    {
        CG_SetFullscreenViewLerp(viewClient, viewFullScreen, viewTime, cls.realtime);
        if (CL_IsLocalClientActive(0))
            CG_SetView(0, 0, activeCount);
    }
}

void CL_Viewport_FullScreen_f()
{
    CL_Viewport(0, true, Dvar_GetInt("cl_viewport_lerptime"));
}

void CL_Viewport_SplitScreen_f()
{
    CL_Viewport(0, false, Dvar_GetInt("cl_viewport_lerptime"));
}
