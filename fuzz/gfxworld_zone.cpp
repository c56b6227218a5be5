// A writer-made zone of a render world, its inflated content spoiled by the input (a position and a byte
// to store there, per change, after a first byte choosing the world): a small world with every record in
// use (three cells with portals both ways, box trees, cull groups, surfaces with and without geometry,
// static models, water, a light grid, a level-of-detail chain and the three stream infos), or the sample
// yard's world as its zone carries it (its rooms and yard, their portals, the brushes' faces with their
// geometry and materials, its sandbags, light grid and pool). The loader must refuse or accept without
// reading outside the records. An accepted world is read as the renderer reads it: the cell of points
// and the boxes' walk down the cell tree, the static models of a box through the cells' trees, the light
// grid sampled as models are lit from it, and every index, run and runtime array the renderer follows
// from the world's records, each to the element it names.
#include "fuzz/fuzz_spoiled_zone.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_light_grid.h"
#include "render/r_world.h"
#include "support/test_gfxworld.h"
#include "tools/cm_builder.h"
#include "tools/ff_writer.h"
#include "tools/gfxworld_builder.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the reads add up to, so that none of them is left out.
volatile float g_sink;
volatile uint32_t g_bits;

void Read(float value)
{
    g_sink = g_sink + value;
}

void Touch(const void* bytes, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += static_cast<const uint8_t*>(bytes)[i];
    g_bits = g_bits + sum;
}

// The renderer's world for the time of the reads.
struct CurrentWorld
{
    explicit CurrentWorld(GfxWorld* world) : saved(rgp.world) { rgp.world = world; }
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;
    ~CurrentWorld() { rgp.world = saved; }
    GfxWorld* saved;
};

void ReadSorted(const GfxWorld* w, int first, int count)
{
    for (int i = 0; i < count; ++i)
        Read(w->dpvs.surfaces[w->dpvs.sortedSurfIndex[first + i]].bounds[1][2]);
}

void ReadTree(const GfxWorld* w, const GfxAabbTree* tree, const GfxAabbTree* node)
{
    ReadSorted(w, node->startSurfIndex, node->surfaceCount);
    for (int i = 0; i < node->smodelIndexCount; ++i)
        Read(w->dpvs.smodelInsts[node->smodelIndexes[i]].maxs[2]);
    for (int i = 0; i < node->simpleWaterIndexCount; ++i)
        Read(w->simpleWaterData.cells[node->simpleWaterIndices[i]].maxs[2]);
    for (int i = 0; i < node->childCount; ++i)
        ReadTree(w, tree, &tree[node->childIndex + i]);
}

void ReadStreamTree(const GfxStreamingAabbTree* trees, int count, int node)
{
    if (!count)
        return;
    const GfxStreamingAabbTree& n = trees[node];
    Read(n.maxs[2]);
    for (int i = 0; i < n.childCount; ++i)
        ReadStreamTree(trees, count, n.firstChild + i);
}

