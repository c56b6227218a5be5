// The glyph atlases of the sample disc's monospace fonts: a 5 x 9 pixel drawing of each letter 32 to 127,
// scaled into the cells of the font's texture (white, the letter's shape in alpha) as IA8 tiles.
#pragma once

#include <cstdint>
#include <vector>

// The texture of a font: its texels across and down, and its IA8 tiles (4 x 4 texels, each an alpha
// and an intensity byte, tiles row by row).
struct FFFontAtlas
{
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> texels;
};

enum FFFontAtlasKind
{
    // Each cell holds its letter at the size the glyph's quad is drawn.
    FF_FONT_ATLAS_LETTERS,
    // Each cell holds its letter grown and softened, drawn over the glow pass's larger quad: 1.75 times
    // the letter's width from 0.375 of it to its left, 1.125 times its height from 0.0625 of it above.
    FF_FONT_ATLAS_GLOW,
};

// The atlas of a font of that pixel height (1 to 127) on the 16 x 6 grid FF_MakeMonospaceFont's glyphs
// name: cells half the height wide (at least 1) and the height tall, letter 32 + i in column i % 16 and
// row i / 16.
void FF_MakeFontAtlas(FFFontAtlas* out, int pixelHeight, FFFontAtlasKind kind);
