// A world whose 2-D light grid has one light, straight down and white, and one cached light setting of
// ambient (100, 100, 100) lit by it at full strength: the renderer's world from Install to Remove, for
// set-ups that light models from the grid.
#pragma once

#include "render/r_backend_data.h"
#include "render/r_light_grid.h"
#include "render/r_world.h"

namespace rbtest
{
struct OneLightGridWorld
{
    GfxLightGrid2dLight light{{0, 0, -1, 0}, {1, 1, 1}, 0};
    GfxCachedLightSetting setting{};
    GfxCachedLightEffect effect{0, 256};
    GfxLightGrid2d grid{};
    GfxWorld world{};
    GfxWorld* saved = nullptr;

    void Install()
    {
        grid.numLights = 1;
        grid.lights = &light;
        setting.firstIndex = 0;
        setting.count = 1;
        setting.ambient.array[0] = setting.ambient.array[1] = setting.ambient.array[2] = 100;
        setting.ambient.array[3] = 255;
        world.lightGrid2d = &grid;
        world.dpvs.cachedLightSettings = &setting;
        world.dpvs.cachedLightSettingCount = 1;
        world.dpvs.cachedLightEffects = &effect;
        world.dpvs.cachedLightEffectCount = 1;
        saved = rgp.world;
        rgp.world = &world;
    }
    void Remove() { rgp.world = saved; }
};
} // namespace rbtest
