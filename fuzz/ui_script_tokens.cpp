// Reads arbitrary action-script text with the menus' token parsers, as the menu scripts' commands take
// their arguments: tokens with their localization (the warnings off, on, and raised as errors), integers,
// floats and colours, in an order the input chooses, into buffers of the size the input chooses.
//
// Input: a settings byte, a buffer-size byte, then the script text (a zero byte ends it), then the parsers
// to call, one byte each (the text is read again from its start when it is used up).
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "fuzz/fuzz_engine.h"
#include "ui/ui_menus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
const dvar_s* g_warnings;
const dvar_s* g_warningsAsErrors;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Dvar_Init();
    Fuzz_RegisterLanguage("");
    g_warnings = Dvar_FindVar("loc_warnings");
    g_warningsAsErrors = Dvar_FindVar("loc_warningsAsErrors");
    started = true;
}

// One parser call at the cursor; false when the text is used up.
bool ParseOne(uint8_t which, const char** p, char* buffer, int len)
{
    switch (which % 4)
    {
    case 0:
        return String_Parse(p, buffer, len) != 0;
    case 1:
    {
        int i = 0;
        (void)Int_Parse(p, &i);
        return *p != nullptr;
    }
    case 2:
    {
        float f = 0.0f;
        (void)Float_Parse(p, &f);
        return *p != nullptr;
    }
    default:
    {
        float c[4] = {};
        (void)Color_Parse(p, &c);
        return *p != nullptr;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const int len = 1 + data[1]; // 1 to 256 bytes
    size_t at = 2;
    size_t end = at;
    while (end < size && data[end])
        ++end;
    const std::string text(reinterpret_cast<const char*>(data) + at, end - at);
    const uint8_t* calls = data + (end < size ? end + 1 : end);
    const size_t callCount = size - static_cast<size_t>(calls - data);

    // Every setting is set on every run, so a run does not depend on the one before.
    Dvar_SetBool(g_warnings, (mode & 1) != 0);
    Dvar_SetBool(g_warningsAsErrors, (mode & 2) != 0);

    // Exactly the size asked for, so that a write past it is caught.
    std::vector<char> buffer(static_cast<size_t>(len));
    const char* p = text.c_str();
    try
    {
        ComErrorSite site;
        for (size_t i = 0; i < callCount; ++i)
        {
            if (!ParseOne(calls[i], &p, buffer.data(), len))
                p = text.c_str();
            if (calls[i] % 4 == 0 && strnlen(buffer.data(), buffer.size()) == buffer.size())
                __builtin_trap(); // a token left unterminated in its buffer
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
