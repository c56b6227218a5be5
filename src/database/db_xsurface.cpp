// The load check of a model's surface geometry. The back end hands a surface's display list to the pipe
// with the arrays its vertex definition names, and the skinning kernels run its skin pools' command
// streams; neither looks at what it reads. So before anything uses a model, every vertex a display list
// fetches must lie inside the array it comes from, every array inside its pool's data, and every skin
// stream inside its pool and the model's bones.
#include "anim/xmodel.h"
#include "database/db_gfx.h"
#include "database/db_local.h"
#include "render/r_xsurface.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_vtx.h"

namespace
{
constexpr uint8_t ATTR_POS = 9;
constexpr uint8_t ATTR_TEX7 = 20;
constexpr uint8_t ATTR_NBT = 25;
constexpr int ARRAY_COUNT = 12; // positions, normals, two colours, eight texture coordinates

enum Desc : uint8_t
{
    DESC_NONE = 0,
    DESC_DIRECT = 1,
    DESC_INDEX8 = 2,
    DESC_INDEX16 = 3,
};

constexpr uint8_t COMP_BYTES[5] = {1, 1, 2, 2, 4};     // u8, s8, u16, s16, f32
constexpr uint8_t COLOR_BYTES[6] = {2, 3, 4, 2, 3, 4}; // rgb565, rgb8, rgbx8, rgba4, rgba6, rgba8

// One attribute of the vertices a list carries.
struct Attr
{
    uint8_t desc;
    uint8_t array;     // for an indexed attribute
    uint8_t elemBytes; // what one index fetches (direct: what the vertex carries)
    uint8_t indices;   // 3 for a normal, binormal and tangent sent as three indices
    uint8_t offset;    // within the vertex as the list carries it
};

struct Layout
{
    int count = 0;
    uint32_t size = 0; // bytes of one vertex in the list
    Attr attrs[21];
};

// Where the attribute formats keep each texture coordinate's count bit and type (word 0 = A, 1 = B,
// 2 = C).
struct TexBits
{
    uint8_t word, cnt, type;
};
constexpr TexBits TEX_BITS[8] = {{0, 21, 22}, {1, 0, 1}, {1, 9, 10},  {1, 18, 19},
                                 {1, 27, 28}, {2, 5, 6}, {2, 14, 15}, {2, 23, 24}};

void Add(Layout* L, uint8_t desc, uint8_t array, uint8_t elemBytes, uint8_t indices)
{
    Attr& a = L->attrs[L->count++];
    a = {desc, array, elemBytes, indices, (uint8_t)L->size};
    L->size += desc == DESC_DIRECT ? elemBytes : indices * (desc == DESC_INDEX8 ? 1u : 2u);
}

// The vertex layout of a definition's descriptor and formats, as the pipe takes it apart.
Layout VertexLayout(const vrxVtxDef* def)
{
    Layout L;
    const uint32_t lo = def->VCD.vcd_lo, hi = def->VCD.vcd_hi;
    const uint32_t vat[3] = {def->VatA, def->VatB, def->VatC};
    for (int i = 0; i < 9; ++i)
        if (lo >> i & 1)
            Add(&L, DESC_DIRECT, 0, 1, 1);
    if (uint8_t desc = lo >> 9 & 3)
    {
        const uint32_t type = vat[0] >> 1 & 7;
        if (type > 4)
            DB_CorruptZone("vertex position of a type the pipe does not have");
        Add(&L, desc, 0, (uint8_t)((vat[0] & 1 ? 3 : 2) * COMP_BYTES[type]), 1);
    }
    if (uint8_t desc = lo >> 11 & 3)
    {
        const uint32_t type = vat[0] >> 10 & 7;
        if (type > 4)
            DB_CorruptZone("vertex normal of a type the pipe does not have");
        const int comps = vat[0] >> 9 & 1 ? 9 : 3;
        const bool three = comps == 9 && (vat[0] >> 31 & 1) && desc >= DESC_INDEX8;
        Add(&L, desc, 1, (uint8_t)((three ? 3 : comps) * COMP_BYTES[type]), three ? 3 : 1);
    }
    for (int c = 0; c < 2; ++c)
        if (uint8_t desc = lo >> (13 + 2 * c) & 3)
        {
            const uint32_t type = vat[0] >> (14 + 4 * c) & 7;
            if (type > 5)
                DB_CorruptZone("vertex colour of a format the pipe does not have");
            Add(&L, desc, (uint8_t)(2 + c), COLOR_BYTES[type], 1);
        }
    for (int n = 0; n < 8; ++n)
        if (uint8_t desc = hi >> (2 * n) & 3)
        {
            const TexBits& b = TEX_BITS[n];
            const uint32_t type = vat[b.word] >> b.type & 7;
            if (type > 4)
                DB_CorruptZone("texture coordinate of a type the pipe does not have");
            Add(&L, desc, (uint8_t)(4 + n), (uint8_t)((vat[b.word] >> b.cnt & 1 ? 2 : 1) * COMP_BYTES[type]),
                1);
        }
    return L;
}

// The bytes an array may be read in from its base on, and its stride; present is false for an array
// no component gives.
struct Extent
{
    bool present;
    uint64_t bytes;
    uint32_t stride;
};

const GfxSkinPool* FirstSkinPool(const GfxWiiSurface& ws)
{
    for (int i = 0; i < ws.numPools; ++i)
        if (vrxIsSkinPoolType(ws.pools[i].Type))
            return &ws.pools[i].skin;
    return nullptr;
}

// The data of the surface's vertex pools a component's array lies in, from its base to the pool's end.
uint64_t ArrayRoom(const GfxWiiSurface& ws, const uint8_t* base)
{
    for (int i = 0; i < ws.numPools; ++i)
    {
        const GfxVertexPool& pool = ws.pools[i].vertex;
        if (pool.Type != GFX_POOL_TYPE_VERTEX || !pool.Base)
            continue;
        const uint8_t* data = (const uint8_t*)pool.Base;
        const uint64_t bytes = (uint64_t)pool.NVerts * pool.Stride;
        if (base >= data && (uint64_t)(base - data) < bytes)
            return bytes - (uint64_t)(base - data);
    }
    DB_CorruptZone("vertex array outside its surface's vertex pools");
}

void CheckSkinPools(int boneCount, const GfxWiiSurface& ws)
{
    vrxVtxInfo info{(uint16_t)ws.numPools, ws.pools};
    if (ws.numPools > 0xFFFF)
        DB_CorruptZone("surface with more pools than a section holds");
    for (int i = 0; i < ws.numPools; ++i)
    {
        const GfxPool& pool = ws.pools[i];
        if (pool.Type == GFX_POOL_TYPE_VERTEX)
            continue;
        if (!vrxIsSkinPoolType(pool.Type))
            DB_CorruptZone("surface pool of an unknown type");
        const GfxSkinPool& skin = pool.skin;
        vrxSkinPoolExtent ext{};
        ext.SourceBytes = skin.PosNorm ? (uint32_t)DB_GfxSkinPoolSourceCount(&skin) : 0;
        ext.WeightBytes = skin.Weights ? 2u * skin.NWeights : 0;
        ext.CmdWords = skin.CmdList ? 32u * skin.CmdBlocks : 0;
        vrxCheckSkinPool(&skin, boneCount, &info, ext);
    }
}

void CheckDisplayList(const vrxVtxDef* def, const Extent* arrays)
{
    const Layout L = VertexLayout(def);
    for (int j = 0; j < L.count; ++j)
        if (L.attrs[j].desc >= DESC_INDEX8 && !arrays[L.attrs[j].array].present)
            DB_CorruptZone("indexed vertex attribute without its array");
    const uint8_t* dl = def->DisplayList;
    const uint32_t size = def->DLSize;
    uint32_t at = 0;
    while (at < size)
    {
        const uint8_t op = dl[at];
        if (op == 0)
        {
            ++at;
            continue;
        }
        const uint8_t prim = op & 0xF8;
        if (prim != 0x80 && prim != 0x90 && prim != 0x98 && prim != 0xA0 && prim != 0xA8 && prim != 0xB0 &&
            prim != 0xB8)
            DB_CorruptZone("display list command other than a draw");
        if ((op & 7) != def->fmtidx)
            DB_CorruptZone("display list draw in another vertex format");
        if (size - at < 3)
            DB_CorruptZone("display list draw runs past the list's end");
        const uint32_t count = (uint32_t)dl[at + 1] << 8 | dl[at + 2];
        at += 3;
        if ((uint64_t)count * L.size > size - at)
            DB_CorruptZone("display list draw runs past the list's end");
        for (uint32_t v = 0; v < count; ++v, at += L.size)
            for (int j = 0; j < L.count; ++j)
            {
                const Attr& a = L.attrs[j];
                if (a.desc < DESC_INDEX8)
                    continue;
                const Extent& e = arrays[a.array];
                for (int k = 0; k < a.indices; ++k)
                {
                    const uint8_t* p = dl + at + a.offset + k * (a.desc == DESC_INDEX8 ? 1 : 2);
                    const uint32_t index = a.desc == DESC_INDEX8 ? p[0] : (uint32_t)p[0] << 8 | p[1];
                    if ((uint64_t)index * e.stride + a.elemBytes > e.bytes)
                        DB_CorruptZone("display list vertex outside its array");
                }
            }
    }
}

void CheckVertexDefinition(const GfxWiiSurface& ws)
{
    const vrxVtxDef* def = ws.vtxDef;
    // The formats the definition leaves to others would decide how its list is read.
    if (def->MaskA != 0xFFFFFFFFu || def->MaskB != 0xFFFFFFFFu || def->MaskC != 0xFFFFFFFFu)
        DB_CorruptZone("vertex format not wholly its definition's own");
    if (def->fmtidx > 7)
        DB_CorruptZone("vertex format slot out of range");
    if (def->NComponents > ARRAY_COUNT)
        DB_CorruptZone("vertex definition with more components than the pipe has arrays");
    if (def->NComponents && !def->Components)
        DB_CorruptZone("vertex definition without its components");
    if (def->NBatches && !def->Updates)
        DB_CorruptZone("vertex definition without its update batches");
    for (uint32_t b = 0; b < def->NBatches; ++b)
        if (def->Updates[b].NUpdates && !def->Updates[b].Updates)
            DB_CorruptZone("update batch without its updates");
    if (!def->DisplayList || !def->DLSize || def->DLSize % 32)
        DB_CorruptZone("vertex definition without a whole display list");

    // Skinning points components 0 and 1 at its output, NVerts vertices of the kernel's size.
    const GfxSkinPool* skin = FirstSkinPool(ws);
    Extent arrays[ARRAY_COUNT] = {};
    for (uint32_t i = 0; i < def->NComponents; ++i)
    {
        const vrxComponent& c = def->Components[i];
        const int attr = c.Attr == ATTR_NBT ? ATTR_POS + 1 : c.Attr;
        if (attr < ATTR_POS || attr > ATTR_TEX7)
            DB_CorruptZone("vertex component of an attribute without an array");
        Extent& e = arrays[attr - ATTR_POS];
        if (e.present)
            DB_CorruptZone("two vertex components of one array");
        e.present = true;
        if (skin && i < 2)
        {
            const vrxSkinLayout out = vrxSkinOutputLayout(skin->Type, skin->PosGQR);
            e.stride = out.Size;
            e.bytes = (uint64_t)skin->NVerts * out.Size - (i == 1 ? out.Offset : 0);
            if (!skin->NVerts)
                e.bytes = 0;
        }
        else if (!c.Base)
            DB_CorruptZone("vertex component without its array");
        else
        {
            e.stride = c.Stride;
            e.bytes = ArrayRoom(ws, (const uint8_t*)c.Base);
        }
    }
    CheckDisplayList(def, arrays);
}
} // namespace

