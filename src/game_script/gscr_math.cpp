// The arithmetic, vector, angle and string builtins of the level scripts. Random numbers come from the
// game's own generator so that they follow a saved game and a replay. Lengths and the script's sqrt go
// through one reciprocal square root refined once, the precision scripts were tuned against; the
// estimate is the correctly rounded 1/sqrt rather than a processor's approximation, so that every
// machine gives the same bits.
#include "game_script/gscr_math.h"

#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_random.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Script builtins that read their arguments from the script VM by index, work on local copies and
// push the result back for the script. A refused argument raises a script error and returns early,
// so the result push is skipped. Angles cross the script boundary in degrees and become radians
// only around the trigonometric calls. The Scr_ forms take the script instance as a parameter, and
// thin GScr_ forms bind them to the server instance. GScr_FastSqrt, GScr_AngleClamp and
// LineFraction hold the steps that several builtins share, and no state is kept here between
// calls.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float DEG2RAD = 0.017453292f;
constexpr float RAD2DEG = 57.295776f;
// Counts the terminator, so the longest string the builders below can return is 1023 characters.
constexpr int MAX_STRING_CHARS = 1024;

} // namespace

// cos and sin of x radians from the polynomial of the fractional turn; sin is cos a quarter turn on.
void FastSinCos(float x, float* sine, float* cosine)
{
    // Sine reuses this lambda with x + 3π/2, since cos(x + 3π/2) equals sin x. For x = π/2 the sum
    // is a full turn and the result is 1.
    auto cosOf = [](float radians)
    {
        // Cosine is even, so dropping the sign is harmless and keeps the fraction below in 0 to 1.
        const float turns = fabsf(radians) * 0.15915494f;
        const float f = turns - floorf(turns);
        // Folds the turn so that the polynomial sees just -0.25 to 0.25: f = 0 gives 0.25 (cosine
        // 1), f = 0.25 gives 0 (cosine 0) and f = 0.5 gives -0.25 (cosine -1). The polynomial is
        // then an odd series for sin(2πt).
        const float t = fabsf(f - 0.5f) - 0.25f;
        const float t2 = t * t;
        return t *
               (6.283185f + t2 * (-41.341675f + t2 * (81.602226f + t2 * (-76.574959f + t2 * 39.710659f))));
    };
    *cosine = cosOf(x);
    *sine = cosOf(x + 4.712389f);
}

namespace
{

float ScriptLengthSquared(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Works one component at a time, so out may be the same array as a or b.
void Sub3(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float ParamDistanceSquared(scriptInstance_t inst)
{
    float a[3];
    float b[3];
    Scr_GetVector(0, a, inst);
    Scr_GetVector(1, b, inst);
    float d[3];
    Sub3(b, a, d);
    return ScriptLengthSquared(d);
}

// Raises the error itself when the count differs; the caller has only to return on false, before
// it reads any parameter.
bool ExactArgs(unsigned int count, const char* error)
{
    if (Scr_GetNumParam(SV) == count)
        return true;
    Scr_Error(SV, error, false);
    return false;
}

// The line's direction from a to b and p's fraction along it; false (with the parameter error) when the
// two points are one.
bool LineFraction(const char* error, float* a, float* b, float* p, float* d, float* t)
{
    Scr_GetVector(0, a, SV);
    Scr_GetVector(1, b, SV);
    Scr_GetVector(2, p, SV);
    Sub3(b, a, d);
    // The squared length serves as both the zero test and the divisor of the fraction, so the test
    // must come before the division. On failure t is left unwritten and must not be read.
    const float dd = Dot3(d, d);
    if (dd == 0.0f)
    {
        Scr_ParamError(0, error, SV);
        return false;
    }
    // The fraction is the projection of a-to-p on d and is not clamped. With a = (0,0,0), b =
    // (10,0,0) and p = (4,3,0) it is 40 / 100 = 0.4; a p behind a gives a negative value and one
    // past b a value above 1.
    float ap[3];
    Sub3(p, a, ap);
    *t = Dot3(ap, d) / dd;
    return true;
}
} // namespace

float GScr_FastSqrt(float x)
{
    // Without this exit zero would become 0 times infinity, which is NaN. GScr_VectorNormalize
    // also relies on getting an exact 0 back for a zero vector.
    if (x == 0.0f)
        return 0.0f;
    // The next line applies one Newton step to r and multiplies by x to turn 1/sqrt(x) into
    // sqrt(x). For x = 4, r is 0.5, the step leaves it at 0.5 and the result is 2. Replacing this
    // with a plain sqrtf can change the last bits that scripts see.
    const float r = 1.0f / sqrtf(x);
    return x * (0.5f * r * (3.0f - x * r * r));
}

float GScr_AngleClamp(float angle)
{
    // Subtracting the floor, rather than truncating, brings negative angles into the positive
    // turn: -90 is -0.25 turns, its floor is -1, and 0.75 turns gives 270.
    const float turns = angle / 360.0f;
    return 360.0f * (turns - floorf(turns));
}

// ---- random numbers ---------------------------------------------------------------------------------

void GScr_RandomInt()
{
    const int max = Scr_GetInt(0, SV);
    if (max <= 0)
    {
        // The error text carries no value, so the rejected one is printed first.
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "RandomInt parm: %d  ", max);
        Scr_Error(SV, "RandomInt parm must be positive integer.\n", false);
        return;
    }
    Scr_AddInt(G_irand(0, max), SV);
}

void GScr_RandomFloat()
{
    Scr_AddFloat(G_flrand(0.0f, Scr_GetFloat(0, SV)), SV);
}

void GScr_RandomIntRange()
{
    const int min = Scr_GetInt(0, SV);
    const int max = Scr_GetInt(1, SV);
    // Equal bounds are refused too: 5 and 5 raise the error, 5 and 6 pass.
    if (max <= min)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "RandomIntRange parms: %d %d ", min, max);
        Scr_Error(SV, "RandomIntRange's second parameter must be greater than the first.\n", false);
        return;
    }
    Scr_AddInt(G_irand(min, max), SV);
}

