// Weapon items: how ammunition is topped up and shared, giving weapons, the item registry strings, the
// pickups by touch and use, drops with the dropped-weapon cue, the item entities' fall and rest, the
// weapon a player fires, and the player's script methods.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "game/g_cmds_services.h"
#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_player_methods.h"
#include "game/g_pmove.h"
#include "game/g_targets.h"

#include "anim/xmodel.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_items.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "game_script/game_script.h"
#include "server/server.h"
#include "server/sv_local.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Tests weapon items and the player's script methods against eleven made-up weapon definitions
// whose indices are the values here. ItemTest installs the definitions, a player, a flat floor and
// a probe for the commands sent to the client; the later fixtures add falling items, compiled
// scripts and the strings that client commands refer to. The tests set the player state directly,
// call one game function or script method, and read back the ammunition, the item entities, the
// queued commands and the console. Definitions, dvars, the dropped-weapon cue and the collision
// map are globals, so the fixture restores or resets them around each test.
enum Weapon
{
    RIFLE = 1,   // primary, pool 1 shared with the carbine
    SMG = 2,     // primary, pool 2
    CARBINE = 3, // primary, pool 1
    FRAG = 4,    // clip-only frag grenade
    PISTOL = 5,  // primary, pool 5, clip of one round
    SMOKE = 6,   // clip-only smoke grenade
    ALT_A = 7,   // a chain of modes A -> B -> C
    ALT_B = 8,
    ALT_C = 9,
    TURRET = 10,
    WEAPON_COUNT = 11
};

// Holds the world shared by the item and player-method tests. defs_ lives in the fixture object
// while bg_weaponDefs points into it, so the two may only be connected between SetUp and TearDown.
class ItemTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        FreshDvars();
        // The dvar may already exist from an earlier test, so it is registered only when missing.
        // Its default of false keeps the buddy out of pickups.
        if (!Dvar_FindVar("wii_buddyActive"))
            Dvar_RegisterBool("wii_buddyActive", false, 0, "");
        probe_.SetUp();
        // The whole pointer table and the last index are saved, as the loop below overwrites the
        // first eleven entries and other tests may rely on them.
        std::memcpy(savedDefs_, bg_weaponDefs, sizeof(savedDefs_));
        savedLast_ = bg_lastParsedWeaponIndex;
        const char* names[WEAPON_COUNT] = {"defaultweapon", "rifle", "smg",   "carbine", "frag",  "pistol",
                                           "smoke",         "alt_a", "alt_b", "alt_c",   "turret"};
        for (int i = 0; i < WEAPON_COUNT; ++i)
        {
            // Each weapon starts as a primary with a clip of 30, a maximum stock of 120, a start
            // amount of 100, and a pool and clip numbered like the weapon. The assignments after
            // the loop change just what sets a weapon apart. Many expected numbers below follow
            // from these four values.
            WeaponDef& d = defs_[i];
            std::memset(&d, 0, sizeof(d));
            d.szInternalName = names[i];
            d.szDisplayName = names[i];
            d.gunXModel[0] = &gun_;
            d.iSharedAmmoCapIndex = -1;
            d.iAmmoIndex = i;
            d.iClipIndex = i;
            d.iClipSize = 30;
            d.iMaxAmmo = 120;
            d.iStartAmmo = 100;
            d.buddyAllowed = 1;
            d.inventoryType = WEAPINVENTORY_PRIMARY;
            bg_weaponDefs[i] = &d;
        }
        defs_[0].iClipSize = 0;
        // The carbine draws its stock from pool 1, the rifle's, but keeps clip 3 for itself.
        // Changing ammo[1] therefore changes the stock of both weapons, while their clips stay
        // separate.
        defs_[CARBINE].iAmmoIndex = 1;
        for (Weapon g : {FRAG, SMOKE})
        {
            defs_[g].bClipOnly = 1;
            defs_[g].iClipSize = 4;
            defs_[g].weapType = WEAPTYPE_GRENADE;
            defs_[g].inventoryType = WEAPINVENTORY_OFFHAND;
        }
        defs_[FRAG].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        defs_[SMOKE].offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
        defs_[PISTOL].iClipSize = 1;
        // The modes form a ring, so code that follows altWeaponIndex must notice when it is back
        // at the start or it would never end.
        defs_[ALT_A].altWeaponIndex = ALT_B;
        defs_[ALT_B].altWeaponIndex = ALT_C;
        defs_[ALT_C].altWeaponIndex = ALT_A;
        // Only ALT_A stays a primary weapon; the other two are reached through it.
        defs_[ALT_B].inventoryType = WEAPINVENTORY_ALTMODE;
        defs_[ALT_C].inventoryType = WEAPINVENTORY_ALTMODE;
        defs_[TURRET].weapClass = WEAPCLASS_TURRET;
        bg_lastParsedWeaponIndex = WEAPON_COUNT - 1;

        player_->client = &client_;
        player_->health = 100;
        player_->s.number = 0;
        client_.sess.connected = CON_CONNECTED;
        client_.sess.sessionState = SESS_STATE_PLAYING;
        client_.ps.clientNum = 0;
        // The cue belongs to the global level, so handles left by an earlier test are detached
        // here. Otherwise the tests that expect the first drop in place 0 would find it taken.
        for (EntHandle& h : level.droppedWeaponCue)
            h.setEnt(nullptr);
        level.maxclients = 1;
        // The floor's top is at height 0. An item with the bounds used below, which reach 1 under
        // its origin, therefore rests at height 1.
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }
    void TearDown() override
    {
        // This undoes the pointers into defs_ first, so nothing run during the rest of the
        // teardown can reach the fixture's definitions through the global table.
        std::memcpy(bg_weaponDefs, savedDefs_, sizeof(savedDefs_));
        bg_lastParsedWeaponIndex = savedLast_;
        CM_Shutdown();
        probe_.TearDown();
        EndDvars();
        GameScriptTest::TearDown();
    }

    // Gives the host a weapon with exact amounts and skips the rules of G_GivePlayerWeapon. The
    // weapon bit is added to those already set, but stock and clip are overwritten. Calling it for
    // the rifle and then for the carbine leaves pool 1 with the second stock.
    void Own(int weapon, int stock, int clip)
    {
        // Weapons are bits in words of 32: the upper part of the index picks the word and the low
        // five bits the position, so the turret, 10, is bit 10 of word 0.
        client_.ps.weapons[weapon >> 5] |= 1u << (weapon & 31);
        client_.ps.ammo[defs_[weapon].iAmmoIndex] = static_cast<int16_t>(stock);
        client_.ps.ammoclip[defs_[weapon].iClipIndex] = static_cast<int16_t>(clip);
    }
    bool Owns(int weapon) const { return BG_PlayerHasWeapon(&client_.ps, static_cast<unsigned int>(weapon)); }

    // A weapon item lying at the point with the ammunition of its slot 0.
    gentity_s* WeaponItem(int weapon, int stock, int clip, float x = 100.0f, float y = 0.0f, float z = 0.0f)
    {
        gentity_s* ent = G_Spawn();
        ent->s.eType = ET_ITEM;
        ent->s.index.item = static_cast<int16_t>(weapon);
        // This is also the number DroppedItemClearOwner leaves on an item, so the item starts
        // without an owning client.
        ent->s.clientNum = 1;
        // Slot 0 carries the stock, the clip and the weapon index, in that order, and slot 1 stays
        // empty. A clip of -1 can be passed as well; the test for using an item shows it being
        // filled from the stock.
        ent->item[0] = {stock, clip, weapon};
        ent->item[1] = {0, 0, 0};
        ent->r.mins[0] = ent->r.mins[1] = ent->r.mins[2] = -1.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = ent->r.maxs[2] = 1.0f;
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        ent->handler = EH_ITEM;
        return ent;
    }

    // The commands queued for the client since the last call, all marked sent so that none is replaced.
    std::vector<std::string> Sent()
    {
        // Reading also consumes, so tests call this once before the action to drop old commands
        // and once after it to see the new ones.
        std::vector<std::string> texts = probe_.Replies();
        svs.clients[0].reliableSent = svs.clients[0].reliableSequence;
        return texts;
    }

    std::string Configstring(int index)
    {
        char text[8192];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    CommandProbe probe_;
    gentity_s* player_ = &g_entities[0];
    WeaponDef defs_[WEAPON_COUNT];
    WeaponDef* savedDefs_[BG_MAX_WEAPONS]{};
    unsigned int savedLast_ = 0;
    XModel gun_{};
    std::unique_ptr<CMB_Map> map_;
};
} // namespace

