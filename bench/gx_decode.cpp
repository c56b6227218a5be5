// The graphics pipe's decoder on a generated busy frame (register loads, matrix loads, display-list calls
// and indexed draws, as the renderer's back end sends them), against zlib's crc32 over the bytes the
// decoder reads: the frame's FIFO bytes and each display list's as often as it is called. The decoder
// runs as in the program, recording nothing. The subject also copies the frame into the FIFO, which the
// peer does not. Before timing, one decode must read the whole frame without a fault and end it at its
// display copy.
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os.h"
#include "ratio_report.h"
#include "support/gx_bytes.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int DRAWS = 2000;
constexpr int LISTS = 50;
constexpr int LIST_VERTICES = 96;
constexpr int INLINE_VERTICES = 48;
constexpr int ARRAY_ELEMENTS = 4096;
constexpr uint32_t FIFO_BYTES = 1u << 20; // the size the back end gives its FIFO

using gxtest::Bytes;

struct Frame
{
    std::vector<uint8_t> memory; // vertex arrays and display lists
    uint32_t memoryGpu = 0;
    std::vector<uint8_t> fifo;         // the frame's FIFO bytes
    std::vector<uint32_t> listOffsets; // per list, its offset in memory
    std::vector<uint32_t> listBytes;
    std::vector<int> calls; // the list each call reads
};

alignas(32) uint8_t g_fifo[FIFO_BYTES];

// Positions, normals and texture coordinates as floats through 16-bit indices, colour 0 through 8-bit
// ones: seven index bytes a vertex.
void Indices(Bytes& out, std::mt19937& rng)
{
    out.U16(rng() % ARRAY_ELEMENTS);
    out.U16(rng() % ARRAY_ELEMENTS);
    out.U8(rng() % 256);
    out.U16(rng() % ARRAY_ELEMENTS);
}

Frame BuildFrame()
{
    Frame f;
    std::mt19937 rng(82);
    const uint32_t posBytes = ARRAY_ELEMENTS * 12, nrmBytes = ARRAY_ELEMENTS * 12, clrBytes = 256 * 4,
                   texBytes = ARRAY_ELEMENTS * 8;
    f.memory.resize(posBytes + nrmBytes + clrBytes + texBytes);
    for (uint8_t& b : f.memory)
        b = uint8_t(rng());
    for (int l = 0; l < LISTS; ++l)
    {
        Bytes list;
        list.U8(GX_CMD_DRAW_TRIANGLES | 1);
        list.U16(LIST_VERTICES);
        for (int v = 0; v < LIST_VERTICES; ++v)
            Indices(list, rng);
        while (list.b.size() % 32)
            list.U8(0);
        f.listOffsets.push_back(uint32_t(f.memory.size()));
        f.listBytes.push_back(uint32_t(list.b.size()));
        f.memory.insert(f.memory.end(), list.b.begin(), list.b.end());
    }
    f.memoryGpu = GXHostRegisterGpuRange(f.memory.data(), uint32_t(f.memory.size()), "bench memory");

    Bytes s;
    const uint32_t bases[4] = {f.memoryGpu, f.memoryGpu + posBytes, f.memoryGpu + posBytes + nrmBytes,
                               f.memoryGpu + posBytes + nrmBytes + clrBytes};
    const int arrays[4] = {0, 1, 2, 4};
    const uint32_t strides[4] = {12, 12, 4, 8};
    for (int a = 0; a < 4; ++a)
    {
        s.Cp(0xA0 + arrays[a], bases[a]);
        s.Cp(0xB0 + arrays[a], strides[a]);
    }
    s.Cp(0x71, 0x1 | 4u << 1 | 4u << 10 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22);
    s.Cp(0x50, 3u << 9 | 3u << 11 | 2u << 13);
    s.Cp(0x60, 3);
    for (int d = 0; d < DRAWS; ++d)
    {
        // The material's state: TEV stages, orders, konst colours, blend; a matrix; the draw.
        const int bpLoads = 3 + int(rng() % 6);
        for (int i = 0; i < bpLoads; ++i)
            s.Bp(0xC0 + rng() % 32, rng());
        s.Cp(0x30, rng() & 0x3F);
        s.U8(GX_CMD_LOAD_XF);
        s.U16(11);
        s.U16(0);
        for (int i = 0; i < 12; ++i)
            s.U32(rng());
        if (d % 3 != 2)
        {
            const int l = int(rng() % LISTS);
            s.U8(GX_CMD_CALL_DL);
            s.U32(f.memoryGpu + f.listOffsets[size_t(l)]);
            s.U32(f.listBytes[size_t(l)]);
            f.calls.push_back(l);
        }
        else
        {
            s.U8(GX_CMD_DRAW_TRIANGLE_STRIP | 1);
            s.U16(INLINE_VERTICES);
            for (int v = 0; v < INLINE_VERTICES; ++v)
                Indices(s, rng);
        }
    }
    for (int i = 0; i < 31; ++i)
        s.U8(0);
    s.Bp(0x52, 1u << 14); // the display copy ends the frame
    f.fifo = s.b;
    return f;
}

Frame& TheFrame()
{
    static Frame* frame = []
    {
        OSInit();
        GXHostResetForTest();
        GXInit(g_fifo, FIFO_BYTES);
        return new Frame(BuildFrame());
    }();
    return *frame;
}

// One decode of the frame: copied into the FIFO through the port's bulk form and flushed.
void Decode(const Frame& f)
{
    GXHostWriteFifo(f.fifo.data(), f.fifo.size());
    GXFlush();
}

uint32_t Crc(const Frame& f)
{
    uLong crc = crc32(0L, f.fifo.data(), uInt(f.fifo.size()));
    for (int l : f.calls)
        crc = crc32(crc, f.memory.data() + f.listOffsets[size_t(l)], f.listBytes[size_t(l)]);
    return uint32_t(crc);
}

size_t BytesRead(const Frame& f)
{
    size_t n = f.fifo.size();
    for (int l : f.calls)
        n += f.listBytes[size_t(l)];
    return n;
}

void BM_Decode(benchmark::State& state)
{
    Frame& f = TheFrame();
    for (auto _ : state)
        Decode(f);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesRead(f)));
}

void BM_Crc32(benchmark::State& state)
{
    Frame& f = TheFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc(f));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesRead(f)));
}

BENCHMARK(BM_Decode);
BENCHMARK(BM_Crc32);

bool DecodesWhole()
{
    Frame& f = TheFrame();
    const uint32_t before = GXHostFrameHashCount();
    Decode(f);
    return !GXHostIsFaulted() && GXHostFrameHashCount() == before + 1;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!DecodesWhole())
    {
        printf("the decoder does not read the frame to its display copy: no ratio is printed\n");
        return 1;
    }
    const Frame& f = TheFrame();
    printf("the decoder reads the whole frame: %zu FIFO bytes, %zu list calls, %zu bytes read\n",
           f.fifo.size(), f.calls.size(), BytesRead(f));
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("decode / crc32", "BM_Decode", "BM_Crc32", "at most 10");
    benchmark::Shutdown();
    return 0;
}
