// Menu_PaintAll per frame over two contexts of the sample disc: the HUD menus of "ui/hud.txt" (common.ff),
// loaded into a context of their own as the client game loads them, and the front end's full-screen main
// menu of "ui/menus.txt" (ui.ff), opened. Each frame's 2-D commands are cleared before the next frame, as a
// frame's start clears them; the draw log is off. The HUD's owner draws hand their ids to the client game,
// which does not run here, so case (a) is the painter's own walk over the HUD's menus and items.
//
// No peer does this work: the time per frame is printed against the 16.7 ms frame of the display's 60 Hz,
// with the design target of 0.3 ms (1.8 % of the frame). Before timing, each context must paint its menus
// (the main menu's commands must reach the list), and 1,000 frames of each, counted, must allocate nothing
// from the heap; either failing fails the benchmark (exit code 1).
#include "alloc_count.h"
#include "client/cl_scrplace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "database/db_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "script/scr_stringlist.h"
#include "ui/ui_assets.h"
#include "ui/ui_cgame.h"
#include "ui/ui_menus.h"
#include "ui/ui_settings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr double FRAME_USEC = 1e6 / 60.0;
constexpr double TARGET_USEC = 300.0;
constexpr int COUNTED_FRAMES = 1000;

UiContext g_hud;
UiContext g_frontEnd;

bool LoadZone(const char* name)
{
    const std::string path = std::string(BRANDVELL_SAMPLE_DISC_SOURCE) + "/" + name + ".ff";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> zone{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!zone.empty() && DB_LoadZoneBytesForTest(zone.data(), zone.size(), name, 0))
        return true;
    std::fprintf(stderr, "ui_menu_paint: %s does not load: %s\n", path.c_str(), com_errorMessage);
    return false;
}

bool SetUp()
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    SL_Init(SCRIPTINSTANCE_SERVER);
    Dvar_Init();
    UI_RegisterDvars();
    DB_ResetDatabaseForTest();
    // The start-up zones in their order: the menus' materials are references to the graphics defaults'.
    for (const char* zone : {"code_post_gfx", "common", "ui"})
        if (!LoadZone(zone))
            return false;
    Material_Init();
    UI_AssetCache();
    ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
    ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
    R_KeepDrawLogInMemory(false);

    Menu_Setup(&g_hud);
    UI_AddMenuList(&g_hud, UI_LoadMenus("ui/hud.txt", 3));
    Menu_Setup(&g_frontEnd);
    UI_AddMenuList(&g_frontEnd, UI_LoadMenus("ui/menus.txt", 1));
    if (Menu_Count(&g_hud) < 10 || !Menus_FindByName(&g_frontEnd, "main"))
    {
        std::fprintf(stderr, "ui_menu_paint: the disc's menu lists are missing (%d HUD menus)\n",
                     Menu_Count(&g_hud));
        return false;
    }
    Menus_OpenByName(&g_frontEnd, "main");
    return true;
}

void PaintFrame(UiContext* dc)
{
    dc->realTime += 16;
    R_ClearCmdList();
    Menu_PaintAll(dc);
}

// Bytes of 2-D commands one frame of the context queues.
int QueuedBytes(UiContext* dc)
{
    PaintFrame(dc);
    return s_cmdList->usedTotal;
}

void BM_PaintHudMenus(benchmark::State& state)
{
    for (auto _ : state)
        PaintFrame(&g_hud);
}

void BM_PaintMainMenu(benchmark::State& state)
{
    for (auto _ : state)
        PaintFrame(&g_frontEnd);
}

bench::Spread ShareOfFrame(bench::Spread s)
{
    s.min = 100.0 * s.min / FRAME_USEC;
    s.median = 100.0 * s.median / FRAME_USEC;
    s.max = 100.0 * s.max / FRAME_USEC;
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    try
    {
        if (!SetUp())
            return 1;
    }
    catch (const ComErrorUnwind&)
    {
        std::fprintf(stderr, "ui_menu_paint: the set-up failed: %s\n", com_errorMessage);
        return 1;
    }
    R_ClearCmdList();
    const int emptyBytes = s_cmdList->usedTotal;
    const int mainBytes = QueuedBytes(&g_frontEnd);
    std::printf("2-D command bytes a frame: HUD menus %d, main menu %d (empty list %d)\n",
                QueuedBytes(&g_hud), mainBytes, emptyBytes);
    if (mainBytes <= emptyBytes)
    {
        std::fprintf(stderr, "ui_menu_paint: the main menu queued no 2-D commands\n");
        return 1;
    }

    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    bool clean = true;
    for (UiContext* dc : {&g_hud, &g_frontEnd})
    {
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < COUNTED_FRAMES; ++i)
            PaintFrame(dc);
        g_counting = false;
        clean &= bench::ReportAllocationsPerFrame(dc == &g_hud ? "HUD menus" : "main menu", g_allocations,
                                                  COUNTED_FRAMES);
    }
    if (!clean)
    {
        std::printf("a painted frame allocated from the heap\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_PaintHudMenus", BM_PaintHudMenus)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PaintMainMenu", BM_PaintMainMenu)->Unit(benchmark::kMicrosecond);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nno peer: Menu_PaintAll's share of the 16.7 ms frame, in percent (target 0.3 ms, %.2f %%):\n",
        100.0 * TARGET_USEC / FRAME_USEC);
    char goal[32];
    std::snprintf(goal, sizeof(goal), "under %.2f %%", 100.0 * TARGET_USEC / FRAME_USEC);
    bench::PrintSpread("HUD menus (ui/hud.txt)", ShareOfFrame(reporter.Time("BM_PaintHudMenus")), goal);
    bench::PrintSpread("full-screen main menu (ui/menus.txt)",
                       ShareOfFrame(reporter.Time("BM_PaintMainMenu")), goal);
    std::printf("in microseconds a frame:\n");
    bench::PrintSpread("HUD menus (ui/hud.txt)", reporter.Time("BM_PaintHudMenus"), "under 300");
    bench::PrintSpread("full-screen main menu (ui/menus.txt)", reporter.Time("BM_PaintMainMenu"),
                       "under 300");
    benchmark::Shutdown();
    return 0;
}
