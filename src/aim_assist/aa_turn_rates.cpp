// Turn rates: the look axes reshaped by the response curve and axis scaling, turned into view turning
// from the hip and sight rates, sensitivity, zoom and the pointer's ramp, with acceleration.
#include "aim_assist/aim_assist.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/graph_float.h"
#include "core/q_math.h"
#include "platform/gamer_profile.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"

#include <algorithm>
#include <cmath>

// Computes how far one command's look input turns the view and adds it to the output angles.
// AimAssist_ApplyTurnRates drives the work: it takes reshaped axes from AimAssist_CalcAdjustedAxis
// and scales from AimAssist_CalcSlowdown, and multiplies them into rates blended by adsLerp. The
// client's record in aaGlobArray must already hold this command's adsLerp and region sizes, and it
// carries pitchDelta and yawDelta over to the next command for the acceleration. The predicates on
// the player state decide when turning is zeroed and when the pointer's pitch is left to a later
// step.
extern const dvar_s* wii_nunchuk_aiming_invert_pitch;

namespace
{
// Shared by every local client: the weapon position fraction of the previous command.
float s_prevWeaponPosFrac;

// A null dvar counts as off, so a setting that is not registered disables its feature instead of
// crashing.
bool On(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

bool UsingTurretOrVehicle(const playerState_s* ps)
{
    return (ps->eFlags & (0x100 | 0x200 | 0x4000)) != 0;
}

bool ScriptedOrFrozen(const playerState_s* ps)
{
    return (ps->pm_flags & (0x800 | 0x100000)) != 0;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// The ramp of one pointer axis: 0 inside the dead zone, rising to 1 at the threshold.
float RampFactor(float deadZone, float pos, float threshold)
{
    // The threshold is tested first and cuts the curve short, since the root is scaled to reach 1
    // only at full deflection. With a dead zone of 0.9 and a threshold of 0.95, a position of 0.94
    // gives sqrt(0.04 / 0.1), about 0.63, and 0.95 gives 1.
    if (pos >= threshold)
        return 1.0f;
    if (pos > deadZone)
        return sqrtf((pos - deadZone) / (1.0f - deadZone));
    return 0.0f;
}
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
// Clears the state that lives outside aaGlobArray, so that the first command of a test with a
// fraction above 0 counts as a rising weapon.
void AimAssist_ResetTurnRatesForTest()
{
    s_prevWeaponPosFrac = 0.0f;
}
#endif

void AimAssist_CalcAdjustedAxis(const AimInput* input, float* pitchAxis, float* yawAxis)
{
    float pitch = input->pitchAxis, yaw = input->yawAxis;
    if (On(aim_input_graph_enabled))
    {
        // The graph is sampled at the length of the deflection and the result scales both axes,
        // which keeps their ratio. A full diagonal of (1, 1) has length 1.41 and is clamped to 1.
        float deflection = Clamp01(sqrtf(pitch * pitch + yaw * yaw));
        float g = GraphFloat_GetValue(&aaInputGraph[aim_input_graph_index->current.integer], deflection);
        float inPitch = pitch, inYaw = yaw;
        pitch *= g;
        yaw *= g;
        if (On(aim_input_graph_debug))
        {
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Input Pit = %f, Output Pit = %f\n", inPitch, pitch);
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Input Yaw = %f, Output Yaw = %f\n", inYaw, yaw);
        }
    }
    if (On(aim_scale_view_axis))
    {
        // The smaller axis shrinks by the gap between the two: pitch 0.25 with yaw 0.75 becomes
        // 0.25 * (1 - 0.5) = 0.125, while yaw stays. Equal axes take the else branch with a factor
        // of 1.
        float ap = Clamp01(fabsf(pitch)), ay = Clamp01(fabsf(yaw));
        if (ap > ay)
            yaw *= 1.0f - (ap - ay);
        else
            pitch *= 1.0f - (ay - ap);
    }
    *pitchAxis = pitch;
    *yawAxis = yaw;
}

// Tells only whether slowdown may apply to this player; AimAssist_CalcSlowdown then looks for a
// target.
bool AimAssist_IsSlowdownActive(const AimInput* input)
{
    const playerState_s* ps = input->ps;
    if (!On(wii_aimassist_enabled) || !On(aim_slowdown_enabled))
        return false;
    int weapon = AimAssist_GetWeaponIndex(input->localClientNum, ps);
    if (!weapon)
        return false;
    // Tested before the ammo and pointer conditions, so those do not hold back a mounted player.
    if (UsingTurretOrVehicle(ps))
        return true;
    if (BG_WeaponAmmo(ps, weapon) <= 0)
        return false;
    bool pointer = AimAssist_IsPointerDevice(input->localClientNum);
    // Only the fully raised sight (exactly 1) is excluded here; a pointer still gets slowdown from
    // the hip and during the transition.
    if (pointer && ps->fWeaponPosFrac == 1.0f && !On(wii_ads_sticky_aim_enabled))
        return false;
    if (pointer && On(wii_precision_enabled) && ps->fPrecisionFrac > 0.0f)
        return false;
    return true;
}

// Neutral scales and a cleared flag are stored first, so every early return leaves the turning at
// full speed.
void AimAssist_CalcSlowdown(const AimInput* input, float* pitchScale, float* yawScale)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    *pitchScale = 1.0f;
    *yawScale = 1.0f;
    g->aimSlowdownActive = false;
    if (!AimAssist_IsSlowdownActive(input))
        return;
    const WeaponDef* def = BG_GetWeaponDef(AimAssist_GetWeaponIndex(input->localClientNum, input->ps));
    if (!def)
        return;
    // The range follows the sight blend: 1000 from the hip and 2000 in the sight give 1250 at an
    // adsLerp of 0.25.
    float range = def->aimAssistRange + g->adsLerp * (def->aimAssistRangeAds - def->aimAssistRange);
    if (AimAssist_GetBestTarget(g, range, g->tweakables.slowdownRegionWidth,
                                g->tweakables.slowdownRegionHeight))
    {
        *pitchScale = AimAssist_LerpDvars(aim_slowdown_pitch_scale, aim_slowdown_pitch_scale_ads, g->adsLerp);
        *yawScale = AimAssist_LerpDvars(aim_slowdown_yaw_scale, aim_slowdown_yaw_scale_ads, g->adsLerp);
        // The next command's AimAssist_UpdateTweakables reads this flag and picks the extended
        // region, so a target once caught is held over a different area than the one that caught
        // it.
        g->aimSlowdownActive = true;
    }
    // Throwing keeps its full vertical aim.
    if (AimAssist_IsPlayerUsingOffhand(input))
        *pitchScale = 1.0f;
    if (On(aim_slowdown_debug))
    {
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target slowdown pitch scale = %f\n", *pitchScale);
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target slowdown yaw scale = %f\n", *yawScale);
    }
}

// The mounted test comes first and wins over the scripted or frozen flags. Wii_ForceLookspringOff
// treats both cases alike, so the two methods can't share one condition.
bool Wii_UseCinematicControlSettings(const playerState_s* ps)
{
    if (UsingTurretOrVehicle(ps))
        return false;
    if (ScriptedOrFrozen(ps))
        return true;
    return ps->pm_type != PM_NORMAL && ps->pm_type != 6;
}

bool Wii_ForceLookspringOff(const playerState_s* ps)
{
    if (!On(wii_aim_lookspring_enabled))
        return true;
    // Any fraction other than 0 counts as sighted here, including the first moment of raising the
    // weapon.
    if (!On(wii_aim_lookspring_enabled_ads) && ps->fWeaponPosFrac != 0.0f)
        return true;
    if (UsingTurretOrVehicle(ps) || ScriptedOrFrozen(ps))
        return true;
    return ps->pm_type != PM_NORMAL && ps->pm_type != 6;
}

// The order of the tests is the rule: a dead player is disabled whatever the flags say, and
// pm_type 3 is exempt even when the frozen flags are set.
bool Wii_ShouldDisableDeltaAngles(const playerState_s* ps)
{
    if (ps->pm_type == PM_DEAD || ps->pm_type == PM_DEAD_LINKED)
        return true;
    if (ps->pm_type == 3)
        return false;
    bool nunchuk = Wii_NunchukAimingActive(ps);
    if ((ps->eFlags & 0x300) && !nunchuk)
        return true;
    // Returning here skips both the scope test and the scripted or frozen test below.
    if (ps->eFlags & 0x4000)
        return false;
    if (BG_UsingSniperScope(ps) && !nunchuk)
    {
        const dvar_s* skill = Dvar_FindVar("g_gameskill");
        if ((skill && skill->current.integer == 0) || On(wii_scope_ez_mode))
            return true;
    }
    return ScriptedOrFrozen(ps);
}

void AimAssist_ApplyTurnRates(const AimInput* input, AimOutput* output)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    const playerState_s* ps = input->ps;
    int port = CL_ControllerIndexFromLocalClient(input->localClientNum);
    // Without a controller nothing is written: the output keeps its angles and the record its old
    // deltas.
    if (port == -1)
        return;
    float s = GamerProfile_GetProfileSettings(port)->viewSensitivity;
    // A missing or near-zero sensitivity would stop all turning, so it is replaced by 1.
    if (s < 0.001f)
        s = 1.0f;
    float pa, ya, sp, sy;
    AimAssist_CalcAdjustedAxis(input, &pa, &ya);
    AimAssist_CalcSlowdown(input, &sp, &sy);

    // All factors multiply. For yaw, a hip rate of 100 with sensitivity 1.5, slowdown 0.5 and a
    // field-of-view scale of 1 gives 75.
    float pitchRate = AimAssist_LerpDvars(aim_turnrate_pitch, aim_turnrate_pitch_ads, g->adsLerp) * s * sp *
                      g->fovTurnRateScale;
    float yawRate = AimAssist_LerpDvars(aim_turnrate_yaw, aim_turnrate_yaw_ads, g->adsLerp) * s * sy *
                    g->fovTurnRateScale;
    bool pointer = GPad_IsDPD(port);
    if (pointer && ps->fPrecisionFrac > 0.0f)
    {
        pitchRate *= wii_precision_turnrate_pitch->current.value;
        yawRate *= wii_precision_turnrate_yaw->current.value;
    }
    // A maximum of 0 means no limit, not a standstill.
    if (input->pitchMax != 0.0f)
        pitchRate = std::min(pitchRate, input->pitchMax);
    if (input->yawMax != 0.0f)
        yawRate = std::min(yawRate, input->yawMax);

    // The signs are saved because the steps below work on magnitudes; they are put back when the
    // output is written.
    float pitchSign = pa < 0.0f ? -1.0f : 1.0f;
    float yawSign = ya < 0.0f ? -1.0f : 1.0f;
    bool cinematic = Wii_UseCinematicControlSettings(ps);
    bool nunchuk = Wii_NunchukAimingActive(ps);
    if (pointer && On(aim_turnrate_ramp_enabled) && !nunchuk)
    {
        // The pointer's position equals the clamped look axes of the command.
        float pointerX = fabsf(std::clamp(input->yawAxis, -1.0f, 1.0f));
        float pointerY = fabsf(std::clamp(input->pitchAxis, -1.0f, 1.0f));
        float lerp = g->adsLerp;
        float yawDead =
            cinematic ? 0.9f
                      : fabsf(AimAssist_LerpDvars(wii_aim_deadzone_width, wii_aim_deadzone_width_ads, lerp));
        float yawFactor = RampFactor(yawDead, pointerX, 0.95f);
        float pitchFactor = 0.0f;
        // If neither branch is taken, lookspring is on for the current stance and the factor stays
        // 0. That 0 is not used, because the pitch axis is then left alone below.
        if ((!On(wii_aim_lookspring_enabled) || cinematic) && lerp == 0.0f)
            pitchFactor =
                RampFactor(cinematic ? 0.8f : fabsf(wii_aim_deadzone_height->current.value), pointerY, 0.9f);
        else if ((!On(wii_aim_lookspring_enabled_ads) || cinematic) && lerp > 0.0f)
            pitchFactor = RampFactor(
                cinematic
                    ? 0.9f
                    : fabsf(AimAssist_LerpDvars(wii_aim_deadzone_height, wii_aim_deadzone_height_ads, lerp)),
                pointerY, 0.9f);
        float r = cinematic
                      ? 0.4f
                      : AimAssist_LerpDvars(aim_turnrate_ramp_factor, aim_turnrate_ramp_factor_ads, lerp);
        yawFactor *= r;
        pitchFactor *= r;
        if (cinematic)
            pitchFactor *= 1.5f;
        // The ramp factor may exceed 1 after the multiplication, so it is clamped before use. The
        // root lifts small yaw deflections: 0.25 turns like 0.5. Pitch stays linear.
        ya = ya == 0.0f ? 0.0f : Clamp01(yawFactor) * sqrtf(fabsf(ya));
        bool lookspringOff =
            lerp == 0.0f ? !On(wii_aim_lookspring_enabled) : !On(wii_aim_lookspring_enabled_ads);
        if (cinematic || lookspringOff)
            pa = Clamp01(Clamp01(pitchFactor) * fabsf(pa));
    }
    else
    {
        yawRate *= 0.8f;
    }

    float tp = pitchRate * fabsf(pa);
    float ty = yawRate * fabsf(ya);
    if (On(aim_accel_turnrate_enabled))
    {
        float a = aim_accel_turnrate_lerp->current.value * s;
        // Speeding up is gradual; slowing down is immediate.
        g->pitchDelta = g->pitchDelta < tp ? LinearTrack(tp, g->pitchDelta, a, input->deltaTime) : tp;
        g->yawDelta = g->yawDelta < ty ? LinearTrack(ty, g->yawDelta, a, input->deltaTime) : ty;
        if (On(aim_accel_turnrate_debug))
        {
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target Pit = %f, Current Pit = %f\n", tp, g->pitchDelta);
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target Yaw = %f, Current Yaw = %f\n", ty, g->yawDelta);
        }
    }
    else
    {
        g->pitchDelta = tp;
        g->yawDelta = ty;
    }
    if (nunchuk)
    {
        // The stored delta is negated rather than pitchSign, so the sign applied at the end still
        // follows the stick.
        if (On(wii_nunchuk_aiming_invert_pitch))
            g->pitchDelta = -g->pitchDelta;
        float scale = BG_UsingSniperScope(ps) ? 0.35f : 0.5f;
        g->pitchDelta *= scale;
        g->yawDelta *= scale;
    }
    float f = ps->fWeaponPosFrac;
    // While the weapon rises to the sight the auto-aim turns the view instead.
    if (f > 0.0f && f < 1.0f && f > s_prevWeaponPosFrac &&
        (On(aim_autoaim_enabled) || On(aim_pseudo_autoaim_enabled)))
        g->pitchDelta = g->yawDelta = 0.0f;
    if (Wii_ShouldDisableDeltaAngles(ps))
        g->pitchDelta = g->yawDelta = 0.0f;
    // Stored only after the comparison above, which needs the previous command's value to tell
    // raising from lowering.
    s_prevWeaponPosFrac = f;

    // With lookspring the pitch rate is handed on through curPitchTurnRate, which the pipeline
    // passes to Wii_AimAdjustment, and the output pitch is not touched here.
    if (pointer && !Wii_ForceLookspringOff(ps))
        g->curPitchTurnRate = pitchRate;
    else
        output->pitch += pitchSign * g->pitchDelta * input->deltaTime;
    output->yaw += yawSign * g->yawDelta * input->deltaTime;
}
