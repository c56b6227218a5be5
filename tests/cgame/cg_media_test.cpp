// The client game's media of a map start in their order, with the models, effects and shell shocks the
// server names; the HUD menu's compass; the client's vehicle definitions from the server's names.
#include "core/dvar_fixture.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/fastfile_support.h"
#include "support/fx_defaults.h"
#include "support/gfx_defaults.h"

#include "bgame/bg_public.h"
#include "bgame/bg_shock.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_media.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "database/database.h"
#include "effects/fx_types.h"
#include "effects/fx_wind.h"
#include "render/r_draw2d.h"
#include "render/render.h"
#include "tools/ff_writer.h"
#include "ui/ui_menus.h"
#include "vehicle/veh_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Supplies addresses for the models handed out by RecordModel. The bytes themselves carry no model
// data, so the pointers may be compared but not read through.
char s_fakes[4096];
std::vector<std::string> s_models; // the models registered, in call order

// Takes the place of model registration through r_registerModelHook. The name is stored before the
// index is computed, so the first model gets element 1, the second element 2. The results are
// therefore non-null and differ from one another for up to 4096 registrations.
XModel* RecordModel(const char* name)
{
    s_models.push_back(name);
    return reinterpret_cast<XModel*>(&s_fakes[s_models.size() % sizeof(s_fakes)]);
}

// The effects the client game registers by name after those of the config strings.
const char* const kMediaEffects[] = {
    "weapon/grenade/fx_american_smoke_grenade",
    "misc/fx_flare_sky_white_10sec",
    "weapon/grenade/fx_gas_grenade_22sec",
    "misc/fx_fire_manager1",
    "misc/fx_fire_manager2",
    "misc/fx_fire_manager3",
    "misc/fx_fire_manager4",
    "misc/fx_fire_manager5",
    "misc/fx_fire_manager6",
    "misc/fx_fire_manager7",
    "misc/fx_fire_manager8",
    "misc/fx_fire_manager9",
    "misc/fx_fire_manager10",
    "weapon/molotov/fx_molotov_burn_trail",
    "weapon/molotov/fx_molotov_burn_trail2",
    "weapon/molotov/fx_molotov_wick",
    "weapon/rocket/fx_trail_bazooka_geotrail",
    "explosions/default_explosion",
    "env/fire/fx_fire_player_torso",
    "env/fire/fx_fire_player_sm",
    "env/fire/fx_fire_player_sm_smk_2sec",
    "impacts/flesh_hit_noblood",
    "impacts/flesh_hit_knife",
    "impacts/flesh_hit_knife_noblood",
    "impacts/flesh_hit_body_nonfatal_hero",
    "treadfx/heli_dust_default",
    "treadfx/heli_water",
    "smoke/smoke_trail_white_heli",
    "smoke/smoke_trail_black_heli",
    "fire/fire_smoke_trail_L",
    "fire/jet_afterburner",
    "temp_effects/fx_tmp_tank_tred_test",
    "temp_effects/fx_tmp_jeep_tred_test",
    "impacts/fx_water_hit_sm",
    "impacts/fx_water_hit_md",
    "impacts/fx_water_hit_lg",
    "impacts/fx_water_object_ripple",
    "vehicle/water/fx_wake_lvt_churn",
    "bio/player/fx_water_hit_player_bubbles",
    "bio/player/fx_player_water_waist_ripple",
    "bio/player/fx_player_water_knee_ripple"
};

