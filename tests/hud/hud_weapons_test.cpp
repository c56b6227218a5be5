// Weapon cycling, alternate modes, the out-of-ammo change and the action slots, through the console
// commands the player binds.
#include "hud_fixture.h"

#include "cgame/cg_servercmd_services.h"
#include "hud/cg_action_slots.h"
#include "hud/cg_consolecmds.h"
#include "hud/cg_weapon_select.h"

namespace
{
class HudWeaponTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_InitConsoleCommands();
        TakeQueuedText();
        triedReset();
    }
    // The fallback flags between slots 3 and 4 last across presses; a slot use that does something
    // clears them.
    void triedReset()
    {
        cg().predictedPlayerState.actionSlotType[0] = ACTIONSLOTTYPE_NIGHTVISION;
        cg().lastActionSlotTime = -100000;
        Console("+actionslot 1");
        cg().extraButtons = 0;
        cg().predictedPlayerState.actionSlotType[0] = ACTIONSLOTTYPE_DONOTHING;
        cg().lastActionSlotTime = -100000;
    }
    void Select(unsigned int weapon)
    {
        cg().weaponSelect = weapon;
        ps().weapon = weapon;
    }
};

TEST_F(HudWeaponTest, CyclingWalksTheOwnedPrimariesAndWraps)
{
    Give(W_RIFLE);
    Give(W_PISTOL);
    Give(W_SMG);
    Give(W_GRENADE);
    Select(W_PISTOL);
    const struct
    {
        const char* command;
        unsigned int expected;
    } steps[] = {{"weapnext", W_SMG},
                 {"weapnext", W_RIFLE},
                 {"weapnext", W_PISTOL},
                 {"weapprev", W_RIFLE},
                 {"weapprev", W_SMG}};
    for (const auto& step : steps)
    {
        cg().time += 100;
        Console(step.command);
        EXPECT_EQ(cg().weaponSelect, step.expected) << step.command;
        EXPECT_EQ(cg().weaponSelectTime, cg().time);
    }
    EXPECT_EQ(cg().weaponLatestPrimaryIdx, W_SMG);
}

TEST_F(HudWeaponTest, FromNoWeaponTheWalkStartsAtOneAndNeverTriesIt)
{
    Give(W_RIFLE);
    Select(W_NONE);
    Console("weapnext");
    // Weapon 1 is where the walk starts and ends, so it is never a candidate.
    EXPECT_EQ(cg().weaponSelect, W_NONE);
    Give(W_SMG);
    Console("weapnext");
    EXPECT_EQ(cg().weaponSelect, W_SMG);
}

TEST_F(HudWeaponTest, WithOneWeaponOwnedTheCycleKeepsIt)
{
    Give(W_RIFLE);
    Select(W_RIFLE);
    EXPECT_FALSE(CycleWeapPrimary(0, 1, 0));
    EXPECT_EQ(cg().weaponSelect, W_RIFLE);
    // With nothing left to find, a selection the player no longer owns falls to no weapon.
    ps().weapons[0] = 0;
    EXPECT_FALSE(CycleWeapPrimary(0, 1, 0));
    EXPECT_EQ(cg().weaponSelect, W_NONE);
}

TEST_F(HudWeaponTest, ASelectionOutsideTheTableEndsTheWalk)
{
    // The walk never comes back to a start beyond the last weapon; it stops after one round.
    Give(W_GRENADE);
    cg().weaponSelect = W_COUNT + 5;
    EXPECT_FALSE(CycleWeapPrimary(0, 1, 0));
    EXPECT_EQ(cg().weaponSelect, W_NONE);
    EXPECT_EQ(NextWeapInCycle(0, &ps(), WEAPINVENTORY_PRIMARY, 100, false, false, false), W_NONE);
    // An index the table does not hold is never selected.
    cg().weaponSelect = W_RIFLE;
    CG_SelectWeaponIndex(0, 100);
    EXPECT_EQ(cg().weaponSelect, W_RIFLE);
}

TEST_F(HudWeaponTest, AnAlternateModeAndAnOffhandReturnToTheirPrimary)
{
    Give(W_RIFLE);
    Give(W_RIFLE_GL);
    Give(W_SMG);
    Select(W_RIFLE_GL);
    Console("weapnext");
    EXPECT_EQ(cg().weaponSelect, W_RIFLE); // not the next weapon

    // After a grenade (an offhand in hand) the cycle goes back to the last primary.
    cg().weaponLatestPrimaryIdx = W_SMG;
    Give(W_GRENADE);
    cg().weaponSelect = W_GRENADE;
    cg().time += 100;
    Console("weapnext");
    EXPECT_EQ(cg().weaponSelect, W_SMG);

    // An alternate mode without its base weapon is refused and drops to no weapon.
    ps().weapons[0] &= ~(1u << W_RIFLE);
    cg().weaponSelect = W_RIFLE_GL;
    cg().time += 100;
    Console("weapnext");
    EXPECT_EQ(cg().weaponSelect, W_NONE);
}

