// The scene's visibility buffers and the entities filtered into the world's cells: which cells an
// entity's bounds reach, kept as a bit per entity in a row per cell, so that a visible cell finds its
// entities without a search.
#include "render/r_dpvs.h"

#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "effects/fx_dynent.h"
#include "render/r_scene.h"
#include "render/r_utils.h"
#include "render/r_world.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

DpvsGlob dpvsGlob;

namespace
{
constexpr unsigned int CELL_ROW_WORDS = 256;

// What the scene's visibility buffers were taken for: an entity count and a view count of 0 until the
// first configuration.
unsigned int s_sceneBufferEntCount;
unsigned int s_sceneBufferViewCount;

template <class T> T* TakeSceneBuffer(unsigned int bytes)
{
    return static_cast<T*>(R_AllocGlobalVariable(bytes, "R_InitSceneBuffers"));
}

// Entity n's bit in a row of entity bits, the most significant bit first.
constexpr uint32_t EntBit(unsigned int n)
{
    return 0x80000000u >> (n & 31);
}

// The words of a local client's block in a cell row.
unsigned int ClientWordOffset(unsigned int localClientNum)
{
    return localClientNum * (gfxCfg.entCount >> 5);
}

struct FilterEntInfo
{
    unsigned int localClientNum;
    unsigned int entnum;
    GfxEntCellRefInfo info;
    unsigned int cellOffset; // 0 for animated entities and models, cellCount for brush entities
};

// 1 when the box reaches the plane's front, 2 its back, 3 both; a box lying exactly on the plane counts
// as in front.
int BoxOnPlaneSides(const float* mins, const float* maxs, const cplane_s* plane)
{
    float d1;
    float d2;
    if (plane->signbits > 7)
    {
        d1 = maxs[plane->type];
        d2 = mins[plane->type];
    }
    else
    {
        d1 = 0.0f;
        d2 = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const bool negative = plane->signbits & (1 << i);
            d1 += plane->normal[i] * (negative ? mins[i] : maxs[i]);
            d2 += plane->normal[i] * (negative ? maxs[i] : mins[i]);
        }
    }
    int sides = d1 > plane->dist ? 1 : 0;
    if (d2 < plane->dist)
        sides |= 2;
    return sides ? sides : 1;
}

const GfxWorldDpvsPlanes& Planes()
{
    return rgp.world->dpvsPlanes;
}

// The leaf's cell (-1 outside every cell) when node is a leaf; else null cell and the node's plane.
bool IsLeaf(const uint16_t* node, int* cell)
{
    const int cellCount = Planes().cellCount;
    if (*node < cellCount + 1)
    {
        *cell = *node - 1;
        return true;
    }
    return false;
}

const cplane_s* NodePlane(const uint16_t* node)
{
    return &Planes().planes[*node - (Planes().cellCount + 1)];
}

const uint16_t* FrontChild(const uint16_t* node)
{
    return node + 2;
}

const uint16_t* BackChild(const uint16_t* node)
{
    return node + node[1];
}

// Walks the box down the cell tree, calling reach(cell) for every cell it reaches; reach returns true to
// stop the walk. An axial plane that the box straddles splits the box between the two children.
template <class Reach> bool WalkBox(const uint16_t* node, const float* mins, const float* maxs, Reach& reach)
{
    float lo[3];
    float hi[3];
    std::memcpy(lo, mins, sizeof(lo));
    std::memcpy(hi, maxs, sizeof(hi));
    for (;;)
    {
        int cell;
        if (IsLeaf(node, &cell))
            return cell >= 0 && reach(cell);
        const cplane_s* plane = NodePlane(node);
        const int sides = BoxOnPlaneSides(lo, hi, plane);
        if (sides == 1)
        {
            node = FrontChild(node);
            continue;
        }
        if (sides == 2)
        {
            node = BackChild(node);
            continue;
        }
        if (plane->type < 3)
        {
            const int axis = plane->type;
            if (plane->dist < hi[axis])
            {
                float frontLo[3];
                std::memcpy(frontLo, lo, sizeof(frontLo));
                frontLo[axis] = plane->dist;
                if (WalkBox(FrontChild(node), frontLo, hi, reach))
                    return true;
            }
            hi[axis] = plane->dist;
        }
        else if (WalkBox(FrontChild(node), lo, hi, reach))
            return true;
        node = BackChild(node);
    }
}

