// The renderer's configuration, registration and shutdown, the video configuration and the team colours.
#include "render/r_init.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "game/g_main.h"
#include "platform/sys_services.h"
#include "render/r_backend_data.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_stream.h"
#include "render/r_sun.h"
#include "render_back/render_back.h"
#include "vrx/vrx_fifo.h"

#include <cmath>
#include <cstring>

// A 640 x 480 scene on a 640 x 480 display; wide screen as the console's display setting says.
vidConfig_t vidConfig = {640, 480, 640, 480, 60.0f, 0, 0, 1, 4.0f / 3.0f, 1.0f, 1.0f, 1024, 0, false};

namespace
{
// Set after the first complete hardware set-up. R_Shutdown leaves it set, so a later registration
// repeats only R_InitSystems.
bool s_windowExists;
// Static because the command system is given its address, which must stay valid after
// R_RegisterCmds returns.
cmd_function_s s_imageListCmd;

struct GfxWindowParms
{
    bool isWideScreen;
    bool isHiDef;
    int sceneWidth;
    int sceneHeight;
    int displayWidth;
    int displayHeight;
    int aaSamples;
};

// The size is 640 x 480 in both modes. Wide screen changes only the shape of a pixel, which
// R_StoreWindowSettings works out.
void R_SetWndParms(GfxWindowParms* wndParms)
{
    wndParms->isWideScreen = R_WiiIsWideScreen();
    wndParms->isHiDef = false;
    wndParms->sceneWidth = 640;
    wndParms->sceneHeight = 480;
    wndParms->displayWidth = 640;
    wndParms->displayHeight = 480;
    wndParms->aaSamples = 1;
}

constexpr float WIDE_ASPECT = 16.0f / 9.0f;
constexpr float NORMAL_ASPECT = 4.0f / 3.0f;

void R_StoreWindowSettings(const GfxWindowParms* wndParms)
{
    vidConfig.sceneWidth = static_cast<unsigned int>(wndParms->sceneWidth);
    vidConfig.sceneHeight = static_cast<unsigned int>(wndParms->sceneHeight);
    vidConfig.displayWidth = static_cast<unsigned int>(wndParms->displayWidth);
    vidConfig.displayHeight = static_cast<unsigned int>(wndParms->displayHeight);
    vidConfig.isWideScreen = wndParms->isWideScreen;
    vidConfig.isHiDef = wndParms->isHiDef;
    vidConfig.aspectRatioWindow = wndParms->isWideScreen ? WIDE_ASPECT : NORMAL_ASPECT;
    // The exact float comparison is sound because the field has just been assigned one of the two
    // constants.
    Dvar_SetBoolByName("wideScreen", vidConfig.aspectRatioWindow != NORMAL_ASPECT);
    vidConfig.isFullscreen = 1;
    vidConfig.aspectRatioWindow = R_WiiIsWideScreen() ? WIDE_ASPECT : NORMAL_ASPECT;
    vidConfig.displayFrequency = 60.0f;
    vidConfig.maxTextureSize = 1024;
    // Width over height of one pixel on screen: 16/9 * 480 / 640 = 1.333 in wide screen, 4/3 * 480
    // / 640 = 1.0 otherwise. The sizes must be stored before this.
    vidConfig.aspectRatioScenePixel = vidConfig.aspectRatioWindow * static_cast<float>(vidConfig.sceneHeight) /
                                      static_cast<float>(vidConfig.sceneWidth);
    vidConfig.aspectRatioDisplayPixel = vidConfig.aspectRatioWindow *
                                        static_cast<float>(vidConfig.displayHeight) /
                                        static_cast<float>(vidConfig.displayWidth);
}

bool R_CreateForInitOrReset()
{
    Com_Printf(CON_CHANNEL_GFX, "Initializing render targets...\n");
    R_InitRenderTargets();
    RB_StreamInit();
    R_StreamInit();
    R_GeomStreamInit();
    R_SimpleWaterInit();
    R_InitRenderBuffers();
    Com_Printf(CON_CHANNEL_GFX, "Initializing dynamic buffers...\n");
    R_CreateDynamicBuffers();
    Com_Printf(CON_CHANNEL_GFX, "Initializing particle cloud buffer...\n");
    R_CreateParticleCloudBuffer();
    Com_Printf(CON_CHANNEL_GFX, "Creating Direct3D queries...\n");
    RB_AllocSunSpriteQueries();
    RB_AllocCoronaSpriteQueries();
    return true;
}

// The part of start-up that runs at every registration: last in R_InitHardware the first time,
// alone after that. It has to be repeated because R_InitGlobalStructs has just cleared rg and rgp.
void R_InitSystems()
{
    R_InitImages();
    Material_Init();
    R_InitLightDefs();
    R_ClearFogs();
    R_InitWaterSimulation();
}

bool R_InitHardware(const GfxWindowParms* wndParms)
{
    R_InitWii();
    // Fills vidConfig before the viewport and the render targets are set up, so that whatever they
    // read from it is current.
    R_StoreWindowSettings(wndParms);
    RB_InitSceneViewport();
    RB_InitCodeConstants();
    if (!R_CreateForInitOrReset())
        return false;
    // No cinematic set-up while ConnectingPaths() holds; the rest of the start-up is the same.
    if (!ConnectingPaths())
        R_Cinematic_Init();
    Com_Printf(CON_CHANNEL_GFX, "Setting initial state...\n");
    RB_SetInitialState();
    R_InitScene();
    R_InitSystems();
    return true;
}

void R_InitGraphicsApi()
{
    if (s_windowExists)
    {
        R_InitSystems();
        return;
    }
    // Creation cannot fail here; it is tried until it succeeds, as on the console.
    for (;;)
    {
        // Filled anew on each pass, so every try uses the console's current wide-screen setting.
        GfxWindowParms wndParms;
        R_SetWndParms(&wndParms);
        if (R_InitHardware(&wndParms))
            break;
    }
    s_windowExists = true;
}

// Runs at every R_Init, so pointers and values kept in rg and rgp do not survive a new
// registration. The statistics pointer of R_TrackStatistics and the team colours must be set again
// afterwards.
void R_InitGlobalStructs()
{
    rg = r_globals_t{};
    memset(&rgp, 0, sizeof(rgp));
    RB_InitBackendGlobalStructs();
    // A quaternion with w = 1 and the rest zero is no rotation.
    rg.identityPlacement.base.quat[3] = 1.0f;
    rg.identityPlacement.scale = 1.0f;
    GfxViewParms& parms = rg.identityViewParms;
    // Only the diagonals are written; the zeros elsewhere come from the reset of rg above.
    for (GfxMatrix* m : {&parms.viewMatrix, &parms.projectionMatrix, &parms.viewProjectionMatrix,
                         &parms.inverseViewProjectionMatrix})
        for (int i = 0; i < 4; ++i)
            m->m[i][i] = 1.0f;
}

void R_Register()
{
    R_RegisterDvars();
    R_RegisterCmds();
}

void R_Init()
{
    Com_Printf(CON_CHANNEL_GFX, "----- R_Init -----\n");
    r_glob.haveThreadOwnership = true;
    Swap_Init();
    R_Register();
    // Has to precede the steps that fill rg and rgp, as it would wipe whatever they had stored.
    R_InitGlobalStructs();
    R_InitDrawMethod();
    R_InitGraphicsApi();
    RB_RegisterBackendAssets();
    R_InitWater();
}

// Rounds to the nearest byte and clamps: 0.5 gives floor(128.0) = 128, 1.2 gives 306 and so 255,
// -0.2 gives 0. The clamp comes before the cast because converting a float outside the byte's
// range is undefined.
unsigned char ColorChannelByte(float c)
{
    const float scaled = floorf(c * 255.0f + 0.5f);
    if (scaled <= 0.0f)
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(scaled);
}
} // namespace

