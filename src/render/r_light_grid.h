// Lit models' world lighting from the world's 2D light grid: the samples around a model's lighting origin,
// their blended ambient, their light references merged into the four strongest, and those loaded into the
// pipe's hardware lights 0 to 3 in view space; static models load a ready-made setting instead, cached so
// that a run of models sharing one programs the pipe once.
#pragma once

#include <cstdint>

struct GfxCmdBufSourceState;
struct GfxLightGrid2d;
struct GfxLightGrid2dCell;
struct GfxLightGrid2dIndex;
struct GfxLightGrid2dPoint;
struct GfxLightGrid2dRow;

// The hardware lights this lighting owns: 0x1 to 0x8, the pipe's lights 0 to 3. The back end's dynamic
// lights take 0x10 upward.
constexpr unsigned int LIGHTGRID_HW_LIGHTS = 4;
constexpr int LIGHTGRID_MAX_SAMPLES = 4;
// References of all samples together; a point's references past it are dropped.
constexpr int LIGHTGRID_MAX_LIGHT_REFS = 12;

// The one-entry cache of the last cached setting loaded. Whatever else changes the pipe's lights or colour
// channels sets lastLightSettingIndex to -1, so that the next static model programs them again.
extern int lastLightSettingIndex;
extern float lastAmbientBoost;
extern unsigned int lastLightMask;

// Programs the hardware lights and channel 0's ambient colour for the object about to be drawn, from the
// model lighting origin R_SetModelLightingOrigin left in source (its cached light setting, or -1 to sample
// the grid), and returns the mask of the lights loaded. ambientBoost moves that share of grid light 0 into
// the ambient term.
unsigned int LightGrid2d_SetLights(GfxCmdBufSourceState* source, float ambientBoost);

// The light-grid debug display: nothing is drawn on this platform.
void R_ShowWiiLightGrid(const float* cameraOrigin);

// The sampling steps, for the tests.
namespace lightgrid2d
{
struct WeightedSample
{
    const GfxLightGrid2dPoint* point;
    float weight;
};

struct WeightedSamples
{
    WeightedSample entries[LIGHTGRID_MAX_SAMPLES];
    int count;
};

struct LightList
{
    GfxLightGrid2dIndex* entries; // LIGHTGRID_MAX_LIGHT_REFS of them
    int count;
};

// The samples of pos in the grid of world cell cellIndex: one, two or four; false when there are none.
bool GetGridInfo(const GfxLightGrid2d* grid, int cellIndex, const float* pos, WeightedSamples* samples);
bool GetRowSamples(const GfxLightGrid2d* grid, float columnCoord, const GfxLightGrid2dCell* cell,
                   const GfxLightGrid2dRow* row, WeightedSamples* samples);
// The samples' ambient colours blended in 8.8 fixed point: bytes red, green, blue, alpha.
void GetAmbient(const GfxLightGrid2d* grid, uint8_t* ambient, const WeightedSamples* samples);
// The samples' light references weighted, merged by light and cut to the four strongest.
void GetLightList(const GfxLightGrid2d* grid, const WeightedSamples* samples, LightList* list);
// Sums the attenuations of each run of one light (the list sorted by light) into the run's first entry.
void MergeLightList(LightList* list);
// Loads one hardware light: a point light at its position less the eye offset, a directional one 20,000
// units back along its travel, in view space, its colour times scale, no fall-off of its own.
void SetLight(const GfxCmdBufSourceState* source, unsigned int mask, const float* pos, const float* color,
              float scale);
} // namespace lightgrid2d
