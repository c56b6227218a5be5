// Weapon queries by name (refused, lenient and unchecked names), the player's ammunition and the level's
// north yaw.
#include "g_script_fixture.h"

#include "aim_assist/aim_assist.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "server/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs weapon builtins from compiled script bodies against three hand-built definitions and
// compares what record logged, or what the console printed, with the expected text. SetUp saves
// slots 0 to 2 of bg_weaponDefs and points them at the fixture's own members; TearDown puts the
// old pointers back. A test calls Load with its bodies and then Run with a body's index, the two
// being joined by handles_. Run empties the log and the print history first, so expectations see
// that run alone.
class GScrWeaponTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        GScr_LoadConsts();
        // A null pointer here means the dvars were not registered yet, and the write to
        // player_clipSizeMultiplier below needs it set.
        if (!player_clipSizeMultiplier)
            BG_RegisterDvars();
        // Looked up by name: the aim settings keep their own pointers, which a registry rebuilt since they
        // were registered leaves on records handed to other dvars.
        if (!Dvar_FindVar("aim_autobayonet_range"))
            AimAssist_RegisterDvars();
        // Registration is skipped once done, so a multiplier set by an earlier test could still
        // stand. At 1 the clip sizes come out as defined, 30 for the rifle.
        Dvar_SetFloat(player_clipSizeMultiplier, 1.0f);
        for (int i = 0; i < 3; ++i)
            saved_[i] = bg_weaponDefs[i];
        savedLast_ = bg_lastParsedWeaponIndex;

        rifle_.szInternalName = "rifle";
        // Script sees this in seconds: 250 is logged as 0.25.
        rifle_.iFireTime = 250;
        rifle_.iClipSize = 30;
        rifle_.fireType = WEAPON_FIRETYPE_SINGLESHOT;
        rifle_.bBoltAction = 1;
        rifle_.mountableWeapon = 1;
        // Gas gets this index plus one, so the two weapons differ in animation type. That
        // difference is what weaponissniperweapon answers on: 1 for the rifle, 0 for gas.
        rifle_.playerAnimType = BG_GetPlayerAnimTypeIndex(1);
        rifle_.weapClass = WEAPCLASS_SPREAD;
        rifle_.inventoryType = WEAPINVENTORY_OFFHAND;
        rifle_.iStartAmmo = 60;
        rifle_.iMaxAmmo = 120;
        // Slot 2 holds gas, so the alternate's name is "gas". Gas leaves its own index at 0, which
        // is reported as "none".
        rifle_.altWeaponIndex = 2;
        rifle_.fightDist = 500.0f;
        rifle_.maxDist = 1000.0f;
        rifle_.clipType = WEAPON_CLIPTYPE_LEFT;
        rifle_.bHasBayonet = 1;
        rifle_.iMeleeTime = 400;
        rifle_.meleeChargeTime = 300;
        rifle_.iMeleeDamage = 135;
        rifle_.szXAnims[WEAP_ANIM_MELEE] = "stab";
        // The reserve and clip indices differ on purpose: the ammo test fills ammo[3] and
        // ammoclip[4], and a mix-up of the two arrays or indices would miss the sum.
        rifle_.iAmmoIndex = 3;
        rifle_.iClipIndex = 4;

        gas_.szInternalName = "gas";
        gas_.iClipSize = 1;
        gas_.weapType = WEAPTYPE_GAS;
        gas_.playerAnimType = BG_GetPlayerAnimTypeIndex(1) + 1;
        gas_.timedDetonation = 1;
        gas_.bClipOnly = 1;

        empty_.mountableWeapon = 7; // told apart from a refused name
        // An unchecked unknown name lands on slot 0, so weaponmountable("nope") reads the 7 set
        // above instead of raising an error.
        bg_weaponDefs[0] = &empty_;
        bg_weaponDefs[1] = &rifle_;
        bg_weaponDefs[2] = &gas_;
        // This is the index of the last filled slot, not a count: three definitions, last index 2.
        bg_lastParsedWeaponIndex = 2;
    }

    void TearDown() override
    {
        // The slots point into this fixture object, which is destroyed after the test, so the old
        // pointers must be back before then.
        for (int i = 0; i < 3; ++i)
            bg_weaponDefs[i] = saved_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        GameScriptTest::TearDown();
    }

    // One function per body, as one level; Run(i) runs the i-th with the player as self.
    void Load(const std::vector<std::string>& bodies)
    {
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n    " + bodies[i] + "\n}\n";
        }
        // The names are passed in the order of the bodies, which is what lets Run use a body's
        // index as the index of its handle. The first body becomes f0(), the second f1().
        handles_ = LoadLevel(text, names);
    }

    void Run(size_t i, gentity_s* self)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self, handles_[i]);
    }

    WeaponDef empty_{}, rifle_{}, gas_{};
    WeaponDef* saved_[3] = {};
    unsigned int savedLast_ = 0;
    std::vector<int> handles_;
};

