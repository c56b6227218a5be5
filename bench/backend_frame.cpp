// One frame of the renderer's back end over a representative scene, on the host's graphics pipe in its
// immediate mode: the decoder reads what the back end writes each time it is flushed, on the same thread,
// recording nothing, as the program runs it. Measured: the frame's beginning, its 3-D view and its command
// lists, then a flush, so that the decoder has read all the frame wrote (RB_BeginFrame, RB_Draw3D,
// RB_CallExecuteRenderCommands, GXFlush). The flip that ends the frame runs after each timed frame, untimed:
// it waits for the display's retrace.
//
// No peer does this work: the time is printed against the 16.7 ms frame of the display's 60 Hz and the
// back end's design target of 4 ms on one core. With it, what the frame uses as the flip counts it: the
// FIFO bytes against the FIFO's capacity, the render-work bytes against the ring's capacity, and the code
// matrices derived against those the techniques requested.
//
// Before timing, one frame must decode without a fault of the pipe.
#include "core/kx_glue.h"
#include "database/db_local.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "host/vi/vi.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_material_query.h"
#include "render/render.h"
#include "render_back/rb_codematrix.h"
#include "render_back/render_back.h"
#include "render_bench_start.h"
#include "support/backend_data.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int TWO_D_COMMANDS = 300;
constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr double TARGET_MS = 4.0;
constexpr int FRAMES_PER_REPETITION = 120;

// What one frame used, as the flip counts it.
struct FrameUse
{
    uint32_t fifoBytes = 0;
    uint32_t renderWorkBytes = 0;
    uint64_t matrixRequests = 0;
    uint64_t matrixDerivations = 0;
};

struct Scene
{
    BackEndDataWriter frame;
    GfxBackEndData* data = nullptr;
    int drawSurfs = 0;
    int twoDCommands = 0;
};

void StartBackEnd()
{
    bench::StartRenderer();
    Sys_SetupKXCallbacks(0, 0);
    // The physical memory and the render-work ring, as the module's entry takes them.
    InitMemory();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    const std::string path = std::string(BRANDVELL_SAMPLE_DISC_SOURCE) + "/gfx_defaults.ff";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> zone{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DB_ResetDatabaseForTest();
    if (zone.empty() || !DB_LoadZoneBytesForTest(zone.data(), zone.size(), "gfx_defaults", 0))
        throw std::runtime_error("the graphics defaults do not load from " + path + ": " + com_errorMessage);
    vidConfig_t out = {};
    R_BeginRegistration(&out);
    // The host makes its retrace worker's record at the first wait for a retrace in the process.
    VIWaitForRetrace();
}

void BuildScene(Scene& scene)
{
    scene.frame.AddView();
    CommandListWriter& list = scene.frame.SharedList();
    const Material* material = R_DefaultMaterial();
    for (int i = 0; i < TWO_D_COMMANDS; ++i)
    {
        auto* pic = list.Add<GfxCmdStretchPic>(RC_STRETCH_PIC);
        pic->material = material;
        pic->x = float(i % 20 * 32);
        pic->y = float(i / 20 * 32);
        pic->w = 24.0f;
        pic->h = 24.0f;
        pic->s1 = pic->t1 = 1.0f;
        pic->color.packed = 0xFFFFFFFFu;
    }
    list.End();
    scene.twoDCommands = TWO_D_COMMANDS;
    scene.data = scene.frame.Issue(3);
}

// The frame up to the point where the decoder has read all it wrote: the timed part.
void DrawFrame(const GfxBackEndData* data)
{
    RB_BeginFrame(data);
    RB_Draw3D();
    RB_CallExecuteRenderCommands();
    GPCache.Flush();
    GXFlush();
}

FrameUse FlipFrame(const GfxBackEndData* data)
{
    const GfxCodeMatrixCounts counts = rb_codeMatrixCountsForTest;
    rb_codeMatrixCountsForTest = {};
    backEndData = nullptr;
    RB_EndFrame(data->drawType);
    FrameUse use;
    use.fifoBytes = vrxPerfInfo.FifoBytesUsed;
    use.renderWorkBytes = vrxPerfInfo.RenderWorkBytesUsed;
    use.matrixRequests = counts.requests;
    use.matrixDerivations = counts.derivations;
    return use;
}

Scene* g_scene;
std::vector<double> g_frameMs;

void BM_BackEndFrame(benchmark::State& st)
{
    for (auto _ : st)
    {
        const auto start = std::chrono::steady_clock::now();
        DrawFrame(g_scene->data);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        st.SetIterationTime(seconds);
        g_frameMs.push_back(seconds * 1000.0);
        FlipFrame(g_scene->data);
    }
}

void PrintUse(const char* what, uint64_t used, uint64_t of, const char* unit)
{
    std::printf("  %-44s %10llu of %10llu %s (%.1f%%)\n", what, (unsigned long long)used,
                (unsigned long long)of, unit, of ? 100.0 * double(used) / double(of) : 0.0);
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    StartBackEnd();
    static Scene scene;
    BuildScene(scene);
    g_scene = &scene;

    // One frame and its flip before timing: the pipe must read it without a fault, and the flip that
    // counts the frame's bytes starts counting from the first.
    rb_codeMatrixCountsForTest = {};
    DrawFrame(scene.data);
    FlipFrame(scene.data);
    DrawFrame(scene.data);
    const FrameUse use = FlipFrame(scene.data);
    if (GXHostIsFaulted())
    {
        std::fprintf(stderr, "backend_frame: the pipe faulted: %s\n", GXHostGetFaults()[0].text);
        return 1;
    }

    // Each timed frame is followed by a flip that waits for a retrace: a fixed count keeps a repetition
    // to a few seconds.
    benchmark::RegisterBenchmark("BM_BackEndFrame", BM_BackEndFrame)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(FRAMES_PER_REPETITION);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (GXHostIsFaulted())
    {
        std::fprintf(stderr, "backend_frame: the pipe faulted: %s\n", GXHostGetFaults()[0].text);
        return 1;
    }

    std::printf(
        "\nno peer: one frame of %d draw surfaces and %d 2-D commands, in milliseconds, over %zu frames:\n",
        scene.drawSurfs, scene.twoDCommands, g_frameMs.size());
    bench::PrintSpread("frame time (ms), each frame", bench::SpreadOf(g_frameMs), "under 4");
    bench::PrintSpread("frame time (ms), each repetition's mean", reporter.Time("BM_BackEndFrame"),
                       "under 4");
    std::vector<double> ofFrame, ofTarget;
    for (double t : g_frameMs)
    {
        ofFrame.push_back(t / FRAME_MS);
        ofTarget.push_back(t / TARGET_MS);
    }
    bench::PrintSpread("frame time / 16.7 ms frame", bench::SpreadOf(ofFrame));
    bench::PrintSpread("frame time / 4 ms design target", bench::SpreadOf(ofTarget), "under 1");
    std::printf("\nwhat a frame uses:\n");
    PrintUse("FIFO bytes", use.fifoBytes, vrxFifoSize, "bytes");
    PrintUse("render-work bytes", use.renderWorkBytes, vrxRenderWorkSize, "bytes");
    std::printf("  %-44s %10llu of %10llu requests\n", "code matrices derived",
                (unsigned long long)use.matrixDerivations, (unsigned long long)use.matrixRequests);
    benchmark::Shutdown();
    return 0;
}
