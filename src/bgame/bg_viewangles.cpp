// The view step of a move: the command's angles become the view, held inside the pitch limits, a
// script range, a cone around a ladder or around the prone body; the eye leans sideways and the
// pointer's precision aim blends in. Every clamp moves delta_angles by what it clamps away, so the
// clamp holds on later moves without the client having to know about it.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "platform/dpd_filter.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"

#include <cmath>

namespace
{
// Computes a player's view from the command angles plus delta_angles, then narrows it according to
// what the player is doing. PM_UpdateViewAngles is the dispatcher: it applies the pitch limits
// first and then picks the range, mantle, ladder and prone steps, with lean last because it traces
// along the final yaw. The clamps work on the already updated viewangles, so they must follow
// PM_ClampViewAngles. PM_UpdatePrecisionADS is a separate step, and keeps its start times outside
// the player state.
constexpr float SHORT_TO_ANGLE = 360.0f / 65536.0f;
constexpr float PRONE_PITCH_CONE = 45.0f;
constexpr float PRONE_TURN_RATE = 55.0f; // degrees per second
constexpr float LEAN_LIMIT = 0.5f;
constexpr float LEAN_LIMIT_PRONE = 0.25f;
constexpr int MASK_LEAN = 0x0381C813;
constexpr int PMF_PRONE_NO_TURN = 0x8000000;
constexpr float PRONE_HALF_WIDTH = 15.0f;
constexpr float PRONE_HEIGHT = 30.0f;

// The mask wraps negative and oversized values into one turn, so the result is at least 0 and
// below 360: 16384 gives 90, and -16384 gives 270.
float ShortToAngle(int value)
{
    return static_cast<float>(value & 0xFFFF) * SHORT_TO_ANGLE;
}

// The result runs from -180 up to but not including 180: 270 becomes -90, and 180 itself becomes
// -180.
float Normalise180(float a)
{
    return 360.0f * (a / 360.0f - std::floor(a / 360.0f + 0.5f));
}

bool IsDead(const playerState_s* ps)
{
    return ps->pm_type == PM_DEAD || ps->pm_type == PM_DEAD_LINKED;
}

bool RidesSomething(const playerState_s* ps)
{
    return (ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) != 0;
}

// Holds one view axis within range of base; what is clamped away moves into delta_angles.
void ClampAxisAround(playerState_s* ps, int axis, float base, float range, bool normalise180)
{
    // The difference is base minus view, so a positive d means the view lies below base. With base
    // 100, range 30 and view 60, d is 40 and excess 10: delta_angles grows by 10 and the view is
    // held at 70.
    float d = AngleDelta(base, ps->viewangles[axis]);
    float excess;
    if (d > range)
        excess = d - range;
    else if (d < -range)
        excess = d + range;
    else
        return;
    ps->delta_angles[axis] += excess;
    float held = excess > 0.0f ? base - range : base + range;
    ps->viewangles[axis] = normalise180 ? Normalise180(held) : AngleNormalize360(held);
}

// The precision-aim transition of each side starts at its own time: the server and the prediction run
// the same move on different states and must not move each other's start.
int s_precisionStartTime[PMOVE_HANDLER_COUNT];

// Selects a preset only when it changes, as the precision step asks for one on each move while
// aiming.
void SelectFilterPresetIfNotCurrent(WiiFilterPresetIndex preset)
{
    if (!curWiiFilterPreset || curWiiFilterPreset->current.integer != preset)
        Wii_SelectFilterPreset(preset);
}

void PM_ClampViewAngles(playerState_s* ps, usercmd_s* cmd)
{
    float up = ps->pm_type == PM_UFO ? 90.0f : player_view_pitch_up->current.value;
    float down = ps->pm_type == PM_UFO ? 90.0f : player_view_pitch_down->current.value;
    for (int i = 0; i < 3; ++i)
    {
        // With a command angle of 90, a delta of 0 and a lower limit of 85, the delta becomes -5
        // and the view 85. When the command then returns to 89, the view is 84 at once, with no
        // dead travel to undo.
        float cmdAngle = ShortToAngle(cmd->angles[i]);
        float a = Normalise180(cmdAngle + ps->delta_angles[i]);
        if (i == 0)
        {
            if (a > down)
            {
                ps->delta_angles[0] = down - cmdAngle;
                a = down;
            }
            else if (a < -up)
            {
                ps->delta_angles[0] = -up - cmdAngle;
                a = -up;
            }
        }
        ps->viewangles[i] = Normalise180(a);
    }
}
} // namespace

