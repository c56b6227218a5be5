// A writer-made zone of a proportional font with double-byte glyphs, its inflated content spoiled by the
// input (a 16-bit position and a byte to store there, per change): the loader must refuse a font the
// renderer would index past, and an accepted font is measured the way the renderer measures text, every
// glyph lookup inside its table.
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "render/r_font.h"
#include "support/font_fixture.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> BaseContent(FixtureFont* fixture)
{
    MakeFixtureFont(fixture);
    FFZone zone;
    zone.assets = {{ASSET_TYPE_FONT, {.font = &fixture->font}}};
    return FF_WriteInflated(zone);
}

volatile unsigned g_sink;
volatile float g_scaleSink;

void UseFont()
{
    XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_FONT, "fonts/fixtureFont");
    if (!entry || !entry->zoneIndex)
        return;
    Font_s* font = entry->asset.header.font;
    // Summed unsigned: the widths of a spoiled font may be anything.
    unsigned sum = (unsigned)R_TextHeight(font);
    g_scaleSink = R_NormalizedTextScale(font, 1.0f);
    // Every letter of one byte, both ends of the double-byte range, and each of the font's own letters
    // and their neighbours.
    for (unsigned letter = 0; letter < 0x180; ++letter)
        sum += (unsigned)R_LetterWidth(letter, font);
    sum += (unsigned)R_LetterWidth(0xFFFF, font) + (unsigned)R_LetterWidth(0x8000, font);
    for (int i = 0; i < font->glyphCount; ++i)
        for (int d = -1; d <= 1; ++d)
            sum += (unsigned)R_LetterWidth((unsigned)(font->glyphs[i].letter + d), font);
    sum += (unsigned)R_TextWidth("Hello, ^1world\nand more", 0, font);
    sum += (unsigned)R_TextLineWrapPosition("Hello, world and more", 0, 40, font, 1.0f);
    const char pool[16] = {'a', 'b', '^', '1', 'c', '^', 2, 40, 'x', 'y', 'z', 'w', 'v', 'u', 't', 's'};
    sum += (unsigned)R_ConsoleTextWidth(pool, 16, 12, 10, font);
    g_sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FixtureFont fixture;
    static FuzzSpoiledZone zone([] { return BaseContent(&fixture); });
    if (zone.Load(data, size))
        UseFont();
    return 0;
}
