// The sampler's level of detail and mip maps: the level of detail from a pixel's texel steps with its bias
// and clamps, the levels each filter reads at a level of detail and their blend, each level's coordinates,
// and the sampler a loaded texture map gives.
#include "host/gx/gx_texdecode.h"
#include "tests/host/gx_fixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace gxtest;

GXHostTexMap Settings(GXTexFilter minFilt, GXTexFilter magFilt, float minLod, float maxLod, float bias = 0.0f,
                      bool biasClamp = false, bool edgeLod = true, bool mipmap = true)
{
    GXHostTexMap m = {};
    m.loaded = true;
    m.minFilt = minFilt;
    m.magFilt = magFilt;
    m.minLod = minLod;
    m.maxLod = maxLod;
    m.lodBias = bias;
    m.biasClamp = biasClamp;
    m.doEdgeLod = edgeLod;
    m.mipmap = mipmap;
    return m;
}

// ---- the level of detail ------------------------------------------------------------------------------

struct LodCase
{
    const char* name;
    float dsdx, dtdx, dsdy, dtdy;
    float bias;
    bool biasClamp, edgeLod;
    float want; // log2 of the step, in 1/256 below, then biased and clamped
};

void PrintTo(const LodCase& c, std::ostream* os)
{
    *os << c.name;
}

const LodCase LOD_CASES[] = {
    {"OneTexelAPixel", 1, 0, 0, 1, 0, false, true, 0.0f},
    {"TwoTexelsAPixel", 2, 0, 0, 2, 0, false, true, 1.0f},
    {"TheLongerStepCounts", 0, 4, 1, 0, 0, false, true, 2.0f},
    {"AStepAcrossBothAxes", 3, 4, 0, 0, 0, false, true, 594.0f / 256}, // log2 5 = 2.3219…
    {"AFractionalLevel", 3, 0, 0, 0, 0, false, true, 405.0f / 256},    // log2 3 = 1.5849…
    {"Magnified", 0.25f, 0, 0, 0.25f, 0, false, true, -2.0f},
    {"NoStepAtAll", 0, 0, 0, 0, 0, false, true, -32.0f},
    // The diagonals' steps over √2 pixels: (2, 0) and (2, 0) are √2 texels a pixel.
    {"DiagonalOfOneAxis", 2, 0, 0, 0, 0, false, false, 0.5f},
    {"DiagonalOfBoth", 1, 0, 0, 1, 0, false, false, 0.0f},
    {"BiasOfAHalf", 2, 0, 0, 2, 0.5f, false, true, 1.5f},
    {"BiasToTheNearest32nd", 1, 0, 0, 1, 0.3f, false, true, 10.0f / 32},
    {"BiasAtItsLargest", 1, 0, 0, 1, 5.0f, false, true, 127.0f / 32},
    {"BiasAtItsSmallest", 1, 0, 0, 1, -9.0f, false, true, -4.0f},
    // Steps of 4 and 1 texels: level 2, and level 0 for the shorter one, which the bias clamp holds to.
    {"NegativeBiasUnclamped", 4, 0, 0, 1, -3.0f, false, true, -1.0f},
    {"NegativeBiasClampedToTheShorterStep", 4, 0, 0, 1, -3.0f, true, true, 0.0f},
    {"BiasClampLeavesALesserBias", 4, 0, 0, 1, -1.0f, true, true, 1.0f},
};

class GXTexLodTest : public ::testing::TestWithParam<LodCase>
{
};

TEST_P(GXTexLodTest, ComesFromTheLongerStep)
{
    const LodCase& c = GetParam();
    static const uint8_t image[32] = {};
    const GXHostTexture base = {image, sizeof(image), 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP};
    GXHostSampler sm;
    ASSERT_TRUE(GXHostMakeSampler(
        base, Settings(GX_LIN_MIP_LIN, GX_LINEAR, 0, 10, c.bias, c.biasClamp, c.edgeLod), &sm));
    EXPECT_EQ(GXHostTextureLod(sm, c.dsdx, c.dtdx, c.dsdy, c.dtdy), c.want);
}

INSTANTIATE_TEST_SUITE_P(Steps, GXTexLodTest, ::testing::ValuesIn(LOD_CASES),
                         [](const ::testing::TestParamInfo<LodCase>& param)
                         { return std::string(param.param.name); });

