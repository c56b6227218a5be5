// Fonts by name, the glyph of a letter, and text measured the way the text drawer lays it out: widths,
// wrap positions and the width of console text in its ring pool.
#include "render/r_font.h"

#include "core/localization.h"
#include "core/q_math.h"
#include "database/database.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace
{
// No limit, for a maxChars or bufferSize of 0 or less.
constexpr int TEXT_NO_LIMIT = 0x7FFFFFFF;
// Glyphs 0 to 95 are the letters 32 to 127 in order; the rest are sorted by letter for the search.
constexpr int FONT_FIRST_LETTER = 32;
constexpr int FONT_DIRECT_GLYPHS = 96;
constexpr int FONT_FALLBACK_GLYPH = 14; // '.'
// '^', a kind byte, a size byte and five more.
constexpr int ICON_CODE_BYTES = 8;

const char MYRANDOMCHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
constexpr unsigned RANDOM_CHAR_COUNT = sizeof(MYRANDOMCHARS) - 1;
static_assert(RANDOM_CHAR_COUNT == 62);

bool IsColorDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

bool IsIconKind(unsigned c)
{
    return c == 1 || c == 2;
}

// The width of an embedded icon whose size byte is w; a null font measures nothing. Worked in 64 bits: a
// font's pixel height is whatever its file says, and the product would overflow an int.
int64_t IconWidth(signed char w, const Font_s* font)
{
    const int64_t pixelHeight = font ? font->pixelHeight : 0;
    return ((w - 16) * pixelHeight + 16) / 32;
}

// A sum of widths as the int the callers take, the icons of a very tall font saturating it.
int ClampWidth(int64_t width)
{
    return static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// The letter at *text, moving past its bytes. Outside the languages of double-byte letters every byte is a
// letter of its own, which the text measures read without the decoder's other work.
unsigned ReadLetter(const char** text, bool doubleByte)
{
    if (!doubleByte)
        return static_cast<unsigned char>(*(*text)++);
    int trailing;
    return SEH_ReadCharFromString(text, &trailing);
}

int GlyphAdvance(Font_s* font, unsigned letter)
{
    return font ? R_GetCharacterGlyph(font, letter)->dx : 0;
}
} // namespace

Font_s* R_RegisterFont(const char* name, int imageTrack)
{
    (void)imageTrack;
    return DB_FindXAssetHeader(ASSET_TYPE_FONT, name, true, -1).font;
}

Glyph* R_GetCharacterGlyph(Font_s* font, unsigned letter)
{
    if (letter - FONT_FIRST_LETTER <= FONT_DIRECT_GLYPHS - 1)
        return &font->glyphs[letter - FONT_FIRST_LETTER];
    // The search stays inside the sorted glyphs: a letter above them all, or a font with none past the
    // direct ones, never reads past the table.
    int bottom = FONT_DIRECT_GLYPHS;
    int top = font->glyphCount - 1;
    while (bottom <= top)
    {
        const int mid = bottom + (top - bottom) / 2;
        const unsigned at = font->glyphs[mid].letter;
        if (at == letter)
            return &font->glyphs[mid];
        if (at < letter)
            bottom = mid + 1;
        else
            top = mid - 1;
    }
    return &font->glyphs[FONT_FALLBACK_GLYPH];
}

int R_LetterWidth(unsigned letter, Font_s* font)
{
    return R_GetCharacterGlyph(font, letter)->dx;
}

int R_TextHeight(Font_s* font)
{
    return font ? font->pixelHeight : 0;
}

float R_NormalizedTextScale(Font_s* font, float scale)
{
    if (!font)
        return scale;
    return scale * 48.0f / static_cast<float>(font->pixelHeight);
}

namespace
{
// The width of the widest line, the language's reading of letters fixed for the whole text. Advances are
// never negative, so a line is widest at its end.
template <bool DoubleByte> int TextWidthIn(const char* p, int maxChars, Font_s* font)
{
    int count = 0;
    int lineWidth = 0;
    int widest = 0;
    const Glyph* direct = font->glyphs;
    // Icons are not told apart here: their bytes measure as letters, as the drawer's layout does not.
    while (*p && count < maxChars)
    {
        const unsigned letter = ReadLetter(&p, DoubleByte);
        if (letter - FONT_FIRST_LETTER <= FONT_DIRECT_GLYPHS - 1)
        {
            if (letter == '^' && IsColorDigit(static_cast<unsigned char>(*p)))
                ++p;
            else
            {
                lineWidth += direct[letter - FONT_FIRST_LETTER].dx;
                ++count;
            }
        }
        else if (letter == '\r' || letter == '\n')
        {
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
        }
        else
        {
            lineWidth += R_GetCharacterGlyph(font, letter)->dx;
            ++count;
        }
    }
    return std::max(widest, lineWidth);
}
} // namespace

int R_TextWidth(const char* text, int maxChars, Font_s* font)
{
    // Without a font every letter measures nothing.
    if (!text || !font)
        return 0;
    if (maxChars <= 0)
        maxChars = TEXT_NO_LIMIT;
    return Language_IsAsian() ? TextWidthIn<true>(text, maxChars, font)
                              : TextWidthIn<false>(text, maxChars, font);
}

int R_TextLineWrapPosition(const char* text, int bufferSize, int pixelsAvailable, Font_s* font, float scale)
{
    if (!text)
        return 0;
    if (bufferSize <= 0)
        bufferSize = TEXT_NO_LIMIT;
    int64_t used = 0;
    int wrap = -1;
    int lastStart = 0;
    int pos = 0;
    const bool doubleByte = Language_IsAsian();
    while (text[pos])
    {
        const int start = pos;
        lastStart = start;
        const char* p = text + pos;
        const unsigned letter = ReadLetter(&p, doubleByte);
        pos = static_cast<int>(p - text);
        if (letter == '\r')
        {
            used = 0;
            continue;
        }
        if (letter == '\n')
            return pos;
        const auto next = static_cast<unsigned char>(text[pos]);
        if (letter == '^' && IsColorDigit(next))
            ++pos;
        else if (letter == '^' && IsIconKind(next))
        {
            used += IconWidth(static_cast<signed char>(text[pos + 1]), font);
            if (start != 0)
                wrap = start;
            // A code cut off by the text's end takes only the bytes that are there.
            for (int k = 1; k < ICON_CODE_BYTES && text[pos]; ++k)
                ++pos;
        }
        else
        {
            used += GlyphAdvance(font, letter);
            if (start != 0 && letter < 256 && isspace(static_cast<int>(letter)))
                wrap = start;
        }
        if (wrap >= 0 && static_cast<float>(used) * scale > static_cast<float>(pixelsAvailable))
            return wrap;
        if (pos > bufferSize)
            return wrap >= 0 ? wrap : start;
    }
    if (pos == bufferSize)
        return wrap >= 0 ? wrap : lastStart;
    return pos;
}

int R_ConsoleTextWidth(const char* textPool, int poolSize, int firstChar, int charCount, Font_s* font)
{
    if (!textPool || poolSize <= 0 || charCount <= 0)
        return 0;
    const int mask = poolSize - 1;
    // The text is a stretch of the ring: no more than the whole pool, every byte read at its position
    // modulo the pool, and the walk ends once the stretch's bytes are used up, whatever a letter or an
    // icon straddling its end would skip.
    const int bytes = std::min(charCount, poolSize);
    const bool doubleByte = Language_IsAsian();
    int64_t width = 0;
    int consumed = 0;
    const int start = firstChar & mask;
    while (consumed < bytes)
    {
        const int pos = (start + consumed) & mask;
        const auto first = static_cast<unsigned char>(textPool[pos]);
        const auto second = static_cast<unsigned char>(textPool[(pos + 1) & mask]);
        int used = 1;
        unsigned letter = first;
        if (doubleByte)
        {
            int trailing;
            letter = SEH_DecodeLetter(first, second, &used, &trailing);
        }
        if (letter == '^' && IsColorDigit(second))
            used = 2;
        else if (letter == '^' && IsIconKind(second))
        {
            width += IconWidth(static_cast<signed char>(textPool[(pos + 2) & mask]), font);
            used = ICON_CODE_BYTES;
        }
        else
            width += GlyphAdvance(font, letter);
        consumed += used;
    }
    return ClampWidth(width);
}

char R_FontGetRandomLetter(Font_s* font, int seed)
{
    (void)font;
    // Taken unsigned, so no generator value can index before the alphabet.
    const auto value = static_cast<unsigned>(RandWithSeed(&seed));
    return MYRANDOMCHARS[value % RANDOM_CHAR_COUNT];
}
