// Builds composite messages from arbitrary text: segment markers, argument slots, protected markers and
// over-long results, with translation on (no entry is loaded, so references stand for themselves or
// fail) or off, and walks the result letter by letter in each language's encoding.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/threads.h"
#include "fuzz/fuzz_engine.h"
#include "host/os/os.h"
#include "platform/sys_main.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
const dvar_s* g_translate;
const dvar_s* g_warnings;
const dvar_s* g_language;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Dvar_Init();
    Fuzz_RegisterLanguage("");
    g_translate = Dvar_FindVar("loc_translate");
    g_warnings = Dvar_FindVar("loc_warnings");
    g_language = Dvar_FindVar("loc_language");
    started = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (!size)
        return 0;
    // The first byte picks the settings of this run.
    const uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Settings are changed only when this run wants others than the last.
    if (g_translate->current.enabled != ((mode & 1) != 0))
    {
        Dvar_SetBool(g_translate, (mode & 1) != 0);
        Dvar_MakeLatchedValueCurrent(g_translate);
    }
    if (g_warnings->current.enabled != ((mode & 2) != 0))
        Dvar_SetBool(g_warnings, (mode & 2) != 0);
    if (g_language->current.integer != ((mode >> 4) & 15))
    {
        Dvar_SetInt(g_language, (mode >> 4) & 15);
        Dvar_MakeLatchedValueCurrent(g_language);
        SEH_UpdateCurrentLanguage();
    }
    try
    {
        ComErrorSite site;
        if (mode & 8)
        {
            SEH_PrintStrlen(SEH_SafeTranslateString(text.c_str()));
        }
        else
        {
            // The letters of the result are walked by its printed length.
            SEH_PrintStrlen(SEH_LocalizeTextMessage(text.c_str(), "fuzz message",
                                                    (mode & 4) ? LOCMSG_NOERR : LOCMSG_SAFE));
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
