// The stance step of a move: stand, crouch or prone from the command's stance buttons, the stances
// scripts allow, water, weapons and the room around the player; the box follows the eye-height target,
// and the eye moves towards it along fixed curves that can reverse half way.
#include "bgame/bg_local.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "bgame/bg_weapons.h"
#include "core/com_print.h"
#include "core/q_angles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Command times wrap as the console's 32-bit clock does, so a lerp that runs across the wrap keeps going.
int PM_LerpElapsed(int now, int since)
{
    // The subtraction is unsigned because a signed one would overflow when the clock passes the
    // top of an int. With now at -2147483646 and since at 2147483646 the result is 4, the
    // milliseconds that really passed.
    return static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

// Despite the name, SetBox gives this half width to the standing and crouching boxes as well, so
// changing it changes all three.
constexpr float PRONE_HALF_WIDTH = 15.0f;
constexpr float PRONE_HEIGHT = 30.0f;
constexpr float PRONE_FEET_DIST = 50.0f;
constexpr float BOX_TOP_STAND = 70.0f;
constexpr float BOX_TOP_CROUCH = 50.0f;
constexpr float BOX_TOP_PRONE = 30.0f;
constexpr float LINEAR_VIEWHEIGHT_RATE = 180.0f; // units per second
constexpr float PRONE_PITCH_RATE = 70.0f;        // degrees per second
// Stance room tests ignore other bodies.
constexpr int MASK_STANCE_TEST_KEEP = ~CONTENTS_BODY_BITS;

// The order matters: ReplaceRequest uses these values as indexes into its events array.
enum StanceRequest
{
    REQUEST_STAND,
    REQUEST_CROUCH,
    REQUEST_PRONE,
};

// Each row holds the percent of the lerp done, the eye height there and an offset. Rows must start
// at 0, rise in percent and end with -1, because the lookup starts at row 1 and stops only at that
// mark.
const viewLerpWaypoint_s viewLerp_StandCrouch[] = {
    {0, 60.0f, 0},  {1, 59.5f, 0},  {4, 58.5f, 0},   {30, 56.0f, 0}, {80, 44.0f, 0},
    {90, 41.5f, 0}, {95, 40.5f, 0}, {100, 40.0f, 0}, {-1, 0.0f, 0},
};
// The exact mirror of viewLerp_StandCrouch: 30 percent down and 70 percent up both give 56. A
// reversal at 100 minus the percent done therefore keeps the eye where it was, so edit the two
// tables together.
const viewLerpWaypoint_s viewLerp_CrouchStand[] = {
    {0, 40.0f, 0},  {5, 40.5f, 0},  {10, 41.5f, 0},  {20, 44.0f, 0}, {70, 56.0f, 0},
    {96, 58.5f, 0}, {99, 59.5f, 0}, {100, 60.0f, 0}, {-1, 0.0f, 0},
};
// The eye does not sink evenly: it dips to 15 half way, rises to 18 at 70 percent and ends at 11.
// This curve and viewLerp_ProneCrouch are not mirrors; half way they give 15 and 25.
const viewLerpWaypoint_s viewLerp_CrouchProne[] = {
    {0, 40.0f, 0},  {11, 38.0f, 0}, {22, 33.0f, 0}, {34, 25.0f, 0},  {45, 16.0f, 0}, {50, 15.0f, 0},
    {55, 16.0f, 0}, {70, 18.0f, 0}, {90, 17.0f, 0}, {100, 11.0f, 0}, {-1, 0.0f, 0},
};
const viewLerpWaypoint_s viewLerp_ProneCrouch[] = {
    {0, 11.0f, 0},  {5, 10.0f, 0},  {30, 21.0f, 0},  {50, 25.0f, 0},
    {67, 31.0f, 0}, {83, 34.0f, 0}, {100, 40.0f, 0}, {-1, 0.0f, 0},
};

// The direction counts only for crouch, which can be reached from above or below. Prone is reached
// only from crouch and stand only from crouch, so their target alone picks the curve.
const viewLerpWaypoint_s* LerpTable(int lerpTarget, int down)
{
    switch (lerpTarget)
    {
    case PM_VIEWHEIGHT_PRONE:
        return viewLerp_CrouchProne;
    case PM_VIEWHEIGHT_CROUCH:
        return down ? viewLerp_StandCrouch : viewLerp_ProneCrouch;
    default:
        return viewLerp_CrouchStand;
    }
}

// Changes only the move's box, not the player state. The bottom stays at the origin, so a change
// of stance moves just the top.
void SetBox(pmove_t* pm, float top)
{
    pm->mins[0] = pm->mins[1] = -PRONE_HALF_WIDTH;
    pm->mins[2] = 0.0f;
    pm->maxs[0] = pm->maxs[1] = PRONE_HALF_WIDTH;
    pm->maxs[2] = top;
}

// Whether a box of the given top fits standing where the player is.
bool StanceBoxFits(pmove_t* pm, float top)
{
    // The sides of the box come from pm, so SetBox must have run earlier in the move; PM_CheckDuck
    // does that first. The trace starts and ends at the origin, which makes it a test of the place
    // itself and not of a path.
    playerState_s* ps = pm->ps;
    const float mins[3] = {pm->mins[0], pm->mins[1], pm->mins[2]};
    const float maxs[3] = {pm->maxs[0], pm->maxs[1], top};
    trace_t tr{};
    PM_trace(pm, &tr, ps->origin, mins, maxs, ps->origin, ps->clientNum,
             pm->tracemask & MASK_STANCE_TEST_KEEP);
    return !tr.allsolid;
}

// Clearing comes before setting, so a bit passed in both arguments ends up set.
void SetStance(playerState_s* ps, int set, int clear)
{
    ps->pm_flags = (ps->pm_flags & ~clear) | set;
}

// The hint travels as the event's parameter. CheckDuckRequest sends 1 when there was no room to
// stand and 2 when there was no room to crouch; other callers leave it 0.
void ForceEvent(playerState_s* ps, int event, unsigned int hint = 0)
{
    BG_AddPredictableEventToPlayerstate(event, hint, ps);
}

// Reads the flags as they are now, so before SetStance runs it tells the stance the player had
// when the move began.
bool Standing(const playerState_s* ps)
{
    return !(ps->pm_flags & (PMF_PRONE | PMF_DUCKED));
}

// Prone wins when both buttons are set.
StanceRequest RequestOf(int buttons)
{
    if (buttons & BUTTON_PRONE)
        return REQUEST_PRONE;
    return (buttons & BUTTON_CROUCH) ? REQUEST_CROUCH : REQUEST_STAND;
}

// Rewrites the command's stance buttons to a replacement stance and tells the client.
void ReplaceRequest(pmove_t* pm, StanceRequest to)
{
    // Both bits go first, so that a later RequestOf on the same command returns exactly the
    // replacement stance.
    pm->cmd.buttons &= ~(BUTTON_PRONE | BUTTON_CROUCH);
    if (to == REQUEST_PRONE)
        pm->cmd.buttons |= BUTTON_PRONE;
    else if (to == REQUEST_CROUCH)
        pm->cmd.buttons |= BUTTON_CROUCH;
    // Indexed by StanceRequest, so the entries must stay in the enum's order.
    static constexpr int events[] = {EV_STANCE_FORCE_STAND, EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_PRONE};
    ForceEvent(pm->ps, events[to]);
}

// Called by ChooseViewHeightTarget on the two changes that matter to the torso: the eye target
// becoming prone and the eye target leaving prone.
void ResetTorso(pmove_t* pm)
{
    pm->proneChange = 1;
    BG_PlayAnim(pm->ps, 0, ANIM_BP_TORSO, 0, 0, 1, 1);
}

// Moves an angle by at most maxStep the short way round and lands on the target when it is within
// reach. From 10 towards 0 with a step of 3.5 the result is 6.5.
float TurnTowards(float current, float target, float maxStep)
{
    float d = AngleDelta(target, current);
    if (d == 0.0f)
        return current;
    float a = std::fabs(d) <= maxStep ? target : current + (d > 0.0f ? maxStep : -maxStep);
    // Brings the result into the range from -180 up to 180: 190 becomes -170.
    return 360.0f * (a / 360.0f - std::floor(a / 360.0f + 0.5f));
}

// Turns a trace fraction into the point reached: 0 gives start and 1 gives end.
void EndPos(const float* start, const float* end, float fraction, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + fraction * (end[i] - start[i]);
}

// The linked player (no prone): stand or crouch within what scripts allow.
void CheckDuckLinked(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    bool noStand = (ps->pm_flags & PMF_NO_STAND) != 0;
    bool noCrouch = (ps->pm_flags & PMF_NO_CROUCH) != 0;
    StanceRequest request = RequestOf(pm->cmd.buttons);
    // A prone request always enters here, even with no script limit, since a linked player cannot
    // lie down.
    if (noStand || noCrouch || request == REQUEST_PRONE)
    {
        // With both stances forbidden no replacement exists. Past this check at least one is
        // allowed, which the last choice of each case below relies on.
        if (noStand && noCrouch)
            Com_Error(ERR_DROP, "All stances (standing & crouching) disallowed for linked player");
        StanceRequest to = request;
        if (request == REQUEST_PRONE)
            to = (Standing(ps) && !noStand) ? REQUEST_STAND : (!noCrouch ? REQUEST_CROUCH : REQUEST_STAND);
        else if (request == REQUEST_CROUCH && noCrouch)
            to = REQUEST_STAND;
        else if (request == REQUEST_STAND && noStand)
            to = REQUEST_CROUCH;
        if (to != request)
            ReplaceRequest(pm, to);
    }
    // Reads the buttons again, because ReplaceRequest may have rewritten them. In a vehicle the
    // player is kept standing whatever the buttons say.
    if ((pm->cmd.buttons & (BUTTON_PRONE | BUTTON_CROUCH)) && !(ps->eFlags & EF_VEHICLE_ACTIVE))
        SetStance(ps, PMF_DUCKED, PMF_PRONE);
    else
        SetStance(ps, 0, PMF_PRONE | PMF_DUCKED);
}

// A request for a stance a script forbids becomes the nearest allowed one.
void ReplaceForbiddenRequest(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    bool noStand = (ps->pm_flags & PMF_NO_STAND) != 0;
    bool noCrouch = (ps->pm_flags & PMF_NO_CROUCH) != 0;
    bool noProne = (ps->pm_flags & PMF_NO_PRONE) != 0;
    if (!noStand && !noCrouch && !noProne)
        return;
    // This check is what makes the last fallback of each chain below valid: when two stances are
    // forbidden, the third must be allowed.
    if (noStand && noCrouch && noProne)
        Com_Error(ERR_DROP, "All stances disallowed for player");
    // The replacement depends on the present stance as well as on the request. If standing is
    // forbidden, a prone player stays prone when he may, while others crouch; if crouching is
    // forbidden, a standing player goes prone when he may, while others stand up when they may.
    StanceRequest request = RequestOf(pm->cmd.buttons);
    StanceRequest to = request;
    if (request == REQUEST_PRONE && noProne)
        to = (Standing(ps) && !noStand) ? REQUEST_STAND : (!noCrouch ? REQUEST_CROUCH : REQUEST_STAND);
    else if (request == REQUEST_CROUCH && noCrouch)
        to = (Standing(ps) && !noProne) ? REQUEST_PRONE : (!noStand ? REQUEST_STAND : REQUEST_PRONE);
    else if (request == REQUEST_STAND && noStand)
        to = ((ps->pm_flags & PMF_PRONE) && !noProne) ? REQUEST_PRONE
                                                      : (!noCrouch ? REQUEST_CROUCH : REQUEST_PRONE);
    if (to != request)
        ReplaceRequest(pm, to);
}

// Settles the command's buttons first and then tries the stance they ask for. Getting lower needs
// no room test, but getting higher does, and when there is no room the old flags stay.
void CheckDuckRequest(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    bool held = (pm->cmd.buttons & BUTTON_STANCE_HELD) != 0;
    // No crouch or prone on a ladder. The buttons are cleared rather than the flags, so the rest
    // of the function treats this as an ordinary request to stand, with its room tests.
    if ((ps->pm_flags & PMF_LADDER) && (pm->cmd.buttons & (BUTTON_PRONE | BUTTON_CROUCH)))
    {
        pm->cmd.buttons &= ~(BUTTON_PRONE | BUTTON_CROUCH);
        ForceEvent(ps, EV_STANCE_FORCE_STAND);
    }
    // Must come before the request is read below, or a forbidden stance would be acted on.
    ReplaceForbiddenRequest(pm);

    StanceRequest request = RequestOf(pm->cmd.buttons);
    if (request == REQUEST_PRONE)
    {
        if (PlayerProneAllowed(pm))
        {
            SetStance(ps, PMF_PRONE, PMF_DUCKED);
        }
        else if (ps->groundEntityNum != ENTITYNUM_NONE)
        {
            // Reached only on the ground; in the air a refused prone request changes nothing and
            // sends no event. While the stance button counts as held the event is left out too.
            ps->pm_flags |= PMF_NO_STANCE_CHANGE;
            if (!held)
                ForceEvent(ps, Standing(ps) ? EV_STANCE_FORCE_STAND : EV_STANCE_FORCE_CROUCH);
        }
        return;
    }
    if (request == REQUEST_CROUCH)
    {
        if (ps->pm_flags & PMF_PRONE)
        {
            // Rising from prone needs a clear box 50 high; without it the player stays prone.
            if (StanceBoxFits(pm, BOX_TOP_CROUCH))
            {
                BG_AnimScriptEvent(ps, ANIM_ET_PRONE_TO_CROUCH, 0, 0);
                SetStance(ps, PMF_DUCKED, PMF_PRONE);
            }
            else if (!held)
            {
                ForceEvent(ps, EV_STANCE_FORCE_PRONE, 2);
            }
        }
        else if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        {
            BG_AnimScriptEvent(ps, ANIM_ET_STAND_TO_CROUCH, 0, 0);
            ps->pm_flags |= PMF_DUCKED;
        }
        return;
    }
    if (ps->pm_flags & PMF_PRONE)
    {
        // Tries the full height first and settles for a crouch. Under a ceiling 60 units up the
        // box of 70 is blocked and the box of 50 fits, so the player ducks; while he still asks to
        // stand, later moves try again through the ducked branch below.
        if (StanceBoxFits(pm, BOX_TOP_STAND))
        {
            BG_AnimScriptEvent(ps, ANIM_ET_PRONE_TO_STAND, 0, 0);
            SetStance(ps, 0, PMF_PRONE | PMF_DUCKED);
        }
        else if (StanceBoxFits(pm, BOX_TOP_CROUCH))
        {
            SetStance(ps, PMF_DUCKED, PMF_PRONE);
        }
        else if (!held)
        {
            ForceEvent(ps, EV_STANCE_FORCE_PRONE, 1);
        }
    }
    else if (ps->pm_flags & PMF_DUCKED)
    {
        if (StanceBoxFits(pm, BOX_TOP_STAND))
        {
            BG_AnimScriptEvent(ps, ANIM_ET_CROUCH_TO_STAND, 0, 0);
            ps->pm_flags &= ~PMF_DUCKED;
        }
        else if (!held)
        {
            ForceEvent(ps, EV_STANCE_FORCE_CROUCH, 1);
        }
    }
}

// Forced changes (water, vehicle, sprint): only the eye target carries the new stance on this move.
bool CheckForcedStance(pmove_t* pm, pml_t* pml)
{
    // Returns true when it forced a change. The caller then stops, so the standing box set at the
    // start of PM_CheckDuck stays for this move and the stance buttons are not read.
    playerState_s* ps = pm->ps;
    bool prone = (ps->pm_flags & PMF_PRONE) != 0;
    bool ducked = (ps->pm_flags & PMF_DUCKED) != 0;
    // Prone is tested before the general water case because it gives way in shallower water: level
    // 1 ends prone, while a crouch lasts until level 2.
    if (prone && ps->waterlevel >= 1)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        ForceEvent(ps, EV_STANCE_FORCE_CROUCH);
        ps->pm_flags &= ~PMF_PRONE;
        ps->pm_flags |= PMF_NO_STANCE_CHANGE;
        // At level 3 the crouch target just set is replaced by standing, and the stand event
        // follows the crouch event.
        if (ps->waterlevel >= 3)
        {
            ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
            ps->pm_flags &= ~(PMF_PRONE | PMF_DUCKED);
            ForceEvent(ps, EV_STANCE_FORCE_STAND);
        }
    }
    else if ((prone || ducked) && ((ps->eFlags & EF_VEHICLE_ACTIVE) || ps->waterlevel >= 2))
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        ps->pm_flags &= ~(PMF_PRONE | PMF_DUCKED);
        ForceEvent(ps, EV_STANCE_FORCE_STAND);
    }
    else if (ps->pm_flags & PMF_SPRINTING)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        ps->eFlags &= ~(EF_CROUCHING | EF_PRONE);
        ps->pm_flags &= ~(PMF_PRONE | PMF_DUCKED);
        ForceEvent(ps, EV_STANCE_FORCE_STAND);
    }
    else
    {
        return false;
    }
    // The eye has to be moved here, since the caller returns without reaching its own call.
    PM_ViewHeightAdjust(pm, pml);
    return true;
}

