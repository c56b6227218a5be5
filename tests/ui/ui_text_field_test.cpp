// Text fields edited in place: the characters each field type takes, insertion and overstrike against the
// field's limits and the working copy's size, the cursor over colour codes and the painted window, a cursor
// left beyond the end of the text while the pointer is off, and editing handed on to the menu's next field.
#include "ui/ui_frontend.h"

#include "ui_model_fixture.h"

#include "client/cl_bindings.h"
#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "ui/ui_assets.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kChar = 0x400; // the flag of a typed character
// Backspace comes as the typed character 8. The key K_BACKSPACE is a different code and leaves the
// text alone.
constexpr int kBackspace = kChar | 8;

// What a test wants of a field. Tests name just the members they change, and designated
// initializers must follow the order of declaration here. A maxChars of 0 sets no limit of the
// field's own.
struct FieldSpec
{
    int type = ITEM_TYPE_EDITFIELD;
    const char* dvar = "ui_field";
    int maxChars = 0;
    bool gotoNext = false;
    int maxPaintChars = 0;
};

// Builds a menu of real items for local client 0 and hands keys straight to the text field code.
// The item being edited, the editing flag and the overstrike mode are globals, so both SetUp and
// TearDown reset them.
class UiTextFieldTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        UI_RegisterDvars();
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        dc_ = &UI_GetInfo(0)->uiDC;
        *dc_ = {};
        g_editItem = nullptr;
        g_editingField = 0;
        Key_SetOverstrikeMode(0, 0);
        // EnterRunsTheAcceptScript reads the trace from its first entry, so calls made before the
        // test must not be in it.
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        *dc_ = {};
        // g_editItem may point at an item of this fixture's menu, which is destroyed with the
        // fixture; left set, it would dangle into the next test.
        g_editItem = nullptr;
        g_editingField = 0;
        Key_SetOverstrikeMode(0, 0);
        DvarTest::TearDown();
    }

    // A visible text field of the menu over its dvar, registered with the text.
    itemDef_s* Field(const FieldSpec& spec = {}, const std::string& text = "")
    {
        // The item keeps a bare pointer to the record and defs_ owns it. The record is on the
        // heap, so its address stays the same as more fields are added, and it starts zeroed.
        defs_.push_back(std::make_unique<editFieldDef_s>());
        editFieldDef_s* def = defs_.back().get();
        def->maxChars = spec.maxChars;
        def->maxCharsGotoNext = spec.gotoNext ? 1 : 0;
        def->maxPaintChars = spec.maxPaintChars;
        itemDef_s* item = menu_.Add(spec.dvar, nullptr, spec.type);
        item->window.dynamicFlags[0] = WINDOW_VISIBLE;
        item->typeData.editField = def;
        item->dvar = spec.dvar;
        // Loops over cases call this again with the same variable: it is registered once and then
        // only set, so each case starts from its own text.
        if (!Dvar_FindVar(spec.dvar))
            Dvar_RegisterString(spec.dvar, "", 0, "");
        Dvar_SetStringByName(spec.dvar, text.c_str());
        return item;
    }
    itemDef_s* Button(const char* name)
    {
        itemDef_s* item = menu_.Add(name, nullptr, ITEM_TYPE_BUTTON);
        item->window.dynamicFlags[0] = WINDOW_VISIBLE;
        return item;
    }
    // Begins editing the field at the cursor, in the mode.
    void Edit(itemDef_s* item, int cursor = 0, bool overstrike = false)
    {
        // BeginEdit puts the cursor and the painted window at 0 and turns overstrike on, so the
        // wanted cursor and mode can only be set after it.
        Item_TextField_BeginEdit(0, item);
        item->cursorPos[0] = cursor;
        Key_SetOverstrikeMode(0, overstrike ? 1 : 0);
    }
    // Types the characters into the field being edited, as the menu's key handler hands them on.
    void Type(const std::string& text)
    {
        // g_editItem is read anew for each character, so typing follows the editing when a field
        // hands it on. The cast keeps a negative char from setting bits above the low byte, where
        // the flag is.
        for (char c : text)
            ASSERT_EQ(Item_TextField_HandleKey(dc_, g_editItem, kChar | static_cast<unsigned char>(c)), 1)
                << c;
    }
    // Reads the variable, not the working copy, so it shows what has been written back.
    static std::string Text(const itemDef_s* item) { return Dvar_GetVariantString(item->dvar); }
    static int PaintOffset(const itemDef_s* item) { return item->typeData.editField->paintOffset; }
    static void PointerOff(bool off) { Dvar_SetBoolByName("wii_menuPointerDisabled", off); }

    UiContext* dc_ = nullptr;
    TestMenu menu_{"menu"};
    std::deque<std::unique_ptr<editFieldDef_s>> defs_;
};
} // namespace

