// A writer-made zone of a menu list (two menus; items of every type record; key handlers; expressions of
// operators and int, float and string operands; materials and a focus sound), its inflated content
// spoiled by the input (a 16-bit position and a byte to store there, per change, so that any field of any
// record can take any value): the loader must refuse what the menu runtime would trust, and every menu of
// an accepted list is read the way the runtime reads it, every expression of the menus and their items
// evaluated.
#include "core/com_print.h"
#include "database/db_local.h"
#include "fuzz/fuzz_menu_zone.h"
#include "fuzz/fuzz_spoiled_zone.h"
#include "sound/sound.h"
#include "tools/ff_writer.h"
#include "ui/ui_expression.h"
#include "ui/ui_menus.h"

#include <cstring>
#include <vector>

namespace
{
using namespace fuzz_menu_zone;

volatile unsigned g_sink;

unsigned Evaluate(const statement_s& statement)
{
    Operand result;
    const Operand* value = EvaluateExpression(0, &statement, &result);
    if (!value)
        return 0;
    if (value->dataType == VAL_STRING)
        return (unsigned)strlen(value->internals.string);
    return (unsigned)value->internals.intVal;
}

// A spoiled float may be any value: its bits, never a conversion.
unsigned FloatBits(float f)
{
    unsigned bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

unsigned UseText(const char* text)
{
    return text ? (unsigned)strlen(text) : 0;
}

unsigned UseKeys(const ItemKeyHandler* key)
{
    unsigned sum = 0;
    for (; key; key = key->next)
        sum += (unsigned)key->key + UseText(key->action);
    return sum;
}


// What the runtime reads of an item: its scripts and keys, the record of its dataType, its expressions.
unsigned UseItem(const itemDef_s* item, const menuDef_t* menu)
{
    unsigned sum = UseText(item->window.name) + UseText(item->text) + UseText(item->action) +
                   UseKeys(item->onKey) + (item->parent == menu);
    if (Item_DataTypeHasEditField(item->dataType))
        sum += (unsigned)item->typeData.editField->maxChars;
    else if (item->dataType == ITEM_TYPE_LISTBOX)
    {
        const listBoxDef_s* listBox = item->typeData.listBox;
        for (int c = 0; c < listBox->numColumns; ++c)
            sum += (unsigned)listBox->columnInfo[c].pos + listBox->columnInfo[c].width;
        sum += UseText(listBox->doubleClick);
    }
    else if (item->dataType == ITEM_TYPE_MULTI)
    {
        const multiDef_s* multi = item->typeData.multi;
        for (int i = 0; i < multi->count; ++i)
            sum += UseText(multi->dvarList[i]) + UseText(multi->dvarStr[i]) + FloatBits(multi->dvarValue[i]);
    }
    else if (item->dataType == ITEM_TYPE_DVARENUM)
        sum += UseText(item->typeData.enumDvarName);
    const statement_s* statements[] = {&item->visibleExp, &item->textExp,      &item->materialExp,
                                       &item->rectXExp,   &item->rectYExp,     &item->rectWExp,
                                       &item->rectHExp,   &item->forecolorAExp};
    for (const statement_s* s : statements)
        sum += Evaluate(*s);
    return sum;
}

void UseMenus()
{
    XAssetEntry* entry = DB_FindXAssetEntry(ASSET_TYPE_MENULIST, "ui/~fuzz.txt");
    if (!entry || !entry->zoneIndex)
        return;
    const MenuList* list = entry->asset.header.menuList;
    unsigned sum = UseText(list->name);
    for (int m = 0; m < list->menuCount; ++m)
    {
        const menuDef_t* menu = list->menus[m];
        sum +=
            UseText(menu->window.name) + UseText(menu->font) + UseText(menu->onOpen) + UseKeys(menu->onKey);
        sum += Evaluate(menu->visibleExp) + Evaluate(menu->rectXExp) + Evaluate(menu->rectYExp);
        for (int i = 0; i < menu->itemCount; ++i)
            sum += UseItem(menu->items[i], menu);
    }
    g_sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BaseAssets assets;
    static FuzzSpoiledZone zone([] { return BaseContent(&assets); });
    if (zone.Load(data, size))
        UseMenus();
    return 0;
}
