// The key handlers of the simple item types and the value lookups that their painters share with them.
// (Menu_HandleKey is in ui_runtime.h; the outside click, the menu's key handlers and the type dispatch in
// ui_frontend.h.) Main thread only.
#pragma once

#include "ui/ui_menus.h"

// Each answers 1 when the key changed the item's variable.
int Item_YesNo_HandleKey(UiContext* dc, itemDef_s* item, int key);
int Item_Multi_HandleKey(UiContext* dc, itemDef_s* item, int key);
int Item_DvarEnum_HandleKey(UiContext* dc, itemDef_s* item, int key);
int Item_Slider_HandleKey(UiContext* dc, itemDef_s* item, int key, int down);
int Item_OwnerDraw_HandleKey(itemDef_s* item, int key);
int Item_ExternalUi_HandleKey(itemDef_s* item, int key);

// The entry a list key moves to from current among count entries (forward, back, or staying).
int Item_List_NextEntryForKey(int key, int current, int count);

int Item_Multi_CountSettings(itemDef_s* item);
// The entry whose value is the variable's; 0 when none is.
int Item_Multi_FindDvarByValue(itemDef_s* item);
int Item_DvarEnum_CountSettings(itemDef_s* item);
// The enumeration's entry that the item's variable names, by index or by text; 0 when none.
int Item_DvarEnum_EnumIndex(itemDef_s* item);
