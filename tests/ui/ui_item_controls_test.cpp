// The control painters as the 2-D commands they queue (sliders, list rows and scroll bars, game message
// windows), binding items waiting for their key, and the names of the pad buttons bound to a command as the
// disc's texts give them.
#include "ui/ui_runtime.h"

#include "ui_model_fixture.h"

#include "client/cl_bindings.h"
#include "client/cl_console.h"
#include "client/cl_scrplace.h"
#include "client/console_fixture.h"
#include "core/dvar_fixture.h"
#include "core/localization.h"
#include "database/db_local.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"
#include "render/r_draw2d.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_draw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Pad buttons by their key numbers; a pad button is named by its own glyph, the byte of its number.
constexpr int BUTTON_A = 1;
constexpr int BUTTON_B = 2;
constexpr int BUTTON_X = 3;

// One line of the draw log in a form the tests can compare. A field the line doesn't give keeps
// its default: a text has no width or height, and a command without a colour has an empty string.
struct Drawn
{
    std::string kind; // "pic", "text", ...
    std::string what; // a picture's material, a text's letters
    float x = 0, y = 0, w = 0, h = 0;
    std::string color;
};

// The lines of a draw log read back: pictures with their rectangles, texts with their positions.
std::vector<Drawn> Parse(const std::string& log)
{
    std::vector<Drawn> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        // Each line gives one entry, whatever its kind, so the callers filter on kind before they
        // count or index.
        Drawn d;
        d.kind = line.substr(0, line.find(' '));
        if (d.kind == "pic")
        {
            std::sscanf(line.c_str(), "pic %f %f %f %f", &d.x, &d.y, &d.w, &d.h);
            // The material is the last field of its line, so the name runs to the line's end; 9 is
            // the length of "material=".
            d.what = line.substr(line.find("material=") + 9);
        }
        else if (d.kind == "text")
        {
            const size_t open = line.find('"');
            // The closing quote is looked for together with the font field after it, so a text
            // that holds quotes itself is still read whole.
            const size_t close = line.find("\" font=");
            d.what = line.substr(open + 1, close - open - 1);
            // Skips the 7 characters of the closing mark and then the font's name; the position
            // starts at the next space.
            const size_t place = line.find(' ', close + 7);
            std::sscanf(line.c_str() + place, " %f %f", &d.x, &d.y);
        }
        // The colour is kept as written, brackets included, as in "rgba(10 20 30 40)", so the
        // tests compare it as a string and not as four numbers.
        if (const size_t rgba = line.find("rgba("); rgba != std::string::npos)
            d.color = line.substr(rgba, line.find(')', rgba) - rgba + 1);
        out.push_back(d);
    }
    return out;
}

