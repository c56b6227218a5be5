// Whether a body may lie prone where it is, and the torso and waist pitches that make it follow the
// ground behind it; traced through the move handler's callback so both sides agree.
#include "bgame/bg_local.h"
#include "bgame/bg_vec.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <cmath>

namespace
{
// Fits a lying body to the ground by tracing a small box from the origin back to the waist and
// feet. BG_CheckProneValid decides whether the pose is allowed and gives up on space, slope or
// bend, while BG_CheckProne only measures the pitches and limits the bend. Both lay the body out
// opposite to the yaw through BackwardOf, trace through ProneProbe, and turn the waist and feet
// points into angles with PitchOf.
constexpr float PRONE_WAIST_DIST = 18.0f;
constexpr float PRONE_PROBE = 6.0f;
constexpr float PRONE_RAISE = 22.0f;
constexpr float PRONE_CLIMB = 18.0f;
constexpr float PRONE_LOW_STEP_FACTOR = 0.7f;
constexpr float PRONE_PITCH_DIFF_MIN = -50.0f;
constexpr float PRONE_PITCH_DIFF_MAX = 70.0f;
constexpr int PRONE_MASK_CLIENT = 0x810011;
constexpr int PRONE_MASK_ACTOR = 0x820011;
const float PRONE_PROBE_MINS[3] = {-PRONE_PROBE, -PRONE_PROBE, -PRONE_PROBE};
const float PRONE_PROBE_MAXS[3] = {PRONE_PROBE, PRONE_PROBE, PRONE_PROBE};
const float PRONE_POINT[3] = {0.0f, 0.0f, 0.0f};

float NormalizedPitch(float a)
{
    // Wraps an angle into the range from -180 up to, but not including, 180: 350 becomes -10, and
    // 180 becomes -180.
    return a - 360.0f * floorf(a / 360.0f + 0.5f);
}

float PitchOf(const float* from, const float* to)
{
    // The vector runs from the rear point towards the front one, the way the body faces.
    float d[3] = {from[0] - to[0], from[1] - to[1], from[2] - to[2]};
    return NormalizedPitch(vectopitch(d));
}

// Holds what stays the same across one check's traces. The default shape is a box 12 units wide,
// and point traces use an empty box. No cached primitives are passed, since these traces may leave
// the area cached for the move.
struct ProneProbe
{
    unsigned char handler;
    int passEntityNum;
    int mask;

    void Trace(trace_t* trace, const float* start, const float* end, bool point = false) const
    {
        pmoveHandlers[handler].trace(trace, start, point ? PRONE_POINT : PRONE_PROBE_MINS,
                                     point ? PRONE_POINT : PRONE_PROBE_MAXS, end, passEntityNum, mask,
                                     nullptr, 0);
    }
};

void Reached(const float* start, const float* end, float fraction, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + fraction * (end[i] - start[i]);
}

void BackwardOf(float fYaw, float* vForward)
{
    // Turning the yaw by half a circle gives the direction in which the legs stretch out.
    const float angles[3] = {0.0f, fYaw - 180.0f, 0.0f};
    AngleVectors(angles, vForward, nullptr, nullptr);
}
} // namespace

