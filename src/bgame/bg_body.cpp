// A third-person player body's angles: the legs and torso swing after the view, the torso pitches with
// it, and the bone controllers take what is left, eased toward their targets at a limited rate.
#include "bgame/bg_body.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "ik/ik_import.h"

#include <cmath>
#include <cstring>
#include <iterator>

// Turns a player's view and movement into body angles in two stages. BG_PlayerAngles swings the
// leg yaw, torso yaw and torso pitch kept in clientInfo_t, and BG_Player_DoControllersInternal
// splits the differences between legs, torso and view over the bone controllers and the tag_origin
// angles and offset. BG_Player_DoControllersSetup eases ci->control toward that result. The stored
// angles and swing latches carry over from call to call, so the controllers follow the current
// view only if BG_PlayerAngles has run first. Swings are timed by bgs->frametime, the easing by
// the frametime argument.
const char* const controller_names[NUM_ANIM_CONTROLLERS] = {"back_low", "back_mid", "back_up",
                                                            "neck",     "head",     "pelvis"};
static_assert(std::size(controller_names) == NUM_ANIM_CONTROLLERS);

namespace
{
constexpr float BG_LEAN_ANGLE = 50.0f;
constexpr float BG_TORSO_PITCH_SWING_SPEED = 0.15f;
constexpr float BG_TORSO_PITCH_CLAMP = 45.0f;
constexpr float BG_LEGS_YAW_CLAMP = 150.0f;
constexpr float BG_TORSO_YAW_CLAMP = 90.0f;
constexpr float BG_TORSO_YAW_CLAMP_FIRING = 45.0f;
constexpr float BG_CONTROLLER_EASE = 0.36f;   // degrees per millisecond
constexpr float BG_OFFSET_EASE = 0.1f;        // units per millisecond
// A raw value of 48 therefore means 1.5 degrees.
constexpr float BG_FIXED_FLOAT_SCALE = 32.0f; // entity-state pitches carry 5 fraction bits
// Move types are bit positions here, so one AND tests a condition value against several of them.
constexpr unsigned int BG_LADDER_MOVETYPES = (1u << ANIM_MT_CLIMBUP) | (1u << ANIM_MT_CLIMBDOWN);
constexpr unsigned int BG_IDLE_MOVETYPES = (1u << ANIM_MT_IDLE) | (1u << ANIM_MT_IDLECR);

// The angle brought into [-180, 180).
float BG_Wrap180(float x)
{
    // Rounds to the nearest whole turn and removes it: 190 gives -170, and exactly 180 gives -180.
    return 360.0f * (x / 360.0f - std::floor(x / 360.0f + 0.5f));
}

bool BG_OnLadder(const clientInfo_t* ci)
{
    return (BG_GetConditionValue(ci, ANIM_COND_MOVETYPE) & BG_LADDER_MOVETYPES) != 0;
}

bool BG_Firing(const clientInfo_t* ci)
{
    return BG_GetConditionValue(ci, ANIM_COND_FIRING) != 0;
}

void BG_ScaleAngles(const float* angles, const dvar_s* blend, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = angles[i] * blend->current.vector[i];
}

// Both pitches of an entity state in degrees.
void BG_EntityPitches(const entityState_s* es, float* torsoPitch, float* waistPitch)
{
    *torsoPitch = static_cast<float>(es->un2.anim.fTorsoPitch) / BG_FIXED_FLOAT_SCALE;
    *waistPitch = static_cast<float>(es->un2.anim.fWaistPitch) / BG_FIXED_FLOAT_SCALE;
}
} // namespace

