/*
 * Gathers effect and sprite geometry into the frame's code mesh and turns each batch into a
 * display list with a draw surface to sort it by. R_BeginCodeMeshVerts comes first: it provides
 * the vertex memory and the vertex definition that R_AddCodeMeshDrawSurf copies for each batch. In
 * between, callers reserve vertices, indices and arguments, which advances counters in the shared
 * frontEndDataOut, and write into what they were given. R_EndCodeMeshVerts then pushes the
 * finished vertices out of the data cache. Particle clouds use none of this memory and add just a
 * draw surface.
 */
#include "render/r_codemesh.h"

#include "host/lc/lc.h"
#include "host/os/os.h"
#include "platform/sys_services.h"
#include "render/r_drawsurf.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_warning.h"
#include "render/r_xsurface.h"
#include "render_back/rb_inputs.h"
#include "vrx/vrx_ring.h"

#include <cmath>
#include <cstring>

namespace
{
// The graphics pipe reads big-endian words.
void PutBig16(uint8_t* at, uint16_t v)
{
    // Shifting gives the same bytes on a host of either byte order: 0x1234 is stored as 0x12,
    // 0x34. Writing bytes also frees the target from any alignment.
    at[0] = (uint8_t)(v >> 8);
    at[1] = (uint8_t)v;
}
void PutBig32(uint8_t* at, uint32_t v)
{
    at[0] = (uint8_t)(v >> 24);
    at[1] = (uint8_t)(v >> 16);
    at[2] = (uint8_t)(v >> 8);
    at[3] = (uint8_t)v;
}
} // namespace

// ---- the vertex ------------------------------------------------------------------------------------------

int16_t R_PackTexCoord(float value)
{
    // Adding a half before the floor rounds to the nearest step: 0.3 x 256 = 76.8 becomes 77.
    const float scaled = std::floor(value * 256.0f + 0.5f);
    // The test is written negated so that a NaN, which fails every comparison, also ends here.
    // Converting a NaN or an out-of-range float to an integer is undefined, so both limits must
    // come before the cast.
    if (!(scaled > -32768.0f))
        return -32768;
    if (scaled > 32767.0f)
        return 32767;
    return (int16_t)scaled;
}

void R_SetSpriteVertex(GfxSpriteVertex* vert, const float* xyz, const uint8_t* rgba, float s, float t)
{
    for (int i = 0; i < 3; ++i)
    {
        // The float's bit pattern is copied, not its value converted: 1.0 is 0x3F800000 and is
        // stored as 3F 80 00 00.
        uint32_t bits;
        memcpy(&bits, &xyz[i], 4);
        PutBig32(vert->xyz + 4 * i, bits);
    }
    memcpy(vert->color, rgba, 4);
    PutBig16(vert->texCoord, (uint16_t)R_PackTexCoord(s));
    PutBig16(vert->texCoord + 2, (uint16_t)R_PackTexCoord(t));
}

// ---- mesh data -------------------------------------------------------------------------------------------

void R_BeginMeshVerts(GfxMeshData* mesh)
{
    // A buffer already set is kept, so beginning twice does not lose vertices written in between.
    if (!mesh->vb.verts)
        mesh->vb.verts = static_cast<uint8_t*>(vrxRenderAlloc((uint32_t)mesh->vb.total, 32));
}

void R_EndMeshVerts(GfxMeshData* mesh)
{
    // The whole capacity: the pipe may read any vertex a batch of the frame names.
    DCStoreRange(mesh->vb.verts, (uint32_t)mesh->vb.total);
}

bool R_ReserveMeshIndices(GfxMeshData* mesh, int count, r_double_index_t** indices, bool)
{
    // An exact fit is accepted. A refusal leaves the counter alone, so a smaller request can still
    // succeed later, unlike with the vertices below.
    if (mesh->indexCount + (unsigned int)count > mesh->totalIndexCount)
        return false;
    *indices = reinterpret_cast<r_double_index_t*>(mesh->indices + mesh->indexCount);
    mesh->indexCount += (unsigned int)count;
    return true;
}

bool R_ReserveMeshVerts(GfxMeshData* mesh, int count, unsigned short* baseVertex)
{
    // The position is in bytes, while the caller gets a vertex number: at 200 bytes with 20-byte
    // vertices, a request for 4 moves it to 280 and returns 10.
    const int first = mesh->vb.used;
    // The position advances even when the reservation fails, so every later one of the frame fails too.
    mesh->vb.used += count * (int)mesh->vertSize;
    if (mesh->vb.used > mesh->vb.total)
        return false;
    *baseVertex = (unsigned short)(first / (int)mesh->vertSize);
    return true;
}

