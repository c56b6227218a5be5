// The owner-draw dispatch: which drawer each id reaches, the ids that draw nothing, the HUD switches, the
// heat bar under the in-game menu, the grenade slots, the light-gun menu, the tank colours and the menus'
// own ids before the client game runs.
#include "hud_ownerdraw_fixture.h"

#include "bgame/bg_public.h"
#include "cgame/cg_event.h"
#include "cgame/cg_players_services.h"
#include "cgame/cg_vehicle_client.h"
#include "client/cl_bindings.h"
#include "core/q_shared.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_player_names.h"
#include "hud/hud_cgame.h"
#include "server/sv_local.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"
#include "ui/ui_ownerdraw.h"

#include <cstring>
#include <functional>
#include <map>

namespace
{
// The drawers built here draw into the sink in the fixture's state; 111, 198 (the player names: the local
// player is the only player, and his own name is never drawn) and 323 answer with nothing, and so do the
// tank, the light-gun menu and the vehicle reticle and targets without a ridden vehicle, a closed menu and
// no targets (their own tests paint them through the dispatch); the north coordinate strip has no room for
// a label in the item all ids share.
const std::vector<int> kDrawing = {5,   6,   7,   81,  82,  116, 117, 118, 119, 120, 310,
                                   311, 312, 313, 314, 315, 316, 317, 318, 319, 320};
const std::vector<int> kEmptyDrawers = {111, 162, 198, 323, 95, 96, 136, 137, 138, 139, 190, 191, 192};

std::vector<std::string> TraceWithArgs()
{
    std::vector<std::string> out;
    for (int i = 0; i < com_callTraceCount; ++i)
        out.push_back(com_callTraceArgs[i][0] ? std::string(com_callTrace[i]) + " " + com_callTraceArgs[i]
                                              : std::string(com_callTrace[i]));
    return out;
}

class HudDispatchTest : public HudOwnerDrawTest
{
  protected:
    // A state in which every ammo drawer has something to show: low clips and reserves, a hot weapon, a
    // reloading buddy with a low clip.
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        HoldRifle(5, 10);
        defs_[W_RIFLE].overheatWeapon = 1;
        ps().heatpercent[defs_[W_RIFLE].iHeatIndex] = 50.0f;
        BuddyHolds(W_PISTOL, 2, 0);
        ps().weaponstate_buddy = WEAPON_RELOADING;
    }
};
} // namespace

