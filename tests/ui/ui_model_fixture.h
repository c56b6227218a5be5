// Menus built as native records in memory for the menu tests: a menu owns its items, and every item
// points back at it.
#pragma once

#include "ui/ui_menus.h"

#include <memory>
#include <vector>

struct TestMenu
{
    menuDef_t def{};
    std::vector<std::unique_ptr<itemDef_s>> items;
    std::vector<itemDef_s*> itemPtrs;

    explicit TestMenu(const char* name, rectDef_s rect = {0.0f, 0.0f, 640.0f, 480.0f, 0, 0})
    {
        def.window.name = name;
        def.window.rect = rect;
        def.window.rectClient = rect;
        def.cursorItem[0] = -1;
    }
    TestMenu(const TestMenu&) = delete;
    TestMenu& operator=(const TestMenu&) = delete;

    itemDef_s* Add(const char* name, const char* group = nullptr, int type = ITEM_TYPE_TEXT)
    {
        items.push_back(std::make_unique<itemDef_s>());
        itemDef_s* item = items.back().get();
        item->window.name = name;
        item->window.group = group;
        item->type = static_cast<uint8_t>(type);
        item->dataType = static_cast<uint8_t>(type);
        item->parent = &def;
        itemPtrs.push_back(item);
        def.items = itemPtrs.data();
        def.itemCount = static_cast<int>(itemPtrs.size());
        return item;
    }
};
