// A frame's worth of mixed 2-D commands, against memcpy of the same bytes.
//
// - Writers: 1,000 records (pictures, rotated pictures, quads, texts, console texts from a ring pool,
//   clears and viewports, in a fixed mix) written by the 2-D writers into the command list, then walked
//   record by record as the back end walks a list; the peer copies the list's bytes with memcpy and walks
//   nothing.
// - Draw log: the same list read back by the draw log's reader into text lines, against the same memcpy:
//   the reader formats every field, so its ratio says what a logged run costs, not the list itself.
//
// Before the ratios, the written list is compared byte for byte with the copy the peer makes.
#include "core/com_print.h"
#include "core/threads.h"
#include "database/db_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "render/r_backend_data.h"
#include "render/r_draw2d.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_material_query.h"
#include "script/scr_stringlist.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int RECORD_COUNT = 1000;

std::vector<uint8_t> g_copy;
char g_pool[256];

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    done = true;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    // The pictures' default material is the disc's, from its graphics defaults.
    SL_Init(SCRIPTINSTANCE_SERVER);
    const std::string path = std::string(BRANDVELL_SAMPLE_DISC_SOURCE) + "/gfx_defaults.ff";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> zone{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DB_ResetDatabaseForTest();
    if (zone.empty() || !DB_LoadZoneBytesForTest(zone.data(), zone.size(), "gfx_defaults", 0))
        throw std::runtime_error("the graphics defaults do not load from " + path + ": " + com_errorMessage);
    // As start-up leaves them: the built-in materials kept, the default among them.
    Material_Init();
    R_KeepDrawLogInMemory(true);
    for (int i = 0; i < 256; ++i)
        g_pool[i] = static_cast<char>('a' + i % 26);
}

void WriteRecords()
{
    R_ClearDrawLog();
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    Material* material = const_cast<Material*>(R_DefaultMaterial());
    const float verts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < RECORD_COUNT; ++i)
    {
        const float x = static_cast<float>(i % 640);
        switch (i % 8)
        {
        case 0:
        case 1:
            R_AddCmdDrawStretchPic(x, 10, 32, 32, 0, 0, 1, 1, color, material);
            break;
        case 2:
            R_AddCmdDrawStretchPicRotateXY(x, 20, 16, 16, 0, 0, 1, 1, 45.0f, color, material);
            break;
        case 3:
            R_AddCmdDrawQuadPic(verts, color, material);
            break;
        case 4:
            R_AddCmdDrawText("Ammo 30 / 120", 0x7FFFFFFF, nullptr, x, 400, 1, 1, 0, color, 3);
            break;
        case 5:
            R_AddCmdDrawConsoleText(g_pool, 256, i % 256, 40, nullptr, x, 100, 1, 1, color, 0);
            break;
        case 6:
            R_AddCmdClearScreen(3, color, 1.0f, 0);
            break;
        default:
            R_AddCmdSetViewportValues(0, 0, 640, 480);
            break;
        }
    }
}

// The back end's walk: each record's header, to the list's end.
int WalkRecords()
{
    int records = 0;
    for (int pos = 0; pos < s_cmdList->usedTotal;
         pos += reinterpret_cast<const GfxCmdHeader*>(s_cmdList->cmds + pos)->byteCount)
        ++records;
    return records;
}

void BM_WriteAndWalk(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
    {
        WriteRecords();
        benchmark::DoNotOptimize(WalkRecords());
    }
}

void BM_DrawLog(benchmark::State& state)
{
    SetUpOnce();
    for (auto _ : state)
    {
        WriteRecords();
        benchmark::DoNotOptimize(R_DrawLog().size());
    }
}

void BM_PeerMemcpy(benchmark::State& state)
{
    SetUpOnce();
    WriteRecords();
    g_copy.resize(static_cast<size_t>(s_cmdList->usedTotal));
    for (auto _ : state)
    {
        memcpy(g_copy.data(), s_cmdList->cmds, g_copy.size());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_WriteAndWalk);
BENCHMARK(BM_DrawLog);
BENCHMARK(BM_PeerMemcpy);

bool SameBytes()
{
    SetUpOnce();
    WriteRecords();
    if (WalkRecords() != RECORD_COUNT)
    {
        printf("the list holds %d records, not %d\n", WalkRecords(), RECORD_COUNT);
        return false;
    }
    g_copy.assign(s_cmdList->cmds, s_cmdList->cmds + s_cmdList->usedTotal);
    WriteRecords();
    if (g_copy.size() != static_cast<size_t>(s_cmdList->usedTotal) ||
        memcmp(g_copy.data(), s_cmdList->cmds, g_copy.size()) != 0)
    {
        printf("the same commands wrote a different list\n");
        return false;
    }
    printf("%d records, %zu bytes, written alike each time\n", RECORD_COUNT, g_copy.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameBytes())
        return 1;
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nratio to memcpy of the same bytes over paired repetitions:\n");
    reporter.PrintRatio("written and walked", "BM_WriteAndWalk", "BM_PeerMemcpy", "at most 3");
    reporter.PrintRatio("written and read into the draw log", "BM_DrawLog", "BM_PeerMemcpy");
    benchmark::Shutdown();
    return 0;
}
