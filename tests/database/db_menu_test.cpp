// Menu lists and menus: the stored layouts have their stored sizes, a hand-built list of two menus with
// items of every type record, key handlers and expressions is written and loads back field by field, and
// the records the menu runtime would trust are refused with the menu and the field named.
#include "support/fastfile_support.h"
#include "support/menu_support.h"

#include "database/database.h"
#include "database/db_fields.h"
#include "sound/sound.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// ---- stored sizes ---------------------------------------------------------------------------------------

uint32_t StoredExtent(const DBField& f, uint32_t* align)
{
    // Returns the bytes the whole field takes in a stored record, with its count of elements
    // included, and hands back through align the boundary it must start on. Three INT16 elements,
    // for example, give 6 bytes at alignment 2.
    switch (f.kind)
    {
    case DBF_INT8:
    case DBF_BYTES:
        *align = 1;
        return f.count;
    case DBF_INT16:
    case DBF_SCRIPT_STRING:
        *align = 2;
        return 2u * f.count;
    case DBF_EMBED:
        *align = f.type->storedAlign;
        // An embedded record brings its own size and alignment, so the result for the outer record
        // is only as right as the inner type's. That is why the embedded types are put through
        // ExpectPacked on their own as well.
        return f.type->storedSize * f.count;
    // Every other kind counts as one 4-byte word per element. A new field kind of another width
    // needs its own case above, or the packing check will expect the next field in the wrong
    // place.
    default:
        *align = 4;
        return 4u * f.count;
    }
}

// The fields follow one another, each at the next offset its alignment allows, and the last one ends
// where the record's size (rounded to its alignment) does; gaps lists the stored words no field reads.
void ExpectPacked(const DBStoredType* t, std::vector<uint32_t> gaps = {}, uint32_t unreadTail = 0)
{
    // Offsets and sizes are read below, so the types have to be initialised first. The call is
    // repeated for each record checked and has to leave the layouts unchanged when it runs again.
    DB_InitStoredTypes();
    std::vector<const DBField*> fields;
    for (int i = 0; i < t->fieldCount; ++i)
        fields.push_back(&t->fields[i]);
    // The field table need not be in stored order, so the walk goes by offset. Pointers are
    // sorted, which leaves the type's own table as it is.
    std::sort(fields.begin(), fields.end(),
              [](const DBField* a, const DBField* b) { return a->storedOffset < b->storedOffset; });
    uint32_t end = 0;
    for (const DBField* f : fields)
    {
        uint32_t align;
        uint32_t size = StoredExtent(*f, &align);
        // Rounds the end of the previous field up to this field's alignment: with end 5 and align
        // 4, (5 + 3) / 4 * 4 gives 8, while an end already on the boundary stays put.
        uint32_t expected = (end + align - 1) / align * align;
        // A listed gap moves the expected offset on by one word. With 144 in the list, a field
        // that would be due at 144 is expected at 148 instead. The step is taken once per field,
        // so two adjacent gap words would not both be skipped.
        if (std::find(gaps.begin(), gaps.end(), expected) != gaps.end())
            expected += 4;
        EXPECT_EQ(f->storedOffset, expected) << t->name << "." << f->name;
        // Continues from where the field really lies, not from where it was expected, so a single
        // misplaced field doesn't make each later one fail too.
        end = f->storedOffset + size;
    }
    // Bytes at the end that no field reads still belong to the record's size, so they are added
    // before the total is compared.
    end += unreadTail;
    // Trailing padding is allowed up to the record's alignment and no further: an end of 5 at
    // alignment 2 must give a stored size of 6.
    EXPECT_EQ((end + t->storedAlign - 1) / t->storedAlign * t->storedAlign, t->storedSize) << t->name;
}

// The members a union record's selection gives, for the native records chosen by each.
const DBStoredType* Member(const DBStoredType* t, const void* native)
{
    return t->unionMemberOf((const uint8_t*)native, false);
}

