// What the menu stack calls of the painters, list boxes and owner draws, with the least behaviour until
// those are merged: no key binding is awaited, every owner-draw visibility flag holds, and a list box
// keeps its hover state as it is.
#include "ui/ui_runtime.h"

int Display_KeyBindPending()
{
    return 0;
}

bool UI_OwnerDrawVisible(int flags)
{
    return true;
}

void Item_ListBox_MouseEnter(int localClientNum, itemDef_s* item, float x, float y) {}
