// Action scripts run for an item of a compiled menu: every command of the table by what it changes, the
// separators and the line's end, the hand-off of other words to the front end, and the commands whose
// arguments choose between texts of variables, keys and script-menu answers.
#include "ui/ui_frontend.h"

#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_parse.h"
#include "core/dvar_fixture.h"
#include "render/r_material.h"
#include "support/cl_gamestate.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "support/menu_support.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An answer sent from this menu carries the 3, as in "cmd mr 5 3 yes"; a menu without a config
// string of its own gets -1.
constexpr int kScriptMenuIndex = 3; // "main" is the level's script menu of this index

// The menus are shaped for the cases. "button" and "b2" share a group, so one command can reach
// both. "hidden" lacks the visible flag, so show has something to change and focus is refused.
// "byDvar" takes focus through its dvarTest, while "x" in "untested" has the focus flag without
// naming a variable, which is an error. The only item of "empty" is a decoration, so a search for
// something to focus finds nothing.
const char* kMenus = R"(
menu
{
    name "main"
    rect 0 0 640 480
    dynamicFlags visible
    itemDef
    {
        name "button"
        group "grp"
        type 1
        rect 10 10 100 20
        dynamicFlags visible
        foreColor 0.2 0.4 0.6 0.8
        backColor 0 0 0 1
    }
    itemDef
    {
        name "b2"
        group "grp"
        type 1
        rect 10 40 100 20
        dynamicFlags visible
        foreColor 1 1 1 1
    }
    itemDef
    {
        name "hidden"
        type 1
        rect 10 70 100 20
    }
    itemDef
    {
        name "field"
        type 4
        rect 10 100 100 20
        dynamicFlags visible
        dvar "v_str"
    }
    itemDef
    {
        name "byDvar"
        type 1
        rect 10 130 100 20
        dynamicFlags visible
        dvarTest "v_focus"
        enableDvar "yes"
        dvarFlags focus
    }
    itemDef
    {
        name "list"
        type 6
        rect 10 160 100 60
        dynamicFlags visible
        listBox { notselectable 1 }
    }
}
menu { name "a" }
menu { name "b" }
menu { name "Self" }
menu
{
    name "empty"
    itemDef
    {
        name "deco"
        rect 0 0 10 10
        staticFlags decoration
    }
}
menu
{
    name "untested"
    itemDef
    {
        name "x"
        rect 0 0 10 10
        dynamicFlags visible
        dvarFlags focus
    }
}
)";

