// The small render world of the world's load tests and fuzz target.
#include "support/test_gfxworld.h"

#include "database/db_fields.h"
#include "host/gx/gx.h"
#include "support/test_image.h"
#include "tools/ff_writer.h"

#include <cstring>

namespace
{
void SetBox(float* mins, float* maxs, float x0, float y0, float z0, float x1, float y1, float z1)
{
    mins[0] = x0, mins[1] = y0, mins[2] = z0;
    maxs[0] = x1, maxs[1] = y1, maxs[2] = z1;
}

// A square window in the plane x = x, its normal facing +x or -x.
void MakePortal(GfxPortal* portal, float (*verts)[3], float x, float facing, GfxCell* to)
{
    // The window is 32 wide in y and 64 high in z. Its corners keep the same order for either
    // facing, so the direction lies in the plane and not in the winding.
    const float corners[4][2] = {{-16, 0}, {16, 0}, {16, 64}, {-16, 64}};
    for (int v = 0; v < 4; ++v)
    {
        verts[v][0] = x;
        verts[v][1] = corners[v][0];
        verts[v][2] = corners[v][1];
    }
    // The normal points into the cell the portal leads to. At x = 64 with facing -1 the
    // coefficients are -1, 0, 0, 64, so a point at x = 0 gives 64 and lies in front.
    portal->plane.coeffs[0] = facing;
    portal->plane.coeffs[3] = -facing * x;
    portal->plane.side[0] = facing > 0 ? 12 : 0;
    portal->plane.side[1] = 16;
    portal->plane.side[2] = 20;
    portal->cell = to;
    portal->vertices = verts;
    portal->vertexCount = 4;
    portal->hullAxis[0][1] = 1;
    portal->hullAxis[1][2] = 1;
}
} // namespace

