// A body moved by a velocity slides along the walls and floors it meets and climbs low steps; the
// server carries a linked player toward its link position with these.
#include "game/g_mover.h"

#include "game/g_trace.h"

#include "bgame/bg_local.h"
#include "core/q_math.h"

namespace
{
constexpr float SLIDE_GRAVITY = 800.0f;
constexpr int MAX_BUMPS = 4;
// Room for the starting direction plus one plane per bump: 1 + 4 = 5, so raising MAX_BUMPS means
// raising this too.
constexpr int MAX_CLIP_PLANES = 5;
// Cosine of about 8 degrees: normals closer together than that count as one plane.
constexpr float SAME_PLANE = 0.99f;
// Compared with a velocity's component along a plane's normal, so motion parallel to the plane (0)
// also counts as entering it.
constexpr float INTO_PLANE = 0.1f;
constexpr float STEP_HEIGHT = 18.0f;
// Upward part of a unit normal: ground steeper than about 45 degrees does not count as footing.
constexpr float MIN_WALK_NORMAL = 0.7f;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Scale(const float* dir, float s, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = dir[i] * s;
}
} // namespace

// Returns false only when the first trace runs its full length unobstructed. Origin and velocity
// are updated in place; whatever time is left after MAX_BUMPS hits is dropped.
bool G_SlideMove(float deltaT, float* origin, float* velocity, const float* mins, const float* maxs,
                 bool gravity, int passEntityNum, int clipMask)
{
    float endVelocity[3] = {velocity[0], velocity[1], velocity[2]};
    if (gravity)
    {
        endVelocity[2] = velocity[2] - SLIDE_GRAVITY * deltaT;
        // The average of start and end speed gives the exact fall for constant gravity: from rest
        // over 0.05 s the end speed is -40, the average -20, and the body drops 1 unit.
        velocity[2] = (velocity[2] + endVelocity[2]) * 0.5f;
    }
    float planes[MAX_CLIP_PLANES][3];
    // The starting direction takes part as a plane, so clipping cannot turn the body back against
    // the way it set out.
    Vec3NormalizeTo(velocity, planes[0]);
    int numPlanes = 1;
    float timeLeft = deltaT;

    int bump = 0;
    for (; bump < MAX_BUMPS; ++bump)
    {
        float end[3];
        for (int i = 0; i < 3; ++i)
            end[i] = origin[i] + timeLeft * velocity[i];
        trace_t trace;
        G_TraceCapsule(&trace, origin, mins, maxs, end, passEntityNum, clipMask, nullptr, 0);
        if (trace.allsolid)
        {
            velocity[2] = 0.0f;
            return true;
        }
        if (trace.fraction > 0.0f)
        {
            for (int i = 0; i < 3; ++i)
                origin[i] = origin[i] + trace.fraction * (end[i] - origin[i]);
        }
        if (trace.fraction == 1.0f)
            break;
        // Only the untravelled share remains: 0.1 s with a hit at fraction 0.25 leaves 0.075 s.
        timeLeft -= timeLeft * trace.fraction;
        if (numPlanes >= MAX_CLIP_PLANES)
        {
            velocity[0] = velocity[1] = velocity[2] = 0.0f;
            return true;
        }
        const float normal[3] = {trace.normal[0], trace.normal[1], trace.normal[2]};
        int same = 0;
        for (; same < numPlanes; ++same)
            if (Dot(normal, planes[same]) > SAME_PLANE)
                break;
        if (same < numPlanes)
        {
            // The same plane again: nudge the velocity off it.
            PM_ClipVelocity(velocity, normal, velocity);
            // The push is not given to endVelocity, so with gravity it lasts only for the
            // remaining bumps.
            for (int i = 0; i < 3; ++i)
                velocity[i] += normal[i];
            continue;
        }
        for (int i = 0; i < 3; ++i)
            planes[numPlanes][i] = normal[i];
        ++numPlanes;

        for (int i = 0; i < numPlanes; ++i)
        {
            if (Dot(velocity, planes[i]) >= INTO_PLANE)
                continue;
            float clipVelocity[3];
            float endClipVelocity[3];
            // endVelocity goes through the same clips as velocity, because with gravity it is what
            // the caller gets back.
            PM_ClipVelocity(velocity, planes[i], clipVelocity);
            PM_ClipVelocity(endVelocity, planes[i], endClipVelocity);
            for (int j = 0; j < numPlanes; ++j)
            {
                if (j == i || Dot(clipVelocity, planes[j]) >= INTO_PLANE)
                    continue;
                PM_ClipVelocity(clipVelocity, planes[j], clipVelocity);
                PM_ClipVelocity(endClipVelocity, planes[j], endClipVelocity);
                // Still clear of the first plane after the second clip, so no crease is needed.
                if (Dot(clipVelocity, planes[i]) >= 0.0f)
                    continue;
                // Along the crease of the two planes.
                const float cross[3] = {planes[i][1] * planes[j][2] - planes[i][2] * planes[j][1],
                                        planes[i][2] * planes[j][0] - planes[i][0] * planes[j][2],
                                        planes[i][0] * planes[j][1] - planes[i][1] * planes[j][0]};
                float dir[3];
                Vec3NormalizeTo(cross, dir);
                // Keeps only the part of the motion along the crease; between two upright walls
                // that is the vertical part.
                Scale(dir, Dot(dir, velocity), clipVelocity);
                Scale(dir, Dot(dir, endVelocity), endClipVelocity);
                for (int k = 0; k < numPlanes; ++k)
                {
                    if (k == i || k == j)
                        continue;
                    // A third plane blocks the crease as well: the body is wedged in a corner and
                    // stops.
                    if (Dot(clipVelocity, planes[k]) < INTO_PLANE)
                    {
                        velocity[0] = velocity[1] = velocity[2] = 0.0f;
                        return true;
                    }
                }
            }
            for (int c = 0; c < 3; ++c)
            {
                velocity[c] = clipVelocity[c];
                endVelocity[c] = endClipVelocity[c];
            }
            // The clipped velocity has already been tested against the other planes, so the next
            // trace can start.
            break;
        }
    }
    if (gravity)
    {
        // The averaged velocity served only to measure the distance; the caller receives the speed
        // at the end of the interval.
        for (int i = 0; i < 3; ++i)
            velocity[i] = endVelocity[i];
    }
    return bump != 0;
}

