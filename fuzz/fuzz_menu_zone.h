// The writer-made zone of a menu list that the menu targets spoil: two menus, items of every type record,
// key handlers, expressions of operators and int, float and string operands, materials and a focus sound.
#pragma once

#include "sound/sound.h"
#include "tools/ff_writer.h"
#include "ui/ui_expression.h"
#include "ui/ui_menus.h"

#include <initializer_list>
#include <vector>

namespace fuzz_menu_zone
{
// Value-initialising the entry leaves everything but the type and the operator zero.
inline expressionEntry Op(operationEnum op)
{
    expressionEntry e{};
    e.type = EET_OPERATOR;
    e.data.op = op;
    return e;
}
// The bits go in through the integer member with no conversion, so a VAL_FLOAT operand must be
// given as its IEEE-754 pattern: 0x41480000 for 12.5, not 12.
inline expressionEntry Number(expDataType type, int bits)
{
    expressionEntry e{};
    e.type = EET_OPERAND;
    e.data.operand.dataType = type;
    e.data.operand.internals.intVal = bits;
    return e;
}
// Keeps the pointer, not a copy, so the text must outlive the writing of the zone; string literals
// do.
inline expressionEntry Text(const char* text)
{
    expressionEntry e{};
    e.type = EET_OPERAND;
    e.data.operand.dataType = VAL_STRING;
    e.data.operand.internals.string = text;
    return e;
}

// Once filled, the members point at one another, so the object must stay where it is, neither
// copied nor moved, until the zone has been written.
struct BaseAssets
{
    Material materials[2]{};
    snd_alias_list_t sound{};
    ItemKeyHandler keys[3]{};
    editFieldDef_s editField{};
    listBoxDef_s listBox{};
    multiDef_s multi{};
    // One row for each statement slot; pointers runs parallel to it, since a statement refers to
    // its entries through an array of pointers.
    expressionEntry entries[4][8]{};
    expressionEntry* pointers[4][8]{};
    itemDef_s items[5]{};
    itemDef_s* itemsA[3]{};
    itemDef_s* itemsB[2]{};
    menuDef_t menus[2]{};
    menuDef_t* menuPointers[2]{};
    MenuList list{};
};

// Copies the entries into row `slot` and returns a statement that points into that row. A slot
// belongs to one statement, as a second use would overwrite the first; slots run from 0 to 3 and
// hold at most 8 entries (the longest here has 7).
inline statement_s Statement(BaseAssets* a, int slot, std::initializer_list<expressionEntry> entries)
{
    int n = 0;
    for (const expressionEntry& e : entries)
    {
        a->entries[slot][n] = e;
        a->pointers[slot][n] = &a->entries[slot][n];
        ++n;
    }
    return {n, a->pointers[slot]};
}

// Expects a freshly zeroed `a`: whatever is not assigned here keeps its initial zero or null.
inline std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    for (int i = 0; i < 2; ++i)
    {
        a->materials[i].info.name = i ? "~menu_b" : "~menu_a";
        a->materials[i].info.textureAtlasRowCount = 1;
        a->materials[i].info.textureAtlasColumnCount = 1;
    }
    a->sound.aliasName = "~menu_focus";
    // keys[0] leads to keys[1], which ends the chain; keys[2] is a chain of its own, used by the
    // first menu.
    a->keys[0] = {'a', "play ding", &a->keys[1]};
    a->keys[1] = {0x8D, "close self", nullptr};
    a->keys[2] = {27, "exec quit", nullptr};
    a->editField = {0.0f, 10.0f, 5.0f, 0.5f, 12, 1, 8, 2};
    a->listBox.numColumns = 2;
    a->listBox.columnInfo[0] = {-4, 60, 20, 1};
    a->listBox.columnInfo[1] = {64, 56, 12, 2};
    a->listBox.doubleClick = "open details";
    a->listBox.selectIcon = &a->materials[1];
    a->listBox.highlightTexture = &a->materials[0];
    a->multi.count = 2;
    a->multi.strDef = 1;
    a->multi.dvarList[0] = "Off";
    a->multi.dvarList[1] = "On";
    a->multi.dvarStr[0] = "0";
    a->multi.dvarStr[1] = "1";
    a->multi.dvarValue[1] = 1.0f;

