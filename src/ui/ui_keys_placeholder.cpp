// The front end's key and pointer input with the least behaviour until the front end is built: each
// records its call, and the pointer moves the menu cursor.
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include "core/call_trace.h"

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
