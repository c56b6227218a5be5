// The menu compiler: expressions into the evaluator's token lists (source order, a function opening its
// own group), every kind of field into its record, and faults of the source reported with their line.
#include "support/fastfile_support.h"
#include "support/menu_support.h"

#include "database/database.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace
{
// A token list as text: operators by their names, function operators by theirs (the group they open
// shows only by its ")"), ints plain, floats with an f, texts quoted.
std::string Tokens(const statement_s& st)
{
    // numEntries alone bounds the walk. A statement without entries, whose entries pointer is
    // null, therefore gives an empty text and the pointer is not read.
    std::string out;
    for (int i = 0; i < st.numEntries; ++i)
    {
        const expressionEntry* e = st.entries[i];
        // The blank goes in front of an entry once something has been written, so the text never
        // starts with one. The tests compare the whole text exactly, blanks included.
        if (!out.empty())
            out += ' ';
        if (e->type == EET_OPERATOR)
        {
            // The operator is checked against the name table before it indexes it. A number
            // outside the table prints as "?" and fails the comparison with the expected text
            // instead of reading past the table.
            out += e->data.op >= 0 && e->data.op < NUM_OPERATORS ? g_expOperatorNames[e->data.op] : "?";
            continue;
        }
        char buf[64];
        // The operand is printed by the member its dataType selects, since reading another member
        // would print the bits of the wrong kind. An operand of a fourth kind would leave only its
        // blank, which still spoils the exact match.
        switch (e->data.operand.dataType)
        {
        case VAL_INT:
            std::snprintf(buf, sizeof(buf), "%i", e->data.operand.internals.intVal);
            out += buf;
            break;
        case VAL_FLOAT:
            // %g drops trailing zeros, so the f is what tells a float from an int: the source "7."
            // prints as 7f while 7 prints as 7, and .25e1 prints as 2.5f.
            std::snprintf(buf, sizeof(buf), "%gf", static_cast<double>(e->data.operand.internals.floatVal));
            out += buf;
            break;
        case VAL_STRING:
            // The text is printed as stored, without escaping it again. The source "a\"b\\c"
            // therefore shows as "a"b\c", which proves that the compiler removed the backslashes.
            out += std::string("\"") + e->data.operand.internals.string + "\"";
            break;
        }
    }
    return out;
}

// Compiles one expression and gives its tokens as text. The MenuCompiled stays alive while Tokens
// reads the statement, and the result is a string of its own, so nothing returned points into the
// compile output.
std::string Compiled(const std::string& text, bool checkParens = true)
{
    MenuCompiled out;
    return Tokens(MenuSupport_Expression(text, &out, checkParens));
}

// The compiler does not apply precedence: 2 + 3 * 4 stays five entries in the order written, and
// grouping is visible only through parentheses. For DvarInt("cg_x") == 2 the entries are dvarint,
// "cg_x", ), == and 2. The name is matched without regard to case, and the "(" of a call gets no
// entry because the function operator stands for it.
TEST(MenuCompilerTest, ExpressionsKeepSourceOrderAndFunctionsOpenTheirGroup)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    };
    // A minus sign is an operator of its own even before a number, so -5 is two entries and 2*-3
    // is four. 2147483647 is the largest int and still compiles; one more is a fault, checked in
    // SourceFaultsNameTheirLine. Commas are entries too, also outside a call. In nested calls each
    // function brings exactly one ")", while an ordinary group such as (1 + 2) keeps both of its
    // parentheses.
    const Case cases[] = {
        {"2 + 3 * 4", "2 + 3 * 4"},
        {"(2 + 3) * 4", "( 2 + 3 ) * 4"},
        {"10 - 2 + 3", "10 - 2 + 3"},
        {"-5", "- 5"},
        {"2*-3", "2 * - 3"},
        {"1.5 <= .25e1", "1.5f <= 2.5f"},
        {"7. == 2147483647", "7f == 2147483647"},
        {R"("5" + 2)", R"("5" + 2)"},
        {R"("a\"b\\c" != "")", R"("a"b\c" != "")"},
        {R"(DvarInt("cg_x") == 2)", R"(dvarint "cg_x" ) == 2)"},
        {"milliseconds ()", "milliseconds )"},
        {"max(1, 7, 3)", "max 1 , 7 , 3 )"},
        {"1, 2", "1 , 2"},
        {R"(ifthenelse(dvarbool("x"), (1 + 2), sin(0.5)))",
         R"(ifthenelse dvarbool "x" ) , ( 1 + 2 ) , sin 0.5f ) ))"},
        {"!flashbanged() && ~1 | 2 & 3 << 4 >> 5", "! flashbanged ) && ~ 1 | 2 & 3 << 4 >> 5"},
        {"6 >= 7 > 8 < 9 % 10 / 11 || 12", "6 >= 7 > 8 < 9 % 10 / 11 || 12"},
        {R"(localVarString("x") + secondsAsCountdown(75))",
         R"(localvarstring "x" ) + secondsascountdown 75 ))"},
        {"ui_active() + scoreboard_visible()", "ui_active ) + scoreboard_visible )"},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the source text
    // is printed to tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(Compiled(c.text), c.tokens) << c.text;
    // Unpaired parentheses are the evaluator's to report when the check is off.
    EXPECT_EQ(Compiled("1)", false), "1 )");
    // With the check off the lone "(" is kept as an entry of its own, as the lone ")" is above.
    // With the check on, both are faults.
    EXPECT_EQ(Compiled("(1", false), "( 1");
}