// Turns the stance flags into an eye target, one stage at a time: between stand and prone the
// target always stops at crouch.
void ChooseViewHeightTarget(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    // A running lerp keeps its target, so new flags wait until it has finished. CheckForcedStance
    // writes the target directly instead, which is how a lerp can be turned round in mid course.
    if (ps->viewHeightLerpTime)
        return;
    if (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVE)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_LASTSTAND;
    }
    else if (ps->pm_flags & PMF_PRONE)
    {
        // The first stage only. A later call, with no lerp running, finds the crouch target and
        // goes on to prone.
        if (ps->viewHeightTarget == PM_VIEWHEIGHT_STAND)
        {
            ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        }
        else if (ps->viewHeightTarget != PM_VIEWHEIGHT_PRONE)
        {
            // The test above fails once the target is prone, so the torso reset and the slowdown
            // happen once per lie-down and not on each prone move.
            ps->viewHeightTarget = PM_VIEWHEIGHT_PRONE;
            ResetTorso(pm);
            Jump_ActivateSlowdown(ps);
        }
    }
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
    {
        // Even when the flags say stand, the way up starts with crouch; the last branch picks the
        // final height on a later call.
        ps->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
        ResetTorso(pm);
    }
    else
    {
        ps->viewHeightTarget = (ps->pm_flags & PMF_DUCKED) ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_STAND;
    }
}

