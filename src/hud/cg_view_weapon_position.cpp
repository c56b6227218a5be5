// Where the first-person weapon sits relative to the camera and how it is tilted: lean, stance and
// movement offsets eased toward their targets, the walking bob, the sway that trails view turns, the
// idle breathing, the landing dip and the recoil spring.
#include "hud/cg_view_weapon.h"

#include "bgame/bg_player.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float WEAPON_PI = 3.14159265f;
constexpr float BOB_ROLL_LAG = 0.47123894f; // 27 degrees in radians
constexpr float LEAN_SIDE_SHIFT = 1.6f;
constexpr int LAND_DIP_IN_MS = 150;
constexpr int LAND_DIP_END_MS = 450;
constexpr float LAND_DIP_SCALE = 0.25f;
constexpr float MOVE_MIN_STEP = 0.1f; // units (degrees) per second
constexpr float IDLE_FACTOR_RATE = 0.0005f;
constexpr float IDLE_DEFAULT_AMOUNT = 80.0f;
constexpr int VIEWHEIGHT_PRONE = 11;
constexpr int VIEWHEIGHT_CROUCH = 40;
constexpr int EF_STANCE_PRONE = 0x8;
constexpr int EF_STANCE_CROUCH = 0x4;

// Lets the calculations run when a dvar pointer is null; the fallback then stands in for its
// value.
float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

bool DvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

bool Paused()
{
    return cl_paused && cl_paused->current.integer != 0;
}

unsigned int ViewmodelWeapon(const cg_s* cgameGlob)
{
    return static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(&cgameGlob->predictedPlayerState));
}

const WeaponDef* ViewmodelDef(const cg_s* cgameGlob)
{
    return BG_GetWeaponDef(ViewmodelWeapon(cgameGlob));
}

// The switchable offsets do nothing while they are turned off and the weapon is on its way into the sight.
bool OffsetsSwitchedOff(const cg_s* cgameGlob)
{
    // The test is strictly above zero, so at the hip the offsets still apply even with the switch
    // set.
    return DvarOn(wii_disableViewmodelOffsets) && cgameGlob->predictedPlayerState.fWeaponPosFrac > 0.0f;
}

// True only when a definition exists, which is why callers that pass this check use ViewmodelDef
// without testing it for null again.
bool AimDownSight(const cg_s* cgameGlob)
{
    return ViewmodelDef(cgameGlob) && BG_IsAimDownSightWeapon(ViewmodelWeapon(cgameGlob));
}

// The weapon table of the stance the entity's flags show.
enum class Stance
{
    Stand,
    Ducked,
    Prone,
};

Stance FlagStance(const cg_s* cgameGlob)
{
    const int eFlags = cgameGlob->predictedPlayerEntity.nextState.lerp.eFlags;
    // Prone is tested first and wins if both flags are set.
    if (eFlags & EF_STANCE_PRONE)
        return Stance::Prone;
    if (eFlags & EF_STANCE_CROUCH)
        return Stance::Ducked;
    return Stance::Stand;
}

// (speed above the minimum) / (the player's speed above the minimum); when the two speeds are equal any
// speed above the minimum counts as full.
float MoveFraction(float xyspeed, int speed, float minSpeed)
{
    // With a minimum of 10 and a player speed of 190, moving at 100 gives 90 / 180 = 0.5. The
    // result is not limited here; callers apply their own bounds.
    const float range = static_cast<float>(speed) - minSpeed;
    if (range == 0.0f)
        return 1.0f;
    return (xyspeed - minSpeed) / range;
}

