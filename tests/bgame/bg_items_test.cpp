// Items: the touch box, the pickup rules of the host and the buddy, room for ammunition and the index
// checks.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "core/dvar_fixture.h"

#include <cstring>

namespace
{
// Exercises the rules for taking an item from the world against one zeroed player state and one
// entity that every test shares. Arm() builds and registers a fixed set of weapons, and the tests
// then refer to them by bare index, so it has to run before any helper or check that names a
// weapon. Item() chooses what the entity holds, while Give() and GiveBuddy() fill the separate
// carried-weapon bits of the two players kept in the same state. Checks within a test build on the
// state left by earlier ones, so their order matters.
class ItemTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        // Neither struct has an initialiser, so without clearing them a test would start with
        // indeterminate weapon bits, ammunition and flags.
        memset(&ps, 0, sizeof(ps));
        memset(&ent, 0, sizeof(ent));
        ent.eType = ET_ITEM;
    }

    // rifle 1 (alternate rifle_gl 2), frag 3, smoke 4, flash 5, nameless 6.
    void Arm()
    {
        WeaponDef& rifle = Def("rifle");
        rifle.szAltWeaponName = "rifle_gl";
        rifle.buddyAllowed = 1;
        Def("rifle_gl").iMaxAmmo = 4;
        WeaponDef& frag = Def("frag");
        frag.weapClass = WEAPCLASS_GRENADE;
        frag.weapType = WEAPTYPE_GRENADE;
        frag.offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        frag.szSharedAmmoCapName = "grenades"; // room under the cap without carrying one
        frag.iSharedAmmoCap = 4;
        Def("smoke").offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
        Def("flash").offhandClass = OFFHAND_CLASS_FLASH_GRENADE;
        Def("binoculars").szAmmoName = "";
        LoadWeapons();
        // The order here fixes the indices used as literals in the tests. The alternate is not
        // listed, yet takes index 2 right after its rifle, which moves frag to 3.
        for (const char* n : {"rifle", "frag", "smoke", "flash", "binoculars"})
            Register(n);
    }

    // One bit per weapon in 32-bit words: weapon 3 is bit 3 of word 0, weapon 33 would be bit 1 of
    // word 1.
    void Give(unsigned int w) { ps.weapons[w >> 5] |= 1u << (w & 31); }
    void GiveBuddy(unsigned int w) { ps.weapons_buddy[w >> 5] |= 1u << (w & 31); }
    // Weapon and model share one number: weapon 1 with model 3 gives 1 + 128 * 3 = 385. The weapon
    // must stay below 128 or it spills into the model.
    void Item(unsigned int w, int model = 0) { ent.index.item = (int16_t)(w + 128 * model); }

    playerState_s ps;
    entityState_s ent;
};

TEST_F(ItemTest, TheTouchBoxReachesUpMoreThanDown)
{
    struct Case
    {
        float d[3]; // player origin minus item position
        bool touches;
    };
    // The limits themselves still touch: 36 either way sideways, and from 88 below the item to 18
    // above it for the player's origin. Each failing row goes past a single limit by 0.01.
    const Case cases[] = {
        {{36, -36, -88}, true}, {{36.01f, 0, 0}, false}, {{0, -36.01f, 0}, false},
        {{0, 0, 18}, true},     {{0, 0, 18.01f}, false}, {{0, 0, -88.01f}, false},
    };
    for (const Case& c : cases)
    {
        ent.lerp.pos.trBase[0] = 100.0f;
        ent.lerp.pos.trBase[1] = -50.0f;
        ent.lerp.pos.trBase[2] = 10.0f;
        for (int i = 0; i < 3; ++i)
            ps.origin[i] = ent.lerp.pos.trBase[i] + c.d[i];
        EXPECT_EQ(BG_PlayerTouchesItem(&ps, &ent, 0), c.touches) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    }
}

TEST_F(ItemTest, TouchingTakesAmmoForCarriedWeaponsTheUseListOffersTheRest)
{
    Arm();
    Item(1, 3);
    // The last argument is 1 for touching and 0 for the use list. An uncarried rifle is refused by
    // touch but offered for use.
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, 1));
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, 0));
    Give(1);
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, 1));
    // For the use list a carried weapon is not offered (its alternate, not carried, still is).
    EXPECT_FALSE(WeaponEntCanBeGrabbed(&ent, &ps, 0, 1));
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, 0));
    // Ammunition is counted per ammo index, not per weapon index. At 120 the rifle has no room
    // left, so touching gives nothing.
    ps.ammo[BG_GetWeaponDef(1)->iAmmoIndex] = 120;
    EXPECT_FALSE(WeaponEntCanBeGrabbed(&ent, &ps, 1, 1));
    // With weapons disabled nothing can be taken, by either player.
    ps.weapFlags = PWF_DISABLE_WEAPONS;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, 0));
    EXPECT_FALSE(BG_CanItemBeGrabbed_Buddy(&ent, &ps, 0));
}

TEST_F(ItemTest, AnAlternateThatQualifiesIsEnoughForTheHostOnly)
{
    Arm();
    Item(1);
    Give(1);
    GiveBuddy(1);
    ps.ammo[BG_GetWeaponDef(1)->iAmmoIndex] = 120;
    ps.ammo_buddy[BG_GetWeaponDef(1)->iAmmoIndex] = 120;
    // The rifle has no room, but its grenade launcher's ammunition has.
    Give(2);
    GiveBuddy(2);
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, 1));
    EXPECT_FALSE(BG_CanItemBeGrabbed_Buddy(&ent, &ps, 1));
}

