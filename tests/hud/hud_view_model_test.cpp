// The first-person weapon's view model: registration from the items config string and on demand, its
// object, tree, hidden bones, icon and names; the rebuilds for the rocket, knife, goggles and hands; its
// animation by the player state's weapAnim with the sight pair and note-track sounds; and its placement
// into the scene with the muzzle flash.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_time.h"
#include "bgame/bg_items.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "client/cl_local.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "game_script/scr_const.h"
#include "hud/cg_weapons.h"
#include "platform/wii_aim.h"
#include "render/render.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/cl_gamestate.h"
#include "support/fastfile_support.h"
#include "support/sound_defaults.h"
#include "support/static_pools.h"
#include "support/test_support.h"
#include "support/xmodel_store.h"
#include "tools/ff_writer.h"
#include "tools/xanim_encoder.h"
#include "render/r_dvars.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// Narrowed to 16 bits because bone names, hideTags and the scr_const fields are 16-bit string ids.
// Equal text yields the same id, so a tag interned here matches the bone of that name in a model.
uint16_t Str(const char* s)
{
    return static_cast<uint16_t>(SL_GetString(s, 0, SV));
}

// Each test sets fields of the player state or of a weapon definition, runs a registration,
// rebuild or animation call, and then reads the result from the weaponInfo_s, its animation tree,
// the console text or the call trace. The game globals (cgArray, clients, bg_weaponDefs,
// scr_const, cgMedia) are pointed at or filled from the fixture's own members for the length of
// one test.
class HudViewModelTest : public DvarTestOn<DatabaseTest>
{
  protected:
    // The renderer's scene the view weapon is added to.
    TestScene scene_;
    // The order matters. The script memory is initialized before the first Str call, the object
    // and animation systems before anything registers, and the models before InstallWeapons, which
    // copies the model pointers into the definitions and would store nulls if it ran earlier.
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        MT_Init(SV);
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        CG_RegisterDvars();
        BG_RegisterDvars();
        R_RegisterDvars();
        cgArray = arrays_.cg.get();
        cgsArray = cgs_.get();
        savedClients_ = clients;
        clients = client_.get();
        clientConnections = connection_.get();
        client_->gameState.dataCount = 1;
        // The two snapshots are separate slots, so a test can change what the next one says, such
        // as weaponmodels or otherFlags, without touching the current one.
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        cgMedia = {};
        // This is the material that weapons without a hudIcon get in their own hint slot.
        cgMedia.hintMaterials[3] = usable_;
        savedConst_ = scr_const;
        // These ids equal the ones BuildModels gives the bones, which is what lets the code under
        // test find tags on the test models.
        scr_const.tag_weapon = Str("tag_weapon");
        scr_const.tag_flash = Str("tag_flash");
        scr_const.tag_clip = Str("tag_clip");
        scr_const.tag_knife_attach = Str("tag_knife_attach");
        scr_const.tag_gasmask = Str("tag_gasmask");
        scr_const.tag_gasmask2 = Str("tag_gasmask2");
        BuildModels();
        LoadAnims();
        InstallWeapons();
        // The note tracks' sounds are looked up: a name no zone holds falls back on the sound default.
        SoundDefaults_Add();
        // Setup itself may log calls; clearing here makes the counts in a test start from zero.
        Com_ClearCallTrace();
    }
    // The weapons are freed first, while their definitions, the client arrays and the object
    // system still exist. The definitions have to be put back because bg_weaponDefs otherwise
    // keeps pointers into this fixture after it is destroyed.
    void TearDown() override
    {
        SoundDefaults_Drop();
        CG_FreeWeapons(0);
        for (unsigned int i = 0; i < kCount; ++i)
            bg_weaponDefs[i] = savedDefs_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        scr_const = savedConst_;
        cgMedia = {};
        clients = savedClients_;
        clientConnections = nullptr;
        cgArray = nullptr;
        cgsArray = nullptr;
        Com_ShutdownDObj();
        DObjShutdown();
        StaticPools_ResetPhysicalMemory();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    cg_s& cg() { return *arrays_.cg; }
    playerState_s& ps() { return cg().predictedPlayerState; }
    weaponInfo_s& Info(int weapon) { return cg_weaponsArray[0][weapon]; }
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // objFreeCount counts the free slots, so the rest are in use. Tests compare two readings to
    // show that a rebuild replaces an object instead of adding one.
    static int ObjectsInUse() { return DOBJ_SLOT_COUNT - objFreeCount; }
    static void SetBool(const char* name, bool v) { Dvar_SetBool(Dvar_FindVar(name), v); }
    // Reads from the weapon's own tree, so the weapon needs to be registered or its view model
    // built before this is called.
    float Weight(int weapon, int anim)
    {
        return XAnimGetWeight(Info(weapon).tree, static_cast<unsigned>(anim));
    }
    float Time(int weapon, int anim) { return XAnimGetTime(Info(weapon).tree, static_cast<unsigned>(anim)); }
    // Each call of the log as "name args".
    static std::vector<std::string> Trace()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < com_callTraceCount; ++i)
            calls.push_back(std::string(com_callTrace[i]) + " " + com_callTraceArgs[i]);
        return calls;
    }
    // The whole "name args" text has to be equal, so a call with the same name but other arguments
    // is not counted.
    static int Count(const char* call)
    {
        const std::vector<std::string> t = Trace();
        return static_cast<int>(std::count(t.begin(), t.end(), call));
    }
    // The weapons whose view models cannot be built lose their gun models, so rebuilds of every weapon pass.
    void OnlyBuildableWeapons()
    {
        // Both gun variants are cleared, because the variant index may pick either one.
        for (int w : {5, 6})
            defs_[w].gunXModel[0] = defs_[w].gunXModel[1] = nullptr;
    }
    // One frame of the view-model animation.
    void Animate(int frametime = 50)
    {
        // The default of 50 ms is a quarter of the fire animation, whose 6 frames at 30 per second
        // last 200 ms. Several frames therefore pass before it ends.
        cg().frametime = frametime;
        CG_UpdateViewWeaponAnim(0);
    }

    // Weapons: 1 the rifle with a view model, 2 a pistol without models, 3 a launcher with a rocket, 4 a
    // knife-carrying rifle, 5 a rifle without an idle, 6 one whose sight animation loops, 7 an "_nvm" rifle.
    static constexpr unsigned int kCount = 8;
    // Zeroed, so any field or animation name that InstallWeapons leaves alone is 0 or null.
    // bg_weaponDefs points straight at these elements, so a test's later change to one takes
    // effect without reinstalling it.
    WeaponDef defs_[kCount] = {};
    XModel* hands_ = nullptr;
    XModel* hands2_ = nullptr;
    XModel* gun_ = nullptr;
    XModel* rocket_ = nullptr;
    XModel* knife_ = nullptr;
    XModel* goggles_ = nullptr;
    // Not a real material, just a distinct address for comparing pointers. Taking the address of
    // iconBytes_ before that member is initialized is fine, since nothing is read through it here.
    Material* icon_ = reinterpret_cast<Material*>(&iconBytes_);
    Material* usable_ = reinterpret_cast<Material*>(&usableBytes_);

  private:
    // The second list gives each bone after the root the distance back to its parent, and the
    // third gives three floats for each of those bones. In the gun, {1, 2, 3, 4, 5} hangs bones 1
    // to 5 directly on j_gun, with 15 floats for their offsets.
    void BuildModels()
    {
        hands_ = &models_.Build("hands", {Str("tag_origin"), Str("tag_weapon")}, {1}, {0, 0, 0},
                                {{0, 0, 0}, {0, 0, 0}}, 10);
        hands2_ = &models_.Build("hands2", {Str("tag_origin"), Str("tag_weapon")}, {1}, {0, 0, 0},
                                 {{0, 0, 0}, {0, 0, 0}}, 10);
        // The bone order is relied on by the tests. In the view model the hands' two bones come
        // first, so j_bolt moves from 1 to 3, tag_flash from 2 to 4 and tag_knife_attach from 4 to
        // 6.
        gun_ = &models_.Build("gun",
                              {Str("j_gun"), Str("j_bolt"), Str("tag_flash"), Str("tag_clip"),
                               Str("tag_knife_attach"), Str("tag_gasmask")},
                              {1, 2, 3, 4, 5}, std::vector<float>(15, 0.0f),
                              {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 10);
        // A single root bone has no parent and no offset, hence the two empty lists.
        rocket_ = &models_.Build("rocket", {Str("j_rocket")}, {}, {}, {{0, 0, 0}}, 5);
        knife_ = &models_.Build("knife", {Str("j_knife")}, {}, {}, {{0, 0, 0}}, 5);
        goggles_ = &models_.Build("goggles", {Str("j_goggles")}, {}, {}, {{0, 0, 0}}, 5);
    }
    // The frequency is play-throughs per second, so it has to agree with the frame count and rate:
    // 90 frames at 30 per second give 1/3, a length of 3,000 ms. The encoding starts from an empty
    // description because the tests look at weights, times and names, not at bone poses.
    void Encode(XAnimEncoded* enc, const char* name, uint16_t frames, bool loop)
    {
        XAnimEncode({}, frames, enc);
        enc->parts.name = name;
        enc->parts.framerate = 30.0f;
        enc->parts.frequency = 30.0f / frames;
        enc->parts.bLoop = loop;
    }
    // The animations go through a written and reloaded zone so that registration can look them up
    // by the names in szXAnims, as it would with shipped assets.
    void LoadAnims()
    {
        Encode(&idle_, "vm_idle", 30, true);
        Encode(&fire_, "vm_fire", 6, false);
        Encode(&reload_, "vm_reload", 90, false); // 3,000 ms
        Encode(&adsUp_, "vm_ads_up", 6, false);
        Encode(&adsDown_, "vm_ads_down", 6, false);
        Encode(&adsLoop_, "vm_ads_loop", 6, true);
        Encode(&melee_, "vm_melee", 15, false);
        FFZone zone;
        for (XAnimEncoded* e : {&idle_, &fire_, &reload_, &adsUp_, &adsDown_, &adsLoop_, &melee_})
            zone.assets.push_back({ASSET_TYPE_XANIMPARTS, {.parts = &e->parts}});
        FF_LoadZoneBytes(FF_WriteZone(zone), "viewmodels", 1);
        // Linking the queued entries is done under the database's write lock, and the lock is
        // released before any lookup.
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
    }
    // Replaces the first eight definitions and the last parsed index, saving the old values for
    // TearDown. Weapons 1 to 7 share one set of models and animations except the pistol; the lines
    // after the loop give some of them the one difference their tests need.
    void InstallWeapons()
    {
        static const char* const names[kCount] = {"none",   "rifle",       "pistol",       "launcher",
                                                  "knifer", "no_idle_gun", "ads_loop_gun", "rifle_nvm"};
        savedLast_ = bg_lastParsedWeaponIndex;
        for (unsigned int i = 0; i < kCount; ++i)
        {
            savedDefs_[i] = bg_weaponDefs[i];
            WeaponDef& d = defs_[i];
            d.szInternalName = names[i];
            d.szDisplayName = names[i];
            d.szModeName = "";
            d.szOverlayName = "";
            // With the ammo and clip index equal to the weapon number, ps().ammoclip[n] is the
            // clip of weapon n.
            d.iAmmoIndex = static_cast<int>(i);
            d.iClipIndex = static_cast<int>(i);
            if (i != 2)
            {
                // Both variants are the same model, so after a variant change the tests look at
                // weapModelIdx, not at the model pointer.
                d.gunXModel[0] = gun_;
                d.gunXModel[1] = gun_;
                d.handXModel = hands_;
                d.szXAnims[WEAP_ANIM_IDLE] = "vm_idle";
                d.szXAnims[WEAP_ANIM_FIRE] = "vm_fire";
                d.szXAnims[WEAP_ANIM_RELOAD] = "vm_reload";
                d.szXAnims[WEAP_ANIM_MELEE] = "vm_melee";
                d.szXAnims[WEAP_ANIM_ADS_UP] = "vm_ads_up";
                d.szXAnims[WEAP_ANIM_ADS_DOWN] = "vm_ads_down";
            }
            bg_weaponDefs[i] = &d;
        }
        bg_lastParsedWeaponIndex = kCount - 1;
        // The missing bone sits between two that exist, so the test also shows that a failed
        // lookup does not stop the tags after it from being hidden.
        defs_[1].hideTags[0] = Str("j_bolt");
        defs_[1].hideTags[1] = Str("j_missing");
        defs_[1].hideTags[2] = Str("tag_knife_attach");
        defs_[1].hudIcon = icon_;
        // Half the 3,000 ms length of vm_reload, which makes the expected play rate exactly 2.
        defs_[1].iReloadTime = 1500;
        defs_[3].rocketModel = rocket_;
        defs_[3].iReloadTime = 3000;
        defs_[3].reloadShowRocketTime = 1000;
        defs_[4].knifeModel = knife_;
        defs_[5].szXAnims[WEAP_ANIM_IDLE] = nullptr;
        defs_[6].szXAnims[WEAP_ANIM_ADS_UP] = "vm_ads_loop";
    }

    CgArrays arrays_;
    std::unique_ptr<cgs_t> cgs_ = std::make_unique<cgs_t>();
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    std::unique_ptr<clientConnection_t> connection_ = std::make_unique<clientConnection_t>();
    clientActive_t* savedClients_ = nullptr;
    scr_const_t savedConst_{};
    XModelStore models_;
    XAnimEncoded idle_, fire_, reload_, adsUp_, adsDown_, adsLoop_, melee_;
    WeaponDef* savedDefs_[kCount] = {};
    unsigned int savedLast_ = 0;
    int iconBytes_ = 0;
    int usableBytes_ = 0;
};