void UseWorld(GfxWorld* w)
{
    CurrentWorld current(w);
    const float points[3][3] = {{-32, 0, 8}, {32, 0, 8}, {96, 0, 8}};
    for (const float* p : points)
        Read((float)R_CellForPoint(p));
    // Small boxes about the points: a box the planes split is walked down both sides.
    for (const float* p : points)
    {
        const float lo[3] = {p[0] - 1, p[1] - 1, p[2] - 1}, hi[3] = {p[0] + 1, p[1] + 1, p[2] + 1};
        Read(R_BoundsInCell(reinterpret_cast<const mnode_t*>(w->dpvsPlanes.nodes), -2, lo, hi));
    }
    const float mins[3] = {-1e30f, -1e30f, -1e30f}, maxs[3] = {1e30f, 1e30f, 1e30f};
    int models[64];
    int modelCount = 0;
    R_GetStaticModels(mins, maxs, models, modelCount, 64);
    Read((float)modelCount);

    const GfxWorldDpvsStatic& d = w->dpvs;
    const int cellCount = w->dpvsPlanes.cellCount;
    for (int c = 0; c < cellCount; ++c)
    {
        const GfxCell& cell = w->cells[c];
        for (int p = 0; p < cell.portalCount; ++p)
        {
            const GfxPortal& portal = cell.portals[p];
            Read(portal.cell->maxs[2]);
            for (int v = 0; v < portal.vertexCount; ++v)
                Read(portal.vertices[v][2]);
        }
        if (cell.aabbTree)
            ReadTree(w, cell.aabbTree, cell.aabbTree);
        for (int g = 0; g < cell.cullGroupCount; ++g)
        {
            const GfxCullGroup& group = d.cullGroups[cell.cullGroups[g]];
            ReadSorted(w, group.startSurfIndex, group.surfaceCount);
        }
    }
    // The runtime arrays in the sizes the renderer clears.
    Touch(w->dpvsPlanes.sceneEntCellBits, 4u * 512 * cellCount);
    Touch(w->cellCasterBits, 4u * cellCount * ((cellCount + 31) >> 5));
    for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
    {
        Touch(d.smodelVisData[v], d.smodelCount);
        Touch(d.surfaceVisData[v], w->models[0].surfaceCount);
    }
    Touch(d.lodData, (d.smodelCount + 127) / 128 * 32);
    Touch(d.surfaceMaterials, 8u * d.surfaceCount);
    Touch(d.surfaceCastsSunShadow, (d.surfaceCount + 31) / 32 * 4);
    Touch(d.dlightSurfaceEffects, (d.surfaceCount + 1) / 2);
    Touch(d.dlightSModelEffects, (d.smodelCount + 1) / 2);
    Touch(d.shadowedSurfBits, (d.surfaceCount + 7) / 8);
    Touch(w->simpleWaterData.cellVisData, (size_t)w->simpleWaterData.numCells);
    const GfxWorldDpvsDynamic& dyn = w->dpvsDyn;
    Touch(w->sceneDynModel, 6u * dyn.dynEntClientCount[0]);
    Touch(w->sceneDynBrush, 4u * dyn.dynEntClientCount[1]);
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
    {
        Touch(dyn.dynEntCellBits[t], 4u * cellCount * dyn.dynEntClientWordCount[t]);
        for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
            Touch(dyn.dynEntVisData[t][v], dyn.dynEntClientCount[t]);
    }

    // Surfaces, static models, brush models, the sky and the sun.
    for (unsigned int s = 0; s < d.surfaceCount; ++s)
    {
        const uint8_t lightmap = d.surfaces[s].lightmapIndex;
        if (lightmap != 31)
            Touch(&w->lightmaps[lightmap], sizeof(GfxImage*));
    }
    for (unsigned int m = 0; m < d.smodelCount; ++m)
    {
        const GfxStaticModelDrawInst& inst = d.smodelDrawInsts[m];
        if (inst.cachedLightSettingIndex == 0xFFFF)
            continue;
        const GfxCachedLightSetting& setting = d.cachedLightSettings[inst.cachedLightSettingIndex];
        for (int i = 0; i < setting.count; ++i)
            Read(w->lightGrid2d->lights[d.cachedLightEffects[setting.firstIndex + i].lightIndex].color[0]);
    }
    for (unsigned int m = 0; m < w->modelCount; ++m)
        for (unsigned int s = 0; s < w->models[m].surfaceCount; ++s)
            Read(d.surfaces[w->models[m].startSurfIndex + s].bounds[0][0]);
    for (int i = 0; i < w->skySurfCount; ++i)
        Read(d.surfaces[w->skyStartSurfs[i]].bounds[0][0]);
    Read(w->sunLight->dir[2]);
    Read(w->sunParse.ambientScale + (float)strlen(w->sunParse.name));
    const unsigned int runs[3][2] = {{d.litSurfsBegin, d.litSurfsEnd},
                                     {d.decalSurfsBegin, d.decalSurfsEnd},
                                     {d.emissiveSurfsBegin, d.emissiveSurfsEnd}};
    for (const auto& run : runs)
        for (unsigned int s = run[0]; s < run[1]; ++s)
            Read(d.surfaces[s].bounds[0][0]);

    // The light grid of each cell, down to its points' lights and ambients.
    if (const GfxLightGrid2d* grid = w->lightGrid2d)
        for (int c = 0; c < cellCount; ++c)
        {
            const GfxLightGrid2dCell& gc = grid->cells[c];
            for (int r = 0; r < gc.numRows; ++r)
            {
                const GfxLightGrid2dRow& row = grid->rows[gc.firstRow + r];
                for (unsigned int p = 0; p < row.numGridPoints; ++p)
                {
                    const GfxLightGrid2dPoint& point = grid->points[row.firstGridPoint + p];
                    Touch(&grid->ambients[point.ambientIndex], 4);
                    for (int i = 0; i < point.count; ++i)
                        Read(grid->lights[grid->indices[point.first + i].index].pos[3]);
                }
            }
            // The model lighting's own sampling: the cell's corners, its middle and four spacings out.
            const float xs[5] = {gc.mins[0], gc.maxs[0], 0.5f * (gc.mins[0] + gc.maxs[0]),
                                 gc.mins[0] - 4.0f * gc.columnDelta, gc.maxs[0] + 4.0f * gc.columnDelta};
            const float ys[5] = {gc.mins[1], gc.maxs[1], 0.5f * (gc.mins[1] + gc.maxs[1]),
                                 gc.minRowCoord - 3.5f * gc.rowDelta, gc.maxs[1] + 4.0f * gc.rowDelta};
            for (float x : xs)
                for (float y : ys)
                {
                    const float pos[3] = {x, y, gc.mins[2]};
                    lightgrid2d::WeightedSamples samples;
                    if (!lightgrid2d::GetGridInfo(grid, c, pos, &samples))
                        continue;
                    uint8_t ambient[4];
                    lightgrid2d::GetAmbient(grid, ambient, &samples);
                    Touch(ambient, sizeof(ambient));
                    GfxLightGrid2dIndex entries[LIGHTGRID_MAX_LIGHT_REFS];
                    lightgrid2d::LightList list{entries, 0};
                    lightgrid2d::GetLightList(grid, &samples, &list);
                    for (int i = 0; i < list.count; ++i)
                        Read(grid->lights[entries[i].index].color[0] * entries[i].atten);
                }
        }

    // Levels of detail and the streams.
    for (int c = 0; c < w->worldLodChainCount; ++c)
    {
        const GfxWorldLodChain& chain = w->worldLodChains[c];
        for (int l = 0; l < chain.lodInfoCount; ++l)
        {
            const GfxWorldLodInfo& info = w->worldLodInfos[chain.firstLodInfo + l];
            for (int s = 0; s < info.surfCount; ++s)
                ReadSorted(w, (int)w->worldLodSurfaces[info.firstSurf + s], 1);
        }
    }
    const GfxWorldGeomStreamInfo& geom = w->geomStreamInfo;
    ReadStreamTree(geom.aabbTrees, geom.aabbTreeCount, 0);
    for (int t = 0; t < geom.aabbTreeCount; ++t)
        for (int i = 0; i < geom.aabbTrees[t].itemCount; ++i)
        {
            const GfxWorldGeomStreamGroup& group =
                geom.groups[geom.groupIndices[geom.aabbTrees[t].firstItem + i]];
            for (int v = 0; v < group.numVolumes; ++v)
                Read(geom.volumes[group.firstVolume + v].translate[0]);
            for (int s = 0; s < group.surfCount; ++s)
                Read(d.surfaces[group.surfs[s]].bounds[0][0]);
        }
    const GfxWorldXModelStreamInfo& xmodel = w->xmodelStreamInfo;
    ReadStreamTree(xmodel.aabbTrees, xmodel.aabbTreeCount, 0);
    for (int t = 0; t < xmodel.aabbTreeCount; ++t)
        for (int i = 0; i < xmodel.aabbTrees[t].itemCount; ++i)
            Read(d.smodelDrawInsts[xmodel.smodelIndices[xmodel.aabbTrees[t].firstItem + i]].origin[0]);
    const GfxWorldStreamInfo& tex = w->streamInfo;
    ReadStreamTree(tex.aabbTrees, tex.aabbTreeCount, 0);
    for (int t = 0; t < tex.aabbTreeCount; ++t)
        for (int i = 0; i < tex.aabbTrees[t].itemCount; ++i)
        {
            const int ref = tex.leafRefs[tex.aabbTrees[t].firstItem + i];
            Read(ref >= 0 ? d.surfaces[ref].topMipMins[0] : d.smodelDrawInsts[~ref].scale);
        }
}

