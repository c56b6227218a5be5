// Server commands through the client game's interpreter: which consumer each letter reaches with which
// arguments, config-string records and ranges, script menus and sound commands.
#include "bgame/bg_shock.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "effects/dynent_level.h"
#include "hud/cg_screen_effects.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "sound/snd_local.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "support/menu_support.h"
#include "support/sound_mix.h"
#include "ui/ui.h"
#include "ui/ui_open_close.h"
#include "ui/ui_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// On a database: the script menus come from zones.
class ServerCmdTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        GfxDefaults_Load();
        CG_RegisterDvars(); // the game messages and effects read them
        R_RegisterDvars();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        clientConnections = connection_.get();
        client_->gameState.dataCount = 1;
        cg_waitingScriptMenu = {};
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        // The front end's menus lived in this test's zones.
        UI_GetInfo(0)->uiDC = {};
        UI_GetInfo(0)->currentMenuType = UIMENU_NONE;
        g_ingameMenusLoaded[0] = false;
        clientUIActives[0].keyCatchers = 0;
        GfxDefaults_Unload();
        cgArray = nullptr;
        clients = savedClients_;
        clientConnections = nullptr;
        cls = {};
        DvarTestOn<DatabaseTest>::TearDown();
    }
    // A zone holding the menus (each "menu { name <name> }") in a menu list of listName.
    static void LoadMenuZone(const char* listName, std::initializer_list<const char*> names)
    {
        std::string source;
        for (const char* name : names)
            source += std::string("menu { name ") + name + " }\n";
        auto compiled = MenuSupport_Compile(source, listName);
        ASSERT_TRUE(compiled);
        FF_LoadZoneBytes(MenuSupport_WriteZone(*compiled), listName);
    }
    static const char* FocusedMenu()
    {
        const menuDef_t* menu = Menu_GetFocused(&UI_GetInfo(0)->uiDC);
        return menu ? menu->window.name : "";
    }
    // A config string in the client's game state.
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // Runs one command text and answers the calls it made, each "name args".
    std::vector<std::string> Run(const char* text)
    {
        Com_ClearCallTrace();
        Cmd_TokenizeString(text);
        CG_ServerCommand(0);
        return Traced();
    }
    static std::vector<std::string> Traced()
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            std::string call = com_callTrace[i];
            if (com_callTraceArgs[i][0])
                call += std::string(" ") + com_callTraceArgs[i];
            out.push_back(call);
        }
        return out;
    }
    CgArrays arrays_;
    cg_s* cg = arrays_.cg.get();
    cgs_t* cgs = arrays_.cgs.get();
    centity_s* ents = arrays_.entities.get();
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    std::unique_ptr<clientConnection_t> connection_ = std::make_unique<clientConnection_t>();
    clientActive_t* savedClients_ = nullptr;
};

using CallList = std::vector<std::string>;

TEST_F(ServerCmdTest, EachLetterReachesItsConsumer)
{
    cg->time = 5000;
    const DynEntTestLevel props(8, 0, false);
    const struct
    {
        const char* text;
        CallList calls;
    } cases[] = {
        {"c hello", {}}, // the messages' texts reach the console: the next test
        {"e hi", {}},
        {"f hi", {}},
        {"g hi", {}},
        // A destroy names a prop of the level: eight models and no brush here.
        {"j 7 0 1 2 3 0 0 1", {"DynEntCl_DestroyEvent 7 0 1 2 3 0 0 1"}},
        {"j 7 2 1 2 3 0 0 1", {}},
        {"j 8 0 1 2 3 0 0 1", {}},
        {"j -1 0 1 2 3 0 0 1", {}},
        {"j 0 1 1 2 3 0 0 1", {}},
        {"n", {}},
        {"B", {}},
        {"A", {}},
        {"", {}},
        {"r 1 stone 0.5 0.25 2", {}}, // the sound letters set the mix: their own test
        {"D 2 0.0004", {}},
        {"F 1 -1", {}},
        {"q 1", {"SND_FadeIn"}},
        {"u", {"UI_ClosePopupScriptMenu 1"}},
        {"L", {"UI_CloseInGameMenu"}},
        {"C 0",
         {"Menus_ShowByName weaponinfo", "Menus_ShowByName weaponinfo_lowdef",
          "Menus_ShowByName offhandinfo"}},
        {"J 2", {"Menus_ShowByName heatinfo"}},
        {"Q 1 2 3 10 10 0.5 0.5 0", {}}, // the amplifier: the next test
        {"R", {}},
        {"1", {"SND_ResetPauseSettingsToDefaults", "UI_Popup victoryscreen"}},
        {"$ 1 2 3 4 0.5", {}}, // the water plop: no water is simulated
        {"* 5 33 9", {}},      // no snapshot yet: no view to play the event against
        {"2 0 0 -1", {}},
        {"Y 0 x", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.text), c.calls) << c.text;
}

