// Feeds printed text (colour codes, inline images, two-byte letters, line breaks, typewriter and glow
// flags) into the console and every message window, and draws them between prints.
#include "fuzz/console_fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
const int g_printLanguages[] = {0, 1, 9, 10, 11, 12};

void DrawEverything()
{
    static const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Con_DrawMiniConsole(0, 2, 4, 1.0f);
    Con_DrawErrors(0, 2, 200, 1.0f);
    for (int window = 0; window < GAMEMSG_WINDOW_COUNT; ++window)
        Con_DrawGameMessageWindow(0, window, 10, 100, 1, 3, cls.consoleFont, 0.4f, color, 3, window * 5,
                                  static_cast<msgwnd_mode_t>(window));
    clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE;
    con.outputVisible = true;
    Con_DrawConsole(0);
    clientUIActives[0].keyCatchers = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartConsoleOnce(nullptr);
    if (size < 2)
        return 0;
    // The first two bytes set the language, the mini console's size and the typing speed.
    Fuzz_SetLanguage(g_printLanguages[data[0] % 6]);
    Dvar_SetIntByName("con_miniconlines", (data[0] >> 3) % 8);
    Dvar_SetIntByName("con_typewriterPrintSpeed", data[1] & 1 ? 0 : 40);
    Dvar_SetIntByName("con_typewriterDecayStartTime", data[1] & 2 ? 0 : 4000);
    Dvar_SetBoolByName("con_typewriterEnabledSounds", (data[1] & 4) != 0);
    Fuzz_ResetConsole();

    // Then prints, each ended by a zero byte: a channel, flags, a wrap width and the text.
    size_t pos = 2;
    int printIndex = 0;
    while (pos + 3 <= size)
    {
        const int channel = data[pos] % 30;
        const int flags = data[pos + 1];
        const int pixelWidth = data[pos + 2] & 0x80 ? 0 : data[pos + 2] * 4;
        pos += 3;
        std::string text;
        while (pos < size && data[pos])
            text += static_cast<char>(data[pos++]);
        ++pos;
        CL_ConsolePrint(0, channel, text.c_str(), flags & 0x80 ? 0 : flags * 7, pixelWidth, flags & 0x7F);
        g_fuzzClient.serverTime += 37 * (flags & 15);
        if (++printIndex % 4 == 0)
            DrawEverything();
    }
    DrawEverything();
    Con_TimeNudged(0, 50);
    g_fuzzClient.serverTime += 100000;
    DrawEverything();
    Fuzz_SetLanguage(0);
    return 0;
}