TEST(MenuStoredTypes, EachRecordHasItsStoredSize)
{
    DB_InitStoredTypes();
    // The asset table must lead to these very type objects, compared by address; the checks below
    // would otherwise say nothing about what the loader uses for menus.
    EXPECT_EQ(DB_GetAssetStoredType(ASSET_TYPE_MENULIST), &db_type_MenuList);
    EXPECT_EQ(DB_GetAssetStoredType(ASSET_TYPE_MENU), &db_type_menuDef);
    const struct
    {
        const DBStoredType* type;
        uint32_t size;
    } sizes[] = {
        {&db_type_MenuList, 12},       {&db_type_menuDef, 200},        {&db_type_itemDef, 288},
        {&db_type_windowDef, 92},      {&db_type_listBoxDef, 160},     {&db_type_editFieldDef, 32},
        {&db_type_multiDef, 100},      {&db_type_expressionEntry, 12}, {&db_type_statement, 8},
        {&db_type_ItemKeyHandler, 12}, {&db_type_Operand, 8},          {&db_type_rectDef, 20},
        {&db_type_columnInfo, 6},
    };
    for (const auto& s : sizes)
    {
        EXPECT_EQ(s.type->storedSize, s.size) << s.type->name;
        // Column records are the one type in the table aligned to 2 bytes; the rest are aligned to
        // 4.
        EXPECT_EQ(s.type->storedAlign, s.type == &db_type_columnInfo ? 2u : 4u) << s.type->name;
    }

    ExpectPacked(&db_type_MenuList);
    ExpectPacked(&db_type_menuDef);
    ExpectPacked(&db_type_windowDef);
    ExpectPacked(&db_type_rectDef);
    ExpectPacked(&db_type_listBoxDef);
    ExpectPacked(&db_type_columnInfo);
    ExpectPacked(&db_type_editFieldDef);
    ExpectPacked(&db_type_multiDef);
    ExpectPacked(&db_type_ItemKeyHandler);
    ExpectPacked(&db_type_statement);
    // Every member of the item's union, each with its own typeData; the parent's word (144) is not read.
    for (int dataType : {0, 6, 12, 13, 8})
    {
        // The item is zero apart from dataType, so the member has to be chosen by that byte. The
        // full 288-byte size is then checked for each choice.
        itemDef_s item{};
        item.dataType = (uint8_t)dataType;
        ExpectPacked(Member(&db_type_itemDef, &item), {144});
    }
    for (int kind : {EET_OPERATOR, EET_OPERAND})
    {
        expressionEntry entry{};
        entry.type = kind;
        // Either member must fill the 12 bytes of an entry. For an operator the kind takes 4 and
        // the code 4, which ends at 8, and the 4 unread bytes passed below make up the rest.
        const DBStoredType* member = Member(&db_type_expressionEntry, &entry);
        // An operator takes the first 4 bytes of the entry's 8-byte data.
        ExpectPacked(member, {}, kind == EET_OPERATOR ? 4 : 0);
    }
    for (expDataType type : {VAL_INT, VAL_FLOAT, VAL_STRING})
    {
        Operand operand{};
        operand.dataType = type;
        ExpectPacked(Member(&db_type_Operand, &operand));
    }
}

// ---- a hand-built menu list -------------------------------------------------------------------------------

// Expressions of a few tokens: operators, and int, float and string operands.
struct Expression
{
    // Three levels that point at one another: statement.entries points at the storage of pointers,
    // whose elements point into entries. Changing the size of either vector outside Set would
    // leave the statement with stale addresses.
    std::vector<expressionEntry> entries;
    std::vector<expressionEntry*> pointers;
    statement_s statement{};

    Expression() = default;
    // A copied Expression would still have its statement and pointers aimed at the source's
    // vectors, so copying is ruled out. The statement member itself may be copied, and such a copy
    // shares the entries held here.
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    void Set(std::vector<expressionEntry> e)
    {
        entries = std::move(e);
        // SetUp can run more than once on the same fixture, so the addresses from the previous run
        // are dropped before the new ones are gathered. Entries must be in its final place by now,
        // since its elements' addresses are taken next.
        pointers.clear();
        for (expressionEntry& entry : entries)
            pointers.push_back(&entry);
        statement.numEntries = (int)entries.size();
        statement.entries = pointers.data();
    }
};

// Builds an operator token. Op and the three operand builders below start from a zeroed entry, so
// whatever a token doesn't set is zero and not leftover stack bytes.
expressionEntry Op(operationEnum op)
{
    expressionEntry e{};
    e.type = EET_OPERATOR;
    e.data.op = op;
    return e;
}
expressionEntry Int(int v)
{
    expressionEntry e{};
    e.type = EET_OPERAND;
    e.data.operand.dataType = VAL_INT;
    e.data.operand.internals.intVal = v;
    return e;
}
expressionEntry Float(float v)
{
    expressionEntry e{};
    e.type = EET_OPERAND;
    e.data.operand.dataType = VAL_FLOAT;
    e.data.operand.internals.floatVal = v;
    return e;
}
// Keeps the pointer and doesn't copy the text, so the string must outlive the entry. The callers
// here pass literals.
expressionEntry String(const char* v)
{
    expressionEntry e{};
    e.type = EET_OPERAND;
    e.data.operand.dataType = VAL_STRING;
    e.data.operand.internals.string = v;
    return e;
}

