// The state layer: render-state words, depth ranges, device viewports, samplers, the lightmap image, the
// render target, clears and console-format surfaces turned into graphics-library calls. Each sends only
// what differs from what it last applied; the library's register cache then drops what the pipe holds.
#pragma once

#include "render_back/rb_state.h"

struct dvar_s;
struct GfxImage;
struct GfxMatrix;
struct GfxViewport;
struct GfxWiiSurface;

// Render-state word 0.
constexpr unsigned int GFXS0_SRCBLEND_RGB_MASK = 0x0000000F;
constexpr unsigned int GFXS0_DSTBLEND_RGB_SHIFT = 4;
constexpr unsigned int GFXS0_DSTBLEND_RGB_MASK = 0x000000F0;
constexpr unsigned int GFXS0_BLENDOP_RGB_SHIFT = 8;
constexpr unsigned int GFXS0_BLENDOP_RGB_MASK = 0x00000700;
constexpr unsigned int GFXS0_BLEND_RGB_MASK = 0x000007FF; // factors and operation
constexpr unsigned int GFXS0_ATEST_DISABLE = 0x00000800;
constexpr unsigned int GFXS0_ATEST_SHIFT = 12;
constexpr unsigned int GFXS0_ATEST_MASK = 0x00003000;
constexpr unsigned int GFXS0_CULL_SHIFT = 14;
constexpr unsigned int GFXS0_CULL_MASK = 0x0000C000;
constexpr unsigned int GFXS0_BLEND_ALPHA_SHIFT = 16;
constexpr unsigned int GFXS0_BLEND_ALPHA_MASK = 0x07FF0000;
constexpr unsigned int GFXS0_BLENDOP_ALPHA_MASK = 0x07000000;
constexpr unsigned int GFXS0_COLORWRITE_RGB = 0x08000000;
constexpr unsigned int GFXS0_COLORWRITE_ALPHA = 0x10000000;

// Blend factors and operations of the word's fields.
constexpr unsigned int GFXS_BLEND_DISABLED = 0;
constexpr unsigned int GFXS_BLEND_ZERO = 1;
constexpr unsigned int GFXS_BLEND_ONE = 2;
constexpr unsigned int GFXS_BLEND_SRCCOLOR = 3;
constexpr unsigned int GFXS_BLEND_INVSRCCOLOR = 4;
constexpr unsigned int GFXS_BLEND_SRCALPHA = 5;
constexpr unsigned int GFXS_BLEND_INVSRCALPHA = 6;
constexpr unsigned int GFXS_BLEND_DESTALPHA = 7;
constexpr unsigned int GFXS_BLEND_INVDESTALPHA = 8;
constexpr unsigned int GFXS_BLEND_DESTCOLOR = 9;
constexpr unsigned int GFXS_BLEND_INVDESTCOLOR = 10;
constexpr unsigned int GFXS_BLENDOP_DISABLED = 0;
constexpr unsigned int GFXS_BLENDOP_ADD = 1;
constexpr unsigned int GFXS_BLENDOP_SUBTRACT = 2;
constexpr unsigned int GFXS_BLENDOP_REVSUBTRACT = 3;
constexpr unsigned int GFXS_BLENDOP_MIN = 4;
constexpr unsigned int GFXS_BLENDOP_MAX = 5;

constexpr unsigned int GFXS_CULL_INVALID = 0;
constexpr unsigned int GFXS_CULL_NONE = 1;
constexpr unsigned int GFXS_CULL_BACK = 2;
constexpr unsigned int GFXS_CULL_FRONT = 3;

// Render-state word 1.
constexpr unsigned int GFXS1_DEPTHWRITE = 0x00000001;
constexpr unsigned int GFXS1_DEPTHTEST_DISABLE = 0x00000002;
constexpr unsigned int GFXS1_DEPTHTEST_SHIFT = 2;
constexpr unsigned int GFXS1_DEPTHTEST_MASK = 0x0000000C;
constexpr unsigned int GFXS1_POLYGON_OFFSET_SHIFT = 4;
constexpr unsigned int GFXS1_POLYGON_OFFSET_MASK = 0x00000030;

constexpr unsigned int GFXS_DEPTHTEST_ALWAYS = 0;
constexpr unsigned int GFXS_DEPTHTEST_LESS = 1;
constexpr unsigned int GFXS_DEPTHTEST_EQUAL = 2;
constexpr unsigned int GFXS_DEPTHTEST_LESSEQUAL = 3;

constexpr unsigned int GFXS_POLYGON_OFFSET_0 = 0;
constexpr unsigned int GFXS_POLYGON_OFFSET_1 = 1;
constexpr unsigned int GFXS_POLYGON_OFFSET_2 = 2;
constexpr unsigned int GFXS_POLYGON_OFFSET_SHADOWMAP = 3;

