// The texture unit of the host's rasteriser: texels read out of the console's tile layouts (I4, I8, IA4,
// IA8, RGB565, RGB5A3, RGBA8, CMPR), mip levels found in the image, and the sampler's point and bilinear
// filters with clamped, repeated or mirrored coordinates. Integer arithmetic past the texel position, so
// that a sample has the same bits on every x86-64.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

// One level of a texture as the sampler reads it. `bytes` bounds every read: a texel past it reads as
// transparent black, never outside the image.
struct GXHostTexture
{
    const uint8_t* image;
    uint32_t bytes;
    uint16_t width;
    uint16_t height;
    uint8_t format; // GXTexFmt
    uint8_t wrapS;  // GXTexWrapMode
    uint8_t wrapT;
};

// Whether the decoder reads `format`.
bool GXHostTexFormatKnown(uint32_t format);

// The bytes one level of width × height texels takes in its tile layout (0 for a format not read).
uint32_t GXHostTexLevelBytes(uint32_t format, uint32_t width, uint32_t height);

// Level `level` (0 the largest) of the mip chain at `image`: its size halves down to 1 × 1 and its bytes
// follow the larger levels'. False when the level lies past `bytes`, past the chain's 1 × 1 level, or the
// format is not read.
bool GXHostTexLevel(const GXHostTexture& base, uint32_t level, GXHostTexture* out);

// The texel (x, y) of `tex`, inside its size: I formats give the intensity to all four channels, IA
// formats their alpha too, RGB565 an alpha of 255, CMPR's fourth colour of a block whose first colour is
// not the larger one is transparent black.
GXColor GXHostDecodeTexel(const GXHostTexture& tex, uint32_t x, uint32_t y);

// A sample at (s, t) in texels (texel centres at halves), after the wrap modes; bilinear weights are
// taken to 1/256 of a texel.
GXColor GXHostSampleTexture(const GXHostTexture& tex, float s, float t, bool bilinear);
