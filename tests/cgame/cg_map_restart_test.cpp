// The map restart: the steps each kind of restart reaches, in order, with the client-only entities
// spawned again and the client scripts restarted with their callbacks.
#include "cscr_methods_fixture.h"

#include "support/fx_defaults.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_spawn.h"
#include "collision/cm_types.h"
#include "core/com_dobj.h"
#include "core/common.h"
#include "effects/fx_system.h"
#include "render/r_dvars.h"
#include "script/scr_stringlist.h"
#include "support/xmodel_store.h"

#include <cstdlib>
#include <string>

namespace
{
class CgMapRestartTest : public CScrMethodTest
{
  protected:
    void SetUp() override
    {
        CScrMethodTest::SetUp();
        // The restart starts the fire, whose effects no zone here holds.
        FxDefaults_Add();
        Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
        CG_RegisterDvars();
        R_RegisterDvars();
        savedMapEnts_ = cm.mapEnts;
        mapEnts_ = {"test", text_.data(), static_cast<int>(text_.size() + 1)};
        cm.mapEnts = &mapEnts_;
        savedScrData_ = cg_scr_data;
        DObjInit();
        Com_InitDObj();
    }
    void TearDown() override
    {
        for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
        {
            if (cg_fakeEntitiesInuseArray[0][slot])
                CScr_FreeEntityFields(&cg_fakeEntitiesArray[0][slot].cent);
        }
        CG_ShutdownFakeEntities(0);
        FX_ShutdownSystem(0); // the restart started the effects, which the level's end stops
        cm.mapEnts = savedMapEnts_;
        cg_scr_data = savedScrData_;
        DObjShutdown();
        CScrMethodTest::TearDown();
    }

    // Loads the level's callbacks and restarts with them as the client game would.
    std::vector<std::string> Restart(int savepersist, bool loadsavegame, std::string* error = nullptr)
    {
        AddFiles({{"clientscripts/_callbacks.csc",
                   "maprestart()\n{\n    record(\"maprestart\");\n}\n"
                   "localclientconnect(n)\n{\n    record(\"localclientconnect\", n);\n}\n"}});
        const std::vector<int> handles = LoadHandles(
            {"clientscripts/_callbacks"},
            {{"clientscripts/_callbacks", "maprestart"}, {"clientscripts/_callbacks", "localclientconnect"}},
            SCRIPTINSTANCE_CLIENT);
        cg_scr_data = {};
        cg_scr_data.maprestart = handles[0];
        cg_scr_data.localclientconnect = handles[1];
        // What the old run leaves behind: a client-only entity, a shown damage and the third-person view.
        centity_s* old = CG_Spawn(0);
        old->pose.origin[0] = 9.0f;
        oldNumber_ = old->nextState.number;
        const auto root = static_cast<uint16_t>(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER));
        DObjModel_s model = {&store_.Build("crate", {root}, {}, {}, {{0, 0, 0}}, 10), 0, false};
        EXPECT_NE(Com_ClientDObjCreate(&model, 1, nullptr, oldNumber_, 0), nullptr);
        cgArray[0].v_dmg_time = 300;
        cgArray[0].cursorHintFade = 7;
        Dvar_SetInt(cg_thirdPerson, 1);
        client_->cmds[3].serverTime = 99;
        Com_ClearCallTrace();
        Scr_TestLog().clear();
        const CaughtComError e = CatchComError([&] { CG_MapRestart(0, savepersist, loadsavegame); });
        if (error)
            *error = e.raised ? e.message : "";
        else
            EXPECT_FALSE(e.raised) << e.message;
        return Trace();
    }

    std::string text_ = "{\n\"classname\" \"worldspawn\"\n}\n"
                        "{\n\"classname\" \"script_model\"\n\"spawnflags\" \"2\"\n\"origin\" \"4 5 6\"\n}\n";
    MapEnts mapEnts_ = {};
    XModelStore store_;
    int oldNumber_ = 0; // the old run's client-only entity
    MapEnts* savedMapEnts_ = nullptr;
    cscr_data_t savedScrData_ = {};
};

