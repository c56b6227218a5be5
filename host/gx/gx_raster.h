// The host's software rasteriser, a reader of the pipe's decoded draws: an embedded frame buffer of
// 640 × 480 colour and 24-bit depth (16-bit depth formats kept as their bits allow); every primitive kind of
// every vertex format through the position matrix, the perspective or orthographic projection, clipping
// against the near and far planes with a guard band, the viewport, the scissor and its offset, and the
// cull modes; lines and points as wide as the line-width register says, with its coordinate offsets;
// colours and coordinates from the transform unit (gx_xf.h), perspective-correct, texture coordinates
// scaled by the texture-size registers and divided by q; textures sampled by the sampler's words; the TEV
// evaluator's stages; fog, alpha compare, depth before or after texturing, blend, logic operations, write
// masks and destination alpha; the display copy, at which the frame's image is taken, and the
// frame-buffer-to-texture copies in every colour format with their clear. What the pipe meets and does
// not carry out is named among the decoder's faults (GX_HOST_FAULT_UNPERFORMED).
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

constexpr int GX_HOST_EFB_WIDTH = 640;
constexpr int GX_HOST_EFB_HEIGHT = 480;
constexpr uint32_t GX_HOST_EFB_DEPTH_MAX = 0xFFFFFF;

// The image of one display copy: rows top to bottom, red, green, blue per pixel.
struct GXHostFrameImage
{
    uint8_t rgb[GX_HOST_EFB_HEIGHT][GX_HOST_EFB_WIDTH][3];
};

// Called at every display copy, on the thread that reads the pipe (the GPU's), with the copy's image;
// `frame` counts display copies from 1 since the rasteriser was switched on.
typedef void (*GXHostFrameSink)(const GXHostFrameImage& image, uint32_t frame, void* user);

// Off by default; switching on clears the frame buffer to black, depth to its largest value, and the
// frame count. The frame buffer and image are fixed memory: nothing is allocated per frame.
void GXHostRasterEnable(bool enable);
bool GXHostRasterEnabled();
void GXHostSetFrameSink(GXHostFrameSink sink, void* user);

// The frame buffer as it stands (alpha as the pixel format keeps it: 255 without an alpha channel).
GXColor GXHostEfbColor(int x, int y);
uint32_t GXHostEfbDepth(int x, int y);
// The last display copy's image and the copies made since the rasteriser was switched on.
const GXHostFrameImage& GXHostLastFrameImage();
uint32_t GXHostRasterFrameCount();
// Draws the rasteriser took since it was switched on (tests tell a skipped draw so): all but those with
// nothing to colour (every polygon culled, an empty scissor) or in a mode the pipe does not draw.
uint32_t GXHostRasterDrawCount();

struct GXHostState;
struct GXHostTevInput;
// The rasteriser's own form of the common 2-D stage set-ups (one stage of texel × rasterised colour, or
// either alone), which it uses in place of the pipe's evaluator: false when the stages of `state` are not
// such a set-up, else their result for `input` in `out`. Exposed so that tests hold it to the evaluator.
bool GXHostRasterDirectTev(const GXHostState& state, const GXHostTevInput& input, GXColor* out);