// The scripts work on globals of the client and the interface, so SetUp replaces or clears these
// and TearDown puts them back. The helpers give results as short texts or numbers, which lets one
// table compare flags, colours, variables and queued commands.
class UiActionScriptsTest : public DvarTestOn<DatabaseTest>
{
  public: // the table's observers reach the helpers
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        UI_RegisterDvars();
        GfxDefaults_Load();
        // The global points at the fixture's own client state until TearDown. Saving and restoring
        // must stay paired, as Reset runs both within a test: a second SetUp without a TearDown
        // would save the fixture's pointer as the original one.
        savedClients_ = clients;
        clients = client_.get();
        *client_ = {};
        // The name is in capitals while the menu is "main"; the answers expected below still carry
        // index 3, so the match must not depend on case.
        TestCl_SetConfigString(clients[0].gameState, 2672 + kScriptMenuIndex, "MAIN");
        savedPorts_[0] = cl_PortToClientNumMap[0];
        savedPorts_[1] = cl_PortToClientNumMap[1];
        CL_MapControllerIndexToLocalClient(0, 0);
        Dvar_RegisterInt("sv_serverId", 5, 0, 255, 0, "");
        Dvar_RegisterString("v_str", "Hello", 0, "");
        Dvar_RegisterString("v_int", "7", 0, "");
        // Close to 0.1 without being equal: the rows that compare with 0.1 match at a distance of
        // 0.000001, and the one with 0.10002 does not at 0.000019.
        Dvar_RegisterString("v_float", "0.100001", 0, "");
        Dvar_RegisterString("v_focus", "yes", 0, "");
        Dvar_RegisterString("v_rom", "fixed", DVAR_ROM, "");
        dc_ = &UI_GetInfo(0)->uiDC;
        *dc_ = {};
        UILocalVar_Init(&dc_->localVars);
        UI_GetInfo(0)->allowScriptMenuResponse = true;
        ui_saveTimeGlob = {};
        g_editingField = false;
        g_editItem = nullptr;
        // Assigning here frees the menus of an earlier SetUp. The context and g_editItem were
        // cleared above, so they no longer point at them.
        menus_ = MenuSupport_Compile(kMenus, "ui/test.txt");
        ASSERT_TRUE(menus_);
        UI_AddMenuList(dc_, menus_->list);
        ASSERT_TRUE(Menus_OpenByName(dc_, "main"));
        // The focus is cleared after opening, so that a case can expect "none" when its command
        // focuses nothing.
        Menu_ClearFocus(dc_, Menu("main"));
        // The trace, the command buffer and the console mark come last, so that what the set-up
        // itself does is not taken for the result of a script.
        Com_ClearCallTrace();
        Cbuf_Init();
        MarkConsole();
    }
    void TearDown() override
    {
        UILocalVar_Shutdown(&dc_->localVars);
        *dc_ = {};
        ui_saveTimeGlob = {};
        g_editingField = false;
        g_editItem = nullptr;
        clientUIActives[0].connectionState = CA_DISCONNECTED;
        cl_PortToClientNumMap[0] = savedPorts_[0];
        cl_PortToClientNumMap[1] = savedPorts_[1];
        clients = savedClients_;
        GfxDefaults_Unload();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    // A fresh context and console state for the next case of a table.
    void Reset()
    {
        // Whatever a test has opened, set or queued before this is lost, so a case makes its own
        // preparations after the call. Pointers from Menu and Item are stale as well, since the
        // menus are compiled anew.
        TearDown();
        SetUp();
    }
    menuDef_t* Menu(const char* name) const { return Menus_FindByName(dc_, name); }
    // Looks in "main" only. Flags uses the result unchecked, so it needs a name that "main" has.
    itemDef_s* Item(const char* name) const { return Menu_FindItemByName(Menu("main"), name); }
    int Flags(const char* item) const { return Item(item)->window.dynamicFlags[0]; }
    bool Open(const char* menu) const { return Menus_MenuIsInStack(dc_, Menu(menu)) != 0; }
    void Run(const std::string& script, const char* item = "button")
    {
        // The item also decides the menu that "close self", "scriptmenuresponse" and "saveDelay"
        // work with; for the items reached here that is "main".
        Item_RunScript(dc_, Item(item), script.c_str());
    }

    // The command text queued for the local client since the last call.
    static std::string Queued()
    {
        return TakeQueuedCommandText();
    }
    // The calls of a traced function since the last clear, with their arguments.
    static std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == name)
                out.emplace_back(com_callTraceArgs[i]);
        return out;
    }
    static std::string Color(const uint8_t* c)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%d %d %d %d", c[0], c[1], c[2], c[3]);
        return text;
    }
    std::string LocalVar(const char* name)
    {
        UILocalVar* var = UILocalVar_Find(&dc_->localVars, name);
        if (!var)
            return "(none)";
        char buffer[64];
        // The text may lie in the local buffer; the returned string copies it before the buffer
        // goes.
        return UILocalVar_GetString(var, buffer, sizeof(buffer));
    }
    static std::string Bit(bool on) { return on ? "1" : "0"; }

    UiContext* dc_ = nullptr;
    // Owns the menus that the context's list points to, so it has to live until TearDown has
    // emptied the context.
    std::unique_ptr<MenuCompiled> menus_;
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    int savedPorts_[2] = {};
};

