// Small three-component vector steps the player simulation repeats everywhere.
#pragma once

#include <cmath>

// Plain arithmetic on three floats behind raw pointers, without null checks; the helpers that work
// component by component may write over their own input, which BG_Cross may not.
inline float BG_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void BG_Copy(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

inline void BG_Clear(float* v)
{
    v[0] = v[1] = v[2] = 0.0f;
}

inline void BG_Scale(const float* in, float s, float* out)
{
    out[0] = in[0] * s;
    out[1] = in[1] * s;
    out[2] = in[2] * s;
}

// out = a + s * b
inline void BG_MA(const float* a, float s, const float* b, float* out)
{
    out[0] = a[0] + s * b[0];
    out[1] = a[1] + s * b[1];
    out[2] = a[2] + s * b[2];
}

inline float BG_LengthSq(const float* v)
{
    return BG_Dot(v, v);
}

inline float BG_Length(const float* v)
{
    return sqrtf(BG_Dot(v, v));
}

// out must be a different array from a and b: out[0] is written before a[0] and b[0] are read.
inline void BG_Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
