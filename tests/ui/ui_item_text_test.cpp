// The painters of text items as the 2-D commands they queue: the text rectangle from the alignment
// settings, word wrap with balanced lines, the text an item shows (its own, an expression's, a dvar's, a
// translation, a subtitle), the colour of a frame (focus pulse, blink, fade, disabled), edit fields with
// their cursor, and yes/no items.
#include "ui/ui_runtime.h"

#include "ui_model_fixture.h"

#include "client/cl_bindings.h"
#include "client/cl_scrplace.h"
#include "core/dvar_fixture.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "database/xasset.h"
#include "render/r_cinematic.h"
#include "render/r_draw2d.h"
#include "support/fastfile_support.h"
#include "support/font_fixture.h"
#include "support/gfx_defaults.h"
#include "support/menu_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace
{
// The fixture font is 24 pixels high, so at 0.5 a letter's advance is its width in virtual units (and a
// line 24 high); at 10/48 the text is 10 high.
constexpr float UNIT_SCALE = 0.5f;
// A letter's advance shrinks with the height, by 10 / 24 against UNIT_SCALE. TEXT_80_WIDE would
// then be 33.3 wide, and the extents expected at this scale carry the whole number 33.
constexpr float TEN_HIGH_SCALE = 10.0f / 48.0f;
// The value an item's fontEnum takes to be drawn in sharedUiInfo.assets.consoleFont, which SetUp
// points at the fixture font. Without it the logs would not name fonts/fixtureFont and the widths
// worked out here would not hold.
constexpr int FONT_CONSOLE = 5;

// 'M' advances 13, 'A' 1, 'B' 2, 'H' 8 and a blank 7.
constexpr const char* TEXT_80_WIDE = "MMMMMMB";
// 3 * 13 + 1 = 40. SetUp gives this to "ui_test_value", so a field that makes room for its value
// loses 40 units.
constexpr const char* VALUE_40_WIDE = "MMMA";
// 250 wide; words of 52, 78, 13 and 86.
constexpr const char* TEXT_250_WIDE = "MMMM MMMMMM M MMMMMMH";

const float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Paints items against a real dvar system, localized strings loaded through a zone, and a fixture
// font of known widths. Several tests write to globals (the edited item, the movie state, UI local
// variables), so TearDown has to put those back or one test's state would reach the next.
class UiItemTextTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        // The base comes first: the dvars registered and the zone loaded below rest on what it
        // sets up. TearDown runs in the opposite order and ends with the base.
        DvarTestOn<DatabaseTest>::SetUp();
        GfxDefaults_Load();
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        static LocalizeEntry entries[] = {{"Yes", "EXE_YES"}, {"No", "EXE_NO"}};
        FFZone zone;
        // Taken by reference because each asset stores the entry's address. A copy would leave the
        // zone pointing at a loop variable that is gone by the time the zone is written.
        for (LocalizeEntry& e : entries)
            zone.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "localized");

        MakeFixtureFont(&font_);
        sharedUiInfo.assets.consoleFont = &font_.font;
        // A 640 by 480 viewport at 4:3 maps virtual units one to one onto pixels, so the positions
        // in the draw log can be compared directly with those worked out from the window and the
        // text offset.
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
        Dvar_RegisterString("ui_test_value", VALUE_40_WIDE, 0, "");
        dc_.localClientNum = 0;
        R_ClearDrawLog();
    }
    void TearDown() override
    {
        R_ClearDrawLog();
        // g_editItem may point at an item of this fixture's menu, which goes away with the
        // fixture, so it must not outlast the test.
        g_editItem = nullptr;
        g_editingField = false;
        cinematicGlob.currentCinematicName[0] = '\0';
        // The subtitle test points this at a BINK on its own stack. The pointer is only cleared
        // here, since there is no opened movie to close.
        cinematicGlob.bink = nullptr;
        UILocalVar_Shutdown(UI_GetLocalVarsContext(0));
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // An item of the menu in the fixture font, in a window at (100, 50) 200 by 40, its text 10 right of and
    // 20 below the window's corner, visible.
    itemDef_s* AddItem(int type = ITEM_TYPE_TEXT, const char* text = TEXT_80_WIDE)
    {
        // A call adds one more item to the menu and leaves the earlier ones there, so a loop over
        // cases gets a fresh item each time, with no text rectangle, colour or fade kept from the
        // case before.
        itemDef_s* item = menu_.Add("item", nullptr, type);
        item->window.rect = {100.0f, 50.0f, 200.0f, 40.0f, 0, 0};
        item->window.dynamicFlags[0] = WINDOW_VISIBLE;
        item->window.foreColor[0] = item->window.foreColor[1] = item->window.foreColor[2] = 255;
        item->window.foreColor[3] = 255;
        item->fontEnum = FONT_CONSOLE;
        item->textscale = UNIT_SCALE;
        // With the window at (100, 50) the text starts at (100 + 10, 50 + 20) = (110, 70), the
        // origin found in most expected rectangles and log lines below.
        item->textalignx = 10.0f;
        item->textaligny = 20.0f;
        item->text = text;
        return item;
    }

    // Returns just the commands that draw queues: the log is emptied before the call, and copied
    // into a string before it is emptied again. An empty result therefore means that nothing at
    // all was queued, not that an empty text was.
    static std::string Drawn(const std::function<void()>& draw)
    {
        R_ClearDrawLog();
        draw();
        std::string log = R_DrawLog();
        R_ClearDrawLog();
        return log;
    }

    // sharedUiInfo.assets.consoleFont points into this member, so it has to stay in place while a
    // test paints. Each fixture object sets the pointer anew in SetUp.
    FixtureFont font_;
    UiContext dc_{};
    TestMenu menu_{"menu"};
};