// Writes the stance from PM_GetEffectiveStance back into both sets of flags, over whatever the
// request set earlier. After this the box, eFlags and pm_flags agree on one stance.
void SizeBoxByStance(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    switch (PM_GetEffectiveStance(ps))
    {
    case PM_STANCE_PRONE:
        SetBox(pm, BOX_TOP_PRONE);
        ps->eFlags = (ps->eFlags & ~EF_CROUCHING) | EF_PRONE;
        SetStance(ps, PMF_PRONE, PMF_DUCKED);
        break;
    case PM_STANCE_CROUCH:
        SetBox(pm, BOX_TOP_CROUCH);
        ps->eFlags = (ps->eFlags & ~EF_PRONE) | EF_CROUCHING;
        SetStance(ps, PMF_DUCKED, PMF_PRONE);
        break;
    default:
        SetBox(pm, BOX_TOP_STAND);
        ps->eFlags &= ~(EF_CROUCHING | EF_PRONE);
        SetStance(ps, 0, PMF_PRONE | PMF_DUCKED);
        break;
    }
}

// The player just lay down: settle onto the ground and take the body's direction and pitches.
void LieDown(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    // Moving while lying down ends the aim and drops the override that PM_SetProneMovementOverride
    // may have set.
    if (pm->cmd.forwardmove || pm->cmd.rightmove)
    {
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
        PM_ExitAimDownSight(ps);
    }
    trace_t tr{};
    // Sweeps the box up to 10 units and back down, so that it comes to rest on what is beneath. If
    // a ceiling stops the rise at fraction 0.4, the way down starts 4 units up.
    float up[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + 10.0f};
    PM_trace(pm, &tr, ps->origin, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
    float reached[3];
    EndPos(ps->origin, up, tr.fraction, reached);
    // A copy is needed because the final EndPos writes into ps->origin.
    float back[3] = {ps->origin[0], ps->origin[1], ps->origin[2]};
    PM_trace(pm, &tr, reached, pm->mins, pm->maxs, back, ps->clientNum, pm->tracemask);
    EndPos(reached, back, tr.fraction, ps->origin);

    ps->proneDirection = ps->viewangles[1];
    // A quarter of a unit is enough to touch the ground the box rests on and get its normal. With
    // no hit, a start in solid, or in last stand, the body lies level.
    float below[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - 0.25f};
    PM_trace(pm, &tr, ps->origin, pm->mins, pm->maxs, below, ps->clientNum, pm->tracemask);
    if (!tr.startsolid && tr.fraction < 1.0f && ps->pm_type != PM_LASTSTAND)
        ps->proneDirectionPitch = PitchForYawOnNormal(ps->proneDirection, tr.normal.xyz());
    else
        ps->proneDirectionPitch = 0.0f;

    // Keeps the torso within 45 degrees of the view pitch. With the view at 60 and the body at 0
    // the difference is -60, so the torso gets 15; with the view at -60 it gets -15.
    float d = AngleDelta(ps->proneDirectionPitch, ps->viewangles[0]);
    if (d < -45.0f)
        ps->proneTorsoPitch = ps->viewangles[0] - 45.0f;
    else if (d > 45.0f)
        ps->proneTorsoPitch = ps->viewangles[0] + 45.0f;
    else
        ps->proneTorsoPitch = ps->proneDirectionPitch;
}
} // namespace

