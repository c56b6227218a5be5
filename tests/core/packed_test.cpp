// Packed directions and packed 10-bit floats, and the FFT tables.
#include "core/packed.h"

#include "core/fft.h"
#include "core/q_math.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{

// The inverse of the packing: the sign-extended field over 511.
float Unpack10S(uint32_t field)
{
    // The mask lets callers pass a whole packed word shifted down, because the bits of the higher
    // components are dropped here. Field 0x201 is 513, and 513 - 1024 = -511 gives exactly -1.0.
    const int v = static_cast<int>(field & 0x3FF);
    return static_cast<float>(v >= 512 ? v - 1024 : v) / 511.0f;
}

TEST(PackedDirections, TableHoldsUnitVectorsInTheSharedOrder)
{
    for (int i = 0; i < NUMVERTEXNORMALS; ++i)
    {
        const float* d = bytedirs[i];
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f) << i;
        // No two entries close enough to share a byte.
        for (int j = i + 1; j < NUMVERTEXNORMALS; ++j)
            EXPECT_LT(d[0] * bytedirs[j][0] + d[1] * bytedirs[j][1] + d[2] * bytedirs[j][2], 0.99f)
                << i << " " << j;
    }
    // A packed byte is only an index, so these spot checks pin the order as well as the values:
    // moving an entry would change what an existing byte means.
    EXPECT_FLOAT_EQ(bytedirs[0][0], -0.525731f);
    EXPECT_FLOAT_EQ(bytedirs[1][1], 0.238856f);
    EXPECT_FLOAT_EQ(bytedirs[3][1], 0.5f);
    EXPECT_FLOAT_EQ(bytedirs[4][0], -0.16246f);
    EXPECT_FLOAT_EQ(bytedirs[161][0], -0.688191f);
    EXPECT_FLOAT_EQ(bytedirs[161][2], -0.425325f);
}

TEST(PackedDirections, ByteRoundTrips)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(DirToByte(up), 5);
    float dir[3];
    ByteToDir(5, dir);
    EXPECT_EQ(dir[2], 1.0f);
    // An index past the table's end gives the zero vector. A sum of squares equal to 0 shows that
    // all three components are zero.
    ByteToDir(162, dir);
    EXPECT_EQ(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 0.0f);
    // The previous call left zeros behind, so a non-zero value goes in first to show that index -1
    // really writes.
    dir[0] = 1.0f;
    ByteToDir(-1, dir);
    EXPECT_EQ(dir[0], 0.0f);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(DirToByte(zero), 0);
    EXPECT_EQ(DirToByte(nullptr), 0);

    for (int i = 0; i < NUMVERTEXNORMALS; ++i)
    {
        ByteToDir(i, dir);
        EXPECT_EQ(DirToByte(dir), i);
    }
    // Any direction comes back within the table's spacing.
    holdrand = 0x89ABCDEFu;
    for (int i = 0; i < 500; ++i)
    {
        float v[3] = {flrand(-1, 1), flrand(-1, 1), flrand(-1, 1)};
        // The return value is the length before normalising. Very short vectors are skipped, as
        // their direction is poorly defined.
        if (Vec3NormalizeTo(v, v) < 0.1f)
            continue;
        ByteToDir(DirToByte(v), dir);
        // Both vectors have unit length, so a dot product above 0.97 means less than about 14
        // degrees apart.
        EXPECT_GT(v[0] * dir[0] + v[1] * dir[1] + v[2] * dir[2], 0.97f);
    }
}

TEST(PackedFloats, FieldValues)
{
    EXPECT_EQ(FloatPack10S(1.0f), 0x1FFu);
    // -1.0 scales to -511, whose low ten bits are 0x201.
    EXPECT_EQ(FloatPack10S(-1.0f), 0x201u);
    EXPECT_EQ(FloatPack10S(0.0f), 0u);
    // 0.5 * 511 = 255.5 must round to 256, as truncation would give 255. The negative half
    // likewise becomes -256, which is 0x300 in ten bits.
    EXPECT_EQ(FloatPack10S(0.5f), 256u);
    EXPECT_EQ(FloatPack10S(-0.5f), 0x300u);
    EXPECT_EQ(FloatPack10S(0.25f), 128u);
    // Past about 1.001 the field wraps to -512.
    EXPECT_EQ(FloatPack10S(1.002f), 0x200u);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // The third component sits in bits 20 to 29, and the two zero components leave the rest clear.
    EXPECT_EQ(Vec3PackUnitVec(up), 0x1FFu << 20);
}

TEST(PackedFloats, UnitVectorsRoundTrip)
{
    holdrand = 0x89ABCDEFu;
    for (int i = 0; i < 2000; ++i)
    {
        float v[3] = {flrand(-1, 1), flrand(-1, 1), flrand(-1, 1)};
        if (Vec3NormalizeTo(v, v) < 0.1f)
            continue;
        const uint32_t packed = Vec3PackUnitVec(v);
        EXPECT_EQ(packed >> 30, 0u);
        // Component k starts at bit 10 * k. Rounding may cost half a step of 1/511, and the extra
        // 1e-6 covers float error.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Unpack10S(packed >> (10 * k)), v[k], 0.5f / 511.0f + 1e-6f);
    }
    // Every multiple of 1/511 in range must survive exactly, so packing an already unpacked value
    // loses nothing more.
    for (int n = -511; n <= 511; ++n)
        EXPECT_EQ(Unpack10S(FloatPack10S(static_cast<float>(n) / 511.0f)), static_cast<float>(n) / 511.0f)
            << n;
}

TEST(FftTables, BitReverseAndTwiddles)
{
    unsigned int bitReverse[FFT_SIZE];
    float twiddles[FFT_SIZE][2];
    FFT_Init(bitReverse, twiddles);
    EXPECT_EQ(bitReverse[0], 0u);
    EXPECT_EQ(bitReverse[1], 128u);
    // 6 is 00000110 in eight bits, and reversed it is 01100000, which is 96.
    EXPECT_EQ(bitReverse[6], 96u);
    EXPECT_EQ(bitReverse[255], 255u);
    // Reversing twice must give the index back, which also proves that no two entries are equal.
    for (int i = 0; i < FFT_SIZE; ++i)
        EXPECT_EQ(bitReverse[bitReverse[i]], static_cast<unsigned int>(i));
    // Entry 64 is a quarter turn of the 256 steps, so its cosine is 0 and its sine is +1. This
    // fixes the sign of the rotation too.
    EXPECT_NEAR(twiddles[64][0], 0.0f, 5e-6f);
    EXPECT_NEAR(twiddles[64][1], 1.0f, 5e-6f);
    EXPECT_NEAR(twiddles[128][0], -1.0f, 5e-6f);
    for (int i = 0; i < FFT_SIZE; ++i)
    {
        const double a = i * 2.0 * 3.14159265358979 / 256.0;
        EXPECT_NEAR(twiddles[i][0], std::cos(a), 1e-5) << i;
        EXPECT_NEAR(twiddles[i][1], std::sin(a), 1e-5) << i;
    }
}

} // namespace