bool BG_CheckProneValid(int passEntityNum, const float* vPos, float fSize, float fHeight, float fYaw,
                        float* pfTorsoPitch, float* pfWaistPitch, bool isProne, bool isOnGround,
                        bool groundIsWalkable, unsigned char handler, proneCheckType_t proneCheckType,
                        float prone_feet_dist)
{
    ProneProbe probe{handler, passEntityNum,
                     proneCheckType == PCT_CLIENT ? PRONE_MASK_CLIENT : PRONE_MASK_ACTOR};
    trace_t trace;
    // The room for the body box is tested only on going down. Being solid along the whole 10 unit
    // lift refuses; a box that gets free on the way up passes.
    if (!isProne)
    {
        const float mins[3] = {-fSize, -fSize, 0.0f};
        const float maxs[3] = {fSize, fSize, fHeight};
        const float up[3] = {vPos[0], vPos[1], vPos[2] + 10.0f};
        pmoveHandlers[handler].trace(&trace, vPos, mins, maxs, up, passEntityNum, probe.mask, nullptr, 0);
        if (trace.allsolid)
            return false;
    }
    if (isOnGround && !groundIsWalkable)
        return false;

    // Puts the probe's centre where its top meets the body's height: for a height of 30 the centre
    // is at 24.
    float fTraceHeight = fHeight - PRONE_PROBE;
    float vForward[3];
    BackwardOf(fYaw, vForward);
    float start[3] = {vPos[0], vPos[1], vPos[2] + fTraceHeight};
    float end[3];
    // The sweep stops 6 units short because the box's half width covers the rest of the way to the
    // feet.
    BG_MA(start, prone_feet_dist - PRONE_PROBE, vForward, end);
    probe.Trace(&trace, start, end);
    bool bFirstTraceHit;
    float fFirstTraceDist;
    float vFeetPos[3];
    bool fallback = false;
    float vWaistPos[3];
    if (trace.fraction == 1.0f)
    {
        fFirstTraceDist = prone_feet_dist;
        bFirstTraceHit = false;
    }
    else
    {
        if (!isOnGround)
            return false;
        bFirstTraceHit = true;
        // Adds the half width back to get the distance to the obstacle: with feet at 50 and a
        // fraction of 0.5 it is 6 + 22 = 28.
        fFirstTraceDist = PRONE_PROBE + trace.fraction * (prone_feet_dist - PRONE_PROBE);
        if (fFirstTraceDist < fSize + 2.0f)
            return false;
        // An obstacle this near may be a step or slope, so the legs are tried again with their far
        // end raised by 22. For a height of 30 the limit is 18 + 0.7 * 24 = 34.8.
        if (fFirstTraceDist < PRONE_CLIMB + PRONE_LOW_STEP_FACTOR * fTraceHeight)
        {
            end[2] += PRONE_RAISE;
            float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
            // This overwrites vForward with the tilted direction, and the waist and feet points
            // further down are built from it.
            float len = Vec3NormalizeTo(dir, vForward);
            probe.Trace(&trace, start, end);
            if (trace.fraction == 1.0f)
            {
                bFirstTraceHit = false;
                fFirstTraceDist = prone_feet_dist;
            }
            else
            {
                bFirstTraceHit = true;
                fFirstTraceDist = PRONE_PROBE + trace.fraction * len;
                if (fFirstTraceDist < PRONE_CLIMB + PRONE_LOW_STEP_FACTOR * fTraceHeight)
                    return false;
            }
        }
    }
    Reached(start, end, trace.fraction, vFeetPos);

    float s2[3];
    BG_MA(vPos, PRONE_WAIST_DIST, vForward, s2);
    s2[2] += fTraceHeight;
    // Reaches far enough for the box's bottom to end 2.5 sizes below the origin when the legs are
    // level. With height 30 and size 15 the sweep is 55.5 long.
    float depth = fTraceHeight + 2.5f * fSize - PRONE_PROBE;
    float down[3] = {s2[0], s2[1], s2[2] - depth};
    probe.Trace(&trace, s2, down);
    if (trace.fraction == 1.0f)
        fallback = true;
    else
    {
        if (!trace.walkable)
            return false;
        float fWaistTraceDist = PRONE_PROBE + trace.fraction * depth;
        Reached(s2, down, trace.fraction, vWaistPos);
        // The trace gives the centre of the box; half its height is taken off to reach the ground.
        vWaistPos[2] -= PRONE_PROBE;
        if (bFirstTraceHit)
        {
            // The same as asking whether the obstacle is nearer than a quarter of the waist's
            // height above ground: with 24 the limit is 6.
            if (fFirstTraceDist - fWaistTraceDist < -0.75f * fWaistTraceDist)
                fallback = true;
            else
            {
                float d[3];
                // Points from the waist on the ground to the contact ahead of the probe, raised by
                // its half height, so the legs follow the rising ground.
                for (int i = 0; i < 3; ++i)
                    d[i] = vFeetPos[i] - vWaistPos[i] + PRONE_PROBE * vForward[i];
                d[2] += PRONE_PROBE;
                Vec3NormalizeTo(d, d);
                float target[3];
                float a[3], b[3];
                BG_MA(vPos, prone_feet_dist - PRONE_PROBE, vForward, a);
                // The 24 is made of the 18 units s2 already lies behind the origin and the probe's
                // 6.
                BG_MA(s2, prone_feet_dist - 24.0f, d, b);
                // Sideways the target is halfway between the first leg line and the rising one,
                // but its height comes from the rising line alone.
                target[0] = 0.5f * (a[0] + b[0]);
                target[1] = 0.5f * (a[1] + b[1]);
                target[2] = b[2];
                probe.Trace(&trace, s2, target);
                float from[3];
                BG_Copy(s2, from);
                float to[3];
                BG_Copy(target, to);
                // A blocked leg gets one more try, from the point of contact and lifted by 18 at
                // both ends; a second block gives up on the ground pose.
                if (trace.fraction < 1.0f)
                {
                    Reached(s2, target, trace.fraction, from);
                    from[2] += PRONE_CLIMB;
                    to[2] += PRONE_CLIMB;
                    probe.Trace(&trace, from, to);
                    if (trace.fraction < 1.0f)
                        fallback = true;
                }
                // The last trace ran clear if this is reached, so the feet land on its end point,
                // lifted by 18 if the second try was needed.
                if (!fallback)
                    Reached(from, to, trace.fraction, vFeetPos);
            }
        }
        if (!fallback)
        {
            // The search for ground deepens with the height of the feet over the waist: 24 above
            // with size 15 searches 15 + 48 = 63 units down.
            float feetDown[3] = {vFeetPos[0], vFeetPos[1],
                                 vFeetPos[2] - (fSize + 2.0f * (vFeetPos[2] - vWaistPos[2]))};
            probe.Trace(&trace, vFeetPos, feetDown);
            if (trace.fraction == 1.0f)
                fallback = true;
            else
            {
                if (!trace.walkable)
                    return false;
                Reached(vFeetPos, feetDown, trace.fraction, vFeetPos);
                vFeetPos[2] -= PRONE_PROBE;
                float fTorsoPitch = PitchOf(vPos, vWaistPos);
                float fWaistPitch = PitchOf(vWaistPos, vFeetPos);
                // The difference is wrapped before the limits are tested, so angles on either side
                // of the half circle compare properly.
                float fPitchDiff = NormalizedPitch(fTorsoPitch - fWaistPitch);
                bool success = fPitchDiff >= PRONE_PITCH_DIFF_MIN && fPitchDiff <= PRONE_PITCH_DIFF_MAX;
                float p0[3] = {vPos[0], vPos[1], vPos[2] + 5.0f};
                float p1[3] = {vWaistPos[0], vWaistPos[1], vWaistPos[2] + 5.0f};
                float p2[3] = {vFeetPos[0], vFeetPos[1], vFeetPos[2] + 5.0f};
                probe.Trace(&trace, p0, p1, true);
                if (trace.fraction < 1.0f)
                    success = false;
                else
                {
                    probe.Trace(&trace, p1, p2, true);
                    if (trace.fraction < 1.0f)
                        success = false;
                }
                // The pitches are written even when the bend or a line test failed; the early
                // refusals above leave them untouched.
                if (pfTorsoPitch)
                    *pfTorsoPitch = fTorsoPitch;
                if (pfWaistPitch)
                    *pfWaistPitch = fWaistPitch;
                if (success)
                    return true;
            }
        }
    }
    // Failed poses and missing ground end up here. A grounded body is refused, while one in the
    // air is accepted with level pitches that replace those measured.
    if (isOnGround)
        return false;
    // A body in the air is never refused by the ground tests.
    if (pfTorsoPitch)
        *pfTorsoPitch = 0.0f;
    if (pfWaistPitch)
        *pfWaistPitch = 0.0f;
    return true;
}

