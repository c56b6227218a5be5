// The TEV evaluator over decoded state: the immediate clear's single stage, the movie's four stages that
// turn Y, Cr and Cb into RGB, the comparison operations, signed registers with bias, scale and clamp; the
// I8 and IA8 texel readers and the indirect offsets that undo a plane's tiling.
#include "tests/host/gx_fixture.h"

#include <cmath>
#include <string>

namespace
{
using namespace gxtest;

// Combiner words: colour d | c << 4 | b << 8 | a << 12, alpha d << 4 | c << 7 | b << 10 | a << 13, then
// bias << 16, subtract << 18, clamp << 19, scale << 20, output register << 22.
constexpr uint32_t Color(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return d | c << 4 | b << 8 | a << 12;
}
constexpr uint32_t Alpha(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return d << 4 | c << 7 | b << 10 | a << 13;
}
constexpr uint32_t SUB = 1u << 18, CLAMP = 1u << 19;
constexpr uint32_t Scale(uint32_t s)
{
    return s << 20;
}
constexpr uint32_t Bias(uint32_t b)
{
    return b << 16;
}
enum
{
    CPREV = 0,
    APREV = 1,
    C0 = 2,
    TEXC = 8,
    TEXA = 9,
    RASC = 10,
    ONE = 12,
    KONST = 14,
    ZERO = 15,
};
enum
{
    A_PREV = 0,
    A_A0 = 1,
    A_TEXA = 4,
    A_RASA = 5,
    A_KONST = 6,
    A_ZERO = 7,
};

// A stage order: texture map, coordinate, enable, rasterised channel (7: none).
constexpr uint32_t Order(uint32_t map, uint32_t coord, bool texture, uint32_t channel)
{
    return map | coord << 3 | uint32_t(texture) << 6 | channel << 7;
}

constexpr uint32_t GenMode(uint32_t texGens, uint32_t stages, uint32_t indirectStages)
{
    return texGens | 1u << 4 | (stages - 1) << 10 | indirectStages << 16;
}

void IdentitySwapTable()
{
    Bp(0xF6, 0 | 1 << 2);
    Bp(0xF7, 2 | 3 << 2);
}

void Konst(int id, GXColor c)
{
    Bp(uint8_t(0xE0 + 2 * id), c.r | uint32_t(c.a) << 12 | 1u << 23);
    Bp(uint8_t(0xE1 + 2 * id), c.b | uint32_t(c.g) << 12 | 1u << 23);
}

using GXTevTest = GXTest;

TEST_F(GXTevTest, ImmediateClearGivesItsRasterColourThroughOneStage)
{
    IdentitySwapTable();
    Bp(0x28, 0x3F03F);
    Bp(0xC0, 0x8FFFA);
    Bp(0xC1, 0x8FFD0);
    Bp(0x00, GenMode(0, 1, 0));
    Xf(0x100E, {0x400}); // channel 0 unlit, material from its register
    Xf(0x1010, {0x400});
    const GXColor vertex[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    for (uint32_t colour : {0xFF000080u, 0x00FF00FFu, 0x12345678u, 0u, 0xFFFFFFFFu})
    {
        Xf(0x100C, {colour});
        GXFlush();
        const GXHostState& s = GXHostGetState();
        GXHostTevInput in = {};
        in.raster[0] = GXHostRasterColor(s, 0, vertex);
        const GXColor out = GXHostEvaluateTev(s, in);
        const GXColor want = {uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8),
                              uint8_t(colour)};
        EXPECT_EQ(memcmp(&out, &want, 4), 0) << std::hex << colour;
    }
}

// The movie's stages, set up by hand as the library's commit leaves them: Cb on map 4, Cr on map 3 and Y
// on map 0, the signed colour register 0, three konst colours.
void MovieStages()
{
    IdentitySwapTable();
    Konst(0, {0, 0, 255, 100});
    Konst(1, {204, 0, 0, 208});
    Konst(2, {255, 0, 255, 128});
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-102, 0, -128, 154});
    Bp(0xC0, Color(ZERO, TEXC, KONST, C0));
    Bp(0xC1, Alpha(A_ZERO, A_TEXA, A_KONST, A_A0) | SUB);
    Bp(0xC2, Color(ZERO, TEXC, KONST, CPREV) | Scale(1));
    Bp(0xC3, Alpha(A_ZERO, A_TEXA, A_KONST, A_PREV) | SUB);
    Bp(0xC4, Color(ZERO, TEXC, ONE, CPREV) | CLAMP);
    Bp(0xC5, Alpha(A_TEXA, A_ZERO, A_ZERO, A_PREV) | CLAMP);
    Bp(0xC6, Color(APREV, CPREV, KONST, ZERO) | CLAMP);
    Bp(0xC7, Alpha(A_ZERO, A_ZERO, A_ZERO, A_RASA) | CLAMP);
    Bp(0x28, Order(4, 0, true, 7) | Order(3, 0, true, 7) << 12);
    Bp(0x29, Order(0, 3, true, 7) | Order(7, 7, false, 0) << 12);
    // Konst selections: K0 and its alpha, K1 and its alpha; K2 for stage 3.
    Bp(0xF6, (0 | 1 << 2) | 12u << 4 | 28u << 9 | 13u << 14 | 29u << 19);
    Bp(0xF7, (2 | 3 << 2) | 14u << 14);
    Bp(0x00, GenMode(4, 4, 2));
    GXFlush();
}