// Every mantissa of a square, and a square from each end of the exponents, against the squaring that
// defines the level's fraction: its seven bits of log2, one at a time.
TEST(GXTexLodSquareTest, EveryMantissaGivesTheSquaringsBits)
{
    auto bySquaring = [](uint32_t mantissa)
    {
        uint64_t m = mantissa | 0x800000u;
        int32_t fraction = 0;
        for (int i = 0; i < 7; ++i)
        {
            m = (m * m) >> 23;
            fraction <<= 1;
            if (m >= (2u << 23))
            {
                m >>= 1;
                fraction |= 1;
            }
        }
        return fraction;
    };
    uint32_t wrong = 0, firstWrong = 0;
    for (uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa)
        for (const uint32_t exponent : {127u, 120u, 140u})
        {
            const float square = std::bit_cast<float>(exponent << 23 | mantissa);
            const int32_t want = (int32_t(exponent) - 127) * 128 + bySquaring(mantissa);
            if (gx_texdecode::LodOfSquare(square) != want && wrong++ == 0)
                firstWrong = exponent << 23 | mantissa;
        }
    EXPECT_EQ(wrong, 0u) << "first at the square of bits 0x" << std::hex << firstWrong;
    // Past ±32 levels the result is held there; zero, negative and subnormal squares are the floor,
    // infinity and not-a-number the ceiling.
    EXPECT_EQ(gx_texdecode::LodOfSquare(std::bit_cast<float>(0x7F000000u)), 32 * 256);
    EXPECT_EQ(gx_texdecode::LodOfSquare(std::bit_cast<float>(0x00800000u)), -32 * 256);
    EXPECT_EQ(gx_texdecode::LodOfSquare(0.0f), -32 * 256);
    EXPECT_EQ(gx_texdecode::LodOfSquare(-4.0f), -32 * 256);
    EXPECT_EQ(gx_texdecode::LodOfSquare(std::bit_cast<float>(0x00000001u)), -32 * 256);
    EXPECT_EQ(gx_texdecode::LodOfSquare(INFINITY), 32 * 256);
    EXPECT_EQ(gx_texdecode::LodOfSquare(NAN), 32 * 256);
}

// ---- mip levels ---------------------------------------------------------------------------------------

// An I8 chain of 16 × 16 down to 1 × 1, each level one value, but for level 1, whose texel (x, y) is
// 100 + x + 8y.
constexpr uint8_t LEVEL_VALUE[5] = {10, 20, 30, 40, 50};
constexpr uint32_t LEVEL_OFFSET[5] = {0, 256, 320, 352, 384};
constexpr uint32_t CHAIN_BYTES = 416;

void FillChain(uint8_t* image, bool gradient)
{
    for (int l = 0, size = 16; l < 5; ++l, size /= 2)
    {
        memset(image + LEVEL_OFFSET[l], LEVEL_VALUE[l],
               l + 1 < 5 ? LEVEL_OFFSET[l + 1] - LEVEL_OFFSET[l] : 32);
        if (l == 1 && gradient)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    image[LEVEL_OFFSET[1] + (y / 4) * 32 + (y % 4) * 8 + x] = uint8_t(100 + x + 8 * y);
    }
}

struct MipCase
{
    const char* name;
    GXTexFilter minFilt;
    float lod, minLod, maxLod;
    bool mipmap;
    uint8_t want;
};

void PrintTo(const MipCase& c, std::ostream* os)
{
    *os << c.name;
}

const MipCase MIP_CASES[] = {
    // (20·192 + 30·64 + 128) / 256
    {"TrilinearBetweenLevels1And2", GX_LIN_MIP_LIN, 1.25f, 0, 4, true, 23},
    // (10·128 + 20·128 + 128) / 256
    {"TrilinearHalfWay", GX_LIN_MIP_LIN, 0.5f, 0, 4, true, 15},
    {"NearestLevelBelowTheHalf", GX_NEAR_MIP_NEAR, 1.49f, 0, 4, true, 20},
    {"NearestLevelFromTheHalf", GX_NEAR_MIP_NEAR, 1.5f, 0, 4, true, 30},
    // (30·64 + 40·192 + 128) / 256
    {"PointInLevelsBlended", GX_NEAR_MIP_LIN, 2.75f, 0, 4, true, 38},
    {"NoMipFilterReadsLevel0", GX_LINEAR, 3.0f, 0, 4, true, 10},
    {"MaximumHoldsTheLevel", GX_LIN_MIP_LIN, 3.5f, 0, 2, true, 30},
    {"PastTheLastLevel", GX_LIN_MIP_LIN, 9.0f, 0, 10, true, 50},
    // Held at 2.5: (30·128 + 40·128 + 128) / 256, level 3 read for the blend.
    {"FractionalMaximum", GX_LIN_MIP_LIN, 3.0f, 0, 2.5f, true, 35},
    {"MinimumMinifies", GX_LIN_MIP_LIN, -2.0f, 1, 4, true, 20},
    {"Magnified", GX_LIN_MIP_LIN, -1.0f, 0, 4, true, 10},
    {"WithoutMipMaps", GX_LIN_MIP_LIN, 2.0f, 0, 4, false, 10},
};

