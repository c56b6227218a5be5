// What a map spawn asks of the menus, with the least behaviour until the menus are built: the in-game
// menus count as loaded.
#include "ui/ui.h"

#include "core/call_trace.h"

void UI_LoadIngameMenus(int localClientNum)
{
    COM_TRACE_CALL();
}
