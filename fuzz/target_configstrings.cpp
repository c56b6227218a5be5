// Reads arbitrary text as the script targets' configuration strings of a restored level, one line a
// target slot, and rebuilds the target list from them as a save game's load does; then frees an entity
// that may be a target, so that the rebuilt list is walked.
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_handle.h"
#include "game/g_main.h"
#include "game/g_targets.h"
#include "server/server.h"
#include "support/server_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    Fuzz_ResetServerStrings();
    ServerConfigstringsInUse configstrings;
    EntHandle::Init();
    G_ResetLevel();
    G_InitGameRecords();
    G_InitGentity(&g_entities[0]);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int slot = 0; slot < MAX_TARGETS && at <= text.size(); ++slot)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        SV_SetConfigstring(CS_SCRIPT_TARGETS + slot, text.substr(at, end - at).c_str());
        at = end + 1;
    }
    try
    {
        ComErrorSite site;
        G_LoadTargets();
        G_Spawn()->flags |= FL_TARGET;
        G_FreeEntity(&g_entities[1]);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
