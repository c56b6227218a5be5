// The foliage renderer's wind entry points with the least behaviour until foliage is drawn: they keep
// the values handed in so that the frame that draws foliage can read them.
#include "render/r_foliage.h"

#include "core/call_trace.h"
#include "render/r_pose.h"

// Setting a direction or angle replaces the previous one, while grass gusts pile up until
// R_FoliageBeginGrassWindForces empties their list.
FoliageWindState r_foliageWind;

void R_SetWindDirection(const float* vector)
{
    for (int i = 0; i < 3; ++i)
        r_foliageWind.windDirection[i] = vector[i];
}

void R_SetVariantWindSpringAngle(unsigned int variant, float angle)
{
    // A negative index converted to unsigned becomes huge and fails this test too, leaving the
    // state unchanged.
    if (variant < FOLIAGE_VARIANT_WINDS)
        r_foliageWind.springAngle[variant] = angle;
}

void R_SetVariantWindRustleAngle(unsigned int variant, unsigned int axis, float angle)
{
    if (variant < FOLIAGE_VARIANT_WINDS && axis < 3)
        r_foliageWind.rustleAngle[variant][axis] = angle;
}

void R_FoliageSetGrassWindForces(int localClientNum, const float* pos, float radius, float strength)
{
    (void)localClientNum;
    if (r_foliageWind.grassForceCount >= FOLIAGE_GRASS_FORCES_MAX)
        return;
    float* force = r_foliageWind.grassForces[r_foliageWind.grassForceCount++];
    force[0] = pos[0];
    force[1] = pos[1];
    // A squared distance times this reaches 1 at the radius: for radius 50, 2500 x 0.0004.
    force[2] = 1.0f / (radius * radius);
    force[3] = strength;
}

void R_FoliageBeginGrassWindForces()
{
    // Only the count is reset and old entries stay until overwritten, so reading must stop at the
    // count. Without this call a full list drops every later gust.
    r_foliageWind.grassForceCount = 0;
}

FoliageBurnState r_foliageBurn;

void R_FoliageNotifyBurn(const float* pos, float radius, const int* models, int modelCount, bool instant)
{
    // Counts calls, not models: a list of 20 adds one, and the position and radius are not read.
    if (instant)
        ++r_foliageBurn.instantNotifies;
    else
        ++r_foliageBurn.notifies;
}

void R_FoliageSetInitialBurnState()
{
    r_foliageBurn.notifies = 0;
    r_foliageBurn.instantNotifies = 0;
}

void R_FoliageNotifyAICharacterPosition(const float*)
{
    COM_TRACE_CALL();
}

void R_FoliageInitModels()
{
    COM_TRACE_CALL();
}