// Covers three ways to add rounds: moving stock into a clip, topping up host and buddy together,
// and handing out a weapon that exists only as a clip.
TEST_F(ItemTest, AmmunitionIsToppedUpWithinWhatThePlayerMayCarryAndTheScaledClip)
{
    // Fill_Clip moves what the stock holds.
    Own(RIFLE, 5, 0);
    // The clip has room for 30 but the stock holds 5, so 5 are moved and the stock ends at 0, not
    // below.
    Fill_Clip(&client_.ps, RIFLE);
    EXPECT_EQ(client_.ps.ammo[1], 0);
    EXPECT_EQ(client_.ps.ammoclip[1], 5);

    // With the multiplier at 0.5 the host's clip of 30 holds 15, the buddy's still 30.
    Dvar_SetFloat(player_clipSizeMultiplier, 0.5f);
    // The buddy holds the SMG too, so the Add_Ammo call below has to fill a second set of
    // counters.
    client_.ps.weapons_buddy[0] |= 1u << SMG;
    Own(SMG, 0, 0);
    // Of the 200 offered, the host can take 120 into the stock and 15 into the halved clip. The
    // result counts those 135 and leaves out what the buddy received.
    EXPECT_EQ(Add_Ammo(player_, SMG, 0, 200, 1), 120 + 15);
    EXPECT_EQ(client_.ps.ammo[2], 120);
    EXPECT_EQ(client_.ps.ammoclip[2], 15);
    EXPECT_EQ(client_.ps.ammoclip_buddy[2], 30);
    EXPECT_EQ(client_.ps.ammo_buddy[2], 120);
    // The multiplier is put back because the frag grenade's clip is checked next and would be
    // scaled as well.
    Dvar_SetFloat(player_clipSizeMultiplier, 1.0f);

    // A frag grenade not held is given with its clip; the stock stays 0.
    EXPECT_EQ(Add_Ammo(player_, FRAG, 0, 3, 0), 3);
    EXPECT_TRUE(Owns(FRAG));
    EXPECT_EQ(client_.ps.ammo[4], 0);
    EXPECT_EQ(client_.ps.ammoclip[4], 3);

    // A weapon neither held nor usable: nothing for the host nor the buddy.
    EXPECT_EQ(Add_Ammo(player_, PISTOL, 0, 10, 1), 0);
    // The pistol's bit is set neither for the host nor for the buddy, so no counter of either may
    // move.
    EXPECT_EQ(client_.ps.ammo[5] + client_.ps.ammoclip[5] + client_.ps.ammo_buddy[5], 0);
}

// Checks that rounds already held for a shared pool count towards a newly given weapon's start
// amount, and that a ring of weapon modes is filled once.
TEST_F(ItemTest, StartAmmunitionCreditsThePoolToTheOtherHeldWeaponsFirst)
{
    // Two rifles share a pool of start amount 100 each; the first's clip is 30, the pool 170.
    Own(RIFLE, 170, 30);
    // The maximum is raised from 120 to 200 so that the stock of 170 lies within what the player
    // may carry.
    defs_[RIFLE].iMaxAmmo = defs_[CARBINE].iMaxAmmo = 200;
    // The player holds 170 + 30 = 200 rounds. The rifle accounts for 100 of them, and the other
    // 100 already cover the carbine's start amount, so nothing more is needed.
    EXPECT_EQ(G_GetNeededStartAmmo(player_, &defs_[CARBINE]), 0);
    G_GivePlayerWeapon(&client_.ps, CARBINE, 0);
    InitializeAmmo(player_, CARBINE, 0, 0);
    EXPECT_EQ(client_.ps.ammoclip[CARBINE], 30) << "only the new clip is filled";
    // The carbine's new clip is filled out of the shared pool, 170 - 30 = 140, and no rounds are
    // added.
    EXPECT_EQ(client_.ps.ammo[1], 140);

    // A mode chain that loops back to its start stops there.
    G_GivePlayerWeapon(&client_.ps, ALT_A, 0);
    InitializeAmmo(player_, ALT_A, 0, 0);
    for (Weapon w : {ALT_A, ALT_B, ALT_C})
    {
        // Each mode has a pool of its own and gets the start amount of 100, of which 30 go into
        // the clip and 70 stay in stock.
        EXPECT_EQ(client_.ps.ammoclip[w], 30) << w;
        EXPECT_EQ(client_.ps.ammo[w], 70) << w;
    }
}

TEST_F(ItemTest, GivingAWeaponChecksItsClassAndVariantAndEquipsTheFirstGrenade)
{
    // The turret is refused for its class, although its definition is otherwise complete.
    EXPECT_EQ(G_GivePlayerWeapon(&client_.ps, TURRET, 0), 0);
    EXPECT_EQ(G_GivePlayerWeapon(&client_.ps, RIFLE, 3), 0) << "no model for variant 3";
    EXPECT_EQ(G_GivePlayerWeapon(&client_.ps, RIFLE, 0), 1);
    // 7 is planted as a mark. Giving the held rifle again asks for variant 0, and the mark shows
    // that the refused call did not write it.
    client_.ps.weaponmodels[RIFLE] = 7;
    EXPECT_EQ(G_GivePlayerWeapon(&client_.ps, RIFLE, 0), 0);
    EXPECT_EQ(client_.ps.weaponmodels[RIFLE], 7) << "a held weapon keeps its variant";
    EXPECT_EQ(Sent(), std::vector<std::string>{});

    // The first grenade becomes the selected offhand weapon, and the client is told with a command
    // carrying its index.
    EXPECT_EQ(G_GivePlayerWeapon(&client_.ps, FRAG, 0), 1);
    EXPECT_EQ(client_.ps.offHandIndex, FRAG);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C 4"});
    // Two rounds in the frag clip are what keep the frag selected when the smoke grenade arrives.
    client_.ps.ammoclip[FRAG] = 2;
    G_GivePlayerWeapon(&client_.ps, SMOKE, 0);
    EXPECT_EQ(client_.ps.offHandIndex, FRAG) << "the first still has ammunition";
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    // Taking the smoke bit away makes the next call a new gift again. A weapon still held would be
    // turned down before the selection is looked at.
    client_.ps.weapons[0] &= ~(1u << SMOKE);
    client_.ps.ammoclip[FRAG] = 0;
    G_GivePlayerWeapon(&client_.ps, SMOKE, 0);
    EXPECT_EQ(client_.ps.offHandIndex, SMOKE) << "no other frag with ammunition: the new one";
    EXPECT_EQ(Sent(), std::vector<std::string>{"C 6"});

    // A -> B -> C is given whole; the loop back to A ends it.
    EXPECT_EQ(G_GivePlayerWeapon(&client_.ps, ALT_A, 0), 1);
    EXPECT_TRUE(Owns(ALT_B) && Owns(ALT_C));
    EXPECT_EQ(G_GivePlayerWeapon_Buddy(&client_.ps, RIFLE), 1);
    EXPECT_EQ(G_GivePlayerWeapon_Buddy(&client_.ps, RIFLE), 0);
}

// Checks the two configstrings that describe the registered items and the weapon names, and the
// flags that mark them as needing to be written.
TEST_F(ItemTest, TheRegistryStringsListTheWeaponsAndTheirRegisteredItems)
{
    ClearRegisteredItems();
    G_RegisterWeapon(5);
    G_RegisterWeapon(6);
    EXPECT_EQ(level.bRegisterItems, 1);
    EXPECT_EQ(level.registerWeapons, 1);
    SaveRegisteredItems();
    SaveRegisteredWeapons();
    // Each digit holds four items with the lowest first. Item 0 counts as registered without being
    // asked for and makes the first digit 1; items 5 and 6 are bits 1 and 2 of the second digit, 2
    // + 4 = 6. The other 30 digits stay 0.
    EXPECT_EQ(Configstring(CS_ITEMS), "16" + std::string(30, '0'));
    EXPECT_EQ(Configstring(CS_WEAPONS), "rifle smg carbine frag pistol smoke alt_a alt_b alt_c turret");
    // Saving lowers both flags again. They are added up here, so one check covers the two.
    EXPECT_EQ(level.bRegisterItems + level.registerWeapons, 0);
    EXPECT_TRUE(IsItemRegistered(0));
    EXPECT_TRUE(IsItemRegistered(6));
    EXPECT_FALSE(IsItemRegistered(7));
    // The lookup must answer no for an index on either side of the table and not read outside it.
    EXPECT_FALSE(IsItemRegistered(-1));
    EXPECT_FALSE(IsItemRegistered(MAX_ITEMS));

    // A model variant registers the weapon's bit too.
    ClearRegisteredItems();
    G_RegisterWeapon(1);
    SaveRegisteredItems();
    // Item 0 and weapon 1 share the first digit: 1 + 2 = 3.
    EXPECT_EQ(Configstring(CS_ITEMS), "3" + std::string(31, '0'));
}

TEST_F(ItemTest, WalkingOverAWeaponTakesTheAmmunitionThePlayerCanUse)
{
    // A row gives what lies on the item, what the rifle holds beforehand, and what must remain
    // afterwards.
    struct Case
    {
        const char* what;
        int weapon, stock, clip; // on the item
        int ownStock, ownClip;   // the player's rifle
        bool removed;
        int stockAfter, clipAfter;
    };
    // In the first row 60 + 50 + 20 would be 130, so the stock stops at 120 and the item still
    // goes. In the second the item's stock and clip both move into the stock, 10 + 5 = 15. The
    // carbine in the fourth row is not held but shares pool 1: its 10 stock rounds are taken, and
    // the item stays with its clip.
    const Case cases[] = {
        {"owned: stock and clip up to the maximum", RIFLE, 50, 20, 60, 30, true, 120, 30},
        {"owned, all taken", RIFLE, 10, 5, 0, 30, true, 15, 30},
        {"owned, full: untouched", RIFLE, 10, 5, 120, 30, false, 120, 30},
        {"the same pool: stock only, the item stays", CARBINE, 10, 5, 0, 30, false, 10, 30},
        {"another pool: nothing", SMG, 10, 5, 0, 30, false, 0, 30},
    };
    for (const Case& c : cases)
    {
        // Only the weapon bits need clearing, because Own overwrites the rifle's stock and clip.
        // The SMG's pool is reset separately, as the last row must show that it stays at 0.
        std::memset(client_.ps.weapons, 0, sizeof(client_.ps.weapons));
        Own(RIFLE, c.ownStock, c.ownClip);
        client_.ps.ammo[2] = 0;
        gentity_s* item = WeaponItem(c.weapon, c.stock, c.clip);
        Sent();
        // The last argument is 1 when the player walks over the item and 0 when he uses it.
        Touch_Item_Auto(item, player_, 1);
        EXPECT_EQ(!item->r.inuse, c.removed) << c.what;
        EXPECT_EQ(client_.ps.ammo[1], c.stockAfter) << c.what;
        EXPECT_EQ(client_.ps.ammoclip[1], c.clipAfter) << c.what;
        EXPECT_EQ(client_.ps.ammo[2], 0) << c.what;
        // Rows that leave the item in the world free it here, so it cannot affect the next row.
        if (item->r.inuse)
            G_FreeEntity(item);
    }
    // Automatic pickup off: walking over does nothing.
    client_.bDisableAutoPickup = 1;
    Own(RIFLE, 0, 30);
    gentity_s* item = WeaponItem(RIFLE, 10, 0);
    Touch_Item_Auto(item, player_, 1);
    EXPECT_TRUE(item->r.inuse);
    EXPECT_EQ(client_.ps.ammo[1], 0);
}

