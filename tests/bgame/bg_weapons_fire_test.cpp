// Firing move by move (bursts and their cool-down, a held single shot, fire delays, ammunition), the
// hip spread by stance and override, its growth and decay, and the kick's draws in their order.
#include "bg_weapon_fixture.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_local.h"
#include "core/dvar_fixture.h"
#include "core/q_math.h"

#include <cstring>
#include <string>

namespace
{
// Keeps one player state, move request and move-local block for the length of a test, so each move
// starts from what the last one left. A test fills its definitions first, then calls LoadWeapons,
// Register and Ready, and only then moves.
class FireTest : public DvarTestOn<WeaponTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<WeaponTest>::SetUp();
        BG_RegisterDvars();
        memset(&ps, 0, sizeof(ps));
        PM_ClearMoveRequest(&pm);
        // pm points at the fixture's own ps, so whatever a test writes to ps between moves is what
        // the next move works on.
        pm.ps = &ps;
        pml = pml_t{};
        // Both hold the same step, in milliseconds and in seconds. Timers in the traces fall by 50
        // a move, while spread decay scales with 0.05, so change them together.
        pml.msec = 50;
        pml.frametime = 0.05f;
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }

    // A fire time of 100 spans two moves, which is why a shot shows up in the traces as a line
    // with 100 followed by one with 50.
    WeaponDef& Gun(const char* name, weapFireType_t fireType)
    {
        WeaponDef& d = Def(name);
        d.fireType = fireType;
        d.iFireTime = 100;
        return d;
    }

    // Needs loaded weapons, because the clip is found through the definition's iClipIndex. Setting
    // the command's weapon to the one in hand keeps a weapon change from starting, and the
    // weaponold bit marks it as raised before. Only word 0 of the bit arrays is written, so w must
    // stay below 32.
    void Ready(unsigned int w, int clip)
    {
        ps.weapons[0] |= 1u << w;
        ps.weaponold[0] |= 1u << w;
        ps.weapon = w;
        pm.cmd.weapon = (uint8_t)w;
        ps.ammoclip[BG_GetWeaponDef(w)->iClipIndex] = (int16_t)clip;
    }

    std::string Move(bool attack)
    {
        pm.cmd.buttons = attack ? BUTTON_ATTACK : 0;
        return TraceWeaponMove(&pm, &pml);
    }

    // One move per character: 'x' with the trigger down, '.' with it up.
    std::string Moves(const char* buttons)
    {
        std::string trace;
        for (const char* b = buttons; *b; ++b)
            trace += Move(*b == 'x') + "\n";
        return trace;
    }

    playerState_s ps;
    pmove_t pm;
    pml_t pml;
};

TEST_F(FireTest, AThreeRoundBurstFiresOutThenCoolsDown)
{
    Gun("stg", WEAPON_FIRETYPE_BURSTFIRE3);
    LoadWeapons();
    Register("stg");
    Ready(1, 30);
    // One press is enough: shots (e28) come on moves 1, 3 and 5 with the trigger already up. Move
    // 7 starts the 200 ms cool-down, which takes four more moves to reach 0.
    EXPECT_EQ(Moves("x.........."), "5 100 0 2' e28\n"
                                    "5 50 0 2'\n"
                                    "5 100 0 2 e28\n"
                                    "5 50 0 2\n"
                                    "5 100 0 2' e28\n"
                                    "5 50 0 2'\n"
                                    "0 200 0 0\n"
                                    "0 150 0 0\n"
                                    "0 100 0 0\n"
                                    "0 50 0 0\n"
                                    "0 0 0 0\n");
    EXPECT_EQ(ps.ammoclip[BG_GetWeaponDef(1)->iClipIndex], 27);
    EXPECT_EQ(ps.weaponShotCount, 0u);
}