// Compares position and size only. The two alignment fields of a rectDef_s are not checked, so a
// wrong alignment there would go unseen.
void ExpectRect(const rectDef_s& r, float x, float y, float w, float h, const char* why)
{
    EXPECT_FLOAT_EQ(r.x, x) << why;
    EXPECT_FLOAT_EQ(r.y, y) << why;
    EXPECT_FLOAT_EQ(r.w, w) << why;
    EXPECT_FLOAT_EQ(r.h, h) << why;
}
} // namespace

TEST_F(UiItemTextTest, TextRectangleFollowsTheAlignmentAndMakesRoomForAShownValue)
{
    // The expected x is 110 plus the room left over: a centred field gets (200 - 80 - 40) / 2 = 40
    // and lands at 150, while a centred text item ignores its value and gets (200 - 80) / 2 = 60,
    // at 170. The values 4, 8 and 12 pick the vertical placement and leave the text at the left,
    // so only y changes: 70 + 10, 70 + 25 and 70 + 40.
    const struct
    {
        const char* why;
        int type;
        int textAlignMode;
        const char* dvar;
        float scale;
        float x, y, w, h;
    } cases[] = {
        {"left: at the text offset in the window", ITEM_TYPE_EDITFIELD, 0, "ui_test_value", UNIT_SCALE, 110,
         70, 80, 24},
        {"centred field: half of 200 - 80 - 40", ITEM_TYPE_EDITFIELD, 1, "ui_test_value", UNIT_SCALE, 150, 70,
         80, 24},
        {"right field: all of 200 - 80 - 40", ITEM_TYPE_EDITFIELD, 2, "ui_test_value", UNIT_SCALE, 190, 70,
         80, 24},
        {"3 is right for extents", ITEM_TYPE_EDITFIELD, 3, "ui_test_value", UNIT_SCALE, 190, 70, 80, 24},
        {"a text item's value takes no room", ITEM_TYPE_TEXT, 1, "ui_test_value", UNIT_SCALE, 170, 70, 80,
         24},
        {"centred plain text", ITEM_TYPE_TEXT, 1, nullptr, UNIT_SCALE, 170, 70, 80, 24},
        {"top: one line below", ITEM_TYPE_TEXT, 4, nullptr, TEN_HIGH_SCALE, 110, 80, 33, 10},
        {"middle: (40 + 10) / 2 below", ITEM_TYPE_TEXT, 8, nullptr, TEN_HIGH_SCALE, 110, 95, 33, 10},
        {"bottom: the window's height below", ITEM_TYPE_TEXT, 12, nullptr, TEN_HIGH_SCALE, 110, 110, 33, 10},
    };
    for (const auto& c : cases)
    {
        // A new item per case is needed: a left-aligned one keeps its first rectangle, so reusing
        // it would carry the old measure into the next case.
        itemDef_s* item = AddItem(c.type);
        item->textAlignMode = static_cast<uint8_t>(c.textAlignMode);
        item->dvar = c.dvar;
        item->textscale = c.scale;
        Item_SetTextExtents(0, item, TEXT_80_WIDE);
        ExpectRect(item->textRect[0], c.x, c.y, c.w, c.h, c.why);
    }

    // A left-aligned text is measured once and keeps its rectangle whatever it shows later; a centred field
    // moves with its value.
    itemDef_s* left = AddItem(ITEM_TYPE_EDITFIELD);
    left->dvar = "ui_test_value";
    itemDef_s* centred = AddItem(ITEM_TYPE_EDITFIELD);
    centred->dvar = "ui_test_value";
    centred->textAlignMode = 1;
    Item_SetTextExtents(0, left, TEXT_80_WIDE);
    Item_SetTextExtents(0, centred, TEXT_80_WIDE);
    // Emptying the dvar changes the input of both items. The centred field gains 40 units of free
    // room, half of which moves it from 150 to 170.
    Dvar_SetStringByName("ui_test_value", "");
    // "A" is 1 wide, so a second measurement would show as a width of 1 instead of the 80 expected
    // below.
    Item_SetTextExtents(0, left, "A");
    Item_SetTextExtents(0, centred, TEXT_80_WIDE);
    ExpectRect(left->textRect[0], 110, 70, 80, 24, "measured once");
    ExpectRect(centred->textRect[0], 170, 70, 80, 24, "the empty value takes no room");
}

