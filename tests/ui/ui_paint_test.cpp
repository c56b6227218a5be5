// The menu painter as the 2-D commands it queues: which menus of the context are painted and in what
// order, the blur request, window styles, borders and fades, the show-dvar rule, the item rectangles and
// colours that expressions give, the developer's outlines and the visible-menu list.
#include "ui/ui_runtime.h"

#include "ui_model_fixture.h"

#include "client/cl_input.h"
#include "client/cl_scrplace.h"
#include "core/call_trace.h"
#include "core/dvar_fixture.h"
#include "render/r_draw2d.h"
#include "render/render.h"
#include "support/gfx_defaults.h"
#include "support/menu_support.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"
#include "ui/ui_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Stores the channels in the order red, green, blue, alpha. Index 3 is therefore the alpha, the
// byte that the fade and expression tests read back.
void SetColor(uint8_t* bytes, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    bytes[0] = r;
    bytes[1] = g;
    bytes[2] = b;
    bytes[3] = a;
}

// Each test builds menus or windows, paints them through dc_ and compares the text of the global
// draw log, so state shared between tests (the log, g_debugMode, the default graphics) has to be
// reset around every one.
class UiPaintTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        GfxDefaults_Load();
        // Both placements are 640 by 480 at 4:3, so menu units reach the log unscaled: a window at
        // 110, 56 is logged as "pic 110 56". Another size would break every coordinate the tests
        // spell out.
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 4.0f / 3.0f);
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 4.0f / 3.0f);
        UI_RegisterDvars();
        // The debug mode is a plain global that no dvar reset restores; left on, its outlines
        // would add pictures to the logs of later tests.
        g_debugMode = 0;
        R_ClearDrawLog();
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        g_debugMode = 0;
        R_ClearDrawLog();
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }

    // The context keeps a pointer to the menu's own definition, so the TestMenu must outlive every
    // frame painted from dc_.
    void Load(TestMenu* menu) { dc_.Menus[dc_.menuCount++] = &menu->def; }
    // Loaded, on top of the stack and shown, as opening leaves a menu.
    void Open(TestMenu* menu)
    {
        Load(menu);
        dc_.menuStack[dc_.openMenuCount++] = &menu->def;
        // The flag is added with OR, so a test that needs an exact flag word must assign it after
        // Open, as the fade test does.
        menu->def.window.dynamicFlags[0] |= WINDOW_VISIBLE;
    }
    // A window that paints one solid fill of its rectangle, known by its x.
    static void Filled(windowDef_t* w, float x)
    {
        w->style = 1;
        // Both rectangles get the same value so that the helper serves menus and items alike:
        // Window_Paint draws at rect, while an item's rectClient is its offset inside the menu.
        w->rect = w->rectClient = {x, 0.0f, 10.0f, 10.0f, 0, 0};
        SetColor(w->backColor, 255, 255, 255, 255);
    }

    // Starts from an empty log and copies the result before clearing it again, so two calls can
    // stand side by side in one comparison without seeing each other's commands.
    static std::string Drawn(const std::function<void()>& draw)
    {
        R_ClearDrawLog();
        draw();
        std::string log = R_DrawLog();
        R_ClearDrawLog();
        return log;
    }
    std::string Frame()
    {
        return Drawn([&] { Menu_PaintAll(&dc_); });
    }
    // The x of every picture the log holds, in drawing order.
    static std::vector<float> PicXs(const std::string& log)
    {
        std::vector<float> xs;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream words(line);
            std::string kind;
            float x = 0.0f;
            // A line counts when its first word is "pic" and a number follows. "pic 5 0 10 10 ..."
            // yields 5, while text commands and unreadable lines are skipped.
            if (words >> kind >> x && kind == "pic")
                xs.push_back(x);
        }
        return xs;
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with no menus, an
    // empty stack, time 0 and a frame rate of 0.
    UiContext dc_ = {};
};

