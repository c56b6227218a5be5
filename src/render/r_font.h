// Bitmap fonts as the text drawing and measuring see them.
#pragma once

struct Material;

struct Glyph
{
    unsigned short letter;
    signed char x0;
    signed char y0;
    unsigned char dx; // advance in pixels
    unsigned char pixelWidth;
    unsigned char pixelHeight;
    float s0;
    float t0;
    float s1;
    float t1;
};

struct Font_s
{
    const char* fontName;
    int pixelHeight;
    int glyphCount;
    Material* material;
    Material* glowMaterial;
    Glyph* glyphs;
};

// The font of that name. Until fonts load from the database every font is a fixed-width stand-in whose
// letters all advance by half its pixel height.
Font_s* R_RegisterFont(const char* name, int imageTrack);
