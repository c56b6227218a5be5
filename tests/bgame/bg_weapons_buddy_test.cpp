// The buddy's weapon move by move: bursts and the 1 ms wait, reloads (partial, cut by a change), and the
// host states that keep the buddy from firing.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_local.h"
#include "core/dvar_fixture.h"

#include <cstring>
#include <string>

namespace
{
// Host and buddy share one player state, and these tests drive the buddy's half of it in moves of
// 50 ms. Arm sets up weapons and rounds, then Moves plays a string of buttons and returns a trace
// to compare. State carries over from one Moves call to the next within a test.
class BuddyTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        Dvar_RegisterBool("wii_buddyActive", true, 0, "True if buddy mode is turned on and active.");
        memset(&ps, 0, sizeof(ps));
        PM_ClearMoveRequest(&pm);
        pm.ps = &ps;
        pml = pml_t{};
        // At 50 ms a move, a fire or reload time of 100 ms takes two moves to run out.
        pml.msec = 50;
        // Zeroing leaves entity number 0 here; the world's number puts the player on the ground
        // instead.
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }

    void Arm(weapFireType_t fireType)
    {
        WeaponDef& gun = Def("m1carbine");
        gun.fireType = fireType;
        gun.iFireTime = 100;
        gun.iClipSize = 15;
        gun.iReloadTime = 100;
        gun.buddyAllowed = 1;
        Def("thompson").iClipSize = 20;
        LoadWeapons();
        Register("m1carbine");
        Register("thompson");
        // 0x6 sets bits 1 and 2, the indexes the two Register calls have just given out. The
        // command names weapon 1 as well, so no change is pending at the first move. Only the
        // m1carbine gets rounds.
        ps.weapons_buddy[0] = 0x6;
        ps.weapon_buddy = 1;
        pm.cmd.weapon_buddy = 1;
        ps.ammoclip_buddy[BG_GetWeaponDef(1)->iClipIndex] = 10;
        ps.ammo_buddy[BG_GetWeaponDef(1)->iAmmoIndex] = 3;
    }

    // One move per character: 'x' the buddy's attack held, '.' up. Each line: state, time, shots, events.
    std::string Moves(const char* buttons)
    {
        std::string trace;
        for (const char* b = buttons; *b; ++b)
        {
            pm.cmd.buttons = *b == 'x' ? BUTTON_BUDDY_ATTACK : 0;
            int sequence = ps.eventSequence;
            PM_Weapon_Buddy(&pm, &pml);
            // The old command is what tells a held button from a fresh press: in "xxx" only the
            // first is a press.
            pm.oldcmd = pm.cmd;
            trace += std::to_string(ps.weaponstate_buddy) + " " + std::to_string(ps.weaponTime_buddy) + " " +
                     std::to_string(ps.weaponShotCount_buddy);
            // Only the events added by this move are printed. The sequence wraps at 256 and its
            // low bits pick the slot, which needs MAX_PS_EVENTS to be a power of two.
            for (int s = sequence; s != ps.eventSequence; s = (s + 1) & 0xFF)
                trace += " e" + std::to_string(ps.events[s & (MAX_PS_EVENTS - 1)]);
            trace += "\n";
        }
        return trace;
    }

    // This follows the weapon now in hand, so after a change it reads the new weapon's clip.
    int Clip() { return ps.ammoclip_buddy[BG_GetWeaponDef(ps.weapon_buddy)->iClipIndex]; }

    playerState_s ps;
    pmove_t pm;
    pml_t pml;
};

TEST_F(BuddyTest, ABurstFiresOutWaitsAMillisecondThenWaitsForAPress)
{
    Arm(WEAPON_FIRETYPE_BURSTFIRE3);
    // One press fires three shots 100 ms apart, although the button is up from the second move on.
    // Pressed and held after that, it keeps the time at 1 ms and nothing fires; the release below
    // lets the time reach 0, and the next press starts a new burst.
    EXPECT_EQ(Moves("x.....xxx"), "5 100 1 e180\n"
                                  "5 50 1\n"
                                  "5 100 2 e180\n"
                                  "5 50 2\n"
                                  "5 100 3 e180\n"
                                  "5 50 3\n"
                                  "0 1 3\n"
                                  "0 1 3\n"
                                  "0 1 3\n");
    EXPECT_EQ(Clip(), 7);
    EXPECT_EQ(Moves(".x"), "0 0 0\n"
                           "5 100 1 e180\n");
}

TEST_F(BuddyTest, AReloadTopsUpFromWhatIsLeft)
{
    Arm(WEAPON_FIRETYPE_FULLAUTO);
    ps.ammoclip_buddy[BG_GetWeaponDef(1)->iClipIndex] = 0;
    Dvar_SetFromStringByName("player_clipSizeMultiplier", "0.5");
    // The start turns into the reload on the move that asks for it.
    EXPECT_EQ(Moves("...."), "7 100 0 e185\n"
                             "7 50 0\n"
                             "0 0 0 e186\n"
                             "0 0 0\n");
    // The reserve held 3, fewer than the empty clip could take, so all 3 go in and nothing is
    // left.
    EXPECT_EQ(Clip(), 3);
    EXPECT_EQ(ps.ammo_buddy[BG_GetWeaponDef(1)->iAmmoIndex], 0);
    // A full clip (unscaled size) asks for nothing.
    ps.ammoclip_buddy[BG_GetWeaponDef(1)->iClipIndex] = 15;
    ps.ammo_buddy[BG_GetWeaponDef(1)->iAmmoIndex] = 30;
    ps.weapFlags_buddy |= PWF_RELOAD;
    EXPECT_EQ(Moves("."), "0 0 0\n");
}

