// Where the camera is and where it looks, once a frame: the view rectangle, the eye, the angles and axis,
// the field of view, the blur and the sun; and the on-foot first-person offsets (view height, weapon
// kick, scope sway, damage kick, bob, landing dip, lean and ground tilt), the last-stand drift and the
// stair-step smoothing.
#include "cgame/cg_view.h"

#include "bgame/bg_clouds.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_player.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "client/cl_scrn.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "platform/wii_aim.h"
#include "ui/ui_menus.h"

#include <cmath>

namespace
{
// Longest time step, in milliseconds, that the kick spring takes at once. A 16 ms frame runs as
// slices of 5, 5, 5 and 1, so the kick plays out much the same at low and high frame rates.
constexpr float KICK_SLICE_MS = 5.0f;
// Limit of each kick angle, in degrees to either side of the centre.
constexpr float KICK_MAX_ANGLE = 10.0f;
// Share of the velocity that counts while an angle moves back towards the centre, so a kick rises
// fast and settles slowly.
constexpr float KICK_AGAINST_SCALE = 0.06f;
constexpr float KICK_UNARMED_CENTER_SPEED = 2400.0f;
// Cap for the bob added to the view angles while aiming, so it is in degrees; the bob of the eye's
// position is capped by bg_bobMax instead.
constexpr float ADS_BOB_MAX = 45.0f;
constexpr float EYE_MIN_ABOVE_ORIGIN = 8.0f;
constexpr float SWIMMING_BOB_AMPLITUDE = 2.5f;
constexpr int PM_TYPE_LINKED = 1;
constexpr int PM_TYPE_NOCLIP = 2;
constexpr int PM_TYPE_UFO = 3;
constexpr int PM_TYPE_LASTSTAND = 6;
constexpr int PM_TYPE_LASTSTAND_LINKED = 7;
constexpr int PM_TYPE_DEAD = 8;
constexpr int PM_TYPE_DEAD_LINKED = 9;

// The fallback stands in for a dvar pointer that is still null; a dvar that exists and holds 0
// returns 0.
float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

bool DvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

// An angle difference brought into [-180, 180).
float WrapDegrees(float x)
{
    // Adding a half before the floor picks the nearest whole turn to remove: 270 / 360 is 0.75,
    // the floor of 1.25 is 1, and the result is -90. Exactly 180 comes out as -180.
    return 360.0f * (x / 360.0f - std::floor(x / 360.0f + 0.5f));
}

const WeaponDef* ViewmodelWeaponDef(const playerState_s* ps)
{
    // The result can be null, so callers test it before reading a field.
    return BG_GetWeaponDef(static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(ps)));
}

// The amplitude of one axis of the bob: stance first, then sprint, then standing.
float BobAmplitude(const playerState_s* ps, float speed, int axis, bool useWeaponSprintBob)
{
    const dvar_s* amplitude;
    float fallback[2];
    float scale = 1.0f;
    // The stance is read from the target height, not the current one, so the amplitude changes as
    // soon as the player starts to go down or get up.
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
    {
        amplitude = bg_bobAmplitudeProne;
        fallback[0] = 0.02f;
        fallback[1] = 0.005f;
    }
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
    {
        amplitude = bg_bobAmplitudeDucked;
        fallback[0] = fallback[1] = 0.0075f;
    }
    else if (ps->pm_flags & PMF_SPRINTING)
    {
        amplitude = bg_bobAmplitudeSprinting;
        fallback[0] = 0.02f;
        fallback[1] = 0.014f;
        if (useWeaponSprintBob)
        {
            const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(ps->weapon));
            scale = def ? def->vSprintBob[axis] : 1.0f;
        }
    }
    else
    {
        amplitude = bg_bobAmplitudeStanding;
        fallback[0] = fallback[1] = 0.007f;
    }
    // Amplitudes are per unit of speed: standing with the fallback 0.007, a speed of 200 gives
    // 1.4. Axis 0 is the sideways bob and axis 1 the vertical one.
    return speed * (amplitude ? amplitude->current.vector[axis] : fallback[axis]) * scale;
}
} // namespace