// Eases each component toward its target at rate times the distance, at least MOVE_MIN_STEP a second,
// never past the target.
void EaseToward(float* current, const float* target, float rate, float dt)
{
    for (int i = 0; i < 3; ++i)
    {
        if (current[i] == target[i])
            continue;
        // With rate 5 and a 20 ms frame, a distance of 10 moves by 1.0. The step shrinks with the
        // distance, so without the minimum the value would creep toward its target and hardly ever
        // arrive.
        float step = rate * dt * (target[i] - current[i]);
        if (target[i] > current[i])
        {
            // A distance of 0.001 at the same rate would move by 0.0001; the minimum raises that
            // to 0.002, and the limit on the next line then lands it exactly on the target.
            step = std::fmax(step, MOVE_MIN_STEP * dt);
            current[i] = std::fmin(current[i] + step, target[i]);
        }
        else
        {
            // Mirror of the rising case: both step and minimum are negative, so the smaller number
            // is the larger move.
            step = std::fmin(step, -MOVE_MIN_STEP * dt);
            current[i] = std::fmax(current[i] + step, target[i]);
        }
    }
}

// How far into the sprint pose the weapon is: rising, held, or dropping; 0 outside a sprint. A zero raise
// or drop time takes the pose at once.
float SprintFraction(const playerState_s* ps, const WeaponDef* def)
{
    // weaponTime counts down, so raising uses one minus the remaining share: 300 left of 400 gives
    // 0.25. Dropping uses the share itself and runs from 1 to 0. Other states yield -1, which both
    // callers keep out of their blends by asking Sprinting first.
    switch (ps->weaponstate)
    {
    case WEAPON_SPRINT_RAISE:
        return def->sprintInTime
                   ? 1.0f - static_cast<float>(ps->weaponTime) / static_cast<float>(def->sprintInTime)
                   : 1.0f;
    case WEAPON_SPRINT_LOOP:
        return 1.0f;
    case WEAPON_SPRINT_DROP:
        return def->sprintOutTime
                   ? static_cast<float>(ps->weaponTime) / static_cast<float>(def->sprintOutTime)
                   : 0.0f;
    default:
        return -1.0f;
    }
}

// Has to list the same states that SprintFraction handles, since it guards the use of that result.
bool Sprinting(const playerState_s* ps)
{
    return ps->weaponstate == WEAPON_SPRINT_RAISE || ps->weaponstate == WEAPON_SPRINT_LOOP ||
           ps->weaponstate == WEAPON_SPRINT_DROP;
}

// The eased offset reaches the output in full at the hip, fading out by half way into the sight.
void AddEased(const float* eased, float frac, float* out)
{
    // A fraction of 0.25 lets half of the offset through. The scale reaches zero just as the
    // fraction reaches 0.5, so the early return causes no jump.
    float scale;
    if (frac == 0.0f)
        scale = 1.0f;
    else if (frac < 0.5f)
        scale = 1.0f - 2.0f * frac;
    else
        return;
    for (int i = 0; i < 3; ++i)
        out[i] += scale * eased[i];
}

