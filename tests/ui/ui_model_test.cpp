// The menu model: pooled strings, lookups by name and group, the action-script parsers and their
// localization, the accessors and type data, and the geometry of items and rectangles.
#include "ui/ui_menus.h"

#include "ui_model_fixture.h"

#include "client/cl_scrplace.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/localization.h"
#include "support/fastfile_support.h"

#include <string>

namespace
{
// Checks the menu model by calling its functions directly and comparing returned pointers, numbers
// and console text. Before each test, SetUp builds a fresh world: hunk memory, the string pool, a
// few dvars, one localized entry loaded through a fastfile zone, and a viewport twice the virtual
// screen. The tests then fill in menus and items by hand and read back what the model functions
// return or change. Tests share the dvar, pool and console state only through this fixture, so a
// test may switch a dvar midway without putting it back by hand.
class UiModelTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        // The base fixture comes up first, since the later steps register dvars and load a zone on
        // top of it. The dvar "language" is registered before SEH_InitLanguage runs.
        DvarTestOn<DatabaseTest>::SetUp();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        String_Init();
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        // The text comes first and the reference second. The reference is stored without the '@'
        // that menu scripts put before it.
        static LocalizeEntry entries[] = {{"Hello there", "MENU_HELLO"}};
        FFZone z;
        // The loop variable has to be a reference: the zone keeps the address of each entry, and a
        // copy would be gone after its pass.
        for (LocalizeEntry& e : entries)
            z.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
        FF_LoadZoneBytes(FF_WriteZone(z), "localized");
        // 1280 x 960 is 640 x 480 doubled on both axes. The pixel cases in the rectangle test rest
        // on this factor of 2.
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 1280, 960, 4.0f / 3.0f);
        // Done last, so that the console checks look only at what a test itself prints.
        MarkConsole();
    }
    void TearDown() override
    {
        // The pool is initialized again while the base fixture is still up; the base is torn down
        // last, the reverse of SetUp.
        String_Init();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // Every token String_Parse gives for the text, buffers of len bytes.
    static std::vector<std::string> Tokens(const char* text, int len = 256)
    {
        // String_Parse moves p past each token and returns zero at the end of the text, which ends
        // the loop. The local buffer has 256 bytes, so len must not be larger.
        std::vector<std::string> out;
        char buffer[256];
        const char* p = text;
        while (String_Parse(&p, buffer, len))
            out.push_back(buffer);
        return out;
    }
};

// Equality of pointers is the point here: a second request for the same text must return the first
// copy's address, whatever memory the request came from.
TEST_F(UiModelTest, PooledStringsAreSharedByEqualTextsOnly)
{
    const char* first = String_Alloc("Menu_Text");
    std::string copy = "Menu_Text";
    EXPECT_EQ(String_Alloc(copy.c_str()), first);
    EXPECT_STREQ(first, "Menu_Text");
    EXPECT_NE(first, copy.c_str());
    // Texts differing only in case share a bucket but not a copy.
    EXPECT_EQ(hashForString("menu_text"), hashForString("Menu_Text"));
    const char* lower = String_Alloc("menu_text");
    EXPECT_NE(lower, first);
    EXPECT_STREQ(lower, "menu_text");
    // Asked again after "menu_text" joined the same bucket, so the search must tell the two
    // entries apart by exact case.
    EXPECT_EQ(String_Alloc("Menu_Text"), first);
    EXPECT_EQ(String_Alloc(nullptr), nullptr);
    // The two empty texts lie at different addresses, so equal results show that the pool compares
    // contents.
    EXPECT_EQ(String_Alloc(""), String_Alloc(std::string().c_str()));
    EXPECT_STREQ(String_Alloc(""), "");
}