void GScr_RandomFloatRange()
{
    const float min = Scr_GetFloat(0, SV);
    const float max = Scr_GetFloat(1, SV);
    if (max <= min)
    {
        // The conversion to int serves the %d of this print alone; the comparison and the draw use
        // the float bounds.
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Scr_RandomFloatRange parms: %d %d ", Q_ClampedInt(min),
                   Q_ClampedInt(max));
        Scr_Error(SV, "Scr_RandomFloatRange's second parameter must be greater than the first.\n", false);
        return;
    }
    Scr_AddFloat(G_flrand(min, max), SV);
}

// ---- trigonometry -------------------------------------------------------------------------------------

void GScr_Sin()
{
    // The degrees are scaled in float and widened afterwards. Scaling in double would give
    // slightly different results for the same script value.
    Scr_AddFloat(static_cast<float>(sin(static_cast<double>(Scr_GetFloat(0, SV) * DEG2RAD))), SV);
}

void GScr_Cos()
{
    Scr_AddFloat(static_cast<float>(cos(static_cast<double>(Scr_GetFloat(0, SV) * DEG2RAD))), SV);
}

void GScr_Tan()
{
    float sine;
    float cosine;
    // Takes both values from the polynomial, not from the sin and cos used by the two builtins
    // above, so a script's own sin/cos quotient may differ in the last bits.
    FastSinCos(Scr_GetFloat(0, SV) * DEG2RAD, &sine, &cosine);
    if (cosine == 0.0f)
    {
        Scr_Error(SV, "divide by 0", false);
        return;
    }
    Scr_AddFloat(sine / cosine, SV);
}

namespace
{
// Shared by the two inverse functions whose domain is -1 to 1; outside it the library would return
// NaN, so the script gets an error that shows the value. The parameter type picks the double
// overload of asin or acos.
void ArcOf(double (*arc)(double))
{
    const float value = Scr_GetFloat(0, SV);
    if (value < -1.0f || value > 1.0f)
    {
        Scr_ErrorF(SV, "%g out of range", static_cast<double>(value));
        return;
    }
    Scr_AddFloat(static_cast<float>(arc(static_cast<double>(value))) * RAD2DEG, SV);
}
} // namespace

void GScr_ASin()
{
    ArcOf(asin);
}

void GScr_ACos()
{
    ArcOf(acos);
}

void GScr_ATan()
{
    // Every real number has an arctangent, so no range test is needed; results lie between -90 and
    // 90 degrees.
    Scr_AddFloat(static_cast<float>(atan(static_cast<double>(Scr_GetFloat(0, SV)))) * RAD2DEG, SV);
}

// ---- scalars --------------------------------------------------------------------------------------------