// Tries the plain slide first. If that hit something, the move is normally redone from a raised
// position and lowered again, replacing the first result without comparing the two.
void G_StepSlideMove(float deltaT, float* origin, float* velocity, const float* mins, const float* maxs,
                     bool gravity, int passEntityNum, int clipMask)
{
    const float startOrigin[3] = {origin[0], origin[1], origin[2]};
    const float startVelocity[3] = {velocity[0], velocity[1], velocity[2]};
    if (!G_SlideMove(deltaT, origin, velocity, mins, maxs, gravity, passEntityNum, clipMask))
        return;

    trace_t trace;
    float down[3] = {startOrigin[0], startOrigin[1], startOrigin[2] - STEP_HEIGHT};
    G_TraceCapsule(&trace, startOrigin, mins, maxs, down, passEntityNum, clipMask, nullptr, 0);
    // No stepping while going up without ground under the body.
    if (startVelocity[2] > 0.0f && (trace.fraction == 1.0f || trace.normal[2] < MIN_WALK_NORMAL))
        return;

    const float up[3] = {startOrigin[0], startOrigin[1], startOrigin[2] + STEP_HEIGHT};
    G_TraceCapsule(&trace, startOrigin, mins, maxs, up, passEntityNum, clipMask, nullptr, 0);
    // No room to rise: the result of the plain slide stands.
    if (trace.startsolid)
        return;
    // A low ceiling shortens the step: blocked at fraction 0.5, the body rises 9 units and is
    // later lowered by at most 9.
    const float stepSize = trace.fraction * STEP_HEIGHT;
    for (int i = 0; i < 3; ++i)
    {
        origin[i] = startOrigin[i] + trace.fraction * (up[i] - startOrigin[i]);
        // The second slide needs the original velocity, since the first has already clipped it and
        // applied gravity.
        velocity[i] = startVelocity[i];
    }
    G_SlideMove(deltaT, origin, velocity, mins, maxs, gravity, passEntityNum, clipMask);

    for (int i = 0; i < 3; ++i)
        down[i] = origin[i];
    down[2] -= stepSize;
    G_TraceCapsule(&trace, origin, mins, maxs, down, passEntityNum, clipMask, nullptr, 0);
    if (!trace.startsolid)
    {
        for (int i = 0; i < 3; ++i)
            origin[i] = origin[i] + trace.fraction * (down[i] - origin[i]);
    }
    // Landing removes the motion into the ground; with nothing underfoot the velocity stays as the
    // slide left it.
    if (trace.fraction < 1.0f)
    {
        const float normal[3] = {trace.normal[0], trace.normal[1], trace.normal[2]};
        PM_ClipVelocity(velocity, normal, velocity);
    }
}
