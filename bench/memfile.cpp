// Memory file coding of a synthetic save image against memcpy and zlib level 1 on the same bytes.
// Prints each case's speed and its packed size, then the spread of the ratios to the peers measured
// in the same run. Before timing, each coding and its peer run once and must give the image back: the
// memory file read after its write, memcpy's copy, and zlib's inflate of its deflate; bytes that differ
// fail the benchmark (exit code 1).
#include "core/memfile.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// A multiple of FIELD_SIZE: 1,000,000 / 16 gives 62,500 whole fields. The write and read loops
// hand over a full field at every step, so a size with a remainder would make the last one run
// past the end of the vector.
constexpr int IMAGE_SIZE = 1000000;
constexpr int FIELD_SIZE = 16; // most archived fields are 1-16 bytes

// A save image as the game writes it: arrays of records with a few live fields each (positions,
// flags, indices, health), long unused tails and pools of which only the front is in use.
std::vector<uint8_t> BuildSaveImage()
{
    std::vector<uint8_t> image(IMAGE_SIZE, 0);
    // With a fixed seed and plain remainders instead of library distributions, the image has the
    // same bytes on every run, which keeps packed sizes comparable.
    std::mt19937 rng(1124);
    size_t pos = 0;
    // A record is at most 256 + 767 = 1,023 bytes long, so the 1,024 bytes of room keep its writes
    // inside the image. What is left at the end stays zero.
    while (pos + 1024 < image.size())
    {
        int recordSize = 256 + (int)(rng() % 768);
        // About one record in three stays all zero, as an unused pool slot.
        bool inUse = rng() % 3 != 0;
        if (inUse)
        {
            for (int f = 0; f < 12; ++f)
            {
                // The remainder is taken before the mask, which then rounds down to a multiple of
                // 4: a draw of 299 in a 300-byte record gives offset 296, and the value fills
                // bytes 296 to 299.
                size_t at = pos + (rng() % (size_t)recordSize & ~(size_t)3);
                // About a quarter of the values use all 32 bits. The rest are below 256 and leave
                // three of their four bytes zero.
                uint32_t v = rng() % 4 == 0 ? (uint32_t)rng() : (uint32_t)(rng() % 256);
                memcpy(&image[at], &v, 4);
            }
            float origin[3] = {(float)(rng() % 4096), (float)(rng() % 4096), (float)(rng() % 512)};
            // Written after the fields, so it replaces any that landed in the record's first 12
            // bytes.
            memcpy(&image[pos], origin, sizeof(origin));
        }
        pos += (size_t)recordSize;
    }
    return image;
}

const std::vector<uint8_t>& Image()
{
    // Built on the first call, which SameAnswers makes before any timing, and shared by every case
    // from then on.
    static const std::vector<uint8_t> image = BuildSaveImage();
    return image;
}

std::map<std::string, double> packedSize; // case name -> packed bytes

MemoryFile* File()
{
    // The setup runs once, on the first call. All cases share this one file, so each write
    // replaces what the case before it left there.
    static std::unique_ptr<MemoryFile> file = []
    {
        OSInit();
        Sys_InitMainThread();
        MemFile_AllocSaveBuffer(true);
        return std::make_unique<MemoryFile>();
    }();
    return file.get();
}

void WriteImage(MemoryFile* file)
{
    const std::vector<uint8_t>& image = Image();
    MemFile_InitForWriting(file, false, false, false);
    for (int pos = 0; pos < IMAGE_SIZE; pos += FIELD_SIZE)
        MemFile_WriteData(file, FIELD_SIZE, &image[(size_t)pos]);
    // Follows the last field; callers take bufferSize or start reading only after this.
    MemFile_StartSegment(file, -1);
}

void BM_MemFileWrite(benchmark::State& state)
{
    MemoryFile* file = File();
    for (auto _ : state)
    {
        WriteImage(file);
        benchmark::DoNotOptimize(file->buffer[0]);
    }
    packedSize["MemFileWrite"] = file->bufferSize;
    // Counts image bytes, not packed ones, so the speeds compare directly with memcpy's.
    state.SetBytesProcessed((int64_t)state.iterations() * IMAGE_SIZE);
    state.counters["packed"] = file->bufferSize;
}