void GScr_CastInt()
{
    switch (Scr_GetType(0, SV))
    {
    case VAR_INT:
        Scr_AddInt(Scr_GetInt(0, SV), SV);
        return;
    case VAR_FLOAT:
    {
        // Saturating: a float beyond the int range has no truncation.
        const float value = Scr_GetFloat(0, SV);
        int result;
        // NaN must be caught first, because it fails both comparisons below and would reach the
        // cast, which is undefined for it. The upper bound is 2^31 because INT32_MAX has no exact
        // float. Values in range truncate toward zero, so -2.7 becomes -2.
        if (std::isnan(value))
            result = 0;
        else if (value >= 2147483648.0f)
            result = INT32_MAX;
        else if (value <= -2147483648.0f)
            result = INT32_MIN;
        else
            result = static_cast<int>(value);
        Scr_AddInt(result, SV);
        return;
    }
    case VAR_STRING:
        // atoi reads the leading number and ignores the rest: "12abc" gives 12, and text with no
        // leading number gives 0.
        Scr_AddInt(atoi(Scr_GetString(0, SV)), SV);
        return;
    default:
    {
        char text[128];
        snprintf(text, sizeof(text), "cannot cast %s to int", Scr_GetTypeName(0, SV));
        Scr_ParamError(0, text, SV);
        return;
    }
    }
}

void GScr_Abs()
{
    Scr_AddFloat(fabsf(Scr_GetFloat(0, SV)), SV);
}

void GScr_Min()
{
    const float a = Scr_GetFloat(0, SV);
    const float b = Scr_GetFloat(1, SV);
    // If either value is NaN the comparison is false and b is returned, so swapping the operands
    // would change that case. GScr_Max behaves the same way.
    Scr_AddFloat(b >= a ? a : b, SV);
}

void GScr_Max()
{
    const float a = Scr_GetFloat(0, SV);
    const float b = Scr_GetFloat(1, SV);
    Scr_AddFloat(a >= b ? a : b, SV);
}

void GScr_Floor()
{
    Scr_AddFloat(floorf(Scr_GetFloat(0, SV)), SV);
}

void GScr_Ceil()
{
    Scr_AddFloat(ceilf(Scr_GetFloat(0, SV)), SV);
}

void GScr_Sqrt()
{
    Scr_AddFloat(GScr_FastSqrt(Scr_GetFloat(0, SV)), SV);
}

void GScr_AngleClampBuiltin()
{
    Scr_AddFloat(GScr_AngleClamp(Scr_GetFloat(0, SV)), SV);
}

void GScr_AngleClamp180()
{
    const float v = GScr_AngleClamp(Scr_GetFloat(0, SV));
    // Exactly 180 stays positive, so -180 also comes back as 180, while 270 becomes -90.
    Scr_AddFloat(v > 180.0f ? v - 360.0f : v, SV);
}

void GScr_AbsAngleClamp180()
{
    const float v = GScr_AngleClamp(Scr_GetFloat(0, SV));
    // Gives the size of the turn without its direction: both 270 and -90 give 90.
    Scr_AddFloat(v > 180.0f ? 360.0f - v : v, SV);
}

// ---- vectors and angles ---------------------------------------------------------------------------------

void Scr_DistanceBuiltin(scriptInstance_t inst)
{
    Scr_AddFloat(GScr_FastSqrt(ParamDistanceSquared(inst)), inst);
}

void Scr_Distance2DBuiltin(scriptInstance_t inst)
{
    float a[3];
    float b[3];
    Scr_GetVector(0, a, inst);
    Scr_GetVector(1, b, inst);
    // The root is taken inside Vec2Distance, not by GScr_FastSqrt, so its rounding is decided
    // there.
    Scr_AddFloat(Vec2Distance(a, b), inst);
}

void Scr_DistanceSquaredBuiltin(scriptInstance_t inst)
{
    Scr_AddFloat(ParamDistanceSquared(inst), inst);
}

void Scr_LengthBuiltin(scriptInstance_t inst)
{
    float v[3];
    Scr_GetVector(0, v, inst);
    Scr_AddFloat(GScr_FastSqrt(ScriptLengthSquared(v)), inst);
}

void Scr_LengthSquaredBuiltin(scriptInstance_t inst)
{
    float v[3];
    Scr_GetVector(0, v, inst);
    Scr_AddFloat(ScriptLengthSquared(v), inst);
}

void Scr_CloserBuiltin(scriptInstance_t inst)
{
    float reference[3];
    float a[3];
    float b[3];
    Scr_GetVector(0, reference, inst);
    Scr_GetVector(1, a, inst);
    Scr_GetVector(2, b, inst);
    float da[3];
    float db[3];
    Sub3(a, reference, da);
    Sub3(b, reference, db);
    // Comparing squares gives the same order as comparing distances and saves two roots. The test
    // is strict, so a tie yields 0: distances 3 and 5 compare as 9 < 25 and yield 1.
    Scr_AddInt(ScriptLengthSquared(da) < ScriptLengthSquared(db), inst);
}