float CG_GetVerticalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                              bool useWeaponSprintBob)
{
    float amp = BobAmplitude(ps, speed, 1, useWeaponSprintBob);
    // Under water the amplitude is fixed whatever the stance and speed, but the caller's cap below
    // still applies to it.
    if (ps->waterlevel >= 3)
        amp = SWIMMING_BOB_AMPLITUDE;
    amp = std::fmin(amp, maxAmp);
    // The wave runs at twice the cycle, so the view dips twice for each full sideways swing. The
    // second term, a quarter turn ahead, makes it uneven: it rises to 0.6 of `amp` and sinks to
    // 0.9 of it. At cycle 0 it is 0.15 of `amp`, not zero.
    return amp * 0.75f * (sinf(2.0f * cycle) + 0.2f * sinf(4.0f * cycle + 1.5707964f));
}

float CG_GetHorizontalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                                bool useWeaponSprintBob)
{
    float amp = std::fmin(BobAmplitude(ps, speed, 0, useWeaponSprintBob), maxAmp);
    return amp * sinf(cycle);
}

void CG_CalcVrect(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const cgs_t* cgs = &cgsArray[localClientNum];
    cgameGlob->refdef.x = cgs->viewX;
    cgameGlob->refdef.y = cgs->viewY;
    cgameGlob->refdef.width = cgs->viewWidth;
    cgameGlob->refdef.height = cgs->viewHeight;
    cgameGlob->refdef.useScissorViewport = false;
}

// The eye is the bare origin plus the view height: kick, sway, bob and lean are left out, so that
// the shots of a cubemap share one point.
void CG_CalcCubemapViewValues(cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    cgameGlob->refdef.vieworg[0] = ps->origin[0];
    cgameGlob->refdef.vieworg[1] = ps->origin[1];
    cgameGlob->refdef.vieworg[2] = ps->origin[2] + ps->viewHeightCurrent;
    R_CalcCubeMapViewValues(&cgameGlob->refdef, cgameGlob->cubemapShot, cgameGlob->cubemapSize);
}

void CG_SmoothCameraZ(cg_s* cgameGlob)
{
    if (cgameGlob->stepViewChange == 0.0f)
        return;
    const int t = cgameGlob->time - cgameGlob->stepViewStart;
    // A step stamped later than the current time is left alone; it would give a negative share
    // below.
    if (t < 0)
        return;
    const int duration = static_cast<int>(1000.0f * DvarFloat(cg_viewZSmoothingTime, 0.1f));
    // A duration of 0 does not divide: `t` is at least 0 here, so the test fails and the share is
    // 1.
    const float lerp = t < duration ? static_cast<float>(t) / static_cast<float>(duration) : 1.0f;
    // The eye is held back by what is left of the step. After a step up of 16 units with 100 ms of
    // smoothing, it sits 12 units low at 25 ms and level at 100 ms.
    cgameGlob->refdef.vieworg[2] -= (1.0f - lerp) * cgameGlob->stepViewChange;
}

// Advances the kick by one frame: a pull towards the centre changes the velocity, and the velocity
// changes the angle. The state lives in `kickAVel` and `kickAngles`, so a second call in the same
// frame would advance it twice.
void CG_KickAngles(cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const int weapon = BG_GetViewmodelWeaponIndex(ps);
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    for (float t = static_cast<float>(cgameGlob->frametime); t > 0.0f; t -= KICK_SLICE_MS)
    {
        const float ft = 0.001f * std::fmin(t, KICK_SLICE_MS);
        for (int i = 0; i < 3; ++i)
        {
            float& avel = cgameGlob->kickAVel[i];
            float& angle = cgameGlob->kickAngles[i];
            // An axis at rest is skipped; one with velocity but no angle has just been kicked and
            // must still move.
            if (avel == 0.0f && angle == 0.0f)
                continue;
            if (angle != 0.0f)
            {
                const float sign = angle > 0.0f ? -1.0f : 1.0f;
                float centre;
                if (weapon == 0 || !def)
                    centre = sign * KICK_UNARMED_CENTER_SPEED;
                else if (ps->fWeaponPosFrac > 0.5f)
                    centre = sign * def->fAdsViewKickCenterSpeed;
                else if (def->weapType == WEAPTYPE_GAS && ps->weaponstate == WEAPON_FIRING &&
                         def->iHeatIndex >= 0 && def->iHeatIndex < MAX_HEAT_INDEX &&
                         !ps->overheating[def->iHeatIndex])
                    centre = 0.0f; // a gas weapon firing without overheating keeps its kick
                else
                    centre = sign * def->fHipViewKickCenterSpeed;
                // The pull has the same strength at any angle. With a centre speed of 2400 a 5 ms
                // slice changes the velocity by 12 degrees per second.
                avel += centre * ft;
            }
            float delta = ft * avel;
            // Opposite signs mean the angle is heading back to the centre. A velocity of -100 on a
            // positive angle would take off 0.5 degrees in 5 ms, but takes off 0.03.
            if (delta * angle < 0.0f)
                delta *= KICK_AGAINST_SCALE;
            const float next = angle + delta;
            // The product is also 0 when the angle starts at the centre, so a fresh kick passes
            // this test and moves out instead of being stopped as a crossing.
            if (next * angle >= 0.0f)
            {
                angle = next;
                if (next == 0.0f)
                    avel = 0.0f;
                // The velocity goes with the excess; otherwise the angle would stay pinned at the
                // limit until the pull had used that velocity up.
                if (std::fabs(next) > KICK_MAX_ANGLE)
                {
                    angle = next > 0.0f ? KICK_MAX_ANGLE : -KICK_MAX_ANGLE;
                    avel = 0.0f;
                }
            }
            else
            {
                // Crossing the centre stops the spring dead rather than letting it swing back.
                angle = 0.0f;
                avel = 0.0f;
            }
        }
    }
}