TEST_F(FireTest, APressDuringTheBurstStartsTheNextOneAfterTheCoolDown)
{
    Gun("stg", WEAPON_FIRETYPE_BURSTFIRE3);
    LoadWeapons();
    Register("stg");
    Ready(1, 30);
    Dvar_SetFromStringByName("player_burstFireCooldown", "0");
    // Held from the first press: the burst ends and the weapon waits at its limit.
    EXPECT_EQ(Moves("xxxxxxxx"), "5 100 0 2' e28\n"
                                 "5 50 0 2'\n"
                                 "5 100 0 2 e28\n"
                                 "5 50 0 2\n"
                                 "5 100 0 2' e28\n"
                                 "5 50 0 2'\n"
                                 "0 1 0 0\n"
                                 "0 1 0 0\n");
    // Released and pressed again: the new press is remembered and fires a new burst.
    EXPECT_EQ(Moves(".x"), "0 0 0 0\n"
                           "5 100 0 2' e28\n");
    // Puts the weapon back in mid-burst: one round counted and 50 ms left, so the very next move
    // fires the second round and the third follows two moves later.
    ps.weaponShotCount = 1;
    ps.weaponstate = WEAPON_FIRING;
    ps.weaponTime = 50;
    // A press in the middle of a burst: with no cool-down the next burst starts 1 ms after the last shot.
    EXPECT_EQ(Moves("..x.xx"), "5 100 0 2 e28\n"
                               "5 50 0 2\n"
                               "5 100 0 2' e28\n"
                               "5 50 0 2'\n"
                               "0 1 0 0\n"
                               "5 100 0 2' e28\n");
}

TEST_F(FireTest, ASingleShotFiresOncePerPress)
{
    Gun("kar", WEAPON_FIRETYPE_SINGLESHOT);
    LoadWeapons();
    Register("kar");
    Ready(1, 5);
    // While the trigger stays down weaponTime stops at 1 instead of reaching 0. The release on
    // move 6 lets it reach 0, and the press on move 7 fires.
    EXPECT_EQ(Moves("xxxxx.x"), "5 100 0 2' e28\n"
                                "5 50 0 2'\n"
                                "0 1 0 0\n"
                                "0 1 0 0\n"
                                "0 1 0 0\n"
                                "0 0 0 0\n"
                                "5 100 0 2' e28\n");
}

TEST_F(FireTest, AFireDelayShootsWhenItRunsOut)
{
    WeaponDef& gun = Gun("mortar", WEAPON_FIRETYPE_SINGLESHOT);
    // The delay covers two moves. On the third the shot goes off though the trigger is up, and
    // weaponTime starts again at 100 from that point.
    gun.iFireDelay = 100;
    LoadWeapons();
    Register("mortar");
    Ready(1, 2);
    // The press arms the delay; the shot leaves the barrel when it has run out, once.
    EXPECT_EQ(Moves("x..."), "5 100 100 0\n"
                             "5 50 50 0\n"
                             "5 100 0 2' e28\n"
                             "5 50 0 2'\n");
    EXPECT_EQ(ps.ammoclip[BG_GetWeaponDef(1)->iClipIndex], 1);
    // Counted at the shot, so the held trigger waits for a release.
    EXPECT_EQ(ps.weaponShotCount, 1u);
    // The trigger was already up at the shot, but weaponTime was still running and the count
    // stayed at 1. The release on the fourth move here comes after it has run down, so the fifth
    // arms a new delay.
    EXPECT_EQ(Moves("xxx.x"), "0 1 0 0\n"
                              "0 1 0 0\n"
                              "0 1 0 0\n"
                              "0 0 0 0\n"
                              "5 100 100 0\n");
}

TEST_F(FireTest, ABurstWithAFireDelayStillFiresItsThreeRounds)
{
    WeaponDef& gun = Gun("fg42", WEAPON_FIRETYPE_BURSTFIRE3);
    gun.iFireDelay = 50;
    LoadWeapons();
    Register("fg42");
    Ready(1, 30);
    Moves("x.........");
    // 30 - 3 = 27 rules out both a burst cut short by the delay and a fourth round.
    EXPECT_EQ(ps.ammoclip[BG_GetWeaponDef(1)->iClipIndex], 27);
}

TEST_F(FireTest, TheLastRoundAndAnEmptyClip)
{
    Gun("luger", WEAPON_FIRETYPE_SINGLESHOT);
    LoadWeapons();
    Register("luger");
    Ready(1, 1);
    // The last shot, then the empty weapon asks for a switch; pressing again costs 500 ms.
    EXPECT_EQ(Move(true), "5 100 0 3' e29 e13");
    // Runs off the 100 ms of the last shot with the trigger up, so that the next press counts as a
    // new one.
    Moves("...");
    EXPECT_EQ(Move(true), "0 500 0 0 e13");
}

