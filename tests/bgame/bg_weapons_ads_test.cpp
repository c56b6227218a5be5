// Aiming down the sight: the flag's refusals and prone rule, the fraction's rates and exit delay, the
// scope exit on damage, and holding breath with its gasp.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_local.h"
#include "core/dvar_fixture.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"

#include <cstring>

namespace
{
// Drives the aiming functions directly, without a whole player move, for a player standing on the
// world.
class AdsTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        // The sight picks the pointer's filter preset.
        GPad_InitAll();
        memset(&ps, 0, sizeof(ps));
        PM_ClearMoveRequest(&pm);
        pm.ps = &ps;
        pml = pml_t{};
        // The same step in two units, milliseconds and seconds; 50 ms is what the numbers in the
        // tests rest on.
        pml.msec = 50;
        pml.frametime = 0.05f;
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }

    // Loads an iron-sighted rifle, a scoped one and a knife that cannot aim, as its aimDownSight
    // stays zero. The tests use them as weapons 1, 2 and 3, so the order of the Register calls
    // matters.
    void Arm()
    {
        WeaponDef& rifle = Def("garand");
        rifle.aimDownSight = 1;
        // The rates are fractions per millisecond: 0.005 raises the sight in 200 ms and 0.01
        // lowers it in 100 ms.
        rifle.fOOPosAnimLength[0] = 0.005f;
        rifle.fOOPosAnimLength[1] = 0.01f;
        WeaponDef& scoped = Def("springfield");
        scoped.aimDownSight = 1;
        scoped.overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
        scoped.fOOPosAnimLength[0] = 0.005f;
        scoped.fOOPosAnimLength[1] = 0.01f;
        Def("knife");
        LoadWeapons();
        Register("garand");
        Register("springfield");
        Register("knife");
        // Bits 1 to 3, one for each registered weapon.
        ps.weapons[0] = 0xE;
        ps.weapon = 1;
        pm.cmd.weapon = 1;
        ps.ammoclip[BG_GetWeaponDef(1)->iClipIndex] = 8;
    }

    // One step: the flag is settled first, then the fraction moves by it. The command is saved
    // before its time advances, so the next step sees a command 50 ms newer and can tell a held
    // button from a new press.
    void Move(int buttons)
    {
        pm.cmd.buttons = buttons;
        PM_UpdateAimDownSightFlag(&pm, &pml);
        PM_UpdateAimDownSightLerp(&pm, &pml);
        pm.oldcmd = pm.cmd;
        pm.cmd.serverTime += pml.msec;
    }

    playerState_s ps;
    pmove_t pm;
    pml_t pml;
};

TEST_F(AdsTest, TheSightComesUpAtItsRateAndLeavesAfterTheExitDelay)
{
    Arm();
    pm.cmd.serverTime = 1000;
    // Each step adds 50 * 0.005 = 0.25, so four steps reach 1 and leave the command time at 1200.
    for (int i = 0; i < 4; ++i)
        Move(BUTTON_ADS);
    EXPECT_FLOAT_EQ(ps.fWeaponPosFrac, 1.0f);
    EXPECT_TRUE(ps.pm_flags & PMF_SIGHT_AIMING);
    // Released: held for 100 ms of command time, then down at the out rate.
    Move(0);
    EXPECT_EQ(ps.fWeaponPosFrac, 1.0f);
    // Released at 1200 plus the 100 ms delay. The step at 1250 still holds; the one at 1300 clears
    // the delay and lowers the sight by 50 * 0.01 = 0.5.
    EXPECT_EQ(ps.adsDelayTime, 1300);
    Move(0);
    EXPECT_EQ(ps.fWeaponPosFrac, 1.0f);
    Move(0);
    EXPECT_FLOAT_EQ(ps.fWeaponPosFrac, 0.5f);
    EXPECT_EQ(ps.adsDelayTime, 0);
    // A 16 ms move adds 0.08.
    ps.fWeaponPosFrac = 0.0f;
    // Only msec changes, and 16 * 0.005 = 0.08 shows that the fraction follows it and not
    // frametime.
    pml.msec = 16;
    Move(BUTTON_ADS);
    EXPECT_FLOAT_EQ(ps.fWeaponPosFrac, 0.08f);
    // Without an exit delay the sight falls at once.
    pml.msec = 50;
    ps.fWeaponPosFrac = 1.0f;
    Dvar_SetFromStringByName("player_adsExitDelay", "0");
    Move(0);
    EXPECT_FLOAT_EQ(ps.fWeaponPosFrac, 0.5f);
}