void FilterEntIntoCells(const FilterEntInfo& ent, const float* mins, const float* maxs)
{
    uint32_t* rows = Planes().sceneEntCellBits;
    const unsigned int word = ClientWordOffset(ent.localClientNum) + (ent.entnum >> 5);
    auto add = [&](int cell) {
        rows[(cell + ent.cellOffset) * CELL_ROW_WORDS + word] |= EntBit(ent.entnum);
        dpvsGlob.entVisBits[ent.localClientNum][ent.entnum >> 5] |= EntBit(ent.entnum);
        scene->dpvs.entInfo[ent.localClientNum][ent.entnum] = ent.info;
        return false;
    };
    WalkBox(Planes().nodes, mins, maxs, add);
}

void ClearRows(uint32_t* rows, unsigned int rowCount, unsigned int rowWords, unsigned int word, uint32_t bit)
{
    for (unsigned int row = 0; row < rowCount; ++row)
        rows[row * rowWords + word] &= ~bit;
}

void UnfilterEntFromCells(unsigned int localClientNum, unsigned int entnum)
{
    dpvsGlob.entVisBits[localClientNum][entnum >> 5] &= ~EntBit(entnum);
    ClearRows(Planes().sceneEntCellBits, 2 * static_cast<unsigned int>(Planes().cellCount), CELL_ROW_WORDS,
              ClientWordOffset(localClientNum) + (entnum >> 5), EntBit(entnum));
}
} // namespace

// ---- the scene's buffers --------------------------------------------------------------------------------

void R_InitSceneBuffers()
{
    R_AllocScene();
    const unsigned int entCount = gfxCfg.entCount;
    const unsigned int viewCount = gfxCfg.maxClientViews;
    assert(viewCount <= GFX_LOD_CLIENT_COUNT);
    if (scene->entOverflowedDrawBuf && entCount <= s_sceneBufferEntCount && viewCount <= s_sceneBufferViewCount)
        return;
    GfxSceneDpvs& dpvs = scene->dpvs;
    scene->entOverflowedDrawBuf = TakeSceneBuffer<uint8_t>(entCount >> 3);
    for (uint8_t*& visData : dpvs.entVisData)
        visData = TakeSceneBuffer<uint8_t>(entCount);
    dpvs.sceneXModelIndex = TakeSceneBuffer<uint16_t>(2 * entCount);
    dpvs.sceneDObjIndex = TakeSceneBuffer<uint16_t>(2 * entCount);
    for (unsigned int client = 0; client < viewCount; ++client)
    {
        dpvsGlob.entVisBits[client] = TakeSceneBuffer<uint32_t>((entCount >> 3) & ~3u);
        // A filter record holds a pointer: 8 bytes an entity on this host.
        dpvs.entInfo[client] = TakeSceneBuffer<GfxEntCellRefInfo>(sizeof(GfxEntCellRefInfo) * entCount);
    }
    s_sceneBufferEntCount = entCount;
    s_sceneBufferViewCount = viewCount;
}

#ifdef BRANDVELL_TEST_HOOKS
void R_ClearDpvsGlobForTest()
{
    uint32_t* entVisBits[GFX_LOD_CLIENT_COUNT];
    std::copy(std::begin(dpvsGlob.entVisBits), std::end(dpvsGlob.entVisBits), entVisBits);
    dpvsGlob = {};
    for (int client = 0; client < GFX_LOD_CLIENT_COUNT; ++client)
    {
        dpvsGlob.entVisBits[client] = entVisBits[client];
        if (entVisBits[client])
            std::memset(entVisBits[client], 0, (gfxCfg.entCount >> 3) & ~3u);
    }
}
#endif

