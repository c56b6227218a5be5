// Arbitrary records through the graphics pipe's FIFO with the software rasteriser on: register loads from
// tables of the registers the rasteriser reads (values from the input, raw), texture, lookup-table and
// light objects, vertex arrays and display lists in a block of GPU-visible memory the input fills, draws of
// every primitive kind with their vertices inline, display copies and copies into textures. Each input
// starts from one 3-D state that draws: a perspective projection, the viewport and scissor of the frame,
// a lit colour channel, a vertex format of position, normal, colour and one texture coordinate, and
// texture map 0 of the format the input picks over the memory block. Faults are the pipe's answer to
// bad records ("unperformed" ones among them); a crash, a sanitizer report, a read outside the GPU-visible
// ranges or a draw whose cost is not bounded by the frame is a bug.
//
// Input, read in order (bytes past the end read as 0):
//   header   [0] texture map 0's format (0-11 index the formats the decoder reads, others are taken as
//            they are); [1] its size: log2 of the width in the low nibble, of the height in the high one
//            (11-15 give sizes that are no power of two); [2] wrap s (bits 0-1), wrap t (2-3), mip maps
//            (4), minification filter (5-7); [3] bilinear magnification (0), lookup-table format (1-2),
//            edge level of detail (3), bias clamp (4), maximum level of detail (5-7)
//   memory   a big-endian 16-bit length m, then m bytes of GPU-visible memory, registered exactly sized;
//            map 0's image and lookup table 0 start at its first byte
//   records  each an opcode byte (its value modulo the record kinds) and the fields ReadRecord reads
//
// Draws, list calls and copies are budgeted per input (their cost grows with the frame, not the input).
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/gx/gx_raster.h"
#include "host/os/os.h"

#include "fuzz_reader.h"
#include "support/gx_bytes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using gxtest::Bytes;

constexpr uint32_t FIFO_BYTES = 64 * 1024; // holds the largest draw a record makes
alignas(32) uint8_t g_fifo[FIFO_BYTES];

constexpr uint32_t MAX_VERTICES = 512; // inline vertices of an input's draws
constexpr int MAX_LIST_CALLS = 2;
constexpr uint32_t MAX_LIST_BYTES = 1023;
constexpr int MAX_COPIES = 16;

constexpr uint8_t FORMATS[] = {GX_TF_I4,    GX_TF_I8,   GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3,
                               GX_TF_RGBA8, GX_TF_CMPR, GX_TF_C8,  GX_TF_A8,  GX_TF_C4,     GX_TF_C14X2};

// The BP registers the rasteriser reads (and the texture registers beside them, which the pipe keeps):
// first address and count of each run.
struct Run
{
    uint8_t first, count;
};
constexpr Run BP_RUNS[] = {
    {0x00, 1},  // generation mode: counts, cull, indirect stages
    {0x06, 9},  // indirect matrices
    {0x10, 16}, // indirect commands
    {0x20, 3},  // scissor, line and point sizes
    {0x25, 3},  // indirect scales and order
    {0x28, 8},  // stage orders
    {0x30, 16}, // coordinate scales and offsets
    {0x40, 4},  // depth mode, blend, constant alpha, pixel format
    {0x49, 2},  // copy source
    {0x4B, 1},  // copy destination
    {0x4D, 5},  // copy stride, scale, clear colour and depth, copy control
    {0x64, 2},  // lookup-table loads
    {0x80, 60}, // texture modes, images and lookup tables
    {0xC0, 32}, // stage combiners
    {0xE0, 8},  // colour registers and konst colours
    {0xE8, 6},  // fog range adjustment
    {0xEE, 6},  // fog and alpha compare
    {0xF6, 8},  // konst selections and swap tables
};

constexpr uint8_t CP_ADDRESSES[] = {0x30, 0x40, 0x50, 0x60, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76,
                                    0x77, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x90, 0x91,
                                    0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0xA0, 0xA4, 0xB0, 0xB4};

