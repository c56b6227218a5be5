// The client scripts' load at a map start: the 14 places of the callback list whatever is missing, the
// map name that must stay a name, the full list; and the anim-tree instances of a local client.
#include "script/scr_compiler_fixture.h"

#include "anim/xanim.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_scripts.h"
#include "collision/cm_types.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "game_script/game_script.h"
#include "support/cg_arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

struct Callback
{
    int cscr_data_t::*field;
    const char* file;
    const char* label;
};

// In the order the loader lists them, the level script of the map "test" last.
const Callback kCallbacks[] = {
    {&cscr_data_t::delete_, "codescripts/delete", "main"},
    {&cscr_data_t::initstructs, "codescripts/struct", "initstructs"},
    {&cscr_data_t::createstruct, "codescripts/struct", "createstruct"},
    {&cscr_data_t::clientsysstatechange, "clientscripts/_callbacks", "statechange"},
    {&cscr_data_t::maprestart, "clientscripts/_callbacks", "maprestart"},
    {&cscr_data_t::localclientconnect, "clientscripts/_callbacks", "localclientconnect"},
    {&cscr_data_t::localclientdisconnect, "clientscripts/_callbacks", "localclientdisconnect"},
    {&cscr_data_t::entityspawned, "clientscripts/_callbacks", "entityspawned"},
    {&cscr_data_t::scriptmodelspawned, "clientscripts/_callbacks", "scriptmodelspawned"},
    {&cscr_data_t::footstep, "clientscripts/_footsteps", "playFootstep"},
    {&cscr_data_t::activateexploder, "clientscripts/_callbacks", "callback_activate_exploder"},
    {&cscr_data_t::deactivateexploder, "clientscripts/_callbacks", "callback_deactivate_exploder"},
    {&cscr_data_t::levelnotify, "clientscripts/_callbacks", "level_notify"},
    {&cscr_data_t::levelscript, "clientscripts/test", "main"},
};
static_assert(std::size(kCallbacks) == CG_CLIENT_SCRIPT_FUNCTION_COUNT);

// Each label of each file prints "<file> <label>", so a run shows which function a handle starts.
ScrFiles ClientFiles(const std::set<std::string>& missingFiles = {},
                     const std::set<std::string>& missingLabels = {})
{
    // The level editor's client keys, which the load reads once the scripts are compiled.
    ScrFiles files = {{"morvel/clientkeys.txt", "vector origin\nstring targetname\n"}};
    for (const Callback& c : kCallbacks)
    {
        if (missingFiles.count(c.file))
            continue;
        // Only the client folder's scripts take the client extension.
        const std::string name =
            std::string(c.file) + (std::string(c.file).rfind("clientscripts/", 0) == 0 ? ".csc" : ".gsc");
        auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
        if (it == files.end())
            it = files.insert(files.end(), {name, ""});
        if (!missingLabels.count(c.label))
            it->second += std::string(c.label) + "()\n{\n    print(\"" + c.file + " " + c.label + "\");\n}\n";
    }
    return files;
}

class CgScriptsTest : public ScriptCompilerTest
{
  protected:
    void SetUp() override
    {
        ScriptCompilerTest::SetUp();
        Dvar_Shutdown();
        Dvar_Init();
        Dvar_RegisterString("mapname", "", 0, "");
        cg_scr_data = {};
    }
    void TearDown() override
    {
        cg_scr_data = {};
        Dvar_Shutdown();
        ScriptCompilerTest::TearDown();
    }

    static void SetMap(const char* name) { Dvar_SetStringByName("mapname", name); }

    // Loads the client scripts as start-up does; the error text, empty when none.
    static std::string LoadClientScripts()
    {
        ClearPrintHistory();
        const CaughtComError e = CatchComError([] { CGScr_LoadClientScriptsAndAnims(); });
        return e.raised ? e.message : "";
    }

    // What each handle of the record starts: the text its function printed, empty for no handle.
    static std::vector<std::string> Started()
    {
        std::vector<std::string> started;
        for (const Callback& c : kCallbacks)
        {
            const int handle = cg_scr_data.*c.field;
            Scr_TestLog().clear();
            if (handle)
                Scr_FreeThread(Scr_ExecThread(CL, handle, 0), CL);
            started.push_back(Scr_TestLog().empty() ? "" : Scr_TestLog().front());
        }
        return started;
    }