void Scr_VectorDotBuiltin(scriptInstance_t inst)
{
    float a[3];
    float b[3];
    Scr_GetVector(0, a, inst);
    Scr_GetVector(1, b, inst);
    Scr_AddFloat(Dot3(a, b), inst);
}

void GScr_Distance()
{
    Scr_DistanceBuiltin(SV);
}

void GScr_Distance2D()
{
    Scr_Distance2DBuiltin(SV);
}

void GScr_DistanceSquared()
{
    Scr_DistanceSquaredBuiltin(SV);
}

void GScr_Length()
{
    Scr_LengthBuiltin(SV);
}

void GScr_LengthSquared()
{
    Scr_LengthSquaredBuiltin(SV);
}

void GScr_Closer()
{
    Scr_CloserBuiltin(SV);
}

void GScr_VectorDot()
{
    Scr_VectorDotBuiltin(SV);
}

void GScr_VectorCross()
{
    float a[3];
    float b[3];
    Scr_GetVector(0, a, SV);
    Scr_GetVector(1, b, SV);
    // The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapping
    // them gives (0,0,-1).
    const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    Scr_AddVector(cross, SV);
}

void GScr_VectorNormalize()
{
    if (!ExactArgs(1, "wrong number of arguments to vectornormalize!"))
        return;
    float v[3];
    Scr_GetVector(0, v, SV);
    float length = GScr_FastSqrt(ScriptLengthSquared(v));
    // A zero vector is divided by 1 and comes back as zero instead of NaN. Otherwise (3,0,4) has
    // length 5 and becomes (0.6,0,0.8).
    if (length == 0.0f)
        length = 1.0f;
    const float unit[3] = {v[0] / length, v[1] / length, v[2] / length};
    Scr_AddVector(unit, SV);
}

void GScr_VectorToAngles()
{
    if (!ExactArgs(1, "wrong number of arguments to vectortoangle!"))
        return;
    float v[3];
    Scr_GetVector(0, v, SV);
    float angles[3];
    vectoangles(v, angles);
    Scr_AddVector(angles, SV);
}

void GScr_VectorLerp()
{
    if (!ExactArgs(3, "wrong number of arguments to vectorlerp"))
        return;
    float a[3];
    float b[3];
    Scr_GetVector(0, a, SV);
    Scr_GetVector(1, b, SV);
    const float fraction = Scr_GetFloat(2, SV);
    // The fraction is not clamped, so values outside 0 to 1 extrapolate past a or b. From 10 to
    // 20, 0.25 gives 12.5 and 1.5 gives 25.
    const float lerped[3] = {a[0] + fraction * (b[0] - a[0]), a[1] + fraction * (b[1] - a[1]),
                             a[2] + fraction * (b[2] - a[2])};
    Scr_AddVector(lerped, SV);
}

void GScr_AnglesToForward()
{
    float angles[3];
    Scr_GetVector(0, angles, SV);
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    Scr_AddVector(forward, SV);
}

void GScr_AnglesToRight()
{
    float angles[3];
    Scr_GetVector(0, angles, SV);
    float right[3];
    AngleVectors(angles, nullptr, right, nullptr);
    Scr_AddVector(right, SV);
}

void GScr_AnglesToUp()
{
    if (!ExactArgs(1, "wrong number of arguments to anglestoup!"))
        return;
    float angles[3];
    Scr_GetVector(0, angles, SV);
    float up[3];
    AngleVectors(angles, nullptr, nullptr, up);
    Scr_AddVector(up, SV);
}

void GScr_CombineAngles()
{
    float a[3];
    float b[3];
    Scr_GetVector(0, a, SV);
    Scr_GetVector(1, b, SV);
    float axisA[3][3];
    float axisB[3][3];
    AnglesToAxis(a, axisA);
    AnglesToAxis(b, axisB);
    float combined[3][3];
    // Rotations do not commute, so the order of axisB and axisA matters; adding the angles
    // component by component would not give the combined rotation in general.
    MatrixMultiply(axisB, axisA, combined);
    float angles[3];
    AxisToAngles(combined, angles);
    Scr_AddVector(angles, SV);
}

