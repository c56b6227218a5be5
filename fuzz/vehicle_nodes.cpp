// Arbitrary text as a map's entity string of vehicle path nodes, the way a level start reads it: every
// "info_vehicle_node" and "info_vehicle_node_rotate" block through the node spawn with whatever keys it
// holds (the map's own, and others that the level's declared script fields take), then the linking,
// then positions walked from a few nodes, one of them switched at a node the input picks. Each run
// starts from a fresh server script instance and an empty node table.
#include "core/com_parse.h"
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_local.h"
#include "game/g_spawn_vars.h"
#include "script/scr_fields.h"
#include "support/scr_assembler.h"
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_spawn.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

void SpawnNodes()
{
    while (G_ParseSpawnVars(&level.spawnVar))
    {
        const char* classname;
        G_LevelSpawnString("classname", "", &classname);
        if (!std::strcmp(classname, "info_vehicle_node"))
            SP_info_vehicle_node(0);
        else if (!std::strcmp(classname, "info_vehicle_node_rotate"))
            SP_info_vehicle_node(1);
    }
}

void Walk(int16_t start, int16_t switchFrom, int16_t switchTo)
{
    vehicle_pathpos_t pos;
    G_VehInitPathPos(&pos);
    G_VehSetUpPathPos(&pos, start);
    G_VehSetSwitchNode(&pos, switchFrom, switchTo);
    for (int i = 0; i < 64 && !pos.endOfPath; ++i)
        G_VehUpdatePathPos(&pos, switchFrom);
    G_VehFreePathPos(&pos);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Scr_TestStartInstance(SV);
    Scr_BeginFields(SV);
    Scr_AddFieldsFromText(SV, "fuzz keys",
                          "string script_label\nint script_vehnum\nfloat script_delay\nvector script_dir");
    G_InitVehiclePaths();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint8_t pick = size ? data[size - 1] : 0;
    try
    {
        ComErrorSite site;
        g_entityBeginParsePoint = text.c_str();
        SpawnNodes();
        G_SetupVehiclePaths();
        const int count = VP_GetNodeCount();
        if (count)
        {
            const auto node = [count](int i) { return static_cast<int16_t>(i % count); };
            Walk(0, -1, -1);
            Walk(node(count / 2), node(pick), node(pick >> 3));
            Walk(node(count - 1), node(pick >> 1), -1);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    g_entityBeginParsePoint = nullptr;
    G_FreeVehiclePaths();
    Com_ResetParseSessions();
    return 0;
}