// A file that can't be opened gives an empty string, which SetUp turns into a failure. Binary mode
// keeps the zone's bytes as they are.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the painters and the binding code against the real texts of the disc. The code under test
// works on globals (the key bindings, the wait for a key, the UI info, the draw log), so SetUp and
// TearDown both put these back to a known state.
class UiItemControlsTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        GfxDefaults_Load();
        // The disc's texts: the button names' joint and the unbound and pending texts.
        const std::string zone = ReadFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/common.ff");
        ASSERT_FALSE(zone.empty());
        // The zone has to be loaded before any test asks for a button name, since "or", "Unbound"
        // and the prompt for a new key are expected as its texts give them.
        ASSERT_TRUE(DB_LoadZoneBytesForTest(zone.data(), zone.size(), "common", 1));
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
        // A binding left from elsewhere would add its button to the names the tests expect.
        playerKeys[0] = {};
        savedLayout_ = gpad_buttonsConfig;
        // With no layout set, Wii_NotUsingUseReload is false; the layout test sets one itself
        // where it needs the other case.
        gpad_buttonsConfig = nullptr;
        dc_ = &UI_GetInfo(0)->uiDC;
        *dc_ = {};
        // The wait for a key is global. Left on, it would make the first key of the next test a
        // new binding.
        g_waitingForKey = 0;
        g_bindItem = nullptr;
        uiInfo_s* info = UI_GetInfo(0);
        // Ten rows are more than either list size used below can show, and their names, map0 to
        // map9, keep the row number to one digit.
        info->testmapCount = 10;
        for (int i = 0; i < info->testmapCount; ++i)
            std::snprintf(info->testmapList[i].mapName, sizeof(info->testmapList[i].mapName), "map%d", i);
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        UI_GetInfo(0)->testmapCount = 0;
        g_waitingForKey = 0;
        g_bindItem = nullptr;
        *dc_ = {};
        // The layout test points this at a dvar it registers itself, so the saved pointer goes
        // back before the base class tears the dvars down.
        gpad_buttonsConfig = savedLayout_;
        playerKeys[0] = {};
        DB_ResetDatabaseForTest();
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // Binds in the first set unless told otherwise; set 1 is the one that ITEM_TYPE_BIND2 items
    // write to.
    static void Bind(int key, const char* command, int set = 0)
    {
        Key_SetBinding(0, key, command, set, false);
    }

    // Clearing the log before the painter leaves only this painter's commands in it, and clearing
    // it after keeps them out of the next comparison. The entries own their strings, so they
    // outlive the log.
    static std::vector<Drawn> Paint(void (*painter)(UiContext*, itemDef_s*), UiContext* dc, itemDef_s* item)
    {
        R_ClearDrawLog();
        painter(dc, item);
        std::vector<Drawn> drawn = Parse(R_DrawLog());
        R_ClearDrawLog();
        return drawn;
    }

    // Gives the names as the game joins them. The count is that of the pad buttons found, so it is
    // 0 when the text is "Unbound".
    static std::string Keys(const char* command, int* count = nullptr)
    {
        char keys[256];
        const int n = UI_GetKeyBindingLocalizedString(0, command, keys, 0);
        if (count)
            *count = n;
        return keys;
    }

    // A list box fed the ten test maps, at (100, 50).
    itemDef_s* AddList(float w, float h, bool horizontal, int elementStyle, float elementWidth,
                       float elementHeight)
    {
        // Each call adds a new item, but all of them point at the one list_, which is reset here.
        // Only the item from the latest call can be painted with the settings it was made with.
        itemDef_s* item = menu_.Add("list", nullptr, ITEM_TYPE_LISTBOX);
        item->window.rect = {100.0f, 50.0f, w, h, 0, 0};
        item->window.staticFlags = horizontal ? static_cast<int>(WINDOW_HORIZONTAL) : 0;
        // The border takes 1 unit on each side: the first row starts at (101, 51), and an extent
        // of 100 leaves 98 for rows.
        item->window.borderSize = 1.0f;
        item->window.borderColor[3] = 255;
        item->window.foreColor[3] = 255;
        item->special = 44.0f;
        item->textscale = 0.3f;
        // No row is selected, so no highlight is drawn until a test picks a row.
        item->cursorPos[0] = -1;
        list_ = {};
        list_.elementStyle = elementStyle;
        list_.elementWidth = elementWidth;
        list_.elementHeight = elementHeight;
        list_.drawPadding = -7; // what a list that runs out of rows keeps
        item->typeData.listBox = &list_;
        return item;
    }

    UiContext* dc_ = nullptr;
    TestMenu menu_{"controls"};
    listBoxDef_s list_{};
    const dvar_s* savedLayout_ = nullptr;
};
} // namespace

TEST_F(UiItemControlsTest, BoundButtonsAreNamedByTheirGlyphsJoinedByTheTranslatedOr)
{
    Bind(BUTTON_A, "+attack");
    Bind(BUTTON_B, "+attack");
    Bind(BUTTON_X, "+frag");
    Bind('k', "+melee"); // a keyboard key is no pad button
    // The expected strings hold the raw glyph bytes: A is key 1, so its name is the single byte
    // \x01.
    const struct
    {
        const char* command;
        int count;
        const char* keys;
    } cases[] = {
        {"+attack", 2, "\x01 or \x02"},
        {"+frag", 1, "\x03"},
        {"+melee", 0, "Unbound"},
        {"+sprint", 0, "Unbound"},
    };
    for (const auto& c : cases)
    {
        int count = -1;
        EXPECT_EQ(Keys(c.command, &count), c.keys) << c.command;
        EXPECT_EQ(count, c.count) << c.command;
    }
}