TEST_F(UiPaintTest, TheStackPaintsFromItsTopmostFullScreenMenuUpAfterTheLoadedMenus)
{
    // Loaded in this order; shown and hidden are not on the stack, the other three are opened bottom up.
    TestMenu top("top"), shown("shown"), hidden("hidden"), below("below"), full("full");
    // The x values number the menus in their expected painting order, 1 being the one that must
    // not appear. The top menu is loaded first yet numbered last, so painting the stack's menus in
    // load order would show up as a wrong sequence.
    Filled(&top.def.window, 5);
    Filled(&shown.def.window, 2);
    Filled(&hidden.def.window, 1);
    Filled(&below.def.window, 3);
    Filled(&full.def.window, 4);
    for (TestMenu* m : {&top, &shown, &hidden, &below, &full})
        Load(m);
    // The stack is filled by hand because these menus are already loaded; Open would enter them in
    // the context's menu list a second time.
    for (TestMenu* m : {&below, &full, &top})
    {
        dc_.menuStack[dc_.openMenuCount++] = &m->def;
        m->def.window.dynamicFlags[0] |= WINDOW_VISIBLE;
    }
    shown.def.window.dynamicFlags[0] = WINDOW_VISIBLE;
    // The stack reads 3, 4, 5 from the bottom, and 2 comes before it in every case. A full-screen
    // middle menu starts the stack at 4 and drops 3; a full-screen bottom menu has nothing beneath
    // it to drop, so the result equals the case without one.
    const struct
    {
        const char* what;
        TestMenu* fullScreen;
        std::vector<float> painted;
    } cases[] = {
        {"the middle menu is full screen", &full, {2, 4, 5}},
        {"none is full screen", nullptr, {2, 3, 4, 5}},
        {"the top menu is full screen", &top, {2, 5}},
        {"the bottom menu is full screen", &below, {2, 3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        // All three flags are rewritten for each case, so no full-screen menu is carried over from
        // the case before; a null entry matches none and clears them all.
        for (TestMenu* m : {&below, &full, &top})
            m->def.fullScreen = m == c.fullScreen;
        EXPECT_EQ(PicXs(Frame()), c.painted) << c.what;
    }
}

// With radii 3 and 4 the request is the root of 9 + 16, which is 5. The hidden menu's 12 would
// raise it to 13 if it were counted.
TEST_F(UiPaintTest, BlurRadiiOfThePaintedMenusCombineAsTheRootOfTheirSquares)
{
    TestMenu a("a"), b("b"), c("c");
    a.def.blurRadius = 3.0f;
    b.def.blurRadius = 4.0f;
    c.def.blurRadius = 12.0f; // loaded, never shown
    Open(&a);
    Open(&b);
    Load(&c);
    Menu_PaintAll(&dc_);
    EXPECT_EQ(dc_.blurRadiusOut, 5.0f);
    // The menu stays on the stack and merely loses its visible flag. The request falls to 3 and
    // later to 0, so it is worked out afresh each frame and does not add up over frames.
    b.def.window.dynamicFlags[0] = 0;
    Menu_PaintAll(&dc_);
    EXPECT_EQ(dc_.blurRadiusOut, 3.0f);
    a.def.window.dynamicFlags[0] = 0;
    Menu_PaintAll(&dc_);
    EXPECT_EQ(dc_.blurRadiusOut, 0.0f);
}

// Each step works on the stored byte, not on an exact running value: 255 - 63.75 is stored as 191,
// then 191 - 63.75 = 127.25 as 127. Without the rounding in between, the second step would be
// 127.5 and end as 128. The fade in goes from 0 to 127.5, stored as 128, and its next step would
// pass the clamp, so it stops at 0.8 * 255 = 204 and loses its fading flag.
TEST_F(UiPaintTest, FadesStepFromTheStoredAlphaOncePerCycleAndEndByTheirFlags)
{
    const struct
    {
        const char* what;
        int flags;
        uint8_t alpha;
        float fadeAmount, fadeInAmount, fadeClamp;
        struct Step
        {
            int realTime;
            uint8_t alpha;
            int flags;
        };
        std::vector<Step> steps;
    } cases[] = {
        {"a quarter off every 100 ms",
         WINDOW_VISIBLE | WINDOW_FADINGOUT,
         255,
         0.25f,
         0.0f,
         1.0f,
         {{1000, 191, WINDOW_VISIBLE | WINDOW_FADINGOUT},
          {1100, 191, WINDOW_VISIBLE | WINDOW_FADINGOUT}, // not yet more than a cycle later
          {1101, 127, WINDOW_VISIBLE | WINDOW_FADINGOUT},
          {1202, 63, WINDOW_VISIBLE | WINDOW_FADINGOUT},
          {1303, 0, 0}, // below zero: gone
          {1404, 0, 0}}},
        {"a fade in stops at its clamp",
         WINDOW_VISIBLE | WINDOW_FADINGIN,
         0,
         0.0f,
         0.5f,
         0.8f,
         {{1000, 128, WINDOW_VISIBLE | WINDOW_FADINGIN},
          {1101, 204, WINDOW_VISIBLE},
          {1202, 204, WINDOW_VISIBLE}}},
    };
    for (const auto& c : cases)
    {
        TestMenu menu("fading");
        windowDef_t& w = menu.def.window;
        w.style = 1;
        w.background = Material_RegisterHandle("ui_scrollbar", 3);
        SetColor(w.backColor, 255, 255, 255, c.alpha);
        menu.def.fadeCycle = 100;
        menu.def.fadeAmount = c.fadeAmount;
        menu.def.fadeInAmount = c.fadeInAmount;
        menu.def.fadeClamp = c.fadeClamp;
        // The menu of the previous case has been destroyed by now, so its pointer must leave the
        // context before the next frame is painted.
        dc_ = {};
        Open(&menu);
        // Replaces the flags set by Open with the exact word of the case, because the steps
        // compare the whole word and not single bits.
        w.dynamicFlags[0] = c.flags;
        for (const auto& step : c.steps)
        {
            // The first frame steps at once. After it a step needs more than the cycle of 100 ms,
            // so 1100 changes nothing and 1101 does.
            dc_.realTime = step.realTime;
            Menu_PaintAll(&dc_);
            EXPECT_EQ(w.backColor[3], step.alpha) << c.what << " at " << step.realTime;
            EXPECT_EQ(w.dynamicFlags[0], step.flags) << c.what << " at " << step.realTime;
        }
    }
}

TEST_F(UiPaintTest, ShowMenuOnlyPassesTheMenuOfItsNameInAnyCaseAndTheNameless)
{
    const struct
    {
        const char* only;
        const char* name;
        int painted;
    } cases[] = {
        {"Main", "main", 1},
        {"Main", "options", 0},
        {"Main", nullptr, 1},
        {"", "options", 1},
    };
    // An empty dvar lets every name through, and a menu without a name passes even while the dvar
    // names another one.
    for (const auto& c : cases)
    {
        Dvar_SetString(ui_showMenuOnly, c.only);
        TestMenu menu(c.name);
        Filled(&menu.def.window, 7);
        menu.def.window.dynamicFlags[0] = WINDOW_VISIBLE;
        // Menu_Paint is called directly, without loading the menu into dc_, because its return
        // value is under test too: 1 goes with one picture in the log and 0 with none.
        const std::string log = Drawn([&] { EXPECT_EQ(Menu_Paint(&dc_, &menu.def), c.painted) << c.only; });
        EXPECT_EQ(PicXs(log).size(), static_cast<size_t>(c.painted)) << c.only;
    }
}

TEST_F(UiPaintTest, AFocusedItemFailingItsShowRuleHandsTheFocusOnAndIsNotPainted)
{
    Dvar_RegisterString("ui_paint_show", "0", 0, "");
    TestMenu menu("options");
    Open(&menu);
    for (float x : {1.0f, 2.0f, 3.0f})
    {
        itemDef_s* item = menu.Add("item", nullptr, ITEM_TYPE_BUTTON);
        Filled(&item->window, x);
        item->window.dynamicFlags[0] = WINDOW_VISIBLE;
        // The first two items are shown while the dvar equals "1" and so start hidden; the third
        // has no rule and is the one place the focus can come to rest.
        if (x < 3.0f)
        {
            item->dvarTest = "ui_paint_show";
            item->enableDvar = "1";
            item->dvarFlags = ITEM_DVAR_SHOW;
        }
    }
    menu.items[0]->window.dynamicFlags[0] |= WINDOW_HASFOCUS;
    // Gathers every item that holds the focus, not just the first found, so a focus that is lost
    // or held twice fails the comparison as well.
    const auto focused = [&]
    {
        std::vector<int> held;
        for (int i = 0; i < menu.def.itemCount; ++i)
            if (menu.items[i]->window.dynamicFlags[0] & WINDOW_HASFOCUS)
                held.push_back(i);
        return held;
    };
    // The down arrow the painter hands the menu passes the focus over the hidden second item.
    EXPECT_EQ(PicXs(Frame()), (std::vector<float>{3}));
    // Indices count from 0, so 2 is the third item, the one drawn at x 3.
    EXPECT_EQ(focused(), (std::vector<int>{2}));

    // All shown, no arrow is sent: one would take the focus on round to the first item.
    Dvar_SetStringByName("ui_paint_show", "1");
    EXPECT_EQ(PicXs(Frame()), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(focused(), (std::vector<int>{2}));
}

TEST_F(UiPaintTest, ExpressionsGiveItemsTheirRectangleAlphaAndMaterial)
{
    // Declared before the menu and therefore destroyed after it, so it is still there for as long
    // as the items point at their expressions.
    MenuCompiled owned;
    TestMenu menu("hud", {100.0f, 50.0f, 300.0f, 200.0f, 0, 0});
    Open(&menu);
    itemDef_s* placed = menu.Add("placed");
    Filled(&placed->window, 0);
    // Overrides the rectangle set by Filled. The x of 5 gives way to the expression's 10 and the
    // width of 20 to 37, while y and height have no expression and stay: 100 + 10 = 110, 50 + 6 =
    // 56, 37 and 30.
    placed->window.rectClient = {5.0f, 6.0f, 20.0f, 30.0f, 0, 0};
    placed->window.dynamicFlags[0] = WINDOW_VISIBLE;
    placed->rectXExp = MenuSupport_Expression("10", &owned);
    placed->rectWExp = MenuSupport_Expression("37", &owned);
    placed->forecolorAExp = MenuSupport_Expression("0.5", &owned);
    // The alpha starts at 255 so that the expression's effect can be seen: 0.5 * 255 = 127.5 is
    // stored as 128, and the red of 10 has to survive.
    SetColor(placed->window.foreColor, 10, 20, 30, 255);
    itemDef_s* tall = menu.Add("tall");
    Filled(&tall->window, 0);
    tall->window.rectClient = {5.0f, 6.0f, 20.0f, 30.0f, 0, 0};
    tall->window.dynamicFlags[0] = WINDOW_VISIBLE;
    // The y of 6 is replaced by 2 * 4 = 8, giving 50 + 8 = 58, and the height of 30 by 12; x and
    // width keep their rectangle values, 105 and 20.
    tall->rectYExp = MenuSupport_Expression("2 * 4", &owned);
    tall->rectHExp = MenuSupport_Expression("12", &owned);
    itemDef_s* pictured = menu.Add("pictured");
    pictured->window.style = 3;
    pictured->window.dynamicFlags[0] = WINDOW_VISIBLE;
    // The mixed case is deliberate: the lookup has to arrive at the same material as the
    // lower-case name.
    pictured->materialExp = MenuSupport_Expression("\"UI_Scrollbar\"", &owned);
    // A name is cut to 63 characters before it is looked up.
    const std::string longName = "UI_" + std::string(60, 'x') + "_CUT_OFF";
    itemDef_s* cut = menu.Add("cut");
    cut->window.style = 3;
    cut->window.dynamicFlags[0] = WINDOW_VISIBLE;
    cut->materialExp = MenuSupport_Expression("\"" + longName + "\"", &owned);
    Dvar_RegisterString("ui_paint_material", "UI_SLIDER2", 0, "");
    itemDef_s* byDvar = menu.Add("byDvar");
    byDvar->window.style = 5;
    byDvar->window.dynamicFlags[0] = WINDOW_VISIBLE;
    byDvar->dvar = "ui_paint_material";
    byDvar->materialExp = MenuSupport_Expression("\"ui_cursor\"", &owned); // style 5 reads the dvar

    const std::string log = Frame();
    // x from the menu's x, y from the menu's y; widths and heights as they come.
    EXPECT_NE(log.find("pic 110 56 37 30 "), std::string::npos) << log;
    // The space that ends the pattern matters: without it a height of 120 would match as well.
    EXPECT_NE(log.find("pic 105 58 20 12 "), std::string::npos) << log;
    EXPECT_EQ(placed->window.foreColor[3], 128);
    EXPECT_EQ(placed->window.foreColor[0], 10);
    EXPECT_EQ(pictured->window.background, Material_RegisterHandle("ui_scrollbar", 0));
    EXPECT_EQ(byDvar->window.background, Material_RegisterHandle("ui_slider2", 0));
    EXPECT_EQ(cut->window.background, Material_RegisterHandle(("ui_" + std::string(60, 'x')).c_str(), 0));
    // Equal handles alone would also result if both names fell back to one default material, so
    // the name itself is compared too.
    EXPECT_STREQ(R_MaterialName(cut->window.background), ("ui_" + std::string(60, 'x')).c_str());
    Dvar_SetStringByName("ui_paint_material", "ui_cursor");
    // Painted for its effect on the item's background; the returned log is not needed.
    Frame();
    EXPECT_EQ(byDvar->window.background, Material_RegisterHandle("ui_cursor", 0)); // looked up every frame
}

// The expected log comes from calling the drawing functions directly, so a case states which call
// a style makes and with which arguments, not how that call is logged.
TEST_F(UiPaintTest, WindowStylesDrawInsideTheFillRectangle)
{
    Material* picture = Material_RegisterHandle("ui_scrollbar", 3);
    const float back[4] = {1.0f, 0.0f, 0.0f, 128.0f / 255.0f};
    const float fore[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The inner lambda copies the pointers, not the colour values, so the colour arrays must live
    // until the cases have run. A null colour is passed on as it is.
    auto pic = [](const float* color, Material* m)
    { return [=] { UI_DrawHandlePic(&scrPlaceView[0], 10, 20, 100, 50, 1, 2, color, m); }; };
    // Styles 1 and 2 take the back colour. Style 3 passes the fore colour when WINDOW_FORECOLORSET
    // is set and no colour otherwise. Style 5 draws nothing without a material, and styles 4 and 7
    // draw nothing even with one.
    const struct
    {
        int style;
        bool background;
        bool foreColorSet;
        std::function<void()> expected;
    } cases[] = {
        {1, false, false, [&] { UI_FillRect(&scrPlaceView[0], 10, 20, 100, 50, 1, 2, back); }},
        {1, true, false, pic(back, picture)},
        {2, false, false, pic(back, sharedUiInfo.assets.gradientBar)},
        {3, true, false, pic(nullptr, picture)},
        {3, true, true, pic(fore, picture)},
        {4, true, true, [] {}},
        {5, true, true, pic(fore, picture)},
        {5, false, true, [] {}},
        {6, true, false, [&] { UI_DrawLoadBar(&scrPlaceView[0], 10, 20, 100, 50, 1, 2, nullptr, picture); }},
        {7, true, true, [] {}},
    };
    for (const auto& c : cases)
    {
        windowDef_t w = {};
        // The trailing 1 and 2 differ from each other and from 0, so a draw call that dropped or
        // swapped them would not match.
        w.rect = {10.0f, 20.0f, 100.0f, 50.0f, 1, 2};
        w.style = static_cast<uint8_t>(c.style);
        w.background = c.background ? picture : nullptr;
        w.dynamicFlags[0] = WINDOW_VISIBLE | (c.foreColorSet ? WINDOW_FORECOLORSET : 0);
        SetColor(w.backColor, 255, 0, 0, 128);
        SetColor(w.foreColor, 0, 0, 255, 255);
        EXPECT_EQ(Drawn([&] { Window_Paint(&dc_, &w, 0.0f, 0.0f, 1.0f, 0.0f); }), Drawn(c.expected))
            << "style " << c.style << (c.background ? " with" : " without") << " a material"
            << (c.foreColorSet ? ", fore colour set" : "");
        // Neither fading flag is set, so painting must leave the stored alpha as it was.
        EXPECT_EQ(w.backColor[3], 128) << "style " << c.style;
    }
}

TEST_F(UiPaintTest, BordersDrawOnTheWindowsOwnRectangle)
{
    Dvar_SetFloat(ui_borderLowLightScale, 0.5f);
    const float border[4] = {200.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    // The scale darkens the three colour channels, 200 becoming 100 for instance, and leaves the
    // alpha at full.
    const float low[4] = {border[0] * 0.5f, border[1] * 0.5f, border[2] * 0.5f, 1.0f};
    const float unfocused[4] = {0.05f, 0.06f, 0.05f, 0.65f};
    const ScreenPlacement* p = &scrPlaceView[0];
    // Borders 5 and 6 use the same two colours in swapped order. Border 7 uses the window's own
    // colour at size 2 with the focus, and a fixed colour at the full size of 3 without it. An
    // unlisted number such as 8 draws nothing.
    const struct
    {
        int border;
        bool focus;
        std::function<void()> expected;
    } cases[] = {
        {1, false, [&] { UI_DrawRect(p, 10, 10, 100, 50, 0, 3, 3, border); }},
        {2, false, [&] { UI_DrawTopBottom(p, 10, 10, 100, 50, 0, 3, 3, border); }},
        {3, false, [&] { UI_DrawSides(p, 10, 10, 100, 50, 0, 3, 3, border); }},
        {4, false,
         [&]
         {
             UI_DrawHandlePic(p, 10, 10, 100, 3, 0, 3, border, sharedUiInfo.assets.gradientBar);
             // The lower bar starts one unit above the bottom edge: 10 + 50 - 1 = 59.
             UI_DrawHandlePic(p, 10, 59, 100, 3, 0, 3, border, sharedUiInfo.assets.gradientBar);
         }},
        {5, false, [&] { UI_DrawHighlightRect(p, 10, 10, 100, 50, 0, 3, 3, border, low); }},
        {6, false, [&] { UI_DrawHighlightRect(p, 10, 10, 100, 50, 0, 3, 3, low, border); }},
        {7, true, [&] { UI_DrawHighlightRect(p, 10, 10, 100, 50, 0, 3, 2, border, border); }},
        {7, false, [&] { UI_DrawHighlightRect(p, 10, 10, 100, 50, 0, 3, 3, unfocused, unfocused); }},
        {8, false, [] {}},
    };
    for (const auto& c : cases)
    {
        // The style stays 0, so no fill gets into the log and the border's commands stand alone.
        windowDef_t w = {};
        w.rect = {10.0f, 10.0f, 100.0f, 50.0f, 0, 3};
        w.border = static_cast<uint8_t>(c.border);
        w.borderSize = 3.0f;
        w.dynamicFlags[0] = WINDOW_VISIBLE | (c.focus ? WINDOW_HASFOCUS : 0);
        SetColor(w.borderColor, 200, 100, 50, 255);
        EXPECT_EQ(Drawn([&] { Window_Paint(&dc_, &w, 0.0f, 0.0f, 1.0f, 0.0f); }), Drawn(c.expected))
            << "border " << c.border << (c.focus ? " with focus" : "");
    }

    // The fill is inset by the border's size, and one unit more on the far sides.
    windowDef_t w = {};
    w.rect = {10.0f, 10.0f, 100.0f, 50.0f, 0, 0};
    w.style = 1;
    w.border = 1;
    w.borderSize = 2.0f;
    SetColor(w.backColor, 255, 0, 0, 255);
    SetColor(w.borderColor, 200, 100, 50, 255);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(Drawn([&] { Window_Paint(&dc_, &w, 0.0f, 0.0f, 1.0f, 0.0f); }),
              Drawn(
                  [&]
                  {
                      // The corner is 10 + 2 = 12, the width 100 - 2 - 1 = 97 and the height 50 -
                      // 2 - 1 = 47. The order counts as well: the fill is queued first and the
                      // border after it.
                      UI_FillRect(p, 12, 12, 97, 47, 0, 0, red);
                      UI_DrawRect(p, 10, 10, 100, 50, 0, 0, 2, border);
                  }));
    float x = 5.0f, y = 7.0f;
    // Adds the window's corner and its border size to the point in place: 5 + 10 + 2 = 17 and 7 +
    // 10 + 2 = 19.
    ToWindowCoords(&x, &y, &w);
    EXPECT_EQ(x, 17.0f);
    EXPECT_EQ(y, 19.0f);
}

TEST_F(UiPaintTest, DebugModeOutlinesWindowsTextAndMenusAndNamesThePaintedStack)
{
    const std::string white = "rgba(255 255 255 255) material=white";
    const std::string green = "rgba(0 255 0 255) material=white";
    const std::string magenta = "rgba(255 0 255 255) material=white";
    TestMenu loose("loose", {300.0f, 300.0f, 50.0f, 50.0f, 0, 0}),
        open("open", {20.0f, 30.0f, 200.0f, 100.0f, 0, 0});
    std::string longName(2000, 'm'); // longer than any formatting buffer
    TestMenu named(longName.c_str());
    itemDef_s* item = open.Add("label");
    // Relative to the menu at 20, 30, which puts the item's outline at 24, 35.
    item->window.rectClient = {4.0f, 5.0f, 60.0f, 20.0f, 0, 0};
    item->window.dynamicFlags[0] = WINDOW_VISIBLE;
    loose.def.window.dynamicFlags[0] = WINDOW_VISIBLE;
    Load(&loose);
    Open(&open);
    dc_.FPS = 60.0f;
    g_debugMode = 1;
    const std::string log = Frame();
    std::vector<std::string> outlines;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        // The patterns include the material, so text drawn in one of these colours with another
        // material is not taken for an edge.
        for (const std::string* colour : {&white, &green, &magenta})
            if (line.find(*colour) != std::string::npos)
                outlines.push_back(colour == &white ? "white" : colour == &green ? "green" : "magenta");
    }
    // Four edges each: the loose menu's window and menu, then the open menu's window, its item's window and
    // text rectangle, and the menu after its items.
    std::vector<std::string> expected;
    // Six outlines of four edges make 24 entries, so the comparison checks the number of edges as
    // well as their order.
    for (const char* o : {"white", "magenta", "white", "white", "green", "magenta"})
        expected.insert(expected.end(), 4, o);
    EXPECT_EQ(outlines, expected);
    EXPECT_NE(log.find("pic 20 30 200 1 "), std::string::npos) << log; // the open menu's top edge
    EXPECT_NE(log.find("pic 24 35 60 1 "), std::string::npos) << log;  // its item's
    EXPECT_EQ(log.find("\"menu: loose\""), std::string::npos) << "only stack menus are named";
    const size_t name = log.find("\"menu: open\"");
    const size_t fps = log.find("\"fps: 60.000000\"");
    ASSERT_NE(name, std::string::npos) << log;
    ASSERT_NE(fps, std::string::npos) << log;
    EXPECT_LT(name, fps);
    // The search begins at the label found before, so an equal pair of coordinates earlier in the
    // log cannot satisfy it.
    EXPECT_NE(log.find(" 5 45 ", name), std::string::npos);
    EXPECT_NE(log.find(" 5 25 ", fps), std::string::npos);

    Open(&named);
    // Just the start of the name is looked for, since the painter may cut a name of this length.
    EXPECT_NE(Frame().find("\"menu: mmmm"), std::string::npos);
    g_debugMode = 0;
    EXPECT_EQ(Frame().find(white), std::string::npos);
}

TEST_F(UiPaintTest, TheVisibleListSeparatesNamesAndBreaksLongLines)
{
    char list[1024];
    Menu_PaintAll_BeginVisibleList(list, sizeof(list));
    EXPECT_STREQ(list, "ui_showlist: ");
    // Each name of nine letters takes 11 characters with its separator: the line as it stood before the
    // eighth name is 90 long, past 80, so the eighth name ends the line.
    for (int i = 0; i < 9; ++i)
        Menu_PaintAll_AppendToVisibleList(list, sizeof(list), "menu_abcd");
    // Before the seventh name the line is 13 + 6 * 11 = 79 long, not yet past 80, so that name
    // still gets the plain separator. The break itself consists of a comma, a newline and two
    // spaces of indent.
    EXPECT_STREQ(list,
                 "ui_showlist: menu_abcd, menu_abcd, menu_abcd, menu_abcd, menu_abcd, menu_abcd, menu_abcd, "
                 "menu_abcd,\n  menu_abcd, ");

    // A full list takes no more names and raises nothing.
    const std::string longName(300, 'n');
    Menu_PaintAll_BeginVisibleList(list, sizeof(list));
    for (int i = 0; i < 8; ++i)
        Menu_PaintAll_AppendToVisibleList(list, sizeof(list), longName.c_str());
    // Three names with their separators take at least 13 + 3 * 302 = 919 characters, so the fourth
    // is cut at 1023 and the last byte is left for the terminator. The remaining names add
    // nothing, and the heading must still be intact.
    EXPECT_EQ(strlen(list), sizeof(list) - 1);
    EXPECT_EQ(std::string(list, 13), "ui_showlist: ");

    // Painted with the frame, the stack's menus after the loaded ones, lower when the frame rate is known.
    TestMenu loose("loose"), open("open");
    loose.def.window.dynamicFlags[0] = WINDOW_VISIBLE;
    Load(&loose);
    Open(&open);
    Dvar_SetBool(ui_showList, true);
    std::string log = Frame();
    EXPECT_NE(log.find("\"ui_showlist: loose, open, \" font=fonts/smallFont 0 320 "), std::string::npos)
        << log;
    // Up to here the frame rate was 0 and the list stood at y 320; any known rate is enough to
    // move it to 400.
    dc_.FPS = 30.0f;
    log = Frame();
    EXPECT_NE(log.find("\"ui_showlist: loose, open, \" font=fonts/smallFont 0 400 "), std::string::npos)
        << log;
}
} // namespace