// ---- registration ---------------------------------------------------------------------------------------

TEST_F(HudViewModelTest, TheItemsStringRegistersTheWeaponsOfItsBits)
{
    // Each character is a hex digit covering four weapons, lowest bit first: "2" is binary 0010,
    // weapon 1; "a" is 1010, weapons 1 and 3; in "01" the second digit starts at weapon 4. "1" is
    // the bit of weapon 0, so nothing from 1 up registers. No case sets the bits of weapons 5 or
    // 6, whose registration raises an error.
    const struct
    {
        const char* items;
        std::vector<int> weapons;
    } cases[] = {{"2", {1}}, {"01", {4}}, {"1", {}}, {"f", {1, 2, 3}}, {"", {}}, {"a", {1, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.items);
        // Without this the weapons of the previous case would still be registered and the zeros
        // expected below would fail.
        CG_FreeWeapons(0);
        SetConfigString(2890, c.items);
        CG_RegisterItems(0);
        for (int w = 1; w < static_cast<int>(kCount); ++w)
        {
            const bool expected = std::find(c.weapons.begin(), c.weapons.end(), w) != c.weapons.end();
            EXPECT_EQ(Info(w).registered, expected ? 1 : 0) << w;
        }
    }
}

TEST_F(HudViewModelTest, RegistrationBuildsTheHandsAndGunAtTheIdleWithTheHiddenBonesInTheirBitOrder)
{
    CG_RegisterWeapon(0, 1);
    const weaponInfo_s& info = Info(1);
    EXPECT_EQ(info.registered, 1);
    // No weapAnim value is -1, so the first animation update sees a change and starts something.
    EXPECT_EQ(info.iPrevAnim, -1);
    EXPECT_EQ(info.item, &bg_itemlist[1]);
    ASSERT_NE(info.viewModelDObj, nullptr);
    // The object handle of a view model is 2048 plus the weapon number: 2049 here and 2051 for
    // weapon 3.
    EXPECT_EQ(Com_GetClientDObj(2049, 0), info.viewModelDObj);
    EXPECT_EQ(info.viewModelDObj->numModels, 2);
    EXPECT_EQ(info.handModel, hands_);
    EXPECT_EQ(DObjGetTree(info.viewModelDObj), info.tree);
    EXPECT_EQ(Weight(1, WEAP_ANIM_IDLE), 1.0f);
    EXPECT_EQ(Weight(1, WEAP_ANIM_ADS_DOWN), 1.0f);
    EXPECT_EQ(Time(1, WEAP_ANIM_ADS_DOWN), 1.0f); // posed at the hip
    // The hands' two bones come first: j_bolt is bone 3 and tag_knife_attach bone 6, each counted from the
    // top of its word.
    EXPECT_EQ(info.partBits[0], (0x80000000u >> 3) | (0x80000000u >> 6));
    // The first word covers bones 0 to 31 and the combined model has eight, so the other words
    // stay zero.
    EXPECT_EQ(info.partBits[1] | info.partBits[2] | info.partBits[3], 0u);
    EXPECT_NE(ConsoleText().find("CG_RegisterWeapon: No such bone tag (j_missing) for weapon (rifle)\n"),
              std::string::npos);
    // A weapon's hint slot is 6 plus its number, so weapon 1 uses slot 7.
    EXPECT_EQ(cgMedia.hintMaterials[7], icon_);
    EXPECT_EQ(info.translatedDisplayName, std::string("rifle"));
    // Registering again changes nothing.
    DObj_s* obj = info.viewModelDObj;
    CG_RegisterWeapon(0, 1);
    EXPECT_EQ(Info(1).viewModelDObj, obj);
}

// Weapon 2 has no gun model at all. Weapon 7 has the same models and animations as the rifle, so
// its "_nvm" name alone is what keeps it from getting a view model.
TEST_F(HudViewModelTest, AWeaponWithoutModelsOrAnNvmWeaponRegistersWithoutAViewModel)
{
    for (int weapon : {2, 7})
    {
        SCOPED_TRACE(weapon);
        CG_RegisterWeapon(0, weapon);
        EXPECT_EQ(Info(weapon).registered, 1);
        EXPECT_EQ(Info(weapon).viewModelDObj, nullptr);
        EXPECT_EQ(cgMedia.hintMaterials[6 + weapon], usable_); // no icon of its own
    }
}

TEST_F(HudViewModelTest, AMissingIdleOrALoopingSightAnimationDropsTheLevel)
{
    // The literals are split after "\x15" because a hex escape takes in every hex digit that
    // follows, and the C of "CG_" would become part of the character.
    const struct
    {
        int weapon;
        const char* message;
    } cases[] = {{5, "\x15"
                     "CG_RegisterWeapon: No idle anim specified for [no_idle_gun]"},
                 {6, "\x15"
                     "CG_RegisterWeapon: ADS anim [vm_ads_loop] cannot be looping"}};
    for (const auto& c : cases)
    {
        // Catching the error lets one test go through both weapons; otherwise the first drop would
        // end it.
        const CaughtComError e = CatchComError([&] { CG_RegisterWeapon(0, c.weapon); });
        EXPECT_TRUE(e.raised);
        EXPECT_EQ(e.code, ERR_DROP);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST_F(HudViewModelTest, AnEmptyAnimationNamePlaysTheIdleInItsPlace)
{
    CG_RegisterWeapon(0, 1);
    const XAnim_s* anims = XAnimGetAnims(Info(1).tree);
    // InstallWeapons never sets the last-shot name, so that slot is filled with the weapon's idle,
    // while the named fire slot keeps its own animation.
    EXPECT_STREQ(XAnimGetAnimName(anims, WEAP_ANIM_LASTSHOT), "vm_idle");
    EXPECT_STREQ(XAnimGetAnimName(anims, WEAP_ANIM_FIRE), "vm_fire");
}

// Three passes over the same missing translation: silent without the dvars, a console warning with
// loc_warnings, and an error with loc_warningsAsErrors. The weapon is freed between passes because
// registering an already registered one does nothing.
TEST_F(HudViewModelTest, AnUntranslatedNameWarnsOrRaisesWhenAskedAndFallsBackToItself)
{
    defs_[1].szDisplayName = "WEAPON_RIFLE"; // no such translation
    CG_RegisterWeapon(0, 1);
    EXPECT_EQ(Info(1).translatedDisplayName, std::string("WEAPON_RIFLE"));
    EXPECT_EQ(ConsoleText().find("Could not translate"), std::string::npos);

    CG_FreeWeapons(0);
    Dvar_RegisterBool("loc_warnings", true, 0, "Enable localization warnings");
    CG_RegisterWeapon(0, 1);
    EXPECT_NE(ConsoleText(CON_CHANNEL_PLAYERWEAP)
                  .find("WARNING: Weapon rifle: Could not translate display name \"WEAPON_RIFLE\"\n"),
              std::string::npos);
    EXPECT_EQ(Info(1).translatedDisplayName, std::string("WEAPON_RIFLE"));

    // Raised as a localization error, which drops the level while no menu shows it.
    CG_FreeWeapons(0);
    Dvar_RegisterBool("loc_warningsAsErrors", true, 0, "Throw an error for any unlocalized string");
    const CaughtComError e = CatchComError([] { CG_RegisterWeapon(0, 1); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.message, "Weapon rifle: Could not translate display name \"WEAPON_RIFLE\"");
}

// ---- rebuilds ---------------------------------------------------------------------------------------------

TEST_F(HudViewModelTest, ALaunchersRocketShowsWhileLoadedAndReturnsPartWayIntoTheReload)
{
    // The weapon is not registered beforehand; the first Animate does that on demand. The object
    // then has three models: hands, gun and rocket.
    ps().weapon = 3;
    ps().ammoclip[3] = 1;
    Animate();
    EXPECT_EQ(Info(3).rocketModel, rocket_);
    EXPECT_EQ(Info(3).viewModelDObj->numModels, 3);
    ps().ammoclip[3] = 0; // the last shot
    Animate();
    EXPECT_EQ(Info(3).rocketModel, nullptr);
    EXPECT_EQ(Info(3).viewModelDObj->numModels, 2);
    ps().weaponstate = WEAPON_RELOADING;
    // The reload takes 3,000 ms and the rocket is due after 1,000 ms. A weaponTime of 2500 is 500
    // ms in, 2000 is exactly 1,000 ms and still too early, and 1999 is 1,001 ms, the first moment
    // it shows.
    const struct
    {
        int weaponTime;
        XModel* rocket;
    } steps[] = {{2500, nullptr}, {2000, nullptr}, {1999, rocket_}};
    for (const auto& s : steps)
    {
        ps().weaponTime = s.weaponTime; // 3000 - weaponTime into the reload
        Animate();
        EXPECT_EQ(Info(3).rocketModel, s.rocket) << s.weaponTime;
    }
}

TEST_F(HudViewModelTest, TheKnifeShowsDuringAMeleeAndGogglesAreDroppedByTheNextUpdate)
{
    ps().weapon = 4;
    Animate();
    EXPECT_EQ(Info(4).knifeModel, nullptr);
    // The low bits hold the animation number, 8, and 0x200 is the toggle bit, so the knife has to
    // appear whichever way the toggle stands.
    ps().weapAnim = 8 | 0x200;
    Animate();
    EXPECT_EQ(Info(4).knifeModel, knife_);
    ps().weapAnim = 1;
    // Builds the object directly with goggles and no knife, giving hands, gun and goggles. The
    // next update finds that this does not match what the player state calls for and rebuilds it
    // with two models.
    ChangeViewmodelDobj(0, 4, 0, hands_, goggles_, nullptr, nullptr, false);
    EXPECT_EQ(Info(4).viewModelDObj->numModels, 3);
    Animate();
    EXPECT_EQ(Info(4).gogglesModel, nullptr);
    EXPECT_EQ(Info(4).viewModelDObj->numModels, 2);
}

// The count is taken after weapon 1 has its object. Two rebuilds of that weapon must not raise it,
// so the growth of two at the end comes from weapons 3 and 4 alone.
TEST_F(HudViewModelTest, RebuildsKeepTheTreeAndTheHandleAndFollowTheHandsAndGunVariant)
{
    OnlyBuildableWeapons();
    CG_RegisterWeapon(0, 1);
    XAnimTree_s* tree = Info(1).tree;
    const int inUse = ObjectsInUse();
    CG_UpdateHandViewmodels(0, hands2_);
    EXPECT_EQ(Info(1).handModel, hands2_);
    EXPECT_EQ(Info(1).tree, tree);
    EXPECT_EQ(Com_GetClientDObj(2049, 0), Info(1).viewModelDObj);
    // The gun variant is read from the next snapshot's player state. The hands set just before
    // have to survive this second rebuild, which is given no hand model.
    cg().nextSnap->ps.weaponmodels[1] = 1;
    CG_UpdateWeaponViewmodels(0);
    EXPECT_EQ(Info(1).weapModelIdx, 1);
    EXPECT_EQ(Info(1).handModel, hands2_);
    // Unregistered weapons with a gun model got objects too: 3 and 4 (not the pistol or the "_nvm").
    EXPECT_EQ(ObjectsInUse(), inUse + 2);
}

TEST_F(HudViewModelTest, AGunVariantChangeNeedsHandsAndAVariantOfTheSixteen)
{
    OnlyBuildableWeapons();
    CG_RegisterWeapon(0, 1);
    const int inUse = ObjectsInUse();
    // Weapon 3 has never had hands; weapon 1's variant number is beyond its gun models.
    cg().nextSnap->ps.weaponmodels[3] = 1;
    // There are sixteen gun variants, so 200 is out of range. The update has to leave weapon 1 on
    // variant 0 and build nothing, which the unchanged object count confirms.
    cg().nextSnap->ps.weaponmodels[1] = 200;
    CG_UpdateWeaponViewmodels(0);
    EXPECT_EQ(Info(3).viewModelDObj, nullptr);
    EXPECT_EQ(Info(1).weapModelIdx, 0);
    EXPECT_EQ(ObjectsInUse(), inUse);
}

// A hand update also builds objects for weapons that are not registered yet. Registration then has
// to give up the early object and build its own under the same handle, with the definition's
// hands_ in place of hands2_.
TEST_F(HudViewModelTest, AViewModelMadeBeforeItsWeaponRegistersIsFreedByTheRegistration)
{
    OnlyBuildableWeapons();
    const int before = ObjectsInUse();
    CG_UpdateHandViewmodels(0, hands2_);
    ASSERT_NE(Info(3).viewModelDObj, nullptr);
    const int withEarly = ObjectsInUse();
    CG_RegisterWeapon(0, 3);
    EXPECT_EQ(ObjectsInUse(), withEarly) << "the early object was replaced, not leaked";
    EXPECT_EQ(Com_GetClientDObj(2051, 0), Info(3).viewModelDObj);
    EXPECT_EQ(Info(3).handModel, hands_);
    EXPECT_GT(withEarly, before);
}

// ---- animation
// ---------------------------------------------------------------------------------------------

TEST_F(HudViewModelTest, AnimationRatesComeFromTheDefinitionsTimes)
{
    // The rate is the animation's length over the definition's time: 3,000 ms / 1,500 ms = 2. A
    // time of 0 gives rate 0 instead of a division by zero.
    CG_RegisterWeapon(0, 1);
    XAnim_s* anims = XAnimGetAnims(Info(1).tree);
    ASSERT_EQ(XAnimGetLengthMsec(anims, WEAP_ANIM_RELOAD), 3000);
    EXPECT_EQ(GetWeaponAnimRate(&defs_[1], anims, WEAP_ANIM_RELOAD), 2.0f);
    defs_[1].iReloadTime = 0;
    EXPECT_EQ(GetWeaponAnimRate(&defs_[1], anims, WEAP_ANIM_RELOAD), 0.0f); // held at its first frame
    defs_[1].iReloadTime = 1500;
    EXPECT_EQ(GetWeaponAnimRate(&defs_[1], anims, WEAP_ANIM_FIRE), 1.0f); // its own rate
}

TEST_F(HudViewModelTest, AFlippedToggleRestartsTheFireAnimationAndTheSameValueDoesNot)
{
    ps().weapon = 1;
    ps().ammoclip[1] = 5;
    ps().weapAnim = 2;
    Animate();
    EXPECT_EQ(Weight(1, WEAP_ANIM_FIRE), 1.0f);
    EXPECT_EQ(Info(1).iPrevAnim, 2);
    EXPECT_EQ(cg().prevViewmodelWeapon, 1);
    const float t1 = Time(1, WEAP_ANIM_FIRE);
    EXPECT_GT(t1, 0.0f);
    Animate();
    EXPECT_GT(Time(1, WEAP_ANIM_FIRE), t1) << "the same value lets it run on";
    // The animation number is still 2 but the whole value is now 0x202. That difference from the
    // last value is how a second shot is told from the first one continuing.
    ps().weapAnim = 2 | 0x200;
    // With no time passing, the restarted animation reads exactly 0; a 50 ms frame would already
    // have moved it on.
    cg().frametime = 0;
    CG_UpdateViewWeaponAnim(0);
    EXPECT_EQ(Time(1, WEAP_ANIM_FIRE), 0.0f) << "the flipped toggle restarts it";
}

// The two idles differ. Value 0 leaves a running reload alone and sets iPrevAnim back to -1, while
// value 1 starts its cross-fade at once.
TEST_F(HudViewModelTest, ThePlainIdleWaitsForTheReloadAndTheOtherCrossFades)
{
    ps().weapon = 1;
    ps().ammoclip[1] = 5;
    ps().weapAnim = 13; // reload
    Animate();
    ps().weapAnim = 0;
    Animate();
    EXPECT_EQ(Info(1).iPrevAnim, -1) << "tried again next frame";
    EXPECT_EQ(Weight(1, WEAP_ANIM_RELOAD), 1.0f);
    ps().weapAnim = 1;
    Animate(100);
    EXPECT_EQ(Info(1).iPrevAnim, 1);
    // Half a second of cross-fade: after 0.1 s the idle has a fifth of its weight.
    EXPECT_NEAR(Weight(1, WEAP_ANIM_IDLE), 0.2f, 0.01f);
}

TEST_F(HudViewModelTest, ADeadOrSpectatingPlayerReturnsEveryViewModelToItsIdle)
{
    ps().weapon = 1;
    ps().ammoclip[1] = 0;
    ps().weapAnim = 2;
    Animate(); // registered on demand, firing
    ASSERT_EQ(Weight(1, WEAP_ANIM_FIRE), 1.0f);
    // weapAnim still asks for the fire animation, so the switch to the idle comes from pm_type.
    // The clip is empty, which selects the empty idle over the normal one.
    ps().pm_type = 8;
    Animate();
    EXPECT_EQ(Weight(1, WEAP_ANIM_FIRE), 0.0f);
    EXPECT_EQ(Weight(1, WEAP_ANIM_EMPTY_IDLE), 1.0f); // by the empty clip
}

TEST_F(HudViewModelTest, SprintWithoutSprintAnimationsShowsTheIdleOnlyInTheLoop)
{
    ps().weapon = 1;
    ps().ammoclip[1] = 5;
    ps().weapAnim = 2; // fire
    Animate();
    // Nothing starts, but the value is still stored in iPrevAnim, so the fire animation keeps its
    // full weight.
    ps().weapAnim = 23; // sprint in: nothing starts
    Animate();
    EXPECT_EQ(Weight(1, WEAP_ANIM_FIRE), 1.0f);
    EXPECT_EQ(Info(1).iPrevAnim, 23);
    ps().weapAnim = 24; // sprint loop: the idle
    Animate();
    EXPECT_EQ(Weight(1, WEAP_ANIM_IDLE), 1.0f);
}

TEST_F(HudViewModelTest, AnUnknownAnimationStartsTheIdleAndSaysSo)
{
    ps().weapon = 1;
    // The empty clip makes the fallback the empty idle, showing that an unknown number goes
    // through the same choice by ammunition as other returns to idle.
    ps().ammoclip[1] = 0;
    ps().weapAnim = 33;
    Animate();
    EXPECT_EQ(Weight(1, WEAP_ANIM_EMPTY_IDLE), 1.0f);
    EXPECT_NE(ConsoleText().find("WeaponRunXModelAnims: Unknown weapon animation 33\n"), std::string::npos);
}

// The two sight animations run in opposite directions, so they are posed at mirrored times: a
// fraction of 0.25 puts the raising one at 0.25 and the lowering one at 1 - 0.25 = 0.75.
TEST_F(HudViewModelTest, TheSightPairIsPosedByThePositionFraction)
{
    defs_[1].aimDownSight = 1;
    ps().weapon = 1;
    ps().pm_flags = 0x10;
    ps().fWeaponPosFrac = 0.25f;
    Animate();
    EXPECT_FLOAT_EQ(Time(1, WEAP_ANIM_ADS_UP), 0.25f);
    EXPECT_FLOAT_EQ(Time(1, WEAP_ANIM_ADS_DOWN), 0.75f);
    // Reloading past the position's transition keeps the sight down.
    defs_[1].iPositionReloadTransTime = 100;
    // With 500 ms of the reload left and a transition time of 100 ms, the sight has to stay down,
    // so the lowering animation outweighs the raising one.
    ps().weaponstate = WEAPON_RELOADING;
    ps().weaponTime = 500;
    Animate();
    Animate(100);
    EXPECT_GT(Weight(1, WEAP_ANIM_ADS_DOWN), Weight(1, WEAP_ANIM_ADS_UP));
}

// The note is looked up without regard to case, and two entries with the same key both play. "end"
// is given a sound on purpose, to show that reaching the end of an animation does not play it.
TEST_F(HudViewModelTest, NoteTracksPlayTheirMappedSoundsButNeverForEnd)
{
    defs_[1].notetrackSoundMapKeys[0] = Str("end");
    defs_[1].notetrackSoundMapValues[0] = Str("snd_end");
    defs_[1].notetrackSoundMapKeys[1] = Str("clip_out");
    defs_[1].notetrackSoundMapValues[1] = Str("snd_clip");
    defs_[1].notetrackSoundMapKeys[2] = Str("clip_out");
    defs_[1].notetrackSoundMapValues[2] = Str("snd_clip_2");
    // Each mapped alias is picked by name for the local player's entity (0), the sound system's first step.
    CG_ClearSoundPlaybackTracking();
    PlayNoteMappedSoundAliases(0, "CLIP_OUT", &defs_[1]);
    EXPECT_EQ(Count("Com_PickSoundAlias snd_clip 0"), 1);
    EXPECT_EQ(Count("Com_PickSoundAlias snd_clip_2 0"), 1);
    // No string of this name has been interned, so it cannot equal any key; the call has to return
    // without playing or failing.
    PlayNoteMappedSoundAliases(0, "never_made_note_name", &defs_[1]);
    // The fire animation runs to its end, whose note plays nothing.
    Com_ClearCallTrace();
    ps().weapon = 1;
    ps().ammoclip[1] = 5;
    ps().weapAnim = 2;
    // Ten frames of 50 ms make 500 ms, well past the 200 ms of the fire animation, so its end note
    // is reached.
    for (int i = 0; i < 10; ++i)
        Animate();
    EXPECT_EQ(Count("Com_PickSoundAlias snd_end 0"), 0);
    CG_ClearSoundPlaybackTracking();
}

// ---- adding the view weapon -----------------------------------------------------------------------------

class HudAddViewWeaponTest : public HudViewModelTest
{
  protected:
    // Adds what placing the weapon needs on top of the base fixture: the aim dvars, a unit view
    // axis, view angles and a next snapshot about client 0.
    void SetUp() override
    {
        HudViewModelTest::SetUp();
        Wii_RegisterAimDvars();
        Dvar_RegisterBool("wii_dynamicAim", true, 0, "Turn on dynamic aim using Wii Remote");
        Dvar_RegisterBool("anim_disableWeaponSway", false, 0, "");
        ps().weapon = 1;
        ps().ammoclip[1] = 5;
        // Another stand-alone address used as an identity. Both flashes share it, so the tests
        // tell them apart by the object handle and bone.
        defs_[1].viewFlashEffect = reinterpret_cast<const FxEffectDef*>(&iconBytes2_);
        defs_[1].worldFlashEffect = reinterpret_cast<const FxEffectDef*>(&iconBytes2_);
        for (int i = 0; i < 3; ++i)
            cg().viewModelAxis[i][i] = 1.0f;
        cg().refdefViewAngles[0] = 10.0f;
        cg().refdefViewAngles[1] = 20.0f;
        cg().frametime = 50;
        cg().nextSnap->ps.otherFlags = 0x2;
        cg().nextSnap->ps.clientNum = 0;
        // Registers weapon 1 and builds its object, so that CG_AddViewWeapon has something to
        // draw. The trace is cleared afterwards so that a test counts its own calls.
        Animate();
        Com_ClearCallTrace();
    }
    // The view model drawn as the scene's entity 1023.
    int Drawn()
    {
        const std::vector<std::string> t = Trace();
        // Matches the start of the call and ignores the remaining arguments. The space after 1023
        // keeps a longer number that begins with those digits from matching.
        return static_cast<int>(std::count_if(t.begin(), t.end(),
                                              [](const std::string& call)
                                              { return call.rfind("R_AddDObjToScene 1023 ", 0) == 0; }));
    }
    // The effect started on the object of `handle` at its bone `bone` (255: none), at this frame's time.
    int Effects(const FxEffectDef* def, int handle, int bone)
    {
        char call[128];
        // The text has to equal the logged arguments exactly, including how %p prints the effect's
        // address.
        std::snprintf(call, sizeof(call), "FX_PlayBoltedEffect 0 %p %d %d %d", static_cast<const void*>(def),
                      cg().time, handle, bone);
        return Count(call);
    }
    // The view flash at the view model's tag_flash: the hands' two bones, then the gun's third.
    int Flashes() { return Effects(defs_[1].viewFlashEffect, 2049, 4); }
    // Hides the base class's static Count, so calls in this fixture and its tests come here.
    int Count(const std::string& call)
    {
        const std::vector<std::string> t = Trace();
        return static_cast<int>(std::count(t.begin(), t.end(), call));
    }
    int iconBytes2_ = 0;
};

TEST_F(HudAddViewWeaponTest, TheViewModelIsDrawnWithItsFlashAndPoseAtThePlacement)
{
    cg().predictedPlayerEntity.bMuzzleFlash = 1;
    ps().dofViewmodelStart = 2.0f;
    ps().fWeaponPosFrac = 0.5f;
    defs_[1].adsDofStart = 6.0f;
    CG_AddViewWeapon(0);
    EXPECT_EQ(Drawn(), 1);
    EXPECT_EQ(Flashes(), 1);
    EXPECT_EQ(cg().predictedPlayerEntity.bMuzzleFlash, 0u);
    // The start distance is blended by the position fraction: halfway from 2 to the weapon's 6 is
    // 4.
    EXPECT_FLOAT_EQ(cg().refdef.dof.viewModelStart, 4.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(cg().viewModelPose.origin[i], cg().viewModelAxis[3][i]);
}

// The first call gives the ordinary position to compare with. The call writes its placement back
// into viewModelAxis, so row 3's x is set to 0 again before the second; otherwise the offsets
// would add up. With a unit axis, forward is x, so the pull shows as x - 4.
TEST_F(HudAddViewWeaponTest, AMeleeStrikePullsTheWeaponBackFourUnits)
{
    CG_AddViewWeapon(0);
    const float x = cg().viewModelAxis[3][0];
    ps().weaponstate = WEAPON_MELEE_FIRE;
    for (int i = 0; i < 3; ++i)
        cg().viewModelAxis[i][i] = 1.0f;
    cg().viewModelAxis[3][0] = 0.0f;
    CG_AddViewWeapon(0);
    EXPECT_NEAR(cg().viewModelAxis[3][0], x - 4.0f, 1e-4f);
}

// The muzzle flag is cleared even though no flash plays, so showing the gun again does not bring a
// stale flash. Hold-breath time goes from -1 to the 50 ms of the frame, not to 49: a negative
// value counts as not started.
TEST_F(HudAddViewWeaponTest, AHiddenGunSkipsTheModelAndFlashButHoldBreathRunsOn)
{
    SetBool("cg_drawGun", false);
    cg().predictedPlayerEntity.bMuzzleFlash = 1;
    ps().weapFlags |= 0x4;
    cg().holdBreathTime = -1;
    CG_AddViewWeapon(0);
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(Flashes(), 0);
    EXPECT_EQ(cg().predictedPlayerEntity.bMuzzleFlash, 0u);
    EXPECT_EQ(cg().holdBreathTime, 50);
}

TEST_F(HudAddViewWeaponTest, OnATurretOrInAVehicleNothingIsDrawnAndTheGunAnglesStay)
{
    for (int flags : {0x100, 0x200, 0x4000})
    {
        SCOPED_TRACE(flags);
        ps().eFlags = flags;
        // 99 differs from the view angles of 10 and 20 set up earlier, so finding it unchanged
        // proves that the gun angles were not written.
        cg().gunPitch = cg().gunYaw = 99.0f;
        CG_AddViewWeapon(0);
        EXPECT_EQ(Drawn(), 0);
        EXPECT_EQ(cg().gunPitch, 99.0f);
        // Nor is a weapon an entity holds with the flags.
        centity_s holder{};
        holder.nextState.number = 5;
        holder.nextState.weapon = 1;
        holder.nextState.lerp.eFlags = flags;
        holder.bMuzzleFlash = 1;
        // The flash flag staying 1 shows that the function left before reaching the muzzle flash,
        // where it would have been cleared.
        CG_AddPlayerWeapon(0, nullptr, nullptr, &holder, 1);
        EXPECT_EQ(holder.bMuzzleFlash, 1u);
    }
}

// Without a weapon there is no sway to apply, so the gun angles are taken over from
// refdefViewAngles: pitch 10 and yaw 20.
TEST_F(HudAddViewWeaponTest, WithoutAWeaponTheGunAimsWhereTheViewLooks)
{
    ps().weapon = 0;
    cg().gunPitch = cg().gunYaw = 99.0f;
    CG_AddViewWeapon(0);
    EXPECT_EQ(cg().gunPitch, 10.0f);
    EXPECT_EQ(cg().gunYaw, 20.0f);
    EXPECT_EQ(Drawn(), 0);
}

// An entity whose number equals the next snapshot's clientNum, here 0, keeps its flash flag so
// that the view model can still play it. For another entity the flash starts and the flag is
// cleared.
TEST_F(HudAddViewWeaponTest, TheOwnEntitysFlashAsAWorldModelIsLeftForTheViewModel)
{
    centity_s self{};
    self.nextState.number = 0; // the player the snapshot is about
    self.nextState.weapon = 1;
    self.bMuzzleFlash = 1;
    CG_AddPlayerWeapon(0, nullptr, nullptr, &self, 1);
    EXPECT_EQ(self.bMuzzleFlash, 1u);
    // Another soldier carrying the gun: its world flash starts on its object's tag_flash, the gun's third
    // bone.
    DObjModel_s gun = {gun_, 0, false};
    // This object holds the gun alone, without hands in front, so tag_flash is bone 2 here and not
    // bone 4 as in the view model.
    ASSERT_NE(Com_ClientDObjCreate(&gun, 1, nullptr, 7, 0), nullptr);
    centity_s other{};
    other.nextState.number = 7;
    other.nextState.weapon = 1;
    other.bMuzzleFlash = 1;
    CG_AddPlayerWeapon(0, nullptr, nullptr, &other, 1);
    EXPECT_EQ(other.bMuzzleFlash, 0u);
    EXPECT_EQ(Effects(defs_[1].worldFlashEffect, 7, 2), 1);
    // The test made this object itself under handle 7; it belongs to no weapon, so CG_FreeWeapons
    // in TearDown would not free it.
    Com_SafeClientDObjFree(7, 0);
}
} // namespace
