// What the foliage renderer takes of wind and fire: the variant winds' sway, the grass gusts of a frame
// and the burn state of plants.
#pragma once

constexpr int FOLIAGE_VARIANT_WINDS = 16;
constexpr int FOLIAGE_GRASS_FORCES_MAX = 16;

void R_SetWindDirection(const float* vector);
void R_SetVariantWindSpringAngle(unsigned int variant, float angle);
void R_SetVariantWindRustleAngle(unsigned int variant, unsigned int axis, float angle);
// One grass force (x, y, 1 / radius^2, strength) for this frame; further ones past 16 are ignored.
void R_FoliageSetGrassWindForces(int localClientNum, const float* pos, float radius, float strength);

// The foliage wind state as the renderer holds it until foliage is drawn.
struct FoliageWindState
{
    float windDirection[3];
    float springAngle[FOLIAGE_VARIANT_WINDS];
    float rustleAngle[FOLIAGE_VARIANT_WINDS][3];
    float grassForces[FOLIAGE_GRASS_FORCES_MAX][4];
    int grassForceCount;
};
extern FoliageWindState r_foliageWind;
// Starts a frame's list of grass forces.
void R_FoliageBeginGrassWindForces();