TEST_F(ServerCmdTest, TheAmplifierIsPlacedAndStopped)
{
    g_snd.amplifier.listener = &g_snd.listeners[1]; // as sound's start-up points it
    Run("Q 1 2 3 10 20 0.5 0.75 2");
    const snd_amplifier& amp = g_snd.amplifier;
    EXPECT_TRUE(g_snd.listeners[1].active);
    EXPECT_EQ(g_snd.listeners[1].orient.origin[0], 1.0f);
    EXPECT_EQ(g_snd.listeners[1].orient.origin[2], 3.0f);
    EXPECT_EQ(amp.minRadius, 10);
    EXPECT_EQ(amp.maxRadius, 20);
    EXPECT_EQ(amp.minVol, 0.5f);
    EXPECT_EQ(amp.maxVol, 0.75f);
    EXPECT_EQ(amp.falloffExp, 2.0f);
    Run("R");
    EXPECT_FALSE(g_snd.listeners[1].active);
    g_snd.amplifier = {};
    g_snd.listeners[1] = {};
}

TEST_F(ServerCmdTest, TheSoundLettersSetTheMix)
{
    const SoundMixScope mix({"sfx", "music"}, {"stone"});
    Run("r 1 stone 0.5 0.25 2");
    EXPECT_EQ(mix.CurrentRoom(), 1);
    EXPECT_STREQ(g_snd.effect->reverb->name, "stone");
    EXPECT_FLOAT_EQ(g_snd.effect->dryrate, -0.5f / 2000.0f);
    EXPECT_FLOAT_EQ(g_snd.effect->wetrate, 0.25f / 2000.0f);
    Run("D 1 0.0004");
    EXPECT_EQ(mix.CurrentRoom(), 0);
    EXPECT_FALSE(g_snd.envEffects[1].active);

    bg_shellshockParms[3].sound.busVolume[1] = 0.5f;
    Run("E 1 3 0.5");
    EXPECT_EQ(mix.CurrentGroup(), 1);
    EXPECT_FLOAT_EQ(g_snd.busVol->busVol[0].goalvolume, 0.0f);
    EXPECT_FLOAT_EQ(g_snd.busVol->busVol[1].goalvolume, 0.5f);
    EXPECT_FLOAT_EQ(g_snd.busVol->busVol[1].goalrate, -0.5f / 500.0f);
    bg_shellshockParms[3] = {};
    // The victory screen drops the level's mix at once.
    Run("1");
    EXPECT_EQ(mix.CurrentGroup(), 0);
    EXPECT_FALSE(g_snd.busVolGroups[1].active);

    // A priority outside a stack is refused: nothing changes.
    const std::vector<uint8_t> before = mix.RecordBytes();
    const int errors = com_errorPrintsCount;
    for (const char* text :
         {"r 3 stone 1 1 0", "r -1 stone 1 1 0", "D 5 0", "E 5 0 0", "E -1 0 0", "F 5 0", "F -1 0"})
        Run(text);
    EXPECT_EQ(mix.RecordBytes(), before);
    EXPECT_EQ(com_errorPrintsCount, errors + 7);
}