TEST_F(HudDispatchTest, EveryIdFromFiveTo323ReachesItsDrawerOrDrawsNothing)
{
    // The player HUD's drawers, each given the state in which it draws and known by what only it draws:
    // the item's own material, the drawer's own material, or its text. The d-pad's slot drawers get only
    // their own slot in use, so that an id reaching another slot would draw nothing.
    Dvar_RegisterBool("wii_actionSlotActive", false, 0, "");
    Dvar_RegisterBool("wii_nunchuk_aiming_scope_enabled", true, 0, "");
    Dvar_RegisterString("ui_deadquote", "Die well", 0, "");
    Material* const item = Material_RegisterHandle("item_material", 7);
    auto oneSlot = [this](int slot)
    {
        for (int i = 0; i < 4; ++i)
            ps().actionSlotType[i] = ACTIONSLOTTYPE_DONOTHING;
        ps().actionSlotType[slot] = ACTIONSLOTTYPE_SPECIFYWEAPON;
        ps().actionSlotParam[slot].specifyWeapon.index = W_PISTOL;
        Give(W_PISTOL, 12);
        defs_[W_PISTOL].dpadIcon = Material_RegisterHandle("dpad_pistol", 7);
        cgMedia.hudDpadArrow = Material_RegisterHandle("hud_dpad_arrow", 7);
    };
    auto hurt = [this]
    {
        Dvar_SetBoolByName("cg_drawHealth", true);
        cg().healthFadeTime = cg().time;
        cg().nextSnap->ps.stats[0] = 20;
        cg().nextSnap->ps.stats[2] = 100;
    };
    struct RealDrawer
    {
        std::function<void()> setup;
        std::string mark;
    };
    // A frag grenade (3 left) and a flash grenade (2 left) in the offhand slots, shown, the flash one
    // equipped and chosen as the second class.
    const auto armOffhands = [this]
    {
        GPad_InitAll(); // the icon's highlight reads the remote's twist
        const unsigned int grenades[2] = {W_GRENADE, W_SMG};
        const OffhandClass classes[2] = {OFFHAND_CLASS_FRAG_GRENADE, OFFHAND_CLASS_FLASH_GRENADE};
        const char* icons[2] = {"hud_frag", "hud_flash"};
        const char* names[2] = {"FRAG", "FLASH"};
        for (int i = 0; i < 2; ++i)
        {
            WeaponDef& def = defs_[grenades[i]];
            def.inventoryType = WEAPINVENTORY_OFFHAND;
            def.offhandClass = classes[i];
            def.hudIcon = Material_RegisterHandle(icons[i], 7);
            def.szDisplayName = names[i];
            def.iClipIndex = static_cast<int>(grenades[i]);
            Give(grenades[i]);
            ps().ammoclip[grenades[i]] = static_cast<int16_t>(3 - i);
        }
        ps().offhandSecondary = static_cast<OffhandSecondaryClass>(1);
        cg().equippedOffHand = W_SMG;
        cg().offhandFadeTime = cg().time;
    };
    const auto showObjectives = [this]
    {
        cg().showScores = 1;
        cg().objectives[0].state = OBJST_ACTIVE;
        I_strncpyz(cg().objectives[0].string, "Take the bridge", sizeof(cg().objectives[0].string));
    };
    // The compass shown just now over a square map, with a battle marker and a location selection.
    const auto showCompass = [this]
    {
        cg().compassFadeTime = cg().time;
        cg().compassNorth[0] = 1.0f;
        cg().compassMapWorldSize[0] = 1000.0f;
        cg().compassMapWorldSize[1] = 1000.0f;
        cg().compassMapMaterial = Material_RegisterHandle("compass_map", 7);
        cg().markers[0].state = MRKST_ACTIVE_VECTOR;
        std::strcpy(cg().markers[0].shader, "battle_marker");
        cg().markers[0].scale = 1.0f;
        ps().locationSelectionInfo = (63 << 2) | 1;
        cg().selectedLocation[0] = 0.5f;
        cg().selectedLocation[1] = 0.5f;
        cgMedia.objectiveMaterials[0] = Material_RegisterHandle("objective", 7);
        objectiveInfo_t& objective = cg().objectives[1];
        objective.state = OBJST_CURRENT;
        objective.origin[0][0] = 1000.0f;
        objective.ringTime = -1;
        CG_ClearCompassPingData();
        centity_s& friendly = cg_entitiesArray[0][100];
        friendly.nextState.number = 100;
        friendly.nextState.eType = ET_ACTOR;
        friendly.pose.origin[1] = 500.0f;
        CG_CompassUpdateActorInfo(0, 100);
        for (int kind = 1; kind <= 6; ++kind)
        {
            centity_s& vehicle = cg_entitiesArray[0][200 + kind];
            vehicle.nextState.number = 200 + kind;
            vehicle.nextState.un1.vehicleCompassType = static_cast<uint8_t>(kind);
            vehicle.nextState.lerp.u.vehicle.drawOnCompass = 1;
            vehicle.pose.origin[0] = 100.0f * static_cast<float>(kind);
            CG_CompassUpdateVehicleInfo(0, 200 + kind);
        }
    };
    const std::map<int, RealDrawer> real = {
        {122, {showCompass, "quad 247.5 97.5"}}, // at the centre, the player arrow's size
        {123, {showCompass, "material=battle_marker"}},
        {150, {showCompass, "quad 247.5 97.5"}},
        {151, {showCompass, "pic 100 100 320 20 0 0 1 1"}},
        {159, {showCompass, "picrotst 100 100 320 20"}},
        {160, {showCompass, "text \"35 \""}},
        {161, {showCompass, "text \"7 \""}},
        {163, {showCompass, "text \"37\""}},
        {180, {showCompass, "pic 252 102 16 16 0 0 1 1"}}, // the map's square inside its border
        {181, {showCompass, "material=compass_map"}},
        {183, {showCompass, "quad 242 92"}}, // on the map where the player stands
        {186, {showCompass, "material=$default"}},
        {187, {showCompass, "pic 250 100 4 4 0 0 0.5 0.5"}},
        {189, {showCompass, "material=item_material"}},
        // The offhand pieces: the frag class, then the second class (the flash grenade).
        {103, {armOffhands, "material=hud_frag"}},
        {104, {armOffhands, "material=hud_flash"}},
        {105, {armOffhands, "text \"3\""}},
        {106, {armOffhands, "text \"2\""}},
        {107, {armOffhands, "text \"WEAPON_FRAGGRENADE\""}},
        {108, {armOffhands, "text \"WEAPON_FLASHGRENADE\""}},
        // The highlight frames the equipped class only.
        {109,
         {[this, armOffhands]
          {
              armOffhands();
              cg().equippedOffHand = W_GRENADE;
          },
          "material="}},
        {110, {armOffhands, "material="}},
        {20,
         {[this]
          {
              cgMedia.stanceMaterials[0] = Material_RegisterHandle("stance_stand", 7);
              cg().stanceFadeTime = cg().time;
          },
          "material=stance_stand"}},
        {71,
         {[this]
          {
              Dvar_SetBoolByName("wii_nunchuk_aiming_scope_enabled", true);
              defs_[W_RIFLE].overlayReticle = static_cast<weapOverlayReticle_t>(1);
              ps().fWeaponPosFrac = 1.0f;
          },
          "HOLD_BREATH"}},
        {72,
         {[this]
          {
              cgMedia.hintMaterials[3] = Material_RegisterHandle("hint_usable", 7);
              cg().nextSnap->ps.cursorHint = 3;
              cg().nextSnap->ps.cursorHintString = -1;
          },
          "material=hint_usable"}},
        {79, {hurt, "pic 100 100 64 20 0 0 0.2 1"}}, // the bar cut to the health left
        {80, {[this] { ps().mantleState.flags = 0x10; }, "MANTLE\""}},
        {97, {[this] { cg().deadquoteStartTime = cg().time - 250; }, "\"Die well\""}},
        {98, {hurt, "rgba(227 46 3 255) material=item_material"}}, // the injured pulse
        {112,
         {[&]
          {
              // hurt, halfway up the overlay's first pulse
              hurt();
              cg().healthOverlayHurt = true;
              cg().healthOverlayPulseTime = cg().time - 75;
              cg().healthOverlayPulseDuration = 150;
              cg().healthOverlayFromAlpha = 0.0f;
              cg().healthOverlayToAlpha = 1.0f;
          },
          "rgba(255 255 255 128) material=item_material"}},
        {113, {[this] { CG_SetInvalidCmdHint(&cg(), INVALID_CMD_NO_AMMO_BULLETS); }, "\"WEAPON_NO_AMMO\""}},
        {114,
         {[this]
          {
              BG_RegisterDvars();
              cg().sprintFadeTime = cg().time;
              ps().sprintState.sprintStartMaxLength = 4000;
              ps().sprintState.lastSprintStart = cg().time - 2000;
              ps().sprintState.lastSprintEnd = cg().time;
          },
          "pic 100 100 160 20 0 0 0.5 1"}}, // half the sprint left
        {115, {[this] { cg().sprintFadeTime = cg().time; }, "material=item_material"}},
        {130, {[this] { CG_SetSuccessfulCmdHint(&cg(), SUCCESSFUL_CMD_WEAPNEXT); }, "\"Next Weapon\""}},
        {165,
         {[&]
          {
              oneSlot(1);
              cgMedia.wii_dpad_left = Material_RegisterHandle("wii_dpad_left", 7);
          },
          "material=wii_dpad_left"}},
        {166, {[&] { oneSlot(0); }, "material=dpad_pistol"}},
        {167, {[&] { oneSlot(1); }, "material=dpad_pistol"}},
        {168, {[&] { oneSlot(2); }, "material=dpad_pistol"}},
        {169, {[&] { oneSlot(3); }, "material=dpad_pistol"}},
        {290, {[&] { oneSlot(0); }, "material=item_material"}},
        {291, {[&] { oneSlot(1); }, "material=item_material"}},
        {292, {[&] { oneSlot(2); }, "material=item_material"}},
        {293, {[&] { oneSlot(3); }, "material=item_material"}},
        {294, {[&] { oneSlot(0); }, "pic 180 102.4 160 5 0 0 1 1"}}, // each arrow at its own side
        {295, {[&] { oneSlot(1); }, "pic 180 112.6 160 5 0 1 1 0"}},
        {296, {[&] { oneSlot(2); }, "picflip 138.4 105 80 10 0 0 1 1"}},
        {297, {[&] { oneSlot(3); }, "picflip 301.6 105 80 10 0 1 1 0"}},
        {321,
         {[this]
          {
              // the buddy may carry the pistol he holds; the player's hint refresh gives him the hint
              defs_[W_PISTOL].buddyAllowed = 1;
              cgMedia.hintMaterials[6 + W_PISTOL] = Material_RegisterHandle("hint_pistol", 7);
              cg().nextSnap->ps.cursorHint = 6 + W_PISTOL;
              cg().nextSnap->ps.cursorHintString = -1;
              Draw(CG_CURSORHINT);
          },
          "material=hint_pistol"}},
        {322, {[] { failedBuddyModeAttempt = true; }, "\"PLATFORM_BUDDY_SUSPENDED\""}},
        {90,
         {[this] {
              s_centerPrint[0] = {cg().time - 10, "Hold the line"};
          },
          "\"Hold the line\""}},
        // The objectives panel, shown for good; the compass, just shown, with a current objective ahead,
        // a friendly and a vehicle of each kind.
        {99, {showObjectives, "\"CGAME_MISSIONOBJECTIVES\""}},
        {100, {showObjectives, "\"Take the bridge\""}},
        {101, {showObjectives, "pic 0 0 640 480"}},
        {102, {showObjectives, "material=white"}},
        {145, {showCompass, "material=objective"}},
        {146, {showCompass, "material=item_material"}},
        {152, {showCompass, "material=objective"}},
        {153, {showCompass, "material=item_material"}},
        {154, {showCompass, "material=item_material"}},
        {155, {showCompass, "material=item_material"}},
        {156, {showCompass, "material=item_material"}},
        {157, {showCompass, "material=item_material"}},
        {164, {showCompass, "\"m\""}},
        {182, {showCompass, "material=objective"}},
        {184, {showCompass, "material=item_material"}},
    };

    int reached = 0;
    for (int id = CG_OWNERDRAW_FIRST; id <= CG_OWNERDRAW_LAST; ++id)
    {
        Dvar_SetBoolByName("wii_zapper_menu_overlay_enabled", true);
        const auto realDrawer = real.find(id);
        if (realDrawer != real.end())
            realDrawer->second.setup();
        const std::vector<std::string> lines = Draw(id, 100.0f, 100.0f, 320.0f, 20.0f, item);
        const std::vector<std::string> trace = TraceWithArgs();
        if (realDrawer != real.end())
        {
            EXPECT_TRUE(Has(lines, realDrawer->second.mark)) << id << " " << realDrawer->second.mark;
            ++reached;
        }
        else if (std::find(kDrawing.begin(), kDrawing.end(), id) != kDrawing.end())
        {
            EXPECT_FALSE(lines.empty()) << id;
            ++reached;
        }
        else
        {
            if (std::find(kEmptyDrawers.begin(), kEmptyDrawers.end(), id) != kEmptyDrawers.end())
                ++reached;
            EXPECT_TRUE(lines.empty()) << id;
            EXPECT_TRUE(trace.empty()) << id << " " << (trace.empty() ? "" : trace[0]);
        }
    }
    EXPECT_EQ(reached, 99);
    cgMedia = {};
}

