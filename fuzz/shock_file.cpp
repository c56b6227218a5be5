// Reads arbitrary text as a shock file into the shock variables, then builds a parameter record from
// whatever they hold.
#include "bgame/bg_public.h"
#include "bgame/bg_shock.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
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
        Dvar_ResetForTest();
        BG_RegisterDvars();
        // Two buses, as the bus registration names them, so the optional names are read too.
        const char* buses[] = {"music", "voice"};
        for (int bus = 0; bus < 2; ++bus)
        {
            snprintf(bgShockChannelNames[bus], sizeof(bgShockChannelNames[bus]), "bg_shock_volume_%s",
                     buses[bus]);
            bg_shock_volume[bus] = Dvar_RegisterFloat(bgShockChannelNames[bus], 0.5f, 0.0f, 1.0f, 0x80, "");
        }
        started = true;
    }
    // A real shock file is under a kilobyte; each line is matched against every name.
    if (size > 1024)
        return 0;
    static std::string text; // storage kept between runs
    text.assign(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        BG_LoadShellShockDvarsFromText(text.c_str(), "shock/fuzz.shock");
        BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(0));
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Com_ResetParseSessions();
    return 0;
}
