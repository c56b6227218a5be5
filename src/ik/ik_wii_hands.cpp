// The pointer-driven hands layer: the first-person weapon moves and turns with the remote's pointer by
// each weapon's values for its stance, the sight and wide screen; stance changes blend over a quarter
// second; the left shoulder rolls and lifts with the pointer; both hand targets follow the weapon.
#include "ik/ik.h"
#include "ik/ik_import.h"
#include "ik/ik_math.h"

#include "bgame/bg_local.h"
#include "bgame/bg_player.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "platform/wii_aim.h"
#include "render_back/render_back.h"

#include <cstring>

namespace
{
// Shifts and turns the weapon by the pointer position, then carries both hands along with it. Nine
// values per weapon are picked by stance and screen shape, blended across a stance change, and
// blended again towards the sighted set. The result is mixed with the incoming pose by the layer's
// weight. Pointer position and stance blend live in one static memory that lasts between calls, so
// the layer depends on what the previous call left there.
enum WiiIkSet
{
    WIIIK_STAND,
    WIIIK_ADS,
    WIIIK_CROUCH,
    WIIIK_PRONE,
    WIIIK_WIDE, // added to each of the above on a wide-screen display
};

using WeapValue = float WeaponDef::*;
#define WIIIK_SET(s)                                                                                         \
    {                                                                                                        \
        &WeaponDef::wiiIkMoveScaleX##s, &WeaponDef::wiiIkMoveScaleY##s,                                      \
            &WeaponDef::wiiIkRotateScalePitch##s, &WeaponDef::wiiIkRotateScaleYaw##s,                        \
            &WeaponDef::wiiIkOffsetX##s, &WeaponDef::wiiIkOffsetY##s, &WeaponDef::wiiIkOffsetZ##s,           \
            &WeaponDef::wiiIkOffsetPitch##s, &WeaponDef::wiiIkOffsetYaw##s                                   \
    }
// Rows follow WiiIkSet and columns follow WiiIkValue, so both enums and the macro must change
// together. Crouched on a wide screen is row 2 + 4 = 6.
const WeapValue kSets[8][9] = {WIIIK_SET(),   WIIIK_SET(Ads),   WIIIK_SET(_crouch),   WIIIK_SET(_prone),
                               WIIIK_SET(_w), WIIIK_SET(Ads_w), WIIIK_SET(_crouch_w), WIIIK_SET(_prone_w)};
#undef WIIIK_SET

enum WiiIkValue
{
    MOVE_SCALE_X,
    MOVE_SCALE_Y,
    ROT_SCALE_PITCH,
    ROT_SCALE_YAW,
    OFFSET_X,
    OFFSET_Y,
    OFFSET_Z,
    OFFSET_PITCH,
    OFFSET_YAW,
};

IKWiiHandsMemory s_mem;
// The display shape is read once and then kept; a later change goes unseen while this stays true.
bool s_widescreenRead;

// Prone wins when both flags are set.
int StanceSet(bool prone, bool crouch)
{
    return prone ? WIIIK_PRONE : crouch ? WIIIK_CROUCH : WIIIK_STAND;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}
} // namespace

// With zero set, b is ignored and a fades out: a = 4, t = 0.25 gives 3.
float IK_LerpParams(float a, float b, float t, bool zero)
{
    return a + t * ((zero ? 0.0f : b) - a);
}

