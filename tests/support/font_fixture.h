// A proportional test font with double-byte glyphs: 24 pixels high; letter c of 32 to 127 advances
// 1 + c % 13 pixels, but '.' (glyph 14, the fallback) 3; after them the letters 128 (20 pixels) and the
// Japanese double-byte letters 0x8260 (30), 0x889F (31) and 0xE040 (32), sorted by letter.
#pragma once

#include "render/r_font.h"

#include <string>
#include <vector>

constexpr int FIXTURE_FONT_PIXEL_HEIGHT = 24;

// The record points into the holder, which must stay where it is while the font is used.
struct FixtureFont
{
    std::string name;
    std::vector<Glyph> glyphs;
    Font_s font{};
};

void MakeFixtureFont(FixtureFont* out, const char* name = "fonts/fixtureFont");
// The advance the fixture gives a letter of its direct glyphs (32 to 127).
int FixtureFontAdvance(unsigned letter);