// Sampler-state byte: bits 0-2 the filter (1 point, else bilinear), 3-4 the mip mode (0 none, 1 nearest,
// 2 linear), 5 clamp s, 6 clamp t, 7 clamp r (ignored).
constexpr unsigned char SAMPLER_FILTER_MASK = 0x07;
constexpr unsigned char SAMPLER_FILTER_NEAREST = 0x01;
constexpr unsigned char SAMPLER_MIPMAP_SHIFT = 3;
constexpr unsigned char SAMPLER_MIPMAP_MASK = 0x18;
constexpr unsigned char SAMPLER_CLAMP_U = 0x20;
constexpr unsigned char SAMPLER_CLAMP_V = 0x40;

// The lightmap's code image slot, and the lightmap index that means none.
constexpr int TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY = 4;
constexpr int LIGHTMAP_NONE = 31;

// Depth ranges: the scene behind the front 64th of the depth buffer, view models and 2-D in it.
constexpr float GFX_DEPTH_RANGE_SPLIT = 0.015625f;

// Buffers a clear clears.
constexpr unsigned char GFX_CLEAR_COLOR = 1;
constexpr unsigned char GFX_CLEAR_DEPTH = 2;
constexpr unsigned char GFX_CLEAR_ALPHA = 4;

// Callers apply a word only when it differs from the state's refStateBits entry, and store it there after.
void R_ChangeState_0(GfxCmdBufState* state, unsigned int stateBits0);
void R_ChangeState_1(GfxCmdBufState* state, unsigned int stateBits1);
// Both words programmed whole, whatever the pipe held.
void R_SetCompleteState(GfxDevice* device, const unsigned int* stateBits);
// The state's words programmed whole again, after something behind the state layer changed the pipe's
// pixel state (a clear): the active words, with blending as last requested, so that a later request equal
// to refStateBits, which reaches no state change, finds the pipe as that request left it.
void R_ReprogramActiveState(GfxCmdBufState* state);
void R_ForceSetBlendState(GfxDevice* device, unsigned int stateBits0);
void R_ForceSetPolygonOffset(GfxDevice* device, unsigned int stateBits1);
void R_ForceSetStencilState(GfxDevice* device, unsigned int stateBits1);

// Callers change the range only when it differs from the state's depthRangeType.
void R_ChangeDepthRange(GfxCmdBufState* state, GfxDepthRangeType type);
// The viewport and depth range on the device, with the polygon-offset bias kept on the depth offset.
void R_SetDeviceViewport(GfxDevice* device, const GfxViewport* viewport, float nearZ, float farZ);

// Binds an image to a texture stage with a sampler-state byte.
void R_SetSampler(GfxCmdBufContext context, unsigned int stage, unsigned char samplerState,
                  const GfxImage* image);
void R_DisableSampler(GfxCmdBufState* state, unsigned int stage);
// Every stage that samples the image unbound.
void R_UnbindImage(GfxCmdBufState* state, const GfxImage* image);
void R_SetTexFilter();

void R_SetLightmap(GfxCmdBufContext context, unsigned int lightmapIndex);
// The image a lightmap or colour-map override setting ("Black", "Unchanged", "White", "Gray") replaces with.
GfxImage* R_OverrideGrayscaleImage(const dvar_s* dvar);

// Nothing reaches the pipe: the viewport is derived again before the next draw.
void R_SetRenderTarget(GfxCmdBufContext context, GfxRenderTargetId id);

// Clears the whole render target (GFX_CLEAR_* buffers) with the colour; depth, stencil and viewport are not
// used. The clear leaves depth mode, alpha compare, cull, blend and write masks changed behind the device
// record and the state words: a caller that draws on calls R_ReprogramActiveState.
void R_ClearScreen(GfxDevice* device, unsigned char whichToClear, const float* color, float depth,
                   unsigned char stencil, const GfxViewport* viewport);
void R_ClearScreenInternal(GfxDevice* device, unsigned char whichToClear, const float* color, float depth,
                           unsigned char stencil, const GfxViewport* viewport);

// Surfaces in the console vertex format, through the technique's object set-up; a null world matrix
// means the source state's world matrix, sent only when it changed since it was last sent.
void R_DrawWiiSurfaces(GfxCmdBufContext context, const GfxWiiSurface* const* surfaces, int count);

struct GfxDrawPrimArgs;
void R_DrawIndexedPrimitiveUP(GfxCmdBufState* state, const GfxDrawPrimArgs* args);