TEST_F(HudWeaponTest, RefusedCyclesChangeNothing)
{
    Give(W_RIFLE);
    Give(W_PISTOL);
    Dvar_SetIntByName("cg_weaponCycleDelay", 300);
    const struct
    {
        const char* what;
        void (*set)(cg_s&);
    } cases[] = {
        {"deploying", [](cg_s& cg) { cg.predictedPlayerState.weaponstate = WEAPON_DEPLOYING; }},
        {"under water", [](cg_s& cg) { cg.predictedPlayerState.waterlevel = 3; }},
        {"within the cycle delay", [](cg_s& cg) { cg.weaponSelectTime = cg.time - 299; }},
        {"mantling", [](cg_s& cg) { cg.predictedPlayerState.pm_flags = 0x400; }},
        {"no change allowed", [](cg_s& cg) { cg.nextSnap->ps.otherFlags = 0; }},
        {"no snapshot", [](cg_s& cg) { cg.nextSnap = nullptr; }},
    };
    for (const auto& c : cases)
    {
        Select(W_RIFLE);
        cg().weaponSelectTime = cg().time - 1000;
        ps().weaponstate = 0;
        ps().waterlevel = 0;
        ps().pm_flags = 0;
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().nextSnap->ps.otherFlags = 0x4;
        c.set(cg());
        Console("weapnext");
        EXPECT_EQ(cg().weaponSelect, W_RIFLE) << c.what;
    }
}

TEST_F(HudWeaponTest, InAVehicleTheCycleIsAButtonForTheServer)
{
    Give(W_RIFLE);
    Give(W_PISTOL);
    Select(W_RIFLE);
    cg().snap->ps.eFlags = 0x4000;
    Console("weapprev");
    EXPECT_EQ(cg().weaponSelect, W_RIFLE);
    EXPECT_EQ(cg().extraButtons, 0x10000000);
}

TEST_F(HudWeaponTest, OnlyTheSwitchIntoTheAlternateModeKeepsTheSight)
{
    Give(W_RIFLE);
    Give(W_RIFLE_GL);
    Give(W_PISTOL);
    Select(W_RIFLE);
    clients[0].usingAds = true;
    CG_SelectWeaponIndex(0, W_RIFLE_GL);
    EXPECT_TRUE(clients[0].usingAds);
    EXPECT_EQ(cg().weaponLatestPrimaryIdx, W_RIFLE); // the alternate's base
    CG_SelectWeaponIndex(0, W_PISTOL);
    EXPECT_FALSE(clients[0].usingAds);
    // Offhand weapons are never selected this way, but the time is stamped.
    cg().time += 50;
    CG_SelectWeaponIndex(0, W_GRENADE);
    EXPECT_EQ(cg().weaponSelect, W_PISTOL);
    EXPECT_EQ(cg().weaponSelectTime, cg().time);
}

TEST_F(HudWeaponTest, TheToggleOnAnEmptyGrenadeModeHintsOnce)
{
    Give(W_RIFLE);
    Give(W_RIFLE_GL, 0);
    Select(W_RIFLE);
    EXPECT_FALSE(ToggleWeaponAltMode(0));
    EXPECT_EQ(cg().invalidCmdHintType, INVALID_CMD_NO_AMMO_BULLETS);
    EXPECT_EQ(cg().invalidCmdHintTime, cg().time);
    const int first = cg().time;
    cg().time += 100;
    EXPECT_FALSE(ToggleWeaponAltMode(0));
    EXPECT_EQ(cg().invalidCmdHintTime, first);
    EXPECT_EQ(cg().weaponSelect, W_RIFLE);
    // With ammo it switches; on a weapon without a mode it jumps to the next one that has one.
    Give(W_RIFLE_GL, 3);
    EXPECT_TRUE(ToggleWeaponAltMode(0));
    EXPECT_EQ(cg().weaponSelect, W_RIFLE_GL);
    Give(W_PISTOL);
    Select(W_PISTOL);
    EXPECT_TRUE(ToggleWeaponAltMode(0));
    EXPECT_EQ(cg().weaponSelect, W_RIFLE_GL);
}

TEST_F(HudWeaponTest, ADryWeaponChangesToTheNextWithAmmo)
{
    Give(W_RIFLE, 0);
    Give(W_PISTOL, 0);
    Give(W_SMG, 4);
    Select(W_RIFLE);
    CG_OutOfAmmoChange(0);
    EXPECT_EQ(cg().weaponSelect, W_SMG);
    // An empty grenade mode goes back to its base when that has ammo.
    Give(W_RIFLE, 5);
    Give(W_RIFLE_GL, 0);
    Select(W_RIFLE_GL);
    CG_OutOfAmmoChange(0);
    EXPECT_EQ(cg().weaponSelect, W_RIFLE);
    // A weapon marked to stay stays.
    defs_[W_PISTOL].cancelAutoHolsterWhenEmpty = 1;
    Select(W_PISTOL);
    CG_OutOfAmmoChange(0);
    EXPECT_EQ(cg().weaponSelect, W_PISTOL);
}

