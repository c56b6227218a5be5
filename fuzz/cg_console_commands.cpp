// Feeds arbitrary console text to the client game's commands (weapon cycling, action slots, fades, shell
// shocks, free flight...) over a client game whose snapshot, inventory and slots the first bytes pick.
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "hud/cg_action_slots.h"
#include "hud/cg_consolecmds.h"
#include "support/cg_arrays.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
constexpr unsigned int kWeaponCount = 6;
WeaponDef g_defs[kWeaponCount];

void SetUpOnce()
{
    static bool done;
    if (done)
        return;
    Fuzz_StartEngineWithFreshCommands();
    static CgArrays* arrays = new CgArrays();
    cgArray = arrays->cg.get();
    clients = new clientActive_t();
    clientConnections = new clientConnection_t();
    // A rifle with a grenade mode, a pistol, a grenade and an item.
    static const char* const names[kWeaponCount] = {"none", "rifle", "pistol", "grenade", "item", "rifle_gl"};
    for (unsigned int i = 0; i < kWeaponCount; ++i)
    {
        g_defs[i].szInternalName = names[i];
        g_defs[i].iAmmoIndex = static_cast<int>(i);
        bg_weaponDefs[i] = &g_defs[i];
    }
    bg_lastParsedWeaponIndex = kWeaponCount - 1;
    g_defs[1].altWeaponIndex = 5;
    g_defs[5].inventoryType = WEAPINVENTORY_ALTMODE;
    g_defs[5].altWeaponIndex = 1;
    g_defs[3].inventoryType = WEAPINVENTORY_OFFHAND;
    g_defs[3].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    g_defs[4].inventoryType = WEAPINVENTORY_ITEM;
    done = true;
}

// A fresh client game whose state the first four bytes pick.
void ResetClientGame(const uint8_t* data, size_t size)
{
    uint8_t state[4] = {};
    memcpy(state, data, size < sizeof(state) ? size : sizeof(state));
    Fuzz_ResetRegistry(
        []
        {
            CG_RegisterDvars();
            Dvar_RegisterInt("cl_freemove", 0, 0, 3, 0, "Fly about the level");
        });
    Cbuf_Init();
    cmd_wait = 0;
    cg_s* cg = cgArray;
    memset(static_cast<void*>(cg), 0, sizeof(*cg));
    cg->time = 10000;
    cg->snap = &cg->activeSnapshots[0];
    cg->nextSnap = (state[0] & 1) ? &cg->activeSnapshots[1] : nullptr;
    cg->activeSnapshots[1].ps.otherFlags = (state[0] & 2) ? 0x4 : 0;
    cg->snap->ps.eFlags = (state[0] & 4) ? 0x4000 : 0;
    playerState_s* ps = &cg->predictedPlayerState;
    ps->weapons[0] = state[1] & 0x3F;
    for (unsigned int i = 0; i < kWeaponCount; ++i)
        ps->ammo[i] = static_cast<int16_t>((state[2] >> i) & 1);
    ps->weapons_buddy[0] = state[1] >> 2;
    cg->weaponSelect = state[3] & 7; // may lie outside the table
    ps->weapon = state[3] >> 5;
    for (int slot = 0; slot < 4; ++slot)
    {
        ps->actionSlotType[slot] = static_cast<ActionSlotType>((state[0] >> (2 * slot)) & 3);
        ps->actionSlotParam[slot].specifyWeapon.index = (state[3] >> slot) & 7;
    }
    cg->wiiActionSlotTime = -2;
    CG_InitConsoleCommands();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    ResetClientGame(data, size);
    static std::string text; // storage kept between runs
    text.assign(reinterpret_cast<const char*>(data), size);
    try
    {
        ComErrorSite site;
        Cbuf_AddText(0, text.c_str());
        Cbuf_AddText(0, "\n");
        // Later frames: time passes, the remote's slot button may fire, queued slot lines run.
        for (int frame = 0; frame < 4; ++frame)
        {
            Cbuf_Execute(0, 0);
            cgArray->time += 300;
            CG_UpdateWiiActionSlot(0);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    CG_ShutdownConsoleCommands();
    Cmd_ComErrorCleanup();
    return 0;
}
