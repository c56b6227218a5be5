// Fonts and text measurement on a proportional font with double-byte glyphs: glyph lookup, widths,
// wrap positions, console text in its ring pool, the scrambled-text letters, and the disc's fonts found
// by name with the atlases their materials draw.
#include "core/dvar_fixture.h"
#include "core/localization.h"
#include "support/font_fixture.h"
#include "support/gfx_defaults.h"

#include "client/cl_bindings.h"
#include "database/xasset.h"
#include "host/gx/gx_texdecode.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
class FontTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        MakeFixtureFont(&fixture_);
        SEH_InitLanguage();
        SetLanguage(0);
    }
    void TearDown() override
    {
        SetLanguage(0);
        DvarTestOn<>::TearDown();
    }
    static void SetLanguage(int language)
    {
        Dvar_SetIntByName("loc_language", language);
        Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
        SEH_UpdateCurrentLanguage();
    }
    Font_s* Font() { return &fixture_.font; }
    // Width of letters of the direct glyphs, by the fixture's rule.
    static int Advance(const char* letters)
    {
        int width = 0;
        for (const char* p = letters; *p; ++p)
            width += FixtureFontAdvance(static_cast<unsigned char>(*p));
        return width;
    }
    // A text in a heap block of exactly its bytes and terminator, so a read past it is caught.
    static std::vector<char> Exact(const std::string& text)
    {
        return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
    }

    FixtureFont fixture_;
};

constexpr int JAPANESE = 11;

TEST_F(FontTest, GlyphsAreFoundDirectlyBySearchOrAsTheFallback)
{
    struct Case
    {
        unsigned letter;
        int glyph;
    };
    const Case cases[] = {
        {' ', 0},     {'a', 'a' - 32}, {127, 95},                  // the direct glyphs
        {128, 96},    {0x8260, 97},    {0x889F, 98}, {0xE040, 99}, // the sorted ones
        {200, 14},    {0x8261, 14},                                // missing letters
        {0xFFFF, 14}, {31, 14},        {0, 14}, // above every glyph, and below the direct ones
    };
    for (const Case& c : cases)
        EXPECT_EQ(R_GetCharacterGlyph(Font(), c.letter), &fixture_.glyphs[c.glyph]) << c.letter;
    EXPECT_EQ(R_LetterWidth(127, Font()), FixtureFontAdvance(127));
    EXPECT_EQ(R_LetterWidth(128, Font()), 20);
    EXPECT_EQ(R_LetterWidth(200, Font()), 3);
}

// The search stays within the glyphs: a font with none past the direct ones, held in a block of exactly
// its glyphs, gives the fallback for every other letter.
TEST_F(FontTest, ALetterPastTheGlyphsOfAFontWithoutSortedOnesIsTheFallback)
{
    std::vector<Glyph> direct(fixture_.glyphs.begin(), fixture_.glyphs.begin() + 96);
    Font_s font = fixture_.font;
    font.glyphs = direct.data();
    font.glyphCount = 96;
    for (unsigned letter : {128u, 129u, 0x8260u, 0xFFFFu})
        EXPECT_EQ(R_GetCharacterGlyph(&font, letter), &direct[14]) << letter;
}

TEST_F(FontTest, TextWidthIsTheWidestLineWithoutColourCodes)
{
    struct Case
    {
        const char* text;
        int maxChars;
        int width;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 0, Advance("abc")},
        {"ab\nabc", 0, Advance("abc")},
        {"abc\nab", 0, Advance("abc")},
        {"ab\rabc", 0, Advance("abc")},
        {"^1abc", 0, Advance("abc")},
        {"^^1", 0, Advance("^")},
        {"abc", 2, Advance("ab")},
        {"^1abc", 2, Advance("ab")}, // colour codes are no letters for the limit
        {"abc", -1, Advance("abc")},
        {"a\x01"
         "b",
         0, Advance("a") + 3 + Advance("b")}, // a control byte has no glyph
        // Icons are not recognised here: the code's bytes are letters.
        {"^\x01"
         "0a",
         0, Advance("^") + 3 + Advance("0a")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R_TextWidth(c.text, c.maxChars, Font()), c.width) << c.text << " / " << c.maxChars;
    EXPECT_EQ(R_TextWidth(nullptr, 0, Font()), 0);
}