// Fills a window with values that differ from field to field. The seed shifts some of them, so two
// windows mixed up in a load don't compare equal: items use seeds 0 to 4 and menus use 9.
void FillWindow(windowDef_t* w, const char* name, Material* background, int seed)
{
    w->name = name;
    w->rect = {1.5f + seed, 2.5f, 3.5f, 4.5f, 1, 2};
    w->rectClient = {10.0f + seed, 20.0f, 30.0f, 40.0f, 3, 4};
    w->group = "grp";
    w->style = (uint8_t)(1 + seed);
    w->border = 2;
    // The two bytes differ, so a value stored or read in the wrong byte order shows up as a
    // mismatch.
    w->ownerDraw = (uint16_t)(0x1234 + seed);
    w->ownerDrawFlags = 0x8001;
    w->borderSize = 0.75f;
    w->staticFlags = (int)(WINDOW_POPUP | WINDOW_DECORATION);
    w->dynamicFlags[0] = WINDOW_VISIBLE;
    w->nextTime = 1000 + seed;
    // No byte occurs twice over the four colours, so a swapped channel or a swapped colour is
    // noticed.
    const uint8_t colors[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 255}};
    memcpy(w->foreColor, colors[0], 4);
    memcpy(w->backColor, colors[1], 4);
    memcpy(w->borderColor, colors[2], 4);
    memcpy(w->outlineColor, colors[3], 4);
    w->background = background;
}