TEST_F(ServerCmdTest, MessageAndEffectLettersReachTheirRecords)
{
    cg->time = 5000;
    cl_consoleRecordCount = 0;
    Run("c hello");
    Run("e hi");
    ASSERT_EQ(cl_consoleRecordCount, 2);
    EXPECT_EQ(cl_consoleRecords[0].channel, CON_CHANNEL_BOLDGAME);
    EXPECT_STREQ(cl_consoleRecords[0].text, "hello");
    EXPECT_EQ(cl_consoleRecords[1].channel, CON_CHANNEL_GAMENOTIFY);
    EXPECT_STREQ(cl_consoleRecords[1].text, "hi");

    Run("U 0.5 100 200");
    EXPECT_FLOAT_EQ(s_screenFade[0].alpha, 127.0f / 255.0f);
    EXPECT_EQ(s_screenFade[0].startTime, 100);
    EXPECT_EQ(s_screenFade[0].duration, 200);
    // Already over by the client time: the fade snapped to its target.
    EXPECT_FLOAT_EQ(s_screenFade[0].alphaCurrent, 127.0f / 255.0f);
    Run("Y 1 quote");
    EXPECT_FLOAT_EQ(s_screenFade[0].alpha, 1.0f / 255.0f);
    EXPECT_EQ(s_screenFade[0].startTime, 6000);
    EXPECT_EQ(s_screenFade[0].duration, 3000);

    Run("X 500 1 0.25");
    EXPECT_EQ(cg->timeScaleTimeEnd - cg->timeScaleTimeStart, 500);
    EXPECT_FLOAT_EQ(cg->timeScaleStart, 1.0f);
    EXPECT_FLOAT_EQ(cg->timeScaleEnd, 0.25f);

    Run("W 300");
    EXPECT_TRUE(cg->refdef.flameFx.enabled);
    EXPECT_EQ(s_screenBurn[0].startTime, 5000);
    EXPECT_EQ(s_screenBurn[0].endTime, 5300);
    Run("W 0");
    EXPECT_EQ(s_screenBurn[0].endTime, 0);
    EXPECT_GT(cg->refdef.flameFx.duration, 0); // the film fades out

    cg->refdef.doubleVision.cur = 0.25f;
    Run("4 250 0.75");
    EXPECT_FLOAT_EQ(cg->refdef.doubleVision.targ, 0.75f);
    EXPECT_FLOAT_EQ(cg->refdef.doubleVision.deltaPerMS, 0.5f / 250.0f);

    // A selection of no weapon stamps the selection time even when nothing changes.
    Run("a 0");
    EXPECT_EQ(cg->weaponSelectTime, 5000);
    Run("( 0");
    EXPECT_EQ(cg->weaponSelectTime_buddy, 5000);

    // The vehicle reticle locks on from now for the duration.
    Run("T 12 300");
    EXPECT_EQ(cg->vehReticleLockOnEntNum, 12);
    EXPECT_EQ(cg->vehReticleLockOnStartTime, 5000);
    EXPECT_EQ(cg->vehReticleLockOnDuration, 300);
}

TEST_F(ServerCmdTest, StateLettersChangeTheClientGame)
{
    cg->time = 700;
    Run("5");
    EXPECT_EQ(cg->generateClientSave, 1);
    Run(":");
    EXPECT_EQ(cg->commitClientSave, 1);
    cg->geomStreamDone = true;
    Run("-");
    EXPECT_FALSE(cg->geomStreamDone);
    Run("0 4");
    EXPECT_EQ(cg->waterDropCount, 4);
    EXPECT_EQ(cg->waterDropStartTime, 700);
    EXPECT_EQ(cg->waterDropStopTime, 0x7FFFFFFF);
    cg->time = 900;
    Run("0 0");
    EXPECT_EQ(cg->waterDropStopTime, 900);
    Run("Y 1 quote");
    EXPECT_EQ(cg->deadquoteStartTime, 900);
    Run("Y 0");
    EXPECT_EQ(cg->deadquoteStartTime, 0);
    cg->equippedOffHand = 3;
    Run("C 0");
    EXPECT_EQ(cg->equippedOffHand, 0);
    EXPECT_EQ(cg->offhandFadeTime, 900);
    // Water sheeting asked for by the server, then stopped.
    R_RegisterDvars();
    Run("! 1 3");
    EXPECT_TRUE(cg->refdef.waterSheetingFx.scriptEnabled);
    EXPECT_EQ(cg->refdef.waterSheetingFx.duration, 3);
    EXPECT_EQ(cg->refdef.waterSheetingFx.startMSec, 900);
    Run("! 0 3");
    EXPECT_FALSE(cg->refdef.waterSheetingFx.enabled);
    EXPECT_FALSE(cg->refdef.waterSheetingFx.scriptEnabled);
    // The event command lends the entity its next state for the event only, played against the next
    // snapshot's view.
    auto snap = std::make_unique<snapshot_s>();
    cg->nextSnap = snap.get();
    ents[5].nextValid = 0;
    Run("* 5 33 9");
    EXPECT_EQ(ents[5].nextState.eventParm, 9);
    EXPECT_EQ(ents[5].nextValid, 0u);
    cg->nextSnap = nullptr;
}

