// A fixed-pitch test font with an image of its own, for the golden images of text: letters 32 to 127, each
// drawn in a cell of 8 by 16 texels as a pattern of its code's bits (two columns of four blocks, the last
// block always inked; the space empty), advancing half the font's pixel height as the disc's
// monospace fonts do. Its materials draw through the unlit 2-D technique: the font's blended by the source's
// alpha, the glow's added in proportion to it; and an icon material for inline icons, a 16 by 16 arrow
// pointing right (red, a yellow tip), which shows whether it was mirrored.
#pragma once

#include "database/xasset.h"
#include "render/r_font.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int DRAWN_FONT_COLUMNS = 16;
constexpr int DRAWN_FONT_ROWS = 6;
constexpr int DRAWN_FONT_CELL_WIDTH = 8;
constexpr int DRAWN_FONT_CELL_HEIGHT = 16;
constexpr int DRAWN_FONT_ICON_SIZE = 16;

// The records point into the holder, which must stay where it is while the font is used. The images lie in
// the holder, registered as GPU memory when the font is made: make it after the pipe's reset.
struct DrawnFont
{
    static constexpr int ATLAS_BYTES =
        DRAWN_FONT_COLUMNS * DRAWN_FONT_CELL_WIDTH * DRAWN_FONT_ROWS * DRAWN_FONT_CELL_HEIGHT * 2;
    static constexpr int ICON_BYTES = DRAWN_FONT_ICON_SIZE * DRAWN_FONT_ICON_SIZE * 4;

    alignas(32) uint8_t pixels[ATLAS_BYTES + ICON_BYTES] = {};
    std::string name;
    std::vector<Glyph> glyphs;
    Font_s font{};

    MaterialVertexShader shader{"vs_2d", nullptr};
    MaterialPass pass{};
    MaterialTechnique technique{};
    MaterialTechniqueSet techniqueSet{};
    GfxImage atlas{};
    GfxImage icon{};
    MaterialTextureDef atlasTexture{};
    MaterialTextureDef iconTexture{};
    GfxStateBits blendBits{};
    GfxStateBits addBits{};
    Material fontMaterial{};
    Material glowMaterial{};
    Material iconMaterial{};
};

void MakeDrawnFont(DrawnFont* out, const char* name, int pixelHeight);
// Gives a font record the drawn font's height, letters and materials, keeping its own name: for the fonts the
// code looks up by name in the database.
void DrawnFont_Dress(Font_s* target, const DrawnFont& font);