// The loop runs over the operator table itself, from the first function to the end, so a function
// added to the table is tested without a change here. It relies on the functions being the last
// block of the operator numbers.
TEST(MenuCompilerTest, EveryFunctionNameCompilesToItsOperator)
{
    for (int op = OP_FIRSTFUNCTIONCALL; op < NUM_OPERATORS; ++op)
    {
        std::string upper = g_expOperatorNames[op];
        // The names are raised to upper case to show that the lookup ignores case. toupper is
        // undefined for negative values other than EOF, and plain char may be signed, hence the
        // cast to unsigned char.
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        MenuCompiled out;
        const statement_s st = MenuSupport_Expression(upper + "()", &out);
        // An empty call makes two entries, the function operator and the ")" that closes its
        // group. This has to be an ASSERT, because both entries are read right after it.
        ASSERT_EQ(st.numEntries, 2) << upper;
        EXPECT_EQ(st.entries[0]->type, EET_OPERATOR);
        EXPECT_EQ(st.entries[0]->data.op, op) << upper;
        EXPECT_EQ(st.entries[1]->data.op, OP_RIGHTPAREN);
    }
    EXPECT_EQ(MenuCompiler_FunctionOp("sin"), OP_SIN);
    // OP_NOOP is the answer for "not a function". "+" is in the operator names but takes no call,
    // so it gets the same answer as a name that does not exist.
    EXPECT_EQ(MenuCompiler_FunctionOp("+"), OP_NOOP);
    EXPECT_EQ(MenuCompiler_FunctionOp("nosuch"), OP_NOOP);
}

// Two tests share this source: the field checks below and the round trip through a zone. The
// checks address the eight itemDefs by index, 0 for "one" to 7 for the bare type 0, so a new item
// belongs at the end and raises the expected itemCount. It also mixes both comment styles, quoted
// and bare words, hex and negative numbers, and a menulist name that differs in case from its
// menu.
constexpr const char* FULL_SOURCE = R"(# every field kind
menulist { Second "first" }
menu
{
    name first
    group "main group"
    rect 10 20 300.5 200 1 3
    style 1
    border 2
    ownerDraw 65535
    ownerDrawFlags 12
    borderSize 1.5
    staticFlags popup outofboundsclick 0x10
    dynamicFlags visible
    nextTime -3
    foreColor 1 0.5 0 0.8
    backColor 0 0 0 1
    borderColor 0.2 0.2 0.2 0.2
    outlineColor 1 1 1 0
    background menu_back
    font "fonts/smallFont"
    fullScreen 1
    fontIndex 2
    fadeCycle 20
    fadeClamp 1
    fadeAmount 0.1
    fadeInAmount 0.2
    blurRadius 3
    onOpen "setfocus one; play click"
    onFocus "f"
    onClose "c"
    onESC "close first"
    onKey 27 "close self"
    onKey 13 "open second"
    visibleExp dvarint("ui_show") == 1  // a comment after the expression
    allowedBinding "+attack"
    soundName "ui_open"
    imageTrack 4
    focusColor 1 1 1 1
    disableColor 0.5 0.5 0.5 1
    rectXExp 10 + 5
    rectYExp (20)
    itemDef
    {
        name one
        rect 1 2 3 4
        type 8
        alignment 2
        fontEnum 3
        textAlignMode 5
        textalignx 1.25
        textaligny -2
        textscale 0.3
        textStyle 6
        gameMsgWindowIndex 1
        gameMsgWindowMode 2
        text "@MENU_ONE"
        itemFlags 4
        mouseEnterText "met"
        mouseExitText "mxt"
        mouseEnter "me"
        mouseExit "mx"
        action "play click"
        onAccept "acc"
        onFocus "foc"
        leaveFocus "lf"
        dvar "ui_one"
        dvarTest "ui_test"
        onListboxSelectionChange "sel"
        onKey 32 "space"
        enableDvar "1 2 ;"
        dvarFlags show 0x10
        focusSound ui_click
        special 7
        imageTrack 9
        visibleExp 1
        textExp "t"
        materialExp "m"
        rectXExp 1
        rectYExp 2
        rectWExp 3
        rectHExp 4
        forecolorAExp 0.5
    }
    itemDef { type 6 listBox {
        mousePos 3
        elementWidth 100
        elementHeight 20
        elementStyle 1
        column 0 10 20 1
        column -5 30 40 2
        doubleClick "dc"
        notselectable 1
        noScrollBars 1
        usePaging 1
        selectBorder 1 0 0 1
        disableColor 0 1 0 1
        focusColor 0 0 1 1
        selectIcon sel_icon
        backgroundItemListbox - 
        highlightTexture hl
    } }
    itemDef { type 10 editField { minVal 0 maxVal 10 defVal 5 range 2 maxChars 8 maxCharsGotoNext 1
        maxPaintChars 6 paintOffset 1 } }
    itemDef { type 12 multi { "Off" 0 "On" 1.5 } }
    itemDef { type 12 multi { "Low" "lo" "High" "hi" } }
    itemDef { type 13 enumDvarName "r_mode" }
    itemDef { type 1 dataType 4 }
    itemDef { type 0 }
}
menu { name second rect 0 0 640 480 }
)";

