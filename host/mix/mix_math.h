// The mixer's arithmetic of its own, so that every level has the same bits on every processor: a sine
// in plain float arithmetic, and tables computed by the compiler from series (no library maths).
#pragma once

#include <cstdint>

constexpr float MIX_HALF_PI = 1.57079637f;
constexpr int MIX_DB_FLOOR = -904; // tenths of a decibel: exact silence at and below
constexpr int MIX_DB_CEIL = 60;

// sin x for x in [0, pi/2] (clamped), by its series to x^13: within 2^-23 of the true value.
constexpr float MixSinQuarter(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    if (x > MIX_HALF_PI)
        x = MIX_HALF_PI;
    const float x2 = x * x;
    float term = x;
    float sum = x;
    for (int n = 1; n <= 6; ++n)
    {
        term = -term * x2 / float((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum > 1.0f ? 1.0f : sum;
}
constexpr float MixCosQuarter(float x)
{
    return MixSinQuarter(MIX_HALF_PI - x);
}

namespace mix_detail
{
constexpr double Exp(double x)
{
    // e^x = (e^(x / 2^k))^(2^k), the small power by its series.
    int k = 0;
    while (x > 0.5 || x < -0.5)
    {
        x /= 2;
        ++k;
    }
    double term = 1, sum = 1;
    for (int n = 1; n < 20; ++n)
    {
        term *= x / n;
        sum += term;
    }
    for (int i = 0; i < k; ++i)
        sum *= sum;
    return sum;
}
constexpr double LN10 = 2.302585092994045684;

struct DbTable
{
    int32_t q16[MIX_DB_CEIL - MIX_DB_FLOOR + 1] = {};
    constexpr DbTable()
    {
        for (int t = MIX_DB_FLOOR + 1; t <= MIX_DB_CEIL; ++t)
            q16[t - MIX_DB_FLOOR] = int32_t(Exp(t * LN10 / 200.0) * 65536.0 + 0.5);
    }
};
} // namespace mix_detail

// The linear gain of a level in tenths of a decibel, in 1/65536 units: 0 at -904 and below, 65536 at 0.
inline int32_t MixDbToQ16(int tenths)
{
    static constexpr mix_detail::DbTable table;
    if (tenths <= MIX_DB_FLOOR)
        return 0;
    if (tenths > MIX_DB_CEIL)
        tenths = MIX_DB_CEIL;
    return table.q16[tenths - MIX_DB_FLOOR];
}
