// Menu_PaintAll per frame over the two contexts the program paints, in the program itself (started on a copy
// of the built sample disc as GameMain starts it, bench/level_boot): the front end's context with its
// full-screen main menu of "ui/menus.txt" (ui.ff) open, before any level; and the client game's context
// with the HUD menus of "ui/hud.txt" (common.ff) it loads for a level, in the yard level once the client
// game draws its frames, the player on his feet with his weapon, so that the HUD's owner draws (the weapon
// and its ammunition, the compass, the stance, the prompts) paint through the client game as they do in
// play. Every piece of the HUD is an owner draw, which only a running client game paints: a context of the
// HUD's menus alone paints nothing, so the HUD is timed where it is painted. Each frame's 2-D commands are
// cleared before the next frame, as a frame's start clears them; the draw log is off.
//
// No peer does this work: the time per frame is printed against the 16.7 ms frame of the display's 60 Hz,
// with the design target of 0.3 ms (1.8 % of the frame). Before timing, each context must paint: the main
// menu and the HUD must queue 2-D commands, and the HUD must show at least HUD_MENUS_SHOWN of its menus; and
// 1,000 frames of each, counted, must allocate nothing from the heap; either failing fails the benchmark
// (exit code 1).
#include "alloc_count.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "ratio_report.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "ui/ui_frontend.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"

#include "level_boot.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
constexpr double FRAME_USEC = 1e6 / 60.0;
constexpr double TARGET_USEC = 300.0;
constexpr int COUNTED_FRAMES = 1000;
// The HUD's menus a player on his feet with a weapon sees at least: the weapon, health, stance, compass,
// d-pad, hints, objective and centre print pieces.
constexpr int HUD_MENUS_SHOWN = 6;

UiContext* g_paint;

void PaintFrame(UiContext* dc)
{
    dc->realTime += 16;
    R_ClearCmdList();
    Menu_PaintAll(dc);
}

// Bytes of 2-D commands one frame of the context queues beyond an empty list's.
int QueuedBytes(UiContext* dc)
{
    R_ClearCmdList();
    const int empty = s_cmdList->usedTotal;
    PaintFrame(dc);
    return s_cmdList->usedTotal - empty;
}

int MenusShown(UiContext* dc)
{
    int shown = 0;
    for (int i = 0; i < Menu_Count(dc); ++i)
        shown += Menu_IsVisible(dc, dc->Menus[i]) ? 1 : 0;
    return shown;
}

bool PaintsWithoutAllocating(UiContext* dc, const char* what)
{
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < COUNTED_FRAMES; ++i)
        PaintFrame(dc);
    g_counting = false;
    return bench::ReportAllocationsPerFrame(what, g_allocations, COUNTED_FRAMES);
}

void BM_Paint(benchmark::State& state)
{
    for (auto _ : state)
        PaintFrame(g_paint);
}

// The front end's context with only its main menu open.
UiContext* MainMenu()
{
    UiContext* dc = UI_FrontEndContext(0);
    Menus_CloseAll(dc);
    if (!Menus_OpenByName(dc, "main"))
    {
        std::printf("ui_menu_paint: the front end has no main menu\n");
        std::exit(1);
    }
    // Over the empty flash memory the main menu's opening asks to create the save area in a popup; the
    // menu is timed as a player with a save area sees it, alone.
    Menus_CloseByName(dc, "nand_create_popmenu");
    return dc;
}

// The yard played until its client game has drawn some frames of its own with the HUD showing. The level's
// orders, a menu over the game until the player continues, which hides the HUD, are not shown: the level
// continues by itself (ui_autoContinue).
UiContext* YardHud()
{
    bench::ExecuteCommand("set ui_autoContinue 1\n");
    bench::ExecuteCommand("devmap sample_yard\n");
    int drawn = 0;
    for (int frame = 0; frame < 4000 && drawn < 30; ++frame)
    {
        bench::MainLoopFrame();
        if (clientUIActives[0].connectionState == CA_ACTIVE && cgArray && cgArray->nextSnap &&
            MenusShown(&cgDC[0]) >= HUD_MENUS_SHOWN)
            ++drawn;
    }
    if (drawn < 30)
    {
        std::printf("ui_menu_paint: the yard's client game did not come to draw its HUD (%d of its %d menus "
                    "shown)\n",
                    MenusShown(&cgDC[0]), Menu_Count(&cgDC[0]));
        std::exit(1);
    }
    return &cgDC[0];
}

bench::Spread ShareOfFrame(bench::Spread s)
{
    s.min = 100.0 * s.min / FRAME_USEC;
    s.median = 100.0 * s.median / FRAME_USEC;
    s.max = 100.0 * s.max / FRAME_USEC;
    return s;
}

// Checks the context paints and paints without allocating, then times it as the case named.
bool Time(UiContext* dc, const char* name, const char* what, bench::SpreadReporter* reporter)
{
    const int bytes = QueuedBytes(dc);
    std::printf("%s: %d of its %d menus shown, %d bytes of 2-D commands a frame\n", what, MenusShown(dc),
                Menu_Count(dc), bytes);
    if (bytes <= 0)
    {
        std::printf("ui_menu_paint: %s queued no 2-D commands\n", what);
        return false;
    }
    if (!PaintsWithoutAllocating(dc, what))
    {
        std::printf("a painted frame allocated from the heap\n");
        return false;
    }
    g_paint = dc;
    benchmark::RegisterBenchmark(name, BM_Paint)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::ClearRegisteredBenchmarks();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    // The host's virtual clock, as for a scripted run: the level's frames go by without waiting on the wall
    // clock. The painting timed takes no frame time of its own.
    OSInit();
    OSHostSetVirtualClock(true);
    if (OSGetTime() < OS_TIMER_CLOCK)
        OSHostAdvanceClock(OS_TIMER_CLOCK - OSGetTime());
    bench::LevelDisc disc;
    bench::StartEngine(disc, argv[0]);
    R_KeepDrawLogInMemory(false);
    bench::SpreadReporter reporter;

    // The main menu before any level, while the front end's menus are loaded.
    if (!Time(MainMenu(), "BM_PaintMainMenu", "full-screen main menu", &reporter))
        return 1;
    Menus_CloseAll(UI_FrontEndContext(0));
    if (!Time(YardHud(), "BM_PaintHudMenus", "HUD menus in the yard", &reporter))
        return 1;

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
