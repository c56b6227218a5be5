// Reads arbitrary text as a map's entity string: the memory bracket of a level start around it, the
// parse point reset to its start, and every block read into the level's spawn variables until the end
// or a drop error.
#include "collision/cm_types.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "database/xasset.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_spawn_vars.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    // The entity file as the collision model holds it: the whole text, terminated.
    std::string text(reinterpret_cast<const char*>(data), size);
    MapEnts mapEnts = {"fuzz", text.data(), static_cast<int>(size + 1)};
    MapEnts* savedMapEnts = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    G_LoadMapEntity();
    try
    {
        ComErrorSite site;
        G_ResetEntityParsePoint();
        while (G_ParseSpawnVars(&level.spawnVar))
        {
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    G_FreeMapEntity();
    cm.mapEnts = savedMapEnts;
    Com_ResetParseSessions();
    return 0;
}