GXColor Movie(const GXHostState& s, int y, int cr, int cb, uint8_t alpha)
{
    GXHostTevInput in = {};
    in.texel[0] = {uint8_t(cb), uint8_t(cb), uint8_t(cb), uint8_t(cb)};
    in.texel[1] = {uint8_t(cr), uint8_t(cr), uint8_t(cr), uint8_t(cr)};
    in.texel[2] = {uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y)};
    in.raster[0] = {0, 0, 0, alpha};
    return GXHostEvaluateTev(s, in);
}

double Clamp(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

TEST_F(GXTevTest, MovieStagesGiveGreyForNeutralChroma)
{
    MovieStages();
    for (int y : {0, 16, 100, 128, 235, 255})
    {
        GXColor c = Movie(GXHostGetState(), y, 128, 128, 77);
        SCOPED_TRACE("Y " + std::to_string(y));
        EXPECT_NEAR(c.r, y, 2);
        EXPECT_NEAR(c.g, y, 2);
        EXPECT_NEAR(c.b, y, 2);
        EXPECT_EQ(c.a, 77);
    }
}

TEST_F(GXTevTest, MovieStagesFollowTheStageTableWithinTwo)
{
    MovieStages();
    struct Sample
    {
        int y, cr, cb;
    };
    const Sample samples[] = {{16, 128, 128}, {235, 128, 128}, {81, 240, 90},  {145, 34, 54}, {41, 110, 240},
                              {170, 166, 16}, {106, 222, 202}, {210, 146, 16}, {60, 0, 255},  {200, 255, 0},
                              {128, 11, 238}, {30, 30, 247},   {250, 200, 60}, {5, 128, 255}, {128, 64, 192}};
    for (const Sample& p : samples)
    {
        SCOPED_TRACE("Y " + std::to_string(p.y) + " Cr " + std::to_string(p.cr) + " Cb " +
                     std::to_string(p.cb));
        // Exact arithmetic of the stage table: konst and register values over 255, no steps.
        const double r = Clamp(2.0 * (-102.0 + p.cr * 204.0 / 255.0) + p.y);
        const double g = Clamp(154.0 - p.cb * 100.0 / 255.0 - p.cr * 208.0 / 255.0 + p.y);
        const double b = Clamp(2.0 * (-128.0 + p.cb) + p.y);
        GXColor c = Movie(GXHostGetState(), p.y, p.cr, p.cb, 255);
        EXPECT_NEAR(c.r, r, 2.0);
        EXPECT_NEAR(c.g, g, 2.0);
        EXPECT_NEAR(c.b, b, 2.0);
    }
}

TEST_F(GXTevTest, SignedRegistersBiasScaleAndClamp)
{
    IdentitySwapTable();
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-100, 300, 50, 0});
    Bp(0xC0, Color(ZERO, ZERO, ZERO, C0) | Scale(1)); // ×2, kept to 11 signed bits
    Bp(0xC1, Alpha(A_ZERO, A_ZERO, A_ZERO, A_ZERO));
    Bp(0xC2, Color(ZERO, ZERO, ZERO, CPREV) | Bias(2) | Scale(3) | CLAMP); // (d − 0.5) × 0.5
    Bp(0xC3, Alpha(A_ZERO, A_ZERO, A_ZERO, A_PREV) | Bias(1) | CLAMP);     // + 0.5
    Bp(0x28, Order(7, 7, false, 7) | Order(7, 7, false, 7) << 12);
    Bp(0x00, GenMode(0, 2, 0));
    GXFlush();
    GXHostTevInput in = {};
    GXColor c = GXHostEvaluateTev(GXHostGetState(), in);
    EXPECT_EQ(c.r, 0);   // (−200 − 128) / 2 clamped
    EXPECT_EQ(c.g, 236); // (600 − 128) / 2
    EXPECT_EQ(c.b, 0);   // (100 − 128) / 2 clamped
    EXPECT_EQ(c.a, 128);
}

