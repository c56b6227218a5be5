// The graphics pipe's decoder on a generated busy frame (register loads, matrix loads, display-list calls
// and indexed draws, as the renderer's back end sends them), against a plain reference decoder of the same
// commands: each side takes the frame's bytes into a buffer of its own (the decoder's FIFO, the reference's
// copy), walks its commands, loads the CP, BP and XF registers, follows each display-list call into the
// list, steps over each draw's vertices by the size its vertex descriptor and format give, and hashes the
// bytes it read, lists included, up to the display copy that ends the frame. The decoder runs as in the
// program, recording nothing.
//
// Before timing, both decode the frame from the same starting state, in which every register the frame
// loads has been cleared: their register files (CP, BP, XF registers and XF memory) must then be equal
// word for word and the frame's hash the same, and the decoder must read the whole frame without a fault
// and end it at its display copy; otherwise no ratio is printed and the benchmark fails (exit code 1). zlib's
// crc32 over the bytes the decoder reads is kept as a floor: it computes no decoded state, so its line is the
// decoder's overhead over reading the bytes, against the design's bound.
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

// ---- the reference decoder --------------------------------------------------------------------------

// The register files a decode leaves.
struct Registers
{
    uint32_t cp[256];
    uint32_t bp[256];
    uint32_t xf[GX_HOST_XF_REGISTERS];
    uint32_t xfMemory[GX_HOST_XF_MEMORY_WORDS];
};

Registers RegistersOf(const GXHostState& s)
{
    Registers r;
    std::memcpy(r.cp, s.cp, sizeof(r.cp));
    std::memcpy(r.bp, s.bp, sizeof(r.bp));
    std::memcpy(r.xf, s.xf, sizeof(r.xf));
    std::memcpy(r.xfMemory, s.xfMemory, sizeof(r.xfMemory));
    return r;
}

// The frame's hash as the pipe defines it: 8-byte little-endian words of the bytes read, in order, mixed
// one at a time, the bytes left over and the length folded in at the display copy.
struct FrameHash
{
    uint64_t h = 0x6A09E667F3BCC908ull;
    uint64_t tail = 0;
    uint32_t tailBytes = 0;
    uint64_t length = 0;

    static constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;

    void Add(const uint8_t* p, size_t n)
    {
        length += n;
        for (size_t i = 0; i < n; ++i)
        {
            tail |= uint64_t(p[i]) << (8 * tailBytes);
            if (++tailBytes == 8)
            {
                const uint64_t m = (h ^ tail) * MUL;
                h = m ^ (m >> 29);
                tail = 0;
                tailBytes = 0;
            }
        }
    }
    uint64_t End() const
    {
        uint64_t v = (h ^ tail ^ (uint64_t(tailBytes) << 56)) * MUL;
        v ^= length;
        v ^= v >> 31;
        v *= 0xBF58476D1CE4E5B9ull;
        v ^= v >> 27;
        return v;
    }
};

uint32_t BE16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t BE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Reference
{
    Registers regs{};
    FrameHash hash;
    uint64_t frameHash = 0;
    bool ended = false;
    uint32_t vertices = 0;
    std::vector<uint8_t> copy; // the frame's bytes as the reference takes them
    const char* fault = nullptr;
};

// The bytes of one vertex of format fmt: the matrix indices sent, then each attribute's index (one or two
// bytes; a normal with its binormal and tangent indexed apart takes three). The reference reads indexed
// attributes only: 0 for a direct one, which the frame does not send.
uint32_t VertexBytes(const Registers& r, int fmt)
{
    const uint32_t lo = r.cp[0x50], hi = r.cp[0x60], vat = r.cp[0x70 + fmt];
    uint32_t size = 0;
    for (int i = 0; i < 9; ++i)
        size += lo >> i & 1;
    auto indexed = [&](uint32_t desc, uint32_t indices) -> bool
    {
        if (desc == 1)
            return false;
        size += desc == 2 ? indices : desc == 3 ? 2 * indices : 0;
        return true;
    };
    const bool ok = indexed(lo >> 9 & 3, 1) &&
                    indexed(lo >> 11 & 3, (vat >> 9 & 1) && (vat >> 31 & 1) ? 3 : 1) &&
                    indexed(lo >> 13 & 3, 1) && indexed(lo >> 15 & 3, 1);
    bool tex = true;
    for (int n = 0; n < 8; ++n)
        tex = indexed(hi >> (2 * n) & 3, 1) && tex;
    return ok && tex ? size : 0;
}