// Each case is one key on a fresh field. A result of 1 means that editing goes on, even if the
// character was refused; 0 means that the key ends it, as a letter does in a numeric field.
TEST_F(UiTextFieldTest, EachFieldTypeTakesItsCharactersInInsertAndOverstrikeMode)
{
    struct Case
    {
        const char* what;
        int type;
        int language; // "loc_language": 1 (French) writes decimals with ','
        bool overstrike;
        std::string before;
        // Cursors count bytes, so a colour code such as "^1" takes two of them.
        int cursor;
        int key;
        int result;
        std::string after;
        int cursorAfter;
    };
    const std::string t254(254, 'a');
    const std::string t255(255, 'a');
    const std::string t300(300, 'a');
    // The codes beyond a byte are whole key values: 0x140 has the low byte 0x40, which is '@', and
    // 0x100 has the low byte 0. The backspace after "a^1b" removes the 'b' and stops at 3, behind
    // the colour code, not in front of it.
    const Case cases[] = {
        {"insert in the middle", ITEM_TYPE_EDITFIELD, 0, false, "ac", 1, kChar | 'b', 1, "abc", 2},
        {"insert at the end", ITEM_TYPE_EDITFIELD, 0, false, "ab", 2, kChar | 'c', 1, "abc", 3},
        {"overstrike in the middle", ITEM_TYPE_EDITFIELD, 0, true, "abc", 1, kChar | 'x', 1, "axc", 2},
        {"overstrike at the end", ITEM_TYPE_EDITFIELD, 0, true, "ab", 2, kChar | 'c', 1, "abc", 3},
        {"254 characters take one", ITEM_TYPE_EDITFIELD, 0, false, t254, 0, kChar | 'b', 1, "b" + t254, 1},
        {"255 characters take none", ITEM_TYPE_EDITFIELD, 0, false, t255, 0, kChar | 'b', 1, t255, 0},
        {"longer texts still take some", ITEM_TYPE_EDITFIELD, 0, false, t300, 300, kChar | 'b', 1, t300 + "b",
         301},
        {"overstrike over 255", ITEM_TYPE_EDITFIELD, 0, true, t255, 255, kChar | 'b', 1, t255 + "b", 256},
        {"numeric takes digits", ITEM_TYPE_NUMERICFIELD, 0, false, "12", 2, kChar | '3', 1, "123", 3},
        {"numeric ends on a letter", ITEM_TYPE_NUMERICFIELD, 0, false, "12", 2, kChar | 'a', 0, "12", 2},
        {"decimal stores ',' as '.'", ITEM_TYPE_DECIMALFIELD, 1, false, "1", 1, kChar | ',', 1, "1.", 2},
        {"decimal ends on '.' where ',' is used", ITEM_TYPE_DECIMALFIELD, 1, false, "1", 1, kChar | '.', 0,
         "1", 1},
        {"decimal takes '.' where it is used", ITEM_TYPE_DECIMALFIELD, 0, false, "1", 1, kChar | '.', 1, "1.",
         2},
        {"decimal ends on a letter", ITEM_TYPE_DECIMALFIELD, 0, false, "1", 1, kChar | 'e', 0, "1", 1},
        {"upper case", ITEM_TYPE_UPREDITFIELD, 0, false, "A", 1, kChar | 'q', 1, "AQ", 2},
        {"file names take no '/'", ITEM_TYPE_VALIDFILEFIELD, 0, false, "a", 1, kChar | '/', 1, "a", 1},
        {"file names take others", ITEM_TYPE_VALIDFILEFIELD, 0, false, "a", 1, kChar | '.', 1, "a.", 2},
        {"never '@'", ITEM_TYPE_EDITFIELD, 0, false, "a", 1, kChar | '@', 1, "a", 1},
        {"never '@' in overstrike", ITEM_TYPE_EDITFIELD, 0, true, "a", 0, kChar | '@', 1, "a", 0},
        {"no control character", ITEM_TYPE_EDITFIELD, 0, false, "a", 1, kChar | 27, 1, "a", 1},
        // Held in a byte, 0x140 would be '@' and 0x100 the terminator.
        {"no character beyond a byte", ITEM_TYPE_EDITFIELD, 0, false, "a", 1, kChar | 0x140, 1, "a", 1},
        {"nor its terminator", ITEM_TYPE_EDITFIELD, 0, true, "ab", 0, kChar | 0x100, 1, "ab", 0},
        {"backspace", ITEM_TYPE_EDITFIELD, 0, false, "abc", 2, kBackspace, 1, "ac", 1},
        {"backspace at the start", ITEM_TYPE_EDITFIELD, 0, false, "abc", 0, kBackspace, 1, "abc", 0},
        {"backspace in a numeric field", ITEM_TYPE_NUMERICFIELD, 0, false, "12", 2, kBackspace, 1, "1", 1},
        {"backspace after a colour code", ITEM_TYPE_EDITFIELD, 0, false, "a^1b", 4, kBackspace, 1, "a^1", 3},
    };
    Dvar_RegisterInt("loc_language", 0, 0, 20, 0, "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set for each case, as the language would otherwise carry over from the case before and
        // change which decimal sign is taken.
        Dvar_SetIntByName("loc_language", c.language);
        itemDef_s* item = Field({.type = c.type}, c.before);
        Edit(item, c.cursor, c.overstrike);
        // Called directly, not through Type, which passes one byte per character and insists on a
        // result of 1.
        EXPECT_EQ(Item_TextField_HandleKey(dc_, item, c.key), c.result);
        EXPECT_EQ(Text(item), c.after);
        EXPECT_EQ(item->cursorPos[0], c.cursorAfter);
    }
}

