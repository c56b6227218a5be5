// Footsteps: the legs' move animation chosen from speed, stance, direction and state, the bob cycle that
// advances with speed and fires a step on each quarter, the ladder's climbing steps, and the rustle of
// foliage the player moves through.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_types.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Rows follow the front/back stance, three forward then three backward, and the column is 1 when
// walking. Prone has a single gait, so both its columns hold the same animation.
constexpr scriptAnimMoveTypes_t moveAnimTable[NUM_PM_STANCE_FRONTBACK][2] = {
    {ANIM_MT_RUN, ANIM_MT_WALK},
    {ANIM_MT_WALKPRONE, ANIM_MT_WALKPRONE},
    {ANIM_MT_RUNCR, ANIM_MT_WALKCR},
    {ANIM_MT_RUNBK, ANIM_MT_WALKBK},
    {ANIM_MT_WALKPRONEBK, ANIM_MT_WALKPRONEBK},
    {ANIM_MT_RUNCRBK, ANIM_MT_WALKCRBK},
};

// Bob cycle units per millisecond at full speed, indexed like moveAnimTable. A standing run at
// 0.335 crosses a quarter of 64 units in about 191 ms, so a higher factor means quicker steps.
constexpr float bobFactorTable[NUM_PM_STANCE_FRONTBACK][2] = {
    {0.335f, 0.305f}, {0.25f, 0.24f}, {0.34f, 0.315f}, {0.36f, 0.325f}, {0.25f, 0.24f}, {0.34f, 0.315f},
};

// Columns are still, turning right and turning left. The prone row repeats its idle because prone
// legs don't turn on the spot.
constexpr scriptAnimMoveTypes_t notMovingAnims[3][3] = {
    {ANIM_MT_IDLE, ANIM_MT_TURNRIGHT, ANIM_MT_TURNLEFT},
    {ANIM_MT_IDLEPRONE, ANIM_MT_IDLEPRONE, ANIM_MT_IDLEPRONE},
    {ANIM_MT_IDLECR, ANIM_MT_TURNRIGHTCR, ANIM_MT_TURNLEFTCR},
};

constexpr int BOB_QUARTER = 64;
constexpr float LADDER_STEP_SPEED = 95.25f;
constexpr int LADDER_AFTER_JUMP_MSEC = 300;
constexpr float LADDER_STEP_REACH = 31.0f;
// Bits taken out of the move's own trace mask, so that the ladder probe doesn't stop on bodies.
constexpr int LADDER_STEP_MASK = ~(CONTENTS_BODY_BITS | 0x00010000);
constexpr int SURFACE_WOOD = 21;
// Without move input, a player sliding faster than this keeps the legs animation already playing.
constexpr float SLIDE_IDLE_SPEED = 120.0f;
constexpr int FLINCH_DIRECTIONS = 4;

int PlayAnim(playerState_s* ps, scriptAnimMoveTypes_t anim)
{
    return BG_AnimScriptAnimation(ps, AISTATE_COMBAT, anim, 0);
}

// The cycle moved on by delta and wrapped to 0..255 as a truncated integer would be; an unbounded step
// (no speed to measure against) leaves it where it was.
int BobCycleAdvance(int cycle, double delta)
{
    double value = static_cast<double>(cycle) + delta;
    if (!std::isfinite(value))
        return cycle;
    // fmod comes before the cast because a huge value wouldn't fit an int. The mask then brings
    // negatives into range: 250 + 10.7 gives 4, and 10 - 20 gives -10, which becomes 246.
    return static_cast<int>(std::fmod(value, 256.0)) & 0xFF;
}

bool PM_IsBackward(const playerState_s* ps)
{
    return (ps->pm_flags & PMF_BACKWARDS_RUN) != 0;
}

