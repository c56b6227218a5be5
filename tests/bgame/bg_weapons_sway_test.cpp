// The view-model weapon's sway behind turns, and the vehicle turret weapon's offset.
#include "bg_weapon_fixture.h"

#include "bgame/bg_weapons.h"

#include <cstring>

namespace
{
using SwayTest = WeaponTest;

TEST_F(SwayTest, ATurnIsMeasuredPerSixtiethAndTheWeaponLagsBehindIt)
{
    WeaponDef& gun = Def("thompson");
    gun.swayMaxAngle = 30.0f;
    gun.swayLerpSpeed = 1000.0f; // fast enough to land on the target in one frame
    gun.swayPitchScale = 0.5f;
    gun.swayYawScale = 0.25f;
    gun.swayHorizScale = 2.0f;
    gun.swayVertScale = 3.0f;
    WeaponDef& scope = Def("springfield");
    scope.aimDownSight = 1;
    scope.overlayReticle = WEAPOVERLAYRETICLE_CROSSHAIR;
    scope.swayMaxAngle = 30.0f;
    LoadWeapons();
    Register("thompson");
    Register("springfield");
    playerState_s ps;
    memset(&ps, 0, sizeof(ps));
    ps.weapon = 1;
    ps.viewangles[1] = 6.0f;
    ps.viewangles[0] = -3.0f;
    float view[3] = {}, offset[3] = {9.0f, 0.0f, 0.0f}, angles[3] = {0.0f, 0.0f, 7.0f};
    // A frame of 0 ms changes nothing.
    BG_CalculateWeaponPosition_Sway(&ps, view, offset, angles, 1.0f, 0);
    EXPECT_EQ(view[1], 0.0f);
    BG_CalculateWeaponPosition_Sway(&ps, view, offset, angles, 1.0f, 16);
    EXPECT_NEAR(offset[1], 6.25f * 2.0f, 1e-3f);
    EXPECT_NEAR(offset[2], -3.125f * 3.0f, 1e-3f);
    EXPECT_NEAR(angles[0], -3.125f * 0.5f, 1e-3f);
    EXPECT_NEAR(angles[1], 6.25f * 0.25f, 1e-3f);
    EXPECT_EQ(offset[0], 9.0f);
    EXPECT_EQ(angles[2], 7.0f);
    EXPECT_EQ(view[1], 6.0f);
    // The clamp: a fast turn counts as the maximum angle; a shell shock scales the sway.
    ps.viewangles[1] = 66.0f;
    BG_CalculateWeaponPosition_Sway(&ps, view, offset, angles, 0.5f, 16);
    EXPECT_NEAR(offset[1], 30.0f * 2.0f * 0.5f, 1e-3f);
    // A scope partly up does not sway at all.
    ps.weapon = 2;
    ps.fWeaponPosFrac = 0.25f;
    ps.viewangles[1] = 0.0f;
    float before[3] = {view[0], view[1], view[2]};
    BG_CalculateWeaponPosition_Sway(&ps, view, offset, angles, 1.0f, 16);
    EXPECT_EQ(memcmp(before, view, sizeof(view)), 0);
}

TEST_F(SwayTest, ATurretWeaponMovesFromHipToAim)
{
    WeaponDef def = {};
    def.vProneOfs[0] = 1.0f;
    def.vDuckedOfs[0] = 5.0f;
    def.vProneOfs[2] = -2.0f;
    float offset[3];
    BG_CalcVehicleTurretWeaponPosOffset(0.25f, &def, offset);
    EXPECT_FLOAT_EQ(offset[0], 2.0f);
    EXPECT_FLOAT_EQ(offset[1], 0.0f);
    EXPECT_FLOAT_EQ(offset[2], -1.5f);
}
} // namespace