// The swinging flag is a latch owned by the caller: the tolerance matters only while it is clear,
// and once set the angle keeps moving on later calls until it arrives.
void BG_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed, float* angle,
                    int* swinging)
{
    if (!*swinging)
    {
        const float swing = BG_Wrap180(*angle - destination);
        if (swing > swingTolerance || swing < -swingTolerance)
            *swinging = 1;
    }
    if (*swinging)
    {
        const float swing = BG_Wrap180(destination - *angle);
        // Speed grows with the distance left, and the floor of 0.5 takes over below 10 degrees;
        // without it the approach would keep slowing and not finish. At 40 degrees the scale is 2,
        // so speed 0.15 over 50 ms moves 15 degrees.
        float scale = std::fabs(swing) * 0.05f;
        if (scale < 0.5f)
            scale = 0.5f;
        const float frametime = static_cast<float>(bgs->frametime);
        float move;
        if (swing >= 0.0f)
        {
            move = frametime * scale * speed;
            // Cutting the step to the remaining distance prevents overshoot, and arrival is what
            // releases the latch.
            if (move >= swing)
            {
                move = swing;
                *swinging = 0;
            }
        }
        else
        {
            move = -speed * frametime * scale;
            if (move <= swing)
            {
                move = swing;
                *swinging = 0;
            }
        }
        *angle = AngleNormalize360(*angle + move);
    }
    // Measured again after the move and applied even when no swing is active. With destination
    // 100, angle 0 and clamp 90 the angle jumps to 10; a clamp of 0 lands on the destination at
    // once.
    const float swing = BG_Wrap180(destination - *angle);
    if (swing > clampTolerance)
        *angle = AngleNormalize360(destination - clampTolerance);
    else if (swing < -clampTolerance)
        *angle = AngleNormalize360(destination + clampTolerance);
}