// The vertex formats of the start: 0 compact (position, normal and coordinate as signed bytes with
// fractions, RGBA8 colour), 1 floats, 2 signed 16-bit fixed point with an RGB565 colour.
constexpr uint32_t VAT0 = 1u | 1u << 1 | 2u << 4 | 1u << 10 | 5u << 14 | 1u << 21 | 1u << 22 | 5u << 25;
constexpr uint32_t VAT1 = 1u | 4u << 1 | 4u << 10 | 5u << 14 | 1u << 21 | 4u << 22;
constexpr uint32_t VAT2 = 1u | 3u << 1 | 8u << 4 | 3u << 10 | 0u << 14 | 1u << 21 | 2u << 22 | 8u << 25;

struct Budget
{
    uint32_t vertices;
    int listCalls;
    int copies;
};

uint8_t* g_memory;
uint32_t g_memoryBytes;
uint32_t g_memoryGpu; // 0 without memory

uint32_t Room()
{
    GXFifoObj obj;
    GXGetCPUFifo(&obj);
    return obj.size - obj.count;
}

// A record's bytes into the FIFO, read by the GPU as they go; a fault drops what it has not read.
void Push(const Bytes& bytes)
{
    size_t at = 0;
    while (at < bytes.size())
    {
        uint32_t room = Room();
        if (room == 0)
        {
            GXFlush();
            room = Room();
        }
        // The port's own wait for room would end the process on a GPU that has stopped.
        if (room == 0 || GXHostIsFaulted())
            break;
        const size_t chunk = bytes.size() - at < room ? bytes.size() - at : room;
        GXHostWriteFifo(bytes.b.data() + at, chunk);
        at += chunk;
        GXFlush();
    }
    if (GXHostIsFaulted() || at < bytes.size())
        GXAbortFrame();
}

uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// An IEEE half-precision value: small whole numbers and fractions, infinities and not-a-number alike.
float Half(uint32_t h)
{
    const uint32_t sign = h >> 15 & 1, exponent = h >> 10 & 31, mantissa = h & 0x3FF;
    float v;
    if (exponent == 0)
        v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else
        v = std::ldexp(float(mantissa | 0x400), int(exponent) - 25);
    return sign ? -v : v;
}

// A GPU address in the memory block at `offset` (past its end too: the pipe checks).
uint32_t MemoryAddress(uint32_t offset)
{
    return g_memoryGpu ? g_memoryGpu + offset : offset;
}

// Copy destinations stay in the memory block: a copy into a range the process keeps (the memory banks,
// the locked-cache window, the FIFO) would carry over to the next input.
uint32_t CopyDestination(uint32_t bp4b)
{
    const uint32_t gpu = (bp4b & 0xFFFFFF) << 5;
    const auto* host = static_cast<const uint8_t*>(GXHostHostPointer(gpu, 1));
    if (host && !(g_memory && host >= g_memory && host < g_memory + g_memoryBytes))
        return 0;
    return bp4b & 0xFFFFFF;
}

// A display list's own copy-destination loads go unchecked: a list is called only from within the memory
// block and without the bytes of such a load anywhere in it.
bool ListKeepsCopiesInMemory(uint32_t offset, uint32_t bytes)
{
    if (!g_memory || offset > g_memoryBytes || bytes > g_memoryBytes - offset)
        return false;
    for (uint32_t i = offset; i + 1 < offset + bytes; ++i)
        if (g_memory[i] == GX_CMD_LOAD_BP && g_memory[i + 1] == 0x4B)
            return false;
    return true;
}

void Bp(Bytes& b, uint8_t addr, uint32_t v)
{
    if (addr == 0x4B)
        v = CopyDestination(v);
    b.Bp(addr, v);
}