// Each value of FULL_SOURCE is compared with the record member it belongs in. The ASSERTs stand
// where the next lines would dereference a null pointer or index past a count; the other checks go
// on after a failure.
TEST(MenuCompilerTest, EveryFieldKindReachesItsRecord)
{
    // The same object answers the compiler's material and sound names and the FindMaterial and
    // FindSound calls below. Equal pointers therefore show that a field was resolved to the asset
    // it names.
    MenuSupportAssets assets;
    auto out = MenuSupport_Compile(FULL_SOURCE, "ui/test.txt", &assets);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->menus.size(), 2u);
    // The list holds its menus in the order it names them, found ignoring case.
    ASSERT_TRUE(out->list);
    EXPECT_STREQ(out->list->name, "ui/test.txt");
    ASSERT_EQ(out->list->menuCount, 2);
    // The source defines first and then second, while its menulist names Second and then first, so
    // list entry 0 is menus[1] and entry 1 is menus[0]. Pointers are compared: the list refers to
    // the compiled menus and holds no copies of them.
    EXPECT_EQ(out->list->menus[0], out->menus[1]);
    EXPECT_EQ(out->list->menus[1], out->menus[0]);

    const menuDef_t& m = *out->menus[0];
    const windowDef_t& w = m.window;
    EXPECT_STREQ(w.name, "first");
    EXPECT_STREQ(w.group, "main group");
    EXPECT_EQ(w.rect.x, 10.0f);
    EXPECT_EQ(w.rect.w, 300.5f);
    EXPECT_EQ(w.rect.horzAlign, 1);
    EXPECT_EQ(w.rect.vertAlign, 3);
    // A menu's rect is its own: only an item's sets rectClient too.
    EXPECT_EQ(w.rectClient.w, 0.0f);
    EXPECT_EQ(w.style, 1);
    EXPECT_EQ(w.border, 2);
    EXPECT_EQ(w.ownerDraw, 65535);
    EXPECT_EQ(w.ownerDrawFlags, 12);
    EXPECT_EQ(w.borderSize, 1.5f);
    // Names and plain numbers on one flag line are or-ed together, here two names and 0x10. The
    // cast matches the signed member to the unsigned flag constants.
    EXPECT_EQ(static_cast<uint32_t>(w.staticFlags), WINDOW_POPUP | WINDOW_OUTOFBOUNDSCLICK | 0x10);
    EXPECT_EQ(w.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));
    EXPECT_EQ(w.nextTime, -3);
    // Colours: 255 x value + 0.5, cut.
    const uint8_t fore[4] = {255, 128, 0, 204};
    // 0.2 gives 255 x 0.2 + 0.5 = 51.5, cut to 51. For foreColor, 0.5 gives 127.5 + 0.5 = 128, and
    // 0.8 gives 204.5, cut to 204.
    const uint8_t border[4] = {51, 51, 51, 51};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(w.foreColor[i], fore[i]) << i;
        EXPECT_EQ(w.borderColor[i], border[i]) << i;
    }
    EXPECT_EQ(w.backColor[3], 255);
    EXPECT_EQ(w.outlineColor[3], 0);
    EXPECT_EQ(w.background, assets.FindMaterial("menu_back"));
    EXPECT_STREQ(m.font, "fonts/smallFont");
    EXPECT_EQ(m.fullScreen, 1);
    EXPECT_EQ(m.fontIndex, 2);
    // No field of the source sets this member. The compiler itself has to start it at -1, because
    // a record that is merely zeroed would read 0 here.
    EXPECT_EQ(m.cursorItem[0], -1);
    EXPECT_EQ(m.fadeCycle, 20);
    EXPECT_EQ(m.fadeClamp, 1.0f);
    // The comparison is exact, so the compiled number has to be the very float the literal 0.1f
    // is, not just one near it.
    EXPECT_EQ(m.fadeAmount, 0.1f);
    EXPECT_EQ(m.fadeInAmount, 0.2f);
    EXPECT_EQ(m.blurRadius, 3.0f);
    EXPECT_STREQ(m.onOpen, "setfocus one; play click");
    EXPECT_STREQ(m.onFocus, "f");
    EXPECT_STREQ(m.onClose, "c");
    EXPECT_STREQ(m.onESC, "close first");
    // The key handlers form a linked list in source order, 27 and then 13, and its last link is
    // null. Both links are asserted first because the lines below read through them.
    ASSERT_TRUE(m.onKey && m.onKey->next);
    EXPECT_EQ(m.onKey->key, 27);
    EXPECT_STREQ(m.onKey->action, "close self");
    EXPECT_EQ(m.onKey->next->key, 13);
    EXPECT_FALSE(m.onKey->next->next);
    // The comment after the expression on its source line leaves no tokens, and the next field,
    // allowedBinding, is not drawn into the expression.
    EXPECT_EQ(Tokens(m.visibleExp), R"(dvarint "ui_show" ) == 1)");
    EXPECT_STREQ(m.allowedBinding, "+attack");
    EXPECT_STREQ(m.soundName, "ui_open");
    EXPECT_EQ(m.imageTrack, 4);
    EXPECT_EQ(m.focusColor[0], 255);
    EXPECT_EQ(m.disableColor[0], 128);
    EXPECT_EQ(Tokens(m.rectXExp), "10 + 5");
    EXPECT_EQ(Tokens(m.rectYExp), "( 20 )");
    // Guards the indexes 0 to 7 used from here on.
    ASSERT_EQ(m.itemCount, 8);

    const itemDef_s& one = *m.items[0];
    EXPECT_EQ(one.parent, out->menus[0]);
    EXPECT_STREQ(one.window.name, "one");
    EXPECT_EQ(one.window.rect.h, 4.0f);
    EXPECT_EQ(one.window.rectClient.h, 4.0f);
    EXPECT_EQ(one.type, ITEM_TYPE_OWNERDRAW);
    // The source gives this item only type 8, and dataType follows type when it is not written
    // itself.
    EXPECT_EQ(one.dataType, ITEM_TYPE_OWNERDRAW);
    EXPECT_EQ(one.alignment, 2);
    EXPECT_EQ(one.fontEnum, 3);
    EXPECT_EQ(one.textAlignMode, 5);
    EXPECT_EQ(one.textalignx, 1.25f);
    EXPECT_EQ(one.textaligny, -2.0f);
    EXPECT_EQ(one.textscale, 0.3f);
    EXPECT_EQ(one.textStyle, 6);
    EXPECT_EQ(one.gameMsgWindowIndex, 1);
    EXPECT_EQ(one.gameMsgWindowMode, 2);
    EXPECT_STREQ(one.text, "@MENU_ONE");
    EXPECT_EQ(one.itemFlags, 4);
    EXPECT_STREQ(one.mouseEnterText, "met");
    EXPECT_STREQ(one.mouseExitText, "mxt");
    EXPECT_STREQ(one.mouseEnter, "me");
    EXPECT_STREQ(one.mouseExit, "mx");
    EXPECT_STREQ(one.action, "play click");
    EXPECT_STREQ(one.onAccept, "acc");
    EXPECT_STREQ(one.onFocus, "foc");
    EXPECT_STREQ(one.leaveFocus, "lf");
    EXPECT_STREQ(one.dvar, "ui_one");
    EXPECT_STREQ(one.dvarTest, "ui_test");
    EXPECT_STREQ(one.onListboxSelectionChange, "sel");
    ASSERT_TRUE(one.onKey);
    EXPECT_EQ(one.onKey->key, 32);
    EXPECT_STREQ(one.enableDvar, "1 2 ;");
    // The source writes one flag by name and the other as 0x10, which has to come out as
    // ITEM_DVAR_FOCUS.
    EXPECT_EQ(one.dvarFlags, ITEM_DVAR_SHOW | ITEM_DVAR_FOCUS);
    EXPECT_EQ(one.focusSound, assets.FindSound("ui_click"));
    EXPECT_STREQ(one.focusSound->aliasName, "ui_click");
    EXPECT_EQ(one.special, 7.0f);
    EXPECT_EQ(one.imageTrack, 9);
    // An owner-drawn item carries no type record, so the pointer stays null. Code that reads
    // typeData has to go by dataType first.
    EXPECT_FALSE(one.typeData.data);
    EXPECT_EQ(Tokens(one.visibleExp), "1");
    EXPECT_EQ(Tokens(one.textExp), "\"t\"");
    EXPECT_EQ(Tokens(one.materialExp), "\"m\"");
    EXPECT_EQ(Tokens(one.rectXExp), "1");
    EXPECT_EQ(Tokens(one.rectYExp), "2");
    EXPECT_EQ(Tokens(one.rectWExp), "3");
    EXPECT_EQ(Tokens(one.rectHExp), "4");
    EXPECT_EQ(Tokens(one.forecolorAExp), "0.5f");

    // typeData holds one record, and dataType decides which kind it is. The source is held to
    // that: a record that does not match, or a second one, is a fault.
    const listBoxDef_s* lb = m.items[1]->typeData.listBox;
    ASSERT_TRUE(lb);
    EXPECT_EQ(lb->mousePos, 3);
    EXPECT_EQ(lb->elementWidth, 100.0f);
    EXPECT_EQ(lb->elementHeight, 20.0f);
    EXPECT_EQ(lb->elementStyle, 1);
    // Each column line adds an entry, so the count comes from the source lines. The four numbers
    // are position, width, maximum characters and alignment, and the position may be negative.
    ASSERT_EQ(lb->numColumns, 2);
    EXPECT_EQ(lb->columnInfo[1].pos, -5);
    EXPECT_EQ(lb->columnInfo[1].width, 30);
    EXPECT_EQ(lb->columnInfo[1].maxChars, 40);
    EXPECT_EQ(lb->columnInfo[1].alignment, 2);
    EXPECT_STREQ(lb->doubleClick, "dc");
    EXPECT_EQ(lb->notselectable, 1);
    EXPECT_EQ(lb->noScrollBars, 1);
    EXPECT_EQ(lb->usePaging, 1);
    // The three colours of the list box are pure red, green and blue in turn, so one stored in
    // another's place would show a 0 where 255 is expected.
    EXPECT_EQ(lb->selectBorder[0], 255);
    EXPECT_EQ(lb->disableColor[1], 255);
    EXPECT_EQ(lb->focusColor[2], 255);
    EXPECT_EQ(lb->selectIcon, assets.FindMaterial("sel_icon"));
    // "-" in the source stands for no material and leaves a null pointer. It is not looked up as a
    // name.
    EXPECT_FALSE(lb->backgroundItemListbox);
    EXPECT_EQ(lb->highlightTexture, assets.FindMaterial("hl"));

    const editFieldDef_s* ef = m.items[2]->typeData.editField;
    ASSERT_TRUE(ef);
    EXPECT_EQ(ef->minVal, 0.0f);
    EXPECT_EQ(ef->maxVal, 10.0f);
    EXPECT_EQ(ef->defVal, 5.0f);
    EXPECT_EQ(ef->range, 2.0f);
    EXPECT_EQ(ef->maxChars, 8);
    EXPECT_EQ(ef->maxCharsGotoNext, 1);
    EXPECT_EQ(ef->maxPaintChars, 6);
    EXPECT_EQ(ef->paintOffset, 1);

    // The values decide the kind of a multi record. Numbers go to dvarValue with strDef 0 and
    // leave dvarStr null; texts go to dvarStr with strDef 1. Mixing both in one record is a fault.
    const multiDef_s* numbers = m.items[3]->typeData.multi;
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->count, 2);
    EXPECT_EQ(numbers->strDef, 0);
    EXPECT_STREQ(numbers->dvarList[1], "On");
    EXPECT_EQ(numbers->dvarValue[1], 1.5f);
    EXPECT_FALSE(numbers->dvarStr[1]);
    const multiDef_s* texts = m.items[4]->typeData.multi;
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->strDef, 1);
    EXPECT_STREQ(texts->dvarList[0], "Low");
    EXPECT_STREQ(texts->dvarStr[1], "hi");

    EXPECT_STREQ(m.items[5]->typeData.enumDvarName, "r_mode");
    // dataType rules over type; a type that carries a record gets an empty one.
    EXPECT_EQ(m.items[6]->type, ITEM_TYPE_BUTTON);
    EXPECT_EQ(m.items[6]->dataType, ITEM_TYPE_EDITFIELD);
    ASSERT_TRUE(m.items[6]->typeData.editField);
    // The item gives no editField block, so the record exists but its members are zero.
    EXPECT_EQ(m.items[6]->typeData.editField->maxChars, 0);
    ASSERT_TRUE(m.items[7]->typeData.editField);

    // A menu without fields of its own: no items, no expressions.
    const menuDef_t& second = *out->menus[1];
    // Nothing is allocated for what the source leaves out: a count of 0 goes with a null array.
    // Readers therefore have to check the count before they touch the array.
    EXPECT_EQ(second.itemCount, 0);
    EXPECT_FALSE(second.items);
    EXPECT_EQ(second.visibleExp.numEntries, 0);
    EXPECT_FALSE(second.visibleExp.entries);
}

