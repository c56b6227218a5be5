// Ammunition, clips and inventory: clip sizes, reserve limits with and without shared caps, taking
// weapons with their alternates, offhand choice, the buddy's carry rule and spending rounds.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "core/dvar_fixture.h"

#include <cstring>

namespace
{
// Weapon numbers in these tests are literals, because registration hands out indexes in call order
// from 1, with 0 meaning no weapon. Each test defines its weapons, loads and registers them where
// it needs an index, then writes the player state by hand. Reordering the Register calls changes
// what the numbers mean.
class AmmoTest : public DvarTestOn<WeaponTest>
{
  protected:
    // The base fixture is set up before the weapon dvars are registered, and tests set those dvars
    // by name afterwards. The zeroed player state holds no weapon, no rounds and no flags, so a
    // test states only what differs from that.
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        memset(&ps, 0, sizeof(ps));
    }

    // Weapons are held as one bit each, 32 to a word: weapon 33 is bit 1 of word 1. Only the held
    // bit changes; rounds, the current weapon and alternates are left for the test to set.
    void Give(unsigned int w) { ps.weapons[w >> 5] |= 1u << (w & 31); }
    void GiveBuddy(unsigned int w) { ps.weapons_buddy[w >> 5] |= 1u << (w & 31); }
    // The registered definition carries the iAmmoIndex and iClipIndex by which the player's ammo
    // and ammoclip arrays are read, so this is used after Register, not before.
    const WeaponDef* W(unsigned int w) { return BG_GetWeaponDef(w); }

    playerState_s ps;
};

TEST_F(AmmoTest, ClipSizesScaleAboveOneRoundAndRoundToNearest)
{
    Def("mp40").iClipSize = 30;
    Def("kar").iClipSize = 1;
    Def("pair").iClipSize = 2;
    Def("three").iClipSize = 3;
    LoadWeapons();
    for (const char* n : {"mp40", "kar", "pair", "three"})
        Register(n);
    struct Case
    {
        const char* multiplier;
        int sizes[4];
    };
    // Products round to the nearest whole number and are kept at one or more: 0.5 x 3 = 1.5 gives
    // 2, 0.25 x 30 = 7.5 gives 8, and 0.2 x 2 = 0.4 is raised to 1. A one-round clip is not
    // scaled, so it stays 1 even at 2.5.
    const Case cases[] = {
        {"1", {30, 1, 2, 3}}, {"0.5", {15, 1, 1, 2}}, {"0.2", {6, 1, 1, 1}},
        {"0", {1, 1, 1, 1}},  {"2.5", {75, 1, 5, 8}}, {"0.25", {8, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Dvar_SetFromStringByName("player_clipSizeMultiplier", c.multiplier);
        for (unsigned int w = 1; w <= 4; ++w)
        {
            EXPECT_EQ(BG_GetClipSize(w), c.sizes[w - 1]) << c.multiplier << " weapon " << w;
            // The buddy's clip ignores the multiplier and keeps the size in the definition.
            EXPECT_EQ(BG_GetClipSize_Buddy(w), W(w)->iClipSize);
        }
    }
}

TEST_F(AmmoTest, ReserveLimitsAddUpOverWeaponsOfTheAmmoTypeUnlessACapHolds)
{
    WeaponDef& a = Def("garand");
    a.szAmmoName = "30cal";
    a.iMaxAmmo = 120;
    WeaponDef& b = Def("bar");
    b.szAmmoName = "30cal";
    b.iMaxAmmo = 60;
    WeaponDef& c = Def("mg30");
    c.szAmmoName = "30cal";
    c.szSharedAmmoCapName = "belt";
    c.iSharedAmmoCap = 250;
    WeaponDef& clipOnly = Def("satchel");
    clipOnly.bClipOnly = 1;
    clipOnly.iClipSize = 4;
    LoadWeapons();
    for (const char* n : {"garand", "bar", "mg30", "satchel"})
        Register(n);
    Give(1);
    Give(2);
    // The last argument names a weapon to leave out of the sum, 0 leaving none out: 120 + 60 = 180
    // for both, 60 without the garand, 120 without the bar. The mg30 is registered but not held
    // yet, so its cap does not count.
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 1, 0), 180);
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 1, 1), 60);
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 1, 2), 120);
    ps.ammo[W(1)->iAmmoIndex] = 100;
    // The room left is the limit less the reserve: 180 - 100 = 80.
    EXPECT_EQ(BG_GetMaxPickupableAmmo(&ps, 1), 80);
    EXPECT_EQ(BG_GetTotalAmmoReserve(&ps, 1), 100);
    // A held weapon of the type with a cap makes the limit the cap, wherever it stands.
    Give(3);
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 1, 0), 250);
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 3, 0), 250);
    // A clip-only weapon's limit is its clip.
    Give(4);
    // Rounds of a clip-only weapon are counted in its clip, not in the ammo array: one of four
    // leaves room for three.
    ps.ammoclip[W(4)->iClipIndex] = 1;
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 4, 0), 4);
    EXPECT_EQ(BG_GetMaxPickupableAmmo(&ps, 4), 3);
    EXPECT_EQ(BG_GetTotalAmmoReserve(&ps, 4), 1);
    // The host's limit follows the scaled clip, 4 x 0.5 = 2, while the buddy's stays at the
    // unscaled 4.
    Dvar_SetFromStringByName("player_clipSizeMultiplier", "0.5");
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 4, 0), 2);
    EXPECT_EQ(BG_GetAmmoPlayerMax_Buddy(&ps, 4, 0), 4);
}

