// Reads arbitrary text as a map's entity string and answers, for every block read, what the spawners
// ask of its pairs: each key looked up as written and in upper case, the typed readers, the values
// turned into script strings with their escapes, and the float values as vector text.
#include "collision/cm_types.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "database/xasset.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_spawn_vars.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void ReadPairs()
{
    const SpawnVar* spawnVar = &level.spawnVar;
    float v[3] = {};
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
    {
        const char* key = spawnVar->spawnVars[i][0];
        const char* value = nullptr;
        G_SpawnString(spawnVar, key, nullptr, &value);
        std::string upper(key);
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        G_LevelSpawnString(upper.c_str(), "", &value);
        int n = 0;
        G_SpawnInt(key, "0", &n);
        G_SpawnFloat(key, nullptr, &v[i % 3]);
        G_NewString(spawnVar->spawnVars[i][1]);
        vtos(v);
    }
    const char* value = nullptr;
    G_LevelSpawnString("classname", nullptr, &value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    Fuzz_ResetServerStrings();
    std::string text(reinterpret_cast<const char*>(data), size);
    MapEnts mapEnts = {"fuzz", text.data(), static_cast<int>(size + 1)};
    MapEnts* savedMapEnts = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    try
    {
        ComErrorSite site;
        G_ResetEntityParsePoint();
        while (G_ParseSpawnVars(&level.spawnVar))
            ReadPairs();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    g_entityBeginParsePoint = nullptr;
    cm.mapEnts = savedMapEnts;
    Com_ResetParseSessions();
    return 0;
}