// Adds the slow drift of the aim for weapons with an overlay reticle. The amount is scaled by
// `fWeaponPosFrac`, so from the hip nothing is added, though the drift's clock keeps running.
void CG_CalculateView_IdleAngles(cg_s* cgameGlob, float* angles)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const WeaponDef* def = ViewmodelWeaponDef(ps);
    if (!def || def->overlayReticle == 0)
        return;
    float amount;
    float speed;
    if (BG_IsAimDownSightWeapon(static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(ps))))
    {
        amount = def->fHipIdleAmount + ps->fWeaponPosFrac * (def->fAdsIdleAmount - def->fHipIdleAmount);
        speed = def->hipIdleSpeed + ps->fWeaponPosFrac * (def->adsIdleSpeed - def->hipIdleSpeed);
    }
    else
    {
        amount = def->fHipIdleAmount;
        speed = def->hipIdleSpeed;
        // A weapon without aiming down sights that sets no hip amount gets a default drift, so its
        // overlay view still moves.
        if (amount == 0.0f)
        {
            amount = 80.0f;
            speed = 1.0f;
        }
    }
    const int entityFlags = cgameGlob->predictedPlayerEntity.nextState.lerp.eFlags;
    float target = 1.0f;
    if (entityFlags & EF_PRONE)
        target = def->fIdleProneFactor;
    else if (entityFlags & EF_CROUCHING)
        target = def->fIdleCrouchFactor;
    // The factor is kept between frames, which lets a stance change ease in rather than jump. At
    // 0.0005 per millisecond, going from 1.0 to 0.5 takes one second, and the min and max below
    // stop it at the target.
    float& factor = cgameGlob->playerEntity.fLastIdleFactor;
    if (ps->fWeaponPosFrac != 0.0f)
    {
        if (!DvarOn(wii_nunchuk_aiming_scope_enabled))
            amount *= 0.2f;
        const float step = 0.0005f * static_cast<float>(cgameGlob->frametime);
        if (factor < target)
            factor = std::fmin(factor + step, target);
        else if (factor > target)
            factor = std::fmax(factor - step, target);
    }
    amount *= factor * ps->fWeaponPosFrac * ps->holdBreathScale;
    // Held breath slows this clock as well as shrinking the drift. The clock is slowed, not reset,
    // so the sine waves go on from where they are without a jump in the view.
    cgameGlob->weapIdleTime +=
        static_cast<int>(ps->holdBreathScale * static_cast<float>(cgameGlob->frametime) * speed);
    const float idleTime = static_cast<float>(cgameGlob->weapIdleTime);
    // Yaw and pitch run at different rates, about 9.0 and 6.3 seconds a wave on this clock, so the
    // aim wanders instead of swinging along one line.
    angles[1] += 0.01f * amount * sinf(0.0007f * idleTime);
    angles[0] += 0.01f * amount * sinf(0.001f * idleTime);
}

void CG_CalculateView_BobAngles(const cg_s* cgameGlob, float* angles)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    const WeaponDef* def = ViewmodelWeaponDef(ps);
    if (!def || def->overlayReticle == 0)
        return;
    for (int i = 0; i < 3; ++i)
        angles[i] += ps->fWeaponPosFrac * cgameGlob->vAngOfs[i];
}