void PM_UpdateViewAngles_Clamp(playerState_s* ps, usercmd_s* cmd)
{
    PM_ClampViewAngles(ps, cmd);
}

void PM_UpdateViewAngles_RangeLimited(playerState_s* ps, float)
{
    for (int i = 0; i < 2; ++i)
    {
        // Differences between angles never exceed 180 degrees, so a range of 180 or more means
        // that the axis is free. Roll is not limited.
        if (ps->viewAngleClampRange[i] < 180.0f)
            ClampAxisAround(ps, i, ps->viewAngleClampBase[i], ps->viewAngleClampRange[i], false);
    }
}

void PM_UpdateViewAngles_LadderClamp(playerState_s* ps)
{
    // The allowed yaw is centred on the direction opposite to vLadderVec.
    ClampAxisAround(ps, 1, vectoyaw(ps->vLadderVec) + 180.0f, bg_ladder_yawcap->current.value, false);
}

int BG_CheckProneTurned(playerState_s* ps, float newProneYaw, unsigned char handler)
{
    // The tested yaw lies between the view and the new body yaw. For d = 60, f is 0.25, the test
    // yaw is 45 degrees from newProneYaw towards the view, and the last argument is 48.75. For d =
    // 0 the body yaw itself is tested, with 50.
    float d = AngleDelta(newProneYaw, ps->viewangles[1]);
    float f = std::fabs(d) / 240.0f;
    float testYaw = AngleNormalize360(newProneYaw - (1.0f - f) * d);
    return BG_CheckProne(ps->clientNum, ps->origin, PRONE_HALF_WIDTH, PRONE_HEIGHT, testYaw, &ps->fTorsoPitch,
                         &ps->fWaistPitch, true, ps->groundEntityNum != ENTITYNUM_NONE, true, handler,
                         PCT_CLIENT, 45.0f * f + 50.0f * (1.0f - f));
}

// delta must be proneDirection minus the view yaw, taken after any turn of the body; an older
// value would clamp by the wrong amount.
void PM_UpdateViewAngles_ProneYawClamp(playerState_s* ps, float delta)
{
    float cap = bg_prone_yawcap->current.value;
    float excess;
    if (delta > cap)
        excess = delta - cap;
    else if (delta < -cap)
        excess = delta + cap;
    else
        return;
    ps->delta_angles[1] += excess;
    ps->viewangles[1] =
        AngleNormalize360(excess > 0.0f ? ps->proneDirection - cap : ps->proneDirection + cap);
}

void PM_UpdateViewAngles_PronePitchClamp(playerState_s* ps)
{
    ClampAxisAround(ps, 0, ps->proneTorsoPitch, PRONE_PITCH_CONE, true);
}

