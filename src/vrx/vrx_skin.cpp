// Skinning a section: the quantisation registers, the simple kernels and the per-vertex fallback, and
// the choice of kernel by the pool's stored format.
#include "vrx/vrx_skin.h"

#include "host/gx/gx.h"
#include "host/lc/lc.h"
#include "host/os/os.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_skin_local.h"

#include <cmath>

using namespace vrxskin;

// The kernels take their conversions from this shared table, so a register must be set before a
// kernel that reads it runs.
vrxGQR vrxGQRs[8];

namespace
{
// Decodes one half of a register word. Callers pass the word shifted but unmasked, so the masks
// here drop the bits of neighbouring fields.
vrxQuantConv Conv(uint32_t type, uint32_t scale, bool store)
{
    vrxQuantConv c;
    c.Type = uint8_t(type & 7);
    // Six bits, two's complement.
    c.Scale = int8_t((scale & 0x3F) >= 32 ? int(scale & 0x3F) - 64 : int(scale & 0x3F));
    // Loads and stores scale in opposite directions. Scale 8 gives 1/256 on load and 256 on store;
    // stored bits 0x3F mean scale -1, giving 2 on load and 0.5 on store.
    c.Factor = std::ldexp(1.0f, store ? c.Scale : -c.Scale);
    return c;
}
} // namespace

vrxGQR vrxGQRFromWord(uint32_t word)
{
    return vrxGQR{Conv(word >> 16, word >> 24, false), Conv(word, word >> 8, true)};
}

void GQRSetup6(uint32_t ldScale, uint32_t ldType, uint32_t stScale, uint32_t stType)
{
    // The arguments are packed without masking, so a type above 255 would carry into its scale.
    // The call with 8, 4, 8, 4 builds 0x08040804: unsigned bytes with eight fraction bits both
    // ways.
    vrxGQRs[6] = vrxGQRFromWord(((ldScale << 8) + ldType) << 16 | ((stScale << 8) + stType));
}

void GQRSetup7(uint32_t word)
{
    vrxGQRs[7] = vrxGQRFromWord(word);
}

uint32_t vrxQuantBytes(uint8_t type)
{
    return QuantBytes(type);
}

float vrxQuantLoad(const vrxQuantConv& c, const uint8_t* p)
{
    return QuantLoad(c, p);
}

void vrxQuantStore(const vrxQuantConv& c, float v, uint8_t* p)
{
    QuantStore(c, v, p);
}

namespace vrxskin
{
const Mat43& Bone(const Mat43* Bones, int NBones, uint32_t index)
{
    // Both sides are widened to 64 bits so that a negative NBones refuses every index instead of
    // turning into a huge unsigned limit.
    if (int64_t(index) >= int64_t(NBones))
        vrxFatal("Bone index out of range: %d maxbones=%d", int(index), NBones);
    return Bones[index];
}
} // namespace vrxskin

namespace
{
uint8_t* Buffers[3];
} // namespace

void vrxInitSkin()
{
    uint8_t* base = static_cast<uint8_t*>(LCGetBase());
    for (int i = 0; i < 3; ++i)
        Buffers[i] = base + i * BUFFER_BYTES;
}

uint8_t* vrxSkinBuffer(int i)
{
    // All three pointers are set together, so testing the first is enough. The index itself is not
    // checked and must be 0 to 2.
    if (!Buffers[0])
        vrxInitSkin();
    return Buffers[i];
}

// These sizes drive the allocation, the vertex arrays and the load-time check, so they must match
// what the kernels write.
vrxSkinLayout vrxSkinOutputLayout(uint16_t type, uint32_t posGQR)
{
    switch (type)
    {
    case 4:
        // The low three bits of posGQR are the store type. With signed bytes the second array
        // still starts at 12, but the whole vertex shrinks from 24 bytes to 16.
        return (posGQR & 7) == VRX_QUANT_S8 ? vrxSkinLayout{16, 12} : vrxSkinLayout{24, 12};
    case 5:
        return {48, 24};
    case 6:
        return {12, 6};
    default:
        return {24, 12};
    }
}

// ---- the simple kernels -----------------------------------------------------------------------------

