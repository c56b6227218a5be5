// The view-model weapon's lag behind turns of the view, and a vehicle turret weapon's place between its
// hip and aimed positions.
#include "bgame/bg_weapons.h"

#include "bgame/bg_player.h"
#include "client/cl_input.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "platform/wii_aim.h"

// Turns the change in view angles since the last call into a lagging offset and tilt for the
// view-model weapon, and blends a turret weapon's offset. The caller keeps swayViewAngles,
// swayOffset and swayAngles between calls, as each result starts from the last. A frametime of 0
// returns early, which also protects the later division.
void BG_CalculateWeaponPosition_Sway(const playerState_s* ps, float* swayViewAngles, float* swayOffset,
                                     float* swayAngles, float ssSwayScale, int frametime)
{
    if (!frametime)
        return;
    const WeaponDef* def = BG_WeaponDefOrEmpty((unsigned int)BG_GetViewmodelWeaponIndex(ps));
    float dt = 0.001f * (float)frametime;
    float maxAngle = def->swayMaxAngle;
    float lerpSpeed = def->swayLerpSpeed;
    float pitchScale = def->swayPitchScale;
    float yawScale = def->swayYawScale;
    float horizScale = def->swayHorizScale;
    float vertScale = def->swayVertScale;
    if (def->aimDownSight)
    {
        float frac = ps->fWeaponPosFrac;
        // Scopes do not sway while any aim is up.
        if (frac > 0.0f && def->overlayReticle)
            return;
        // Each setting slides from hip to aimed with the aim fraction: 10 and 2 at 0.5 give 6.
        maxAngle += frac * (def->adsSwayMaxAngle - maxAngle);
        lerpSpeed += frac * (def->adsSwayLerpSpeed - lerpSpeed);
        pitchScale += frac * (def->adsSwayPitchScale - pitchScale);
        yawScale += frac * (def->adsSwayYawScale - yawScale);
        horizScale += frac * (def->adsSwayHorizScale - horizScale);
        vertScale += frac * (def->adsSwayVertScale - vertScale);
    }
    pitchScale *= ssSwayScale;
    yawScale *= ssSwayScale;
    horizScale *= ssSwayScale;
    vertScale *= ssSwayScale;
    float current[3] = {ps->viewangles[0], ps->viewangles[1], ps->viewangles[2]};
    // Pointer aim is added so that it moves the weapon just as a turn of the view does.
    if (clients && !ShouldSuspendWiiControls(0))
    {
        current[0] += clients[0].wiimoteAimPitch;
        current[1] += clients[0].wiimoteAimYaw;
    }
    float delta[3];
    AnglesSubtract(current, swayViewAngles, delta);
    // Scales the turn to a 60th of a second, so sway does not depend on frame rate: 4 degrees over
    // a 30th count as 2.
    float perTick = 1.0f / (60.0f * dt);
    for (float& d : delta)
        d *= perTick;
    // Only pitch and yaw are limited, as roll is not used below.
    for (int i = 0; i < 2; ++i)
    {
        if (delta[i] > maxAngle)
            delta[i] = maxAngle;
        else if (delta[i] < -maxAngle)
            delta[i] = -maxAngle;
    }
    swayOffset[1] = DiffTrack(delta[1] * horizScale, swayOffset[1], lerpSpeed, dt);
    swayOffset[2] = DiffTrack(delta[0] * vertScale, swayOffset[2], lerpSpeed, dt);
    swayAngles[0] = DiffTrackAngle(delta[0] * pitchScale, swayAngles[0], lerpSpeed, dt);
    swayAngles[1] = DiffTrackAngle(delta[1] * yawScale, swayAngles[1], lerpSpeed, dt);
    // Stored last, since the old angles were needed for the difference.
    for (int i = 0; i < 3; ++i)
        swayViewAngles[i] = current[i];
}

// Fraction 0 gives vProneOfs and 1 gives vDuckedOfs; 2 and 6 at 0.25 give 3. The fraction is not
// clamped.
void BG_CalcVehicleTurretWeaponPosOffset(float frac, const WeaponDef* def, float* offset)
{
    for (int i = 0; i < 3; ++i)
        offset[i] = def->vProneOfs[i] + frac * (def->vDuckedOfs[i] - def->vProneOfs[i]);
}
