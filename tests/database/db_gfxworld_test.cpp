// The render world: a writer-made world loads back field by field (portals pointing into the world's
// cells, box-tree children as indices, the runtime arrays zero-filled in their sizes), and every world
// the renderer would read outside is refused as a corrupt zone.
#include "support/fastfile_support.h"
#include "support/test_gfxworld.h"

#include "database/database.h"
#include "database/db_fields.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Fixture for the render world tests. A test builds a TestGfxWorld, changes it if it wants to, and
// passes it to Load. What comes back lives in the database, apart from the fixture, so the fixture
// can serve afterwards as the expected value.
class GfxWorldLoadTest : public DatabaseTest
{
  protected:
    // Writes the fixture as zone content, wraps that into a fast file, loads it as the zone
    // "world" and looks the result up by the fixture's own world name. Changes to the fixture must
    // be made before this call, since f.Content() reads it here.
    GfxWorld* Load(TestGfxWorld& f)
    {
        FF_LoadZoneBytes(FF_WrapFile(f.Content()), "world");
        return DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, f.world.name, false, 0).gfxWorld;
    }
};

// Tells whether count elements of T are present and hold nothing but zero bytes. The count is in
// elements, not bytes: 3 elements of a 4-byte type compare 12 bytes.
template <class T> bool AllZero(const T* data, size_t count)
{
    // A null array fails whatever the count, so a runtime array that was never given storage
    // cannot pass as a zero-filled one.
    if (!data)
        return false;
    // Comparing against a zeroed buffer of the same size looks at the raw bytes, so T needs no
    // comparison operator, and a value such as -0.0f, whose sign bit is set, does not count as
    // zero.
    std::vector<uint8_t> zero(sizeof(T) * count, 0);
    return std::memcmp(data, zero.data(), zero.size()) == 0;
}

// Byte-equal runs, either of them null when empty.
bool SameBytes(const void* a, const void* b, size_t size)
{
    // A size of 0 passes before the pointers are looked at, so memcmp is never handed a null. With
    // a size above 0, a null on either side is a mismatch.
    return !size || (a && b && std::memcmp(a, b, size) == 0);
}