TEST_F(BuddyTest, AChangeCutsTheReload)
{
    Arm(WEAPON_FIRETYPE_FULLAUTO);
    // This changes the registered definition, so it has to follow Arm. With 200 ms there is still
    // time on the clock when the weapon changes.
    BG_GetWeaponDef(1)->iReloadTime = 200;
    ps.weapFlags_buddy |= PWF_RELOAD;
    EXPECT_EQ(Moves(".."), "7 200 0 e185\n"
                           "7 150 0\n");
    ps.weapFlags_buddy = 0;
    // Changed while the time runs: the reload ends without rounds.
    ps.weapon_buddy = 2;
    // The reload state ends at once, but its time runs on: 150 - 50 = 100. Clip now reads the
    // thompson, which got nothing.
    EXPECT_EQ(Moves("."), "0 100 0 e186\n");
    EXPECT_EQ(Clip(), 0);
}

TEST_F(BuddyTest, AChangeOnTheLastMoveGivesTheNewWeaponTheRounds)
{
    Arm(WEAPON_FIRETYPE_FULLAUTO);
    ps.weapFlags_buddy |= PWF_RELOAD;
    EXPECT_EQ(Moves(".."), "7 100 0 e185\n"
                           "7 50 0\n");
    ps.weapFlags_buddy = 0;
    ps.weapon_buddy = 2;
    ps.ammo_buddy[BG_GetWeaponDef(2)->iAmmoIndex] = 50;
    // The last 50 ms run out on the same move as the change, so e186 comes twice, and the thompson
    // fills its clip of 20 from its 50 rounds.
    EXPECT_EQ(Moves("."), "0 0 0 e186 e186\n");
    EXPECT_EQ(Clip(), 20);
}

TEST_F(BuddyTest, TheFirstReloadOfTheNextLevelIsNotCutByTheLastLevelsWeapon)
{
    Arm(WEAPON_FIRETYPE_FULLAUTO);
    ps.weapon_buddy = 2;
    BG_GetWeaponDef(2)->iReloadTime = 100;
    ps.ammoclip_buddy[BG_GetWeaponDef(2)->iClipIndex] = 0;
    ps.ammo_buddy[BG_GetWeaponDef(2)->iAmmoIndex] = 50;
    EXPECT_EQ(Moves("...."), "7 100 0 e185\n"
                             "7 50 0\n"
                             "0 0 0 e186\n"
                             "0 0 0\n");
    // The level ends (its weapon definitions are freed) and the next one gives the buddy another weapon.
    BG_ShutdownWeaponDefFiles();
    Arm(WEAPON_FIRETYPE_FULLAUTO);
    // This wipes what Arm put in the player state, so weapon and reserve are set again and the
    // clip stays empty, which starts the reload. Anything from the first level that could cut it
    // would have to be remembered outside the player state.
    memset(&ps, 0, sizeof(ps));
    ps.groundEntityNum = ENTITYNUM_WORLD;
    ps.weapon_buddy = 1;
    ps.ammo_buddy[BG_GetWeaponDef(1)->iAmmoIndex] = 3;
    EXPECT_EQ(Moves("..."), "7 100 0 e185\n"
                            "7 50 0\n"
                            "0 0 0 e186\n");
    EXPECT_EQ(Clip(), 3);
}

TEST_F(BuddyTest, TheHostsStateKeepsTheBuddyFromFiring)
{
    Arm(WEAPON_FIRETYPE_FULLAUTO);
    ps.eFlags = EF_TURRET_ACTIVE;
    // A refused shot leaves state and time at 0 and raises no event, so each host state is tested
    // from the same start.
    EXPECT_EQ(Moves("x"), "0 0 0\n");
    ps.eFlags = EF_VEHICLE_ACTIVE;
    EXPECT_EQ(Moves("x"), "0 0 0\n");
    ps.eFlags = 0;
    ps.waterlevel = 3;
    EXPECT_EQ(Moves("x"), "0 0 0\n");
    ps.waterlevel = 0;
    ps.weapFlags_buddy = PWF_FRIENDLY_FIRE;
    EXPECT_EQ(Moves("x"), "0 0 0\n");
    ps.weapFlags_buddy = 0;
    EXPECT_EQ(Moves("x"), "5 100 0 e180\n");
    // The time of the last shot still runs down, from 100 to 50 to 0, while the state stays at 5
    // and the attack adds no event.
    Dvar_SetBoolByName("wii_buddyActive", false);
    // An inactive buddy never fires (the host's machine does not even run this loop).
    EXPECT_EQ(Moves("..x"), "5 50 0\n5 0 0\n5 0 0\n");
}
} // namespace
