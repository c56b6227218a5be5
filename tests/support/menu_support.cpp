// Menus for the suites: compiling source text and writing the records into a zone.
#include "support/menu_support.h"

#include "core/q_shared.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

// Compiles menu source, gathers the records into a zone, and compares menus loaded from a zone
// with the compiled ones. MenuSupportAssets answers the compiler's requests for materials and
// sounds with bare records made on first use, and zone entries point straight at its sounds, so it
// must outlive the zone. Compile errors are caught and become test failures or returned text. The
// comparison goes from list to menu to item and follows pointers to compare what they hold, since
// loaded and compiled records lie at different addresses.
Material* MenuSupportAssets::FindMaterial(const char* name)
{
    // Names match without regard to case, so "White" and "white" share one record.
    for (Material& m : materials)
        if (!I_stricmp(m.info.name, name))
            return &m;
    // The record keeps pointers to this text and to its state bits, and callers keep pointers to
    // the record, so none of these containers may move its elements when it grows.
    names.emplace_back(name);
    stateBits.emplace_back();
    Material& m = materials.emplace_back();
    m = {};
    m.info.name = names.back().c_str();
    // One row and one column: the whole image is a single cell.
    m.info.textureAtlasRowCount = 1;
    m.info.textureAtlasColumnCount = 1;
    m.stateBitsTable = &stateBits.back();
    m.stateBitsCount = 1;
    return &m;
}

snd_alias_list_t* MenuSupportAssets::FindSound(const char* name)
{
    // A repeated name returns the list made before, so a sound enters the zone once however many
    // items use it.
    for (snd_alias_list_t& s : sounds)
        if (!I_stricmp(s.aliasName, name))
            return &s;
    names.emplace_back(name);
    snd_alias_list_t& s = sounds.emplace_back();
    s = {};
    s.aliasName = names.back().c_str();
    return &s;
}

MenuCompileOptions MenuSupportAssets::Options()
{
    MenuCompileOptions options;
    // Both callbacks capture this object, so the options must not be used after it is gone.
    options.findMaterial = [this](const char* name) { return FindMaterial(name); };
    options.findSound = [this](const char* name) { return FindSound(name); };
    return options;
}

std::unique_ptr<MenuCompiled> MenuSupport_Compile(const std::string& text, const char* listName,
                                                  MenuSupportAssets* assets)
{
    try
    {
        // Without a holder, naming a material or sound is a fault.
        return MenuCompiler_Compile("test.menu", text, listName,
                                    assets ? assets->Options() : MenuCompileOptions{});
    }
    catch (const MenuCompileError& e)
    {
        // ADD_FAILURE marks the test as failed but does not end it, so a caller has to check for
        // null before using the result.
        ADD_FAILURE() << e.what();
        return nullptr;
    }
}

std::string MenuSupport_CompileError(const std::string& text)
{
    // With a holder at hand, naming a material or sound is not itself an error, so what is caught
    // here comes from the text. The compiled result is dropped at once.
    MenuSupportAssets assets;
    try
    {
        MenuCompiler_Compile("test.menu", text, "", assets.Options());
    }
    catch (const MenuCompileError& e)
    {
        return std::to_string(e.Line()) + ": " + e.Message();
    }
    // An empty string means that the text compiled.
    return {};
}

statement_s MenuSupport_Expression(const std::string& text, MenuCompiled* out, bool checkParens)
{
    try
    {
        return MenuCompiler_Expression("test.menu", 1, text, out, checkParens);
    }
    catch (const MenuCompileError& e)
    {
        ADD_FAILURE() << e.what();
        // After a failure the caller gets a zeroed statement, which has no entries.
        return {};
    }
}

void MenuSupport_AddToZone(const MenuCompiled& menus, FFZone* zone, MenuSupportAssets* assets)
{
    // Sounds go in ahead of the list and the menus that name them. All that the holder has made
    // are added, including those asked for by other menus compiled with it. Its materials get no
    // entries of their own.
    if (assets)
        for (snd_alias_list_t& sound : assets->sounds)
        {
            XAssetHeader h{};
            h.sound = &sound;
            zone->assets.push_back({ASSET_TYPE_SOUND, h});
        }
    // The list is optional; the menus below are added with or without it.
    if (menus.list)
    {
        XAssetHeader h{};
        h.menuList = menus.list;
        zone->assets.push_back({ASSET_TYPE_MENULIST, h});
    }
    for (menuDef_t* menu : menus.menus)
    {
        XAssetHeader h{};
        h.menu = menu;
        zone->assets.push_back({ASSET_TYPE_MENU, h});
    }
}

