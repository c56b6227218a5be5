// The glyph atlases of the sample disc's monospace fonts: a 5 x 9 pixel drawing of each letter 32 to 127
// and of each remote button the key names print as one letter, scaled into the cells of the font's texture
// (white, the shape in alpha) as IA8 tiles.
#pragma once

#include <cstdint>
#include <vector>

// The letters of the pad's buttons, in letter order: the key names print a button as the one letter of its
// key number, which the text drawer finds by the glyph search past the letters 32 to 127.
inline constexpr uint8_t FF_FONT_BUTTON_LETTERS[] = {1,  2,  3,  4,  5,  6,  14, 15, 16, 17,
                                                     18, 19, 20, 21, 22, 23, 28, 29, 30, 31};
// The glyphs of a monospace font: the letters 32 to 127, then the buttons.
inline constexpr int FF_FONT_GLYPH_COUNT = 96 + int(sizeof(FF_FONT_BUTTON_LETTERS));
// The atlas grid: glyph i in column i % 16 and row i / 16.
inline constexpr int FF_FONT_ATLAS_COLUMNS = 16;
inline constexpr int FF_FONT_ATLAS_ROWS = (FF_FONT_GLYPH_COUNT + FF_FONT_ATLAS_COLUMNS - 1) / FF_FONT_ATLAS_COLUMNS;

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

// The atlas of a font of that pixel height (1 to 127) on the grid FF_MakeMonospaceFont's glyphs name: cells
// half the height wide (at least 1) and the height tall, glyph i in column i % 16 and row i / 16.
void FF_MakeFontAtlas(FFFontAtlas* out, int pixelHeight, FFFontAtlasKind kind);