template <class T> bool Same(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Records without pointers compare byte for byte with the fixture's.
template <class T> void ExpectSameArray(const T* loaded, const T* built, size_t count, const char* what)
{
    // ASSERT_NE leaves only this helper, not the test that called it: the test records the failure
    // and goes on with its next line. The helper has to return void for the macro to compile.
    ASSERT_NE(loaded, nullptr) << what;
    // Elements are compared one at a time rather than as one block so that a failure names the
    // array and the index. The caller vouches for count: both arrays must hold that many elements.
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(Same(loaded[i], built[i])) << what << " " << i;
}

// Pins the size of each listed record as it lies in the file. The numbers are written out rather
// than taken from sizeof, because the stored layout is fixed by the format while the structs in
// memory follow the platform's pointer size.
TEST_F(GfxWorldLoadTest, TheStoredRecordsHaveTheirTableSizes)
{
    DB_InitStoredTypes();
    // Pairs a stored type with its size in bytes. To cover another record, add a row; the loop
    // below picks it up without further changes.
    const struct
    {
        const DBStoredType* type;
        uint32_t size;
    } sizes[] = {
        {&db_type_GfxWorld, 988},
        {&db_type_GfxWorldDpvsPlanes, 16},
        {&db_type_GfxWorldDpvsStatic, 140},
        {&db_type_GfxWorldDpvsDynamic, 48},
        {&db_type_GfxCell, 48},
        {&db_type_GfxPortal, 68},
        {&db_type_GfxAabbTree, 48},
        {&db_type_GfxCullGroup, 32},
        {&db_type_GfxSurface, 96},
        {&db_type_GfxStaticModelDrawInst, 64},
        {&db_type_GfxStaticModelInst, 28},
        {&db_type_GfxBrushModel, 56},
        {&db_type_GfxLight, 64},
        {&db_type_sunflare, 96},
        {&db_type_GfxLightGrid2d, 56},
        {&db_type_GfxLightGrid2dLight, 32},
        {&db_type_GfxLightGrid2dIndex, 8},
        {&db_type_GfxLightGrid2dRow, 12},
        {&db_type_GfxLightGrid2dPoint, 4},
        {&db_type_GfxLightGrid2dCell, 40},
        {&db_type_GfxStreamingAabbTree, 32},
        {&db_type_GfxWorldStreamInfo, 20},
        {&db_type_GfxWorldGeomStreamVolume, 48},
        {&db_type_GfxWorldGeomStreamGroup, 36},
        {&db_type_GfxWorldGeomStreamInfo, 36},
        {&db_type_GfxWorldXModelStreamInfo, 20},
        {&db_type_GfxSimpleWaterCell, 700},
        {&db_type_GfxSimpleWaterWaveGen, 24},
        {&db_type_GfxSimpleWaterData, 104},
        {&db_type_GfxWorldLodChain, 24},
        {&db_type_GfxWorldLodInfo, 12},
        {&db_type_GfxCachedLightEffect, 4},
        {&db_type_GfxCachedLightSetting, 8},
        {&db_type_GfxSceneDynModel, 6},
        {&db_type_GfxSceneDynBrush, 4},
        {&db_type_SunLightParseParams, 136},
    };
    // EXPECT rather than ASSERT, so one run reports every size that is off, each under its type's
    // name.
    for (const auto& s : sizes)
        EXPECT_EQ(s.type->storedSize, s.size) << s.type->name;
    EXPECT_EQ(DB_GetAssetStoredType(ASSET_TYPE_GFXWORLD), &db_type_GfxWorld);
}

// Loads the unspoiled fixture and compares the result with it part by part. Plain records are
// compared as bytes. Records with pointers are taken field by field, and their pointers are
// checked against the loaded arrays or the database's assets instead of the fixture's addresses.
TEST_F(GfxWorldLoadTest, AWriterMadeWorldLoadsBackFieldByField)
{
    TestGfxWorld f;
    GfxWorld* w = Load(f);
    ASSERT_NE(w, nullptr);
    // b is the expected side throughout and w the loaded one. b refers to the fixture itself, not
    // to a copy, so anything the write left changed in it would show up in the comparisons below.
    const GfxWorld& b = f.world;
    // The writer's stored form was undone after the write.
    EXPECT_EQ(b.cells[0].portals[0].cell, &b.cells[1]);
    // A child index counts from the start of the cell's own tree, so 1 means the root's first
    // child is the node right after it.
    EXPECT_EQ(b.cells[0].aabbTree[0].childIndex, 1);

    EXPECT_STREQ(w->name, b.name);
    EXPECT_EQ(w->planeCount, 2);
    // The counts are asserted before the arrays they size are compared. If a loaded count were
    // larger than the fixture's, going on would read past the end of the fixture's array.
    ASSERT_EQ(w->nodeCount, b.nodeCount);
    // The cell tree is a stream of 16-bit words, hence 2 bytes for each of the nodeCount entries.
    EXPECT_EQ(std::memcmp(w->dpvsPlanes.nodes, b.dpvsPlanes.nodes, 2u * b.nodeCount), 0);
    ExpectSameArray(w->dpvsPlanes.planes, b.dpvsPlanes.planes, 2, "plane");
    ASSERT_EQ(w->dpvsPlanes.cellCount, TestGfxWorld::CELLS);
    // Each cell has a row of 512 elements here, so the fixture's three cells give 3 * 512 = 1536
    // elements to be zero.
    EXPECT_TRUE(AllZero(w->dpvsPlanes.sceneEntCellBits, TestGfxWorld::CELLS * 512u));

    // Cells, their portals (pointing at the loaded cells, heads clear) and their trees.
    for (int c = 0; c < TestGfxWorld::CELLS; ++c)
    {
        SCOPED_TRACE(c);
        const GfxCell& lc = w->cells[c];
        const GfxCell& bc = b.cells[c];
        EXPECT_EQ(std::memcmp(lc.mins, bc.mins, sizeof(lc.mins)), 0);
        EXPECT_EQ(std::memcmp(lc.maxs, bc.maxs, sizeof(lc.maxs)), 0);
        // The loops below run to the loaded count but also index the fixture's arrays, so the two
        // counts have to be equal before the loop starts.
        ASSERT_EQ(lc.portalCount, bc.portalCount);
        for (int p = 0; p < lc.portalCount; ++p)
        {
            const GfxPortal& lp = lc.portals[p];
            const GfxPortal& bp = bc.portals[p];
            // The fixture's portal points into the fixture's cells, so its pointer is turned into
            // an index and applied to the loaded cells. Portal 0 of cell 0 points at b.cells[1]:
            // the difference is 1 and the loaded portal must point at w->cells[1].
            EXPECT_EQ(lp.cell, &w->cells[bp.cell - b.cells]);
            EXPECT_FALSE(lp.writable.isQueued);
            EXPECT_FALSE(lp.writable.isAncestor);
            EXPECT_EQ(lp.writable.recursionDepth, 0);
            EXPECT_EQ(lp.writable.hullPointCount, 0);
            EXPECT_EQ(lp.writable.hullPoints, nullptr);
            EXPECT_EQ(lp.writable.queuedParent, nullptr);
            EXPECT_TRUE(Same(lp.plane, bp.plane));
            ASSERT_EQ(lp.vertexCount, bp.vertexCount);
            // A vertex is three 4-byte floats, so 12 bytes for each vertex of the portal.
            EXPECT_EQ(std::memcmp(lp.vertices, bp.vertices, 12u * bp.vertexCount), 0);
            EXPECT_EQ(std::memcmp(lp.hullAxis, bp.hullAxis, sizeof(lp.hullAxis)), 0);
        }
        ASSERT_EQ(lc.aabbTreeCount, bc.aabbTreeCount);
        for (int n = 0; n < lc.aabbTreeCount; ++n)
        {
            const GfxAabbTree& ln = lc.aabbTree[n];
            const GfxAabbTree& bn = bc.aabbTree[n];
            EXPECT_EQ(std::memcmp(ln.mins, bn.mins, 24), 0);
            EXPECT_EQ(ln.childCount, bn.childCount);
            // The child index means something only on a node that has children, so it is left
            // uncompared on a leaf.
            if (bn.childCount)
            {
                EXPECT_EQ(ln.childIndex, bn.childIndex);
            }
            EXPECT_EQ(ln.surfaceCount, bn.surfaceCount);
            EXPECT_EQ(ln.startSurfIndex, bn.startSurfIndex);
            ASSERT_EQ(ln.smodelIndexCount, bn.smodelIndexCount);
            // A node may have no static models and then no array either, which is why this goes
            // through SameBytes and not a bare memcmp. The indices are 16 bits wide, hence the
            // factor 2.
            EXPECT_TRUE(SameBytes(ln.smodelIndexes, bn.smodelIndexes, 2u * bn.smodelIndexCount));
            ASSERT_EQ(ln.simpleWaterIndexCount, bn.simpleWaterIndexCount);
            EXPECT_TRUE(
                SameBytes(ln.simpleWaterIndices, bn.simpleWaterIndices, 2u * bn.simpleWaterIndexCount));
        }
        ASSERT_EQ(lc.cullGroupCount, bc.cullGroupCount);
        // Cull group indices are 4 bytes each, unlike the 2-byte static model and water indices of
        // the tree nodes.
        EXPECT_EQ(std::memcmp(lc.cullGroups, bc.cullGroups, 4u * bc.cullGroupCount), 0);
    }

    // The static data.
    const GfxWorldDpvsStatic& ld = w->dpvs;
    const GfxWorldDpvsStatic& bd = b.dpvs;
    EXPECT_EQ(ld.smodelCount, bd.smodelCount);
    EXPECT_EQ(ld.litSurfsEnd, bd.litSurfsEnd);
    EXPECT_EQ(ld.decalSurfsBegin, bd.decalSurfsBegin);
    EXPECT_EQ(ld.decalSurfsEnd, bd.decalSurfsEnd);
    EXPECT_EQ(ld.emissiveSurfsBegin, bd.emissiveSurfsBegin);
    EXPECT_EQ(ld.emissiveSurfsEnd, bd.emissiveSurfsEnd);
    EXPECT_EQ(ld.surfaceCount, bd.surfaceCount);
    EXPECT_EQ(ld.sortedSurfIndexCount, bd.sortedSurfIndexCount);
    EXPECT_EQ(ld.cullGroupCount, bd.cullGroupCount);
    EXPECT_EQ(ld.cachedLightSettingCount, bd.cachedLightSettingCount);
    EXPECT_EQ(ld.cachedLightEffectCount, bd.cachedLightEffectCount);
    EXPECT_EQ(std::memcmp(ld.sortedSurfIndex, bd.sortedSurfIndex, 2u * bd.sortedSurfIndexCount), 0);
    // These four arrays hold records without pointers and can be compared whole. The surfaces and
    // the static model draw instances carry pointers and are compared field by field further down.
    ExpectSameArray(ld.smodelInsts, bd.smodelInsts, bd.smodelCount, "static model box");
    ExpectSameArray(ld.cullGroups, bd.cullGroups, bd.cullGroupCount, "cull group");
    ExpectSameArray(ld.cachedLightSettings, bd.cachedLightSettings, bd.cachedLightSettingCount, "setting");
    ExpectSameArray(ld.cachedLightEffects, bd.cachedLightEffects, bd.cachedLightEffectCount, "effect");
    // Surfaces refer to their material as an asset, so the loaded pointer must equal what the
    // database holds under that name and not the fixture's own Material. The same pointer is used
    // again below for the sun and the water.
    const Material* material = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "world_material", false, 0).material;
    ASSERT_NE(material, nullptr);
    for (unsigned int s = 0; s < bd.surfaceCount; ++s)
    {
        SCOPED_TRACE(s);
        const GfxSurface& ls = ld.surfaces[s];
        const GfxSurface& bs = bd.surfaces[s];
        EXPECT_EQ(ls.material, material);
        EXPECT_EQ(std::memcmp(ls.bounds, bs.bounds, sizeof(ls.bounds)), 0);
        EXPECT_EQ(std::memcmp(ls.topMipMins, bs.topMipMins, 12), 0);
        EXPECT_EQ(std::memcmp(ls.topMipMaxs, bs.topMipMaxs, 12), 0);
        EXPECT_EQ(ls.flags, bs.flags);
        EXPECT_EQ(ls.lightmapIndex, bs.lightmapIndex);
        EXPECT_EQ(ls.wiiSurf.numPools, bs.wiiSurf.numPools);
    }
    // Surface 0 is the one whose geometry is followed through its pointers: pool, vertex data,
    // vertex descriptor and display list.
    const GfxWiiSurface& geometry = ld.surfaces[0].wiiSurf;
    ASSERT_NE(geometry.pools, nullptr);
    EXPECT_EQ(geometry.pools[0].vertex.NVerts, 3);
    EXPECT_EQ(std::memcmp(geometry.pools[0].vertex.Base, f.poolVerts, sizeof(f.poolVerts)), 0);
    ASSERT_NE(geometry.vtxDef, nullptr);
    // The descriptor's first component must share the pool's vertex memory. A loader that gave the
    // two separate copies would pass the byte comparisons but fail this one.
    EXPECT_EQ(geometry.vtxDef->Components[0].Base, geometry.pools[0].vertex.Base);
    EXPECT_EQ(std::memcmp(geometry.vtxDef->DisplayList, f.displayList, sizeof(f.displayList)), 0);
    // Surface 1 belongs to the geometry stream group checked further down (its surfaces are 1 and
    // 2), and such a surface may be stored without its pools and descriptor.
    EXPECT_EQ(ld.surfaces[1].wiiSurf.pools, nullptr);
    EXPECT_EQ(ld.surfaces[1].wiiSurf.vtxDef, nullptr);
    for (unsigned int m = 0; m < bd.smodelCount; ++m)
    {
        const GfxStaticModelDrawInst& lm = ld.smodelDrawInsts[m];
        const GfxStaticModelDrawInst& bm = bd.smodelDrawInsts[m];
        EXPECT_EQ(std::memcmp(lm.scaledAxes, bm.scaledAxes, 48), 0) << m;
        EXPECT_EQ(lm.scale, bm.scale);
        EXPECT_EQ(lm.cullDist, bm.cullDist);
        EXPECT_EQ(lm.model, nullptr);
        EXPECT_EQ(lm.lodFade, bm.lodFade);
        EXPECT_EQ(lm.cachedLightSettingIndex, bm.cachedLightSettingIndex);
    }

    // The runtime arrays: zero, in the sizes their counts give.
    for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
    {
        EXPECT_TRUE(AllZero(ld.smodelVisData[v], bd.smodelVisDataCount)) << v;
        EXPECT_TRUE(AllZero(ld.surfaceVisData[v], bd.surfaceCount)) << v;
    }
    EXPECT_TRUE(AllZero(ld.lodData, 8));
    EXPECT_TRUE(AllZero(ld.surfaceMaterials, bd.surfaceCount));
    EXPECT_TRUE(AllZero(ld.surfaceCastsSunShadow, 1));
    EXPECT_TRUE(AllZero(ld.dlightSurfaceEffects, bd.dlightSurfaceEffectCount));
    EXPECT_TRUE(AllZero(ld.dlightSModelEffects, bd.dlightSModelEffectCount));
    EXPECT_TRUE(AllZero(ld.shadowedSurfBits, bd.shadowedSurfByteCount));
    EXPECT_TRUE(AllZero(w->cellCasterBits, TestGfxWorld::CELLS));
    EXPECT_TRUE(AllZero(w->sceneDynModel, 40));
    EXPECT_TRUE(AllZero(w->sceneDynBrush, 3));
    EXPECT_TRUE(AllZero(w->simpleWaterData.cellVisData, 1));
    const GfxWorldDpvsDynamic& dyn = w->dpvsDyn;
    // A word has a bit for each of 32 entities. The 40 entities of type 0 need 2 words (32 + 8)
    // and the 3 of type 1 need 1.
    EXPECT_EQ(dyn.dynEntClientWordCount[0], 2u);
    EXPECT_EQ(dyn.dynEntClientWordCount[1], 1u);
    EXPECT_EQ(dyn.dynEntClientCount[0], 40u);
    EXPECT_EQ(dyn.dynEntClientCount[1], 3u);
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
    {
        // The cell bits are one row of words per cell: 3 cells * 2 words = 6 elements for type 0
        // and 3 * 1 = 3 for type 1.
        EXPECT_TRUE(AllZero(dyn.dynEntCellBits[t], TestGfxWorld::CELLS * dyn.dynEntClientWordCount[t])) << t;
        // The visibility data has one element per entity but is rounded up to whole words, so type
        // 0 has 32 * 2 = 64 elements for its 40 entities and type 1 has 32 for its 3.
        for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
            EXPECT_TRUE(AllZero(dyn.dynEntVisData[t][v], 32u * dyn.dynEntClientWordCount[t])) << t << v;
    }

    // The images, the sky and the sun.
    const GfxImage* image = DB_FindXAssetHeader(ASSET_TYPE_IMAGE, "~world_image", false, 0).image;
    // The lightmaps, the sky and the outdoor image all name this one asset. Asserting that it is
    // not null keeps the equalities below from passing with null on both sides.
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(w->lightmapCount, 2);
    EXPECT_EQ(w->lightmaps[0], image);
    EXPECT_EQ(w->lightmaps[1], image);
    EXPECT_EQ(w->skyImage, image);
    EXPECT_EQ(w->skySamplerState, 0x13);
    EXPECT_EQ(w->outdoorImage, image);
    EXPECT_EQ(std::memcmp(w->outdoorLookupMatrix, b.outdoorLookupMatrix, 64), 0);
    ASSERT_EQ(w->skySurfCount, 1);
    EXPECT_EQ(w->skyStartSurfs[0], 3);
    EXPECT_TRUE(Same(w->sunParse, b.sunParse));
    ASSERT_NE(w->sunLight, nullptr);
    const GfxLight& light = *w->sunLight;
    EXPECT_EQ(light.def, DB_FindXAssetHeader(ASSET_TYPE_LIGHT_DEF, "light_sun", false, 0).lightDef);
    // The line above would also hold if the lookup and the loaded pointer were both null; this one
    // rules that out.
    EXPECT_NE(light.def, nullptr);
    EXPECT_EQ(light.type, 1);
    EXPECT_EQ(light.canUseShadowMap, 0);
    EXPECT_EQ(light.cullDist, -7);
    // Compares everything from color up to, but not including, def in one run. def is a pointer to
    // an asset and was checked by address. The run follows the declaration order, so a pointer
    // added between the two fields would break it.
    EXPECT_EQ(
        std::memcmp(light.color, b.sunLight->color, offsetof(GfxLight, def) - offsetof(GfxLight, color)), 0);
    EXPECT_EQ(std::memcmp(w->sunColorFromBsp, b.sunColorFromBsp, 12), 0);
    EXPECT_EQ(w->sunPrimaryLightIndex, 1u);
    EXPECT_EQ(w->primaryLightCount, 2u);
    EXPECT_STREQ(w->skyBoxModel, "skybox_yard");
    EXPECT_EQ(w->checksum, 0xC0FFEE11u);
    EXPECT_EQ(w->vertexStream2DataSize, 4096u);
    EXPECT_TRUE(w->sun.hasValidData);
    EXPECT_EQ(w->sun.spriteMaterial, material);
    EXPECT_EQ(w->sun.flareMaterial, material);
    // Compares from spriteSize to the end of the struct. The two material pointers were checked on
    // their own above, because their addresses differ from the fixture's. This holds as long as no
    // pointer is declared from spriteSize on.
    EXPECT_EQ(std::memcmp(&w->sun.spriteSize, &b.sun.spriteSize,
                          sizeof(sunflare_t) - offsetof(sunflare_t, spriteSize)),
              0);
    ASSERT_EQ(w->modelCount, 2u);
    ExpectSameArray(w->models, b.models, 2, "brush model");

    // Water, light grid, levels of detail, streams.
    const GfxSimpleWaterData& lw = w->simpleWaterData;
    EXPECT_EQ(lw.waterMaterial, material);
    // Compares the bytes in front of waterMaterial and stops there, since the material pointer
    // leads to the database's asset. The cells and wave generators are reached through pointers
    // and are compared as arrays below.
    EXPECT_EQ(std::memcmp(&lw, &b.simpleWaterData, offsetof(GfxSimpleWaterData, waterMaterial)), 0);
    EXPECT_EQ(lw.numCells, 1);
    EXPECT_EQ(lw.numWaveGens, 2);
    ExpectSameArray(lw.cells, b.simpleWaterData.cells, 1, "water cell");
    ExpectSameArray(lw.waveGens, b.simpleWaterData.waveGens, 2, "wave generator");
    ASSERT_NE(w->lightGrid2d, nullptr);
    const GfxLightGrid2d& lg = *w->lightGrid2d;
    const GfxLightGrid2d& bg = *b.lightGrid2d;
    // Each count is asserted before its array for the same reason as with the cells: the fixture's
    // count drives the comparison, and the loaded array must be at least that long.
    ASSERT_EQ(lg.numLights, bg.numLights);
    ExpectSameArray(lg.lights, bg.lights, bg.numLights, "grid light");
    ASSERT_EQ(lg.numIndices, bg.numIndices);
    ExpectSameArray(lg.indices, bg.indices, bg.numIndices, "grid index");
    ASSERT_EQ(lg.numRows, bg.numRows);
    ExpectSameArray(lg.rows, bg.rows, bg.numRows, "grid row");
    ASSERT_EQ(lg.numPoints, bg.numPoints);
    ExpectSameArray(lg.points, bg.points, bg.numPoints, "grid point");
    ASSERT_EQ(lg.numCells, bg.numCells);
    ExpectSameArray(lg.cells, bg.cells, bg.numCells, "grid cell");
    ASSERT_EQ(lg.numAmbients, bg.numAmbients);
    EXPECT_EQ(lg.ambients[0].packed, bg.ambients[0].packed);
    ASSERT_EQ(lg.numPointHeights, bg.numPointHeights);
    EXPECT_EQ(std::memcmp(lg.pointHeights, bg.pointHeights, 4), 0);
    ASSERT_EQ(w->worldLodChainCount, 1);
    const GfxWorldLodChain& chain = w->worldLodChains[0];
    EXPECT_EQ(std::memcmp(chain.origin, b.worldLodChains[0].origin, 12), 0);
    EXPECT_EQ(chain.lastDist, 900);
    // The chain covers levels 0 and 1, which are exactly the two in worldLodInfos. A count of 3
    // would run past them, which is one of the refused cases below.
    EXPECT_EQ(chain.firstLodInfo, 0u);
    EXPECT_EQ(chain.lodInfoCount, 2);
    ASSERT_EQ(w->worldLodInfoCount, 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(w->worldLodInfos[i].dist, b.worldLodInfos[i].dist) << i;
        EXPECT_EQ(w->worldLodInfos[i].firstSurf, b.worldLodInfos[i].firstSurf) << i;
        EXPECT_EQ(w->worldLodInfos[i].surfCount, b.worldLodInfos[i].surfCount) << i;
    }
    ASSERT_EQ(w->worldLodSurfaceCount, 3u);
    // Three surface indices of 4 bytes each.
    EXPECT_EQ(std::memcmp(w->worldLodSurfaces, b.worldLodSurfaces, 12), 0);
    const GfxWorldGeomStreamInfo& lgs = w->geomStreamInfo;
    const GfxWorldGeomStreamInfo& bgs = b.geomStreamInfo;
    ASSERT_EQ(lgs.aabbTreeCount, bgs.aabbTreeCount);
    ExpectSameArray(lgs.aabbTrees, bgs.aabbTrees, bgs.aabbTreeCount, "geometry tree");
    ASSERT_EQ(lgs.groupIndexCount, 1);
    EXPECT_EQ(lgs.groupIndices[0], 0);
    ASSERT_EQ(lgs.groupCount, 1);
    // A group holds pointers to its surface list and its name, so it is compared field by field,
    // while the volumes below go through ExpectSameArray.
    const GfxWorldGeomStreamGroup& group = lgs.groups[0];
    EXPECT_EQ(std::memcmp(group.roughCenter, bgs.groups[0].roughCenter, 12), 0);
    EXPECT_EQ(group.streamDist, 700);
    EXPECT_EQ(group.firstVolume, 0);
    EXPECT_EQ(group.numVolumes, 1);
    ASSERT_EQ(group.surfCount, 2);
    EXPECT_EQ(group.surfs[0], 1);
    EXPECT_EQ(group.surfs[1], 2);
    EXPECT_STREQ(group.name, "world_test_g0");
    EXPECT_EQ(group.fileSize, 8192u);
    ASSERT_EQ(lgs.volumeCount, 1);
    ExpectSameArray(lgs.volumes, bgs.volumes, 1, "volume");
    EXPECT_EQ(lgs.streamBufSize, 65536);
    const GfxWorldXModelStreamInfo& lxs = w->xmodelStreamInfo;
    ASSERT_EQ(lxs.aabbTreeCount, 1);
    ExpectSameArray(lxs.aabbTrees, b.xmodelStreamInfo.aabbTrees, 1, "model tree");
    ASSERT_EQ(lxs.smodelIndexCount, 2);
    EXPECT_EQ(lxs.smodelIndices[0], 1);
    EXPECT_EQ(lxs.smodelIndices[1], 0);
    EXPECT_EQ(lxs.streamBufSize, 32768);
    const GfxWorldStreamInfo& lts = w->streamInfo;
    ASSERT_EQ(lts.aabbTreeCount, 3);
    ExpectSameArray(lts.aabbTrees, b.streamInfo.aabbTrees, 3, "texture tree");
    ASSERT_EQ(lts.leafRefCount, 3);
    // A leaf reference is a signed 4-byte number, a surface index or the bitwise complement of a
    // static model index. So 4 means surface 4 and ~2, which is -3, means static model 2; both are
    // past the fixture's arrays and are refused in the last test.
    EXPECT_EQ(std::memcmp(lts.leafRefs, b.streamInfo.leafRefs, 12), 0);
    EXPECT_EQ(lts.slotCount1, -1);
    EXPECT_EQ(lts.slotCount2, 5);
}
} // namespace

