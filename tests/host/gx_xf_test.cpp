// The transform unit's colour channels and coordinate generations over state sent through the graphics
// library: point, spot and specular lights on surfaces at chosen normals and positions, the light mask, the
// normal matrix of each position matrix, matrix generations from every source (projective ones too), the
// post-transform, emboss and colour generations, and a lit quad through the rasteriser. Expected values
// come from the lighting formulas on geometry whose distances and cosines are whole fractions.
#include "tests/host/gx_fixture.h"

#include "host/gx/gx_raster.h"
#include "host/gx/gx_xf.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace
{
using namespace gxtest;

// A channel control word as our library writes it.
struct Control
{
    bool lit = false;
    uint32_t lights = 0;  // bit n for light n
    uint32_t diffuse = 0; // 0 none, 1 signed, 2 clamped
    uint32_t attn = 0;    // 0 none, 1 spot, 2 specular
    bool materialVertex = false;
    bool ambientVertex = false;
};

uint32_t ControlWord(const Control& c)
{
    return uint32_t(c.materialVertex) | uint32_t(c.lit) << 1 | (c.lights & 15) << 2 |
           uint32_t(c.ambientVertex) << 6 | (c.diffuse & 3) << 7 | uint32_t(c.attn != 0) << 9 |
           uint32_t(c.attn == 1) << 10 | (c.lights >> 4 & 15) << 11;
}

uint32_t ColorWord(GXColor c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

void Matrix(float (&m)[3][4], std::initializer_list<float> rows)
{
    auto it = rows.begin();
    for (auto& row : m)
        for (float& v : row)
            v = *it++;
}

struct Light
{
    GXColor color;
    float pos[3];
    float dir[3];
    float a[3];
    float k[3];
};

void LoadLight(const Light& l, int index)
{
    GXLightObj obj;
    GXInitLightColor(&obj, l.color);
    GXInitLightPos(&obj, l.pos[0], l.pos[1], l.pos[2]);
    GXInitLightDir(&obj, l.dir[0], l.dir[1], l.dir[2]);
    GXInitLightAttn(&obj, l.a[0], l.a[1], l.a[2], l.k[0], l.k[1], l.k[2]);
    GXLoadLightObjImm(&obj, GXLightID(1u << index));
}

// Texture generation n's register: kind 0 (a matrix's), source row, inputs and matrix size.
uint32_t Generation(uint32_t row, bool threeInputs, bool projective)
{
    return uint32_t(projective) << 1 | uint32_t(threeInputs) << 2 | row << 7;
}

class GXXfTest : public GXTest
{
  protected:
    void SetUp() override
    {
        GXTest::SetUp();
        float identity[3][4];
        Matrix(identity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
        GXLoadPosMtxImm(identity, 0);
        GXLoadNrmMtxImm(identity, 0);
        Xf(0x1009, {1});
    }

    // Channel c's colours and controls.
    static void Channel(int c, GXColor material, GXColor ambient, const Control& color, const Control& alpha)
    {
        Xf(uint16_t(0x100A + c), {ColorWord(ambient)});
        Xf(uint16_t(0x100C + c), {ColorWord(material)});
        Xf(uint16_t(0x100E + c), {ControlWord(color)});
        Xf(uint16_t(0x1010 + c), {ControlWord(alpha)});
    }

    // The vertex's colours and coordinates under the state sent so far.
    static GXHostXfOut Run(const GXHostVertex& v)
    {
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted());
        GXHostXfSetup setup;
        GXHostXfBeginDraw(GXHostGetState(), &setup);
        GXHostXfOut out;
        GXHostXfVertex(setup, v, &out);
        return out;
    }

    static GXHostVertex Vertex(std::initializer_list<float> pos, std::initializer_list<float> nrm)
    {
        GXHostVertex v = {};
        std::copy(pos.begin(), pos.end(), v.pos);
        std::copy(nrm.begin(), nrm.end(), v.nrm);
        for (uint8_t& m : v.texMtx)
            m = 60;
        return v;
    }
};

std::string Rgba(const float* c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

// ---- lighting -------------------------------------------------------------------------------------------

TEST_F(GXXfTest, APointLightShadesByTheNormalThroughTheNormalMatrixAndFallsOffWithDistance)
{
    // Position matrix 0: a quarter turn about z, (x, y, z) → (−y, x, z), moved by (1, 2, −10); its normal
    // matrix the same turn.
    float m[3][4];
    Matrix(m, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, -10});
    GXLoadPosMtxImm(m, 0);
    GXLoadNrmMtxImm(m, 0);
    // Half brightness at 5 units, as the renderer's omni lights are set up: k = (1, 0.1, 0.02).
    GXLightObj light;
    GXInitLightColor(&light, {200, 100, 50, 255});
    GXInitLightPos(&light, 1, 2, -5);
    GXInitLightDir(&light, 0, 0, 0);
    GXInitLightDistAttn(&light, 5.0f, 0.5f, GX_DA_MEDIUM);
    GXInitLightAttnA(&light, 1, 0, 0);
    GXLoadLightObjImm(&light, GX_LIGHT2);
    // Colour: clamped diffuse with spot and distance attenuation; alpha: signed diffuse, no attenuation.
    Channel(0, {255, 128, 200, 255}, {20, 40, 60, 200}, {true, 1u << 2, 2, 1}, {true, 1u << 2, 1, 0});
    struct Case
    {
        const char* name;
        GXHostVertex v;
        float cosine; // of the normal and the way to the light, in view space
        float rgb[3]; // material × (ambient + light × cosine × 0.5) / 255
        float alpha;  // 255 × clamp(200 + 255 × cosine) / 255
    };
    // The vertex at the origin is at (1, 2, −10): the light is 5 above it. The vertex at (0, 3, 1) is at
    // (−2, 2, −9): the way to the light is (3, 0, 4), 5 long.
    const Case cases[] = {
        {"facing the light", Vertex({0, 0, 0}, {0, 0, 1}), 1.0f, {120, 45, 67}, 255},
        {"turned to view y", Vertex({0, 0, 0}, {1, 0, 0}), 0.0f, {20, 20, 47}, 200},
        {"leaning away", Vertex({0, 0, 0}, {0.8f, 0, -0.6f}), -0.6f, {20, 20, 47}, 47},
        {"leaning to view y", Vertex({0, 0, 0}, {0.6f, 0, 0.8f}), 0.8f, {100, 40, 63}, 255},
        {"off the light's axis", Vertex({0, 3, 1}, {0, 0, 1}), 0.8f, {100, 40, 63}, 255},
        {"off the axis, turned to view x", Vertex({0, 3, 1}, {0, -1, 0}), 0.6f, {80, 35, 59}, 255},
    };
    for (const Case& c : cases)
    {
        const GXHostXfOut out = Run(c.v);
        const float expected[4] = {c.rgb[0], c.rgb[1], c.rgb[2], c.alpha};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out.color[0][i], expected[i])
                << c.name << " (cosine " << c.cosine << "): " << Rgba(out.color[0]) << " against "
                << Rgba(expected);
    }
}

TEST_F(GXXfTest, ASpotLightLightsInsideItsConeByTheAngleAndDistanceCoefficients)
{
    // The light at the origin pointing down −z; the surface faces +z. Ambient 0, material 255: the
    // vertex's colour is the light's times its share.
    Channel(0, {255, 255, 255, 255}, {0, 0, 0, 0}, {true, 1, 2, 1}, {});
    struct Case
    {
        const char* name;
        const float* a;
        const float* k;
        GXHostVertex v;
        float share; // diffuse × max(a0 + a1·c + a2·c², 0) / (k0 + k1·d + k2·d²)
    };
    const float cone[3] = {-3, 4, 0}; // 4c − 3: lit while c is above 0.75
    const float linear[3] = {0, 0.2f, 0};
    const float squared[3] = {0, 0, 1}, squaredFall[3] = {0, 0, 0.04f};
    const float one[3] = {1, 0, 0}, none[3] = {0, 0, 0};
    const Case cases[] = {
        {"on the axis at 5", cone, linear, Vertex({0, 0, -5}, {0, 0, 1}), 1.0f},
        // c = 0.8, the diffuse 0.8 too: 0.8 × 0.2 / 1.
        {"inside the cone at 5", cone, linear, Vertex({3, 0, -4}, {0, 0, 1}), 0.16f},
        {"outside the cone", cone, linear, Vertex({4, 0, -3}, {0, 0, 1}), 0.0f},
        {"inside the cone at 10", cone, linear, Vertex({6, 0, -8}, {0, 0, 1}), 0.08f},
        // c² / (0.04 d²) at d = 10, times the diffuse 0.8.
        {"squared terms", squared, squaredFall, Vertex({6, 0, -8}, {0, 0, 1}), 0.128f},
        {"facing away", cone, linear, Vertex({0, 0, -5}, {0, 0, -1}), 0.0f},
        {"no distance coefficients", one, none, Vertex({0, 0, -5}, {0, 0, 1}), 0.0f},
    };
    const GXColor color = {250, 200, 100, 255};
    for (const Case& c : cases)
    {
        LoadLight({color, {0, 0, 0}, {0, 0, -1}, {c.a[0], c.a[1], c.a[2]}, {c.k[0], c.k[1], c.k[2]}}, 0);
        const GXHostXfOut out = Run(c.v);
        const float expected[3] = {std::floor(250 * c.share + 0.5f), std::floor(200 * c.share + 0.5f),
                                   std::floor(100 * c.share + 0.5f)};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.color[0][i], expected[i]) << c.name << ", component " << i;
        EXPECT_EQ(out.color[0][3], 255.0f) << c.name << ": the unlit alpha is the material's";
    }
}

