// Flag surfaces as a model's data may hold them, through the flag's vertex animation: whatever the
// definition's words, components, pools and display list, the walk reads nothing outside the pools and the
// list (each in a block of its own exact size, so that a read past one is a sanitizer report), writes
// nothing outside its two new arrays (guard bytes after each), and leaves the quantisation registers as
// the renderer keeps them.
//
// Input: VatA, vcd_lo, vcd_hi (4 bytes each), the game time in 1/64 s (2), the component and pool counts
// (1 each), the display list's size (2); per component Attr, Stride (2), the pool its array lies in (255
// for none) and the byte offset there (2); per pool Type, NVerts (2) and Stride, its data following at
// once (NVerts x Stride bytes); then the display list. Numbers big-endian; what the input lacks is 0.
#include "fuzz/fuzz_reader.h"
#include "fuzz/fuzz_render_ring.h"
#include "host/os/os.h"
#include "render/r_simple_flag.h"
#include "render/r_xsurface.h"
#include "render_back/rb_state.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_skin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t RING_BYTES = 4 * 1024 * 1024; // two arrays of 65,535 float triples and the records fit
constexpr uint32_t GUARD_BYTES = 4096;
constexpr uint8_t GUARD = 0xA5;
constexpr uint32_t RENDERER_GQR_WORDS[4] = {0x00040004, 0x00050005, 0x00060006, 0x00070007};
constexpr int MAX_COMPONENTS = 12;
constexpr int MAX_POOLS = 4;

using Reader = FuzzReader;

// A block of exactly n bytes (one more for n = 0, which no read may touch either).
struct Block
{
    uint8_t* p = nullptr;
    size_t n = 0;
    explicit Block(size_t bytes) : p(static_cast<uint8_t*>(::operator new(bytes ? bytes : 1))), n(bytes) {}
    ~Block() { ::operator delete(p); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

bool Guarded(const uint8_t* p, const uint8_t* end)
{
    for (; p < end; ++p)
        if (*p != GUARD)
            return false;
    return true;
}

bool RegistersAreTheRenderers()
{
    for (int i = 0; i < 4; ++i)
    {
        const vrxGQR want = vrxGQRFromWord(RENDERER_GQR_WORDS[i]);
        const vrxGQR& have = vrxGQRs[2 + i];
        if (have.Load.Type != want.Load.Type || have.Load.Scale != want.Load.Scale ||
            have.Store.Type != want.Store.Type || have.Store.Scale != want.Store.Scale)
            return false;
    }
    return true;
}

// The guard after a new array runs to the next allocation's start (or GUARD_BYTES, or the ring's end).
bool GuardedAfter(const uint8_t* array, uint32_t bytes, const uint8_t* next)
{
    const uint8_t* end = array + bytes;
    const uint8_t* limit = next && next >= end ? next : end + GUARD_BYTES;
    const uint8_t* ringEnd = vrxRenderWork + RING_BYTES;
    return Guarded(end, limit < ringEnd ? limit : ringEnd);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartRenderRingOnce(RING_BYTES);
    Reader in{data, size};
    vrxVtxDef def{};
    def.VatA = in.U32();
    def.VCD.vcd_lo = in.U32();
    def.VCD.vcd_hi = in.U32();
    const float time = float(in.U16()) / 64.0f;
    const int ncomps = in.U8() % (MAX_COMPONENTS + 1);
    const int npools = in.U8() % (MAX_POOLS + 1);
    const uint32_t dlSize = in.U16();
    struct ComponentIn
    {
        uint8_t attr;
        uint16_t stride;
        uint8_t pool;
        uint16_t offset;
    } compIn[MAX_COMPONENTS];
    for (int c = 0; c < ncomps; ++c)
    {
        compIn[c].attr = in.U8();
        compIn[c].stride = uint16_t(in.U16());
        compIn[c].pool = in.U8();
        compIn[c].offset = uint16_t(in.U16());
    }
    GfxPool pools[MAX_POOLS] = {};
    std::vector<std::unique_ptr<Block>> poolData;
    for (int i = 0; i < npools; ++i)
    {
        const uint16_t type = in.U8();
        const uint16_t nverts = uint16_t(in.U16());
        const uint8_t stride = in.U8();
        poolData.push_back(std::make_unique<Block>(size_t(nverts) * stride));
        Block& b = *poolData.back();
        for (size_t k = 0; k < b.n; ++k)
            b.p[k] = in.U8();
        pools[i].Type = type;
        if (type == GFX_POOL_TYPE_VERTEX)
        {
            pools[i].vertex.NVerts = nverts;
            pools[i].vertex.Stride = stride;
            pools[i].vertex.NComps = 1;
            pools[i].vertex.Base = b.p;
        }
    }
    vrxComponent comps[MAX_COMPONENTS] = {};
    for (int c = 0; c < ncomps; ++c)
    {
        comps[c].Attr = compIn[c].attr;
        comps[c].Stride = compIn[c].stride;
        if (compIn[c].pool < npools)
        {
            const Block& b = *poolData[compIn[c].pool];
            comps[c].Base = b.p + (compIn[c].offset <= b.n ? compIn[c].offset : b.n);
        }
    }
    Block list(dlSize);
    for (size_t k = 0; k < list.n; ++k)
        list.p[k] = in.U8();
    def.MaskA = def.MaskB = def.MaskC = 0xFFFFFFFFu;
    def.NComponents = uint16_t(ncomps);
    def.Components = comps;
    def.DisplayList = list.p;
    def.DLSize = dlSize;
    GfxWiiSurface surf{npools, pools, &def};

    auto source = std::make_unique<GfxCmdBufSourceState>();
    source->input.consts[CONST_SRC_CODE_GAMETIME][3] = time;
    GfxCmdBufContext context{source.get(), nullptr};
    for (int i = 0; i < 4; ++i)
        vrxGQRs[2 + i] = vrxGQRFromWord(RENDERER_GQR_WORDS[i]);
    vrxResetRenderAlloc();
    memset(vrxRenderWork, GUARD, RING_BYTES);
    const vrxVtxDef saved = def;

    vrxVtxDef* out = CreateSimpleFlagVtxDef(&surf, &context);

    // The stored surface is never changed; a still flag is its own definition.
    if (memcmp(&saved, &def, sizeof(def)) != 0 || !RegistersAreTheRenderers())
        __builtin_trap();
    if (out != &def)
    {
        int pos = -1, nrm = -1;
        for (int c = ncomps - 1; c >= 0; --c)
        {
            if (comps[c].Attr == 9)
                pos = c;
            if (comps[c].Attr == 10)
                nrm = c;
        }
        if (pos < 0 || nrm < 0)
            __builtin_trap();
        const GfxVertexPool* posPool = GetPoolForComponent(&surf, &comps[pos]);
        const GfxVertexPool* nrmPool = GetPoolForComponent(&surf, &comps[nrm]);
        if (!posPool || !nrmPool)
            __builtin_trap();
        const auto* posOut = static_cast<const uint8_t*>(out->Components[pos].Base);
        const auto* nrmOut = static_cast<const uint8_t*>(out->Components[nrm].Base);
        if (!GuardedAfter(posOut, posPool->NVerts * 12u, nrmOut) ||
            !GuardedAfter(nrmOut, nrmPool->NVerts * 12u, nullptr))
            __builtin_trap();
    }
    return 0;
}