TEST_F(HudDispatchTest, ThePlayerNamesIdFollowsAFriendsHead)
{
    // The local player seen from outside, on a side, his head in plain view.
    cg().clientNum = 0;
    cg().renderingThirdPerson = 1;
    cg().bgs.clientinfo[0].team = TEAM_ALLIES;
    Dvar_SetBoolByName("cg_drawThroughWalls", true);
    centity_s& self = cg_entitiesArray[0][0];
    self.nextState.number = 0;
    self.nextState.eType = ET_PLAYER;
    cg().nextSnap->store = {0, svs.nextSnapshotEntities[0], 0, 0};
    cg().nextSnap->numEntities = 1;
    svs.snapshotEntities[0][svs.nextSnapshotEntities[0]++ % NUM_SNAPSHOT_ENTITIES] = self.nextState;
    CG_ClearOverheadFade();
    EXPECT_TRUE(Draw(198).empty());
    EXPECT_TRUE(overheadFade[0].visible);
    EXPECT_EQ(overheadFade[0].startTime, cg().time);
    CG_ClearOverheadFade();
}

TEST_F(HudDispatchTest, IdsOutsideTheRangeAndASwitchedOffHudDrawNothing)
{
    for (int id : {-1, 0, 4, 324, 65535})
    {
        EXPECT_TRUE(Draw(id).empty()) << id;
        EXPECT_EQ(com_callTraceCount, 0) << id;
    }
    for (const char* hud : {"cg_drawHUD", "hud_drawHUD"})
    {
        Dvar_SetBoolByName(hud, false);
        EXPECT_TRUE(Draw(5).empty()) << hud;
        EXPECT_TRUE(Draw(20).empty() && com_callTraceCount == 0) << hud;
        Dvar_SetBoolByName(hud, true);
    }
}

