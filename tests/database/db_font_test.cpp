// Fonts: a writer-made font loads back with every field and glyph, and the fonts the renderer would index
// past are refused with the corrupt-zone error.
#include "support/fastfile_support.h"
#include "support/font_fixture.h"

#include "database/database.h"
#include "database/db_fields.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace
{
class FontLoadTest : public DatabaseTest
{
};

std::vector<uint8_t> FontZone(Font_s* font)
{
    FFZone zone;
    zone.assets = {{ASSET_TYPE_FONT, {.font = font}}};
    return FF_WriteZone(zone);
}

TEST_F(FontLoadTest, TheStoredRecordsHaveTheirStoredSizes)
{
    DB_InitStoredTypes();
    EXPECT_EQ(DB_GetAssetStoredType(ASSET_TYPE_FONT), &db_type_Font);
    // Name, pixel height, glyph count, two materials and the glyphs: six 4-byte fields.
    EXPECT_EQ(db_type_Font.storedSize, 6u * 4u);
    // Letter, five bytes and a pad byte, four texture coordinates.
    EXPECT_EQ(db_type_Glyph.storedSize, 2u + 5u + 1u + 4u * 4u);
    EXPECT_EQ(db_type_Glyph.storedAlign, 4u);
}

// The writer lays the record and its glyphs out big-endian at their stored offsets: the height, the glyph
// count and the two null materials after the name's code, then the glyph table's code; a glyph is the
// letter, five bytes and a pad, and four floats.
TEST_F(FontLoadTest, TheStoredBytesAreBigEndianAtTheirOffsets)
{
    FixtureFont fixture;
    MakeFixtureFont(&fixture);
    FFZone zone;
    zone.assets = {{ASSET_TYPE_FONT, {.font = &fixture.font}}};
    const std::vector<uint8_t> content = FF_WriteInflated(zone);
    const uint8_t record[] = {0, 0, 0, 24, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0};
    auto at = std::search(content.begin(), content.end(), std::begin(record), std::end(record));
    ASSERT_NE(at, content.end());
    ASSERT_GE(at - content.begin(), 4);
    EXPECT_NE(std::vector<uint8_t>(at - 4, at), std::vector<uint8_t>(4, 0)) << "the name's code";
    EXPECT_NE(std::vector<uint8_t>(at + 16, at + 20), std::vector<uint8_t>(4, 0)) << "the glyphs' code";
    // Glyph 0, the space: 7 pixels, offsets 1 and -24, texture (0, 0.25) to (1/128, 0.5).
    const uint8_t space[] = {0x00, 0x20, 0x01, 0xE8, 7,    7,    24,   0,    0x00, 0x00, 0x00, 0x00,
                             0x3E, 0x80, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00};
    auto glyphs = std::search(at, content.end(), std::begin(space), std::end(space));
    ASSERT_NE(glyphs, content.end());
    // Glyph 96, the first sorted one, 96 records of 24 bytes on: the letter 128.
    ASSERT_GE(content.end() - glyphs, 97 * 24);
    EXPECT_EQ(glyphs[96 * 24], 0x00);
    EXPECT_EQ(glyphs[96 * 24 + 1], 0x80);
    EXPECT_EQ(glyphs[96 * 24 + 4], 20);
}

TEST_F(FontLoadTest, AFontLoadsWithEveryGlyph)
{
    FixtureFont fixture;
    MakeFixtureFont(&fixture, "fonts/fixtureFont");
    FF_LoadZoneBytes(FontZone(&fixture.font), "z");

    Font_s* font = DB_FindXAssetHeader(ASSET_TYPE_FONT, "fonts/fixtureFont", false, 0).font;
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font, &fixture.font);
    EXPECT_STREQ(font->fontName, "fonts/fixtureFont");
    EXPECT_EQ(font->pixelHeight, FIXTURE_FONT_PIXEL_HEIGHT);
    ASSERT_EQ(font->glyphCount, static_cast<int>(fixture.glyphs.size()));
    EXPECT_EQ(font->material, nullptr);
    EXPECT_EQ(font->glowMaterial, nullptr);
    ASSERT_NE(font->glyphs, nullptr);
    for (int i = 0; i < font->glyphCount; ++i)
    {
        const Glyph& a = font->glyphs[i];
        const Glyph& b = fixture.glyphs[i];
        EXPECT_EQ(a.letter, b.letter) << i;
        EXPECT_EQ(a.x0, b.x0) << i;
        EXPECT_EQ(a.y0, b.y0) << i;
        EXPECT_EQ(a.dx, b.dx) << i;
        EXPECT_EQ(a.pixelWidth, b.pixelWidth) << i;
        EXPECT_EQ(a.pixelHeight, b.pixelHeight) << i;
        EXPECT_EQ(a.s0, b.s0) << i;
        EXPECT_EQ(a.t0, b.t0) << i;
        EXPECT_EQ(a.s1, b.s1) << i;
        EXPECT_EQ(a.t1, b.t1) << i;
    }
}