    // What Started gives when the callbacks listed are missing and the others found.
    static std::vector<std::string> Expected(const std::vector<int cscr_data_t::*>& missing)
    {
        std::vector<std::string> expected;
        for (const Callback& c : kCallbacks)
            expected.push_back(std::find(missing.begin(), missing.end(), c.field) != missing.end()
                                   ? ""
                                   : std::string("client ") + c.file + " " + c.label);
        return expected;
    }
};

TEST_F(CgScriptsTest, EachCallbackLandsInItsFieldInLoadOrder)
{
    AddFiles(ClientFiles());
    SetMap("test");
    ASSERT_EQ(LoadClientScripts(), "") << PrintHistory();
    EXPECT_EQ(Started(), Expected({}));
}

struct MissingCase
{
    std::set<std::string> files;
    std::set<std::string> labels;
    std::vector<int cscr_data_t::*> missing;
    const char* print;
    // The level load's drop error for a callback the client game needs; empty when the load goes on.
    const char* error = "";
};

class CgScriptsMissingTest : public CgScriptsTest, public ::testing::WithParamInterface<MissingCase>
{
};

// A missing script or label leaves 0 in its own place, so every later place is read back in step; the
// first missing callback the client game needs drops the level, a missing level script is allowed.
TEST_P(CgScriptsMissingTest, MissingScriptsAndLabelsKeepTheOtherPlaces)
{
    const MissingCase& c = GetParam();
    AddFiles(ClientFiles(c.files, c.labels));
    SetMap("test");
    ASSERT_EQ(LoadClientScripts(), c.error) << PrintHistory();
    EXPECT_NE(PrintHistory().find(c.print), std::string::npos) << PrintHistory();
    if (!*c.error)
    {
        EXPECT_EQ(Started(), Expected(c.missing));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CgScriptsMissingTest,
    ::testing::Values(MissingCase{{"clientscripts/test"},
                                  {},
                                  {&cscr_data_t::levelscript},
                                  "Could not find script 'clientscripts/test'"},
                      MissingCase{{"clientscripts/_footsteps"},
                                  {},
                                  {&cscr_data_t::footstep},
                                  "Could not find script 'clientscripts/_footsteps'",
                                  "\x15"
                                  "Could not find label 'playFootstep' in script 'clientscripts/_footsteps'"},
                      MissingCase{{"codescripts/struct"},
                                  {},
                                  {&cscr_data_t::initstructs, &cscr_data_t::createstruct},
                                  "Could not find script 'codescripts/struct'",
                                  "\x15"
                                  "Could not find label 'initstructs' in script 'codescripts/struct'"},
                      MissingCase{{},
                                  {"maprestart", "level_notify"},
                                  {&cscr_data_t::maprestart, &cscr_data_t::levelnotify},
                                  "Could not find label 'maprestart' in script 'clientscripts/_callbacks'",
                                  "\x15"
                                  "Could not find label 'maprestart' in script 'clientscripts/_callbacks'"}));

// The map name comes from the server and is joined to "clientscripts/": a path is refused before any
// file is looked up, and the level script's place holds 0.
TEST_F(CgScriptsTest, AMapNameThatIsNoPlainNameLoadsNoLevelScript)
{
    ScrFiles files = ClientFiles();
    for (const char* name : {"sub/test", "sub\\test", "../test", "x:test"})
        files.push_back(
            {std::string("clientscripts/") + name + ".csc", "main()\n{\n    print(\"escaped\");\n}\n"});
    files.push_back({"test.csc", "main()\n{\n    print(\"escaped\");\n}\n"});
    AddFiles(files);
    for (const char* name : {"sub/test", "sub\\test", "../test", "x:test", "/test", ""})
    {
        SCOPED_TRACE(name);
        SetMap(name);
        ASSERT_EQ(LoadClientScripts(), "") << PrintHistory();
        const std::string printed = PrintHistory();
        EXPECT_NE(printed.find(std::string("map name '") + name + "' is no plain file name"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("Could not find script 'clientscripts/"), std::string::npos) << printed;
        EXPECT_EQ(Started(), Expected({&cscr_data_t::levelscript}));
        Scr_FreeScripts(CL, 1);
    }
}

TEST_F(CgScriptsTest, WithNoScriptAtAllTheListStillHoldsFourteenZeros)
{
    AddFiles({{"morvel/clientkeys.txt", ""}});
    SetMap("test");
    int handles[CG_SCRIPT_FUNCTION_LIST_SIZE];
    std::fill(std::begin(handles), std::end(handles), -1);
    ScriptFunctions list{CG_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    ClearPrintHistory();
    const CaughtComError e = CatchComError(
        [&]
        {
            CGScr_LoadClientScripts("test", &list);
            Scr_EndLoadScripts(CL);
            Scr_EndLoadAnimTrees(CL);
        });
    ASSERT_FALSE(e.raised) << e.message;
    EXPECT_EQ(list.count, CG_CLIENT_SCRIPT_FUNCTION_COUNT);
    EXPECT_TRUE(
        std::all_of(handles, handles + CG_CLIENT_SCRIPT_FUNCTION_COUNT, [](int h) { return h == 0; }));
    EXPECT_EQ(handles[CG_CLIENT_SCRIPT_FUNCTION_COUNT], -1);
    // The first callback the client game needs is missing: the level ends there.
    EXPECT_EQ(LoadClientScripts(), "\x15"
                                   "Could not find label 'main' in script 'codescripts/delete'");
}

TEST_F(CgScriptsTest, AFullListTakesNoHandleAndSaysSo)
{
    AddFiles(ClientFiles());
    int handles[2] = {7, 7};
    ScriptFunctions list{1, 1, handles};
    ClearPrintHistory();
    Scr_BeginLoadScripts(CL, 0);
    EXPECT_EQ(CGScr_LoadScriptAndLabel(CL, "codescripts/delete", "main", &list), 0);
    EXPECT_EQ(CGScr_LoadLevelScript(CL, "a/b", &list), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(handles[1], 7);
    const std::string printed = PrintHistory();
    const std::string full = "CODE ERROR: GScr_LoadScriptAndLabel: functions->maxSize exceeded";
    ASSERT_NE(printed.find(full), std::string::npos) << printed;
    EXPECT_NE(printed.find(full, printed.find(full) + 1), std::string::npos) << printed;
    list.maxSize = 2;
    EXPECT_EQ(CGScr_LoadScriptAndLabel(CL, "codescripts/delete", "main", &list), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_NE(handles[1], 0);
    Scr_EndLoadScripts(CL);
}

// A level script name longer than the 63 characters of its buffer is cut; the cut name is the one bound.
TEST_F(CgScriptsTest, ALongMapNameBindsTheCutName)
{
    const std::string map(60, 'm');
    const std::string cut = ("clientscripts/" + map).substr(0, 63);
    ScrFiles files = ClientFiles();
    // The loader's own 63 characters leave no room for the extension either.
    files.push_back({cut, "main()\n{\n    print(\"cut\");\n}\n"});
    AddFiles(files);
    SetMap(map.c_str());
    ASSERT_EQ(LoadClientScripts(), "") << PrintHistory();
    Scr_TestLog().clear();
    ASSERT_NE(cg_scr_data.levelscript, 0) << PrintHistory();
    Scr_FreeThread(Scr_ExecThread(CL, cg_scr_data.levelscript, 0), CL);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"client cut"});
}

// Without a local server the client compiles the server's anim scripts, level script and the map's
// entity scripts only for their anim trees: the list keeps a place for each, found or not.
TEST_F(CgScriptsTest, TheServersScriptsAreListedInTheirOrderWhenNoServerRuns)
{
    const char* const anims[] = {"combat",
                                 "concealment_crouch",
                                 "concealment_prone",
                                 "concealment_stand",
                                 "cover_arrival",
                                 "cover_crouch",
                                 "cover_left",
                                 "cover_prone",
                                 "cover_right",
                                 "cover_stand",
                                 "cover_wide_left",
                                 "cover_wide_right",
                                 "death",
                                 "grenade_return_throw",
                                 "init",
                                 "pain",
                                 "move",
                                 "scripted",
                                 "stop",
                                 "grenade_cower",
                                 "flashed"};
    ScrFiles files;
    for (const char* name : anims)
        if (std::string(name) != "pain")
            files.push_back({std::string("animscripts/") + name + ".gsc", "main()\n{\n}\ninit()\n{\n}\n"});
    files.push_back({"maps/test.gsc", "main()\n{\n}\n"});
    files.push_back({"aitype/axis_rifle.gsc", "main()\n{\n}\nprecache()\n{\n}\nspawner()\n{\n}\n"});
    AddFiles(files);
    std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"actor_axis_rifle\"\n}\n";
    MapEnts mapEnts{};
    mapEnts.entityString = entities.data();
    mapEnts.numEntityChars = static_cast<int>(entities.size() + 1);
    MapEnts* saved = cm.mapEnts;
    cm.mapEnts = &mapEnts;
    for (const char* map : {"test", "../test"})
    {
        SCOPED_TRACE(map);
        int handles[CG_SCRIPT_FUNCTION_LIST_SIZE] = {};
        ScriptFunctions list{CG_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
        ClearPrintHistory();
        const CaughtComError e = CatchComError([&] { CGScr_LoadScripts(map, &list); });
        ASSERT_FALSE(e.raised) << e.message << PrintHistory();
        // 21 anim scripts, "scripted" with "init", the level script, the actor class's three labels.
        ASSERT_EQ(list.count, 26);
        for (int i = 0; i < list.count; ++i)
        {
            const bool missing = i == 15 || (i == 22 && std::string(map) != "test");
            EXPECT_EQ(handles[i] == 0, missing) << i;
        }
        Scr_FreeScripts(SCRIPTINSTANCE_SERVER, 1);
    }
    cm.mapEnts = saved;
}

// ---- anim-tree instances ----------------------------------------------------------------------------

class CgAnimTreeInstanceTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        cgArray = arrays_.cg.get();
    }
    void TearDown() override
    {
        cgArray = nullptr;
        Hunk_ResetForTest();
        EngineTest::TearDown();
    }
    // Every tree slot of the local client, in creation order.
    std::vector<XAnimTree_s**> Slots()
    {
        std::vector<XAnimTree_s**> slots;
        for (actorInfo_t& a : arrays_.cg->bgs.actorinfo)
            slots.push_back(&a.pXAnimTree);
        for (actorInfo_t& a : arrays_.cgs->actorCorpseInfo)
            slots.push_back(&a.pXAnimTree);
        for (clientInfo_t& c : arrays_.cg->bgs.clientinfo)
            slots.push_back(&c.pXAnimTree);
        for (clientInfo_t& c : arrays_.cgs->corpseinfo)
            slots.push_back(&c.pXAnimTree);
        return slots;
    }
    CgArrays arrays_;
};

TEST_F(CgAnimTreeInstanceTest, ActorsAndCorpsesTakeTheGameSetAndThePlayersTheirOwn)
{
    XAnim_s* actorSet = reinterpret_cast<XAnim_s*>(0x1000);
    XAnim_s* playerSet = reinterpret_cast<XAnim_s*>(0x2000);
    arrays_.cgs->generic_human.tree.anims = actorSet;
    arrays_.cg->bgs.generic_human.tree.anims = playerSet;
    for (actorInfo_t& corpse : arrays_.cgs->actorCorpseInfo)
        corpse.entityNum = 12;
    CG_LoadAnimTreeInstances(0);
    const std::vector<XAnimTree_s**> slots = Slots();
    ASSERT_EQ(slots.size(), 57u);
    std::set<XAnimTree_s*> trees;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        ASSERT_NE(*slots[i], nullptr) << i;
        trees.insert(*slots[i]);
        EXPECT_EQ(XAnimGetAnims(*slots[i]), i < 48 ? actorSet : playerSet) << i;
    }
    EXPECT_EQ(trees.size(), 57u);
    for (const actorInfo_t& corpse : arrays_.cgs->actorCorpseInfo)
        EXPECT_EQ(corpse.entityNum, -1);
    // Clearing keeps the trees; freeing forgets each of them.
    CG_ClearAnimTreeInstances(0);
    for (XAnimTree_s** slot : slots)
        EXPECT_NE(*slot, nullptr);
    CG_FreeAnimTreeInstances(0);
    for (XAnimTree_s** slot : slots)
        EXPECT_EQ(*slot, nullptr);
}

TEST_F(CgAnimTreeInstanceTest, TreesNeverCreatedAreLeftAlone)
{
    CG_ClearAnimTreeInstances(0);
    CG_FreeAnimTreeInstances(0);
    for (XAnimTree_s** slot : Slots())
        EXPECT_EQ(*slot, nullptr);
}
} // namespace