// The three stances the not-moving table knows.
int PM_StanceRow(int stance)
{
    // Any other stance counts as standing, which keeps the table index in range.
    return stance >= PM_STANCE_STAND && stance <= PM_STANCE_CROUCH ? stance : PM_STANCE_STAND;
}
} // namespace

// The answer gates only the step events: PM_Footsteps advances the bob cycle before asking.
bool PM_ShouldMakeFootsteps(pmove_t* pm)
{
    return true;
}

// Prone is tested first and wins if both flags are set.
scriptAnimMoveTypes_t PM_GetStanceIdleAnim(int pm_flags)
{
    if (pm_flags & PMF_PRONE)
        return ANIM_MT_IDLEPRONE;
    if (pm_flags & PMF_DUCKED)
        return ANIM_MT_IDLECR;
    return ANIM_MT_IDLE;
}

scriptAnimMoveTypes_t PM_GetFlinchAnim(int direction)
{
    // The direction comes with the player state: one outside the four flinches plays the forward one.
    if (direction < 0 || direction >= FLINCH_DIRECTIONS)
        direction = 0;
    // Relies on the four flinch animations being consecutive in the enum, starting with the
    // forward one.
    return static_cast<scriptAnimMoveTypes_t>(ANIM_MT_FLINCH_FORWARD + direction);
}

bool PM_ShouldFlinch(const playerState_s* ps)
{
    // With a damage duration of 500 and a flinch time of 200, this holds while the timer is above
    // 300. The floor of 0 keeps a timer that has run out from flinching when the flinch time is
    // longer than the duration.
    return ps->damageTimer > std::max(ps->damageDuration - player_dmgtimer_flinchTime->current.integer, 0);
}

// Estimates the top speed for the current input, stance and weapon. PM_GetBobMove divides the real
// speed by it, so the factors here set how fast the steps come and do not limit the movement
// itself.
float PM_GetMaxSpeed(const pmove_t* pm, int walking, int sprinting)
{
    const playerState_s* ps = pm->ps;
    float speed = static_cast<float>(ps->speed);
    // Only three quarters of the strafe setting's distance from 1 counts: a setting of 0.8 gives
    // 0.85.
    float strafe = 1.0f + 0.75f * (player_strafeSpeedScale->current.value - 1.0f);
    float back = player_backSpeedScale->current.value;
    if (pm->cmd.forwardmove && pm->cmd.rightmove)
    {
        // A diagonal move takes the average of the forward and sideways factors, so a strafe of
        // 0.85 gives 0.925. The backward scale is halved toward 1 in the same way.
        speed *= 0.5f * (1.0f + strafe);
        if (PM_IsBackward(ps))
            speed *= 0.5f * (1.0f + back);
    }
    else if (pm->cmd.forwardmove)
    {
        if (PM_IsBackward(ps))
            speed *= back;
    }
    else if (pm->cmd.rightmove)
    {
        speed *= strafe;
    }
    if (walking)
        speed *= 0.4f;
    else if (sprinting)
        speed *= player_sprintSpeedScale->current.value;
    if (const WeaponDef* def = ps->weapon ? BG_GetWeaponDef(ps->weapon) : nullptr)
    {
        // The walking flag decides here, not the walking argument, which leaning or a low speed
        // can also set. The aiming scale also serves when the weapon has no positive move scale.
        if (def->moveSpeedScale > 0.0f && !(ps->pm_flags & PMF_WALKING))
            speed *= def->moveSpeedScale;
        else if (def->adsMoveSpeedScale > 0.0f)
            speed *= def->adsMoveSpeedScale;
    }
    return speed * PM_CmdScaleForStance(pm);
}

// Returns cycle units per millisecond, which the caller multiplies by the frame time. The stance
// must be a front/back one, as it indexes the table directly. Running upright at 95 of a possible
// 190 gives 0.335 * 0.5 = 0.1675.
float PM_GetBobMove(int stance, float xyspeed, float maxSpeed, int walking, int sprinting)
{
    float factor = stance == PM_STANCE_STAND && sprinting ? player_sprintCameraBob->current.value
                                                          : bobFactorTable[stance][walking ? 1 : 0];
    // Without a speed to measure against (a base speed of 0) the cycle stands still.
    if (!(maxSpeed > 0.0f))
        return 0.0f;
    return factor * xyspeed / maxSpeed;
}