TEST_F(AmmoTest, ASharedCapCountsEachAmmoTypeAndClipOnce)
{
    WeaponDef& frag = Def("frag");
    frag.szSharedAmmoCapName = "nades";
    frag.iSharedAmmoCap = 6;
    // This weapon draws on the same ammo type as frag and spells the cap in capitals. It is still
    // one cap, as cap names compare without case, and the type's rounds must not be counted a
    // second time for it.
    WeaponDef& frag2 = Def("frag_alt");
    frag2.szAmmoName = "frag";
    frag2.szSharedAmmoCapName = "NADES";
    frag2.iSharedAmmoCap = 6;
    WeaponDef& sticky = Def("sticky");
    sticky.szSharedAmmoCapName = "nades";
    sticky.iSharedAmmoCap = 6;
    sticky.bClipOnly = 1;
    LoadWeapons();
    for (const char* n : {"frag", "frag_alt", "sticky"})
        Register(n);
    Give(1);
    Give(2);
    Give(3);
    ps.ammo[W(1)->iAmmoIndex] = 4;
    ps.ammoclip[W(3)->iClipIndex] = 5;
    ps.ammoclip[W(1)->iClipIndex] = 9; // not counted: frag is no clip-only weapon
    // The type's 4 rounds, taken once, and the 5 in the clip of sticky make 9; counting per weapon
    // would give 13. Against the cap of 6 that leaves -3: the room is not clamped at zero, so a
    // caller has to expect a negative number.
    EXPECT_EQ(BG_GetTotalAmmoReserve(&ps, 1), 9);
    EXPECT_EQ(BG_GetMaxPickupableAmmo(&ps, 2), -3);
    EXPECT_EQ(BG_GetAmmoPlayerMax(&ps, 3, 0), 6);
}

