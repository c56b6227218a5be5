// Vector, matrix and random math over plain single-precision float arrays, and the two scalar kernels
// (square root and paired sine/cosine) that the whole program uses.
//
// Conventions every caller shares: x forward, y left, z up (right-handed); angles in degrees at every
// interface; matrices are row-major float[rows][columns] used with ROW vectors (p' = p * M); a 3x3 axis
// holds forward, left and up in its rows; a 4x3 matrix is an axis followed by the origin row;
// quaternions are (x, y, z, w).
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- constant data ---------------------------------------------------------------------------------

extern const float vec2_origin[2];
extern const float vec3_origin[3];
extern const float vec4_origin[4];
alignas(16) extern const float g_zero[4];
alignas(16) extern const float g_unit[4];
extern const float identityMatrix44[4][4];

// The quaternion dot above which QuatSlerp blends linearly.
constexpr float MYLERPDOTLIMIT = 0.95f;

// An empty box is +-2^17 on every axis, not the float maximum.
constexpr float EMPTY_BOUNDS_EXTENT = 131072.0f;

namespace math
{
// Four-lane constants of the paired sine/cosine.
alignas(16) inline constexpr float Sin_3PiOver2[4] = {4.712389f, 4.712389f, 4.712389f, 4.712389f};
alignas(16) inline constexpr float Cos_Inv2PI[4] = {0.15915494f, 0.15915494f, 0.15915494f, 0.15915494f};

// Odd polynomial in v in [-0.25, 0.25] that gives sin(2 pi v).
constexpr float SINCOS_C1 = 6.283185f; // one unit in the last place below the float nearest 2 pi
constexpr float SINCOS_C3 = -41.341675f;
constexpr float SINCOS_C5 = 81.60223f;
constexpr float SINCOS_C7 = -76.57496f;
constexpr float SINCOS_C9 = 39.71066f;

// cos(x) for one lane: the fraction of |x| / (2 pi) folded onto a quarter turn.
inline float SinCosLane(float x, float inv2Pi)
{
    const float t = -std::fabs(x) * inv2Pi;
    // ceil of a value at most 0: truncation toward zero, done by conversion (the host has no cheap
    // ceil instruction in its base set); from 2^23 on every float is already whole.
    const float whole = t > -8388608.0f ? static_cast<float>(static_cast<int32_t>(t)) : t;
    const float u = whole - t;
    const float v = std::fabs(u - 0.5f) - 0.25f;
    const float v2 = v * v;
    return v * (SINCOS_C1 + v2 * (SINCOS_C3 + v2 * (SINCOS_C5 + v2 * (SINCOS_C7 + v2 * SINCOS_C9))));
}

// Sine and cosine of a (radians) together; maximum error about 5e-6. Lane 0 evaluates a + 3 pi / 2,
// whose cosine is sin(a); lane 1 evaluates a. Both lanes run together in the vector unit, as the
// console runs them in its paired-single unit, with the same operations as SinCosLane.
inline void SinCos(float a, float* sinOut, float* cosOut)
{
#if defined(__SSE2__)
    const __m128 x = _mm_set_ps(0.0f, 0.0f, a, a + Sin_3PiOver2[0]);
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 absX = _mm_andnot_ps(signMask, x);
    const __m128 t = _mm_xor_ps(_mm_mul_ps(absX, _mm_load_ps(Cos_Inv2PI)), signMask);
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(t));
    const __m128 small = _mm_cmpgt_ps(t, _mm_set1_ps(-8388608.0f));
    const __m128 whole = _mm_or_ps(_mm_and_ps(small, truncated), _mm_andnot_ps(small, t));
    const __m128 u = _mm_sub_ps(whole, t);
    const __m128 v =
        _mm_sub_ps(_mm_andnot_ps(signMask, _mm_sub_ps(u, _mm_set1_ps(0.5f))), _mm_set1_ps(0.25f));
    const __m128 v2 = _mm_mul_ps(v, v);
    __m128 r = _mm_add_ps(_mm_set1_ps(SINCOS_C7), _mm_mul_ps(v2, _mm_set1_ps(SINCOS_C9)));
    r = _mm_add_ps(_mm_set1_ps(SINCOS_C5), _mm_mul_ps(v2, r));
    r = _mm_add_ps(_mm_set1_ps(SINCOS_C3), _mm_mul_ps(v2, r));
    r = _mm_add_ps(_mm_set1_ps(SINCOS_C1), _mm_mul_ps(v2, r));
    r = _mm_mul_ps(v, r);
    *sinOut = _mm_cvtss_f32(r);
    *cosOut = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
#else
    const float s = SinCosLane(a + Sin_3PiOver2[0], Cos_Inv2PI[0]);
    const float c = SinCosLane(a, Cos_Inv2PI[1]);
    *sinOut = s;
    *cosOut = c;
#endif
}
} // namespace math

// Degrees to radians as the callers of math::SinCos convert.
constexpr float DEG2RAD_F = 0.017453292f;

// The reciprocal-square-root estimate, taken as the rounded quotient of the rounded root. The
// processor's estimate instruction gives different bits on different makers' processors, and this is
// at least as close, so every result built on it is the same on every host.
inline float I_rsqrtEstimate(float x)
{
    return 1.0f / std::sqrt(x);
}

// Reciprocal square root: the estimate refined by one Newton-Raphson step.
inline float I_rsqrt(float x)
{
    const float y0 = I_rsqrtEstimate(x);
    return 0.5f * y0 * (3.0f - x * y0 * y0);
}

