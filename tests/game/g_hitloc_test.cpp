// The hit-location table as the level start reads it, the weapons' own multipliers, and the locations'
// names for scripts.
#include "g_script_fixture.h"

#include "game/g_hitloc.h"

#include "bgame/bg_weapons_def.h"
#include "script/scr_stringlist.h"

#include <string>

namespace
{
// Checks the hit-location damage table from its text file through to the multipliers that the
// lookups return. The tests that need a table publish one under the path the parser opens, and
// G_ParseHitLocDmgTable reads it. After that they query G_GetWeaponHitLocationMultiplier and the
// name lookups, or catch the error raised. One test places its own definitions in the global
// bg_weaponDefs and has to take them out again.
class HitLocTest : public GameScriptTest
{
  protected:
    void Table(const std::string& text) { AddFiles({{"info/ai_lochit_dmgtable", text}}); }
};

TEST_F(HitLocTest, TheTableSetsWhatItNamesOverTheDefaults)
{
    // "chest" names no location, so its 9 must turn up nowhere: a location that took it would fail
    // the loop's expected 1.
    Table("LOCDMGTABLE\\head\\2.5\\chest\\9\\left_foot\\0.25");
    const CaughtComError e = CatchComError([] { G_ParseHitLocDmgTable(); });
    ASSERT_FALSE(e.raised) << e.message;
    for (int i = 0; i < HITLOC_NUM; ++i)
    {
        const float expected = i == HITLOC_HEAD     ? 2.5f
                               : i == HITLOC_L_FOOT ? 0.25f
                               : i == HITLOC_GUN    ? 0.0f
                                                    : 1.0f;
        EXPECT_EQ(G_GetWeaponHitLocationMultiplier((hitLocation_t)i, 0), expected) << g_HitLocNames[i];
    }
    // Names back to locations, the unknown to none.
    struct Case
    {
        const char* name;
        hitLocation_t loc;
    };
    for (const Case& c :
         {Case{"gun", HITLOC_GUN}, Case{"torso_upper", HITLOC_TORSO_UPR}, Case{"chest", HITLOC_NONE}})
    {
        const unsigned int s = SL_GetString(c.name, 0, SCRIPTINSTANCE_SERVER);
        EXPECT_EQ(G_GetHitLocationIndexFromString((unsigned short)s), c.loc) << c.name;
        // Gives back the reference taken by SL_GetString above.
        SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, s);
    }
    EXPECT_STREQ(SL_ConvertToString(G_GetHitLocationString(HITLOC_R_HAND), SCRIPTINSTANCE_SERVER),
                 "right_hand");
}

TEST_F(HitLocTest, BulletWeaponsUseTheirOwnMultipliersOthersTheTables)
{
    Table("LOCDMGTABLE\\head\\3");
    G_ParseHitLocDmgTable();
    WeaponDef rifle = {};
    rifle.weapType = WEAPTYPE_BULLET;
    rifle.locationDamageMultipliers[HITLOC_HEAD] = 4.0f;
    // The grenade copies the rifle's 4 for the head, so getting 3 below proves that the weapon
    // type decides, not the stored value.
    WeaponDef grenade = rifle;
    grenade.weapType = WEAPTYPE_GRENADE;
    bg_weaponDefs[1] = &rifle;
    bg_weaponDefs[2] = &grenade;
    EXPECT_EQ(G_GetWeaponHitLocationMultiplier(HITLOC_HEAD, 1), 4.0f);
    EXPECT_EQ(G_GetWeaponHitLocationMultiplier(HITLOC_GUN, 1), 0.0f);
    EXPECT_EQ(G_GetWeaponHitLocationMultiplier(HITLOC_HEAD, 2), 3.0f);
    EXPECT_EQ(G_GetWeaponHitLocationMultiplier(HITLOC_HEAD, 3), 3.0f); // no such weapon
    // Both definitions are locals, so the global table must drop them before the test returns.
    bg_weaponDefs[1] = nullptr;
    bg_weaponDefs[2] = nullptr;
}

TEST_F(HitLocTest, AMissingOrInvalidTableStopsTheLevel)
{
    // This has to come before the Table call, while the file does not exist yet.
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Could not load hitloc damage table file [info/ai_lochit_dmgtable]\n",
                     G_ParseHitLocDmgTable());
    // The quotes inside the value make the text invalid although its identifier is right.
    Table("LOCDMGTABLE\\head\\\"2\"");
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "File [info/ai_lochit_dmgtable] is not a valid hitloc damage table\n",
                     G_ParseHitLocDmgTable());
}

TEST_F(HitLocTest, ATableWithoutItsIdentifierStopsTheLevel)
{
    Table("DMGTABLE\\head\\2");
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "File [info/ai_lochit_dmgtable] is not a hitloc damage table file\n",
                     G_ParseHitLocDmgTable());
}
} // namespace
