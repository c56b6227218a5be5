// The rectangles the local clients draw their views into, as fractions of the screen, turned into the
// client game's pixel viewport and screen placement, and the blend of a view between its split-screen
// rectangle and the full screen. Only one local client exists, so the only layout is the full screen.
#include "cgame/cg_view.h"

#include "aim_assist/aim_assist.h"
#include "cgame/cg_frame.h"
#include "client/cl_scrplace.h"
#include "client/cl_viewport.h"
#include "client/client.h"

namespace
{
// The resting layouts, with the row chosen by the number of active clients and the column by
// client. The tables below start as copies: the active one is what gets drawn, and a blend moves
// it from base to target.
constexpr ClientViewParams clientViewParamsArray[CG_MAX_LOCAL_CLIENTS][CG_MAX_LOCAL_CLIENTS] = {
    {{0.0f, 0.0f, 1.0f, 1.0f}}};

ClientViewParams baseViewParams[CG_MAX_LOCAL_CLIENTS][CG_MAX_LOCAL_CLIENTS];
ClientViewParams targetViewParams[CG_MAX_LOCAL_CLIENTS][CG_MAX_LOCAL_CLIENTS];
ClientViewParams activeViewParams[CG_MAX_LOCAL_CLIENTS][CG_MAX_LOCAL_CLIENTS];
// Equal start and end times mean that no blend is running.
int viewLerpStartTime;
int viewLerpEndTime;
// Entry 0 names the client whose view leads a blend; CG_IsViewHiding2DElements tests the others
// against it.
int viewRenderOrder[CG_MAX_LOCAL_CLIENTS];

// The layout row of an active-client count, held to the rows that exist.
int LayoutRow(int activeClientCount)
{
    // Counts of 0 and 1 share row 0, and a count above the limit uses the last row.
    if (activeClientCount < 1)
        return 0;
    return activeClientCount > CG_MAX_LOCAL_CLIENTS ? CG_MAX_LOCAL_CLIENTS - 1 : activeClientCount - 1;
}

int LayoutColumn(int index)
{
    // Unlike a row, an index too large falls back to the first column, not the last.
    return index < 0 || index >= CG_MAX_LOCAL_CLIENTS ? 0 : index;
}

void CopyLayout(ClientViewParams (*to)[CG_MAX_LOCAL_CLIENTS],
                const ClientViewParams (*from)[CG_MAX_LOCAL_CLIENTS])
{
    for (int row = 0; row < CG_MAX_LOCAL_CLIENTS; ++row)
        for (int col = 0; col < CG_MAX_LOCAL_CLIENTS; ++col)
            to[row][col] = from[row][col];
}
} // namespace

// Must run before CG_SetView: the zero-filled tables have a height of 0, by which the aspect is
// divided.
void CG_InitViewDefaults()
{
    CopyLayout(baseViewParams, clientViewParamsArray);
    CopyLayout(targetViewParams, clientViewParamsArray);
    CopyLayout(activeViewParams, clientViewParamsArray);
    viewLerpStartTime = 0;
    viewLerpEndTime = 0;
    viewRenderOrder[0] = 0;
    CL_ViewportInitialize();
}

void CG_SetView(int localClientNum, int viewIndex, int activeClientCount)
{
    const ClientViewParams& v = activeViewParams[LayoutRow(activeClientCount)][LayoutColumn(viewIndex)];
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    cgs_t* cgs = &cgsArray[localClientNum];
    // The casts cut off fractions: half of a 1367 pixel width gives 683.
    cgs->viewX = static_cast<int>(v.x * static_cast<float>(width));
    cgs->viewY = static_cast<int>(v.y * static_cast<float>(height));
    cgs->viewWidth = static_cast<int>(v.width * static_cast<float>(width));
    cgs->viewHeight = static_cast<int>(v.height * static_cast<float>(height));
    // A half-width, full-height view on a 16:9 screen gets about 0.89. The placement below is
    // given the whole screen's aspect instead.
    cgs->viewAspect = v.width * aspect / v.height;
    R_SetAllowShadowMaps(activeClientCount == 1);
    ScrPlace_SetupViewport(&scrPlaceView[localClientNum], cgs->viewX, cgs->viewY, cgs->viewWidth,
                           cgs->viewHeight, aspect);
    // The client state may not exist yet, or may have no snapshot, when the view is set.
    if (cgArray && cgArray[localClientNum].snap)
        AimAssist_UpdateScreenDim(localClientNum);
}

