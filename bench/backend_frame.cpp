// One frame of the renderer's back end over the tests' representative frame (tests/support/scene_frame: a
// fixture world, every surface type in the camera's lists, a shadowable spot light, cookie casters, fog),
// sized to about 2,000 draw surfaces, with 300 stretch pics in its 2-D list and its techniques bound to the
// real object set-ups, on the host's graphics pipe in its immediate mode: the decoder reads what the back
// end writes each time it is flushed, on the same thread, recording nothing, as the program runs it.
// Measured: the frame's beginning, its 3-D view and its command lists, then a flush, so that the decoder
// has read all the frame wrote (RB_BeginFrame, RB_Draw3D, RB_CallExecuteRenderCommands, GXFlush). The flip
// that ends each frame runs untimed: it waits for the display's retrace.
//
// No peer does this work: the time is printed against the 16.7 ms frame of the display's 60 Hz and the
// back end's design target of 4 ms on one core. A second case runs the same frame with the pipe held
// while the back end writes it, so that the back end's own time and the decoder's are printed apart. With
// them, what a frame uses as its flip counts it: the FIFO bytes against the FIFO's capacity, the
// render-work bytes against the ring's capacity, and the code matrices derived against those requested.
//
// Before timing, two frames must run without an error and decode without a fault of the pipe.
#include "core/com_print.h"
#include "core/kx_glue.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "host/vi/vi.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/render.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_inputs.h"
#include "render_back/render_back.h"
#include "render_bench_start.h"
#include "support/gfx_defaults.h"
#include "support/scene_frame.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr unsigned int DRAW_SURFS = 2000;
constexpr int TWO_D_COMMANDS = 300;
constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr double TARGET_MS = 4.0;
// Settable by --frames=N (the test run of the ci build asks for fewer).
int g_framesPerRepetition = 120;

// What one frame used, as the flip counts it.
struct FrameUse
{
    uint32_t fifoBytes = 0;
    uint32_t renderWorkBytes = 0;
    uint64_t matrixRequests = 0;
    uint64_t matrixDerivations = 0;
};

void StartBackEnd()
{
    bench::StartRenderer();
    Sys_SetupKXCallbacks(0, 0);
    // The physical memory and the render-work ring, as the module's entry takes them.
    InitMemory();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    // The frame's 2-D material; the zone is the sample disc's.
    GfxDefaults_Load();
    vidConfig_t out = {};
    R_BeginRegistration(&out);
    // The host makes its retrace worker's record at the first wait for a retrace in the process.
    VIWaitForRetrace();
}

// The tests' representative frame with as many sets of its draw surfaces as come nearest to DRAW_SURFS.
std::unique_ptr<SceneFrame> BuildScene()
{
    unsigned int perSet = 0;
    {
        const SceneFrame one({1, 0}, SceneFrameSetUps::BOUND);
        perSet = one.DrawSurfCount();
    }
    const int sets = std::max(1, int((DRAW_SURFS + perSet / 2) / perSet));
    return std::make_unique<SceneFrame>(SceneFrameSize{sets, TWO_D_COMMANDS}, SceneFrameSetUps::BOUND);
}

// What the front end does before it hands the frame over (untimed): its issue, and the frame's fog its
// view leaves in the pipe.
const GfxBackEndData* IssueFrame(SceneFrame& scene)
{
    GfxBackEndData* data = scene.Issue();
    R_SetFrameFog(&scene.View()->input, scene.View());
    return data;
}

// The frame up to the point where the decoder has read all it wrote: the timed part. The steps are those
// of SceneFrame::Run without its flip.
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

SceneFrame* g_scene;
std::vector<double> g_frameMs;
std::vector<double> g_heldMs, g_decodeMs;

void BM_BackEndFrame(benchmark::State& st)
{
    for (auto _ : st)
    {
        const GfxBackEndData* data = IssueFrame(*g_scene);
        const auto start = std::chrono::steady_clock::now();
        DrawFrame(data);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        st.SetIterationTime(seconds);
        g_frameMs.push_back(seconds * 1000.0);
        FlipFrame(data);
    }
}

// The same frame with the pipe held while the back end writes it (the FIFO takes the whole frame), then
// let go: the back end's own time and the decoder's, apart. Nothing within a frame waits for the pipe (a
// wait would stall here until the FIFO's time-out), so holding it changes when the decoder runs, not what
// the back end writes.
void BM_BackEndFrameHeldPipe(benchmark::State& st)
{
    for (auto _ : st)
    {
        const GfxBackEndData* data = IssueFrame(*g_scene);
        const auto start = std::chrono::steady_clock::now();
        GXHostSetHang(true);
        RB_BeginFrame(data);
        RB_Draw3D();
        RB_CallExecuteRenderCommands();
        GPCache.Flush();
        const auto written = std::chrono::steady_clock::now();
        GXHostSetHang(false);
        GXFlush();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(written - start).count();
        st.SetIterationTime(seconds);
        g_heldMs.push_back(seconds * 1000.0);
        g_decodeMs.push_back(std::chrono::duration<double, std::milli>(end - written).count());
        FlipFrame(data);
    }
}

