// The wind that animates wind-blown geometry: one horizontal direction and, per wind variant, a spring
// angle and three rustle angles. The front end fills one copy during the frame; the back end takes its own
// when its 3D drawing starts, so a whole draw sees one set of values.
#pragma once

struct GfxCmdBufSourceState;

constexpr int WIND_VARIANTS = 16;
// The code constants the wind writes: the direction, then one per variant.
constexpr int CONST_SRC_CODE_WIND_DIRECTION = 60;
constexpr int CONST_SRC_CODE_WIND_VARIANT_0 = 78;

// Named apart from the shared player simulation's wind, which computes these values.
struct GfxWindState
{
    float windDirection[3]; // z is 0
    float windSpringAngle[WIND_VARIANTS];
    float windRustleAngle[WIND_VARIANTS][3];
};

extern GfxWindState frontendWind;
extern GfxWindState backendWind;
extern bool wind_init;

// Direction (1, 0, 0), every angle 0, and the back end's copy the same; returns true.
bool R_InitWind();
// The horizontal part of the vector, made unit length; a vector with no horizontal part keeps the
// previous direction.
void R_SetWindDirection(const float* vector);
// A variant of 16 or more is ignored.
void R_SetVariantWindSpringAngle(unsigned int variant, float angle);
void R_SetVariantWindRustleAngle(unsigned int variant, unsigned int axis, float angle);
void R_WindStartBackend();
// Writes the wind constants that differ from the source state's, bumping only their versions.
void R_SetWindShaderConstants(GfxCmdBufSourceState* source);
