// The proportional test font.
#include "support/font_fixture.h"

namespace
{
// MakeFixtureFont lays the glyphs down in ascending letter order: first 32 to 127, so that letter
// c is glyph c - 32, then the extra letters with advances of their own.
struct ExtraGlyph
{
    unsigned short letter;
    unsigned char dx;
};
// Keep these ascending and above 127, as they are appended in this order.
const ExtraGlyph s_extraGlyphs[] = {{128, 20}, {0x8260, 30}, {0x889F, 31}, {0xE040, 32}};
} // namespace

int FixtureFontAdvance(unsigned letter)
{
    // Advances run from 1 to 13: 'A' (65) gives 1 + 0 = 1 and 'B' gives 2.
    return letter == '.' ? 3 : 1 + static_cast<int>(letter % 13);
}

void MakeFixtureFont(FixtureFont* out, const char* name)
{
    out->name = name;
    out->glyphs.clear();
    for (unsigned c = 32; c < 128; ++c)
    {
        Glyph g{};
        g.letter = static_cast<unsigned short>(c);
        g.dx = static_cast<unsigned char>(FixtureFontAdvance(c));
        g.pixelWidth = g.dx;
        g.pixelHeight = FIXTURE_FONT_PIXEL_HEIGHT;
        g.x0 = 1;
        g.y0 = -FIXTURE_FONT_PIXEL_HEIGHT;
        g.s0 = static_cast<float>(c - 32) / 128.0f;
        g.t0 = 0.25f;
        g.s1 = static_cast<float>(c - 31) / 128.0f;
        g.t1 = 0.5f;
        out->glyphs.push_back(g);
    }
    for (const ExtraGlyph& e : s_extraGlyphs)
    {
        Glyph g{};
        g.letter = e.letter;
        g.dx = e.dx;
        g.pixelWidth = e.dx;
        g.pixelHeight = FIXTURE_FONT_PIXEL_HEIGHT;
        g.y0 = -FIXTURE_FONT_PIXEL_HEIGHT;
        g.s0 = 0.5f;
        g.t0 = 0.75f;
        g.s1 = 0.625f;
        g.t1 = 1.0f;
        out->glyphs.push_back(g);
    }
    // The record is filled last because adding a glyph can move the vector's storage.
    out->font = Font_s{};
    out->font.fontName = out->name.c_str();
    out->font.pixelHeight = FIXTURE_FONT_PIXEL_HEIGHT;
    out->font.glyphCount = static_cast<int>(out->glyphs.size());
    out->font.glyphs = out->glyphs.data();
}