// The client systems reset, as every restart begins.
// The sound's restart, with no sound started here, is the client-game start alone: its pause settings and
// resets, the master faded in last.
const std::vector<std::string> kResetSteps = {"DynEntCl_InitEntities",
                                              "CG_FreeClientDObjInfo",
                                              "CG_FreeEntityDObjInfo",
                                              "R_GeomStreamNotifyLevelRestart",
                                              "FX_KillAllEffects",
                                              "FX_InitSystem",
                                              "SND_ResetPauseSettingsToDefaults",
                                              "Snd_WhizbyReset",
                                              "Snd_AutoSimReset",
                                              "Snd_WaterInit",
                                              "SND_FadeIn"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The rumbles stopped and the entity string loaded; without a save, the old client-only entity freed (its
// animated object with it, which the tests check) and those of the entity string spawned from its start,
// then the client scripts restarted with their structs (read from the entity string rewound once more) and
// level.
const std::vector<std::string> kRespawnAndScripts = {"CG_StopAllRumbles", "G_LoadMapEntity",
                                                     "G_ResetEntityParsePoint", "G_ResetEntityParsePoint",
                                                     "G_ResetEntityParsePoint"};

// The flames started over (their console variables registered once), the weapon's animation trees reset
// (no view model here to show it), the 16 objectives parsed again and the entity string released.
std::vector<std::string> Ending()
{
    std::vector<std::string> out = {"Flame_Init_DVars"};
    for (int i = 0; i < 16; ++i)
        out.push_back("CG_ParseObjectiveChange");
    out.push_back("G_FreeMapEntity");
    return out;
}

TEST_F(CgMapRestartTest, KeepingThePersistentStateLeavesTheMenusOpenAndRestartsTheScripts)
{
    const std::vector<std::string> trace = Restart(1, false);
    EXPECT_EQ(trace, Join({kResetSteps, kRespawnAndScripts, Ending()}));
    // The old client-only entity gave way, with its animated object, to the one of the entity string.
    EXPECT_EQ(Com_GetClientDObj(oldNumber_, 0), nullptr);
    EXPECT_EQ(cg_numFakeEntities[0], 1);
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.pose.origin[0], 4.0f);
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.nextState.eType, ET_SCRIPTMOVER);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"\"maprestart\"", "\"localclientconnect\" 0"}));
    EXPECT_EQ(cgArray[0].mapRestart, 1);
    EXPECT_EQ(cgArray[0].v_dmg_time, 0);
    EXPECT_EQ(cgArray[0].cursorHintFade, 0);
    EXPECT_EQ(cgArray[0].lastHealthLerpDelay, 1);
    EXPECT_EQ(cg_thirdPerson->current.integer, 0);
    EXPECT_TRUE(hud_drawHUD->current.enabled);
    EXPECT_EQ(client_->cmds[3].serverTime, 0);
}

TEST_F(CgMapRestartTest, ARestartWithoutThePersistentStateClosesTheMenus)
{
    const std::vector<std::string> trace = Restart(0, false);
    // The script menus close without a response to the server, then every menu.
    EXPECT_EQ(
        trace,
        Join({kResetSteps, {"UI_ClosePopupScriptMenu", "UI_CloseAllMenus"}, kRespawnAndScripts, Ending()}));
    EXPECT_EQ(Com_GetClientDObj(oldNumber_, 0), nullptr);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"\"maprestart\"", "\"localclientconnect\" 0"}));
}

TEST_F(CgMapRestartTest, LoadingASaveKeepsTheEntitiesAndScriptsAndRestoresTheClientData)
{
    std::string error;
    const std::vector<std::string> trace = Restart(1, true, &error);
    // Neither the entity string's entities nor the scripts come back; the save's client data is read
    // instead (there is none here, so the restore refuses it).
    EXPECT_EQ(trace, Join({kResetSteps, {"CG_StopAllRumbles", "G_LoadMapEntity", "Flame_Init_DVars"}}));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Scr_TestLog().empty());
    EXPECT_EQ(cg_numFakeEntities[0], 1);
    EXPECT_EQ(cg_fakeEntitiesArray[0][0].cent.pose.origin[0], 9.0f);
    EXPECT_NE(Com_GetClientDObj(oldNumber_, 0), nullptr); // nor its animated object
}
// The old run's animations end with it: the actors', corpses' and players' trees are cleared of what
// they played, the trees themselves kept for the new run.
TEST_F(CgMapRestartTest, TheAnimationTreesOfActorsAndPlayersAreCleared)
{
    XAnimInit();
    static std::vector<void*> blocks;
    auto alloc = [](int size) -> void*
    {
        blocks.push_back(std::calloc(1, static_cast<size_t>(size)));
        return blocks.back();
    };
    XAnim_s* anims = XAnimCreateAnims("restart", 1, alloc);
    std::vector<XAnimTree_s**> slots = {
        &cgArray[0].bgs.actorinfo[3].pXAnimTree, &cgsArray[0].actorCorpseInfo[1].pXAnimTree,
        &cgArray[0].bgs.clientinfo[0].pXAnimTree, &cgsArray[0].corpseinfo[2].pXAnimTree};
    std::vector<XAnimTree_s*> trees;
    for (XAnimTree_s** slot : slots)
    {
        *slot = XAnimCreateTree(anims, alloc);
        trees.push_back(*slot);
        ASSERT_NE(XAnimAllocInfoWithParent(*slot, 0, 0, 0, 0), 0u);
        ASSERT_NE(XAnimGetInfoIndex(*slot, 0), 0u);
    }
    Restart(1, false);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ(*slots[i], trees[i]) << i << ": the tree is kept";
        EXPECT_EQ(XAnimGetInfoIndex(trees[i], 0), 0u) << i << ": and holds no animation";
        *slots[i] = nullptr;
    }
    for (void* block : blocks)
        std::free(block);
    blocks.clear();
}
} // namespace