// Registering the rifle also registers rifle_gl, as weapon 2, which makes the bar weapon 3. Rifle
// and bar share the 30cal type, while rifle_gl has an ammo type of its own.
TEST_F(AmmoTest, TakingAWeaponTakesItsAlternateChain)
{
    WeaponDef& rifle = Def("rifle");
    rifle.szAmmoName = "30cal";
    rifle.szAltWeaponName = "rifle_gl";
    rifle.iMaxAmmo = 100;
    WeaponDef& gl = Def("rifle_gl");
    gl.szAltWeaponName = "rifle"; // the chain loops back
    WeaponDef& other = Def("bar");
    other.szAmmoName = "30cal";
    other.iMaxAmmo = 40;
    LoadWeapons();
    Register("rifle");
    Register("bar");
    Give(1);
    Give(2);
    Give(3);
    ps.weapon = 1;
    ps.ammo[W(1)->iAmmoIndex] = 90;
    ps.ammoclip[W(1)->iClipIndex] = 8;
    ps.ammo[W(2)->iAmmoIndex] = 3;
    ps.ammoclip[W(2)->iClipIndex] = 1;
    // Without the rifle the 30cal limit drops from 100 + 40 to the bar's 40, so 90 rounds are cut
    // to 40. This call only works out the figure; the next one takes the weapon.
    EXPECT_EQ(AmmoAfterWeaponRemoved(&ps, 1), 40);
    EXPECT_EQ(BG_TakePlayerWeapon(&ps, 1, 1), 1);
    EXPECT_FALSE(BG_PlayerHasWeapon(&ps, 1));
    EXPECT_FALSE(BG_PlayerHasWeapon(&ps, 2));
    EXPECT_TRUE(BG_PlayerHasWeapon(&ps, 3));
    // Losing the weapon in hand leaves weapon 0. No held weapon uses the ammo type of rifle_gl any
    // more, so that reserve goes to zero, while the 30cal rounds are only trimmed to what the bar
    // allows.
    EXPECT_EQ(ps.weapon, 0u);
    EXPECT_EQ(ps.ammo[W(1)->iAmmoIndex], 40);
    EXPECT_EQ(ps.ammoclip[W(1)->iClipIndex], 0);
    EXPECT_EQ(ps.ammo[W(2)->iAmmoIndex], 0);
    EXPECT_EQ(ps.ammoclip[W(2)->iClipIndex], 0);
    // The weapon is no longer held, so nothing is taken and the result is 0.
    EXPECT_EQ(BG_TakePlayerWeapon(&ps, 1, 1), 0);

    // The buddy's set is its own; taking without ammunition leaves the rounds.
    GiveBuddy(1);
    GiveBuddy(2);
    ps.weapon_buddy = 1;
    ps.ammo_buddy[W(1)->iAmmoIndex] = 70;
    EXPECT_EQ(BG_TakePlayerWeapon_Buddy(&ps, 1, 0), 1);
    EXPECT_EQ(ps.weapon_buddy, 0u);
    EXPECT_FALSE(BG_PlayerHasWeapon_Buddy(&ps, 2));
    EXPECT_EQ(ps.ammo_buddy[W(1)->iAmmoIndex], 70);
    EXPECT_TRUE(BG_PlayerHasWeapon(&ps, 3));
}

TEST_F(AmmoTest, EmptyClipOnlyWeaponsGoUnlessTheyDetonate)
{
    Def("satchel").bClipOnly = 1;
    WeaponDef& det = Def("satchel_det");
    det.bClipOnly = 1;
    det.hasDetonator = 1;
    LoadWeapons();
    Register("satchel");
    Register("satchel_det");
    Give(1);
    Give(2);
    // Both clips are still zero from SetUp, so hasDetonator is the one thing that separates the
    // two weapons.
    BG_TakeClipOnlyWeaponIfEmpty(&ps, 1);
    BG_TakeClipOnlyWeaponIfEmpty(&ps, 2);
    EXPECT_FALSE(BG_PlayerHasWeapon(&ps, 1));
    EXPECT_TRUE(BG_PlayerHasWeapon(&ps, 2));
}

TEST_F(AmmoTest, OffhandsByClassWithAmmunitionOrWhileThrowingBack)
{
    Def("frag").offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    Def("smoke").offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
    Def("frag2").offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    LoadWeapons();
    for (const char* n : {"frag", "smoke", "frag2"})
        Register(n);
    Give(1);
    Give(2);
    Give(3);
    // Only frag2 has rounds. The search for an available offhand passes over the empty frag and
    // returns 3, while the search for an equipped one asks just for a held weapon of the class and
    // returns 1.
    ps.ammo[W(3)->iAmmoIndex] = 2;
    EXPECT_EQ(BG_GetFirstAvailableOffhand(&ps, OFFHAND_CLASS_FRAG_GRENADE), 3u);
    EXPECT_EQ(BG_GetFirstEquippedOffhand(&ps, OFFHAND_CLASS_FRAG_GRENADE), 1u);
    EXPECT_EQ(BG_GetFirstAvailableOffhand(&ps, OFFHAND_CLASS_SMOKE_GRENADE), 0u);
    // While time to throw a grenade back is left, a held frag counts as available without rounds,
    // so the first one is returned. The smoke grenade gets no such exemption.
    ps.throwBackGrenadeTimeLeft = 100;
    EXPECT_EQ(BG_GetFirstAvailableOffhand(&ps, OFFHAND_CLASS_FRAG_GRENADE), 1u);
    EXPECT_EQ(BG_GetFirstAvailableOffhand(&ps, OFFHAND_CLASS_SMOKE_GRENADE), 0u);
    EXPECT_EQ(BG_GetFirstEquippedOffhand(&ps, OFFHAND_CLASS_FLASH_GRENADE), 0u);
    // 0, meaning no offhand, is accepted; 4 is one past the last registered weapon.
    EXPECT_TRUE(BG_ValidateWeaponNumberOffhand(0));
    EXPECT_TRUE(BG_ValidateWeaponNumberOffhand(2));
    EXPECT_FALSE(BG_ValidateWeaponNumberOffhand(4));
}

