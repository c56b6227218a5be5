// The item list (a weapon and its world-model variant as an item index) and the rules that decide
// whether the host player or the buddy may take an item.
#pragma once

#include "bgame/bg_public.h"

struct WeaponDef;

enum itemType_t
{
    IT_BAD = 0,
    IT_WEAPON = 1,
};

struct gitem_s
{
    itemType_t giType;
};

constexpr int MAX_ITEM_MODELS = 16;
constexpr int MAX_ITEMS = 128 * MAX_ITEM_MODELS; // weapon + 128 x model variant

extern gitem_s bg_itemlist[MAX_ITEMS];

// Trusts its caller: weapon 0..127, model 0..15.
gitem_s* BG_FindItemForWeapon(unsigned int weapon, int model);