// Each of the three buttons holds a different command, so the glyph that comes back tells which
// command was really looked up. Without a separate layout, +activate and +reload both become
// +usereload and give A; with one, +usereload becomes +activate and gives B.
TEST_F(UiItemControlsTest, UseAndReloadPromptsNameTheButtonsOfTheLayout)
{
    Bind(BUTTON_A, "+usereload");
    Bind(BUTTON_B, "+activate");
    Bind(BUTTON_X, "+reload");
    const dvar_s* bravo = Dvar_RegisterString("gpad_buttonsConfig_test", "buttons_bravo", 0, "");
    const struct
    {
        bool separateUseAndReload;
        const char* command;
        const char* consoleCommand;
        const char* keys;
    } cases[] = {
        {false, "+activate", "+usereload", "\x01"},
        {false, "+reload", "+usereload", "\x01"},
        {false, "+usereload", "+usereload", "\x01"},
        {false, "+melee_breath", "+holdbreath", "Unbound"},
        {false, "+attack", "+attack", "Unbound"},
        {true, "+activate", "+activate", "\x02"},
        {true, "+reload", "+reload", "\x03"},
        {true, "+usereload", "+activate", "\x02"},
        {true, "+melee_breath", "+holdbreath", "Unbound"},
    };
    for (const auto& c : cases)
    {
        gpad_buttonsConfig = c.separateUseAndReload ? bravo : nullptr;
        // Stops the test if the layout didn't take effect, because the rest of the row would then
        // be checked against the wrong case.
        ASSERT_EQ(Wii_NotUsingUseReload(), c.separateUseAndReload);
        const char* consoleCommand = nullptr;
        GetPlatformCommand(c.command, &consoleCommand);
        EXPECT_STREQ(consoleCommand, c.consoleCommand) << c.command << " " << c.separateUseAndReload;
        // The name lookup has to make the same translation: without a layout, "+reload" gives A's
        // glyph although X is the button bound to that very command.
        EXPECT_EQ(Keys(c.command), c.keys) << c.command << " " << c.separateUseAndReload;
    }
}

TEST_F(UiItemControlsTest, ABindItemWaitsAfterEnterAndItsNextKeyRebindsTheCommand)
{
    itemDef_s* item = menu_.Add("bind", nullptr, ITEM_TYPE_BIND);
    // A binding item's dvar field holds the command it binds, not the name of a dvar.
    item->dvar = "+attack";
    itemDef_s* text = menu_.Add("text", nullptr, ITEM_TYPE_TEXT);
    // A key without a binding may give a null pointer, which std::string can't be built from, so
    // the "(none)" stands in for it.
    auto bound = [](int key) { return std::string(Key_GetBinding(0, key, 0, false) ?: "(none)"); };
    Bind(BUTTON_A, "+attack");
    Bind(BUTTON_B, "+attack");

    EXPECT_EQ(Item_Bind_HandleKey(dc_, text, K_ENTER, 1), 0) << "a text item binds nothing";
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, BUTTON_X, 1), 0) << "only Enter starts the wait";
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, K_ENTER, 0), 0) << "a release starts nothing";
    // One check covers the three refused calls above: none of them may have started the wait.
    EXPECT_EQ(Display_KeyBindPending(), 0);

    // Characters and the backquote are swallowed while waiting; Escape ends the wait with nothing changed.
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, K_ENTER, 1), 1);
    EXPECT_EQ(Display_KeyBindPending(), 1);
    // The waiting item is remembered by pointer, and the painter uses that to show the prompt on
    // this item alone.
    EXPECT_EQ(g_bindItem, item);
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, 'x' | 0x400, 1), 1);
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, '`', 1), 1);
    // The wait must still be on here, or the Escape below would prove nothing.
    EXPECT_EQ(Display_KeyBindPending(), 1);
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, K_ESCAPE, 1), 1);
    EXPECT_EQ(Display_KeyBindPending(), 0);
    EXPECT_EQ(Keys("+attack"), "\x01 or \x02");

    // A third button replaces both.
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, K_ENTER, 1), 1);
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, BUTTON_X, 1), 1);
    EXPECT_EQ(Display_KeyBindPending(), 0);
    EXPECT_EQ(Keys("+attack"), "\x03");
    // The names above show only that A and B lost +attack; these two checks show that no other
    // command took its place.
    EXPECT_EQ(bound(BUTTON_A), "(none)");
    EXPECT_EQ(bound(BUTTON_B), "(none)");

    // A second button joins the first.
    Item_Bind_HandleKey(dc_, item, K_ENTER, 1);
    Item_Bind_HandleKey(dc_, item, BUTTON_A, 1);
    // X was bound first, yet A is named first: the names follow the key numbers and not the order
    // of binding.
    EXPECT_EQ(Keys("+attack"), "\x01 or \x03");

    // Backspace clears both.
    Item_Bind_HandleKey(dc_, item, K_ENTER, 1);
    EXPECT_EQ(Item_Bind_HandleKey(dc_, item, K_BACKSPACE, 1), 1);
    EXPECT_EQ(Display_KeyBindPending(), 0);
    EXPECT_EQ(Keys("+attack"), "Unbound");

    // The second kind of binding item binds in the second set.
    itemDef_s* second = menu_.Add("bind2", nullptr, ITEM_TYPE_BIND2);
    second->dvar = "+frag";
    // B gets another command in the first set, so the checks below can tell whether binding in the
    // second set disturbs the first.
    Bind(BUTTON_B, "+melee");
    Item_Bind_HandleKey(dc_, second, K_ENTER, 1);
    Item_Bind_HandleKey(dc_, second, BUTTON_B, 1);
    EXPECT_STREQ(Key_GetBinding(0, BUTTON_B, 1, false), "+frag");
    EXPECT_STREQ(Key_GetBinding(0, BUTTON_B, 0, false), "+melee");
    // Its command's buttons are found in both sets, but clearing them touches this set's bindings of the
    // command only: the other commands the buttons hold here stay.
    Key_SetBinding(0, BUTTON_A, "+frag", 0, false);
    // Now A holds +frag in set 0 only and B holds it in set 1 only. The lookup finds both, but
    // Backspace may remove just B's binding; clearing A as well would lose the +melee it holds in
    // set 1.
    Key_SetBinding(0, BUTTON_A, "+melee", 1, false);
    Item_Bind_HandleKey(dc_, second, K_ENTER, 1);
    Item_Bind_HandleKey(dc_, second, K_BACKSPACE, 1);
    EXPECT_STREQ(Key_GetBinding(0, BUTTON_A, 1, false), "+melee");
    EXPECT_STREQ(Key_GetBinding(0, BUTTON_A, 0, false), "+frag");
    // A cleared key may read as null or as an empty string. EXPECT_STREQ treats those as
    // different, so null is turned into "" first.
    EXPECT_STREQ(Key_GetBinding(0, BUTTON_B, 1, false) ?: "", "");
}

