// Melee, offhand throws, cooking and throwing back grenades, and detonators, move by move.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_local.h"
#include "core/dvar_fixture.h"

#include <cstring>
#include <string>

namespace
{
// Holds one player, one move request and its locals, so state carries over from one Moves call to
// the next within a test. Arm fills the weapon table and the clips, Moves plays the buttons, and
// the tests compare the returned trace and then the player state.
class MeleeTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        memset(&ps, 0, sizeof(ps));
        PM_ClearMoveRequest(&pm);
        pm.ps = &ps;
        pml = pml_t{};
        // Every move lasts 50 ms. The weapon times in Arm are multiples of 50, so a phase of 100
        // takes two moves in a trace.
        pml.msec = 50;
        // Zero is a real entity number, so after the memset the ground and the throwback owner
        // need explicit values.
        ps.groundEntityNum = ENTITYNUM_WORLD;
        ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
    }

    // rifle 1, frag 2, satchel 3 (with a detonator), scoped 4.
    void Arm(bool cookOff)
    {
        WeaponDef& rifle = Def("rifle");
        rifle.quickDropTime = 100;
        rifle.quickRaiseTime = 100;
        rifle.iMeleeDamage = 50;
        rifle.iMeleeTime = 200;
        rifle.iMeleeDelay = 100;
        rifle.szXAnims[WEAP_ANIM_MELEE] = "rifle_melee";
        WeaponDef& frag = Def("frag");
        frag.weapType = WEAPTYPE_GRENADE;
        frag.offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        frag.iHoldFireTime = 100;
        frag.iFireTime = 100;
        frag.iFireDelay = 50;
        // The short fuse runs out on the fourth move of cooking: 200, 150, 100, 50, then gone.
        frag.fuseTime = cookOff ? 200 : 3000;
        frag.bCookOffHold = cookOff;
        WeaponDef& satchel = Def("satchel");
        satchel.weapType = WEAPTYPE_GRENADE;
        satchel.hasDetonator = 1;
        satchel.iDetonateTime = 150;
        satchel.iDetonateDelay = 50;
        WeaponDef& scoped = Def("scoped");
        scoped.iMeleeDamage = 50;
        scoped.overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
        scoped.aimDownSight = 1; // with no out rate the sight stays where it is
        scoped.szXAnims[WEAP_ANIM_MELEE] = "scoped_melee";
        LoadWeapons();
        // The order of registration gives the numbers 1 to 4 that the tests use as literals, so a
        // new weapon belongs at the end.
        for (const char* n : {"rifle", "frag", "satchel", "scoped"})
            Register(n);
        // Bit w marks weapon w as owned: 0x1E is bits 1 to 4.
        ps.weapons[0] = 0x1E;
        ps.weapon = 1;
        pm.cmd.weapon = 1;
        for (unsigned int w = 1; w <= 4; ++w)
            ps.ammoclip[BG_GetWeaponDef(w)->iClipIndex] = 3;
    }

    // One move per character: 'g' frag button, 'm' melee, 'x' attack, '.' nothing.
    std::string Moves(const char* buttons)
    {
        std::string trace;
        for (const char* b = buttons; *b; ++b)
        {
            // The buttons are replaced on each move, not added to. "mm" is therefore one long
            // press, while "m.m" is two presses.
            pm.cmd.buttons = *b == 'g'   ? BUTTON_FRAG
                             : *b == 'm' ? BUTTON_MELEE
                             : *b == 'x' ? BUTTON_ATTACK
                                         : 0;
            // A line holds weaponstate, weaponTime, weaponDelay, the animation and the events, so
            // "13 200 100 8' e32" is state 13 with 200 ms left, 100 ms of delay, animation 8 and
            // event 32. The quote mark flips when one animation gives way to the next, which tells
            // a restart from a continuation.
            trace += TraceWeaponMove(&pm, &pml) + "\n";
        }
        return trace;
    }

    int Frags() { return BG_WeaponAmmo(&ps, 2); }

    playerState_s ps;
    pmove_t pm;
    pml_t pml;
};

TEST_F(MeleeTest, AMeleeSwipesStrikesAndIdles)
{
    Arm(false);
    // iMeleeTime 200 and iMeleeDelay 100 count down together. The delay reaches 0 on the third
    // move, where state 14 and event 33 come in, and the remaining 100 ms run out before the
    // weapon idles.
    EXPECT_EQ(Moves("m...."), "13 200 100 8' e32\n"
                              "13 150 50 8'\n"
                              "14 100 0 8' e33\n"
                              "14 50 0 8'\n"
                              "0 0 0 0\n");
    EXPECT_EQ(ps.aimSpreadScale, 255.0f);
    // A held button needs a new press; a scope partly up refuses it.
    EXPECT_EQ(Moves("mm"), "13 200 100 8' e32\n"
                           "13 150 50 8'\n");
    ps.weapon = 4;
    pm.cmd.weapon = 4;
    // The swipe above is still running, so state and timers are reset by hand. The animation is
    // not, which is why 8' stays in the trace. The idle move before 'm' makes it a new press,
    // leaving the scope as the reason for the refusal.
    ps.weaponstate = WEAPON_READY;
    ps.weaponTime = ps.weaponDelay = 0;
    ps.fWeaponPosFrac = 0.1f;
    EXPECT_EQ(Moves(".m"), "0 0 0 8'\n"
                           "0 0 0 8'\n");
}

