// Pictures in the console's texel formats: 8-bit RGBA pixels, row by row, into the tiles of one level of
// RGBA8, RGB565, RGB5A3, IA8 or CMPR, and a picture's chain of levels, each the mean of the one above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using GxPixel = std::array<uint8_t, 4>; // red, green, blue, alpha

struct GxPicture
{
    int width = 0;
    int height = 0;
    std::vector<GxPixel> pixels; // width * height, row by row from the top
    const GxPixel& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The formats this writes; false for any other (the paletted ones and I4, I8, IA4).
bool GxTexels_FormatKnown(uint8_t format);

// One level in the format's tiles (a picture smaller than a tile fills one, the rest zero). IA8 keeps
// the mean of red, green and blue as its intensity; RGB5A3 takes its opaque 5-5-5 form where alpha is
// 255 and its 4-4-4-3 form elsewhere; CMPR picks each 4 x 4 block's two end colours from its darkest and
// lightest texels, in its four-colour form, or its three-colour form with transparent black where the
// block has a texel of alpha below 128.
std::vector<uint8_t> GxTexels_Level(const GxPicture& picture, uint8_t format);

// The picture halved (each side down to 1), each texel the rounded mean of the two or four under it.
GxPicture GxTexels_Halve(const GxPicture& picture);

// Levels from the picture down (levels of them, or every one down to 1 x 1 for 0), each in the format,
// one after the other; sets *count to the levels written.
std::vector<uint8_t> GxTexels_Chain(const GxPicture& picture, uint8_t format, int levels, int* count);
