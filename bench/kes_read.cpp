// Reading a 64 MB disc file through the streaming file library in its largest transfers, against
// pread of the same bytes in the same run. Each case checks the bytes it read against the file's after
// its last iteration; bytes that differ fail the benchmark (exit code 1) and no ratio is printed.
#include "host/dvd/dvd_control.h"
#include "host/os/os.h"
#include "platform/kes/kes.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// 64u << 20 is 67108864 bytes. Being a multiple of 32, it also suits aligned_alloc in SetUpDisc,
// which needs a size that is a multiple of the alignment.
constexpr uint32_t kFileSize = 64u << 20;
constexpr uint32_t kTransfer = 0x30000; // the disc driver's largest transfer

std::string g_folder;
std::string g_file;
uint8_t* g_buffer;
std::vector<uint8_t> g_mem;
bool g_done;
bool g_wrongBytes;

uint8_t FileByte(size_t i)
{
    // The product alone repeats every 256 bytes, so the shifted term sets 4096-byte blocks apart:
    // byte 0 is 0 and byte 4096 is 1. Data that lands one transfer (0x30000) off differs by 48 in
    // every byte.
    return uint8_t(i * 131 + (i >> 12));
}

// Whether the buffer holds the file's bytes; clears it for the next case.
bool ReadRight()
{
    bool right = true;
    for (size_t i = 0; i < kFileSize && right; ++i)
        right = g_buffer[i] == FileByte(i);
    // Without this the second case could pass on bytes the first one left behind.
    std::fill(g_buffer, g_buffer + kFileSize, uint8_t(0));
    return right;
}

// Ends the wait in BM_KesRead whatever the request's state; the read is judged only by ReadRight's
// comparison.
void Done(kesRequestState, kesRequestID, void*)
{
    g_done = true;
}

void SetUpDisc()
{
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/brandvell-kesbench-XXXXXX";
    g_folder = mkdtemp(pattern);
    g_file = g_folder + "/big.bin";
    std::vector<uint8_t> bytes(kFileSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = FileByte(i);
    FILE* f = std::fopen(g_file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the stdio buffer, so the whole file is there before either case opens it.
    std::fclose(f);
    DVDHostSetDiscFolder(g_folder.c_str());
    g_buffer = static_cast<uint8_t*>(std::aligned_alloc(32, kFileSize));

    kesInitParams params = {8, 1, 8, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
    // kesInit returns the size of the work memory that kesStart is then given. The vector is
    // global and is not resized afterwards, so the memory stays in place for the whole run.
    g_mem.assign(kesInit(&params), 0);
    kesStart(g_mem.data());
}

void BM_KesRead(benchmark::State& state)
{
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "big.bin", nullptr);
    for (auto _ : state)
    {
        // Reset before the request is issued: a flag left true by the previous iteration would end
        // the wait at once.
        g_done = false;
        kesReadFileAsyncWithCallBack(file, 0, g_buffer, kFileSize, Done, nullptr);
        while (!g_done)
        {
            kesUpdate();
            DVDHostDrain();
        }
        benchmark::DoNotOptimize(g_buffer[kFileSize - 1]);
    }
    kesCloseFile(file);
    if (!ReadRight())
    {
        g_wrongBytes = true;
        state.SkipWithError("the kes read gave other bytes than the file's");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

void BM_Pread(benchmark::State& state)
{
    int fd = open(g_file.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        for (uint32_t offset = 0; offset < kFileSize; offset += kTransfer)
        {
            // The last transfer is shorter: 341 full ones cover 67043328 bytes, which leaves
            // 65536.
            uint32_t n = kFileSize - offset < kTransfer ? kFileSize - offset : kTransfer;
            if (pread(fd, g_buffer + offset, n, offset) != ssize_t(n))
                state.SkipWithError("pread failed");
        }
        benchmark::DoNotOptimize(g_buffer[kFileSize - 1]);
    }
    close(fd);
    if (!ReadRight())
    {
        g_wrongBytes = true;
        state.SkipWithError("pread gave other bytes than the file's");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

} // namespace

// Processor time is counted over all threads of the process, so that main can print cpu / wall as
// processors used.
BENCHMARK(BM_KesRead)->Unit(benchmark::kMillisecond)->MinTime(0.5)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Pread)->Unit(benchmark::kMillisecond)->MinTime(0.5)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv)
{
    OSInit();
    SetUpDisc();
    bench::Initialize(&argc, argv);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // SkipWithError only marks the benchmark's own run, so the flag carries the failure to the
    // exit code.
    if (g_wrongBytes)
    {
        std::printf("a read gave other bytes than the file's: no ratio is printed\n");
        std::free(g_buffer);
        std::filesystem::remove_all(g_folder);
        return 1;
    }
    std::printf("both reads gave the file's bytes\n");
    reporter.PrintRatio("kes read / pread (wall time)", "BM_KesRead", "BM_Pread", "median at most 1.05");
    bench::PrintSpread("kes read processors (cpu / wall)", reporter.Processors("BM_KesRead"), "at most 1.1");
    bench::PrintSpread("pread processors (cpu / wall)", reporter.Processors("BM_Pread"));
    std::free(g_buffer);
    std::filesystem::remove_all(g_folder);
    return 0;
}
