// Script menus the server opens by index, and the HUD panels shown for a while when they change.
#include "cgame/cg_local.h"

#include "cgame/cg_servercmds.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstdlib>

// Opens script menus by the index the server sends and shows HUD panels by name. A menu that
// cannot pop up at once goes into this single slot, shared by all local clients, where
// CG_CheckOpenWaitingScriptMenu tries it again and CG_CloseScriptMenu drops it; an empty name
// marks the slot as free. Panels that have a fade time go through ShowTimed, which keeps the stamp
// of the last showing in the local client's cg_s.
cgWaitingScriptMenu_t cg_waitingScriptMenu;

namespace
{
constexpr unsigned SCRIPT_MENU_COUNT = 32;

// Shows the panel when its last showing lies in the past.
bool ShowTimed(int localClientNum, int* fadeTime, const char* name)
{
    const int now = cgArray[localClientNum].time;
    // An equal time counts as already shown, so a second request in the same frame does nothing: a
    // stamp of 5000 refuses at 5000 and shows again at 5016.
    if (*fadeTime >= now)
        return false;
    *fadeTime = now;
    Menus_ShowByName(&cgDC[localClientNum], name);
    return true;
}

void ShowWeaponInfo(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    // Both panels share one stamp, which this call has just set to the current time. A second
    // ShowTimed on it would answer false, so the lowdef panel is shown directly.
    if (ShowTimed(localClientNum, &cg->ammoFadeTime, "weaponinfo"))
        Menus_ShowByName(&cgDC[localClientNum], "weaponinfo_lowdef");
}
} // namespace

void CG_OpenScriptMenu(int localClientNum)
{
    const int index = atoi(Cmd_Argv(1));
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // refuses both ends.
    if (static_cast<unsigned>(index) >= SCRIPT_MENU_COUNT)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Server tried to open a bad script menu index: %i\n", index);
        Cbuf_AddText(localClientNum, va("cmd mr %i bad\n", index));
        return;
    }
    const char* name = CL_GetConfigString(localClientNum, CS_SCRIPT_MENUS + index);
    if (!*name)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Server tried to open a non-loaded script menu index: %i\n", index);
        Cbuf_AddText(localClientNum, va("cmd mr %i bad\n", index));
        return;
    }
    const bool useMouse = !*Cmd_Argv(2);
    if (UI_PopupScriptMenu(localClientNum, name, useMouse))
        return;
    cgWaitingScriptMenu_t* waiting = &cg_waitingScriptMenu;
    if (waiting->name[0])
    {
        if (!I_stricmp(waiting->name, name))
            return;
        // The slot holds one menu, so the displaced one is answered with noop before its index is
        // overwritten below.
        Cbuf_AddText(localClientNum, va("cmd mr %i noop\n", waiting->index));
    }
    I_strncpyz(waiting->name, name, sizeof(waiting->name));
    waiting->index = index;
    waiting->useMouse = useMouse;
}

void CG_CheckOpenWaitingScriptMenu(int localClientNum)
{
    cgWaitingScriptMenu_t* waiting = &cg_waitingScriptMenu;
    // The name is cleared only after the popup succeeds, so a refused menu is tried again on the
    // next call.
    if (waiting->name[0] && UI_PopupScriptMenu(localClientNum, waiting->name, waiting->useMouse))
        waiting->name[0] = 0;
}

void CG_CloseScriptMenu(int localClientNum, bool allowResponse)
{
    UI_ClosePopupScriptMenu(localClientNum, allowResponse);
    cg_waitingScriptMenu.name[0] = 0;
}

void CG_MenuShowNotify(int localClientNum, int menuToShow)
{
    cg_s* cg = &cgArray[localClientNum];
    switch (menuToShow)
    {
    case 0:
        ShowTimed(localClientNum, &cg->healthFadeTime, "Health");
        break;
    case 1:
    case 5:
        ShowWeaponInfo(localClientNum);
        ShowTimed(localClientNum, &cg->offhandFadeTime, "offhandinfo");
        break;
    case 2:
        Menus_ShowByName(&cgDC[localClientNum], "heatinfo");
        break;
    case 3:
        ShowTimed(localClientNum, &cg->compassFadeTime, "Compass");
        break;
    case 4:
        ShowTimed(localClientNum, &cg->stanceFadeTime, "stance");
        break;
    case 6:
        ShowTimed(localClientNum, &cg->scoreFadeTime, "objectiveinfo");
        break;
    case 7:
        ShowTimed(localClientNum, &cg->sprintFadeTime, "sprintMeter");
        break;
    default:
        break;
    }
}

void CG_HudMenuShowAllTimed(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    ShowTimed(localClientNum, &cg->healthFadeTime, "Health");
    ShowWeaponInfo(localClientNum);
    Menus_ShowByName(&cgDC[localClientNum], "heatinfo");
    ShowTimed(localClientNum, &cg->compassFadeTime, "Compass");
    ShowTimed(localClientNum, &cg->stanceFadeTime, "stance");
    ShowTimed(localClientNum, &cg->sprintFadeTime, "sprintMeter");
    ShowTimed(localClientNum, &cg->offhandFadeTime, "offhandinfo");
    ShowTimed(localClientNum, &cg->scoreFadeTime, "objectiveinfo");
}