// Each byte is multiplied by its position plus 119, and the low 11 bits of the sum are the bucket.
// For "ab" that is 11543 + 11760 = 23303, which leaves 775. A byte above 127 counts as negative:
// 0xE9 is -23, giving -2737, which wraps to 1359.
TEST_F(UiModelTest, TheBucketFoldsCaseOfPlainBytesAndCountsHighBytesSigned)
{
    const struct
    {
        const char* text;
        int bucket;
    } cases[] = {
        {"a", 97 * 119 % 2048},
        {"A", 97 * 119 % 2048},
        {"ab", (97 * 119 + 98 * 120) % 2048},
        {"\xE9", 2048 * 2 - 23 * 119}, // -23 × 119, low 11 bits
        {"\xC9", 2048 * 4 - 55 * 119}, // not folded to 0xE9
        {"a\xE9", (97 * 119 - 23 * 120) % 2048},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashForString(c.text), c.bucket) << c.text;
}

TEST_F(UiModelTest, MenusAndItemsAreFoundByNameIgnoringCase)
{
    TestMenu unnamed(nullptr);
    TestMenu first("Compass");
    TestMenu second("compass");
    UiContext dc{};
    // The unnamed menu sits first, so each search has to step over a null name before it reaches a
    // match. Of the two names equal but for case, the lower index wins.
    dc.Menus[0] = &unnamed.def;
    dc.Menus[1] = &first.def;
    dc.Menus[2] = &second.def;
    dc.menuCount = 3;
    EXPECT_EQ(Menu_Count(&dc), 3);
    EXPECT_EQ(Menus_FindByName(&dc, "COMPASS"), &first.def);
    EXPECT_EQ(Menus_FindByName(&dc, "Compass_mp"), nullptr);
    EXPECT_EQ(Menus_FindByName(&dc, nullptr), nullptr);
    dc.menuCount = 1; // only the loaded ones count
    EXPECT_EQ(Menus_FindByName(&dc, "compass"), nullptr);

    // This item has the wanted text as its group only, so a search by name must pass it by and
    // return the next one.
    first.Add(nullptr, "Needle");
    itemDef_s* needle = first.Add("needle");
    first.Add("Needle");
    EXPECT_EQ(Menu_FindItemByName(&first.def, "NEEDLE"), needle);
    EXPECT_EQ(Menu_FindItemByName(&first.def, "ring"), nullptr);
    EXPECT_EQ(Menu_FindItemByName(nullptr, "needle"), nullptr);
    EXPECT_EQ(Menu_FindItemByName(&first.def, nullptr), nullptr);
}