TEST_F(FontTest, TextHeightAndNormalizedScale)
{
    EXPECT_EQ(R_TextHeight(Font()), 24);
    EXPECT_FLOAT_EQ(R_NormalizedTextScale(Font(), 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(R_NormalizedTextScale(Font(), 1.0f), 2.0f);
}

TEST_F(FontTest, WrapPositions)
{
    const int ab = Advance("ab"), abSpace = Advance("ab ");
    struct Case
    {
        const char* text;
        int bufferSize;
        int pixels;
        float scale;
        int position;
    };
    const Case cases[] = {
        // The width runs out inside the second word: the line ends at the space.
        {"ab cab", 0, abSpace + 1, 1.0f, 2},
        // A word wider than the line is not broken.
        {"abcabcabc", 0, ab, 1.0f, 9},
        // Everything fits: the end of the text.
        {"ab cab", 0, 1000, 1.0f, 6},
        // The scale counts: at 2 the line is too wide at the space itself.
        {"ab cab", 0, abSpace, 2.0f, 2},
        // A newline ends the line after itself.
        {"ab\ncab", 0, 1000, 1.0f, 3},
        // A carriage return starts the width again.
        {"abcab\rab ab", 0, abSpace + 1, 1.0f, 8},
        // A space at the start is no wrap position.
        {" abcabc", 0, ab, 1.0f, 7},
        // A text exactly the buffer long: the wrap position, or the last letter's start.
        {"ab cab", 6, 1000, 1.0f, 2},
        {"abc", 3, 1000, 1.0f, 2},
        // Past the buffer: the wrap position, or the letter's start.
        {"ab cabcab", 4, 1000, 1.0f, 2},
        {"abcabc", 4, 1000, 1.0f, 4},
        // Colour codes have no width.
        {"^1ab ^2cab", 0, abSpace + 1, 1.0f, 4},
        // An icon is a wrap position and has its width: ((0x30 - 16) x 24 + 16) / 32 = 24.
        {"ab^\x01\x30xyzwvab", 0, ab + 10, 1.0f, 2},
        {"", 0, 10, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R_TextLineWrapPosition(c.text, c.bufferSize, c.pixels, Font(), c.scale), c.position)
            << c.text << " / " << c.bufferSize << " / " << c.pixels;
    // Without a font nothing has width.
    EXPECT_EQ(R_TextLineWrapPosition("ab cab", 0, 1, nullptr, 1.0f), 6);
}

// An icon code cut off by the end of the text takes only the bytes before the terminator; the text sits
// in a block of exactly its bytes, so the eight bytes of a whole code would be read past it.
TEST_F(FontTest, AnIconCodeAtTheTextsEndReadsOnlyTheBytesThere)
{
    for (const std::string& text :
         {std::string("ab^\x02\x30"), std::string("ab^\x02"), std::string("^\x01\x30\x01")})
    {
        std::vector<char> bytes = Exact(text);
        EXPECT_EQ(R_TextLineWrapPosition(bytes.data(), 0, 1000, Font(), 1.0f), static_cast<int>(text.size()))
            << text.size();
    }
    // Its width counts: too wide, the line ends where the icon starts.
    std::vector<char> bytes = Exact("ab^\x02\x30");
    EXPECT_EQ(R_TextLineWrapPosition(bytes.data(), 0, Advance("ab") + 23, Font(), 1.0f), 2);
}

TEST_F(FontTest, ConsoleTextWidthInTheRingPool)
{
    std::vector<char> pool(256, 'z');
    // Four letters at the pool's end and six at its start.
    memcpy(&pool[252], "abca", 4);
    memcpy(&pool[0], "bcabca", 6);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 252, 10, Font()), Advance("abcabcabca"));
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 252 + 256, 10, Font()), Advance("abcabcabca"));
    // Any first position is taken modulo the pool, the largest and the negative ones too.
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 0x7FFFFFFC, 10, Font()), Advance("abcabcabca"));
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, -4, 10, Font()), Advance("abcabcabca"));
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 252, 0, Font()), 0);
    // A colour code and an icon (its width, eight bytes).
    memcpy(&pool[10], "^1ab^\x01\x30-----c", 13);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 10, 13, Font()), Advance("ab") + 24 + Advance("c"));
}