// Follows the use of an item through its three outcomes: given into a free primary slot, exchanged
// for the weapon in hand, and refused while weapons are disabled. The parts build on each other,
// since the SMG from the first fills one of the two primary slots in the second.
TEST_F(ItemTest, UsingAWeaponGivesItOrExchangesTheHeldPrimary)
{
    // Two free primary slots: given without an exchange, the clip of -1 filled from the item's stock.
    client_.bDisableAutoPickup = 1; // a use still grabs
    // A clip of -1 is not an amount. The clip is filled out of the item's stock, 30 of the 50,
    // which leaves 20 for the player's stock.
    gentity_s* item = WeaponItem(SMG, 50, -1);
    Touch_Item_Auto(item, player_, 0);
    EXPECT_FALSE(item->r.inuse);
    EXPECT_TRUE(Owns(SMG));
    EXPECT_EQ(client_.ps.ammoclip[2], 30);
    EXPECT_EQ(client_.ps.ammo[2], 20);
    // The second command carries the index of the weapon to select, 2 for the SMG here and 3 for
    // the carbine below.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"J \"1\"", "a 2"}));

    // Both slots full, the rifle in hand: it is dropped where the carbine lay, the carbine selected, and
    // the rifle's stock that the carbine shares is taken back.
    Own(RIFLE, 90, 12);
    // The exchange gives up the weapon in hand, so it has to be set: with both the SMG and the
    // rifle held, this decides which one is dropped.
    client_.ps.weapon = RIFLE;
    item = WeaponItem(CARBINE, 0, 7, 300.0f, 40.0f, 0.0f);
    Touch_Item_Auto(item, player_, 0);
    EXPECT_FALSE(Owns(RIFLE));
    EXPECT_TRUE(Owns(CARBINE));
    EXPECT_EQ(client_.ps.ammoclip[CARBINE], 7);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"J \"1\"", "a 3"}));
    // The first pickup dropped nothing, so the rifle is the first entry in the cue.
    gentity_s* dropped = level.droppedWeaponCue[0].ent();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->s.index.item, RIFLE);
    EXPECT_FLOAT_EQ(dropped->r.currentOrigin[0], 300.0f);
    EXPECT_FLOAT_EQ(dropped->r.currentOrigin[1], 40.0f);
    // The clip belongs to the rifle alone and leaves with it. The 90 rounds in pool 1 stay behind,
    // because the carbine can fire them.
    EXPECT_EQ(dropped->item[0].clipAmmoCount, 12);
    EXPECT_EQ(client_.ps.ammo[1], 90) << "the rifle's pool goes back to the carbine";
    EXPECT_EQ(dropped->item[0].ammoCount, 0);
    // The flag protects an item from cleanup while it is being grabbed, so the weapon that was
    // dropped must not carry it.
    EXPECT_EQ(dropped->flags & FL_GRABBED_ITEM, 0);
    EXPECT_EQ(SL_ConvertToString(dropped->classname, SCRIPTINSTANCE_SERVER), std::string("weapon_rifle"));

    // Weapons disabled: a use of a weapon not held is refused with the message; walking over is silent.
    client_.ps.weapFlags |= 0x80;
    item = WeaponItem(PISTOL, 5, 1);
    Touch_Item_Auto(item, player_, 1);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    Touch_Item_Auto(item, player_, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"f \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\""});
    EXPECT_TRUE(item->r.inuse);
    EXPECT_EQ(item->active, 0);
}

TEST_F(ItemTest, TheBuddyTakesPartOnlyWhileActive)
{
    // Only the buddy holds the rifle. While he is inactive nobody can use the rounds, so the item
    // has to stay.
    client_.ps.weapons_buddy[0] |= 1u << RIFLE;
    gentity_s* item = WeaponItem(RIFLE, 40, 0);
    Touch_Item_Auto(item, player_, 1);
    EXPECT_TRUE(item->r.inuse);
    EXPECT_EQ(client_.ps.ammo_buddy[1], 0);

    // Switching the dvar is the only change between the two touches, which ties the different
    // result to it.
    Dvar_SetBool(Dvar_FindVar("wii_buddyActive"), true);
    Touch_Item_Auto(item, player_, 1);
    EXPECT_FALSE(item->r.inuse) << "the buddy holds the rifle and took from it";
    EXPECT_EQ(client_.ps.ammo_buddy[1], 40);
    EXPECT_EQ(client_.ps.ammo[1], 0);
}

// Covers a drop from the function and from the console command, the loss of an empty weapon, and
// the random load given to a weapon entity.
TEST_F(ItemTest, DroppingTakesTheWeaponAndItsAmmunitionOrLosesAnEmptyOne)
{
    // Empty clip and stock: lost, no entity.
    Own(SMG, 0, 0);
    EXPECT_EQ(Drop_Weapon(player_, SMG, 0, 0), nullptr);
    EXPECT_FALSE(Owns(SMG));
    EXPECT_FALSE(level.droppedWeaponCue[0].isDefined());

    // The stock the carbine may keep stays with the player; the rifle leaves with its clip.
    Own(RIFLE, 100, 12);
    // Both weapons name pool 1, so the player has 100 stock rounds in total and not 200. They stay
    // with him as long as he keeps the carbine.
    Own(CARBINE, 100, 30);
    gentity_s* dropped = Drop_Weapon(player_, RIFLE, 0, 0);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->item[0].ammoCount, 0);
    EXPECT_EQ(dropped->item[0].clipAmmoCount, 12);
    EXPECT_EQ(dropped->handler, EH_DROPPED_ITEM);
    EXPECT_EQ(dropped->s.lerp.pos.trType, TR_GRAVITY);
    // A fresh drop remembers the client who dropped it, here client 0. DroppedItemClearOwner
    // replaces that number below.
    EXPECT_EQ(dropped->s.clientNum, 0);
    EXPECT_EQ(dropped->nextthink, level.time + 1000);
    EXPECT_FALSE(Owns(RIFLE));
    DroppedItemClearOwner(dropped);
    EXPECT_EQ(dropped->s.clientNum, 1);

    // The drop command drops the weapon in hand.
    Dvar_SetBool(sv_cheats, true);
    Own(SMG, 20, 10);
    // The test puts the SMG into the entity state and not into the player state, so the command
    // has to go by the former.
    player_->s.weapon = SMG;
    CommandProbe::Client("dropweapon");
    // Place 0 still holds the rifle dropped above, so this drop lands in place 1.
    ASSERT_TRUE(level.droppedWeaponCue[1].isDefined());
    EXPECT_EQ(level.droppedWeaponCue[1].ent()->item[0].clipAmmoCount, 10);
    EXPECT_FALSE(Owns(SMG));

    // An actor's weapon draws its total between the drop amounts, swapped when given the wrong way round.
    defs_[SMG].iDropAmmoMin = 10;
    defs_[SMG].iDropAmmoMax = 5;
    gentity_s* carrier = WeaponItem(SMG, 0, 0);
    // The total is random, so one draw proves little. Fifty draws make a value outside the range
    // likely to show up.
    for (int i = 0; i < 50; ++i)
    {
        const int total = TransferRandomAmmoToWeaponEntity(carrier, SMG);
        EXPECT_GE(total, 5);
        EXPECT_LE(total, 10);
    }
    // A clip that scales to one round gets that round whenever the total is above 0.
    defs_[PISTOL].iDropAmmoMin = 3;
    // Equal limits fix the total at 3. The pistol's clip takes one round, and the other two become
    // stock.
    defs_[PISTOL].iDropAmmoMax = 3;
    TransferRandomAmmoToWeaponEntity(carrier, PISTOL);
    EXPECT_EQ(carrier->item[0].clipAmmoCount, 1);
    EXPECT_EQ(carrier->item[0].ammoCount, 2);
}

