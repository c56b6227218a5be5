// The renderer's water surface simulation as the rest of the game sees it. No surface is simulated on this
// platform: disturbances change nothing and the queries answer fixed heights, but for the global height,
// which is the sea level of the world's simple water.
#pragma once

struct GfxCmdBufSourceState;
struct GfxImage;
struct dvar_s;

// What the simulation writes while it runs.
struct water_writable_t
{
    float floatTime;
};

// A water texture's simulation record (a material's texture of the water semantic holds one in place of
// an image): the spectrum's two halves and the dispersion term, M x N values each over the grid, its
// extents, the wind, the amplitude, the code constant and the image. Loaded and kept, never simulated.
struct water_t
{
    water_writable_t writable;
    float* H0X;
    float* H0Y;
    float* wTerm;
    int M;
    int N;
    float Lx;
    float Lz;
    float gravity;
    float windvel;
    float winddir[2];
    float amplitude;
    float codeConstant[4];
    GfxImage* image;
};

// The back end's code constants of the water: a far plane for the simulated surface and its scroll.
constexpr int CONST_SRC_CODE_WATER_FAR_PLANE = 61;
constexpr int CONST_SRC_CODE_WATER_SCROLL = 96;

// The answer of the global height query where the world has no water with a material.
constexpr float WATER_HEIGHT_NO_WATER = -10000.0f;
// The answer of the local height query: no water is simulated anywhere.
constexpr float WATER_HEIGHT_UNSIMULATED = -32768.0f;

extern const dvar_s* r_watersim_scroll;

void R_WaterSimulationSetHeight(const float* origin, float radius, float depth, float lerpRate);
// The world's sea level when its simple water has a material, else -10000; the position is not used.
float R_WaterSimulationGetHeightGlobal(const float* pos);
// The water surface's height under a point; -32768 where no water is simulated.
float R_WaterSimulationGetHeight(const float* point);
// Whether a point is under the simulated water's surface; no water is simulated under the eye here.
bool R_WaterSimulationIsUnderWater(const float* point);
// Leaves out untouched: no average height is known.
bool R_WaterSimulationGetAverageHeight(float* out);
void R_WaterSimulationNotifyExplosion(const float* pos);
void R_WaterSimulationCmd(void* cmd);
void R_WaterSimulationRenderSprites(int localClientNum);
// Brings the water's code constants up to date, bumping the version of each that changes only.
void R_SetWaterSimulationConstants(GfxCmdBufSourceState* source, float time);