constexpr const char* UNKNOWN =
    "Unknown weapon name \"nope\": script may need to call PreCacheItem(\"nope\") "
    "during level init.\n";

TEST_F(GScrWeaponTest, EachQueryAnswersOrRefusesAsItsNameHandlingSays)
{
    // In each row exactly one of result and error is set; the loop below picks its checks by
    // whether result is null.
    struct Case
    {
        const char* call;
        const char* result; // logged, or null when refused
        // Searched for inside the print history, so a fragment such as "unknown weapon" is enough.
        const char* error;
    };
    // An unknown name meets one of three treatments: the call is refused with an error, it answers
    // 0, "none" or an empty array, or it reads slot 0 as weaponmountable does. A new builtin needs
    // a "nope" row to pin down which one it has.
    const Case cases[] = {
        {"weaponfiretime(\"rifle\")", "0.25", nullptr},
        {"weaponfiretime(\"nope\")", nullptr, UNKNOWN},
        {"weaponfiretime(\"None\")", nullptr, "Weapon name \"None\" is not valid.\n"},
        {"weaponclipsize(\"rifle\")", "30", nullptr},
        {"weaponclipsize(\"nope\")", nullptr, UNKNOWN},
        {"weaponissemiauto(\"rifle\")", "1", nullptr},
        {"weaponissemiauto(\"gas\")", "0", nullptr},
        {"weaponissemiauto(\"nope\")", nullptr, UNKNOWN},
        {"weaponisboltaction(\"rifle\")", "1", nullptr},
        {"weaponisboltaction(\"nope\")", nullptr, UNKNOWN},
        {"weaponmountable(\"rifle\")", "1", nullptr},
        {"weaponmountable(\"nope\")", "7", nullptr},
        {"weaponissniperweapon(\"rifle\")", "1", nullptr},
        {"weaponissniperweapon(\"gas\")", "0", nullptr},
        {"weaponissniperweapon(\"nope\")", "0", nullptr},
        {"weaponisgasweapon(\"gas\")", "1", nullptr},
        {"weaponisgasweapon(\"rifle\")", "0", nullptr},
        {"weaponisgasweapon(\"nope\")", "0", nullptr},
        {"weaponhasbayonet(\"rifle\")", "1", nullptr},
        {"weaponhasbayonet(\"gas\")", "0", nullptr},
        {"weaponhasbayonet(\"nope\")", "0", nullptr},
        {"weapontype(\"gas\")", "gas", nullptr},
        {"weapontype(\"nope\")", "none", nullptr},
        {"weaponclass(\"rifle\")", "spread", nullptr},
        {"weaponclass(\"nope\")", "none", nullptr},
        {"weaponinventorytype(\"rifle\")", "offhand", nullptr},
        {"weaponinventorytype(\"nope\")", nullptr, UNKNOWN},
        {"weaponstartammo(\"rifle\")", "60", nullptr},
        {"weaponstartammo(\"nope\")", nullptr, UNKNOWN},
        {"weaponmaxammo(\"rifle\")", "120", nullptr},
        {"weaponmaxammo(\"nope\")", nullptr, UNKNOWN},
        {"weaponaltweaponname(\"rifle\")", "gas", nullptr},
        {"weaponaltweaponname(\"gas\")", "none", nullptr},
        {"weaponaltweaponname(\"nope\")", nullptr, UNKNOWN},
        {"weaponfightdist(\"rifle\")", "500", nullptr},
        {"weaponfightdist(\"nope\")", nullptr, "unknown weapon"},
        {"weaponmaxdist(\"rifle\")", "1000", nullptr},
        {"weaponmaxdist(\"nope\")", nullptr, "unknown weapon"},
        {"isweaponcliponly(\"gas\")", "1", nullptr},
        {"isweaponcliponly(\"rifle\")", "0", nullptr},
        {"isweaponcliponly(\"nope\")", "0", nullptr},
        {"isweapondetonationtimed(\"gas\")", "1", nullptr},
        {"isweapondetonationtimed(\"nope\")", "0", nullptr},
        {"weaponcliptype(\"rifle\")", "2", nullptr},
        {"weaponcliptype(\"nope\")", nullptr, UNKNOWN},
        {"weaponbayonetinfo(\"gas\").size", "0", nullptr},
        {"weaponbayonetinfo(\"nope\").size", "0", nullptr},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(std::string("record(") + c.call + ");");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        Run(i, &g_entities[0]);
        if (c.result)
        {
            EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
            EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.result});
        }
        else
        {
            // A refused call must raise one runtime error and no more; its text is then looked for
            // in the console output.
            EXPECT_EQ(RuntimeErrors().size(), 1u);
            EXPECT_NE(PrintHistory().find(c.error), std::string::npos) << PrintHistory();
        }
    }
}

