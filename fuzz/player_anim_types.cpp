// Reads arbitrary text as the player animation type list: whitespace-separated names through a parser
// session, at most 64 of them.
#include "bgame/bg_weapons_def.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Com_InitParse();
        started = true;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        BG_ParsePlayerAnimTypes(text.c_str());
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Com_ResetParseSessions();
    return 0;
}
