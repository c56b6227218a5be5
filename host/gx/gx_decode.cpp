// The GPU's command decoder: every command of the stream carried out on the decoded state, display lists
// followed, draws fetched into vertices through the vertex descriptor and attribute formats, the command
// log and the hash of each frame's bytes. Nothing is read outside the GPU-visible ranges: a command that
// would is a recorded fault that stops the GPU; a list's draw that passed that check is not checked vertex
// by vertex again while its bytes and arrays are unchanged.
#include "host/gx/gx_internal.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace gx_internal;

GXHostState g_state;
uint32_t g_record;
std::vector<GXHostCommand> g_commands;
std::vector<GXHostVertex> g_vertices;
std::vector<GXHostState> g_drawStates;
std::vector<GXHostFault> g_faults;
bool g_faulted;
bool g_faultReported; // the first fault since the reset is reported on the console

// The display list being followed; the GPU returns to the FIFO at its end.
struct ListRun
{
    bool active;
    const uint8_t* bytes;
    uint32_t gpu;
    uint32_t size;
    uint32_t pos;
};
ListRun g_list;

// A FIFO command that wraps round the end of the ring, made contiguous. Room for a whole ring is taken
// once, so that a long play's first wrapped command, whenever it comes, takes nothing from the heap.
std::vector<uint8_t> g_scratch;

// ---- the frame's hash ------------------------------------------------------------------------------

// A streaming hash of 8-byte words (bytes in little-endian order within a word), so that the result does
// not depend on how the bytes arrive: command by command, or in two pieces round the ring's end.
struct StreamHash
{
    uint64_t h;
    uint64_t tail;
    uint32_t tailBytes;
    uint64_t length;
};
constexpr uint64_t HASH_SEED = 0x6A09E667F3BCC908ull;
constexpr uint64_t HASH_MUL = 0x9E3779B97F4A7C15ull;
StreamHash g_hash = {HASH_SEED, 0, 0, 0};

// The pipe's thread writes these while any thread may read them (the draw log, the FIFO log, tests). A
// frame's slot is written before the count that names it, and the slot a new frame takes is one no kept
// frame holds, so that a reader whose frame the count still keeps after the slot's read has read that
// frame's hash.
constexpr uint32_t FRAME_HASHES_KEPT = 256;
constexpr uint32_t FRAME_HASH_SLOTS = FRAME_HASHES_KEPT + 1;
std::atomic<uint64_t> g_frameHashes[FRAME_HASH_SLOTS];
std::atomic<uint32_t> g_frameCount;
bool g_frameEnds; // the command being carried out is a display copy: the frame ends after its bytes

inline void HashWord(uint64_t w)
{
    uint64_t h = (g_hash.h ^ w) * HASH_MUL;
    g_hash.h = h ^ (h >> 29);
}

void HashBytes(const uint8_t* p, size_t n)
{
    g_hash.length += n;
    while (n && g_hash.tailBytes)
    {
        g_hash.tail |= uint64_t(*p++) << (8 * g_hash.tailBytes);
        --n;
        if (++g_hash.tailBytes == 8)
        {
            HashWord(g_hash.tail);
            g_hash.tail = 0;
            g_hash.tailBytes = 0;
        }
    }
    if (n >= 8)
    {
        // HashWord word after word, with the running value kept before its last shift, so that the next
        // word's xor runs beside that shift instead of after it: each word waits on a multiply, a shift
        // and one xor. The empty asm keeps the compiler from putting the word's xor back after the shift.
        uint64_t w;
        memcpy(&w, p, 8);
        uint64_t m = (g_hash.h ^ w) * HASH_MUL;
        for (p += 8, n -= 8; n >= 8; p += 8, n -= 8)
        {
            memcpy(&w, p, 8);
            uint64_t mixed = m ^ w;
            asm("" : "+r"(mixed));
            m = (mixed ^ (m >> 29)) * HASH_MUL;
        }
        g_hash.h = m ^ (m >> 29);
    }
    for (; n; --n)
        g_hash.tail |= uint64_t(*p++) << (8 * g_hash.tailBytes++);
}

void HashZeros(size_t n)
{
    static const uint8_t zeros[256] = {};
    while (n)
    {
        size_t k = n < sizeof(zeros) ? n : sizeof(zeros);
        HashBytes(zeros, k);
        n -= k;
    }
}

void EndFrame()
{
    uint64_t h = (g_hash.h ^ g_hash.tail ^ (uint64_t(g_hash.tailBytes) << 56)) * HASH_MUL;
    h ^= g_hash.length;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    const uint32_t frame = g_frameCount.load(std::memory_order_relaxed);
    g_frameHashes[frame % FRAME_HASH_SLOTS].store(h, std::memory_order_release);
    g_frameCount.store(frame + 1, std::memory_order_release);
    g_hash = {HASH_SEED, 0, 0, 0};
    g_frameEnds = false;
}

// ---- stored values ---------------------------------------------------------------------------------

