// What list boxes call of the feeders, the pointer and the stack, with the least behaviour until those are
// built: the profile feeder (24) counts its 5 slots and keeps the selected slot's index, the test-map
// feeder (44) counts the test maps, other feeders count none; every row is enabled, nothing is taken on a
// double click and no feeder moves a cursor; the pointer is disabled by its settings as the menus decide
// it; the focused menu is the topmost open one that is visible with the focus.
#include "ui/ui_runtime.h"

#include "core/dvar.h"
#include "platform/gpad.h"

namespace
{
constexpr int FEEDER_PROFILES = 24;
constexpr int FEEDER_TESTMAPS = 44;
} // namespace

int UI_FeederCount(int localClientNum, float feederID)
{
    if (feederID == static_cast<float>(FEEDER_PROFILES))
        return MAX_PLAYER_PROFILES;
    if (feederID == static_cast<float>(FEEDER_TESTMAPS))
        return UI_GetInfo(localClientNum)->testmapCount;
    return 0;
}

bool UI_FeederItemEnabled(int localClientNum, float feederID, int index)
{
    return true;
}

int UI_FeederDoubleClick(int localClientNum, float feederID, int index)
{
    return 0;
}

void UI_FeederSelection(int localClientNum, float feederID, int index)
{
    if (feederID == static_cast<float>(FEEDER_PROFILES) && index >= 0 && index < MAX_PLAYER_PROFILES &&
        Dvar_FindVar("ui_playerProfileSelectedIndex"))
        Dvar_SetIntByName("ui_playerProfileSelectedIndex", index);
}

void UI_OverrideCursorPos(int localClientNum, itemDef_s* item) {}

int Wii_MenuPointerDisabled()
{
    if (Wii_IsInputFrozen())
        return 1;
    const dvar_s* disabled = Dvar_FindVar("wii_menuPointerDisabled");
    const dvar_s* forced = Dvar_FindVar("wii_forceMenuPointer");
    if (!disabled || !forced)
        return 0;
    const dvar_s* buddy = Dvar_FindVar("wii_forceBuddyPointer");
    if (buddy && buddy->current.enabled)
        return 0;
    return disabled->current.enabled && !forced->current.enabled;
}

menuDef_t* Menu_GetFocused(UiContext* dc)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
    {
        const int flags = dc->menuStack[i]->window.dynamicFlags[dc->localClientNum];
        if ((flags & WINDOW_VISIBLE) && (flags & WINDOW_HASFOCUS))
            return dc->menuStack[i];
    }
    return nullptr;
}