// Builds a target from movement and stance, eases the stored vLastMoveOrg toward it and adds the
// faded result to origin. Because the eased value lives in playerEntity between frames, a change
// of speed or stance shows as a glide instead of a snap.
void BasePositionMovement(cg_s* cgameGlob, float* origin)
{
    if (OffsetsSwitchedOff(cgameGlob))
        return;
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    if (!def)
        return;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    // Two sources of stance are in use: the entity flags choose the movement table and minimum
    // speed, while the target view height chooses the fixed stance offset further down.
    const bool prone = ps->viewHeightTarget == VIEWHEIGHT_PRONE;
    const bool crouched = ps->viewHeightTarget == VIEWHEIGHT_CROUCH;
    const Stance stance = FlagStance(cgameGlob);
    float minSpeed = stance == Stance::Prone    ? def->fProneMoveMinSpeed
                     : stance == Stance::Ducked ? def->fDuckedMoveMinSpeed
                                                : def->fStandMoveMinSpeed;
    // Held at zero or above so that a negative tweak cannot make a player standing still pass the
    // speed test below.
    minSpeed = std::fmax(minSpeed + DvarFloat(cg_gun_move_minspeed, 0.0f), 0.0f);
    const float* move = stance == Stance::Prone    ? def->vProneMove
                        : stance == Stance::Ducked ? def->vDuckedMove
                                                   : def->vStandMove;
    const float tweak[3] = {DvarFloat(cg_gun_move_f, 0.0f), DvarFloat(cg_gun_move_r, 0.0f),
                            DvarFloat(cg_gun_move_u, 0.0f)};
    float target[3] = {0.0f, 0.0f, 0.0f};
    // During a reload the movement part stays zero, so the weapon eases back to its plain stance
    // position.
    if (cgameGlob->xyspeed > minSpeed && ps->weaponstate != WEAPON_RELOADING)
    {
        const float f = std::fmin(MoveFraction(cgameGlob->xyspeed, ps->speed, minSpeed), 1.0f);
        for (int i = 0; i < 3; ++i)
            target[i] = f * move[i] + f * tweak[i];
    }
    const float stanceTweak[3] = {DvarFloat(cg_gun_ofs_f, 0.0f), DvarFloat(cg_gun_ofs_r, 0.0f),
                                  DvarFloat(cg_gun_ofs_u, 0.0f)};
    // Added on top of the movement part. Standing has no fixed offset, so the cg_gun_ofs tweaks
    // show only when crouched or prone.
    if (crouched || prone)
    {
        const float* ofs = crouched ? def->vDuckedOfs : def->vProneOfs;
        for (int i = 0; i < 3; ++i)
            target[i] += ofs[i] + stanceTweak[i];
    }
    playerEntity_t* pe = &cgameGlob->playerEntity;
    // The prone rate applies only once the view height has fully arrived at the prone value; on
    // the way down or up the normal rate is used.
    const float rate = (ps->viewHeightCurrent == static_cast<float>(VIEWHEIGHT_PRONE) ? def->fPosProneMoveRate
                                                                                      : def->fPosMoveRate) +
                       DvarFloat(cg_gun_move_rate, 0.0f);
    EaseToward(pe->vLastMoveOrg, target, rate, static_cast<float>(cgameGlob->frametime) * 0.001f);
    // Comes after the easing, which would otherwise pull the weapon back off the sprint pose in
    // the same frame.
    if (Sprinting(ps))
    {
        const float f = SprintFraction(ps, def);
        for (int i = 0; i < 3; ++i)
        {
            const float sprintTarget = f * def->vSprintOfs[i] + f * tweak[i];
            // The fraction scales both the pose and the pull toward it. At 0.5 with a sprint
            // offset of 10, no tweak and a stored value of 1, the target is 5 and the result 1 +
            // 0.5 * 4 = 3; at 1 the value lands on the pose. Storing it lets normal easing carry
            // on from there after the sprint.
            pe->vLastMoveOrg[i] += f * (sprintTarget - pe->vLastMoveOrg[i]);
        }
    }
    AddEased(pe->vLastMoveOrg, ps->fWeaponPosFrac, origin);
}