void BG_PlayerAngles(const entityState_s* es, clientInfo_t* ci)
{
    const float viewYaw = AngleNormalize360(ci->playerAngles[YAW]);
    const float moveDir = ci->lerpMoveDir;
    const int eFlags = es->lerp.eFlags;
    const unsigned int moveTypes = BG_GetConditionValue(ci, ANIM_COND_MOVETYPE);
    const bool ladder = (moveTypes & BG_LADDER_MOVETYPES) != 0;
    const bool turret = (eFlags & EF_TURRET_ACTIVE) != 0;
    const bool firing = BG_Firing(ci);

    // Setting the latches starts the swing whatever the tolerance. It matters most for the legs:
    // an idle player who fires turns only the torso here, and the legs stay planted until the yaw
    // tolerance is passed.
    if (turret || ladder || (eFlags & EF_BODY_TURNS_WITH_VIEW) || !(moveTypes & BG_IDLE_MOVETYPES))
    {
        ci->torso.yawing = 1;
        ci->torso.pitching = 1;
        ci->legs.yawing = 1;
    }
    else if (firing)
    {
        ci->torso.yawing = 1;
        ci->torso.pitching = 1;
    }

    // The sum may leave the 0 to 360 range; BG_SwingAngles wraps every difference it takes, so
    // that does no harm.
    float legsTarget = viewYaw + moveDir;
    float torsoTarget;
    float torsoClamp = BG_TORSO_YAW_CLAMP;
    // The order of these tests sets priority: death beats the ladder, which beats turning with the
    // view, then prone, then firing.
    if (eFlags & EF_DEAD)
    {
        legsTarget = viewYaw;
        torsoTarget = viewYaw;
    }
    else if (ladder)
    {
        torsoTarget = legsTarget;
        // A zero clamp leaves no lag, so the torso reaches the ladder direction within this call.
        torsoClamp = 0.0f;
    }
    else if (eFlags & EF_BODY_TURNS_WITH_VIEW)
    {
        legsTarget = viewYaw;
        torsoTarget = viewYaw;
    }
    else if (eFlags & EF_PRONE)
    {
        torsoTarget = viewYaw;
    }
    else if (!firing)
    {
        // Unless aiming down sights, the torso takes a share of the move direction: a factor of
        // 0.5 and a moveDir of 40 turn it 20 degrees from the view.
        torsoTarget = (eFlags & EF_AIMDOWNSIGHT)
                          ? viewYaw
                          : viewYaw + player_move_factor_on_torso->current.value * moveDir;
    }
    else
    {
        torsoTarget = viewYaw;
        torsoClamp = BG_TORSO_YAW_CLAMP_FIRING;
    }
    const float speed = bg_swingSpeed->current.value;
    BG_SwingAngles(torsoTarget, 0.0f, torsoClamp, speed, &ci->torso.yawAngle, &ci->torso.yawing);

    if (eFlags & EF_DEAD)
    {
        BG_SwingAngles(legsTarget, 0.0f, BG_LEGS_YAW_CLAMP, speed, &ci->legs.yawAngle, &ci->legs.yawing);
    }
    else if (eFlags & EF_PRONE)
    {
        // Prone legs skip the swing and snap to the view, so the latch is cleared to leave no
        // swing pending.
        ci->legs.yawing = 0;
        ci->legs.yawAngle = viewYaw;
    }
    else if (BG_GetAnimationForIndex(ci->clientNum, es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT)->flags &
             (ANIMFL_STRAFE_LEFT | ANIMFL_STRAFE_RIGHT))
    {
        // In a strafe animation the legs aim at the view and not along moveDir. With zero
        // tolerance any difference sets the latch again, so they still swing there.
        ci->legs.yawing = 0;
        BG_SwingAngles(viewYaw, 0.0f, BG_LEGS_YAW_CLAMP, speed, &ci->legs.yawAngle, &ci->legs.yawing);
    }
    else
    {
        // Standing legs ignore small turns, but once they start they go all the way to the target
        // instead of stopping at the edge of the tolerance.
        const float tolerance = ci->legs.yawing ? 0.0f : bg_legYawTolerance->current.value;
        BG_SwingAngles(legsTarget, tolerance, BG_LEGS_YAW_CLAMP, speed, &ci->legs.yawAngle, &ci->legs.yawing);
    }

    // Must follow the swings, since it overwrites their yaw results with no lag.
    if (turret)
    {
        ci->torso.yawAngle = viewYaw;
        ci->legs.yawAngle = viewYaw;
    }
    else if (ladder)
    {
        ci->torso.yawAngle = viewYaw + moveDir;
        ci->legs.yawAngle = viewYaw + moveDir;
    }

    float pitchTarget = 0.0f;
    // The whole flag word, not a bit: only a body turning with the view and nothing else keeps level.
    if (!(eFlags & EF_DEAD) && !turret && !ladder && eFlags != EF_BODY_TURNS_WITH_VIEW)
    {
        // The view pitch is made signed before scaling: 350 becomes -10, and -20 when ik is off.
        const float k = (ik_enable && ik_enable->current.enabled) ? 1.0f : 2.0f;
        const float pitch = ci->playerAngles[PITCH];
        pitchTarget = (pitch > 180.0f ? pitch - 360.0f : pitch) * k;
    }
    BG_SwingAngles(pitchTarget, 0.0f, BG_TORSO_PITCH_CLAMP, BG_TORSO_PITCH_SWING_SPEED, &ci->torso.pitchAngle,
                   &ci->torso.pitching);
}