// The yard's world from the builder, as the sample disc's zone carries it (its sandbags, light grid and
// pool; its flag's models are the zone's own), with a material of each name its surfaces ask for.
class YardWorld
{
  public:
    YardWorld()
    {
        const CMB_Description d = CMB_YardLevelDescription();
        GWB_Options options;
        options.findMaterial = [this](const char* name)
        {
            // By index: a deque's elements are not one array, so two of them have no distance.
            for (size_t i = 0; i < materials_.size(); ++i)
                if (names_[i] == name)
                    return &materials_[i];
            names_.emplace_back(name);
            Material& m = materials_.emplace_back();
            m.info.name = names_.back().c_str();
            m.info.textureAtlasRowCount = 1;
            m.info.textureAtlasColumnCount = 1;
            return &m;
        };
        GWB_AddYardFeatures(&options, nullptr, nullptr);
        world_ = GWB_Build(d, GWB_YardLayout(d), options);
    }
    const char* Name() const { return world_->world.name; }
    std::vector<uint8_t> Content()
    {
        FFZone zone;
        for (Material& m : materials_)
            zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = &m}});
        zone.assets.push_back({ASSET_TYPE_GFXWORLD, {.gfxWorld = &world_->world}});
        DBGfxWorldStoredForm stored(&world_->world);
        return FF_WriteInflated(zone);
    }

  private:
    std::deque<Material> materials_;
    std::deque<std::string> names_;
    std::unique_ptr<GWB_World> world_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    static TestGfxWorld small;
    static FuzzSpoiledZone smallZone([] { return small.Content(); });
    static YardWorld yard;
    static FuzzSpoiledZone yardZone([] { return yard.Content(); });
    const bool isYard = data[0] & 1;
    FuzzSpoiledZone& zone = isYard ? yardZone : smallZone;
    if (!zone.Load(data + 1, size - 1))
        return 0;
    XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_GFXWORLD, isYard ? yard.Name() : small.world.name);
    if (entry && entry->zoneIndex)
        UseWorld(entry->asset.header.gfxWorld);
    return 0;
}