TEST_F(AmmoTest, TheBuddyCarriesOnlyAllowedPlainBulletWeapons)
{
    struct Case
    {
        weapType_t type;
        weapClass_t weapClass;
        int allowed;
        bool scoped;
        bool result;
    };
    // The rows with a bullet type, allowed and unscoped, isolate the class: rifle and MG pass,
    // while grenade, turret, non-player, gas and item are refused.
    const Case cases[] = {
        {WEAPTYPE_BULLET, WEAPCLASS_RIFLE, 1, false, true},
        {WEAPTYPE_BULLET, WEAPCLASS_SMG, 0, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_RIFLE, 1, true, false},
        {WEAPTYPE_GRENADE, WEAPCLASS_GRENADE, 1, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_GRENADE, 1, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_TURRET, 1, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_NON_PLAYER, 1, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_GAS, 1, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_ITEM, 1, false, false},
        {WEAPTYPE_PROJECTILE, WEAPCLASS_ROCKETLAUNCHER, 1, false, false},
        {WEAPTYPE_BULLET, WEAPCLASS_MG, 1, false, true},
    };
    for (const Case& c : cases)
    {
        WeaponDef def = {};
        def.weapType = c.type;
        def.weapClass = c.weapClass;
        def.buddyAllowed = c.allowed;
        // A non-null pointer is what makes the weapon scoped. The definition's own address serves
        // for that and must not be read as a material.
        def.overlayMaterial = c.scoped ? reinterpret_cast<Material*>(&def) : nullptr;
        EXPECT_EQ(BG_CanPlayerHaveWeapon_Buddy(&def), c.result) << c.type << " " << c.weapClass;
        // This test registers no weapon, and the host's rule still accepts number 7.
        EXPECT_TRUE(BG_CanPlayerHaveWeapon(7));
    }
    // Null and a number without a weapon are refused rather than read; the first goes to the
    // overload by definition, 200u to the one by index.
    EXPECT_FALSE(BG_CanPlayerHaveWeapon_Buddy(static_cast<const WeaponDef*>(nullptr)));
    EXPECT_FALSE(BG_CanPlayerHaveWeapon_Buddy(200u));
}

TEST_F(AmmoTest, RoundsInTheClipAreSpentUnlessUnlimitedOrSustained)
{
    Def("thompson").iClipSize = 20;
    Def("knife").unlimitedAmmo = 1;
    WeaponDef& nade = Def("potato");
    nade.weapType = WEAPTYPE_GRENADE;
    LoadWeapons();
    Register("thompson");
    Register("knife");
    Register("potato");
    Give(1);
    ps.weapon = 1;
    ps.ammoclip[W(1)->iClipIndex] = 2;
    EXPECT_EQ(PM_WeaponAmmoAvailable(&ps), 2);
    // Asking for 3 with 2 in the clip stops at 0. A count below zero would collide with the -1
    // that stands for unlimited ammunition.
    PM_WeaponUseAmmo(&ps, 1, 3);
    EXPECT_EQ(PM_WeaponAmmoAvailable(&ps), 0);
    EXPECT_TRUE(PM_WeaponClipEmpty(&ps));
    ps.ammo[W(1)->iAmmoIndex] = 10;
    EXPECT_EQ(BG_WeaponAmmo(&ps, 1), 10);
    ps.ammoclip[W(1)->iClipIndex] = 5;
    Dvar_SetFromStringByName("sv_cheats", "1");
    Dvar_SetBoolByName("player_sustainAmmo", true);
    PM_WeaponUseAmmo(&ps, 1, 1);
    EXPECT_EQ(ps.ammoclip[W(1)->iClipIndex], 5);
    ps.ammoclip[W(3)->iClipIndex] = 2;
    PM_WeaponUseAmmo(&ps, 3, 1); // a grenade the cheat does not cover
    EXPECT_EQ(ps.ammoclip[W(3)->iClipIndex], 1);
    ps.weapon = 2;
    // -1 marks unlimited ammunition and is not taken for an empty clip, though the knife was given
    // no rounds.
    EXPECT_EQ(PM_WeaponAmmoAvailable(&ps), -1);
    EXPECT_FALSE(PM_WeaponClipEmpty(&ps));
    ps.weapon_buddy = 1;
    // The buddy's count comes from weapon_buddy and ammoclip_buddy, whatever the host has in hand.
    ps.ammoclip_buddy[W(1)->iClipIndex] = 7;
    EXPECT_EQ(PM_WeaponAmmoAvailable_Buddy(&ps), 7);
}