// Turns the view by the ground's tilt through matrices, because a pitch or roll of the ground
// affects different view angles depending on the yaw. With no tilt it returns first, which leaves
// the angles free of rounding from the round trip.
void CG_AddGroundTiltToAngles(int localClientNum, float* angles, const cg_s* cgameGlob)
{
    const float* tilt = cgameGlob->predictedPlayerState.groundTiltAngles;
    if (tilt[0] == 0.0f && tilt[1] == 0.0f && tilt[2] == 0.0f)
        return;
    float viewAxis[3][3];
    float tiltAxis[3][3];
    float result[3][3];
    AnglesToAxis(angles, viewAxis);
    AnglesToAxis(tilt, tiltAxis);
    MatrixMultiply(viewAxis, tiltAxis, result);
    AxisToAngles(result, angles);
}

// Expects the player's origin in `vieworg` and the steered angles in `refdefViewAngles`, and adds
// to both. The angle offsets come before the sideways bob and the lean, which take their
// directions from the finished angles.
void OffsetFirstPersonView(int localClientNum, cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if (ps->eFlags & EF_TURRET_ACTIVE)
        return; // the turret's own view placed the eye
    const WeaponDef* def = ViewmodelWeaponDef(ps);
    float* origin = cgameGlob->refdef.vieworg;
    float* angles = cgameGlob->refdefViewAngles;
    // The free-flying types need the view height too, so it is added before they return.
    origin[2] += ps->viewHeightCurrent;
    if (ps->pm_type == PM_TYPE_NOCLIP || ps->pm_type == PM_TYPE_UFO)
        return;
    // Death is read from the next snapshot, not from the predicted state. The dead view has a
    // fixed pitch and roll, takes its yaw from `stats[1]`, and gets none of the offsets below.
    if (cgameGlob->nextSnap)
    {
        const playerState_s* next = &cgameGlob->nextSnap->ps;
        if (next->pm_type == PM_TYPE_DEAD)
        {
            angles[0] = -15.0f;
            angles[2] = 40.0f;
            angles[1] = static_cast<float>(next->stats[1]);
            return;
        }
        if (next->pm_type == PM_TYPE_DEAD_LINKED)
            return;
    }

    CG_KickAngles(cgameGlob);
    for (int i = 0; i < 3; ++i)
        angles[i] += cgameGlob->kickAngles[i];
    CG_CalculateView_IdleAngles(cgameGlob, angles);
    CG_CalculateView_BobAngles(cgameGlob, angles);

    if (cgameGlob->damageTime != 0)
    {
        // Aiming halves the damage kick; with an overlay reticle it keeps three quarters, since
        // 0.5 * 1.5 is 0.75.
        float ratio = 1.0f - 0.5f * ps->fWeaponPosFrac;
        if (ps->fWeaponPosFrac != 0.0f && def && def->overlayReticle != 0)
            ratio *= 1.0f + 0.5f * ps->fWeaponPosFrac;
        // The kick rises for 100 ms and fades over the next 400. At 300 ms `g` is 0.5, halfway
        // through the fade; from 500 ms on `g` is no longer positive and nothing is added.
        const float d = static_cast<float>(cgameGlob->time - cgameGlob->damageTime);
        float f = 0.0f;
        if (d < 100.0f)
            f = GetLeanFraction(d / 100.0f) * ratio;
        else
        {
            const float g = 1.0f - (d - 100.0f) / 400.0f;
            if (g > 0.0f)
                f = (1.0f - GetLeanFraction(1.0f - g)) * ratio;
        }
        angles[0] += f * cgameGlob->v_dmg_pitch;
        angles[2] += f * cgameGlob->v_dmg_roll;
    }

    if (ps->fWeaponPosFrac != 0.0f && def && def->fAdsViewBobMult != 0.0f)
    {
        const float scale = ps->fWeaponPosFrac * def->fAdsViewBobMult;
        angles[0] -=
            CG_GetVerticalBobFactor(ps, cgameGlob->fBobCycle, cgameGlob->xyspeed, ADS_BOB_MAX, false) * scale;
        angles[1] -=
            CG_GetHorizontalBobFactor(ps, cgameGlob->fBobCycle, cgameGlob->xyspeed, ADS_BOB_MAX, false) *
            scale;
    }

    const float bobMax = DvarFloat(bg_bobMax, 8.0f);
    // Here the bob moves the eye itself, in world units; the aimed bob above turns the view.
    origin[2] += CG_GetVerticalBobFactor(ps, cgameGlob->fBobCycle, cgameGlob->xyspeed, bobMax, false);
    const float side = CG_GetHorizontalBobFactor(ps, cgameGlob->fBobCycle, cgameGlob->xyspeed, bobMax, false);
    float forward[3];
    float right[3];
    float up[3];
    AngleVectors(angles, forward, right, up);
    for (int i = 0; i < 3; ++i)
        origin[i] += side * right[i];

    // A landing moves the eye by `landChange` over 150 ms and brings it back over 300. With -8 the
    // eye is 4 units low at 75 ms, 8 at 150, 4 again at 300 and level at 450.
    const int landDelta = cgameGlob->time - cgameGlob->landTime;
    if (landDelta > 0 && landDelta < 150)
        origin[2] += cgameGlob->landChange * static_cast<float>(landDelta) / 150.0f;
    else if (landDelta > 0 && landDelta < 450)
        origin[2] += cgameGlob->landChange * (1.0f - static_cast<float>(landDelta - 150) / 300.0f);

    // The lean uses the yaw before the ground's tilt is mixed into the angles, so it must come
    // first.
    AddLeanToPosition(origin, angles[1], ps->leanf, 16.0f, 20.0f);
    CG_AddGroundTiltToAngles(localClientNum, angles, cgameGlob);

    // Landing dip, bob and lean can add up on a low stance; this floor keeps the eye at least 8
    // units above the player's origin.
    origin[2] = std::fmax(origin[2], ps->origin[2] + EYE_MIN_ABOVE_ORIGIN);
}