TEST_F(UiItemControlsTest, ABindItemShowsItsButtonsOrThePendingTextAndKeepsNoTextOfItsOwn)
{
    itemDef_s* item = menu_.Add("bind", nullptr, ITEM_TYPE_BIND);
    item->dvar = "+attack";
    item->textscale = 0.3f;
    item->window.foreColor[3] = 255;
    itemDef_s* other = menu_.Add("bind_other", nullptr, ITEM_TYPE_BIND);
    other->dvar = "+frag";
    Bind(BUTTON_A, "+attack");
    Bind(BUTTON_B, "+attack");
    // Collects only the texts, so any other command the painter queues doesn't affect the
    // comparison.
    auto texts = [&](itemDef_s* painted)
    {
        std::vector<std::string> shown;
        for (const Drawn& d : Paint(Item_Bind_Paint, dc_, painted))
            if (d.kind == "text")
                shown.push_back(d.what);
        return shown;
    };
    // The draw log writes a glyph byte out as a visible escape, so a literal backslash is expected
    // here, where Keys gives the byte itself.
    EXPECT_EQ(texts(item), std::vector<std::string>{"\\x01 or \\x02"});
    // The names must not stay in the item after painting: they would be out of date as soon as the
    // command is bound to another button.
    EXPECT_STREQ(item->text, "");
    Item_Bind_HandleKey(dc_, item, K_ENTER, 1);
    EXPECT_EQ(texts(item), std::vector<std::string>{"Press the new button..."});
    EXPECT_STREQ(item->text, "");
    EXPECT_EQ(texts(other), std::vector<std::string>{"Unbound"}) << "only the waiting item shows the prompt";
    itemDef_s* plain = menu_.Add("plain", nullptr, ITEM_TYPE_TEXT);
    plain->text = "label";
    EXPECT_TRUE(texts(plain).empty()) << "an item of another type is no binding item";
    EXPECT_STREQ(plain->text, "label");
}

