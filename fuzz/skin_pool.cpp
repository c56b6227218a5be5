// Skin pools with their command streams, as the model loader meets them: each goes through the stream
// check, and a pool that passes is skinned by its kernel. A pool that passes and then stops with an
// error, or makes its kernel read or write outside its data, its output or its 4 KB buffers (a
// sanitizer report, or a changed guard byte after the output or after the third buffer), is a bug.
//
// Input: type, bone count, PosGQR (4 bytes), NVerts (2), DstPool, the source and weight byte counts (2
// each), the source, the weights, then the command words; numbers big-endian. The section has a vertex
// pool in slot 0 and the skin pool in slot 1.
#include "core/com_print.h"
#include "fuzz/fuzz_render_ring.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/lc/lc.h"
#include "host/os/os.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_skin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t FIFO_BYTES = 64 * 1024;
constexpr uint32_t RING_BYTES = 4 * 1024 * 1024; // the largest output (65,535 vertices of 48 bytes) fits
constexpr uint32_t GUARD_BYTES = 8192;
constexpr uint8_t GUARD = 0xA5;
alignas(32) uint8_t g_fifo[FIFO_BYTES];

uint32_t U16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

bool Guarded(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != GUARD)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Fuzz_StartRenderRingOnce(RING_BYTES))
        vrxInitSkin();
    constexpr size_t HEAD = 13;
    if (size < HEAD)
        return 0;
    const uint32_t sourceBytes = U16(data + 9), weightBytes = U16(data + 11);
    if (size < HEAD + sourceBytes + weightBytes)
        return 0;
    GXHostResetForTest();
    GXInit(g_fifo, FIFO_BYTES);
    // A run is a frame: the flip that ends one clears the counters the skinning adds to.
    vrxPerfInfo.TotalPolys = 0;
    vrxPerfInfo.NumSections = 0;
    vrxPerfInfo.SkinVertsCycles = 0;
    vrxPerfInfo.SkinVerts = 0;
    GXHostRegisterGpuRange(vrxWorkBuffers, vrxWorkBuffersSize, "work buffers");

    // Each part in a block of its own exact size, so that a read past it is a sanitizer report.
    uint8_t* source = static_cast<uint8_t*>(::operator new (sourceBytes + 1, std::align_val_t{32}));
    memcpy(source, data + HEAD, sourceBytes);
    if (sourceBytes)
        GXHostRegisterGpuRange(source, sourceBytes, "skin source");
    std::vector<uint8_t> weights(data + HEAD + sourceBytes, data + HEAD + sourceBytes + weightBytes);
    std::vector<uint16_t> commands;
    for (size_t at = HEAD + sourceBytes + weightBytes; at + 1 < size; at += 2)
        commands.push_back(uint16_t(U16(data + at)));
    const int nbones = data[1];
    std::vector<Mat43> bones(static_cast<size_t>(nbones));
    for (int b = 0; b < nbones; ++b)
    {
        float* rows[4] = {bones[b].x, bones[b].y, bones[b].z, bones[b].w};
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 4; ++i)
                rows[r][i] = float((b * 7 + r * 3 + i) % 11) / 8.0f - 0.5f;
    }

    vrxPool pools[2] = {};
    pools[0].vertex.Type = 1;
    vrxSkinPool& pool = pools[1].skin;
    pool.Type = data[0];
    pool.PosGQR = uint32_t(U16(data + 2)) << 16 | U16(data + 4);
    pool.NVerts = uint16_t(U16(data + 6));
    pool.DstPool = data[8];
    pool.PosNorm = source;
    pool.Weights = weights.data();
    pool.CmdList = commands.data();
    vrxVtxInfo info{2, pools};
    const vrxSkinPoolExtent ext{sourceBytes, weightBytes, uint32_t(commands.size())};
    if (!vrxSkinPoolFault(&pool, nbones, &info, ext))
    {
        vrxComponent comps[2] = {{9, 0, 0, nullptr}, {10, 0, 0, nullptr}};
        vrxVtxDef def{};
        def.NComponents = 2;
        def.Components = comps;
        vrxMeshSection section{};
        section.VtxDef = &def;
        section.VtxInfo = &info;
        vrxResetRenderAlloc();
        memset(vrxRenderWork, GUARD, RING_BYTES);
        uint8_t* window = static_cast<uint8_t*>(LCGetBase());
        memset(window + 3 * 4096, GUARD, LC_WINDOW_BYTES - 3 * 4096);
        try
        {
            vrxSkinSection(&section, nbones, bones.data());
        }
        catch (const ComErrorUnwind&)
        {
            __builtin_trap(); // a pool that passes the check never stops its kernel
        }
        const uint32_t outBytes =
            (pool.NVerts * vrxSkinOutputLayout(pool.Type, pool.PosGQR).Size + 31) & ~31u;
        const uint8_t* after = static_cast<uint8_t*>(comps[0].Base) + outBytes;
        const size_t room = size_t(vrxRenderWork + RING_BYTES - after);
        if (!Guarded(after, room < GUARD_BYTES ? room : GUARD_BYTES) ||
            !Guarded(window + 3 * 4096, LC_WINDOW_BYTES - 3 * 4096))
            __builtin_trap();
    }
    GXHostResetForTest();
    ::operator delete (source, std::align_val_t{32});
    return 0;
}