TEST_F(ServerCmdTest, BadIndicesAreIgnored)
{
    for (const char* text :
         {"a -1", "a 100000", "( 100000", "C 100000", "* 1024", "* -1", "9 8 on", "9 -1 on"})
        EXPECT_EQ(Run(text), (CallList{})) << text;
}

TEST_F(ServerCmdTest, UnknownLettersChangeNothing)
{
    for (const char* text : {"w", "x 1", "z", "~ a b", "Z"})
        EXPECT_EQ(Run(text), (CallList{})) << text;
}

TEST_F(ServerCmdTest, ConfigStringRecordsAndRanges)
{
    SetConfigString(1437, "xmodel/a");
    // Weapon 1 of the items is registered.
    WeaponDef rifle{};
    rifle.szInternalName = "rifle";
    WeaponDef* const saved = bg_weaponDefs[1];
    bg_weaponDefs[1] = &rifle;
    bg_lastParsedWeaponIndex = 1;
    // Two records, a marker and the items, each reach their consumer (the vehicle slots' records are
    // cg_media_test's).
    SetConfigString(2890, "2");
    auto calls = Run("d \"123 3 abcb4a 4 jeep\"");
    EXPECT_EQ(calls, (CallList{"CG_ParseAddMarker 291"}));
    EXPECT_EQ(cg_weaponsArray[0][1].registered, 1);
    bg_weaponDefs[1] = saved;
    bg_lastParsedWeaponIndex = 0;
    calls = Run("3 275 16");
    ASSERT_EQ(calls.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(calls[i], "CG_ParseObjectiveChange " + std::to_string(275 + i));
}

TEST_F(ServerCmdTest, ConfigStringAboveTheLastDropsTheGame)
{
    Cmd_TokenizeString("d \"bf0 1 x\"");
    EXPECT_ANY_THROW(CG_ServerCommand(0));
}

// Config string 9 is the fog, an info string keyed by client number: the server sends each client its own
// entry ("\\<its number>\\<fog>"), a game state carries every client's, and the client game reads the entry
// of its own number from either.
TEST_F(ServerCmdTest, TheFogIsTheEntryOfTheClientsOwnNumber)
{
    const struct
    {
        int clientNum;
        const char* configString;
        const char* switchCall;
    } cases[] = {
        {0, "\\0\\10 0.5 0.1 20 1 0.5 0 1500", "R_SwitchFog 1 0 1500"},
        {1, "\\1\\10 0.5 0.1 20 1 0.5 0 700", "R_SwitchFog 1 0 700"},
        {1, "\\0\\10 0.5 0.1 20 1 0.5 0 1500\\1\\10 0.5 0.1 20 1 0.5 0 700", "R_SwitchFog 1 0 700"},
        {1, "\\0\\10 0.5 0.1 20 1 0.5 0 1500", "R_SwitchFog 0 0 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.configString);
        cg->clientNum = c.clientNum;
        SetConfigString(9, c.configString);
        Com_ClearCallTrace();
        CG_ConfigStringModifiedInternal(0, 9);
        const CallList calls = Traced();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.switchCall);
    }
}

// The sun's strings 7 and 8 set the renderer's overrides that the frame reads; empty strings turn them off.
TEST_F(ServerCmdTest, TheSunStringsSetAndResetTheRenderersOverrides)
{
    rg.useSunLightOverride = rg.useSunDirOverride = rg.useSunDirLerp = false;
    const struct
    {
        int index;
        const char* configString;
        bool light;
        bool dir;
        bool lerp;
        float vector[3]; // the colour for 7, the start direction for 8
    } cases[] = {
        {7, "1 0.5 0.25", true, false, false, {1.0f, 0.5f, 0.25f}},
        {8, "0 0 1", true, true, false, {0.0f, 0.0f, 1.0f}},
        {7, "", false, true, false, {1.0f, 0.5f, 0.25f}},
        {8, "1 0 0 0 1 0 100 200", false, true, true, {1.0f, 0.0f, 0.0f}},
        // The sweep's flag is left as it was, unread while the override is off.
        {8, "", false, false, true, {1.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.configString);
        SetConfigString(c.index, c.configString);
        CG_ConfigStringModifiedInternal(0, c.index);
        EXPECT_EQ(rg.useSunLightOverride, c.light);
        EXPECT_EQ(rg.useSunDirOverride, c.dir);
        EXPECT_EQ(rg.useSunDirLerp, c.lerp);
        const float* vector = c.index == 7 ? rg.sunLightOverride : rg.sunDirOverride;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(vector[i], c.vector[i]) << i;
    }
    EXPECT_EQ(rg.sunDirOverrideTarget[1], 1.0f);
    EXPECT_EQ(rg.sunDirLerpBeginTime, 100);
    EXPECT_EQ(rg.sunDirLerpEndTime, 200);
    rg.useSunDirLerp = false;
}

TEST_F(ServerCmdTest, EachConfigStringRangeReachesItsConsumer)
{
    const struct
    {
        int index;
        const char* call;
    } cases[] = {
        {275, "CG_ParseObjectiveChange 275"},
        {298, "CG_ParseAddMarker 298"},
        {9, "R_SwitchFog 0 0 0"},
    };
    for (const auto& c : cases)
    {
        Com_ClearCallTrace();
        CG_ConfigStringModifiedInternal(0, c.index);
        const CallList calls = Traced();
        ASSERT_FALSE(calls.empty()) << c.index;
        EXPECT_EQ(calls.back(), c.call) << c.index;
    }
    // The cull distance reaches the renderer, which keeps it for its far plane without a record.
    SetConfigString(6, "1500");
    CG_ConfigStringModifiedInternal(0, 6);
    EXPECT_EQ(dpvsGlob.cullDist, 1500.0f);
    SetConfigString(6, "");
    CG_ConfigStringModifiedInternal(0, 6);
    EXPECT_EQ(dpvsGlob.cullDist, 0.0f);
    // The first and last target strings reach their target slots.
    SetConfigString(299, "\\ent\\5");
    SetConfigString(330, "\\ent\\6");
    CG_ConfigStringModifiedInternal(0, 299);
    CG_ConfigStringModifiedInternal(0, 330);
    EXPECT_EQ(cg->targets[0].entNum, 5);
    EXPECT_EQ(cg->targets[31].entNum, 6);
    // North and the compass map are read into the client game: a north change reads the map again.
    SetConfigString(1429, "compass_map_changed 0 0 100 100");
    CG_ConfigStringModifiedInternal(0, 1429);
    EXPECT_STREQ(R_MaterialName(cg->compassMapMaterial), "compass_map_changed");
    SetConfigString(1428, "90");
    SetConfigString(1429, "compass_map_again 0 0 100 100");
    CG_ConfigStringModifiedInternal(0, 1428);
    EXPECT_FLOAT_EQ(cg->compassNorthYaw, 90.0f);
    EXPECT_STREQ(R_MaterialName(cg->compassMapMaterial), "compass_map_again");
    // The objective and marker records read their strings.
    SetConfigString(275, "\\state\\4\\str\\Hold");
    SetConfigString(298, "\\vec\\1 2 3\\shader\\m");
    CG_ConfigStringModifiedInternal(0, 275);
    CG_ConfigStringModifiedInternal(0, 298);
    EXPECT_EQ(cgArray[0].objectives[0].state, OBJST_CURRENT);
    EXPECT_STREQ(cgArray[0].objectives[0].string, "Hold");
    EXPECT_EQ(cgArray[0].markers[7].state, MRKST_ACTIVE_VECTOR);
    EXPECT_FLOAT_EQ(cgArray[0].markers[7].vector[2], 3.0f);
    // The map centre is read into the client.
    SetConfigString(12, "1 2 3");
    CG_ConfigStringModifiedInternal(0, 12);
    EXPECT_FLOAT_EQ(cls.mapCenter[0], 1.0f);
    EXPECT_FLOAT_EQ(cls.mapCenter[2], 3.0f);
    // Every other index reaches nothing.
    for (const int index : {1, 5, 269, 274, 331, 1385, 1432, 2672, 2835, 2923, 3006, 3055})
    {
        Com_ClearCallTrace();
        CG_ConfigStringModifiedInternal(0, index);
        EXPECT_EQ(Traced(), (CallList{})) << index;
    }
}

TEST_F(ServerCmdTest, ScriptMenusAnswerBadAndNoop)
{
    Cbuf_Init();
    // The level's script menus, precached from their config strings, and the pause menu.
    LoadMenuZone("ui/scriptmenus/menu_a.menu", {"menu_a"});
    LoadMenuZone("ui/scriptmenus/menu_b.menu", {"menu_b"});
    LoadMenuZone("ui/ingame.txt", {"pausedmenu"});
    SetConfigString(2672 + 3, "menu_a");
    SetConfigString(2672 + 4, "menu_b");
    SetConfigString(2672 + 5, "menu_c");
    CG_PrecacheScriptMenu(0, 2672 + 3);
    CG_PrecacheScriptMenu(0, 2672 + 4);
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Could not load script menu file 'menu_c'\n",
                     CG_PrecacheScriptMenu(0, 2672 + 5));
    UI_LoadIngameMenus(0);

    EXPECT_EQ(Run("t 32"), (CallList{}));
    EXPECT_EQ(Run("t -1"), (CallList{}));
    EXPECT_EQ(Run("t 6"), (CallList{}));
    Run("t 3 1");
    EXPECT_STREQ(FocusedMenu(), "menu_a");
    EXPECT_EQ(UI_GetInfo(0)->uiDC.cursor.x, 639.0f); // a second argument: no pointer
    EXPECT_EQ(UI_GetInfo(0)->currentMenuType, UIMENU_SCRIPT_POPUP);

    // While the pause menu has the screen the popups wait, the latest asked for.
    UiContext* dc = &UI_GetInfo(0)->uiDC;
    Menus_CloseAll(dc);
    ASSERT_TRUE(Menus_OpenByName(dc, "pausedmenu"));
    UI_GetInfo(0)->currentMenuType = UIMENU_INGAME;
    Run("t 3");
    EXPECT_STREQ(cg_waitingScriptMenu.name, "menu_a");
    Run("t 3");
    EXPECT_EQ(cg_waitingScriptMenu.index, 3);
    Run("t 4");
    EXPECT_STREQ(cg_waitingScriptMenu.name, "menu_b");
    EXPECT_STREQ(FocusedMenu(), "pausedmenu");
    CG_CheckOpenWaitingScriptMenu(0);
    EXPECT_STREQ(cg_waitingScriptMenu.name, "menu_b");
    // Once it has gone, the waiting one opens.
    Menus_CloseAll(dc);
    CG_CheckOpenWaitingScriptMenu(0);
    EXPECT_STREQ(cg_waitingScriptMenu.name, "");
    EXPECT_STREQ(FocusedMenu(), "menu_b");
    EXPECT_EQ(dc->cursor.x, 320.0f);
}

TEST_F(ServerCmdTest, TimedHudMenusShowOncePerTime)
{
    cg->time = 100;
    Com_ClearCallTrace();
    CG_MenuShowNotify(0, 0);
    CG_MenuShowNotify(0, 0);
    CG_MenuShowNotify(0, 2);
    CG_MenuShowNotify(0, 2);
    EXPECT_EQ(Traced(), (CallList{"Menus_ShowByName Health", "Menus_ShowByName heatinfo",
                                  "Menus_ShowByName heatinfo"}));
    Com_ClearCallTrace();
    CG_MenuShowNotify(0, 1);
    EXPECT_EQ(Traced(), (CallList{"Menus_ShowByName weaponinfo", "Menus_ShowByName weaponinfo_lowdef",
                                  "Menus_ShowByName offhandinfo"}));
}

TEST_F(ServerCmdTest, SoundCommandsWithinTheirRanges)
{
    SetConfigString(1948 + 1, "first");
    SetConfigString(1948 + 255, "last");
    // Played and stopped on the local player (client 3) of the next snapshot.
    cg->nextSnap = &cg->activeSnapshots[1];
    cg->nextSnap->ps.clientNum = 3;
    EXPECT_EQ(Run("s 1"), (CallList{"Com_PickSoundAlias first 3"}));
    EXPECT_EQ(Run("s 255"), (CallList{"Com_PickSoundAlias last 3"}));
    EXPECT_EQ(Run("s 256"), (CallList{}));
    // An index outside the table dumps the client's reliable commands.
    for (const char* text : {"s 0", "s 257", "s"})
    {
        const int start = com_consoleBufferCurLine;
        EXPECT_EQ(Run(text), (CallList{})) << text;
        ASSERT_NE(start, com_consoleBufferCurLine) << text;
        EXPECT_NE(std::string(com_consoleBuffer[start]).find("Error: cmd "), std::string::npos)
            << com_consoleBuffer[start];
    }
    EXPECT_EQ(Run("k 255"), (CallList{"SND_StopSoundAliasOnEnt 12 last"}));
    EXPECT_EQ(Run("k 255 1"), (CallList{}));
    EXPECT_EQ(Run("E 1 16 0"), (CallList{}));
    EXPECT_EQ(Run("r 1 room 0.5 0.5"), (CallList{}));
    for (const char* text : {"Q 0 0 0 -1 10 0 1 0", "Q 0 0 0 5 4 0 1 0", "Q 0 0 0 0 4 -1 1 0",
                             "Q 0 0 0 0 4 0.5 0.25 0", "Q 0 0 0 0 4 0 1 -1", "Q 0 0 0 0 4 0 1"})
        EXPECT_EQ(Run(text), (CallList{})) << text;
}

// The level scripts' music ("o", the alias by its name) plays as a local sound of the menus' alias system,
// whose loop plays on by itself, until its stop; a command without its alias plays nothing and says so.
TEST_F(ServerCmdTest, TheMusicLettersPlayItsAliasAsALocalSoundAndFadeItOut)
{
    EXPECT_EQ(Run("o yard_theme 1"),
              (CallList{"SND_PlayLocalSoundAliasByName 0 yard_theme 0", "Com_PickSoundAlias yard_theme 0"}));
    const int errors = com_errorPrintsCount;
    MarkConsole();
    EXPECT_EQ(Run("o"), (CallList{}));
    EXPECT_EQ(com_errorPrintsCount, errors + 1);
    EXPECT_EQ(ConsoleText(), "^1ERROR: CG_MusicPlayCmd called with 1 args (should be >= 2)\n");

    // Its stop ("p") fades it out over the milliseconds given; without them nothing stops.
    EXPECT_EQ(Run("p 1500"), (CallList{"SND_FadeOutPlayback -1 1500"}));
    MarkConsole();
    EXPECT_EQ(Run("p"), (CallList{}));
    EXPECT_EQ(com_errorPrintsCount, errors + 2);
    EXPECT_EQ(ConsoleText(), "^1ERROR: CG_MusicStopCmd called with 1 args (should be >= 2)\n");
}
} // namespace