// Computes unsmoothed targets and leaves ci unchanged. Every path fills all controller angles and
// both tag_origin triples, so the caller may pass an uninitialised info.
void BG_Player_DoControllersInternal(const entityState_s* es, const clientInfo_t* ci, controller_info_t* info)
{
    const int eFlags = es->lerp.eFlags;
    if (eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE))
    {
        // Zero targets are still eased toward by BG_Player_DoControllersSetup, so the pose relaxes
        // over several frames instead of snapping.
        memset(info, 0, sizeof(*info));
        return;
    }
    float legs[3] = {0.0f, ci->legs.yawAngle, 0.0f};
    float torso[3] = {0.0f, ci->torso.yawAngle, 0.0f};
    float head[3] = {ci->playerAngles[0], ci->playerAngles[1], ci->playerAngles[2]};
    const int lowestMoveType = BG_GetConditionBit(ci, ANIM_COND_MOVETYPE);
    if (lowestMoveType == ANIM_MT_SWIM || lowestMoveType == ANIM_MT_SWIMBK)
    {
        memset(info, 0, sizeof(*info));
        return;
    }
    const bool prone = (eFlags & EF_PRONE) != 0;
    const bool crouching = (eFlags & EF_CROUCHING) != 0;
    // On a ladder the torso pitch stays 0, which leaves the whole view pitch to the neck and head.
    if (!BG_OnLadder(ci))
    {
        torso[PITCH] = ci->torso.pitchAngle;
        if (prone)
        {
            // The swing stores pitch normalised to 0 to 360, so the sign must be recovered first:
            // 340 becomes -20 and then -5, while 20 becomes 10.
            const float p = BG_Wrap180(torso[PITCH]);
            torso[PITCH] = p > 0.0f ? p * 0.5f : p * 0.25f;
        }
    }
    // The head must be subtracted first, because the next line overwrites torso. Yaws of 10, 30
    // and 50 for legs, torso and view leave 20 for the torso and 20 for the head.
    AnglesSubtract(head, torso, head);
    AnglesSubtract(torso, legs, torso);

    float offset[3] = {0.0f, 0.0f, 0.0f};
    const float lean = GetLeanFraction(ci->lerpLean);
    // Set after the subtractions so that both rolls keep their full value and are not differenced
    // away.
    torso[ROLL] = lean * BG_LEAN_ANGLE * 0.925f;
    head[ROLL] = lean * BG_LEAN_ANGLE * 0.925f;
    if (lean != 0.0f)
    {
        // The shift has the opposite sign to the lean: a lean of -1 moves 5 units, or 12.5
        // crouching, and a lean of 1 moves -2.5.
        const float k = lean > 0.0f ? 2.5f : crouching ? 12.5f : 5.0f;
        offset[1] += -lean * k;
    }
    // Makes the leg yaw relative to the view; it must wait until the torso has been reduced by the
    // absolute leg yaw.
    if (!(eFlags & EF_DEAD))
        legs[YAW] = BG_Wrap180(legs[YAW] - ci->playerAngles[YAW]);

    float torsoPitch, waistPitch;
    BG_EntityPitches(es, &torsoPitch, &waistPitch);
    const bool bodyPitched = es->un2.anim.fTorsoPitch || es->un2.anim.fWaistPitch;
    float(*c)[3] = info->angles;
    if (prone)
    {
        if (lean != 0.0f)
            head[ROLL] *= 0.5f;
        legs[PITCH] += torsoPitch;
        const float yawRad = torso[YAW] * DEG2RAD_F;
        const float s = std::sin(yawRad);
        const float co = std::cos(yawRad);
        // Shifts the origin as the prone torso twists away from the legs: no shift at 0 degrees,
        // and -24 and -12 units at 90.
        offset[0] += -24.0f * (1.0f - co);
        offset[1] += -12.0f * s;
        if (lean * s > 0.0f)
            offset[1] += 16.0f * (-lean * (1.0f - co));
        c[ANIM_CONTROLLER_BACK_LOW][0] = 0.0f;
        c[ANIM_CONTROLLER_BACK_LOW][1] = -1.2f * torso[ROLL];
        c[ANIM_CONTROLLER_BACK_LOW][2] = 0.3f * torso[ROLL];
        if (bodyPitched)
            c[ANIM_CONTROLLER_BACK_LOW][PITCH] += BG_Wrap180(torsoPitch - waistPitch);
        c[ANIM_CONTROLLER_BACK_MID][0] = 0.0f;
        c[ANIM_CONTROLLER_BACK_MID][1] = 0.1f * torso[YAW] - 0.2f * torso[ROLL];
        c[ANIM_CONTROLLER_BACK_MID][2] = 0.2f * torso[ROLL];
        c[ANIM_CONTROLLER_BACK_UP][0] = torso[PITCH];
        c[ANIM_CONTROLLER_BACK_UP][1] = 0.8f * torso[YAW] + torso[ROLL];
        c[ANIM_CONTROLLER_BACK_UP][2] = -0.2f * torso[ROLL];
    }
    else
    {
        if (lean != 0.0f && !(crouching && lean > 0.0f))
        {
            torso[ROLL] *= 1.25f;
            head[ROLL] *= 1.25f;
        }
        legs[ROLL] += lean * BG_LEAN_ANGLE * 0.075f;
        // This overwrites all three axes, so the body pitch has to be added afterwards.
        BG_ScaleAngles(torso, player_AimBlend_Back_Low, c[ANIM_CONTROLLER_BACK_LOW]);
        if (bodyPitched)
            c[ANIM_CONTROLLER_BACK_LOW][PITCH] += BG_Wrap180(torsoPitch - waistPitch);
        BG_ScaleAngles(torso, player_AimBlend_Back_Mid, c[ANIM_CONTROLLER_BACK_MID]);
        BG_ScaleAngles(torso, player_AimBlend_Back_Up, c[ANIM_CONTROLLER_BACK_UP]);
    }
    BG_ScaleAngles(head, player_AimBlend_Neck, c[ANIM_CONTROLLER_NECK]);
    BG_ScaleAngles(head, player_AimBlend_Head, c[ANIM_CONTROLLER_HEAD]);
    // The exact opposite of the pitch added to back_low, so the spine above keeps its pitch: 10
    // and 4 degrees give +6 there and -6 here.
    c[ANIM_CONTROLLER_PELVIS][0] = bodyPitched ? BG_Wrap180(waistPitch - torsoPitch) : 0.0f;
    c[ANIM_CONTROLLER_PELVIS][1] = 0.0f;
    c[ANIM_CONTROLLER_PELVIS][2] = 0.0f;
    memcpy(info->tag_origin_angles, legs, sizeof(legs));
    memcpy(info->tag_origin_offset, offset, sizeof(offset));
}

