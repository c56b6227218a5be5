// The console on a 640x480 display as the two console targets drive it: fonts, placements, channels,
// every destination showing every channel, local client 0 active, and a reset between runs.
#pragma once

#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/common.h"
#include "core/localization.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"

inline clientActive_t g_fuzzClient;
// Chat lines the console sends queue here as reliable commands.
inline clientConnection_t g_fuzzConnection;

inline void Fuzz_StartConsoleOnce(void (*registerMore)())
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineWithFreshCommands();
    Fuzz_ResetServerStrings();
    Dvar_RegisterBool("cl_noprint", false, 0, "");
    Dvar_RegisterBool("cg_subtitles", true, 0, "");
    Dvar_RegisterString("language", "english", 0, "");
    com_developer = Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
    SEH_InitLanguage();
    cls.consoleFont = R_RegisterFont("fonts/consoleFont", 0);
    cls.whiteMaterial = Material_RegisterHandle("white", 0);
    cls.vidConfig = {640, 480, 640, 480, 60.0f, 0, 0, 1, 4.0f / 3.0f, 1.0f, 1.0f, 1024, 0, false};
    ScrPlace_Init();
    ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
    scrPlaceView[0] = scrPlaceFull;
    Con_InitChannels();
    Con_Init();
    for (int dest = CON_DEST_CONSOLE; dest < CON_DEST_COUNT; ++dest)
        Con_FilterShowChannel(static_cast<print_msg_dest_t>(dest), "*", true);
    clients = &g_fuzzClient;
    clientConnections = &g_fuzzConnection;
    cl_maxLocalClients = 1;
    clientUIActives[0].active = true;
    clientUIActives[0].isRunning = true;
    clientUIActives[0].connectionState = CA_ACTIVE;
    if (registerMore)
        registerMore();
    started = true;
}

// The console record, its windows and the clock as a first print leaves them.
inline void Fuzz_ResetConsole()
{
    con = {};
    Con_OneTimeInit();
    g_fuzzClient.serverTime = 0;
    g_fuzzConnection.reliableSequence = g_fuzzConnection.reliableAcknowledge = 0;
    R_ClearDrawLog();
}

inline void Fuzz_SetLanguage(int language)
{
    Dvar_SetIntByName("loc_language", language);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    SEH_UpdateCurrentLanguage();
}
