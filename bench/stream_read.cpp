// A sound stream's refills: 16 KB reads of a stream file through StreamFileRead from the host disc,
// against bare reads of the same bytes through the streaming file library (same offsets, sizes, priority
// and completion callback), in one run; prints the spread of the ratio. Then 1,000 reads of each, one
// after another as a stream asks for them, and the distribution of their completion times (from the
// request to its callback) against the 896 ms a half ring of 16,384 bytes plays at 32 kHz: the design
// target is the slowest of the 1,000 under a tenth of that window. Before anything is timed, every block
// is read by both and must be the file's bytes; a difference fails the benchmark (exit code 1).
#include "core/stream_file.h"
#include "host/dvd/dvd_control.h"
#include "host/os/os.h"
#include "platform/kes/kes.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kHeader = 160;   // a stream file's header, before its data
constexpr uint32_t kRead = 16384;   // a half ring of one channel, the size of a stream's refill
constexpr int kBlocks = 1000;       // the reads of the distribution, each a block of the file
constexpr double kHalfRingMs = 896; // 16,384 ADPCM bytes are 28,672 samples: 896 ms at 32 kHz
constexpr uint32_t kFileSize = kHeader + kBlocks * kRead;

using Clock = std::chrono::steady_clock;

std::string g_folder;
std::vector<uint8_t> g_mem;
alignas(32) uint8_t g_buffer[kRead];
StreamFile g_stream;
kesFileID g_bare;

struct Completion
{
    bool done;
    kesRequestState state;
    Clock::time_point at;
};
Completion g_completion;

uint8_t FileByte(size_t i)
{
    return uint8_t(i * 151 + (i >> 11));
}

void Completed(kesRequestState state, kesRequestID, void* userData)
{
    Completion* c = static_cast<Completion*>(userData);
    c->at = Clock::now();
    c->state = state;
    c->done = true;
}

// Where block i of the stream's data starts.
uint32_t BlockOffset(int i)
{
    return kHeader + uint32_t(i) * kRead;
}

void Wait()
{
    while (!g_completion.done)
    {
        kesUpdate();
        DVDHostDrain();
    }
}

// One read of block i, through the stream file or bare; the time from the request to its completion, in
// ms, or -1 when it did not complete with the whole block.
double ReadBlock(bool throughStreamFile, int i)
{
    g_completion = {};
    const Clock::time_point start = Clock::now();
    if (throughStreamFile)
    {
        if (StreamFileRead(&g_stream, g_buffer, int(BlockOffset(i)), int(kRead), Completed, &g_completion) !=
            int(kRead))
            return -1.0;
    }
    else
        kesReadFileAsyncWithPriorityWithCallBack(g_bare, BlockOffset(i), g_buffer, kRead,
                                                 KES_PRIORITY_HIGHEST, Completed, &g_completion);
    Wait();
    if (g_completion.state != KES_REQUEST_STATE_COMPLETED)
        return -1.0;
    return std::chrono::duration<double, std::milli>(g_completion.at - start).count();
}

bool SetUpDisc()
{
    char pattern[] = "/tmp/brandvell-streambench-XXXXXX";
    g_folder = mkdtemp(pattern);
    std::filesystem::create_directories(g_folder + "/sound/music");
    const std::string path = g_folder + "/sound/music/bench_stream.wds";
    std::vector<uint8_t> bytes(kFileSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = FileByte(i);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f))
        return false;
    DVDHostSetDiscFolder(g_folder.c_str());
    kesInitParams params = {8, 2, 8, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
    g_mem.assign(kesInit(&params), 0);
    kesStart(g_mem.data());

    WiiStreamFileName name = {};
    name.info.raw.dir = "music";
    name.info.raw.name = "bench_stream";
    StreamFileSetUndefined(&g_stream);
    StreamFileOpen(&g_stream, &name);
    g_bare = kesOpenFileEx(KES_MEDIA_ID_DISC, "sound\\music\\bench_stream.wds", nullptr);
    return !StreamFileMissing(&g_stream) && g_stream.length == int(kFileSize) &&
           g_bare != KES_FILE_ID_INVALID;
}

// Whether every block read both ways is the file's.
bool SameBytes()
{
    for (int way = 0; way < 2; ++way)
        for (int i = 0; i < kBlocks; ++i)
        {
            std::memset(g_buffer, 0, sizeof(g_buffer));
            if (ReadBlock(way == 0, i) < 0.0)
            {
                std::printf("block %d: the %s read did not complete\n", i, way == 0 ? "stream file" : "bare");
                return false;
            }
            for (uint32_t b = 0; b < kRead; ++b)
                if (g_buffer[b] != FileByte(BlockOffset(i) + b))
                {
                    std::printf("block %d: the %s read gave other bytes than the file's\n", i,
                                way == 0 ? "stream file" : "bare");
                    return false;
                }
        }
    return true;
}

void Reads(benchmark::State& state, bool throughStreamFile)
{
    int i = 0;
    for (auto _ : state)
    {
        if (ReadBlock(throughStreamFile, i) < 0.0)
            state.SkipWithError("a read did not complete");
        benchmark::DoNotOptimize(g_buffer[kRead - 1]);
        i = (i + 1) % kBlocks;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kRead);
}

void BM_StreamFileRead(benchmark::State& state)
{
    Reads(state, true);
}

void BM_KesRead(benchmark::State& state)
{
    Reads(state, false);
}

// The completion times of the 1,000 blocks read in order, in ms: min, median, 99th and 999th of a
// thousand, and the slowest.
void PrintCompletions(const char* what, bool throughStreamFile)
{
    std::vector<double> ms;
    for (int i = 0; i < kBlocks; ++i)
        ms.push_back(ReadBlock(throughStreamFile, i));
    std::sort(ms.begin(), ms.end());
    std::printf("  %-28s min %8.4f  median %8.4f  p99 %8.4f  p99.9 %8.4f  max %8.4f ms  "
                "(max %.4f%% of the %.0f ms half ring)\n",
                what, ms.front(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms[ms.size() * 999 / 1000],
                ms.back(), 100.0 * ms.back() / kHalfRingMs, kHalfRingMs);
}
} // namespace

BENCHMARK(BM_StreamFileRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KesRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    OSInit();
    const bool ready = SetUpDisc();
    if (!ready || !SameBytes())
    {
        std::printf(ready ? "the reads differ: no time is printed\n" : "the stream file did not open\n");
        std::filesystem::remove_all(g_folder);
        return 1;
    }
    std::printf("%d blocks of %u bytes: the stream file's reads and the bare reads gave the file's bytes\n",
                kBlocks, kRead);
    bench::Initialize(&argc, argv);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("stream file read / bare kes read", "BM_StreamFileRead", "BM_KesRead",
                        "median at most 1.1");
    std::printf("completion times of %d reads of %u bytes, against the %.0f ms a half ring plays at 32 kHz "
                "(target: the slowest under %.1f ms):\n",
                kBlocks, kRead, kHalfRingMs, kHalfRingMs / 10.0);
    PrintCompletions("through StreamFileRead", true);
    PrintCompletions("bare kes reads", false);
    StreamFileClose(&g_stream);
    kesCloseFile(g_bare);
    std::filesystem::remove_all(g_folder);
    return 0;
}