// Builds one complete list in its members, with records that point at each other. Zone writes the
// members as they stand when it is called, and Load reads the bytes back under the zone name "z".
// A test changes members after SetUp and before Zone.
class MenuLoadTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The refusal table spoils the records and sets the fixture up again for each case.
        for (itemDef_s& item : items_)
            item = {};
        for (menuDef_t& menu : menus_)
            menu = {};
        // A case may have changed any field, including ones that the assignments below don't set,
        // so the record goes back to zero first.
        listBox_ = {};
        multi_ = {};
        for (int i = 0; i < 2; ++i)
        {
            materials_[i].info.name = i ? "~menu_b" : "~menu_a";
            materials_[i].info.textureAtlasRowCount = 1;
            materials_[i].info.textureAtlasColumnCount = 1;
        }
        sound_.aliasName = "~menu_focus";

        // Two separate chains: keys_[0] leads to keys_[1] and goes on an item, while keys_[2]
        // stands alone and goes on a menu. A null next ends a chain.
        keys_[0] = {'a', "play ding", &keys_[1]};
        keys_[1] = {0x8D, "close self", nullptr};
        keys_[2] = {27, "exec quit", nullptr};

        editField_ = {0.0f, 10.0f, 5.0f, 0.5f, 12, 1, 8, 2};
        listBox_.mousePos = -1;
        listBox_.startPos[0] = 3;
        listBox_.endPos[0] = 9;
        listBox_.drawPadding = 2;
        listBox_.elementWidth = 120.0f;
        listBox_.elementHeight = 18.0f;
        listBox_.elementStyle = 1;
        listBox_.numColumns = 2;
        // The values reach beyond a plain small number: a negative one, 300, which doesn't fit a
        // byte, and 255 and 254. Slot 15 lies past the two columns counted by numColumns, so the
        // record also carries data in a column that isn't in use.
        listBox_.columnInfo[0] = {-4, 60, 20, 1};
        listBox_.columnInfo[1] = {64, 56, 12, 2};
        listBox_.columnInfo[15] = {300, 255, 254, 3};
        listBox_.doubleClick = "open details";
        listBox_.notselectable = 1;
        listBox_.noScrollBars = 0;
        listBox_.usePaging = 1;
        memcpy(listBox_.selectBorder, "\x11\x22\x33\x44", 4);
        memcpy(listBox_.disableColor, "\x55\x66\x77\x88", 4);
        memcpy(listBox_.focusColor, "\x99\xAA\xBB\xCC", 4);
        listBox_.selectIcon = &materials_[1];
        listBox_.backgroundItemListbox = nullptr;
        // The same material is the window background of items_[1]. The load test relies on this
        // sharing when it compares the two loaded pointers.
        listBox_.highlightTexture = &materials_[0];
        multi_.count = 3;
        multi_.strDef = 1;
        const char* names[3] = {"Low", "Medium", "High"};
        const char* values[3] = {"low", "med", "high"};
        // The steps 0, 0.25 and 0.5 are exact in binary, so the values can be compared for
        // equality after a round trip.
        for (int i = 0; i < 3; ++i)
        {
            multi_.dvarList[i] = names[i];
            multi_.dvarStr[i] = values[i];
            multi_.dvarValue[i] = 0.25f * (float)i;
        }

        // The refusal cases spoil tokens of these expressions by index, for instance entries[3] of
        // visible_ (OP_AND) and entries[3] of rectX_ (the operand -7). Adding or removing a token
        // here means checking those indices and the field paths in their messages.
        visible_.Set({Op(OP_DVARBOOL), String("ui_show"), Op(OP_RIGHTPAREN), Op(OP_AND), Op(OP_NOT), Int(0)});
        text_.Set({Op(OP_LOCALIZESTRING), String("@MENU_PLAY"), Op(OP_RIGHTPAREN)});
        rectX_.Set({Op(OP_LEFTPAREN), Float(12.5f), Op(OP_ADD), Int(-7), Op(OP_RIGHTPAREN), Op(OP_MULTIPLY),
                    Float(-0.5f)});
        alpha_.Set({Op(OP_SIN), Op(OP_MILLISECONDS), Op(OP_RIGHTPAREN), Op(OP_RIGHTPAREN)});
        menuVisible_.Set({Op(OP_PLAYERPROFILEDEFINED), Op(OP_RIGHTPAREN)});
        menuRectY_.Set({Int(480), Op(OP_SUBTRACT), Int(12)});

        // One item for each kind of typeData, in the order of items_. The same value goes into
        // type and dataType below, because a multi item whose record is an edit field is refused.
        const int dataTypes[5] = {ITEM_TYPE_EDITFIELD, ITEM_TYPE_LISTBOX, ITEM_TYPE_MULTI, ITEM_TYPE_DVARENUM,
                                  ITEM_TYPE_OWNERDRAW};
        // The last item has no name, which puts a null string through the writer and loader.
        const char* itemNames[5] = {"field", "list", "choice", "enum", nullptr};
        for (int i = 0; i < 5; ++i)
        {
            itemDef_s& item = items_[i];
            FillWindow(&item.window, itemNames[i], i == 1 ? &materials_[0] : nullptr, i);
            item.textRect[0] = {5.0f, 6.0f, 7.0f, 8.0f, 0, 1};
            item.type = (uint8_t)dataTypes[i];
            item.dataType = (uint8_t)dataTypes[i];
            item.alignment = 3;
            item.fontEnum = 2;
            item.textAlignMode = 0x5;
            item.textalignx = 1.25f;
            item.textaligny = -2.0f;
            item.textscale = 0.375f;
            item.textStyle = 6;
            item.gameMsgWindowIndex = 1;
            item.gameMsgWindowMode = 2;
            item.text = i == 0 ? "@MENU_NAME" : "Plain";
            item.itemFlags = 0x3;
            item.mouseEnterText = "enterText";
            item.mouseExitText = nullptr;
            item.mouseEnter = "play mouse_over";
            item.mouseExit = "setcolor backcolor 0 0 0 0";
            item.action = "open next";
            item.onAccept = "exec accept";
            item.onFocus = "focus";
            item.leaveFocus = "leave";
            item.dvar = "ui_value";
            item.dvarTest = "ui_test";
            // Several pointers are set on one item and null on the rest, here and in the lines
            // below, so both the present and the absent form of each are stored.
            item.onListboxSelectionChange = i == 1 ? "select" : nullptr;
            item.onKey = i == 0 ? &keys_[0] : nullptr;
            item.enableDvar = "1 2 ;";
            item.dvarFlags = ITEM_DVAR_SHOW | ITEM_DVAR_FOCUS;
            item.focusSound = i == 2 ? &sound_ : nullptr;
            item.special = 7.0f + (float)i;
            item.cursorPos[0] = i;
            item.imageTrack = 4;
        }
        // The union member filled in must agree with the item's dataType. items_[4] is owner-draw
        // and gets none, since an owner-draw item with a record is refused.
        items_[0].typeData.editField = &editField_;
        items_[1].typeData.listBox = &listBox_;
        items_[2].typeData.multi = &multi_;
        items_[3].typeData.enumDvarName = "ui_quality";
        // Copies the count and the array pointer, not the tokens, so the Set calls have to come
        // first. A later change to visible_.entries is seen through the item, whereas nulling an
        // item's entries pointer leaves the Expression as it was.
        items_[0].visibleExp = visible_.statement;
        items_[0].textExp = text_.statement;
        items_[1].rectXExp = rectX_.statement;
        items_[3].forecolorAExp = alpha_.statement;
        items_[4].materialExp = text_.statement;

        // Items 0 to 2 go to "main" and items 3 and 4 to "options". In an expected message
        // items_[3] is therefore items[0] of 'options'.
        itemsA_[0] = &items_[0];
        itemsA_[1] = &items_[1];
        itemsA_[2] = &items_[2];
        itemsB_[0] = &items_[3];
        itemsB_[1] = &items_[4];

        FillMenu(&menus_[0], "main", itemsA_, 3, &materials_[1]);
        FillMenu(&menus_[1], "options", itemsB_, 2, nullptr);
        menus_[0].onKey = &keys_[2];
        menus_[0].visibleExp = menuVisible_.statement;
        menus_[1].rectYExp = menuRectY_.statement;
        menuPointers_[0] = &menus_[0];
        menuPointers_[1] = &menus_[1];
        list_ = {"ui/~test.txt", 2, menuPointers_};
    }

    // Sets up a menu over an existing array of item pointers. The array isn't copied, so it must
    // live as long as the menu, and count must match its length.
    static void FillMenu(menuDef_t* menu, const char* name, itemDef_s** items, int count,
                         Material* background)
    {
        FillWindow(&menu->window, name, background, 9);
        menu->font = "fonts/normalFont";
        menu->fullScreen = 1;
        menu->itemCount = count;
        menu->fontIndex = 2;
        menu->cursorItem[0] = -1;
        menu->fadeCycle = 10;
        menu->fadeClamp = 1.0f;
        menu->fadeAmount = 0.125f;
        // The fractions here are powers of two, so they come back from the stored form without
        // rounding.
        menu->fadeInAmount = 0.0625f;
        menu->blurRadius = 4.0f;
        menu->onOpen = "setfocus field";
        menu->onFocus = nullptr;
        menu->onClose = "close";
        menu->onESC = "close self";
        menu->allowedBinding = "+scores";
        menu->soundName = "menu_open";
        menu->imageTrack = 5;
        memcpy(menu->focusColor, "\x01\x02\x03\x04", 4);
        memcpy(menu->disableColor, "\x05\x06\x07\x08", 4);
        menu->items = items;
    }

    std::vector<uint8_t> Zone()
    {
        FFZone zone;
        // The sound is put ahead of the list whose third item uses it. The menus and materials
        // aren't named as assets here: the writer reaches them through the list.
        zone.assets = {{ASSET_TYPE_SOUND, {.sound = &sound_}}, {ASSET_TYPE_MENULIST, {.menuList = &list_}}};
        return FF_WriteInflated(zone);
    }

    void Load(const std::vector<uint8_t>& content) { FF_LoadZoneBytes(FF_WrapFile(content), "z"); }

    // The refusal of a zone whose menu holds a record the runtime would trust.
    void ExpectRefused(const std::vector<uint8_t>& content, const std::string& message)
    {
        // The load has to raise an error: a load that succeeds fails the case at the next check,
        // labelled with the message that was expected.
        CaughtComError caught = CatchComError([&] { Load(content); });
        EXPECT_TRUE(caught.raised) << message;
        EXPECT_EQ(caught.code, ERR_DROP) << message;
        // The whole text is compared, so the zone name must be the "z" that Load uses. A full
        // message reads: Fastfile for zone 'z' holds menu 'main' with bad items[2].
        EXPECT_EQ(caught.message, "Fastfile for zone 'z' holds " + message);
    }

    // The content's stored bytes of a record located by a unique 4-byte value at its offset.
    static size_t Locate(const std::vector<uint8_t>& content, uint32_t value, size_t offset)
    {
        // Stored values are big-endian, so the most significant byte is looked for first. The
        // float 1234.5, with bits 0x449A5000, is found as 44 9A 50 00.
        const uint8_t be[4] = {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
                               (uint8_t)value};
        auto at = std::search(content.begin(), content.end(), be, be + 4);
        EXPECT_NE(at, content.end());
        // A second match would make the position ambiguous and a patch could land in another
        // record, so a marker has to be a value that nothing else in the zone holds.
        EXPECT_EQ(std::search(at + 1, content.end(), be, be + 4), content.end()) << "not unique";
        // The value sits at offset within its record, so taking offset off the match gives the
        // record's start, from which callers reach other fields.
        return (size_t)(at - content.begin()) - offset;
    }

  public:
    // The data is public because the refusal cases reach it through a MenuLoadTest pointer from
    // lambdas in a derived test class, where protected access through a base pointer isn't
    // allowed.
    Material materials_[2]{};
    snd_alias_list_t sound_{};
    ItemKeyHandler keys_[3]{};
    editFieldDef_s editField_{};
    listBoxDef_s listBox_{};
    multiDef_s multi_{};
    Expression visible_, text_, rectX_, alpha_, menuVisible_, menuRectY_;
    itemDef_s items_[5]{};
    itemDef_s* itemsA_[3]{};
    itemDef_s* itemsB_[2]{};
    menuDef_t menus_[2]{};
    menuDef_t* menuPointers_[2]{};
    MenuList list_{};
};

