// Indirect textures over decoded state: a water-like warp whose offsets come from a bump map read at a
// scaled coordinate, each command's formats, biases, matrices (static and dynamic), wraps, add-previous and
// bump alpha against values worked out from their definitions, and the bump channels the stages read.
#include "host/gx/gx_indirect.h"
#include "tests/host/gx_fixture.h"

#include <string>

namespace
{
using namespace gxtest;

constexpr uint32_t Color(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return d | c << 4 | b << 8 | a << 12;
}
constexpr uint32_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return d << 4 | c << 7 | b << 10 | a << 13;
}
constexpr uint32_t CLAMP = 1u << 19;
enum
{
    TEXC = 8,
    RASC = 10,
    ZERO = 15,
    A_TEXA = 4,
    A_RASA = 5,
    A_ZERO = 7,
};
constexpr uint32_t Order(uint32_t map, uint32_t coord, bool texture, uint32_t channel)
{
    return map | coord << 3 | uint32_t(texture) << 6 | channel << 7;
}
constexpr uint32_t GenMode(uint32_t texGens, uint32_t stages, uint32_t indirectStages)
{
    return texGens | 1u << 4 | (stages - 1) << 10 | indirectStages << 16;
}
// An indirect command: indirect stage, format, bias bits, bump alpha, matrix, wraps, add-previous.
constexpr uint32_t Ind(uint32_t stage, uint32_t format, uint32_t bias, uint32_t alpha, uint32_t matrix,
                       uint32_t wrapS = 0, uint32_t wrapT = 0, bool addPrev = false)
{
    return stage | format << 2 | bias << 4 | alpha << 7 | matrix << 9 | wrapS << 13 | wrapT << 16 |
           uint32_t(addPrev) << 20;
}

void IdentitySwapTable()
{
    Bp(0xF6, 0 | 1 << 2);
    Bp(0xF7, 2 | 3 << 2);
}

// Static matrix `slot` (1-3): entries of rows s and t over columns s, t, u in 1/1,024, and its exponent.
void Matrix(int slot, const int (&m)[2][3], int exponent)
{
    const uint32_t e = uint32_t(exponent + 17);
    for (int c = 0; c < 3; ++c)
        Bp(uint8_t(0x06 + 3 * (slot - 1) + c),
           (uint32_t(m[0][c]) & 0x7FF) | (uint32_t(m[1][c]) & 0x7FF) << 11 | (e >> (2 * c) & 3) << 22);
}