TEST_F(AdsTest, RefusedInTheWaterInOffhandStatesAndForOtherWeapons)
{
    Arm();
    struct Case
    {
        int weapon;
        int waterlevel;
        int state;
        int weapFlags;
        int pmType;
        bool aims;
    };
    const Case cases[] = {
        {1, 0, WEAPON_READY, 0, PM_NORMAL, true},
        {3, 0, WEAPON_READY, 0, PM_NORMAL, false},
        {1, 3, WEAPON_READY, 0, PM_NORMAL, false},
        {1, 0, WEAPON_OFFHAND, 0, PM_NORMAL, false},
        {1, 0, WEAPON_DROPPING, 0, PM_NORMAL, false},
        {1, 0, WEAPON_MELEE_END, 0, PM_NORMAL, false},
        {1, 0, WEAPON_READY, PWF_DISABLE_ADS, PM_NORMAL, false},
        {1, 0, WEAPON_READY, 0, PM_UFO, false},
        {1, 0, WEAPON_RELOADING, 0, PM_NORMAL, true},
    };
    for (const Case& c : cases)
    {
        // Every row sets all five inputs, as the player state carries over. The button stays down
        // throughout, so the last row also shows that the sight returns after refusals without a
        // new press.
        ps.weapon = c.weapon;
        ps.waterlevel = c.waterlevel;
        ps.weaponstate = c.state;
        ps.weapFlags = c.weapFlags;
        ps.pm_type = c.pmType;
        Move(BUTTON_ADS);
        EXPECT_EQ((ps.pm_flags & PMF_SIGHT_AIMING) != 0, c.aims) << c.weapon << " " << c.state;
    }
}

TEST_F(AdsTest, CrawlingDropsTheSightAndANewPressStopsTheCrawl)
{
    Arm();
    ps.pm_flags = PMF_PRONE;
    pm.cmd.forwardmove = 100;
    Move(BUTTON_ADS);
    EXPECT_TRUE(ps.pm_flags & PMF_SIGHT_AIMING);
    EXPECT_TRUE(ps.pm_flags & PMF_PRONEMOVE_OVERRIDDEN);
    // With the override gone and the button merely held, the second step is no new press, so the
    // crawl wins and the sight drops.
    ps.pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
    Move(BUTTON_ADS);
    EXPECT_FALSE(ps.pm_flags & PMF_SIGHT_AIMING);
}

TEST_F(AdsTest, DamageSnapsAScopeToTheHipButNotIronSights)
{
    Arm();
    Dvar_SetFromStringByName("player_scopeExitOnDamage", "1");
    ps.damageCount = 10;
    ps.fWeaponPosFrac = 1.0f;
    Move(BUTTON_ADS);
    EXPECT_EQ(ps.fWeaponPosFrac, 1.0f);
    // Same damage and same button, but weapon 2 has an overlay reticle, and that decides whether
    // the sight is thrown off.
    ps.weapon = 2;
    Move(BUTTON_ADS);
    EXPECT_EQ(ps.fWeaponPosFrac, 0.0f);
    EXPECT_FALSE(ps.pm_flags & PMF_SIGHT_AIMING);
}

TEST_F(AdsTest, HeldBreathRunsOutIntoAGaspAndAShotReleasesIt)
{
    Arm();
    // Registered by the test itself because holding breath depends on this switch, which is turned
    // off again at the end.
    wii_nunchuk_aiming_scope_enabled = Dvar_RegisterBool("wii_nunchuk_aiming_scope_enabled", true, 0x800, "");
    ps.weapon = 2;
    ps.fWeaponPosFrac = 1.0f;
    pm.cmd.buttons = BUTTON_HOLDBREATH;
    PM_UpdateHoldBreath(&pm, &pml);
    EXPECT_TRUE(ps.weapFlags & PWF_HOLDING_BREATH);
    EXPECT_EQ(ps.holdBreathTimer, 50);
    // With the first call this makes 91 steps of 50 ms, or 4550 ms, enough to run out of breath.
    // The timer then stands at 5500 and counts down, 50 per call.
    for (int i = 0; i < 90; ++i)
        PM_UpdateHoldBreath(&pm, &pml);
    EXPECT_FALSE(ps.weapFlags & PWF_HOLDING_BREATH);
    EXPECT_EQ(ps.holdBreathTimer, 5500);
    // No new hold until the breath is back.
    PM_UpdateHoldBreath(&pm, &pml);
    EXPECT_FALSE(ps.weapFlags & PWF_HOLDING_BREATH);
    EXPECT_EQ(ps.holdBreathTimer, 5450);
    EXPECT_GT(ps.holdBreathScale, 1.0f);
    // Skips most of the recovery, which would take another 109 calls. The first call uses up the
    // last 50 ms and the second starts a new hold, as the button is still down.
    ps.holdBreathTimer = 50;
    PM_UpdateHoldBreath(&pm, &pml);
    PM_UpdateHoldBreath(&pm, &pml);
    EXPECT_TRUE(ps.weapFlags & PWF_HOLDING_BREATH);
    int before = ps.holdBreathTimer;
    // Firing ends the hold but leaves the timer alone, so the breath already spent is not given
    // back.
    PM_HoldBreathFire(&ps);
    EXPECT_FALSE(ps.weapFlags & PWF_HOLDING_BREATH);
    EXPECT_EQ(ps.holdBreathTimer, before);
    // Off the scope switch, the scope is steady.
    Dvar_SetBoolByName("wii_nunchuk_aiming_scope_enabled", false);
    PM_UpdateHoldBreath(&pm, &pml);
    EXPECT_EQ(ps.holdBreathScale, 0.0f);
}
} // namespace
