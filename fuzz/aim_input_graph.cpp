// View-input graphs as a disc could hold them: read as aim assist loads them (after the file's
// identifier), then the curve shapes the look axes at deflections across the stick's whole range.
#include "aim_assist/aim_assist.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/graph_float.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Dvar_Init();
    Com_InitParse();
    AimAssist_RegisterDvars();
    started = true;
}

constexpr char kIdentifier[] = "GRAPH_FLOAT_FILE";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (!size)
        return 0;
    // The first byte picks the graph the stick reads and whether axis scaling follows it.
    const uint8_t mode = data[0];
    const int index = mode & 3;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* body = text.c_str();
    if (!strncmp(body, kIdentifier, sizeof(kIdentifier) - 1))
        body += sizeof(kIdentifier) - 1;
    GraphFloat* graph = &aaInputGraph[index];
    try
    {
        ComErrorSite site;
        graph->knotCount = 0;
        GraphFloat_ParseBuffer(graph, body, "aim_assist/view_input_0.graph");
        graph->scale = 1.0f;
        Dvar_SetIntByName("aim_input_graph_index", index);
        Dvar_SetBoolByName("aim_scale_view_axis", (mode & 4) != 0);
        AimInput input = {};
        for (int i = -4; i <= 4; ++i)
        {
            input.pitchAxis = 0.25f * (float)i;
            input.yawAxis = 0.3f * (float)(4 - i) * ((mode & 8) ? -1.0f : 1.0f);
            float pitch, yaw;
            AimAssist_CalcAdjustedAxis(&input, &pitch, &yaw);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    graph->knotCount = 0;
    Com_ResetParseSessions();
    return 0;
}
