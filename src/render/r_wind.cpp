// The wind's front-end values and the code constants the back end draws with.
#include "render/r_wind.h"

#include "render_back/rb_state.h"

#include <cmath>

GfxWindState frontendWind;
GfxWindState backendWind;
bool wind_init = R_InitWind();

bool R_InitWind()
{
    frontendWind = {};
    frontendWind.windDirection[0] = 1.0f;
    backendWind = frontendWind;
    return true;
}

void R_SetWindDirection(const float* vector)
{
    const float lengthSq = vector[0] * vector[0] + vector[1] * vector[1];
    // A calm or purely vertical wind has no direction of its own; the last one stays, so swaying geometry
    // does not snap to an arbitrary heading.
    if (lengthSq == 0.0f)
        return;
    // The exact reciprocal square root rather than the processor's estimate: the estimate's bits differ
    // between processors, and replays must not.
    const float scale = 1.0f / std::sqrt(lengthSq);
    frontendWind.windDirection[0] = vector[0] * scale;
    frontendWind.windDirection[1] = vector[1] * scale;
    frontendWind.windDirection[2] = 0.0f;
}

void R_SetVariantWindSpringAngle(unsigned int variant, float angle)
{
    if (variant < WIND_VARIANTS)
        frontendWind.windSpringAngle[variant] = angle;
}

void R_SetVariantWindRustleAngle(unsigned int variant, unsigned int axis, float angle)
{
    if (variant < WIND_VARIANTS && axis < 3)
        frontendWind.windRustleAngle[variant][axis] = angle;
}

void R_WindStartBackend()
{
    backendWind = frontendWind;
}

void R_SetWindShaderConstants(GfxCmdBufSourceState* source)
{
    float* dir = source->input.consts[CONST_SRC_CODE_WIND_DIRECTION];
    const float* wind = backendWind.windDirection;
    if (dir[0] != wind[0] || dir[1] != wind[1] || dir[2] != wind[2])
    {
        dir[0] = wind[0];
        dir[1] = wind[1];
        dir[2] = wind[2];
        dir[3] = 0.0f;
        ++source->constVersions[CONST_SRC_CODE_WIND_DIRECTION];
    }
    for (int i = 0; i < WIND_VARIANTS; ++i)
    {
        const float values[4] = {backendWind.windSpringAngle[i], backendWind.windRustleAngle[i][0],
                                 backendWind.windRustleAngle[i][1], backendWind.windRustleAngle[i][2]};
        float* c = source->input.consts[CONST_SRC_CODE_WIND_VARIANT_0 + i];
        if (c[0] != values[0] || c[1] != values[1] || c[2] != values[2] || c[3] != values[3])
        {
            for (int k = 0; k < 4; ++k)
                c[k] = values[k];
            ++source->constVersions[CONST_SRC_CODE_WIND_VARIANT_0 + i];
        }
    }
}