// Marks only the world and checks that the mark travels to the material, the image and the light
// definition its records refer to. If one of them stayed unmarked, it would count as unused while
// the world still points at it.
TEST_F(GfxWorldLoadTest, MarkingTheWorldMarksTheAssetsItsRecordsName)
{
    TestGfxWorld f;
    ASSERT_NE(Load(f), nullptr);
    DB_ReleaseXAssets();
    XAssetEntry* world = DB_FindXAssetEntry(ASSET_TYPE_GFXWORLD, f.world.name);
    XAssetEntry* material = DB_FindXAssetEntry(ASSET_TYPE_MATERIAL, "world_material");
    XAssetEntry* image = DB_FindXAssetEntry(ASSET_TYPE_IMAGE, "~world_image");
    XAssetEntry* lightDef = DB_FindXAssetEntry(ASSET_TYPE_LIGHT_DEF, "light_sun");
    // The entries are dereferenced from here on, so a missing one has to end the test instead of
    // crashing it.
    ASSERT_TRUE(world && material && image && lightDef);
    // After the release none of the three may be in use. Without this check the marks found at the
    // end could be left over from the load and would prove nothing about Mark_XAsset.
    EXPECT_FALSE(material->inuse || image->inuse || lightDef->inuse);
    Mark_XAsset(ASSET_TYPE_GFXWORLD, world->asset.header);
    EXPECT_TRUE(world->inuse);
    EXPECT_TRUE(material->inuse);
    EXPECT_TRUE(image->inuse);
    EXPECT_TRUE(lightDef->inuse);
}

