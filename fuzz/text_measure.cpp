// Arbitrary text measured and wrapped in a proportional font with double-byte glyphs, and arbitrary bytes
// measured as console text in a ring pool, in a language the input picks: a head of eleven bytes (the
// language, the limit on letters, the wrap's buffer size and width, the pool's size, its first character
// and the count), then the text. Every measurement reads only the text's bytes and the pool's.
#include "core/dvar.h"
#include "core/localization.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_font.h"
#include "support/font_fixture.h"

#include <cstring>
#include <vector>

namespace
{
void RegisterLanguage()
{
    Fuzz_RegisterLanguage("english");
}

void SetLanguage(int language)
{
    Dvar_SetIntByName("loc_language", language);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    SEH_UpdateCurrentLanguage();
}

volatile unsigned g_sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FixtureFont* fixture;
    if (!fixture)
    {
        Fuzz_StartEngineOnce();
        Fuzz_ResetRegistry(RegisterLanguage);
        fixture = new FixtureFont;
        MakeFixtureFont(fixture);
    }
    // English, then the four languages of double-byte letters.
    static const int languages[] = {0, 9, 10, 11, 12};
    uint8_t head[11] = {};
    const size_t headSize = size < sizeof(head) ? size : sizeof(head);
    if (headSize)
        memcpy(head, data, headSize);
    data += headSize;
    size -= headSize;
    SetLanguage(languages[head[0] % 5]);
    const int maxChars = (int8_t)head[1];
    const int bufferSize = (int8_t)head[2];
    const int pixels = (int16_t)(head[3] << 8 | head[4]);
    const float scale = (float)head[5] / 32.0f;
    const int poolSize = 1 << (head[6] % 10);
    const int firstChar = (int16_t)(head[7] << 8 | head[8]);
    const int charCount = (int16_t)(head[9] << 8 | head[10]);

    // The text in a block of exactly its bytes and its terminator.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    Font_s* font = &fixture->font;
    unsigned sum = (unsigned)R_TextWidth(text.data(), maxChars, font);
    sum += (unsigned)R_TextLineWrapPosition(text.data(), bufferSize, pixels, font, scale);
    sum += (unsigned)R_TextLineWrapPosition(text.data(), bufferSize, pixels, nullptr, scale);
    // The pool holds the input's bytes (repeated or cut to its size) and nothing past them.
    std::vector<char> pool((size_t)poolSize, ' ');
    for (size_t i = 0; i < pool.size() && size; ++i)
        pool[i] = (char)data[i % size];
    sum += (unsigned)R_ConsoleTextWidth(pool.data(), poolSize, firstChar, charCount, font);
    g_sink = sum;
    SetLanguage(0);
    return 0;
}