uint8_t* R_GetMeshVerts(GfxMeshData* mesh, unsigned short baseVertex)
{
    // No range is checked here, so the number must come from a successful reservation.
    return mesh->vb.verts + (size_t)baseVertex * mesh->vertSize;
}

void R_SetQuadMesh(GfxQuadMeshData* quad, float x, float y, float width, float height, float s0, float t0,
                   float s1, float t1, uint32_t color)
{
    quad->x = x;
    quad->y = y;
    quad->width = width;
    quad->height = height;
    quad->s0 = s0;
    quad->t0 = t0;
    quad->s1 = s1;
    quad->t1 = t1;
    quad->color = color;
}

// The meshes' vertex memory is taken from the render-work ring each frame, so there is no dynamic buffer
// to create.
void R_CreateDynamicBuffers() {}

// ---- vertex definitions ----------------------------------------------------------------------------------

void R_VtxDefInit(GfxMeshData* mesh, int nComp)
{
    vrxVtxDef* def = &mesh->vtxDef;
    // The format words must start at zero because R_VtxDefAddComponent ORs bits into them and adds
    // to the counts.
    memset(def, 0, sizeof(*def));
    if (nComp < 1)
        return;
    def->NComponents = (uint16_t)nComp;
    // The new components are not cleared, so each index below nComp has to be filled by
    // R_VtxDefAddComponent.
    def->Components =
        static_cast<vrxComponent*>(vrxRenderAlloc((uint32_t)(nComp * sizeof(vrxComponent)), 32));
    def->MaskA = def->MaskB = def->MaskC = 0xFFFFFFFFu;
}

// Describes one vertex array and merges its format into the definition. Add an attribute once per
// init: a second call would mix the format bits and count it twice.
void R_VtxDefAddComponent(GfxMeshData* mesh, int index, int attr, void* base, int stride, int cnt, int type,
                          int frac)
{
    vrxVtxDef* def = &mesh->vtxDef;
    vrxComponent& c = def->Components[index];
    c.Attr = (uint8_t)attr;
    c.Ofs = 0;
    c.Stride = (uint16_t)stride;
    c.Base = base;
    const uint32_t ucnt = (uint32_t)cnt, utype = (uint32_t)type, ufrac = (uint32_t)frac;
    switch (attr)
    {
    case GX_VA_POS:
        def->VatA |= ucnt | utype << 1 | ufrac << 4 | 1u << 30;
        def->VCD.vcd_lo |= 0x600;
        break;
    case GX_VA_NRM:
        def->VatA |= ucnt << 9 | utype << 10 | 1u << 30;
        def->VCD.vcd_lo |= 0x1800;
        // The counts share one word: colours from bit 0, normals from bit 2, texture coordinates
        // from bit 4. One colour and one texture coordinate give 1 + 16 = 17.
        def->invtxspec += 4;
        break;
    case GX_VA_CLR0:
        def->VatA |= ucnt << 13 | utype << 14 | 1u << 30;
        def->VCD.vcd_lo |= 0x6000;
        def->invtxspec += 1;
        break;
    case GX_VA_CLR1:
        def->VatA |= ucnt << 17 | utype << 18 | 1u << 30;
        def->VCD.vcd_lo |= 0x18000;
        def->invtxspec += 1;
        break;
    case GX_VA_TEX0:
        def->VatA |= ucnt << 21 | utype << 22 | ufrac << 25 | 1u << 30;
        break;
    case GX_VA_TEX0 + 1:
        def->VatB |= ucnt | utype << 1 | ufrac << 4 | 1u << 31;
        break;
    case GX_VA_TEX0 + 2:
        def->VatB |= ucnt << 9 | utype << 10 | ufrac << 13 | 1u << 31;
        break;
    case GX_VA_TEX0 + 3:
        def->VatB |= ucnt << 18 | utype << 19 | ufrac << 22 | 1u << 31;
        break;
    case GX_VA_TEX0 + 4:
        // The type fills bits 28 to 30 and bit 31 is taken, so the fraction of this coordinate
        // moves to the next word.
        def->VatB |= ucnt << 27 | utype << 28 | 1u << 31;
        def->VatC |= ufrac;
        break;
    case GX_VA_TEX0 + 5:
        def->VatB |= 1u << 31;
        def->VatC |= ucnt << 5 | utype << 6 | ufrac << 9;
        break;
    case GX_VA_TEX0 + 6:
        def->VatB |= 1u << 31;
        def->VatC |= ucnt << 14 | utype << 15 | ufrac << 18;
        break;
    case GX_VA_TEX7:
        def->VatB |= 1u << 31;
        def->VatC |= ucnt << 23 | utype << 24 | ufrac << 27;
        break;
    default:
        break;
    }
    if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7)
    {
        // Each texture coordinate has two bits here, and 3 selects a 16-bit index, the width the
        // display list writes. The third coordinate sets bits 4 and 5.
        def->VCD.vcd_hi |= 3u << (2 * (attr - GX_VA_TEX0));
        def->invtxspec += 16;
    }
}

