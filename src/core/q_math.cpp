// Vector, matrix and random math, value trackers and bounds boxes.
#include "core/q_math.h"

#include <climits>
#include <cmath>

// Scalar, random, vector, matrix and box helpers that work on arrays the caller owns. The only
// state kept here is that of two random generators, one behind Q_rand and one behind flrand and
// irand, so the order of calls decides what each draw gives. The matrix transforms treat a vector
// as a row multiplied from the left, so translation sits in row 3 and a product applies its left
// factor first. A box is a mins and maxs pair that ClearBounds starts off empty and the adding
// functions then grow. The normalising functions return the old length and leave a zero vector at
// zero.
const float vec2_origin[2] = {0.0f, 0.0f};
const float vec3_origin[3] = {0.0f, 0.0f, 0.0f};
const float vec4_origin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
alignas(16) const float g_zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
alignas(16) const float g_unit[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float identityMatrix44[4][4] = {
    {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

// ---- random numbers --------------------------------------------------------------------------------

static uint32_t q_randNext = 1;
// State of flrand and irand, separate from q_randNext, so Q_srand has no effect on it. Any other
// code that writes it changes the sequence both functions draw from.
uint32_t holdrand = 0x89ABCDEFu;

// The range tests come before the cast because converting a float outside the int range is
// undefined in C++.
int Q_ClampedInt(float f)
{
    // Only NaN differs from itself. It would fail both range tests below and reach the cast.
    if (f != f)
        return 0;
    // 2^31 is the first float past the range; -2^31 is its first member.
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(f);
}

int Q_ClampedSum(int a, int b)
{
    // The sum of two 32-bit values always fits in 64 bits, so INT_MAX + 1 is held as 2147483648
    // and then clamped to INT_MAX.
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

int Q_ClampedDifference(int a, int b)
{
    const long long difference = static_cast<long long>(a) - b;
    return difference > INT_MAX ? INT_MAX : difference < INT_MIN ? INT_MIN : static_cast<int>(difference);
}

// Advances the state and returns its bits 16 to 30, a value from 0 to 32767. From the starting
// state 1 the state becomes 1103527590 and the result is 16838.
int Q_rand()
{
    q_randNext = q_randNext * 1103515245u + 12345u;
    return static_cast<int>((q_randNext >> 16) & 0x7FFF);
}

void Q_srand(unsigned int seed)
{
    q_randNext = seed;
}

float Q_random()
{
    // Dividing by 32768 rather than 32767 keeps the result below 1: the largest is 32767 / 32768.
    return static_cast<float>(Q_rand()) / 32768.0f;
}

float crandom()
{
    // Maps [0, 1) to [-1, 1), so -1 can occur but 1 cannot.
    return 2.0f * Q_random() - 1.0f;
}

// The caller holds the state, so a sequence can be repeated from its seed whatever other random
// calls are made in between.
int RandWithSeed(int* seed)
{
    // The product wraps at 32 bits; done unsigned so the wrap is defined.
    *seed = static_cast<int>(static_cast<uint32_t>(*seed) * 1103515245u + 12345u);
    // Division rounds towards zero where a right shift would round down, so the two differ for
    // negative seeds: -1 / 65536 is 0, while -1 >> 16 would be -1 and mask to 32767. The mask
    // makes a negative quotient non-negative.
    return (*seed / 65536) & 0x7FFF;
}

static uint32_t Q_StepHoldrand()
{
    holdrand = holdrand * 214013u + 2531011u;
    // Keeps the top 15 bits, a value from 0 to 32767.
    return holdrand >> 17;
}

// The draw is scaled by r / 32768, which stays below 1: between 0 and 10 the largest result is
// about 9.9997.
float flrand(float min, float max)
{
    const uint32_t r = Q_StepHoldrand();
    return min + static_cast<float>(r) * (max - min) / 32768.0f;
}

int irand(int min, int max)
{
    // The range is taken in 64 bits as well, so a span wider than an int still lands in [min, max).
    const int64_t r = Q_StepHoldrand();
    const int64_t range = static_cast<int64_t>(max) - min;
    // The shift divides by 32768, so max itself is not reached: for 0 to 10 and r = 32767, 327670
    // >> 15 is 9. One draw has only 32768 different values, so a wider range has numbers that
    // cannot come up.
    return static_cast<int>(min + ((r * range) >> 15));
}

// ---- trackers and scalar helpers -------------------------------------------------------------------

float LinearTrack(float tgt, float cur, float rate, float deltaTime)
{
    const float err = tgt - cur;
    float step = rate * deltaTime;
    // The step takes the sign of the error, so rate is a speed and is expected to be positive.
    if (err <= 0.0f)
        step = -step;
    // Snapping to the target when the step would pass it prevents swinging around it. With target
    // 10, rate 2 and deltaTime 0.5 the step is 1: from 4 the result is 5, from 9.5 it is 10.
    if (std::fabs(err) <= 0.001f || std::fabs(err) < std::fabs(step))
        return tgt;
    return cur + step;
}

// The step is a share of the remaining error, rate * deltaTime, so movement slows near the target.
// From 0 to 10 with rate 2 and deltaTime 0.25 the result is 5. A share above 1 would overshoot and
// returns the target instead.
float DiffTrack(float tgt, float cur, float rate, float deltaTime)
{
    const float err = tgt - cur;
    const float step = rate * err * deltaTime;
    if (std::fabs(err) <= 0.001f || std::fabs(err) < std::fabs(step))
        return tgt;
    return cur + step;
}

// Linear interpolation between knots of (x, value), which must be in ascending x because the first
// knot at or beyond fraction ends the segment used. With knots (0, 0), (0.5, 10), (1, 30), a
// fraction of 0.75 gives 20. Fewer than two knots, or a fraction past the last x, gives -1; a
// fraction before the first x extends the first segment.
float GraphGetValueFromFraction(int knotCount, const float (*knots)[2], float fraction)
{
    if (knotCount < 2)
        return -1.0f;
    for (int i = 1; i < knotCount; ++i)
    {
        if (fraction <= knots[i][0])
        {
            // A file may repeat an x: the step then takes the earlier knot rather than dividing by zero.
            const float width = knots[i][0] - knots[i - 1][0];
            if (width == 0.0f)
                return knots[i - 1][1];
            const float segFrac = (fraction - knots[i - 1][0]) / width;
            return knots[i - 1][1] + segFrac * (knots[i][1] - knots[i - 1][1]);
        }
    }
    return -1.0f;
}

float Q_acos(float c)
{
    constexpr float pi = 3.14159265f;
    // The float form: the C library's variants of the double form differ in their bits between hosts.
    const float r = acosf(c);
    // Written so that the NaN of an argument outside [-1, 1] also gives pi.
    if (!(r <= pi && r >= -pi))
        return pi;
    return r;
}

signed char ClampChar(int i)
{
    if (i < -128)
        return -128;
    if (i > 127)
        return 127;
    return static_cast<signed char>(i);
}

// ---- vectors ---------------------------------------------------------------------------------------

static float Q_Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Compares each component on its own, not the distance between the vectors. A difference of
// exactly epsilon still counts as equal.
bool VecNCompareCustomEpsilon(const float* a, const float* b, float epsilon, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float d = a[i] - b[i];
        if (d * d > epsilon * epsilon)
            return false;
    }
    return true;
}

float Vec2DistanceSq(const float* a, const float* b)
{
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

float Vec2Distance(const float* a, const float* b)
{
    return I_sqrt(Vec2DistanceSq(a, b));
}

// Working in place is possible because the length is taken before anything is written, and each
// output reads only its own input component.
float Vec2Normalize(float* v)
{
    return Vec2NormalizeTo(v, v);
}

float Vec2NormalizeTo(const float* in, float* out)
{
    const float length = I_sqrt(in[0] * in[0] + in[1] * in[1]);
    // A zero vector is divided by 1, so it stays zero instead of turning into NaN, and the
    // returned 0 tells the caller.
    const float inv = 1.0f / (length > 0.0f ? length : 1.0f);
    out[0] = in[0] * inv;
    out[1] = in[1] * inv;
    return length;
}

float Vec3NormalizeTo(const float* in, float* out)
{
    const float length = I_sqrt(Q_Dot3(in, in));
    const float inv = 1.0f / (length > 0.0f ? length : 1.0f);
    out[0] = in[0] * inv;
    out[1] = in[1] * inv;
    out[2] = in[2] * inv;
    return length;
}

// Gives the components of in along each axis row. For orthonormal rows this undoes
// Vec3RotateTranspose. Every output reads all of in, so out must be a different array.
void Vec3Rotate(const float* in, const float (*axis)[3], float* out)
{
    out[0] = Q_Dot3(in, axis[0]);
    out[1] = Q_Dot3(in, axis[1]);
    out[2] = Q_Dot3(in, axis[2]);
}

// Sums the axis rows weighted by the components of in, so (1, 0, 0) gives row 0. Here too out must
// not be in.
void Vec3RotateTranspose(const float* in, const float (*axis)[3], float* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = in[0] * axis[0][j] + in[1] * axis[1][j] + in[2] * axis[2][j];
}

// Takes the coordinate axis on which src is smallest and removes its part along src, which needs
// src to be of unit length. The smallest component keeps the remainder well away from zero: (0.6,
// 0.8, 0) picks z and gives (0, 0, 1).
void PerpendicularVector(const float* src, float* dst)
{
    int pos = src[1] * src[1] < src[0] * src[0] ? 1 : 0;
    if (src[2] * src[2] < src[pos] * src[pos])
        pos = 2;
    const float d = -src[pos];
    dst[0] = d * src[0];
    dst[1] = d * src[1];
    dst[2] = d * src[2];
    dst[pos] += 1.0f;
    Vec3NormalizeTo(dst, dst);
}

// Chooses the two axes that remain when the normal's largest component is dropped, with ties going
// to z, then y. The order of i and j flips with that component's sign so that axis i cross axis j
// points to the normal's side, which keeps a winding's direction the same in the projection for
// either sign.
void Vec3ProjectionCoords(const float* normal, int* i, int* j)
{
    const float x2 = normal[0] * normal[0];
    const float y2 = normal[1] * normal[1];
    const float z2 = normal[2] * normal[2];
    if (z2 >= x2 && z2 >= y2)
    {
        *i = normal[2] > 0.0f ? 0 : 1;
        *j = normal[2] > 0.0f ? 1 : 0;
    }
    else if (y2 >= x2 && y2 >= z2)
    {
        *i = normal[1] > 0.0f ? 2 : 0;
        *j = normal[1] > 0.0f ? 0 : 2;
    }
    else
    {
        *i = normal[0] > 0.0f ? 1 : 2;
        *j = normal[0] > 0.0f ? 2 : 1;
    }
}

// The result is on the endless line through start and end, as t is not clamped: from (0, 0, 0) to
// (10, 0, 0), the point (15, 3, 0) has t = 1.5 and gives (15, 0, 0).
void ProjectPointOntoVector(const float* point, const float* start, const float* end, float* out)
{
    const float d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float p[3] = {point[0] - start[0], point[1] - start[1], point[2] - start[2]};
    const float lengthSq = Q_Dot3(d, d);
    // Equal ends give the start itself rather than 0 / 0.
    const float t = lengthSq > 0.0f ? Q_Dot3(p, d) / lengthSq : 0.0f;
    out[0] = start[0] + t * d[0];
    out[1] = start[1] + t * d[1];
    out[2] = start[2] + t * d[2];
}

void PointOnLineClosestToPoint(const float* point, const float* linePoint, const float* lineDir, float* out)
{
    const float p[3] = {point[0] - linePoint[0], point[1] - linePoint[1], point[2] - linePoint[2]};
    // This is a distance along the line only when lineDir has unit length, since nothing divides
    // by its squared length.
    const float t = Q_Dot3(p, lineDir);
    out[0] = linePoint[0] + t * lineDir[0];
    out[1] = linePoint[1] + t * lineDir[1];
    out[2] = linePoint[2] + t * lineDir[2];
}

// Squared distance in x and y to the endless line, not the segment. For a = (0, 0), b = (4, 0) and
// point (9, 3), cross is 12 and the result 144 / 16 = 9, though the point lies past b. The two
// ends must differ in x or y.
float PointToLineDistSq2D(const float* point, const float* a, const float* b)
{
    const float dx = b[0] - a[0];
    const float dy = b[1] - a[1];
    const float px = point[0] - a[0];
    const float py = point[1] - a[1];
    const float cross = dx * py - dy * px;
    return cross * cross / (dx * dx + dy * dy);
}

// The plane passes through the origin, and normal must have unit length for d to be the distance
// from it.
void ProjectPointOnPlane(const float* p, const float* normal, float* out)
{
    const float d = Q_Dot3(p, normal);
    out[0] = p[0] - d * normal[0];
    out[1] = p[1] - d * normal[1];
    out[2] = p[2] - d * normal[2];
}

// Scales the colour so its largest component is 1 and returns that component: (0.2, 0.5, 0.1)
// becomes (0.4, 1, 0.2) and returns 0.5.
float ColorNormalize(const float* in, float* out)
{
    float m = in[0];
    if (in[1] > m)
        m = in[1];
    if (in[2] > m)
        m = in[2];
    if (m == 0.0f)
    {
        // Black has no hue to scale, so it becomes white with a returned factor of 0; multiplying
        // the two gives black again.
        out[0] = out[1] = out[2] = 1.0f;
        return 0.0f;
    }
    const float scale = 1.0f / m;
    out[0] = in[0] * scale;
    out[1] = in[1] * scale;
    out[2] = in[2] * scale;
    return m;
}

// ---- matrices --------------------------------------------------------------------------------------

void MatrixIdentity33(float (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = i == j ? 1.0f : 0.0f;
}

void MatrixIdentity44(float (*out)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = identityMatrix44[i][j];
}

// Only the axis rows are scaled; the origin goes into row 3 as given.
void MatrixSet44(float (*out)[4], const float* origin, const float (*axis)[3], float scale)
{
    for (int i = 0; i < 3; ++i)
    {
        out[i][0] = axis[i][0] * scale;
        out[i][1] = axis[i][1] * scale;
        out[i][2] = axis[i][2] * scale;
        out[i][3] = 0.0f;
    }
    out[3][0] = origin[0];
    out[3][1] = origin[1];
    out[3][2] = origin[2];
    out[3][3] = 1.0f;
}

// Elements are written while the inputs are still being read, so out must be neither a nor b. The
// same holds for the other matrix products.
void MatrixMultiply(const float (*a)[3], const float (*b)[3], float (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// Treats v as a column, unlike the MatrixTransformVector functions, which multiply a row from the
// left.
void MatrixVecMultiply(const float (*m)[3], const float* v, float* out)
{
    out[0] = Q_Dot3(m[0], v);
    out[1] = Q_Dot3(m[1], v);
    out[2] = Q_Dot3(m[2], v);
}

// Each matrix has four rows of three, a rotation and then a translation in row 3, though the
// parameter type does not show the row count. The translation of a is turned by b before b's own
// is added.
void MatrixMultiply43(const float (*a)[3], const float (*b)[3], float (*out)[3])
{
    MatrixMultiply(a, b, out);
    for (int j = 0; j < 3; ++j)
        out[3][j] = a[3][0] * b[0][j] + a[3][1] * b[1][j] + a[3][2] * b[2][j] + b[3][j];
}

void MatrixMultiply44(const float (*a)[4], const float (*b)[4], float (*out)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
}

void MatrixTranspose(const float (*in)[3], float (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[j][i];
}

void MatrixTranspose44(const float (*in)[4], float (*out)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = in[j][i];
}

// Valid only when the first three rows are orthonormal, since the transpose is then the inverse.
void MatrixInverseOrthogonal43(const float (*in)[3], float (*out)[3])
{
    MatrixTranspose(in, out);
    // Uses the rotation just written to out, so the transpose has to come first. It carries the
    // old translation through the inverse rotation and negates it.
    for (int j = 0; j < 3; ++j)
        out[3][j] = -(in[3][0] * out[0][j] + in[3][1] * out[1][j] + in[3][2] * out[2][j]);
}

void MatrixInverse44(const float (*in)[4], float (*out)[4])
{
    // The adjugate by 2x2 sub-determinants of the top and bottom row pairs, then scaled by 1 / det.
    // A singular matrix gives non-finite values; callers pass invertible ones.
    const float* m = &in[0][0];
    // The s values are determinants from rows 0 and 1, for column pairs 01, 02, 03, 12, 13 and 23;
    // c0 to c5 are the same pairs from rows 2 and 3. The determinant multiplies each s by the c of
    // the two other columns, such as s0 with c5.
    const float s0 = m[0] * m[5] - m[4] * m[1];
    const float s1 = m[0] * m[6] - m[4] * m[2];
    const float s2 = m[0] * m[7] - m[4] * m[3];
    const float s3 = m[1] * m[6] - m[5] * m[2];
    const float s4 = m[1] * m[7] - m[5] * m[3];
    const float s5 = m[2] * m[7] - m[6] * m[3];
    const float c5 = m[10] * m[15] - m[14] * m[11];
    const float c4 = m[9] * m[15] - m[13] * m[11];
    const float c3 = m[9] * m[14] - m[13] * m[10];
    const float c2 = m[8] * m[15] - m[12] * m[11];
    const float c1 = m[8] * m[14] - m[12] * m[10];
    const float c0 = m[8] * m[13] - m[12] * m[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const float inv = 1.0f / det;
    float* o = &out[0][0];
    // The elements of m are still read while o is filled, so out must not be in.
    o[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * inv;
    o[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * inv;
    o[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * inv;
    o[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * inv;
    o[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * inv;
    o[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * inv;
    o[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * inv;
    o[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * inv;
    o[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * inv;
    o[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * inv;
    o[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * inv;
    o[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * inv;
    o[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * inv;
    o[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * inv;
    o[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * inv;
    o[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * inv;
}

void MatrixTransformVector44(const float* in, const float (*m)[4], float* out)
{
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
}

// The point has an implied fourth component of 1, which is why row 3 is added unscaled.
void MatrixTransformVector43(const float* p, const float (*m)[3], float* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
}

void MatrixTransposeTransformVector(const float* v, const float (*m)[3], float* out)
{
    out[0] = Q_Dot3(v, m[0]);
    out[1] = Q_Dot3(v, m[1]);
    out[2] = Q_Dot3(v, m[2]);
}

// Undoes MatrixTransformVector43 for orthonormal rows without building an inverse: first the
// translation comes off, then the rotation is reversed. The copy in d lets out be the same array
// as p.
void MatrixTransposeTransformVector43(const float* p, const float (*m)[3], float* out)
{
    const float d[3] = {p[0] - m[3][0], p[1] - m[3][1], p[2] - m[3][2]};
    out[0] = Q_Dot3(d, m[0]);
    out[1] = Q_Dot3(d, m[1]);
    out[2] = Q_Dot3(d, m[2]);
}

void InfinitePerspectiveMatrix(float (*m)[4], float tanHalfFovX, float tanHalfFovY, float zNear)
{
    // Depth e * (1 - zNear / z) stays below 1 for every z.
    constexpr float e = 0.99951171875f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = 0.0f;
    m[0][0] = e / tanHalfFovX;
    m[1][1] = e / tanHalfFovY;
    m[2][2] = e;
    // Puts view z into w, so the later division by w gives the perspective. Depth is then 0 at
    // zNear and approaches e with distance: with zNear 4, a point at z = 8 gets e / 2.
    m[2][3] = 1.0f;
    m[3][2] = -zNear * e;
}

void OrthographicMatrix(float (*m)[4], float width, float height, float depth)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = 0.0f;
    m[0][0] = 2.0f / width;
    m[1][1] = 2.0f / height;
    // With the 0.5 added from row 3, z from -depth to depth maps to 0 to 1. In x and y the full
    // width and height map to -1 to 1.
    m[2][2] = 0.5f / depth;
    m[3][2] = 0.5f;
    m[3][3] = 1.0f;
}

void MatrixForViewer(float (*m)[4], const float* origin, const float (*axis)[3])
{
    // View space: x right (-left), y up, z forward.
    for (int i = 0; i < 3; ++i)
    {
        m[i][0] = -axis[1][i];
        m[i][1] = axis[2][i];
        m[i][2] = axis[0][i];
        m[i][3] = 0.0f;
    }
    // The translation is minus the origin seen along each view axis, so the viewer lands on zero.
    // The sign is positive here because the x axis is already the negated left vector.
    m[3][0] = Q_Dot3(origin, axis[1]);
    m[3][1] = -Q_Dot3(origin, axis[2]);
    m[3][2] = -Q_Dot3(origin, axis[0]);
    m[3][3] = 1.0f;
}

// ---- bounds ----------------------------------------------------------------------------------------

void ClearBounds(float* mins, float* maxs)
{
    // The limits start reversed, so the first point added replaces both of them.
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = EMPTY_BOUNDS_EXTENT;
        maxs[i] = -EMPTY_BOUNDS_EXTENT;
    }
}

void AddPointToBounds(const float* p, float* mins, float* maxs)
{
    for (int i = 0; i < 3; ++i)
    {
        // Two separate tests, not an else: the first point after ClearBounds has to set both mins
        // and maxs.
        if (p[i] < mins[i])
            mins[i] = p[i];
        if (p[i] > maxs[i])
            maxs[i] = p[i];
    }
}

void ExpandBounds(const float* addMins, const float* addMaxs, float* mins, float* maxs)
{
    for (int i = 0; i < 3; ++i)
    {
        if (addMins[i] < mins[i])
            mins[i] = addMins[i];
        if (addMaxs[i] > maxs[i])
            maxs[i] = addMaxs[i];
    }
}

// Grows the box to cover its sweep along move, on each axis only towards the motion: a move of (5,
// -3, 0) adds 5 to maxs x and takes 3 from mins y.
void ExtendBounds(float* mins, float* maxs, const float* move)
{
    for (int i = 0; i < 3; ++i)
    {
        if (move[i] > 0.0f)
            maxs[i] += move[i];
        else
            mins[i] += move[i];
    }
}

// Raises the height to the larger horizontal extent, evenly above and below, and never shrinks it.
// A 10 by 6 box from z 0 to 4 ends up from -3 to 7.
void ExpandBoundsToWidth(float* mins, float* maxs)
{
    float width = maxs[0] - mins[0];
    const float widthY = maxs[1] - mins[1];
    if (widthY > width)
        width = widthY;
    const float height = maxs[2] - mins[2];
    if (width > height)
    {
        const float half = (width - height) * 0.5f;
        mins[2] -= half;
        maxs[2] += half;
    }
}

static float Q_LargerAbs(float a, float b)
{
    const float fa = std::fabs(a);
    const float fb = std::fabs(b);
    return fa > fb ? fa : fb;
}

// Squared distance from the origin, not from the box's centre, to the farthest corner. Mins (-3,
// -1, 0) and maxs (2, 4, 0) give 9 + 16 = 25.
float RadiusFromBoundsSq(const float* mins, const float* maxs)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float a = Q_LargerAbs(mins[i], maxs[i]);
        sum += a * a;
    }
    return sum;
}

float RadiusFromBounds(const float* mins, const float* maxs)
{
    return I_sqrt(RadiusFromBoundsSq(mins, maxs));
}

float RadiusFromBounds2DSq(const float* mins, const float* maxs)
{
    const float x = Q_LargerAbs(mins[0], maxs[0]);
    const float y = Q_LargerAbs(mins[1], maxs[1]);
    return x * x + y * y;
}

float RadiusFromBounds2D(const float* mins, const float* maxs)
{
    return I_sqrt(RadiusFromBounds2DSq(mins, maxs));
}

// Only axes on which p lies outside the box add to the sum, so a point inside gives 0. For a box
// from 0 to 1 on each axis, (3, 0.5, -1) gives 4 + 0 + 1 = 5.
float PointToBoxDistSq(const float* p, const float* mins, const float* maxs)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (mins[i] > p[i])
        {
            const float d = mins[i] - p[i];
            sum += d * d;
        }
        else if (p[i] > maxs[i])
        {
            const float d = p[i] - maxs[i];
            sum += d * d;
        }
    }
    return sum;
}

bool BoxDistSqrdExceeds(const float* mins, const float* maxs, const float* p, float limitSq)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float a = mins[i] - p[i];
        const float b = maxs[i] - p[i];
        // A positive product means both faces lie on the same side of p, so p is outside on this
        // axis and the smaller square belongs to the nearer face.
        if (a * b > 0.0f)
        {
            const float a2 = a * a;
            const float b2 = b * b;
            sum += a2 < b2 ? a2 : b2;
        }
    }
    return sum > limitSq;
}

bool ProjectedWindingContainsCoplanarPoint(const float (*verts)[3], int count, int i, int j, const float* p)
{
    // Inside means on the right of every edge with axis i to the right and axis j up; points on an
    // edge count as inside.
    int prev = count - 1;
    for (int k = 0; k < count; prev = k, ++k)
    {
        const float di = verts[k][i] - verts[prev][i];
        const float dj = verts[k][j] - verts[prev][j];
        // The sign of this cross product tells the side of the edge. The test suits convex
        // windings that run clockwise in the i, j plane; in the opposite order an interior point
        // is rejected.
        if ((p[i] - verts[prev][i]) * dj - (p[j] - verts[prev][j]) * di < 0.0f)
            return false;
    }
    return true;
}