// Rotation counterpart of BasePositionMovement, easing vLastMoveAng in the same way. It has no
// fixed stance term, and its sprint pose takes no tweak.
void BasePositionAngles(cg_s* cgameGlob, float* angles)
{
    if (OffsetsSwitchedOff(cgameGlob))
        return;
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    if (!def)
        return;
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const Stance stance = FlagStance(cgameGlob);
    const float minSpeed = (stance == Stance::Prone    ? def->fProneRotMinSpeed
                            : stance == Stance::Ducked ? def->fDuckedRotMinSpeed
                                                       : def->fStandRotMinSpeed) +
                           DvarFloat(cg_gun_rot_minspeed, 0.0f);
    const float* rot = stance == Stance::Prone    ? def->vProneRot
                       : stance == Stance::Ducked ? def->vDuckedRot
                                                  : def->vStandRot;
    const float tweak[3] = {DvarFloat(cg_gun_rot_p, 0.0f), DvarFloat(cg_gun_rot_y, 0.0f),
                            DvarFloat(cg_gun_rot_r, 0.0f)};
    const float frac = ps->fWeaponPosFrac;
    float target[3] = {0.0f, 0.0f, 0.0f};
    if (cgameGlob->xyspeed > minSpeed && ps->weaponstate != WEAPON_RELOADING)
    {
        // The lower bound matters when the player's speed is below the minimum: the range is then
        // negative, and the weapon would otherwise tilt the opposite way.
        const float f =
            std::fmin(std::fmax(MoveFraction(cgameGlob->xyspeed, ps->speed, minSpeed), 0.0f), 1.0f);
        for (int i = 0; i < 3; ++i)
            target[i] = f * rot[i] + f * tweak[i];
        // The target itself shrinks on the way into the sight, in addition to the fade in
        // AddEased. At a fraction of 0.25 the target is three quarters of its size and half of the
        // eased value is shown.
        if (frac != 0.0f)
        {
            for (float& t : target)
                t *= 1.0f - frac;
        }
    }
    playerEntity_t* pe = &cgameGlob->playerEntity;
    const float rate = (ps->viewHeightCurrent == static_cast<float>(VIEWHEIGHT_PRONE) ? def->fPosProneRotRate
                                                                                      : def->fPosRotRate) +
                       DvarFloat(cg_gun_rot_rate, 0.0f);
    EaseToward(pe->vLastMoveAng, target, rate, static_cast<float>(cgameGlob->frametime) * 0.001f);
    if (Sprinting(ps))
    {
        const float f = SprintFraction(ps, def);
        // At a full fraction this lands exactly on vSprintRot; below that, both the pose and the
        // pull toward it are reduced.
        for (int i = 0; i < 3; ++i)
            pe->vLastMoveAng[i] += f * (f * def->vSprintRot[i] - pe->vLastMoveAng[i]);
    }
    AddEased(pe->vLastMoveAng, frac, angles);
}

// The idle clock advances by the frame scaled by the breathing speed; a step beyond the int range is
// held at its end and the clock wraps, as a counter of its width does.
void AdvanceIdleTime(cg_s* cgameGlob, float speed)
{
    const float step = static_cast<float>(cgameGlob->frametime) * speed;
    int64_t whole = 0;
    // As a float INT_MAX rounds up to 2147483648, so anything below it converts without overflow.
    // A step that is not a number fails every comparison and leaves the clock unchanged.
    if (step >= static_cast<float>(INT_MAX))
        whole = INT_MAX;
    else if (step <= static_cast<float>(INT_MIN))
        whole = INT_MIN;
    else if (step == step)
        whole = static_cast<int64_t>(step);
    // Added as unsigned because signed overflow is undefined; one past INT_MAX becomes INT_MIN. An
    // ordinary 16 ms frame at speed 1.5 adds 24, with any fraction dropped.
    const uint32_t sum = static_cast<uint32_t>(cgameGlob->weapIdleTime) + static_cast<uint32_t>(whole);
    cgameGlob->weapIdleTime = static_cast<int>(sum);
}
} // namespace