TEST_F(HudWeaponTest, TheBuddyCyclesItsOwnInventory)
{
    ps().weapons_buddy[0] = (1u << W_PISTOL) | (1u << W_SMG);
    cg().weaponSelect_buddy = W_PISTOL;
    Console("weapnext_buddy");
    EXPECT_EQ(cg().weaponSelect_buddy, W_SMG);
    EXPECT_EQ(cg().weaponSelectTime_buddy, cg().time);
    EXPECT_EQ(cg().weaponSelect, W_NONE);
}

// ---- action slots ----

TEST_F(HudWeaponTest, SlotArgumentsOutsideOneToFourPrintTheirMessage)
{
    const struct
    {
        const char* line;
        const char* printed;
    } cases[] = {
        {"+actionslot", "USAGE: +/-actionslot <number>\n"},
        {"+actionslot 0", "+/-actionslot; number given is out of range.  Was 0, expected 1 thru 4.\n"},
        {"-actionslot 5", "+/-actionslot; number given is out of range.  Was 5, expected 1 thru 4.\n"},
    };
    for (const auto& c : cases)
    {
        ComPrintCapture capture;
        Console(c.line);
        EXPECT_EQ(capture.Text(), c.printed) << c.line;
    }
}

TEST_F(HudWeaponTest, ASlotOfTheWeaponInHandSwitchesBackOrCycles)
{
    Give(W_RIFLE);
    Give(W_PISTOL);
    Give(W_SMG);
    ps().actionSlotType[1] = ACTIONSLOTTYPE_SPECIFYWEAPON;
    ps().actionSlotParam[1].specifyWeapon.index = W_PISTOL;
    Select(W_RIFLE);
    cg().weaponLatestPrimaryIdx = W_RIFLE;
    Console("+actionslot 2");
    EXPECT_EQ(cg().weaponSelect, W_PISTOL);
    EXPECT_EQ(cg().lastActionSlotTime, cg().time);
    // 200 ms later the slot is still resting.
    cg().time += 200;
    ps().weapon = W_PISTOL;
    Console("+actionslot 2");
    EXPECT_EQ(cg().weaponSelect, W_PISTOL);
    // Pressed again: back to the last primary, the rifle.
    cg().weaponLatestPrimaryIdx = W_RIFLE;
    cg().time += 100;
    Console("+actionslot 2");
    EXPECT_EQ(cg().weaponSelect, W_RIFLE);
    // When the last primary is the slot's own weapon, it cycles on.
    Select(W_PISTOL);
    cg().weaponLatestPrimaryIdx = W_PISTOL;
    cg().time += 300;
    Console("+actionslot 2");
    EXPECT_EQ(cg().weaponSelect, W_SMG);
    EXPECT_EQ(cg().ammoFadeTime, cg().time);
}

TEST_F(HudWeaponTest, AnEmptySlotThreeUsesSlotFourOnce)
{
    ps().actionSlotType[3] = ACTIONSLOTTYPE_NIGHTVISION;
    Console("+actionslot 3");
    EXPECT_EQ(TakeQueuedText(), "+actionslot 4\n-actionslot 4\n");
    Console("+actionslot 4");
    EXPECT_EQ(cg().extraButtons, 0x40000);

    // Both empty: slot 3 keeps trying slot 4, but slot 4 no longer falls back to 3.
    ps().actionSlotType[3] = ACTIONSLOTTYPE_DONOTHING;
    cg().time += 1000;
    Console("+actionslot 3");
    EXPECT_EQ(TakeQueuedText(), "+actionslot 4\n-actionslot 4\n");
    Console("+actionslot 4");
    EXPECT_EQ(TakeQueuedText(), "");
    Console("+actionslot 3");
    EXPECT_EQ(TakeQueuedText(), "+actionslot 4\n-actionslot 4\n");
}

TEST_F(HudWeaponTest, TheRemoteButtonTapsSlotThreeAndHoldsSlotFour)
{
    const struct
    {
        int heldMs;
        const char* queued;
        int slotTime; // after the release
    } cases[] = {
        {749, "+actionslot 3\n-actionslot 3\n", -2},
        {750, "", -2},                               // released at exactly 750 ms: neither slot
        {751, "+actionslot 4\n-actionslot 4\n", -1}, // the hold fired; the release does nothing
    };
    for (const auto& c : cases)
    {
        cg().time = 20000;
        Console("+wii_actionslot");
        cg().time += c.heldMs;
        CG_UpdateWiiActionSlot(0);
        Console("-wii_actionslot");
        EXPECT_EQ(TakeQueuedText(), c.queued) << c.heldMs;
        EXPECT_EQ(cg().wiiActionSlotTime, c.slotTime) << c.heldMs;
    }
}

TEST_F(HudWeaponTest, NoSlotWorksWhilePaused)
{
    ps().actionSlotType[0] = ACTIONSLOTTYPE_NIGHTVISION;
    Dvar_SetIntByName("cl_paused", 1);
    Console("+actionslot 1");
    Console("+wii_actionslot");
    EXPECT_EQ(cg().extraButtons, 0);
    EXPECT_EQ(cg().wiiActionSlotTime, 0);
    Dvar_SetIntByName("cl_paused", 0);
    Console("+actionslot 1");
    EXPECT_EQ(cg().extraButtons, 0x40000);
}
} // namespace