// The world's pointers lead into this object's own members, so they hold only while the object
// lives and stays in place. Its parts also refer to each other by index: a count, its array and
// the indexes into it have to change together.
TestGfxWorld::TestGfxWorld()
{
    pixels.assign(64, 0x5A);
    image = TestImage4x4("~world_image", pixels.data());
    material.info.name = "world_material";
    material.info.textureAtlasRowCount = 1;
    material.info.textureAtlasColumnCount = 1;
    lightDef.name = "light_sun";
    lightDef.attenuation.image = &image;
    lightDef.lmapLookupStart = 3;
    lightmaps[0] = lightmaps[1] = &image;

    GfxWorld& w = world;
    w.name = "maps/world_test.d3dbsp";

    // Cells 0, 1 and 2 along x, split at x = 0 and x = 64: a split word, its back offset, the front
    // child, then the back subtree.
    planes[0] = {{1, 0, 0}, 0, 0, 0, {}};
    planes[1] = {{1, 0, 0}, 64, 0, 0, {}};
    // With three cells split is 4, so the split words 4 and 5 stand above the leaf words 1 to 3.
    // Each back offset of 3 counts from its own split word: word 0 leads to the second split at
    // word 3, and that one to the leaf at word 6. nodeCount is the number of these 16-bit words,
    // seven, not of the splits.
    const uint16_t split = CELLS + 1;
    nodes = {split, 3, 2, (uint16_t)(split + 1), 3, 3, 1};
    w.planeCount = 2;
    w.nodeCount = (int)nodes.size();
    w.dpvsPlanes.cellCount = CELLS;
    w.dpvsPlanes.planes = planes;
    w.dpvsPlanes.nodes = nodes.data();
    w.cells = cells;
    // Cell c runs from c * 64 - 64 to c * 64 in x, so neighbours share the faces at x = 0 and x =
    // 64 where the portals stand.
    for (int c = 0; c < CELLS; ++c)
        SetBox(cells[c].mins, cells[c].maxs, c * 64.0f - 64, -64, 0, c * 64.0f, 64, 128);

    // Portals 0 (cell 0 to 1), 1 and 2 (cell 1 to 0 and to 2), 3 (cell 2 to 1).
    MakePortal(&portals[0], portalVerts[0], 0, 1, &cells[1]);
    MakePortal(&portals[1], portalVerts[1], 0, -1, &cells[0]);
    MakePortal(&portals[2], portalVerts[2], 64, 1, &cells[2]);
    MakePortal(&portals[3], portalVerts[3], 64, -1, &cells[1]);
    cells[0].portalCount = 1, cells[0].portals = &portals[0];
    // A cell names its portals by a first pointer and a count, so the two of cell 1 have to be
    // neighbours in the array.
    cells[1].portalCount = 2, cells[1].portals = &portals[1];
    cells[2].portalCount = 1, cells[2].portals = &portals[3];

    // Box trees: cell 0 a root over two leaves, cell 1 a root over one leaf, cell 2 a lone leaf. Each
    // node's lists cover its subtree.
    treeSmodels[0] = 0, treeSmodels[1] = 1, treeSmodels[2] = 1;
    treeWater[0] = 0;
    GfxAabbTree* t = trees;
    // All six nodes get the box of the whole world, so a node's box tells nothing about which cell
    // it belongs to.
    for (int n = 0; n < 6; ++n)
        SetBox(t[n].mins, t[n].maxs, -64, -64, 0, 128, 64, 128);
    t[0].childCount = 2, t[0].childIndex = 1, t[0].surfaceCount = 2, t[0].startSurfIndex = 0;
    t[0].smodelIndexCount = 2, t[0].smodelIndexes = &treeSmodels[0];
    t[1].surfaceCount = 1, t[1].startSurfIndex = 0, t[1].smodelIndexCount = 1,
    t[1].smodelIndexes = &treeSmodels[0];
    t[2].surfaceCount = 1, t[2].startSurfIndex = 1, t[2].smodelIndexCount = 1,
    t[2].smodelIndexes = &treeSmodels[2];
    // childIndex counts from the cell's root and not from the start of trees: 1 here means t[4],
    // as 1 in t[0] means t[1].
    t[3].childCount = 1, t[3].childIndex = 1, t[3].surfaceCount = 1, t[3].startSurfIndex = 2;
    t[3].simpleWaterIndexCount = 1, t[3].simpleWaterIndices = treeWater;
    t[4].surfaceCount = 1, t[4].startSurfIndex = 2, t[4].simpleWaterIndexCount = 1,
    t[4].simpleWaterIndices = treeWater;
    t[5].surfaceCount = 1, t[5].startSurfIndex = 3;
    cells[0].aabbTreeCount = 3, cells[0].aabbTree = &t[0];
    cells[1].aabbTreeCount = 2, cells[1].aabbTree = &t[3];
    cells[2].aabbTreeCount = 1, cells[2].aabbTree = &t[5];

    // Cells 0 and 1 use one group each and cell 2 uses both, from its own pair at entries 2 and 3.
    // The groups split the four surfaces into 0 to 1 and 2 to 3.
    cellCullGroups[0] = 0, cellCullGroups[1] = 1, cellCullGroups[2] = 0, cellCullGroups[3] = 1;
    cells[0].cullGroupCount = 1, cells[0].cullGroups = &cellCullGroups[0];
    cells[1].cullGroupCount = 1, cells[1].cullGroups = &cellCullGroups[1];
    cells[2].cullGroupCount = 2, cells[2].cullGroups = &cellCullGroups[2];
    SetBox(cullGroups[0].mins, cullGroups[0].maxs, -64, -64, 0, 0, 64, 16);
    cullGroups[0].surfaceCount = 2, cullGroups[0].startSurfIndex = 0;
    SetBox(cullGroups[1].mins, cullGroups[1].maxs, 0, -64, 0, 128, 64, 16);
    cullGroups[1].surfaceCount = 2, cullGroups[1].startSurfIndex = 2;

    // Surfaces: 0 with geometry and lightmap 1, 1 and 2 without a lightmap, 3 the sky.
    for (int s = 0; s < SURFACES; ++s)
    {
        GfxSurface& surf = surfaces[s];
        surf.material = &material;
        SetBox(surf.bounds[0], surf.bounds[1], s * 32.0f - 64, -64, 0, s * 32.0f - 32, 64, 8);
        // This box lies inside the bounds, 4 in from each side in x and y and 1 in z: surface 0
        // has -60 to -36 within -64 to -32.
        SetBox(surf.topMipMins, surf.topMipMaxs, s * 32.0f - 60, -60, 1, s * 32.0f - 36, 60, 7);
        surf.flags = (uint8_t)(s == 1 ? 5 : 1);
        // 31 stands for no lightmap; surface 0 gets a real index after the loop, below the
        // lightmapCount of 2.
        surf.lightmapIndex = 31;
    }
    surfaces[0].lightmapIndex = 1;
    const float poolPositions[3][3] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
    memcpy(poolVerts, poolPositions, sizeof(poolVerts));
    pool.vertex.Type = GFX_POOL_TYPE_VERTEX;
    pool.vertex.NVerts = 3;
    pool.vertex.Stride = 12;
    pool.vertex.Base = poolVerts;
    component = {9, 0, 12, poolVerts};
    vtxDef.NComponents = 1;
    vtxDef.Components = &component;
    // One triangle of the pool's three positions, by 16-bit indices; the rest of the list is no-ops.
    const uint8_t triangle[9] = {0x90, 0, 3, 0, 0, 0, 1, 0, 2};
    memcpy(displayList, triangle, sizeof(triangle));
    vtxDef.DisplayList = displayList;
    vtxDef.DLSize = sizeof(displayList);
    vtxDef.VCD.vcd_lo = 3u << 9;
    vtxDef.MaskA = vtxDef.MaskB = vtxDef.MaskC = 0xFFFFFFFFu; // the formats are wholly its own
    vtxDef.nTriangles = 1;
    surfaces[0].wiiSurf = {1, &pool, &vtxDef};
    // The order is deliberately not the identity: sorted position 0 is surface 1. Positions 2 and
    // 3 keep their surface numbers.
    sortedSurfIndex[0] = 1, sortedSurfIndex[1] = 0, sortedSurfIndex[2] = 2, sortedSurfIndex[3] = 3;

    GfxWorldDpvsStatic& d = w.dpvs;
    d.smodelCount = SMODELS;
    // The ranges exclude their end and meet without a gap: two lit, one decal and one emissive
    // entry fill the four sorted positions.
    d.litSurfsBegin = 0, d.litSurfsEnd = 2, d.decalSurfsBegin = 2, d.decalSurfsEnd = 3;
    d.emissiveSurfsBegin = 3, d.emissiveSurfsEnd = 4;
    d.smodelVisDataCount = SMODELS;
    d.sortedSurfIndex = sortedSurfIndex;
    d.smodelInsts = smodelInsts;
    d.surfaces = surfaces;
    d.cullGroups = cullGroups;
    d.smodelDrawInsts = smodelDrawInsts;
    // These counts round up: four surfaces need (4 + 1) / 2 = 2 effect entries and (4 + 7) / 8 = 1
    // byte of shadow bits. SizeRuntimeArrays takes them as they stand.
    d.dlightSurfaceEffectCount = (SURFACES + 1) / 2;
    d.dlightSModelEffectCount = (SMODELS + 1) / 2;
    d.shadowedSurfByteCount = (SURFACES + 7) / 8;
    d.cachedLightSettings = cachedLightSettings;
    d.cachedLightEffects = cachedLightEffects;
    d.surfaceCount = SURFACES;
    d.sortedSurfIndexCount = SURFACES;
    d.cullGroupCount = 2;
    d.cachedLightSettingCount = 1;
    d.cachedLightEffectCount = 2;
    for (int m = 0; m < SMODELS; ++m)
    {
        // The box is 16 wide in x around the instance's origin: model 0 spans -50 to -34 with its
        // origin at -42.
        SetBox(smodelInsts[m].mins, smodelInsts[m].maxs, m * 40.0f - 50, -8, 0, m * 40.0f - 34, 8, 32);
        GfxStaticModelDrawInst& inst = smodelDrawInsts[m];
        inst.scaledAxes[0][0] = inst.scaledAxes[1][1] = inst.scaledAxes[2][2] = 2;
        inst.origin[0] = m * 40.0f - 42;
        inst.scale = 2;
        inst.cullDist = 1500;
        inst.lodFade = (uint16_t)(0x1234 + m);
        // Only model 0 has a cached setting, the single one at index 0; 0xFFFF lies outside that
        // array.
        inst.cachedLightSettingIndex = m == 0 ? 0 : 0xFFFF;
    }
    cachedLightSettings[0] = {0, 2, {0x80402010}};
    cachedLightEffects[0] = {0, 128};
    cachedLightEffects[1] = {1, 256};

    models[0].surfaceCount = SURFACES, models[0].startSurfIndex = 0;
    SetBox(models[0].bounds[0], models[0].bounds[1], -64, -64, 0, 128, 64, 128);
    models[1].surfaceCount = 1, models[1].startSurfIndex = 2;
    SetBox(models[1].writable.mins, models[1].writable.maxs, 10, 10, 0, 20, 20, 30);
    w.modelCount = 2;
    w.models = models;

    w.lightmapCount = 2;
    w.lightmaps = lightmaps;
    w.skyImage = &image;
    w.skySamplerState = 0x13;
    w.outdoorImage = &image;
    // Each element gets its own value, so a swapped row and column would show: [2][1] holds 4.5
    // and [1][2] holds 3.
    for (int i = 0; i < 16; ++i)
        w.outdoorLookupMatrix[i / 4][i % 4] = (float)i * 0.5f;
    skyStartSurfs[0] = 3;
    w.skySurfCount = 1;
    w.skyStartSurfs = skyStartSurfs;

    SunLightParseParams& sp = w.sunParse;
    strcpy(sp.name, "yard sun");
    sp.ambientScale = 0.25f;
    sp.ambientColor[0] = 0.5f;
    sp.diffuseFraction = 0.4f;
    sp.sunLight = 1.5f;
    sp.sunColor[1] = 0.75f;
    sp.diffuseColor[2] = 0.125f;
    sp.diffuseColorHasBeenSet = true;
    sp.angles[0] = 45, sp.angles[1] = 90;
    sp.treeScatterIntensity = 0.3f;
    sp.treeScatterAmount = 0.6f;
    sunLight.type = 1;
    sunLight.cullDist = -7;
    sunLight.color[0] = 1;
    sunLight.dir[2] = 1;
    sunLight.radius = 3;
    sunLight.exponent = 2;
    sunLight.spotShadowIndex = 9;
    sunLight.def = &lightDef;
    w.sunLight = &sunLight;
    w.sunColorFromBsp[1] = 0.5f;
    w.sunPrimaryLightIndex = 1;
    w.primaryLightCount = 2;
    w.skyBoxModel = "skybox_yard";
    w.checksum = 0xC0FFEE11;
    w.vertexStream2DataSize = 4096;
    w.sun.hasValidData = true;
    w.sun.spriteMaterial = &material;
    w.sun.flareMaterial = &material;
    w.sun.spriteSize = 32;
    w.sun.flareFadeInTime = 100;
    w.sun.glareFadeOutTime = 250;
    w.sun.sunFxPosition[2] = 1;

    GfxSimpleWaterData& water = w.simpleWaterData;
    water.minx = -1, water.miny = -2, water.maxx = 3, water.maxy = 4;
    water.seaLevel = 2;
    water.minAlpha = 0.2f, water.maxAlpha = 0.9f;
    water.minAlphaDepth = 1, water.maxAlphaDepth = 16;
    water.animFadeBegin = 500, water.animFadeEnd = 800;
    water.cullDist = 2000;
    water.minColor[0] = 0.1f, water.maxColor[2] = 0.8f;
    water.depthAmpReduceSlope = 0.5f, water.depthAmpReduceIntercept = 0.25f;
    water.waterMaterial = &material;
    SetBox(waterCells[0].mins, waterCells[0].maxs, 0, -64, 0, 64, 64, 2);
    // Heights fall by 1 per vertex, so each differs from the next. The first is -0.0f, which
    // equals 0 in a comparison but not byte for byte.
    for (int i = 0; i < SIMPLE_WATER_GRID_VERTS; ++i)
        waterCells[0].underSurfaceHeight[i] = -(float)i;
    water.numCells = 1;
    water.cells = waterCells;
    waveGens[0] = {{1, 2, 0}, 0.5f, 32, 0.25f};
    waveGens[1] = {{-3, 4, 0}, 0.75f, 48, 0.125f};
    water.numWaveGens = 2;
    water.waveGens = waveGens;

    gridLights[0] = {{0, 0, 100, 1}, {1, 1, 1}, 0};
    gridLights[1] = {{0, 0.6f, 0.8f, 0}, {0.5f, 0.5f, 0.25f}, 0};
    gridIndices[0] = {1, 0.5f};
    gridIndices[1] = {0, 0.25f};
    for (int c = 0; c < CELLS; ++c)
    {
        gridRows[c] = {c * 64.0f - 64, (unsigned int)c, 1};
        // The first index and the count stay within the two gridIndices: points 0 and 2 start at 0
        // and take two, point 1 starts at 1 and takes one.
        gridPoints[c] = {(uint16_t)(c % 2), (uint8_t)(c == 1 ? 1 : 2 - c % 2), 0};
        SetBox(gridCells[c].mins, gridCells[c].maxs, c * 64.0f - 64, -64, 0, c * 64.0f, 64, 128);
        gridCells[c].rowDelta = gridCells[c].columnDelta = 32;
        gridCells[c].minRowCoord = -64;
        gridCells[c].firstRow = (uint16_t)c;
        gridCells[c].numRows = 1;
    }
    gridAmbients[0].packed = 0x11223344;
    gridPointHeights[0] = -5, gridPointHeights[1] = 12;
    // Each count stands before its array, in the order of the members.
    grid = {2,          gridLights, 2,         gridIndices, CELLS,        gridRows, CELLS,
            gridPoints, CELLS,      gridCells, 1,           gridAmbients, 2,        gridPointHeights};
    w.lightGrid2d = &grid;

    lodChains[0] = {{8, 16, 0}, 900, 0, 2};
    // Each level gives a distance, a first entry in lodSurfaces and a count: the first takes
    // entries 0 and 1, the second entry 2, which uses up all three.
    lodInfos[0] = {300, 0, 2};
    lodInfos[1] = {600, 2, 1};
    lodSurfaces[0] = 0, lodSurfaces[1] = 1, lodSurfaces[2] = 3;
    w.worldLodChainCount = 1;
    w.worldLodChains = lodChains;
    w.worldLodInfoCount = 2;
    w.worldLodInfos = lodInfos;
    w.worldLodSurfaceCount = 3;
    w.worldLodSurfaces = lodSurfaces;

    // A node gives its first item and item count, then its first child and child count. The root
    // holds no items and has node 1 as its child, which holds the one group.
    geomTrees[0] = {0, 0, 1, 1, {-64, -64, 0}, {128, 64, 128}};
    geomTrees[1] = {0, 1, 0, 0, {-64, -64, 0}, {128, 64, 128}};
    geomGroupIndices[0] = 0;
    geomGroupSurfs[0] = 1, geomGroupSurfs[1] = 2;
    geomGroups[0] = {{10, 20, 30}, 700, 0, 1, geomGroupSurfs, "world_test_g0", 8192, 2};
    for (int i = 0; i < 3; ++i)
        geomVolumes[0].matrix[i][i] = 1.0f / 64;
    geomVolumes[0].translate[0] = 0.5f;
    w.geomStreamInfo = {2, geomTrees, 1, geomGroupIndices, 1, geomGroups, 1, geomVolumes, 65536};
    xmodelSmodels[0] = 1, xmodelSmodels[1] = 0;
    xmodelTrees[0] = {0, 2, 0, 0, {-64, -64, 0}, {128, 64, 128}};
    w.xmodelStreamInfo = {1, xmodelTrees, 2, xmodelSmodels, 32768};
    texTrees[0] = {0, 0, 1, 2, {-64, -64, 0}, {128, 64, 128}};
    // The two leaves share out the references: this one takes entries 0 and 1, the next one entry
    // 2.
    texTrees[1] = {0, 2, 0, 0, {-64, -64, 0}, {0, 64, 128}};
    texTrees[2] = {2, 1, 0, 0, {0, -64, 0}, {128, 64, 128}};
    texLeafRefs[0] = 0, texLeafRefs[1] = ~1, texLeafRefs[2] = 3;
    w.streamInfo = {3, texTrees, 3, texLeafRefs, -1, 5};

    GfxWorldDpvsDynamic& dyn = w.dpvsDyn;
    // The word counts have to cover the entity counts at 32 bits a word: 40 models need two words,
    // 3 brushes one.
    dyn.dynEntClientWordCount[0] = 2, dyn.dynEntClientWordCount[1] = 1;
    dyn.dynEntClientCount[0] = 40, dyn.dynEntClientCount[1] = 3;
    // This has to come last, since it sizes the arrays from the counts set above.
    SizeRuntimeArrays();
}