// ---- field-by-field comparison of a loaded list with its source ------------------------------------------

void ExpectText(const char* loaded, const char* source, const std::string& what)
{
    // A null source must load as null and not as an empty string.
    if (!source)
        EXPECT_EQ(loaded, nullptr) << what;
    else
    {
        ASSERT_NE(loaded, nullptr) << what;
        EXPECT_STREQ(loaded, source) << what;
        // The text must have been loaded into memory of its own. If the pointers were equal, the
        // comparison above would only be checking the source against itself.
        EXPECT_NE(loaded, source) << what << " points into the zone";
    }
}

void ExpectKeys(const ItemKeyHandler* a, const ItemKeyHandler* b, const std::string& what)
{
    // Goes on while either chain has a handler left, so a difference in length is found. With two
    // handlers against one, the first pass compares both and the second stops at the assertion,
    // before the missing one is read.
    for (int i = 0; a || b; ++i, a = a->next, b = b->next)
    {
        ASSERT_TRUE(a && b) << what << " handler " << i;
        EXPECT_NE(a, b);
        EXPECT_EQ(a->key, b->key) << what;
        ExpectText(a->action, b->action, what + ".action");
    }
}

TEST_F(MenuLoadTest, AWrittenListLoadsBackFieldByField)
{
    Load(Zone());
    const MenuList* list = DB_FindXAssetHeader(ASSET_TYPE_MENULIST, "ui/~test.txt", false, 0).menuList;
    ASSERT_NE(list, nullptr);
    // The result must be a loaded record and not the source list, or the comparisons that follow
    // would prove nothing.
    ASSERT_NE(list, &list_);
    EXPECT_STREQ(list->name, "ui/~test.txt");
    ASSERT_EQ(list->menuCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        const menuDef_t* menu = list->menus[i];
        // A menu reached through the list and the same menu looked up by its name must be one
        // record.
        EXPECT_EQ(menu, DB_FindXAssetHeader(ASSET_TYPE_MENU, menus_[i].window.name, false, 0).menu)
            << "the list names the registered menus";
        MenuSupport_ExpectMenusEqual(menu, &menus_[i]);
        // Materials and sounds are the registered assets of their names, not copies.
        for (int k = 0; k < menu->itemCount; ++k)
        {
            const itemDef_s* item = menu->items[k];
            if (item->window.background)
            {
                EXPECT_EQ(item->window.background,
                          DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, item->window.background->info.name, false, 0)
                              .material);
            }
            if (item->focusSound)
            {
                EXPECT_EQ(item->focusSound,
                          DB_FindXAssetHeader(ASSET_TYPE_SOUND, item->focusSound->aliasName, false, 0).sound);
            }
        }
    }
    // The list's materials are registered assets, shared where the source shares them.
    EXPECT_EQ(list->menus[0]->items[1]->typeData.listBox->highlightTexture,
              list->menus[0]->items[1]->window.background);
}