// b is defined before a, so a list in order of definition can be told from a sorted one.
TEST(MenuCompilerTest, WithoutAListBlockTheListHoldsEveryMenuInOrder)
{
    auto out = MenuSupport_Compile("menu { name b }\nmenu { name a }\n", "ui/x.txt");
    ASSERT_TRUE(out && out->list);
    ASSERT_EQ(out->list->menuCount, 2);
    EXPECT_STREQ(out->list->menus[0]->window.name, "b");
    EXPECT_STREQ(out->list->menus[1]->window.name, "a");
    // FindMenu ignores case, as the menulist does, so "A" finds the menu named a.
    EXPECT_EQ(out->FindMenu("A"), out->menus[1]);
    // Without a list name, only the menus.
    auto bare = MenuSupport_Compile("menu { name b }\n", nullptr);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->list);
    EXPECT_EQ(bare->menus.size(), 1u);
}

// MenuSupport_CompileError gives the fault as "line: message", or an empty text when the source
// compiles. Only the first fault is reported, so each source here is built to have its fault come
// first.
TEST(MenuCompilerTest, SourceFaultsNameTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"item { }", "1: expected menu or menulist, not 'item'"},
        {"menu\n{\n  rect 1 2 3\n}", "3: expected x y w h [horz vert] for rect"},
        {"menu {\n name m\n rect 0 0 1 1 8 0\n}", "3: horizontal alignment 8 out of range 0 to 7"},
        {"menu {\n name m\n\n style 256 }", "4: style 256 out of range 0 to 255"},
        {"menu { name m\n style x }", "2: expected a whole number for style, not 'x'"},
        {"menu { name m\n borderSize 1x }", "2: expected a number for borderSize, not '1x'"},
        {"menu { name m\n foreColor 1 1 1 }", "2: expected four numbers 0 to 1 for foreColor"},
        {"menu { name m\n foreColor 1 1 1 255 }", "2: foreColor component 255 outside 0 to 1"},
        {"menu { name m\n staticFlags popup sideways }", "2: unknown flag 'sideways' of staticFlags"},
        {"menu { name m\n colour 1 }", "2: unknown menu field 'colour'"},
        {"menu { name m\n itemDef {\n type 8\n textscale }\n}",
         "4: expected a number for textscale, not '}'"},
        {"menu { name m\n itemDef {\n\n  size 1 } }", "4: unknown item field 'size'"},
        {"menu { name m\n onOpen \"close\n }", "2: unterminated text"},
        {"menu { name m\n visibleExp\n }", "2: expected an expression"},
        {"menu { name m\n visibleExp 1 +\n rectXExp foo(1) }", "3: unknown function 'foo'"},
        {"menu { name m\n visibleExp dvarint \"x\" }", "2: expected '(' after function 'dvarint'"},
        {"menu { name m\n visibleExp (1 + 2 }", "2: '(' without ')'"},
        {"menu { name m\n visibleExp 1 + 2) }", "2: ')' without '('"},
        {"menu { name m\n visibleExp 1 = 2 }", "2: unexpected '=' in expression"},
        {"menu { name m\n visibleExp 3abc }", "2: bad number '3a'"},
        {"menu { name m\n visibleExp 2147483648 }", "2: number '2147483648' out of range"},
        {"menu { name m\n visibleExp \"abc }", "2: unterminated text in expression"},
        {"menu { name m\n background }", "2: expected a material for background"},
        {"menu {\n rect 0 0 1 1 }", "1: a menu without a name"},
        {"menu { name m }\nmenu { name M }", "2: menu 'M' defined twice"},
        {"menulist { m\n n }\nmenu { name m }", "2: menulist names no menu of the source: 'n'"},
        {"menulist { }\nmenulist { }", "2: a second menulist"},
        {"menu { name m\n itemDef { type 8\n listBox { } } }",
         "3: the type record does not match dataType 8"},
        {"menu { name m\n itemDef { type 6\n listBox { }\n editField { } } }", "4: a second type record"},
        {"menu { name m\n itemDef\n { type 13 } }", "2: an item of dataType 13 needs enumDvarName"},
        {"menu { name m\n itemDef { type 12 multi { \"a\" 1\n \"b\" \"x\" } } }",
         "3: multi entries mix texts and numbers"},
        {"menu { name m itemDef { type 12 multi {\n 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 } } }",
         "2: more than 8 multi entries"},
        {"menu { name m itemDef { type 6 listBox {\n elementStyle 2 } } }",
         "2: elementStyle 2 out of range 0 to 1"},
        {"menu { name m\n itemDef { type 8 }", "2: menu not closed"},
        {"menu { name m\n onKey x \"a\" }", "2: expected a whole number for key, not 'x'"},
        {"menu { name m\n itemDef\n { type 12 dataType 4 } }", "2: an item of type 12 takes dataType 12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuSupport_CompileError(c.text), c.error) << c.text;
    // Without a material finder a named material is a fault; "-" is none.
    try
    {
        // Calls the compiler itself, since default options bring no material finder. The
        // exception's text carries the source name in front of the line, here "plain.menu:2:".
        MenuCompiler_Compile("plain.menu", "menu { name m\n background x }", "", MenuCompileOptions{});
        // Reached only if no exception was thrown; without it a compile that wrongly succeeds
        // would pass unnoticed.
        ADD_FAILURE() << "no fault";
    }
    catch (const MenuCompileError& e)
    {
        EXPECT_STREQ(e.what(), "plain.menu:2: no material 'x'");
    }
    EXPECT_EQ(MenuSupport_CompileError("menu { name m background - }"), "");
    // As many key handlers as the loader walks, and no more.
    std::string keys = "menu { name m\n";
    for (int i = 0; i < 128; ++i)
        keys += "onKey " + std::to_string(i) + " x\n";
    EXPECT_EQ(MenuSupport_CompileError(keys + "}"), "");
    EXPECT_EQ(MenuSupport_CompileError(keys + "onKey 1 x }"), "130: more than 128 key handlers");
}
} // namespace

