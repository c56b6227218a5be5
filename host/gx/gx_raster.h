// The host's software rasteriser of the 2-D path, a reader of the pipe's decoded draws: an embedded frame
// buffer of 640 × 480 colour and 24-bit depth; quads and triangles of vertex format 7 through position
// matrix, orthographic projection, viewport and scissor; texture coordinates of the identity and 2 × 4
// generations scaled by the texture-size registers; textures sampled by the sampler's words; the TEV
// evaluator's stages; alpha compare, depth, blend and write masks; the display copy, at which the frame's
// image is taken, and the frame-buffer-to-texture copies in I8 and R8 with their clear. Draws on other
// formats, other primitives or a perspective projection stay decoded and uncoloured.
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
// Draws of the 2-D path coloured since the rasteriser was switched on (tests tell a skipped draw so).
uint32_t GXHostRasterDrawCount();

struct GXHostState;
struct GXHostTevInput;
// The rasteriser's own form of the common 2-D stage set-ups (one stage of texel × rasterised colour, or
// either alone), which it uses in place of the pipe's evaluator: false when the stages of `state` are not
// such a set-up, else their result for `input` in `out`. Exposed so that tests hold it to the evaluator.
bool GXHostRasterDirectTev(const GXHostState& state, const GXHostTevInput& input, GXColor* out);
