// A movie frame decoded by the movie library stand-in into registered frame buffers against zlib's
// uncompress of the same four compressed planes into buffers of the same size. Before timing, both run
// once and must give the same samples; samples that differ fail the benchmark (exit code 1).
//
// The stand-in's frame is zlib-compressed planes and it decodes them with zlib's inflate: both sides run
// the same decompressor on the same streams, so the ratio is the stand-in's overhead over that bare
// inflate (its container, its frame buffers and their hand-over), not a speed-up, and is printed as such
// against the bound the stand-in must stay within.
#include "host/movie/bink.h"
#include "host/movie/movie_format.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "tools/movie_writer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// A loading movie's picture: 16:9, whole 16-sample blocks, so the library's pitch is the plane's width.
constexpr uint32_t WIDTH = 512;
constexpr uint32_t HEIGHT = 288;

uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::vector<uint8_t> g_arena(8u << 20);
size_t g_used;

void* ArenaAlloc(uint32_t size)
{
    size_t at = (g_used + 31) & ~size_t(31);
    if (at + size > g_arena.size())
        return reinterpret_cast<void*>(~uintptr_t(0));
    g_used = at + size;
    return g_arena.data() + at;
}

void ArenaFree(void*) {}

struct Sample
{
    std::vector<uint8_t> movie;
    HBINK bink = nullptr;
    BINKFRAMEBUFFERS buffers{};
    std::vector<uint8_t> planes[2][MOVIE_PLANE_COUNT];
    // The first frame's four compressed streams, and the peer's buffers for them.
    const uint8_t* streams[MOVIE_PLANE_COUNT] = {};
    uint32_t streamSizes[MOVIE_PLANE_COUNT] = {};
    std::vector<uint8_t> peer[MOVIE_PLANE_COUNT];
};

Sample& TheSample()
{
    static Sample s = []
    {
        Sample made;
        OSInit();
        MovieDescription d;
        d.width = WIDTH;
        d.height = HEIGHT;
        d.frameCount = 1;
        d.alpha = true;
        made.movie = MovieBuild(d);
        BinkSetMemory(ArenaAlloc, ArenaFree);
        made.bink = BinkOpen(reinterpret_cast<const char*>(made.movie.data()), BINK_OPEN_MEMORY);
        if (!made.bink)
            return made;
        BinkGetFrameBuffersInfo(made.bink, &made.buffers);
        for (int set = 0; set < 2; ++set)
        {
            BINKPLANE* p[4] = {&made.buffers.Frames[set].YPlane, &made.buffers.Frames[set].cRPlane,
                               &made.buffers.Frames[set].cBPlane, &made.buffers.Frames[set].APlane};
            for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
            {
                made.planes[set][plane].assign(
                    size_t(p[plane]->BufferPitch) * MoviePlaneHeight(HEIGHT, plane), 0);
                p[plane]->Allocate = 0;
                p[plane]->Buffer = made.planes[set][plane].data();
            }
        }
        BinkRegisterFrameBuffers(made.bink, &made.buffers);
        const uint8_t* frame = made.movie.data() + ReadBE32(made.movie.data() + MOVIE_HEADER_SIZE);
        const uint8_t* at = frame + MOVIE_FRAME_HEADER_SIZE;
        for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
        {
            made.streamSizes[plane] = ReadBE32(frame + 4 * plane);
            made.streams[plane] = at;
            at += made.streamSizes[plane];
            made.peer[plane].assign(size_t(MoviePlaneWidth(WIDTH, plane)) * MoviePlaneHeight(HEIGHT, plane),
                                    0);
        }
        return made;
    }();
    return s;
}

bool Uncompress(Sample& s)
{
    for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
    {
        uLongf size = uLongf(s.peer[plane].size());
        if (uncompress(s.peer[plane].data(), &size, s.streams[plane], s.streamSizes[plane]) != Z_OK ||
            size != s.peer[plane].size())
            return false;
    }
    return true;
}

bool SameAnswers()
{
    Sample& s = TheSample();
    if (!s.bink || BinkDoFrame(s.bink) != 0 || !Uncompress(s))
        return false;
    int set = int(s.buffers.FrameNum);
    for (int plane = 0; plane < MOVIE_PLANE_COUNT; ++plane)
        if (s.planes[set][plane] != s.peer[plane])
            return false;
    return true;
}

void BM_BinkDoFrame(benchmark::State& state)
{
    Sample& s = TheSample();
    for (auto _ : state)
    {
        if (BinkDoFrame(s.bink) != 0)
            state.SkipWithError("the frame did not decode");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 5 / 2);
}
BENCHMARK(BM_BinkDoFrame);

void BM_Uncompress(benchmark::State& state)
{
    Sample& s = TheSample();
    for (auto _ : state)
    {
        if (!Uncompress(s))
            state.SkipWithError("uncompress failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 5 / 2);
}
BENCHMARK(BM_Uncompress);

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameAnswers())
    {
        printf("the decoded frame differs from the uncompressed planes: no ratio is printed\n");
        return 1;
    }
    printf("the decoded frame and the uncompressed planes agree\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nFrame: %u x %u with alpha, %zu bytes of movie\n", WIDTH, HEIGHT, TheSample().movie.size());
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintOverheadRatio("the frame decode", "zlib's uncompress of its planes", "BM_BinkDoFrame",
                                "BM_Uncompress", "at most 1.2");
    BinkClose(TheSample().bink);
    benchmark::Shutdown();
    return 0;
}