void BM_MemFileRead(benchmark::State& state)
{
    MemoryFile* file = File();
    // The read case writes its own input outside the timed loop, so it also works when a filter
    // leaves the write case out.
    WriteImage(file);
    std::vector<uint8_t> out(IMAGE_SIZE);
    for (auto _ : state)
    {
        MemFile_InitForReading(file, false, false);
        for (int pos = 0; pos < IMAGE_SIZE; pos += FIELD_SIZE)
            MemFile_ReadData(file, FIELD_SIZE, &out[(size_t)pos]);
        benchmark::DoNotOptimize(out[0]);
    }
    if (out != Image())
        state.SkipWithError("memory file round trip differs");
    state.SetBytesProcessed((int64_t)state.iterations() * IMAGE_SIZE);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> out(IMAGE_SIZE);
    for (auto _ : state)
    {
        memcpy(out.data(), Image().data(), IMAGE_SIZE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * IMAGE_SIZE);
}

void BM_Compress2Level1(benchmark::State& state)
{
    // compressBound gives zlib's worst case, so the output always has room.
    std::vector<uint8_t> out(compressBound(IMAGE_SIZE));
    uLongf outSize = 0;
    for (auto _ : state)
    {
        // compress2 takes the capacity here and returns the packed length in it. Without the
        // reset, the second pass would offer only the first pass's packed length as room.
        outSize = (uLongf)out.size();
        compress2(out.data(), &outSize, Image().data(), IMAGE_SIZE, 1);
        benchmark::DoNotOptimize(out[0]);
    }
    packedSize["Compress2Level1"] = (double)outSize;
    state.SetBytesProcessed((int64_t)state.iterations() * IMAGE_SIZE);
    state.counters["packed"] = (double)outSize;
}

void BM_Uncompress(benchmark::State& state)
{
    std::vector<uint8_t> packed(compressBound(IMAGE_SIZE));
    uLongf packedLen = (uLongf)packed.size();
    compress2(packed.data(), &packedLen, Image().data(), IMAGE_SIZE, 1);
    std::vector<uint8_t> out(IMAGE_SIZE);
    for (auto _ : state)
    {
        // Also capacity in and length out, hence set anew for each pass.
        uLongf outLen = IMAGE_SIZE;
        uncompress(out.data(), &outLen, packed.data(), packedLen);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * IMAGE_SIZE);
}

// Whether each case gives the image back.
bool SameAnswers()
{
    const std::vector<uint8_t>& image = Image();
    bool same = true;
    MemoryFile* file = File();
    WriteImage(file);
    std::vector<uint8_t> out(IMAGE_SIZE);
    MemFile_InitForReading(file, false, false);
    for (int pos = 0; pos < IMAGE_SIZE; pos += FIELD_SIZE)
        MemFile_ReadData(file, FIELD_SIZE, &out[(size_t)pos]);
    if (out != image)
    {
        printf("the memory file read gives other bytes than it wrote\n");
        same = false;
    }
    // Cleared so that bytes left by the check before cannot make the next one pass.
    std::fill(out.begin(), out.end(), uint8_t(0));
    memcpy(out.data(), image.data(), IMAGE_SIZE);
    same = same && out == image;
    std::vector<uint8_t> packed(compressBound(IMAGE_SIZE));
    uLongf packedLen = (uLongf)packed.size();
    uLongf outLen = IMAGE_SIZE;
    std::fill(out.begin(), out.end(), uint8_t(0));
    // The order matters: uncompress needs the packedLen that compress2 sets, and runs only if that
    // succeeded. The length is tested too because the image ends in zeros and out was zeroed, so a
    // slightly short result could still compare equal.
    if (compress2(packed.data(), &packedLen, image.data(), IMAGE_SIZE, 1) != Z_OK ||
        uncompress(out.data(), &outLen, packed.data(), packedLen) != Z_OK || outLen != IMAGE_SIZE ||
        out != image)
    {
        printf("zlib's inflate gives other bytes than it deflated\n");
        same = false;
    }
    return same;
}

BENCHMARK(BM_MemFileWrite);
BENCHMARK(BM_MemFileRead);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Compress2Level1);
BENCHMARK(BM_Uncompress);

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameAnswers())
    {
        printf("a coding does not give the image back: no ratio is printed\n");
        return 1;
    }
    printf("the memory file, memcpy and zlib each give the image back\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nSave image: %d bytes\n", IMAGE_SIZE);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("memfile write / memcpy", "BM_MemFileWrite", "BM_Memcpy", "at most 5");
    reporter.PrintRatio("memfile write / compress2 level 1", "BM_MemFileWrite", "BM_Compress2Level1");
    reporter.PrintRatio("memfile read / memcpy", "BM_MemFileRead", "BM_Memcpy", "at most 5");
    reporter.PrintRatio("memfile read / uncompress", "BM_MemFileRead", "BM_Uncompress");
    printf("Size ratios (packed / image):\n");
    for (const auto& [name, size] : packedSize)
        printf("  %-44s %8.4f (%.0f bytes)\n", name.c_str(), size / IMAGE_SIZE, size);
    // A benchmark filter can leave either case out. Looking up a missing name with [] would insert
    // a zero size and give a meaningless ratio.
    if (packedSize.count("MemFileWrite") && packedSize.count("Compress2Level1"))
        printf("  %-44s %8.2f\n", "memfile / compress2 level 1",
               packedSize["MemFileWrite"] / packedSize["Compress2Level1"]);
    benchmark::Shutdown();
    return 0;
}