scriptAnimMoveTypes_t PM_GetMoveAnim(const playerState_s* ps, int stance, int walking, int sprinting)
{
    // Full submersion overrides stance and gait; only the direction still matters.
    if (ps->waterlevel == 3)
        return stance >= PM_STANCE_BACKWARD_FIRST ? ANIM_MT_SWIMBK : ANIM_MT_SWIM;
    if (stance == PM_STANCE_STAND && sprinting)
        return ANIM_MT_SPRINT;
    return moveAnimTable[stance][walking ? 1 : 0];
}

scriptAnimMoveTypes_t PM_GetNotMovingAnim(int stance, int turnAnim)
{
    // A nonzero value other than the right turn counts as a left turn.
    int column = !turnAnim ? 0 : turnAnim == ANIM_MT_TURNRIGHT ? 1 : 2;
    return notMovingAnims[PM_StanceRow(stance)][column];
}

void PM_SetStrafeCondition(pmove_t* pm)
{
    // The caller has already returned when both moves are zero, so there is a direction to
    // normalise.
    float d[2] = {static_cast<float>(pm->cmd.rightmove), static_cast<float>(pm->cmd.forwardmove)};
    Vec2Normalize(d);
    float cosAngle = player_strafeAnimCosAngle->current.value;
    int state = ANIM_STRAFE_NOT;
    // d[1] is the forward share of the input. With a limit of 0.5, a pure sidestep (0) counts as
    // strafing, while an even diagonal (about 0.707) does not.
    if (d[1] <= cosAngle && d[1] >= -cosAngle)
        state = pm->cmd.rightmove > 0 ? ANIM_STRAFE_RIGHT : ANIM_STRAFE_LEFT;
    BG_SetConditionValue(pm->ps->clientNum, ANIM_COND_STRAFING, state);
}

void PM_FootstepEvent(pmove_t* pm, pml_t* pml, int iOldBobCycle, int iNewBobCycle, int bFootStep)
{
    // A step is due only when the cycle enters another quarter: 60 to 70 fires, 70 to 100 doesn't,
    // and the wrap from 250 to 4 does. Moving backward through the cycle works too, and one call
    // fires at most one step.
    if (iOldBobCycle / BOB_QUARTER == iNewBobCycle / BOB_QUARTER)
        return;
    playerState_s* ps = pm->ps;
    if (ps->groundEntityNum == ENTITYNUM_NONE)
    {
        if (!bFootStep || !(ps->pm_flags & PMF_LADDER))
            return;
        // The box is narrowed by 6 units a side and starts 8 above the origin. The top is held at
        // 8 or more so that a low stance can't turn the box upside down.
        float mins[3] = {pm->mins[0] + 6.0f, pm->mins[1] + 6.0f, 8.0f};
        float maxs[3] = {pm->maxs[0] - 6.0f, pm->maxs[1] - 6.0f, std::max(pm->maxs[2], 8.0f)};
        float end[3];
        // The probe goes against vLadderVec to find what the ladder is made of.
        for (int i = 0; i < 3; ++i)
            end[i] = ps->origin[i] - LADDER_STEP_REACH * ps->vLadderVec[i];
        trace_t trace;
        PM_playerTrace(pm, &trace, ps->origin, mins, maxs, end, ps->clientNum,
                       pm->tracemask & LADDER_STEP_MASK);
        // The surface type sits in the flags from bit 20 up. A probe that hits nothing, or a
        // surface without a type, sounds like wood.
        int surface = (trace.surfaceFlags & SURF_TYPE_MASK) >> 20;
        if (trace.fraction == 1.0f || !surface)
            surface = SURFACE_WOOD;
        BG_AddPredictableEventToPlayerstate(EV_FOOTSTEP_RUN, surface, ps);
        return;
    }
    if (!bFootStep)
        return;
    // A step type of 0 means this step makes no event.
    if (int event = PM_FootstepType(ps, pml))
        BG_AddPredictableEventToPlayerstate(event, PM_GroundSurfaceType(ps, pml), ps);
}

