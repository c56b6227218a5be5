// Text width over the texts the HUD measures (ammo counts, names, hints, objectives, subtitles and
// menu items, with colour codes and a letter past the font's glyphs) in the HUD's small font, against
// strlen of the same texts. strlen only finds each text's end; the width also reads every letter,
// skips colour codes, looks up its glyph and keeps the widest line, so the ratio is the price of
// measuring over merely walking the bytes. Before timing, the widths must be what the monospace font
// gives them (half its height per letter of the widest line); a width that differs fails the benchmark
// (exit code 1).
#include "ratio_report.h"
#include "render/r_font.h"
#include "tools/ff_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
const char* const s_hudTexts[] = {
    "30",
    "90",
    "120",
    "[TK]Miller",
    "Pvt. Henderson",
    "Sgt. Roebuck",
    "Press ^3[{+activate}]^7 to pick up the Thompson",
    "Press ^3[{+melee}]^7 to bayonet charge",
    "Hold ^3[{+breath_sprint}]^7 to steady your aim",
    "Objective: Reach the ^1extraction^7 point",
    "Objective: Destroy the three flak guns (2 remaining)",
    "Follow Sgt. Roebuck",
    "^2Checkpoint reached",
    "Game saved",
    "Grenade",
    "You were killed by a grenade.\nWatch for the grenade indicator.",
    "Caf\xe9 de la Gare",
    "AMMO",
    "Resume Game",
    "Restart Level",
    "Options",
    "Quit to Main Menu",
    "Roebuck: Keep moving! Don't let them pin you down!",
    "Polonsky: They're coming through the trees!",
};
constexpr int FONT_PIXEL_HEIGHT = 16;

Font_s* HudFont()
{
    static FFMonospaceFont* font = []
    {
        auto* f = new FFMonospaceFont;
        FF_MakeMonospaceFont(f, "fonts/smallFont", FONT_PIXEL_HEIGHT);
        return f;
    }();
    return &font->font;
}

// The width the monospace font gives a text: half its height per letter of the widest line, colour
// codes not counted.
int ExpectedWidth(const char* text)
{
    int widest = 0, line = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '\n' || *p == '\r')
            line = 0;
        else if (*p == '^' && p[1] >= '0' && p[1] <= '9')
            ++p;
        else
            widest = std::max(widest, ++line);
    }
    return widest * (FONT_PIXEL_HEIGHT / 2);
}

void BM_TextWidth(benchmark::State& state)
{
    Font_s* font = HudFont();
    for (auto _ : state)
    {
        int sum = 0;
        for (const char* text : s_hudTexts)
            sum += R_TextWidth(text, 0, font);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)std::size(s_hudTexts));
}

void BM_Strlen(benchmark::State& state)
{
    for (auto _ : state)
    {
        size_t sum = 0;
        for (const char* text : s_hudTexts)
        {
            // The texts are constants: keep the compiler from folding the lengths.
            const char* p = text;
            benchmark::DoNotOptimize(p);
            sum += strlen(p);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)std::size(s_hudTexts));
}

bool SameAnswers()
{
    bool same = true;
    for (const char* text : s_hudTexts)
    {
        const int width = R_TextWidth(text, 0, HudFont());
        if (width != ExpectedWidth(text))
        {
            printf("\"%s\" measures %d, not %d\n", text, width, ExpectedWidth(text));
            same = false;
        }
    }
    return same;
}

BENCHMARK(BM_TextWidth);
BENCHMARK(BM_Strlen);
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!SameAnswers())
    {
        printf("a width is not the font's: no ratio is printed\n");
        return 1;
    }
    printf("every text measures as the monospace font gives it\n");
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n%zu HUD texts in a %d-pixel font\n", std::size(s_hudTexts), FONT_PIXEL_HEIGHT);
    printf("Time ratios over paired repetitions (higher: the first is slower):\n");
    reporter.PrintRatio("R_TextWidth / strlen", "BM_TextWidth", "BM_Strlen", "at most 8");
    benchmark::Shutdown();
    return 0;
}