// Returns the sample disc's default shell shock as text. Tests append lines to it to make a
// variant. If the file cannot be opened the result is empty, and the failure shows up later, when
// the shock is registered.
std::string DefaultShock()
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/raw/default.shock");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the client game's globals at records owned by the test, so that the registration code can
// run without a real connection. LoadZone and AddEffect supply assets, SetConfigString plays the
// server's part, and ErrorOf, Traced and Holds examine the outcome. What SetUp redirects must be
// put back in TearDown, since the globals outlive the test.
class CgMediaTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        // The base comes first: the dvars and assets registered below need the dvar system and the
        // database it brings up.
        DvarTestOn<DatabaseTest>::SetUp();
        GfxDefaults_Add();
        BG_RegisterDvars();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        clientConnections = connection_.get();
        // Leaves byte 0 of the string data in use, so that offset 0 keeps standing for a config
        // string that was not set.
        client_->gameState.dataCount = 1;
        savedVehicles_ = cg_vehicleInfos;
        cg_vehicleInfos = vehicles_.get();
        cg_numVehicleInfos = 0;
        cgMedia = {};
        // The list is global and would otherwise still hold the names recorded by an earlier test.
        s_models.clear();
        FxDefaults_Add();
        r_registerModelHook = RecordModel;
        // impact_ stores a raw pointer to the vector's elements, so the vector must have its full
        // size before the table is built and must not be resized afterwards.
        impactEntries_.resize(FX_IMPACT_KIND_COUNT);
        impact_ = {"", impactEntries_.data()};
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        // The hook goes first, so that nothing later in the teardown can still be recorded as a
        // model registration.
        r_registerModelHook = nullptr;
        cg_vehicleInfos = savedVehicles_;
        cg_numVehicleInfos = 0;
        bg_lastParsedWeaponIndex = 0;
        // These slots point at weapon definitions that are locals or members of a test and die
        // with it.
        bg_weaponDefs[1] = bg_weaponDefs[2] = nullptr;
        clients = savedClients_;
        clientConnections = nullptr;
        clientUIActives[0].active = false;
        cgArray = nullptr;
        cls = {};
        // The base is torn down last, in the reverse of SetUp, once no global points at this
        // fixture's records any more.
        DvarTestOn<DatabaseTest>::TearDown();
    }

    void SetConfigString(int index, const std::string& text)
    {
        TestCl_SetConfigString(client_->gameState, index, text.c_str());
    }

    // Loads the raw files, and the impact-effect table when asked, as one zone.
    void LoadZone(const std::vector<std::pair<std::string, std::string>>& files, bool impactTable = true)
    {
        // The raw files built below point into these strings instead of copying them, so the texts
        // are kept in a member that outlives the call.
        files_ = files;
        std::vector<RawFile> raws;
        for (const auto& [name, text] : files_)
            raws.push_back({name.c_str(), static_cast<int>(text.size()), text.c_str()});
        FFZone zone;
        // Addresses are taken only now that raws is complete, because a growing vector may move
        // its elements. The loop variable must be a reference, or each asset would point at a
        // temporary copy.
        for (RawFile& raw : raws)
            zone.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        // The tests in this file that load vehicle or shock texts keep the default and get the
        // table too. It is a member, so its address stays valid while the zone is written.
        if (impactTable)
            zone.assets.push_back({ASSET_TYPE_IMPACT_FX, {.impactFx = &impact_}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "media");
        MarkConsole();
    }

    // The error text of the call, empty when it raised none.
    static std::string ErrorOf(const std::function<void()>& fn)
    {
        const CaughtComError e = CatchComError(fn);
        return e.raised ? e.message : "";
    }

    // Gives each traced call as one string, with a space between name and arguments only when
    // there are arguments: "UI_LoadMenus ui/hud.txt 3", but plain "UI_AddMenuList".
    static std::vector<std::string> Traced()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < com_callTraceCount; ++i)
            calls.push_back(std::string(com_callTrace[i]) + (com_callTraceArgs[i][0] ? " " : "") +
                            com_callTraceArgs[i]);
        return calls;
    }

    // Fetches the database's own pointer for an effect, so tests can check that a field holds
    // exactly that effect and not merely something non-null.
    static const FxEffectDef* Loaded(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_FX, name, false, -1).fx;
    }
    // Whether a record holds that pointer.
    static bool Holds(const void* record, size_t size, const void* pointer)
    {
        const auto* bytes = static_cast<const unsigned char*>(record);
        // Steps by pointer alignment, since a pointer member can start nowhere else, and stops
        // while a whole pointer still fits. Comparing bytes avoids reading the record as a type it
        // does not have, and means the search needs no knowledge of the field names.
        for (size_t at = 0; at + sizeof(pointer) <= size; at += alignof(void*))
            if (std::memcmp(bytes + at, &pointer, sizeof(pointer)) == 0)
                return true;
        return false;
    }
    // An effect without elements under that name, as a zone would have loaded it.
    void AddEffect(const char* name)
    {
        FxDefRecord& record = effects_.emplace_back();
        // Only the pointer is stored, so the caller's text must outlive the record. The callers
        // here pass string literals.
        record.def.name = name;
        DB_AddXAsset(ASSET_TYPE_FX, {.fx = &record.def});
    }
    // The database copies a whole pool record from what it is given.
    union FxDefRecord
    {
        FxEffectDef def;
        // This member carries the initialiser, so all 256 bytes start at zero. That gives the
        // effect no elements, and a copy longer than FxEffectDef still reads memory belonging to
        // the record.
        unsigned char record[256] = {};
    };
    // A deque keeps existing elements in place when it grows at the end, so the addresses already
    // given to the database stay valid as more effects are added.
    std::deque<FxDefRecord> effects_;

    CgArrays arrays_;
    // make_unique zeroes the record, so a field a test does not set reads as 0 or null.
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    std::unique_ptr<clientConnection_t> connection_ = std::make_unique<clientConnection_t>();
    clientActive_t* savedClients_ = nullptr;
    std::unique_ptr<vehicle_info_t[]> vehicles_ = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);
    vehicle_info_t* savedVehicles_ = nullptr;
    std::vector<FxImpactEntry> impactEntries_;
    FxImpactTable impact_{};
    std::vector<std::pair<std::string, std::string>> files_;
};