void R_InitSceneData(int localClientNum)
{
    COM_TRACE_CALL();
    const unsigned int client = static_cast<unsigned int>(localClientNum);
    const unsigned int clientBytes = (gfxCfg.entCount >> 3) & ~3u;
    if (rgp.world)
    {
        uint32_t* rows = Planes().sceneEntCellBits;
        const unsigned int rowCount = 2 * static_cast<unsigned int>(Planes().cellCount);
        for (unsigned int row = 0; row < rowCount; ++row)
            std::memset(&rows[row * CELL_ROW_WORDS + ClientWordOffset(client)], 0, clientBytes);
    }
    std::memset(dpvsGlob.entVisBits[client], 0, clientBytes);
    std::memset(scene->dpvs.entInfo[client], 0, sizeof(GfxEntCellRefInfo) * gfxCfg.entCount);
}

void R_ClearDpvsScene()
{
    GfxSceneDpvs& dpvs = scene->dpvs;
    const unsigned int entCount = gfxCfg.entCount;
    std::fill_n(dpvs.sceneXModelIndex, entCount, SCENE_NO_RECORD);
    std::fill_n(dpvs.sceneDObjIndex, entCount, SCENE_NO_RECORD);
    std::memset(scene->entOverflowedDrawBuf, 0, entCount >> 3);
    for (uint8_t* visData : dpvs.entVisData)
        std::memset(visData, 0, entCount);
    GfxWorld* world = rgp.world;
    const unsigned int surfaceCount = world->models[0].surfaceCount;
    for (int view = 0; view < DPVS_VIEW_COUNT; ++view)
    {
        if (world->dpvs.smodelVisDataCount)
            std::memset(world->dpvs.smodelVisData[view], 0, world->dpvs.smodelVisDataCount);
        if (surfaceCount)
            std::memset(world->dpvs.surfaceVisData[view], 0, surfaceCount);
        for (int type = 0; type < DYNENT_DRAW_TYPES; ++type)
            if (world->dpvsDyn.dynEntClientCount[type])
                std::memset(world->dpvsDyn.dynEntVisData[type][view], 0, world->dpvsDyn.dynEntClientCount[type]);
    }
    if (scene->sceneDynModelCount)
        std::memset(static_cast<void*>(world->sceneDynModel), 0, sizeof(GfxSceneDynModel) * scene->sceneDynModelCount);
    scene->sceneDynModelCount = 0;
    if (scene->sceneDynBrushCount)
        std::memset(static_cast<void*>(world->sceneDynBrush), 0, sizeof(GfxSceneDynBrush) * scene->sceneDynBrushCount);
    scene->sceneDynBrushCount = 0;
    if (world->simpleWaterData.numCells)
        std::memset(world->simpleWaterData.cellVisData, 0, size_t(world->simpleWaterData.numCells));
    R_SetVisData(0);
}

// ---- the cell tree ------------------------------------------------------------------------------------

int R_CellForPoint(const float* point)
{
    // The walk is the whole cost of a lookup: the tree's fields are read once, not at every node.
    const GfxWorldDpvsPlanes& tree = Planes();
    const unsigned int leafLimit = static_cast<unsigned int>(tree.cellCount) + 1;
    const cplane_s* planes = tree.planes;
    const uint16_t* node = tree.nodes;
    while (*node >= leafLimit)
    {
        const cplane_s* plane = &planes[*node - leafLimit];
        const float d = plane->normal[0] * point[0] + plane->normal[1] * point[1] + plane->normal[2] * point[2] -
                        plane->dist;
        node = d > 0.0f ? FrontChild(node) : BackChild(node);
    }
    return *node - 1;
}

bool R_BoundsInCell(const mnode_t* root, int cellIndex, const float* mins, const float* maxs)
{
    auto reached = [cellIndex](int cell) { return cell == cellIndex; };
    return WalkBox(reinterpret_cast<const uint16_t*>(root), mins, maxs, reached);
}

// ---- filtering ------------------------------------------------------------------------------------------