class GXTexMipTest : public ::testing::TestWithParam<MipCase>
{
};

TEST_P(GXTexMipTest, TheFilterReadsTheLevelsOfItsLevelOfDetail)
{
    const MipCase& c = GetParam();
    static uint8_t image[CHAIN_BYTES];
    FillChain(image, false);
    const GXHostTexture base = {image, CHAIN_BYTES, 16, 16, GX_TF_I8, GX_CLAMP, GX_CLAMP};
    GXHostSampler sm;
    ASSERT_TRUE(GXHostMakeSampler(
        base, Settings(c.minFilt, GX_LINEAR, c.minLod, c.maxLod, 0, false, true, c.mipmap), &sm));
    EXPECT_EQ(GXHostSampleTextureLod(sm, 5.5f, 5.5f, c.lod).r, c.want);
}

INSTANTIATE_TEST_SUITE_P(Filters, GXTexMipTest, ::testing::ValuesIn(MIP_CASES),
                         [](const ::testing::TestParamInfo<MipCase>& param)
                         { return std::string(param.param.name); });

// A level is read at the level-0 coordinate scaled to its size.
TEST(GXTexLevelTest, EachLevelIsReadAtItsOwnScale)
{
    static uint8_t image[CHAIN_BYTES];
    FillChain(image, true);
    const GXHostTexture base = {image, CHAIN_BYTES, 16, 16, GX_TF_I8, GX_CLAMP, GX_CLAMP};
    GXHostSampler point, bilinear;
    ASSERT_TRUE(GXHostMakeSampler(base, Settings(GX_NEAR_MIP_NEAR, GX_NEAR, 0, 4), &point));
    ASSERT_TRUE(GXHostMakeSampler(base, Settings(GX_LIN_MIP_NEAR, GX_LINEAR, 0, 4), &bilinear));
    ASSERT_EQ(point.levels, 5);
    EXPECT_EQ(point.level[1].width, 8);
    EXPECT_EQ(point.level[4].width, 1);
    // (5, 9) in level 0 is (2.5, 4.5) in level 1: its texel (2, 4).
    EXPECT_EQ(GXHostSampleTextureLod(point, 5.0f, 9.0f, 1.0f).r, 100 + 2 + 8 * 4);
    // (6, 9) is (3, 4.5): half way between texels (2, 4) and (3, 4), rounded up.
    EXPECT_EQ(GXHostSampleTextureLod(bilinear, 6.0f, 9.0f, 1.0f).r, 135);
}

// At a level of detail of 0 or less the sampler gives the 2-D path's samples, bit for bit.
TEST(GXTexLevelTest, MagnifiedSamplesAreTheSingleLevelSamples)
{
    static uint8_t image[CHAIN_BYTES];
    for (uint32_t i = 0; i < CHAIN_BYTES; ++i)
        image[i] = uint8_t(i * 37 + (i >> 3));
    const GXHostTexture base = {image, CHAIN_BYTES, 16, 16, GX_TF_I8, GX_REPEAT, GX_MIRROR};
    for (GXTexFilter mag : {GX_NEAR, GX_LINEAR})
    {
        GXHostSampler sm;
        ASSERT_TRUE(GXHostMakeSampler(base, Settings(GX_LIN_MIP_LIN, mag, 0, 4), &sm));
        for (float lod : {0.0f, -0.75f, -32.0f})
            for (float s = -20.0f; s < 40.0f; s += 1.37f)
                for (float t : {-3.3f, 0.1f, 7.77f, 15.5f, 31.9f})
                {
                    const GXColor a = GXHostSampleTextureLod(sm, s, t, lod);
                    const GXColor b = GXHostSampleTexture(base, s, t, mag == GX_LINEAR);
                    ASSERT_EQ(memcmp(&a, &b, 4), 0) << s << ", " << t << " at " << lod;
                }
    }
}