// ---- graphics ----------------------------------------------------------------------------------------

TEST_F(CgMediaTest, TheGraphicsRegisterInTheirOrderAndFillTheRecords)
{
    // The flash shock is the default text with one more line, and that last line decides its
    // screen type. Hold breath uses the text unchanged, which is why the two end with different
    // types in the final checks.
    LoadZone({{"shock/flash.shock", DefaultShock() + "bg_shock_screenType flashed\n"},
              {"shock/hold_breath.shock", DefaultShock()},
              {"rumble/media_wii", "RUMBLE\\highRumbleFile\\media_graph\\lowRumbleFile\\media_graph"},
              {"rumble/media_graph", "RUMBLEGRAPHFILE2 0 1 1 0"}});
    // The rumble file names media_graph for both motors, so that graph has to be in the zone as
    // well.
    SetConfigString(1397, "media_wii");
    // Slot 0 of the models and effects is never registered.
    SetConfigString(1436, "xmodel/slot0");
    SetConfigString(1437, "xmodel/a");
    // Model slots count from 1436, so 1437 is slot 1 and 1947 is slot 511, the highest one
    // checked.
    SetConfigString(1947, "xmodel/last");
    SetConfigString(2204, "fx/slot0");
    SetConfigString(2205, "fx/first");
    // Effect slots count from 2204: 2399 - 2204 = 195, the last slot read back below.
    SetConfigString(2399, "fx/last");
    SetConfigString(2656, "slot0");
    // Shock slots count from 2656, which makes this slot 1. Slot 0 names a shock that no file
    // provides, so reading it would end the load with an error.
    SetConfigString(2657, "flash");
    WeaponDef rifle{};
    rifle.szInternalName = "rifle";
    bg_weaponDefs[1] = &rifle;
    bg_lastParsedWeaponIndex = 1;
    // The value 2 has just bit 1 set, matching weapon index 1, the rifle registered above.
    SetConfigString(2890, "2");
    // Every effect it asks for is loaded, so that no name falls back (with an error line) to the default.
    AddEffect("fx/first");
    AddEffect("fx/last");
    for (const char* name : kMediaEffects)
        AddEffect(name);
    ASSERT_EQ(ErrorOf([] { CG_RegisterGraphics(0, "test"); }), "") << ConsoleText();

    // The loading strings and the parts reached, in order.
    std::string loading;
    std::istringstream lines(ConsoleText(CON_CHANNEL_CLIENT));
    // rfind with position 0 tests whether the line starts with the prefix. The prefix is 11
    // characters long, so substr(11) keeps the rest, and a bar marks the end of each entry.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("LOADING... ", 0) == 0)
            loading += line.substr(11) + "|";
    EXPECT_EQ(loading,
              " - textures| - models| - items| - inline models| - server models| - game media done|");
    // The items' weapon was registered.
    EXPECT_EQ(cg_weaponsArray[0][1].registered, 1);
    // The rumbles the server named are loaded.
    EXPECT_EQ(rumbleGlobArray[0].infos[1].rumbleNameIndex, 1);
    // The rumble table is a global that TearDown does not touch, so it is emptied here for the
    // tests that follow.
    rumbleGlobArray[0] = {};

    // Two names in rising slot order: slot 0 is skipped although it has a text, and slots without
    // a text register nothing.
    EXPECT_EQ(s_models, (std::vector<std::string>{"xmodel/a", "xmodel/last"}));
    const cgs_t& cgs = *arrays_.cgs;
    EXPECT_EQ(cgs.fxs[1], Loaded("fx/first"));
    EXPECT_EQ(cgs.fxs[195], Loaded("fx/last"));
    // Every effect the client game names by itself ends in its media, its grenades' or the tread marks'.
    for (const char* name : kMediaEffects)
        EXPECT_TRUE(Holds(&cgMedia, sizeof(cgMedia), Loaded(name)) ||
                    Holds(cgs.grenadeFx, sizeof(cgs.grenadeFx), Loaded(name)) ||
                    Holds(cg_treadmarkEffects, sizeof(cg_treadmarkEffects), Loaded(name)))
            << name;

    EXPECT_EQ(cgs.gameModels[0], nullptr);
    EXPECT_NE(cgs.gameModels[1], nullptr);
    EXPECT_NE(cgs.gameModels[511], nullptr);
    // A slot between two named ones stays null; the models are not packed together.
    EXPECT_EQ(cgs.gameModels[2], nullptr);
    EXPECT_EQ(cgs.fxs[0], nullptr);
    EXPECT_NE(cgs.fxs[1], nullptr);
    EXPECT_NE(cgs.fxs[195], nullptr);
    EXPECT_NE(cgs.grenadeFx[20], nullptr);
    EXPECT_NE(cgMedia.physicsWaterEffects[7], nullptr);
    EXPECT_EQ(cgMedia.fx, DB_FindXAssetHeader(ASSET_TYPE_IMPACT_FX, "", false, 0).impactFx);
    EXPECT_NE(cgMedia.fx, nullptr);

    // Each material is checked by the name it carries, so two fields filled in the wrong order
    // would be noticed, which a check for non-null would miss.
    const std::pair<Material*, const char*> materials[] = {
        {cgMedia.lagometerMaterial, "lagometer"},
        {cgMedia.youInKillCamMaterial, "headiconyouinkillcam"},
        {cgMedia.ropeMaterial, "rope"},
        {cgMedia.hintMaterials[3], "hint_usable"},
        {cgMedia.hintMaterials[5], "hint_friendly"},
        {cgMedia.stanceMaterials[3], "stance_flash"},
        {cgMedia.stanceMaterials[4], "stance_swim"},
        {cgMedia.objectiveMaterials[1], "objective_ring"},
        {cgMedia.friendMaterials[1], "objective_friendly_chat"},
        {cgMedia.compass_radarline, "compass_radarline"},
        {cgMedia.compass_plane_enemy, "compass_objpoint_airstrike_busy"},
        {cgMedia.clientLastStandWaypoint, "waypoint_revive"},
        {cgMedia.wii_test_reticle, "wii_reticle_test"},
        {cgMedia.wii_dpad_down, "hud_dpad_down_wii"},
        {cgMedia.wii_inner_reticle_dot_buddy, "wii_inner_reticle_dot"},
        {cgMedia.wii_reticle_side_right_buddy_modern, "wii_reticle_side_right_buddy_modern"},
    };
    for (const auto& [material, name] : materials)
        EXPECT_STREQ(R_MaterialName(material), name);
    // The buddy's dot has no material of its own. The table above expects the plain name for it,
    // and here the two fields must share one pointer.
    EXPECT_EQ(cgMedia.wii_inner_reticle_dot_buddy, cgMedia.wii_inner_reticle_dot);
    EXPECT_EQ(cgMedia.hintMaterials[2], nullptr);

    // Shock slot 1 from its config string; slot 0 is never read; hold breath from its own file.
    EXPECT_EQ(BG_GetShellshockParms(1)->screenBlend.type, SHELLSHOCK_VIEWTYPE_FLASHED);
    EXPECT_EQ(cgs.holdBreathParams.screenBlend.type, SHELLSHOCK_VIEWTYPE_BLURRED);
}