namespace
{
// The draw-triangles command with vertex format 0, the vertex count, then each index once per component.
void WriteDisplayList(uint8_t* list, uint32_t size, const unsigned short* indices, int indexCount)
{
    list[0] = 0x90;
    PutBig16(list + 1, (uint16_t)indexCount);
    uint8_t* at = list + 3;
    // Position, colour and texture coordinate share one vertex number, so it is written three
    // times. The count must be a multiple of three, or the last pass reads beyond the indices.
    for (int tri = 0; tri < indexCount; tri += 3)
        for (int v = tri; v < tri + 3; ++v)
            for (int component = 0; component < 3; ++component)
            {
                PutBig16(at, indices[v]);
                at += 2;
            }
    // Zero bytes are no-ops to the pipe and fill the list to its 32-byte multiple: 6 indices use 3
    // + 36 = 39 bytes of 64, leaving 25.
    memset(at, 0, size - (uint32_t)(at - list));
}
} // namespace

bool R_InitWiiSurf(GfxWiiSurface* wiiSurf, const vrxVtxDef* refVtxDef, const unsigned short* indices,
                   int indexCount)
{
    memset(wiiSurf, 0, sizeof(*wiiSurf));
    auto* def = static_cast<vrxVtxDef*>(vrxRenderAlloc(sizeof(vrxVtxDef), alignof(vrxVtxDef)));
    if (!def)
        return false;
    wiiSurf->vtxDef = def;
    *def = *refVtxDef;
    // The structure copy shares the component array with the reference; the triangle count and the
    // display list belong to this batch.
    def->nTriangles += (uint32_t)(indexCount / 3);
    const uint32_t size = R_CodeMeshDisplayListBytes((unsigned int)indexCount);
    auto* list = static_cast<uint8_t*>(vrxRenderAlloc(size, 32));
    if (!list)
        return false;
    if (size <= LC_WINDOW_BYTES)
    {
        // Assembled in the locked cache and sent to memory by its DMA, so the data cache never holds it.
        LCLockMutex();
        auto* window = static_cast<uint8_t*>(LCGetBase());
        WriteDisplayList(window, size, indices, indexCount);
        // Old cached lines over the list are dropped first, since writing them back later would
        // overwrite what the DMA stored.
        DCInvalidateRange(list, size);
        LCStoreData(list, window, size);
        def->DisplayList = list;
        def->DLSize = size;
        // The transfer must finish before the mutex is released, or the next holder could
        // overwrite the window while it is still being read.
        LCQueueWait(0);
        LCUnlockMutex();
    }
    else
    {
        WriteDisplayList(list, size, indices, indexCount);
        def->DisplayList = list;
        def->DLSize = size;
        DCStoreRange(list, size);
    }
    return true;
}

// ---- the code mesh ---------------------------------------------------------------------------------------

void R_BeginCodeMeshVerts()
{
    GfxMeshData* mesh = &frontEndDataOut->codeMesh;
    R_BeginMeshVerts(mesh);
    // The order matters: the component bases below point into the memory the call above provides.
    R_VtxDefInit(mesh, 3);
    const int stride = (int)sizeof(GfxSpriteVertex);
    R_VtxDefAddComponent(mesh, 0, GX_VA_POS, mesh->vb.verts, stride, GX_POS_XYZ, GX_F32, 0);
    R_VtxDefAddComponent(mesh, 1, GX_VA_CLR0, mesh->vb.verts + 12, stride, GX_CLR_RGBA, GX_RGBA8, 0);
    // Offsets 12 and 16 follow the layout of GfxSpriteVertex, and the 8 fraction bits match the
    // factor 256 in R_PackTexCoord. Change them together.
    R_VtxDefAddComponent(mesh, 2, GX_VA_TEX0, mesh->vb.verts + 16, stride, GX_TEX_ST, GX_S16, 8);
}

void R_EndCodeMeshVerts()
{
    R_EndMeshVerts(&frontEndDataOut->codeMesh);
}

bool R_ReserveCodeMeshVerts(int vertCount, unsigned short* baseVertex)
{
    if (R_ReserveMeshVerts(&frontEndDataOut->codeMesh, vertCount, baseVertex))
        return true;
    R_WarnOncePerFrame(R_WARN_CODE_MESH_VERTS);
    return false;
}

