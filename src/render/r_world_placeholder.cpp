// The render world with the least behaviour until worlds load from fast files: a map's world is one cell
// with no surfaces, no static models and no primary lights, whose inline models take their boxes from
// the collision map, and a sun of all-zero settings that the light tweaks rebuild. The calls are recorded.
#include "collision/cm_types.h"
#include "core/call_trace.h"
#include "render/r_backend_data.h"
#include "render/r_world.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
GfxWorld s_world;
GfxLight s_sunLight;
std::string s_worldName;
std::vector<GfxBrushModel> s_models;
// The one cell, without portals, and its tree: a single leaf.
GfxCell s_cells[1];
uint16_t s_nodes[1] = {1};
// Its two entity rows: the animated entities and models, then the brush entities.
uint32_t s_entCellBits[2 * 256];
} // namespace

void R_LoadWorld(const char* name, int* checksum, int savegame)
{
    COM_TRACE_CALL_ARGS("%s", name);
    s_worldName = name;
    // Model 0 is the world itself, so there is one even without a collision map.
    const unsigned int modelCount = cm.numSubModels ? cm.numSubModels : 1;
    s_models.assign(modelCount, GfxBrushModel{});
    for (unsigned int i = 0; i < cm.numSubModels && cm.cmodels; ++i)
    {
        std::memcpy(s_models[i].bounds[0], cm.cmodels[i].mins, sizeof(s_models[i].bounds[0]));
        std::memcpy(s_models[i].bounds[1], cm.cmodels[i].maxs, sizeof(s_models[i].bounds[1]));
    }
    s_world = {};
    s_world.name = s_worldName.c_str();
    s_world.modelCount = modelCount;
    s_world.models = s_models.data();
    s_world.dpvsPlanes.cellCount = 1;
    s_world.dpvsPlanes.nodes = s_nodes;
    s_world.cells = s_cells;
    std::memset(s_entCellBits, 0, sizeof(s_entCellBits));
    s_world.dpvsPlanes.sceneEntCellBits = s_entCellBits;
    s_sunLight = {};
    s_world.sunLight = &s_sunLight;
    rgp.world = &s_world;
    rgp.needSortMaterials = 1;
    if (checksum)
        *checksum = 0;
    R_CopyParseParamsToDvars(&s_world.sunParse, savegame);
    R_UpdateLightsFromDvars();
}