TEST_F(ItemTest, AFullCueFreesTheFarthestUnprotectedWeaponAndNeverOneBeingGrabbed)
{
    // Distances are measured from the player, so with him at x 0 the place number alone gives the
    // order.
    player_->r.currentOrigin[0] = 0.0f;
    gentity_s* cue[MAX_DROPPED_WEAPONS];
    // Each place lies 10 units farther out than the one before, with the SMG in even places and
    // the rifle in odd ones. Place 31, at 310, is the farthest.
    for (int i = 0; i < MAX_DROPPED_WEAPONS; ++i)
    {
        cue[i] = WeaponItem(i % 2 ? RIFLE : SMG, 0, 0, 10.0f * static_cast<float>(i));
        level.droppedWeaponCue[i].setEnt(cue[i]);
    }
    // 31 would be the first choice but is being grabbed, and 30 holds an SMG that avoids cleanup.
    // That leaves the rifle at 290, place 29.
    cue[31]->flags |= FL_GRABBED_ITEM;
    defs_[SMG].avoidDropCleanup = 1; // the even places
    EXPECT_EQ(GetFreeDropCueIdx(), 29) << "31 is grabbed, 30 avoids cleanup";
    EXPECT_FALSE(cue[29]->r.inuse);
    // Freeing the entity has to empty its handle too, or the place would not count as free in the
    // next call.
    EXPECT_FALSE(level.droppedWeaponCue[29].isDefined());
    EXPECT_EQ(GetFreeDropCueIdx(), 29) << "an empty place comes first";

    // Every place protected, place 0 being grabbed: another place is freed.
    level.droppedWeaponCue[29].setEnt(WeaponItem(SMG, 0, 0));
    // With both definitions avoiding cleanup no ordinary candidate is left. Place 0 is skipped for
    // being grabbed, so the fallback gives place 1.
    defs_[RIFLE].avoidDropCleanup = 1;
    cue[0]->flags |= FL_GRABBED_ITEM;
    ClearPrintHistory();
    EXPECT_EQ(GetFreeDropCueIdx(), 1);
    EXPECT_TRUE(cue[0]->r.inuse);
    EXPECT_NE(PrintHistory().find("Could not find a suitable weapon entity to free out of 32 "
                                  "possible.  Using index zero.\n"),
              std::string::npos);
}

namespace
{
// Adds replaceable collision maps and a way to run an item frame by frame, for the tests in which
// items move.
class ItemMoveTest : public ItemTest
{
  protected:
    // Swaps in another world using the same steps as SetUp. Assigning map_ releases the old map
    // before the new one is installed, so nothing may trace against the world between those two
    // lines.
    void Install(const CMB_Description& d)
    {
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }
    // A weapon item in the air, left to fall.
    gentity_s* Falling(float x, float z, int spawnflags = 0)
    {
        gentity_s* item = WeaponItem(RIFLE, 10, 0, x, 0.0f, z);
        item->spawnflags = spawnflags;
        // No ground entity means the item hangs in the air, which is the state from which it
        // starts to fall.
        item->s.groundEntityNum = ENTITYNUM_NONE;
        SV_LinkEntity(item);
        return item;
    }
    static void Frames(gentity_s* ent, int count)
    {
        // A frame is 50 milliseconds, so 60 frames are three seconds. The loop ends early once the
        // item is freed, as its slot must not be run after that.
        for (int i = 0; i < count && ent->r.inuse; ++i)
        {
            level.time += 50;
            G_RunItem(ent);
        }
    }
};
} // namespace

TEST_F(ItemMoveTest, AnItemFallsAndRestsTurnedToTheGroundUnlessSuspended)
{
    gentity_s* item = Falling(0.0f, 40.0f);
    // Spawnflag 0x1 is the only difference between the two items apart from their place, and it
    // keeps this one in the air.
    gentity_s* hanging = Falling(50.0f, 40.0f, 0x1);
    Frames(item, 60);
    Frames(hanging, 60);
    ASSERT_TRUE(item->r.inuse);
    // The item's box reaches 1 below its origin and the floor's top is at 0. The tolerance allows
    // for the small gap a trace leaves.
    EXPECT_NEAR(item->r.currentOrigin[2], 1.0f, 0.2f);
    EXPECT_EQ(item->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(item->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(item->r.currentAngles[2], 90.0f, 0.01f) << "a weapon lies on its side";
    EXPECT_FLOAT_EQ(hanging->r.currentOrigin[2], 40.0f);
    // The suspended item also stops being simulated as falling, although it has no floor beneath
    // it.
    EXPECT_EQ(hanging->s.lerp.pos.trType, TR_STATIONARY);
}

TEST_F(ItemMoveTest, ItemsSlideOffSteepSlopesAndVanishWhereTheyMayNotLie)
{
    CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
    // Falls 64 degrees from x 0 on: normal z 0.436.
    const float mins[3] = {0.0f, -100.0f, 0.0f}, maxs[3] = {100.0f, 100.0f, 100.0f};
    const float normal[3] = {0.9f, 0.0f, 0.43589f};
    // The plane's distance is the normal's z times 60, so it passes through height 60 at x 0. It
    // meets the floor at 26.15 / 0.9, about x 29.
    CMB_AddSlope(&d, mins, maxs, normal, 0.43589f * 60.0f);
    const float volMins[3] = {-400.0f, -50.0f, 0.0f}, volMaxs[3] = {-300.0f, 50.0f, 50.0f};
    // The box reaches from x -400 to -300 and carries contents in which an item may not come to
    // rest. It stands well away from the slope, so each item meets only one of the two.
    CMB_AddBox(&d, volMins, volMaxs, static_cast<int>(0x80000000u));
    Install(d);

    // At x 10 the slope's surface is near height 39, so the item falls about 20 units before it
    // touches. Ending beyond x 20 means that it kept moving after the contact.
    gentity_s* sliding = Falling(10.0f, 60.0f);
    Frames(sliding, 100);
    ASSERT_TRUE(sliding->r.inuse);
    EXPECT_GT(sliding->r.currentOrigin[0], 20.0f) << "it went down the slope";

    // This item falls from inside the box, and the floor below it is otherwise the same as in the
    // test above.
    gentity_s* doomed = Falling(-350.0f, 20.0f);
    Frames(doomed, 60);
    EXPECT_FALSE(doomed->r.inuse);
}

TEST_F(ItemMoveTest, ALevelItemDropsToTheFloorOrIsRemovedWhenInSolid)
{
    // The floor has to be thicker than in SetUp: from 64 below up to 0, a start 15 lower is still
    // inside it.
    Install(OneBox(-2048, -2048, -64, 2048, 2048, 0));
    gentity_s* item = WeaponItem(RIFLE, 10, 0, 0.0f, 0.0f, 30.0f);
    // The class name is set because the message about an item in solid prints it.
    G_SetConstString(&item->classname, "weapon_rifle");
    FinishSpawningItem(item);
    EXPECT_EQ(item->handler, EH_ITEM);
    EXPECT_NEAR(item->r.currentOrigin[2], 1.0f, 0.2f);
    EXPECT_EQ(item->s.groundEntityNum, ENTITYNUM_WORLD);

    // Just under the floor's top, the item is traced again from 15 lower. Still in the floor: removed.
    gentity_s* buried = WeaponItem(RIFLE, 10, 0, 0.0f, 0.0f, -2.0f);
    G_SetConstString(&buried->classname, "weapon_rifle");
    ClearPrintHistory();
    FinishSpawningItem(buried);
    // The item starts at -2 and is tried again at -17. Its box, from -18 to -16, is still within
    // the floor, so it is removed.
    EXPECT_FALSE(buried->r.inuse);
    EXPECT_NE(PrintHistory().find("FinishSpawningItem: weapon_rifle startsolid at (0 0 -2)\n"),
              std::string::npos)
        << PrintHistory();
    // Under a floor thinner than 15 the second start is below it, and the item falls from there.
    gentity_s* under = WeaponItem(RIFLE, 10, 0, 300.0f, 0.0f, -2.0f);
    // The slab spans -10 to 10, so the first start at -2 is in solid. The second start at -17 puts
    // the top of the box at -16, clear of the slab's underside. From there the item falls to the
    // lower floor at -40 and rests at -39.
    const float slabMins[3] = {250.0f, -50.0f, -10.0f}, slabMaxs[3] = {350.0f, 50.0f, 10.0f};
    CMB_Description d = OneBox(-2048, -2048, -64, 2048, 2048, -40);
    CMB_AddBox(&d, slabMins, slabMaxs);
    Install(d);
    FinishSpawningItem(under);
    ASSERT_TRUE(under->r.inuse);
    EXPECT_NEAR(under->r.currentOrigin[2], -39.0f, 0.2f);
}

namespace
{
// Adds the means to call player methods from compiled script. Compile must run before Run, since
// Run finds its function in handles_ by index.
class PlayerMethodTest : public ItemTest
{
  protected:
    // Compiles one level script with a function f<i> for each body.
    void Compile(const std::vector<std::string>& bodies)
    {
        // handles_[i] belongs to bodies[i]. Tests that append extra bodies after their case table
        // reach them through the indices that follow the table.
        std::string text;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            names.push_back("f" + std::to_string(i));
            text += names.back() + "() { " + bodies[i] + " }\n";
        }
        handles_ = LoadLevel(text, names);
    }
    // Runs function f<i> on the entity; what record() logged. The console starts empty.
    std::vector<std::string> Run(size_t i, gentity_s* self = nullptr)
    {
        // The log and the console are emptied here, but the queued client commands are not, so a
        // test that checks those has to call Sent itself beforehand.
        Scr_TestLog().clear();
        ClearPrintHistory();
        // Without an entity the function runs on the player. Passing another one lets a test call
        // a player method on something that is no player.
        RunOn(self ? self : player_, handles_[i]);
        return Scr_TestLog();
    }
    std::vector<int> handles_;
};
using Log = std::vector<std::string>;
} // namespace

TEST_F(PlayerMethodTest, EveryMethodOfTheTableIsFoundByItsName)
{
    const char* names[] = {"giveweapon",
                           "giveweaponbuddy",
                           "takeweapon",
                           "takeweaponbuddy",
                           "takeallweapons",
                           "getcurrentweapon",
                           "getcurrentweaponbuddy",
                           "getcurrentweaponclipammo",
                           "getcurrentweaponclipammobuddy",
                           "getcurrentoffhand",
                           "hasweapon",
                           "hasweaponbuddy",
                           "switchtoweapon",
                           "switchtoweaponbuddy",
                           "switchtooffhand",
                           "givestartammo",
                           "givestartammobuddy",
                           "givemaxammo",
                           "givemaxammobuddy",
                           "getfractionstartammo",
                           "getfractionmaxammo",
                           "setweaponammoclip",
                           "setweaponammostock",
                           "getweaponammoclip",
                           "getweaponammostock",
                           "anyammoforweaponmodes",
                           "setoffhandsecondaryclass",
                           "getoffhandsecondaryclass",
                           "getweaponslist",
                           "getweaponslistprimaries",
                           "throwdownweapon",
                           "forceviewmodelanimation",
                           "setactionslot",
                           "setorigin",
                           "setvelocity",
                           "getvelocity",
                           "setplayerangles",
                           "getplayerangles",
                           "getplayerviewheight",
                           "startcameratween",
                           "getnormalizedmovement",
                           "usebuttonpressed",
                           "attackbuttonpressed",
                           "adsbuttonpressed",
                           "meleebuttonpressed",
                           "fragbuttonpressed",
                           "buttonpressed",
                           "notifyoncommand",
                           "playerads",
                           "isonground",
                           "islookingat",
                           "isthrowinggrenade",
                           "isfiring",
                           "ismeleeing",
                           "setviewmodel",
                           "showviewmodel",
                           "hideviewmodel",
                           "spawn",
                           "allowstand",
                           "allowcrouch",
                           "allowprone",
                           "allowlean",
                           "allowjump",
                           "allowsprint",
                           "allowmelee",
                           "allowads",
                           "disableweapons",
                           "enableweapons",
                           "disableoffhandweapons",
                           "enableoffhandweapons",
                           "disableweaponcycling",
                           "enableweaponcycling",
                           "nightvisionforceoff",
                           "disableturretdismount",
                           "enableturretdismount",
                           "enableinvulnerability",
                           "disableinvulnerability",
                           "enablehealthshield",
                           "freezecontrols",
                           "setautopickup",
                           "setspreadoverride",
                           "resetspreadoverride",
                           "openmenu",
                           "openmenunomouse",
                           "closemenu",
                           "closeingamemenu",
                           "setreverb",
                           "deactivatereverb",
                           "setchannelvolumes",
                           "deactivatechannelvolumes",
                           "playlocalsound",
                           "stoplocalsound",
                           "setclientdvar",
                           "setclientdvars",
                           "clientsyssetstate",
                           "iprintln",
                           "iprintlnbold",
                           "beginlocationselection",
                           "endlocationselection",
                           "weaponlockstart",
                           "weaponlockfinalize",
                           "weaponlockfree",
                           "weaponlocktargettooclose",
                           "weaponlocknoclearance",
                           "finishplayerdamage",
                           "reviveplayer",
                           "startrevive",
                           "stoprevive",
                           "suicide",
                           "setrank",
                           "getcurrentarcadehighscore",
                           "getscoremultiplier",
                           "setscoremultiplier",
                           "enableberserker",
                           "disableberserker",
                           "uploadscore",
                           "uploadtime",
                           "wiidebugprint"};
    // Guards the list itself: adding or dropping a name has to be matched by a change of this
    // number.
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), 118u);
    for (const char* name : names)
    {
        // The name is copied so that its address surely differs from the table's. Two equal
        // literals may share one address, and the pointer check below would then prove nothing.
        const std::string copy = name;
        const char* asked = copy.c_str();
        // The lookup writes back through its argument. On success, asked points to the table's own
        // string and no longer to the copy.
        EXPECT_NE(Player_GetMethod(&asked), nullptr) << name;
        EXPECT_NE(asked, copy.c_str()) << name << ": the table's own name";
        EXPECT_STREQ(asked, name);
    }
    const char* upper = "GiveWeapon";
    EXPECT_EQ(Player_GetMethod(&upper), nullptr) << "names match exactly";
}