TEST_F(UiModelTest, GroupsMatchNamesOrGroupsWholeOrByPrefix)
{
    TestMenu menu("m");
    // Braced initializers are evaluated left to right, so items[n] is also the nth item of the
    // menu, and the index lists below can refer to either.
    itemDef_s* items[] = {
        menu.Add("button_1", "grpA"), menu.Add("Button_2"),      menu.Add(nullptr, "BUTTONS"),
        menu.Add(nullptr, nullptr),   menu.Add("other", "grpB"),
    };
    const struct
    {
        const char* pattern;
        std::vector<int> matches;
    } cases[] = {
        {"button*", {0, 1, 2}}, // prefix of a name or a group, any case
        {"*", {0, 1, 2, 4}},    // every item with a name or a group
        {"grp*tail", {0, 4}},   // only what comes before the first '*' counts
        {"GRPA", {0}},          // whole texts
        {"button", {}},         // no whole match
        {"", {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Menu_ItemsMatchingGroup(&menu.def, c.pattern), static_cast<int>(c.matches.size()))
            << c.pattern;
        // The number counts matches, not items: for "grp*tail", number 1 is items[4]. Matches come
        // in menu order.
        for (size_t i = 0; i < c.matches.size(); ++i)
            EXPECT_EQ(Menu_GetMatchingItemByNumber(&menu.def, static_cast<int>(i), c.pattern),
                      items[c.matches[i]])
                << c.pattern << " " << i;
        // A number equal to the count is one past the last match and gives null. For a pattern
        // that matches nothing this asks for number 0.
        EXPECT_EQ(Menu_GetMatchingItemByNumber(&menu.def, static_cast<int>(c.matches.size()), c.pattern),
                  nullptr)
            << c.pattern;
    }
    EXPECT_EQ(Menu_ItemsMatchingGroup(nullptr, "*"), 0);
    EXPECT_EQ(Menu_GetMatchingItemByNumber(&menu.def, 0, nullptr), nullptr);
}

TEST_F(UiModelTest, NumbersAndColoursAreReadFromTheCurrentLineOnly)
{
    // 9 marks components that were not written. After the failed parse the first three hold new
    // values and the fourth is still 9, so a caller can't take a failure to mean an untouched
    // colour.
    float c[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    const char* p = "0.25 0.5 1\n0.75";
    EXPECT_EQ(Color_Parse(&p, &c), 0); // three numbers on the line
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 9.0f);
    p = "1 0 0.5 0.25 rest";
    EXPECT_EQ(Color_Parse(&p, &c), 1);
    EXPECT_FLOAT_EQ(c[3], 0.25f);

    int i = 7;
    p = "12abc\n34";
    // The whole token "12abc" is consumed but only its leading digits count. The failed read that
    // follows leaves i at 12.
    EXPECT_EQ(Int_Parse(&p, &i), 1);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(Int_Parse(&p, &i), 0); // the next token is on the next line
    EXPECT_EQ(i, 12);
    float f = 3.0f;
    p = "";
    EXPECT_EQ(Float_Parse(&p, &f), 0);
    EXPECT_EQ(f, 3.0f);
}

TEST_F(UiModelTest, TokensTranslateTheirReferencesAndKeepTheOnesWithoutTranslation)
{
    EXPECT_EQ(Tokens("@MENU_HELLO plain \"two words\" @MENU_NONE"),
              (std::vector<std::string>{"Hello there", "plain", "two words", "@MENU_NONE"}));
    // With 4 bytes a token keeps three characters and the terminator. The translated text is cut
    // too, and parsing still resumes at the next token of the script.
    EXPECT_EQ(Tokens("@MENU_HELLO cut", 4), (std::vector<std::string>{"Hel", "cut"}));
    EXPECT_EQ(ConsoleText(), "");

    Dvar_SetBoolByName("loc_warnings", true);
    // The token comes back unchanged, '@' included; the dvar adds only the message.
    EXPECT_EQ(Tokens("@MENU_NONE"), (std::vector<std::string>{"@MENU_NONE"}));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI),
              "^3WARNING: Could not translate menu string reference @MENU_NONE\n");

    Dvar_SetBoolByName("loc_warningsAsErrors", true);
    EXPECT_COM_ERROR(ERR_DROP, "Could not translate menu string reference @MENU_NONE", Tokens("@MENU_NONE"));
    // A reference that has a translation raises no error even in this mode.
    EXPECT_EQ(Tokens("@MENU_HELLO"), (std::vector<std::string>{"Hello there"}));

    // Without translation a reference stands for itself.
    Dvar_SetBoolByName("loc_translate", false);
    // Here the '@' is dropped, unlike the failed translation above, which keeps it.
    EXPECT_EQ(Tokens("@MENU_NONE"), (std::vector<std::string>{"MENU_NONE"}));
    EXPECT_TRUE(Tokens("").empty());
}

