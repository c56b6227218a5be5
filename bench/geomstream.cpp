// Geometry streaming's per-frame costs against their peers in the same run: one step of a move (the
// stream base's dispatch and its copy of 98,304 bytes into the side buffer) against memcpy of the same
// bytes between the same buffers, and the check and parse of a group image into its native records
// against memcpy of the image. The step's copy goes through the locked cache, whose stand-in copies each
// block into its window and out again where the console's DMA moves it without the processor: the peer
// copies once, so the ratio holds that second copy too; a second peer makes the same two copies a 4 KB block
// at a time through a window of its own, which leaves the step's own cost beside them. Before timing, the
// step must copy the group's bytes and the parse must accept the image (exit code 1 otherwise).
#include "host/gx/gx.h"
#include "ratio_report.h"
#include "render/r_geomstream.h"
#include "support/geomstream_set.h"
#include "tools/geomstream_sample.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t BUFFER_BYTES = 1u << 20;
// Larger than a step, so that every step of the benchmark copies a whole one.
constexpr uint32_t GROUP_BYTES = 3 * c_maxMemcpyPerFrame;
constexpr uint32_t GROUP_OFFSET = 4 * c_maxMemcpyPerFrame;

// The game's buffers lie in physical memory, where the locked cache's transfers reach them; these stand in
// for them, made GPU-visible as that memory is.
alignas(32) uint8_t s_streamBuf[BUFFER_BYTES];
alignas(32) uint8_t s_defragBuf[GEOMSTREAM_DEFRAG_BUF_SIZE];

// A world set holding one group at GROUP_OFFSET whose move into the side buffer is under way.
GeomStreamFixtureSet& MovingSet()
{
    static std::unique_ptr<GeomStreamFixtureSet> set = []
    {
        auto s = std::make_unique<GeomStreamFixtureSet>(GEOMSET_BSP, BUFFER_BYTES, "sgm");
        s->R_GeomStreamInitInternal();
        GXHostRegisterGpuRange(s_streamBuf, sizeof(s_streamBuf), "bench stream buffer");
        GXHostRegisterGpuRange(s_defragBuf, sizeof(s_defragBuf), "bench side buffer");
        s->streamGeomBuf = s_streamBuf;
        for (uint32_t i = 0; i < BUFFER_BYTES; ++i)
            s_streamBuf[i] = uint8_t(i * 7 + 3);
        GeomStreamLoadedGroup* g = s->groupPool.pop_back();
        *g = {GROUP_OFFSET, GROUP_BYTES, GeomStreamData_Group(0), GEOMSTREAM_ACTIVE, {}};
        s->loadedGroups.insert(s->loadedGroups.begin(), g);
        s->curDefragGroup = s->loadedGroups.begin();
        s->defragLockBegin = 0;
        s->defragLockEnd = GROUP_OFFSET + GROUP_BYTES;
        s_defragGeomBuf = s_defragBuf;
        s_whoseDefragBuffer = GEOMSET_BSP;
        return s;
    }();
    return *set;
}

// Each step starts the copy over, so every one moves a whole 98,304 bytes.
void DefragStep(GeomStreamFixtureSet& set)
{
    s_defragBufferGroup.state = GEOMSTREAM_DEFRAG;
    set.curDefragMemcpy = 0;
    set.R_GeomStreamHandleDefrag();
}

void BM_DefragStep(benchmark::State& state)
{
    GeomStreamFixtureSet& set = MovingSet();
    for (auto _ : state)
    {
        DefragStep(set);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c_maxMemcpyPerFrame);
}

void BM_DefragMemcpy(benchmark::State& state)
{
    MovingSet();
    for (auto _ : state)
    {
        memcpy(s_defragBuf, s_streamBuf + GROUP_OFFSET, c_maxMemcpyPerFrame);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c_maxMemcpyPerFrame);
}