TEST_F(PlayerMethodTest, WeaponMethodsReadAndChangeTheHostsAndTheBuddysWeapons)
{
    // before prepares the player state, body is the script, log is what record() must have logged,
    // and after checks the state once the script has run.
    struct Case
    {
        const char* body;
        std::function<void()> before;
        Log log;
        std::function<bool()> after;
    };
    // A new rifle gets its start amount of 100 as 30 in the clip and 70 in stock; a held one has
    // its stock raised to 100 and keeps its clip of 5. Setting a clip to 1000 stops at 30, or at 1
    // when the multiplier is 0. The stock of a clip-only frag goes into its clip, 1 + 2 = 3. With
    // 60 rounds, the fractions are 60 / 120 and 60 / 100, and a weapon not held reports 1.
    const Case cases[] = {
        {"self giveweapon(\"rifle\", 20); record(self getweaponammostock(\"rifle\"), "
         "self getweaponammoclip(\"rifle\"));",
         [] {},
         {"70 30"},
         [&] { return Owns(RIFLE) && client_.ps.weaponmodels[RIFLE] == 0; }},
        {"self giveweapon(\"rifle\"); record(self getweaponammostock(\"rifle\"), self "
         "getweaponammoclip(\"rifle\"));",
         [&] { Own(RIFLE, 10, 5); },
         {"100 5"},
         [] { return true; }},
        {"record(self getcurrentweapon());",
         [&] { client_.sess.cmd.weapon = SMG; },
         {"smg"},
         [] { return true; }},
        {"record(self getcurrentweapon(), self getcurrentoffhand());",
         [] {},
         {"none none"},
         [] { return true; }},
        {"record(self switchtoweapon(\"smg\"));",
         [&] { client_.ps.weapons_buddy[0] = 1u << SMG; },
         {"0"},
         [&] { return Sent() == Log{"( 2"}; }},
        {"record(self hasweapon(\"rifle\"), self hasweaponbuddy(\"rifle\"));",
         [&] { Own(RIFLE, 0, 0); },
         {"1 0"},
         [] { return true; }},
        {"self setweaponammoclip(\"rifle\", 1000);",
         [] {},
         {},
         [&] { return client_.ps.ammoclip[RIFLE] == 30; }},
        {"self setweaponammoclip(\"rifle\", 1000);",
         [] { Dvar_SetFloat(player_clipSizeMultiplier, 0.0f); },
         {},
         [&]
         {
             // The multiplier is a dvar that the loop does not reset, so the case restores it
             // here, before its result is returned.
             Dvar_SetFloat(player_clipSizeMultiplier, 1.0f);
             return client_.ps.ammoclip[RIFLE] == 1;
         }},
        {"self setweaponammostock(\"frag\", 2);",
         [&] { Own(FRAG, 0, 1); },
         {},
         [&] { return client_.ps.ammoclip[FRAG] == 3 && client_.ps.ammo[FRAG] == 0; }},
        {"self setweaponammostock(\"rifle\", 500);",
         [&] { Own(RIFLE, 0, 0); },
         {},
         [&] { return client_.ps.ammo[RIFLE] == 120; }},
        {"record(self getfractionmaxammo(\"rifle\"), self getfractionstartammo(\"rifle\"));",
         [&] { Own(RIFLE, 60, 0); },
         {"0.5 0.6"},
         [] { return true; }},
        {"record(self getfractionmaxammo(\"smg\"));", [] {}, {"1"}, [] { return true; }},
        {"self givemaxammo(\"rifle\");",
         [&] { Own(RIFLE, 100, 0); },
         {},
         [&] { return client_.ps.ammo[RIFLE] == 120 && client_.ps.ammoclip[RIFLE] == 0; }},
        {"self takeweapon(\"rifle\");", [&] { Own(RIFLE, 10, 10); }, {}, [&] { return !Owns(RIFLE); }},
        {"self takeallweapons();",
         [&] { Own(RIFLE, 10, 10), Own(SMG, 1, 1), client_.ps.weapon = RIFLE; },
         {},
         [&] { return !Owns(RIFLE) && !Owns(SMG) && client_.ps.weapon == 0; }},
        {"list = self getweaponslistprimaries(); record(list.size, list[0], list[1]);",
         [&] { Own(RIFLE, 0, 0), Own(FRAG, 0, 0), Own(SMG, 0, 0); },
         {"2 rifle smg"},
         [] { return true; }},
        {"record(self anyammoforweaponmodes(\"alt_a\"));",
         [&] { Own(ALT_B, 0, 3); },
         {"1"},
         [] { return true; }},
        {"self setoffhandsecondaryclass(\"flash\"); record(self getoffhandsecondaryclass());",
         [] {},
         {"flash"},
         [] { return true; }},
        {"self setactionslot(4, \"weapon\", \"smg\"); self setactionslot(1, \"NightVision\");",
         [] {},
         {},
         [&]
         {
             // Scripts count action slots from 1 and the player state from 0, so slot 4 is entry 3
             // and slot 1 is entry 0. The option name is accepted in mixed case.
             return client_.ps.actionSlotType[3] == ACTIONSLOTTYPE_SPECIFYWEAPON &&
                    client_.ps.actionSlotParam[3].specifyWeapon.index == SMG &&
                    client_.ps.actionSlotType[0] == ACTIONSLOTTYPE_NIGHTVISION;
         }},
        {"self setautopickup(0); record(self getcurrentarcadehighscore(), self getscoremultiplier());",
         [] {},
         {"0 1"},
         [&] { return client_.bDisableAutoPickup == 1; }},
        {"self forceviewmodelanimation(\"rifle\", \"RELOAD\");",
         [] {},
         {},
         [&]
         {
             return (client_.ps.weapFlags & 0x8000) && client_.ps.forcedViewAnimWeaponIdx == RIFLE &&
                    client_.ps.forcedViewAnimWeaponState == WEAPON_RELOADING;
         }},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.body);
    // The bodies are compiled together as one level script, and the loop then calls them one at a
    // time.
    Compile(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // Weapons and ammunition start empty in each case, so the order of the rows does not
        // matter for them. before runs only after this clearing, since it would be undone
        // otherwise.
        std::memset(&client_.ps.weapons, 0, sizeof(client_.ps.weapons));
        std::memset(&client_.ps.weapons_buddy, 0, sizeof(client_.ps.weapons_buddy));
        std::memset(client_.ps.ammo, 0, sizeof(client_.ps.ammo));
        std::memset(client_.ps.ammoclip, 0, sizeof(client_.ps.ammoclip));
        client_.sess.cmd.weapon = 0;
        client_.ps.weapon = 0;
        c.before();
        // Drops commands caused by the preparation, so that an after check which calls Sent sees
        // only what the script queued.
        Sent();
        EXPECT_EQ(Run(i), c.log) << c.body;
        EXPECT_EQ(RuntimeErrors(), Log{}) << c.body;
        EXPECT_TRUE(c.after()) << c.body;
    }
}