void R_FilterDObjIntoCells(unsigned int localClientNum, unsigned int entnum, const float* origin, float radius)
{
    COM_TRACE_CALL_ARGS("%u", entnum);
    UnfilterEntFromCells(localClientNum, entnum);
    FilterEntInfo ent{localClientNum, entnum, {}, 0};
    ent.info.radius = radius;
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = origin[i] - radius;
        maxs[i] = origin[i] + radius;
    }
    FilterEntIntoCells(ent, mins, maxs);
}

void R_FilterBModelIntoCells(unsigned int localClientNum, unsigned int entnum, const GfxBrushModel* bmodel)
{
    COM_TRACE_CALL_ARGS("%u", entnum);
    UnfilterEntFromCells(localClientNum, entnum);
    FilterEntInfo ent{localClientNum, entnum, {}, static_cast<unsigned int>(Planes().cellCount)};
    ent.info.bmodel = bmodel;
    FilterEntIntoCells(ent, bmodel->writable.mins, bmodel->writable.maxs);
}

void R_UnfilterEntFromCells(unsigned int localClientNum, unsigned int entnum)
{
    COM_TRACE_CALL_ARGS("%u", entnum);
    UnfilterEntFromCells(localClientNum, entnum);
}

void R_FilterDynEntIntoCells(unsigned int dynEntId, DynEntityDrawType drawType, const float* mins,
                             const float* maxs)
{
    // Without a world there are no cells to file it into (a run with no renderer, or after the world
    // went); the client's props link and unlink all the same.
    if (!rgp.world)
        return;
    R_UnfilterDynEntFromCells(dynEntId, drawType);
    const GfxWorldDpvsDynamic& dyn = rgp.world->dpvsDyn;
    uint32_t* rows = dyn.dynEntCellBits[drawType];
    const unsigned int rowWords = dyn.dynEntClientWordCount[drawType];
    auto add = [&](int cell) {
        rows[cell * rowWords + (dynEntId >> 5)] |= EntBit(dynEntId);
        return false;
    };
    WalkBox(Planes().nodes, mins, maxs, add);
}

void R_UnfilterDynEntFromCells(unsigned int dynEntId, DynEntityDrawType drawType)
{
    if (!rgp.world)
        return;
    const GfxWorldDpvsDynamic& dyn = rgp.world->dpvsDyn;
    ClearRows(dyn.dynEntCellBits[drawType], static_cast<unsigned int>(Planes().cellCount),
              dyn.dynEntClientWordCount[drawType], dynEntId >> 5, EntBit(dynEntId));
}

void DynEntCl_InitFilter()
{
    COM_TRACE_CALL();
    scene->sceneDynModelCount = 0;
    scene->sceneDynBrushCount = 0;
    const GfxWorldDpvsDynamic& dyn = rgp.world->dpvsDyn;
    // Props are filed into the rows by id: every model slot of the clip map (the spare ones too) and
    // every brush prop needs its bit.
    const unsigned int props[DYNENT_DRAW_TYPES] = {
        cm.dynEntDefList[DYNENT_DRAW_MODEL] ? cm.originalDynEntCount + DYNENT_SPARE_MODELS : 0u,
        cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]};
    static const char* const kDrawNames[DYNENT_DRAW_TYPES] = {"model", "brush"};
    for (int type = 0; type < DYNENT_DRAW_TYPES; ++type)
    {
        const unsigned int room =
            std::min(dyn.dynEntClientCount[type], dyn.dynEntClientWordCount[type] * 32u);
        if (room < props[type])
            Com_Error(ERR_DROP, "World '%s' has cell rows for %u %s props, fewer than the %u of its clip map",
                      rgp.world->name ? rgp.world->name : "", room, kDrawNames[type], props[type]);
    }
    const size_t cells = static_cast<size_t>(Planes().cellCount);
    for (int type = 0; type < DYNENT_DRAW_TYPES; ++type)
        if (dyn.dynEntClientWordCount[type])
            std::memset(dyn.dynEntCellBits[type], 0, cells * dyn.dynEntClientWordCount[type] * sizeof(uint32_t));
}
