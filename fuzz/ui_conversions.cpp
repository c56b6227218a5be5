// Fills arbitrary templates with arbitrary arguments through the conversion markers, at output sizes from
// one byte up, on both sides of the stick-glyph blink, and translates and filters the same texts with the
// localization warnings off, on, and raised as errors.
//
// Input: a settings byte, an output-size byte, a clock byte, then the template and up to nine arguments,
// each ended by a zero byte (a missing end ends the input).
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "ui/ui_localize.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
const dvar_s* g_warnings;
const dvar_s* g_warningsAsErrors;
const dvar_s* g_language;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    // The blink follows the module's clock: a virtual one makes every run repeatable.
    OSHostSetVirtualClock(true);
    Dvar_Init();
    Fuzz_RegisterLanguage("");
    g_warnings = Dvar_FindVar("loc_warnings");
    g_warningsAsErrors = Dvar_FindVar("loc_warningsAsErrors");
    g_language = Dvar_FindVar("loc_language");
    started = true;
}

void RunGuarded(void (*fn)(const std::string&, const std::vector<std::string>&, int), const std::string& text,
                const std::vector<std::string>& args, int outSize)
{
    try
    {
        ComErrorSite site;
        fn(text, args, outSize);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
}

void Replace(const std::string& text, const std::vector<std::string>& args, int outSize)
{
    ConversionArguments arguments{};
    arguments.argCount = static_cast<int>(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        arguments.args[i] = args[i].c_str();
    // Exactly the size asked for, so that a write past it is caught.
    std::vector<char> out(static_cast<size_t>(outSize));
    UI_ReplaceConversions(text.c_str(), &arguments, out.data(), outSize);
    UI_FilterStringForButtonAnimation(out.data(), static_cast<unsigned int>(outSize));
    (void)UI_SafeTranslateString(out.data());
}

void Translate(const std::string& text, const std::vector<std::string>& args, int)
{
    const char* translated = UI_SafeTranslateString(text.c_str());
    (void)UI_ReplaceConversionString(translated, args.empty() ? "" : args[0].c_str());
    const std::string plain = "\x15" + text;
    (void)UI_SafeTranslateString(plain.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const int outSize = 1 + data[1] * 5; // 1 to 1,276 bytes
    // Moves the clock to the byte's point of the second (four milliseconds a step), so runs see both sides
    // of the blink.
    const int now = Sys_Milliseconds() % 1000;
    const int target = data[2] * 4 % 1000;
    OSHostAdvanceClock(OSMillisecondsToTicks((target - now + 1000) % 1000));

    std::string text;
    std::vector<std::string> args;
    size_t at = 3;
    for (int piece = 0; piece <= MAX_CONVERSION_ARGS && at < size; ++piece)
    {
        size_t end = at;
        while (end < size && data[end])
            ++end;
        std::string s(reinterpret_cast<const char*>(data) + at, end - at);
        if (piece == 0)
            text = std::move(s);
        else
            args.push_back(std::move(s));
        at = end + 1;
    }
    // The argument count may name fewer arguments than were given.
    if ((mode & 0x80) && !args.empty())
        args.pop_back();

    // Every setting is set on every run, so a run does not depend on the one before.
    Dvar_SetBool(g_warnings, (mode & 1) != 0);
    Dvar_SetBool(g_warningsAsErrors, (mode & 2) != 0);
    if (g_language->current.integer != ((mode & 4) ? 9 : 0))
    {
        Dvar_SetInt(g_language, (mode & 4) ? 9 : 0);
        Dvar_MakeLatchedValueCurrent(g_language);
    }

    RunGuarded(Replace, text, args, outSize);
    RunGuarded(Translate, text, args, outSize);
    return 0;
}