void R_ConfigureRenderer(const GfxConfiguration* config)
{
    // Copied, so the caller's structure need not outlive the call.
    gfxCfg = *config;
    R_InitRenderCommands();
}

void R_BeginRegistration(vidConfig_t* vidConfigOut)
{
    R_Init();
    *vidConfigOut = vidConfig;
    // A start without the render thread (a dedicated server's) has no one to hand the screen to.
    r_glob.startedRenderThread = threadId[THREAD_CONTEXT_BACKEND] != nullptr;
    // Gives up the ownership R_Init claimed, once all set-up on this thread is done.
    R_ReleaseThreadOwnership();
}

void R_EndRegistration()
{
    Material_FinishLoading();
}

void R_Shutdown(int destroyWindow)
{
    (void)destroyWindow;
    // Waits for the render thread first, so that nothing below is torn down while it is still
    // drawing.
    R_SyncRenderThread();
    r_glob.startedRenderThread = false;
    R_ShutdownStreams();
    R_SaveLightVisHistory();
    R_ShutdownLightDefs();
    R_VertexStream2_Shutdown();
    R_FoliageShutdown();
    R_ClearSkyboxModel();
    // Cleared after the steps above, which may still need the world. R_UnloadWorld raises an error
    // until this is done.
    rgp.world = nullptr;
    R_UnregisterCmds();
}

