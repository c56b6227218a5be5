// The client scripts' numeric builtins: random numbers from the program's shared generator, the integer
// cast, elementary functions in degrees, angle wrapping and vector geometry. Lengths go through the
// reciprocal square root refined once, whose estimate is the rounded quotient of the rounded root, so
// that every processor gives the same bits.
#include "cgame/cscr_builtins.h"

#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_script/gscr_math.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
// Six significant figures only, so angles come out slightly off: 180 degrees becomes about
// 3.141594 radians, whose sine is a tiny negative number and not 0.
constexpr float DEG2RAD = 0.0174533f;
constexpr float RAD2DEG = 57.2958f;
constexpr int CHANNEL_SCRIPT = 23;

float LengthSquared(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Sub(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

// False after raising the message when the call has another argument count.
bool HasArgCount(unsigned int count, const char* message)
{
    // Callers return at once on false, so after a wrong count no argument is read and no result is
    // pushed.
    if (Scr_GetNumParam(CL) == count)
        return true;
    Scr_Error(CL, message, false);
    return false;
}

// Rounding down, not toward zero, is what brings negative angles up into the range: -90 gives q =
// -0.25, whose floor is -1, so the result is 360 * 0.75 = 270. An angle a hair below 0 can round
// to exactly 360, so callers must not count on a result strictly below 360.
float WrapAngle(float x)
{
    const float q = x / 360.0f;
    return 360.0f * (q - floorf(q));
}

// The cosine of v radians from the polynomial of the fractional turn.
float PolynomialCos(float v)
{
    // 0.15915494 is 1 / (2 pi), which turns radians into whole turns. The sign can be dropped
    // because cosine is an even function.
    const float turns = fabsf(v) * 0.15915494f;
    const float f = turns - floorf(turns);
    // Folds the turn so that the cosine becomes sin(2 pi u) with u between -0.25 and 0.25: f = 0
    // gives u = 0.25 (cosine 1), f = 0.25 gives 0 (cosine 0) and f = 0.5 gives -0.25 (cosine -1).
    const float u = fabsf(f - 0.5f) - 0.25f;
    const float u2 = u * u;
    // An odd polynomial in u whose first factor is 2 pi, the slope of sin(2 pi u) at 0. With u = 0
    // the product is exactly 0, which is the case CScr_tan tests for.
    return u * (6.283185f + u2 * (-41.341675f + u2 * (81.602226f + u2 * (-76.574959f + u2 * 39.710659f))));
}

// Shared body of the arc sine and arc cosine builtins: arc takes a ratio and returns radians,
// which are pushed as degrees. Both ends, -1 and 1, are accepted.
void ArcOf(float (*arc)(float))
{
    const float x = Scr_GetFloat(0, CL);
    if (x < -1.0f || x > 1.0f)
    {
        char text[64];
        snprintf(text, sizeof(text), "%g out of range", static_cast<double>(x));
        Scr_Error(CL, text, false);
        return;
    }
    Scr_AddFloat(arc(x) * RAD2DEG, CL);
}

// The integer a float cuts to toward zero; floats past the int range hold its ends, NaN gives 0.
int CutToInt(float value)
{
    // Tested first because NaN fails both range comparisons below and would reach the cast, whose
    // result is undefined for NaN.
    if (std::isnan(value))
        return 0;
    // INT_MAX itself has no float form, so the limit is 2 to the power 31. The next lower float is
    // 2147483520, which the cast can hold.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

void CScr_RandomInt()
{
    const int max = Scr_GetInt(0, CL);
    // The bad value is printed on its own because the error text is fixed. The return keeps irand
    // from being called with an empty range.
    if (max <= 0)
    {
        Com_Printf(CHANNEL_SCRIPT, "RandomInt parm: %d  ", max);
        Scr_Error(CL, "RandomInt parm must be positive integer.\n", false);
        return;
    }
    Scr_AddInt(irand(0, max), CL);
}

void CScr_RandomFloat()
{
    // The bound is handed on unchecked, unlike in the integer form, so zero and negative bounds
    // reach flrand as they are.
    Scr_AddFloat(flrand(0.0f, Scr_GetFloat(0, CL)), CL);
}

void CScr_RandomIntRange()
{
    const int min = Scr_GetInt(0, CL);
    const int max = Scr_GetInt(1, CL);
    // Equal bounds count as an empty range, so 5 and 5 are refused just as 5 and 3 are.
    if (max <= min)
    {
        Com_Printf(CHANNEL_SCRIPT, "RandomIntRange parms: %d %d ", min, max);
        Scr_Error(CL, "RandomIntRange range must be positive integer.\n", false);
        return;
    }
    Scr_AddInt(irand(min, max), CL);
}

void CScr_RandomFloatRange()
{
    const float min = Scr_GetFloat(0, CL);
    const float max = Scr_GetFloat(1, CL);
    // The bounds are compared as floats, so 0.2 to 0.7 is a valid range. The message prints them
    // cut to integers: 0.7 and 0.2 are refused with "0 0" in the print.
    if (max <= min)
    {
        Com_Printf(CHANNEL_SCRIPT, "CScr_RandomFloatRange parms: %d %d ", CutToInt(min), CutToInt(max));
        Scr_Error(CL, "Scr_RandomFloatRange range must be positive float.\n", false);
        return;
    }
    Scr_AddFloat(flrand(min, max), CL);
}

void CScr_CastInt()
{
    // The value's own type picks the reader. Floats are cut toward zero, so 2.9 gives 2 and -2.9
    // gives -2.
    switch (Scr_GetType(0, CL))
    {
    case VAR_INT:
        Scr_AddInt(Scr_GetInt(0, CL), CL);
        return;
    case VAR_FLOAT:
        Scr_AddInt(CutToInt(Scr_GetFloat(0, CL)), CL);
        return;
    case VAR_STRING:
        Scr_AddInt(CScr_LeadingInt(Scr_GetString(0, CL)), CL);
        return;
    // Other types have no integer form, so the error names the type and no result is pushed.
    default:
    {
        char text[128];
        snprintf(text, sizeof(text), "cannot cast %s to int", Scr_GetTypeName(0, CL));
        Scr_ParamError(0, text, CL);
        return;
    }
    }
}

void CScr_sin()
{
    Scr_AddFloat(sinf(Scr_GetFloat(0, CL) * DEG2RAD), CL);
}

void CScr_cos()
{
    Scr_AddFloat(cosf(Scr_GetFloat(0, CL) * DEG2RAD), CL);
}

void CScr_tan()
{
    const float a = Scr_GetFloat(0, CL) * DEG2RAD;
    // 4.712389 is 3 pi / 2, and cos(a + 3 pi / 2) equals sin(a), so one polynomial serves for both
    // parts of the quotient.
    const float sine = PolynomialCos(a + 4.712389f);
    const float cosine = PolynomialCos(a);
    // Only an exact zero is refused; close to a right angle the quotient just grows very large.
    if (cosine == 0.0f)
    {
        Scr_Error(CL, "divide by 0", false);
        return;
    }
    Scr_AddFloat(sine / cosine, CL);
}

void CScr_asin()
{
    ArcOf(asinf);
}

void CScr_acos()
{
    ArcOf(acosf);
}

void CScr_atan()
{
    Scr_AddFloat(atanf(Scr_GetFloat(0, CL)) * RAD2DEG, CL);
}

void CScr_abs()
{
    Scr_AddFloat(fabsf(Scr_GetFloat(0, CL)), CL);
}

void CScr_min()
{
    const float a = Scr_GetFloat(0, CL);
    const float b = Scr_GetFloat(1, CL);
    // Equal values give b. When the difference is NaN the comparison is false and a is returned.
    // For 3 and 5 the difference is -2, so a = 3 is the smaller.
    Scr_AddFloat(a - b >= 0.0f ? b : a, CL);
}

void CScr_max()
{
    const float a = Scr_GetFloat(0, CL);
    const float b = Scr_GetFloat(1, CL);
    // Mirrors CScr_min with the operands swapped: ties give b and a NaN difference gives a.
    Scr_AddFloat(b - a >= 0.0f ? b : a, CL);
}

void CScr_floor()
{
    Scr_AddFloat(floorf(Scr_GetFloat(0, CL)), CL);
}

void CScr_ceil()
{
    Scr_AddFloat(ceilf(Scr_GetFloat(0, CL)), CL);
}

void CScr_sqrt()
{
    // A negative argument raises no error; sqrtf returns NaN for it.
    Scr_AddFloat(sqrtf(Scr_GetFloat(0, CL)), CL);
}

void CScr_AngleClamp()
{
    Scr_AddFloat(WrapAngle(Scr_GetFloat(0, CL)), CL);
}

void CScr_AngleClamp180()
{
    const float w = WrapAngle(Scr_GetFloat(0, CL));
    // The upper half of the circle moves below zero: 270 becomes -90, while exactly 180 stays 180.
    Scr_AddFloat(w > 180.0f ? w - 360.0f : w, CL);
}

void CScr_ABSAngleClamp180()
{
    const float w = WrapAngle(Scr_GetFloat(0, CL));
    // Gives the size of the turn without its direction, from 0 to 180: both 90 and 270 give 90.
    Scr_AddFloat(w > 180.0f ? 360.0f - w : w, CL);
}

void CScr_VectorFromLineToPoint()
{
    float a[3];
    float b[3];
    float p[3];
    Scr_GetVector(0, a, CL);
    Scr_GetVector(1, b, CL);
    Scr_GetVector(2, p, CL);
    float d[3];
    Sub(b, a, d);
    const float s = LengthSquared(d);
    // s is the divisor of t below, so two equal points must be refused first.
    if (s == 0.0f)
    {
        Scr_ParamError(0, "The two points on the line must be different from each other", CL);
        return;
    }
    float w[3];
    Sub(p, a, w);
    // The share of d at which the perpendicular from p meets the line. It is not clamped, because
    // the line runs on past both points. With a = (0,0,0), b = (10,0,0) and p = (4,3,0), t is 40 /
    // 100 = 0.4 and the result is (0,3,0).
    const float t = Dot(d, w) / s;
    float result[3];
    for (int i = 0; i < 3; ++i)
        result[i] = w[i] - t * d[i];
    Scr_AddVector(result, CL);
}

void CScr_PointOnSegmentNearestToPoint()
{
    float a[3];
    float b[3];
    float p[3];
    Scr_GetVector(0, a, CL);
    Scr_GetVector(1, b, CL);
    Scr_GetVector(2, p, CL);
    float d[3];
    Sub(b, a, d);
    const float s = LengthSquared(d);
    if (s == 0.0f)
    {
        Scr_ParamError(0, "Line segment must not have zero length", CL);
        return;
    }
    float w[3];
    Sub(p, a, w);
    const float t = Dot(d, w) / s;
    // Here t is held to the segment. A foot before a gives a itself and one past b gives b itself,
    // with no rounding from the interpolation: for a = (0,0,0), b = (10,0,0) and p = (-5,2,0), t
    // is -0.5 and a is returned.
    if (t < 0.0f)
    {
        Scr_AddVector(a, CL);
        return;
    }
    if (t > 1.0f)
    {
        Scr_AddVector(b, CL);
        return;
    }
    float result[3];
    for (int i = 0; i < 3; ++i)
        result[i] = a[i] + t * d[i];
    Scr_AddVector(result, CL);
}

void CScr_Distance()
{
    // This and the builtins down to CScr_VectorDot use the common implementations, and CL tells
    // them whose arguments to read and where to push the result.
    Scr_DistanceBuiltin(CL);
}

void CScr_Distance2D()
{
    Scr_Distance2DBuiltin(CL);
}

void CScr_DistanceSquared()
{
    Scr_DistanceSquaredBuiltin(CL);
}

void CScr_Length()
{
    Scr_LengthBuiltin(CL);
}

void CScr_LengthSquared()
{
    Scr_LengthSquaredBuiltin(CL);
}

void CScr_Closer()
{
    Scr_CloserBuiltin(CL);
}

void CScr_VectorDot()
{
    Scr_VectorDotBuiltin(CL);
}

void CScr_VectorNormalize()
{
    if (!HasArgCount(1, "wrong number of arguments to vectornormalize!"))
        return;
    float v[3];
    Scr_GetVector(0, v, CL);
    const float length = I_sqrt(LengthSquared(v));
    // A zero vector gets scale 1 and so comes back as zero instead of dividing by 0. For (3,0,4)
    // the length is 5 and the result about (0.6, 0, 0.8).
    const float scale = 1.0f / (length > 0.0f ? length : 1.0f);
    for (float& c : v)
        c *= scale;
    Scr_AddVector(v, CL);
}

void CScr_VectorToAngles()
{
    if (!HasArgCount(1, "wrong number of arguments to vectortoangle!"))
        return;
    float v[3];
    float angles[3];
    Scr_GetVector(0, v, CL);
    vectoangles(v, angles);
    Scr_AddVector(angles, CL);
}

void CScr_VectorLerp()
{
    if (!HasArgCount(3, "wrong number of arguments to vectorlerp"))
        return;
    float a[3];
    float b[3];
    Scr_GetVector(0, a, CL);
    Scr_GetVector(1, b, CL);
    const float t = Scr_GetFloat(2, CL);
    float result[3];
    // t is not clamped, so values outside 0 to 1 extrapolate: from 0 to 10, t = 1.5 gives 15.
    for (int i = 0; i < 3; ++i)
        result[i] = a[i] + t * (b[i] - a[i]);
    Scr_AddVector(result, CL);
}

void CScr_AnglesToUp()
{
    if (!HasArgCount(1, "wrong number of arguments to anglestoup!"))
        return;
    float angles[3];
    float up[3];
    Scr_GetVector(0, angles, CL);
    AngleVectors(angles, nullptr, nullptr, up);
    Scr_AddVector(up, CL);
}

void CScr_AnglesToRight()
{
    float angles[3];
    float right[3];
    Scr_GetVector(0, angles, CL);
    AngleVectors(angles, nullptr, right, nullptr);
    Scr_AddVector(right, CL);
}

void CScr_AnglesToForward()
{
    float angles[3];
    float forward[3];
    Scr_GetVector(0, angles, CL);
    AngleVectors(angles, forward, nullptr, nullptr);
    Scr_AddVector(forward, CL);
}

void CScr_CombineAngles()
{
    float first[3];
    float second[3];
    Scr_GetVector(0, first, CL);
    Scr_GetVector(1, second, CL);
    float firstAxis[3][3];
    float secondAxis[3][3];
    AnglesToAxis(first, firstAxis);
    AnglesToAxis(second, secondAxis);
    float product[3][3];
    // The rotations are joined as matrices because adding angles per axis does not compose turns.
    // Matrix products depend on their order, so swapping the operands would change the result.
    MatrixMultiply(secondAxis, firstAxis, product);
    float angles[3];
    AxisToAngles(product, angles);
    Scr_AddVector(angles, CL);
}
