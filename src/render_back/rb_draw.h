// Screen-space drawing straight into the FIFO: the 2-D quad set-up that a run of 2-D commands shares, the
// stretch pics and full-screen quad written into it, the immediate 3-D path of text placed in the world,
// and the back end's empty image and resolve hooks of this platform.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_state.h"

#include <cstdint>

struct GfxImage;
struct Glyph;
struct Material;

enum GfxPrimStatsTarget
{
    GFX_PRIM_STATS_WORLD = 0,
    GFX_PRIM_STATS_SMODELCACHED = 1,
    GFX_PRIM_STATS_SMODELRIGID = 2,
    GFX_PRIM_STATS_XMODELRIGID = 3,
    GFX_PRIM_STATS_XMODELSKINNED = 4,
    GFX_PRIM_STATS_BMODEL = 5,
    GFX_PRIM_STATS_FX = 6,
    GFX_PRIM_STATS_HUD = 7,
    GFX_PRIM_STATS_DEBUG = 8,
    GFX_PRIM_STATS_CODE = 9,
};

// The draw command of a quad of 2-D vertices (quads in vertex format 7) and its vertex: screen x and y,
// the colour, s and t, as 32-bit big-endian words.
constexpr uint8_t QUAD_2D_DRAW_CMD = 0x87;
constexpr int QUAD_2D_VERTEX_BYTES = 20;

// The primitive types the immediate 3-D path draws in vertex format 0.
constexpr uint8_t IMMEDIATE_PRIM_QUADS = 0x80;
constexpr uint8_t IMMEDIATE_PRIM_TRIANGLES = 0x90;
constexpr uint8_t IMMEDIATE_PRIM_LINES = 0xA8;

// Vertex format 0 of the immediate path: positions x, y, z, normals and texture coordinates as floats,
// both colours RGBA8, byte dequantisation and the vertex-cache enhancement on.
constexpr uint32_t IMMEDIATE_VAT_A = 0x41377009;
constexpr uint32_t IMMEDIATE_VAT_B = 0xC8241209;
constexpr uint32_t IMMEDIATE_VAT_C = 0x04824120;

// The colours of the 2-D and immediate vertices are packed with red in the most significant byte, as the
// pipe reads them.
inline unsigned int RB_PackColor(GfxColor color)
{
    return unsigned(color.array[0]) << 24 | unsigned(color.array[1]) << 16 | unsigned(color.array[2]) << 8 |
           unsigned(color.array[3]);
}

// A 2-D quad set-up is open: the command loop opens one for a run of 2-D commands and closes it after.
extern bool isDrawing2D;
void Init2DQuadRender();
// Closes the set-up; back-face culling again.
void Finish2DQuadRender();
// The material's render state and stages, then the quad's draw command: the caller writes exactly four
// vertices. Outside an open set-up it opens one that End2DQuadRender closes.
void Start2DQuadRender(const Material* material, unsigned char samplerFlags);
void End2DQuadRender();
void RB_DrawStretchPic(const Material* material, float x, float y, float w, float h, float s0, float t0,
                       float s1, float t1, unsigned int color, GfxPrimStatsTarget statsTarget);
void RB_DrawStretchPicFlipST(const Material* material, float x, float y, float w, float h, float s0, float t0,
                             float s1, float t1, unsigned int color, GfxPrimStatsTarget statsTarget);
// Rotated about its first corner (x, y).
void RB_DrawStretchPicRotate(const Material* material, float x, float y, float w, float h, float s0, float t0,
                             float s1, float t1, float sinAngle, float cosAngle, unsigned int color,
                             GfxPrimStatsTarget statsTarget);
// In the back end's source state switched to 2-D, from (0, 0) over the whole render target.
void RB_DrawFullScreenColoredQuad(const Material* material, float s0, float t0, float s1, float t1,
                                  unsigned int color);

// `count` primitives of `primType` (quads, triangles or lines) in vertex format 0 with the world matrix
// of the back end's source state: the caller writes their vertices (x, y, z, colour, and s, t when
// `hasUV`).
void Start3DImmediateRender(const Material* material, uint8_t primType, int count, bool hasUV);
void End3DImmediateRender(uint8_t primType, int count);
// One letter placed in the world: corner xyz, edges dx and dy, the glyph's texture rectangle.
void RB_DrawCharInSpace(const Material* material, const float* xyz, const float* dx, const float* dy,
                        const Glyph* glyph, unsigned int color);

// This platform has no render-target resolve and no images of the back end's own to make.
void RB_InitImages();
void R_Resolve(GfxCmdBufContext context, GfxImage* image);
