// The item list and the pickup rules of the host player and the buddy.
#include "bgame/bg_items.h"

gitem_s bg_itemlist[MAX_ITEMS];

gitem_s* BG_FindItemForWeapon(unsigned int weapon, int model)
{
    return &bg_itemlist[weapon + 128 * model];
}