namespace
{
// Reads a whole file of the sample disc. A file that cannot be opened gives an empty text, the
// same as an empty file, so the HUD test checks for that before compiling.
std::string ReadDiscSource(const char* name)
{
    const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::string text;
    char buf[4096];
    // The buffer is not terminated, so each block is appended by the count fread returned; a count
    // of 0 ends the loop.
    for (size_t n; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

// The disc's HUD: the layout's menus in its order, each shown, one owner-drawn item a piece, each item
// on its rectangle once the menu is positioned; the centre print last.
TEST(MenuCompilerTest, TheDiscsHudListHoldsTheLayoutsMenusAndTheCentrePrint)
{
    const std::string text = ReadDiscSource("ui/hud.menu");
    ASSERT_FALSE(text.empty());
    MenuSupportAssets assets;
    auto out = MenuSupport_Compile(text, "ui/hud.txt", &assets);
    ASSERT_TRUE(out && out->list);
    const char* const names[] = {"weaponinfo",       "heatinfo",    "Health",     "stance", "sprintMeter",
                                 "offhandinfo",      "Compass",     "DPad",       "hints",  "objectiveinfo",
                                 "buddy_weaponinfo", "buddy_hints", "centerprint"};
    // Runs parallel to names: entry i is the item count of menu i, and both need a new entry when
    // the layout gains a menu.
    const int itemCounts[] = {9, 1, 3, 1, 2, 4, 3, 5, 6, 2, 11, 2, 1};
    // An ASSERT, because the loop below indexes both arrays by the list's own count and would run
    // past them if the list were longer.
    ASSERT_EQ(out->list->menuCount, static_cast<int>(std::size(names)));
    for (int i = 0; i < out->list->menuCount; ++i)
    {
        const menuDef_t* m = out->list->menus[i];
        EXPECT_STREQ(m->window.name, names[i]);
        EXPECT_EQ(m->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE)) << names[i];
        ASSERT_EQ(m->itemCount, itemCounts[i]) << names[i];
        // The menu's rectangle is its first item's.
        EXPECT_EQ(m->window.rect.x, m->items[0]->window.rect.x) << names[i];
        EXPECT_EQ(m->window.rect.y, m->items[0]->window.rect.y) << names[i];
        for (int k = 0; k < m->itemCount; ++k)
        {
            const itemDef_s* item = m->items[k];
            EXPECT_EQ(item->type, ITEM_TYPE_OWNERDRAW);
            EXPECT_EQ(item->window.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE));
            // rectClient is relative to the menu and rect is the final place. The menu takes the
            // position of its first item, so that item's rectClient starts at 0, 0 and the others
            // hold their distance from it. Size and alignment are the same in both rectangles.
            EXPECT_EQ(item->window.rectClient.x + m->window.rect.x, item->window.rect.x);
            EXPECT_EQ(item->window.rectClient.y + m->window.rect.y, item->window.rect.y);
            EXPECT_EQ(item->window.rectClient.w, item->window.rect.w);
            EXPECT_EQ(item->window.rectClient.horzAlign, item->window.rect.horzAlign);
            EXPECT_EQ(item->window.rectClient.vertAlign, item->window.rect.vertAlign);
            EXPECT_NE(item->window.rect.horzAlign, 0) << names[i] << " " << k;
        }
    }
    // A row of the layout: weaponinfo's ammo backdrop.
    const itemDef_s* backdrop = out->list->menus[0]->items[0];
    EXPECT_EQ(backdrop->window.ownerDraw, 116);
    EXPECT_EQ(backdrop->window.rect.x, -170.0f);
    EXPECT_EQ(backdrop->window.rect.h, 50.0f);
    EXPECT_EQ(backdrop->window.rect.horzAlign, 3);
    EXPECT_EQ(backdrop->textscale, 0.3f);
    // 204 is what an alpha of 0.8 compiles to, as in the field test.
    EXPECT_EQ(backdrop->window.foreColor[3], 204);
    ASSERT_TRUE(backdrop->window.background);
    EXPECT_STREQ(backdrop->window.background->info.name, "hud_weapon_back");
    // Index 9 is objectiveinfo in names, and 12 below is centerprint. Reordering the layout means
    // changing these numbers too.
    const itemDef_s* objective = out->list->menus[9]->items[0];
    EXPECT_EQ(objective->window.ownerDraw, 99);
    EXPECT_EQ(objective->textscale, 0.35f);
    EXPECT_EQ(objective->fontEnum, 3);
    const itemDef_s* centre = out->list->menus[12]->items[0];
    EXPECT_EQ(centre->window.ownerDraw, 90);
    EXPECT_EQ(centre->window.rect.horzAlign, 2);
    EXPECT_EQ(centre->window.rect.vertAlign, 2);

    const std::string fallback = ReadDiscSource("ui/default.menu");
    auto defaults = MenuSupport_Compile(fallback, "ui/default.menu");
    ASSERT_TRUE(defaults && defaults->list);
    ASSERT_EQ(defaults->list->menuCount, 1);
    EXPECT_STREQ(defaults->list->menus[0]->window.name, "default_menu");
}
} // namespace

