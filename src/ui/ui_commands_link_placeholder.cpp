// The profile, language and save-confirmation calls and the menus opened or closed on a dvar's value, as
// the menu-script commands reach them, with the least behaviour until they are built beside the
// commands: the profile, language and save calls record themselves, a profile is selected by its slot
// alone, a new profile's name is always long enough, and a dvar test opens or closes its menu.
#include "ui/ui_frontend.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "ui/ui_settings.h"

void UI_AddPlayerProfiles()
{
    COM_TRACE_CALL();
}

void UI_SelectPlayerProfile(int slot)
{
    if (static_cast<unsigned>(slot) >= MAX_PLAYER_PROFILES)
        return;
    if (const char* name = UI_GetInfo(0)->playerProfileName[slot])
        Dvar_SetString(ui_playerProfileSelected, name);
    Dvar_SetInt(ui_playerProfileSelectedIndex, slot);
}

void UI_SelectActivePlayerProfile()
{
    COM_TRACE_CALL();
}

bool UI_CheckNewPlayerProfileNameLen()
{
    return true;
}

void UI_CreatePlayerProfile()
{
    COM_TRACE_CALL();
}

void UI_RenamePlayerProfile()
{
    COM_TRACE_CALL();
}

void UI_DeletePlayerProfile()
{
    COM_TRACE_CALL();
}

void UI_LoadPlayerProfile(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}

void UI_SaveComplete(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}

void UI_SaveRevert(int localClientNum)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}

void UI_VerifyLanguage()
{
    COM_TRACE_CALL();
}

bool UI_GetOpenOrCloseMenuOnDvarArgs(const char** args, const char* cmd, char* dvarName, int dvarNameLen,
                                     char* testValue, int testValueLen, char* menuName, int menuNameLen)
{
    if (!String_Parse(args, dvarName, dvarNameLen))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid dvar name.\n", cmd);
        return false;
    }
    if (!String_Parse(args, testValue, testValueLen))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid test value.\n", cmd);
        return false;
    }
    if (!String_Parse(args, menuName, menuNameLen))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: invalid menu name.\n", cmd);
        return false;
    }
    return true;
}

namespace
{
bool UI_DvarTestPasses(const char* cmd, const char* dvarName, const char* testValue, bool wantMatch)
{
    if (!Dvar_FindVar(dvarName))
    {
        Com_Printf(CON_CHANNEL_UI, "%s: cannot find dvar %s\n", cmd, dvarName);
        return false;
    }
    const bool matches = !I_stricmp(testValue, Dvar_GetVariantString(dvarName));
    return matches == wantMatch;
}
} // namespace

void UI_OpenMenuOnDvar(uiInfo_s* info, const char* cmd, const char* menuName, const char* dvarName,
                       const char* testValue)
{
    if (UI_DvarTestPasses(cmd, dvarName, testValue, !I_stricmp(cmd, "openMenuOnDvar")))
        Menus_OpenByName(&info->uiDC, menuName);
}

void UI_CloseMenuOnDvar(uiInfo_s* info, const char* cmd, const char* menuName, const char* dvarName,
                        const char* testValue)
{
    if (UI_DvarTestPasses(cmd, dvarName, testValue, !I_stricmp(cmd, "closeMenuOnDvar")))
        Menus_CloseByName(&info->uiDC, menuName);
}