// Gives the world zeroed arrays sized from its present counts. It has to run again after a count
// changes; assign may move a vector's storage, so each pointer is taken anew right after it.
void TestGfxWorld::SizeRuntimeArrays()
{
    GfxWorld& w = world;
    const size_t cellCount = (size_t)w.dpvsPlanes.cellCount;
    sceneEntCellBits.assign(cellCount * 512, 0);
    w.dpvsPlanes.sceneEntCellBits = sceneEntCellBits.data();
    // One bit for each pair of cells, with each row rounded up to whole 32-bit words: 3 cells need
    // 3 words, 33 cells need 66.
    cellCasterBits.assign(cellCount * ((cellCount + 31) >> 5), 0);
    w.cellCasterBits = cellCasterBits.data();
    sceneDynModel.assign(w.dpvsDyn.dynEntClientCount[0], GfxSceneDynModel{});
    w.sceneDynModel = sceneDynModel.data();
    sceneDynBrush.assign(w.dpvsDyn.dynEntClientCount[1], GfxSceneDynBrush{});
    w.sceneDynBrush = sceneDynBrush.data();
    GfxWorldDpvsStatic& d = w.dpvs;
    for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
    {
        smodelVisData[v].assign(d.smodelVisDataCount, 0);
        d.smodelVisData[v] = smodelVisData[v].data();
        surfaceVisData[v].assign(d.surfaceCount, 0);
        d.surfaceVisData[v] = surfaceVisData[v].data();
    }
    // The division rounds up to blocks of 128 models before the multiplication, with eight entries
    // a block: 128 models need 8 entries, 129 need 16.
    lodData.assign((d.smodelCount + 127) / 128 * 8, 0);
    d.lodData = lodData.data();
    surfaceMaterials.assign(d.surfaceCount, 0);
    d.surfaceMaterials = surfaceMaterials.data();
    surfaceCastsSunShadow.assign((d.surfaceCount + 31) / 32, 0);
    d.surfaceCastsSunShadow = surfaceCastsSunShadow.data();
    dlightSurfaceEffects.assign(d.dlightSurfaceEffectCount, 0);
    d.dlightSurfaceEffects = dlightSurfaceEffects.data();
    dlightSModelEffects.assign(d.dlightSModelEffectCount, 0);
    d.dlightSModelEffects = dlightSModelEffects.data();
    shadowedSurfBits.assign(d.shadowedSurfByteCount, 0);
    d.shadowedSurfBits = shadowedSurfBits.data();
    GfxWorldDpvsDynamic& dyn = w.dpvsDyn;
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
    {
        dynEntCellBits[t].assign(cellCount * dyn.dynEntClientWordCount[t], 0);
        dyn.dynEntCellBits[t] = dynEntCellBits[t].data();
        for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
        {
            // The size follows the words and not the entities: 40 models in two words get 64
            // entries, so every bit of a word has one.
            dynEntVisData[t][v].assign(dyn.dynEntClientWordCount[t] * 32u, 0);
            dyn.dynEntVisData[t][v] = dynEntVisData[t][v].data();
        }
    }
    waterVisData.assign((size_t)w.simpleWaterData.numCells, 0);
    w.simpleWaterData.cellVisData = waterVisData.data();
}

std::vector<uint8_t> TestGfxWorld::Content()
{
    FFZone zone;
    // The image comes before the material and light definition, and the world last, so each asset
    // follows those it points to. The zone holds pointers, so the content is that of the world at
    // the time of the call.
    zone.assets = {{ASSET_TYPE_IMAGE, {.image = &image}},
                   {ASSET_TYPE_MATERIAL, {.material = &material}},
                   {ASSET_TYPE_LIGHT_DEF, {.lightDef = &lightDef}},
                   {ASSET_TYPE_GFXWORLD, {.gfxWorld = &world}}};
    // This needs a name although nothing reads it: a temporary would be destroyed at the end of
    // this line, while stored lives until the zone has been written.
    DBGfxWorldStoredForm stored(&world);
    return FF_WriteInflated(zone);
}