TEST_F(CgMediaTest, ShellShockFailuresEndTheLoadWithTheirTexts)
{
    // No shock file but those below a folder the names must not reach, not even the default one a
    // missing file falls back to.
    LoadZone({{"shock/a/b.shock", DefaultShock()}, {"shock/../flash.shock", DefaultShock()}});
    // A step up, a subfolder with either kind of slash, and a leading slash. The zone does hold
    // files for some of these paths, so the refusal must come from the name and not from a failed
    // lookup.
    for (const char* name : {"../flash", "a/b", "a\\b", "/flash"})
    {
        SCOPED_TRACE(name);
        SetConfigString(2657, name);
        EXPECT_EQ(ErrorOf([] { CG_RegisterGraphics(0, "test"); }),
                  std::string("\x15") + "couldn't register shell shock '" + name + "' -- see console\n");
        // The raised error only points to the console, so the actual reason is looked for there.
        // The absence of "couldn't open" shows that the name was refused before any file was
        // tried.
        const std::string printed = ConsoleText();
        EXPECT_NE(printed.find(std::string("Shell shock name '") + name + "' is no plain file name"),
                  std::string::npos);
        EXPECT_EQ(printed.find("couldn't open"), std::string::npos) << printed;
    }
    SetConfigString(2657, "missing");
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // escape. This name is plain, so it passes the name check and fails at the file itself, as the
    // console line checked next shows.
    EXPECT_EQ(ErrorOf([] { CG_RegisterGraphics(0, "test"); }),
              "\x15"
              "couldn't register shell shock 'missing' -- see console\n");
    EXPECT_NE(ConsoleText().find("couldn't open 'shock/missing.shock'"), std::string::npos);
    SetConfigString(2657, "");
    // This error comes from the held-breath shock, which the zone lacks as well. Its text has no
    // leading \x15 byte, unlike the errors above.
    EXPECT_EQ(ErrorOf([] { CG_RegisterGraphics(0, "test"); }),
              "Couldn't find shock file [hold_breath.shock]\n");
}