// The draws a frame's commands hold and the vertices they fetch, from the pipe's command log.
struct DrawWork
{
    uint64_t draws = 0, vertices = 0, listVertices = 0;
    uint32_t largest = 0;      // vertices of the largest draw
    uint64_t largestDraws = 0; // draws of that size
};

DrawWork CountDraws()
{
    DrawWork w;
    for (const GXHostCommand& c : GXHostGetCommands())
    {
        if (c.kind != GX_HOST_KIND_DRAW)
            continue;
        ++w.draws;
        w.vertices += c.count;
        if (c.depth > 0)
            w.listVertices += c.count;
        if (c.count > w.largest)
            w.largest = c.count, w.largestDraws = 0;
        w.largestDraws += c.count == w.largest;
    }
    return w;
}

void PrintUse(const char* what, uint64_t used, uint64_t of, const char* unit)
{
    std::printf("  %-44s %10llu of %10llu %s (%.1f%%)\n", what, (unsigned long long)used,
                (unsigned long long)of, unit, of ? 100.0 * double(used) / double(of) : 0.0);
}
} // namespace

int main(int argc, char** argv)
{
    // The program's own argument; the library reads its flags from the same list.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--frames=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
            g_framesPerRepetition = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    bench::Initialize(&argc, argv);
    StartBackEnd();
    const std::unique_ptr<SceneFrame> scene = BuildScene();
    g_scene = scene.get();

    // Two frames and their flips before timing: the pipe must read them without a fault, and the flip
    // that counts a frame's bytes starts counting from the first. The second one's commands are recorded,
    // for the draws the decoder reads.
    rb_codeMatrixCountsForTest = {};
    FrameUse use;
    DrawWork work;
    try
    {
        ComErrorSite site;
        for (int i = 0; i < 2; ++i)
        {
            const GfxBackEndData* data = IssueFrame(*scene);
            if (i == 1)
            {
                GXHostClearLog();
                GXHostSetRecording(GX_HOST_RECORD_COMMANDS);
            }
            DrawFrame(data);
            if (i == 1)
            {
                work = CountDraws();
                GXHostSetRecording(0);
                GXHostClearLog();
            }
            use = FlipFrame(data);
        }
    }
    catch (const ComErrorUnwind&)
    {
        std::fprintf(stderr, "backend_frame: the frame raised: %s\n", com_errorMessage);
        return 1;
    }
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
        ->Iterations(g_framesPerRepetition);
    benchmark::RegisterBenchmark("BM_BackEndFrameHeldPipe", BM_BackEndFrameHeldPipe)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(g_framesPerRepetition);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (GXHostIsFaulted())
    {
        std::fprintf(stderr, "backend_frame: the pipe faulted: %s\n", GXHostGetFaults()[0].text);
        return 1;
    }

    std::printf(
        "\nno peer: one frame of %u draw surfaces and %d 2-D commands, in milliseconds, over %zu frames:\n",
        scene->DrawSurfCount(), TWO_D_COMMANDS, g_frameMs.size());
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
    std::printf("\nthe same frame apart, the pipe held while the back end writes it, in milliseconds:\n");
    bench::PrintSpread("the back end's writing (ms)", bench::SpreadOf(g_heldMs), "under 4");
    bench::PrintSpread("the decoder's reading of it (ms)", bench::SpreadOf(g_decodeMs));
    std::printf("\nwhat the decoder reads: %llu draws of %llu vertices, %llu of them in display lists; the "
                "largest draw, of %u vertices, %llu times\n",
                (unsigned long long)work.draws, (unsigned long long)work.vertices,
                (unsigned long long)work.listVertices, work.largest, (unsigned long long)work.largestDraws);
    std::printf("\nwhat a frame uses:\n");
    PrintUse("FIFO bytes", use.fifoBytes, vrxFifoSize, "bytes");
    PrintUse("render-work bytes", use.renderWorkBytes, vrxRenderWorkSize, "bytes");
    std::printf("  %-44s %10llu of %10llu requests\n", "code matrices derived",
                (unsigned long long)use.matrixDerivations, (unsigned long long)use.matrixRequests);
    benchmark::Shutdown();
    return 0;
}