TEST_F(FireTest, ShotsRaiseTheSpreadUnlessAimed)
{
    WeaponDef& gun = Gun("bar", WEAPON_FIRETYPE_FULLAUTO);
    gun.fHipSpreadFireAdd = 0.25f;
    gun.aimDownSight = 1; // held up by the exit delay while the command time stands still
    LoadWeapons();
    Register("bar");
    Ready(1, 30);
    Move(true);
    // The scale is full at 255, and one shot adds 0.25 of that: 63.75.
    EXPECT_EQ(ps.aimSpreadScale, 63.75f);
    ps.fWeaponPosFrac = 1.0f;
    // Two moves use up the first shot's fire time and the third fires fully aimed, adding nothing.
    Moves("..x");
    EXPECT_EQ(ps.aimSpreadScale, 63.75f);
}

TEST_F(FireTest, SpreadByViewHeightAndOverride)
{
    WeaponDef def = {};
    def.fHipSpreadStandMin = 4;
    def.hipSpreadStandMax = 10;
    def.fHipSpreadDuckedMin = 2;
    def.hipSpreadDuckedMax = 6;
    def.fHipSpreadProneMin = 1;
    def.hipSpreadProneMax = 3;
    struct Case
    {
        float height;
        int overrideState;
        float min, max;
    };
    // Heights 60, 40 and 11 give the stance values, and those between are blended: 50 is halfway
    // from ducked to standing, so the minimum is (2 + 4) / 2 = 3. The line carries on above 60: at
    // 70 it is 2 + 1.5 * 2 = 5. Override state 2 replaces both ends, state 1 only the maximum.
    const Case cases[] = {
        {60, 0, 4, 10}, {40, 0, 2, 6}, {11, 0, 1, 3}, {50, 0, 3, 8},
        {70, 0, 5, 12}, {60, 2, 7, 7}, {40, 1, 2, 7},
    };
    for (const Case& c : cases)
    {
        ps.viewHeightCurrent = c.height;
        // Set in every case, so the rows with state 0 also show that the value is ignored then.
        ps.spreadOverride = 7;
        ps.spreadOverrideState = c.overrideState;
        float lo, hi;
        BG_GetSpreadForWeapon(&ps, &def, &lo, &hi);
        EXPECT_FLOAT_EQ(lo, c.min) << c.height;
        EXPECT_FLOAT_EQ(hi, c.max) << c.height;
    }
}

TEST_F(FireTest, SpreadDecaysByStanceAndGrowsInTheAir)
{
    WeaponDef& gun = Gun("thompson", WEAPON_FIRETYPE_FULLAUTO);
    gun.fHipSpreadDecayRate = 2.0f;
    gun.fHipSpreadDuckedDecay = 0.5f;
    gun.fHipSpreadProneDecay = 2.0f;
    gun.hipSpreadStandMax = 1.0f;
    gun.hipSpreadDuckedMax = 1.0f;
    gun.hipSpreadProneMax = 1.0f;
    Def("still"); // no decay rate: the spread drops at once
    LoadWeapons();
    Register("thompson");
    Register("still");
    Ready(1, 30);
    struct Case
    {
        int eFlags;
        int ground;
        float expected;
    };
    // On the ground a move takes off 255 * 2.0 * 0.05 = 25.5, multiplied by 0.5 when crouching and
    // by 2 when prone. In the air the scale grows by 32.64 instead.
    const Case cases[] = {
        {0, ENTITYNUM_WORLD, 200.0f - 25.5f},
        {EF_CROUCHING, ENTITYNUM_WORLD, 200.0f - 12.75f},
        {EF_PRONE, ENTITYNUM_WORLD, 200.0f - 51.0f},
        {0, ENTITYNUM_NONE, 200.0f + 255.0f * 2.56f * 0.05f},
    };
    for (const Case& c : cases)
    {
        ps.eFlags = c.eFlags;
        ps.groundEntityNum = c.ground;
        ps.aimSpreadScale = 200.0f;
        PM_AdjustAimSpreadScale(&pm, &pml);
        EXPECT_FLOAT_EQ(ps.aimSpreadScale, c.expected) << c.eFlags << " " << c.ground;
    }
    // The last case left the player in the air, so this also shows that a missing decay rate wins
    // over the growth there.
    ps.weapon = 2;
    ps.aimSpreadScale = 200.0f;
    ps.aimSpreadScale_buddy = 100.0f;
    PM_AdjustAimSpreadScale(&pm, &pml);
    EXPECT_EQ(ps.aimSpreadScale, 0.0f);
    EXPECT_EQ(ps.aimSpreadScale_buddy, 0.0f);
}