int64_t DB_GfxSkinPoolSourceCount(const void* native)
{
    const GfxSkinPool* pool = (const GfxSkinPool*)native;
    return (int64_t)pool->TotalVerts * vrxSkinOutputLayout(pool->Type, pool->PosGQR).Size;
}

void DB_CheckSurfaceGeometry(const GfxWiiSurface& ws, int boneCount, bool streams)
{
    if (ws.numPools < 0)
        DB_CorruptZone("surface without its pools");
    if (streams && !ws.pools && !ws.vtxDef)
        return;
    if (ws.numPools && !ws.pools)
        DB_CorruptZone("surface without its pools");
    CheckSkinPools(boneCount, ws);
    if (ws.vtxDef)
        CheckVertexDefinition(ws);
}

void DB_CheckXModelGeometry(const XModel* model)
{
    // The surfaces of a streamed model's streamed levels come with their geometry or without it.
    int streamedEnd = 0;
    if ((model->flags & XMODEL_FLAG_STREAMED) && model->streamInfo.numStreamedLods > 0)
    {
        const XModelLodInfo& last = model->lodInfo[model->streamInfo.numStreamedLods - 1];
        streamedEnd = last.surfIndex + last.numsurfs;
    }
    for (int s = 0; s < model->numsurfs; ++s)
        DB_CheckSurfaceGeometry(model->surfs[s].wiiSurf, model->numBones, s < streamedEnd);
}