TEST_F(UiModelTest, FlagsTextRectanglesAndTypeData)
{
    windowDef_t w{};
    Window_SetDynamicFlags(0, &w, WINDOW_VISIBLE | WINDOW_HASFOCUS | WINDOW_MOUSEOVER);
    Window_RemoveDynamicFlags(0, &w, WINDOW_VISIBLE); // focus goes with visibility
    EXPECT_EQ(w.dynamicFlags[0], static_cast<int>(WINDOW_MOUSEOVER));
    Window_AddDynamicFlags(0, &w, WINDOW_VISIBLE | WINDOW_HASFOCUS);
    Window_RemoveDynamicFlags(0, &w, WINDOW_HASFOCUS);
    EXPECT_EQ(w.dynamicFlags[0], static_cast<int>(WINDOW_VISIBLE | WINDOW_MOUSEOVER));
    EXPECT_TRUE(IsVisible(WINDOW_VISIBLE));
    EXPECT_FALSE(IsVisible(WINDOW_VISIBLE | WINDOW_FADINGOUT));
    EXPECT_FALSE(IsVisible(WINDOW_SHOWN_ASSET));

    TestMenu menu("m");
    itemDef_s* item = menu.Add("i");
    const rectDef_s text = {10.0f, 50.0f, 30.0f, 12.0f, 1, 2};
    Item_SetTextRect(0, item, &text);
    const rectDef_s* corrected = Item_CorrectedTextRect(0, item);
    EXPECT_EQ(corrected->y, 38.0f); // the baseline less the height
    EXPECT_EQ(corrected->x, 10.0f);
    EXPECT_EQ(corrected->vertAlign, 2);
    // A width of zero marks the text as unmeasured, so the height of 12 is not taken off y.
    item->textRect[0].w = 0.0f; // not measured: the rectangle as it is
    EXPECT_EQ(Item_CorrectedTextRect(0, item)->y, 50.0f);
    EXPECT_EQ(Item_CorrectedTextRect(0, nullptr)->h, 0.0f);
    Menu_SetCursorItem(0, &menu.def, 3);
    EXPECT_EQ(menu.def.cursorItem[0], 3);

    editFieldDef_s field{};
    listBoxDef_s list{};
    // The accessor goes by dataType, not type. These are the values whose data is an edit field.
    for (int type : {0, 4, 9, 10, 11, 14, 16, 17, 18})
    {
        item->dataType = static_cast<uint8_t>(type);
        item->typeData.editField = &field;
        EXPECT_EQ(Item_GetEditFieldDef(item), &field) << type;
    }
    EXPECT_EQ(ConsoleText(), "");
    // The silent predicate is used for these, as Item_GetEditFieldDef prints an error when the
    // type is wrong.
    for (int type : {1, 6, 8, 12, 13, 15, 19, 21})
    {
        item->dataType = static_cast<uint8_t>(type);
        EXPECT_FALSE(Item_IsEditFieldDef(item)) << type;
    }
    item->dataType = ITEM_TYPE_LISTBOX;
    item->typeData.listBox = &list;
    EXPECT_EQ(Item_GetListBoxDef(item), &list);
    EXPECT_EQ(Item_GetEditFieldDef(item), nullptr);
    EXPECT_EQ(
        ConsoleText(CON_CHANNEL_UI),
        "^1Menu Error: Expecting type: ITEM_TYPE_EDITFIELD, ITEM_TYPE_NUMERICFIELD, ITEM_TYPE_DECIMALFIELD, "
        "ITEM_TYPE_VALIDFILEFIELD, ITEM_TYPE_UPREDITFIELD, ITEM_TYPE_YESNO, ITEM_TYPE_BIND, "
        "ITEM_TYPE_SLIDER, or ITEM_TYPE_TEXT\n");
    item->dataType = ITEM_TYPE_EDITFIELD;
    EXPECT_EQ(Item_GetListBoxDef(item), nullptr);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^1Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n");

    // This check reads type instead of dataType, and its set is narrower: 0, 10, 11 and 14 carry
    // edit field data but are not text fields.
    for (int type = 0; type < 24; ++type)
    {
        item->type = static_cast<uint8_t>(type);
        const bool textField = type == 4 || type == 9 || type == 16 || type == 17 || type == 18;
        EXPECT_EQ(Item_IsTextField(item), textField) << type;
    }
}