TEST_F(UiTextFieldTest, MaxCharsCutsTheTextAndRefusesMore)
{
    itemDef_s* item = Field({.maxChars = 4}, "abcdef");
    // The working copy is "abcd" with the cursor behind the 'b'. It is full, so the 'x' is
    // refused, and the variable still has all six characters.
    Edit(item, 2);
    // The copy is cut to four; insertion refused, nothing written.
    EXPECT_EQ(Item_TextField_HandleKey(dc_, item, kChar | 'x'), 1);
    EXPECT_EQ(Text(item), "abcdef");
    // Any change writes the cut copy.
    EXPECT_EQ(Item_TextField_HandleKey(dc_, item, kBackspace), 1);
    // Backspace at 2 takes the 'b' out of "abcd", which leaves "acd" and the cursor at 1.
    EXPECT_EQ(Text(item), "acd");
    // With three of four characters used there is room for one more: the 'x' goes in at 1 and
    // gives "axcd".
    Type("x");
    EXPECT_EQ(Text(item), "axcd");
    // Overstrike stops at the limit, without a next field to go to.
    Key_SetOverstrikeMode(0, 1);
    // At 4 the cursor stands behind the last character, where overstrike would have to append a
    // fifth.
    item->cursorPos[0] = 4;
    Type("y");
    EXPECT_EQ(Text(item), "axcd");
    EXPECT_EQ(g_editItem, item);
}