// Finds the first row at or past iFrac and blends it with the row before. In viewLerp_StandCrouch,
// 55 lies half way between 30 (56) and 80 (44), so the height is 50. outOffset may be null.
float PM_ViewHeightTableLerp(int iFrac, const viewLerpWaypoint_s* table, float* outOffset)
{
    if (iFrac == 0)
    {
        if (outOffset)
            *outOffset = static_cast<float>(table[0].iOffset);
        return table[0].fViewHeight;
    }
    for (int i = 1; table[i].iFrac != -1; ++i)
    {
        const viewLerpWaypoint_s& row = table[i];
        if (row.iFrac == iFrac)
        {
            if (outOffset)
                *outOffset = static_cast<float>(row.iOffset);
            return row.fViewHeight;
        }
        if (row.iFrac > iFrac)
        {
            const viewLerpWaypoint_s& prev = table[i - 1];
            float f = static_cast<float>(iFrac - prev.iFrac) / static_cast<float>(row.iFrac - prev.iFrac);
            if (outOffset)
                *outOffset = prev.iOffset + f * (row.iOffset - prev.iOffset);
            return prev.fViewHeight + f * (row.fViewHeight - prev.fViewHeight);
        }
    }
    // Reached only when iFrac is beyond the last row; the answer is then the starting height, not
    // the final one. Callers must keep to 0 through 100.
    if (outOffset)
        *outOffset = static_cast<float>(table[0].iOffset);
    return table[0].fViewHeight;
}