// Collects the offsets in weapon space, then turns them into a world position, so the order of the
// four calls matters. It reads vAngOfs and swayOffset, which CalculateWeaponPosition_BobOffset and
// CalculateWeaponPosition_Sway fill; those must have run earlier for this frame's motion to show.
void CalculateWeaponPosition(cg_s* cgameGlob, float* origin)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const float frac = ps->fWeaponPosFrac;
    origin[0] = origin[1] = origin[2] = 0.0f;
    if (ps->leanf != 0.0f && frac < 1.0f)
    {
        // Shifts the weapon sideways along a slightly rolled right vector, fading out toward the
        // sight. A lean fraction of 0.5 at the hip gives a roll of -1 degree and a shift of 0.8
        // units.
        const float f = GetLeanFraction(ps->leanf);
        const float leanAngles[3] = {0.0f, 0.0f, -2.0f * f};
        float right[3];
        AngleVectors(leanAngles, nullptr, right, nullptr);
        const float shift = LEAN_SIDE_SHIFT * (1.0f - frac) * f;
        for (int i = 0; i < 3; ++i)
            origin[i] += right[i] * shift;
    }
    CalculateWeaponPosition_BasePosition(cgameGlob, origin);
    CalculateWeaponPosition_BobMovement(cgameGlob, origin);
    CalculateWeaponPosition_SwayMovement(cgameGlob, origin);
    CalculateWeaponPosition_ToWorldPosition(cgameGlob, origin);

    // The dip grows for 150 ms and returns over the next 300; a landing time after the client's clock
    // (a far-off saved one) dips nothing.
    const int64_t d = static_cast<int64_t>(cgameGlob->time) - cgameGlob->landTime;
    // Added after the change to world space, so the dip follows the world's vertical however the
    // view is tilted. A landChange of -8 gives -2 at its deepest: -1 after 75 ms, -2 at 150 and -1
    // again at 300.
    const float dip = LAND_DIP_SCALE * cgameGlob->landChange;
    if (d >= 0 && d < LAND_DIP_IN_MS)
        origin[2] += dip * static_cast<float>(d) / static_cast<float>(LAND_DIP_IN_MS);
    else if (d >= 0 && d < LAND_DIP_END_MS)
        origin[2] += dip * static_cast<float>(LAND_DIP_END_MS - d) /
                     static_cast<float>(LAND_DIP_END_MS - LAND_DIP_IN_MS);
}

void CalculateWeaponPosition_BasePosition(cg_s* cgameGlob, float* origin)
{
    float offset[3] = {0.0f, 0.0f, 0.0f};
    BasePositionMovement(cgameGlob, offset);
    for (int i = 0; i < 3; ++i)
        origin[i] += offset[i];
}

// Turns the offset gathered so far by the bob angles, so the weapon's position swings along with
// its tilt. What is added after this call is not turned.
void CalculateWeaponPosition_BobMovement(const cg_s* cgameGlob, float* origin)
{
    float axis[3][3];
    AnglesToAxis(cgameGlob->vAngOfs, axis);
    // A copy is needed because each output component uses all three inputs.
    const float local[3] = {origin[0], origin[1], origin[2]};
    for (int i = 0; i < 3; ++i)
        origin[i] = local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
}

void CalculateWeaponPosition_SwayMovement(const cg_s* cgameGlob, float* origin)
{
    if (OffsetsSwitchedOff(cgameGlob))
        return;
    // Applied while origin is still in weapon space: index 1 is subtracted, index 2 is added, and
    // swayOffset[0] takes no part.
    origin[1] -= cgameGlob->swayOffset[1];
    origin[2] += cgameGlob->swayOffset[2];
}

void CalculateWeaponPosition_ToWorldPosition(const cg_s* cgameGlob, float* origin)
{
    // Copied so that input and output do not overlap while the matrix is applied. The result
    // includes the matrix's translation, which makes it a position and no longer an offset.
    const float local[3] = {origin[0], origin[1], origin[2]};
    MatrixTransformVector43(local, cgameGlob->viewModelAxis, origin);
}

// Computes the bob angles for the frame and keeps them in vAngOfs, where both BobMovement and
// BobAngles pick them up, so position and tilt share one phase.
void CalculateWeaponPosition_BobOffset(cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    // The default lag of 0.25 shifts the phase by an eighth of a cycle. The added full turn leaves
    // a periodic bob unchanged and keeps the cycle positive when the roll lag is taken off below.
    const float cycle =
        2.0f * WEAPON_PI + (cgameGlob->fBobCycle + WEAPON_PI * DvarFloat(cg_bobWeaponLag, 0.25f));
    const float speed = cgameGlob->xyspeed * DvarFloat(cg_bobWeaponAmplitude, 0.16f);
    const float maxAmp = DvarFloat(cg_bobWeaponMax, 10.0f);
    float* ofs = cgameGlob->vAngOfs;
    ofs[0] = -CG_GetVerticalBobFactor(ps, cycle, speed, maxAmp, true);
    ofs[1] = -CG_GetHorizontalBobFactor(ps, cycle, speed, maxAmp, true);
    // Roll runs 27 degrees of phase behind pitch and yaw, with its own amplitude factor.
    const float roll = CG_GetHorizontalBobFactor(
        ps, cycle - BOB_ROLL_LAG, speed * DvarFloat(cg_bobWeaponRollAmplitude, 1.5f), maxAmp, false);
    // Positive roll is cut to zero, so the weapon tips to one side only during the cycle.
    ofs[2] = roll <= 0.0f ? roll : 0.0f;
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    if (ps->fWeaponPosFrac != 0.0f && def)
    {
        // Blends from full bob at the hip to fAdsBobFactor in the sight. A factor of 0.2 at half
        // way gives 1 - 0.8 * 0.5 = 0.6.
        const float s = 1.0f - (1.0f - def->fAdsBobFactor) * ps->fWeaponPosFrac;
        for (int i = 0; i < 3; ++i)
            ofs[i] *= s;
    }
}