TEST_F(HudDispatchTest, TheHeatBarHidesOnlyUnderTheInGameMenu)
{
    EXPECT_FALSE(Draw(CG_PLAYER_HEAT_VALUE).empty());
    clientUIActives[0].keyCatchers = KEYCATCH_UI;
    UI_GetInfo(0)->currentMenuType = UIMENU_INGAME;
    EXPECT_TRUE(Draw(CG_PLAYER_HEAT_VALUE).empty());
    UI_GetInfo(0)->currentMenuType = UIMENU_SCRIPT_POPUP; // another menu holds the keys
    EXPECT_FALSE(Draw(CG_PLAYER_HEAT_VALUE).empty());
    clientUIActives[0].keyCatchers = 0;
    UI_GetInfo(0)->currentMenuType = UIMENU_INGAME; // the menu is active without holding the keys
    EXPECT_FALSE(Draw(CG_PLAYER_HEAT_VALUE).empty());
}

TEST_F(HudDispatchTest, TheSecondGrenadeSlotsFollowTheOffhandSecondaryChoice)
{
    // A frag and a flash and a smoke grenade; the second slots show the class the choice names.
    const unsigned int grenades[3] = {W_GRENADE, W_SMG, W_PISTOL};
    const OffhandClass classes[3] = {OFFHAND_CLASS_FRAG_GRENADE, OFFHAND_CLASS_FLASH_GRENADE,
                                     OFFHAND_CLASS_SMOKE_GRENADE};
    const char* icons[3] = {"hud_frag", "hud_flash", "hud_smoke"};
    for (int i = 0; i < 3; ++i)
    {
        WeaponDef& def = defs_[grenades[i]];
        def.inventoryType = WEAPINVENTORY_OFFHAND;
        def.offhandClass = classes[i];
        def.hudIcon = Material_RegisterHandle(icons[i], 7);
        def.iClipIndex = static_cast<int>(grenades[i]);
        Give(grenades[i]);
        ps().ammoclip[grenades[i]] = 2;
    }
    cg().offhandFadeTime = cg().time;
    GPad_InitAll(); // the icon's highlight reads the remote's twist
    for (int secondary : {1, 0})
    {
        ps().offhandSecondary = static_cast<OffhandSecondaryClass>(secondary);
        EXPECT_TRUE(Has(Draw(104), secondary ? "material=hud_flash" : "material=hud_smoke")) << secondary;
        EXPECT_TRUE(Has(Draw(103), "material=hud_frag")) << secondary; // always the frag grenade
    }
}

