// The host weapon machine move by move: each trace lists, after every move, the state, weaponTime,
// weaponDelay, the view-model animation with its toggle bit (a ' marks the bit set) and the events the
// move added.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_local.h"
#include "core/dvar_fixture.h"
#include "support/heap_count.h"

#include <cstring>
#include <string>

namespace
{
class MachineTest : public DvarTestOn<WeaponTest>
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
        pml.msec = 50;
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }

    WeaponDef& Timed(const char* name)
    {
        WeaponDef& d = Def(name);
        d.iDropTime = 300;
        d.iRaiseTime = 400;
        d.iFirstRaiseTime = 600;
        d.quickDropTime = 150;
        d.quickRaiseTime = 200;
        d.iAltDropTime = 100;
        d.iAltRaiseTime = 120;
        d.iEmptyDropTime = 90;
        d.iEmptyRaiseTime = 110;
        d.sprintInTime = 200;
        d.sprintOutTime = 150;
        d.deployTime = 250;
        d.breakdownTime = 220;
        return d;
    }

    // rifle 1 (alternate rifle_gl 2), pistol 3, bolt 4; the rifle is out and was raised before.
    void Arsenal()
    {
        Timed("rifle").szAltWeaponName = "rifle_gl";
        Timed("rifle_gl");
        Timed("pistol").weapClass = WEAPCLASS_PISTOL;
        Timed("bolt");
        LoadWeapons();
        Register("rifle");
        Register("pistol");
        Register("bolt");
        for (unsigned int w = 1; w <= 4; ++w)
        {
            ps.weapons[0] |= 1u << w;
            ps.ammoclip[BG_GetWeaponDef(w)->iClipIndex] = 5;
        }
        ps.weapon = 1;
        ps.weaponold[0] = 1u << 1;
        pm.cmd.weapon = 1;
    }

    std::string Move() { return TraceWeaponMove(&pm, &pml); }

    std::string Moves(int count)
    {
        std::string trace;
        for (int i = 0; i < count; ++i)
            trace += Move() + "\n";
        return trace;
    }

    playerState_s ps;
    pmove_t pm;
    pml_t pml;
};

TEST_F(MachineTest, AWeaponChangeDropsThenRaisesFirstTimeThenAgain)
{
    Arsenal();
    pm.cmd.weapon = 4;
    // Drop 300 ms; first raise of the bolt 600 ms with its event; then READY.
    EXPECT_EQ(Moves(7), "3 300 0 10' e25\n"
                        "3 250 0 10'\n"
                        "3 200 0 10'\n"
                        "3 150 0 10'\n"
                        "3 100 0 10'\n"
                        "3 50 0 10'\n"
                        "1 600 0 12 e24\n");
    EXPECT_EQ(ps.weapon, 4u);
    EXPECT_EQ(ps.aimSpreadScale, 255.0f);
    Moves(11);
    EXPECT_EQ(Move(), "0 0 0 0'");
    // Back to the rifle and to the bolt again: a plain raise, no first raise.
    pm.cmd.weapon = 1;
    Moves(6);
    EXPECT_EQ(Move(), "1 400 0 11' e23");
    Moves(8);
    pm.cmd.weapon = 4;
    Moves(6);
    EXPECT_EQ(Move(), "1 400 0 11 e23");
}

TEST_F(MachineTest, APistolAndAMantleEndMakeTheChangeQuick)
{
    Arsenal();
    pm.cmd.weapon = 3;
    EXPECT_EQ(Moves(4), "4 150 0 19' e25\n"
                        "4 100 0 19'\n"
                        "4 50 0 19'\n"
                        "1 600 0 12 e24\n");
    Moves(12);
    EXPECT_EQ(ps.weaponstate, WEAPON_READY);
    pm.cmd.weapon = 4;
    ps.mantleState.flags = 0x80;
    EXPECT_EQ(Moves(4), "4 150 0 19 e25\n"
                        "4 100 0 19\n"
                        "4 50 0 19\n"
                        "1 600 0 12' e24\n");
    // Raised before and quick: the quick raise.
    Moves(12);
    pm.cmd.weapon = 3;
    Moves(3);
    EXPECT_EQ(Move(), "1 200 0 20 e23");
    // An empty clip: the empty drop and, for an empty weapon, the empty raise.
    Moves(4);
    ps.ammoclip[BG_GetWeaponDef(3)->iClipIndex] = 0;
    ps.ammoclip[BG_GetWeaponDef(4)->iClipIndex] = 0;
    pm.cmd.weapon = 4;
    EXPECT_EQ(Moves(3), "4 90 0 21 e25\n"
                        "4 40 0 21\n"
                        "1 110 0 22' e23\n");
}