namespace
{
// Adds nothing to DatabaseTest; it gives the zone tests a suite name of their own.
class MenuCompilerZoneTest : public DatabaseTest
{
};

// The header is read through the member that belongs to the requested asset type, so the type and
// menuList have to be changed together.
const MenuList* FindList(const char* name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_MENULIST, name, false, 0).menuList;
}

// Each menu of a loaded list is the menu asset of its name.
void ExpectListedMenusRegistered(const MenuList* list)
{
    // Compares pointers, not contents: the menu found by name has to be the very object the list
    // points to, not an equal second copy.
    for (int i = 0; i < list->menuCount; ++i)
        EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_MENU, list->menus[i]->window.name, false, 0).menu,
                  list->menus[i])
            << list->menus[i]->window.name;
}

// The compiled source is written as a zone, loaded through the database and found by its list
// name, so a member that the writer or the loader treats differently shows up as a difference
// between both lists.
TEST_F(MenuCompilerZoneTest, ACompiledSourceWrittenAndLoadedBackEqualsIt)
{
    MenuSupportAssets assets;
    auto out = MenuSupport_Compile(FULL_SOURCE, "ui/test.txt", &assets);
    ASSERT_TRUE(out);
    FF_LoadZoneBytes(MenuSupport_WriteZone(*out, &assets), "menus");
    const MenuList* list = FindList("ui/test.txt");
    ASSERT_TRUE(list);
    // A different pointer shows that the list came from the loaded zone. Otherwise the comparison
    // below would compare the compile output with itself.
    EXPECT_NE(list, out->list);
    MenuSupport_ExpectListsEqual(list, out->list);
    ExpectListedMenusRegistered(list);
}