std::vector<uint8_t> MenuSupport_WriteZone(const MenuCompiled& menus, MenuSupportAssets* assets)
{
    // The zone's entries only point at the menus and sounds, which must stay alive until the bytes
    // are written.
    FFZone zone;
    MenuSupport_AddToZone(menus, &zone, assets);
    return FF_WriteZone(zone);
}

namespace
{
// Null and an empty string are told apart: a null compiled text demands a null loaded one. The
// ASSERT keeps a null from reaching the string comparison, and it leaves only this helper, so the
// caller goes on to its next field.
void ExpectText(const char* loaded, const char* compiled, const char* what)
{
    if (!compiled)
        EXPECT_FALSE(loaded) << what;
    else
    {
        ASSERT_TRUE(loaded) << what;
        EXPECT_STREQ(loaded, compiled) << what;
    }
}

void ExpectMaterial(const Material* loaded, const Material* compiled, const char* what)
{
    // Materials are compared by name alone, as the loaded one need not be the compiled record. A
    // missing material counts as a null name, so it must be missing on both sides.
    ExpectText(loaded ? loaded->info.name : nullptr, compiled ? compiled->info.name : nullptr, what);
}

void ExpectRect(const rectDef_s& a, const rectDef_s& b, const char* what)
{
    // Floats are compared exactly, here and below, since a trip through a zone should not round
    // them.
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.w, b.w) << what;
    EXPECT_EQ(a.h, b.h) << what;
    EXPECT_EQ(a.horzAlign, b.horzAlign) << what;
    EXPECT_EQ(a.vertAlign, b.vertAlign) << what;
}

// Taking the arrays by reference keeps their length in the type, so a color of another size does
// not compile.
void ExpectColor(const uint8_t (&a)[4], const uint8_t (&b)[4], const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], b[i]) << what << "[" << i << "]";
}

void ExpectStatement(const statement_s& a, const statement_s& b, const char* what)
{
    // The counts must agree before the loop, which indexes both entry arrays by the compiled-side
    // length they share.
    ASSERT_EQ(a.numEntries, b.numEntries) << what;
    for (int i = 0; i < a.numEntries; ++i)
    {
        const expressionEntry* x = a.entries[i];
        const expressionEntry* y = b.entries[i];
        // The type says which member of the data union is in use, so a mismatch ends the
        // comparison before the wrong one is read.
        ASSERT_EQ(x->type, y->type) << what << " entry " << i;
        if (x->type == EET_OPERATOR)
        {
            EXPECT_EQ(x->data.op, y->data.op) << what << " entry " << i;
            // An operator has no operand to compare.
            continue;
        }
        // The data type selects the union member in the same way, so it has to match before the
        // switch.
        ASSERT_EQ(x->data.operand.dataType, y->data.operand.dataType) << what << " entry " << i;
        switch (x->data.operand.dataType)
        {
        case VAL_INT:
            EXPECT_EQ(x->data.operand.internals.intVal, y->data.operand.internals.intVal) << what;
            break;
        case VAL_FLOAT:
            EXPECT_EQ(x->data.operand.internals.floatVal, y->data.operand.internals.floatVal) << what;
            break;
        case VAL_STRING:
            // Strings are compared by content; the pointers differ between the two records.
            ExpectText(x->data.operand.internals.string, y->data.operand.internals.string, what);
            break;
        }
    }
}

void ExpectKeys(const ItemKeyHandler* a, const ItemKeyHandler* b, const char* what)
{
    // Both lists are walked in step until the shorter one ends.
    for (; a && b; a = a->next, b = b->next)
    {
        EXPECT_EQ(a->key, b->key) << what;
        ExpectText(a->action, b->action, what);
    }
    // Lists of equal length run out together. With 2 handlers against 3, the first pointer is null
    // and the second is not, which fails here.
    EXPECT_EQ(a == nullptr, b == nullptr) << what << ": lists of different lengths";
}

