// A writer-made zone of a model with a rigid surface (a vertex pool and the display list over it) and a
// skinned one (a skin pool whose command stream fills the arrays), its inflated content spoiled by the
// input (a 16-bit position and a byte to store there, per change): the loader must refuse or accept
// without reading outside the records. An accepted model is used as the renderer uses it: its skinned
// surfaces are skinned against the model's bones (the kernels' reads of a pool the check let through
// stay inside its data), and every surface is drawn through the pipe, whose decoder must meet no fault:
// no command it cannot carry out, no vertex format it cannot read, nothing outside GPU-visible memory.
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "platform/sys_main.h"
#include "tools/xmodel_builder.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
struct BaseAssets
{
    XModel model{};
    uint16_t names[2] = {0, 1};
    uint8_t parents[1] = {1};
    int16_t quats[4] = {0, 0, 0, 32767};
    float trans[3] = {0, 0, 10};
    uint8_t classes[2] = {0, 0};
    DObjAnimMat base[2] = {{{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0, 1}, {0, 0, 10}, 2}};
    XBoneInfo boneInfo[2] = {{{{-4, -4, 0}, {4, 4, 8}}, {0, 0, 4}, 48},
                             {{{-2, -2, 8}, {2, 2, 12}}, {0, 0, 10}, 12}};
    XModelCollSurf_s records[2] = {{{-4, -4, 0}, {4, 4, 8}, 0, 1, 0}, {{-2, -2, 8}, {2, 2, 12}, 1, 1, 0}};
    XModelBoxSurfaces surfaces;
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    XModel& m = a->model;
    m.name = "crate";
    m.numBones = 2;
    m.numRootBones = 1;
    m.boneNames = a->names;
    m.parentList = a->parents;
    m.quats = a->quats;
    m.trans = a->trans;
    m.partClassification = a->classes;
    m.baseMat = a->base;
    m.boneInfo = a->boneInfo;
    m.collSurfs = a->records;
    m.numCollSurfs = 2;
    m.contents = 1;
    XModelBuildBoxSurfaces(&m, &a->surfaces);
    a->surfaces.geometry.assign(2, XSurfaceGeometry{});
    XSurfaceBuildRigidGeometry(&a->surfaces.surfs[0], &a->surfaces.geometry[0]);
    // The simple float streams (the fast kernels and their locked-cache traffic are the skin-pool
    // target's).
    std::vector<SkinVertex> verts;
    for (int v = 0; v < 8; ++v)
    {
        SkinVertex s{};
        const float* p = a->surfaces.surfs[1].colVerts[v].xyz;
        memcpy(s.pos, p, sizeof(s.pos));
        s.nrm[2] = 1;
        s.nbones = p[2] > 10 ? 2 : 1;
        s.bone[1] = 1;
        s.weight[0] = s.weight[1] = 128;
        verts.push_back(s);
    }
    XSurfaceBuildSkinnedGeometry(&a->surfaces.surfs[1], BuildSkinPool(verts, 2), &a->surfaces.geometry[1]);
    FFZone zone;
    zone.scriptStrings = {"tag_origin", "j_spine"};
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &m}}};
    return FF_WriteInflated(zone);
}

constexpr uint32_t FIFO_BYTES = 64 * 1024;
alignas(32) uint8_t g_fifo[FIFO_BYTES];

void UseModel()
{
    XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_XMODEL, "crate");
    if (!entry || !entry->zoneIndex)
        return;
    XModel* m = entry->asset.header.model;
    static Mat43 bones[256];
    for (int b = 0; b < 256; ++b)
    {
        bones[b] = {};
        bones[b].x[0] = bones[b].y[1] = bones[b].z[2] = 1.0f;
        bones[b].w[2] = (float)b;
    }
    // The render work, as the program's start sets it up.
    if (!vrxRenderWork)
    {
        Sys_SetupKXCallbacks(0, 0);
        InitMemory();
    }
    GXHostResetForTest();
    GXInit(g_fifo, FIFO_BYTES);
    // The pipe starts afresh, and so does the library's shadow of its registers.
    vrxRegCacheResetForTest();
    GXHostRegisterGpuRange(vrxWorkBuffers, vrxWorkBuffersSize, "work buffers");
    vrxResetRenderAlloc();
    for (int s = 0; s < m->numsurfs; ++s)
    {
        GfxWiiSurface& ws = m->surfs[s].wiiSurf;
        if (!ws.vtxDef)
            continue;
        bool skinned = false;
        for (int i = 0; i < ws.numPools; ++i)
            skinned = skinned || vrxIsSkinPoolType(ws.pools[i].Type);
        vrxVtxInfo info{(uint16_t)ws.numPools, ws.pools};
        vrxMeshSection section{};
        section.VtxDef = ws.vtxDef;
        section.VtxInfo = &info;
        // Skinning points the first two arrays at its output for the draw, then they go back to null.
        vrxSkinSection(&section, m->numBones, bones);
        // One plain stage, as a material's pass would set.
        vrxClearGP();
        vrxBeginTevStage();
        vrxEndTevStage();
        vrxRenderSection(&section, 0);
        GXDrawDone();
        if (GXHostIsFaulted())
        {
            for (const GXHostFault& f : GXHostGetFaults())
                fprintf(stderr, "fault %d depth %d at %08x: %s\n", f.kind, f.depth, f.address, f.text);
            __builtin_trap();
        }
        for (uint32_t c = 0; skinned && c < ws.vtxDef->NComponents && c < 2; ++c)
            ws.vtxDef->Components[c].Base = nullptr;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    if (zone.Load(data, size))
        UseModel();
    return 0;
}
