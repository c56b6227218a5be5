// Small vector steps the player simulation repeats everywhere, kept inline so the move stays in
// registers.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline void BG_Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The standard min and max with their exact choices (a tie or a NaN gives the same operand), without a
// branch: in an instrumented build each branch of these inlined at many places would be counted apart.
inline float BG_Min(float a, float b)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(b), _mm_set_ss(a))); // b < a ? b : a
#else
    return b < a ? b : a;
#endif
}

inline float BG_Max(float a, float b)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(b), _mm_set_ss(a))); // b > a ? b : a
#else
    return a < b ? b : a;
#endif
}

inline int BG_Min(int a, int b)
{
    const int takeB = -static_cast<int>(b < a);
    return (b & takeB) | (a & ~takeB);
}

inline int BG_Max(int a, int b)
{
    const int takeB = -static_cast<int>(a < b);
    return (b & takeB) | (a & ~takeB);
}

inline float BG_Clamp(float value, float lo, float hi)
{
    return BG_Min(BG_Max(value, lo), hi);
}

inline int BG_Clamp(int value, int lo, int hi)
{
    return BG_Min(BG_Max(value, lo), hi);
}

// `pick ? a : b` without a branch, for values whose both sides are already at hand (the same reason as
// above: a conditional expression is counted arm by arm).
inline int BG_Select(bool pick, int a, int b)
{
    const int takeA = -static_cast<int>(pick);
    return (a & takeA) | (b & ~takeA);
}

inline unsigned int BG_Select(bool pick, unsigned int a, unsigned int b)
{
    const unsigned int takeA = 0u - static_cast<unsigned int>(pick);
    return (a & takeA) | (b & ~takeA);
}

inline float BG_Select(bool pick, float a, float b)
{
    return std::bit_cast<float>(
        BG_Select(pick, std::bit_cast<unsigned int>(a), std::bit_cast<unsigned int>(b)));
}

template <class T> T* BG_Select(bool pick, T* a, T* b)
{
    const uintptr_t takeA = uintptr_t{0} - static_cast<uintptr_t>(pick);
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(a) & takeA) |
                                (reinterpret_cast<uintptr_t>(b) & ~takeA));
}