void CG_ForceFullScreenView()
{
    CG_SetView(0, 0, 1);
}

ClientViewParams* CG_GetLocalClientViewParams(int localClientNum)
{
    // Points into the live table, so the values move during a blend, and writing through the
    // pointer changes the view.
    return &activeViewParams[LayoutRow(CL_GetLocalClientActiveCount())][LayoutColumn(localClientNum)];
}

void CG_SetFullscreenViewLerp(int localClientNum, bool fullscreen, int duration, int now)
{
    const int row = LayoutRow(CL_GetLocalClientActiveCount());
    const int client = LayoutColumn(localClientNum);
    // Starting from the active rectangles lets a new blend take over from a half-finished one
    // without a jump.
    CopyLayout(baseViewParams, activeViewParams);
    CopyLayout(targetViewParams, clientViewParamsArray);
    if (fullscreen)
        targetViewParams[row][client] = {0.0f, 0.0f, 1.0f, 1.0f};
    viewRenderOrder[0] = client;
    // The duration is in seconds and the clock in milliseconds: 2 from 5000 ends at 7000. A
    // duration of 0 makes the times equal, so the update below goes straight to the target.
    viewLerpEndTime = now + 1000 * duration;
    viewLerpStartTime = now;
    CG_UpdateViewLerp(now);
}

void CG_UpdateViewLerp(int curtime)
{
    const int count = CL_GetLocalClientActiveCount();
    if (count <= 1)
        return;
    float f = 1.0f;
    if (viewLerpStartTime != viewLerpEndTime)
    {
        // From 5000 to 7000, a time of 5500 gives 1 - 1500 / 2000 = 0.25. The clamp holds times
        // outside the blend to its ends.
        f = 1.0f - static_cast<float>(viewLerpEndTime - curtime) /
                       static_cast<float>(viewLerpEndTime - viewLerpStartTime);
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    const int row = LayoutRow(count);
    ClientViewParams& active = activeViewParams[row][0];
    const ClientViewParams& base = baseViewParams[row][0];
    const ClientViewParams& target = targetViewParams[row][0];
    // At f = 1 the sums below give exactly the target, so later calls find nothing to change and
    // skip CG_SetView.
    if (active.x != target.x || active.y != target.y || active.width != target.width ||
        active.height != target.height)
    {
        active.x = base.x * (1.0f - f) + target.x * f;
        active.y = base.y * (1.0f - f) + target.y * f;
        active.width = base.width * (1.0f - f) + target.width * f;
        active.height = base.height * (1.0f - f) + target.height * f;
        CG_SetView(0, 0, count);
    }
    if (f == 1.0f)
        viewLerpStartTime = viewLerpEndTime = 0;
}

bool CG_IsViewHiding2DElements(int localClientNum)
{
    if (CL_GetLocalClientActiveCount() <= 1)
        return false;
    // During a blend only the leading client keeps its 2D elements.
    if (viewLerpStartTime != viewLerpEndTime && viewRenderOrder[0] != localClientNum)
        return true;
    if (viewRenderOrder[0] == localClientNum)
        return false;
    const ClientViewParams& first =
        activeViewParams[LayoutRow(CL_GetLocalClientActiveCount())][LayoutColumn(viewRenderOrder[0])];
    // With no blend running, the others stay hidden while the leading view fills the screen: 1 - 0
    // passes, a width of 0.5 does not.
    return first.width - first.x >= 1.0f && first.height - first.y >= 1.0f;
}

int CG_GetViewPriority(int localClientNum)
{
    return viewRenderOrder[LayoutColumn(localClientNum)];
}