void R_ComErrorCleanup()
{
    // Without frontEndDataOut there are no commands to abandon; the wait for the render thread
    // happens either way.
    if (frontEndDataOut)
        R_AbortRenderCommands();
    R_SyncRenderThread();
}

void R_UnloadWorld()
{
    if (rgp.world)
        Sys_Error("Cannot unload bsp while it is in use");
}

void R_TrackStatistics(trStatistics_t* stats)
{
    // Keeps the pointer, not a copy: the caller's structure must live as long as it is set here.
    rg.globalstats = stats;
}

// Both inputs are four floats, nominally 0 to 1; the fourth channel is converted like the others.
void R_UpdateTeamColors(const float* color_allies, const float* color_axis)
{
    for (int i = 0; i < 4; ++i)
    {
        rg.color_allies.array[i] = ColorChannelByte(color_allies[i]);
        rg.color_axis.array[i] = ColorChannelByte(color_axis[i]);
    }
}

int R_IsHiDef()
{
    return vidConfig.isHiDef;
}

int R_IsWideScreen()
{
    // Answers from the value stored at hardware set-up and does not ask the console again.
    return vidConfig.isWideScreen;
}

// Everything the renderer sets up once is set up by its registration on this platform.
void R_InitOnce() {}

void R_ShutdownStreams() {}

// Called in every R_Init and undone by R_Shutdown, so the command is added once per registration.
void R_RegisterCmds()
{
    Cmd_AddCommandInternal("imagelist", R_ImageList_f, &s_imageListCmd);
}

void R_UnregisterCmds()
{
    Cmd_RemoveCommand("imagelist");
}

#ifdef BRANDVELL_TEST_HOOKS
void R_ForgetWindowForTest()
{
    s_windowExists = false;
}

void R_ResetForTest()
{
    r_glob.haveThreadOwnership = false;
    r_glob.startedRenderThread = false;
    r_glob.isRenderingRemoteUpdate = false;
    r_glob.screenUpdateNotify = 0;
    r_glob.remoteScreenUpdateNesting = 0;
    r_glob.backEndFrameCount = 0;
    R_Cinematic_ResetForTest();
    // The identity placement and matrices are cleared too, and stay so until R_InitGlobalStructs
    // runs again.
    rg = r_globals_t{};
    memset(&rgp, 0, sizeof(rgp));
    R_ForgetWindowForTest();
    RB_ForgetPipeForTest();
    vrxFifoResetForTest();
    R_ClearDrawLog();
    R_StreamResetForTest();
}
#endif