// Always returns true: it supplies pitches for the pose and leaves refusal to BG_CheckProneValid.
bool BG_CheckProne(int passEntityNum, const float* vPos, float fSize, float fHeight, float fYaw,
                   float* pfTorsoPitch, float* pfWaistPitch, bool isProne, bool isOnGround,
                   bool groundIsWalkable, unsigned char handler, proneCheckType_t proneCheckType,
                   float prone_feet_dist)
{
    ProneProbe probe{handler, passEntityNum,
                     proneCheckType == PCT_CLIENT ? PRONE_MASK_CLIENT : PRONE_MASK_ACTOR};
    if (pfTorsoPitch)
        *pfTorsoPitch = 0.0f;
    if (pfWaistPitch)
        *pfWaistPitch = 0.0f;
    float vForward[3];
    BackwardOf(fYaw, vForward);
    trace_t trace;

    float start[3];
    BG_MA(vPos, PRONE_WAIST_DIST, vForward, start);
    // The end is taken before start is raised, so the sweep covers one body height above and one
    // below the origin. Swapping these lines would make it stop at the origin's level.
    float end[3] = {start[0], start[1], start[2] - fHeight};
    start[2] += fHeight;
    probe.Trace(&trace, start, end);
    float vWaistPos[3];
    Reached(start, end, trace.fraction, vWaistPos);
    vWaistPos[2] -= PRONE_PROBE;
    // A trace that begins in solid gives no usable ground, so the waist is taken as level with the
    // origin.
    if (trace.startsolid || trace.allsolid)
        vWaistPos[2] = vPos[2];

    float d = prone_feet_dist - PRONE_PROBE;
    BG_MA(vPos, d, vForward, start);
    start[2] += fHeight;
    end[0] = start[0];
    end[1] = start[1];
    // The lower end hangs from the waist's ground, so the search follows a slope: with height 30
    // and the waist 10 below the origin, it runs from +30 to -40.
    end[2] = vWaistPos[2] - fHeight;
    probe.Trace(&trace, start, end);
    float vFeetPos[3];
    Reached(start, end, trace.fraction, vFeetPos);
    vFeetPos[2] -= PRONE_PROBE;
    if (trace.startsolid || trace.allsolid)
        vFeetPos[2] = vPos[2];

    float fTorsoPitch = PitchOf(vPos, vWaistPos);
    float w = PitchOf(vWaistPos, vFeetPos);
    float fPitchDiff = NormalizedPitch(fTorsoPitch - w);
    // Too sharp a bend is limited by moving the waist pitch and keeping the torso's. Torso 10 with
    // waist 80 differs by -70, so the waist becomes 60; a waist of -70 differs by 80 and becomes
    // -60.
    if (fPitchDiff < PRONE_PITCH_DIFF_MIN)
        w = NormalizedPitch(fTorsoPitch + 50.0f);
    else if (fPitchDiff > PRONE_PITCH_DIFF_MAX)
        w = NormalizedPitch(fTorsoPitch - 70.0f);
    if (pfTorsoPitch)
        *pfTorsoPitch = fTorsoPitch;
    if (pfWaistPitch)
        *pfWaistPitch = w;
    return true;
}
