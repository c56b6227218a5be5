// The bob of the eye while moving: a vertical figure and a horizontal sway driven by the bob cycle that
// the footsteps advance, with an amplitude that grows with speed by stance and sprint.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "core/dvar.h"

#include <cmath>

namespace
{
constexpr float BOB_PI = 3.1415927f;
constexpr float BOB_TWO_PI = 6.2831855f;
constexpr float BOB_HALF_PI = 1.5707964f;
constexpr int BOB_X = 0;
constexpr int BOB_Y = 1;

float Amp(const dvar_s* amplitude, int axis, float speed, float scale = 1.0f)
{
    return scale * speed * amplitude->current.vector[axis];
}
} // namespace

float BG_GetBobCycle(const playerState_s* ps)
{
    return BOB_TWO_PI + 2.0f * (BOB_PI * static_cast<float>(ps->bobCycle & 0xFF) / 255.0f);
}

// The two axes test sprint and crouch in opposite order: a crouched sprinter bobs vertically like a
// sprinter and sideways like a crouched player.
float BG_GetVerticalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                              float sprintScale)
{
    float amp;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
        amp = Amp(bg_bobAmplitudeProne, BOB_Y, speed);
    else if (ps->pm_flags & PMF_SPRINTING)
        amp = Amp(bg_bobAmplitudeSprinting, BOB_Y, speed, sprintScale);
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
        amp = Amp(bg_bobAmplitudeDucked, BOB_Y, speed);
    else
        amp = Amp(bg_bobAmplitudeStanding, BOB_Y, speed);
    amp = std::fmin(amp, maxAmp);
    return amp * 0.75f * (std::sin(2.0f * cycle) + 0.2f * std::sin(4.0f * cycle + BOB_HALF_PI));
}

float BG_GetHorizontalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                                float sprintScale)
{
    float amp;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
        amp = Amp(bg_bobAmplitudeProne, BOB_X, speed);
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
        amp = Amp(bg_bobAmplitudeDucked, BOB_X, speed);
    else if (ps->pm_flags & PMF_SPRINTING)
        amp = Amp(bg_bobAmplitudeSprinting, BOB_X, speed, sprintScale);
    else
        amp = Amp(bg_bobAmplitudeStanding, BOB_X, speed);
    amp = std::fmin(amp, maxAmp);
    return amp * std::sin(cycle);
}
