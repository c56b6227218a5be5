// The world load: makes a map's render world current and runs every per-world set-up of the renderer, in
// the one order the parts depend on (the sun's settings before the lights built from them, the cell filter
// before the caster cells that walk it).
#include "core/call_trace.h"
#include "database/database.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_walk.h"
#include "render/r_foliage.h"
#include "render/r_particle_cloud.h"
#include "render/r_sun.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render_back/render_back.h"

void R_LoadWorld(const char* name, int* checksum, int savegame)
{
    COM_TRACE_CALL_ARGS("%s", name);
    R_InitLightVisHistory(name);
    rgp.world = DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, name, true, -1).gfxWorld;
    rgp.needSortMaterials = 1;

    R_WorldLod_Init();
    R_SimpleWaterSetupPostWorldLoad();
    R_FoliageInitModels(rgp.world);

    if (checksum)
        *checksum = (int)rgp.world->checksum;

    R_CopyParseParamsToDvars(&rgp.world->sunParse, savegame);
    R_UpdateLightsFromDvars();

    R_FlushSun();
    R_ResetShadowCookies();
    R_ClearSkyboxModel();
    R_RegisterSkyboxModel();
    R_InitDynamicData();

    RB_ResetCoronas();
    RB_SetBspImages();

    DynEntCl_InitFilter();
    R_GenerateShadowMapCasterCells();
    R_VertexStream2_Init(rgp.world->vertexStream2DataSize);
}
