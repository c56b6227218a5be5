// Key-binding items: their face (the pad buttons bound to their command, or the pending prompt), the wait
// for the key that rebinds the command, and the localized names of the buttons bound to a command that the
// HUD's prompts and the menus' expressions show.
#include "ui/ui_runtime.h"

#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "platform/wii_aim.h"
#include "ui/ui_localize.h"

int g_waitingForKey;
itemDef_s* g_bindItem;

namespace
{
constexpr int KEY_NAMES_SIZE = 256;
constexpr int K_BACKQUOTE = '`';

// The face of the bind item being painted; the item points at it only while Item_Text_Paint runs.
char s_bindItemKeys[KEY_NAMES_SIZE];

bool Item_IsBind(const itemDef_s* item)
{
    return item->type == ITEM_TYPE_BIND || item->type == ITEM_TYPE_BIND2;
}

int Item_BindSet(const itemDef_s* item)
{
    return item->type == ITEM_TYPE_BIND2 ? 1 : 0;
}

const char* Item_BindCommand(const itemDef_s* item)
{
    return item->dvar ? item->dvar : "";
}

// A button's name in the player's language; a name without an entry (the pad's one-glyph names among
// them) shows as it is.
const char* UI_LocalizedKeyName(const char* name)
{
    const char* localized = SEH_StringEd_GetString(name);
    return localized ? localized : name;
}
} // namespace

void GetPlatformCommand(const char* command, const char** consoleCommand)
{
    if (!I_stricmp(command, "+activate") || !I_stricmp(command, "+reload"))
        *consoleCommand = "+usereload";
    else if (!I_stricmp(command, "+melee_breath"))
        *consoleCommand = "+holdbreath";
    else
        *consoleCommand = command;
    // Layouts that give use and reload buttons of their own bind the commands by their own names.
    if (Wii_NotUsingUseReload())
    {
        if (!I_stricmp(command, "+activate"))
            *consoleCommand = "+activate";
        else if (!I_stricmp(command, "+reload"))
            *consoleCommand = "+reload";
        else if (!I_stricmp(command, "+usereload"))
            *consoleCommand = "+activate";
    }
}

int UI_GetKeyBindingLocalizedString(int localClientNum, const char* command, char* keys, int bindNum)
{
    const char* consoleCommand = nullptr;
    GetPlatformCommand(command, &consoleCommand);
    char names[2][128];
    const int count = CL_GetGamePadBinding(localClientNum, consoleCommand, names, bindNum != 0);
    if (count == 0)
        I_strncpyz(keys, UI_SafeTranslateString("KEY_UNBOUND"), KEY_NAMES_SIZE);
    else if (count == 1)
        I_strncpyz(keys, UI_LocalizedKeyName(names[0]), KEY_NAMES_SIZE);
    else
        Com_sprintf(keys, KEY_NAMES_SIZE, "%s %s %s", UI_LocalizedKeyName(names[0]),
                    UI_SafeTranslateString("KEY_OR"), UI_LocalizedKeyName(names[1]));
    return count;
}

void Item_Bind_Paint(UiContext* dc, itemDef_s* item)
{
    if (!Item_IsBind(item))
        return;
    if (g_waitingForKey && g_bindItem == item)
    {
        item->text = "@MENU_BIND_KEY_PENDING";
    }
    else
    {
        UI_GetKeyBindingLocalizedString(dc->localClientNum, Item_BindCommand(item), s_bindItemKeys,
                                        Item_BindSet(item));
        item->text = s_bindItemKeys;
    }
    Item_Text_Paint(dc, item);
    item->text = "";
}

int Item_Bind_HandleKey(UiContext* dc, itemDef_s* item, int key, int down)
{
    if (!Item_IsBind(item))
        return 0;
    if (!g_waitingForKey)
    {
        if (down && key == K_ENTER)
        {
            g_waitingForKey = 1;
            g_bindItem = item;
            return 1;
        }
        return 0;
    }
    if (!g_bindItem)
        return 0;
    if (key & K_CHAR_FLAG)
        return 1;
    if (key == K_ESCAPE)
    {
        g_waitingForKey = 0;
        return 1;
    }
    if (key == K_BACKQUOTE)
        return 1;

    const int localClientNum = dc->localClientNum;
    const char* command = Item_BindCommand(item);
    const int set = Item_BindSet(item);
    {
        CriticalSectionLock lock(CRITSECT_KEY_BINDINGS);
        int twokeys[2] = {-1, -1};
        Key_GetCommandAssignment(localClientNum, command, twokeys, set, false);
        // A command holds two buttons at most: a third replaces both.
        if (key == K_BACKSPACE || (twokeys[0] != -1 && twokeys[1] != -1))
        {
            // The buttons are found in either set: a button whose binding in this set is another command
            // keeps it, or clearing this command would drop that one.
            for (const int button : twokeys)
            {
                const char* binding = button != -1 ? Key_GetBinding(localClientNum, button, set, false) : nullptr;
                if (binding && !I_stricmp(binding, command))
                    Key_SetBinding(localClientNum, button, "", set, false);
            }
        }
        if (key != K_BACKSPACE)
            Key_SetBinding(localClientNum, key, command, set, false);
    }
    g_waitingForKey = 0;
    return 1;
}

int Display_KeyBindPending()
{
    return g_waitingForKey;
}