TEST_F(GXXfTest, ASpecularLightFollowsTheHalfAngleOnSurfacesFacingTheLight)
{
    // The half-angle (0, 0.6, 0.8) in the light's direction, the light far up +z; attenuation
    // c² / (0.5 + 0.5c) with c the cosine of the normal and the half-angle.
    LoadLight({{200, 200, 200, 255}, {0, 0, 1000}, {0, 0.6f, 0.8f}, {0, 0, 1}, {0.5f, 0.5f, 0}}, 5);
    Channel(0, {255, 255, 255, 255}, {0, 0, 0, 0}, {true, 1u << 5, 0, 2}, {});
    struct Case
    {
        const char* name;
        float nrm[3];
        float expected; // 200 × the attenuation
    };
    const Case cases[] = {
        {"along the half-angle", {0, 0.6f, 0.8f}, 200},
        {"facing the light", {0, 0, 1}, 142},   // c = 0.8: 0.64 / 0.9
        {"between", {0, 0.8f, 0.6f}, 188},      // c = 0.96: 0.9216 / 0.98
        {"edge-on to the light", {0, 1, 0}, 0}, // c = 0.6, but no light reaches it
        {"away from the half-angle", {0, -0.8f, -0.6f}, 0},
    };
    for (const Case& c : cases)
    {
        const GXHostXfOut out = Run(Vertex({0, 0, 0}, {c.nrm[0], c.nrm[1], c.nrm[2]}));
        EXPECT_EQ(out.color[0][0], c.expected) << c.name;
    }
}