// d + (a op b ? c : 0): the operation is the subtract bit plus twice the scale; 0-5 compare red, green and
// red, or blue, green and red as one number, in both lanes; 6 and 7 compare each channel, and the alphas.
TEST_F(GXTevTest, ComparisonOperations)
{
    struct Case
    {
        const char* name;
        uint32_t op;
        GXColor tex, ras;
        GXColor want;
    };
    const Case cases[] = {
        {"red greater", 0, {9, 0, 0, 0}, {8, 50, 50, 0}, {255, 255, 255, 255}},
        {"red not greater", 0, {8, 99, 99, 0}, {8, 0, 0, 0}, {0, 0, 0, 0}},
        {"red equal", 1, {8, 1, 2, 0}, {8, 3, 4, 0}, {255, 255, 255, 255}},
        {"green and red greater", 2, {0, 9, 0, 0}, {255, 8, 0, 0}, {255, 255, 255, 255}},
        {"blue, green and red equal", 5, {1, 2, 3, 0}, {1, 2, 3, 9}, {255, 255, 255, 255}},
        {"each channel greater", 6, {9, 1, 5, 0}, {8, 2, 5, 0}, {255, 0, 0, 0}},
        {"each channel equal", 7, {9, 1, 5, 0}, {8, 2, 5, 0}, {0, 0, 255, 255}},
        {"alpha greater", 6, {0, 0, 0, 7}, {0, 0, 0, 6}, {0, 0, 0, 255}},
    };
    IdentitySwapTable(); // konst selections 0: konst colour and alpha 255
    Bp(0x28, Order(0, 0, true, 0));
    Bp(0x00, GenMode(1, 1, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t cmp = Bias(3) | (c.op & 1) << 18 | Scale(c.op >> 1) | CLAMP;
        Bp(0xC0, Color(TEXC, RASC, ONE, ZERO) | cmp);
        Bp(0xC1, Alpha(A_TEXA, A_RASA, A_KONST, A_ZERO) | cmp);
        GXFlush();
        GXHostTevInput in = {};
        in.texel[0] = c.tex;
        in.raster[0] = c.ras;
        const GXColor out = GXHostEvaluateTev(GXHostGetState(), in);
        EXPECT_EQ(out.r, c.want.r);
        EXPECT_EQ(out.g, c.want.g);
        EXPECT_EQ(out.b, c.want.b);
        EXPECT_EQ(out.a, c.want.a);
    }
}

// ---- texels and indirect offsets -------------------------------------------------------------------

constexpr int PLANE_W = 64, PLANE_H = 8;
constexpr int OFFSET_W = 8, OFFSET_H = 4; // ((64 / 8 + 3) rounded down to 4s, a power of two) × 4

uint8_t PlaneValue(int x, int y)
{
    return uint8_t(x * 3 + y * 37);
}

class GXTexelTest : public GXTest
{
  protected:
    uint8_t* plane = nullptr; // row after row, as the movie decoder writes it
    uint8_t* offsets = nullptr;

    void SetUp() override
    {
        GXTest::SetUp();
        plane = memory.data();
        for (int y = 0; y < PLANE_H; ++y)
            for (int x = 0; x < PLANE_W; ++x)
                plane[y * PLANE_W + x] = PlaneValue(x, y);
        // The offset texture of a plane of pitch 64: entry (c, r) holds the moves, in 8-texel chunks and
        // rows, from a row-ordered chunk to where the tiled layout keeps it, biased by 128; then IA8 tiles.
        uint8_t linear[OFFSET_H][OFFSET_W][2] = {};
        int k = 0;
        for (int r = 0; r < OFFSET_H; ++r)
            for (int c = 0; c < PLANE_W / 8; ++c, ++k)
            {
                linear[r][c][0] = uint8_t(k / 4 - c + 128);
                linear[r][c][1] = uint8_t(k % 4 - r + 128);
            }
        offsets = memory.data() + 0x1000;
        uint8_t* out = offsets;
        for (int chunk = 0; chunk < OFFSET_W / 4; ++chunk)
            for (int r = 0; r < OFFSET_H; ++r, out += 8)
                memcpy(out, &linear[r][chunk * 4][0], 8);
        GXTexObj planeObj, offsetObj;
        GXInitTexObj(&planeObj, plane, PLANE_W, PLANE_H, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
        GXInitTexObj(&offsetObj, offsets, OFFSET_W, OFFSET_H, GX_TF_IA8, GX_REPEAT, GX_REPEAT, 0);
        GXLoadTexObj(&planeObj, GX_TEXMAP0);
        GXLoadTexObj(&offsetObj, static_cast<GXTexMapID>(1));
        GXFlush();
    }
};

TEST_F(GXTexelTest, I8AndIA8ReadersFollowTheirTiles)
{
    const GXHostState& s = GXHostGetState();
    GXColor t;
    ASSERT_TRUE(GXHostReadTexel(s, 0, 9, 5, &t));
    // Texel (9, 5) of 8 × 4 tiles, eight to a row: tile 9, row 1, column 1: byte 297 of the plane.
    EXPECT_EQ(t.r, plane[297]);
    EXPECT_EQ(t.a, plane[297]);
    ASSERT_TRUE(GXHostReadTexel(s, 1, 5, 2, &t));
    // IA8 texel (5, 2): tile 1, row 2, column 1: bytes 50 and 51, alpha first. Entry (5, 2) is k = 21.
    EXPECT_EQ(t.a, 21 / 4 - 5 + 128);
    EXPECT_EQ(t.r, 21 % 4 - 2 + 128);
    GXColor wrapped;
    ASSERT_TRUE(GXHostReadTexel(s, 1, 5 + 8, 2 - 4, &wrapped)); // repeat
    EXPECT_EQ(memcmp(&wrapped, &t, 4), 0);
    GXColor clamped, corner;
    ASSERT_TRUE(GXHostReadTexel(s, 0, -3, 99, &clamped));
    ASSERT_TRUE(GXHostReadTexel(s, 0, 0, PLANE_H - 1, &corner));
    EXPECT_EQ(memcmp(&clamped, &corner, 4), 0);
    EXPECT_FALSE(GXHostReadTexel(s, 2, 0, 0, &t)); // nothing loaded there
}

// One stage samples the plane through indirect stage 0, which samples the offset texture through a
// coordinate scaled to it; the matrix with rows (0.5, 0, 0) and (0, 0.0625, 0) and scale exponent 4 moves
// s by 8 texels per chunk and t by one per row, so every pixel lands on its row-ordered sample.
TEST_F(GXTexelTest, IndirectOffsetsUndoThePlanesTiling)
{
    IdentitySwapTable();
    Bp(0xC0, Color(ZERO, ZERO, ZERO, TEXC) | CLAMP);
    Bp(0xC1, Alpha(A_ZERO, A_ZERO, A_ZERO, A_TEXA) | CLAMP);
    Bp(0x28, Order(0, 0, true, 7));
    Bp(0x10, 0 | 7u << 4 | 1u << 9); // indirect stage 0, 8-bit offsets, bias s, t, u, matrix 0
    Bp(0x27, 1 | 1u << 3);           // indirect stage 0: map 1, coordinate 1
    const uint32_t exponent = 4 + 17;
    Bp(0x06, 512 | 0u << 11 | (exponent & 3) << 22);
    Bp(0x07, 0 | 64u << 11 | (exponent >> 2 & 3) << 22);
    Bp(0x08, (exponent >> 4 & 3) << 22);
    Bp(0x00, GenMode(2, 1, 1));
    GXFlush();
    const GXHostState& s = GXHostGetState();
    float ds, dt;
    GXHostIndirectOffset(s, 0, GXColor{129, 129, 126, 130}, &ds, &dt); // (a 130, b 126) − 128
    EXPECT_EQ(ds, 16.0f);
    EXPECT_EQ(dt, -2.0f);
    for (int y = 0; y < PLANE_H; ++y)
        for (int x = 0; x < PLANE_W; ++x)
        {
            GXHostPixel p = {};
            p.coord[0][0] = (float(x) + 0.5f) / PLANE_W;
            p.coord[0][1] = (float(y) + 0.5f) / PLANE_H;
            p.coord[1][0] = p.coord[0][0] * float(PLANE_W / 8) / OFFSET_W;
            p.coord[1][1] = p.coord[0][1] * float(PLANE_H) / 4.0f;
            const GXColor c = GXHostShadePixel(s, p);
            ASSERT_EQ(c.r, PlaneValue(x, y)) << x << ", " << y;
        }
}
} // namespace