void BG_LerpAngles(float* goal, float maxAngleChange, float* current)
{
    for (int i = 0; i < 3; ++i)
    {
        const float d = goal[i] - current[i];
        if (d > maxAngleChange)
            current[i] += maxAngleChange;
        else if (d < -maxAngleChange)
            current[i] -= maxAngleChange;
        else
            current[i] = goal[i];
    }
}

void BG_LerpOffset(float* goal, float maxDist, float* current)
{
    const float d[3] = {goal[0] - current[0], goal[1] - current[1], goal[2] - current[2]};
    // Already at the goal; going on would divide by a zero length.
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)
        return;
    // The fraction of the way covered by this step: 5 units of a distance of 20 give 0.25, and 1
    // or more lands exactly on the goal.
    const float s = maxDist / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i)
        current[i] = s >= 1.0f ? goal[i] : current[i] + s * d[i];
}

void BG_Player_DoControllersSetup(const entityState_s* es, clientInfo_t* ci, int frametime)
{
    controller_info_t target;
    BG_Player_DoControllersInternal(es, ci, &target);
    // A 50 ms frame allows 18 degrees per axis, and 5 units for the offset below.
    const float maxAngle = BG_CONTROLLER_EASE * static_cast<float>(frametime);
    for (int i = 0; i < NUM_ANIM_CONTROLLERS; ++i)
        BG_LerpAngles(target.angles[i], maxAngle, ci->control.angles[i]);
    BG_LerpAngles(target.tag_origin_angles, maxAngle, ci->control.tag_origin_angles);
    BG_LerpOffset(target.tag_origin_offset, BG_OFFSET_EASE * static_cast<float>(frametime),
                  ci->control.tag_origin_offset);
}