// The sample disc's common zone carries what every level's graphics need: the impact table and the
// held-breath shock.
TEST_F(CgMediaTest, TheSampleDiscCarriesTheImpactTableAndTheHeldBreathShock)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/common.ff", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Stream buffer iterators are used because they do not skip whitespace bytes,
    // which would corrupt the zone.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened gives an empty vector, so the test stops here instead of
    // loading a zone without bytes.
    ASSERT_FALSE(bytes.empty());
    FF_LoadZoneBytes(bytes, "common");
    MarkConsole();
    const FxImpactTable* table = CG_RegisterImpactEffects("sample_level");
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->name, "");
    EXPECT_TRUE(BG_LoadShellShockDvars("hold_breath"));
    // Loading can succeed through the default shock as well. No "couldn't open" line means that
    // hold_breath itself was found.
    EXPECT_EQ(ConsoleText().find("couldn't open"), std::string::npos);
}

// ---- the HUD menu ------------------------------------------------------------------------------------

TEST_F(CgMediaTest, TheHudMenuGivesTheCompassItsSize)
{
    menuDef_t compass{};
    compass.window.name = "Compass";
    compass.window.rect = {10.0f, 400.0f, 96.0f, 64.0f, 1, 3};
    menuDef_t compassMp{};
    compassMp.window.name = "Compass_mp";
    compassMp.window.rect = {10.0f, 300.0f, 48.0f, 32.0f, 1, 3};
    // The split-screen menu stands first, so taking the first compass found, instead of matching
    // the name, would give the wrong size in the first check.
    menuDef_t* menus[] = {&compassMp, &compass};
    MenuList hud = {"ui/hud.txt", 2, menus};
    DB_AddXAsset(ASSET_TYPE_MENULIST, {.menuList = &hud});
    UiContext* dc = &cgDC[0];
    clientUIActives[0].active = true;
    CG_LoadHudMenu(0);
    EXPECT_EQ(Traced(), (std::vector<std::string>{"UI_LoadMenus ui/hud.txt 3", "UI_AddMenuList"}));
    EXPECT_EQ(Menu_Count(dc), 2);
    EXPECT_FLOAT_EQ(arrays_.cgs->compassWidth, 96.0f);
    EXPECT_FLOAT_EQ(arrays_.cgs->compassHeight, 64.0f);
    EXPECT_FLOAT_EQ(arrays_.cgs->compassY, 400.0f);
    // Without one active client the compass is the split screen's.
    clientUIActives[0].active = false;
    // Empties the menu context by hand, so that the second load starts from no menus instead of
    // adding to those of the first.
    dc->menuCount = 0;
    CG_LoadHudMenu(0);
    EXPECT_FLOAT_EQ(arrays_.cgs->compassWidth, 48.0f);
    EXPECT_FLOAT_EQ(arrays_.cgs->compassY, 300.0f);
    // No compass menu: the sizes stay.
    compassMp.window.name = "Radar";
    dc->menuCount = 0;
    // A width neither menu has, so any write would show. The full-screen menu named Compass is
    // still in the list, but it must not be used in place of the missing split-screen one.
    arrays_.cgs->compassWidth = 5.0f;
    CG_LoadHudMenu(0);
    EXPECT_FLOAT_EQ(arrays_.cgs->compassWidth, 5.0f);
}

