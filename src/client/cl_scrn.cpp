// The screen update: once per engine frame (and from blocking places such as loading) it chooses by the
// connection state what to draw, draws the console on top and hands the command lists to the renderer.
#include "client/cl_scrn.h"

#include "cgame/cg_frame.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_services.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "game/g_main.h"
#include "host/os/os.h"
#include "platform/gpad.h"
#include "platform/kes/kes.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"
#include "server/net_chan.h"
#include "sound/sound.h"
#include "ui/ui.h"

#include <cstdio>

int scr_initialized;
std::atomic<int> updateScreenCalled;

namespace
{
// Clears the running flag however the frame ends, an error unwinding it included.
struct UpdateScreenClaim
{
    ~UpdateScreenClaim() { updateScreenCalled.store(0); }
};

// The frame-rate meter's window.
constexpr int FPS_WINDOW_FRAMES = 3600;
int s_fpsFrameCount;
double s_fpsSum;

bool DrawActiveFrame(int localClientNum, int serverTime, int renderScreen)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (cg_drawActiveFrameHook)
        return cg_drawActiveFrameHook(localClientNum, serverTime, renderScreen);
#endif
    return CG_DrawActiveFrame(localClientNum, serverTime, CL_GetDemoType(), CUBEMAPSHOT_NONE, 0,
                              renderScreen) != 0;
}
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
bool (*cg_drawActiveFrameHook)(int localClientNum, int serverTime, int renderScreen);
#endif

void SCR_Init()
{
    scr_initialized = 1;
}

void SCR_UpdateScreen()
{
    COM_TRACE_CALL();
    if (updateScreenCalled.load())
    {
        OSYieldThread();
        return;
    }
    const clientUIActive_t& ui = clientUIActives[0];
    if (ui.connectionState == CA_LOADING ||
        ((ui.connectionState == CA_CONNECTED || ui.connectionState == CA_SENDINGSTATS) && ui.mapPreloaded))
        Sys_LoadingKeepAlive();
    if (!scr_initialized || com_errorEntered)
        return;
    // The render thread keeping the screen alive and the main thread may both get here: the exchange
    // lets exactly one of them run the frame.
    if (updateScreenCalled.exchange(1))
    {
        OSYieldThread();
        return;
    }
    UpdateScreenClaim claim;
    SCR_UpdateFrame();
}

void SCR_UpdateFrame()
{
    R_BeginFrame();
    SND_InitFXSounds();
    R_FoliageBeginFrame();
    CG_ClearSoundPlaybackTracking();

    int localClientNum = 0;
    int refreshedUI = 0;
    bool cgameDrew = false;
    if (CL_AllLocalClientsDisconnected())
    {
        if (Sys_IsMainThread())
            cgameDrew = CL_CGameRendering(0);
    }
    else if (Sys_IsMainThread() && CL_IsLocalClientActive(0) &&
             clientUIActives[0].connectionState == CA_ACTIVE)
    {
        localClientNum = CG_GetViewPriority(0);
        if (CL_IsLocalClientActive(localClientNum))
        {
            cgameDrew = CL_CGameRendering(localClientNum);
            if (cgameDrew)
                refreshedUI = 1;
        }
    }
    // When the client game drew, the renderer runs the sound frame while it builds the scene.
    if (!cgameDrew)
        CL_UpdateSound();

    SCR_DrawScreenField(localClientNum, refreshedUI);
    CL_DrawScreen(localClientNum);

    R_FoliageEndFrame();
    if (Dvar_GetBool("cl_pacefps"))
        SCR_ShowFPS();
    R_EndFrame();
    R_IssueRenderCommands(~0u);
}

bool CL_CGameRendering(int localClientNum)
{
    kesUpdate();
    UI_UpdateWiiFrameLock(localClientNum);
    if (clientUIActives[0].connectionState != CA_ACTIVE)
        return false;
    R_BeginClientCmdList2D();
    const int serverTime = clients ? clients[0].serverTime : 0;
    if (DrawActiveFrame(localClientNum, serverTime, !UI_IsFullscreen(localClientNum)))
    {
        if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
        {
            UI_UpdateTime(localClientNum, cls.realtimepause);
            UI_Refresh(localClientNum);
        }
        else
        {
            Wii_EnableDPD(true);
        }
        R_AddCmdEndOfList();
        return true;
    }
    // The client game's prediction sends the packet when it draws; without a frame it is sent here.
    CL_SendCmd(localClientNum);
    return false;
}

