// Angles, axes and quaternions. The runtime library's trigonometry is called in its float forms: the
// C library picks among variants of the double forms by processor features, and those give different
// bits, while the float forms agree on every host.
#include "core/q_angles.h"

#include <cmath>

static constexpr float Q_INV360 = 0.0027777778f;
static constexpr float Q_PI = 3.14159265f;

static float Q_Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void Q_Cross3(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

static void Q_SinCosDegrees(float degrees, float* s, float* c)
{
    math::SinCos(degrees * DEG2RAD_F, s, c);
}

// Normalises a difference of angles to [-180, 180).
static float Q_AngleNormalizeDelta(float a)
{
    const float turns = a * Q_INV360;
    return 360.0f * (turns - std::floor(turns + 0.5f));
}

static float Q_RadiansToDegrees(float radians)
{
    return radians * 180.0f / Q_PI;
}

// ---- angle arithmetic ------------------------------------------------------------------------------

float AngleNormalize360(float angle)
{
    const float turns = angle * Q_INV360;
    const float r = 360.0f * (turns - std::floor(turns));
    return r - 360.0f >= 0.0f ? r - 360.0f : r;
}

float AngleDelta(float angle1, float angle2)
{
    return Q_AngleNormalizeDelta(angle1 - angle2);
}

void AnglesSubtract(const float* v1, const float* v2, float* v3)
{
    for (int i = 0; i < 3; ++i)
        v3[i] = Q_AngleNormalizeDelta(v1[i] - v2[i]);
}

float LerpAngle(float from, float to, float frac)
{
    return from + frac * Q_AngleNormalizeDelta(to - from);
}

static float Q_UnwrapTarget(float tgt, float cur)
{
    // Many turns apart, or where a step of 360 is lost to rounding, the turns come off in one remainder
    // first: a turn at a time would never end.
    if (std::fabs(tgt - cur) > 360.0f * 64.0f)
        tgt = cur + std::fmod(tgt - cur, 360.0f);
    while (tgt - cur > 180.0f)
        tgt -= 360.0f;
    while (tgt - cur < -180.0f)
        tgt += 360.0f;
    return tgt;
}

float LinearTrackAngle(float tgt, float cur, float rate, float deltaTime)
{
    return Q_AngleNormalizeDelta(LinearTrack(Q_UnwrapTarget(tgt, cur), cur, rate, deltaTime));
}

float DiffTrackAngle(float tgt, float cur, float rate, float deltaTime)
{
    return Q_AngleNormalizeDelta(DiffTrack(Q_UnwrapTarget(tgt, cur), cur, rate, deltaTime));
}

// ---- directions to angles --------------------------------------------------------------------------

float vectosignedyaw(const float* vec)
{
    if (vec[0] == 0.0f && vec[1] == 0.0f)
        return 0.0f;
    return Q_RadiansToDegrees(atan2f(vec[1], vec[0]));
}

float vectoyaw(const float* vec)
{
    const float yaw = vectosignedyaw(vec);
    return yaw < 0.0f ? yaw + 360.0f : yaw;
}

float vectosignedpitch(const float* vec)
{
    if (vec[0] == 0.0f && vec[1] == 0.0f)
        return vec[2] > 0.0f ? -90.0f : 90.0f;
    const float forward = I_sqrt(vec[0] * vec[0] + vec[1] * vec[1]);
    return -Q_RadiansToDegrees(atan2f(vec[2], forward));
}

float vectopitch(const float* vec)
{
    const float pitch = vectosignedpitch(vec);
    return pitch < 0.0f ? pitch + 360.0f : pitch;
}

void vectoangles(const float* vec, float* angles)
{
    angles[PITCH] = vectopitch(vec);
    angles[YAW] = vectoyaw(vec);
    angles[ROLL] = 0.0f;
}

void vectosignedangles(const float* vec, float* angles)
{
    angles[PITCH] = vectosignedpitch(vec);
    angles[YAW] = vectosignedyaw(vec);
    angles[ROLL] = 0.0f;
}

// ---- angles to vectors -----------------------------------------------------------------------------

void AngleVectors(const float* angles, float* forward, float* right, float* up)
{
    float sy, cy, sp, cp;
    Q_SinCosDegrees(angles[YAW], &sy, &cy);
    Q_SinCosDegrees(angles[PITCH], &sp, &cp);
    if (forward)
    {
        forward[0] = cp * cy;
        forward[1] = cp * sy;
        forward[2] = -sp;
    }
    if (right || up)
    {
        float sr, cr;
        Q_SinCosDegrees(angles[ROLL], &sr, &cr);
        if (right)
        {
            right[0] = -sr * sp * cy + cr * sy;
            right[1] = -sr * sp * sy - cr * cy;
            right[2] = -sr * cp;
        }
        if (up)
        {
            up[0] = cr * sp * cy + sr * sy;
            up[1] = cr * sp * sy - sr * cy;
            up[2] = cr * cp;
        }
    }
}

void AnglesToAxis(const float* angles, float (*axis)[3])
{
    float right[3];
    AngleVectors(angles, axis[0], right, axis[2]);
    axis[1][0] = -right[0];
    axis[1][1] = -right[1];
    axis[1][2] = -right[2];
}

void YawVectors(float yaw, float* forward, float* right)
{
    float s, c;
    Q_SinCosDegrees(yaw, &s, &c);
    if (forward)
    {
        forward[0] = c;
        forward[1] = s;
        forward[2] = 0.0f;
    }
    if (right)
    {
        right[0] = s;
        right[1] = -c;
        right[2] = 0.0f;
    }
}

void YawVectors2D(float yaw, float* forward, float* right)
{
    float s, c;
    Q_SinCosDegrees(yaw, &s, &c);
    if (forward)
    {
        forward[0] = c;
        forward[1] = s;
    }
    if (right)
    {
        right[0] = s;
        right[1] = -c;
    }
}

void YawToAxis(float yaw, float (*axis)[3])
{
    float s, c;
    Q_SinCosDegrees(yaw, &s, &c);
    axis[0][0] = c;
    axis[0][1] = s;
    axis[0][2] = 0.0f;
    axis[1][0] = -s;
    axis[1][1] = c;
    axis[1][2] = 0.0f;
    axis[2][0] = 0.0f;
    axis[2][1] = 0.0f;
    axis[2][2] = 1.0f;
}

void VectorAngleMultiply(float* vec, float angle)
{
    float s, c;
    Q_SinCosDegrees(angle, &s, &c);
    const float x = vec[0] * c - vec[1] * s;
    const float y = vec[1] * c + vec[0] * s;
    vec[0] = x;
    vec[1] = y;
}

void RotatePointAroundVector(float* dst, const float* dir, const float* point, float degrees)
{
    float vr[3], vup[3];
    const float* vf = dir;
    PerpendicularVector(dir, vr);
    Q_Cross3(vr, vf, vup);

    float m[3][3], im[3][3];
    for (int i = 0; i < 3; ++i)
    {
        m[i][0] = vr[i];
        m[i][1] = vup[i];
        m[i][2] = vf[i];
    }
    MatrixTranspose(m, im);

    float s, c;
    Q_SinCosDegrees(degrees, &s, &c);
    float zrot[3][3];
    MatrixIdentity33(zrot);
    zrot[0][0] = c;
    zrot[0][1] = s;
    zrot[1][0] = -s;
    zrot[1][1] = c;

    float tmp[3][3], rot[3][3];
    MatrixMultiply(m, zrot, tmp);
    MatrixMultiply(tmp, im, rot);
    for (int i = 0; i < 3; ++i)
        dst[i] = Q_Dot3(rot[i], point);
}

void Vec3Basis_RightHanded(const float* forward, float* left, float* up)
{
    PerpendicularVector(forward, up);
    Q_Cross3(up, forward, left);
}

void Vec3Basis_LeftHanded(const float* forward, float* right, float* up)
{
    PerpendicularVector(forward, up);
    Q_Cross3(forward, up, right);
}

// ---- axes ------------------------------------------------------------------------------------------

void AxisClear(float (*axis)[3])
{
    MatrixIdentity33(axis);
}

void AxisCopy(const float (*in)[3], float (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[i][j];
}

void AxisTranspose(const float (*in)[3], float (*out)[3])
{
    MatrixTranspose(in, out);
}

void AxisTransformVec3(const float (*axis)[3], const float* vec, float* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = vec[0] * axis[0][j] + vec[1] * axis[1][j] + vec[2] * axis[2][j];
}

// Roll from the left vector once yaw and pitch are known: the left vector is turned back by -yaw
// about z and by -pitch about y, so only roll tilts it out of the y axis.
static void Q_AxisRoll(const float (*axis)[3], float* angles)
{
    float l[3] = {axis[1][0], axis[1][1], axis[1][2]};
    float s, c;
    Q_SinCosDegrees(-angles[YAW], &s, &c);
    const float t = c * l[0] - s * l[1];
    l[1] = s * l[0] + c * l[1];
    l[0] = t;

    Q_SinCosDegrees(-angles[PITCH], &s, &c);
    l[0] = s * l[2] + c * t;
    l[2] = c * l[2] - s * t;

    const float roll = vectosignedpitch(l);
    if (l[1] >= 0.0f)
        angles[ROLL] = -roll;
    else
        angles[ROLL] = roll >= 0.0f ? roll - 180.0f : roll + 180.0f;
}

void AxisToAngles(const float (*axis)[3], float* angles)
{
    vectoangles(axis[0], angles);
    Q_AxisRoll(axis, angles);
}

void AxisToSignedAngles(const float (*axis)[3], float* angles)
{
    vectosignedangles(axis[0], angles);
    Q_AxisRoll(axis, angles);
}

void Axis4ToAngles(const float (*m)[4], float* angles)
{
    float axis[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axis[i][j] = m[i][j];
    AxisToAngles(axis, angles);
}

// ---- quaternions -----------------------------------------------------------------------------------

void Q_QuatToAxisScaled(const float* q, float s, float (*axis)[3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    axis[0][0] = 1.0f - s * (y * y + z * z);
    axis[0][1] = s * (x * y + z * w);
    axis[0][2] = s * (x * z - y * w);
    axis[1][0] = s * (x * y - z * w);
    axis[1][1] = 1.0f - s * (x * x + z * z);
    axis[1][2] = s * (y * z + x * w);
    axis[2][0] = s * (x * z + y * w);
    axis[2][1] = s * (y * z - x * w);
    axis[2][2] = 1.0f - s * (x * x + y * y);
}

void UnitQuatToAxis(const float* quat, float (*axis)[3])
{
    Q_QuatToAxisScaled(quat, 2.0f, axis);
}

void QuatToAxis(const float* quat, float (*axis)[3])
{
    const float lengthSq = quat[0] * quat[0] + quat[1] * quat[1] + quat[2] * quat[2] + quat[3] * quat[3];
    Q_QuatToAxisScaled(quat, 2.0f / lengthSq, axis);
}

void UnitQuatToForward(const float* quat, float* forward)
{
    const float x = quat[0], y = quat[1], z = quat[2], w = quat[3];
    forward[0] = 1.0f - 2.0f * (y * y + z * z);
    forward[1] = 2.0f * (x * y + z * w);
    forward[2] = 2.0f * (x * z - y * w);
}

void UnitQuatToAngles(const float* quat, float* angles)
{
    float axis[3][3];
    UnitQuatToAxis(quat, axis);
    AxisToAngles(axis, angles);
}

void AxisToQuat(const float (*m)[3], float* quat)
{
    // Each candidate is proportional to the quaternion (4 * q_k * q for k = w, z, x, y); the first
    // one long enough is far from cancelling and is taken.
    const float c[4][4] = {
        {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0], 1.0f + m[0][0] + m[1][1] + m[2][2]},
        {m[2][0] + m[0][2], m[2][1] + m[1][2], 1.0f + m[2][2] - m[1][1] - m[0][0], m[0][1] - m[1][0]},
        {1.0f + m[0][0] - m[1][1] - m[2][2], m[1][0] + m[0][1], m[2][0] + m[0][2], m[1][2] - m[2][1]},
        {m[1][0] + m[0][1], 1.0f + m[1][1] - m[0][0] - m[2][2], m[2][1] + m[1][2], m[2][0] - m[0][2]},
    };
    int k = 0;
    float lengthSq = 0.0f;
    for (; k < 4; ++k)
    {
        lengthSq = c[k][0] * c[k][0] + c[k][1] * c[k][1] + c[k][2] * c[k][2] + c[k][3] * c[k][3];
        if (lengthSq >= 1.0f || k == 3)
            break;
    }
    const float inv = 1.0f / I_sqrt(lengthSq);
    for (int i = 0; i < 4; ++i)
        quat[i] = c[k][i] * inv;
}

void AnglesToQuat(const float* angles, float* quat)
{
    float axis[3][3];
    AnglesToAxis(angles, axis);
    AxisToQuat(axis, quat);
}

void QuatInverse(const float* in, float* out)
{
    out[0] = -in[0];
    out[1] = -in[1];
    out[2] = -in[2];
    out[3] = in[3];
}

float Vec4Normalize(float* v)
{
    const float length = I_sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    const float inv = 1.0f / (length > 0.0f ? length : 1.0f);
    for (int i = 0; i < 4; ++i)
        v[i] *= inv;
    return length;
}

static float Q_Dot4(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

void QuatLerp(const float* qa, const float* qb, float frac, float* out)
{
    // q and -q are one rotation: blend towards whichever of them is nearer.
    if (Q_Dot4(qa, qb) >= 0.0f)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = qa[i] + frac * (qb[i] - qa[i]);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            out[i] = qa[i] + frac * (-qb[i] - qa[i]);
    }
}

void QuatSlerp(const float* from, const float* to, float frac, float* out)
{
    float dot = Q_Dot4(from, to);
    float sign = 1.0f;
    if (dot < 0.0f)
    {
        dot = -dot;
        sign = -1.0f;
    }
    float weightFrom, weightTo;
    if (dot > MYLERPDOTLIMIT)
    {
        weightFrom = 1.0f - frac;
        weightTo = frac;
    }
    else
    {
        const float theta = acosf(dot);
        const float sinTheta = sinf(theta);
        weightFrom = sinf((1.0f - frac) * theta) / sinTheta;
        weightTo = sinf(frac * theta) / sinTheta;
    }
    weightTo *= sign;
    for (int i = 0; i < 4; ++i)
        out[i] = weightFrom * from[i] + weightTo * to[i];
}

void AnimMatToAxis(const DObjAnimMat* mat, float (*axis)[3])
{
    Q_QuatToAxisScaled(mat->quat, mat->transWeight, axis);
}

void MatrixTransformVectorQuatTrans(const float* in, const DObjAnimMat* mat, float* out)
{
    float axis[3][3];
    Q_QuatToAxisScaled(mat->quat, mat->transWeight, axis);
    for (int j = 0; j < 3; ++j)
        out[j] = in[0] * axis[0][j] + in[1] * axis[1][j] + in[2] * axis[2][j] + mat->trans[j];
}

float RotationToYaw(const float* rot)
{
    const float r = 2.0f / (rot[0] * rot[0] + rot[1] * rot[1]);
    return 57.295776f * atan2f(r * rot[0] * rot[1], 1.0f - r * rot[0] * rot[0]);
}

// ---- yaw-based tests -------------------------------------------------------------------------------

float PitchForYawOnNormal(float fYaw, const float* normal)
{
    if (normal[2] == 0.0f)
        return 270.0f;
    float s, c;
    Q_SinCosDegrees(fYaw, &s, &c);
    const float along = normal[0] * c + normal[1] * s;
    return Q_RadiansToDegrees(atanf(along / normal[2]));
}

void NearestPitchAndYawOnPlane(const float* angles, const float* normal, float* result)
{
    float forward[3], projected[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    ProjectPointOnPlane(forward, normal, projected);
    vectoangles(projected, result);
}

bool IsPosInsideArc(const float* pos, float posRadius, const float* arcOrigin, float arcRadius,
                    float arcAngle0, float arcAngle1, float arcHalfHeight)
{
    float d[2] = {pos[0] - arcOrigin[0], pos[1] - arcOrigin[1]};
    const float dist = Vec2Normalize(d);
    // The gap between the position's circle and the arc's centre; a circle that covers the centre has
    // none, so an arc narrower than the position's radius still holds the position at its centre.
    const float gap = dist - posRadius;
    if (gap > 0.0f && gap * gap > arcRadius * arcRadius)
        return false;
    if (pos[2] < arcOrigin[2] - arcHalfHeight || pos[2] > arcOrigin[2] + arcHalfHeight)
        return false;
    // A circle that holds the arc's origin overlaps the arc whatever its range, since every direction of
    // the arc starts there; its own yaw (0 at the origin itself) says nothing about the overlap.
    if (gap <= 0.0f)
        return true;
    // A range of 360 degrees or more is a full cylinder: every direction, the yaw 0 of the strict bounds
    // included.
    if (arcAngle1 - arcAngle0 >= 360.0f)
        return true;
    // Equal angles are an arc of no width, as the arc updates of the path links read them: the strict
    // bounds leave no direction between them (not the whole turn of the wrapping form below).
    if (arcAngle0 == arcAngle1)
        return false;
    const float dir[3] = {d[0], d[1], 0.0f};
    const float yaw = AngleNormalize360(vectoyaw(dir));
    if (arcAngle0 < arcAngle1)
        return arcAngle0 < yaw && yaw < arcAngle1;
    // An arc that wraps past 360.
    return yaw < arcAngle1 || yaw > arcAngle0;
}