void PM_UpdateViewAngles_Prone(playerState_s* ps, float msec, usercmd_s* cmd, unsigned char handler)
{
    bool noTurn = (ps->pm_flags & PMF_PRONE_NO_TURN) != 0;
    float d = AngleDelta(ps->proneDirection, ps->viewangles[1]);
    bool moving = cmd->forwardmove != 0 || cmd->rightmove != 0;
    // The body starts to follow 5 degrees before the yaw cap, or as soon as the player moves while
    // it is not aligned with the view.
    if (!noTurn && (std::fabs(d) > bg_prone_yawcap->current.value - 5.0f || (moving && d != 0.0f)))
    {
        // At 55 degrees per second, a 50 ms move turns the body by at most 2.75 degrees. A smaller
        // difference is closed exactly, so the body does not overshoot.
        float maxTurn = PRONE_TURN_RATE * msec / 1000.0f;
        float target;
        if (std::fabs(d) < maxTurn)
            target = ps->viewangles[1];
        else
            target = AngleNormalize360(ps->proneDirection + (d > 0.0f ? -maxTurn : maxTurn));
        BG_CheckProneTurned(ps, target, handler);
        ps->proneDirection = target;
    }
    // Measured again because proneDirection may have just moved; the checks and the yaw clamp
    // below need the new difference.
    d = AngleDelta(ps->proneDirection, ps->viewangles[1]);
    if (d != 0.0f && !noTurn)
        BG_CheckProneTurned(ps, ps->proneDirection, handler);
    PM_UpdateViewAngles_ProneYawClamp(ps, d);
    PM_UpdateViewAngles_PronePitchClamp(ps);
}