TEST_F(UiItemTextTest, AlignmentAdjustmentsCentreOrRightAlignButNeverGoNegative)
{
    // The arguments are the mode, the room and the text's width: half of 200 - 80 is 60, all of it
    // is 120. Where the text is wider than the room, as with 80 in 50, the result stays 0 instead
    // of pushing the text out to the left. Mode 3 gives 0 here, although the extents test above
    // treats it as right alignment.
    EXPECT_FLOAT_EQ(Item_GetTextAlignAdj(1, 200, 80), 60);
    EXPECT_FLOAT_EQ(Item_GetTextAlignAdj(2, 200, 80), 120);
    EXPECT_FLOAT_EQ(Item_GetTextAlignAdj(1, 50, 80), 0);
    EXPECT_FLOAT_EQ(Item_GetTextAlignAdj(2, 50, 80), 0);
    EXPECT_FLOAT_EQ(Item_GetTextAlignAdj(0, 200, 80), 0);
    EXPECT_FLOAT_EQ(Item_GetTextAlignAdj(3, 200, 80), 0);
}

TEST_F(UiItemTextTest, CentredTextThatNeedsTwoLinesGetsLinesOfBalancedWidth)
{
    Font_s* font = &font_.font;
    // 250 in 200 is two lines from a guess of 125; at 125 and 133 the words make three.
    EXPECT_EQ(UI_PickWordWrapLineWidth(TEXT_250_WIDE, 1024, font, 1.0f, 2, 125, 200), 141);
    // The starting guess already breaks the text into three lines ("MMMM", "MMMMMM M", "MMMMMMH"),
    // so it is returned unchanged. To get two lines the width must hold "MMMM MMMMMM", 52 + 7 + 78
    // = 137; the guesses 125 and 133 are too narrow and the next one, 141, is enough.
    EXPECT_EQ(UI_PickWordWrapLineWidth(TEXT_250_WIDE, 1024, font, 1.0f, 3, 125, 200), 125);
    // When no width tried gives the wanted number of lines, the result is the upper limit, so a
    // caller still gets a width it can wrap to.
    EXPECT_EQ(UI_PickWordWrapLineWidth(TEXT_250_WIDE, 1024, font, 1.0f, 5, 125, 200), 200)
        << "none makes five";

    const rectDef_s rect = {100.0f, 50.0f, 200.0f, 60.0f, 0, 0};
    // Only centred text is balanced. The other modes fill the whole 200: "MMMM MMMMMM M" takes
    // 157, and the last word would make it 250. The used rectangle keeps fractions while the log
    // shows whole positions: a centred line of 137 starts at 200 - 68.5 = 131.5 and is logged at
    // 132. In the middle case the used height is 42 down to the first baseline plus two lines of
    // 26, which gives 94.
    const struct
    {
        const char* why;
        int textAlignMode;
        const char* log;
        rectDef_s used;
    } cases[] = {
        {"centred: 137 and 106 about x 200, 26 apart",
         1,
         "text \"MMMM MMMMMM\" font=fonts/fixtureFont 132 50 1 1 0 rgba(255 255 255 255) style=3\n"
         "text \"M MMMMMMH\" font=fonts/fixtureFont 147 76 1 1 0 rgba(255 255 255 255) style=3\n",
         {131.5f, 50, 137, 52, 0, 0}},
        {"left: the full width's lines from x 100",
         0,
         "text \"MMMM MMMMMM M\" font=fonts/fixtureFont 100 50 1 1 0 rgba(255 255 255 255) style=3\n"
         "text \"MMMMMMH\" font=fonts/fixtureFont 100 76 1 1 0 rgba(255 255 255 255) style=3\n",
         {100, 50, 157, 52, 0, 0}},
        {"right: ending at x 300",
         2,
         "text \"MMMM MMMMMM M\" font=fonts/fixtureFont 143 50 1 1 0 rgba(255 255 255 255) style=3\n"
         "text \"MMMMMMH\" font=fonts/fixtureFont 214 76 1 1 0 rgba(255 255 255 255) style=3\n",
         {143, 50, 157, 52, 0, 0}},
        {"3: starting at x 300",
         3,
         "text \"MMMM MMMMMM M\" font=fonts/fixtureFont 300 50 1 1 0 rgba(255 255 255 255) style=3\n"
         "text \"MMMMMMH\" font=fonts/fixtureFont 300 76 1 1 0 rgba(255 255 255 255) style=3\n",
         {300, 50, 157, 52, 0, 0}},
        {"middle: the first baseline (60 + 24) / 2 down, the height from the given y",
         8,
         "text \"MMMM MMMMMM M\" font=fonts/fixtureFont 100 92 1 1 0 rgba(255 255 255 255) style=3\n"
         "text \"MMMMMMH\" font=fonts/fixtureFont 100 118 1 1 0 rgba(255 255 255 255) style=3\n",
         {100, 50, 157, 94, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // Zeroed for each case, so a painter that left the rectangle unwritten would fail the
        // check instead of passing on the previous case's numbers.
        rectDef_s used = {};
        EXPECT_EQ(Drawn(
                      [&]
                      {
                          UI_DrawWrappedText(&scrPlaceView[0], TEXT_250_WIDE, &rect, font, 100, 50,
                                             UNIT_SCALE, WHITE, 3, c.textAlignMode, &used);
                      }),
                  c.log)
            << c.why;
        ExpectRect(used, c.used.x, c.used.y, c.used.w, c.used.h, c.why);
    }
    // A window of negative width from menu data has no lines to balance (250 / -300 would make none): every
    // blank breaks a line.
    const rectDef_s negative = {100.0f, 50.0f, -300.0f, 60.0f, 0, 0};
    rectDef_s used = {};
    // The centre is 100 + (-300) / 2 = -50, and each line is placed about it: 52 wide starts at
    // -76, 78 at -89 and 86 at -93. The line of 13 starts at -56.5 and is logged at -56, so a half
    // rounds up for negative positions too.
    EXPECT_EQ(Drawn(
                  [&]
                  {
                      UI_DrawWrappedText(&scrPlaceView[0], TEXT_250_WIDE, &negative, font, 100, 50,
                                         UNIT_SCALE, WHITE, 3, 1, &used);
                  }),
              "text \"MMMM\" font=fonts/fixtureFont -76 50 1 1 0 rgba(255 255 255 255) style=3\n"
              "text \"MMMMMM\" font=fonts/fixtureFont -89 76 1 1 0 rgba(255 255 255 255) style=3\n"
              "text \"M\" font=fonts/fixtureFont -56 102 1 1 0 rgba(255 255 255 255) style=3\n"
              "text \"MMMMMMH\" font=fonts/fixtureFont -93 128 1 1 0 rgba(255 255 255 255) style=3\n");
    // The used area begins at the leftmost line's x, is as wide as the widest line (86) and is 4 *
    // 26 = 104 high.
    ExpectRect(used, -93, 50, 86, 104, "a negative width");
    // A line break ends a line, and the blanks after it do not start the next.
    EXPECT_EQ(Drawn(
                  [&]
                  {
                      // The null is the used rectangle, which a caller may leave out. The line
                      // break stays at the end of the first line, as the \x0a in the log shows,
                      // and the second line starts at x 100 because its two leading blanks are
                      // dropped.
                      UI_DrawWrappedTextSubtitled(&scrPlaceView[0], "MM\n  A", &rect, font, 100, 50,
                                                  UNIT_SCALE, WHITE, 0, 0, nullptr, WHITE, true);
                  }),
              "consubtitle \"MM\\x0a\" font=fonts/fixtureFont 100 50 1 1 0 rgba(255 255 255 255) style=0 "
              "glow(26 26 26 255)\n"
              "consubtitle \"A\" font=fonts/fixtureFont 100 76 1 1 0 rgba(255 255 255 255) style=0 "
              "glow(26 26 26 255)\n");
}

TEST_F(UiItemTextTest, ItemsShowTheirTextAnExpressionOrTheirDvarTranslated)
{
    MenuCompiled compiled;
    const statement_s fromExpression = MenuSupport_Expression("\"MMA\"", &compiled);
    // The value is itself a reference. It checks that translation is applied after the text has
    // been chosen, whichever source it came from, and not just to the item's own text.
    Dvar_RegisterString("ui_test_reference", "@EXE_NO", 0, "");
    // The order is the item's own text, then the expression, then the dvar, and a later source is
    // used only if the earlier one is absent. An empty text still counts as present: the "" case
    // has a dvar with a value, yet nothing is drawn.
    const struct
    {
        const char* why;
        const char* text;
        bool expression;
        const char* dvar;
        const char* drawn; // null: nothing
    } cases[] = {
        {"its own text", "MB", true, "ui_test_value", "MB"},
        {"an expression before the dvar", nullptr, true, "ui_test_value", "MMA"},
        {"the dvar's value", nullptr, false, "ui_test_value", VALUE_40_WIDE},
        {"a reference is translated", "@EXE_YES", false, nullptr, "Yes"},
        {"a dvar's reference too", nullptr, false, "ui_test_reference", "No"},
        {"an empty text draws nothing", "", false, "ui_test_value", nullptr},
        {"a missing dvar draws nothing", nullptr, false, "ui_no_such_dvar", nullptr},
        {"no text at all draws nothing", nullptr, false, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        itemDef_s* item = AddItem(ITEM_TYPE_TEXT, c.text);
        item->dvar = c.dvar;
        if (c.expression)
            item->textExp = fromExpression;
        const std::string expected =
            c.drawn ? "text \"" + std::string(c.drawn) +
                          "\" font=fonts/fixtureFont 110 70 1 1 0 rgba(255 255 255 255) style=0\n"
                    : "";
        EXPECT_EQ(Drawn([&] { Item_Text_Paint(&dc_, item); }), expected) << c.why;
    }

    // Wrapped in the item's window from its text offset, the area used kept as its text rectangle.
    itemDef_s* wrapped = AddItem(ITEM_TYPE_TEXT, TEXT_250_WIDE);
    // The item keeps the default left alignment, so its lines are not balanced: the first takes
    // the 157 that fit in the window's 200, and the second follows 26 lower.
    wrapped->window.staticFlags = static_cast<int>(WINDOW_AUTOWRAPPED);
    EXPECT_EQ(Drawn([&] { Item_Text_Paint(&dc_, wrapped); }),
              "text \"MMMM MMMMMM M\" font=fonts/fixtureFont 110 70 1 1 0 rgba(255 255 255 255) style=0\n"
              "text \"MMMMMMH\" font=fonts/fixtureFont 110 96 1 1 0 rgba(255 255 255 255) style=0\n");
    ExpectRect(wrapped->textRect[0], 110, 70, 157, 52, "the wrapped area");
}

TEST_F(UiItemTextTest, SubtitlesFollowTheMovieTimeUnlessTheLanguageIsDubbed)
{
    // Sorted by movie, then by time; a row covers its start up to its end.
    static const char* cells[] = {
        "intro", "0",    "5",    "Hello",  //
        "intro", "5",    "12.5", "Second", //
        "intro", "12.5", "20",   "Third",  //
        "outro", "1",    "3",    "Bye",    //
    };
    // Four columns by four rows: movie, start, end and text. Times are in seconds and may have a
    // fraction, while the movie clock compared with them counts milliseconds.
    const StringTable table = {"video/subtitles.csv", 4, 4, cells};
    const dvar_s* subtitles = Dvar_RegisterBool("cg_subtitles", true, 0, "");
    const dvar_s* timestamp = Dvar_RegisterBool("ui_cinematicsTimestamp", false, 0, "");
    // The test needs only this object's address, to say that a movie is playing. The movie's name
    // and time are written straight into cinematicGlob for each case.
    BINK movie{};

    // 12345 ms is 12.3 s and falls in the row from 5 to 12.5. At exactly 12500 ms that row has
    // ended and "Third" begins, so neighbouring rows never both match. The time stamp does not
    // depend on finding a row: past the last one, "25.0s " remains with its trailing blank. It
    // does depend on subtitles being on, a movie playing and a language that is not dubbed.
    const struct
    {
        const char* why;
        bool on;
        bool stamp;
        int language;
        const char* name; // null: no movie
        unsigned msec;
        const char* expected;
    } cases[] = {
        {"the time in tenths before the text", true, true, 0, "intro", 12345, "12.3s Second"},
        {"the row whose span holds the time", true, false, 0, "intro", 12345, "Second"},
        {"a row's end is the next one's start", true, false, 0, "intro", 12500, "Third"},
        {"the first row", true, false, 0, "intro", 0, "Hello"},
        {"another movie", true, false, 0, "outro", 2000, "Bye"},
        {"past every row: the time alone", true, true, 0, "intro", 25000, "25.0s "},
        {"a movie the table lacks", true, false, 0, "credits", 1000, ""},
        {"German is dubbed", true, true, 2, "intro", 12345, ""},
        {"so is Spanish", true, false, 4, "intro", 12345, ""},
        {"British English is not", true, false, 5, "intro", 12345, "Second"},
        {"subtitles off", false, true, 0, "intro", 12345, ""},
        {"no movie", true, true, 0, nullptr, 12345, ""},
    };
    for (const auto& c : cases)
    {
        Dvar_SetBool(subtitles, c.on);
        Dvar_SetBool(timestamp, c.stamp);
        Dvar_SetIntByName("loc_language", c.language);
        // Setting the language only latches the new value. Without this step the lookup would
        // still see the language of an earlier case.
        Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
        I_strncpyz(cinematicGlob.currentCinematicName, c.name ? c.name : "",
                   sizeof(cinematicGlob.currentCinematicName));
        cinematicGlob.bink = c.name ? &movie : nullptr;
        cinematicGlob.timeInMsec = c.msec;
        // Filled beforehand so that the cases expecting an empty string prove that the buffer is
        // written even when there is no subtitle to show.
        char text[64] = "stale";
        UI_GetSubtitleText(&table, text, sizeof(text));
        EXPECT_STREQ(text, c.expected) << c.why;
    }

    // A subtitle item shows this frame's line with the subtitle glow.
    Dvar_SetBool(timestamp, false);
    Dvar_SetIntByName("loc_language", 0);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    I_strncpyz(cinematicGlob.currentCinematicName, "outro", sizeof(cinematicGlob.currentCinematicName));
    cinematicGlob.bink = &movie;
    // 1000 ms is exactly the start of "Bye" at 1 s, so this also checks that a row's start belongs
    // to the row. Subtitles are still switched on from the last case of the table.
    cinematicGlob.timeInMsec = 1000;
    dc_.cinematicSubtitles = &table;
    itemDef_s* item = AddItem(ITEM_TYPE_TEXT, nullptr);
    // This flag makes the item take its text from the movie. The item has no text, expression or
    // dvar, so without the flag it would draw nothing.
    item->itemFlags = 0x2;
    EXPECT_EQ(Drawn([&] { Item_Text_Paint(&dc_, item); }),
              "consubtitle \"Bye\" font=fonts/fixtureFont 110 70 1 1 0 rgba(255 255 255 255) style=0 "
              "glow(0 8 0 255)\n");
}

TEST_F(UiItemTextTest, TextColourPulsesOnFocusBlinksAndKeepsItsFade)
{
    UILocalVar* choiceGroup = UILocalVar_FindOrCreate(UI_GetLocalVarsContext(0), "ui_choicegroup");
    ASSERT_NE(choiceGroup, nullptr);
    Dvar_RegisterString("ui_test_enable", "0", 0, "");
    // The item's own colour is set to red in the loop, the focus colour is green and the disabled
    // colour blue, so each expected colour tells by its channel which source was used.
    menu_.def.focusColor[1] = 255;
    menu_.def.focusColor[3] = 255;
    menu_.def.disableColor[2] = 255;
    menu_.def.disableColor[3] = 255;
    // One fade step takes a quarter off the alpha: 1 - 0.25 = 0.75, stored as the byte 191 (0.75 *
    // 255 = 191.25, cut off).
    menu_.def.fadeAmount = 0.25f;
    menu_.def.fadeCycle = 100;
    // The pulse at 100 ms: t = 1, 0.5 + 0.5 sin 1 of the way to 0.8 times the colour; at 600 ms t = 8.
    const float pulse1 = 1.0f - 0.2f * (0.5f + 0.5f * sinf(1.0f));
    // t is a whole number, not a fraction of the time: 100 ms gives 1 and 600 ms gives 8, so the
    // sine moves in steps. The factor stays between 0.8 and 1, and the alpha pulses along with the
    // colour.
    const float pulse8 = 1.0f - 0.2f * (0.5f + 0.5f * sinf(8.0f));
    constexpr int FOCUSED = WINDOW_VISIBLE | WINDOW_HASFOCUS;
    // Blinking switches by 256 ms spans: 100 / 256 = 0 pulses, 300 / 256 = 1 is plain, 600 / 256 =
    // 2 pulses again. The choice group has to match "popmenu" exactly, since "popmenus" does not
    // hold the pulse back. In the fading popup case the returned alpha is still 1 while the stored
    // byte is already 191: the colour was copied before the step was taken.
    const struct
    {
        const char* why;
        int flags;
        int textStyle;
        int realTime;
        const char* choice;
        bool popupMenu;
        bool disabled;
        float color[4];
        uint8_t storedAlpha;
    } cases[] = {
        {"plain", WINDOW_VISIBLE, 0, 100, nullptr, false, false, {1, 0, 0, 1}, 255},
        {"focused: the menu's focus colour pulses",
         FOCUSED,
         0,
         100,
         nullptr,
         false,
         false,
         {0, pulse1, 0, pulse1},
         255},
        {"blinking pulses in the first 256 ms",
         WINDOW_VISIBLE,
         1,
         100,
         nullptr,
         false,
         false,
         {pulse1, 0, 0, pulse1},
         255},
        {"and is plain in the next 256", WINDOW_VISIBLE, 1, 300, nullptr, false, false, {1, 0, 0, 1}, 255},
        {"then pulses again", WINDOW_VISIBLE, 1, 600, nullptr, false, false, {pulse8, 0, 0, pulse8}, 255},
        {"a popup choice in a full menu keeps its colour",
         FOCUSED,
         0,
         100,
         "popmenu",
         false,
         false,
         {1, 0, 0, 1},
         255},
        {"in a popup menu it pulses", FOCUSED, 0, 100, "popmenu", true, false, {0, pulse1, 0, pulse1}, 255},
        {"another choice group pulses",
         FOCUSED,
         0,
         100,
         "popmenus",
         false,
         false,
         {0, pulse1, 0, pulse1},
         255},
        {"a fade step is kept in the stored colour",
         WINDOW_VISIBLE | WINDOW_FADINGOUT,
         0,
         100,
         nullptr,
         false,
         false,
         {1, 0, 0, 0.75f},
         191},
        {"the kept colour is the one before the step",
         FOCUSED | WINDOW_FADINGOUT,
         0,
         100,
         "popmenu",
         false,
         false,
         {1, 0, 0, 1},
         191},
        {"a disabled item takes the menu's disabled colour",
         WINDOW_VISIBLE,
         0,
         100,
         nullptr,
         false,
         true,
         {0, 0, 1, 1},
         255},
    };
    for (const auto& c : cases)
    {
        itemDef_s* item = AddItem();
        item->window.foreColor[1] = item->window.foreColor[2] = 0;
        item->window.dynamicFlags[0] = c.flags;
        item->textStyle = static_cast<uint8_t>(c.textStyle);
        if (c.disabled)
        {
            // "1" is the list of values that enable the item and dvarTest names the dvar to look
            // up. That dvar holds "0", so the test fails and the item counts as disabled.
            item->enableDvar = "1";
            item->dvarTest = "ui_test_enable";
            item->dvarFlags = ITEM_DVAR_ENABLE;
        }
        // The choice group, like the menu's popup flag below, outlives a case, so both are written
        // every time, with an empty string or 0 where the case wants none.
        UILocalVar_SetString(choiceGroup, c.choice ? c.choice : "");
        menu_.def.window.staticFlags = c.popupMenu ? static_cast<int>(WINDOW_POPUP) : 0;
        dc_.realTime = c.realTime;
        float color[4];
        Item_TextColor(&dc_, item, &color);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(color[i], c.color[i], 1e-6f) << c.why << " component " << i;
        // Checked after the call because Item_TextColor also changes the item: a fade step is
        // written back to foreColor, and the next frame goes on from there.
        EXPECT_EQ(item->window.foreColor[3], c.storedAlpha) << c.why;
    }
}

TEST_F(UiItemTextTest, AnEditedFieldDrawsItsCursorRelativeToThePaintOffset)
{
    Dvar_RegisterString("ui_test_field", "abcdefghij", 0, "");
    Dvar_RegisterFloat("ui_test_decimal", 1.25f, 0.0f, 10.0f, 0, "");
    // All cases share this record, so the loop sets both the offset and the character limit each
    // time.
    editFieldDef_s edit{};
    // The label "MB" is 15 wide, so the value starts 8 after it.
    const char* value = "font=fonts/fixtureFont 133 70 1 1 0 rgba(255 255 255 255) style=0";
    // A cursor is drawn only if the item is the one being edited and editing is on. Its column is
    // the cursor position less the paint offset, 7 - 5 = 2. A negative offset counts as 0 for the
    // text and the cursor alike, so INT_MIN gives column 7; subtracting it directly would overflow
    // an int. A character limit of 0 means no limit.
    const struct
    {
        const char* why;
        bool edited;
        bool editing;
        int overstrike;
        int paintOffset;
        int maxPaintChars;
        int type;
        const char* dvar;
        std::string drawn;
    } cases[] = {
        {"not edited: 3 from offset 5", false, true, 1, 5, 3, ITEM_TYPE_EDITFIELD, "ui_test_field",
         std::string("text \"fgh\" ") + value},
        {"overstrike: '_' at 7 - 5", true, true, 1, 5, 3, ITEM_TYPE_EDITFIELD, "ui_test_field",
         std::string("textcursor \"fgh\" ") + value + " cursor=2 '_'"},
        {"insert: '|'", true, true, 0, 5, 3, ITEM_TYPE_EDITFIELD, "ui_test_field",
         std::string("textcursor \"fgh\" ") + value + " cursor=2 '|'"},
        {"editing off", true, false, 1, 5, 3, ITEM_TYPE_EDITFIELD, "ui_test_field",
         std::string("text \"fgh\" ") + value},
        {"no limit on the characters", false, true, 1, 5, 0, ITEM_TYPE_EDITFIELD, "ui_test_field",
         std::string("text \"fghij\" ") + value},
        // An empty text queues nothing.
        {"an offset past the value shows none of it", true, true, 1, 5000, 3, ITEM_TYPE_EDITFIELD,
         "ui_test_field", ""},
        {"a negative offset shows the value from its start", false, true, 1, -3, 3, ITEM_TYPE_EDITFIELD,
         "ui_test_field", std::string("text \"abc\" ") + value},
        {"the cursor counts from the value's start under a negative offset", true, true, 1, INT_MIN, 3,
         ITEM_TYPE_EDITFIELD, "ui_test_field", std::string("textcursor \"abc\" ") + value + " cursor=7 '_'"},
        {"a decimal field's float with two places", false, true, 1, 0, 0, ITEM_TYPE_DECIMALFIELD,
         "ui_test_decimal", std::string("text \"1.25\" ") + value},
    };
    for (const auto& c : cases)
    {
        itemDef_s* item = AddItem(c.type, "MB");
        item->dvar = c.dvar;
        edit.paintOffset = c.paintOffset;
        edit.maxPaintChars = c.maxPaintChars;
        item->typeData.editField = &edit;
        item->cursorPos[0] = 7;
        // Set to null when the case is not edited; otherwise it would still point at an earlier
        // case's item.
        g_editItem = c.edited ? item : nullptr;
        g_editingField = c.editing;
        Key_SetOverstrikeMode(0, c.overstrike);
        // The label is expected in every case, even when the offset lies past the value and no
        // second command is queued.
        EXPECT_EQ(Drawn([&] { Item_TextField_Paint(&dc_, item); }),
                  "text \"MB\" font=fonts/fixtureFont 110 70 1 1 0 rgba(255 255 255 255) style=0\n" +
                      (c.drawn.empty() ? "" : c.drawn + "\n"))
            << c.why;
    }
}

TEST_F(UiItemTextTest, YesNoItemsShowTheTranslatedChoiceOfTheirDvar)
{
    const dvar_s* choice = Dvar_RegisterString("ui_test_choice", "", 0, "");
    // The value is read as a number and anything but zero is Yes. "-0.5" shows that it is neither
    // cut to an integer nor tested for being positive, and "0.0" that the string itself is not
    // compared with "0". An empty value and an item without a dvar both come out as No.
    const struct
    {
        const char* value;
        const char* dvar;
        const char* drawn;
    } cases[] = {
        {"0.0", "ui_test_choice", "No"}, {"2", "ui_test_choice", "Yes"}, {"-0.5", "ui_test_choice", "Yes"},
        {"", "ui_test_choice", "No"},    {"1", nullptr, "No"},
    };
    for (const auto& c : cases)
    {
        Dvar_SetString(choice, c.value);
        // Without a label the choice is drawn at the text origin, x 110, with none of the gap that
        // separates a field's value from its label.
        itemDef_s* item = AddItem(ITEM_TYPE_YESNO, nullptr);
        item->dvar = c.dvar;
        EXPECT_EQ(Drawn([&] { Item_YesNo_Paint(&dc_, item); }),
                  "text \"" + std::string(c.drawn) +
                      "\" font=fonts/fixtureFont 110 70 1 1 0 rgba(255 255 255 255) style=0\n")
            << c.value;
    }
}