// ---- vehicle infos -------------------------------------------------------------------------------------

class CgVehicleTest : public CgMediaTest
{
  protected:
    void SetUp() override
    {
        CgMediaTest::SetUp();
        mg_.szInternalName = "mg";
        cannon_.szInternalName = "cannon";
        // Vehicle files name weapons by their internal name and the record stores the index, so
        // these slots fix the expected results: mg is 1 and cannon is 2. The base TearDown clears
        // both.
        bg_weaponDefs[1] = &mg_;
        bg_weaponDefs[2] = &cannon_;
        bg_lastParsedWeaponIndex = 2;
    }
    WeaponDef mg_{};
    WeaponDef cannon_{};
};

TEST_F(CgVehicleTest, AVehicleFileFillsItsSlotWithTheClientsConversions)
{
    // 80 characters, more than the record's string can take, to show where the copy is cut.
    const std::string longName(80, 'x');
    LoadZone({{"vehicles/jeep", "VEHICLEFILE\\type\\4 wheel\\mantleAngleFront\\90\\mantleAngleBack\\180"
                                "\\mantleAngleLeft\\0\\gunnerWeapon\\cannon\\gunnerWeapon2\\mg\\animSet\\" +
                                    longName + "\\maxSpeed\\10"}});
    ASSERT_EQ(ErrorOf([] { CG_RegisterVehicle("jeep", 3); }), "");
    const vehicle_info_t* info = CG_GetVehicleInfo(3);
    EXPECT_EQ(info, &cg_vehicleInfos[3]);
    EXPECT_STREQ(info->name, "jeep");
    EXPECT_EQ(info->type, 0);
    // Each angle is stored as the cosine of its half: 90 degrees gives cos 45 = 0.7071, 180 gives
    // cos 90 = 0, and 0 gives cos 0 = 1.
    EXPECT_NEAR(info->mantleAngles[0], 0.7071f, 1e-4f);
    EXPECT_NEAR(info->mantleAngles[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(info->mantleAngles[2], 1.0f);
    EXPECT_FLOAT_EQ(info->mantleAngles[3], 1.0f); // absent: 0 degrees
    // The number in the key is the entry. gunnerWeapon fills entry 0 with the cannon's index 2,
    // gunnerWeapon2 fills entry 2 with the mg's index 1, and entry 1, not named in the file, stays
    // 0.
    EXPECT_EQ(info->gunnerWeaponIndex[0], 2);
    EXPECT_EQ(info->gunnerWeaponIndex[1], 0);
    EXPECT_EQ(info->gunnerWeaponIndex[2], 1);
    // The file's 10 becomes 176, a factor of 17.6, which is miles per hour turned into inches per
    // second (63360 / 3600).
    EXPECT_FLOAT_EQ(info->maxSpeed, 176.0f);
    // A name longer than the 63 characters of the record's string is cut there.
    EXPECT_EQ(std::string(info->animSet), longName.substr(0, 63));
    EXPECT_EQ(cg_numVehicleInfos, 1);
    // The slot is cleared before a new definition is read into it.
    cg_vehicleInfos[4].maxSpeed = 5.0f;
    LoadZone({{"vehicles/tank", "VEHICLEFILE\\type\\tank"}});
    ASSERT_EQ(ErrorOf([] { CG_RegisterVehicle("tank", 4); }), "");
    EXPECT_EQ(cg_vehicleInfos[4].type, 1);
    EXPECT_FLOAT_EQ(cg_vehicleInfos[4].maxSpeed, 0.0f);
    // The count rises by one for each vehicle registered. It is 2 here although slots 3 and 4 are
    // the ones in use, so it does not give the highest slot.
    EXPECT_EQ(cg_numVehicleInfos, 2);
    // Nothing for no name.
    CG_RegisterVehicle("", 5);
    CG_RegisterVehicle(nullptr, 5);
    EXPECT_EQ(cg_numVehicleInfos, 2);
}

TEST_F(CgVehicleTest, BadVehicleNamesAndFilesEndTheLoad)
{
    // The files below sub exist under both spellings, so those names must be turned down for their
    // form. The last file's path is 9 + 54 = 63 characters long, which matters for the long names
    // tested at the end.
    LoadZone({{"vehicles/quote", "VEHICLEFILE\\type\\\"tank"},
              {"vehicles/graph", "GRAPH_FLOAT_FILE\\type\\tank"},
              {"vehicles/boat9", "VEHICLEFILE\\type\\boat9"},
              {"vehicles/jeep", "VEHICLEFILE\\type\\4 wheel"},
              {"vehicles/sub/jeep", "VEHICLEFILE\\type\\4 wheel"},
              {"vehicles/sub\\jeep", "VEHICLEFILE\\type\\4 wheel"},
              {"vehicles/" + std::string(54, 'j'), "VEHICLEFILE\\type\\tank"}});
    const struct
    {
        const char* name;
        // Given without the leading \x15 byte, which the loop adds.
        const char* error;
    } cases[] = {
        {"../vehicles/jeep", "Could not load vehicle file file [vehicles/../vehicles/jeep]\n"},
        {"sub/jeep", "Could not load vehicle file file [vehicles/sub/jeep]\n"},
        {"sub\\jeep", "Could not load vehicle file file [vehicles/sub\\jeep]\n"},
        {"c:jeep", "Could not load vehicle file file [vehicles/c:jeep]\n"},
        {"missing", "Could not load vehicle file file [vehicles/missing]\n"},
        {"graph", "File [vehicles/graph] is not a vehicle file file\n"},
        {"quote", "File [vehicles/quote] is not a valid vehicle file\n"},
        {"boat9", "Unknown vehicle type [s]\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case aims at slot 0, so what is left in that slot afterwards tells how far the
        // failed loads got.
        EXPECT_EQ(ErrorOf([&] { CG_RegisterVehicle(c.name, 0); }), std::string("\x15") + c.error);
    }
    // The longest name a server's definition holds is read whole, not as the file its first characters
    // name; a longer one is none the server publishes.
    const std::string longest = std::string(54, 'j') + std::string(9, 'k');
    // The name is 54 + 9 = 63 characters. If the path, folder included, were cut to 63 characters,
    // it would name the existing file of 54 j's and load a tank without any error.
    EXPECT_EQ(ErrorOf([&] { CG_RegisterVehicle(longest.c_str(), 0); }),
              "\x15" "Could not load vehicle file file [vehicles/" + longest + "]\n");
    // One character more is cut to the same 63 for the error text, while the console line checked
    // next quotes the name in full.
    EXPECT_EQ(ErrorOf([&] { CG_RegisterVehicle((longest + "k").c_str(), 0); }),
              "\x15" "Could not load vehicle file file [vehicles/" + longest + "]\n");
    EXPECT_NE(ConsoleText().find("Vehicle name '" + longest + "k' is longer than 63 characters"),
              std::string::npos);
    EXPECT_EQ(ErrorOf([&] { CG_RegisterVehicle("../vehicles/jeep", 0); }),
              "\x15" "Could not load vehicle file file [vehicles/../vehicles/jeep]\n");
    EXPECT_EQ(cg_numVehicleInfos, 0);
    // A failed load is not counted, but it may already have written to its slot. The boat9 file
    // was accepted as a vehicle file and failed only at its type, after the name was stored. The
    // later failures stop before the slot is touched.
    EXPECT_STREQ(cg_vehicleInfos[0].name, "boat9");
}

TEST_F(CgVehicleTest, TheServersVehicleNamesFillTheSlotsFromTheFirst)
{
    LoadZone({{"vehicles/jeep", "VEHICLEFILE\\type\\4 wheel"},
              {"vehicles/tank", "VEHICLEFILE\\type\\tank"},
              {"vehicles/heli", "VEHICLEFILE\\type\\helicopter"}});
    SetConfigString(2891, "jeep");
    // Vehicle slots count from 2891, so this is slot 1. The last of the 32 is 2891 + 31 = 2922,
    // used further down.
    SetConfigString(2892, "tank");
    CG_Veh_Init(0);
    EXPECT_STREQ(CG_GetVehicleInfo(0)->name, "jeep");
    EXPECT_EQ(CG_GetVehicleInfo(1)->type, 1);
    // No config string names slot 2, so it keeps the zeroes the table was created with.
    EXPECT_EQ(CG_GetVehicleInfo(2)->name[0], 0);
    EXPECT_EQ(cg_numVehicleInfos, 2);
    // A config string that changes during play registers its slot: the first by a server command
    // record, the last through the config-string dispatch.
    SetConfigString(2891, "heli");
    // The index in the command is hexadecimal: b4b is 11 * 256 + 4 * 16 + 11 = 2891, the string of
    // slot 0. The helicopter therefore replaces the jeep there.
    Cmd_TokenizeString("d \"b4b 4 heli\"");
    ASSERT_EQ(ErrorOf([] { CG_ServerCommand(0); }), "");
    EXPECT_EQ(CG_GetVehicleInfo(0)->type, 5);
    SetConfigString(2922, "tank");
    CG_ConfigStringModifiedInternal(0, 2922);
    EXPECT_STREQ(CG_GetVehicleInfo(31)->name, "tank");
    // Two from the start and one for each change. Registering slot 0 again counts as well, so the
    // total is 4 while three slots are filled.
    EXPECT_EQ(cg_numVehicleInfos, 4);
    // The index comes from an entity state: one outside the 32 slots names no definition.
    for (short index : {-1, 32, -32768, 32767})
        EXPECT_EQ(CG_GetVehicleInfo(index), nullptr) << index;
}
} // namespace