TEST_F(MachineTest, AskingForTheWeaponAgainCancelsTheDrop)
{
    Arsenal();
    pm.cmd.weapon = 4;
    Moves(2);
    pm.cmd.weapon = 1;
    // Idle, then the forced idle: two starts in one move.
    EXPECT_EQ(Moves(2), "0 0 0 1'\n"
                        "0 0 0 1'\n");
    EXPECT_EQ(ps.weapon, 1u);
}

TEST_F(MachineTest, TheAlternateModeSwitchesWithoutEventsAndKeepsHalfTheSpread)
{
    Arsenal();
    ps.aimSpreadScale = 40.0f;
    pm.cmd.weapon = 2;
    EXPECT_EQ(Moves(3), "3 100 0 17' e26\n"
                        "3 50 0 17'\n"
                        "2 120 0 18\n");
    EXPECT_EQ(ps.aimSpreadScale, 128.0f);
    EXPECT_EQ(Moves(3), "2 70 0 18\n"
                        "2 20 0 18\n"
                        "0 0 0 0'\n");
}

TEST_F(MachineTest, ChangingWithACookingGrenadeSkipsTheDrop)
{
    Arsenal();
    ps.grenadeTimeLeft = 900;
    ps.weapons[0] &= ~(1u << 1); // the weapon in hand is gone: nothing to put away
    pm.cmd.weapon = 4;
    EXPECT_EQ(Move(), "1 600 0 12' e24");
    EXPECT_EQ(ps.grenadeTimeLeft, 0);
}

TEST_F(MachineTest, ARemovedWeaponIsPutAway)
{
    Arsenal();
    ps.weapons[0] &= ~(1u << 1);
    // Nothing to put away: the drop ends at once and "no weapon" comes up.
    EXPECT_EQ(Move(), "1 0 0 12' e24");
    EXPECT_EQ(ps.weapon, 0u);
    EXPECT_EQ(Move(), "0 0 0 0");
}

TEST_F(MachineTest, SprintRaisesLoopsAndDrops)
{
    Arsenal();
    ps.pm_flags |= PMF_SPRINTING;
    EXPECT_EQ(Moves(5), "23 200 0 23'\n"
                        "23 150 0 23'\n"
                        "23 100 0 23'\n"
                        "23 50 0 23'\n"
                        "24 0 0 24\n");
    EXPECT_EQ(Move(), "24 0 0 24");
    ps.pm_flags &= ~PMF_SPRINTING;
    EXPECT_EQ(Moves(4), "25 150 0 25'\n"
                        "25 100 0 25'\n"
                        "25 50 0 25'\n"
                        "0 0 0 0\n");
}

TEST_F(MachineTest, DeployAndBreakdownOnRequest)
{
    Arsenal();
    ps.weapFlags |= PWF_DEPLOY_REQUESTED;
    EXPECT_EQ(Moves(6), "26 250 0 30'\n"
                        "26 200 0 30'\n"
                        "26 150 0 30'\n"
                        "26 100 0 30'\n"
                        "26 50 0 30'\n"
                        "26 0 0 30' e35\n");
    // The move driver sets DEPLOYED once the mount holds; a change request then leaves the mount.
    ps.weaponstate = WEAPON_DEPLOYED;
    ps.weapFlags |= PWF_BREAKDOWN_REQUESTED;
    EXPECT_EQ(Moves(2), "28 220 0 31\n"
                        "28 170 0 31\n");
    Moves(3);
    EXPECT_EQ(Move(), "0 0 0 0' e37");
    // Falling or in the air: the request goes without a deploy.
    ps.weapFlags |= PWF_DEPLOY_REQUESTED;
    ps.velocity[2] = -10.0f;
    EXPECT_EQ(Move(), "0 0 0 0'");
    EXPECT_FALSE(ps.weapFlags & PWF_DEPLOY_REQUESTED);
}

