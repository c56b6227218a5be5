// The module's entry and main loop: GameMain's start-up order, the memory set-up and the two ways out.
#include "platform/sys_main.h"

#include "bgame/bgame.h"
#include "cgame/cg_public.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/fatal_exception.h"
#include "core/huffman.h"
#include "core/hunk.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "database/database.h"
#include "effects/effects.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_world.h"
#include "host/lc/lc.h"
#include "host/loader/loader.h"
#include "ik/ik.h"
#include "platform/kes/kes.h"
#include "platform/nand_save.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/r_backend_data.h"
#include "render/r_foliage.h"
#include "render/r_scene.h"
#include "render_back/rb_db.h"
#include "render_back/rb_tech_model.h"
#include "render_back/rb_tech_tev.h"
#include "render_back/rb_tech_unlit.h"
#include "render_back/render_back.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "server/net_chan.h"
#include "server/server.h"
#include "vehicle/veh_level.h"
#include "vrx/vrx.h"

#include <cstring>

char sys_cmdline[SYS_CMDLINE_SIZE];
char sys_cmdlineCut[SYS_CMDLINE_CUT_SIZE];
bool gResetFadeSound;
bool g_memory_init;

namespace
{
typedef void (*StaticInitialiser)();

// Lower layers first: the formatting buffers before anything that might print, the script string
// storage before the dvar registry whose texts are canonical strings. Each takes permanent memory in
// the "Globals" phase, which the first allocation opens.
const StaticInitialiser s_staticInitialisers[] = {
    Com_InitVaBuffers,
    LargeLocal_StaticInit,
    MT_StaticInit,
    SL_StaticInit,
    Dvar_StaticInit,
    Com_InitStaticBuffers,
    DB_StaticInit,
    Com_DObjStaticInit,
    IK_StaticInit,
    VehAnim_StaticInit,
    VEH_StaticInit,
    VP_StaticInit,
    Flame_StaticInit,
    FX_StaticInit,
    Netchan_StaticInit,
    SV_SnapshotStaticInit,
    CG_StaticInit,
    R_AllocBackEndData,
    R_AllocScene,
    R_AllocFoliageModelInfos,
    RB_AllocPipeMemory,
    HashConstantAndTextureNames,
    RB_TechModelStaticInit,
    RB_HashUnlitTechniqueNames,
    RB_CompileTechniquePatterns,
    Phys_StaticInit,
    Destructible_StaticInit,
    nullptr,
};
// Steps before Com_Init have nothing an error could be cleaned up from: any error there ends start-up
// with its text, as a fatal one does.
template <typename Step> void Sys_RunStartupStep(Step step)
{
    try
    {
        ComErrorSite site;
        step();
    }
    catch (const ComErrorUnwind&)
    {
        Sys_Error("%s", com_errorMessage);
    }
}

// Main-thread steps outside Com_Frame arm their own site; an error there ends as a frame's does.
template <typename Step> void Sys_RunMainStep(Step step)
{
    try
    {
        ComErrorSite site;
        step();
    }
    catch (const ComErrorUnwind&)
    {
        // Cleaned up below for the error's level.
    }
    Com_RecoverFromError();
}
} // namespace

void Sys_RunStaticInitialisers()
{
    for (const StaticInitialiser* init = s_staticInitialisers; *init; ++init)
        (*init)();
}

void Sys_InitRenderWork()
{
    PMem_BeginAlloc("WiiInit", 1, TRACK_MISC);
    Sys_SetAllocName("RenderAllocBuffer");
    vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, RENDER_WORK_SIZE, true);
    PMem_EndAlloc("WiiInit", 1);
}

void InitMemory()
{
    if (g_memory_init)
        return;
    g_memory_init = true;
    PMem_Init();
    Sys_InitRenderWork();
}

void Sys_BuildCommandLine(int argc, char** argv)
{
    sys_cmdline[0] = 0;
    sys_cmdlineCut[0] = 0;
    if (argc < 2)
        return;
    // Each argument goes on at the length kept so far: a bounded string copy clears the whole rest of
    // the line every time, and joining many arguments was mostly that.
    constexpr size_t kept = sizeof(sys_cmdline) - 1;
    size_t len = 0;
    size_t wanted = 0;             // the whole line's length
    const char* leftOut = nullptr; // where the first argument the line cannot hold whole goes on
    auto append = [&](const char* text, bool argument)
    {
        size_t whole = strlen(text);
        size_t count = whole < kept - len ? whole : kept - len;
        memcpy(sys_cmdline + len, text, count);
        len += count;
        sys_cmdline[len] = 0;
        wanted += whole;
        if (argument && count < whole && !leftOut)
            leftOut = text + count;
    };
    append(argv[1], true);
    for (int i = 2; i < argc; ++i)
    {
        append(" ", false);
        append(argv[i], true);
    }
    // What the line cannot hold is left out and named where it begins, so that a long line typed at the
    // loader never ends start-up. The console shows nothing yet: start-up prints the warning once it does.
    if (leftOut)
        snprintf(sys_cmdlineCut, sizeof(sys_cmdlineCut),
                 "WARNING: Command line is too long (%zu/%zu) and was truncated before: '%.64s'\n", wanted,
                 kept, leftOut);
}

void Sys_Startup(int argc, char** argv)
{
    HBM_Suspend();
    DbTypeSizePrint();
    if (!IsUsingRelModules())
        LCEnable();
    Sys_SetupKXCallbacks(0, 307200);
    Sys_InitMainThread();
    Kes_Startup(nullptr);
    PMem_EndAlloc("Globals", 1);
    InitMemory();
    Com_InitParse();
    Dvar_Init();
    InitWiiTechniques();
    InitTiming();
    Sys_RunStartupStep([&] { Sys_BuildCommandLine(argc, argv); });
    Sys_Milliseconds();
    LoadSymbolTable();
    zqInit();
    Sys_AddThreadLocalMemory(&bgs, sizeof(bgs));
    Sys_AddThreadLocalMemory(&bloc, sizeof(bloc));

    gWiiPostRetraceCallback = WiiPostRetraceCallback;
    Com_Init(sys_cmdline);
    if (sys_cmdlineCut[0])
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "%s", sys_cmdlineCut);
    gResetFadeSound = true;
    XFONTInit(640, gSharedXFBsize);
    XFONTSetFrameBuffer(gSharedXFB);
    XFONTSetFgColor(1);
    WiiLoadPersistentState();
    Sys_RunMainStep(WiiCheckNAND);
    HBM_Resume();
    SetNotFirstInvocation();
}

int GameMain(int argc, char** argv)
{
    try
    {
        Sys_Startup(argc, argv);
        try
        {
            for (;;)
            {
                Sys_RunMainStep(WiiHandleErrors);
                if (gCurrentError == 0)
                    Com_Frame();
                Sys_RunMainStep(kesUpdate);
            }
        }
        catch (const QuitGameUnwind&)
        {
            MEMDestroyExpHeap(gHeapMem2);
            return 0;
        }
    }
    catch (const SysQuitUnwind&)
    {
        return 1;
    }
}

void QuitGame()
{
    WiiSavePersistentState();
    throw QuitGameUnwind{-1};
}

void _epilog() {}

void _unresolved()
{
    Sys_Error("Unresolved symbol");
}