// Milliseconds for one leg of the eye's way. Only crouch looks at the direction: 200 coming down
// from stand, 400 coming up from prone. LerpTable makes the same choice, so the two must agree.
int PM_GetViewHeightLerpTime(const playerState_s* ps, int iTarget, int bDown)
{
    if (iTarget == PM_VIEWHEIGHT_PRONE)
        return 400;
    if (iTarget == PM_VIEWHEIGHT_CROUCH)
        return bDown ? 200 : 400;
    return 200;
}

// Progress of the running lerp from 0 to 1, or 0 when none runs or it is not the one asked about.
// Passing -1 for either height accepts any lerp.
float PM_GetViewHeightLerp(const pmove_t* pm, int iFromHeight, int iToHeight)
{
    const playerState_s* ps = pm->ps;
    if (!ps->viewHeightLerpTime)
        return 0.0f;
    if (iFromHeight != -1 && iToHeight != -1)
    {
        if (iToHeight != ps->viewHeightLerpTarget)
            return 0.0f;
        // Crouch is the one target with two possible starts, so only here is the from height
        // compared with the direction.
        if (iToHeight == PM_VIEWHEIGHT_CROUCH &&
            !((iFromHeight == PM_VIEWHEIGHT_PRONE && !ps->viewHeightLerpDown) ||
              (iFromHeight == PM_VIEWHEIGHT_STAND && ps->viewHeightLerpDown)))
            return 0.0f;
    }
    float duration =
        static_cast<float>(PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown));
    // 100 ms into a leg of 200 gives 0.5. The clamp covers a lerp already past its end as well as
    // a start later than the command time.
    float f = static_cast<float>(PM_LerpElapsed(ps->commandTime, ps->viewHeightLerpTime)) / duration;
    return std::clamp(f, 0.0f, 1.0f);
}