// A bilinear sample at every fraction of a texel across and down, 1/256 apart, over quads of texels that
// reach the channels' extremes: each channel (Σ texel × (256 − fx or fx) × (256 − fy or fy) + 32,768) /
// 65,536, the sum summed whole.
TEST(GXTexLevelTest, BilinearSamplesAreTheWeightedSumsRounded)
{
    const GXHostTexture tex = {nullptr, 0, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP};
    const uint32_t quads[][4] = {{0xFFFFFFFFu, 0, 0, 0},
                                 {0, 0, 0, 0xFFFFFFFFu},
                                 {0xFF00FF00u, 0x00FF00FFu, 0xFFFF0000u, 0x0000FFFFu},
                                 {0x01020304u, 0xFEFDFCFBu, 0x80808080u, 0x7F7F7F7Fu},
                                 {0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u}};
    int wrong = 0;
    for (const auto& quad : quads)
        for (int fy = 0; fy < 256; ++fy)
            for (int fx = 0; fx < 256; ++fx)
            {
                auto fetch = [&](int, int) { return GXColor{}; };
                auto fetch4 = [&](int x, int y, GXColor* c)
                {
                    EXPECT_EQ(x, 1);
                    EXPECT_EQ(y, 2);
                    memcpy(c, quad, sizeof(quad));
                };
                const float s = 1.5f + float(fx) / 256.0f, t = 2.5f + float(fy) / 256.0f;
                const GXColor got = gx_texdecode::Sample<true>(tex, s, t, true, fetch, fetch4);
                const uint32_t w[4] = {uint32_t((256 - fx) * (256 - fy)), uint32_t(fx * (256 - fy)),
                                       uint32_t((256 - fx) * fy), uint32_t(fx * fy)};
                uint8_t want[4];
                for (int ch = 0; ch < 4; ++ch)
                {
                    uint32_t sum = 32768;
                    for (int i = 0; i < 4; ++i)
                        sum += (quad[i] >> (8 * ch) & 255) * w[i];
                    want[ch] = uint8_t(sum >> 16);
                }
                if (memcmp(&got, want, 4) != 0 && wrong++ < 5)
                    ADD_FAILURE() << "fractions " << fx << ", " << fy << " over " << std::hex << quad[0]
                                  << " " << quad[1] << " " << quad[2] << " " << quad[3];
            }
    EXPECT_EQ(wrong, 0);
}

// ---- a loaded map's sampler ---------------------------------------------------------------------------

using GXTexSamplerTest = GXTest;

TEST_F(GXTexSamplerTest, AMapsSamplerHoldsItsLevelsAndSettings)
{
    uint8_t* image = memory.data() + 0x200;
    FillChain(image, false);
    GXTexObj tex;
    GXInitTexObj(&tex, image, 16, 16, GX_TF_I8, GX_REPEAT, GX_CLAMP, 1);
    GXInitTexObjLOD(&tex, GX_LIN_MIP_LIN, GX_LINEAR, 0.5f, 2.5f, 0.3f, 1, 0, GX_ANISO_1);
    GXLoadTexObj(&tex, GXTexMapID(3));
    // The same chain where only its first two levels lie inside the GPU's memory.
    uint8_t* last = memory.data() + MEMORY_BYTES - 320;
    uint8_t chain[CHAIN_BYTES];
    FillChain(chain, false);
    memcpy(last, chain, 320);
    GXInitTexObj(&tex, last, 16, 16, GX_TF_I8, GX_REPEAT, GX_CLAMP, 1);
    GXInitTexObjLOD(&tex, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 4.0f, 0.0f, 1, 1, GX_ANISO_1);
    GXLoadTexObj(&tex, GXTexMapID(4));
    GXFlush();
    const GXHostState& s = GXHostGetState();

    GXHostSampler sm;
    ASSERT_TRUE(GXHostSamplerOf(s, 3, &sm));
    EXPECT_EQ(sm.levels, 4); // to level 3, for the blend at the fractional maximum
    EXPECT_EQ(sm.level[0].image, image);
    EXPECT_EQ(sm.level[2].image, image + LEVEL_OFFSET[2]);
    EXPECT_EQ(sm.level[2].width, 4);
    EXPECT_EQ(sm.level[0].wrapS, GX_REPEAT);
    EXPECT_EQ(sm.lodBias, 80); // 0.3 to the nearest 1/32, in 1/256
    EXPECT_EQ(sm.minLod, 128);
    EXPECT_EQ(sm.maxLod, 640);
    EXPECT_TRUE(sm.biasClamp);
    EXPECT_FALSE(sm.edgeLod);
    EXPECT_EQ(GXHostSampleTextureLod(sm, 3.5f, 3.5f, 1.5f).r, (20 * 128 + 30 * 128 + 128) / 256);

    ASSERT_TRUE(GXHostSamplerOf(s, 4, &sm));
    EXPECT_EQ(sm.levels, 2);
    EXPECT_EQ(GXHostSampleTextureLod(sm, 3.5f, 3.5f, 3.0f).r, 20); // the last level it holds

    EXPECT_FALSE(GXHostSamplerOf(s, 5, &sm)); // nothing loaded there
}
} // namespace