// The pool's last byte's neighbour is its first: a colour code, a double-byte letter or an icon across
// the end is read at positions modulo the pool, never past it (the pool is a block of exactly its size).
TEST_F(FontTest, ConsoleCodesAcrossThePoolsEndReadWithinThePool)
{
    std::vector<char> pool(256, 'z');
    pool[255] = '^';
    memcpy(&pool[0], "1ab", 3);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 255, 4, Font()), Advance("ab"));
    memcpy(&pool[250], "xy^\x02", 4);
    pool[254] = '\x30';
    pool[255] = '-';
    memcpy(&pool[0], "----c", 5);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 250, 11, Font()), Advance("xy") + 24 + Advance("c"));
    SetLanguage(JAPANESE);
    pool[255] = '\x82';
    pool[0] = '\x60';
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 256, 255, 2, Font()), 30);
}

// A font's height is what its file says: the icons of the tallest measure without overflowing, their sum
// saturating the width.
TEST_F(FontTest, IconsOfAVeryTallFontDoNotOverflow)
{
    Font_s tall = fixture_.font;
    tall.pixelHeight = 0x7FFFFFFF;
    // ((0x30 - 16) x (2^31 - 1) + 16) / 32 = 2^31 - 1.
    std::vector<char> pool(16, 'a');
    memcpy(&pool[0], "^\x01\x30-----^\x02\x30-----", 16);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 16, 0, 8, &tall), 0x7FFFFFFF);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 16, 0, 16, &tall), 0x7FFFFFFF);
    tall.pixelHeight = -0x7FFFFFFF;
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 16, 0, 16, &tall), -0x7FFFFFFF - 1);
    // The wrap compares the whole width with the room: a negative icon leaves the line short, a tall
    // one ends it where the icon starts.
    EXPECT_EQ(R_TextLineWrapPosition("a^\x01\x30-----b", 0, 1000, &tall, 1.0f), 10);
    tall.pixelHeight = 0x7FFFFFFF;
    EXPECT_EQ(R_TextLineWrapPosition("a^\x01\x30-----b", 0, 1000, &tall, 1.0f), 1);
}

// More bytes than the pool holds measure the pool once.
TEST_F(FontTest, ConsoleTextTakesAtMostThePoolsSize)
{
    std::vector<char> pool(16, 'a');
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 16, 5, 16, Font()), 16 * Advance("a"));
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 16, 5, 40, Font()), 16 * Advance("a"));
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 16, 5, 0x7FFFFFFF, Font()), 16 * Advance("a"));
}

TEST_F(FontTest, DoubleByteLettersOfTheCurrentLanguage)
{
    const char* text = "\x82\x60\x88\x9F"
                       "a";
    // Outside an Asian language the bytes are single letters without glyphs but '`' (0x60).
    EXPECT_EQ(R_TextWidth(text, 0, Font()), 3 + Advance("`") + 3 + 3 + Advance("a"));
    SetLanguage(JAPANESE);
    EXPECT_EQ(R_TextWidth(text, 0, Font()), 30 + 31 + Advance("a"));
    EXPECT_EQ(R_TextWidth(text, 2, Font()), 30 + 31);
    EXPECT_EQ(R_TextWidth("\xE0\x40", 0, Font()), 32);
    // A double-byte code without a glyph is the fallback.
    EXPECT_EQ(R_TextWidth("\x82\x61", 0, Font()), 3);
    // Wrapping steps over both bytes: the space's start is byte 4.
    EXPECT_EQ(R_TextLineWrapPosition("\x82\x60\x88\x9F \x82\x60\x82\x60", 0, 62, Font(), 1.0f), 4);
    std::vector<char> pool(8, 'a');
    memcpy(&pool[2], "\x88\x9F", 2);
    EXPECT_EQ(R_ConsoleTextWidth(pool.data(), 8, 1, 4, Font()), Advance("a") + 31 + Advance("a"));
}

TEST_F(FontTest, RandomLettersComeFromTheAlphabetByTheGenerator)
{
    // The generator's values for these seeds are 0, 16838, 15930, 19565 and 3536.
    struct Case
    {
        int seed;
        char letter;
    };
    const Case cases[] = {{0, 'A'}, {1, 'k'}, {-1, '7'}, {7, 'j'}, {123456789, 'C'}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(R_FontGetRandomLetter(Font(), c.seed), c.letter) << c.seed;
        EXPECT_EQ(R_FontGetRandomLetter(nullptr, c.seed), c.letter) << c.seed;
    }
}

class DiscFontTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        GfxDefaults_Load();
    }
    void TearDown() override
    {
        GfxDefaults_Unload();
        DvarTestOn<>::TearDown();
    }
};