// Square root as x times the refined reciprocal root; exactly 0 for 0.
inline float I_sqrt(float x)
{
    if (x == 0.0f)
        return 0.0f;
    return x * I_rsqrt(x);
}

// ---- random numbers --------------------------------------------------------------------------------

// The runtime library's generator with the console's range, 0..32767 (the host's rand has another
// range and sequence). The seed starts at 1 as if Q_srand(1) had run.
int Q_rand();
void Q_srand(unsigned int seed);

// The shared seed of flrand and irand; starts at 0x89ABCDEF and is never reseeded.
extern uint32_t holdrand;

float Q_random(); // Q_rand() / 32768: [0, 1)
float crandom();  // [-1, 1)
int RandWithSeed(int* seed);
float flrand(float min, float max);
int irand(int min, int max);

// ---- trackers and scalar helpers -------------------------------------------------------------------

// A float as a whole number toward zero, held to the int range at either end, 0 when it is not a number:
// for numbers a script or a file gives, which nothing keeps within the range a plain conversion needs.
int Q_ClampedInt(float f);
// a + b held to the int range at either end: a clock reading plus a span a script chose, which may be as
// long as an int.
int Q_ClampedSum(int a, int b);
// a - b held to the int range at either end: a health less damage a script chose.
int Q_ClampedDifference(int a, int b);

float LinearTrack(float tgt, float cur, float rate, float deltaTime);
float DiffTrack(float tgt, float cur, float rate, float deltaTime);
// knots: knotCount (x, y) pairs in increasing x.
float GraphGetValueFromFraction(int knotCount, const float (*knots)[2], float fraction);
float Q_acos(float c);
signed char ClampChar(int i);

// ---- vectors ---------------------------------------------------------------------------------------

bool VecNCompareCustomEpsilon(const float* a, const float* b, float epsilon, int n);
float Vec2Distance(const float* a, const float* b);
float Vec2DistanceSq(const float* a, const float* b);
float Vec2Normalize(float* v);
float Vec2NormalizeTo(const float* in, float* out);
float Vec3NormalizeTo(const float* in, float* out);
void Vec3Rotate(const float* in, const float (*axis)[3], float* out);
void Vec3RotateTranspose(const float* in, const float (*axis)[3], float* out);
void PerpendicularVector(const float* src, float* dst);
void Vec3ProjectionCoords(const float* normal, int* i, int* j);
void ProjectPointOntoVector(const float* point, const float* start, const float* end, float* out);
void PointOnLineClosestToPoint(const float* point, const float* linePoint, const float* lineDir, float* out);
float PointToLineDistSq2D(const float* point, const float* a, const float* b);
void ProjectPointOnPlane(const float* p, const float* normal, float* out);
float ColorNormalize(const float* in, float* out);

// ---- matrices --------------------------------------------------------------------------------------

void MatrixIdentity33(float (*out)[3]);
void MatrixIdentity44(float (*out)[4]);
void MatrixSet44(float (*out)[4], const float* origin, const float (*axis)[3], float scale);
void MatrixMultiply(const float (*a)[3], const float (*b)[3], float (*out)[3]);
void MatrixVecMultiply(const float (*m)[3], const float* v, float* out);
void MatrixMultiply43(const float (*a)[3], const float (*b)[3], float (*out)[3]);
void MatrixMultiply44(const float (*a)[4], const float (*b)[4], float (*out)[4]);
void MatrixTranspose(const float (*in)[3], float (*out)[3]);
void MatrixTranspose44(const float (*in)[4], float (*out)[4]);
void MatrixInverseOrthogonal43(const float (*in)[3], float (*out)[3]);
void MatrixInverse44(const float (*in)[4], float (*out)[4]);
void MatrixTransformVector44(const float* in, const float (*m)[4], float* out);
void MatrixTransformVector43(const float* p, const float (*m)[3], float* out);
void MatrixTransposeTransformVector(const float* v, const float (*m)[3], float* out);
void MatrixTransposeTransformVector43(const float* p, const float (*m)[3], float* out);
void InfinitePerspectiveMatrix(float (*m)[4], float tanHalfFovX, float tanHalfFovY, float zNear);
void OrthographicMatrix(float (*m)[4], float width, float height, float depth);
void MatrixForViewer(float (*m)[4], const float* origin, const float (*axis)[3]);

// ---- bounds ----------------------------------------------------------------------------------------

void ClearBounds(float* mins, float* maxs);
void AddPointToBounds(const float* p, float* mins, float* maxs);
void ExpandBounds(const float* addMins, const float* addMaxs, float* mins, float* maxs);
void ExtendBounds(float* mins, float* maxs, const float* move);
void ExpandBoundsToWidth(float* mins, float* maxs);
float RadiusFromBoundsSq(const float* mins, const float* maxs);
float RadiusFromBounds(const float* mins, const float* maxs);
float RadiusFromBounds2DSq(const float* mins, const float* maxs);
float RadiusFromBounds2D(const float* mins, const float* maxs);
float PointToBoxDistSq(const float* p, const float* mins, const float* maxs);
bool BoxDistSqrdExceeds(const float* mins, const float* maxs, const float* p, float limitSq);
bool ProjectedWindingContainsCoplanarPoint(const float (*verts)[3], int count, int i, int j, const float* p);