// Moves the eye for one step. A lerp covers a single leg between neighbouring stances;
// viewHeightLerpTarget is the end of that leg, while viewHeightTarget is where the eye must
// finally arrive. A lerp time of 0 means that no leg is running.
void PM_ViewHeightAdjust(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // From or to height 0 there is no movement: the eye jumps to the target, or to 0 for a
    // spectator.
    if (ps->viewHeightTarget == 0 || ps->viewHeightCurrent == 0.0f)
    {
        ps->viewHeightCurrent = ps->pm_type == PM_SPECTATOR ? 0.0f : static_cast<float>(ps->viewHeightTarget);
        return;
    }
    float target = static_cast<float>(ps->viewHeightTarget);
    if (ps->viewHeightCurrent == target && !ps->viewHeightLerpTime)
        return;
    if (ps->viewHeightTarget != PM_VIEWHEIGHT_PRONE && ps->viewHeightTarget != PM_VIEWHEIGHT_CROUCH &&
        ps->viewHeightTarget != PM_VIEWHEIGHT_STAND)
    {
        // Heights without a curve are approached at a steady rate, 9 units in a frame of 0.05
        // seconds, and the min and max stop at the target. A curve still running is dropped, or it
        // would take over on a later move.
        ps->viewHeightLerpTime = 0;
        float step = LINEAR_VIEWHEIGHT_RATE * pml->frametime;
        if (ps->viewHeightCurrent < target)
            ps->viewHeightCurrent = std::min(ps->viewHeightCurrent + step, target);
        else
            ps->viewHeightCurrent = std::max(ps->viewHeightCurrent - step, target);
        return;
    }

    int now = ps->commandTime;
    if (ps->viewHeightLerpTime)
    {
        int duration = PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown);
        // The product is formed in 64 bits, since an int would overflow after about 21 million
        // milliseconds. 90 ms of 200 gives 45 percent.
        int frac = static_cast<int>(std::clamp<int64_t>(
            int64_t{PM_LerpElapsed(now, ps->viewHeightLerpTime)} * 100 / duration, 0, 100));
        if (frac == 100)
        {
            // The finished leg sets the time to 0 and falls through, so the next leg can start in
            // this same call.
            ps->viewHeightCurrent = static_cast<float>(ps->viewHeightLerpTarget);
            ps->viewHeightLerpTime = 0;
        }
        else
        {
            ps->viewHeightCurrent = PM_ViewHeightTableLerp(
                frac, LerpTable(ps->viewHeightLerpTarget, ps->viewHeightLerpDown), nullptr);
        }

        if (ps->viewHeightLerpTime)
        {
            if (ps->viewHeightTarget == ps->viewHeightLerpTarget)
                return;
            // Turns round only if the final target lies back the way the eye came. A target
            // further on in the same direction waits for this leg to end.
            bool farSide = ps->viewHeightLerpDown ? ps->viewHeightTarget > ps->viewHeightLerpTarget
                                                  : ps->viewHeightTarget < ps->viewHeightLerpTarget;
            if (!farSide)
                return;
            // Reversing after 50 ms of a 200 ms crouch: 25 percent down becomes 75 percent up, and
            // the start time is set 150 ms back. Both curves give about 56.5 there, so the eye
            // does not jump.
            frac = 100 - frac;
            ps->viewHeightLerpDown = !ps->viewHeightLerpDown;
            // The new end is the point where the old leg began: a rise to stand came from crouch,
            // and a rise to crouch came from prone.
            if (ps->viewHeightLerpDown)
                ps->viewHeightLerpTarget = ps->viewHeightLerpTarget == PM_VIEWHEIGHT_STAND
                                               ? PM_VIEWHEIGHT_CROUCH
                                               : PM_VIEWHEIGHT_PRONE;
            else
                ps->viewHeightLerpTarget = ps->viewHeightLerpTarget == PM_VIEWHEIGHT_PRONE
                                               ? PM_VIEWHEIGHT_CROUCH
                                               : PM_VIEWHEIGHT_STAND;
            // Turned before a full percent had passed, so the eye is in effect still at its old
            // height and needs no lerp.
            if (frac == 100)
            {
                ps->viewHeightCurrent = static_cast<float>(ps->viewHeightLerpTarget);
                ps->viewHeightLerpTime = 0;
                return;
            }
            int newDuration = PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown);
            ps->viewHeightLerpTime = static_cast<int>(static_cast<uint32_t>(now) -
                                                      static_cast<uint32_t>(frac * 0.01f * newDuration));
            return;
        }
    }

    if (ps->viewHeightCurrent == target)
        return;
    ps->viewHeightLerpTime = now;
    switch (ps->viewHeightTarget)
    {
    case PM_VIEWHEIGHT_PRONE:
        ps->viewHeightLerpDown = 1;
        // 40 is the crouch height where the curves meet. From 60 the first leg goes only to
        // crouch; when it ends, the eye is at 40, no longer above it, and the second leg goes to
        // prone.
        ps->viewHeightLerpTarget = ps->viewHeightCurrent > 40.0f ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_PRONE;
        break;
    case PM_VIEWHEIGHT_CROUCH:
        ps->viewHeightLerpDown = ps->viewHeightCurrent > 40.0f;
        ps->viewHeightLerpTarget = PM_VIEWHEIGHT_CROUCH;
        break;
    default:
        ps->viewHeightLerpDown = 0;
        // The same two stages upwards: below 40 the eye rises to crouch first.
        ps->viewHeightLerpTarget = ps->viewHeightCurrent < 40.0f ? PM_VIEWHEIGHT_CROUCH : PM_VIEWHEIGHT_STAND;
        break;
    }
}