// I8 texels in 8 × 4 tiles and IA8 texels (alpha, intensity) in 4 × 4 tiles of a texture `width` across.
void PutI8(uint8_t* image, int width, int x, int y, uint8_t v)
{
    image[((y / 4) * (width / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8] = v;
}
void PutIA8(uint8_t* image, int width, int x, int y, uint8_t a, uint8_t i)
{
    uint8_t* p = image + ((y / 4) * (width / 4) + x / 4) * 32 + ((y % 4) * 4 + x % 4) * 2;
    p[0] = a;
    p[1] = i;
}

constexpr int SCENE = 32, BUMP = 8;
uint8_t SceneValue(int x, int y)
{
    return uint8_t(x * 7 + y * 13 + 5);
}
uint8_t OtherValue(int x, int y)
{
    return uint8_t(x * 11 + y * 3 + 100);
}
// The bump map's offsets, in eighths of 8: −32 … +32 about 128.
uint8_t BumpS(int i, int j)
{
    return uint8_t(128 + 8 * ((i * 3 + j) % 9 - 4));
}
uint8_t BumpT(int i, int j)
{
    return uint8_t(128 + 8 * ((i + 2 * j) % 9 - 4));
}

class GXIndirectTest : public GXTest
{
  protected:
    void SetUp() override
    {
        GXTest::SetUp();
        uint8_t* scene = memory.data();
        uint8_t* other = memory.data() + 0x400;
        uint8_t* bump = memory.data() + 0x800;
        for (int y = 0; y < SCENE; ++y)
            for (int x = 0; x < SCENE; ++x)
            {
                PutI8(scene, SCENE, x, y, SceneValue(x, y));
                PutI8(other, SCENE, x, y, OtherValue(x, y));
            }
        for (int j = 0; j < BUMP; ++j)
            for (int i = 0; i < BUMP; ++i)
                PutIA8(bump, BUMP, i, j, BumpS(i, j), BumpT(i, j));
        GXTexObj obj;
        GXInitTexObj(&obj, scene, SCENE, SCENE, GX_TF_I8, GX_REPEAT, GX_REPEAT, 0);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        GXInitTexObj(&obj, bump, BUMP, BUMP, GX_TF_IA8, GX_REPEAT, GX_REPEAT, 0);
        GXLoadTexObj(&obj, GXTexMapID(1));
        GXInitTexObj(&obj, other, SCENE, SCENE, GX_TF_I8, GX_REPEAT, GX_REPEAT, 0);
        GXLoadTexObj(&obj, GXTexMapID(2));
        IdentitySwapTable();
    }

    // The pixel at the centre of texel (x, y) of the scene: coordinate 0 on the scene, coordinate 1 four
    // times as fast.
    static GXHostPixel PixelAt(int x, int y)
    {
        GXHostPixel p = {};
        p.coord[0][0] = (float(x) + 0.5f) / SCENE;
        p.coord[0][1] = (float(y) + 0.5f) / SCENE;
        p.coord[1][0] = p.coord[0][0] * 4.0f;
        p.coord[1][1] = p.coord[0][1] * 4.0f;
        return p;
    }
};

// The water's warp: the bump map read at coordinate 1 scaled down by 4 (one bump texel per 4 scene texels),
// its alpha and intensity less 128 as s and t offsets, through a matrix of halves with exponent −2: each
// scene pixel samples the scene (offset − 128) / 8 texels away, wrapped.
TEST_F(GXIndirectTest, TheWaterWarpMovesEachPixelByItsBumpTexel)
{
    Bp(0xC0, Color(ZERO, ZERO, ZERO, TEXC) | CLAMP);
    Bp(0xC1, Alpha(A_ZERO, A_ZERO, A_ZERO, A_TEXA) | CLAMP);
    Bp(0x28, Order(0, 0, true, 7));
    Bp(0x10, Ind(0, 0, 3, 0, 1)); // 8-bit offsets, s and t biased, matrix 0
    Matrix(1, {{512, 0, 0}, {0, 512, 0}}, -2);
    Bp(0x25, 2 | 2u << 4); // indirect stage 0's coordinate over 4 in s and t
    Bp(0x27, 1 | 1u << 3); // indirect stage 0: map 1, coordinate 1
    Bp(0x00, GenMode(2, 1, 1));
    GXFlush();
    const GXHostState& s = GXHostGetState();

    const GXHostIndirectLookup lookup = GXHostIndirectLookupOf(s, 0);
    EXPECT_EQ(lookup.map, 1);
    EXPECT_EQ(lookup.coord, 1);
    EXPECT_EQ(lookup.scaleS, 0.25f);
    EXPECT_EQ(lookup.scaleT, 0.25f);
    const GXHostIndirectStage stage = GXHostIndirectStageOf(s, 0);
    EXPECT_TRUE(stage.active);
    const float none[2] = {0, 0};
    float at[2];
    // Bump texel (2, 1): s offset 128 + 8·3, t offset 128 + 8·0: 3 texels right, none down.
    EXPECT_EQ(GXHostIndirectCoord(stage, 9.5f, 5.5f,
                                  GXColor{BumpT(2, 1), BumpT(2, 1), BumpT(2, 1), BumpS(2, 1)}, none, at),
              0);
    EXPECT_EQ(at[0], 9.5f + float(BumpS(2, 1) - 128) / 8.0f);
    EXPECT_EQ(at[1], 5.5f + float(BumpT(2, 1) - 128) / 8.0f);

    for (int y = 0; y < SCENE; ++y)
        for (int x = 0; x < SCENE; ++x)
        {
            const int i = x / 4, j = y / 4;
            const int sx = (x + (BumpS(i, j) - 128) / 8 + SCENE) % SCENE;
            const int sy = (y + (BumpT(i, j) - 128) / 8 + SCENE) % SCENE;
            const GXColor c = GXHostShadePixel(s, PixelAt(x, y));
            ASSERT_EQ(c.r, SceneValue(sx, sy)) << x << ", " << y;
        }
}

// One command's coordinate for a regular coordinate, the coordinate before it and an indirect texel
// (offsets s, t, u in alpha, blue, green).
struct CoordCase
{
    const char* name;
    uint32_t command;
    int slot; // the static matrix written (0: none)
    int m[2][3];
    int exponent;
    float s, t, prev[2];
    GXColor texel;
    float want[2];
    uint8_t bumpAlpha;
};

void PrintTo(const CoordCase& c, std::ostream* os)
{
    *os << c.name;
}

const CoordCase COORD_CASES[] = {
    // s = 5 + 1, t = 3 + 1, u = 1 + 1 (low five bits, biased by +1): (6·512 + 4·256) / 1,024 = 4 and
    // 2·−512 / 1,024 = −1. The bump alpha from t: its top three bits.
    {"FiveBitOffsetsBiasedByOne",
     Ind(0, 1, 7, 2, 1),
     1,
     {{512, 256, 0}, {0, 0, -512}},
     0,
     10.25f,
     3.5f,
     {0, 0},
     {0, 0x41, 0x23, 0xE5},
     {14.25f, 2.5f},
     0x20},
    // s = 5, t = 3, u = 1 unbiased, exponent 1: (5·512 + 3·256) / 512 = 6.5, −512 / 512 = −1. Bump alpha
    // from s: its top four bits.
    {"FourBitOffsetsUnbiased",
     Ind(0, 2, 0, 1, 1),
     1,
     {{512, 256, 0}, {0, 0, -512}},
     1,
     1.0f,
     1.0f,
     {0, 0},
     {0, 0x41, 0x23, 0xE5},
     {7.5f, 0.0f},
     0xE0},
    // No matrix: the coordinate as it is; the bump alpha from u, its top five bits.
    {"ThreeBitBumpAlphaWithoutMatrix",
     Ind(0, 3, 0, 3, 0),
     0,
     {},
     0,
     3.25f,
     4.75f,
     {9, 9},
     {0, 0x41, 0x23, 0xE5},
     {3.25f, 4.75f},
     0x40},
    // Matrix 2: s = 0x90 − 128 = 16 (biased), u = 0x88 unbiased: 16·256 / 1,024 = 4, 136·128 / 1,024 = 17.
    {"EightBitBiasOfMinus128",
     Ind(0, 0, 1, 1, 3),
     3,
     {{256, 0, 0}, {0, 0, 128}},
     0,
     0.5f,
     0.5f,
     {0, 0},
     {0, 0x88, 0x10, 0x90},
     {4.5f, 17.5f},
     0x90},
    // The regular coordinate modulo 16 texels in s, zero in t.
    {"WrapSixteenAndZero", Ind(0, 0, 0, 0, 0, 5, 6), 0, {}, 0, 37.75f, 9.0f, {0, 0}, {}, {5.75f, 0.0f}, 0},
    // Modulo 256 of a negative s, modulo 64 of t.
    {"WrapOfANegativeCoordinate",
     Ind(0, 0, 0, 0, 0, 1, 3),
     0,
     {},
     0,
     -3.5f,
     200.25f,
     {0, 0},
     {},
     {252.5f, 8.25f},
     0},
    // Dynamic s matrix of slot 1, exponent 0: the coordinate times s = 192 − 128, over 256.
    {"DynamicSMatrix", Ind(0, 0, 1, 0, 5), 1, {}, 0, 8.0f, 12.0f, {0, 0}, {0, 0, 0, 192}, {10.0f, 15.0f}, 0},
    // Dynamic t matrix of slot 3, exponent 1: the coordinate times t = 0x60 − 128, over 128.
    {"DynamicTMatrix", Ind(0, 0, 2, 0, 11), 3, {}, 1, 8.0f, 4.0f, {0, 0}, {0, 0, 0x60, 0}, {6.0f, 3.0f}, 0},
    // The coordinate before it added.
    {"AddPrevious", Ind(0, 0, 0, 0, 0, 0, 0, true), 0, {}, 0, 1.5f, 2.5f, {10, 20}, {}, {11.5f, 22.5f}, 0},
    // The regular coordinate zeroed and the one before added: the previous stage's coordinate again.
    {"RepeatThePreviousCoordinate",
     Ind(0, 0, 0, 0, 0, 6, 6, true),
     0,
     {},
     0,
     99.0f,
     99.0f,
     {3.25f, 4.75f},
     {},
     {3.25f, 4.75f},
     0},
};

class GXIndirectCoordTest : public GXTest, public ::testing::WithParamInterface<CoordCase>
{
};

TEST_P(GXIndirectCoordTest, GivesTheCoordinateItsCommandDefines)
{
    const CoordCase& c = GetParam();
    if (c.slot)
        Matrix(c.slot, c.m, c.exponent);
    Bp(0x10 + 5, c.command);
    GXFlush();
    const GXHostIndirectStage stage = GXHostIndirectStageOf(GXHostGetState(), 5);
    float out[2] = {-1, -1};
    EXPECT_EQ(GXHostIndirectCoord(stage, c.s, c.t, c.texel, c.prev, out), c.bumpAlpha);
    EXPECT_EQ(out[0], c.want[0]);
    EXPECT_EQ(out[1], c.want[1]);
}

INSTANTIATE_TEST_SUITE_P(Commands, GXIndirectCoordTest, ::testing::ValuesIn(COORD_CASES),
                         [](const ::testing::TestParamInfo<CoordCase>& param)
                         { return std::string(param.param.name); });

// A stage whose order selects the bump channel reads the bump alpha its command selects, as it is (5) and
// normalised (6), in all four channels.
TEST_F(GXIndirectTest, TheBumpChannelsGiveTheBumpAlpha)
{
    for (int y = 0; y < BUMP; ++y)
        for (int x = 0; x < BUMP; ++x)
            PutIA8(memory.data() + 0x800, BUMP, x, y, 0xB7, 0x12);
    Bp(0xC0, Color(ZERO, ZERO, ZERO, RASC) | CLAMP);
    Bp(0xC1, Alpha(A_ZERO, A_ZERO, A_ZERO, A_RASA) | CLAMP);
    Bp(0x10, Ind(0, 0, 0, 1, 0)); // bump alpha from s, no matrix
    Bp(0x27, 1 | 1u << 3);
    Bp(0x00, GenMode(2, 1, 1));
    const struct
    {
        uint32_t channel;
        uint8_t want;
    } cases[] = {{5, 0xB0}, {6, 0xB5}};
    for (const auto& c : cases)
    {
        Bp(0x28, Order(0, 0, false, c.channel));
        GXFlush();
        const GXColor out = GXHostShadePixel(GXHostGetState(), PixelAt(3, 3));
        EXPECT_EQ(out.r, c.want) << c.channel;
        EXPECT_EQ(out.b, c.want) << c.channel;
        EXPECT_EQ(out.a, c.want) << c.channel;
    }
}

// Stage 0 samples the scene at its warped coordinate; stage 1, with its regular coordinate zeroed and the
// previous stage's added, samples the other map at that same place, whatever its own coordinate is.
TEST_F(GXIndirectTest, AStageCanSampleAtThePreviousStagesCoordinate)
{
    Bp(0xC0, Color(ZERO, ZERO, ZERO, TEXC) | CLAMP);
    Bp(0xC1, Alpha(A_ZERO, A_ZERO, A_ZERO, A_TEXA) | CLAMP);
    Bp(0xC2, Color(ZERO, ZERO, ZERO, TEXC) | CLAMP);
    Bp(0xC3, Alpha(A_ZERO, A_ZERO, A_ZERO, A_TEXA) | CLAMP);
    Bp(0x28, Order(0, 0, true, 7) | Order(2, 1, true, 7) << 12);
    Bp(0x10, Ind(0, 0, 3, 0, 1));
    Bp(0x11, Ind(0, 0, 0, 0, 0, 6, 6, true));
    Matrix(1, {{512, 0, 0}, {0, 512, 0}}, -2);
    Bp(0x25, 2 | 2u << 4);
    Bp(0x27, 1 | 1u << 3);
    Bp(0x00, GenMode(2, 2, 1));
    GXFlush();
    const GXHostState& s = GXHostGetState();
    for (int y = 0; y < SCENE; y += 3)
        for (int x = 0; x < SCENE; x += 3)
        {
            const int i = x / 4, j = y / 4;
            const int sx = (x + (BumpS(i, j) - 128) / 8 + SCENE) % SCENE;
            const int sy = (y + (BumpT(i, j) - 128) / 8 + SCENE) % SCENE;
            const GXColor c = GXHostShadePixel(s, PixelAt(x, y));
            ASSERT_EQ(c.r, OtherValue(sx, sy)) << x << ", " << y;
        }
}
} // namespace