TEST_F(FontLoadTest, FontsTheRendererWouldIndexPastAreRefused)
{
    struct Case
    {
        const char* what;
        void (*change)(FixtureFont&);
        const char* reason;
    };
    const Case cases[] = {
        {"95 glyphs", [](FixtureFont& f) { f.font.glyphCount = 95; }, "font with fewer than 96 glyphs"},
        {"no glyphs",
         [](FixtureFont& f)
         {
             f.font.glyphCount = 0;
             f.font.glyphs = nullptr;
         },
         "font with fewer than 96 glyphs"},
        {"no glyph table", [](FixtureFont& f) { f.font.glyphs = nullptr; }, "font with fewer than 96 glyphs"},
        {"a pixel height of 0", [](FixtureFont& f) { f.font.pixelHeight = 0; },
         "font with a pixel height of 0"},
        {"sorted glyphs out of order", [](FixtureFont& f) { std::swap(f.glyphs[97], f.glyphs[98]); },
         "font glyphs out of letter order"},
        {"the last glyph out of order", [](FixtureFont& f) { f.glyphs.back().letter = 129; },
         "font glyphs out of letter order"},
        // A negative count cannot be written as an array: the file says -1 and holds no glyphs.
        {"a negative glyph count",
         [](FixtureFont& f)
         {
             f.font.glyphCount = -1;
             f.font.glyphs = nullptr;
         },
         "font with fewer than 96 glyphs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FixtureFont fixture;
        MakeFixtureFont(&fixture);
        c.change(fixture);
        // Each case's reason is looked for in a history of its own.
        memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        EXPECT_CORRUPT_ZONE("z", c.reason, FF_LoadZoneBytes(FontZone(&fixture.font), "z"));
        EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_FONT, "fonts/fixtureFont"));
        DB_ResetDatabaseForTest();
    }
}

// The refusals leave fonts the renderer reads safely: exactly the 96 direct glyphs, a negative height,
// and letters of the direct glyphs in any order (they are read by position).
TEST_F(FontLoadTest, FontsTheRendererReadsSafelyLoad)
{
    FixtureFont direct;
    MakeFixtureFont(&direct, "fonts/direct");
    direct.font.glyphCount = 96;
    FixtureFont negative;
    MakeFixtureFont(&negative, "fonts/negative");
    negative.font.pixelHeight = -8;
    FixtureFont shuffled;
    MakeFixtureFont(&shuffled, "fonts/shuffled");
    std::swap(shuffled.glyphs[0], shuffled.glyphs[95]);
    FFZone zone;
    zone.assets = {{ASSET_TYPE_FONT, {.font = &direct.font}},
                   {ASSET_TYPE_FONT, {.font = &negative.font}},
                   {ASSET_TYPE_FONT, {.font = &shuffled.font}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_FONT, "fonts/direct", false, 0).font->glyphCount, 96);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_FONT, "fonts/negative", false, 0).font->pixelHeight, -8);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_FONT, "fonts/shuffled", false, 0).font->glyphs[0].letter, 127);
}
} // namespace