namespace
{
// The world's cells moved into a larger array (empty cells after the fixture's three), with everything
// sized by the cell count following: the grid's cells and the runtime rows.
struct GrownCells
{
    // These vectors own the storage the fixture's world is pointed at, so they must outlive the
    // write. Resizing them after GrowCells would leave the world with stale pointers.
    std::vector<GfxCell> cells;
    std::vector<GfxLightGrid2dCell> gridCells;
};

// Gives the fixture count cells while keeping the world consistent, so that the cell limit is the
// only rule a test can run into: 1024 loads and 1025 is refused. count must not be below the
// fixture's own number of cells.
void GrowCells(TestGfxWorld& f, GrownCells& grown, int count)
{
    // The added cells are value-initialized, so they have counts of 0 and null arrays. The copy
    // then puts the fixture's cells at the front, where their indices stay as they were.
    grown.cells.assign((size_t)count, GfxCell{});
    std::memcpy(grown.cells.data(), f.cells, sizeof(f.cells));
    // The portals still point into f.cells, so each pointer is turned into an index there and
    // moved to the same index in the new array. This works once per fixture: after it the pointers
    // no longer belong to f.cells.
    for (GfxPortal& portal : f.portals)
        portal.cell = &grown.cells[(size_t)(portal.cell - f.cells)];
    // The light grid must have as many cells as the world or it is refused for that instead. Each
    // new grid cell is a copy of grid cell 0, so its rows stay within the grid.
    grown.gridCells.assign((size_t)count, f.gridCells[0]);
    f.world.cells = grown.cells.data();
    f.world.dpvsPlanes.cellCount = count;
    f.grid.numCells = (unsigned int)count;
    f.grid.cells = grown.gridCells.data();
    // This comes last because it sizes the runtime arrays from the counts set above. Run earlier,
    // it would leave them at the old cell count.
    f.SizeRuntimeArrays();
}

// A spoil of the fixture before it is written; storage it needs lives in the case's holder.
struct SpoilHolder
{
    // Storage for spoils that need larger arrays than the fixture has. The test loops declare a
    // holder next to the fixture and keep it until the load is over, because the world then points
    // into these vectors.
    GrownCells grown;
    std::vector<GfxSimpleWaterWaveGen> waveGens;
    std::vector<GfxWorldGeomStreamGroup> groups;
    std::vector<GfxStreamingAabbTree> trees;
};
using Spoil = std::function<void(TestGfxWorld&, SpoilHolder&)>;

// Replaces the stream groups with count copies of group 0. The copies share its surfaces and
// volumes, which are in range, so only the number of groups can be refused: 512 loads and 513 does
// not.
void MoreStreamGroups(TestGfxWorld& f, SpoilHolder& h, int count)
{
    h.groups.assign((size_t)count, f.geomGroups[0]);
    f.world.geomStreamInfo.groups = h.groups.data();
    f.world.geomStreamInfo.groupCount = count;
}

// The texture stream tree as a chain of nodes, each the one child of the one before: the walks recurse
// once a level.
void ChainStreamTree(TestGfxWorld& f, SpoilHolder& h, int levels)
{
    // Each node starts as a copy of the first texture tree node, which gives it usable bounds; the
    // links and item runs are then overwritten.
    h.trees.assign((size_t)levels, f.texTrees[0]);
    // The commas join the four assignments into one statement, so the loop covers them all. Node i
    // gets child i + 1. The last node gets childCount 0, as i + 1 < levels is false there, so its
    // firstChild, one past the end, is not followed. With 64 levels the nodes are 0 to 63.
    for (int i = 0; i < levels; ++i)
        h.trees[(size_t)i].firstItem = 0, h.trees[(size_t)i].itemCount = 0,
                 h.trees[(size_t)i].firstChild = uint16_t(i + 1), h.trees[(size_t)i].childCount = i + 1 < levels;
    f.world.streamInfo.aabbTrees = h.trees.data();
    f.world.streamInfo.aabbTreeCount = levels;
}

// The accepting side of the checks: each case sits on a limit or uses a form that must stay
// allowed, so a check made too strict fails here. Several pair with a refusal one step further in
// the next test, such as 64 and 65 tree levels.
TEST_F(GfxWorldLoadTest, WorldsAtTheEdgeOfEachCheckLoad)
{
    // The label goes into the failure trace. A spoil that does nothing marks a case the plain
    // fixture already covers, listed so that the edge has a name of its own.
    const struct
    {
        const char* what;
        Spoil spoil;
    } cases[] = {
        {"1024 cells", [](TestGfxWorld& f, SpoilHolder& h) { GrowCells(f, h.grown, 1024); }},
        {"a back child at the stream's last word", [](TestGfxWorld&, SpoilHolder&) {}},
        {"a back child right after its node's first word",
         [](TestGfxWorld& f, SpoilHolder&) { f.nodes[4] = 1; }},
        {"a plane taken as axial by its sign bits",
         [](TestGfxWorld& f, SpoilHolder&) { f.planes[1].signbits = 8, f.planes[1].type = 2; }},
        {"a stream tree 64 levels deep", [](TestGfxWorld& f, SpoilHolder& h) { ChainStreamTree(f, h, 64); }},
        {"a box tree's children at its end",
         [](TestGfxWorld& f, SpoilHolder&) { f.trees[3].childIndex = 1; }},
        {"lightmap 1 of 2 and 31 for none", [](TestGfxWorld&, SpoilHolder&) {}},
        {"255 primary lights and the sun the last", [](TestGfxWorld& f, SpoilHolder&)
         { f.world.primaryLightCount = 255, f.world.sunPrimaryLightIndex = 254; }},
        {"no sun among the primary lights",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.sunPrimaryLightIndex = 0; }},
        {"a brush model up to the last surface",
         [](TestGfxWorld& f, SpoilHolder&) { f.models[1].surfaceCount = 2; }},
        {"32 dynamic brushes in a row of one word",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // 32 brushes fill the single word of their row exactly; the next test sets 33 and is
             // refused. The runtime arrays are sized again afterwards so that they match the new
             // count.
             f.world.dpvsDyn.dynEntClientCount[1] = 32;
             f.SizeRuntimeArrays();
         }},
        {"512 geometry stream groups", [](TestGfxWorld& f, SpoilHolder& h) { MoreStreamGroups(f, h, 512); }},
        // Its geometry streams in: the pool count is kept for the pools that come with it.
        {"a stream group's surface without its geometry",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[2].wiiSurf = {1, nullptr, nullptr}; }},
        {"no light grid and no cached lights",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // The cached lights index the grid's lights, so dropping the grid alone is refused.
             // The effects and the run of setting 0 have to go to 0 with it, or the setting would
             // name effects that are no longer there.
             f.world.lightGrid2d = nullptr;
             f.world.dpvs.cachedLightEffectCount = 0;
             f.cachedLightSettings[0].count = 0;
         }},
        {"a cell without static contents",
         [](TestGfxWorld& f, SpoilHolder&) { f.cells[2].aabbTree = nullptr; }},
        {"a grid cell without rows or spacings", [](TestGfxWorld& f, SpoilHolder&)
         { f.gridCells[2].numRows = 0, f.gridCells[2].rowDelta = f.gridCells[2].columnDelta = 0.0f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture and holder for each case, so one spoil cannot leak into the next.
        TestGfxWorld f;
        SpoilHolder h;
        c.spoil(f, h);
        EXPECT_NE(Load(f), nullptr);
        // Each case loads a world of the same name, so the database is emptied before the next one
        // looks that name up.
        DB_ResetDatabaseForTest();
    }
}

