// A small render world with every array of the asset in use, for the world's load tests and its fuzz
// target: three cells in a row (two planes of the cell tree between them), portals both ways between
// neighbours, box trees with children, cull groups, four surfaces (one with a vertex pool and a vertex
// definition), two static models, a water cell, a light grid, a level-of-detail chain, the three stream
// infos and zero-filled storage for the arrays the renderer writes. Its sky, outdoor and lightmap images,
// surface, water and sun materials and the sun's light definition are assets of the same zone, listed
// before the world; the static models name no model.
#pragma once

#include "database/xasset.h"
#include "render/r_scene.h"
#include "render/r_world.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_section.h"

#include <cstdint>
#include <vector>

struct TestGfxWorld
{
    static constexpr int CELLS = 3;
    static constexpr int SURFACES = 4;
    static constexpr int SMODELS = 2;

    TestGfxWorld();
    TestGfxWorld(const TestGfxWorld&) = delete;
    TestGfxWorld& operator=(const TestGfxWorld&) = delete;

    // Gives every runtime array zero-filled storage of the size its counts ask for (the counts may have
    // been changed since the world was made).
    void SizeRuntimeArrays();
    // The inflated content of a zone of the world's assets and the world, written by the writer.
    std::vector<uint8_t> Content();

    GfxWorld world{};

    // The other assets.
    std::vector<uint8_t> pixels;
    GfxImage image{};
    Material material{};
    GfxLightDef lightDef{};
    GfxImage* lightmaps[2] = {};

    cplane_s planes[2] = {};
    std::vector<uint16_t> nodes;
    GfxCell cells[CELLS] = {};
    GfxPortal portals[4] = {};
    float portalVerts[4][4][3] = {};
    GfxAabbTree trees[6] = {};
    uint16_t treeSmodels[3] = {};
    uint16_t treeWater[1] = {};
    int cellCullGroups[4] = {};
    GfxCullGroup cullGroups[2] = {};
    GfxSurface surfaces[SURFACES] = {};
    uint16_t sortedSurfIndex[SURFACES] = {};
    GfxStaticModelInst smodelInsts[SMODELS] = {};
    GfxStaticModelDrawInst smodelDrawInsts[SMODELS] = {};
    GfxCachedLightSetting cachedLightSettings[1] = {};
    GfxCachedLightEffect cachedLightEffects[2] = {};
    GfxBrushModel models[2] = {};
    int skyStartSurfs[1] = {};
    GfxLight sunLight{};
    GfxSimpleWaterCell waterCells[1] = {};
    GfxSimpleWaterWaveGen waveGens[2] = {};
    GfxLightGrid2d grid{};
    GfxLightGrid2dLight gridLights[2] = {};
    GfxLightGrid2dIndex gridIndices[2] = {};
    GfxLightGrid2dRow gridRows[CELLS] = {};
    GfxLightGrid2dPoint gridPoints[CELLS] = {};
    GfxLightGrid2dCell gridCells[CELLS] = {};
    GfxColor gridAmbients[1] = {};
    int16_t gridPointHeights[2] = {};
    GfxWorldLodChain lodChains[1] = {};
    GfxWorldLodInfo lodInfos[2] = {};
    unsigned int lodSurfaces[3] = {};
    GfxStreamingAabbTree geomTrees[2] = {};
    uint16_t geomGroupIndices[1] = {};
    GfxWorldGeomStreamGroup geomGroups[1] = {};
    uint16_t geomGroupSurfs[2] = {};
    GfxWorldGeomStreamVolume geomVolumes[1] = {};
    GfxStreamingAabbTree xmodelTrees[1] = {};
    uint16_t xmodelSmodels[2] = {};
    GfxStreamingAabbTree texTrees[3] = {};
    int texLeafRefs[3] = {};

    // Surface 0's geometry: a vertex pool of three positions and a definition whose array is the pool.
    GfxPool pool{};
    alignas(32) float poolVerts[3][3] = {};
    vrxComponent component{};
    vrxVtxDef vtxDef{};
    alignas(32) uint8_t displayList[32] = {};

    // The runtime arrays' storage.
    std::vector<uint32_t> sceneEntCellBits, cellCasterBits, lodData, surfaceCastsSunShadow;
    std::vector<uint32_t> dynEntCellBits[DYNENT_DRAW_TYPES];
    std::vector<uint8_t> smodelVisData[DPVS_VIEW_COUNT], surfaceVisData[DPVS_VIEW_COUNT];
    std::vector<uint8_t> dynEntVisData[DYNENT_DRAW_TYPES][DPVS_VIEW_COUNT];
    std::vector<uint8_t> dlightSurfaceEffects, dlightSModelEffects, shadowedSurfBits, waterVisData;
    std::vector<GfxDrawSurf> surfaceMaterials;
    std::vector<GfxSceneDynModel> sceneDynModel;
    std::vector<GfxSceneDynBrush> sceneDynBrush;
};