TEST_F(PlayerMethodTest, BadArgumentsRaiseTheirErrorsAndChangeNothingAfter)
{
    struct Case
    {
        const char* body;
        const char* error;
    };
    // Several rows sit right on a limit: spread overrides of 0 and 64 are both refused, which
    // leaves 1 to 63, and a rank of 256 is the first one too high. "none" reads like a weapon name
    // but may not be taken away.
    const Case cases[] = {
        {"self giveweapon(\"nothing\");", "Unknown weapon name \"nothing\": script may need to call "
                                          "PreCacheItem(\"nothing\") during level init.\n"},
        {"self takeweapon(\"none\");", "Weapon name \"none\" is not valid.\n"},
        {"self setoffhandsecondaryclass(\"frag\");",
         "Must specify either 'smoke' or 'flash' to set toggle to.\n"},
        {"self setoffhandsecondaryclass();", "Incorrect number of parameters.\n"},
        {"self setactionslot(5, \"altmode\");", "Invalid slot (5) given, expecting 1 - 4\n"},
        {"self setactionslot(1, \"altweapon\");",
         "Invalid option: expected \"weapon\", \"altweapon\", or \"nightvision\".\n"},
        {"self forceviewmodelanimation(\"rifle\", \"idle\");",
         "Animation name \"idle\" is not supported by this function.\n"},
        {"self setspreadoverride(64);", "setspreadoverride: spread must be < 64"},
        {"self setspreadoverride(0);", "setspreadoverride: spread must be > 0"},
        {"self allowads();", "USAGE: <player> allowads( <boolean> )\n"},
        {"self setrank(256);", "'256' is an illegal rank value.  Must be less than 256.\n"},
        {"self notifyoncommand(\"x\", \"y\");",
         "USAGE:  notifyOnCommand() is not a valid command for coop\n"},
        {"self switchtooffhand(\"rifle\");", "rifle is not a valid offhand weapon"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.body);
    // These two bodies come after the table, at std::size(cases) and the index after it, because
    // they need a different entity or a prepared state.
    bodies.push_back("self giveweapon(\"rifle\");");
    bodies.push_back("self resetspreadoverride(1);");
    Compile(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Run(i);
        const std::string printed = PrintHistory();
        EXPECT_NE(printed.find(c.error), std::string::npos) << c.body << "\n" << printed;
        // No row may leave the rifle with the player. This also makes sure that he lacks it when
        // the last part runs.
        EXPECT_FALSE(Owns(RIFLE)) << c.body;
    }
    // A plain spawned entity has no client, and the error must name it by its entity number.
    gentity_s* other = G_Spawn();
    Run(std::size(cases), other);
    EXPECT_NE(PrintHistory().find("entity " + std::to_string(other->s.number) + " is not a player"),
              std::string::npos)
        << PrintHistory();
    // The reset happens before the usage error.
    client_.ps.spreadOverrideState = 2;
    Run(std::size(cases) + 1);
    EXPECT_EQ(client_.ps.spreadOverrideState, 1);
    EXPECT_NE(PrintHistory().find("USAGE: <player> resetspreadoverride()\n"), std::string::npos);
}

TEST_F(PlayerMethodTest, PermissionsSetAndClearTheirOwnBits)
{
    struct Case
    {
        const char* off; // the method call that sets the bit
        const char* on;  // the one that clears it
        // The rows point straight at the field their method changes, which lets one loop cover the
        // movement, weapon, lock and other flags.
        int* flags;
        int bit;
    };
    const Case cases[] = {
        {"allowstand(0)", "allowstand(1)", &client_.ps.pm_flags, 0x200000},
        {"allowcrouch(0)", "allowcrouch(1)", &client_.ps.pm_flags, 0x400000},
        {"allowprone(0)", "allowprone(1)", &client_.ps.pm_flags, 0x800000},
        {"allowlean(0)", "allowlean(1)", &client_.ps.pm_flags, 0x1000000},
        {"allowjump(0)", "allowjump(1)", &client_.ps.pm_flags, 0x80000},
        {"allowsprint(0)", "allowsprint(1)", &client_.ps.pm_flags, 0x40000},
        {"allowmelee(0)", "allowmelee(1)", &client_.ps.pm_flags, 0x4000000},
        {"allowads(0)", "allowads(1)", &client_.ps.weapFlags, 0x20},
        {"disableweapons()", "enableweapons()", &client_.ps.weapFlags, 0x80},
        {"disableoffhandweapons()", "enableoffhandweapons()", &client_.ps.weapFlags, 0x100},
        {"disableweaponcycling()", "enableweaponcycling()", &client_.ps.weapFlags, 0x200},
        {"disableturretdismount()", "enableturretdismount()", &client_.ps.weapFlags, 0x10000},
        {"enableinvulnerability()", "disableinvulnerability()", &client_.ps.otherFlags, 0x1},
        {"weaponlocktargettooclose(1)", "weaponlocktargettooclose(0)", &client_.ps.weapLockFlags, 0x10},
        {"weaponlocknoclearance(1)", "weaponlocknoclearance(0)", &client_.ps.weapLockFlags, 0x20},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
    {
        // Two functions are compiled per row, the setting call at 2 * i and the clearing call at 2
        // * i + 1. The two record bodies follow after these pairs.
        bodies.push_back(std::string("self ") + c.off + ";");
        bodies.push_back(std::string("self ") + c.on + ";");
    }
    bodies.push_back("record(self usebuttonpressed(), self attackbuttonpressed());");
    bodies.push_back("record(self isfiring(), self ismeleeing(), self isthrowinggrenade());");
    Compile(bodies);
    // The setting call starts from no bits and must leave exactly one; the clearing call starts
    // from all bits and must remove exactly that one. Together they show that neighbouring bits
    // are untouched in both directions.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        *c.flags = 0;
        Run(2 * i);
        EXPECT_EQ(*c.flags, c.bit) << c.off;
        *c.flags = ~0;
        Run(2 * i + 1);
        EXPECT_EQ(*c.flags, ~c.bit) << c.on;
        *c.flags = 0;
    }
    // Button bit 0x8 counts as use and not as attack. The methods are answered from the buttons
    // gathered since the last frame.
    client_.buttonsSinceLastFrame = 0x8;
    EXPECT_EQ(Run(bodies.size() - 2), Log{"1 0"});
    // Weapon state 14 answers to both isfiring and ismeleeing, but not to isthrowinggrenade.
    client_.ps.weaponstate = 14;
    EXPECT_EQ(Run(bodies.size() - 1), Log{"1 1 0"});
}

namespace
{
// Prepares the names that client commands are built from, so that each method can turn a name into
// the index it sends.
class ClientCommandMethodTest : public PlayerMethodTest
{
  protected:
    void SetUp() override
    {
        PlayerMethodTest::SetUp();
        // The canonical strings the priority names are compared against, and the transient sound ring as
        // the level start leaves them.
        GScr_LoadConsts();
        // An empty ring has its first and last index equal, both at the start of the transient
        // range.
        level.soundAliasFirst = level.soundAliasLast = SOUND_ALIAS_TRANSIENT_FIRST;
        if (!Dvar_FindVar("snd_errorOnMissing"))
            Dvar_RegisterBool("snd_errorOnMissing", false, 0, "");
        // The value is set even when the dvar already existed, since registering is skipped then
        // and an old true would turn unknown aliases into errors.
        Dvar_SetBoolByName("snd_errorOnMissing", false);
        // The offsets chosen here come back in the commands: menu 3, shellshock 1 and client
        // system 2. The locations stored are spread over different indices, so a mix-up of tables
        // would be noticed.
        SV_SetConfigstring(CS_SCRIPT_MENUS + 3, "pause");
        SV_SetConfigstring(CS_SHELLSHOCKS + 1, "flash");
        SV_SetConfigstring(CS_CLIENT_SYSTEMS + 2, "n\\fx");
        SV_SetConfigstring(CS_LOCATION_SELECTORS, "compass"); // selector index 1
    }
    void TearDown() override
    {
        Dvar_SetBoolByName("snd_errorOnMissing", false);
        PlayerMethodTest::TearDown();
    }
    // The kind of the command queued last.
    static svscmd_type LastType()
    {
        // Commands are kept in a ring indexed by the low bits of the sequence number. The mask
        // replaces a division and needs the ring's size to be a power of two.
        const client_t& cl = svs.clients[0];
        return cl.reliableCommandInfo[cl.reliableSequence & (MAX_RELIABLE_COMMANDS - 1)].type;
    }
};
} // namespace

TEST_F(ClientCommandMethodTest, EachCommandReachesThePlayersClientInItsOwnForm)
{
    struct Case
    {
        const char* body;
        std::function<void()> before;
        Log log;
        Log sent; // '#' stands for the transient index of the alias "boom"
        svscmd_type type;
    };
    // Reverb priorities are sent as 1 for level and 2 for shellshock, channel volume priorities as
    // 2, 3 and 4, and an unknown shellshock as 0. Omitted reverb values become 1, 0.5 and 0. In
    // dvar values double quotes and the \x92 apostrophe turn into plain single quotes, and
    // localized names are joined with \x14. A space in a client system's state is sent as an
    // exclamation mark. A client still connecting gets no menu, and the method returns 0.
    const Case cases[] = {
        {"record(self openmenu(\"pause\"));", [] {}, {"1"}, {"t 3"}, SV_CMD_RELIABLE},
        {"record(self openmenunomouse(\"pause\"));", [] {}, {"1"}, {"t 3 1"}, SV_CMD_RELIABLE},
        {"record(self openmenu(\"pause\"));",
         [&] { client_.sess.connected = CON_CONNECTING; },
         {"0"},
         {},
         SV_CMD_RELIABLE},
        {"self setreverb(\"snd_enveffectsprio_level\", \"hall\");",
         [] {},
         {},
         {"r 1 \"hall\" 1 0.5 0"},
         SV_CMD_RELIABLE},
        {"self setreverb(\"snd_enveffectsprio_shellshock\", \"cave\", 0.25, 0.75, 2);",
         [] {},
         {},
         {"r 2 \"cave\" 0.25 0.75 2"},
         SV_CMD_RELIABLE},
        {"self deactivatereverb(\"snd_enveffectsprio_level\", 1.5);",
         [] {},
         {},
         {"D 1 1.5"},
         SV_CMD_RELIABLE},
        {"self setchannelvolumes(\"snd_busvolprio_pain\", \"flash\", 0.5);",
         [] {},
         {},
         {"E 3 1 0.5"},
         SV_CMD_RELIABLE},
        {"self setchannelvolumes(\"snd_busvolprio_holdbreath\", \"unknown\");",
         [] {},
         {},
         {"E 2 0 0"},
         SV_CMD_RELIABLE},
        {"self deactivatechannelvolumes(\"snd_busvolprio_shellshock\");",
         [] {},
         {},
         {"F 4 0"},
         SV_CMD_RELIABLE},
        {"self playlocalsound(\"boom\");", [] {}, {}, {"s #"}, SV_CMD_CAN_IGNORE},
        {"self playlocalsound(\"boom\", \"done\", 1);", [] {}, {}, {"s # 0"}, SV_CMD_CAN_IGNORE},
        {"self setclientdvar(\"ui_hint\", \"say \\\"hi\\\" \x92\");",
         [] {},
         {},
         {"v ui_hint \"say 'hi' '\""},
         SV_CMD_RELIABLE},
        {"self setclientdvar(\"hint\", &\"GAME_ONE\", &\"GAME_TWO\");",
         [] {},
         {},
         {"v hint \"GAME_ONE\x14GAME_TWO\""},
         SV_CMD_RELIABLE},
        {"self setclientdvars(\"a\", 1, \"b\", \"x y\");",
         [] {},
         {},
         {"v a \"1\" b \"x y\""},
         SV_CMD_RELIABLE},
        {"self setclientdvars();", [] {}, {}, {"v"}, SV_CMD_RELIABLE},
        {"self clientsyssetstate(2, \"on fire\");", [] {}, {}, {"9 2 on!fire"}, SV_CMD_RELIABLE},
        {"self iprintln(&\"GAME_ONE\");", [] {}, {}, {"f \"GAME_ONE\""}, SV_CMD_CAN_IGNORE},
        {"self iprintlnbold(&\"GAME_TWO\");", [] {}, {}, {"g \"GAME_TWO\""}, SV_CMD_CAN_IGNORE},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.body);
    Compile(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // One row marks the client as still connecting, so the state is restored before each row
        // prepares itself.
        client_.sess.connected = CON_CONNECTED;
        c.before();
        Sent();
        EXPECT_EQ(Run(i), c.log) << c.body;
        EXPECT_EQ(RuntimeErrors(), Log{}) << c.body << PrintHistory();
        // The expected text is completed only after the run. By then the script has given "boom"
        // its transient index, and asking for it again yields the same number.
        Log expected = c.sent;
        for (std::string& text : expected)
        {
            if (const size_t at = text.find('#'); at != std::string::npos)
                text.replace(at, 1, std::to_string(G_SoundAliasIndexTransient("boom")));
        }
        EXPECT_EQ(Sent(), expected) << c.body;
        // With nothing sent, the newest command would be one from an earlier row, so its kind is
        // not looked at.
        if (!expected.empty())
        {
            EXPECT_EQ(LastType(), c.type) << c.body;
        }
    }
}

TEST_F(ClientCommandMethodTest, BadArgumentsRaiseTheirErrorsAndSendNothing)
{
    struct Case
    {
        const char* body;
        std::function<void()> before;
        std::string error;
    };
    const std::string clientPriority = "priority must be 'snd_channelvolprio_holdbreath', "
                                       "'snd_channelvolprio_pain', or 'snd_channelvolprio_shellshock'\n";
    // Only client system 2 was registered by SetUp, so index 3 is within range but has no entry,
    // while 9 and -1 fail the range test itself. For setclientdvars, a bad second name must also
    // hold back the valid first pair, as nothing may be sent.
    const Case cases[] = {
        {"self setreverb(\"snd_enveffectsprio_level\");", [] {}, "Incorrect number of parameters\n"},
        {"self deactivatereverb(\"snd_enveffectsprio_level\", 1, 2);", [] {},
         "Incorrect number of parameters\n"},
        {"self setchannelvolumes(\"snd_busvolprio_pain\");", [] {}, "Incorrect number of parameters\n"},
        {"self deactivatechannelvolumes();", [] {}, "Incorrect number of parameters\n"},
        {"self setreverb(\"loud\", \"hall\");", [] {},
         "priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n"},
        {"self deactivatechannelvolumes(\"snd_enveffectsprio_level\");", [] {}, clientPriority},
        {"self playlocalsound(\"boom\");", [] { Dvar_SetBoolByName("snd_errorOnMissing", true); },
         "unknown sound alias 'boom'"},
        {"self playlocalsound(\"boom\", \"a\", 1, 2);", [] {}, "Sound Error"},
        {"self stoplocalsound(\"boom\");", [] {}, "unknown sound alias 'boom'"},
        {"self setclientdvar(\"bad name\", 1);", [] {}, "Dvar bad name has an invalid dvar name"},
        {"self setclientdvars(\"a\", 1, \"b\");", [] {},
         "Not enough parameters to setclientdvar() - must be an even number of parameters (dvar, value, "
         "dvar, "
         "value, etc.)\n"},
        {"self setclientdvars(\"a\", 1, \"b-c\", 2);", [] {}, "Dvar b-c has an invalid dvar name"},
        {"self clientsyssetstate(9, \"x\");", [] {},
         "ClientSysSetState - state index (9) out of bounds (0 - 8)"},
        {"self clientsyssetstate(-1, \"x\");", [] {},
         "ClientSysSetState - state index (-1) out of bounds (0 - 8)"},
        {"self clientsyssetstate(3, \"x\");", [] {},
         "ClientSysSetState - state index (3) unregistered.  Use ClientSysRegister first."},
        // The bound passes the range test, but the string after the table is no client system's.
        {"self clientsyssetstate(8, \"x\");",
         [] { SV_SetConfigstring(CS_CLIENT_SYSTEMS + MAX_CS_CLIENT_SYSTEMS, "n\\other"); },
         "ClientSysSetState - state index (8) unregistered.  Use ClientSysRegister first."},
        {"self buttonpressed(\"\");", [] {}, "usage: buttonPressed(<button name>)"},
        {"self buttonpressed();", [] {}, "usage: buttonPressed(<button name>)"},
        {"self setviewmodel(\"\");", [] {}, "usage: setviewmodel(<model name>)"},
        {"self beginlocationselection(\"compass\", 0);", [] {},
         "Radius of location selector must be greater than zero\n"},
        {"self weaponlockfinalize();", [] {}, "Incorrect number of parameters.\n"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.body);
    Compile(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        c.before();
        // The fields are cleared after before has run and ahead of the script, so a value other
        // than 0 afterwards can only have come from the refused method.
        client_.ps.locationSelectionInfo = 0;
        client_.ps.weapLockFlags = 0;
        Sent();
        Run(i);
        // Exactly one error is wanted: a method that went on after its first complaint and raised
        // another would fail here.
        EXPECT_EQ(RuntimeErrors().size(), 1u) << c.body << PrintHistory();
        EXPECT_NE(PrintHistory().find(c.error), std::string::npos) << c.body << "\n" << PrintHistory();
        EXPECT_EQ(Sent(), Log{}) << c.body;
        EXPECT_EQ(client_.ps.locationSelectionInfo, 0) << c.body;
        EXPECT_EQ(client_.ps.weapLockFlags, 0) << c.body;
        // One row makes missing sounds an error. Undoing that here keeps it from changing how the
        // following rows fail.
        Dvar_SetBoolByName("snd_errorOnMissing", false);
    }
}

TEST_F(ClientCommandMethodTest, ViewLookAndLockMethodsChangeThePlayerState)
{
    // A second entity that is not the player, used as the wrong target for islookingat.
    gentity_s* other = G_Spawn();
    struct Case
    {
        const char* body;
        std::function<void()> before;
        Log log;
        std::function<bool()> after;
    };
    // The newest temporary entity carrying the camera tween, or null.
    const auto tween = []() -> const gentity_s*
    {
        for (int i = level.num_entities - 1; i >= 0; --i)
            if (g_entities[i].r.inuse && g_entities[i].s.eType == static_cast<int>(ET_EVENTS) +
                                                                      static_cast<int>(EV_START_CAMERA_TWEEN))
                return &g_entities[i];
        return nullptr;
    };
    // The lambdas share this by reference: the setviewmodel row stores the index in its
    // preparation and compares against it afterwards.
    int model = 0;
    // The selector index fills the low bits and the radius starts at bit 2. A radius of 500 on a
    // map of 2000 gives 16, one of 5000 is held at 63, and a map size of 0 yields 32. Tween times
    // are milliseconds cut to 16 bits, so 100 seconds keep 100000 - 65536 = 34464. 3,000,000
    // seconds are first held at INT_MAX, whose low 16 bits are all set.
    const Case cases[] = {
        {"self startcameratween(1.5);",
         [] {},
         {},
         [&]
         {
             // The time arrives as 1500 milliseconds, at the player's own position. In the client
             // mask only bit 0, the player's, is clear, so the event is meant for him alone.
             const gentity_s* t = tween();
             return t && t->s.eventParm == 1500 && t->r.clientMask[0] == ~1 && t->r.clientMask[1] == -1 &&
                    t->r.currentOrigin[0] == 10.0f && t->r.currentOrigin[2] == 30.0f;
         }},
        {"self startcameratween(100);", [] {}, {}, [&] { return tween()->s.eventParm == (100000 & 0xFFFF); }},
        // Past the int range the time is held at its end before it is cut to 16 bits.
        {"self startcameratween(3000000);", [] {}, {}, [&] { return tween()->s.eventParm == 0xFFFF; }},
        {"record(self buttonpressed(\"BUTTON_A\"));", [] {}, {"0"}, [] { return true; }},
        {"record(self buttonpressed(\"\"));",
         [] { level.loading = LOADING_LEVEL; },
         {"0"},
         [&]
         {
             // The loading state lets the empty button name pass without a usage error. It is put
             // back here, before the next row runs.
             level.loading = LOADING_DONE;
             return true;
         }},
        {"record(self islookingat(self));",
         [&] { client_.pLookatEnt.setEnt(player_); },
         {"1"},
         [] { return true; }},
        {"record(self islookingat(self));",
         [&] { client_.pLookatEnt.setEnt(other); },
         {"0"},
         [] { return true; }},
        {"record(self islookingat(self));",
         [&] { client_.pLookatEnt.setEnt(nullptr); },
         {"0"},
         [] { return true; }},
        {"self setviewmodel(\"crate\");",
         [&]
         {
             // The name is registered first so that G_ModelIndex finds an existing entry.
             SV_SetConfigstring(CS_MODELS + 1, "crate");
             model = G_ModelIndex("crate");
         },
         {},
         [&] { return model && client_.sess.viewmodelIndex == model && client_.ps.viewmodelIndex == model; }},
        {"self hideviewmodel();",
         [&] { client_.ps.weaponstate = WEAPON_RELOAD_START; },
         {},
         [&]
         {
             // The sequence number has already moved past the new event, so the event lies one
             // place back. The loop sets the sequence to 0, which makes this slot 0.
             const int slot = (client_.ps.eventSequence - 1) & (MAX_PS_EVENTS - 1);
             return client_.ps.eventSequence == 1 && client_.ps.events[slot] == EV_STOP_WEAPON_SOUND &&
                    client_.ps.eventParms[slot] == WEAPON_RELOAD_START &&
                    client_.ps.weaponstate != WEAPON_RELOAD_START;
         }},
        {"self hideviewmodel();",
         [&] { client_.ps.weaponstate = WEAPON_FIRING; },
         {},
         [&] { return client_.ps.eventSequence == 0 && client_.ps.weaponstate != WEAPON_FIRING; }},
        {"self beginlocationselection(\"compass\");",
         [] {},
         {},
         [&] { return client_.ps.locationSelectionInfo == (1 | 9 << 2); }},
        {"self beginlocationselection(\"compass\", 500);",
         [] { level.compassMapWorldSize[1] = 2000.0f; },
         {},
         [&] { return client_.ps.locationSelectionInfo == (1 | 16 << 2); }},
        {"self beginlocationselection(\"compass\", 500);",
         [] { level.compassMapWorldSize[1] = 0.0f; },
         {},
         [&] { return client_.ps.locationSelectionInfo == (1 | 32 << 2); }},
        {"self beginlocationselection(\"compass\", 5000);",
         [] { level.compassMapWorldSize[1] = 2000.0f; },
         {},
         [&] { return client_.ps.locationSelectionInfo == (1 | 63 << 2); }},
        {"self weaponlockfinalize(self);",
         [&] {
             // A registered target with this flag gives lock bit 0x4. The next row has no target
             // entry for the player and gets 0x8 in its place.
             targGlob.targets[0] = {player_, {0, 0, 0}, -1, -1, TARGET_TOP_ATTACK};
         },
         {},
         [&]
         {
             // The entry is removed before the result is returned, because the following row
             // depends on the player not being a registered target.
             targGlob.targets[0] = {};
             return client_.ps.weapLockFlags == (0x1 | 0x2 | 0x4) && client_.ps.weapLockedEntnum == 0;
         }},
        {"self weaponlockfinalize(self);",
         [] {},
         {},
         [&] { return client_.ps.weapLockFlags == (0x1 | 0x2 | 0x8) && client_.ps.weapLockedEntnum == 0; }},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.body);
    Compile(bodies);
    // Three different coordinates let the tween row tell whether the event was really placed at
    // the player.
    const float origin[3] = {10.0f, 20.0f, 30.0f};
    G_SetOrigin(player_, origin);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        client_.ps.eventSequence = 0;
        client_.ps.weapLockFlags = 0;
        // The player is entity 0, so a cleared field would look like a lock on him. Starting from
        // ENTITYNUM_NONE shows that the method wrote the 0.
        client_.ps.weapLockedEntnum = ENTITYNUM_NONE;
        c.before();
        EXPECT_EQ(Run(i), c.log) << c.body;
        EXPECT_EQ(RuntimeErrors(), Log{}) << c.body << PrintHistory();
        EXPECT_TRUE(c.after()) << c.body;
    }
}

// Walks through the sources a fired weapon can come from: the vehicle's own weapon for the driver,
// the gunner's weapon for a seat, the turret's weapon, and the player state's weapon when none of
// these applies.
TEST_F(ItemTest, ThePlayerFiresHisVehicleSeatsOrTurretsWeaponElseHisViewModels)
{
    gentity_s* vehicle = G_Spawn();
    gentity_s* bare = G_Spawn(); // a vehicle entity without its script vehicle record
    gentity_s* turret = G_Spawn();
    // The record exists only for the first vehicle. The other one has to lead to the player's own
    // weapon and not to a read through a missing record.
    scr_vehicle_s record{};
    record.infoIdx = 0;
    vehicle->scr_vehicle = &record;
    vehicle->s.weapon = PISTOL;
    turret->s.weapon = TURRET;
    vehicle_info_t* info = VEH_GetVehicleInfo(0);
    // The info entry is shared, so its whole content is copied here and written back after the
    // loop.
    const vehicle_info_t saved = *info;
    // Gunner seats are counted from 1 and the array from 0, so seat 2 fires entry 1, the carbine.
    // Seat 3 finds a 0 in entry 2, which means no gun.
    info->gunnerWeaponIndex[0] = SMG;
    info->gunnerWeaponIndex[1] = CARBINE;
    info->gunnerWeaponIndex[2] = 0;
    struct Case
    {
        const char* what;
        int eFlags;
        int lockedTo;
        int viewlocked;
        int seat;
        int weapon;
    };
    // A turret's weapon needs both a turret flag and a locked view, as the last row shows. A
    // gunner seat without a gun, or one beyond the gunner seats, falls back to the rifle.
    const Case cases[] = {
        {"on foot", 0, ENTITYNUM_NONE, 0, 0, RIFLE},
        {"driving", EF_VEHICLE_ACTIVE, vehicle->s.number, 0, 0, PISTOL},
        {"gunner seat 2", EF_VEHICLE_ACTIVE, vehicle->s.number, 0, 2, CARBINE},
        {"a gunner seat without a gun", EF_VEHICLE_ACTIVE, vehicle->s.number, 0, 3, RIFLE},
        {"seat 5", EF_VEHICLE_ACTIVE, vehicle->s.number, 0, 5, RIFLE},
        {"a vehicle without its record", EF_VEHICLE_ACTIVE, bare->s.number, 0, 1, RIFLE},
        {"a prone turret", EF_TURRET_PRONE, turret->s.number, 1, 0, TURRET},
        {"a crouched turret", EF_TURRET_DUCK, turret->s.number, 1, 0, TURRET},
        {"turret bits without a locked view", EF_TURRET_ACTIVE, turret->s.number, 0, 0, RIFLE},
    };
    playerState_s& ps = client_.ps;
    // The rifle appears in no vehicle seat or turret, so getting it back means the fallback was
    // taken.
    ps.weapon = RIFLE;
    for (const Case& c : cases)
    {
        // Each row writes all the fields it varies, so nothing is carried over from the row
        // before.
        ps.eFlags = c.eFlags;
        ps.viewlocked_entNum = c.lockedTo;
        ps.viewlocked = static_cast<ViewLockTypes>(c.viewlocked);
        ps.vehiclePos = c.seat;
        EXPECT_EQ(G_GetPlayerWeapon(&ps, 0), c.weapon) << c.what;
    }
    *info = saved;
}