// While this holds, PM_CheckDuck ignores the stance buttons. A weapon number without a definition
// counts as not freezing.
bool PM_IsPlayerFrozenByWeapon(const playerState_s* ps)
{
    if (ps->weaponstate != WEAPON_FIRING || ps->weapon == 0)
        return false;
    const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
    return def && def->freezeMovementWhenFiring;
}

bool PlayerProneAllowed(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (BG_WeaponBlocksProne(ps->weapon))
        return false;
    // Ground and water matter only for lying down. A player already prone passes without them, so
    // a moment in the air does not end the stance.
    if (ps->pm_flags & PMF_PRONE)
        return true;
    if (ps->groundEntityNum == ENTITYNUM_NONE || ps->waterlevel >= 1)
        return false;
    BG_CheckProne(ps->clientNum, ps->origin, pm->maxs[0], PRONE_HEIGHT, ps->viewangles[1], &ps->fTorsoPitch,
                  &ps->fWaistPitch, false, true, true, pm->handler, PCT_CLIENT, PRONE_FEET_DIST);
    return true;
}

void PM_SetProneMovementOverride(playerState_s* ps)
{
    if (ps->pm_flags & PMF_PRONE)
        ps->pm_flags |= PMF_PRONEMOVE_OVERRIDDEN;
}

