// Where effects and their elements are: transforms between spatial frames, orientations and world space, an
// element's spawn origin, the orientation it moves in, its rotating axes and velocity, the frustum test, and
// the visibility blockers of smoke, kept in two buffers so that sight queries read a whole frame.
#include "effects/fx_system.h"

#include "core/kx_glue.h"
#include "core/q_angles.h"

#include <cassert>
#include <cmath>

// ---- small vector helpers ---------------------------------------------------------------------------

static float Fx_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void Fx_Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// out = origin + p0 a + p1 b + p2 c, summed in that order.
static void Fx_AxisCombine(const float* origin, const float (*axis)[3], const float* p, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i] + p[0] * axis[0][i] + p[1] * axis[1][i] + p[2] * axis[2][i];
}

// ---- sine and cosine --------------------------------------------------------------------------------

// The cosine of x: the fraction t of |x| / (2 pi) folded to u in [-0.25, 0.25] turns, where cos = sin(2 pi u)
// and an odd polynomial of degree nine is good to float accuracy.
static float Fx_Cos(float x)
{
    const float turns = fabsf(x) * 0.15915494f;
    const float u = fabsf(turns - floorf(turns) - 0.5f) - 0.25f;
    const float u2 = u * u;
    return u * (6.283185f + u2 * (-41.341675f + u2 * (81.602226f + u2 * (-76.574959f + u2 * 39.710659f))));
}

void FX_SinCos(float angle, float* sinOut, float* cosOut)
{
    *cosOut = Fx_Cos(angle);
    // sin x = cos(x + 3 pi / 2).
    *sinOut = Fx_Cos(angle + 4.712389f);
}

// ---- frames and orientations ------------------------------------------------------------------------

void FX_TransformPosFromLocalToWorld(const FxSpatialFrame* frame, const float* posLocal, float* posWorld)
{
    float axis[3][3];
    UnitQuatToAxis(frame->quat, axis);
    Fx_AxisCombine(frame->origin, axis, posLocal, posWorld);
}

void FX_SpatialFrameToOrientation(const FxSpatialFrame* frame, orientation_t* orient)
{
    for (int i = 0; i < 3; ++i)
        orient->origin[i] = frame->origin[i];
    UnitQuatToAxis(frame->quat, orient->axis);
}

void FX_OrientationPosToWorldPos(const orientation_t* orient, const float* pos, float* out)
{
    Fx_AxisCombine(orient->origin, orient->axis, pos, out);
}