// Decodes n bytes read at depth 0 (the FIFO) or 1 (a list): false on anything the reference cannot read.
bool ReferenceDecode(const Frame& f, Reference& r, const uint8_t* p, size_t n, int depth)
{
    size_t i = 0;
    while (i < n && !r.ended)
    {
        const uint8_t op = p[i];
        size_t length = 0;
        if (op == GX_CMD_NOP)
        {
            while (i + length < n && p[i + length] == GX_CMD_NOP)
                ++length;
        }
        else if (op == GX_CMD_LOAD_CP)
        {
            length = 6;
            if (i + length > n)
                return r.fault = "a CP load runs past its bytes", false;
            r.regs.cp[p[i + 1]] = BE32(p + i + 2);
        }
        else if (op == GX_CMD_LOAD_XF)
        {
            const uint32_t words = BE16(p + i + 1) + 1, addr = BE16(p + i + 3);
            length = 5 + 4 * size_t(words);
            if (i + length > n)
                return r.fault = "an XF load runs past its bytes", false;
            for (uint32_t w = 0; w < words; ++w)
            {
                const uint32_t a = addr + w, v = BE32(p + i + 5 + 4 * w);
                if (a < uint32_t(GX_HOST_XF_MEMORY_WORDS))
                    r.regs.xfMemory[a] = v;
                else if (a >= uint32_t(GX_HOST_XF_FIRST_REGISTER) &&
                         a < uint32_t(GX_HOST_XF_FIRST_REGISTER + GX_HOST_XF_REGISTERS))
                    r.regs.xf[a - GX_HOST_XF_FIRST_REGISTER] = v;
            }
        }
        else if (op == GX_CMD_LOAD_BP)
        {
            length = 5;
            if (i + length > n)
                return r.fault = "a BP load runs past its bytes", false;
            const uint32_t w = BE32(p + i + 1);
            r.regs.bp[w >> 24] = w & 0xFFFFFF;
            if (w >> 24 == 0x52 && (w & 1u << 14))
                r.ended = true;
        }
        else if (op == GX_CMD_CALL_DL && depth == 0)
        {
            length = 9;
            if (i + length > n)
                return r.fault = "a call runs past its bytes", false;
            const uint32_t address = BE32(p + i + 1), size = BE32(p + i + 5);
            if (address < f.memoryGpu || address - f.memoryGpu + uint64_t(size) > f.memory.size())
                return r.fault = "a call names memory outside the frame's", false;
            // The call's own bytes are read before the list's.
            r.hash.Add(p + i, length);
            i += length;
            if (!ReferenceDecode(f, r, f.memory.data() + (address - f.memoryGpu), size, 1))
                return false;
            continue;
        }
        else if (op >= GX_CMD_DRAW_QUADS && op < GX_CMD_DRAW_POINTS + 8)
        {
            const uint32_t vertexBytes = VertexBytes(r.regs, op & 7);
            if (!vertexBytes)
                return r.fault = "a draw's vertex format sends a direct attribute", false;
            const uint32_t count = BE16(p + i + 1);
            length = 3 + size_t(count) * vertexBytes;
            if (i + length > n)
                return r.fault = "a draw runs past its bytes", false;
            r.vertices += count;
        }
        else
            return r.fault = "a command the reference does not read", false;
        r.hash.Add(p + i, length);
        i += length;
    }
    return true;
}

// One reference decode of the frame: its bytes copied, then decoded from the registers as they stand.
bool ReferenceFrame(const Frame& f, Reference& r)
{
    r.copy.resize(f.fifo.size());
    std::memcpy(r.copy.data(), f.fifo.data(), f.fifo.size());
    r.hash = FrameHash{};
    r.ended = false;
    r.vertices = 0;
    const bool ok = ReferenceDecode(f, r, r.copy.data(), r.copy.size(), 0);
    r.frameHash = r.hash.End();
    return ok && r.ended;
}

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

