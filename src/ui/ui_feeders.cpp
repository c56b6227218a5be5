// The front end's list feeders: the rows, texts, colours and selections of the lists fed by game data
// (the number of players, the player profiles, the developer menu's test maps; 39, 60, 61 and 62 are
// always empty). A list names its feeder by its item's special.
#include "ui/ui_runtime.h"

#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/dvar.h"
#include "platform/gpad.h"

namespace
{
constexpr float FEEDER_PLAYER_COUNT = 22.0f;
constexpr float FEEDER_PLAYER_PROFILES = 24.0f;
constexpr float FEEDER_FOCUSED_ROWS = 30.0f; // its rows take the focus colour while the list lacks focus
constexpr float FEEDER_TEST_MAPS = 44.0f;
constexpr int GAMEPAD_PORTS = 2;

// The listed name of a profile slot, or null for an empty slot or an index past the five.
const char* Feeder_ProfileName(int localClientNum, int index)
{
    if (index < 0 || index >= MAX_PLAYER_PROFILES)
        return nullptr;
    const char* name = UI_GetInfo(localClientNum)->playerProfileName[index];
    return name && *name ? name : nullptr;
}

const testMapInfo_t* Feeder_TestMap(int localClientNum, int index)
{
    const uiInfo_s* info = UI_GetInfo(localClientNum);
    return index >= 0 && index < info->testmapCount ? &info->testmapList[index] : nullptr;
}
} // namespace

int UI_FeederCount(int localClientNum, float feederID)
{
    if (feederID == FEEDER_PLAYER_COUNT)
    {
        const int count = CL_GetLocalClientActiveCount();
        if (count >= 1)
            return count;
        // A second controller picked up counts as a player about to join.
        const int own = CL_ControllerIndexFromLocalClient(localClientNum);
        for (int port = 0; port < GAMEPAD_PORTS; ++port)
            if (port != own && GPad_IsActive(port))
                return count + 1;
        return count;
    }
    if (feederID == FEEDER_PLAYER_PROFILES)
        return MAX_PLAYER_PROFILES;
    if (feederID == FEEDER_TEST_MAPS)
        return UI_GetInfo(localClientNum)->testmapCount;
    return 0;
}

const char* UI_FeederItemText(int localClientNum, itemDef_s*, float feederID, int index, int,
                              Material** handle, float*)
{
    *handle = nullptr;
    if (feederID == FEEDER_PLAYER_PROFILES && index >= 0 && index < MAX_PLAYER_PROFILES)
        return Feeder_ProfileName(localClientNum, index);
    if (feederID == FEEDER_TEST_MAPS)
    {
        const testMapInfo_t* map = Feeder_TestMap(localClientNum, index);
        return map ? map->mapName : "";
    }
    return "";
}

Material* UI_FeederItemImage(float, int)
{
    return nullptr;
}

bool UI_FeederItemEnabled(int, float, int)
{
    return true;
}

int UI_FeederDoubleClick(int, float, int)
{
    return 0;
}

void UI_FeederSelection(int localClientNum, float feederID, int index)
{
    if (feederID == FEEDER_PLAYER_PROFILES && index >= 0 && index < MAX_PLAYER_PROFILES)
    {
        if (const char* name = Feeder_ProfileName(localClientNum, index))
            Dvar_SetStringByName("ui_playerProfileSelected", name);
        Dvar_SetIntByName("ui_playerProfileSelectedIndex", index);
    }
    else if (feederID == FEEDER_TEST_MAPS)
    {
        // A map not on the disc leaves nothing for the menu to run.
        if (const testMapInfo_t* map = Feeder_TestMap(localClientNum, index))
            Dvar_SetStringByName("test_levels_selection", map->mapOnDisk ? map->mapBsp : "");
    }
}

void UI_FeederBackColor(int, itemDef_s* item, float, int, float (*color)[4])
{
    UI_ColorFromBytes(item->window.backColor, *color);
}

void UI_FeederItemColor(int localClientNum, itemDef_s* item, float, int, int, float (*color)[4], bool onFocus)
{
    const bool listHasFocus = item->window.dynamicFlags[localClientNum] & WINDOW_HASFOCUS;
    if (listHasFocus && !onFocus)
    {
        UI_ColorFromBytes(item->window.foreColor, *color);
        return;
    }
    const listBoxDef_s* listBox = Item_GetListBoxDef(item);
    if (!listBox)
    {
        UI_ColorFromBytes(item->window.foreColor, *color);
        return;
    }
    if (onFocus && (listHasFocus || item->special == FEEDER_FOCUSED_ROWS))
        UI_ColorFromBytes(listBox->focusColor, *color);
    else
        UI_ColorFromBytes(listBox->disableColor, *color);
}

void UI_OverrideCursorPos(int, itemDef_s*) {}