TEST_F(FireTest, TheKickDrawsViewPitchViewYawGunPitchGunYaw)
{
    WeaponDef& gun = Gun("mg", WEAPON_FIRETYPE_FULLAUTO);
    gun.fHipViewKickPitchMin = 1;
    gun.fHipViewKickPitchMax = 3;
    gun.fHipViewKickYawMin = -2;
    gun.fHipViewKickYawMax = 2;
    gun.fHipGunKickPitchMin = 10;
    gun.fHipGunKickPitchMax = 20;
    gun.fHipGunKickYawMin = 30;
    gun.fHipGunKickYawMax = 50;
    // Despite its name the percentage scales the view kick as well as the gun kick, as long as
    // weaponRestrictKickTime is above 0.
    gun.hipGunKickReducedKickPercent = 50;
    WeaponDef& gas = Gun("flamer", WEAPON_FIRETYPE_FULLAUTO);
    gas.weapType = WEAPTYPE_GAS;
    gas.fHipViewKickPitchMin = 1;
    gas.fHipViewKickPitchMax = 1;
    LoadWeapons();
    Register("mg");
    Register("flamer");
    Ready(1, 30);
    for (float scale : {1.0f, 0.5f})
    {
        ps.weaponRestrictKickTime = scale == 1.0f ? 0 : 100;
        // Seeding twice with the same value lets the test read the four numbers the recoil is
        // about to draw. An added, dropped or reordered draw in BG_WeaponFireRecoil breaks the
        // expectations below.
        Q_srand(7);
        float r[4];
        for (float& v : r)
            v = Q_random();
        Q_srand(7);
        // Non-zero starting values tell the two outputs apart: gunSpeed is added to, kick is
        // overwritten.
        float gunSpeed[2] = {1.0f, 2.0f};
        float kick[3] = {5.0f, 5.0f, 5.0f};
        BG_WeaponFireRecoil(&ps, gunSpeed, kick);
        // With r[1] = 0.75 the yaw is -2 + 3 = 1 at full scale, and the roll, which takes no draw
        // of its own, is -0.5.
        float yaw = (-2.0f + r[1] * 4.0f) * scale;
        EXPECT_FLOAT_EQ(kick[0], -(1.0f + r[0] * 2.0f) * scale);
        EXPECT_FLOAT_EQ(kick[1], yaw);
        EXPECT_FLOAT_EQ(kick[2], -0.5f * yaw);
        EXPECT_FLOAT_EQ(gunSpeed[0], 1.0f + (10.0f + r[2] * 10.0f) * scale);
        EXPECT_FLOAT_EQ(gunSpeed[1], 2.0f + (30.0f + r[3] * 20.0f) * scale);
    }
    // A gas weapon whose pitch velocity is exactly 0 keeps a token kick; any other value is replaced.
    ps.weapon = 2;
    // The loop's second pass left 100 here, which would still ask for the reduced kick.
    ps.weaponRestrictKickTime = 0;
    float gunSpeed[2] = {};
    float kick[3] = {0.0f, 0.0f, 0.0f};
    BG_WeaponFireRecoil(&ps, gunSpeed, kick);
    EXPECT_EQ(kick[0], -0.001f);
    kick[0] = 0.25f;
    BG_WeaponFireRecoil(&ps, gunSpeed, kick);
    // The gas weapon's minimum and maximum pitch are both 1, so the result is -1 whatever number
    // is drawn.
    EXPECT_EQ(kick[0], -1.0f);
}
} // namespace
