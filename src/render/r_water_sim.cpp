// The water-simulation interface: the game's disturbances and queries of a simulated water surface, which
// this platform does without. Only the scroll setting and the two code constants live on, so that
// materials that read them draw as they would over still water.
#include "render/r_water_sim.h"

#include "cgame/cg_world.h"
#include "core/dvar.h"
#include "render/r_backend_data.h"
#include "render/r_cgame.h"
#include "render/r_db.h"
#include "render/r_init.h"
#include "render/r_world.h"
#include "render/render.h"
#include "render_back/rb_state.h"

#include <cfloat>

const dvar_s* r_watersim_scroll;

namespace
{
// Writes the value only when it differs bit for bit, so that an unchanged constant keeps its version and
// the back end uploads nothing new.
void SetCodeConstant(GfxCmdBufSourceState* source, int index, const float (&value)[4])
{
    float* c = source->input.consts[index];
    if (c[0] == value[0] && c[1] == value[1] && c[2] == value[2] && c[3] == value[3])
        return;
    for (int i = 0; i < 4; ++i)
        c[i] = value[i];
    ++source->constVersions[index];
}
} // namespace

void R_InitWater() {}

void Load_PicmipWater(water_t** water) {}

void R_InitWaterSimulation()
{
    r_watersim_scroll = Dvar_RegisterVec2("r_watersim_scroll", 0.0f, 0.0f, -10.0f, 10.0f, 0x4408,
                                          "XY coords to scroll water in");
}

void R_WaterSimulationRestart() {}

void R_WaterSimulationNotifyBullet(const float* pos) {}

void R_WaterSimulationNotifyExplosion(const float* pos) {}

void R_WaterSimulationNotifyExplosionEx(const float* p, int n, float f) {}

void R_WaterSimulationSetHeight(const float* origin, float radius, float depth, float lerpRate) {}

void R_WaterSimulationCmd(void* cmd) {}

void R_WaterSimulationRenderSprites(int localClientNum) {}

float R_WaterSimulationGetHeightGlobal(const float* pos)
{
    const GfxWorld* world = rgp.world;
    if (!world || !world->simpleWaterData.waterMaterial)
        return WATER_HEIGHT_NO_WATER;
    return world->simpleWaterData.seaLevel;
}

float R_WaterSimulationGetHeight(const float* point)
{
    return WATER_HEIGHT_UNSIMULATED;
}

bool R_WaterSimulationIsUnderWater(const float* point)
{
    return false;
}

bool R_WaterSimulationGetAverageHeight(float* out)
{
    return false;
}

void R_SetWaterSimulationConstants(GfxCmdBufSourceState* source, float time)
{
    SetCodeConstant(source, CONST_SRC_CODE_WATER_FAR_PLANE, {0.0f, 0.0f, 0.0f, FLT_MAX});
    const float* scroll = r_watersim_scroll->current.vector;
    SetCodeConstant(source, CONST_SRC_CODE_WATER_SCROLL, {scroll[0], scroll[1], 0.0f, 0.0f});
}
