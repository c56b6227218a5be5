// The level that the fuzz targets of server-side readers run on: a square metal floor 4096 units across
// as the collision world, built once for the whole process.
#pragma once

#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_dvars.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "tools/cm_builder.h"

#include <memory>

// The floor, with the brush models `addModels` gives it when there is one.
inline void Fuzz_InstallFloorOnce(void (*addModels)(CMB_Description*) = nullptr)
{
    static std::unique_ptr<CMB_Map> map;
    if (map)
        return;
    CMB_Description d;
    d.materials.push_back({"metal", 13 << 20, CONTENTS_SOLID});
    const float mins[3] = {-2048, -2048, -16};
    const float maxs[3] = {2048, 2048, 0};
    CMB_AddBox(&d, mins, maxs, CONTENTS_SOLID, 0);
    if (addModels)
        addModels(&d);
    map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
}

// The engine with its prints dropped, its hunk, commands and dvars, and the game's dvars.
inline void Fuzz_StartGameDvars()
{
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Com_InitHunkMemory();
    Cmd_Init();
    Dvar_Init();
    G_RegisterDvars();
}

// The engine with its prints dropped, the game's dvars and the server's script instance, on the floor.
inline void Fuzz_LoadServerFloorOnce()
{
    static bool loaded;
    if (loaded)
        return;
    Fuzz_StartGameDvars();
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_Init(SCRIPTINSTANCE_SERVER);
    Scr_InitSystem(SCRIPTINSTANCE_SERVER, 1);
    Fuzz_InstallFloorOnce();
    loaded = true;
}
