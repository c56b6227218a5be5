// The flag's vertex animation: a walk over the surface's display list that loads each vertex through the
// quantisation registers, moves it along its normal by the cloth's freedom (colour alpha) times three
// travelling waves of its place on the cloth (texture coordinates), and stores position and normal as
// floats in arrays of this frame's render work.
#include "render/r_simple_flag.h"

#include "host/os/os.h"
#include "render/r_codemesh.h"
#include "render/r_xsurface.h"
#include "render_back/rb_state.h"
#include "render_back/rb_vtxdef.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_section.h"
#include "vrx/vrx_skin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// Position and normal three floats, colour 0 RGBA8, texture coordinate 0 two signed 16-bit numbers (its
// fraction bits go in at TEX0_FRAC_SHIFT), dequantised bytes.
constexpr uint32_t FLAG_VAT_A = 0x40E17009;
constexpr int TEX0_FRAC_SHIFT = 25;
constexpr uint16_t FLOAT3_BYTES = 12;
constexpr uint32_t NORMAL_FRAC = 14;

// The registers the walk loads through, and what the rest of the renderer keeps in them (unsigned 8-bit,
// unsigned 16-bit, signed 8-bit and signed 16-bit, no fraction bits).
constexpr int GQR_POS = 2;
constexpr int GQR_NRM = 3;
constexpr int GQR_TEX = 4;
constexpr int GQR_ALPHA = 5;
constexpr uint32_t GQR_RENDERER_WORDS[4] = {0x00040004, 0x00050005, 0x00060006, 0x00070007};

constexpr uint32_t GqrWord(uint8_t type, uint32_t scale)
{
    const uint32_t half = (scale & 0x3F) << 8 | type;
    return half << 16 | half;
}

// Puts the renderer's register values back on every way out of the walk.
struct GqrRestore
{
    ~GqrRestore()
    {
        for (int i = 0; i < 4; ++i)
            vrxGQRs[GQR_POS + i] = vrxGQRFromWord(GQR_RENDERER_WORDS[i]);
    }
};

constexpr double PI = 3.14159265358979323846;
constexpr float THREE_HALVES_PI = float(1.5 * PI);
constexpr float TWO_PI = float(2.0 * PI);
constexpr float WAVE_A[3] = {3.623052f, 0.2533467f, float(1.8 * PI)};
constexpr float WAVE_B[3] = {8.250308f, -1.454767f, float(3.0 * PI)};
constexpr float WAVE_C[3] = {19.57771f, 5.245831f, float(2.4 * PI)};
constexpr float AMPLITUDES[3] = {7.5f, 3.0f, 1.7f};

// An odd polynomial over a quarter period folded out of the angle: exact arithmetic, so the same bits on
// any processor.
float FlagSin(float theta)
{
    const float x = -std::fabs(theta + THREE_HALVES_PI) / TWO_PI;
    const float f = std::ceil(x) - x;
    const float y = std::fabs(f - 0.5f) - 0.25f;
    const float y2 = y * y;
    return y * (6.283185f + y2 * (-41.34167f + y2 * (81.60223f + y2 * (-76.57496f + y2 * 39.71066f))));
}

float Wave(const float* w, float u, float v, float t)
{
    return FlagSin(w[0] * u + w[1] * v + w[2] * t);
}

void StoreFloat3(uint8_t* p, const float* v)
{
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t bits = __builtin_bswap32(std::bit_cast<uint32_t>(v[k]));
        memcpy(p + 4 * k, &bits, 4);
    }
}

int FindComponent(const vrxVtxDef* def, int attr)
{
    for (uint32_t i = 0; i < def->NComponents; ++i)
        if (def->Components[i].Attr == attr)
            return int(i);
    return -1;
}

// Bytes from an array's start to the end of the vertex pool holding it; 0 when no pool holds it.
uint64_t ArrayRoom(const GfxWiiSurface* surf, const uint8_t* base)
{
    for (int i = 0; i < surf->numPools; ++i)
    {
        const GfxVertexPool& pool = surf->pools[i].vertex;
        if (pool.Type != GFX_POOL_TYPE_VERTEX || !pool.Base)
            continue;
        const uint8_t* data = static_cast<const uint8_t*>(pool.Base);
        const uint64_t bytes = uint64_t(pool.NVerts) * pool.Stride;
        if (base >= data && uint64_t(base - data) < bytes)
            return bytes - uint64_t(base - data);
    }
    return 0;
}