void FX_OrientationPosFromWorldPos(const orientation_t* orient, const float* pos, float* out)
{
    const float delta[3] = {pos[0] - orient->origin[0], pos[1] - orient->origin[1],
                            pos[2] - orient->origin[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = Fx_Dot(delta, orient->axis[i]);
}

void FX_OrientationDirToWorldDir(const orientation_t* orient, const float* dir, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = dir[0] * orient->axis[0][i] + dir[1] * orient->axis[1][i] + dir[2] * orient->axis[2][i];
}

// ---- spawn origins ----------------------------------------------------------------------------------

void FX_GetSpawnOrigin(const FxSpatialFrame* frame, const FxElemDef* elemDef, int randomSeed,
                       float* spawnOrigin)
{
    float offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = FX_FloatRangeAt(elemDef->spawnOrigin[i], randomSeed + 6 + i);
    if (elemDef->flags & FX_ELEM_SPAWN_RELATIVE_TO_EFFECT)
    {
        FX_TransformPosFromLocalToWorld(frame, offset, spawnOrigin);
        return;
    }
    for (int i = 0; i < 3; ++i)
        spawnOrigin[i] = frame->origin[i] + offset[i];
}

void FX_OffsetSpawnOrigin(const FxSpatialFrame* frame, const FxElemDef* elemDef, int randomSeed,
                          float* spawnOrigin)
{
    const int offsetFlags = elemDef->flags & FX_ELEM_SPAWN_OFFSET_MASK;
    if (offsetFlags == FX_ELEM_SPAWN_OFFSET_NONE)
        return;
    const float radius = FX_FloatRangeAt(elemDef->spawnOffsetRadius, randomSeed + 11);
    if (offsetFlags == FX_ELEM_SPAWN_OFFSET_SPHERE)
    {
        float dir[3];
        FX_RandomDir(randomSeed, dir);
        for (int i = 0; i < 3; ++i)
            spawnOrigin[i] += radius * dir[i];
        return;
    }
    // A cylinder around the frame's first axis; both remaining bit patterns mean it.
    float sinYaw, cosYaw;
    FX_SinCos(6.2831855f * fx_randomTable[randomSeed + 9], &sinYaw, &cosYaw);
    float axis[3][3];
    UnitQuatToAxis(frame->quat, axis);
    const float height = FX_FloatRangeAt(elemDef->spawnOffsetHeight, randomSeed + 10);
    for (int i = 0; i < 3; ++i)
    {
        spawnOrigin[i] += radius * cosYaw * axis[1][i] + radius * sinYaw * axis[2][i];
        spawnOrigin[i] += height * axis[0][i];
    }
}

void FX_GetOriginForTrailElem(FxEffect* effect, const FxElemDef* elemDef,
                              const FxSpatialFrame* effectFrameWhenPlayed, int randomSeed, float* outOrigin,
                              float* outRight, float* outUp)
{
    float axis[3][3];
    UnitQuatToAxis(effectFrameWhenPlayed->quat, axis);
    for (int i = 0; i < 3; ++i)
    {
        outRight[i] = axis[1][i];
        outUp[i] = axis[2][i];
    }
    FX_GetSpawnOrigin(effectFrameWhenPlayed, elemDef, randomSeed, outOrigin);
    FX_OffsetSpawnOrigin(effectFrameWhenPlayed, elemDef, randomSeed, outOrigin);
}

// ---- the orientation an element moves in ------------------------------------------------------------

void FX_GetOrientation(const FxElemDef* elemDef, const FxSpatialFrame* frameAtSpawn,
                       const FxSpatialFrame* frameNow, int randomSeed, orientation_t* orient)
{
    switch (elemDef->flags & FX_ELEM_RUN_MASK)
    {
    case FX_ELEM_RUN_WORLD:
        for (int i = 0; i < 3; ++i)
        {
            orient->origin[i] = 0.0f;
            for (int j = 0; j < 3; ++j)
                orient->axis[i][j] = i == j ? 1.0f : 0.0f;
        }
        return;
    case FX_ELEM_RUN_RELATIVE_TO_SPAWN:
        FX_SpatialFrameToOrientation(frameAtSpawn, orient);
        return;
    case FX_ELEM_RUN_RELATIVE_TO_EFFECT:
        FX_SpatialFrameToOrientation(frameNow, orient);
        return;
    default:
        break;
    }

    // Along the element's spawn offset: forward points from the spawn origin out through the offset.
    FX_GetSpawnOrigin(frameAtSpawn, elemDef, randomSeed, orient->origin);
    float offset[3] = {0.0f, 0.0f, 0.0f};
    FX_OffsetSpawnOrigin(frameAtSpawn, elemDef, randomSeed, offset);
    for (int i = 0; i < 3; ++i)
        orient->origin[i] += offset[i];

    float* forward = orient->axis[0];
    float* left = orient->axis[1];
    float* up = orient->axis[2];
    const float length = sqrtf(Fx_Dot(offset, offset));
    if (length == 0.0f)
    {
        forward[0] = 1.0f;
        forward[1] = 0.0f;
        forward[2] = 0.0f;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            forward[i] = offset[i] / length;
    }

    if ((elemDef->flags & FX_ELEM_SPAWN_OFFSET_MASK) == FX_ELEM_SPAWN_OFFSET_SPHERE)
    {
        Vec3Basis_RightHanded(forward, left, up);
        return;
    }
    // Close to vertical the world's up is too near forward to build from.
    const float zUp[3] = {0.0f, 0.0f, 1.0f};
    const float yLeft[3] = {0.0f, 1.0f, 0.0f};
    const float* ref = fabsf(forward[2]) < 0.999f ? zUp : yLeft;
    float side[3];
    Fx_Cross(ref, forward, side);
    Vec3NormalizeTo(side, left);
    Fx_Cross(forward, left, up);
}

void FX_GetQuatForOrientation(const FxEffect* effect, const FxElemDef* elemDef, const FxSpatialFrame* frame,
                              const orientation_t* orient, float* quat)
{
    const float* source;
    switch (elemDef->flags & FX_ELEM_RUN_MASK)
    {
    case FX_ELEM_RUN_WORLD:
        quat[0] = 0.0f;
        quat[1] = 0.0f;
        quat[2] = 0.0f;
        quat[3] = 1.0f;
        return;
    case FX_ELEM_RUN_RELATIVE_TO_SPAWN:
        source = effect->frameAtSpawn.quat;
        break;
    case FX_ELEM_RUN_RELATIVE_TO_EFFECT:
        source = frame->quat;
        break;
    default:
        AxisToQuat(orient->axis, quat);
        return;
    }
    for (int i = 0; i < 4; ++i)
        quat[i] = source[i];
}

// ---- rotation and velocity --------------------------------------------------------------------------

void FX_GetElemAxis(const FxElemDef* elemDef, int randomSeed, const orientation_t* orient, float msecElapsed,
                    float axis[3][3])
{
    float sinAngle[3], cosAngle[3];
    for (int i = 0; i < 3; ++i)
    {
        const float angle = FX_FloatRangeAt(elemDef->spawnAngles[i], randomSeed + 12 + i) +
                            msecElapsed * FX_FloatRangeAt(elemDef->angularVelocity[i], randomSeed + 3 + i);
        FX_SinCos(angle, &sinAngle[i], &cosAngle[i]);
    }
    const float sp = sinAngle[0], cp = cosAngle[0];
    const float sy = sinAngle[1], cy = cosAngle[1];
    const float sr = sinAngle[2], cr = cosAngle[2];
    const float forward[3] = {cp * cy, cp * sy, -sp};
    const float left[3] = {sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp};
    const float up[3] = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
    FX_OrientationDirToWorldDir(orient, forward, axis[0]);
    FX_OrientationDirToWorldDir(orient, left, axis[1]);
    FX_OrientationDirToWorldDir(orient, up, axis[2]);
}

// w0 v(first) + w1 v(second), v(P) = P.velocity.base + r * P.velocity.amplitude per axis.
static void Fx_BlendVelocity(const FxElemVelStateInFrame* first, const FxElemVelStateInFrame* second,
                             const float* r, float w0, float w1, float* out)
{
    for (int i = 0; i < 3; ++i)
    {
        const float v0 = first->velocity.base[i] + r[i] * first->velocity.amplitude[i];
        const float v1 = second->velocity.base[i] + r[i] * second->velocity.amplitude[i];
        out[i] = w0 * v0 + w1 * v1;
    }
}

void FX_GetVelocityAtTime(const FxElemDef* elemDef, int randomSeed, float msecLifeSpan, float msecElapsed,
                          const orientation_t* orient, const float* baseVel, float* velocity)
{
    for (int i = 0; i < 3; ++i)
        velocity[i] = baseVel[i];
    const int intervalCount = elemDef->velIntervalCount;
    if (intervalCount == 0)
        return;

    const float r[3] = {fx_randomTable[randomSeed], fx_randomTable[randomSeed + 1],
                        fx_randomTable[randomSeed + 2]};
    const float n = (float)intervalCount;
    const float p = msecElapsed / msecLifeSpan * n;
    // Callers pass a time inside the life; at its very end the last interval's far sample holds whole, and
    // no read passes the last of the intervalCount + 1 samples.
    int index = (int)floorf(p);
    if (index > intervalCount - 1)
        index = intervalCount - 1;
    if (index < 0)
        index = 0;
    const float w1 = n * (p - (float)index);
    const float w0 = n - w1;
    const FxElemVelStateSample* samples = elemDef->velSamples;

    float blend[3];
    if (elemDef->flags & FX_ELEM_USE_VELOCITY_WORLD)
    {
        Fx_BlendVelocity(&samples[index].world, &samples[index + 1].world, r, w0, w1, blend);
        for (int i = 0; i < 3; ++i)
            velocity[i] += 1000.0f * blend[i];
    }
    if (elemDef->flags & FX_ELEM_USE_VELOCITY_LOCAL)
    {
        Fx_BlendVelocity(&samples[index].local, &samples[index + 1].local, r, w0, w1, blend);
        float world[3];
        FX_OrientationDirToWorldDir(orient, blend, world);
        for (int i = 0; i < 3; ++i)
            velocity[i] += 1000.0f * world[i];
    }
}

// ---- culling ----------------------------------------------------------------------------------------

bool FX_CullSphere(const FxCamera* camera, unsigned int planeCount, const float* origin, float radius)
{
    assert(planeCount <= 6);
    for (unsigned int i = 0; i < planeCount; ++i)
    {
        const float* plane = camera->frustum[i];
        if (Fx_Dot(origin, plane) - plane[3] <= -radius)
            return true;
    }
    return false;
}

// ---- visibility blockers ----------------------------------------------------------------------------

// 16-bit fixed point, truncated; what does not fit takes the nearest end of the field.
static uint16_t Fx_ToFixed16(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 65535.0f)
        return 0xFFFF;
    return (uint16_t)value;
}

void FX_AddVisBlocker(FxSystem* system, const float* origin, float radius, float opacity)
{
    FxVisState* visState = system->visStateBufferWrite;
    // The last slot stays empty: a buffer holds at most 127 blockers.
    if (visState->blockerCount + 1 >= FX_VIS_BLOCKER_LIMIT)
        return;
    FxVisBlocker* blocker = &visState->blocker[visState->blockerCount];
    for (int i = 0; i < 3; ++i)
        blocker->origin[i] = origin[i];
    // A radius of 4,096 units or more is stored as the largest the field holds.
    blocker->radius = Fx_ToFixed16(16.0f * radius);
    blocker->visibility = Fx_ToFixed16(65536.0f * (1.0f - opacity));
    ++visState->blockerCount;
}

void FX_ToggleVisBlockerFrame(FxSystem* system, FxSystem* remoteSystem)
{
    CriticalSectionLock lock(CRITSECT_FX_VIS);
    FxVisState* filled = system->visStateBufferWrite;
    system->visStateBufferWrite = system->visStateBufferRead;
    system->visStateBufferRead = filled;
    system->visStateBufferWrite->blockerCount = 0;
    fx_serverVisClient = system->localClientNum;
}