// Bytes one vertex of format `fmt` takes in the stream under the CP registers `cp`, as the decoder lays
// it out; -1 for a component type it refuses.
int VertexBytes(const uint32_t* cp, int fmt)
{
    static const uint8_t COMP[5] = {1, 1, 2, 2, 4};
    static const uint8_t COLOR[6] = {2, 3, 4, 2, 3, 4};
    // Where each texture coordinate's count bit and type lie among the three attribute-format words.
    static const uint8_t TEX_WORD[8] = {0, 1, 1, 1, 1, 2, 2, 2}, TEX_CNT[8] = {21, 0, 9, 18, 27, 5, 14, 23};
    const uint32_t lo = cp[0x50], hi = cp[0x60];
    const uint32_t vat[3] = {cp[0x70 + fmt], cp[0x80 + fmt], cp[0x90 + fmt]};
    auto stream = [](uint32_t desc, uint32_t elem, uint32_t indices)
    { return desc == 1 ? elem : indices * (desc == 2 ? 1 : 2); };
    int n = 0;
    for (int i = 0; i < 9; ++i)
        n += int(lo >> i & 1);
    if (const uint32_t desc = lo >> 9 & 3)
    {
        const uint32_t type = vat[0] >> 1 & 7;
        if (type > 4)
            return -1;
        n += int(stream(desc, (vat[0] & 1 ? 3 : 2) * COMP[type], 1));
    }
    if (const uint32_t desc = lo >> 11 & 3)
    {
        const uint32_t type = vat[0] >> 10 & 7;
        if (type > 4)
            return -1;
        const uint32_t comps = vat[0] >> 9 & 1 ? 9 : 3;
        const uint32_t indices = comps == 9 && (vat[0] >> 31 & 1) && desc >= 2 ? 3 : 1;
        n += int(stream(desc, (indices == 3 ? 3 : comps) * COMP[type], indices));
    }
    for (int c = 0; c < 2; ++c)
        if (const uint32_t desc = lo >> (13 + 2 * c) & 3)
        {
            const uint32_t type = vat[0] >> (14 + 4 * c) & 7;
            if (type > 5)
                return -1;
            n += int(stream(desc, COLOR[type], 1));
        }
    for (int t = 0; t < 8; ++t)
        if (const uint32_t desc = hi >> (2 * t) & 3)
        {
            const uint32_t word = vat[TEX_WORD[t]];
            const uint32_t type = word >> (TEX_CNT[t] + 1) & 7;
            if (type > 4)
                return -1;
            n += int(stream(desc, (word >> TEX_CNT[t] & 1 ? 2 : 1) * COMP[type], 1));
        }
    return n;
}

uint16_t SizeOf(uint32_t nibble)
{
    return uint16_t(nibble <= 10 ? 1u << nibble : nibble * 7);
}

// Texture map `map` through the stand-in's object load, its image `offset` bytes into the memory block.
void LoadTexture(Bytes& b, uint8_t map, uint8_t format, uint16_t width, uint16_t height, uint8_t sampling,
                 uint8_t detail, uint32_t offset, uint32_t tlutName, float minLod, float maxLod, float bias)
{
    b.U8(GX_CMD_HOST).U8(GX_HOST_OP_LOAD_TEXOBJ).U16(36);
    b.U8(map).U8(format).U8(sampling & 3).U8(sampling >> 2 & 3).U8(sampling >> 4 & 1).U8(sampling >> 5);
    b.U8(detail & 1).U8(detail >> 4 & 1).U8(detail >> 3 & 1).U8(0).U8(GX_TEXOBJ_INIT).U8(0);
    b.U16(width).U16(height).U32(MemoryAddress(offset)).U32(tlutName);
    b.F32(minLod).F32(maxLod).F32(bias);
}

void LoadTlut(Bytes& b, uint32_t name, uint32_t offset, uint32_t format, uint16_t entries)
{
    b.U8(GX_CMD_HOST).U8(GX_HOST_OP_LOAD_TLUT).U16(16);
    b.U32(name).U32(MemoryAddress(offset)).U32(format).U16(entries).U16(0);
}

void LoadLight(Bytes& b, uint8_t light, const uint8_t color[4], const float values[12])
{
    b.U8(GX_CMD_HOST).U8(GX_HOST_OP_LOAD_LIGHT).U16(56);
    b.U8(light).U8(0).U8(0).U8(0).U8(color[0]).U8(color[1]).U8(color[2]).U8(color[3]);
    for (int i = 0; i < 12; ++i)
        b.F32(values[i]);
}