Reference& TheReference()
{
    static Reference r;
    return r;
}

void BM_ReferenceDecode(benchmark::State& state)
{
    Frame& f = TheFrame();
    Reference& r = TheReference();
    for (auto _ : state)
    {
        ReferenceFrame(f, r);
        benchmark::DoNotOptimize(r.frameHash);
    }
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
BENCHMARK(BM_ReferenceDecode);
BENCHMARK(BM_Crc32);

// One frame decoded by both from the same registers: the decoder to its display copy without a fault, and
// the two sides' registers and frame hashes equal.
bool SameDecode()
{
    Frame& f = TheFrame();
    // The pipe's start-up writes its own loads ahead of the frame: they are read with a first frame. Then
    // a frame of its own clears every register the frame loads, so that a load either side missed would
    // leave a register other than the frame's last load of it.
    Decode(f);
    Bytes clear;
    for (int a = 0xC0; a < 0xE0; ++a)
        clear.Bp(uint8_t(a), 0);
    clear.Cp(0x30, 0);
    clear.U8(GX_CMD_LOAD_XF);
    clear.U16(11);
    clear.U16(0);
    for (int i = 0; i < 12; ++i)
        clear.U32(0);
    clear.PadTo(32);
    clear.Bp(0x52, 1u << 14);
    GXHostWriteFifo(clear.b.data(), clear.b.size());
    GXFlush();
    Reference& r = TheReference();
    r.regs = RegistersOf(GXHostGetState());
    const uint32_t before = GXHostFrameHashCount();
    Decode(f);
    uint64_t decoderHash = 0;
    if (GXHostIsFaulted() || GXHostFrameHashCount() != before + 1 ||
        !GXHostGetFrameHash(before, &decoderHash))
    {
        printf("the decoder does not read the frame to its display copy\n");
        return false;
    }
    if (!ReferenceFrame(f, r))
    {
        printf("the reference decoder does not read the frame to its display copy: %s\n",
               r.fault ? r.fault : "no display copy");
        return false;
    }
    const Registers decoded = RegistersOf(GXHostGetState());
    bool same = true;
    auto compare = [&](const char* file, const uint32_t* a, const uint32_t* b, int words, int base)
    {
        for (int w = 0; w < words; ++w)
            if (a[w] != b[w])
            {
                printf("%s 0x%X: the decoder holds 0x%08X, the reference 0x%08X\n", file, base + w, a[w],
                       b[w]);
                same = false;
            }
    };
    compare("CP register", decoded.cp, r.regs.cp, 256, 0);
    compare("BP register", decoded.bp, r.regs.bp, 256, 0);
    compare("XF register", decoded.xf, r.regs.xf, GX_HOST_XF_REGISTERS, GX_HOST_XF_FIRST_REGISTER);
    compare("XF memory word", decoded.xfMemory, r.regs.xfMemory, GX_HOST_XF_MEMORY_WORDS, 0);
    if (decoderHash != r.frameHash)
    {
        printf("the frame's hash: the decoder's %016llX, the reference's %016llX\n",
               (unsigned long long)decoderHash, (unsigned long long)r.frameHash);
        same = false;
    }
    if (same)
        printf("the decoder and the reference agree on %d CP, %d BP, %d XF registers and %d XF memory words "
               "and hash the "
               "frame alike (%016llX, %u vertices stepped over)\n",
               256, 256, GX_HOST_XF_REGISTERS, GX_HOST_XF_MEMORY_WORDS, (unsigned long long)decoderHash,
               r.vertices);
    return same;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameDecode())
    {
        printf("the decoder and the reference decoder differ: no ratio is printed\n");
        return 1;
    }
    const Frame& f = TheFrame();
    printf("the decoder reads the whole frame: %zu FIFO bytes, %zu list calls, %zu bytes read\n",
           f.fifo.size(), f.calls.size(), BytesRead(f));
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("decoder / reference decoder", "BM_Decode", "BM_ReferenceDecode", "<= 1.0");
    reporter.PrintOverheadRatio("the decoder", "crc32 of its bytes (a floor)", "BM_Decode", "BM_Crc32",
                                "at most 10");
    benchmark::Shutdown();
    return 0;
}