// A second zone holding the same menus replaces their contents in place: the items the registered menus
// now hold name those menus as their parent.
TEST_F(MenuLoadTest, MenusReplacedByAnotherZoneAreTheirItemsParent)
{
    Load(Zone());
    const menuDef_t* first = DB_FindXAssetHeader(ASSET_TYPE_MENU, "main", false, 0).menu;
    // SetUp gave this window nextTime 1000, so 4242 marks the items that come from the second
    // zone.
    items_[0].window.nextTime = 4242;
    FF_LoadZoneBytes(FF_WrapFile(Zone()), "z2");
    // As the main thread links the queued copies after the load.
    DB_LinkQueuedEntries();
    const menuDef_t* menu = DB_FindXAssetHeader(ASSET_TYPE_MENU, "main", false, 0).menu;
    // Others may hold pointers to a registered menu, so a replacement has to change the contents
    // at the same address. The parent check below depends on that: the new items must name this
    // address, not that of the copy they arrived in.
    ASSERT_EQ(menu, first) << "the registered record keeps its address";
    ASSERT_EQ(menu->items[0]->window.nextTime, 4242) << "the second zone's items";
    for (int i = 0; i < menu->itemCount; ++i)
        EXPECT_EQ(menu->items[i]->parent, menu) << i;
}

// The writer writes a loaded list again to the same bytes: everything it needs survives the load.
TEST_F(MenuLoadTest, ALoadedListIsWrittenAgainToTheSameBytes)
{
    const std::vector<uint8_t> content = Zone();
    Load(content);
    FFZone again;
    // The assets are listed in the same order as in Zone, which the byte comparison needs. This
    // time both come from the registry and not from the fixture's members.
    again.assets = {
        {ASSET_TYPE_SOUND, {.sound = DB_FindXAssetHeader(ASSET_TYPE_SOUND, "~menu_focus", false, 0).sound}},
        {ASSET_TYPE_MENULIST,
         {.menuList = DB_FindXAssetHeader(ASSET_TYPE_MENULIST, "ui/~test.txt", false, 0).menuList}}};
    EXPECT_EQ(FF_WriteInflated(again), content);
}

// ---- refusals ---------------------------------------------------------------------------------------------

struct Refusal
{
    // One refused record: spoil changes the native records, Zone writes them, patch (null where it
    // isn't needed) changes the written bytes, and message is the end of the error text, from the
    // menu or list name on.
    const char* what;
    std::function<void(MenuLoadTest*)> spoil; // of the native records before they are written
    // Of the written content, for records the writer cannot make: (content, test).
    std::function<void(std::vector<uint8_t>&, MenuLoadTest*)> patch;
    const char* message;
};

void PutU32(std::vector<uint8_t>& content, size_t at, uint32_t v)
{
    // Writes the most significant byte first, to match the stored order: b = 0 shifts by 24 and b
    // = 3 by 0. The value overwrites four existing bytes, so the content keeps its length.
    for (int b = 0; b < 4; ++b)
        content[at + b] = (uint8_t)(v >> (24 - 8 * b));
}

uint32_t Bits(float f)
{
    uint32_t v;
    // Copies the bit pattern and doesn't convert the number, which gives Locate the word as it is
    // stored.
    memcpy(&v, &f, 4);
    return v;
}