void SCR_DrawScreenField(int localClientNum, int refreshedUI)
{
    R_BeginSharedCmdList();
    R_AddCmdProjectionSet2D();
    if (!cls.uiStarted)
    {
        SCR_ClearScreen();
        return;
    }
    UI_UpdateTime(localClientNum, cls.realtimepause);
    const connstate_t state = clientUIActives[0].connectionState;
    if (!UI_IsFullscreen(localClientNum))
    {
        switch (state)
        {
        case CA_CONNECTING:
        case CA_CHALLENGING:
        case CA_CONNECTED:
        case CA_SENDINGSTATS:
        case CA_LOADING:
        case CA_PRIMED:
            SCR_ClearScreen();
            UI_Refresh(localClientNum);
            UI_DrawConnectScreen(localClientNum);
            refreshedUI = 1;
            break;
        case CA_CINEMATIC:
        case CA_UICINEMATIC:
            SCR_ClearScreen();
            SCR_DrawCinematic(localClientNum);
            break;
        case CA_LOGO:
            SCR_ClearScreen();
            CL_DrawLogo(localClientNum);
            break;
        case CA_DISCONNECTED:
            SCR_ClearScreen();
            SND_MapRestart();
            break;
        case CA_ACTIVE:
            UI_CheckForLoadingControllerDisconnects();
            if (gInitialSaveState == 1)
            {
                UI_SetActiveMenu(0, UIMENU_SAVE_SAVING);
                gInitialSaveState = 3;
            }
            break;
        default:
            // A map restart has nothing of its own to show for the frame or two it lasts.
            SCR_ClearScreen();
            break;
        }
    }
    else
    {
        switch (state)
        {
        case CA_ACTIVE:
            break;
        case CA_UICINEMATIC:
            SCR_ClearScreen();
            SCR_DrawCinematic(localClientNum);
            break;
        default:
            // A level movie or a map restart under a full-screen menu shows only the menu.
            SCR_ClearScreen();
            break;
        }
    }
    if (!refreshedUI && Key_IsCatcherActive(localClientNum, KEYCATCH_UI))
        UI_Refresh(localClientNum);
    if (net_showprofile && Dvar_GetBool("net_showprofile"))
        Net_DisplayProfile(localClientNum);
}

void CL_DrawScreen(int localClientNum)
{
    if (!cls.rendererStarted)
        return;
    CL_SetFullScreenViewport();
    R_AddCmdProjectionSet2D();
    Con_DrawConsole(localClientNum);
    HBM_DrawUnavailable();
}

void SCR_ClearScreen()
{
    static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    R_AddCmdClearScreen(1, black, 1.0f, 0);
}

void SCR_UpdateRumble()
{
    const int port = CL_ControllerIndexFromLocalClient(0);
    if (port >= 0)
        GPad_UpdateRumbles(port);
}

float CL_GetMenuBlurRadius(int localClientNum)
{
    if (Key_IsCatcherActive(localClientNum, KEYCATCH_UI) && cls.uiStarted &&
        clientUIActives[0].connectionState != CA_CINEMATIC)
        return UI_GetBlurRadius(localClientNum);
    return 0.0f;
}

void CL_UpdateSound()
{
    SND_PlayFXSounds();
    SND_UpdateLoopingSounds();
    SND_Update();
}

void SCR_DrawSmallStringExt(int x, int y, const char* string, const float* setColor)
{
    R_AddCmdDrawText(string, 0x7FFFFFFF, cls.consoleFont, static_cast<float>(x),
                     static_cast<float>(y + R_TextHeight(cls.consoleFont)), 1.0f, 1.0f, 0.0f, setColor, 0);
}

void SCR_ShowFPS()
{
    // The rate of the frame just measured; none before the first measured frame.
    const float current = cls.realFrametime > 0 ? 1000.0f / static_cast<float>(cls.realFrametime) : 0.0f;
    if (++s_fpsFrameCount > FPS_WINDOW_FRAMES)
    {
        s_fpsFrameCount = 1;
        s_fpsSum = 0.0;
    }
    s_fpsSum += current;

    static const float lightGreen[4] = {0.5f, 1.0f, 0.5f, 1.0f};
    static const float lightOrange[4] = {1.0f, 0.7f, 0.3f, 1.0f};
    static const float fadedRed[4] = {1.0f, 0.2f, 0.2f, 0.6f};
    const float* color = current > 59.0f ? lightGreen : current > 50.0f ? lightOrange : fadedRed;
    char text[64];
    std::snprintf(text, sizeof(text), "FPS: %.3f (%.3f)", static_cast<double>(current),
                  s_fpsSum / s_fpsFrameCount);
    R_AddCmdDrawText(text, 0x7FFFFFFF, R_RegisterFont("fonts/consoleFont", 0), 100.0f, 125.0f, 4.0f, 4.0f,
                     0.0f, color, 0);
}

DemoType CL_GetDemoType()
{
    return G_DemoPlaying() ? DEMO_TYPE_SERVER : DEMO_TYPE_NONE;
}

void SCR_DrawDemoRecording() {}

void SCR_UpdateLoadScreen() {}