    const int dataTypes[5] = {ITEM_TYPE_EDITFIELD, ITEM_TYPE_LISTBOX, ITEM_TYPE_MULTI, ITEM_TYPE_DVARENUM,
                              ITEM_TYPE_OWNERDRAW};
    const char* names[5] = {"field", "list", "choice", "enum", nullptr};
    for (int i = 0; i < 5; ++i)
    {
        itemDef_s& item = a->items[i];
        item.window.name = names[i];
        item.window.rectClient = {10.0f * (float)i, 20.0f, 100.0f, 16.0f, 1, 1};
        item.window.background = i == 1 ? &a->materials[0] : nullptr;
        item.type = (uint8_t)dataTypes[i];
        item.dataType = (uint8_t)dataTypes[i];
        item.textscale = 0.375f;
        item.text = i == 0 ? "@MENU_NAME" : "Plain";
        item.action = "open next";
        item.dvar = "ui_value";
        item.onKey = i == 0 ? &a->keys[0] : nullptr;
        item.focusSound = i == 2 ? &a->sound : nullptr;
    }
    // Each pointer must suit the type that dataTypes gave the item at the same index; the
    // owner-draw item, 4, gets none.
    a->items[0].typeData.editField = &a->editField;
    a->items[1].typeData.listBox = &a->listBox;
    a->items[2].typeData.multi = &a->multi;
    a->items[3].typeData.enumDvarName = "ui_quality";
    a->items[0].visibleExp = Statement(
        a, 0,
        {Op(OP_DVARBOOL), Text("ui_show"), Op(OP_RIGHTPAREN), Op(OP_AND), Op(OP_NOT), Number(VAL_INT, 0)});
    // (12.5 + -7) * -0.5, which is -2.75, mixing float and int operands.
    a->items[1].rectXExp =
        Statement(a, 1,
                  {Op(OP_LEFTPAREN), Number(VAL_FLOAT, 0x41480000), Op(OP_ADD), Number(VAL_INT, -7),
                   Op(OP_RIGHTPAREN), Op(OP_MULTIPLY), Number(VAL_FLOAT, (int)0xBF000000)});
    a->items[3].textExp = Statement(a, 2, {Op(OP_LOCALIZESTRING), Text("@MENU_PLAY"), Op(OP_RIGHTPAREN)});
    // Function operators take no OP_LEFTPAREN but still need closing, hence two right parentheses
    // for the two nested calls.
    a->items[4].forecolorAExp =
        Statement(a, 3, {Op(OP_SIN), Op(OP_MILLISECONDS), Op(OP_RIGHTPAREN), Op(OP_RIGHTPAREN)});
    // The split, items 0 to 2 and then 3 and 4, must agree with the itemCount of 3 and 2 set
    // below.
    for (int i = 0; i < 3; ++i)
        a->itemsA[i] = &a->items[i];
    a->itemsB[0] = &a->items[3];
    a->itemsB[1] = &a->items[4];
    const char* menuNames[2] = {"main", "options"};
    for (int m = 0; m < 2; ++m)
    {
        menuDef_t& menu = a->menus[m];
        menu.window.name = menuNames[m];
        menu.window.background = m ? nullptr : &a->materials[1];
        menu.font = "fonts/normalFont";
        menu.cursorItem[0] = -1;
        menu.onOpen = "setfocus field";
        menu.itemCount = m ? 2 : 3;
        menu.items = m ? a->itemsB : a->itemsA;
        a->menuPointers[m] = &menu;
    }
    a->menus[0].onKey = &a->keys[2];
    // A shallow copy: both statements share slot 0's pointer row, so this must follow the building
    // of the first item's expression.
    a->menus[1].visibleExp = a->items[0].visibleExp;
    a->list = {"ui/~fuzz.txt", 2, a->menuPointers};

    FFZone zone;
    // The sound is listed ahead of the menu list whose third item refers to it; the materials are
    // reached only through the menus' and items' pointers.
    zone.assets = {{ASSET_TYPE_SOUND, {.sound = &a->sound}}, {ASSET_TYPE_MENULIST, {.menuList = &a->list}}};
    return FF_WriteInflated(zone);
}
} // namespace fuzz_menu_zone
