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

// Glyph order of a font: glyphs 0 to 95 are the letters 32 to 127; those from 96 on are the other letters
// sorted by letter (the database refuses a font that breaks this, has fewer than 96 glyphs or a pixel
// height of 0).

// The font asset of that name, waited for; a missing one is the database's default font under that name.
Font_s* R_RegisterFont(const char* name, int imageTrack);
// The glyph of a letter (a double-byte letter is first x 256 + second); a letter without one has the
// glyph of '.'.
Glyph* R_GetCharacterGlyph(Font_s* font, unsigned letter);
int R_LetterWidth(unsigned letter, Font_s* font);
// A letter of the scrambled-text alphabet picked by the generator from seed; the font is not used.
char R_FontGetRandomLetter(Font_s* font, int seed);

// Text metrics in font pixels. Letters are read with the current language's double-byte letters; "^"
// and a digit is a colour code of no width.
int R_TextWidth(const char* text, int maxChars, Font_s* font);
int R_TextHeight(Font_s* font);
// The scale that draws the font at the size a 48-pixel font has at scale.
float R_NormalizedTextScale(Font_s* font, float scale);
int R_TextLineWrapPosition(const char* text, int bufferSize, int pixelsAvailable, Font_s* font, float scale);
// The width of charCount bytes from firstChar of a ring pool of poolSize bytes (a power of two).
int R_ConsoleTextWidth(const char* textPool, int poolSize, int firstChar, int charCount, Font_s* font);
