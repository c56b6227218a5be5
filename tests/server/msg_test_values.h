// Values of each field kind that the kind carries exactly, for the round trips of the delta coders.
#pragma once

#include "server/msg_delta.h"

#include <bit>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

// Makes random test values as raw 32-bit ints, whatever the field's type: floats travel as their
// bit pattern through F, colours as four packed bytes from Rgba. RandomValue first handles plain
// bit widths, positive for unsigned and negative for signed, then the named kinds, then a table of
// scaled ranges.
inline int F(float f)
{
    return std::bit_cast<int>(f);
}

inline int Rgba(int r, int g, int b, int a)
{
    unsigned char c[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                          static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
    int v;
    // Copying keeps r at the lowest address, so the int's numeric value depends on the machine's
    // byte order.
    memcpy(&v, c, 4);
    return v;
}

// A random value the kind carries exactly.
inline int RandomValue(std::mt19937& rng, int kind, int time, const float* centre)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto anyFloat = [&]
    {
        switch (pick(4))
        {
        case 0:
            return F(static_cast<float>(pick(8192) - 4096));
        case 1:
            return F(static_cast<float>(pick(4096) - 2048));
        case 2:
            // Both zeros compare equal as floats but differ in the sign bit.
            return pick(2) ? F(0.0f) : F(-0.0f);
        default:
            // Any bit pattern can come out, NaN included, so results must be compared as ints.
            return static_cast<int>(rng());
        }
    };
    // About half the values are shifted right, so small numbers turn up often.
    if (kind >= 1 && kind <= 32)
        return static_cast<int>(rng() & kbitmask[kind]) >> pick(2) * pick(kind);
    if (kind <= -1 && kind >= -32)
    {
        int n = -kind;
        int v = static_cast<int>(rng() & kbitmask[n]);
        // Sign-extends by hand: for n = 4, v = 10 has bit 3 set and becomes -6.
        return n < 32 && (v & (1 << (n - 1))) ? static_cast<int>(static_cast<unsigned>(v) | ~kbitmask[n]) : v;
    }
    switch (kind)
    {
    case 0:
    case NETF_FLOAT_NO_ZERO:
    case NETF_FLOAT_12:
    case NETF_FLOAT_EXACT:
        return anyFloat();
    case NETF_ANGLE:
    case NETF_ANGLE_ZERO:
        // The factor is 360 / 65536, so code 16384 gives 90 degrees.
        return F(static_cast<float>(pick(65536) - 32768) * 0.0054931640625f);
    case NETF_FONT_SCALE:
        return F(1.0f + static_cast<float>(pick(64)) / 10.0f);
    case NETF_COLOR:
    {
        // Five random bits widened to eight by repeating the top ones: 31 gives 255, 16 gives 132.
        int a = pick(32);
        return Rgba(pick(256), pick(256), pick(256), (a << 3) | (a >> 2));
    }
    case NETF_INT_DIFF:
    case NETF_TIME:
        return pick(2) ? time - pick(300) : static_cast<int>(rng());
    case NETF_FRAME_TIME:
        return pick(2) ? time - 66 * pick(256) : time + 66 + pick(1 << 20);
    case NETF_FLAGS_24:
        return static_cast<int>(rng() & 0xFFFFFF);
    case NETF_GROUND_ENTITY:
        return pick(3) == 0 ? 1022 : pick(1024);
    case NETF_HUNDREDS:
        return 100 * pick(128);
    case NETF_EVENT:
        return pick(256);
    case NETF_EVENT_PARAM:
        return pick(65536) - 32768;
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    {
        int c = MSG_FloatToInt(centre[kind == NETF_ORIGIN_X ? 0 : 1] + 0.5f);
        // Half the values lie within 131072 of the rounded centre, the rest are 0 to 199 wherever
        // the centre is.
        return F(static_cast<float>(pick(2) ? c + pick(262144) - 131072 : pick(200)));
    }
    case NETF_ORIGIN_Z:
    {
        int c = MSG_FloatToInt(centre[2] + 0.5f);
        return F(static_cast<float>(pick(2) ? c + pick(131072) - 65536 : pick(200)));
    }
    default:
        break;
    }
    struct Ranged
    {
        int kind;
        float begin;
        float precision;
        int range;
    };
    const Ranged ranged[] = {
        {NETF_RANGED_0_1_P1000_ZERO_ONE, 0.0f, 1000.0f, 1000}, {NETF_RANGED_0_15_P10, 0.0f, 10.0f, 15},
        {NETF_RANGED_0_3_P100_ZERO_ONE, 0.0f, 100.0f, 300},    {NETF_RANGED_0_1_P100, 0.0f, 100.0f, 100},
        {NETF_RANGED_0_1_P1000, 0.0f, 1000.0f, 1000},          {NETF_RANGED_M1_1_P100, -1.0f, 100.0f, 200},
    };
    for (const Ranged& r : ranged)
    {
        // The + 1 lets both ends occur: with begin -1, precision 100 and range 200, step 150 gives
        // 0.5.
        if (r.kind == kind)
            return F(r.begin + static_cast<float>(pick(r.range + 1)) / r.precision);
    }
    ADD_FAILURE() << "no generator for kind " << kind;
    return 0;
}
