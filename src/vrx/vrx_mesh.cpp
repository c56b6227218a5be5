// The draws of vertex definitions: mesh sections by display list, inline primitives copied into render
// work, and the 2D matrix load.
#include "vrx/vrx_vtx.h"

#include "host/os/os.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_tev.h"

#include <cstring>

vrxShaderFunc vshader;
vrxShaderFunc pshader;

constexpr uint8_t GX_VA_POS = 9;
constexpr uint8_t GX_VA_NRM = 10;
constexpr uint8_t GX_VA_NBT = 25;

static void CallDisplayList(const void* list, uint32_t size)
{
    GXWGPipeU8(0x40);
    GXWGPipeU32(GXHostGpuAddress(list));
    GXWGPipeU32(size);
}

void vrxRenderSection(vrxMeshSection* section, int SetRenderToken)
{
    const vrxVtxDef* def = section->VtxDef;
    for (uint32_t i = 0; i < def->NComponents; ++i)
    {
        const vrxComponent& c = def->Components[i];
        // Both normal forms read the one normal array.
        int a = c.Attr == GX_VA_NBT ? GX_VA_NRM : c.Attr;
        // Only attributes 9-24 have arrays; another would set registers outside the array slots.
        if (a < GX_VA_POS || a >= GX_VA_POS + 16)
            vrxFatal("Vertex definition component %u has attribute %d, which has no vertex array", i, a);
        SetCPReg(CP_ARRAY_BASE + (a - GX_VA_POS), GXHostGpuAddress(c.Base));
        SetCPReg(CP_ARRAY_STRIDE + (a - GX_VA_POS), c.Stride);
    }
    vrxSetVtxFmt(def);
    vrxSetVtxDesc(def->VCD, 1, def->invtxspec);
    vrxPushTevState();
    GPCache.Flush();
    CallDisplayList(def->DisplayList, def->DLSize);
    vrxPerfInfo.NumSections += 1;
    vrxPerfInfo.TotalPolys += def->nTriangles;
    if (SetRenderToken)
        vrxRenderAllocSetToken();
}

void vrxiDrawPrimitivePtr(gpuPrimType prim, uint32_t nverts, const void* vtx, const gpuVertexFormat* fmt)
{
    uint32_t bytes = nverts * uint32_t(fmt->VertexSize);
    uint32_t size = (bytes + 4 + 31) & ~31u;
    uint8_t* list = static_cast<uint8_t*>(vrxRenderAlloc(size, 32));
    memset(list, 0, size);
    // A no-operation byte first keeps the vertices of the draw command after it on a 4-byte boundary.
    list[1] = prim;
    list[2] = uint8_t(nverts >> 8);
    list[3] = uint8_t(nverts);
    if (bytes) // an empty primitive may come without vertices
        memcpy(list + 4, vtx, bytes);
    DCStoreRange(list, size);
    if (vshader)
        vshader();
    if (pshader)
        pshader();
    vrxPushTevState();
    SetCPReg(CP_VAT_A, fmt->vat[0]);
    SetCPReg(CP_VAT_B, fmt->vat[1]);
    SetCPReg(CP_VAT_C, fmt->vat[2]);
    SetCPReg(CP_VCD_LO, fmt->vcd[0]);
    SetCPReg(CP_VCD_HI, fmt->vcd[1]);
    SetXFReg(XF_INVTXSPEC, fmt->invtx);
    GPCache.Flush();
    CallDisplayList(list, size);
    vrxRenderAllocSetToken();
}

void vrxSetLocalToWorld2D(float Z)
{
    GPCache.Flush();
    const float m[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, -Z}};
    GXLoadPosMtxImm(m, 0);
}
