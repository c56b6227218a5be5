// Arbitrary text as a menu source, compiled as ff_build compiles it, with every material and sound it
// names found: a refused source gives a message naming the file and a line of it, and what compiles holds
// only what the runtime and the zone's loader trust (entry kinds, operator codes, operand types, type
// records matching the data type, counts within their arrays).
#include "tools/menu_compiler.h"

#include "database/xasset.h"
#include "sound/sound.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

// Each input is compiled once, with lookups that find every name, and ends in one of two ways. A
// refusal has its error checked and the run stops there. A success is walked from the menu list
// down through menus, items and expressions. The checks only read the compiled records, and the
// first broken rule traps, so later checks can rely on earlier ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void CheckStatement(const statement_s& st)
{
    Check(st.numEntries >= 0);
    // The pointer is null exactly when the count is zero: three entries without an array trap, and
    // so does an array with no entries.
    Check((st.numEntries == 0) == (st.entries == nullptr));
    for (int i = 0; i < st.numEntries; ++i)
    {
        const expressionEntry* e = st.entries[i];
        Check(e != nullptr);
        if (e->type == EET_OPERATOR)
            Check(e->data.op > OP_NOOP && e->data.op < NUM_OPERATORS);
        else
        {
            Check(e->type == EET_OPERAND);
            Check(e->data.operand.dataType <= VAL_STRING);
            if (e->data.operand.dataType == VAL_STRING)
                Check(e->data.operand.internals.string != nullptr);
        }
    }
}

void CheckItem(const itemDef_s* item, const menuDef_t* menu)
{
    Check(item->parent == menu);
    // The switch below picks the type record by dataType, not by type, so for these two kinds a
    // mismatch would have the wrong record checked.
    if (item->type == ITEM_TYPE_MULTI || item->type == ITEM_TYPE_DVARENUM)
        Check(item->dataType == item->type);
    switch (item->dataType)
    {
    case ITEM_TYPE_LISTBOX:
        // A full array passes, as the count may equal the limit; the null test comes first so that
        // a missing record traps before its count is read.
        Check(item->typeData.listBox && item->typeData.listBox->numColumns <= MAX_LB_COLUMNS);
        break;
    case ITEM_TYPE_MULTI:
        Check(item->typeData.multi && item->typeData.multi->count <= MAX_MULTI_DVARS);
        break;
    case ITEM_TYPE_DVARENUM:
        Check(item->typeData.enumDvarName != nullptr);
        break;
    default:
        if (Item_DataTypeHasEditField(item->dataType))
            Check(item->typeData.editField != nullptr);
        else
            Check(item->typeData.data == nullptr);
        break;
    }
    for (const statement_s* st : {&item->visibleExp, &item->textExp, &item->materialExp, &item->rectXExp,
                                  &item->rectYExp, &item->rectWExp, &item->rectHExp, &item->forecolorAExp})
        CheckStatement(*st);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A deque leaves its elements in place as it grows, so the record and name pointers handed out
    // below stay good. Being declared before the compiled result, these also outlive it.
    std::deque<std::string> names;
    std::deque<Material> materials;
    std::deque<snd_alias_list_t> sounds;
    MenuCompileOptions options;
    options.findMaterial = [&](const char* name)
    {
        Material& m = materials.emplace_back();
        m = {};
        m.info.name = names.emplace_back(name).c_str();
        return &m;
    };
    options.findSound = [&](const char* name)
    {
        snd_alias_list_t& s = sounds.emplace_back();
        s = {};
        s.aliasName = names.emplace_back(name).c_str();
        return &s;
    };
    MenuCompiled out;
    try
    {
        MenuCompiler_Compile("fuzz.menu", text, "ui/fuzz.txt", options, &out);
    }
    catch (const MenuCompileError& e)
    {
        // Ten is the length of "fuzz.menu:", so only the message's start is compared and any text
        // may follow.
        Check(std::strncmp(e.what(), "fuzz.menu:", 10) == 0 && e.Line() >= 1 && !e.Message().empty());
        return 0;
    }
    Check(out.list != nullptr);
    Check(out.list->menuCount >= 0);
    // Lookup by name must lead back to the same menu, so two different listed menus sharing a name
    // would trap.
    for (int i = 0; i < out.list->menuCount; ++i)
        Check(out.FindMenu(out.list->menus[i]->window.name) == out.list->menus[i]);
    for (const menuDef_t* menu : out.menus)
    {
        Check(menu->window.name && menu->window.name[0]);
        for (const statement_s* st : {&menu->visibleExp, &menu->rectXExp, &menu->rectYExp})
            CheckStatement(*st);
        Check(menu->itemCount >= 0 && (menu->itemCount == 0) == (menu->items == nullptr));
        for (int k = 0; k < menu->itemCount; ++k)
            CheckItem(menu->items[k], menu);
        int keys = 0;
        // Handlers count from 0, so 128 pass and a 129th traps; the limit also ends the walk if
        // the chain loops.
        for (const ItemKeyHandler* h = menu->onKey; h; h = h->next, ++keys)
            Check(h->action != nullptr && keys < 128);
    }
    return 0;
}