// The steps depend on their order: flags first, then the eye target, the eye itself, and the box
// last.
void PM_CheckDuck(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // Read before anything alters the flags, since LieDown below must run only on the move that
    // turns the player prone.
    bool wasProne = (ps->pm_flags & PMF_PRONE) != 0;
    // StanceBoxFits takes its width from this box, and the early returns below leave it as the
    // result.
    SetBox(pm, BOX_TOP_STAND);
    if (ps->pm_type == PM_DEAD)
    {
        ps->viewHeightTarget = PM_VIEWHEIGHT_DEAD;
        PM_ViewHeightAdjust(pm, pml);
        return;
    }
    if (CheckForcedStance(pm, pml))
        return;

    if (ps->eFlags & EF_TURRET_ACTIVE)
    {
        // The mask covers more than one turret bit, so the masked value is compared whole with
        // each kind; any other kind means standing.
        int turret = ps->eFlags & EF_TURRET_ACTIVE;
        if (turret == EF_TURRET_PRONE)
            SetStance(ps, PMF_PRONE, PMF_DUCKED);
        else if (turret == EF_TURRET_DUCK)
            SetStance(ps, PMF_DUCKED, PMF_PRONE);
        else
            SetStance(ps, 0, PMF_PRONE | PMF_DUCKED);
    }
    else if ((ps->pm_flags & (PMF_RESPAWNED | PMF_FROZEN)) || PM_IsPlayerFrozenByWeapon(ps) ||
             ps->weaponstate == WEAPON_DEPLOYING)
    {
        // stance input ignored
    }
    else if (ps->pm_type == PM_NORMAL_LINKED)
    {
        CheckDuckLinked(pm);
    }
    else if (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVE)
    {
        SetStance(ps, PMF_DUCKED, PMF_PRONE);
    }
    else
    {
        CheckDuckRequest(pm);
    }

    ChooseViewHeightTarget(pm);
    PM_ViewHeightAdjust(pm, pml);
    SizeBoxByStance(pm);
    // Comes after SizeBoxByStance, which has the last word on the prone flag and sets the low box
    // that LieDown's traces use.
    if ((ps->pm_flags & PMF_PRONE) && !wasProne)
        LieDown(pm);
}

void PM_UpdatePronePitch(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (!(ps->pm_flags & PMF_PRONE))
        return;
    if (ps->groundEntityNum == ENTITYNUM_NONE)
    {
        // With no ground plane there is no slope to judge, so it counts as walkable.
        bool walkable = pml->groundPlane ? pml->groundTrace.walkable : true;
        BG_CheckProne(ps->clientNum, ps->origin, PRONE_HALF_WIDTH, PRONE_HEIGHT, ps->proneDirection,
                      &ps->fTorsoPitch, &ps->fWaistPitch, true, false, walkable, pm->handler, PCT_CLIENT,
                      PRONE_FEET_DIST);
        if (ps->waterlevel >= 2)
        {
            ForceEvent(ps, EV_STANCE_FORCE_CROUCH);
            ps->pm_flags |= PMF_NO_STANCE_CHANGE;
        }
    }
    else if (pml->groundPlane && !pml->groundTrace.walkable)
    {
        // Too steep a slope only sends the event; the prone flag is not touched here.
        ForceEvent(ps, EV_STANCE_FORCE_CROUCH);
    }

    // Without a ground plane both targets stay 0, so the body slowly levels out in the air.
    float bodyTarget = 0.0f;
    float torsoTarget = 0.0f;
    if (pml->groundPlane)
    {
        // The body follows the direction it lies in and the torso follows the view, so on a slope
        // the two pitches differ when the player looks aside.
        bodyTarget = PitchForYawOnNormal(ps->proneDirection, pml->groundTrace.normal.xyz());
        torsoTarget = PitchForYawOnNormal(ps->viewangles[1], pml->groundTrace.normal.xyz());
    }
    // 70 degrees a second gives 3.5 degrees in a frame of 0.05 seconds, which smooths the passage
    // over uneven ground.
    float maxStep = PRONE_PITCH_RATE * pml->frametime;
    ps->proneDirectionPitch = TurnTowards(ps->proneDirectionPitch, bodyTarget, maxStep);
    ps->proneTorsoPitch = TurnTowards(ps->proneTorsoPitch, torsoTarget, maxStep);
}