// The refusing side: each case breaks the fixture in one respect and names the reason the load
// must give. A reason may appear several times, since different spoils reach the same rule from
// different fields or from both ends of a range.
TEST_F(GfxWorldLoadTest, AWorldTheRendererWouldReadOutsideIsRefused)
{
    // The reason serves both as the text expected from the load and as the trace label, so cases
    // with the same reason also share a label.
    const struct
    {
        const char* reason;
        Spoil spoil;
    } cases[] = {
        // Cells and the cell tree.
        {"world of more than 1024 cells",
         [](TestGfxWorld& f, SpoilHolder& h) { GrowCells(f, h.grown, 1025); }},
        {"array missing for its count", [](TestGfxWorld& f, SpoilHolder&) { f.world.cells = nullptr; }},
        {"cell tree plane past the planes", [](TestGfxWorld& f, SpoilHolder&) { f.world.planeCount = 1; }},
        {"cell tree child past the tree", [](TestGfxWorld& f, SpoilHolder&) { f.nodes[4] = 4; }},
        {"cell tree child past the tree", [](TestGfxWorld& f, SpoilHolder&) { f.world.nodeCount = 6; }},
        {"cell tree child past the tree",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // A split whose front child would be the word after the stream.
             f.nodes = {TestGfxWorld::CELLS + 1, 1};
             // Assigning the words may give f.nodes new storage, so the world's pointer is taken
             // again. The split takes words 0 and 1, so its front child would be word 2, which
             // equals the nodeCount of 2 and is therefore outside.
             f.world.dpvsPlanes.nodes = f.nodes.data();
             f.world.nodeCount = 2;
         }},
        {"cell tree child past the tree", [](TestGfxWorld& f, SpoilHolder&) { f.world.nodeCount = 1; }},
        {"cell tree child before its node", [](TestGfxWorld& f, SpoilHolder&) { f.nodes[1] = 0; }},
        // The second split's back child made its front child.
        {"cell tree node of two splits", [](TestGfxWorld& f, SpoilHolder&) { f.nodes[4] = 2; }},
        {"world without its cell tree", [](TestGfxWorld& f, SpoilHolder&) { f.world.nodeCount = 0; }},
        {"cell tree plane of no axis",
         [](TestGfxWorld& f, SpoilHolder&) { f.planes[1].signbits = 8, f.planes[1].type = 3; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvsPlanes.planes = nullptr; }},
        // A null array with a count below 0, which the stream walks would take for a tree.
        {"element count out of range",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             f.world.geomStreamInfo.aabbTrees = nullptr;
             f.world.geomStreamInfo.aabbTreeCount = -1;
         }},
        // Portals, box trees and cull groups.
        {"display list vertex outside its array", [](TestGfxWorld& f, SpoilHolder&) { f.displayList[8] = 3; }},
        {"portal cell past the cells",
         [](TestGfxWorld& f, SpoilHolder&) { f.portals[3].cell = &f.cells[3]; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.portals[2].vertices = nullptr; }},
        {"array missing for its count", [](TestGfxWorld& f, SpoilHolder&) { f.cells[1].portals = nullptr; }},
        {"box tree children not after their node",
         [](TestGfxWorld& f, SpoilHolder&) { f.trees[0].childIndex = 0; }},
        {"box tree children past their tree",
         [](TestGfxWorld& f, SpoilHolder&) { f.trees[0].childIndex = 2; }},
        {"box tree children past their tree",
         [](TestGfxWorld& f, SpoilHolder&) { f.trees[3].childCount = 2; }},
        {"box tree node of two parents",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // The root's second child is also the first one's child.
             f.trees[1].childCount = 1, f.trees[1].childIndex = 2;
         }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.trees[0].smodelIndexes = nullptr; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.geomStreamInfo.groups[0].surfs = nullptr; }},
        {"box tree surfaces past the sorted surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.trees[5].surfaceCount = 2; }},
        {"box tree static model past the static models",
         [](TestGfxWorld& f, SpoilHolder&) { f.treeSmodels[2] = 2; }},
        {"box tree water cell past the water cells",
         [](TestGfxWorld& f, SpoilHolder&) { f.treeWater[0] = 1; }},
        {"cell cull group past the cull groups",
         [](TestGfxWorld& f, SpoilHolder&) { f.cellCullGroups[3] = 2; }},
        {"cell cull group past the cull groups",
         [](TestGfxWorld& f, SpoilHolder&) { f.cellCullGroups[0] = -1; }},
        {"cull group surfaces past the sorted surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.cullGroups[1].surfaceCount = 3; }},
        {"cull group surfaces past the sorted surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.cullGroups[0].startSurfIndex = -1; }},
        // Surfaces, sky and static models.
        {"sorted surface past the surfaces", [](TestGfxWorld& f, SpoilHolder&) { f.sortedSurfIndex[3] = 4; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvs.surfaces = nullptr; }},
        {"surface run past the surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvs.emissiveSurfsEnd = 5; }},
        {"surface run past the surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvs.litSurfsBegin = 3; }},
        {"surface without its material",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[3].material = nullptr; }},
        // Only a stream group's surface may lack its geometry, and then all of it.
        {"surface without its pools",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[3].wiiSurf = {1, nullptr, nullptr}; }},
        {"surface without its pools",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[2].wiiSurf = {1, nullptr, &f.vtxDef}; }},
        {"surface without its pools",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[2].wiiSurf = {-1, nullptr, nullptr}; }},
        {"surface lightmap past the lightmaps",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[0].lightmapIndex = 2; }},
        {"surface lightmap past the lightmaps",
         [](TestGfxWorld& f, SpoilHolder&) { f.surfaces[2].lightmapIndex = 30; }},
        {"sky surface past the surfaces", [](TestGfxWorld& f, SpoilHolder&) { f.skyStartSurfs[0] = 4; }},
        {"static model lighting past the cached lighting",
         [](TestGfxWorld& f, SpoilHolder&) { f.smodelDrawInsts[1].cachedLightSettingIndex = 1; }},
        {"cached lighting run past its lights",
         [](TestGfxWorld& f, SpoilHolder&) { f.cachedLightSettings[0].count = 3; }},
        {"cached light past the grid's lights",
         [](TestGfxWorld& f, SpoilHolder&) { f.cachedLightEffects[1].lightIndex = 2; }},
        {"cached light past the grid's lights",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.lightGrid2d = nullptr; }},
        // Rows and visibility arrays.
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvsPlanes.sceneEntCellBits = nullptr; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.cellCasterBits = nullptr; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvs.surfaceVisData[1] = nullptr; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.dpvsDyn.dynEntVisData[1][2] = nullptr; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.simpleWaterData.cellVisData = nullptr; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.sceneDynModel = nullptr; }},
        {"dynamic entity rows smaller than their count",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // 33 brushes need a second word while the word count stays at 1. Sizing the arrays
             // again keeps them in step with the count, so the row width is what gets refused and
             // not a missing array.
             f.world.dpvsDyn.dynEntClientCount[1] = 33;
             f.SizeRuntimeArrays();
         }},
        {"static model visibility smaller than the static models",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // The fixture has two static models, so visibility data for one is too short. The
             // array is made anew for the smaller count, which leaves count and array in agreement
             // with each other but not with the models.
             f.world.dpvs.smodelVisDataCount = 1;
             f.SizeRuntimeArrays();
         }},
        {"light bits smaller than their surfaces or static models",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // One element cannot hold the light bits of the fixture's four surfaces.
             f.world.dpvs.dlightSurfaceEffectCount = 1;
             f.SizeRuntimeArrays();
         }},
        {"light bits smaller than their surfaces or static models",
         [](TestGfxWorld& f, SpoilHolder&)
         {
             // With 0 bytes there is no room for a shadow bit of any surface, though the surfaces
             // themselves are untouched.
             f.world.dpvs.shadowedSurfByteCount = 0;
             f.SizeRuntimeArrays();
         }},
        // Lights, brush models and water.
        {"array missing for its count", [](TestGfxWorld& f, SpoilHolder&) { f.world.sunLight = nullptr; }},
        {"sun light of an unknown type", [](TestGfxWorld& f, SpoilHolder&) { f.sunLight.type = GfxLightType(4); }},
        {"world of more than 255 primary lights",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.primaryLightCount = 256; }},
        {"sun light past the primary lights",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.sunPrimaryLightIndex = 2; }},
        {"world without its world model", [](TestGfxWorld& f, SpoilHolder&) { f.world.modelCount = 0; }},
        {"brush model surfaces past the surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.models[1].surfaceCount = 3; }},
        {"brush model surfaces past the surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.models[0].startSurfIndex = 1; }},
        {"water of more than 2 wave generators",
         [](TestGfxWorld& f, SpoilHolder& h)
         {
             // A third generator does not fit the fixture's own two, so the holder provides the
             // array. The copies are valid in themselves, which leaves the count of 3 as the only
             // thing to refuse.
             h.waveGens.assign(3, f.waveGens[0]);
             f.world.simpleWaterData.waveGens = h.waveGens.data();
             f.world.simpleWaterData.numWaveGens = 3;
         }},
        {"water of equal alphas or alpha depths",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.simpleWaterData.maxAlpha = 0.2f; }},
        {"water of equal alphas or alpha depths",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.simpleWaterData.maxAlphaDepth = 1; }},
        {"array missing for its count",
         [](TestGfxWorld& f, SpoilHolder&) { f.world.simpleWaterData.cells = nullptr; }},
        {"text without its terminating 0", [](TestGfxWorld& f, SpoilHolder&)
         { std::memset(f.world.sunParse.name, 'a', sizeof(f.world.sunParse.name)); }},
        // The light grid.
        {"light grid cells other than the world's cells",
         [](TestGfxWorld& f, SpoilHolder&) { f.grid.numCells = 2; }},
        {"light grid rows past the grid", [](TestGfxWorld& f, SpoilHolder&) { f.gridCells[2].numRows = 2; }},
        {"light grid points past the grid",
         [](TestGfxWorld& f, SpoilHolder&) { f.gridRows[2].numGridPoints = 2; }},
        {"light grid lights of a point past the grid",
         [](TestGfxWorld& f, SpoilHolder&) { f.gridPoints[1].count = 2; }},
        {"light grid ambient past the grid",
         [](TestGfxWorld& f, SpoilHolder&) { f.gridPoints[0].ambientIndex = 1; }},
        {"light grid without an ambient", [](TestGfxWorld& f, SpoilHolder&) { f.grid.numAmbients = 0; }},
        {"light grid spacing of 0", [](TestGfxWorld& f, SpoilHolder&) { f.gridCells[2].rowDelta = 0.0f; }},
        {"light grid spacing of 0", [](TestGfxWorld& f, SpoilHolder&) { f.gridCells[2].columnDelta = -0.0f; }},
        {"light grid light past the grid", [](TestGfxWorld& f, SpoilHolder&) { f.gridIndices[0].index = 2; }},
        // Levels of detail.
        {"level of detail chain past its levels",
         [](TestGfxWorld& f, SpoilHolder&) { f.lodChains[0].lodInfoCount = 3; }},
        {"level of detail surfaces past their list",
         [](TestGfxWorld& f, SpoilHolder&) { f.lodInfos[1].surfCount = 2; }},
        {"level of detail surface past the sorted surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.lodSurfaces[2] = 4; }},
        // Streams.
        {"world of more than 512 geometry stream groups",
         [](TestGfxWorld& f, SpoilHolder& h) { MoreStreamGroups(f, h, 513); }},
        {"stream tree children past the tree",
         [](TestGfxWorld& f, SpoilHolder&) { f.geomTrees[0].childCount = 2; }},
        {"stream tree children past the tree",
         [](TestGfxWorld& f, SpoilHolder&) { f.texTrees[2].childCount = 1, f.texTrees[2].firstChild = 1; }},
        {"stream tree node of two parents",
         [](TestGfxWorld& f, SpoilHolder&) { f.texTrees[1].childCount = 1, f.texTrees[1].firstChild = 2; }},
        {"stream tree deeper than 64 levels",
         [](TestGfxWorld& f, SpoilHolder& h) { ChainStreamTree(f, h, 65); }},
        {"stream tree items past their list",
         [](TestGfxWorld& f, SpoilHolder&) { f.geomTrees[1].itemCount = 2; }},
        {"stream tree items past their list",
         [](TestGfxWorld& f, SpoilHolder&) { f.texTrees[2].firstItem = 3; }},
        {"stream group index past the groups",
         [](TestGfxWorld& f, SpoilHolder&) { f.geomGroupIndices[0] = 1; }},
        {"stream group volumes past the volumes",
         [](TestGfxWorld& f, SpoilHolder&) { f.geomGroups[0].numVolumes = 2; }},
        {"stream group surface past the surfaces",
         [](TestGfxWorld& f, SpoilHolder&) { f.geomGroupSurfs[1] = 4; }},
        {"model stream static model past the static models",
         [](TestGfxWorld& f, SpoilHolder&) { f.xmodelSmodels[0] = 2; }},
        {"texture stream item past the surfaces or static models",
         [](TestGfxWorld& f, SpoilHolder&) { f.texLeafRefs[0] = 4; }},
        {"texture stream item past the surfaces or static models",
         [](TestGfxWorld& f, SpoilHolder&) { f.texLeafRefs[1] = ~2; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        TestGfxWorld f;
        SpoilHolder h;
        c.spoil(f, h);
        // Load runs inside the macro, as its last argument, so the error it raises is caught
        // there. The zone name is the one Load passes on, "world", and has to change together with
        // it.
        EXPECT_CORRUPT_ZONE("world", c.reason, Load(f));
        // A refused load may leave things behind in the database, so it is reset after each case
        // and the next one starts from an empty state.
        DB_ResetDatabaseForTest();
    }
}
} // namespace