// Advances the stored sway, which CalculateWeaponPosition_SwayMovement and
// CalculateWeaponPosition_SwayAngles then apply. A pause or a frame of no length leaves that state
// as it was.
void CalculateWeaponPosition_Sway(cg_s* cgameGlob)
{
    if (OffsetsSwitchedOff(cgameGlob) || Paused() || cgameGlob->frametime == 0)
        return;
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    if (!def)
        return;
    const shellshock_t* shock = &cgameGlob->shellshock;
    // Summed in 64 bits, since start time plus duration could exceed an int.
    const int64_t remaining = static_cast<int64_t>(shock->startTime) + shock->duration - cgameGlob->time;
    float scale = 1.0f;
    if (remaining > 0)
    {
        float s = 1.0f;
        // remaining > 0, so a fade time below it (0 included) is never divided by.
        if (shock->parms && remaining < shock->parms->view.fadeTime)
            s = static_cast<float>(remaining) / static_cast<float>(shock->parms->view.fadeTime);
        // Smooths the linear fade so it starts and ends gently: 0.25 becomes about 0.156, while
        // 0.5 stays 0.5.
        s = s * s * (3.0f - 2.0f * s);
        // Goes from the definition's scale back to 1 as the shock ends. A swayShellShockScale of 3
        // with s at 0.5 gives 2.
        scale = 1.0f + (def->swayShellShockScale - 1.0f) * s;
    }
    BG_CalculateWeaponPosition_Sway(&cgameGlob->predictedPlayerState, cgameGlob->swayViewAngles,
                                    cgameGlob->swayOffset, cgameGlob->swayAngles, scale,
                                    cgameGlob->frametime);
}

void CalculateWeaponPosition_BaseAngles(cg_s* cgameGlob, float* angles)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    float base[3] = {0.0f, 0.0f, 0.0f};
    if (AimDownSight(cgameGlob))
    {
        const float frac = ps->fWeaponPosFrac;
        // The flag changes only at the two ends and keeps its value in between, so during the move
        // it tells which end the weapon last rested at.
        if (frac == 1.0f)
            cgameGlob->playerEntity.bPositionToADS = 0;
        else if (frac == 0.0f)
            cgameGlob->playerEntity.bPositionToADS = 1;
        base[0] += frac * ViewmodelDef(cgameGlob)->fAdsAimPitch;
    }
    BasePositionAngles(cgameGlob, base);
    for (int i = 0; i < 3; ++i)
        angles[i] += base[i];
}