TEST_F(ItemTest, FragsAndLiveGrenades)
{
    Arm();
    Item(3);
    EXPECT_TRUE(BG_CanItemBeGrabbed(&ent, &ps, 1));
    Give(3);
    // Four fills the shared cap of 4, so the item is refused, yet the same entity as a live
    // missile is still accepted below.
    ps.ammo[BG_GetWeaponDef(3)->iAmmoIndex] = 4;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&ent, &ps, 1));
    ent.eType = ET_MISSILE;
    EXPECT_TRUE(WeaponEntCanBeGrabbed(&ent, &ps, 1, 3));
    EXPECT_FALSE(WeaponEntCanBeGrabbed_Buddy(&ent, &ps, 1, 3));
    // The buddy carries no grenades at all.
    ent.eType = ET_ITEM;
    // Carrying the frag rules out a missing weapon as the reason for the buddy's refusal.
    GiveBuddy(3);
    EXPECT_FALSE(WeaponEntCanBeGrabbed_Buddy(&ent, &ps, 1, 3));
}

TEST_F(ItemTest, StanceAndSecondaryChooseWhatMayBeTaken)
{
    Arm();
    const WeaponDef* rifle = BG_GetWeaponDef(1);
    const WeaponDef* frag = BG_GetWeaponDef(3);
    ps.pm_type = PM_REVIVE;
    EXPECT_FALSE(BG_PlayerCanPickUpWeaponType(rifle, &ps));
    EXPECT_TRUE(BG_PlayerCanPickUpWeaponType(frag, &ps));
    EXPECT_TRUE(BG_PlayerCanPickUpWeaponType_Buddy(rifle, &ps));
    ps.pm_type = PM_LASTSTAND;
    EXPECT_FALSE(BG_PlayerCanPickUpWeaponType_Buddy(rifle, &ps));
    // Back to normal first, so that only the secondary offhand choice decides between smoke and
    // flash.
    ps.pm_type = PM_NORMAL;
    ps.offhandSecondary = PLAYER_OFFHAND_SECONDARY_FLASH;
    EXPECT_FALSE(BG_PlayerCanPickUpWeaponType(BG_GetWeaponDef(4), &ps));
    EXPECT_TRUE(BG_PlayerCanPickUpWeaponType(BG_GetWeaponDef(5), &ps));
    ps.offhandSecondary = PLAYER_OFFHAND_SECONDARY_SMOKE;
    EXPECT_TRUE(BG_PlayerCanPickUpWeaponType(BG_GetWeaponDef(4), &ps));
    EXPECT_FALSE(BG_PlayerCanPickUpWeaponType(BG_GetWeaponDef(5), &ps));
}

TEST_F(ItemTest, RoomForAmmunition)
{
    Arm();
    EXPECT_TRUE(HaveRoomForAmmo(&ps, 6));
    EXPECT_FALSE(HaveRoomForAmmo(&ps, 1));
    Give(1);
    EXPECT_TRUE(HaveRoomForAmmo(&ps, 1));
    Item(1);
    // The rifle alone has room, but its alternate is not carried yet, and here both must have
    // room.
    EXPECT_FALSE(BG_PlayerHasRoomForEntAllAmmoTypes(&ent, &ps));
    Give(2);
    EXPECT_TRUE(BG_PlayerHasRoomForEntAllAmmoTypes(&ent, &ps));
    EXPECT_FALSE(BG_PlayerHasRoomForEntAllAmmoTypes_Buddy(&ent, &ps));
    // 128 splits into weapon 0 with model 1: the index passes the range check, but there is no
    // weapon to have room for.
    Item(128);
    EXPECT_FALSE(BG_PlayerHasRoomForEntAllAmmoTypes(&ent, &ps));
}

TEST_F(ItemTest, AnItemIndexOutOfRangeStopsTheGame)
{
    Arm();
    ent.index.item = 0;
    EXPECT_COM_ERROR(ERR_DROP, "BG_CanItemBeGrabbed: index out of range (index is 0, eType is 3)",
                     BG_CanItemBeGrabbed(&ent, &ps, 1));
    ent.index.item = 2048;
    EXPECT_COM_ERROR(ERR_DROP, "BG_CanItemBeGrabbed_Buddy: index out of range (index is 2048, eType is 3)",
                     BG_CanItemBeGrabbed_Buddy(&ent, &ps, 1));
    ent.index.item = -5;
    EXPECT_COM_ERROR(ERR_DROP,
                     "BG_PlayerHasRoomForAllAmmoTypesOfEnt: index out of range (index is -5, eType is 3)",
                     BG_PlayerHasRoomForEntAllAmmoTypes_Buddy(&ent, &ps));
}

TEST_F(ItemTest, ItemsByWeaponAndName)
{
    Arm();
    // 2 + 128 * 5 = 642. Comparing addresses shows that the result points into the item table
    // itself.
    EXPECT_EQ(BG_FindItemForWeapon(2, 5), &bg_itemlist[642]);
    // The name matches regardless of case, and model 1 puts weapon 1 at 1 + 128 = 129.
    EXPECT_EQ(G_FindItem("RIFLE", 1), &bg_itemlist[129]);
    EXPECT_EQ(G_FindItem("nothing", 1), nullptr);
    EXPECT_EQ(bg_itemlist[129].giType, IT_WEAPON);
}
} // namespace