void IK_Layer_Wii_Hands(IKState* ikState)
{
    IKWiiHandsMemory& m = s_mem;
    if (!s_widescreenRead)
    {
        m.widescreen = R_WiiIsWideScreen();
        s_widescreenRead = true;
    }
    // The layer reads local client 0's client game directly; without one there is nothing to follow.
    if (!cgArray)
        return;
    const cg_s& cg = *cgArray;
    const playerState_s& ps = cg.predictedPlayerState;
    const WeaponDef* wd = BG_GetWeaponDef((unsigned)ps.weapon);
    float w = ikState->lerpInfo[IKLAYER_WII_HANDS].lerp;
    int state = ps.weaponstate;
    // These exits come before the stance memory is updated, so a stance change made while
    // sprinting starts its blend on the first call that gets past them.
    if (!wd || PM_IsSprinting(&ps) || state == WEAPON_MELEE_FIRE ||
        (state >= WEAPON_OFFHAND_INIT && state <= WEAPON_OFFHAND_END) || w <= 0.0f)
        return;

    IKMat* post = ikState->matArrayPostIK;
    float g[4][4], g0[4][4], pw[4][4], inv[4][4], handFromGun[4][4];
    ikCalcBoneModelMatrix(ikState, IKBONE_RWEAPON, post, g);
    std::memcpy(g0, g, sizeof(g0));
    ikCalcBoneModelMatrix(ikState, IKBONE_TORSO, post, pw);
    MatrixInverse44(g, inv);
    // The right hand relative to the weapon, which has to be taken before g is moved; the end of
    // the layer uses it to put the hand back on the weapon.
    ikMatrixMultiply44(ikState->handMats[1], inv, handFromGun);

    // While the controls are suspended the last pointer position stays in force, so the weapon
    // holds its place.
    if (!ShouldSuspendWiiControls(ikState->localClientIndex))
    {
        m.screen_x = GetWiimoteAimX(ikState->localClientIndex);
        m.screen_y = -GetWiimoteAimY(ikState->localClientIndex);
    }
    bool test = wiiIkTest && wiiIkTest->current.enabled;
    if (!wd->wiiIkEnabled && !test)
        return;
    float a = ps.fWeaponPosFrac;
    if (a == 1.0f)
        return;

    bool prone = (ps.pm_flags & 0x1) != 0;
    bool crouched = (ps.pm_flags & 0x2) != 0;
    // A change during a blend restarts the clock and starts from the full values of the stance
    // just left.
    if (prone != m.wasProne || crouched != m.wasCrouched)
    {
        m.inStanceTransition = true;
        m.transTimeStart = cg.time;
        m.fromProne = m.wasProne;
        m.fromCrouch = !m.wasProne && m.wasCrouched;
        m.fromStand = !m.wasProne && !m.wasCrouched;
        m.toProne = prone;
        m.toCrouch = !prone && crouched;
        m.toStand = !prone && !crouched;
    }
    // The call that reaches 1 still uses the blend; the next one closes it here and sets the timer
    // back to 0, without which this test would hold again.
    if (m.transTimer == 1.0f)
    {
        m.inStanceTransition = false;
        m.fromProne = m.fromCrouch = m.fromStand = false;
        m.toProne = m.toCrouch = m.toStand = false;
    }
    int wide = m.widescreen ? WIIIK_WIDE : 0;
    float v[9];
    if (!m.inStanceTransition)
    {
        m.transTimer = 0.0f;
        for (int i = 0; i < 9; ++i)
            v[i] = wd->*kSets[StanceSet(prone, crouched) + wide][i];
    }
    else
    {
        // With transTimeMs at 250, 100 ms after the change gives 0.4.
        m.transTimer = Clamp((float)(cg.time - m.transTimeStart) / (float)m.transTimeMs, 0.0f, 1.0f);
        int from = StanceSet(m.fromProne, m.fromCrouch) + wide;
        int to = StanceSet(m.toProne, m.toCrouch) + wide;
        for (int i = 0; i < 9; ++i)
            v[i] = IK_LerpParams(wd->*kSets[from][i], wd->*kSets[to][i], m.transTimer, false);
    }
    bool toZero = !wd->wiiIkEnabledAds && !test;
    // The sight fraction works on the stance result: 6 with a sighted value of 2 gives 4 at a =
    // 0.5, or 3 when fading to zero.
    for (int i = 0; i < 9; ++i)
        v[i] = IK_LerpParams(v[i], wd->*kSets[WIIIK_ADS + wide][i], a, toZero);
    m.wasProne = prone;
    m.wasCrouched = crouched;

    float sx = m.screen_x, sy = m.screen_y;
    g[3][0] += v[OFFSET_Z];
    g[3][1] += v[OFFSET_X] + v[MOVE_SCALE_X] * sx;
    g[3][2] += v[OFFSET_Y] + v[MOVE_SCALE_Y] * sy;
    const float thisRot[3] = {v[OFFSET_PITCH] - v[ROT_SCALE_PITCH] * sy,
                              v[OFFSET_YAW] + v[ROT_SCALE_YAW] * sx, 0};
    float axis[3][3], turn[4][4], turned[4][4];
    const float zero[3] = {0, 0, 0};
    AnglesToAxis(thisRot, axis);
    ikMatrixSet44(turn, zero, axis, 1.0f);
    ikMatrixMultiply44(g, turn, turned);
    // Only the rotation rows are taken. The product's fourth row has been turned about the model
    // origin as well, and using it would swing the weapon away from its place.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            g[i][j] = turned[i][j];

    // A negative sx gives no roll, and 0.5 gives half of m.r.
    float c = Clamp(sx, 0.0f, 1.0f);
    const float roll[3] = {c * m.r[0], c * m.r[1], c * m.r[2]};
    ikRotateBone(ikState, IKBONE_LUPPERARM, roll, false);
    if (wd->wiiIkCorrectLeftShoulder)
    {
        // The lift does not fall below half: an amount of 4 gives 2 for sy up to 0.5 and 4 from 1
        // upwards.
        float c2 = Clamp(sy, 0.5f, 1.0f);
        const float lift[3] = {0, 0, c2 * wd->wiiIkCorrectLeftShoulderAmt};
        ikTranslateBone(ikState, IKBONE_LUPPERARM, lift, false);
    }

    float newGunMat[4][4];
    ikMatrixLerp44(g0, g, w, newGunMat, false);
    if (IK_IsCalcBone(ikState, IKBONE_RWEAPON))
        ikCommitBoneMatrix(ikState, IKBONE_RWEAPON, newGunMat, pw);
    // The hands follow the blended weapon even when its bone is not committed. The right hand goes
    // first because the left is derived from it.
    ikMatrixMultiply44(handFromGun, newGunMat, ikState->handMats[1]);
    ikMatrixMultiply44(ikState->leftHandFromRightHandMat, ikState->handMats[1], ikState->handMats[0]);
}

// Gives out the live memory, so a caller's writes affect the next call of the layer.
IKWiiHandsMemory* IK_WiiHandsMemory()
{
    return &s_mem;
}

#ifdef BRANDVELL_TEST_HOOKS
void IK_WiiHandsResetForTest()
{
    s_mem = IKWiiHandsMemory{};
    s_widescreenRead = false;
}
#endif