TEST_F(UiActionScriptsTest, EveryCommandChangesWhatItNames)
{
    constexpr int V = WINDOW_VISIBLE;
    struct Case
    {
        const char* script;
        std::function<void(UiActionScriptsTest*)> before; // may be empty
        std::function<std::string(UiActionScriptsTest*)> observe;
        std::string expected;
    };
    // The makers return functions because the value has to be read after the script has run, not
    // while the table is built. The captured names are string literals, which live as long as the
    // program.
    auto flags = [](const char* item)
    { return [item](UiActionScriptsTest* t) { return std::to_string(t->Flags(item)); }; };
    auto queued = [](UiActionScriptsTest*) { return Queued(); };
    auto dvar = [](const char* name)
    { return [name](UiActionScriptsTest*) { return std::string(Dvar_GetString(name)); }; };
    auto open = [](const char* menu)
    { return [menu](UiActionScriptsTest* t) { return Bit(t->Open(menu)); }; };
    auto focused = [](UiActionScriptsTest* t)
    {
        for (int i = 0; i < t->Menu("main")->itemCount; ++i)
            if (t->Menu("main")->items[i]->window.dynamicFlags[0] & WINDOW_HASFOCUS)
                return std::string(t->Menu("main")->items[i]->window.name);
        return std::string("none");
    };
    auto local = [](const char* name)
    { return [name](UiActionScriptsTest* t) { return t->LocalVar(name); }; };
    // The ingame commands depend on this state: "ingameopen a" leaves the menu closed without it
    // and opens it with it.
    auto inGame = [](UiActionScriptsTest*) { clientUIActives[0].connectionState = CA_ACTIVE; };
    auto openB = [](UiActionScriptsTest* t) { Menus_OpenByName(t->dc_, "b"); };
    auto grpFlags = [](UiActionScriptsTest* t)
    { return std::to_string(t->Flags("button")) + " " + std::to_string(t->Flags("b2")); };
    const std::string mr = "cmd mr 5 " + std::to_string(kScriptMenuIndex);

    // Some rows hold more than they show. "fadeout B*" reaches b2 by pattern and in either case,
    // and its fade replaces the earlier one. In "setcolor backcolor 1 0.5" the 0.5 becomes 128,
    // and the numbers not given leave blue at 0 and alpha at 255. "execOnDvarIntValue v_int 7.9"
    // matches 7, as the fraction is dropped. Toggling lv2 twice brings it back to 0, hence "10".
    // In the row with dvarString, v_int holds the name v_str, so v_str becomes "x"; the spare
    // bracket is passed over and "open a" still runs, hence "x1".
    const Case cases[] = {
        {"fadein grp",
         {},
         grpFlags,
         std::to_string(V | WINDOW_FADINGIN) + " " + std::to_string(V | WINDOW_FADINGIN)},
        {"fadein b2 ; fadeout B*", {}, flags("b2"), std::to_string(V | WINDOW_FADINGOUT)},
        {"show hidden", {}, flags("hidden"), std::to_string(V)},
        {"show nothing", {}, grpFlags, "4 4"},
        {"hide grp", {}, grpFlags, "0 0"},
        {"hideMenu main",
         {},
         [](UiActionScriptsTest* t) { return std::to_string(t->Menu("main")->window.dynamicFlags[0] & V); },
         "0"},
        {"showMenu a",
         {},
         [](UiActionScriptsTest* t) { return std::to_string(t->Menu("a")->window.dynamicFlags[0]); },
         std::to_string(V)},
        {"setcolor backcolor 1 0.5",
         {},
         [](UiActionScriptsTest* t) { return Color(t->Item("button")->window.backColor); },
         "255 128 0 255"},
        {"setcolor bordercolor 1 1 1 1",
         {},
         [](UiActionScriptsTest* t) { return Color(t->Item("button")->window.borderColor); },
         "255 255 255 255"},
        {"setcolor outlinecolor 1 1 1 1",
         {},
         [](UiActionScriptsTest* t) { return Color(t->Item("button")->window.outlineColor); },
         "0 0 0 0"},
        {"open a", {}, open("a"), "1"},
        {"close main", {}, open("main"), "0"},
        {"ingameopen a", {}, open("a"), "0"},
        {"ingameopen a", inGame, open("a"), "1"},
        {"ingameclose b", openB, open("b"), "1"},
        {"ingameclose b",
         [&](UiActionScriptsTest* t)
         {
             openB(t);
             inGame(t);
         },
         open("b"), "0"},
        {"setbackground ui_panel",
         {},
         [](UiActionScriptsTest* t) { return std::string(t->Item("button")->window.background->info.name); },
         "ui_panel"},
        {"setitemcolor grp bordercolor 0 1 0 0.5",
         {},
         [](UiActionScriptsTest* t)
         {
             // A group name colours both items, and 0.5 gives alpha 128. The last 4 says that a
             // border colour leaves the flags alone; the fore colour in the next row adds
             // WINDOW_FORECOLORSET.
             return Color(t->Item("button")->window.borderColor) + " / " +
                    Color(t->Item("b2")->window.borderColor) + " " + std::to_string(t->Flags("b2"));
         },
         "0 255 0 128 / 0 255 0 128 4"},
        {"setitemcolor b2 forecolor 0 0 1 1",
         {},
         [](UiActionScriptsTest* t)
         { return Color(t->Item("b2")->window.foreColor) + " " + std::to_string(t->Flags("b2")); },
         "0 0 255 255 " + std::to_string(V | WINDOW_FORECOLORSET)},
        {"focusfirst", {}, focused, "button"},
        {"setfocus b2", {}, focused, "b2"},
        {"setfocusbydvar v_focus", {}, focused, "byDvar"},
        {"setfocusbydvar v_focus", [](UiActionScriptsTest*) { Dvar_SetStringByName("v_focus", "no"); },
         focused, "none"},
        {"setnamedfocusbydvar v_str", [](UiActionScriptsTest*) { Dvar_SetStringByName("v_str", "B2"); },
         focused, "b2"},
        {"setdvar v_str \"two words\"", {}, dvar("v_str"), "two words"},
        {"setdvar v_new made", {}, dvar("v_new"), "made"},
        {"setdvar v_rom changed", {}, dvar("v_rom"), "fixed"},
        {"exec \"echo one; echo two\"", {}, queued, "echo one; echo two\n"},
        {"execnow \"v_str now\"", {}, dvar("v_str"), "now"},
        {"execOnDvarStringValue v_str HELLO \"echo yes\"", {}, queued, "echo yes\n"},
        {"execOnDvarStringValue v_str bye \"echo yes\"", {}, queued, ""},
        {"execOnDvarIntValue v_int 7.9 \"echo yes\"", {}, queued, "echo yes\n"},
        {"execOnDvarFloatValue v_float 0.1 \"echo yes\"", {}, queued, "echo yes\n"},
        {"execOnDvarFloatValue v_float 0.10002 \"echo yes\"", {}, queued, ""},
        {"execNowOnDvarStringValue v_str hello \"v_int 1\"", {}, dvar("v_int"), "1"},
        {"execNowOnDvarIntValue v_int 7 \"v_int 2\"", {}, dvar("v_int"), "2"},
        {"execNowOnDvarFloatValue v_float 0.1 \"v_int 3\"", {}, dvar("v_int"), "3"},
        {"play ui_click",
         {},
         [](UiActionScriptsTest*)
         {
             auto c = Calls("SND_PlayLocalSoundAliasByName");
             return c.empty() ? "" : c[0];
         },
         "0 ui_click 0"},
        {"scriptmenuresponse \"go on\"", {}, queued, mr + " go on\n"},
        {"scriptmenuresponse no",
         [](UiActionScriptsTest*) { UI_GetInfo(0)->allowScriptMenuResponse = false; }, queued, ""},
        {"scriptMenuRespondOnDvarStringValue v_str hello yes",
         [](UiActionScriptsTest*) { UI_GetInfo(0)->allowScriptMenuResponse = false; }, queued, mr + " yes\n"},
        {"scriptMenuRespondOnDvarIntValue v_int 8 yes", {}, queued, ""},
        {"scriptMenuRespondOnDvarFloatValue v_float 0.1 yes", {}, queued, mr + " yes\n"},
        {"setLocalVarBool lv 2", {}, local("lv"), "1"},
        {"setLocalVarInt lv -3", {}, local("lv"), "-3"},
        {"setLocalVarFloat lv 1.5", {}, local("lv"), "1.5"},
        {"setLocalVarString lv \"a b\"", {}, local("lv"), "a b"},
        {"setLocalVarInt", {}, local(""), "(none)"},
        {"toggleLocalVarBool lv ; toggleLocalVarBool lv2 ; toggleLocalVarBool lv2",
         {},
         [](UiActionScriptsTest* t) { return t->LocalVar("lv") + t->LocalVar("lv2"); },
         "10"},
        {"setDvarFromLocString ( v_str , \"plain text\" )", {}, dvar("v_str"), "plain text"},
        {"setDvarFromLocString ( dvarString ( v_int ) , x ) ) open a",
         [](UiActionScriptsTest*) { Dvar_SetStringByName("v_int", "v_str"); },
         [](UiActionScriptsTest* t) { return std::string(Dvar_GetString("v_str")) + Bit(t->Open("a")); },
         "x1"},
        {"savegamehide grp", [&](UiActionScriptsTest* t) { t->Run("hide grp"); }, grpFlags, "4 4"},
        {"savegameshow grp", {}, grpFlags, "0 0"},
        {"profilehide grp", {}, grpFlags, "0 0"},
        {"profileshow grp", [&](UiActionScriptsTest* t) { t->Run("hide grp"); }, grpFlags, "4 4"},
        {"nosavehide grp", {}, grpFlags, "0 0"},
        {"saveAvailableHide grp", [&](UiActionScriptsTest* t) { t->Run("hide grp"); }, grpFlags, "4 4"},
        {"coophide grp", {}, grpFlags, "0 0"},
        {"saveDelay",
         {},
         [](UiActionScriptsTest*)
         {
             // The two ones are the flag in the struct and the variable ui_isSaving, which must
             // agree; then comes the name of the menu the script ran in. A null name is shown as
             // "-", since a string cannot be made from a null pointer.
             return Bit(ui_saveTimeGlob.isSaving) + Bit(Dvar_GetBool("ui_isSaving")) +
                    std::string(ui_saveTimeGlob.saveMenuName ? ui_saveTimeGlob.saveMenuName : "-");
         },
         "11main"},
        {"writeSave", {}, [](UiActionScriptsTest*) { return Bit(ui_saveTimeGlob.callWrite); }, "1"},
        {"setSaveExecOnSuccess \"echo saved\"",
         {},
         [](UiActionScriptsTest*)
         { return Bit(ui_saveTimeGlob.hasExecOnSuccess) + ui_saveTimeGlob.execOnSuccess; },
         "1echo saved"},
        {"nextlevel", {}, queued, "disconnect\n"},
        {"sendKey b2 13",
         {},
         [](UiActionScriptsTest*)
         {
             // One sendKey makes two calls, the press with 1 and the release with 0, both to the
             // item's menu. Any other count gives an empty text and fails the row.
             auto c = Calls("Menu_HandleKey");
             return c.size() == 2 ? c[0] + "/" + c[1] : "";
         },
         "main 13 1/main 13 0"},
        {"feederTop", [](UiActionScriptsTest* t) { t->Item("list")->typeData.listBox->startPos[0] = 5; },
         [](UiActionScriptsTest* t)
         { return std::to_string(t->Item("list")->typeData.listBox->startPos[0]); },
         "0"},
        {"feederBottom", [](UiActionScriptsTest* t) { t->Item("list")->typeData.listBox->startPos[0] = 5; },
         [](UiActionScriptsTest* t)
         {
             // The distance from the largest scroll is compared, so the row does not depend on how
             // many lines fit the list.
             itemDef_s* list = t->Item("list");
             return std::to_string(list->typeData.listBox->startPos[0] - Item_ListBox_MaxScroll(0, list));
         },
         "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Rows change variables that later rows read: if "setdvar v_str" left its "two words"
        // behind, the row that compares v_str with HELLO would not match.
        Reset();
        if (c.before)
            c.before(this);
        // Preparations may open menus or run scripts of their own. What they traced or queued is
        // dropped here, so that only the row's script is seen.
        Com_ClearCallTrace();
        Queued();
        // rfind at position 0 tests only the start of the text. The feeder commands scroll the
        // list box of the item they run for, so they need "list" instead of the button.
        const bool listCommand = std::string(c.script).rfind("feeder", 0) == 0;
        Run(c.script, listCommand ? "list" : "button");
        EXPECT_EQ(c.observe(this), c.expected);
    }
}

TEST_F(UiActionScriptsTest, SeparatorsAreSkippedAndALineBreakEndsTheScript)
{
    Menus_OpenByName(dc_, "b");
    Run("open a ; close b");
    EXPECT_TRUE(Open("a"));
    EXPECT_FALSE(Open("b"));

    // The parser does not pass a line break: the empty token there is not a word for the front end, whose
    // commands would read the same empty token again for ever.
    Reset();
    Run("open a\nclose main");
    EXPECT_TRUE(Open("a"));
    EXPECT_TRUE(Open("main"));
    EXPECT_TRUE(Calls("UI_RunMenuScript").empty());
}

TEST_F(UiActionScriptsTest, CloseSelfClosesTheItemsMenuAndOnlyInLowerCase)
{
    Menus_OpenByName(dc_, "Self");
    // In lower case the word stands for the menu of the item, so main closes although a menu named
    // "Self" is open too.
    Run("close self");
    EXPECT_FALSE(Open("main"));
    EXPECT_TRUE(Open("Self"));

    Reset();
    Menus_OpenByName(dc_, "Self");
    // With a capital it is an ordinary menu name, and main is left alone.
    Run("close Self");
    EXPECT_TRUE(Open("main"));
    EXPECT_FALSE(Open("Self"));
}

TEST_F(UiActionScriptsTest, ColoursReadWhatIsGivenOrNothing)
{
    // Three numbers: the alpha stays, and the fore colour counts as set.
    Run("setcolor forecolor 1 0 0");
    // The menu gives the button an alpha of 0.8, and 0.8 * 255 = 204 is what stays.
    EXPECT_EQ(Color(Item("button")->window.foreColor), "255 0 0 204");
    EXPECT_EQ(Flags("button"), WINDOW_VISIBLE | WINDOW_FORECOLORSET);
    // The items' colour needs all four.
    Run("setitemcolor b2 backcolor 1 0 0");
    // The menu source gives b2 no backColor, so it is still all zeros; a partly applied command
    // would show a red of 255.
    EXPECT_EQ(Color(Item("b2")->window.backColor), "0 0 0 0");
    // A menu's script changes its scratch item, not the menu.
    const std::string before = Color(Menu("main")->window.backColor);
    Menu_RunScratchItemScript(dc_, Menu("main"), "setcolor backcolor 1 1 1 1");
    EXPECT_EQ(Color(Menu("main")->window.backColor), before);
}

TEST_F(UiActionScriptsTest, SetDvarJoinsTheTextsOfVariables)
{
    Dvar_RegisterString("b", "left", 0, "");
    Dvar_RegisterString("c", "right", 0, "");
    // The names in the brackets are replaced by the texts of their variables, "left" and "right".
    // The variable a is not registered beforehand: the command makes it. The "a" after "open" is
    // the menu of that name.
    Run("setdvar a dvarString ( b + c ) ; open a");
    EXPECT_STREQ(Dvar_GetString("a"), "leftright");
    EXPECT_TRUE(Open("a"));
    Run("setdvar a dvarString ( c )");
    EXPECT_STREQ(Dvar_GetString("a"), "right");
}

TEST_F(UiActionScriptsTest, OtherWordsGoToTheFrontEndWithTheRestOfTheLine)
{
    // The front end reads its command's name from the cursor; a word its command leaves unread starts the
    // next statement, which is handed on again and finds no name after it.
    const std::string script = "open a ; uiScript startServer now";
    Run(script);
    EXPECT_TRUE(Open("a"));
    // A record is the text left at the cursor, a bar, and the whole script. The first begins right
    // after uiScript; by the second call "now" has been read as a command word, and nothing is
    // left before the bar.
    EXPECT_EQ(Calls("UI_RunMenuScript"), (std::vector<std::string>{" startServer now|" + script, "|" + script}));
}

// For a text field the script lists the keys to choose from: the first by default, the second with
// caps, the third with shift. With both on and only two keys given, the choice by caps stands.
TEST_F(UiActionScriptsTest, SendKeyTypesIntoTheFieldByTheKeyboardsState)
{
    struct Case
    {
        int caps;
        int shift;
        const char* script;
        int key;
    };
    // 'a' is 97, and 97 | 0x400 is 1121, so the first row expects "main 1121 1" and then "main
    // 1121 0". BACKSPACE, a key given by name, arrives as 127 without the extra bit.
    const Case cases[] = {
        {0, 0, "sendKey field a A", 'a' | 0x400},   {1, 0, "sendKey field a A", 'A' | 0x400},
        {1, 1, "sendKey field a A", 'A' | 0x400}, // shift needs a third key
        {0, 1, "sendKey field a A !", '!' | 0x400}, {0, 0, "sendKey field BACKSPACE", 127},
        {0, 0, "sendKey field 8", 8 | 0x400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        Reset();
        // These are set after Reset, which empties the local variables; that is also why they have
        // to be created.
        UILocalVar_SetInt(UILocalVar_FindOrCreate(&dc_->localVars, "skbd_caps"), c.caps);
        UILocalVar_SetInt(UILocalVar_FindOrCreate(&dc_->localVars, "skbd_shift"), c.shift);
        Run(c.script);
        const std::string key = std::to_string(c.key);
        EXPECT_EQ(Calls("Menu_HandleKey"),
                  (std::vector<std::string>{"main " + key + " 1", "main " + key + " 0"}));
        // The field takes the keys as the one being edited; editing itself stays as it was.
        EXPECT_EQ(g_editItem, Item("field"));
        EXPECT_FALSE(g_editingField);
    }

    Reset();
    // An unknown item sends no key and leaves a console message instead of raising an error.
    Run("sendKey nothing a");
    EXPECT_TRUE(Calls("Menu_HandleKey").empty());
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "sendKey: could not find widget named 'nothing'\n");
}

TEST_F(UiActionScriptsTest, AMenuOutsideTheScriptMenusAnswersWithIndexMinusOne)
{
    // The menu "a" has no config string, yet its answer is still sent.
    Menu_RunScratchItemScript(dc_, Menu("a"), "scriptmenuresponse yes");
    EXPECT_EQ(Queued(), "cmd mr 5 -1 yes\n");
    Menu_RunScratchItemScript(dc_, Menu("main"), "scriptmenuresponse yes");
    EXPECT_EQ(Queued(), "cmd mr 5 3 yes\n");
}

TEST_F(UiActionScriptsTest, FocusCommandsReportWhatTheyCouldNotFocus)
{
    Menu_RunScratchItemScript(dc_, Menu("empty"), "focusfirst");
    // The first failure does not end the script: both messages appear, in this order. The second
    // item exists, but without the visible flag it cannot take the focus, which has a message of
    // its own.
    Run("setfocus nothing ; setfocus hidden");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI),
              "focusFirst: no itemDefs in empty were selectable\n"
              "setFocus: could not find widget named 'nothing'\n"
              "^1setFocus: error focusing widget 'hidden' (widget was found but could not accept focus)\n");
    // A text field that takes focus starts editing.
    Run("setfocus field");
    EXPECT_EQ(Calls("Item_TextField_BeginEdit"), std::vector<std::string>{"field"});

    // The item "x" wants focus by variable but has no dvarTest. This is raised with ERR_DROP
    // rather than printed like the failures above, so it has to be caught here.
    const CaughtComError caught =
        CatchComError([&] { Menu_RunScratchItemScript(dc_, Menu("untested"), "setfocusbydvar v_focus"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    // The escape ends after 15 because S is not a hexadecimal digit; a letter from A to F in its
    // place would be read as part of the number.
    EXPECT_EQ(caught.message, "\x15Script_SetFocusByDvar: Item's dvarTest field is empty.");
}
} // namespace