TEST_F(GXXfTest, TheMaskChoosesAmongEightLightsAndTheSumIsClampedBeforeTheMaterial)
{
    for (int i = 0; i < 8; ++i)
        LoadLight({{uint8_t(10 * (i + 1)), uint8_t(20 * (i + 1)), uint8_t(i), uint8_t(i)},
                   {0, 0, 0},
                   {0, 0, 0},
                   {1, 0, 0},
                   {1, 0, 0}},
                  i);
    // Lights 0, 2, 4, 5 and 7; no diffuse function, no attenuation.
    const uint32_t mask = 0b10110101;
    Channel(0, {255, 255, 128, 255}, {5, 5, 5, 5}, {true, mask, 0, 0}, {true, 1u << 7, 0, 0});
    const GXHostXfOut out = Run(Vertex({0, 0, 1}, {0, 0, 1}));
    EXPECT_EQ(out.color[0][0], 235.0f); // 5 + 10 + 30 + 50 + 60 + 80
    EXPECT_EQ(out.color[0][1], 255.0f); // 5 + 460, clamped
    EXPECT_EQ(out.color[0][2], 12.0f);  // 128 × (5 + 0 + 2 + 4 + 5 + 7) / 255 = 11.54
    EXPECT_EQ(out.color[0][3], 12.0f);  // 255 × (5 + 7) / 255: the alpha's own mask, light 7 alone
}

