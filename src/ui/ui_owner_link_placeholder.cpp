// The key-binding wait with the least behaviour until the binding items are built: nothing waits unless a
// test sets the wait.
#include "ui/ui_runtime.h"

int g_waitingForKey;
itemDef_s* g_bindItem;

int Display_KeyBindPending()
{
    return g_waitingForKey;
}