void C_SkinVert(const Mat43* Bones, int NBones, uint8_t* dst, const uint8_t* pos, const uint8_t* nrm,
                int count, const uint8_t* idx, const uint8_t* weights)
{
    float p[3], n[3], ps[3] = {0, 0, 0}, ns[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        p[i] = LoadF(pos + 4 * i), n[i] = LoadF(nrm + 4 * i);
    // Influences are summed from last to first. Float addition depends on order, so reversing the
    // loop can change the low bits of the result. A count of zero writes a zero position and
    // normal, and the blended normal is not renormalised.
    for (int i = count - 1; i >= 0; --i)
    {
        const Mat43& M = Bone(Bones, NBones, idx[i]);
        const float w = Weight(weights[i]);
        float tp[3], tn[3];
        XformPoint(M, p, tp);
        XformVector(M, n, tn);
        for (int k = 0; k < 3; ++k)
            ps[k] = ps[k] + w * tp[k], ns[k] = ns[k] + w * tn[k];
    }
    for (int k = 0; k < 3; ++k)
        StoreF(dst + 4 * k, ps[k]), StoreF(dst + 12 + 4 * k, ns[k]);
}

void Skin1Vecs32Norms32(const Mat43& M, uint8_t* dst, const uint8_t* src, int n)
{
    for (int i = 0; i < n; ++i, src += 24, dst += 24)
    {
        Vert in{}, out{};
        LoadF32Vert(src, in);
        Xform(M, in, out, 1);
        StoreF32Vert(out, dst);
    }
}

void Skin2Vecs32Norms32(const Mat43& M0, const Mat43& M1, uint8_t* dst, const uint8_t* src,
                        const uint8_t* weights, int n)
{
    for (int i = 0; i < n; ++i, src += 24, dst += 24, weights += 2)
    {
        Vert in{}, out{};
        LoadF32Vert(src, in);
        Blend(M0, M1, Weight(weights[0]), Weight(weights[1]), in, out, 1);
        StoreF32Vert(out, dst);
    }
}

void SkinNVecs32Norms32(const Mat43& M, uint8_t* dst, const uint8_t* src, const uint8_t* records, int n)
{
    for (int i = 0; i < n; ++i, src += 24, records += 4)
    {
        // Here dst is the start of the whole output, not a cursor: each 4-byte record holds a
        // weight in byte 0 and a vertex index in bytes 2-3, so index 5 selects byte 120. The
        // vertex is read back before it is stored, so earlier commands must have given it a value.
        uint8_t* out = dst + 24u * LoadU16(records + 2);
        Vert in{}, acc{};
        LoadF32Vert(src, in);
        LoadF32Vert(out, acc);
        Accumulate(M, Weight(records[0]), in, acc, 1);
        StoreF32Vert(acc, out);
    }
}

namespace
{
// Runs a stream of 16-bit words: an op, a count, then that many entries, until op 0. The source
// cursor moves through all the ops, so entries can't be reordered without reordering PosNorm too.
void SimpleSkin(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    const uint16_t* cmd = pool->CmdList;
    const uint8_t* src = pool->PosNorm;
    const uint8_t* wgt = pool->Weights;
    uint8_t* out = dst;
    for (uint16_t op = *cmd++; op != 0; op = *cmd++)
    {
        const uint16_t count = *cmd++;
        switch (op)
        {
        case 1:
            for (int c = 0; c < count; ++c)
            {
                const uint16_t w = *cmd++;
                // The bone is in the high byte and the vertex count in the low one: 0x0310 skins
                // 16 vertices with bone 3 and moves both cursors by 384 bytes.
                const int n = w & 0xFF;
                Skin1Vecs32Norms32(Bone(Bones, NBones, w >> 8), out, src, n);
                src += 24 * n, out += 24 * n;
            }
            break;
        case 2:
            for (int c = 0; c < count; ++c)
            {
                const uint16_t a = *cmd++;
                // Two bones fill the first word, so the vertex count takes a whole word of its own
                // and may exceed 255.
                const int n = *cmd++;
                const Mat43& M0 = Bone(Bones, NBones, a >> 8);
                const Mat43& M1 = Bone(Bones, NBones, a & 0xFF);
                Skin2Vecs32Norms32(M0, M1, out, src, wgt, n);
                src += 24 * n, out += 24 * n, wgt += 2 * n;
            }
            break;
        case 3:
        case 4:
            for (int c = 0; c < count; ++c)
            {
                const uint16_t w = *cmd++;
                const int n = w & 0xFF;
                // These ops scatter by index, so they take dst itself and leave the in-order
                // cursor out where it was.
                SkinNVecs32Norms32(Bone(Bones, NBones, w >> 8), dst, src, wgt, n);
                src += 24 * n, wgt += 4 * n;
            }
            break;
        default:
            break; // only its count is read
        }
    }
}

void FallbackSkin(const vrxSkinPool* pool, uint8_t* dst, int NBones, const Mat43* Bones)
{
    for (uint32_t v = 0; v < pool->NVerts; ++v)
    {
        // Each vertex has a 5-byte command, an influence count and four bone slots, packed across
        // the 16-bit words. Vertex 2 uses command bytes 10-14, source bytes 48-71 and weight bytes
        // 8-11.
        uint8_t command[5];
        for (uint32_t k = 0; k < 5; ++k)
            command[k] = CmdByte(pool->CmdList, 5 * v + k);
        const uint8_t* pos = pool->PosNorm + 24 * v;
        // A vertex has four influences at most (the stream check refuses more).
        const int count = command[0] < 4 ? command[0] : 4;
        C_SkinVert(Bones, NBones, dst + 24 * v, pos, pos + 12, count, command + 1, pool->Weights + 4 * v);
    }
}
} // namespace

void vrxSkinSection(vrxMeshSection* Section, int NBones, Mat43* Bones)
{
    const OSTime start = OSGetTime();
    vrxVtxInfo* info = Section->VtxInfo;
    if (!info)
        return;
    // The first pool of a skin type wins. A section without one returns with its arrays and the
    // counters untouched.
    vrxSkinPool* pool = nullptr;
    for (uint32_t i = 0; i < info->NPools && !pool; ++i)
        if (vrxIsSkinPoolType(info->Pools[i].Type))
            pool = &info->Pools[i].skin;
    if (!pool)
        return;
    const vrxSkinLayout layout = vrxSkinOutputLayout(pool->Type, pool->PosGQR);
    // Rounded up to whole 32-byte cache lines, so 10 vertices of 24 bytes take 256. With the
    // 32-byte alignment below, the cache invalidation further down can't discard a neighbour's
    // data.
    const uint32_t bytes = (pool->NVerts * layout.Size + 31) & ~31u;
    uint8_t* dst = static_cast<uint8_t*>(vrxRenderAlloc(bytes, 32));
    // The stream check keeps DstPool inside the pools; a slot past them is never written.
    if (pool->DstPool != 255 && pool->DstPool < info->NPools)
    {
        vrxVertexPool& out = info->Pools[pool->DstPool].vertex;
        out.Base = dst;
        out.NVerts = pool->NVerts;
    }
    GQRSetup6(8, 4, 8, 4);
    // Both components read the same interleaved output: with the default layout the second starts
    // at dst + 12 and both step by 24 bytes.
    if (vrxVtxDef* def = Section->VtxDef)
        for (uint32_t c = 0; c < 2 && c < def->NComponents; ++c)
        {
            def->Components[c].Base = dst + (c ? layout.Offset : 0);
            def->Components[c].Stride = uint16_t(layout.Size);
            def->Components[c].Ofs = uint8_t(c ? layout.Offset : 0);
        }
    // This choice must agree with the one in vrxSkinPoolFault. The fast streams end at op 10 and
    // the simple ones at op 0, so a pool checked under one grammar and run under another would not
    // be covered by its check.
    const bool fast = pool->Type == 5 || pool->Type == 6 ||
                      (pool->Type == 4 && (pool->PosGQR == 0 || (pool->PosGQR & 7) == VRX_QUANT_S8));
    if (pool->Type == 3)
        FallbackSkin(pool, dst, NBones, Bones);
    else if (fast)
    {
        // The kernels' stores reach memory behind the data cache.
        DCInvalidateRange(dst, bytes);
        if (pool->Type == 5)
            FastSkinNBTF32(pool, dst, NBones, Bones);
        else if (pool->Type == 6)
            FastSkinS16(pool, dst, NBones, Bones);
        else if (pool->PosGQR == 0)
            FastSkinF32(pool, dst, NBones, Bones);
        else
            FastSkinF32N8(pool, dst, NBones, Bones);
    }
    else
        SimpleSkin(pool, dst, NBones, Bones);
    // The GPU reads main memory, so vertices still in the data cache must be written out before
    // they are drawn. The vertex cache is then invalidated because it may hold older data from the
    // same ring addresses.
    DCStoreRange(dst, bytes);
    GXInvalidateVtxCache();
    vrxPerfInfo.SkinVertsCycles += uint32_t(OSGetTime() - start);
    vrxPerfInfo.SkinVerts += pool->NVerts;
}
