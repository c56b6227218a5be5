// The client game's part of the effects' last update pass: the tracer beams of its local entities, then
// the frame's extra scene geometry (player icons, 3-D HUD elements, fire, clouds, flames) and the code
// meshes of the flames and the water sprites.
#include "cgame/cg_scene_hooks.h"

#include "bgame/bg_clouds.h"
#include "bgame/bg_fire.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_players.h"
#include "effects/fx_cgame.h"
#include "hud/cg_hudelem.h"
#include "render/r_water_sim.h"

void CG_AddSceneTracerBeams(int localClientNum)
{
    CG_AddLocalEntityTracerBeams(localClientNum);
}

void CG_AddWaterScreenDrops(int) {}

// The order is the order the batches reach the code mesh and the scene: the flames' vertices come after
// every sprite of the steps before them.
void CG_GenerateSceneVerts(int localClientNum)
{
    CG_AddAllPlayerSpriteDrawSurfs(localClientNum);
    CG_AddDrawSurfsFor3dHudElems(localClientNum);
    BG_RenderFire(localClientNum);
    CG_RenderClouds(localClientNum);
    CG_AddWaterScreenDrops(localClientNum);
    CG_Flame_Render(localClientNum);
    CG_GenerateSceneCodeMeshes(localClientNum);
}

void CG_GenerateSceneCodeMeshes(int localClientNum)
{
    Flame_Generate_Verts(localClientNum);
    R_WaterSimulationRenderSprites(localClientNum);
}