TEST_F(UiItemControlsTest, ListRowsStopWhereTheListsExtentCutsThem)
{
    const struct
    {
        const char* what;
        bool horizontal;
        int elementStyle;
        int count;
        std::vector<int> rows;
        // What endPos holds depends on the kind of list. For a cut list of text rows it is the
        // index of the last row drawn, 3 for rows 0 to 3; for vertical image rows it is the number
        // drawn, 4. When both of two rows fit, it is 2 either way.
        int endPos;
        // In a cut vertical list this is the part of the next row that is missing, 20 - 18 = 2. In
        // a horizontal list it is the width left over, 98 - 3 * 30 = 8. If the rows run out first,
        // the -7 from AddList stays.
        int drawPadding;
    } cases[] = {
        // Remaining height 98, 78, 58, 38, then 18: the fifth row does not fit, 2 of it missing.
        {"text rows", false, 0, 10, {0, 1, 2, 3}, 3, 2},
        {"image rows count every row drawn", false, 1, 10, {0, 1, 2, 3}, 4, 2},
        {"rows that all fit", false, 0, 2, {0, 1}, 2, -7},
        {"image rows that all fit", false, 1, 2, {0, 1}, 2, -7},
        // Remaining width 98, 68, 38, then 8, which is kept.
        {"a horizontal image list", true, 1, 10, {0, 1, 2}, 2, 8},
        {"a horizontal list draws images only", true, 0, 10, {0, 1, 2}, 2, 8},
    };
    for (const auto& c : cases)
    {
        UI_GetInfo(0)->testmapCount = c.count;
        itemDef_s* item = c.horizontal ? AddList(100, 60, true, c.elementStyle, 30, 30)
                                       : AddList(200, 100, false, c.elementStyle, 150, 20);
        // Rows advance along one axis only: 30 to the right in a horizontal list, 20 down in a
        // vertical one.
        const float rowX = c.horizontal ? 30.0f : 0.0f;
        const float rowY = c.horizontal ? 0.0f : 20.0f;
        std::vector<int> rows;
        if (!c.horizontal && c.elementStyle == 0)
        {
            // Each row's text on its bottom line.
            for (const Drawn& d : Paint(Item_ListBox_Paint, dc_, item))
            {
                if (d.kind != "text")
                    continue;
                // The fourth letter is the row number, so "map3" gives 3; the check below then
                // compares the whole name.
                const int row = d.what[3] - '0';
                rows.push_back(row);
                EXPECT_EQ(d.what, "map" + std::to_string(row)) << c.what;
                EXPECT_FLOAT_EQ(d.x, 101.0f) << c.what;
                // The text's y is the bottom of its row: row 3 is at 51 + 60 + 20 = 131.
                EXPECT_FLOAT_EQ(d.y, 51.0f + rowY * static_cast<float>(row) + 20.0f) << c.what;
            }
        }
        else
        {
            // Image rows are seen by the frame of the selected row (the feeder has no pictures).
            for (int row = 0; row < c.count; ++row)
            {
                // Only the selected row has a frame, so each row is selected and painted in turn.
                // A row beyond the cut draws no frame and so never gets into the list of rows.
                item->cursorPos[0] = row;
                bool framed = false;
                for (const Drawn& d : Paint(Item_ListBox_Paint, dc_, item))
                {
                    EXPECT_NE(d.kind, "text") << c.what << ": image rows have no texts";
                    // The frame is made of several white pictures; the first is its top edge, and
                    // the others are skipped so that a row counts once.
                    if (d.kind != "pic" || d.what != "white" || framed)
                        continue;
                    // The frame's top edge starts at the row's corner.
                    framed = true;
                    rows.push_back(row);
                    EXPECT_FLOAT_EQ(d.x, 101.0f + rowX * static_cast<float>(row)) << c.what;
                    EXPECT_FLOAT_EQ(d.y, 51.0f + rowY * static_cast<float>(row)) << c.what;
                }
            }
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        // These are the values left by the last paint, which for image rows is the one with the
        // last row selected; moving the selection must not change where the list is cut.
        EXPECT_EQ(list_.endPos[0], c.endPos) << c.what;
        EXPECT_EQ(list_.drawPadding, c.drawPadding) << c.what;
    }
}

TEST_F(UiItemControlsTest, ListColumnsAlignTheirTextsInTheirWidths)
{
    itemDef_s* item = AddList(200, 100, false, 0, 150, 20);
    UI_GetInfo(0)->testmapCount = 1;
    // A column is given as its offset, its width, the most letters shown (0 for no limit) and its
    // alignment.
    list_.numColumns = 2;
    list_.columnInfo[0] = {0, 100, 2, 0};  // left, the first two letters
    list_.columnInfo[1] = {100, 80, 0, 2}; // right-aligned in 80
    item->textalignx = 3.0f;
    std::vector<Drawn> texts;
    for (const Drawn& d : Paint(Item_ListBox_Paint, dc_, item))
        if (d.kind == "text")
            texts.push_back(d);
    ASSERT_EQ(texts.size(), 2u);
    // 100 for the list, 1 for the border, 0 for the column and 3 from textalignx.
    EXPECT_FLOAT_EQ(texts[0].x, 104.0f);
    EXPECT_EQ(texts[0].what, "ma");
    Font_s* font = UI_GetFontHandle(&scrPlaceView[0], 0, 0.3f);
    // The width is measured with the font and scale the item uses, so the expected position
    // doesn't depend on the font's own metrics.
    const float width = static_cast<float>(UI_TextWidth("map0", 0, font, 0.3f));
    // The second column starts at 101 + 100 = 201 and ends at 281; the text ends there, moved 3 to
    // the right by textalignx.
    EXPECT_FLOAT_EQ(texts[1].x, 201.0f + 80.0f - width + 3.0f);
    EXPECT_EQ(texts[1].what, "map0");
}

TEST_F(UiItemControlsTest, TextRowsHaveTheirBackgroundsAndTheFocusedSelectedRowItsHighlight)
{
    UI_GetInfo(0)->testmapCount = 2;
    itemDef_s* item = AddList(200, 100, false, 0, 150, 20);
    item->window.dynamicFlags[0] = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    item->cursorPos[0] = 1;
    // Every colour is different, so a picture's colour shows which field it was drawn from.
    const uint8_t back[4] = {10, 20, 30, 40}, outline[4] = {50, 60, 70, 80}, border[4] = {90, 100, 110, 120};
    std::memcpy(item->window.backColor, back, 4);
    std::memcpy(item->window.outlineColor, outline, 4);
    std::memcpy(list_.selectBorder, border, 4);
    Material* icon = Material_RegisterHandle("select_icon", 3);
    struct Pic
    {
        const char* material;
        float x, y, w, h;
        const char* color;
    };
    const char* BACK = "rgba(10 20 30 40)";
    const char* OUTLINE = "rgba(50 60 70 80)";
    const char* BORDER = "rgba(90 100 110 120)";
    const char* WHITE = "rgba(255 255 255 255)";
    auto expect = [&](const std::vector<Pic>& expected, const char* what)
    {
        std::vector<Drawn> pics;
        // The scroll bar's pictures are left out here; they have a test of their own.
        for (const Drawn& d : Paint(Item_ListBox_Paint, dc_, item))
            if (d.kind == "pic" && d.what.rfind("ui_scrollbar", 0) != 0)
                pics.push_back(d);
        // The order counts as well as the number, because later pictures cover earlier ones. A
        // failure here leaves only this lambda, so the later cases still run.
        ASSERT_EQ(pics.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(pics[i].what, expected[i].material) << what << " " << i;
            // Some positions come from ninths and sevenths of a size, so they are compared with a
            // small tolerance.
            EXPECT_NEAR(pics[i].x, expected[i].x, 1e-3) << what << " " << i;
            EXPECT_NEAR(pics[i].y, expected[i].y, 1e-3) << what << " " << i;
            EXPECT_NEAR(pics[i].w, expected[i].w, 1e-3) << what << " " << i;
            EXPECT_NEAR(pics[i].h, expected[i].h, 1e-3) << what << " " << i;
            EXPECT_EQ(pics[i].color, expected[i].color) << what << " " << i;
        }
    };
    // Rows at y 51 and 71: fills 2 in, 20 short of the list's width; the highlight's frame 1 in, one larger.
    const std::vector<Pic> frame = {{"white", 102, 72, 181, 1, BORDER},
                                    {"white", 102, 92, 181, 1, BORDER},
                                    {"white", 102, 73, 1, 19, BORDER},
                                    {"white", 282, 73, 1, 19, BORDER}};
    // Both rows get their background first, then the selected row its highlight on top. Row 0 is
    // filled from 101 + 2 = 103 and 51 + 2 = 53, with a width of 200 - 20 = 180.
    std::vector<Pic> plain = {{"white", 103, 53, 180, 20, BACK},
                              {"white", 103, 73, 180, 20, BACK},
                              {"white", 103, 73, 180, 20, OUTLINE}};
    // The frame comes last, over the highlight. Its right edge is at 102 + 181 - 1 = 282, and its
    // sides are 19 high, filling the gap between the lines at y 72 and 92.
    plain.insert(plain.end(), frame.begin(), frame.end());
    expect(plain, "filled rows");

    // The icon left of the selected row, a square 4 short of the row's height.
    list_.selectIcon = icon;
    std::vector<Pic> withIcon = plain;
    // The icon is a ninth of the element width to the left, 101 - 16.67 = 84.33, and 4 below the
    // row's top, 71 + 4 = 75. It is drawn in plain white, not in a colour of the list.
    withIcon.push_back({"select_icon", 101.0f - 150.0f / 9.0f, 75, 16, 16, WHITE});
    expect(withIcon, "with a selection icon");
    list_.notselectable = 1;
    expect(plain, "a list that selects nothing shows no icon");
    list_.notselectable = 0;
    list_.selectIcon = nullptr;

    // Pictures in place of the fills, a seventh of a row down and 2 short; they take no frame.
    list_.backgroundItemListbox = Material_RegisterHandle("row_back", 3);
    list_.highlightTexture = Material_RegisterHandle("row_highlight", 3);
    // About 2.86, which puts the first row's picture at y 53.86, with a height of 20 - 2 = 18.
    const float down = 20.0f / 7.0f;
    expect({{"row_back", 103, 51 + down, 180, 18, BACK},
            {"row_back", 103, 71 + down, 180, 18, BACK},
            {"row_highlight", 103, 71 + down, 180, 18, OUTLINE}},
           "row pictures");

    // Unfocused, the selected row is not highlighted; a styled window draws no row backgrounds.
    item->window.dynamicFlags[0] = WINDOW_VISIBLE;
    expect({{"row_back", 103, 51 + down, 180, 18, BACK}, {"row_back", 103, 71 + down, 180, 18, BACK}},
           "unfocused");
    item->window.style = 1;
    expect({}, "a styled window");
}

// For the vertical bar, the list's right edge at 300 less the border and the arrow's 16 gives x
// 283. The lower arrow is at 150 - 1 - 16 = 133, the track is 100 - 32 + 1 = 69 long, and the
// thumb sits right below the upper arrow, at 51 + 16 = 67, since the list is at its start.
TEST_F(UiItemControlsTest, ScrollBarsRunDownTheRightEdgeOrAlongTheBottom)
{
    struct Pic
    {
        const char* material;
        float x, y, w, h;
    };
    auto pics = [&](itemDef_s* item)
    {
        std::vector<Drawn> scroll;
        // The test for the start of the name keeps the arrows, the track and the thumb, which
        // share a prefix, and drops the rows' own pictures.
        for (const Drawn& d : Paint(Item_ListBox_Paint, dc_, item))
            if (d.kind == "pic" && d.what.rfind("ui_scrollbar", 0) == 0)
                scroll.push_back(d);
        return scroll;
    };
    auto expect = [](const std::vector<Drawn>& drawn, const std::vector<Pic>& expected, const char* what)
    {
        ASSERT_EQ(drawn.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(drawn[i].what, expected[i].material) << what << " " << i;
            EXPECT_FLOAT_EQ(drawn[i].x, expected[i].x) << what << " " << i;
            EXPECT_FLOAT_EQ(drawn[i].y, expected[i].y) << what << " " << i;
            EXPECT_FLOAT_EQ(drawn[i].w, expected[i].w) << what << " " << i;
            EXPECT_FLOAT_EQ(drawn[i].h, expected[i].h) << what << " " << i;
            EXPECT_EQ(drawn[i].color, "rgba(255 255 255 255)") << what << " " << i;
        }
    };
    // The track between the arrows is the extent less 32, one longer than the arrows' step over it.
    expect(pics(AddList(200, 100, false, 0, 150, 20)),
           {{"ui_scrollbar_arrow_up_a", 283, 51, 16, 16},
            {"ui_scrollbar", 283, 66, 16, 69},
            {"ui_scrollbar_arrow_dwn_a", 283, 133, 16, 16},
            {"ui_scrollbar_thumb", 283, 67, 16, 16}},
           "vertical");
    // The same sums turned on their side: y is 110 - 1 - 16 = 93, the right arrow is at 200 - 1 -
    // 16 = 183, and the thumb at 101 + 16 = 117.
    expect(pics(AddList(100, 60, true, 1, 30, 30)),
           {{"ui_scrollbar_arrow_left", 101, 93, 16, 16},
            {"ui_scrollbar", 116, 93, 69, 16},
            {"ui_scrollbar_arrow_right", 183, 93, 16, 16},
            {"ui_scrollbar_thumb", 117, 93, 16, 16}},
           "horizontal");
    itemDef_s* bare = AddList(200, 100, false, 0, 150, 20);
    // Set after AddList, which resets list_ and would undo it.
    list_.noScrollBars = 1;
    expect(pics(bare), {}, "without scroll bars");
}

TEST_F(UiItemControlsTest, ASliderBarFollowsItsAlignmentAndItsThumbSitsOverIt)
{
    itemDef_s* item = menu_.Add("slider", nullptr, ITEM_TYPE_SLIDER);
    item->window.rect = {100.0f, 50.0f, 200.0f, 40.0f, 0, 0};
    item->window.foreColor[0] = 10;
    item->window.foreColor[1] = 20;
    item->window.foreColor[2] = 30;
    item->window.foreColor[3] = 255;
    item->textalignx = 4.0f;
    item->textaligny = 3.0f;
    // The low two bits place the bar across and the next two place it down. Right is 100 + 4 +
    // (200 - 96) = 208, and 3 gives the same as 2; bottom is 50 + 3 + (40 - 16) = 77.
    const struct
    {
        int textAlignMode;
        float barX, barY;
    } cases[] = {
        {0, 104, 53},      {1, 156, 53},               // centred: (200 - 96) / 2 = 52 in
        {2, 208, 53},      {3, 208, 53}, {4, 104, 53}, // top: as none
        {8, 104, 65},                                  // middle: (40 - 16) / 2 down
        {12 | 1, 156, 77},
    };
    for (const auto& c : cases)
    {
        item->textAlignMode = static_cast<uint8_t>(c.textAlignMode);
        const std::vector<Drawn> drawn = Paint(Item_Slider_Paint, dc_, item);
        // The bar comes first and the thumb second, so the thumb lies on top; the indexes below
        // rely on both being there.
        ASSERT_EQ(drawn.size(), 2u) << c.textAlignMode;
        EXPECT_EQ(drawn[0].what, "ui_slider2");
        EXPECT_FLOAT_EQ(drawn[0].x, c.barX) << c.textAlignMode;
        EXPECT_FLOAT_EQ(drawn[0].y, c.barY) << c.textAlignMode;
        EXPECT_FLOAT_EQ(drawn[0].w, 96.0f);
        EXPECT_FLOAT_EQ(drawn[0].h, 16.0f);
        EXPECT_EQ(drawn[1].what, "ui_sliderbutt_1");
        // The thumb's place along the bar depends on the item's value, so it is asked for and not
        // written as a number. The thumb is 10 wide, and taking off 5 centres it on that point.
        EXPECT_FLOAT_EQ(drawn[1].x, Item_Slider_ThumbPosition(0, item) - 5.0f) << c.textAlignMode;
        // The thumb is 20 high against the bar's 16, so it stands out 2 above and 2 below.
        EXPECT_FLOAT_EQ(drawn[1].y, c.barY - 2.0f) << c.textAlignMode;
        EXPECT_FLOAT_EQ(drawn[1].w, 10.0f);
        EXPECT_FLOAT_EQ(drawn[1].h, 20.0f);
        for (const Drawn& d : drawn)
            EXPECT_EQ(d.color, "rgba(10 20 30 255)") << "an unfocused slider has its fore colour";
    }
}

namespace
{
class UiGameMessageWindowTest : public ConsoleTest
{
};
} // namespace

TEST_F(UiGameMessageWindowTest, TheFourWindowsAreDrawnInTheirFourModesAndOthersAreDropErrors)
{
    // Sends the channel's messages to the fourth window, the one with index 3 that the item shows
    // below.
    Con_FilterShowChannel(static_cast<print_msg_dest_t>(CON_DEST_GAME_FIRST + 3), "gamenotify", true);
    SetTime(1000);
    Print(CON_CHANNEL_GAMENOTIFY, "Objective\n");
    SetTime(1500);
    TestMenu menu("hud");
    itemDef_s* item = menu.Add("messages", nullptr, ITEM_TYPE_GAME_MESSAGE_WINDOW);
    // The fractions are chosen so that cutting them off, to 10 and 100, differs from rounding,
    // which would give 11 and 101.
    item->window.rect = {10.7f, 100.9f, 200.0f, 50.0f, 1, 3};
    const uint8_t fore[4] = {255, 204, 153, 255};
    std::memcpy(item->window.foreColor, fore, 4);
    item->textscale = 0.5f;
    item->textStyle = 3;
    item->textAlignMode = 1;
    // The index is out of range on purpose: the first paint has to return before it checks this.
    item->gameMsgWindowIndex = 4;
    item->gameMsgWindowMode = 3;
    UiContext dc{};
    auto paint = [&]
    {
        R_ClearDrawLog();
        Item_GameMsgWindow_Paint(&dc, item);
        std::string log = R_DrawLog();
        R_ClearDrawLog();
        return log;
    };
    EXPECT_EQ(paint(), "") << "nothing, not even the checks, while the client game is not running";

    clientUIActives[0].cgameInitialized = true;
    item->gameMsgWindowIndex = 3;
    const std::string painted = paint();
    // Makes sure something was drawn, as the comparison below would also hold for two empty logs.
    EXPECT_NE(painted.find("Objective"), std::string::npos) << painted;
    const float color[4] = {1.0f, 204.0f / 255.0f, 153.0f / 255.0f, 1.0f};
    // paint() left the log empty, so after this direct call it holds only these commands and can
    // be compared whole. The last argument is the mode that the item's number 3 has to select.
    Con_DrawGameMessageWindow(0, 3, 10, 100, 1, 3, UI_GetFontHandle(&scrPlaceView[0], 0, 0.5f), 0.5f, color,
                              3, 1, MWM_TOPDOWN_ALIGN_BOTTOM);
    EXPECT_EQ(painted, R_DrawLog()) << "the window at the item's whole units, in its mode";

    // The mode is still a valid 3 here, so the error can come only from the index; after that the
    // index is made valid and the mode is not.
    item->gameMsgWindowIndex = 4;
    EXPECT_COM_ERROR(ERR_DROP, "\x15Game message window index 4 is not valid. Must be in [0, 4).",
                     Item_GameMsgWindow_Paint(&dc, item));
    item->gameMsgWindowIndex = 3;
    item->gameMsgWindowMode = 4;
    EXPECT_COM_ERROR(ERR_DROP, "\x15Game message window mode 4 is not valid.",
                     Item_GameMsgWindow_Paint(&dc, item));
}