TEST_F(MenuLoadTest, RecordsTheRuntimeWouldTrustAreRefused)
{
    // Static, so that the lambdas can use these arrays without a capture and the records are still
    // there when Zone writes them, after spoil has returned.
    static ItemKeyHandler chain[130];
    static expressionEntry* withNull[2];
    const Refusal refusals[] = {
        {"a list box of 17 columns", [](MenuLoadTest* t) { t->listBox_.numColumns = 17; }, nullptr,
         "menu 'main' with bad items[1].typeData.numColumns."},
        {"a list box of -1 columns", [](MenuLoadTest* t) { t->listBox_.numColumns = -1; }, nullptr,
         "menu 'main' with bad items[1].typeData.numColumns."},
        {"a multi of 9 values", [](MenuLoadTest* t) { t->multi_.count = 9; }, nullptr,
         "menu 'main' with bad items[2].typeData.count."},
        {"a list box item without its record",
         [](MenuLoadTest* t) { t->items_[1].typeData.listBox = nullptr; }, nullptr,
         "menu 'main' with bad items[1].typeData."},
        {"an edit field item without its record",
         [](MenuLoadTest* t) { t->items_[0].typeData.editField = nullptr; }, nullptr,
         "menu 'main' with bad items[0].typeData."},
        {"an enumeration item without its dvar",
         [](MenuLoadTest* t) { t->items_[3].typeData.enumDvarName = nullptr; }, nullptr,
         "menu 'options' with bad items[0].typeData."},
        {"an owner-draw item with a record",
         [](MenuLoadTest* t)
         {
             // The item is written as a text item, for which the writer stores the edit field. The
             // patch then turns the stored dataType into owner-draw. It finds the record by the
             // marker in textalignx at offset 120 and changes the byte at 113. As type was
             // owner-draw throughout, the two agree again and the record is what remains wrong.
             t->items_[4].dataType = ITEM_TYPE_TEXT;
             t->items_[4].typeData.editField = &t->editField_;
             t->items_[4].textalignx = 1234.5f;
         },
         [](std::vector<uint8_t>& c, MenuLoadTest*)
         { c[Locate(c, Bits(1234.5f), 120) + 113] = ITEM_TYPE_OWNERDRAW; },
         "menu 'options' with bad items[1].typeData."},
        {"a multi item whose record is an edit field",
         [](MenuLoadTest* t) { t->items_[0].type = ITEM_TYPE_MULTI; }, nullptr,
         "menu 'main' with bad items[0].dataType."},
        {"a negative item count", [](MenuLoadTest* t) { t->menus_[1].fadeClamp = 4321.5f; },
         [](std::vector<uint8_t>& c, MenuLoadTest*)
         { PutU32(c, Locate(c, Bits(4321.5f), 116) + 100, 0xFFFFFFFF); },
         "menu 'options' with bad itemCount."},
        {"items counted without their array", [](MenuLoadTest* t) { t->menus_[1].items = nullptr; }, nullptr,
         "menu 'options' with bad itemCount."},
        {"a null item", [](MenuLoadTest* t) { t->itemsA_[2] = nullptr; }, nullptr,
         "menu 'main' with bad items[2]."},
        {"entries counted without their array",
         [](MenuLoadTest* t) { t->items_[0].textExp.entries = nullptr; }, nullptr,
         "menu 'main' with bad items[0].textExp.numEntries."},
        {"a negative entry count of the menu's own expression",
         [](MenuLoadTest* t)
         {
             // The array is null as well, so the count alone has to be refused: a check that
             // merely looks for a positive count without an array would let -1 through.
             t->menus_[1].rectYExp.numEntries = -1;
             t->menus_[1].rectYExp.entries = nullptr;
         },
         nullptr, "menu 'options' with bad rectYExp.numEntries."},
        {"a null entry",
         [](MenuLoadTest* t)
         {
             // The first entry stays valid, so the message must name index 1. The item gets a new
             // statement of its own, and rectX_ is left alone.
             withNull[0] = t->rectX_.pointers[0];
             withNull[1] = nullptr;
             t->items_[1].rectXExp = {2, withNull};
         },
         nullptr, "menu 'main' with bad items[1].rectXExp.entries[1]."},
        {"an entry of kind 2", [](MenuLoadTest* t) { t->alpha_.entries[2].type = 2; }, nullptr,
         "menu 'options' with bad items[0].forecolorAExp.entries[2].type."},
        {"operator code 96", [](MenuLoadTest* t) { t->menuVisible_.entries[1].data.op = NUM_OPERATORS; },
         nullptr, "menu 'main' with bad visibleExp.entries[1].data.op."},
        {"a negative operator code",
         [](MenuLoadTest* t) { t->visible_.entries[3].data.op = (operationEnum)-1; }, nullptr,
         "menu 'main' with bad items[0].visibleExp.entries[3].data.op."},
        {"operand type 3",
         [](MenuLoadTest* t) { t->rectX_.entries[3].data.operand.dataType = (expDataType)3; }, nullptr,
         "menu 'main' with bad items[1].rectXExp.entries[3].data.operand.dataType."},
        {"a null menu of the list", [](MenuLoadTest* t) { t->menuPointers_[1] = nullptr; }, nullptr,
         "menu list 'ui/~test.txt' with bad menus[1]."},
        {"menus counted without their array", [](MenuLoadTest* t) { t->list_.menus = nullptr; }, nullptr,
         "menu list 'ui/~test.txt' with bad menuCount."},
        {"a chain of 130 key handlers",
         [](MenuLoadTest* t)
         {
             // Links the handlers in array order, with the last one's next null. The chain does
             // end, so it is refused for its length and not for being circular; the test after
             // this one loads a chain of 128.
             for (int i = 0; i < 130; ++i)
                 chain[i] = {i, "x", i + 1 < 130 ? &chain[i + 1] : nullptr};
             t->items_[3].onKey = chain;
         },
         nullptr, "menu 'options' with bad items[0].onKey."},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        // The framework has already run SetUp once, so each case takes that state down and builds
        // a new one. The last SetUp is matched by the framework's own TearDown, and no case sees
        // the registry or the spoiled records of another.
        TearDown();
        SetUp();
        // The order matters: spoil has to run before Zone for its changes to be written, and patch
        // after it, as it works on the written bytes.
        r.spoil(this);
        std::vector<uint8_t> content = Zone();
        if (r.patch)
            r.patch(content, this);
        ExpectRefused(content, r.message);
    }
}

