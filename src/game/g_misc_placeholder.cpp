// Item registration, with the least behaviour until it is built: registered items are not published in
// a configuration string.
#include "game/g_items.h"
#include "game/g_local.h"

// Publishing registered items: nothing is published, but the request is consumed so that it is not
// repeated every frame.
void SaveRegisteredItems()
{
    level.bRegisterItems = 0;
}
