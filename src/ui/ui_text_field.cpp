// Text field editing: the one field being edited, its cursor over a working copy of the dvar's text, the
// characters each field type takes, and the keys that move the cursor or hand editing to another field.
// Main thread only.
#include "ui/ui_frontend.h"

#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/dvar.h"
#include "core/q_shared.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

itemDef_s* g_editItem;
int g_editingField;

namespace
{
constexpr int CHAR_BACKSPACE = 8;

// The working copy holds the dvar's text cut to EDIT_COPY_MAX_CHARS characters. Insertion stops at exactly
// EDIT_INSERT_STOP characters, so a longer text set elsewhere still takes characters until the copy is
// full; nothing is ever written past the copy's terminator.
constexpr int EDIT_COPY_SIZE = 1024;
constexpr int EDIT_COPY_MAX_CHARS = EDIT_COPY_SIZE - 1;
constexpr int EDIT_INSERT_STOP = 255;

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The fields whose cursor, left beyond the end of the text (the pointer is off, so nothing pulled it
// back), returns to the start instead of doing nothing.
bool TextField_CursorReturnsHome(const char* dvarName)
{
    return !strncmp(dvarName, "ui_playerProfileNameNew", strlen("ui_playerProfileNameNew")) ||
           !strncmp(dvarName, "ui_wiifriendCode", strlen("ui_wiifriendCode")) ||
           !strcmp(dvarName, "ui_customClassName");
}

editFieldDef_s* TextField_EditDef(itemDef_s* item)
{
    return Item_IsEditFieldDef(item) ? item->typeData.editField : nullptr;
}

// The dvar's text into copy (zeroed past it), cut to maxChars when that is set; its length.
int TextField_ReadCopy(const itemDef_s* item, const editFieldDef_s* editDef, char* copy)
{
    memset(copy, 0, EDIT_COPY_SIZE);
    I_strncpyz(copy, Dvar_GetVariantString(item->dvar), EDIT_COPY_SIZE);
    int len = static_cast<int>(strlen(copy));
    // A negative limit from the menu data refuses every character but cuts nothing.
    if (editDef->maxChars > 0 && len > editDef->maxChars)
    {
        copy[editDef->maxChars] = '\0';
        len = editDef->maxChars;
    }
    return len;
}

// The copy into the dvar, then the dvar's text back (which its type or domain may have changed).
int TextField_WriteCopy(const itemDef_s* item, const editFieldDef_s* editDef, char* copy)
{
    Dvar_SetFromStringByName(item->dvar, copy);
    return TextField_ReadCopy(item, editDef, copy);
}

// Editing follows the menu's cursor item when focus moved on to another text field.
void TextField_EditCursorItem(int localClientNum, const menuDef_t* menu, bool resetCursor)
{
    if (!menu)
        return;
    const int index = menu->cursorItem[localClientNum];
    if (index < 0 || index >= menu->itemCount)
        return;
    itemDef_s* next = menu->items[index];
    if (!next)
        return;
    if (resetCursor)
        next->cursorPos[localClientNum] = 0;
    if (Item_IsTextField(next))
        g_editItem = next;
}
} // namespace

int Item_GetCursorPosOffset(int localClientNum, const itemDef_s* item, const char* text, int delta)
{
    const int len = static_cast<int>(strlen(text));
    int pos = item->cursorPos[localClientNum];
    if (delta > 0)
    {
        // A colour code is one position; the cursor never goes past the end.
        int stepped = 0;
        while (pos >= 0 && pos < len)
        {
            if (Q_IsColorString(text + pos))
            {
                pos += 2;
                continue;
            }
            if (stepped == delta)
                break;
            ++pos;
            ++stepped;
        }
        return pos;
    }
    const int64_t steps = -static_cast<int64_t>(delta);
    int64_t stepped = 0;
    // Past the end of the text there are no characters, so no colour code either: every step there
    // counts, taken at once.
    if (pos > len)
    {
        stepped = std::min<int64_t>(pos - len, steps);
        pos -= static_cast<int>(stepped);
    }
    while (pos > 0 && stepped < steps)
    {
        if (pos >= 2 && Q_IsColorString(text + pos - 2))
            pos -= 2;
        else
        {
            --pos;
            ++stepped;
        }
    }
    return pos;
}

void Item_TextField_EnsureCursorVisible(int localClientNum, itemDef_s* item, const char* text)
{
    editFieldDef_s* editDef = TextField_EditDef(item);
    if (!editDef)
        return;
    const int cursor = item->cursorPos[localClientNum];
    if (editDef->paintOffset > cursor)
    {
        editDef->paintOffset = cursor;
        return;
    }
    if (!editDef->maxPaintChars)
        return;
    const int back = editDef->maxPaintChars == INT_MIN ? INT_MAX : -editDef->maxPaintChars;
    const int windowStart = Item_GetCursorPosOffset(localClientNum, item, text, back);
    if (editDef->paintOffset < windowStart)
        editDef->paintOffset = windowStart;
}

void Item_TextField_BeginEdit(int localClientNum, itemDef_s* item)
{
    COM_TRACE_CALL_ARGS("%s", item && item->window.name ? item->window.name : "");
    if (editFieldDef_s* editDef = TextField_EditDef(item))
        editDef->paintOffset = 0;
    item->cursorPos[localClientNum] = 0;
    g_editingField = 1;
    g_editItem = item;
    Key_SetOverstrikeMode(localClientNum, 1);
}

int Item_TextField_HandleKey(UiContext* dc, itemDef_s* item, int key)
{
    if (!item->dvar)
        return 0;
    editFieldDef_s* editDef = Item_GetEditFieldDef(item);
    if (!editDef)
        return 0;
    const int lc = dc->localClientNum;
    int& cursor = item->cursorPos[lc];

    char copy[EDIT_COPY_SIZE];
    int len = TextField_ReadCopy(item, editDef, copy);
    if (cursor < 0)
        cursor = 0;
    if (cursor > len && !Wii_MenuPointerDisabled())
        cursor = len;

    if (key & K_CHAR_FLAG)
    {
        int c = key & ~K_CHAR_FLAG;
        if (c == CHAR_BACKSPACE)
        {
            if (cursor > len)
            {
                if (TextField_CursorReturnsHome(item->dvar))
                    cursor = 0;
            }
            else if (cursor > 0)
                memmove(&copy[cursor - 1], &copy[cursor], static_cast<size_t>(len + 1 - cursor));
            TextField_WriteCopy(item, editDef, copy);
            cursor = Item_GetCursorPosOffset(lc, item, copy, -1);
            Item_TextField_EnsureCursorVisible(lc, item, copy);
            return 1;
        }
        if (item->type == ITEM_TYPE_VALIDFILEFIELD && !I_isforfilename(c))
            return 1;
        // Beyond 255 no byte of the text holds the character: stored, it would turn into another one
        // ('@' from 0x140, the terminator from 0x100).
        if (c < 32 || c > 255)
            return 1;
        // It would start a localization reference.
        if (c == '@')
            return 1;
        if (item->type == ITEM_TYPE_NUMERICFIELD && !IsDigit(c))
            return 0;
        if (item->type == ITEM_TYPE_DECIMALFIELD)
        {
            if (c == static_cast<unsigned char>(Com_GetDecimalDelimiter()))
                c = '.';
            else if (!IsDigit(c))
                return 0;
        }
        if (item->type == ITEM_TYPE_UPREDITFIELD)
            c = toupper(c);

        const int maxChars = editDef->maxChars;
        if (!Key_GetOverstrikeMode(lc))
        {
            if (len == EDIT_INSERT_STOP || (maxChars && len >= maxChars) || len >= EDIT_COPY_MAX_CHARS)
                return 1;
            if (cursor > len)
            {
                if (!TextField_CursorReturnsHome(item->dvar))
                    return 1;
                cursor = 0; // the character replaces the first one
            }
            else
                memmove(&copy[cursor + 1], &copy[cursor], static_cast<size_t>(len + 1 - cursor));
        }
        else
        {
            if (maxChars && cursor >= maxChars)
            {
                if (editDef->maxCharsGotoNext)
                {
                    Menu_SetNextCursorItem(dc, item->parent);
                    TextField_EditCursorItem(lc, item->parent, false);
                }
                return 1;
            }
            // A character at the end of a full copy would leave no room for its terminator.
            if (cursor >= EDIT_COPY_MAX_CHARS)
                return 1;
        }
        // In overstrike mode a cursor beyond the end of the text (the pointer is off) stores nothing: the
        // character would lie past the text's terminator.
        if (cursor <= len)
        {
            if (cursor == len)
                copy[cursor + 1] = '\0';
            copy[cursor] = static_cast<char>(c);
        }
        TextField_WriteCopy(item, editDef, copy);
        cursor = Item_GetCursorPosOffset(lc, item, copy, 1);
        Item_TextField_EnsureCursorVisible(lc, item, copy);

        if (maxChars && cursor >= maxChars && editDef->maxCharsGotoNext)
        {
            Menu_SetNextCursorItem(dc, item->parent);
            TextField_EditCursorItem(lc, item->parent, true);
        }
        key = c;
    }
    else
    {
        switch (key)
        {
        case K_LEFTARROW:
        case K_KP_LEFTARROW:
            cursor = Item_GetCursorPosOffset(lc, item, copy, -1);
            Item_TextField_EnsureCursorVisible(lc, item, copy);
            return 1;
        case K_RIGHTARROW:
        case K_KP_RIGHTARROW:
            cursor = Item_GetCursorPosOffset(lc, item, copy, 1);
            Item_TextField_EnsureCursorVisible(lc, item, copy);
            return 1;
        case K_INS:
        case K_KP_INS:
            Key_SetOverstrikeMode(lc, !Key_GetOverstrikeMode(lc));
            return 1;
        case K_DEL:
        case K_KP_DEL:
            if (cursor < len)
            {
                memmove(&copy[cursor], &copy[cursor + 1], static_cast<size_t>(len - cursor));
                TextField_WriteCopy(item, editDef, copy);
            }
            return 1;
        case K_HOME:
        case K_KP_HOME:
            cursor = 0;
            editDef->paintOffset = 0;
            return 1;
        case K_END:
        case K_KP_END:
            cursor = len;
            Item_TextField_EnsureCursorVisible(lc, item, copy);
            return 1;
        default:
            break;
        }
    }

    switch (key)
    {
    case K_TAB:
    case K_DOWNARROW:
    case K_KP_DOWNARROW:
        Menu_SetNextCursorItem(dc, item->parent);
        TextField_EditCursorItem(lc, item->parent, false);
        break;
    case K_UPARROW:
    case K_KP_UPARROW:
        Menu_SetPrevCursorItem(dc, item->parent);
        TextField_EditCursorItem(lc, item->parent, false);
        break;
    case K_ENTER:
    case K_KP_ENTER:
        if (item->onAccept)
            Item_RunScript(dc, item, item->onAccept);
        break;
    default:
        break;
    }
    return key == K_ENTER || key == K_KP_ENTER || key == K_ESCAPE ? 0 : 1;
}