TEST_F(MeleeTest, TheOffhandChainLowersThrowsAndRaises)
{
    Arm(false);
    // The phases take their times from two weapons: the rifle's quickDropTime (16) and
    // quickRaiseTime (21), and between them the frag's iHoldFireTime (17), then iFireTime with
    // iFireDelay (18). Event 39 comes when that delay runs out.
    EXPECT_EQ(Moves("g........."), "16 100 0 19' e40 e16\n"
                                   "16 50 0 19'\n"
                                   "17 100 0 26 e38\n"
                                   "17 50 0 26\n"
                                   "19 0 0 26\n"
                                   "18 100 50 2'\n"
                                   "20 50 0 2' e39\n"
                                   "21 100 0 20\n"
                                   "21 50 0 20\n"
                                   "0 0 0 0'\n");
    EXPECT_EQ(Frags(), 2);
    EXPECT_EQ(ps.offHandIndex, 2);
    EXPECT_FALSE(ps.weapFlags & PWF_USING_OFFHAND);
}

TEST_F(MeleeTest, ACookedGrenadeHeldTooLongGoesOffInTheHand)
{
    Arm(true);
    EXPECT_EQ(Moves("ggggg"), "16 100 0 19' e40 e16\n"
                              "16 50 0 19'\n"
                              "17 100 0 26 e38\n"
                              "17 50 0 26\n"
                              "19 0 0 26\n");
    // The fuse is still whole on entering state 19; it burns from the next move on, 50 ms at a
    // time.
    EXPECT_EQ(ps.grenadeTimeLeft, 200);
    EXPECT_EQ(Moves("ggg"), "19 0 1 26\n"
                            "19 0 1 26\n"
                            "19 0 1 26\n");
    EXPECT_EQ(ps.grenadeTimeLeft, 50);
    EXPECT_EQ(Moves("g"), "19 0 1 26 e86\n");
    EXPECT_EQ(ps.grenadeTimeLeft, -1);
    EXPECT_EQ(Frags(), 2);
}

TEST_F(MeleeTest, AGrenadeThrownBackCostsNothing)
{
    Arm(false);
    // With no weapon in hand there is nothing to lower, so the trace starts at 17 instead of 16,
    // and no raise time follows the throw.
    ps.weapon = 0;
    pm.cmd.weapon = 0;
    ps.ammoclip[BG_GetWeaponDef(2)->iClipIndex] = 0;
    ps.cursorHintEntIndex = ENTITYNUM_NONE;
    ps.throwBackGrenadeOwner = 77;
    ps.throwBackGrenadeTimeLeft = 1500;
    EXPECT_EQ(Moves("g....."), "17 100 0 18' e40\n"
                               "17 50 0 18'\n"
                               "19 0 0 18'\n"
                               "18 100 50 2\n"
                               "20 50 0 2 e39\n"
                               "21 0 1 2\n");
    EXPECT_EQ(Frags(), 0);
    EXPECT_EQ(ps.grenadeTimeLeft, 0);
    EXPECT_EQ(ps.throwBackGrenadeOwner, ENTITYNUM_NONE);
}

TEST_F(MeleeTest, NoGrenadesSaysSoWithAHintWhenAnEmptyOneIsHeld)
{
    Arm(false);
    ps.ammoclip[BG_GetWeaponDef(2)->iClipIndex] = 0;
    EXPECT_EQ(Moves("g"), "0 0 0 0 e15 e96\n");
    // Without its ownership bit the frag is no longer held, and event 96, the hint, drops out.
    ps.weapons[0] &= ~(1u << 2);
    EXPECT_EQ(Moves("g"), "0 0 0 0 e15\n");
}

TEST_F(MeleeTest, DivingDropsAGrenadeBeingThrown)
{
    Arm(false);
    // Six moves end in state 18 with 50 ms of delay still to run, so the frag has not left the
    // clip yet and the count below stays 3.
    Moves("g.....");
    EXPECT_EQ(ps.weaponstate, WEAPON_OFFHAND_HOLD);
    ps.waterlevel = 3;
    // The timers run twice: the delay goes and the grenade is dropped.
    EXPECT_EQ(Moves("."), "29 0 0 2' e85\n");
    EXPECT_EQ(Frags(), 3);
}

TEST_F(MeleeTest, ADetonatorFiresItsCharges)
{
    Arm(false);
    ps.weapon = 3;
    pm.cmd.weapon = 3;
    // iDetonateDelay 50 passes on the second move, which brings event 87; the rest of
    // iDetonateTime 150 then runs out.
    EXPECT_EQ(Moves("x..."), "22 150 50 27'\n"
                             "22 100 0 27' e87\n"
                             "22 50 0 27'\n"
                             "0 0 0 0\n");
    // Not during a reload.
    ps.weaponstate = WEAPON_RELOADING;
    ps.weaponTime = 500;
    // The reload only loses its 50 ms, and state 7 stays.
    EXPECT_EQ(Moves("x"), "7 450 0 0\n");
}

TEST_F(MeleeTest, OffhandsOfTheWrongKindStopTheGame)
{
    Arm(false);
    WeaponDef* frag = BG_GetWeaponDef(2);
    // The type is changed after loading, so only the offhand check, called directly here, meets
    // the mismatch.
    frag->weapType = WEAPTYPE_BULLET;
    pm.cmd.buttons = BUTTON_FRAG;
    EXPECT_COM_ERROR(ERR_DROP, "[frag] Only grenades and mines are currently supported for off hand use\n",
                     PM_Weapon_CheckForOffHand(&pm));
}
} // namespace