// The zones of the disc are compared with a fresh compile of the disc's sources, so changing a
// menu source without building its zone again fails here.
TEST_F(MenuCompilerZoneTest, TheDiscsZonesCarryTheHudAndFrontEndListsAndTheFallbacksAsTheirSourcesCompile)
{
    // All three zones are loaded before the first lookup, in this order.
    for (const char* zone : {"code_post_gfx", "common", "ui"})
    {
        const std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + zone + ".ff";
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f) << path;
        std::vector<uint8_t> bytes;
        uint8_t buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
        FF_LoadZoneBytes(bytes, zone);
    }
    MenuSupportAssets assets;
    auto hud = MenuSupport_Compile(ReadDiscSource("ui/hud.menu"), "ui/hud.txt", &assets);
    ASSERT_TRUE(hud);
    const MenuList* hudList = FindList("ui/hud.txt");
    MenuSupport_ExpectListsEqual(hudList, hud->list);
    ExpectListedMenusRegistered(hudList);
    // The name given to the compiler is the asset name the list is looked up by, not the path of
    // its source: ui/main.menu becomes ui/menus.txt, as ui/hud.menu became ui/hud.txt.
    auto menus = MenuSupport_Compile(ReadDiscSource("ui/main.menu"), "ui/menus.txt", &assets);
    ASSERT_TRUE(menus);
    const MenuList* menusList = FindList("ui/menus.txt");
    MenuSupport_ExpectListsEqual(menusList, menus->list);
    ExpectListedMenusRegistered(menusList);
    auto fallback = MenuSupport_Compile(ReadDiscSource("ui/default.menu"), "ui/default.menu");
    ASSERT_TRUE(fallback);
    MenuSupport_ExpectListsEqual(FindList("ui/default.menu"), fallback->list);
    // The fallback menu has to be found under its own name as well, not only through its list.
    MenuSupport_ExpectMenusEqual(DB_FindXAssetHeader(ASSET_TYPE_MENU, "default_menu", false, 0).menu,
                                 fallback->menus[0]);
}
} // namespace