// A dvar's text reads back as at most 1,023 characters, as many as the working copy holds; insertion and
// overstrike at the copy's end must not write past it.
TEST_F(UiTextFieldTest, AFullWorkingCopyTakesNoMoreCharacters)
{
    const std::string full(1023, 'x');
    struct Case
    {
        const char* what;
        bool overstrike;
        int cursor;
        std::string after;
    };
    // Overstrike at 1022 replaces the last character and doesn't lengthen the text, so it is the
    // one case that changes anything. At 1023 it would have to append.
    const Case cases[] = {
        {"insert", false, 10, full},
        {"insert at the end", false, 1023, full},
        {"overstrike at the end", true, 1023, full},
        {"overstrike before the end", true, 1022, full.substr(0, 1022) + "z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made without maxChars, so no limit of the field's own comes before the size of the copy.
        itemDef_s* item = Field({}, full);
        Edit(item, c.cursor, c.overstrike);
        EXPECT_EQ(Item_TextField_HandleKey(dc_, item, kChar | 'z'), 1);
        // Compared inside EXPECT_TRUE so that a failure prints the length and not two texts of
        // 1,023 characters.
        EXPECT_TRUE(Text(item) == c.after) << Text(item).size() << " characters";
    }
}

// The window shows five characters and has to keep the cursor in reach: at the end of the twelve
// characters it starts at 12 - 5 = 7, and a step right from 5 to 6 moves it to 1. Going left, it
// moves only once the cursor passes its start, as from 3 to 2.
TEST_F(UiTextFieldTest, KeysMoveTheCursorAndThePaintedWindow)
{
    struct Case
    {
        const char* what;
        std::string before;
        int cursor;
        int paintOffset;
        int key;
        int result;
        std::string after;
        int cursorAfter;
        int paintOffsetAfter;
        bool overstrikeAfter;
    };
    const std::string twelve = "hello world!";
    const Case cases[] = {
        {"end brings the window along", twelve, 0, 0, K_END, 1, twelve, 12, 7, false},
        {"keypad end", twelve, 0, 0, K_KP_END, 1, twelve, 12, 7, false},
        {"home resets the window", twelve, 12, 7, K_HOME, 1, twelve, 0, 0, false},
        {"keypad home", twelve, 12, 7, K_KP_HOME, 1, twelve, 0, 0, false},
        {"left into the window's start", twelve, 3, 3, K_LEFTARROW, 1, twelve, 2, 2, false},
        {"right out of the window's end", twelve, 5, 0, K_KP_RIGHTARROW, 1, twelve, 6, 1, false},
        {"right at the end", twelve, 12, 7, K_RIGHTARROW, 1, twelve, 12, 7, false},
        {"right over a colour code", "a^1b", 1, 0, K_RIGHTARROW, 1, "a^1b", 4, 0, false},
        {"left over a colour code", "a^1b", 3, 0, K_LEFTARROW, 1, "a^1b", 0, 0, false},
        {"delete at the cursor", twelve, 0, 0, K_DEL, 1, "ello world!", 0, 0, false},
        {"delete at the end", twelve, 12, 7, K_KP_DEL, 1, twelve, 12, 7, false},
        {"insert toggles overstrike", twelve, 2, 0, K_INS, 1, twelve, 2, 0, true},
        {"escape ends editing", twelve, 2, 0, K_ESCAPE, 0, twelve, 2, 0, false},
        {"enter ends editing", twelve, 2, 0, K_KP_ENTER, 0, twelve, 2, 0, false},
        {"select goes on", twelve, 2, 0, K_BUTTON_A, 1, twelve, 2, 0, false},
        {"the backspace key is no character", twelve, 2, 0, K_BACKSPACE, 1, twelve, 2, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        itemDef_s* item = Field({.maxPaintChars = 5}, c.before);
        Edit(item, c.cursor);
        // Set after Edit, since beginning to edit puts the window back to 0.
        item->typeData.editField->paintOffset = c.paintOffset;
        EXPECT_EQ(Item_TextField_HandleKey(dc_, item, c.key), c.result);
        EXPECT_EQ(Text(item), c.after);
        EXPECT_EQ(item->cursorPos[0], c.cursorAfter);
        EXPECT_EQ(PaintOffset(item), c.paintOffsetAfter);
        // Edit leaves the mode off here, so it is on afterwards only where the key toggled it.
        EXPECT_EQ(Key_GetOverstrikeMode(0) != 0, c.overstrikeAfter);
    }
}

// A step right from 1 in "a^1b" passes the code and the 'b' and lands on 4; a step left from 3
// passes the code and the 'a' and lands on 0. Codes in a row count together: one step from 0 in
// "^1^2ab" gives 5.
TEST_F(UiTextFieldTest, CursorStepsCountAColourCodeAsOnePosition)
{
    struct Case
    {
        const char* text;
        int cursor;
        int delta;
        int expected;
    };
    // The last cases are the edges: steps left stop at 0, a '^' with nothing behind it is a plain
    // character, and a cursor beyond the text goes left by plain counting, 9 - 2 = 7, but doesn't
    // go further right.
    const Case cases[] = {
        {"a^1b", 1, 1, 4},    {"^1^2ab", 0, 1, 5}, {"^1^2ab", 0, 2, 6},  {"ab^1", 1, 1, 4},
        {"a^1b", 4, -1, 3},   {"a^1b", 3, -1, 0},  {"^1^2ab", 4, -1, 0}, {"abcdef", 5, -3, 2},
        {"abcdef", 2, -5, 0}, {"ab", 1, 0, 1},     {"a^", 1, 1, 2},      {"abc", 9, -2, 7},
        {"abc", 9, 1, 9},
    };
    itemDef_s* item = Field();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.text << " " << c.cursor << " " << c.delta);
        item->cursorPos[0] = c.cursor;
        // The text is passed in, so the field's own, empty one plays no part; the item only
        // supplies the cursor.
        EXPECT_EQ(Item_GetCursorPosOffset(0, item, c.text, c.delta), c.expected);
    }
}