void PM_Footstep_LadderMove(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    // For 300 ms after a jump the ladder neither animates nor steps. The subtraction is done in 64
    // bits so that it can't overflow.
    if (!(ps->pm_flags & PMF_LADDER) ||
        static_cast<int64_t>(pm->cmd.serverTime) - ps->jumpTime < LADDER_AFTER_JUMP_MSEC)
        return;
    float v = ps->velocity[2];
    bool walking = (ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f;
    // The sign of v is kept, so climbing down runs the cycle backward. At 95.25 units a second the
    // rate is 0.45 per millisecond, a step about every 142 ms; the walking rate reaches 0.35 at
    // 38.1.
    float bobMove = walking ? 0.35f * v / (0.4f * LADDER_STEP_SPEED) : 0.45f * v / LADDER_STEP_SPEED;
    PlayAnim(ps, v >= 0.0f ? ANIM_MT_CLIMBUP : ANIM_MT_CLIMBDOWN);
    int oldCycle = ps->bobCycle;
    ps->bobCycle = BobCycleAdvance(oldCycle, static_cast<double>(bobMove) * pml->msec);
    PM_FootstepEvent(pm, pml, oldCycle, ps->bobCycle, 1);
}

// Returns the turn animation to play, or 0, and lines the legs up with the torso in either case.
// It also clears a turn timer that has run out; an end time of 0 means no timer is running.
int PM_Footsteps_TurnAnim(clientInfo_t* ci)
{
    int type = 0;
    if (ci->legs.yawing)
    {
        // The direction must be read before the next line overwrites the legs' yaw.
        type = ci->legs.yawAngle > ci->torso.yawAngle ? ANIM_MT_TURNRIGHT : ANIM_MT_TURNLEFT;
        ci->legs.yawAngle = ci->torso.yawAngle;
        ci->turnAnimType = static_cast<char>(type);
        if (ci->turnAnimEndTime && ci->turnAnimEndTime < bgs->time)
            ci->turnAnimEndTime = 0;
    }
    else
    {
        if (ci->turnAnimEndTime && ci->turnAnimEndTime <= bgs->time)
            ci->turnAnimEndTime = 0;
        ci->legs.yawAngle = ci->torso.yawAngle;
    }
    if (type && ci->turnAnimEndTime)
        Com_DPrintf(CON_CHANNEL_SYSTEM, "turn anim end time is %i, time is %i\n", ci->turnAnimEndTime,
                    bgs->time);
    return type;
}

void PM_Footsteps_NotMoving(pmove_t* pm, int stance)
{
    playerState_s* ps = pm->ps;
    // Nearly at rest, the cycle starts over, so the next walk begins from the same phase. No step
    // event is checked on this path, so the reset is silent.
    if (pm->xyspeed < 1.0f)
        ps->bobCycle = 0;
    // Only the local player (client 0) keeps the record that turns the legs on the spot.
    clientInfo_t* ci = nullptr;
    if (player_turnAnims->current.enabled && stance != PM_STANCE_PRONE && bgs && ps->clientNum >= 0 &&
        ps->clientNum < MAX_ANIM_CLIENTINFO)
        ci = &bgs->clientinfo[ps->clientNum];
    int turnAnim = ci ? PM_Footsteps_TurnAnim(ci) : 0;
    scriptAnimMoveTypes_t anim = PM_GetNotMovingAnim(stance, turnAnim);
    // Tested after the turn bookkeeping, so the legs' yaw and the timer stay current under water
    // too.
    if (ps->waterlevel == 3)
    {
        PlayAnim(ps, ANIM_MT_SWIMBK);
        return;
    }
    bool flinching = PM_ShouldFlinch(ps);
    // Turning on the spot takes precedence over a flinch, and only a standing player flinches by
    // direction.
    if (!turnAnim && flinching && ps->viewHeightTarget == PM_VIEWHEIGHT_STAND)
    {
        PlayAnim(ps, PM_GetFlinchAnim(ps->flinchYawAnim));
        return;
    }
    int played = PlayAnim(ps, anim);
    // A nonzero turnAnim implies that ci was set. The timer starts only when none is running, so
    // replaying the turn each frame doesn't push its end back: time 10000 with a duration of 400
    // ends at 10400. The duration is read after PlayAnim.
    if (turnAnim && played > 0 && ci->turnAnimEndTime == 0)
        ci->turnAnimEndTime = bgs->time + ps->legsAnimDuration;
    // A negative result means nothing was played, so a plainer animation is tried below.
    if (played >= 0)
        return;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
        PlayAnim(ps, ANIM_MT_IDLECR);
    else
        PlayAnim(ps, flinching ? ANIM_MT_FLINCH_FORWARD : ANIM_MT_IDLE);
}

// Handles a player who still moves but gives no input, such as one sliding to a stop.
void PM_Footstep_NotTryingToMove(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (pm->xyspeed > SLIDE_IDLE_SPEED)
        return;
    if (ps->waterlevel == 3)
    {
        BG_SetConditionValue(ps->clientNum, ANIM_COND_STRAFING, ANIM_STRAFE_NOT);
        PlayAnim(ps, ANIM_MT_SWIMBK);
        return;
    }
    // Starting at -1 sends a standing player to the last line, which also catches a prone or
    // crouched idle that failed to play.
    int played = -1;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
        played = PlayAnim(ps, ANIM_MT_IDLEPRONE);
    else if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
        played = PlayAnim(ps, ANIM_MT_IDLECR);
    if (played < 0)
        PlayAnim(ps, PM_ShouldFlinch(ps) ? ANIM_MT_FLINCH_FORWARD : ANIM_MT_IDLE);
}

void PM_Footsteps(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    if (ps->pm_type == PM_DEAD || ps->pm_type == PM_DEAD_LINKED)
        return;
    // Stored on the move before the branches below, because the helpers read it from there.
    pm->xyspeed = std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    if (ps->eFlags & EF_TURRET_ACTIVE)
    {
        PlayAnim(ps, PM_GetStanceIdleAnim(ps->pm_flags));
        return;
    }
    // Airborne and out of water, only a ladder has anything to do. In a jump or fall the helper
    // returns at once, leaving the animation and the bob cycle as they were.
    if (ps->groundEntityNum == ENTITYNUM_NONE && ps->pm_type != PM_NORMAL_LINKED && !ps->waterlevel)
    {
        PM_Footstep_LadderMove(pm, pml);
        return;
    }
    int walking = (ps->pm_flags & PMF_WALKING) || ps->leanf != 0.0f;
    int sprinting = (ps->pm_flags & PMF_SPRINTING) != 0;
    int stance = PM_GetEffectiveStance(ps);
    // A linked player counts as not moving, whatever the velocity says.
    if (pm->xyspeed < player_moveThreshhold->current.value || ps->pm_type == PM_NORMAL_LINKED)
    {
        PM_Footsteps_NotMoving(pm, stance);
        return;
    }
    if (!pm->cmd.forwardmove && !pm->cmd.rightmove)
    {
        PM_Footstep_NotTryingToMove(pm);
        return;
    }
    if (stance == PM_STANCE_STAND)
    {
        // Upright, the real speed corrects the flags: a slow run is shown as a walk, and a sprint
        // below its threshold as a run. The other stances follow the flags alone.
        walking = walking || pm->xyspeed <= player_runbkThreshhold->current.value;
        sprinting = sprinting && pm->xyspeed >= player_sprintThreshhold->current.value;
    }
    int stanceEx = PM_GetStanceEx(PM_StanceRow(stance), PM_IsBackward(ps));
    PM_SetStrafeCondition(pm);
    if (PlayAnim(ps, PM_GetMoveAnim(ps, stanceEx, walking, sprinting)) < 0)
        PlayAnim(ps, ANIM_MT_IDLE);
    // Uses the corrected gait, so the speed is measured against the same gait that the animation
    // shows.
    float bobMove =
        PM_GetBobMove(stanceEx, pm->xyspeed, PM_GetMaxSpeed(pm, walking, sprinting), walking, sprinting);
    // The sprint bit, not the sprint speed, picks the weapon's sprint cycle.
    float scale = 1.0f;
    if (ps->pm_flags & PMF_SPRINTING)
    {
        const WeaponDef* def = ps->weapon ? BG_GetWeaponDef(ps->weapon) : nullptr;
        if (def)
            scale = ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH ? def->fDuckedSprintCycleScale
                                                                 : def->fSprintCycleScale;
    }
    int oldCycle = ps->bobCycle;
    // At 0.335 over 50 ms the cycle gains 16.75: from 60 it reaches 76, passing 64, and a step
    // falls due.
    ps->bobCycle = BobCycleAdvance(oldCycle, static_cast<double>(bobMove) * pml->msec * scale);
    PM_FootstepEvent(pm, pml, oldCycle, ps->bobCycle, PM_ShouldMakeFootsteps(pm));
}

// Plays a rustle when the player's box is inside foliage, more often the faster the player moves.
// It relies on pm->xyspeed being up to date.
void PM_FoliageSounds(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    int now = pm->cmd.serverTime;
    float minSpeed = bg_foliagesnd_minspeed->current.value;
    float maxSpeed = bg_foliagesnd_maxspeed->current.value;
    if (pm->xyspeed < minSpeed)
    {
        // After a long enough slow spell the last time is forgotten, so the next fast move needn't
        // wait out the interval.
        if (static_cast<int64_t>(ps->foliageSoundTime) + bg_foliagesnd_resetinterval->current.integer < now)
            ps->foliageSoundTime = 0;
        return;
    }
    // Equal speed limits leave no range to blend over: every speed counts as fast.
    float f = maxSpeed > minSpeed ? std::min((pm->xyspeed - minSpeed) / (maxSpeed - minSpeed), 1.0f) : 1.0f;
    int slow = bg_foliagesnd_slowinterval->current.integer;
    int fast = bg_foliagesnd_fastinterval->current.integer;
    // Blends from the slow interval to the fast one: 1000 and 500 at f = 0.5 give 750 ms.
    int interval = static_cast<int>(static_cast<float>(slow) + f * static_cast<float>(fast - slow));
    if (static_cast<int64_t>(ps->foliageSoundTime) + interval >= now)
        return;
    float mins[3], maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        // The box is smaller than the player, so merely brushing foliage with an edge makes no
        // sound.
        mins[i] = pm->mins[i] * 0.75f;
        maxs[i] = pm->maxs[i] * 0.75f;
    }
    maxs[2] = pm->maxs[2] * 0.9f;
    trace_t trace;
    // Start and end are the same point, so this only asks whether the box already overlaps
    // foliage, which startsolid answers.
    PM_trace(pm, &trace, ps->origin, mins, maxs, ps->origin, ps->clientNum, CONTENTS_FOLIAGE);
    if (!trace.startsolid)
        return;
    PM_AddEvent(ps, EV_FOLIAGE_SOUND);
    // Stamped only when a sound is made; outside foliage the test is repeated on each call.
    ps->foliageSoundTime = now;
}