void CalculateWeaponPosition_IdleAngles(cg_s* cgameGlob, float* angles)
{
    // The dvar is looked up by name on each call; DvarOn treats a missing one as off.
    if (OffsetsSwitchedOff(cgameGlob) || DvarOn(Dvar_FindVar("anim_disableWeaponSway")))
        return;
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    if (!def)
        return;
    const float frac = cgameGlob->predictedPlayerState.fWeaponPosFrac;
    float amount;
    float speed;
    if (BG_IsAimDownSightWeapon(ViewmodelWeapon(cgameGlob)))
    {
        // Amount and speed both blend with the position fraction: a hip amount of 80 and a sight
        // amount of 20 give 50 half way in.
        amount = def->fHipIdleAmount + frac * (def->fAdsIdleAmount - def->fHipIdleAmount);
        speed = def->hipIdleSpeed + frac * (def->adsIdleSpeed - def->hipIdleSpeed);
    }
    else
    {
        amount = def->fHipIdleAmount;
        speed = def->hipIdleSpeed;
        // A weapon that cannot aim and sets no idle amount still breathes, using the default
        // amount at normal speed.
        if (amount == 0.0f)
        {
            amount = IDLE_DEFAULT_AMOUNT;
            speed = 1.0f;
        }
    }
    const Stance stance = FlagStance(cgameGlob);
    const float target = stance == Stance::Prone    ? def->fIdleProneFactor
                         : stance == Stance::Ducked ? def->fIdleCrouchFactor
                                                    : 1.0f;
    // A reference into playerEntity, so the factor carries over from frame to frame and changes
    // gradually with stance. At 0.0005 per millisecond, going from 1 to 0.5 takes one second.
    float& factor = cgameGlob->playerEntity.fLastIdleFactor;
    const bool scoped = def->overlayReticle != 0;
    // For a weapon with an overlay the factor is frozen while it is at all in the sight, so a
    // stance change there has no effect until it is back at the hip.
    if (!(scoped && frac != 0.0f))
    {
        const float step = static_cast<float>(cgameGlob->frametime) * IDLE_FACTOR_RATE;
        if (factor < target)
            factor = std::fmin(factor + step, target);
        else if (factor > target)
            factor = std::fmax(factor - step, target);
    }
    amount *= factor;
    // With an overlay the idle motion fades out completely by full sight.
    if (scoped)
        amount *= 1.0f - frac;
    // Must precede the read below. The clock also runs while the amount is zero, so the motion
    // resumes at the current phase.
    AdvanceIdleTime(cgameGlob, speed);
    const float t = static_cast<float>(cgameGlob->weapIdleTime);
    // Three different rates keep roll, yaw and pitch from moving in step, so the path does not
    // look like a simple loop. The default amount of 80 at factor 1 peaks at 0.8 degrees on each
    // axis.
    angles[2] += amount * sinf(t * 0.0005f) * 0.01f;
    angles[1] += amount * sinf(t * 0.0007f) * 0.01f;
    angles[0] += amount * sinf(t * 0.001f) * 0.01f;
}

void CalculateWeaponPosition_BobAngles(const cg_s* cgameGlob, float* angles)
{
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    // Behind an overlay the bob tilt fades to nothing at full sight. This comes on top of the
    // reduction already contained in vAngOfs.
    const float scale =
        def && def->overlayReticle ? 1.0f - cgameGlob->predictedPlayerState.fWeaponPosFrac : 1.0f;
    for (int i = 0; i < 3; ++i)
        angles[i] += scale * cgameGlob->vAngOfs[i];
}