TEST_F(AmmoTest, AnEmptyWeaponAsksForASwitchUnlessCyclingIsOff)
{
    Def("luger");
    Def("det").hasDetonator = 1;
    LoadWeapons();
    Register("luger");
    Register("det");
    ps.weapon = 1;
    BG_SwitchWeaponsIfEmpty(&ps);
    EXPECT_EQ(ps.eventSequence, 1);
    EXPECT_EQ(ps.events[0], EV_NOAMMO);
    // Three cases that must not ask follow: this flag set, a weapon with a detonator, and a round
    // in reserve with the clip empty. The sequence is compared once at the end, where still being
    // 1 covers all three.
    ps.weapFlags = 0x200;
    BG_SwitchWeaponsIfEmpty(&ps);
    ps.weapFlags = 0;
    ps.weapon = 2;
    BG_SwitchWeaponsIfEmpty(&ps);
    ps.weapon = 1;
    ps.ammo[W(1)->iAmmoIndex] = 1;
    BG_SwitchWeaponsIfEmpty(&ps);
    EXPECT_EQ(ps.eventSequence, 1);
}

TEST_F(AmmoTest, OverheatedWeaponsHoldFire)
{
    Def("mg").overheatWeapon = 1;
    Def("rifle");
    LoadWeapons();
    Register("mg");
    Register("rifle");
    ps.weapon = 1;
    int heat = W(1)->iHeatIndex;
    EXPECT_TRUE(PM_WeaponNotOverheating(&ps));
    // Fire is held in two ways: by heat at 100 percent, and by the overheating flag, which still
    // holds it when the heat is down to 50.
    ps.heatpercent[heat] = 100.0f;
    EXPECT_FALSE(PM_WeaponNotOverheating(&ps));
    ps.heatpercent[heat] = 50.0f;
    ps.overheating[heat] = true;
    EXPECT_FALSE(PM_WeaponNotOverheating(&ps));
    EXPECT_FALSE(PM_Weapon_CheckOverheating(&ps));
    // The rifle does not overheat and so has no entry in the heat arrays; its iHeatIndex is -1,
    // and the answer has to come before that index is used.
    ps.weapon = 2;
    EXPECT_TRUE(PM_WeaponNotOverheating(&ps));
}

TEST_F(AmmoTest, PrimariesAndCompatibleWeapons)
{
    Def("a").szAmmoName = "x";
    Def("b").szAmmoName = "x";
    Def("c").inventoryType = WEAPINVENTORY_OFFHAND;
    LoadWeapons();
    for (const char* n : {"a", "b", "c"})
        Register(n);
    Give(1);
    Give(3);
    // The offhand weapon c is held but does not count as a primary.
    EXPECT_EQ(BG_PlayerWeaponCountPrimaryTypes(&ps), 1);
    EXPECT_FALSE(BG_PlayerWeaponsFull_Primaries(&ps));
    // Weapon 2 is not held itself, but a is, and shares its ammo type. The buddy holds nothing, so
    // there is no match.
    EXPECT_TRUE(BG_PlayerHasCompatibleWeapon(&ps, 2));
    EXPECT_FALSE(BG_PlayerHasCompatibleWeapon_Buddy(&ps, 2));
    Give(2);
    // Two primaries, a and b, fill the player's slots.
    EXPECT_TRUE(BG_PlayerWeaponsFull_Primaries(&ps));
    EXPECT_TRUE(BG_IsWeaponValid(&ps, 2));
    EXPECT_FALSE(BG_IsWeaponValid(&ps, 4));
    EXPECT_FALSE(BG_ValidateWeaponNumber(4));
}
} // namespace