TEST_F(DiscFontTest, TheDiscsFontsAreMonospaceAtTheirHeights)
{
    struct Case
    {
        const char* name;
        int pixelHeight;
    };
    const Case cases[] = {
        {"fonts/consoleFont", 16},  {"fonts/smallFont", 16},     {"fonts/normalFont", 16},
        {"fonts/smallDevFont", 16}, {"fonts/bigDevFont", 24},    {"fonts/bigFont", 24},
        {"fonts/boldFont", 24},     {"fonts/objectiveFont", 24}, {"fonts/extraBigFont", 48},
        {"fonts/hudBigFont", 48},
    };
    for (const Case& c : cases)
    {
        Font_s* font = R_RegisterFont(c.name, 0);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_STREQ(font->fontName, c.name);
        EXPECT_EQ(R_TextHeight(font), c.pixelHeight) << c.name;
        // The letters 32 to 127 and the twenty buttons of the pad.
        EXPECT_EQ(font->glyphCount, 116) << c.name;
        EXPECT_EQ(R_TextWidth("Hello, world", 0, font), 12 * (c.pixelHeight / 2)) << c.name;
        EXPECT_EQ(R_RegisterFont(c.name, 3), font) << c.name;
    }
    // Names are found in any case.
    EXPECT_EQ(R_RegisterFont("FONTS/CONSOLEFONT", 0), R_RegisterFont("fonts/consoleFont", 0));
}

// Each font draws its letters from an atlas the host's decoder reads: white texels with the letter's
// shape in alpha, in the cell its glyph names. 'I' is a stem down its cell's middle with clear edges, the
// space is clear all through, and the glow's atlas has a glow where the letter is.
TEST_F(DiscFontTest, TheDiscsFontsDrawTheirLettersFromTheirAtlases)
{
    const char* const names[] = {"fonts/consoleFont", "fonts/bigFont", "fonts/hudBigFont"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        Font_s* font = R_RegisterFont(name, 0);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->material, nullptr);
        ASSERT_NE(font->glowMaterial, nullptr);
        EXPECT_NE(font->material, font->glowMaterial);
        for (const Material* material : {font->material, font->glowMaterial})
        {
            ASSERT_NE(material->techniqueSet, nullptr);
            EXPECT_STREQ(material->techniqueSet->name, "2d");
            ASSERT_EQ(material->textureCount, 1);
        }
        const GfxImage* letters = font->material->textureTable[0].u.image;
        const GfxImage* glow = font->glowMaterial->textureTable[0].u.image;
        ASSERT_NE(letters, nullptr);
        ASSERT_NE(glow, nullptr);
        const int cellWidth = font->pixelHeight / 2, cellHeight = font->pixelHeight;
        for (const GfxImage* image : {letters, glow})
        {
            EXPECT_EQ(image->texture.TexelFormat, GX_TF_IA8);
            EXPECT_EQ(image->width, 16 * cellWidth);
            EXPECT_EQ(image->height, 8 * cellHeight);
            ASSERT_NE(image->pixels, nullptr);
        }
        auto texture = [](const GfxImage* image)
        {
            return GXHostTexture{image->pixels,
                                 uint32_t(image->cardMemory.platform),
                                 image->width,
                                 image->height,
                                 uint8_t(GX_TF_IA8),
                                 GX_CLAMP,
                                 GX_CLAMP};
        };
        // The texel at (x, y) of a letter's cell, its corner where the glyph's texture rectangle starts.
        auto texel = [&](const GfxImage* image, char letter, int x, int y)
        {
            const Glyph* glyph = R_GetCharacterGlyph(font, static_cast<unsigned char>(letter));
            EXPECT_EQ(glyph->letter, static_cast<unsigned char>(letter));
            return GXHostDecodeTexel(texture(image), uint32_t(glyph->s0 * float(image->width) + 0.5f) + x,
                                     uint32_t(glyph->t0 * float(image->height) + 0.5f) + y);
        };
        int spaceAlpha = 0;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                spaceAlpha += texel(letters, ' ', x, y).a;
        EXPECT_EQ(spaceAlpha, 0);
        const int middle = cellHeight / 2;
        const GXColor stem = texel(letters, 'I', cellWidth / 2, middle);
        EXPECT_GT(stem.a, 100);
        EXPECT_EQ(stem.r, 255);
        EXPECT_EQ(texel(letters, 'I', 0, middle).a, 0);
        EXPECT_EQ(texel(letters, 'I', cellWidth - 1, middle).a, 0);
        EXPECT_GT(texel(glow, 'I', cellWidth / 2, middle).a, 100);
        EXPECT_EQ(texel(glow, ' ', cellWidth / 2, middle).a, 0);
    }
}