TEST_F(HudDispatchTest, TheLightGunMenuDrawsOnlyWithItsOverlayOn)
{
    // The light gun is on and its menu open, so each side draws once the overlay is on.
    Dvar_SetBoolByName("wii_zapper_enabled", true);
    Dvar_SetInt(wii_zapper_menu_select_method, ZAPPER_MENU_SELECT_POINT);
    cg().zapperMenuActive = true;
    for (bool overlay : {false, true})
    {
        Dvar_SetBoolByName("wii_zapper_menu_overlay_enabled", overlay);
        for (int id = CG_ZAPPER_MENU_TOP; id <= CG_ZAPPER_MENU_BOTTOM; ++id)
            EXPECT_EQ(Draw(id).empty(), !overlay) << id;
    }
}

TEST_F(HudDispatchTest, BeforeTheClientGameRunsOnlyTheMenusOwnIdsDraw)
{
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const rectDef_s parent = {0.0f, 0.0f, 640.0f, 480.0f, 1, 1};
    for (bool initialized : {false, true})
    {
        clientUIActives[0].cgameInitialized = initialized;
        R_ClearDrawLog();
        // The reserved slots: one fewer than the private slots, which no setting gives here.
        UI_OwnerDraw(0, 10, 10, 100, 20, 1, 1, 0, 0, UI_RESERVEDSLOTS, 0, 0, 0, font_, 0.3f, color, nullptr,
                     0, parent, 0);
        const std::vector<std::string> slots = TakeDrawLog();
        ASSERT_EQ(slots.size(), 1u) << initialized;
        EXPECT_EQ(slots[0].rfind("text \"-1\"", 0), 0u) << slots[0];
        UI_OwnerDraw(0, 10, 10, 100, 20, 1, 1, 0, 0, CG_PLAYER_AMMO_VALUE, 0, 0, 0, font_, 0.3f, color,
                     nullptr, 0, parent, 0);
        EXPECT_EQ(R_DrawLog().empty(), !initialized) << initialized;
        // The item's colour is the menus' own: the client game's alpha does not leak back.
        EXPECT_FLOAT_EQ(color[3], 1.0f);
    }
}