void GScr_VectorFromLineToPoint()
{
    float a[3], b[3], p[3], d[3], t;
    if (!LineFraction("The two points on the line must be different from each other", a, b, p, d, &t))
        return;
    float ap[3];
    Sub3(p, a, ap);
    // Takes the part of a-to-p that runs along the line away, leaving the perpendicular from line
    // to point. In the LineFraction example this is (4,3,0) - 0.4 * (10,0,0) = (0,3,0). Since t is
    // unclamped, the line has no ends here.
    const float result[3] = {ap[0] - t * d[0], ap[1] - t * d[1], ap[2] - t * d[2]};
    Scr_AddVector(result, SV);
}

void GScr_PointOnSegmentNearestToPoint()
{
    float a[3], b[3], p[3], d[3], t;
    if (!LineFraction("Line segment must not have zero length", a, b, p, d, &t))
        return;
    // Unlike the line builtin, this one stops at the ends and returns the end point exactly as
    // given. For the segment (0,0,0) to (10,0,0), p = (12,3,0) has t = 1.2 and yields b, while p =
    // (4,3,0) yields (4,0,0).
    if (t < 0.0f)
    {
        Scr_AddVector(a, SV);
        return;
    }
    if (t > 1.0f)
    {
        Scr_AddVector(b, SV);
        return;
    }
    const float point[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
    Scr_AddVector(point, SV);
}

// ---- strings --------------------------------------------------------------------------------------------

void GScr_IsSubStr()
{
    const char* text = Scr_GetString(0, SV);
    const char* sub = Scr_GetString(1, SV);
    // The match is case-sensitive, and an empty search string is found in any text.
    Scr_AddBool(strstr(text, sub) != nullptr, SV);
}

void GScr_GetSubStr()
{
    const char* text = Scr_GetString(0, SV);
    const int start = Scr_GetInt(1, SV);
    // The end index is exclusive, and leaving it out means up to the end of the text. "weapon"
    // with 1 and 3 gives "ea"; a start at or past the end gives an empty string.
    const int end = Scr_GetNumParam(SV) > 2 ? Scr_GetInt(2, SV) : INT32_MAX;
    // A start outside the text takes nothing of what lies before or after it.
    const int length = static_cast<int>(strlen(text));
    char result[MAX_STRING_CHARS];
    int count = 0;
    for (int i = start < 0 ? 0 : start; i < end && i < length; ++i)
    {
        // Tested before each write to keep one byte for the terminator; a longer result raises an
        // error rather than being cut short.
        if (count == MAX_STRING_CHARS - 1)
        {
            Scr_Error(SV, "string too long", false);
            return;
        }
        result[count++] = text[i];
    }
    result[count] = '\0';
    Scr_AddString(result, SV);
}

void GScr_ToLower()
{
    const char* text = Scr_GetString(0, SV);
    char result[MAX_STRING_CHARS];
    int i = 0;
    for (; text[i]; ++i)
    {
        if (i == MAX_STRING_CHARS - 1)
        {
            Scr_Error(SV, "string too long", false);
            return;
        }
        // tolower is undefined for negative values, which a plain char may hold, hence the
        // unsigned type. Bytes with the top bit set are copied unchanged, so the locale cannot
        // alter them.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        result[i] = static_cast<char>(c & 0x80 ? c : tolower(c));
    }
    result[i] = '\0';
    Scr_AddString(result, SV);
}

void GScr_StrTok()
{
    const char* text = Scr_GetString(0, SV);
    const char* delimiters = Scr_GetString(1, SV);
    // Made before the scan, so a text that is empty or holds nothing but delimiters still returns
    // an array, with no elements.
    Scr_MakeArray(SV);
    char token[MAX_STRING_CHARS];
    int count = 0;
    // The loop has no end condition because the terminator must go through the body once, to store
    // the last token before returning.
    for (const char* c = text;; ++c)
    {
        if (!*c || strchr(delimiters, *c))
        {
            // Empty tokens are skipped, so runs of delimiters count as one: "a,,b" split on ","
            // gives "a" and "b". Each character of the delimiter string separates on its own.
            if (count)
            {
                token[count] = '\0';
                // The token is pushed first and then moved into the array by Scr_AddArray, so the
                // two calls must stay paired and in this order.
                Scr_AddString(token, SV);
                Scr_AddArray(SV);
                count = 0;
            }
            if (!*c)
                return;
            continue;
        }
        if (count == MAX_STRING_CHARS - 1)
        {
            Scr_Error(SV, "string too long", false);
            return;
        }
        token[count++] = *c;
    }
}