void PM_UpdateLean(playerState_s* ps, float msec, usercmd_s* cmd,
                   void (*trace)(trace_t*, const float*, const float*, const float*, const float*, int, int,
                                 const col_prim_t*, int))
{
    // Holding both lean buttons adds up to 0, which eases the lean back just like holding none.
    float input = 0.0f;
    if ((cmd->buttons & (BUTTON_LEANLEFT | BUTTON_LEANRIGHT)) &&
        !(ps->pm_flags & (PMF_FROZEN | PMF_NO_LEAN)) && !IsDead(ps) &&
        (ps->groundEntityNum != ENTITYNUM_NONE || ps->pm_type == PM_NORMAL_LINKED))
    {
        if (cmd->buttons & BUTTON_LEANLEFT)
            input -= 1.0f;
        if (cmd->buttons & BUTTON_LEANRIGHT)
            input += 1.0f;
    }
    if (RidesSomething(ps))
        input = 0.0f;

    float limit = PM_GetEffectiveStance(ps) == PM_STANCE_PRONE ? LEAN_LIMIT_PRONE : LEAN_LIMIT;
    float lean = ps->leanf;
    if (input == 0.0f)
    {
        // A full lean takes 280 ms to undo, and 350 ms to reach in the other branch. Stopping at 0
        // keeps a long move from swinging to the other side.
        float step = msec / 280.0f * limit;
        if (lean > 0.0f)
            lean = std::fmax(lean - step, 0.0f);
        else if (lean < 0.0f)
            lean = std::fmin(lean + step, 0.0f);
    }
    else
    {
        float step = msec / 350.0f * limit;
        float target = input * limit;
        // Moves towards the target from either side, so a lean of 0.5 also shrinks gradually to
        // 0.25 when the player goes prone.
        lean = lean < target ? std::fmin(lean + step, target) : std::fmax(lean - step, target);
    }

    if (lean != 0.0f && ps->pm_type != PM_NORMAL_LINKED)
    {
        float eye[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
        float full[3] = {eye[0], eye[1], eye[2]};
        // The trace goes to the full lean position, not the current one, so its fraction can be
        // turned into a limit for the lean.
        AddLeanToPosition(full, ps->viewangles[1], lean > 0.0f ? 1.0f : -1.0f, 16.0f, 20.0f);
        const float mins[3] = {-8.0f, -8.0f, -8.0f};
        const float maxs[3] = {8.0f, 8.0f, 8.0f};
        trace_t tr{};
        trace(&tr, eye, mins, maxs, full, ps->clientNum, MASK_LEAN, nullptr, 0);
        float allowed = UnGetLeanFraction(tr.fraction);
        // An obstructed lean is cut at once, without easing.
        if (std::fabs(lean) > allowed)
            lean = lean > 0.0f ? allowed : -allowed;
    }
    ps->leanf = lean;
}

void PM_UpdateViewAngles(playerState_s* ps, float msec, usercmd_s* cmd, unsigned char handler)
{
    auto trace =
        pmoveHandlers[handler < PMOVE_HANDLER_COUNT ? int{handler} : int{PMOVE_HANDLER_SERVER}].trace;
    // A dead player's view is left untouched, but the lean still runs: its input is 0 when dead,
    // so the body eases upright.
    if (IsDead(ps))
    {
        PM_UpdateLean(ps, msec, cmd, trace);
        return;
    }
    PM_ClampViewAngles(ps, cmd);
    // This branch and the mantle one return early, so ladder, prone and lean steps do not run and
    // leanf keeps its value.
    if (RidesSomething(ps) || (ps->pm_type == PM_NORMAL_LINKED && !(ps->pm_flags & PMF_LINKED_ABSOLUTE)))
    {
        PM_UpdateViewAngles_RangeLimited(ps, 0.0f);
        return;
    }
    if (ps->pm_flags & PMF_MANTLE)
    {
        Mantle_CapView(ps);
        return;
    }
    // Applies only off the ground, and a yaw cap of 0 turns the ladder clamp off.
    if ((ps->pm_flags & PMF_LADDER) && ps->groundEntityNum == ENTITYNUM_NONE &&
        bg_ladder_yawcap->current.value != 0.0f)
        PM_UpdateViewAngles_LadderClamp(ps);
    if (ps->pm_flags & PMF_PRONE)
        PM_UpdateViewAngles_Prone(ps, msec, cmd, handler);
    if (ps->pm_type != PM_NOCLIP && ps->pm_type != PM_UFO && ps->pm_type != PM_SPECTATOR)
        PM_UpdateLean(ps, msec, cmd, trace);
}

void PM_UpdatePrecisionADS(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!wii_precision_enabled || !wii_precision_enabled->current.enabled)
    {
        // Switching the feature off drops the blend to 0 at once, without a fade.
        ps->fPrecisionFrac = 0.0f;
        return;
    }
    int& startTime = s_precisionStartTime[pm->handler < PMOVE_HANDLER_COUNT ? pm->handler : 0];
    int now = ps->commandTime;
    if (Wii_IsCameraLocked(ps) && ps->fWeaponPosFrac > 0.0f)
    {
        SelectFilterPresetIfNotCurrent(FILTER_PRECISION);
        // The start is taken only while the blend is exactly 0. The + 1 below makes the first step
        // positive, so the next move does not restart it: with 0.2 seconds the first value is
        // 0.005, and 100 ms later it is 0.505.
        if (ps->fPrecisionFrac == 0.0f)
            startTime = now;
        if (ps->fPrecisionFrac < 1.0f)
        {
            float f = static_cast<float>(now - startTime + 1) /
                      (1000.0f * wii_precision_trans_time_in->current.value);
            ps->fPrecisionFrac = std::fmin(std::fmax(f, 0.0f), 1.0f);
        }
        return;
    }
    if (ps->fPrecisionFrac > 0.0f)
    {
        // A fade out from full strength starts its clock here; the + 1 takes the value below 1 at
        // once, so this happens on a single move.
        if (ps->fPrecisionFrac == 1.0f)
            startTime = now;
        float f = 1.0f - static_cast<float>(now - startTime + 1) /
                             (1000.0f * wii_precision_trans_time_out->current.value);
        ps->fPrecisionFrac = std::fmin(std::fmax(f, 0.0f), 1.0f);
        // Returns to the ordinary aiming filter only if the weapon is still raised when the fade
        // ends.
        if (ps->fPrecisionFrac == 0.0f && ps->fWeaponPosFrac > 0.0f)
            SelectFilterPresetIfNotCurrent(FILTER_ADS);
    }
    if (ps->fPrecisionFrac <= 0.0f)
        ps->fPrecisionFrac = 0.0f;
}

#ifdef BRANDVELL_TEST_HOOKS
// The start times outlive any one player state, so tests clear them to begin from a known point.
void PM_ResetPrecisionStartTimes()
{
    for (int& t : s_precisionStartTime)
        t = 0;
}
#endif