// The cursor is at 9 in a text of three characters. With the pointer on it is pulled back to 3
// before the key acts, so 'x' is appended. With it off, only certain variables, told by their
// names, start over at 0.
TEST_F(UiTextFieldTest, ACursorBeyondTheEndWithThePointerOff)
{
    struct Case
    {
        const char* what;
        const char* dvar;
        bool pointerOff;
        int key;
        std::string after;
        int cursorAfter;
    };
    // Where the cursor starts over, the character replaces the first one even though the mode is
    // insert: "abc" becomes "xbc", not "xabc". Backspace on other fields just lowers the cursor,
    // from 9 to 8.
    const Case cases[] = {
        {"the pointer on pulls it back", "ui_name", false, kChar | 'x', "abcx", 4},
        {"insertion does nothing", "ui_name", true, kChar | 'x', "abc", 9},
        {"a new profile's name starts over", "ui_playerProfileNameNew2", true, kChar | 'x', "xbc", 1},
        {"a friend code starts over", "ui_wiifriendCode", true, kChar | 'x', "xbc", 1},
        {"a class name starts over", "ui_customClassName", true, kChar | 'x', "xbc", 1},
        {"only that class name", "ui_customClassName2", true, kChar | 'x', "abc", 9},
        {"backspace removes nothing", "ui_name", true, kBackspace, "abc", 8},
        {"backspace starts over", "ui_wiifriendCode", true, kBackspace, "abc", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PointerOff(c.pointerOff);
        itemDef_s* item = Field({.dvar = c.dvar}, "abc");
        // Edit stores the cursor without checking it against the text, which is how it gets beyond
        // the end.
        Edit(item, 9);
        EXPECT_EQ(Item_TextField_HandleKey(dc_, item, c.key), 1);
        EXPECT_EQ(Text(item), c.after);
        EXPECT_EQ(item->cursorPos[0], c.cursorAfter);
    }
}

TEST_F(UiTextFieldTest, MaxCharsGoesOnToTheNextField)
{
    itemDef_s* first = Field({.dvar = "ui_first", .maxChars = 4, .gotoNext = true});
    itemDef_s* second = Field({.dvar = "ui_second"});
    // A cursor left from before. It has to be back at 0 when editing arrives, or "ef" wouldn't
    // start the text.
    second->cursorPos[0] = 3;
    // The next field is found from the menu's cursor item, so that has to be on the first field
    // before typing starts.
    Menu_SetCursorItem(0, &menu_.def, 0);
    Edit(first);

    // The fourth character moves the cursor item on; typing goes on in the next field, at its start.
    Type("abcdef");
    EXPECT_EQ(Text(first), "abcd");
    EXPECT_EQ(Text(second), "ef");
    EXPECT_EQ(menu_.def.cursorItem[0], 1);
    EXPECT_EQ(g_editItem, second);
    EXPECT_NE(g_editingField, 0);

    // In overstrike mode a cursor at the limit moves on and drops the character.
    Menu_SetCursorItem(0, &menu_.def, 0);
    Edit(first, 4, true);
    Type("z");
    EXPECT_EQ(Text(first), "abcd");
    EXPECT_EQ(Text(second), "ef");
    EXPECT_EQ(g_editItem, second);

    // A next item that is no text field takes the cursor, not the editing.
    itemDef_s* button = Button("button");
    // The button was added behind both fields. Swapping the entries puts it between them, so that
    // it is now the item after the first.
    menu_.def.items[1] = button;
    menu_.def.items[2] = second;
    Menu_SetCursorItem(0, &menu_.def, 0);
    // Overstrike at 3 turns "abcd" into "abcq" and brings the cursor to the limit of 4, which
    // moves the menu's cursor item on to the button.
    Edit(first, 3, true);
    Type("q");
    EXPECT_EQ(Text(first), "abcq");
    EXPECT_EQ(menu_.def.cursorItem[0], 1);
    EXPECT_EQ(g_editItem, first);
}

// The items are the two fields at 0 and 1 and the button at 2. The menu's cursor item moves with
// each key, while g_editItem changes only when the item reached is a text field.
TEST_F(UiTextFieldTest, TabAndArrowsHandEditingToTheMenusTextFields)
{
    itemDef_s* a = Field({.dvar = "ui_a"});
    itemDef_s* b = Field({.dvar = "ui_b"});
    Button("button");
    struct Case
    {
        int key;
        int from;
        int cursorAfter;
        itemDef_s* editing;
    };
    const Case cases[] = {
        {K_TAB, 0, 1, b},     {K_DOWNARROW, 0, 1, b},  {K_KP_DOWNARROW, 0, 1, b},
        {K_UPARROW, 1, 0, a}, {K_KP_UPARROW, 1, 0, a}, {K_DOWNARROW, 1, 2, b}, // the button: b goes on
        {K_UPARROW, 0, 2, a},                                                  // wraps to the button
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.key << " from " << c.from);
        // Gives all items the same flags again, so that no flag set during the case before has a
        // say in where the cursor goes.
        for (itemDef_s* item : menu_.itemPtrs)
            item->window.dynamicFlags[0] = WINDOW_VISIBLE;
        Menu_SetCursorItem(0, &menu_.def, c.from);
        itemDef_s* editing = menu_.itemPtrs[c.from];
        Edit(editing);
        EXPECT_EQ(Item_TextField_HandleKey(dc_, editing, c.key), 1);
        EXPECT_EQ(menu_.def.cursorItem[0], c.cursorAfter);
        EXPECT_EQ(g_editItem, c.editing);
    }
}

