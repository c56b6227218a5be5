// The menus' key and pointer input with the least behaviour until the menus are built: each records its
// call, the pointer moves the menu cursor, and no menu holds the fire button back.
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include "core/call_trace.h"

bool uiKeyDebounceActive;

void UI_KeyEvent(int localClientNum, int key, int down)
{
    COM_TRACE_CALL_ARGS("%d %d", key, down);
}

void UI_MouseEvent(int localClientNum, int x, int y)
{
    COM_TRACE_CALL_ARGS("%d %d", x, y);
    UiCursor& cursor = UI_GetInfo(localClientNum)->uiDC.cursor;
    cursor.x = static_cast<float>(x);
    cursor.y = static_cast<float>(y);
}

bool UI_KeyDebounceActive()
{
    return uiKeyDebounceActive;
}