TEST_F(MachineTest, AChangeWhileMountedBreaksDownFirst)
{
    Arsenal();
    ps.weaponstate = WEAPON_DEPLOYED;
    pm.cmd.weapon = 4;
    // Deployed: the change leaves the mount (the move driver then breaks down).
    ps.eFlags |= EF_TURRET_ACTIVE;
    PM_Weapon_CheckForChangeWeapon(&pm);
    EXPECT_FALSE(ps.eFlags & EF_TURRET_ACTIVE);
    ps.weaponstate = WEAPON_READY;
    ps.eFlags |= EF_TURRET_ACTIVE;
    int sequence = ps.eventSequence;
    PM_Weapon_CheckForChangeWeapon(&pm);
    EXPECT_TRUE(ps.weapFlags & PWF_BREAKDOWN_REQUESTED);
    EXPECT_EQ(ps.events[sequence & 3], EV_WEAPON_BREAKING_DOWN);
    EXPECT_EQ(ps.weaponstate, WEAPON_READY);
}

TEST_F(MachineTest, DivingLowersTheWeaponAndSurfacingRaisesIt)
{
    Arsenal();
    ps.waterlevel = 3;
    EXPECT_EQ(Moves(3), "29 0 0 10' e3\n"
                        "29 0 0 10 e3\n"
                        "29 0 0 10\n");
    ps.waterlevel = 1;
    EXPECT_EQ(Moves(2), "30 0 0 11' e1\n"
                        "0 0 0 11'\n");
}

TEST_F(MachineTest, ThrowsAndMeleesGoOnUnderWater)
{
    Arsenal();
    ps.waterlevel = 3;
    ps.weaponstate = WEAPON_OFFHAND_HOLD;
    ps.weaponTime = 200;
    // Under water the timers count down twice in a move.
    EXPECT_EQ(Move(), "18 100 0 0");
}

TEST_F(MachineTest, AForcedAnimationPlaysItsWeaponThenGivesTheOldOneBack)
{
    Arsenal();
    BG_GetWeaponDef(4);
    ps.weapFlags |= PWF_FORCED_VIEWMODEL_ANIM;
    ps.forcedViewAnimWeaponIdx = 4;
    ps.forcedViewAnimWeaponState = WEAPON_FIRING;
    const_cast<WeaponDef*>(BG_GetWeaponDef(4))->iFireTime = 80;
    EXPECT_EQ(Move(), "5 80 0 2' e28");
    EXPECT_EQ(ps.weapon, 4u);
    EXPECT_EQ(Move(), "5 30 0 2'");
    EXPECT_EQ(Move(), "5 0 0 0");
    EXPECT_EQ(ps.weapon, 1u);
    EXPECT_FALSE(ps.weapFlags & PWF_FORCED_VIEWMODEL_ANIM);
    ps.weapFlags |= PWF_FORCED_VIEWMODEL_ANIM;
    ps.forcedViewAnimWeaponState = WEAPON_MELEE_INIT;
    Move();
    EXPECT_FALSE(ps.weapFlags & PWF_FORCED_VIEWMODEL_ANIM);
    EXPECT_TRUE(
        ConsoleHistoryHolds("Trying to force viewmodel to play an animation not supported by code: 13."));
}

TEST_F(MachineTest, DeadPlayersDropTheirWeaponAndProneMovesInterruptSomeStates)
{
    Arsenal();
    ps.pm_type = PM_DEAD;
    Move();
    EXPECT_EQ(ps.weapon, 0u);
    struct Case
    {
        int state;
        bool result;
        int after;
    };
    const Case cases[] = {
        {WEAPON_FIRING, false, WEAPON_FIRING},      {WEAPON_OFFHAND, false, WEAPON_OFFHAND},
        {WEAPON_RELOADING, true, WEAPON_RELOADING}, {WEAPON_RAISING, true, WEAPON_RAISING},
        {WEAPON_SPRINT_LOOP, true, WEAPON_READY},   {WEAPON_MELEE_CHARGE, true, WEAPON_READY},
        {WEAPON_SWIM_OUT, true, WEAPON_READY}};
    for (const Case& c : cases)
    {
        ps.weaponstate = c.state;
        EXPECT_EQ(PM_InteruptWeaponWithProneMove(&ps), c.result) << c.state;
        EXPECT_EQ(ps.weaponstate, c.after) << c.state;
    }
}

TEST_F(MachineTest, TheMachineTakesNoHeapMemory)
{
    Arsenal();
    HeapCount_Start();
    for (int i = 0; i < 200; ++i)
    {
        pm.cmd.weapon = (uint8_t)(1 + (i / 20) % 4);
        ps.pm_flags = (i % 37 < 10) ? PMF_SPRINTING : 0;
        ps.waterlevel = (i % 53 < 5) ? 3 : 0;
        PM_Weapon(&pm, &pml);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}
} // namespace