// The result 0 shows that Enter also ends the editing. The names and the arguments of the traced
// calls share an index, and comparing the whole list makes sure that the script ran exactly once.
TEST_F(UiTextFieldTest, EnterRunsTheAcceptScript)
{
    itemDef_s* item = Field({}, "name");
    item->onAccept = "accept";
    Edit(item, 4);
    EXPECT_EQ(Item_TextField_HandleKey(dc_, item, K_ENTER), 0);
    std::vector<std::string> scripts;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "Item_RunScript")
            scripts.emplace_back(com_callTraceArgs[i]);
    EXPECT_EQ(scripts, std::vector<std::string>{"accept"});
}

TEST_F(UiTextFieldTest, BeginEditAndFieldsThatTakeNoKeys)
{
    itemDef_s* item = Field({.maxPaintChars = 3}, "abcdef");
    // Cursor and window are moved away from 0 first, so that the zeros below can only come from
    // BeginEdit. The overstrike mode was likewise off since SetUp.
    item->cursorPos[0] = 5;
    item->typeData.editField->paintOffset = 2;
    Item_TextField_BeginEdit(0, item);
    EXPECT_EQ(item->cursorPos[0], 0);
    EXPECT_EQ(PaintOffset(item), 0);
    EXPECT_EQ(g_editItem, item);
    EXPECT_NE(g_editingField, 0);
    EXPECT_NE(Key_GetOverstrikeMode(0), 0);

    // A dvar that does not exist is made by the first change.
    itemDef_s* unmade = menu_.Add("unmade", nullptr, ITEM_TYPE_EDITFIELD);
    editFieldDef_s def{};
    unmade->typeData.editField = &def;
    unmade->dvar = "ui_unmade";
    Edit(unmade);
    Type("hi");
    EXPECT_STREQ(Dvar_GetVariantString("ui_unmade"), "hi");

    // Without a dvar or an edit field record, editing ends at once.
    itemDef_s* noDvar = menu_.Add("noDvar", nullptr, ITEM_TYPE_EDITFIELD);
    noDvar->typeData.editField = &def;
    // The item has an edit field record but no variable; the one further down has a variable but
    // no record. Either lack gives 0, and the text "hi" must come through both keys unchanged.
    EXPECT_EQ(Item_TextField_HandleKey(dc_, noDvar, kChar | 'a'), 0);
    itemDef_s* noRecord = menu_.Add("noRecord", nullptr, ITEM_TYPE_EDITFIELD);
    noRecord->dvar = "ui_unmade";
    EXPECT_EQ(Item_TextField_HandleKey(dc_, noRecord, kChar | 'a'), 0);
    EXPECT_STREQ(Dvar_GetVariantString("ui_unmade"), "hi");
}