// The key names print a pad button as the one letter of its key number, below the space. Each such letter
// has a glyph of its own in every font (not the fallback), a whole advance wide, whose cell holds a shape
// that no other button's or letter's cell repeats, and whose glow is there too.
TEST_F(DiscFontTest, EveryButtonTheKeyNamesPrintHasAShapeOfItsOwn)
{
    SEH_InitLanguage();
    std::set<unsigned> buttons;
    for (int keynum = 0; keynum < 256; ++keynum)
    {
        char name[32];
        Key_KeynumToString(keynum, 1, name, sizeof(name));
        if (name[0] && !name[1] && static_cast<unsigned char>(name[0]) < ' ')
            buttons.insert(static_cast<unsigned char>(name[0]));
    }
    // The remote's A, B, 1, 2, plus and minus, the cross's four ways, the nunchuk's C, Z and stick.
    for (unsigned button : {1u, 2u, 3u, 4u, 14u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 28u, 29u, 30u, 31u})
        EXPECT_EQ(buttons.count(button), 1u) << button;

    for (const char* name : {"fonts/consoleFont", "fonts/bigFont", "fonts/hudBigFont"})
    {
        SCOPED_TRACE(name);
        Font_s* font = R_RegisterFont(name, 0);
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->material, nullptr);
        const GfxImage* image = font->material->textureTable[0].u.image;
        const GfxImage* glow = font->glowMaterial->textureTable[0].u.image;
        const int cellWidth = font->pixelHeight / 2, cellHeight = font->pixelHeight;
        // A glyph's cell as its alphas, row by row.
        auto cell = [&](const GfxImage* atlas, const Glyph* glyph)
        {
            const GXHostTexture texture{atlas->pixels,   uint32_t(atlas->cardMemory.platform),
                                        atlas->width,    atlas->height,
                                        uint8_t(GX_TF_IA8), GX_CLAMP,
                                        GX_CLAMP};
            const uint32_t left = uint32_t(glyph->s0 * float(atlas->width) + 0.5f);
            const uint32_t top = uint32_t(glyph->t0 * float(atlas->height) + 0.5f);
            std::vector<uint8_t> alphas;
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x)
                    alphas.push_back(GXHostDecodeTexel(texture, left + uint32_t(x), top + uint32_t(y)).a);
            return alphas;
        };
        auto inked = [](const std::vector<uint8_t>& alphas)
        {
            int sum = 0;
            for (uint8_t a : alphas)
                sum += a;
            return sum;
        };
        std::vector<std::vector<uint8_t>> shapes;
        for (unsigned letter = ' '; letter < 127; ++letter)
            shapes.push_back(cell(image, R_GetCharacterGlyph(font, letter)));
        for (unsigned button : buttons)
        {
            SCOPED_TRACE(button);
            const Glyph* glyph = R_GetCharacterGlyph(font, button);
            EXPECT_EQ(glyph->letter, button);
            EXPECT_EQ(glyph->dx, cellWidth);
            EXPECT_EQ(glyph->pixelWidth, cellWidth);
            EXPECT_EQ(glyph->pixelHeight, cellHeight);
            EXPECT_FLOAT_EQ((glyph->s1 - glyph->s0) * float(image->width), float(cellWidth));
            EXPECT_FLOAT_EQ((glyph->t1 - glyph->t0) * float(image->height), float(cellHeight));
            const std::vector<uint8_t> shape = cell(image, glyph);
            EXPECT_GT(inked(shape), 255 * 4);
            EXPECT_GT(inked(cell(glow, glyph)), 255 * 4);
            for (const std::vector<uint8_t>& other : shapes)
                EXPECT_NE(shape, other);
            shapes.push_back(shape);
        }
    }
}

TEST_F(DiscFontTest, AMissingFontIsTheDefaultFontUnderItsOwnName)
{
    Font_s* font = R_RegisterFont("fonts/noSuchFont", 0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->fontName, "fonts/noSuchFont");
    EXPECT_EQ(font->pixelHeight, 16);
    EXPECT_NE(font, R_RegisterFont("fonts/consoleFont", 0));
    EXPECT_TRUE(ConsoleText().find("Could not load font \"fonts/noSuchFont\".") != std::string::npos);
}
} // namespace