TEST_F(UiModelTest, RectanglesHoldTheirRightAndBottomEdges)
{
    // The view is twice the virtual screen; the point is stretched, the rectangle placed by its codes.
    const rectDef_s stretched = {10.0f, 20.0f, 100.0f, 50.0f, 4, 4};
    const struct
    {
        float x, y;
        bool inside;
    } cases[] = {
        {10.0f, 20.0f, true},    {110.0f, 70.0f, true},   {110.0f, 20.0f, true}, {10.0f, 70.0f, true},
        {110.25f, 70.0f, false}, {110.0f, 70.25f, false}, {9.75f, 40.0f, false}, {50.0f, 19.75f, false},
    };
    // Both far edges belong to the rectangle: x runs from 10 to 110 and y from 20 to 70,
    // inclusive. The misses lie a quarter unit outside, a step that floats hold exactly.
    for (const auto& c : cases)
        EXPECT_EQ(Rect_ContainsPoint(0, &stretched, c.x, c.y), c.inside) << c.x << " " << c.y;
    // Alignment 5 takes the rectangle's numbers as pixels: (10, 20) is the point (5, 10).
    const rectDef_s pixels = {10.0f, 20.0f, 100.0f, 50.0f, 5, 5};
    EXPECT_TRUE(Rect_ContainsPoint(0, &pixels, 5.0f, 10.0f));
    EXPECT_FALSE(Rect_ContainsPoint(0, &pixels, 4.75f, 10.0f));
    // The far corner, pixel (110, 70), is point (55, 35) at two pixels per unit, and it still
    // counts as inside.
    EXPECT_TRUE(Rect_ContainsPoint(0, &pixels, 55.0f, 35.0f));
    EXPECT_FALSE(Rect_ContainsPoint(0, nullptr, 5.0f, 10.0f));
}

TEST_F(UiModelTest, ItemsFollowTheMenuWithTheirOwnOrTheMenusAlignment)
{
    TestMenu menu("m", {100.0f, 200.0f, 300.0f, 100.0f, 3, 1});
    menu.def.window.border = 1;
    menu.def.window.borderSize = 4.0f;
    itemDef_s* plain = menu.Add("plain");
    plain->window.rectClient = {5.0f, 6.0f, 50.0f, 20.0f, 0, 0};
    plain->textRect[0] = {7.0f, 8.0f, 30.0f, 12.0f, 2, 2};
    itemDef_s* own = menu.Add("own");
    own->window.rectClient = {1.0f, 2.0f, 10.0f, 10.0f, 0, 1};
    own->window.border = 2;
    own->window.borderSize = 1.5f;
    // Positions are rebuilt from rectClient, which is relative to the menu. For the plain item x
    // is 100 + 4 + 5 = 109 and y is 200 + 4 + 6 = 210: menu origin, menu border, own offset. The
    // second item adds its own border of 1.5, giving 106.5 and 207.5.
    Menu_UpdatePosition(0, &menu.def);

    const rectDef_s& p = plain->window.rect;
    EXPECT_EQ(p.x, 109.0f);
    EXPECT_EQ(p.y, 210.0f);
    EXPECT_EQ(p.w, 50.0f);
    EXPECT_EQ(p.h, 20.0f);
    EXPECT_EQ(p.horzAlign, 3); // 0/0 takes the menu's
    EXPECT_EQ(p.vertAlign, 1);
    const rectDef_s& t = plain->textRect[0];
    EXPECT_EQ(t.x, 7.0f); // kept, but measured again
    EXPECT_EQ(t.y, 8.0f);
    EXPECT_EQ(t.horzAlign, 2);
    // Zero size is the unmeasured state that Item_CorrectedTextRect checks for through the width.
    EXPECT_EQ(t.w, 0.0f);
    EXPECT_EQ(t.h, 0.0f);

    const rectDef_s& o = own->window.rect;
    EXPECT_EQ(o.x, 106.5f); // its own border moves it too
    EXPECT_EQ(o.y, 207.5f);
    EXPECT_EQ(o.horzAlign, 0); // 0/1 stays
    EXPECT_EQ(o.vertAlign, 1);
}

TEST(UiColorTest, LerpClampsEachComponent)
{
    const float a[4] = {0.0f, 1.0f, 0.5f, 0.2f};
    const float b[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    float out[4];
    LerpColor(a, b, out, 0.25f);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.4f);
    // A fraction of 2 overshoots: the raw results would be 2, -1 and 1.8 for the components
    // checked, and each is clamped to the range 0 to 1 on its own.
    LerpColor(a, b, out, 2.0f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
}
} // namespace