TEST_F(GXXfTest, MaterialAndAmbientComeFromTheVertexWhenTheControlsSaySo)
{
    Xf(0x1009, {2});
    LoadLight({{100, 100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 1);
    Control color = {true, 1u << 1, 0, 0, true, true};
    Control alpha = {true, 1u << 1, 0, 0, false, true};
    Channel(1, {9, 9, 9, 40}, {1, 1, 1, 1}, color, alpha);
    GXHostVertex v = Vertex({0, 0, 0}, {0, 0, 1});
    v.color[1] = {100, 50, 0, 128};
    const GXHostXfOut out = Run(v);
    EXPECT_EQ(out.color[1][0], 78.0f); // 100 × (100 + 100) / 255 = 78.4
    EXPECT_EQ(out.color[1][1], 29.0f); // 50 × (50 + 100) / 255 = 29.4
    EXPECT_EQ(out.color[1][2], 0.0f);
    EXPECT_EQ(out.color[1][3], 36.0f); // the register's 40 × (128 + 100) / 255 = 35.8
    // A channel past the draw's count is not lit.
    Xf(0x1009, {1});
    const GXHostXfOut unlit = Run(v);
    EXPECT_EQ(unlit.color[1][0], 100.0f);
    EXPECT_EQ(unlit.color[1][3], 40.0f);
}

TEST_F(GXXfTest, EachPositionMatrixLightsWithItsOwnNormalMatrixUnnormalised)
{
    // Position matrices 0, 1 and 2 (rows 0, 3, 6) all the identity; their normal matrices the identity,
    // half the identity, and a quarter turn taking z to −y.
    float identity[3][4], half[3][4], turn[3][4];
    Matrix(identity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    Matrix(half, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0});
    Matrix(turn, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0});
    GXLoadPosMtxImm(identity, 3);
    GXLoadPosMtxImm(identity, 6);
    GXLoadNrmMtxImm(half, 3);
    GXLoadNrmMtxImm(turn, 6);
    LoadLight({{200, 200, 200, 255}, {0, 0, 5}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0);
    Channel(0, {255, 255, 255, 255}, {0, 0, 0, 0}, {true, 1, 2, 0}, {});
    const struct
    {
        uint8_t posMtx;
        float expected;
    } cases[] = {{0, 200}, {3, 100}, {6, 0}};
    for (const auto& c : cases)
    {
        GXHostVertex v = Vertex({0, 0, 0}, {0, 0, 1});
        v.posMtx = c.posMtx;
        EXPECT_EQ(Run(v).color[0][0], c.expected) << "position matrix " << int(c.posMtx);
    }
}

// ---- coordinate generation ----------------------------------------------------------------------------

TEST_F(GXXfTest, AProjectiveGenerationTakesQFromTheMatrixsThirdRow)
{
    float m[3][4];
    Matrix(m, {1, 0, 0.5f, 0, 0, 1, 0.25f, 0, 0, 0, 2, 1});
    GXLoadTexMtxImm(m, 30, GX_MTX3x4);
    Xf(0x103F, {1});
    struct Case
    {
        const char* name;
        uint32_t reg;
        float stq[3];
    };
    // The position (2, 4, 3): (2 + 1.5, 4 + 0.75, 6 + 1); with two inputs z is 1.
    const Case cases[] = {
        {"3×4 of the position", Generation(0, true, true), {3.5f, 4.75f, 7}},
        {"2×4 of the position", Generation(0, true, false), {3.5f, 4.75f, 1}},
        {"3×4 of x, y, 1, 1", Generation(0, false, true), {2.5f, 4.25f, 3}},
    };
    for (const Case& c : cases)
    {
        Xf(0x1040, {c.reg});
        GXHostVertex v = Vertex({2, 4, 3}, {0, 0, 1});
        v.texMtx[0] = 30;
        const GXHostXfOut out = Run(v);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.tex[0][i], c.stq[i]) << c.name << ", component " << i;
    }
}

TEST_F(GXXfTest, GenerationsTakeTheModelsNormalBinormalTangentOrCoordinate)
{
    float m[3][4];
    Matrix(m, {1, 2, 3, 0.5f, 0, -1, 0, 0, 0, 0, 0, 0});
    GXLoadTexMtxImm(m, 33, GX_MTX2x4);
    // A normal matrix that would move the normal: generations read the vertex as it was sent.
    float turn[3][4];
    Matrix(turn, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    GXLoadNrmMtxImm(turn, 0);
    Xf(0x103F, {6});
    Xf(0x1040, {Generation(1, true, false), Generation(3, true, false), Generation(4, true, false),
                Generation(6, true, false), Generation(1, false, false), Generation(2, true, false)});
    GXHostVertex v = Vertex({9, 9, 9}, {0.6f, 0, 0.8f});
    v.binormal[1] = 1;
    v.tangent[0] = 1;
    v.tex[1][0] = 0.25f;
    v.tex[1][1] = 0.75f;
    for (int n = 0; n < 6; ++n)
        v.texMtx[n] = 33;
    const GXHostXfOut out = Run(v);
    const float expected[6][3] = {
        {0.6f + 2.4f + 0.5f, 0, 1}, // the normal
        {2 + 0.5f, -1, 1},          // the binormal
        {1 + 0.5f, 0, 1},           // the tangent
        {0.25f + 1.5f + 3 + 0.5f, -0.75f, 1},
        {0.6f + 3 + 0.5f, 0, 1}, // the normal's x and y, then 1
        {0, 0, 0},               // the colours are no input of a matrix's generation
    };
    for (int n = 0; n < 6; ++n)
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out.tex[n][i], expected[n][i]) << "generation " << n << ", component " << i;
    for (int n = 6; n < 8; ++n)
        EXPECT_EQ(out.tex[n][0], 0.0f) << "generation " << n << " is past the count";
}

TEST_F(GXXfTest, ThePostTransformNormalisesAndMultipliesOnlyWhenTurnedOn)
{
    // The projective identity of the normal (0, 3, 4), normalised to (0, 0.6, 0.8), then the post-transform
    // matrix 0 (from 0x500) halves s and t and adds a half.
    float post[3][4];
    Matrix(post, {0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 1, 0});
    GXLoadTexMtxImm(post, 64, GX_MTX3x4);
    Xf(0x103F, {1});
    Xf(0x1040, {Generation(1, true, true)});
    struct Case
    {
        const char* name;
        uint32_t enable, dual;
        float stq[3];
    };
    const Case cases[] = {
        {"off", 0, 1u << 8, {0, 3, 4}},
        {"normalised, through matrix 0", 1, 1u << 8, {0.5f, 0.8f, 0.8f}},
        {"through matrix 0", 1, 0, {0.5f, 2.0f, 4}},
        {"normalised, the identity", 1, 1u << 8 | 61, {0, 0.6f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        Xf(0x1012, {c.enable});
        Xf(0x1050, {c.dual});
        const GXHostXfOut out = Run(Vertex({0, 0, 0}, {0, 3, 4}));
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out.tex[0][i], c.stq[i]) << c.name << ", component " << i;
    }
}

TEST_F(GXXfTest, EmbossAndColourGenerationsFollowTheLightAndTheChannel)
{
    LoadLight({{255, 255, 255, 255}, {3, 0, 4}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 3);
    Channel(0, {51, 204, 0, 255}, {0, 0, 0, 0}, {}, {});
    Xf(0x103F, {3});
    // Coordinate 0 from vertex coordinate 0; 1 its emboss towards light 3; 2 from channel 0's colour.
    Xf(0x1040, {Generation(5, false, false), 1u << 4 | 0u << 12 | 3u << 15, 2u << 4});
    GXHostVertex v = Vertex({0, 0, 0}, {0, 0, 1});
    v.tangent[0] = 1;
    v.binormal[1] = 1;
    v.tex[0][0] = 0.5f;
    v.tex[0][1] = 0.25f;
    const GXHostXfOut out = Run(v);
    // The way to the light is (0.6, 0, 0.8): 0.6 along the tangent, nothing along the binormal.
    EXPECT_FLOAT_EQ(out.tex[1][0], 1.1f);
    EXPECT_FLOAT_EQ(out.tex[1][1], 0.25f);
    EXPECT_FLOAT_EQ(out.tex[2][0], 0.2f);
    EXPECT_FLOAT_EQ(out.tex[2][1], 0.8f);
}

TEST_F(GXXfTest, WhatTheUnitCannotCarryOutIsNamedByItsRegister)
{
    struct Case
    {
        const char* name;
        uint32_t numColors, colorCtrl1, alphaCtrl0;
        uint32_t numGens, gens[2];
        uint32_t expected;
    };
    const uint32_t fine = Generation(5, false, false), colours = Generation(2, true, false);
    const uint32_t litDiffuse3 = ControlWord({true, 1, 3, 0});
    const Case cases[] = {
        {"everything carried out", 2, 0, 0, 2, {fine, Generation(1, true, true)}, 0},
        {"a matrix's generation from the colours", 1, 0, 0, 2, {fine, colours}, 0x1041},
        {"a generation of kind 5", 1, 0, 0, 1, {5u << 4, fine}, 0x1040},
        {"an emboss of itself", 1, 0, 0, 1, {1u << 4, fine}, 0x1040},
        {"past the count", 1, 0, 0, 1, {fine, colours}, 0},
        {"diffuse function 3", 1, 0, litDiffuse3, 0, {}, 0x1010},
        {"diffuse function 3 past the channels", 1, litDiffuse3, 0, 0, {}, 0},
        {"a channel before a generation", 1, 0, litDiffuse3, 1, {5u << 4, fine}, 0x1010},
    };
    for (const Case& c : cases)
    {
        Xf(0x1009, {c.numColors});
        Xf(0x100F, {c.colorCtrl1});
        Xf(0x1010, {c.alphaCtrl0});
        Xf(0x103F, {c.numGens});
        Xf(0x1040, {c.gens[0], c.gens[1]});
        GXFlush();
        GXHostXfSetup setup;
        GXHostXfBeginDraw(GXHostGetState(), &setup);
        EXPECT_EQ(setup.unperformedRegister, c.expected) << c.name;
    }
}

// ---- through the rasteriser -----------------------------------------------------------------------------

TEST_F(GXXfTest, ALitQuadIsDrawnInItsLitColour)
{
    GXHostRasterEnable(true);
    // Format 7: positions x, y, z and normals as floats, colour 0 as RGBA8.
    Cp(0x50, 1u << 9 | 1u << 11 | 1u << 13);
    Cp(0x60, 0);
    Cp(0x77, 1u | 4u << 1 | 4u << 10 | 1u << 13 | 5u << 14);
    Cp(0x30, 0);
    // Pixels (y down) onto the whole frame, as the 2-D path projects.
    Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f), 0,
                FloatBits(-0.5f), 1});
    Xf(0x101A, {FloatBits(320), FloatBits(-240), FloatBits(16777215.0f), FloatBits(320 + 342),
                FloatBits(240 + 342), FloatBits(16777215.0f)});
    Bp(0x20, 342u | 342u << 12);
    Bp(0x21, (479u + 342) | (639u + 342) << 12);
    Bp(0xF6, 0 | 1 << 2);
    Bp(0xF7, 2 | 3 << 2);
    Bp(0x00, 1u << 4); // no coordinates, one channel, one stage: the rasterised colour
    Bp(0x28, 0);
    Bp(0xC0, 10u | 15u << 4 | 15u << 8 | 15u << 12 | 1u << 19);
    Bp(0xC1, 5u << 4 | 7u << 7 | 7u << 10 | 7u << 13 | 1u << 19);
    Bp(0x41, 1u << 3 | 1u << 4);
    Bp(0xF3, 7u << 16 | 7u << 19);
    Bp(0x40, 0);
    Bp(0x43, 0);
    // A white light 20 above the quad's centre: every corner sees it at the cosine 20 / √1200.
    LoadLight({{255, 255, 255, 255}, {120, 120, 20}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0);
    Channel(0, {200, 100, 50, 255}, {0, 0, 0, 0}, {true, 1, 2, 0}, {});
    GXWGPipeU8(GX_CMD_DRAW_QUADS | 7);
    GXWGPipeU16(4);
    const float corners[4][2] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    for (const auto& c : corners)
    {
        for (float f : {c[0], c[1], 0.0f, 0.0f, 0.0f, 1.0f})
            GXWGPipeF32(f);
        for (int b : {9, 9, 9, 255})
            GXWGPipeU8(uint8_t(b));
    }
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{120, 120}, std::pair{139, 139}})
    {
        const GXColor c = GXHostEfbColor(x, y);
        // 200, 100 and 50 times 0.57735.
        EXPECT_EQ(c.r, 115) << x << ", " << y;
        EXPECT_EQ(c.g, 58) << x << ", " << y;
        EXPECT_EQ(c.b, 29) << x << ", " << y;
    }
}
} // namespace
