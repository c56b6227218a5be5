// Reads arbitrary text as a map's cloud setup file: layer commands through a parser session, on a world
// of 4000 x 3000 units where models named "big..." have a radius of 500 and every other name 50 (so both
// the cloud limit and small layers are reached); the clouds read are then moved and drawn once.
#include "anim/xmodel.h"
#include "bgame/bg_clouds.h"
#include "collision/cm_world.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"
#include "render/render.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
XModel g_small;
XModel g_big;

XModel* CloudModel(const char* name)
{
    return std::strncmp(name, "big", 3) ? &g_small : &g_big;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Com_InitParse();
        g_small.radius = 50.0f;
        g_big.radius = 500.0f;
        r_registerModelHook = CloudModel;
        cm_world.mins[0] = -2000.0f;
        cm_world.mins[1] = -1000.0f;
        cm_world.maxs[0] = 2000.0f;
        cm_world.maxs[1] = 2000.0f;
        started = true;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    CG_InitClouds();
    try
    {
        ComErrorSite site;
        CG_ParseCloudSetup("clouds/fuzz.cloud", text.c_str());
        CG_UpdateClouds(16);
        CG_RenderClouds(0);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Com_ResetParseSessions();
    return 0;
}