void CG_LastStandSway(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    float* swayAngles = cgameGlob->lastStandSwayAngles;
    float* swayAVel = cgameGlob->lastStandSwayAVel;
    float* swayTarget = cgameGlob->lastStandSwayTarget;
    const bool paused = cl_paused && cl_paused->current.integer != 0;
    // Leaving last stand or pausing clears the drift, its velocity and its target, so the next one
    // starts from the centre.
    if ((ps->pm_type != PM_TYPE_LASTSTAND && ps->pm_type != PM_TYPE_LASTSTAND_LINKED) || paused)
    {
        for (int i = 0; i < 3; ++i)
            swayAngles[i] = swayAVel[i] = swayTarget[i] = 0.0f;
    }
    else
    {
        float before = 0.0f;
        float after = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Squared distances to the target before and after the move are enough to tell whether
            // the drift is closing in, so no root is taken. Differences are wrapped so that 359
            // and 1 count as 2 degrees apart.
            const float b = WrapDegrees(swayAngles[i] - swayTarget[i]);
            before += b * b;
            swayAngles[i] += swayAVel[i];
            const float a = WrapDegrees(swayAngles[i] - swayTarget[i]);
            after += a * a;
        }
        // Equal counts as not closing: at the start every value is zero, and this is what picks
        // the first target.
        if (after >= before)
        {
            // A new target once the drift stops closing on the old one; the roll target stays.
            const float drift = DvarFloat(lastStandSwayMaxDrift, 5.0f);
            swayTarget[0] = Q_random() - drift;
            swayTarget[1] = Q_random() - drift;
        }
        const float accel = DvarFloat(lastStandSwayAccel, 0.25f);
        for (int i = 0; i < 3; ++i)
        {
            const float d = WrapDegrees(swayTarget[i] - swayAngles[i]);
            if (std::fabs(d) > 0.001f)
                swayAVel[i] +=
                    (d > 0.0f ? 1.0f : -1.0f) * accel * static_cast<float>(cgameGlob->frametime) / 1000.0f;
        }
    }
    // The sway goes into the predicted angles, so the caller copies them to the view only after
    // this call.
    for (int i = 0; i < 3; ++i)
        ps->viewangles[i] += swayAngles[i];
}