inline uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t Be24(const uint8_t* p)
{
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
inline uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline float BeF32(const uint8_t* p)
{
    uint32_t u = Be32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// Byte `i` of a command starting at `pos` of the ring.
inline uint8_t Peek(const uint8_t* ring, uint32_t size, uint32_t pos, uint32_t i)
{
    uint32_t at = pos + i;
    return ring[at >= size ? at - size : at];
}

// ---- vertex layouts --------------------------------------------------------------------------------

enum
{
    ATTR_PNMTXIDX = 0,
    ATTR_TEX0MTXIDX = 1, // to 8
    ATTR_POS = 9,
    ATTR_NRM = 10,
    ATTR_CLR0 = 11,
    ATTR_CLR1 = 12,
    ATTR_TEX0 = 13, // to 20
    ATTR_COUNT = 21,
};

enum
{
    DESC_NONE = 0,
    DESC_DIRECT = 1,
    DESC_INDEX8 = 2,
    DESC_INDEX16 = 3,
};

constexpr uint8_t COMP_BYTES[5] = {1, 1, 2, 2, 4};     // U8, S8, U16, S16, F32
constexpr uint8_t COLOR_BYTES[6] = {2, 3, 4, 2, 3, 4}; // RGB565, RGB8, RGBX8, RGBA4, RGBA6, RGBA8

struct AttrLayout
{
    uint8_t attr;
    uint8_t desc;
    uint8_t type;      // component type, or colour format
    uint8_t comps;     // components of the whole attribute (colours: 0)
    uint8_t elemBytes; // bytes one index fetches from the array (direct: bytes in the vertex)
    uint8_t indices;   // 3 for a normal, binormal and tangent sent as three indices
    uint8_t offset;    // byte offset within the vertex as the stream carries it
    uint8_t array;     // vertex array 0-11
    float scale;       // 2^-fraction
};

struct VertexLayout
{
    bool built;
    bool bad; // a component type the attribute cannot have
    uint8_t badAttr;
    uint8_t count;
    uint8_t indexed; // how many attributes are indexed
    uint32_t size;   // bytes of one vertex in the stream
    AttrLayout attrs[ATTR_COUNT];
    uint8_t indexedAttrs[ATTR_COUNT]; // positions in attrs of the indexed ones
};
VertexLayout g_layouts[8];

// Where the attribute formats keep each texture coordinate's count bit, type and fraction (word 0 = A,
// 1 = B, 2 = C): the fraction of coordinate 4 lives in another word than its count and type.
struct TexFormatBits
{
    uint8_t word, cnt, type, fracWord, frac;
};
constexpr TexFormatBits TEX_FORMAT_BITS[8] = {
    {0, 21, 22, 0, 25}, {1, 0, 1, 1, 4}, {1, 9, 10, 1, 13},  {1, 18, 19, 1, 22},
    {1, 27, 28, 2, 0},  {2, 5, 6, 2, 9}, {2, 14, 15, 2, 18}, {2, 23, 24, 2, 27},
};

float FracScale(uint32_t frac)
{
    return 1.0f / float(1u << (frac & 31));
}

void BuildLayout(int fmt)
{
    VertexLayout& L = g_layouts[fmt];
    L = {};
    L.built = true;
    const uint32_t lo = g_state.cp[0x50], hi = g_state.cp[0x60];
    const uint32_t vat[3] = {g_state.cp[0x70 + fmt], g_state.cp[0x80 + fmt], g_state.cp[0x90 + fmt]};
    auto add = [&](AttrLayout a, uint32_t streamBytes)
    {
        a.offset = uint8_t(L.size);
        L.size += streamBytes;
        if (a.desc >= DESC_INDEX8)
            L.indexedAttrs[L.indexed++] = L.count;
        L.attrs[L.count++] = a;
    };
    auto streamBytes = [](const AttrLayout& a)
    { return a.desc == DESC_DIRECT ? a.elemBytes : uint32_t(a.indices) * (a.desc == DESC_INDEX8 ? 1 : 2); };
    auto fail = [&](uint8_t attr)
    {
        L.bad = true;
        L.badAttr = attr;
    };
    for (uint8_t i = 0; i < 9; ++i)
        if (lo >> i & 1)
            add({i, DESC_DIRECT, 0, 1, 1, 1, 0, 0, 1.0f}, 1);
    if (uint8_t desc = lo >> 9 & 3)
    {
        AttrLayout a{ATTR_POS, desc, uint8_t(vat[0] >> 1 & 7),   uint8_t(vat[0] & 1 ? 3 : 2), 0, 1,
                     0,        0,    FracScale(vat[0] >> 4 & 31)};
        if (a.type > 4)
            fail(ATTR_POS);
        else
        {
            a.elemBytes = uint8_t(a.comps * COMP_BYTES[a.type]);
            add(a, streamBytes(a));
        }
    }
    if (uint8_t desc = lo >> 11 & 3)
    {
        AttrLayout a{ATTR_NRM, desc, uint8_t(vat[0] >> 10 & 7), uint8_t(vat[0] >> 9 & 1 ? 9 : 3), 0, 1, 0,
                     1,        1.0f};
        if (a.type > 4)
            fail(ATTR_NRM);
        else
        {
            // Normals carry fixed fractions: 6 bits in 8-bit components, 14 in 16-bit ones.
            a.scale = COMP_BYTES[a.type] == 1 ? FracScale(6) : COMP_BYTES[a.type] == 2 ? FracScale(14) : 1.0f;
            if (a.comps == 9 && (vat[0] >> 31 & 1) && desc >= DESC_INDEX8)
                a.indices = 3;
            a.elemBytes = uint8_t((a.indices == 3 ? 3 : a.comps) * COMP_BYTES[a.type]);
            add(a, streamBytes(a));
        }
    }
    for (int c = 0; c < 2; ++c)
        if (uint8_t desc = lo >> (13 + 2 * c) & 3)
        {
            AttrLayout a{uint8_t(ATTR_CLR0 + c), desc, uint8_t(vat[0] >> (14 + 4 * c) & 7), 0, 0, 1, 0,
                         uint8_t(2 + c),         1.0f};
            if (a.type > 5)
                fail(a.attr);
            else
            {
                a.elemBytes = COLOR_BYTES[a.type];
                add(a, streamBytes(a));
            }
        }
    for (int n = 0; n < 8; ++n)
        if (uint8_t desc = hi >> (2 * n) & 3)
        {
            const TexFormatBits& f = TEX_FORMAT_BITS[n];
            AttrLayout a{uint8_t(ATTR_TEX0 + n),
                         desc,
                         uint8_t(vat[f.word] >> f.type & 7),
                         uint8_t(vat[f.word] >> f.cnt & 1 ? 2 : 1),
                         0,
                         1,
                         0,
                         uint8_t(4 + n),
                         FracScale(vat[f.fracWord] >> f.frac & 31)};
            if (a.type > 4)
                fail(a.attr);
            else
            {
                a.elemBytes = uint8_t(a.comps * COMP_BYTES[a.type]);
                add(a, streamBytes(a));
            }
        }
}

const VertexLayout& Layout(int fmt)
{
    if (!g_layouts[fmt].built)
        BuildLayout(fmt);
    return g_layouts[fmt];
}

void ReadComps(const uint8_t* p, uint8_t type, float scale, int comps, float* out)
{
    for (int i = 0; i < comps; ++i)
    {
        switch (type)
        {
        case 0:
            out[i] = float(p[i]) * scale;
            break;
        case 1:
            out[i] = float(int8_t(p[i])) * scale;
            break;
        case 2:
            out[i] = float(Be16(p + 2 * i)) * scale;
            break;
        case 3:
            out[i] = float(int16_t(Be16(p + 2 * i))) * scale;
            break;
        default:
            out[i] = BeF32(p + 4 * i);
            break;
        }
    }
}

inline uint8_t Expand(uint32_t v, int bits)
{
    v &= (1u << bits) - 1;
    return uint8_t(v << (8 - bits) | v >> (2 * bits - 8));
}

GXColor ReadColor(const uint8_t* p, uint8_t type)
{
    switch (type)
    {
    case 0:
    {
        uint32_t v = Be16(p);
        return {Expand(v >> 11, 5), Expand(v >> 5, 6), Expand(v, 5), 255};
    }
    case 1:
    case 2:
        return {p[0], p[1], p[2], 255};
    case 3:
    {
        uint32_t v = Be16(p);
        return {uint8_t((v >> 12 & 15) * 17), uint8_t((v >> 8 & 15) * 17), uint8_t((v >> 4 & 15) * 17),
                uint8_t((v & 15) * 17)};
    }
    case 4:
    {
        uint32_t v = Be24(p);
        return {Expand(v >> 18, 6), Expand(v >> 12, 6), Expand(v >> 6, 6), Expand(v, 6)};
    }
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

// ---- the log ---------------------------------------------------------------------------------------

void Log(uint8_t kind, uint8_t opcode, uint8_t depth, uint8_t format, uint32_t address, uint32_t value,
         uint32_t count)
{
    if (!(g_record & GX_HOST_RECORD_COMMANDS))
        return;
    g_commands.push_back({kind, opcode, depth, format, address, value, count, UINT32_MAX, -1});
}

void LogNops(uint8_t depth, uint32_t bytes)
{
    if (!(g_record & GX_HOST_RECORD_COMMANDS))
        return;
    // A run split between two readings (a flush fell inside it) stays one tuple.
    if (!g_commands.empty() && g_commands.back().kind == GX_HOST_KIND_NOP && g_commands.back().depth == depth)
    {
        g_commands.back().count += bytes;
        return;
    }
    Log(GX_HOST_KIND_NOP, GX_CMD_NOP, depth, 0, 0, 0, bytes);
}

// ---- registers -------------------------------------------------------------------------------------

inline int16_t SignExtend11(uint32_t v)
{
    return int16_t(int32_t(v << 21) >> 21);
}

void WriteCP(uint8_t addr, uint32_t value)
{
    g_state.cp[addr] = value;
    if (addr == 0x50 || addr == 0x60)
        for (VertexLayout& L : g_layouts)
            L.built = false;
    else if (addr >= 0x70 && addr <= 0x97 && (addr & 0xF) < 8)
        g_layouts[addr & 7].built = false;
}

void WriteBP(uint8_t addr, uint32_t value, StepOut* out)
{
    g_state.bp[addr] = value;
    switch (addr)
    {
    case 0x47:
        g_state.drawSyncToken = uint16_t(value);
        break;
    case 0x48:
        out->interrupt = true;
        out->token = uint16_t(value);
        break;
    case 0x52:
        if (value & (1u << 14)) // a display copy: the frame's flip
            g_frameEnds = true;
        if (Raster_On())
            Raster_Copy(g_state);
        break;
    default:
        if (addr >= 0xE0 && addr <= 0xE7)
        {
            // The same addresses hold the colour registers and, with bit 23, the konst colours.
            int reg = (addr - 0xE0) >> 1;
            uint32_t lowField = value & 0x7FF, highField = value >> 12 & 0x7FF;
            bool second = addr & 1; // blue and green; the first register holds red and alpha
            if (value & (1u << 23))
            {
                g_state.konst[reg][second ? 2 : 0] = uint8_t(lowField);
                g_state.konst[reg][second ? 1 : 3] = uint8_t(highField);
            }
            else
            {
                g_state.tevRegister[reg][second ? 2 : 0] = SignExtend11(lowField);
                g_state.tevRegister[reg][second ? 1 : 3] = SignExtend11(highField);
            }
        }
        break;
    }
}

// The CP registers: the matrix indices, the vertex descriptor, the three attribute formats of the eight
// vertex formats, and the bases and strides of the sixteen arrays.
bool CpRegisterExists(uint8_t addr)
{
    const uint8_t low = addr & 0xF;
    switch (addr >> 4)
    {
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
        return low == 0;
    case 0x7:
    case 0x8:
    case 0x9:
        return low < 8;
    case 0xA:
    case 0xB:
        return true;
    default:
        return false;
    }
}

// The first of `words` XF addresses from `addr` that lies neither in the matrix memory nor among the
// registers; UINT32_MAX when they all do.
uint32_t XfFirstMissingAddress(uint32_t addr, uint32_t words)
{
    constexpr uint32_t MEMORY_END = GX_HOST_XF_MEMORY_WORDS;
    constexpr uint32_t REGISTERS_END = GX_HOST_XF_FIRST_REGISTER + GX_HOST_XF_REGISTERS;
    uint32_t end;
    if (addr < MEMORY_END)
        end = MEMORY_END;
    else if (addr >= uint32_t(GX_HOST_XF_FIRST_REGISTER) && addr < REGISTERS_END)
        end = REGISTERS_END;
    else
        return addr;
    return addr + words > end ? end : UINT32_MAX;
}

int g_unknownRegisterFaults; // kept since the reset

void RecordUnknownRegister(uint8_t opcode, uint8_t depth, uint32_t address, const char* file)
{
    if (g_unknownRegisterFaults == GX_HOST_UNKNOWN_REGISTER_FAULTS)
        return;
    GXHostFault f = {uint8_t(GX_HOST_FAULT_UNKNOWN_REGISTER), opcode, depth, address, 0, {}};
    snprintf(f.text, sizeof(f.text), "load into %s address 0x%X, where the pipe has no register", file,
             address);
    if (g_unknownRegisterFaults++ == 0)
        OSReport("GX: %s\n", f.text);
    g_faults.push_back(f);
}

void WriteXF(uint32_t addr, uint32_t value)
{
    if (addr < uint32_t(GX_HOST_XF_MEMORY_WORDS))
        g_state.xfMemory[addr] = value;
    else if (addr >= uint32_t(GX_HOST_XF_FIRST_REGISTER) &&
             addr < uint32_t(GX_HOST_XF_FIRST_REGISTER + GX_HOST_XF_REGISTERS))
        g_state.xf[addr - GX_HOST_XF_FIRST_REGISTER] = value;
    // Other addresses hold nothing the pipe keeps.
}

// ---- the stand-in's own commands -------------------------------------------------------------------

constexpr uint16_t HOST_PAYLOAD[GX_HOST_OP_COUNT] = {
    0xFFFF, // no operation 0
    36,     // texture object
    16,     // lookup table
    56,     // light
    4,      // pixel format
    4,      // clip mode
    8,      // scissor offset
    0,      // vertex cache
    0,      // texture cache
    4,      // indirect mask
    8,      // texture coordinate scale
};

// A lookup-table load copies its entries into texture memory, where the palette formats read them: what
// the table's memory holds later is not seen until it is loaded again. Entries past the end of that
// memory are dropped; a table outside the GPU-visible ranges is a fault.
bool LoadTlutMemory(uint32_t name, const GXHostTlut& t, uint8_t opcode, uint8_t depth)
{
    const uint32_t offset = GXHostTlutOffset(name), room = GX_HOST_TLUT_MEMORY_BYTES - offset;
    const uint32_t bytes = 2u * t.numEntries < room ? 2u * t.numEntries : room;
    if (bytes == 0)
        return true;
    const void* host = GXHostHostPointer(t.lut, bytes);
    if (!host)
    {
        Decode_RecordFault(GX_HOST_FAULT_ADDRESS, opcode, depth, t.lut, bytes,
                           "lookup table %u at 0x%08X (%u bytes) lies in no GPU-visible range", name, t.lut,
                           bytes);
        return false;
    }
    memcpy(g_state.tlutMemory + offset, host, bytes);
    return true;
}

Step HostCommand(const uint8_t* b, uint32_t len, uint8_t depth)
{
    const uint8_t op = b[1];
    const uint8_t* p = b + 4;
    const uint32_t payload = len - 4;
    if (op == 0 || op >= GX_HOST_OP_COUNT || payload != HOST_PAYLOAD[op])
    {
        Decode_RecordFault(GX_HOST_FAULT_HOST_COMMAND, b[0], depth, op, payload,
                           "host command %u with a payload of %u bytes", op, payload);
        return STEP_FAULT;
    }
    auto bad = [&](const char* what, uint32_t value)
    {
        Decode_RecordFault(GX_HOST_FAULT_HOST_COMMAND, b[0], depth, op, value, "host command %u: %s %u", op,
                           what, value);
        return STEP_FAULT;
    };
    switch (op)
    {
    case GX_HOST_OP_LOAD_TEXOBJ:
    {
        if (p[0] >= 8)
            return bad("texture map", p[0]);
        GXHostTexMap& m = g_state.texMaps[p[0]];
        m.loaded = true;
        m.format = p[1];
        m.wrapS = p[2];
        m.wrapT = p[3];
        m.mipmap = p[4];
        m.minFilt = p[5];
        m.magFilt = p[6];
        m.biasClamp = p[7];
        m.doEdgeLod = p[8];
        m.maxAniso = p[9];
        m.initFlags = p[10];
        m.width = Be16(p + 12);
        m.height = Be16(p + 14);
        m.image = Be32(p + 16);
        m.tlutName = Be32(p + 20);
        m.minLod = BeF32(p + 24);
        m.maxLod = BeF32(p + 28);
        m.lodBias = BeF32(p + 32);
        break;
    }
    case GX_HOST_OP_LOAD_TLUT:
    {
        uint32_t name = Be32(p);
        if (name >= uint32_t(GX_HOST_TLUTS))
            return bad("lookup table", name);
        GXHostTlut& t = g_state.tluts[name];
        t.loaded = true;
        t.lut = Be32(p + 4);
        t.format = Be32(p + 8);
        t.numEntries = Be16(p + 12);
        if (!LoadTlutMemory(name, t, b[0], depth))
            return STEP_FAULT;
        break;
    }
    case GX_HOST_OP_LOAD_LIGHT:
    {
        if (p[0] >= 8)
            return bad("light", p[0]);
        GXHostLight& l = g_state.lights[p[0]];
        l.loaded = true;
        l.color = {p[4], p[5], p[6], p[7]};
        float* fields[4] = {l.a, l.k, l.pos, l.dir};
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 3; ++i)
                fields[f][i] = BeF32(p + 8 + 12 * f + 4 * i);
        break;
    }
    case GX_HOST_OP_PIXEL_FMT:
        g_state.pixelFormat = p[0];
        g_state.depthFormat = p[1];
        break;
    case GX_HOST_OP_CLIP_MODE:
        g_state.clipMode = Be32(p);
        break;
    case GX_HOST_OP_SCISSOR_OFFSET:
        g_state.scissorOffset[0] = int32_t(Be32(p));
        g_state.scissorOffset[1] = int32_t(Be32(p + 4));
        break;
    case GX_HOST_OP_INVALIDATE_VTX_CACHE:
        ++g_state.vtxCacheInvalidations;
        break;
    case GX_HOST_OP_INVALIDATE_TEX_ALL:
        ++g_state.texInvalidations;
        break;
    case GX_HOST_OP_INDIRECT_MASK:
        g_state.indirectMask = Be32(p);
        break;
    case GX_HOST_OP_TEXCOORD_SCALE:
        if (p[0] >= 8)
            return bad("texture coordinate", p[0]);
        g_state.texCoordScaleManual[p[0]] = p[1] != 0;
        g_state.texCoordScale[p[0]][0] = Be16(p + 4);
        g_state.texCoordScale[p[0]][1] = Be16(p + 6);
        // A manual scale is written into the coordinate's two scale registers (size less one), which the
        // library's own writes replace from then on; the rasteriser reads the registers.
        if (p[1] != 0)
            for (int k = 0; k < 2; ++k)
            {
                uint32_t& reg = g_state.bp[0x30 + 2 * p[0] + k];
                reg = (reg & ~0xFFFFu) | ((g_state.texCoordScale[p[0]][k] - 1u) & 0xFFFFu);
            }
        break;
    }
    Log(GX_HOST_KIND_HOST, b[0], depth, op, 0, 0, payload);
    return STEP_DONE;
}

// ---- draws -----------------------------------------------------------------------------------------

inline bool IsDraw(uint8_t op)
{
    if (op < 0x80 || op > 0xBF)
        return false;
    return (op & 0xF8) != 0x88; // 0x80 and 0x90-0xB8; 0x88 is no primitive of the pipe
}

struct ArrayView
{
    const uint8_t* host; // the array's base
    uint32_t limit;      // bytes from the base to the end of its range
    uint32_t stride;
};

inline uint32_t ReadIndex(const uint8_t* p, uint8_t desc)
{
    return desc == DESC_INDEX8 ? p[0] : Be16(p);
}

// ---- draws already checked -------------------------------------------------------------------------

// A display list is called again and again with the same bytes over the same arrays (a particle cloud's
// mesh, once per cloud), so a list's draw whose index check passed is remembered: a copy of its bytes and
// all else the check read, the layout's index fields and the largest index each indexed array takes. A
// later draw skips the per-vertex check only when all of that is equal, its bytes compared with the copy,
// so a list the CPU has rewritten in place, or arrays moved, resized or given another stride, are checked
// again. The copies live in a fixed ring: a new one takes the place of the oldest it overlaps.
constexpr uint32_t CHECKED_COPY_BYTES = 1u << 20;
constexpr uint32_t CHECKED_DRAWS = 256;
constexpr uint32_t CHECKED_SLOTS = 1024;    // lookup by where the draw was read; a power of two
constexpr uint32_t CHECKED_MIN_BYTES = 256; // a smaller draw is checked each time, cheaper than a copy
static_assert((CHECKED_SLOTS & (CHECKED_SLOTS - 1)) == 0);
static_assert(CHECKED_DRAWS < 0xFFFF);

struct CheckedIndex
{
    uint32_t maxIndex;
    uint8_t offset;
    uint8_t desc;
    uint8_t indices;
    bool operator==(const CheckedIndex&) const = default;
};

// What a draw's index check reads besides the draw's own bytes.
struct CheckedLayout
{
    uint32_t vertexBytes;
    uint32_t indexed;
    CheckedIndex index[ATTR_COUNT]; // the first `indexed`; the rest zero
    bool operator==(const CheckedLayout&) const = default;
};

struct CheckedDraw
{
    bool valid;
    const uint8_t* at; // where the draw was read: a key, never read through
    uint32_t length;   // of the whole command
    uint32_t copy;     // offset of its copy in g_checkedCopies
    CheckedLayout layout;
};

alignas(64) uint8_t g_checkedCopies[CHECKED_COPY_BYTES];
CheckedDraw g_checked[CHECKED_DRAWS];
uint16_t g_checkedSlots[CHECKED_SLOTS]; // entry + 1; 0 for none
uint32_t g_checkedNext;                 // the entry the next new draw takes
uint32_t g_checkedCopyEnd;              // where the next copy goes
GXHostCheckCacheCounts g_checkedCounts;

uint32_t CheckedSlot(const uint8_t* at, uint32_t length)
{
    uint64_t k = (uint64_t(reinterpret_cast<uintptr_t>(at)) ^ (uint64_t(length) << 40)) * HASH_MUL;
    return uint32_t(k >> 32) & (CHECKED_SLOTS - 1);
}

bool Checked_Passed(const uint8_t* at, uint32_t length, const CheckedLayout& layout)
{
    const uint16_t e = g_checkedSlots[CheckedSlot(at, length)];
    if (e == 0)
        return false;
    const CheckedDraw& d = g_checked[e - 1];
    if (!d.valid || d.at != at || d.length != length || !(d.layout == layout) ||
        memcmp(g_checkedCopies + d.copy, at, length) != 0)
        return false;
    ++g_checkedCounts.skipped;
    return true;
}

void Checked_Remember(const uint8_t* at, uint32_t length, const CheckedLayout& layout)
{
    if (length > CHECKED_COPY_BYTES)
        return;
    ++g_checkedCounts.remembered;
    uint16_t& slot = g_checkedSlots[CheckedSlot(at, length)];
    CheckedDraw* d = slot ? &g_checked[slot - 1] : nullptr;
    if (d && d->valid && d->at == at && d->length == length)
    {
        // The same place with other bytes or arrays: its copy is renewed where it lies.
        memcpy(g_checkedCopies + d->copy, at, length);
        d->layout = layout;
        return;
    }
    if (g_checkedCopyEnd + length > CHECKED_COPY_BYTES)
        g_checkedCopyEnd = 0;
    const uint32_t begin = g_checkedCopyEnd, end = begin + length;
    for (CheckedDraw& old : g_checked)
        if (old.valid && old.copy < end && begin < old.copy + old.length)
            old.valid = false;
    const uint32_t e = g_checkedNext;
    g_checkedNext = (g_checkedNext + 1) % CHECKED_DRAWS;
    d = &g_checked[e];
    *d = {true, at, length, begin, layout};
    memcpy(g_checkedCopies + begin, at, length);
    g_checkedCopyEnd = end;
    slot = uint16_t(e + 1);
}

void Checked_Reset()
{
    for (CheckedDraw& d : g_checked)
        d.valid = false;
    memset(g_checkedSlots, 0, sizeof(g_checkedSlots));
    g_checkedNext = 0;
    g_checkedCopyEnd = 0;
    g_checkedCounts = {};
}

void FillVertex(const VertexLayout& L, const uint8_t* v, const ArrayView* arrays, GXHostVertex* out)
{
    GXHostVertex& x = *out;
    x = {};
    const uint32_t mtxA = g_state.cp[0x30], mtxB = g_state.cp[0x40];
    x.posMtx = uint8_t(mtxA & 0x3F);
    for (int n = 0; n < 8; ++n)
        x.texMtx[n] = uint8_t((n < 4 ? mtxA >> (6 * (n + 1)) : mtxB >> (6 * (n - 4))) & 0x3F);
    for (int i = 0; i < L.count; ++i)
    {
        const AttrLayout& a = L.attrs[i];
        const uint8_t* src[3] = {v + a.offset, nullptr, nullptr};
        if (a.desc >= DESC_INDEX8)
        {
            const ArrayView& av = arrays[a.array];
            const uint32_t indexBytes = a.desc == DESC_INDEX8 ? 1 : 2;
            for (int k = 0; k < a.indices; ++k)
                src[k] = av.host + uint64_t(ReadIndex(v + a.offset + k * indexBytes, a.desc)) * av.stride;
        }
        if (a.attr == ATTR_PNMTXIDX)
        {
            x.posMtx = src[0][0];
            x.present |= GX_HOST_VTX_POSMTX;
        }
        else if (a.attr < ATTR_POS)
        {
            x.texMtx[a.attr - ATTR_TEX0MTXIDX] = src[0][0];
            x.present |= GX_HOST_VTX_TEXMTX0 << (a.attr - ATTR_TEX0MTXIDX);
        }
        else if (a.attr == ATTR_POS)
        {
            ReadComps(src[0], a.type, a.scale, a.comps, x.pos);
            x.present |= GX_HOST_VTX_POS;
        }
        else if (a.attr == ATTR_NRM)
        {
            float* dst[3] = {x.nrm, x.binormal, x.tangent};
            if (a.indices == 3)
                for (int k = 0; k < 3; ++k)
                    ReadComps(src[k], a.type, a.scale, 3, dst[k]);
            else
                for (int k = 0; k < a.comps / 3; ++k)
                    ReadComps(src[0] + 3 * k * COMP_BYTES[a.type], a.type, a.scale, 3, dst[k]);
            x.present |= GX_HOST_VTX_NRM | (a.comps == 9 ? uint32_t(GX_HOST_VTX_NBT) : 0u);
        }
        else if (a.attr <= ATTR_CLR1)
        {
            x.color[a.attr - ATTR_CLR0] = ReadColor(src[0], a.type);
            x.present |= GX_HOST_VTX_CLR0 << (a.attr - ATTR_CLR0);
        }
        else
        {
            ReadComps(src[0], a.type, a.scale, a.comps, x.tex[a.attr - ATTR_TEX0]);
            x.present |= GX_HOST_VTX_TEX0 << (a.attr - ATTR_TEX0);
        }
    }
}

Step Draw(const uint8_t* b, uint32_t len, uint8_t depth)
{
    const uint8_t op = b[0];
    const int fmt = op & 7;
    const uint32_t count = Be16(b + 1);
    const VertexLayout& L = g_layouts[fmt]; // built when the command's length was taken
    const uint8_t* data = b + 3;
    ArrayView arrays[12] = {};
    if (count > 0 && L.indexed > 0)
    {
        // Only a list's bytes may be read again; the FIFO's are gone once read.
        const bool remember = depth > 0 && len >= CHECKED_MIN_BYTES;
        CheckedLayout checked = {};
        checked.vertexBytes = L.size;
        checked.indexed = L.indexed;
        // The largest index each indexed attribute may take within its array's range.
        uint32_t maxIndex[ATTR_COUNT];
        for (int j = 0; j < L.indexed; ++j)
        {
            const AttrLayout& a = L.attrs[L.indexedAttrs[j]];
            ArrayView& av = arrays[a.array];
            const uint32_t base = g_state.cp[0xA0 + a.array];
            if (!av.host)
            {
                av.stride = g_state.cp[0xB0 + a.array];
                if (!GpuRangeAt(base, &av.host, &av.limit))
                {
                    Decode_RecordFault(GX_HOST_FAULT_ADDRESS, op, depth, base, 0,
                                       "vertex array %u at 0x%08X lies in no GPU-visible range", a.array,
                                       base);
                    return STEP_FAULT;
                }
            }
            if (av.limit < a.elemBytes)
                maxIndex[j] = 0xFFFFFFFFu; // no index fits: every one faults below
            else
                maxIndex[j] = av.stride == 0
                                  ? 0xFFFFu
                                  : std::min<uint32_t>(0xFFFFu, (av.limit - a.elemBytes) / av.stride);
            checked.index[j] = {maxIndex[j], a.offset, a.desc, a.indices};
        }
        // Every index is checked before anything is fetched.
        const bool passed = remember && Checked_Passed(b, len, checked);
        for (uint32_t v = 0; !passed && v < count; ++v)
        {
            const uint8_t* vtx = data + size_t(v) * L.size;
            for (int j = 0; j < L.indexed; ++j)
            {
                const AttrLayout& a = L.attrs[L.indexedAttrs[j]];
                const uint32_t indexBytes = a.desc == DESC_INDEX8 ? 1 : 2;
                for (int k = 0; k < a.indices; ++k)
                {
                    const uint32_t index = ReadIndex(vtx + a.offset + k * indexBytes, a.desc);
                    if (maxIndex[j] == 0xFFFFFFFFu || index > maxIndex[j])
                    {
                        const ArrayView& av = arrays[a.array];
                        const uint32_t base = g_state.cp[0xA0 + a.array];
                        Decode_RecordFault(GX_HOST_FAULT_VERTEX_PAST_ARRAY, op, depth, base, index,
                                           "vertex %u: index %u of array %u (0x%08X, stride %u) runs past "
                                           "its range",
                                           v, index, a.array, base, av.stride);
                        return STEP_FAULT;
                    }
                }
            }
        }
        if (remember && !passed)
            Checked_Remember(b, len, checked);
    }
    // The rasteriser colours quads and triangles of the 2-D path's format, a primitive at a time.
    const uint8_t primitive = op & 0xF8;
    if (Raster_On() && fmt == 7 && L.size > 0 &&
        (primitive == GX_CMD_DRAW_QUADS || primitive == GX_CMD_DRAW_TRIANGLES) && Raster_BeginDraw(g_state))
    {
        const uint32_t per = primitive == GX_CMD_DRAW_QUADS ? 4 : 3;
        GXHostVertex prim[4];
        for (uint32_t first = 0; first + per <= count; first += per)
        {
            for (uint32_t k = 0; k < per; ++k)
                FillVertex(L, data + size_t(first + k) * L.size, arrays, &prim[k]);
            Raster_Primitive(prim, int(per));
        }
    }
    uint32_t firstVertex = UINT32_MAX;
    // A vertex without attributes fetches nothing: 3 bytes would otherwise record 65,535 empty vertices.
    if ((g_record & GX_HOST_RECORD_VERTICES) && L.size > 0 &&
        g_vertices.size() + count <= size_t(GX_HOST_MAX_RECORDED_VERTICES))
    {
        firstVertex = uint32_t(g_vertices.size());
        g_vertices.resize(g_vertices.size() + count);
        for (uint32_t v = 0; v < count; ++v)
            FillVertex(L, data + size_t(v) * L.size, arrays, &g_vertices[firstVertex + v]);
    }
    if (g_record & GX_HOST_RECORD_COMMANDS)
    {
        g_commands.push_back(
            {GX_HOST_KIND_DRAW, op, depth, uint8_t(fmt), 0, uint32_t(op & 0xF8), count, firstVertex, -1});
        if (g_record & GX_HOST_RECORD_DRAW_STATE)
        {
            g_commands.back().drawState = int32_t(g_drawStates.size());
            g_drawStates.push_back(g_state);
        }
    }
    return STEP_DONE;
}

// ---- commands --------------------------------------------------------------------------------------

// The length of the command whose first bytes `peek` gives (avail of them readable); 0 with *needed set
// when more bytes must come first to know it; false after recording a fault.
template <typename Peek>
bool CommandLength(uint8_t op, uint32_t avail, Peek peek, uint8_t depth, uint32_t* length)
{
    switch (op)
    {
    case GX_CMD_LOAD_CP:
        *length = 6;
        return true;
    case GX_CMD_LOAD_BP:
        *length = 5;
        return true;
    case GX_CMD_CALL_DL:
        *length = 9;
        return true;
    case GX_CMD_LOAD_XF:
        if (avail < 3)
        {
            *length = 3;
            return true;
        }
        *length = 5 + 4 * (uint32_t(peek(1) << 8 | peek(2)) + 1);
        return true;
    case GX_CMD_HOST:
        if (avail < 4)
        {
            *length = 4;
            return true;
        }
        *length = 4 + (uint32_t(peek(2) << 8 | peek(3)));
        return true;
    default:
        break;
    }
    if (IsDraw(op))
    {
        const VertexLayout& L = Layout(op & 7);
        if (L.bad)
        {
            Decode_RecordFault(GX_HOST_FAULT_VERTEX_FORMAT, op, depth, L.badAttr, op & 7,
                               "attribute %u of vertex format %u has no such component type", L.badAttr,
                               op & 7);
            return false;
        }
        if (avail < 3)
        {
            *length = 3;
            return true;
        }
        uint64_t len = 3 + uint64_t(peek(1) << 8 | peek(2)) * L.size;
        *length = len > UINT32_MAX ? UINT32_MAX : uint32_t(len);
        return true;
    }
    Decode_RecordFault(GX_HOST_FAULT_UNKNOWN_COMMAND, op, depth, op, 0, "unknown command 0x%02X", op);
    return false;
}

bool StartList(uint8_t op, uint32_t gpu, uint32_t size)
{
    if (size == 0)
        return true;
    const uint8_t* host;
    uint32_t toEnd;
    if (!GpuRangeAt(gpu, &host, &toEnd))
    {
        Decode_RecordFault(GX_HOST_FAULT_ADDRESS, op, 0, gpu, size,
                           "display list at 0x%08X lies in no GPU-visible range", gpu);
        return false;
    }
    if (size > toEnd)
    {
        Decode_RecordFault(GX_HOST_FAULT_LIST_PAST_RANGE, op, 0, gpu, size,
                           "display list at 0x%08X of %u bytes runs %u bytes past its range", gpu, size,
                           size - toEnd);
        return false;
    }
    g_list = {true, host, gpu, size, 0};
    return true;
}

// Carries out the whole command at b (len bytes, all readable).
Step Execute(const uint8_t* b, uint32_t len, uint8_t depth, StepOut* out)
{
    const uint8_t op = b[0];
    switch (op)
    {
    case GX_CMD_LOAD_CP:
        if (!CpRegisterExists(b[1]))
            RecordUnknownRegister(op, depth, b[1], "CP");
        WriteCP(b[1], Be32(b + 2));
        Log(GX_HOST_KIND_CP, op, depth, 0, b[1], Be32(b + 2), 1);
        return STEP_DONE;
    case GX_CMD_LOAD_BP:
        WriteBP(b[1], Be24(b + 2), out);
        Log(GX_HOST_KIND_BP, op, depth, 0, b[1], Be24(b + 2), 1);
        return STEP_DONE;
    case GX_CMD_LOAD_XF:
    {
        const uint32_t words = uint32_t(Be16(b + 1)) + 1, addr = Be16(b + 3);
        if (const uint32_t missing = XfFirstMissingAddress(addr, words); missing != UINT32_MAX)
            RecordUnknownRegister(op, depth, missing, "XF");
        for (uint32_t i = 0; i < words; ++i)
            WriteXF(addr + i, Be32(b + 5 + 4 * i));
        Log(GX_HOST_KIND_XF, op, depth, 0, addr, Be32(b + 5), words);
        return STEP_DONE;
    }
    case GX_CMD_CALL_DL:
    {
        const uint32_t gpu = Be32(b + 1), size = Be32(b + 5);
        if (depth > 0)
        {
            Decode_RecordFault(GX_HOST_FAULT_NESTED_LIST, op, depth, gpu, size,
                               "display-list call to 0x%08X inside a display list", gpu);
            return STEP_FAULT;
        }
        Log(GX_HOST_KIND_CALL, op, depth, 0, gpu, size, 0);
        return StartList(op, gpu, size) ? STEP_DONE : STEP_FAULT;
    }
    case GX_CMD_HOST:
        return HostCommand(b, len, depth);
    default:
        return Draw(b, len, depth);
    }
}

// No-operation bytes from p, at most n.
uint32_t ZeroRun(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
    while (i < n && p[i] == 0)
        ++i;
    return i;
}
} // namespace

// ---- the decoder's entry points --------------------------------------------------------------------

gx_internal::Step gx_internal::Decode_FifoCommand(const uint8_t* ring, uint32_t ringSize, uint32_t pos,
                                                  uint32_t avail, StepOut* out)
{
    *out = {};
    const uint8_t op = ring[pos];
    const uint32_t toEnd = ringSize - pos;
    if (op == GX_CMD_NOP)
    {
        uint32_t n = ZeroRun(ring + pos, avail < toEnd ? avail : toEnd);
        if (n == toEnd && avail > toEnd)
            n += ZeroRun(ring, avail - toEnd);
        HashZeros(n);
        LogNops(0, n);
        out->consumed = n;
        return STEP_DONE;
    }
    uint32_t length;
    const bool known =
        toEnd >= 4 ? CommandLength(
                         op, avail, [p = ring + pos](uint32_t i) { return p[i]; }, 0, &length)
                   : CommandLength(
                         op, avail, [=](uint32_t i) { return Peek(ring, ringSize, pos, i); }, 0, &length);
    if (!known)
        return STEP_FAULT;
    if (avail < length)
    {
        out->needed = length;
        return STEP_NEED_MORE;
    }
    const uint8_t* b = ring + pos;
    if (length > toEnd)
    {
        Decode_ReserveWrap(ringSize);
        g_scratch.resize(length);
        memcpy(g_scratch.data(), ring + pos, toEnd);
        memcpy(g_scratch.data() + toEnd, ring, length - toEnd);
        b = g_scratch.data();
    }
    Step s = Execute(b, length, 0, out);
    if (s != STEP_DONE)
        return s;
    out->consumed = length;
    HashBytes(b, length);
    if (g_frameEnds)
        EndFrame();
    return STEP_DONE;
}

bool gx_internal::Decode_InList()
{
    return g_list.active;
}

gx_internal::Step gx_internal::Decode_ListCommand(StepOut* out)
{
    *out = {};
    const uint32_t remaining = g_list.size - g_list.pos;
    const uint8_t* p = g_list.bytes + g_list.pos;
    if (remaining == 0)
    {
        g_list.active = false;
        return STEP_DONE;
    }
    uint32_t length;
    if (p[0] == GX_CMD_NOP)
    {
        length = ZeroRun(p, remaining);
        HashZeros(length);
        LogNops(1, length);
    }
    else
    {
        if (!CommandLength(
                p[0], remaining, [p](uint32_t i) { return p[i]; }, 1, &length))
        {
            g_list.active = false;
            return STEP_FAULT;
        }
        if (length > remaining)
        {
            Decode_RecordFault(GX_HOST_FAULT_LIST_TRUNCATED, p[0], 1, g_list.gpu + g_list.pos, length,
                               "command 0x%02X at offset %u of the display list at 0x%08X needs %u bytes, %u "
                               "are left",
                               p[0], g_list.pos, g_list.gpu, length, remaining);
            g_list.active = false;
            return STEP_FAULT;
        }
        Step s = Execute(p, length, 1, out);
        if (s != STEP_DONE)
        {
            g_list.active = false;
            return s;
        }
        HashBytes(p, length);
    }
    g_list.pos += length;
    if (g_list.pos == g_list.size)
        g_list.active = false;
    if (g_frameEnds)
        EndFrame();
    return STEP_DONE;
}

void gx_internal::Decode_AbortList()
{
    g_list = {};
}

bool gx_internal::Decode_Faulted()
{
    return g_faulted;
}

void gx_internal::Decode_ClearFault()
{
    g_faulted = false;
}

void gx_internal::Decode_RecordFault(GXHostFaultKind kind, uint8_t opcode, uint8_t depth, uint32_t address,
                                     uint32_t size, const char* fmt, ...)
{
    GXHostFault f = {uint8_t(kind), opcode, depth, address, size, {}};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(f.text, sizeof(f.text), fmt, ap);
    va_end(ap);
    g_faults.push_back(f);
    g_faulted = true;
    if (!g_faultReported)
    {
        g_faultReported = true;
        OSReport("GX: the GPU stopped at a fault: %s\n", f.text);
    }
}

void gx_internal::Decode_ReserveWrap(uint32_t ringSize)
{
    if (g_scratch.capacity() < ringSize)
        g_scratch.reserve(ringSize);
}

void gx_internal::Decode_Reset()
{
    memset(&g_state, 0, sizeof(g_state));
    g_commands.clear();
    g_vertices.clear();
    g_drawStates.clear();
    g_faults.clear();
    g_faulted = false;
    g_faultReported = false;
    g_unknownRegisterFaults = 0;
    g_list = {};
    for (VertexLayout& L : g_layouts)
        L.built = false;
    Checked_Reset();
    g_hash = {HASH_SEED, 0, 0, 0};
    g_frameCount.store(0, std::memory_order_release);
    g_frameEnds = false;
}

uint16_t gx_internal::Decode_DrawSyncToken()
{
    return g_state.drawSyncToken;
}

// ---- queries ---------------------------------------------------------------------------------------

void GXHostSetRecording(uint32_t what)
{
    g_record = what;
}

void GXHostClearLog()
{
    g_commands.clear();
    g_vertices.clear();
    g_drawStates.clear();
}

std::span<const GXHostCommand> GXHostGetCommands()
{
    return g_commands;
}

std::span<const GXHostVertex> GXHostGetVertices(const GXHostCommand& draw)
{
    if (draw.kind != GX_HOST_KIND_DRAW || draw.firstVertex == UINT32_MAX ||
        size_t(draw.firstVertex) + draw.count > g_vertices.size())
        return {};
    return std::span<const GXHostVertex>(g_vertices.data() + draw.firstVertex, draw.count);
}

const GXHostState* GXHostGetDrawState(const GXHostCommand& draw)
{
    if (draw.drawState < 0 || size_t(draw.drawState) >= g_drawStates.size())
        return nullptr;
    return &g_drawStates[size_t(draw.drawState)];
}

const GXHostState& GXHostGetState()
{
    return g_state;
}

GXHostCheckCacheCounts GXHostGetCheckCacheCounts()
{
    return g_checkedCounts;
}

std::span<const GXHostFault> GXHostGetFaults()
{
    return g_faults;
}

bool GXHostIsFaulted()
{
    return g_faulted;
}

uint32_t GXHostFrameHashCount()
{
    return g_frameCount.load(std::memory_order_acquire);
}

bool GXHostGetFrameHash(uint32_t frame, uint64_t* hash)
{
    const auto kept = [frame](uint32_t count) { return frame < count && count - frame <= FRAME_HASHES_KEPT; };
    if (!kept(g_frameCount.load(std::memory_order_acquire)))
        return false;
    const uint64_t h = g_frameHashes[frame % FRAME_HASH_SLOTS].load(std::memory_order_acquire);
    // Had a later frame taken the slot before the read, the count read after it names that frame, and this
    // one is no longer kept.
    if (!kept(g_frameCount.load(std::memory_order_acquire)))
        return false;
    *hash = h;
    return true;
}