void ExpectWindow(const windowDef_t& a, const windowDef_t& b)
{
    ExpectText(a.name, b.name, "name");
    ExpectRect(a.rect, b.rect, "rect");
    ExpectRect(a.rectClient, b.rectClient, "rectClient");
    ExpectText(a.group, b.group, "group");
    EXPECT_EQ(a.style, b.style);
    EXPECT_EQ(a.border, b.border);
    EXPECT_EQ(a.ownerDraw, b.ownerDraw);
    EXPECT_EQ(a.ownerDrawFlags, b.ownerDrawFlags);
    EXPECT_EQ(a.borderSize, b.borderSize);
    EXPECT_EQ(a.staticFlags, b.staticFlags);
    // Only the first element of the dynamic flags is compared.
    EXPECT_EQ(a.dynamicFlags[0], b.dynamicFlags[0]);
    EXPECT_EQ(a.nextTime, b.nextTime);
    ExpectColor(a.foreColor, b.foreColor, "foreColor");
    ExpectColor(a.backColor, b.backColor, "backColor");
    ExpectColor(a.borderColor, b.borderColor, "borderColor");
    ExpectColor(a.outlineColor, b.outlineColor, "outlineColor");
    ExpectMaterial(a.background, b.background, "background");
}

void ExpectItem(const itemDef_s& a, const itemDef_s& b, const menuDef_t* parent)
{
    // Adds the compiled item's name to each failure reported below. An unnamed item needs the
    // substitute, since a null pointer cannot be appended to a string.
    SCOPED_TRACE(std::string("item ") + (b.window.name ? b.window.name : "(no name)"));
    ExpectWindow(a.window, b.window);
    // The parent is checked against the loaded menu, not against the compiled item's parent: the
    // link has to lead back into the loaded records.
    EXPECT_EQ(a.parent, parent);
    EXPECT_EQ(a.type, b.type);
    // This one is an ASSERT because the data type picks the member of typeData that is read
    // further down.
    ASSERT_EQ(a.dataType, b.dataType);
    EXPECT_EQ(a.alignment, b.alignment);
    EXPECT_EQ(a.fontEnum, b.fontEnum);
    EXPECT_EQ(a.textAlignMode, b.textAlignMode);
    EXPECT_EQ(a.textalignx, b.textalignx);
    EXPECT_EQ(a.textaligny, b.textaligny);
    EXPECT_EQ(a.textscale, b.textscale);
    EXPECT_EQ(a.textStyle, b.textStyle);
    EXPECT_EQ(a.gameMsgWindowIndex, b.gameMsgWindowIndex);
    EXPECT_EQ(a.gameMsgWindowMode, b.gameMsgWindowMode);
    ExpectText(a.text, b.text, "text");
    EXPECT_EQ(a.itemFlags, b.itemFlags);
    ExpectText(a.mouseEnterText, b.mouseEnterText, "mouseEnterText");
    ExpectText(a.mouseExitText, b.mouseExitText, "mouseExitText");
    ExpectText(a.mouseEnter, b.mouseEnter, "mouseEnter");
    ExpectText(a.mouseExit, b.mouseExit, "mouseExit");
    ExpectText(a.action, b.action, "action");
    ExpectText(a.onAccept, b.onAccept, "onAccept");
    ExpectText(a.onFocus, b.onFocus, "onFocus");
    ExpectText(a.leaveFocus, b.leaveFocus, "leaveFocus");
    ExpectText(a.dvar, b.dvar, "dvar");
    ExpectText(a.dvarTest, b.dvarTest, "dvarTest");
    ExpectText(a.onListboxSelectionChange, b.onListboxSelectionChange, "onListboxSelectionChange");
    ExpectKeys(a.onKey, b.onKey, "onKey");
    ExpectText(a.enableDvar, b.enableDvar, "enableDvar");
    EXPECT_EQ(a.dvarFlags, b.dvarFlags);
    // Like materials, sounds are compared by name, and a missing sound must be missing on both
    // sides.
    ExpectText(a.focusSound ? a.focusSound->aliasName : nullptr,
               b.focusSound ? b.focusSound->aliasName : nullptr, "focusSound");
    EXPECT_EQ(a.special, b.special);
    EXPECT_EQ(a.imageTrack, b.imageTrack);
    // An ASSERT that fails inside one statement ends that statement only; the others are still
    // compared.
    ExpectStatement(a.visibleExp, b.visibleExp, "visibleExp");
    ExpectStatement(a.textExp, b.textExp, "textExp");
    ExpectStatement(a.materialExp, b.materialExp, "materialExp");
    ExpectStatement(a.rectXExp, b.rectXExp, "rectXExp");
    ExpectStatement(a.rectYExp, b.rectYExp, "rectYExp");
    ExpectStatement(a.rectWExp, b.rectWExp, "rectWExp");
    ExpectStatement(a.rectHExp, b.rectHExp, "rectHExp");
    ExpectStatement(a.forecolorAExp, b.forecolorAExp, "forecolorAExp");
    // An item without type data in the source must have none after loading, and then nothing is
    // left to compare.
    if (!b.typeData.data)
    {
        EXPECT_FALSE(a.typeData.data);
        return;
    }
    // The branches below dereference the loaded pointer, so it must be set.
    ASSERT_TRUE(a.typeData.data);
    // For this type the union holds the string pointer itself, not a pointer to a record. The
    // branches go by the compiled data type, which was found equal above.
    if (b.dataType == ITEM_TYPE_DVARENUM)
        ExpectText(a.typeData.enumDvarName, b.typeData.enumDvarName, "enumDvarName");
    else if (b.dataType == ITEM_TYPE_LISTBOX)
    {
        const listBoxDef_s& x = *a.typeData.listBox;
        const listBoxDef_s& y = *b.typeData.listBox;
        EXPECT_EQ(x.mousePos, y.mousePos);
        // Of the scroll positions only the first element is compared.
        EXPECT_EQ(x.startPos[0], y.startPos[0]);
        EXPECT_EQ(x.endPos[0], y.endPos[0]);
        EXPECT_EQ(x.drawPadding, y.drawPadding);
        EXPECT_EQ(x.elementWidth, y.elementWidth);
        EXPECT_EQ(x.elementHeight, y.elementHeight);
        EXPECT_EQ(x.elementStyle, y.elementStyle);
        ASSERT_EQ(x.numColumns, y.numColumns);
        // All column slots are compared, not just the first numColumns, so a stray value in an
        // unused slot shows up too.
        for (int i = 0; i < MAX_LB_COLUMNS; ++i)
        {
            EXPECT_EQ(x.columnInfo[i].pos, y.columnInfo[i].pos) << "column " << i;
            EXPECT_EQ(x.columnInfo[i].width, y.columnInfo[i].width) << "column " << i;
            EXPECT_EQ(x.columnInfo[i].maxChars, y.columnInfo[i].maxChars) << "column " << i;
            EXPECT_EQ(x.columnInfo[i].alignment, y.columnInfo[i].alignment) << "column " << i;
        }
        ExpectText(x.doubleClick, y.doubleClick, "doubleClick");
        EXPECT_EQ(x.notselectable, y.notselectable);
        EXPECT_EQ(x.noScrollBars, y.noScrollBars);
        EXPECT_EQ(x.usePaging, y.usePaging);
        ExpectColor(x.selectBorder, y.selectBorder, "selectBorder");
        ExpectColor(x.disableColor, y.disableColor, "disableColor");
        ExpectColor(x.focusColor, y.focusColor, "focusColor");
        ExpectMaterial(x.selectIcon, y.selectIcon, "selectIcon");
        ExpectMaterial(x.backgroundItemListbox, y.backgroundItemListbox, "backgroundItemListbox");
        ExpectMaterial(x.highlightTexture, y.highlightTexture, "highlightTexture");
    }
    else if (b.dataType == ITEM_TYPE_MULTI)
    {
        const multiDef_s& x = *a.typeData.multi;
        const multiDef_s& y = *b.typeData.multi;
        ASSERT_EQ(x.count, y.count);
        EXPECT_EQ(x.strDef, y.strDef);
        // Here too every slot is compared, whatever the count. Unused slots may hold null names,
        // which ExpectText accepts when both sides are null.
        for (int i = 0; i < MAX_MULTI_DVARS; ++i)
        {
            ExpectText(x.dvarList[i], y.dvarList[i], "dvarList");
            ExpectText(x.dvarStr[i], y.dvarStr[i], "dvarStr");
            EXPECT_EQ(x.dvarValue[i], y.dvarValue[i]) << "dvarValue " << i;
        }
    }
    else
    {
        // Any other data type that carries type data is read as an edit field, so a new type with
        // a record of its own needs its own branch before this one.
        const editFieldDef_s& x = *a.typeData.editField;
        const editFieldDef_s& y = *b.typeData.editField;
        EXPECT_EQ(x.minVal, y.minVal);
        EXPECT_EQ(x.maxVal, y.maxVal);
        EXPECT_EQ(x.defVal, y.defVal);
        EXPECT_EQ(x.range, y.range);
        EXPECT_EQ(x.maxChars, y.maxChars);
        EXPECT_EQ(x.maxCharsGotoNext, y.maxCharsGotoNext);
        EXPECT_EQ(x.maxPaintChars, y.maxPaintChars);
        EXPECT_EQ(x.paintOffset, y.paintOffset);
    }
}
} // namespace