// Builds the whole view in a fixed order: the base position and angles, then the camera mode's
// offsets, then the shake, and last the axis and the sun, which are derived from the result.
void CG_CalcViewValues(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    refdef_s* refdef = &cgameGlob->refdef;
    playerState_s* ps = &cgameGlob->predictedPlayerState;

    refdef->zNear = cgameGlob->zNear;
    refdef->time = cgameGlob->time;
    refdef->localClientNum = localClientNum;
    refdef->sunVisibility = 1.0f;

    const float gameBlur = CG_GetBlurRadius(localClientNum);
    const float menuBlur = DvarOn(cg_drawpaused) ? CL_GetMenuBlurRadius(localClientNum) : 0.0f;
    // The client game's own menus blur by what their last paint left in their context.
    const float menuOut = cgDC[localClientNum].blurRadiusOut;
    // The radii add as the root of their squares, so a second blur strengthens the first by less
    // than its own size: 3 and 4 give 5.
    refdef->blurRadius = sqrtf(menuBlur * menuBlur + gameBlur * gameBlur + menuOut * menuOut);

    const CameraMode mode = CG_UpdateCameraMode(localClientNum);
    CG_CalcFov(localClientNum, -1.0f);
    CG_VisionSetApplyToRefdef(localClientNum);
    // A cubemap shot takes its view from the renderer's helper and returns, so no viewport,
    // offset, shake or tween touches it.
    if (cgameGlob->cubemapShot != CUBEMAPSHOT_NONE)
    {
        CG_CalcFov(localClientNum, -1.0f);
        CG_CalcCubemapViewValues(cgameGlob);
        return;
    }
    CG_CalcVrect(localClientNum);
    // The bob's cycle and speed are stored here because the first-person offsets read them further
    // down.
    cgameGlob->fBobCycle = BG_GetBobCycle(ps);
    cgameGlob->xyspeed = BG_GetSpeed(ps, cgameGlob->time);

    // When the paused free camera is active it has already placed the view, and the steps in this
    // block would overwrite it.
    if (!PausedClientFreeMove(localClientNum))
    {
        // A link can move the predicted origin and turn the view angles, so it is resolved before
        // either is copied.
        if (mode == CAM_LINKED)
            CG_CalcLinkedViewValues(localClientNum);
        for (int i = 0; i < 3; ++i)
            refdef->vieworg[i] = ps->origin[i];
        if (mode == CAM_VEHICLE)
            CG_CalcVehicleViewValues(localClientNum);
        if (!cgameGlob->playerTeleported && cgameGlob->nextSnap)
        {
            const int nextType = cgameGlob->nextSnap->ps.pm_type;
            // Step smoothing is limited to normal and free-flying movement; linked, last-stand and
            // dead players get the raw height.
            if (nextType == 0 || nextType == PM_TYPE_NOCLIP || nextType == PM_TYPE_UFO)
                CG_SmoothCameraZ(cgameGlob);
        }
        CG_LastStandSway(localClientNum);
        for (int i = 0; i < 3; ++i)
            cgameGlob->refdefViewAngles[i] = ps->viewangles[i];

        if (ps->pm_type != PM_TYPE_LINKED && ps->pm_type != PM_TYPE_DEAD_LINKED)
        {
            const float decay = DvarFloat(cg_errordecay, 100.0f);
            if (decay > 0.0f)
            {
                // The last prediction error fades out in a straight line instead of snapping. With
                // a decay of 100 ms, an error of 4 units still shifts the eye by 3 after 25 ms. A
                // decay of 0 or less turns this off.
                const float f =
                    (decay - static_cast<float>(cgameGlob->time - cgameGlob->predictedErrorTime)) / decay;
                if (f > 0.0f && f < 1.0f)
                {
                    for (int i = 0; i < 3; ++i)
                        refdef->vieworg[i] += f * cgameGlob->predictedError[i];
                }
                else
                    cgameGlob->predictedErrorTime = 0;
            }
        }

        if (mode == CAM_TURRET)
            CalcTurretViewValues(localClientNum);
        else if (mode == CAM_VEHICLE)
            CG_OffsetVehicleView(localClientNum);

        // Each camera offsets the view once: the vehicle mode was handled just above, so both
        // branches leave it out.
        if (cgameGlob->renderingThirdPerson)
        {
            if (mode != CAM_VEHICLE)
            {
                if (ps->eFlags & 0x10000)
                    CG_OffsetVehicleAnimCam(localClientNum);
                else
                    CG_OffsetThirdPersonView(cgameGlob);
            }
        }
        else if (mode == CAM_VEHICLE_GUNNER)
            CG_OffsetVehicleGunner(localClientNum, cgameGlob);
        else if (mode != CAM_VEHICLE)
            OffsetFirstPersonView(localClientNum, cgameGlob);
        CG_ShakeCamera(localClientNum);
    }

    CG_CalcFov(localClientNum, -1.0f);
    CG_UpdateCameraTween(localClientNum);
    AnglesToAxis(cgameGlob->refdefViewAngles, refdef->viewaxis);
    CG_ApplyViewAnimation(localClientNum);
    CG_PerturbCamera(cgameGlob);
    // Needs the final eye position, so it comes last; it replaces the full visibility set at the
    // top.
    refdef->sunVisibility = CG_GetCloudSunVisibility(refdef->vieworg);
}