bool R_ReserveCodeMeshIndices(int indexCount, r_double_index_t** indices)
{
    if (R_ReserveMeshIndices(&frontEndDataOut->codeMesh, indexCount, indices, false))
        return true;
    R_WarnOncePerFrame(R_WARN_CODE_MESH_INDICES);
    return false;
}

bool R_ReserveCodeMeshArgs(int argCount, unsigned int* argOffset)
{
    GfxBackEndData* data = frontEndDataOut;
    for (;;)
    {
        const unsigned int old = (unsigned int)data->codeMeshArgsCount;
        // The sum must stay below the slot count: with 250 taken, 5 more are granted and 6 are
        // refused.
        if (old + (unsigned int)argCount >= (unsigned int)CODE_MESH_ARG_SLOTS)
        {
            R_WarnOncePerFrame(R_WARN_CODE_MESH_ARGS);
            return false;
        }
        // Stored only while the counter still holds what was read; not atomic (one thread reserves).
        if ((unsigned int)data->codeMeshArgsCount == old)
        {
            data->codeMeshArgsCount = (int)(old + (unsigned int)argCount);
            *argOffset = old;
            return true;
        }
    }
}

GfxSpriteVertex* R_GetCodeMeshVerts(unsigned short baseVertex)
{
    return reinterpret_cast<GfxSpriteVertex*>(R_GetMeshVerts(&frontEndDataOut->codeMesh, baseVertex));
}

float* R_GetCodeMeshArgs(unsigned int argIndex)
{
    return frontEndDataOut->codeMeshArgs[argIndex];
}

namespace
{
// The stage of an effects triple a material's sort key takes: decals last, sort key 48 second.
unsigned int FxStage(const Material* material, unsigned int region)
{
    // For region 12, sort key 24 gives stage 14, 48 gives 13 and other keys give 12.
    const uint8_t sortKey = R_GetMaterialSortKey(material);
    if (sortKey == 24)
        return region + 2;
    if (sortKey == 48)
        return region + 1;
    return region;
}
} // namespace

void R_AddCodeMeshDrawSurf(Material* material, r_double_index_t* indices, unsigned int indexCount,
                           unsigned int argOffset, unsigned int argCount, const char* name,
                           unsigned int region)
{
    GfxBackEndData* data = frontEndDataOut;
    // The counter rises even past the limit, so by itself it does not tell how many entries are
    // filled.
    const int n = data->codeMeshCount++;
    if (n >= GFX_CODE_MESH_LIMIT)
    {
        R_WarnOncePerFrame(R_WARN_CODE_MESH_LIMIT);
        return;
    }
    FxCodeMeshData* mesh = &data->codeMeshes[n];
    mesh->triCount = indexCount / 3;
    mesh->indices = reinterpret_cast<uint16_t*>(indices);
    mesh->argOffset = (uint16_t)argOffset;
    mesh->argCount = (uint16_t)argCount;
    mesh->name = name;
    // On failure the entry keeps its number, but no draw surface refers to it.
    if (!R_InitWiiSurf(&mesh->wiiSurf, &data->codeMesh.vtxDef, mesh->indices, (int)indexCount))
    {
        R_WarnOncePerFrame(R_WARN_CODE_MESH_RENDER_WORK);
        return;
    }
    GfxDrawSurf* drawSurf = R_AllocFxDrawSurf(FxStage(material, region));
    if (!drawSurf)
        return;
    // The material's packed sort fields come first; the surface type and object id are then set
    // over them, and the id leads back to codeMeshes[n].
    GfxDrawSurf key = R_GetMaterialInfoPacked(material);
    key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, SF_CODE_MESH);
    *drawSurf = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, (uint32_t)n);
}

bool R_AddParticleCloudDrawSurf(unsigned int cloudIndex, Material* material)
{
    // Checked before a draw surface is allocated, so a refused cloud leaves no unfilled one
    // behind.
    if (!Material_GetTechnique(material, (MaterialTechniqueType)gfxDrawMethod.emissiveTechType))
    {
        R_WarnOncePerFrame(R_WARN_FX_UNKNOWN_TECHNIQUE, material->info.name, "UNKNOWN-FX");
        return false;
    }
    GfxDrawSurf* drawSurf = R_AllocFxDrawSurf(FxStage(material, DRAWSURF_STAGE_FX_EMISSIVE));
    if (!drawSurf)
        return false;
    GfxDrawSurf key = R_GetMaterialInfoPacked(material);
    key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, SF_PARTICLE_CLOUD);
    *drawSurf = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, cloudIndex);
    return true;
}