// The state every input starts from: a scene at distance 0 … 64 in front of the eye (position matrix 0
// moves the compact format's ±32 back by 32; matrix 3, the next, is the identity), seen through a 90-degree
// perspective with the near plane at 1 and the far one at 100.
void StartState(FuzzReader& in)
{
    const uint8_t formatSel = in.U8(), sizeSel = in.U8(), sampling = in.U8(), detail = in.U8();
    Bytes b;
    b.Cp(0x30, 0u | 60u << 6 | 60u << 12 | 60u << 18 | 60u << 24);
    b.Cp(0x40, 60u | 60u << 6 | 60u << 12 | 60u << 18);
    b.Cp(0x50, 1u << 9 | 1u << 11 | 1u << 13); // position, normal and colour 0 direct
    b.Cp(0x60, 1u);                            // coordinate 0 direct
    b.Cp(0x70, VAT0).Cp(0x71, VAT1).Cp(0x72, VAT2);
    const float one = 1.0f, zero = 0.0f;
    b.Xf(0x0000, {FloatBits(one), 0, 0, 0, 0, FloatBits(one), 0, 0, 0, 0, FloatBits(one), FloatBits(-32.0f),
                  FloatBits(one), 0, 0, 0, 0, FloatBits(one), 0, 0, 0, 0, FloatBits(one), FloatBits(zero)});
    b.Xf(0x0400, {FloatBits(one), 0, 0, 0, FloatBits(one), 0, 0, 0, FloatBits(one), FloatBits(one), 0, 0, 0,
                  FloatBits(one), 0, 0, 0, FloatBits(one)});
    b.Xf(0x1009, {1});
    b.Xf(0x100A, {0x404040FFu, 0x404040FFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    // Colour 0 lit by light 0, clamped diffuse, material from the vertex; its alpha from the vertex.
    b.Xf(0x100E, {1u | 1u << 1 | 1u << 2 | 2u << 7, 1u, 1u, 1u});
    b.Xf(0x101A, {FloatBits(320.0f), FloatBits(-240.0f), FloatBits(16777215.0f), FloatBits(320.0f + 342.0f),
                  FloatBits(240.0f + 342.0f), FloatBits(16777215.0f)});
    constexpr float NEAR = 1.0f, FAR = 100.0f;
    b.Xf(0x1020, {FloatBits(one), 0, FloatBits(one), 0, FloatBits(-NEAR / (FAR - NEAR)),
                  FloatBits(-FAR * NEAR / (FAR - NEAR)), 0});
    b.Xf(0x103F, {1});
    b.Xf(0x1040, {5u << 7}); // coordinate 0 from the vertex's
    const uint8_t white[4] = {255, 255, 255, 255};
    const float light[12] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -1}; // at the eye
    LoadLight(b, 0, white, light);
    b.Bp(0x00, 1u | 1u << 4); // one coordinate, one channel, one stage, nothing culled
    b.Bp(0x20, 342u | 342u << 12);
    b.Bp(0x21, (479u + 342u) | (639u + 342u) << 12);
    b.Bp(0x22, 12u | 12u << 8); // lines and points two pixels wide
    b.Bp(0x28, 0u | 0u << 3 | 1u << 6 | 0u << 7);
    b.Bp(0xC0, 15u | 10u << 4 | 8u << 8 | 15u << 12 | 1u << 19); // texel × rasterised colour
    b.Bp(0xC1, 7u << 4 | 5u << 7 | 4u << 10 | 7u << 13 | 1u << 19);
    for (uint8_t t = 0; t < 4; ++t)
    {
        b.Bp(uint8_t(0xF6 + 2 * t), 0u | 1u << 2);
        b.Bp(uint8_t(0xF7 + 2 * t), 2u | 3u << 2);
    }
    const uint8_t format = formatSel < sizeof(FORMATS) ? FORMATS[formatSel] : formatSel;
    const uint16_t width = SizeOf(sizeSel & 15), height = SizeOf(sizeSel >> 4);
    b.Bp(0x30, uint32_t(width - 1));
    b.Bp(0x31, uint32_t(height - 1));
    b.Bp(0x40, 1u | 3u << 1 | 1u << 4); // depth less or equal, written
    b.Bp(0x41, 1u << 3 | 1u << 4);      // colour and alpha written, no blend
    b.Bp(0x43, GX_PF_RGB8_Z24);
    b.Bp(0xF3, 7u << 16 | 7u << 19); // alpha compare: always
    b.Bp(0x4F, 0xFF20);
    b.Bp(0x50, 0x2020);
    b.Bp(0x51, 0xFFFFFF);
    // Lookup table 0 over the block's first bytes, as many entries of them as it holds.
    if (const uint16_t entries = uint16_t(g_memoryBytes / 2 < 256 ? g_memoryBytes / 2 : 256))
        LoadTlut(b, 0, 0, detail >> 1 & 3, entries);
    LoadTexture(b, 0, format, width, height, sampling, detail, 0, 0, 0.0f, float(detail >> 5), 0.0f);
    Push(b);
}

// A display or texture copy of the rectangle the four bytes give: its corner and its size in steps of four
// pixels (sizes 4 … 1,024), or the whole frame when `whole`.
void CopyRect(Bytes& b, bool whole, uint8_t l, uint8_t t, uint8_t w, uint8_t h)
{
    if (whole)
    {
        b.Bp(0x49, 0);
        b.Bp(0x4A, 639u | 479u << 10);
        return;
    }
    b.Bp(0x49, (l * 4u & 0x3FF) | (t * 4u & 0x3FF) << 10);
    b.Bp(0x4A, (w * 4u + 3) | (h * 4u + 3) << 10);
}

// The records, each after its opcode byte (16- and 32-bit fields big-endian; "half" an IEEE half float):
//   BP            a place among BP_RUNS, a 32-bit word whose top 24 bits are the value
//   BP_ANY        an address, a 32-bit word as above (copy destinations held to the memory block)
//   XF            an address (bit 15: registers from 0x1000, else matrix memory), a count byte (bits 0-3:
//                 words less one; bit 4: halves, else raw words), the words
//   CP            a place among CP_ADDRESSES, a 32-bit value
//   ARRAY         an array 0-11, its offset into the memory block (16 bits), its stride (8 bits)
//   TEXTURE       map, format (as the header's), size (as the header's), the header's bytes 2 and 3, the
//                 image's offset into the block (16 bits), lookup table, minimum and maximum level of
//                 detail in 16ths, bias in 32nds (signed)
//   TLUT          table, offset into the block (16 bits), format, entries (16 bits)
//   LIGHT         light, RGBA colour, twelve halves: angle and distance coefficients, position, direction
//   HOST          one of the stand-in's settings (pixel format, clip mode, scissor offset, the caches,
//                 indirect mask, coordinate scale), its payload raw
//   DRAW          primitive (bits 0-2 of the draw command's 3-5), vertex format (3-5), a descriptor for
//                 position, normal, colour 0 and coordinate 0 (6-7: keep, direct, 8- or 16-bit indices),
//                 a vertex count, then the vertices in the format as the CP registers lay it out
//   DISPLAY_COPY  flags (clear, gamma, vertical scale and its shift, a rectangle of its own), rectangle
//   TEXTURE_COPY  format and flags (intensity, half size, clear), rectangle, destination offset into the
//                 block (16 bits), stride in 32-byte lines
//   LIST          a display-list call: offset into the block and size (16 bits each, the size below
//                 1,024); made only for a list inside the block (see ListKeepsCopiesInMemory)
enum RecordKind
{
    REC_BP,
    REC_BP_ANY,
    REC_XF,
    REC_CP,
    REC_ARRAY,
    REC_TEXTURE,
    REC_TLUT,
    REC_LIGHT,
    REC_HOST,
    REC_DRAW,
    REC_DRAW_AGAIN, // a second draw kind in the same byte space, so that draws are common
    REC_DISPLAY_COPY,
    REC_TEXTURE_COPY,
    REC_LIST,
    REC_KINDS
};

void ReadDraw(FuzzReader& in, Budget& budget)
{
    const uint8_t kind = in.U8(), countByte = in.U8();
    const int fmt = kind >> 3 & 7;
    Bytes b;
    // A descriptor for position, normal, colour 0 and coordinate 0 alike: direct, 8- or 16-bit indices.
    if (const uint32_t desc = kind >> 6)
    {
        b.Cp(0x50, desc << 9 | desc << 11 | desc << 13);
        b.Cp(0x60, desc);
        Push(b);
        b.b.clear();
    }
    const int vertexBytes = VertexBytes(GXHostGetState().cp, fmt);
    uint32_t count = countByte;
    if (vertexBytes > 0)
    {
        const uint32_t fits = uint32_t(in.left / size_t(vertexBytes));
        count = count < fits ? count : fits;
        count = count < MAX_VERTICES - budget.vertices ? count : MAX_VERTICES - budget.vertices;
        budget.vertices += count;
    }
    b.U8(uint8_t(0x80 | (kind & 7) << 3 | fmt)).U16(count);
    if (vertexBytes > 0)
        for (uint32_t i = 0; i < count * uint32_t(vertexBytes); ++i)
            b.U8(in.U8());
    Push(b);
}

void ReadRecord(FuzzReader& in, Budget& budget)
{
    Bytes b;
    switch (in.U8() % REC_KINDS)
    {
    case REC_BP:
    {
        // One of the registers the rasteriser reads, by its place among the runs.
        uint32_t at = in.U8();
        uint32_t total = 0;
        for (const Run& r : BP_RUNS)
            total += r.count;
        at %= total;
        for (const Run& r : BP_RUNS)
        {
            if (at < r.count)
            {
                Bp(b, uint8_t(r.first + at), in.U32() >> 8);
                break;
            }
            at -= r.count;
        }
        break;
    }
    case REC_BP_ANY:
    {
        const uint8_t addr = in.U8();
        Bp(b, addr, in.U32() >> 8);
        break;
    }
    case REC_XF:
    {
        // Registers (bit 15) or matrix memory; 1-16 words, as half floats (bit 4 of the count) or raw.
        const uint32_t a = in.U16(), n = in.U8();
        const uint32_t words = (n & 15) + 1;
        const uint16_t addr = a >> 15
                                  ? uint16_t(GX_HOST_XF_FIRST_REGISTER + (a & 0x7F) % GX_HOST_XF_REGISTERS)
                                  : uint16_t((a & 0x7FF) % GX_HOST_XF_MEMORY_WORDS);
        b.U8(GX_CMD_LOAD_XF).U16(words - 1).U16(addr);
        for (uint32_t i = 0; i < words; ++i)
            b.U32(n >> 4 & 1 ? FloatBits(Half(in.U16())) : in.U32());
        break;
    }
    case REC_CP:
    {
        const uint8_t addr = CP_ADDRESSES[in.U8() % sizeof(CP_ADDRESSES)];
        b.Cp(addr, in.U32());
        break;
    }
    case REC_ARRAY:
    {
        // Array 0-11 (position, normal, the colours, the coordinates) in the memory block.
        const uint8_t array = in.U8() % 12;
        const uint32_t offset = in.U16(), stride = in.U8();
        b.Cp(uint8_t(0xA0 + array), MemoryAddress(offset));
        b.Cp(uint8_t(0xB0 + array), stride);
        break;
    }
    case REC_TEXTURE:
    {
        const uint8_t map = in.U8() & 7, formatSel = in.U8(), sizeSel = in.U8();
        const uint8_t sampling = in.U8(), detail = in.U8();
        const uint32_t offset = in.U16(), tlut = in.U8();
        const float minLod = float(in.U8()) / 16.0f, maxLod = float(in.U8()) / 16.0f;
        const float bias = float(int8_t(in.U8())) / 32.0f;
        const uint8_t format = formatSel < sizeof(FORMATS) ? FORMATS[formatSel] : formatSel;
        LoadTexture(b, map, format, SizeOf(sizeSel & 15), SizeOf(sizeSel >> 4), sampling, detail, offset,
                    tlut, minLod, maxLod, bias);
        break;
    }
    case REC_TLUT:
    {
        const uint32_t name = in.U8() % GX_HOST_TLUTS, offset = in.U16(), format = in.U8();
        LoadTlut(b, name, offset, format, uint16_t(in.U16()));
        break;
    }
    case REC_LIGHT:
    {
        const uint8_t light = in.U8() & 7;
        uint8_t color[4];
        for (uint8_t& c : color)
            c = in.U8();
        float values[12];
        for (float& v : values)
            v = Half(in.U16());
        LoadLight(b, light, color, values);
        break;
    }
    case REC_HOST:
    {
        // The stand-in's settings past the registers, their fields raw.
        static const uint8_t OPS[] = {GX_HOST_OP_PIXEL_FMT,          GX_HOST_OP_CLIP_MODE,
                                      GX_HOST_OP_SCISSOR_OFFSET,     GX_HOST_OP_INVALIDATE_VTX_CACHE,
                                      GX_HOST_OP_INVALIDATE_TEX_ALL, GX_HOST_OP_INDIRECT_MASK,
                                      GX_HOST_OP_TEXCOORD_SCALE};
        static const uint8_t PAYLOAD[] = {4, 4, 8, 0, 0, 4, 8};
        const uint32_t k = in.U8() % sizeof(OPS);
        b.U8(GX_CMD_HOST).U8(OPS[k]).U16(PAYLOAD[k]);
        for (int i = 0; i < PAYLOAD[k]; ++i)
            b.U8(in.U8());
        // A coordinate beyond the eight is a fault, not a setting.
        if (OPS[k] == GX_HOST_OP_TEXCOORD_SCALE)
            b.b[4] &= 7;
        break;
    }
    case REC_DRAW:
    case REC_DRAW_AGAIN:
        ReadDraw(in, budget);
        return;
    case REC_DISPLAY_COPY:
    {
        const uint8_t flags = in.U8(), l = in.U8(), t = in.U8(), w = in.U8(), h = in.U8();
        if (budget.copies++ >= MAX_COPIES)
            return;
        CopyRect(b, !(flags >> 4 & 1), l, t, w, h);
        if (flags >> 3 & 1)
            b.Bp(0x4E, 256u >> (flags >> 5));
        // Clear (bit 0), gamma (1-2), vertical scale (3).
        b.Bp(0x52, 1u << 14 | (flags & 1u) << 11 | (flags >> 1 & 3u) << 7 | (flags >> 3 & 1u) << 10);
        break;
    }
    case REC_TEXTURE_COPY:
    {
        // Format (bits 0-3), intensity (4), half size (5), clear (6).
        const uint8_t format = in.U8(), l = in.U8(), t = in.U8(), w = in.U8(), h = in.U8();
        const uint32_t offset = in.U16() & ~31u, stride = in.U8();
        if (budget.copies++ >= MAX_COPIES)
            return;
        CopyRect(b, false, l, t, w, h);
        Bp(b, 0x4B, MemoryAddress(offset) >> 5);
        b.Bp(0x4D, stride);
        b.Bp(0x52, (format & 7u) << 4 | (format >> 3 & 1u) << 3 | (format >> 4 & 1u) << 15 |
                       (format >> 5 & 1u) << 9 | (format >> 6 & 1u) << 11);
        break;
    }
    case REC_LIST:
    {
        const uint32_t offset = in.U16(), bytes = in.U16() & MAX_LIST_BYTES;
        if (budget.listCalls++ >= MAX_LIST_CALLS || !ListKeepsCopiesInMemory(offset, bytes))
            return;
        b.U8(GX_CMD_CALL_DL).U32(MemoryAddress(offset)).U32(bytes);
        break;
    }
    default:
        return;
    }
    Push(b);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        started = true;
    }
    GXHostResetForTest();
    FuzzReader in = {data, size};
    FuzzReader header = {data, size < 4 ? size : 4};
    in.p += header.left;
    in.left -= header.left;
    size_t memoryBytes = in.U16();
    memoryBytes = memoryBytes < in.left ? memoryBytes : in.left;
    // Sized exactly, so that a read past the block is a sanitizer report.
    g_memory = nullptr;
    g_memoryBytes = uint32_t(memoryBytes);
    g_memoryGpu = 0;
    if (memoryBytes > 0)
    {
        g_memory = static_cast<uint8_t*>(::operator new (memoryBytes, std::align_val_t{32}));
        memcpy(g_memory, in.p, memoryBytes);
        g_memoryGpu = GXHostRegisterGpuRange(g_memory, g_memoryBytes, "fuzz memory");
        in.p += memoryBytes;
        in.left -= memoryBytes;
    }
    // The FIFO is GPU-visible: what an earlier input left in it past the write pointer must not be read.
    memset(g_fifo, 0, sizeof(g_fifo));
    GXInit(g_fifo, FIFO_BYTES);
    GXHostRasterEnable(true);
    StartState(header);
    Budget budget = {};
    while (in.left > 0)
        ReadRecord(in, budget);
    GXDrawDone();
    GXHostResetForTest();
    if (g_memory)
        ::operator delete (g_memory, std::align_val_t{32});
    g_memory = nullptr;
    return 0;
}