// One of the four arrays the walk reads: where a vertex record holds its index, and how many indices
// fetch a whole element inside the pool holding it.
struct FlagArray
{
    int component;
    int indexOffset;
    bool index8;
    uint32_t limit; // indices below this one are inside
    const uint8_t* base;
    uint16_t stride;
};

// Indices whose element of elemBytes lies inside room bytes from the array's start.
uint32_t IndexLimit(uint64_t room, uint16_t stride, uint32_t elemBytes)
{
    if (room < elemBytes)
        return 0;
    if (!stride)
        return 0x10000;
    return uint32_t(std::min<uint64_t>((room - elemBytes) / stride + 1, 0x10000));
}

bool FindArray(GfxWiiSurface* surf, int attr, uint32_t elemBytes, FlagArray* a)
{
    const vrxVtxDef* def = surf->vtxDef;
    a->component = FindComponent(def, attr);
    if (a->component < 0)
        return false;
    const int type = R_WiiGetComponentAttrType(def, attr);
    if (type != 2 && type != 3)
        return false;
    const vrxComponent& c = def->Components[a->component];
    a->indexOffset = R_WiiGetComponentIndexOffset(def, attr);
    a->index8 = type == 2;
    a->base = static_cast<const uint8_t*>(c.Base);
    a->stride = c.Stride;
    a->limit = a->base ? IndexLimit(ArrayRoom(surf, a->base), c.Stride, elemBytes) : 0;
    return a->limit != 0;
}

uint32_t ReadIndex(const uint8_t* record, const FlagArray& a)
{
    const uint8_t* p = record + a.indexOffset;
    return a.index8 ? p[0] : uint32_t(p[0]) << 8 | p[1];
}

