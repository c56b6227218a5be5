// Feeds arbitrary text to the ragdoll definitions' config commands as the command buffer runs a config,
// then starts, shares and removes ragdolls on whatever definition it left, so binding meets it too.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/ragdoll.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// The canonical names a soldier's skeleton gives the server's string table.
const char* const kSkeleton[] = {"j_pelvis",      "j_spine4",      "j_neck",     "j_head",
                                 "j_shoulder_le", "j_shoulder_ri", "j_elbow_le", "j_elbow_ri",
                                 "j_wrist_le",    "j_wrist_ri",    "j_hip_le",   "j_hip_ri",
                                 "j_knee_le",     "j_knee_ri",     "j_ankle_le", "j_ankle_ri"};

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    Fuzz_StartEngineWithFreshCommands();
    Ragdoll_RegisterCommands();
    done = true;
}

// Variables, strings, definitions and bodies as the client's start leaves them before the config runs.
void ResetRagdolls()
{
    Fuzz_ResetRegistry(
        []
        {
            Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
            Ragdoll_RegisterDvars();
        });
    for (const char* name : kSkeleton)
        SL_GetString(name, 1, SCRIPTINSTANCE_SERVER);
    Cbuf_Init();
    cmd_wait = 0;
    std::memset(ragdollDefs, 0, sizeof(ragdollDefs));
    ragdollInited = false;
    Ragdoll_Init();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    ResetRagdolls();
    static std::string text; // storage kept between runs
    text.assign(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        // A body past the wait, so that every accepted change sends it back.
        const int early = Ragdoll_CreateRagdollForDObj(0, 0, 1, false, true);
        if (early)
            Ragdoll_HandleBody(early)->state = BS_RUNNING;
        Cbuf_AddText(0, text.c_str());
        Cbuf_AddText(0, "\n");
        Cbuf_Execute(0, 0);
        const int first = Ragdoll_CreateRagdollForDObj(0, 0, 2, false, true);
        const int shared = Ragdoll_CreateRagdollForDObj(0, 0, 2, true, true);
        float origin[3] = {};
        if (shared)
            Ragdoll_GetRootOrigin(shared, origin);
        if (first)
            Ragdoll_Remove(first);
        if (shared)
            Ragdoll_Remove(shared);
        if (early)
            Ragdoll_Remove(early);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Ragdoll_Shutdown();
    Cmd_ComErrorCleanup();
    return 0;
}
