// Reads arbitrary text as a level's entity string and spawns its client-only entities from it, as the
// client game's start and a map restart do: script models and origins marked client-side with their
// fields (escaped strings, models by name, brush models by number), client-only destructibles, and the
// occlusion-override and undertow volumes over a clip map of three brush models. Every run starts from
// cleared client-game records and frees what it spawned, strings included.
#include "fuzz/fuzz_cgame.h"

#include "anim/xmodel.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_spawn.h"
#include "collision/cm_types.h"
#include "core/com_parse.h"
#include "database/xasset.h"
#include "game/g_spawn_vars.h"
#include "hud/hud_pmove.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
cmodel_t g_models[3];
XModel g_box;

void StartOnce()
{
    static bool started;
    if (started)
        return;
    MT_Init(SCRIPTINSTANCE_CLIENT);
    SL_Init(SCRIPTINSTANCE_CLIENT);
    for (int i = 0; i < 3; ++i)
    {
        g_models[2].mins[i] = -8.0f;
        g_models[2].maxs[i] = 16.0f;
    }
    g_box.name = "prop_box";
    started = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    FuzzCg_Reset(r);
    StartOnce();
    cgsArray[0].gameModels[6] = &g_box;
    std::string text(reinterpret_cast<const char*>(data), size);
    MapEnts mapEnts = {"fuzz", text.data(), static_cast<int>(size + 1)};
    MapEnts* savedMapEnts = cm.mapEnts;
    const unsigned int savedNumSubModels = cm.numSubModels;
    cmodel_t* savedModels = cm.cmodels;
    cm.mapEnts = &mapEnts;
    cm.cmodels = g_models;
    cm.numSubModels = 3;
    G_LoadMapEntity();
    try
    {
        ComErrorSite site;
        CG_InitFakeEntities(0);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (cg_fakeEntitiesInuseArray[0][slot])
            CScr_FreeEntityFields(&cg_fakeEntitiesArray[0][slot].cent);
    }
    CG_ShutdownFakeEntities(0);
    G_FreeMapEntity();
    cm.mapEnts = savedMapEnts;
    cm.numSubModels = savedNumSubModels;
    cm.cmodels = savedModels;
    num_occlusion_overrides = 0;
    num_undertow_volumes = 0;
    Com_ResetParseSessions();
    return 0;
}