void MenuSupport_ExpectMenusEqual(const menuDef_t* loaded, const menuDef_t* compiled)
{
    // Both pointers are dereferenced from here on, so a null ends the comparison of this menu.
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(compiled);
    // The compiled menu must have a name, as a null pointer cannot be appended to a string.
    SCOPED_TRACE(std::string("menu ") + compiled->window.name);
    ExpectWindow(loaded->window, compiled->window);
    ExpectText(loaded->font, compiled->font, "font");
    EXPECT_EQ(loaded->fullScreen, compiled->fullScreen);
    EXPECT_EQ(loaded->fontIndex, compiled->fontIndex);
    // Of the cursor positions only the first element is compared.
    EXPECT_EQ(loaded->cursorItem[0], compiled->cursorItem[0]);
    EXPECT_EQ(loaded->fadeCycle, compiled->fadeCycle);
    EXPECT_EQ(loaded->fadeClamp, compiled->fadeClamp);
    EXPECT_EQ(loaded->fadeAmount, compiled->fadeAmount);
    EXPECT_EQ(loaded->fadeInAmount, compiled->fadeInAmount);
    EXPECT_EQ(loaded->blurRadius, compiled->blurRadius);
    ExpectText(loaded->onOpen, compiled->onOpen, "onOpen");
    ExpectText(loaded->onFocus, compiled->onFocus, "onFocus");
    ExpectText(loaded->onClose, compiled->onClose, "onClose");
    ExpectText(loaded->onESC, compiled->onESC, "onESC");
    ExpectKeys(loaded->onKey, compiled->onKey, "onKey");
    ExpectStatement(loaded->visibleExp, compiled->visibleExp, "visibleExp");
    ExpectText(loaded->allowedBinding, compiled->allowedBinding, "allowedBinding");
    ExpectText(loaded->soundName, compiled->soundName, "soundName");
    EXPECT_EQ(loaded->imageTrack, compiled->imageTrack);
    ExpectColor(loaded->focusColor, compiled->focusColor, "focusColor");
    ExpectColor(loaded->disableColor, compiled->disableColor, "disableColor");
    ExpectStatement(loaded->rectXExp, compiled->rectXExp, "rectXExp");
    ExpectStatement(loaded->rectYExp, compiled->rectYExp, "rectYExp");
    // Without equal counts the loop could index past the loaded menu's items.
    ASSERT_EQ(loaded->itemCount, compiled->itemCount);
    for (int i = 0; i < compiled->itemCount; ++i)
    {
        ASSERT_TRUE(loaded->items[i]);
        // The loaded menu is passed along as the parent that the loaded item must point to.
        ExpectItem(*loaded->items[i], *compiled->items[i], loaded);
    }
}

void MenuSupport_ExpectListsEqual(const MenuList* loaded, const MenuList* compiled)
{
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(compiled);
    ExpectText(loaded->name, compiled->name, "list name");
    // The loop below runs to the compiled count, so the loaded list must be as long.
    ASSERT_EQ(loaded->menuCount, compiled->menuCount);
    for (int i = 0; i < compiled->menuCount; ++i)
        MenuSupport_ExpectMenusEqual(loaded->menus[i], compiled->menus[i]);
}
