// The world's open water at sea level: square cells of a 13 x 13 vertex grid, animated near the camera by
// at most two circular wave generators, coloured and made opaque by the depth under each vertex, and one
// flat quad far off.
#pragma once

#include <cstdint>

struct GfxCmdBufContext;
struct GfxCmdBufSourceState;
struct GfxMatrix;
struct GfxSimpleWaterCell;
struct GfxSimpleWaterData;
struct GfxWiiSurface;

using GfxDrawSurf = uint64_t;

constexpr int SIMPLE_WATER_GRID_SIDE = 13;
constexpr uint32_t SIMPLE_WATER_DISPLAY_LIST_BYTES = 992;
constexpr uint32_t SIMPLE_WATER_SIMPLE_DISPLAY_LIST_BYTES = 32;
constexpr uint32_t SIMPLE_WATER_VERTEX_BYTES = 1024;
constexpr uint32_t SIMPLE_WATER_SIMPLE_VERTEX_BYTES = 32;
constexpr uint32_t SIMPLE_WATER_TRIANGLES = 288;

// How much of a cell's animation is drawn, by the horizontal distances of its corners from the eye.
enum AnimLodLevel
{
    ANIMLOD_ANIMATED = 0,
    ANIMLOD_TRANSITION = 1,
    ANIMLOD_NONE = 2,
};

// The shared blocks made at start-up and reused across levels.
struct SimpleWaterTemplates
{
    uint8_t* displayList;       // the 12 strips of the full grid
    uint8_t* simpleDisplayList; // one strip over the four corners
    uint8_t* vertexTemplate;    // the grid's x and y, big-endian 16-bit
    uint8_t* simpleVertexArray; // the four corners at sea level
    uint8_t* colorPalette;      // 256 colours of (r, g, b, a); entry i has alpha i
};

const SimpleWaterTemplates& R_SimpleWaterTemplates();

void R_SimpleWaterInit();
void R_SimpleWaterRegisterDvars();
// The palette follows the loaded level's water colours.
void R_SimpleWaterSetupPostWorldLoad();
// One static-model lit draw surface per visible cell within the cull distance of the eye.
void R_SimpleWaterSceneRender(const float* eyePos, int frameTime, unsigned int viewInfoIndex);
// The depth-to-colour-index line of the last view built, which the back end's cells use.
float R_SimpleWaterAlphaSlope();
float R_SimpleWaterAlphaIntercept();

AnimLodLevel R_SimpleWaterAnimLodLevel(const GfxSimpleWaterData& water, const GfxSimpleWaterCell* cell,
                                       const float* eye);
// Builds the mesh of the cell a draw surface names, for this frame, in render work: the surface to draw
// and its camera-relative world matrix. Null when the render work cannot take it.
GfxWiiSurface* R_SimpleWaterBuildCell(GfxDrawSurf drawSurf, const GfxCmdBufSourceState* source,
                                      GfxMatrix* worldMatrix);
void R_SimpleWaterBackendCellRender(GfxDrawSurf drawSurf, GfxCmdBufContext* context);