// The two copies the locked cache's stand-in makes, without its checks or the step's dispatch.
void BM_DefragTwoCopies(benchmark::State& state)
{
    MovingSet();
    alignas(32) static uint8_t window[4096];
    for (auto _ : state)
    {
        for (uint32_t at = 0; at < c_maxMemcpyPerFrame; at += sizeof(window))
        {
            memcpy(window, s_streamBuf + GROUP_OFFSET + at, sizeof(window));
            benchmark::ClobberMemory();
            memcpy(s_defragBuf + at, window, sizeof(window));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c_maxMemcpyPerFrame);
}

int OnePool(const void*, uint32_t)
{
    return 1;
}

// A world group as a level streams one: forty surfaces of 600 vertices, a quarter of them skinned, some
// with update batches.
struct Group
{
    Group()
    {
        std::vector<GeomStreamSampleSurface> surfaces;
        for (uint32_t i = 0; i < 40; ++i)
            surfaces.push_back({i, 600, i % 4 == 3, i % 5 == 0});
        const std::vector<uint8_t> bytes = GeomStreamSampleFile(surfaces);
        size = uint32_t(bytes.size());
        image.reset(new (std::align_val_t(32)) uint8_t[size]);
        copy.reset(new (std::align_val_t(32)) uint8_t[size]);
        memcpy(image.get(), bytes.data(), size);
        sideSize = size * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE;
        side.reset(new (std::align_val_t(32)) uint8_t[sideSize]);
    }
    struct Free
    {
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(32)); }
    };
    std::unique_ptr<uint8_t[], Free> image, copy, side;
    uint32_t size, sideSize;
};

Group& TheGroup()
{
    static Group group;
    return group;
}

GeomStreamFileError Parse(Group& g, GeomStreamParsedGroup* parsed)
{
    return R_GeomStreamParseFile(g.image.get(), g.size, {64, 1, OnePool, nullptr}, g.side.get(), g.sideSize,
                                 parsed);
}

void BM_ParseGroup(benchmark::State& state)
{
    Group& g = TheGroup();
    GeomStreamParsedGroup parsed;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Parse(g, &parsed));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g.size);
}

void BM_ParseMemcpy(benchmark::State& state)
{
    Group& g = TheGroup();
    for (auto _ : state)
    {
        memcpy(g.copy.get(), g.image.get(), g.size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g.size);
}

bool SameAnswers()
{
    GeomStreamFixtureSet& set = MovingSet();
    memset(s_defragBuf, 0, sizeof(s_defragBuf));
    DefragStep(set);
    if (set.curDefragMemcpy != c_maxMemcpyPerFrame ||
        memcmp(s_defragBuf, s_streamBuf + GROUP_OFFSET, c_maxMemcpyPerFrame) != 0)
    {
        printf("a move step does not copy the group's first 98,304 bytes\n");
        return false;
    }
    GeomStreamParsedGroup parsed;
    if (Parse(TheGroup(), &parsed) != GEOMSTREAM_FILE_OK || parsed.count != 40)
    {
        printf("the group image is refused\n");
        return false;
    }
    return true;
}

BENCHMARK(BM_DefragStep);
BENCHMARK(BM_DefragMemcpy);
BENCHMARK(BM_DefragTwoCopies);
BENCHMARK(BM_ParseGroup);
BENCHMARK(BM_ParseMemcpy);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameAnswers())
        return 1;
    printf("a move step copies its bytes and the group image parses\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nMove step: %u bytes; group image: %u bytes\n", c_maxMemcpyPerFrame, TheGroup().size);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("move step / memcpy", "BM_DefragStep", "BM_DefragMemcpy", "at most 1.2");
    reporter.PrintRatio("move step / two copies through 4 KB", "BM_DefragStep", "BM_DefragTwoCopies",
                        nullptr);
    reporter.PrintRatio("group parse / memcpy of its image", "BM_ParseGroup", "BM_ParseMemcpy", "at most 3");
    benchmark::Shutdown();
    return 0;
}
