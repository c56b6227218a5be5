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

// Marks the foliage around a point (or the listed models) as burning; instant when burn state is restored.
void R_FoliageNotifyBurn(const float* pos, float radius, const int* models, int modelCount, bool instant);
void R_FoliageSetInitialBurnState();
// The foliage models of the world just loaded.
void R_FoliageInitModels();
// Sets the whole secondary vertex stream (the ground scorch state) to zero bytes.
void R_VertexStream2_Clear();
// The least form counts the notifications (instant ones apart) since the burn state was cleared.
struct FoliageBurnState
{
    int notifies;
    int instantNotifies;
    int clears;
};
extern FoliageBurnState r_foliageBurn;