// A chain of key handlers as long as the limit still loads.
TEST_F(MenuLoadTest, ALongKeyHandlerChainLoads)
{
    static ItemKeyHandler chain[128];
    for (int i = 0; i < 128; ++i)
        chain[i] = {i, "x", i + 1 < 128 ? &chain[i + 1] : nullptr};
    // This item belongs to 'options', the menu looked up below, where it is items[0].
    items_[3].onKey = chain;
    Load(Zone());
    const menuDef_t* menu = DB_FindXAssetHeader(ASSET_TYPE_MENU, "options", false, 0).menu;
    ASSERT_NE(menu, nullptr);
    ExpectKeys(menu->items[0]->onKey, chain, "onKey");
}
} // namespace

namespace
{
// A menu replaced by a reload keeps the state of the one it replaces: the window's dynamic flags, and
// those of each item whose name an item of the old menu has (the first such); no item keeps focus.
TEST_F(MenuLoadTest, AReplacingMenuTakesTheStatesOfItemsOfTheSameNameButNoFocus)
{
    // The old menu and its items are given different flags, so each result below can be traced to
    // the record it came from.
    menus_[0].window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    items_[0].window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS | WINDOW_MOUSEOVER;
    items_[1].window.dynamicFlags[0] = WINDOW_FADINGIN;
    items_[2].window.dynamicFlags[0] = WINDOW_HASFOCUS;

    itemDef_s fresh[4]{};
    // The two shared names are in the opposite order to the old menu's, so matching by index would
    // give the wrong flags. "other" has no counterpart, and the null name has to be coped with
    // too.
    const char* names[4] = {"list", "field", "other", nullptr};
    itemDef_s* freshItems[4];
    for (int i = 0; i < 4; ++i)
    {
        fresh[i].window.name = names[i];
        // Focus has to go from every item. The thumb flag shows whether an item kept its own flags
        // or took an old item's: it survives where no name matches and is gone where one does.
        fresh[i].window.dynamicFlags[0] = WINDOW_HASFOCUS | WINDOW_LB_THUMB;
        freshItems[i] = &fresh[i];
    }
    menuDef_t incoming{};
    incoming.window.name = "main";
    incoming.itemCount = 4;
    incoming.items = freshItems;

    DB_DynamicCloneMenu({.menu = &menus_[0]}, {.menu = &incoming}, 0);
    // The menu's window takes the old flags whole, focus included. Losing focus applies to the
    // items.
    EXPECT_EQ(incoming.window.dynamicFlags[0], (int)(WINDOW_VISIBLE | WINDOW_HASFOCUS)) << "the menu's own";
    EXPECT_EQ(fresh[0].window.dynamicFlags[0], (int)WINDOW_FADINGIN);
    // The old "field" had focus, and it is removed on the way: visible and mouse-over are carried
    // across without it.
    EXPECT_EQ(fresh[1].window.dynamicFlags[0], (int)(WINDOW_VISIBLE | WINDOW_MOUSEOVER));
    EXPECT_EQ(fresh[2].window.dynamicFlags[0], (int)WINDOW_LB_THUMB) << "no old item of its name";
    EXPECT_EQ(fresh[3].window.dynamicFlags[0], (int)WINDOW_LB_THUMB) << "unnamed";
    EXPECT_EQ(items_[0].window.dynamicFlags[0], (int)(WINDOW_VISIBLE | WINDOW_HASFOCUS | WINDOW_MOUSEOVER))
        << "the old menu is left as it was";
    // The registry copies incoming over the old record at once: that record is the items' menu.
    for (const itemDef_s& item : fresh)
        EXPECT_EQ(item.parent, &menus_[0]);
}
} // namespace