vrxVtxDef* CreateSimpleFlagVtxDefNoTan(GfxWiiSurface* origSurf, GfxCmdBufContext* context)
{
    vrxVtxDef* const orig = origSurf->vtxDef;
    if (!orig || (orig->NComponents && !orig->Components))
        return orig;
    FlagArray pos, nrm, clr, tex;
    if (!FindArray(origSurf, GX_VA_POS, 6, &pos) || !FindArray(origSurf, GX_VA_NRM, 6, &nrm) ||
        !FindArray(origSurf, GX_VA_CLR0, 4, &clr) || !FindArray(origSurf, GX_VA_TEX0, 4, &tex))
        return orig;
    const GfxVertexPool* posPool = GetPoolForComponent(origSurf, &orig->Components[pos.component]);
    const GfxVertexPool* nrmPool = GetPoolForComponent(origSurf, &orig->Components[nrm.component]);
    if (!posPool || !nrmPool)
        return orig;
    // The indices come from model data, read at the offsets the component order gives, which need not
    // be those the pipe reads; the new arrays hold NVerts float triples each, and no index may write past
    // them or read past its pool.
    pos.limit = std::min<uint32_t>(pos.limit, posPool->NVerts);
    nrm.limit = std::min<uint32_t>(nrm.limit, nrmPool->NVerts);

    const float t = context->source->input.consts[CONST_SRC_CODE_GAMETIME][3];
    const uint32_t posFrac = R_WiiGetComponentFrac(orig, GX_VA_POS);
    const uint32_t texFrac = R_WiiGetComponentFrac(orig, GX_VA_TEX0);

    // The native record holds pointers, so it takes their alignment where the console's took 4.
    auto* def =
        static_cast<vrxVtxDef*>(vrxRenderAlloc(sizeof(vrxVtxDef), std::max<uint32_t>(4, alignof(vrxVtxDef))));
    *def = *orig;
    auto* comps =
        static_cast<vrxComponent*>(vrxRenderAlloc(orig->NComponents * uint32_t(sizeof(vrxComponent)), 32));
    if (orig->NComponents)
        memcpy(comps, orig->Components, orig->NComponents * sizeof(vrxComponent));
    def->Components = comps;
    def->VatA = FLAG_VAT_A | texFrac << TEX0_FRAC_SHIFT;
    auto* posOut = static_cast<uint8_t*>(vrxRenderAlloc(uint32_t(posPool->NVerts) * FLOAT3_BYTES, 32));
    auto* nrmOut = static_cast<uint8_t*>(vrxRenderAlloc(uint32_t(nrmPool->NVerts) * FLOAT3_BYTES, 32));
    comps[pos.component].Stride = FLOAT3_BYTES;
    comps[pos.component].Base = posOut;
    comps[nrm.component].Stride = FLOAT3_BYTES;
    comps[nrm.component].Base = nrmOut;

    GqrRestore restore;
    vrxGQRs[GQR_POS] = vrxGQRFromWord(GqrWord(VRX_QUANT_S16, posFrac));
    vrxGQRs[GQR_NRM] = vrxGQRFromWord(GqrWord(VRX_QUANT_S16, NORMAL_FRAC));
    vrxGQRs[GQR_TEX] = vrxGQRFromWord(GqrWord(VRX_QUANT_S16, texFrac));
    vrxGQRs[GQR_ALPHA] = vrxGQRFromWord(GqrWord(VRX_QUANT_U8, 8));
    const vrxQuantConv qPos = vrxGQRs[GQR_POS].Load, qNrm = vrxGQRs[GQR_NRM].Load;
    const vrxQuantConv qTex = vrxGQRs[GQR_TEX].Load, qAlpha = vrxGQRs[GQR_ALPHA].Load;

    const uint8_t* const dl = orig->DisplayList;
    const uint32_t size = dl ? orig->DLSize : 0;
    const uint32_t stride = uint32_t(R_WiiGetIndexStride(orig));
    uint32_t at = 0;
    while (at < size)
    {
        if (!dl[at])
        {
            ++at;
            continue;
        }
        // The list comes from model data: a draw that runs past its end is not walked.
        if (size - at < 3)
            return orig;
        const uint32_t count = uint32_t(dl[at + 1]) << 8 | dl[at + 2];
        at += 3;
        if (uint64_t(count) * stride > size - at)
            return orig;
        for (uint32_t n = 0; n < count; ++n, at += stride)
        {
            const uint8_t* record = dl + at;
            const uint32_t ip = ReadIndex(record, pos), in = ReadIndex(record, nrm);
            const uint32_t ic = ReadIndex(record, clr), it = ReadIndex(record, tex);
            if (ip >= pos.limit || in >= nrm.limit || ic >= clr.limit || it >= tex.limit)
                return orig;
            const uint8_t* p = pos.base + size_t(ip) * pos.stride;
            const uint8_t* q = nrm.base + size_t(in) * nrm.stride;
            float xyz[3], normal[3];
            for (int k = 0; k < 3; ++k)
            {
                xyz[k] = vrxQuantLoad(qPos, p + 2 * k);
                normal[k] = vrxQuantLoad(qNrm, q + 2 * k);
            }
            const uint8_t* st = tex.base + size_t(it) * tex.stride;
            const float s = vrxQuantLoad(qTex, st), tt = vrxQuantLoad(qTex, st + 2);
            const uint8_t* rgba = clr.base + size_t(ic) * clr.stride;
            if (rgba[3])
            {
                const float freedom = vrxQuantLoad(qAlpha, rgba + 3);
                const float u = 1.0f - s, v = 1.0f - tt;
                const float d = AMPLITUDES[0] * Wave(WAVE_A, u, v, t) +
                                AMPLITUDES[1] * Wave(WAVE_B, u, v, t) + AMPLITUDES[2] * Wave(WAVE_C, u, v, t);
                const float along = d * freedom;
                for (int k = 0; k < 3; ++k)
                    xyz[k] += normal[k] * along;
            }
            StoreFloat3(posOut + size_t(ip) * FLOAT3_BYTES, xyz);
            StoreFloat3(nrmOut + size_t(in) * FLOAT3_BYTES, normal);
        }
    }
    DCFlushRange(posOut, uint32_t(posPool->NVerts) * FLOAT3_BYTES);
    DCFlushRange(nrmOut, uint32_t(nrmPool->NVerts) * FLOAT3_BYTES);
    return def;
}
} // namespace

GfxVertexPool* GetPoolForComponent(GfxWiiSurface* surf, vrxComponent* component)
{
    if (!component->Base)
        return nullptr;
    for (int i = 0; i < surf->numPools; ++i)
    {
        GfxVertexPool& pool = surf->pools[i].vertex;
        // Only vertex pools have a Base; a skin pool keeps other fields there.
        if (surf->pools[i].Type == GFX_POOL_TYPE_VERTEX && pool.Base == component->Base)
            return &pool;
    }
    return nullptr;
}

vrxVtxDef* CreateSimpleFlagVtxDef(GfxWiiSurface* origSurf, GfxCmdBufContext* context)
{
    return CreateSimpleFlagVtxDefNoTan(origSurf, context);
}