// Gas has a clip of 1 and stays at 1 even when multiplied by 5. For the rifle 30 * 0.5 = 15, 30 *
// 0.01 = 0.3 is raised to 1, and 30 * 0.05 = 1.5 gives 2, so the product is not simply truncated.
TEST_F(GScrWeaponTest, ClipSizesScaleOnlyClipsOfMoreThanOneAndNeverBelowOne)
{
    struct Case
    {
        const char* weapon;
        float multiplier;
        const char* size;
    };
    const Case cases[] = {{"gas", 0.01f, "1"},
                          {"gas", 5.0f, "1"},
                          {"rifle", 0.5f, "15"},
                          {"rifle", 0.01f, "1"},
                          {"rifle", 0.05f, "2"}};
    Load({"record(weaponclipsize(\"gas\"));", "record(weaponclipsize(\"rifle\"));"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.weapon) + " " + std::to_string(c.multiplier));
        // The level is compiled once and the dvar changes between runs, so the builtin has to read
        // the multiplier at each call.
        Dvar_SetFloat(player_clipSizeMultiplier, c.multiplier);
        // The weapon's first letter picks the body, 'g' for f0 and anything else for f1; a third
        // weapon would need its own choice here.
        Run(c.weapon[0] == 'g' ? 0 : 1, &g_entities[0]);
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.size});
    }
}

TEST_F(GScrWeaponTest, BayonetInfoListsMeleeTimesNamesDamageAndRanges)
{
    // The two ranges get different values so that a[5] (90) and a[6] (120) cannot be swapped
    // unnoticed.
    Dvar_SetFloat(player_bayonetRange, 90.0f);
    Dvar_SetFloat(aim_autobayonet_range, 120.0f);
    Load({"a = weaponbayonetinfo(\"rifle\"); record(a.size, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);"});
    Run(0, &g_entities[0]);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // The array's size comes first, then its seven elements. a[3] logs as nothing, which leaves
    // the two spaces between 300 and 135.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"7 400 stab 300  135 90 120"});
}

TEST_F(GScrWeaponTest, AmmoCountAddsClipToReserveForPlayersOnly)
{
    g_entities[0].client = &client_;
    // The expected 40 is 30 in reserve plus 10 in the clip.
    client_.ps.ammo[3] = 30;
    client_.ps.ammoclip[4] = 10;
    gentity_s* box = Spawn("script_model", "box");
    Load({"record(self getammocount(\"rifle\"));", "record(self getammocount(\"nope\"));"});
    Run(0, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"40"});
    Run(1, &g_entities[0]);
    EXPECT_NE(PrintHistory().find(UNKNOWN), std::string::npos);
    // The box has no client set here, so the same body that answered for the player is refused,
    // and the message describes the entity by number, origin, class and target name.
    Run(0, box);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{"only valid on players; called on entity " +
                                                        std::to_string(box->s.number) +
                                                        " at 0 0 0 classname script_model targetname box\n"});
}

TEST_F(GScrWeaponTest, NorthYawIsKeptAsGivenAndTurnsTheCompass)
{
    Load({"record(getnorthyaw());", "setnorthyaw(\"90\"); record(getnorthyaw());",
          "setnorthyaw(\"-45.5x\"); record(getnorthyaw());"});
    // Cleared first, so that the first reading does not depend on what the config string held
    // before.
    SV_SetConfigstring(CS_NORTH_YAW, "");
    Run(0, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    Run(1, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"90"});
    EXPECT_NEAR(level.compassNorth[0], 0.0f, 1e-3f);
    EXPECT_NEAR(level.compassNorth[1], 1.0f, 1e-3f);
    Run(2, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"-45.5"});
    char text[32];
    // The config string keeps the text as given, trailing x included, while getnorthyaw reports
    // just the number parsed from it.
    SV_GetConfigstring(CS_NORTH_YAW, text, sizeof(text));
    EXPECT_STREQ(text, "-45.5x");
    // The compass vector is the cosine and sine of the yaw: cos(-45.5) = 0.7009 and sin(-45.5) =
    // -0.7133, in degrees. For 90 above that gives 0 and 1.
    EXPECT_NEAR(level.compassNorth[0], 0.70090926f, 1e-3f);
    EXPECT_NEAR(level.compassNorth[1], -0.71325045f, 1e-3f);
}
} // namespace