// Advances one axis of the recoil spring by timeStep seconds and returns 1 once it is at rest,
// otherwise 0. The angle moves with the speed from the previous step before that speed is pulled
// back, damped and limited.
int CalculateWeaponPosition_GunRecoil_SingleAngle(float* angle, float* speed, float timeStep, float maxAngle,
                                                  float accel, float speedMax, float speedDecay,
                                                  float staticDecay)
{
    // Both values must be small: a fast swing through zero has a small angle, and one at its
    // turning point has a small speed, yet neither is at rest.
    if (std::fabs(*angle) < 0.25f && std::fabs(*speed) < 1.0f)
    {
        *angle = 0.0f;
        *speed = 0.0f;
        return 1;
    }
    *angle += *speed * timeStep;
    if (*angle > maxAngle)
    {
        *angle = maxAngle;
        // Only speed that pushes further outward is removed at the limit; speed already heading
        // back is kept.
        if (*speed > 0.0f)
            *speed = 0.0f;
    }
    else if (*angle < -maxAngle)
    {
        *angle = -maxAngle;
        if (*speed < 0.0f)
            *speed = 0.0f;
    }
    // The pull toward the centre has constant strength and does not grow with the angle.
    if (*angle > 0.0f)
        *speed -= accel * timeStep;
    else if (*angle < 0.0f)
        *speed += accel * timeStep;
    *speed -= timeStep * *speed * speedDecay;
    // Static decay takes off a fixed amount and stops at zero, so it cannot reverse the motion.
    // With a decay of 1000 and a 5 ms step, a speed of 10 drops to 5 and a speed of 3 to 0.
    if (*speed > 0.0f)
        *speed = std::fmax(*speed - staticDecay * timeStep, 0.0f);
    else
        *speed = std::fmin(*speed + staticDecay * timeStep, 0.0f);
    if (*speed > speedMax)
        *speed = speedMax;
    else if (*speed < -speedMax)
        *speed = -speedMax;
    return 0;
}

// Blends the spring settings between hip and sight, then runs pitch and yaw over the frame.
// vGunOffset and vGunSpeed persist between frames, so a kick plays out over several calls.
void CalculateWeaponPosition_GunRecoil(cg_s* cgameGlob, float* angles)
{
    if (!AimDownSight(cgameGlob))
        return;
    const WeaponDef* def = ViewmodelDef(cgameGlob);
    const float frac = cgameGlob->predictedPlayerState.fWeaponPosFrac;
    const float accel = def->fHipGunKickAccel + frac * (def->fAdsGunKickAccel - def->fHipGunKickAccel);
    const float speedMax =
        def->fHipGunKickSpeedMax + frac * (def->fAdsGunKickSpeedMax - def->fHipGunKickSpeedMax);
    const float speedDecay =
        def->fHipGunKickSpeedDecay + frac * (def->fAdsGunKickSpeedDecay - def->fHipGunKickSpeedDecay);
    const float staticDecay =
        def->fHipGunKickStaticDecay + frac * (def->fAdsGunKickStaticDecay - def->fHipGunKickStaticDecay);
    float* offset = cgameGlob->vGunOffset;
    float* speed = cgameGlob->vGunSpeed;
    // Long frames are cut into slices, with a shorter last one, so the spring takes small steps
    // and behaves much the same at low frame rates.
    for (int left = cgameGlob->frametime; left > 0; left -= WEAPON_RECOIL_SLICE_MS)
    {
        const int slice = left < WEAPON_RECOIL_SLICE_MS ? left : WEAPON_RECOIL_SLICE_MS;
        const float timeStep = static_cast<float>(slice) * 0.001f;
        const int pitchRest = CalculateWeaponPosition_GunRecoil_SingleAngle(
            &offset[0], &speed[0], timeStep, def->fGunMaxPitch, accel, speedMax, speedDecay, staticDecay);
        const int yawRest = CalculateWeaponPosition_GunRecoil_SingleAngle(
            &offset[1], &speed[1], timeStep, def->fGunMaxYaw, accel, speedMax, speedDecay, staticDecay);
        // Once both axes are at rest further slices would change nothing. If one still moves, the
        // loop goes on for both.
        if (pitchRest && yawRest)
            break;
    }
    // All three components are added, although the spring above moves only the first two.
    for (int i = 0; i < 3; ++i)
        angles[i] += offset[i];
}

void CalculateWeaponPosition_SwayAngles(const cg_s* cgameGlob, float* angles)
{
    if (OffsetsSwitchedOff(cgameGlob))
        return;
    for (int i = 0; i < 2; ++i)
    {
        // Takes the sway off pitch and yaw and wraps the result into -180 up to but not including
        // 180. An angle of 1 minus a sway of 200 is -199, which comes out as 161. Roll is left
        // alone.
        const float x = (angles[i] - cgameGlob->swayAngles[i]) / 360.0f;
        angles[i] = 360.0f * (x - std::floor(0.5f + x));
    }
}
