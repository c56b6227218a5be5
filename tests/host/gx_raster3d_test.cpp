// The rasteriser's 3-D path through the graphics library's commands: perspective projection, clipping at
// the near and far planes, perspective-correct coordinates and levels of detail, projective coordinates,
// fog, the cull modes, strips and fans, lines and points, depth before and after texturing, copies into
// textures read back by the next draw, and what the pipe names as not carried out. Pixels are held to
// values worked out here from the scene's geometry and the registers' meanings.
#include "tests/host/gx_fixture.h"

#include "host/gx/gx_raster.h"
#include "host/gx/gx_texdecode.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace gxtest;

constexpr uint32_t CLAMP = 1u << 19;
constexpr uint32_t ColorEnv(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return d | c << 4 | b << 8 | a << 12 | CLAMP;
}
constexpr uint32_t AlphaEnv(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return (d << 4 | c << 7 | b << 10 | a << 13) | CLAMP;
}
constexpr uint32_t TEXC = 8, RASC = 10, ZERO = 15, A_TEXA = 4, A_RASA = 5, A_ZERO = 7;
constexpr uint32_t UPDATE = 1u << 3 | 1u << 4; // colour and alpha writes

// The perspective projection the scenes are seen through: 90 degrees across and down (x/d and y/d onto
// the frame's edges), near plane at distance 1, far at 100, as the library's perspective matrix gives.
constexpr float NEAR = 1.0f, FAR = 100.0f;

struct Eye
{
    float x, y, z; // eye space: the eye looks down −z
};

// Where a point at distance d in front of the eye lands: x/d and y/d onto the viewport of the frame.
float ScreenX(float x, float d)
{
    return 320.0f + 320.0f * x / d;
}
float ScreenY(float y, float d)
{
    return 240.0f - 240.0f * y / d;
}

// The ray through the centre of pixel (px, py) met with the floor y = −1: its distance in front of the eye
// and its x (false above the horizon).
bool FloorAt(double px, double py, double* d, double* x)
{
    const double xn = (px - 320.0) / 320.0, yn = (240.0 - py) / 240.0;
    if (yn >= 0.0)
        return false;
    *d = -1.0 / yn;
    *x = xn * *d;
    return true;
}

struct Vert
{
    Eye p;
    GXColor color;
    float s, t;
};

class GXRaster3DTest : public GXTest
{
  protected:
    void SetUp() override
    {
        GXTest::SetUp();
        GXHostRasterEnable(true);
        // Format 0: positions x, y, z as floats, colour 0 as RGBA8, coordinate 0 as two floats.
        Cp(0x50, 1u << 9 | 1u << 13);
        Cp(0x60, 1u);
        Cp(0x70, 1u | 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22);
        Cp(0x30, 0u | 60u << 6); // position matrix 0, coordinate 0 through the identity
        Xf(0x0000, {FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0});
        Perspective();
        // The viewport over the whole frame, depth 0 at the near plane to 1 at the far one.
        Xf(0x101A, {FloatBits(320), FloatBits(-240), FloatBits(16777215.0f), FloatBits(320 + 342),
                    FloatBits(240 + 342), FloatBits(16777215.0f)});
        Xf(0x1009, {1});       // one colour channel
        Xf(0x100E, {1});       // its colour from the vertex
        Xf(0x1010, {1});       // and its alpha
        Xf(0x103F, {1});       // one texture coordinate
        Xf(0x1040, {5u << 7}); // from vertex coordinate 0
        Bp(0x20, 342u | 342u << 12);
        Bp(0x21, (479u + 342) | (639u + 342) << 12);
        Bp(0xF6, 0 | 1 << 2); // identity swap table
        Bp(0xF7, 2 | 3 << 2);
        Untextured();
        Bp(0x41, UPDATE);
        Bp(0xF3, 7u << 16 | 7u << 19); // alpha compare: always
        Bp(0x40, 0);                   // no depth test
        Bp(0x43, 0);                   // RGB8, depth 24
        Clear({0, 0, 0, 255});
        GXFlush();
    }

    static void Perspective()
    {
        Xf(0x1020, {FloatBits(1), 0, FloatBits(1), 0, FloatBits(-NEAR / (FAR - NEAR)),
                    FloatBits(-FAR * NEAR / (FAR - NEAR)), 0});
    }
    // Pixels as the 2-D path places them (y down) at depth 0.5 of the range.
    static void Orthographic()
    {
        Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f), 0,
                    FloatBits(-0.5f), 1});
    }
    static void Untextured()
    {
        Bp(0x00, 1u | 1u << 4); // one coordinate, one channel, one stage
        Bp(0x28, 0u | 0u << 3 | 0u << 6 | 0u << 7);
        Bp(0xC0, ColorEnv(ZERO, ZERO, ZERO, RASC));
        Bp(0xC1, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_RASA));
    }
    // Texture map 0 times the vertex colour, the coordinate scaled to the texture's size.
    void Textured(const GXTexObj& obj, uint16_t w, uint16_t h)
    {
        GXLoadTexObj(&obj, GX_TEXMAP0);
        Bp(0x30, uint32_t(w - 1));
        Bp(0x31, uint32_t(h - 1));
        Bp(0x28, 0u | 0u << 3 | 1u << 6 | 0u << 7);
        Bp(0xC0, ColorEnv(ZERO, TEXC, RASC, ZERO));
        Bp(0xC1, AlphaEnv(A_ZERO, A_TEXA, A_RASA, A_ZERO));
    }
    // The frame cleared through the copy's clear.
    static void Clear(GXColor c)
    {
        Bp(0x4F, uint32_t(c.a) << 8 | c.r);
        Bp(0x50, uint32_t(c.g) << 8 | c.b);
        Bp(0x51, 0xFFFFFF);
        Bp(0x49, 0);
        Bp(0x4A, 639u | 479u << 10);
        Bp(0x4B, 0);
        Bp(0x4D, 0);
        Bp(0x52, 1u << 3 | 1u << 11); // an R8 copy of stride 0 writes nothing; its clear clears
    }
    static void Vertex(const Vert& v)
    {
        GXWGPipeF32(v.p.x);
        GXWGPipeF32(v.p.y);
        GXWGPipeF32(v.p.z);
        GXWGPipeU8(v.color.r);
        GXWGPipeU8(v.color.g);
        GXWGPipeU8(v.color.b);
        GXWGPipeU8(v.color.a);
        GXWGPipeF32(v.s);
        GXWGPipeF32(v.t);
    }
    static void Draw(uint8_t primitive, std::initializer_list<Vert> vertices)
    {
        GXWGPipeU8(primitive);
        GXWGPipeU16(uint16_t(vertices.size()));
        for (const Vert& v : vertices)
            Vertex(v);
    }
    static void Done()
    {
        GXFlush();
        ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    }
    // Places `bytes` in the test memory at `offset`; the host address.
    uint8_t* Put(const std::vector<uint8_t>& bytes, uint32_t offset)
    {
        memcpy(memory.data() + offset, bytes.data(), bytes.size());
        return memory.data() + offset;
    }
};

// ---- clipping ---------------------------------------------------------------------------------------------

TEST_F(GXRaster3DTest, ATriangleCrossingTheNearPlaneIsDrawnClippedNotLostNorWrapped)
{
    // A floor triangle half a unit below the eye from 3 in front of it to 3 behind. The near plane
    // (distance 1) cuts its two long edges a third of the way: the visible part is the trapezoid from the
    // front edge at distance 3 down to the cut at distance 1, on row 360, past the frame's sides. Below the
    // cut nothing is drawn; the corner behind the eye, projected as it is, would land above the front edge.
    const GXColor red = {200, 0, 0, 255};
    Draw(GX_CMD_DRAW_TRIANGLES,
         {{{-2, -0.5f, -3}, red, 0, 0}, {{2, -0.5f, -3}, red, 0, 0}, {{0, -0.5f, 3}, red, 0, 0}});
    Done();
    const double top = ScreenY(-0.5f, 3), left = ScreenX(-2, 3);
    const double cutLeft = ScreenX(-4.0f / 3.0f, 1), bottom = ScreenY(-0.5f, 1); // the cut: (−4/3, −½, −1)
    int drawn = 0, wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const double yc = y + 0.5, xc = x + 0.5;
            // The left edge from the front corner down to the cut; the right one its mirror image.
            const double l = left + (yc - top) / (bottom - top) * (cutLeft - left);
            const bool inside = yc > top && yc < bottom && xc > l && xc < 640.0 - l;
            // Centres within a tenth of a pixel of an edge may go either way with the snapping.
            const bool near = std::fabs(yc - top) < 0.1 || std::fabs(yc - bottom) < 0.1 ||
                              std::fabs(xc - l) < 0.1 || std::fabs(xc - (640.0 - l)) < 0.1;
            const bool red_ = GXHostEfbColor(x, y).r == 200;
            drawn += red_;
            if (!near && red_ != inside && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (red_ ? "drawn" : "not drawn");
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, 40000); // the frame's width between rows 280 and 360
}

TEST_F(GXRaster3DTest, ATriangleReachingPastTheFarPlaneLosesTheFarPart)
{
    // A slope from distance 50 at the frame's bottom corners up to a point 250 away: past the far plane
    // (100) it is cut away, a quarter of the way up its two edges, on row 240.
    const GXColor green = {0, 150, 0, 255};
    Draw(GX_CMD_DRAW_TRIANGLES,
         {{{-50, -50, -50}, green, 0, 0}, {{50, -50, -50}, green, 0, 0}, {{0, 150, -250}, green, 0, 0}});
    Done();
    const double cutY = ScreenY(0, 100);                                        // (±37.5, 0, −100)
    const double cutLeft = ScreenX(-37.5f, 100), cornerLeft = ScreenX(-50, 50); // 200 and 0
    int wrong = 0, drawn = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const double yc = y + 0.5, xc = x + 0.5;
            const double l = cutLeft + (yc - cutY) / (480.0 - cutY) * (cornerLeft - cutLeft);
            const bool inside = yc > cutY && xc > l && xc < 640.0 - l;
            const bool near =
                std::fabs(yc - cutY) < 0.1 || std::fabs(xc - l) < 0.1 || std::fabs(xc - (640 - l)) < 0.1;
            const bool drawnHere = GXHostEfbColor(x, y).g == 150;
            drawn += drawnHere;
            if (!near && drawnHere != inside && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (drawnHere ? "drawn" : "not drawn");
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, 50000);
}

TEST_F(GXRaster3DTest, AQuadWhoseCornersLieInNoOnePlaneIsClippedAsItsTwoTriangles)
{
    // Corners off one plane, two of them in front of the near plane and one far out past the guard band:
    // cut as one outline, each plane meets it more than twice and its pieces outnumber the corners a
    // clipped triangle can have. The pipe draws a quad as its triangles 0-1-2 and 0-2-3, which give its
    // pixels.
    const Vert a = {{-0.25f, 40, -0.25f}, {255, 0, 0, 255}, 0, 0},
               b = {{-20, 84, -3}, {0, 255, 0, 255}, 0, 0};
    const Vert c = {{-40, 40, -0.25f}, {0, 0, 255, 255}, 0, 0},
               d = {{1792, -3264, -64}, {255, 255, 255, 255}, 0, 0};
    auto frame = []
    {
        std::vector<GXColor> pixels;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels.push_back(GXHostEfbColor(x, y));
        return pixels;
    };
    Draw(GX_CMD_DRAW_QUADS, {a, b, c, d});
    Done();
    const std::vector<GXColor> quad = frame();
    Clear({0, 0, 0, 255});
    Draw(GX_CMD_DRAW_TRIANGLES, {a, b, c, a, c, d});
    Done();
    const std::vector<GXColor> triangles = frame();
    int drawn = 0, differ = 0;
    for (size_t i = 0; i < quad.size(); ++i)
    {
        const GXColor q = quad[i], t = triangles[i];
        drawn += t.r || t.g || t.b;
        if ((q.r != t.r || q.g != t.g || q.b != t.b) && ++differ <= 5)
            ADD_FAILURE() << "pixel (" << i % 640 << ", " << i / 640 << "): the quad gives (" << int(q.r)
                          << ", " << int(q.g) << ", " << int(q.b) << "), its triangles (" << int(t.r) << ", "
                          << int(t.g) << ", " << int(t.b) << ")";
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 10000);
}

// ---- perspective-correct coordinates ------------------------------------------------------------------

// A floor quad 2 wide from distance 2 to 10: s across it 0 … 1, t along it 0 … 1.
void FloorQuad(GXColor color, float sRepeat = 1.0f, float far = 10.0f)
{
    GXWGPipeU8(GX_CMD_DRAW_QUADS);
    GXWGPipeU16(4);
    const Vert corners[4] = {{{-1, -1, -2}, color, 0, 0},
                             {{1, -1, -2}, color, sRepeat, 0},
                             {{1, -1, -far}, color, sRepeat, 1},
                             {{-1, -1, -far}, color, 0, 1}};
    for (const Vert& v : corners)
    {
        GXWGPipeF32(v.p.x);
        GXWGPipeF32(v.p.y);
        GXWGPipeF32(v.p.z);
        GXWGPipeU8(v.color.r);
        GXWGPipeU8(v.color.g);
        GXWGPipeU8(v.color.b);
        GXWGPipeU8(v.color.a);
        GXWGPipeF32(v.s);
        GXWGPipeF32(v.t);
    }
}

// An I8 texture of 16 x 16 in its tiles whose texel (i, j) holds 16 i + j.
std::vector<uint8_t> FloorTexels()
{
    std::vector<uint8_t> texels(GXHostTexLevelBytes(GX_TF_I8, 16, 16));
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            texels[size_t((j / 4 * 2 + i / 8) * 32 + j % 4 * 8 + i % 8)] = uint8_t(16 * i + j);
    return texels;
}

// Each pixel of a floor of FloorTexels from x -halfWidth to halfWidth and distance 2 to 10 must show the
// texel under the point its ray meets (checked inside the floor, away from its edges and from texel
// boundaries).
void ExpectFloorTexels(double halfWidth)
{
    int checked = 0, wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            double d, fx;
            if (!FloorAt(x + 0.5, y + 0.5, &d, &fx))
                continue;
            const double s = (fx + halfWidth) / (2.0 * halfWidth) * 16.0, t = (d - 2.0) / 8.0 * 16.0;
            if (s < 0.1 || s > 15.9 || t < 0.1 || t > 15.9)
                continue;
            if (std::fabs(s - std::round(s)) < 0.02 || std::fabs(t - std::round(t)) < 0.02)
                continue;
            ++checked;
            const int expected = 16 * int(s) + int(t);
            const int got = GXHostEfbColor(x, y).r;
            if (got != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows texel " << got / 16 << ", "
                              << got % 16 << " where its ray meets texel " << int(s) << ", " << int(t);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 10000);
}

TEST_F(GXRaster3DTest, AFloorInPerspectiveTakesEachPixelsTexelWhereItsRayMeetsTheFloor)
{
    // An I8 texture of 16 × 16 whose texel (i, j) holds 16 i + j: each pixel must show the texel under the
    // point its ray meets on the floor, so the texture's lines stay straight (taken across the screen, they
    // would bend at the quad's diagonal and crowd towards its near edge).
    GXTexObj obj;
    GXInitTexObj(&obj, Put(FloorTexels(), 0x8000), 16, 16, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    Textured(obj, 16, 16);
    FloorQuad({255, 255, 255, 255});
    Done();
    ExpectFloorTexels(1.0);
}

TEST_F(GXRaster3DTest, AFloorReachingFarPastTheFramesSidesTakesTheTexelsWhereTheRaysMeetIt)
{
    // A world's ground is one wide quad whose far corners lie well outside the frame, as a large yard's
    // does: its pixels must still show the texels under their rays, whatever the pipe does with the parts
    // outside. Texel (i, j) holds 16 i + j across x from -halfWidth to halfWidth and z from -2 to -10.
    GXTexObj obj;
    GXInitTexObj(&obj, Put(FloorTexels(), 0x8000), 16, 16, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    // The coordinates given with the vertices, or generated from their positions through a 2 x 4 matrix
    // (as a shadow projected onto the ground is).
    for (const bool fromPosition : {false, true})
        for (const float halfWidth : {4.0f, 40.0f, 400.0f})
    {
        SCOPED_TRACE(testing::Message() << halfWidth << (fromPosition ? " from the position" : ""));
        Clear({0, 0, 0, 255});
        Textured(obj, 16, 16);
        if (fromPosition)
        {
            Xf(0x1040, {1u << 2 | 0u << 7}); // 2 x 4, three inputs, from the position
            Cp(0x30, 0u | 30u << 6);
            Xf(30 * 4, {FloatBits(0.5f / halfWidth), 0, 0, FloatBits(0.5f), 0, 0, FloatBits(-1.0f / 8.0f),
                        FloatBits(-0.25f)});
        }
        else
        {
            Xf(0x1040, {5u << 7});
            Cp(0x30, 0u | 60u << 6);
        }
        const GXColor white = {255, 255, 255, 255};
        Draw(GX_CMD_DRAW_QUADS, {{{-halfWidth, -1, -2}, white, 0, 0},
                                 {{halfWidth, -1, -2}, white, 1, 0},
                                 {{halfWidth, -1, -10}, white, 1, 1},
                                 {{-halfWidth, -1, -10}, white, 0, 1}});
        Done();
        ExpectFloorTexels(halfWidth);
    }
}

TEST_F(GXRaster3DTest, ACornerWhoseDistanceIsNotANumberStillSamplesTheTexture)
{
    // A matrix or a position of stored bytes can give a corner no distance: its 1/w, and with it every
    // perspective weight of the pixels, is not a number, while the coordinates at the corners are those of
    // the texture. Each pixel drawn still shows a texel of the image, point sampled and bilinear.
    std::vector<uint8_t> texels(GXHostTexLevelBytes(GX_TF_I8, 8, 8), 200);
    for (GXTexFilter filter : {GX_NEAR, GX_LINEAR})
    {
        GXTexObj obj;
        GXInitTexObj(&obj, Put(texels, 0x8000), 8, 8, GX_TF_I8, GX_REPEAT, GX_REPEAT, 0);
        GXInitTexObjFilter(&obj, filter, filter);
        Textured(obj, 8, 8);
        const GXColor white = {255, 255, 255, 255};
        Draw(GX_CMD_DRAW_TRIANGLES, {{{-1, -1, std::nanf("")}, white, 0, 0},
                                     {{1, -1, -2}, white, 1, 0},
                                     {{0, 1, -2}, white, 0.5f, 1}});
        Done();
        int drawn = 0, wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const GXColor c = GXHostEfbColor(x, y);
                drawn += c.r != 0;
                if (c.r != 0 && c.r != 200 && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") holds " << int(c.r);
            }
        EXPECT_EQ(wrong, 0) << "filter " << filter;
        EXPECT_GT(drawn, 1000) << "filter " << filter;
        Clear({0, 0, 0, 255});
    }
}

TEST_F(GXRaster3DTest, AMipMappedFloorReadsTheLevelItsCoordinatesStepsAcrossTheScreenGive)
{
    // A 64 × 64 I8 texture with levels down to 1 × 1, level n all 30 n + 10, repeated four times across a
    // floor from distance 2 to 40, nearest level: a pixel reads the level nearest log2 of its coordinates'
    // longer step one pixel across or down.
    constexpr int SIZE = 64, LEVELS = 7;
    std::vector<uint8_t> image;
    for (int n = 0; n < LEVELS; ++n)
    {
        const uint32_t w = SIZE >> n;
        image.insert(image.end(), GXHostTexLevelBytes(GX_TF_I8, w, w), uint8_t(30 * n + 10));
    }
    GXTexObj obj;
    GXInitTexObj(&obj, Put(image, 0x4000), SIZE, SIZE, GX_TF_I8, GX_REPEAT, GX_REPEAT, 1);
    GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, 0.0f, 10.0f, 0.0f, 0, 1, GX_ANISO_1);
    Textured(obj, SIZE, SIZE);
    FloorQuad({255, 255, 255, 255}, 4.0f, 40.0f);
    Done();
    auto coord = [](double px, double py, double* s, double* t)
    {
        double d, fx;
        if (!FloorAt(px, py, &d, &fx))
            return false;
        *s = (fx + 1.0) / 2.0 * 4.0 * SIZE;
        *t = (d - 2.0) / 38.0 * SIZE;
        return true;
    };
    int checked = 0, wrong = 0;
    for (int y = 250; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            double s, t, sx, tx, sy, ty;
            const double h = 1e-3;
            if (!coord(x + 0.5, y + 0.5, &s, &t) || !coord(x + 0.5 + h, y + 0.5, &sx, &tx) ||
                !coord(x + 0.5, y + 0.5 + h, &sy, &ty))
                continue;
            if (s < 1 || s > 4 * SIZE - 1 || t < 1 || t > SIZE - 1)
                continue;
            const double across = std::hypot(sx - s, tx - t) / h, down = std::hypot(sy - s, ty - t) / h;
            const double lod = std::log2(std::max(across, down));
            // Away from the levels' boundaries (the sampler keeps 1/256 of a level).
            if (std::fabs(lod - std::floor(lod) - 0.5) < 0.05)
                continue;
            const int level = lod <= 0.0 ? 0 : std::min(LEVELS - 1, int(std::floor(lod + 0.5)));
            ++checked;
            const int got = GXHostEfbColor(x, y).r;
            if (got != 30 * level + 10 && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") at level of detail " << lod
                              << " reads level " << (got - 10) / 30 << ", not " << level;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 5000);
}

TEST_F(GXRaster3DTest, AProjectiveCoordinateIsDividedByItsQAtEachPixel)
{
    // A 3 × 4 generation from the position: s = x, t = y, q = 1 + x / 64 over an orthographic quad of the
    // screen's top left 128 × 8 pixels; an I8 texture of 128 texels across whose column i holds i. Each
    // pixel reads column floor(s / q) of its own x (s and q taken across the screen, then divided).
    std::vector<uint8_t> texels(GXHostTexLevelBytes(GX_TF_I8, 128, 4));
    for (int i = 0; i < 128; ++i)
        for (int j = 0; j < 4; ++j)
            texels[size_t(i / 8 * 32 + j * 8 + i % 8)] = uint8_t(i);
    GXTexObj obj;
    GXInitTexObj(&obj, Put(texels, 0x8000), 128, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    Textured(obj, 1, 1); // the matrix gives texels already
    Orthographic();
    Xf(0x1040, {1u << 1 | 1u << 2 | 0u << 7}); // 3 × 4, three inputs, from the position
    Cp(0x30, 0u | 30u << 6);
    Xf(30 * 4, {FloatBits(1), 0, 0, 0, 0, FloatBits(1), 0, 0, FloatBits(1.0f / 64.0f), 0, 0, FloatBits(1)});
    const GXColor white = {255, 255, 255, 255};
    Draw(GX_CMD_DRAW_QUADS, {{{0, 0, 0}, white, 0, 0},
                             {{128, 0, 0}, white, 0, 0},
                             {{128, 8, 0}, white, 0, 0},
                             {{0, 8, 0}, white, 0, 0}});
    Done();
    for (int x = 0; x < 128; ++x)
    {
        const double xc = x + 0.5, u = xc / (1.0 + xc / 64.0);
        if (std::fabs(u - std::round(u)) < 0.01)
            continue;
        EXPECT_EQ(GXHostEfbColor(x, 4).r, int(u)) << "column " << x;
    }
}

// ---- fog -----------------------------------------------------------------------------------------------

// The fog registers as the back end writes them for a fog from `start` to `end` of a projection with
// near and far planes `near`, `far`: the value a / (b − z) − c, b held as a mantissa and a shift.
void SetFog(uint32_t type, float start, float end, float near, float far, GXColor color)
{
    uint32_t a, bMag = 0, bExp = 0;
    float c;
    if (!(type & 8))
    {
        float A = far * near / ((far - near) * (end - start)), B = far / (far - near);
        c = start / (end - start);
        int e = 1;
        while (B > 1.0f)
        {
            B *= 0.5f;
            ++e;
        }
        while (B > 0.0f && B < 0.5f)
        {
            B *= 2.0f;
            --e;
        }
        A = std::ldexp(A, -e);
        a = FloatBits(A) >> 12;
        bMag = uint32_t(8388638.0f * B);
        bExp = uint32_t(e);
    }
    else
    {
        a = FloatBits((far - near) / (end - start)) >> 12;
        c = (start - near) / (end - start);
    }
    Bp(0xEE, a);
    Bp(0xEF, bMag);
    Bp(0xF0, bExp);
    Bp(0xF1, (FloatBits(c) >> 12) | (type >> 3 & 1) << 20 | (type & 7) << 21);
    Bp(0xF2, uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
}

struct FogCase
{
    const char* name;
    uint32_t type;
    double (*share)(double v); // the fog's share at v, the distance's place between start and end
};

TEST_F(GXRaster3DTest, FogRampsWithTheDistanceByEachFunction)
{
    // A black floor under white fog from distance 3 to 8: each pixel's colour is the fog's share at the
    // distance its ray meets the floor.
    const FogCase cases[] = {
        {"linear", 2, [](double v) { return v; }},
        {"exponential", 4, [](double v) { return 1.0 - std::exp2(-8.0 * v); }},
        {"exponential squared", 5, [](double v) { return 1.0 - std::exp2(-8.0 * v * v); }},
        {"reverse exponential", 6, [](double v) { return std::exp2(-8.0 * (1.0 - v)); }},
        {"reverse exponential squared", 7, [](double v) { return std::exp2(-8.0 * (1.0 - v) * (1.0 - v)); }},
    };
    for (const FogCase& c : cases)
    {
        SetFog(c.type, 3.0f, 8.0f, NEAR, FAR, {255, 255, 255, 255});
        FloorQuad({0, 0, 0, 255});
        Done();
        int checked = 0, wrong = 0;
        for (int y = 241; y < 480; ++y)
        {
            const int x = 320;
            double d, fx;
            ASSERT_TRUE(FloorAt(x + 0.5, y + 0.5, &d, &fx));
            if (d < 2.05 || d > 9.95)
                continue;
            const double v = std::min(1.0, std::max(0.0, (d - 3.0) / 5.0));
            const int expected = int(std::lround(255.0 * c.share(v)));
            const int got = GXHostEfbColor(x, y).r;
            ++checked;
            if (std::abs(got - expected) > 2 && ++wrong <= 3)
                ADD_FAILURE() << c.name << ": row " << y << " at distance " << d << " holds " << got
                              << ", not " << expected;
        }
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_GT(checked, 80) << c.name;
    }
}

TEST_F(GXRaster3DTest, OrthographicFogFollowsTheDepthAndTheRangeAdjustmentTheColumn)
{
    // An orthographic quad whose depth runs from 0.1 to 0.9 of the range across 80 columns, under linear
    // fog over the depths 0.2 … 0.8 of a projection of near 0 and far 1.
    Orthographic();
    Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f),
                FloatBits(-1.0f), FloatBits(-1.0f), 1}); // depth −z − 1: eye z 0 at depth 0, −1 at depth 1
    SetFog(8 | 2, 0.2f, 0.8f, 0.0f, 1.0f, {255, 255, 255, 255});
    const GXColor black = {0, 0, 0, 255};
    Draw(GX_CMD_DRAW_QUADS, {{{0, 0, -0.1f}, black, 0, 0},
                             {{80, 0, -0.9f}, black, 0, 0},
                             {{80, 4, -0.9f}, black, 0, 0},
                             {{0, 4, -0.1f}, black, 0, 0}});
    Done();
    for (int x = 0; x < 80; ++x)
    {
        const double depth = 0.1 + 0.8 * (x + 0.5) / 80.0;
        const double v = std::min(1.0, std::max(0.0, (depth - 0.2) / 0.6));
        EXPECT_NEAR(GXHostEfbColor(x, 2).r, 255.0 * v, 2.0) << "column " << x;
    }
    // The range adjustment: centre column 40, the entries 256 (one) near it and 512 (two) from 32 columns
    // away: the fog's distance doubles there.
    Bp(0xE8, 1u << 10 | (40u + 342u));
    Bp(0xE9, 256u | 512u << 12);
    for (int k = 1; k < 5; ++k)
        Bp(uint8_t(0xE9 + k), 512u | 512u << 12);
    Draw(GX_CMD_DRAW_QUADS, {{{0, 4, -0.1f}, black, 0, 0},
                             {{80, 4, -0.9f}, black, 0, 0},
                             {{80, 8, -0.9f}, black, 0, 0},
                             {{0, 8, -0.1f}, black, 0, 0}});
    Done();
    for (int x = 0; x < 80; ++x)
    {
        const double depth = 0.1 + 0.8 * (x + 0.5) / 80.0;
        const double factor = std::abs(x - 40) < 32 ? 1.0 : 2.0;
        const double v = std::min(1.0, std::max(0.0, (depth * 1.0 / 0.6) * factor - 0.2 / 0.6));
        EXPECT_NEAR(GXHostEfbColor(x, 6).r, 255.0 * v, 2.0) << "column " << x;
    }
}

// ---- faces, strips, fans ------------------------------------------------------------------------------

TEST_F(GXRaster3DTest, EachCullModeDropsTheFacesItNamesAndNeverLinesOrPoints)
{
    // On the screen, a triangle wound clockwise (the front) on the left and one wound anticlockwise (the
    // back) on the right; a line and a point below them.
    Orthographic();
    Bp(0x22, 6u | 6u << 8); // lines and points a pixel wide
    struct Case
    {
        uint32_t cull;
        bool front, back;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases)
    {
        Clear({0, 0, 0, 255});
        Bp(0x00, 1u | 1u << 4 | c.cull << 14);
        const GXColor white = {255, 255, 255, 255};
        Draw(GX_CMD_DRAW_TRIANGLES,
             {{{0, 0, 0}, white, 0, 0}, {{8, 0, 0}, white, 0, 0}, {{0, 8, 0}, white, 0, 0}});
        Draw(GX_CMD_DRAW_TRIANGLES,
             {{{20, 0, 0}, white, 0, 0}, {{20, 8, 0}, white, 0, 0}, {{28, 0, 0}, white, 0, 0}});
        Draw(GX_CMD_DRAW_LINES, {{{0, 20.5f, 0}, white, 0, 0}, {{10, 20.5f, 0}, white, 0, 0}});
        Draw(GX_CMD_DRAW_POINTS, {{{30.5f, 20.5f, 0}, white, 0, 0}});
        Done();
        EXPECT_EQ(GXHostEfbColor(2, 2).r == 255, c.front) << "cull " << c.cull;
        EXPECT_EQ(GXHostEfbColor(22, 2).r == 255, c.back) << "cull " << c.cull;
        EXPECT_EQ(GXHostEfbColor(5, 20).r, 255) << "cull " << c.cull;
        EXPECT_EQ(GXHostEfbColor(30, 20).r, 255) << "cull " << c.cull;
    }
}

TEST_F(GXRaster3DTest, StripsAndFansKeepOneWindingUnderTheBackCull)
{
    // A strip and a fan over 3 × 2 rectangles, every triangle of them a front face when taken as the kind
    // takes it: with back faces culled they fill their rectangles whole.
    Orthographic();
    Bp(0x00, 1u | 1u << 4 | 1u << 14);
    const GXColor a = {100, 0, 0, 255}, b = {0, 100, 0, 255};
    Draw(GX_CMD_DRAW_TRIANGLE_STRIP, {{{0, 2, 0}, a, 0, 0},
                                      {{0, 0, 0}, a, 0, 0},
                                      {{1, 2, 0}, a, 0, 0},
                                      {{1, 0, 0}, a, 0, 0},
                                      {{2, 2, 0}, a, 0, 0},
                                      {{2, 0, 0}, a, 0, 0},
                                      {{3, 2, 0}, a, 0, 0},
                                      {{3, 0, 0}, a, 0, 0}});
    Draw(GX_CMD_DRAW_TRIANGLE_FAN,
         {{{10, 0, 0}, b, 0, 0}, {{13, 0, 0}, b, 0, 0}, {{13, 2, 0}, b, 0, 0}, {{10, 2, 0}, b, 0, 0}});
    Done();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_EQ(GXHostEfbColor(x, y).r, 100) << x << ", " << y;
            EXPECT_EQ(GXHostEfbColor(10 + x, y).g, 100) << x << ", " << y;
        }
}

// ---- lines and points ------------------------------------------------------------------------------------

TEST_F(GXRaster3DTest, LinesAndPointsAreAsWideAsTheirRegisterSaysAndTakeTheirCoordinateOffsets)
{
    Orthographic();
    // Lines 3 pixels wide (18 sixths), points 4 (24 sixths); points' coordinate offset a whole texture.
    Bp(0x22, 18u | 24u << 8 | 5u << 19);
    const GXColor white = {255, 255, 255, 255};
    Draw(GX_CMD_DRAW_LINES, {{{10, 20, 0}, white, 0, 0},
                             {{30, 20, 0}, white, 0, 0}, // level: rows 18-20
                             {{50, 10, 0}, white, 0, 0},
                             {{50, 30, 0}, white, 0, 0}}); // upright: columns 48-50
    Draw(GX_CMD_DRAW_LINE_STRIP,
         {{{60, 5, 0}, white, 0, 0}, {{70, 5, 0}, white, 0, 0}, {{70, 15, 0}, white, 0, 0}});
    Done();
    auto lit = [](int x, int y) { return GXHostEfbColor(x, y).r == 255; };
    for (int x = 8; x < 33; ++x)
        for (int y = 16; y < 23; ++y)
            EXPECT_EQ(lit(x, y), x >= 10 && x < 30 && y >= 18 && y <= 20) << x << ", " << y;
    for (int x = 45; x < 54; ++x)
        for (int y = 8; y < 33; ++y)
            EXPECT_EQ(lit(x, y), x >= 48 && x <= 50 && y >= 10 && y < 30) << x << ", " << y;
    EXPECT_TRUE(!lit(65, 2) && lit(65, 3) && lit(65, 4) && lit(65, 5) &&
                !lit(65, 6)); // the strip's first line
    EXPECT_TRUE(!lit(67, 10) && lit(68, 10) && lit(69, 10) && lit(70, 10) && !lit(71, 10)); // and its second
    // A point sprite: a 2 × 2 RGB565 texture of four colours over a point of 4 × 4 pixels with the offset
    // enabled on coordinate 0: each quarter shows one texel.
    std::vector<uint8_t> texels(32, 0);
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF}; // red, green / blue, white
    const int at[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i)
    {
        texels[size_t(at[i] * 2)] = uint8_t(colours[i] >> 8);
        texels[size_t(at[i] * 2 + 1)] = uint8_t(colours[i]);
    }
    GXTexObj obj;
    GXInitTexObj(&obj, Put(texels, 0x8000), 2, 2, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    Textured(obj, 2, 2);
    Bp(0x30, 1u | 1u << 19); // size 2, point offsets on
    Draw(GX_CMD_DRAW_POINTS, {{{100, 100, 0}, white, 0, 0}});
    Done();
    EXPECT_EQ(GXHostEfbColor(98, 98).r, 255);
    EXPECT_EQ(GXHostEfbColor(101, 98).g, 255);
    EXPECT_EQ(GXHostEfbColor(98, 101).b, 255);
    EXPECT_EQ(GXHostEfbColor(101, 101).r + GXHostEfbColor(101, 101).g, 2 * 255);
    EXPECT_EQ(GXHostEfbColor(102, 100).g, 0); // outside the point
    // A level line 4 pixels wide with the lines' offset on: its lower side takes t one whole texture on,
    // so its upper half shows row 0 (red) and its lower half row 1 (blue).
    Bp(0x22, 24u | 5u << 16);
    Bp(0x30, 1u | 1u << 18);
    Draw(GX_CMD_DRAW_LINES, {{{200, 100, 0}, white, 0, 0}, {{210, 100, 0}, white, 0, 0}});
    Done();
    EXPECT_EQ(GXHostEfbColor(205, 98).r, 255);
    EXPECT_EQ(GXHostEfbColor(205, 98).b, 0);
    EXPECT_EQ(GXHostEfbColor(205, 101).b, 255);
    EXPECT_EQ(GXHostEfbColor(205, 101).r, 0);
}

// ---- depth ---------------------------------------------------------------------------------------------

TEST_F(GXRaster3DTest, TheDepthIsComparedBeforeOrAfterTexturingAsTheRegisterSays)
{
    // A quad whose alpha fails the alpha compare: compared before texturing its depth is written anyway and
    // hides what comes behind it; compared after, it leaves the depth alone. Depth is −z.
    Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f),
                FloatBits(-1.0f), FloatBits(-1.0f), 1});
    for (bool before : {true, false})
    {
        Clear({0, 0, 0, 255});
        Bp(0x43, uint32_t(before) << 6);
        Bp(0x40, 1u | 3u << 1 | 1u << 4);     // less or equal, written
        Bp(0xF3, 128u | 4u << 16 | 7u << 19); // alpha greater than 128
        const GXColor faint = {255, 0, 0, 10}, solid = {0, 255, 0, 255};
        Draw(GX_CMD_DRAW_QUADS, {{{0, 0, -0.1f}, faint, 0, 0},
                                 {{4, 0, -0.1f}, faint, 0, 0},
                                 {{4, 4, -0.1f}, faint, 0, 0},
                                 {{0, 4, -0.1f}, faint, 0, 0}});
        // Behind it.
        Draw(GX_CMD_DRAW_QUADS, {{{0, 0, -0.7f}, solid, 0, 0},
                                 {{4, 0, -0.7f}, solid, 0, 0},
                                 {{4, 4, -0.7f}, solid, 0, 0},
                                 {{0, 4, -0.7f}, solid, 0, 0}});
        Done();
        EXPECT_EQ(GXHostEfbColor(2, 2).g, before ? 0 : 255) << (before ? "before" : "after");
        EXPECT_EQ(GXHostEfbColor(2, 2).r, 0);
    }
}

TEST_F(GXRaster3DTest, DepthAfterTexturingThroughTheStagesEvaluatorKeepsWhatFailsOutAndWritesOnlyWhatIsDrawn)
{
    // The test above through two stages of the evaluator (the rasterised colour, then the previous one)
    // with a colour that varies across each quad: the faint quad's pixels fail the alpha compare, the solid
    // one behind it is hidden only when depth is compared before texturing, and a third quad behind the
    // solid one fails the depth test either way.
    Xf(0x1020, {FloatBits(2.0f / 640.0f), FloatBits(-1.0f), FloatBits(-2.0f / 480.0f), FloatBits(1.0f),
                FloatBits(-1.0f), FloatBits(-1.0f), 1});
    Bp(0x00, 1u | 1u << 4 | 1u << 10);
    Bp(0x28, 0u);
    Bp(0xC0, ColorEnv(ZERO, ZERO, ZERO, RASC));
    Bp(0xC1, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_RASA));
    Bp(0xC2, ColorEnv(ZERO, ZERO, ZERO, 0)); // the previous colour
    Bp(0xC3, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, 0));
    auto quad = [](float z, GXColor a, GXColor b)
    {
        Draw(GX_CMD_DRAW_QUADS,
             {{{0, 0, z}, a, 0, 0}, {{8, 0, z}, b, 0, 0}, {{8, 8, z}, a, 0, 0}, {{0, 8, z}, b, 0, 0}});
    };
    for (bool before : {true, false})
    {
        Clear({0, 0, 0, 255});
        Bp(0x43, uint32_t(before) << 6);
        Bp(0x40, 1u | 3u << 1 | 1u << 4);     // less or equal, written
        Bp(0xF3, 128u | 4u << 16 | 7u << 19); // alpha greater than 128
        quad(-0.1f, {255, 0, 0, 10}, {200, 0, 0, 10});
        quad(-0.7f, {0, 255, 0, 255}, {0, 250, 0, 255});
        quad(-0.9f, {0, 0, 255, 255}, {0, 0, 250, 255});
        Done();
        for (const int x : {1, 4, 6})
        {
            const GXColor c = GXHostEfbColor(x, 4);
            EXPECT_EQ(c.r, 0) << (before ? "before" : "after") << " at column " << x;
            EXPECT_EQ(c.b, 0) << (before ? "before" : "after") << " at column " << x;
            if (before)
                EXPECT_EQ(c.g, 0) << "at column " << x;
            else
                EXPECT_GE(c.g, 250) << "at column " << x;
        }
    }
}

// ---- stages sharing a map ---------------------------------------------------------------------------------

TEST_F(GXRaster3DTest, StagesReadingOneMapTakeTheTexelsOfTheirOwnCoordinates)
{
    // Three stages read one I8 map of 16 × 1 texels, column i holding 16 i + 5: stage 0 at coordinate 0
    // (scaled to the map's 16 texels) into C0, stage 1 at coordinate 1 (the same vertex coordinate scaled
    // to one texel: always column 0) as the previous colour, stage 2 at coordinate 0 again added to it. A
    // quad with s from 0 to 1 across 128 pixels shows 5 + 16 i + 5 at column i of coordinate 0; stage 1
    // taking stage 0's texel would show twice that, stage 2 taking stage 1's would show 10.
    std::vector<uint8_t> texels(GXHostTexLevelBytes(GX_TF_I8, 16, 1));
    for (int i = 0; i < 16; ++i)
        texels[size_t(i / 8 * 32 + i % 8)] = uint8_t(16 * i + 5);
    GXTexObj obj;
    GXInitTexObj(&obj, Put(texels, 0x8000), 16, 1, GX_TF_I8, GX_CLAMP, GX_CLAMP, 0);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    Orthographic();
    Cp(0x30, 0u | 60u << 6 | 60u << 12);
    Xf(0x103F, {2});
    Xf(0x1041, {5u << 7});
    Bp(0x30, 15u);
    Bp(0x31, 0u);
    Bp(0x32, 0u);
    Bp(0x33, 0u);
    Bp(0x00, 2u | 1u << 4 | 2u << 10);
    const uint32_t coord0 = 0u << 3 | 1u << 6, coord1 = 1u << 3 | 1u << 6;
    Bp(0x28, coord0 | coord1 << 12);
    Bp(0x29, coord0);
    constexpr uint32_t TO_C0 = 1u << 22, CPREV = 0, A_PREV = 0;
    Bp(0xC0, ColorEnv(ZERO, ZERO, ZERO, TEXC) | TO_C0);
    Bp(0xC1, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_TEXA) | TO_C0);
    Bp(0xC2, ColorEnv(ZERO, ZERO, ZERO, TEXC));
    Bp(0xC3, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_TEXA));
    Bp(0xC4, ColorEnv(TEXC, ZERO, ZERO, CPREV)); // previous + texel
    Bp(0xC5, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_PREV));
    const GXColor white = {255, 255, 255, 255};
    Draw(GX_CMD_DRAW_QUADS, {{{0, 0, 0}, white, 0, 0},
                             {{128, 0, 0}, white, 1, 0},
                             {{128, 8, 0}, white, 1, 1},
                             {{0, 8, 0}, white, 0, 1}});
    Done();
    for (int x = 0; x < 128; ++x)
        EXPECT_EQ(GXHostEfbColor(x, 4).r, 16 * (x / 8) + 10) << "column " << x;
}

// ---- copies into textures --------------------------------------------------------------------------------

struct CopyCase
{
    const char* name;
    uint32_t control; // BP 0x52's format bits
    uint8_t readAs;   // the texture format the next draw reads it as
    uint32_t perLine; // texels across a 32-byte line of the format's tiles (the stride's divisor)
    GXColor expected; // the texel the copy of (200, 100, 50, 144 under RGBA6) reads back as
};

TEST_F(GXRaster3DTest, ACopyIntoATextureIsReadByTheNextDrawInItsFormat)
{
    // The frame's left 8 × 8 in one colour (alpha kept by the RGBA6 format), copied into a texture of each
    // format, then drawn with that texture 1:1 at column 100: it shows what the format keeps of the colour.
    constexpr uint32_t INTENSITY = 1u << 15;
    auto fmt = [](uint32_t f) { return (f & 7) << 4 | (f >> 3 & 1) << 3; };
    const int luma = 16 + ((66 * 200 + 129 * 100 + 25 * 50 + 128) >> 8);
    const uint8_t l = uint8_t(luma), l4 = uint8_t((luma >> 4) * 17);
    const CopyCase cases[] = {
        {"I4", fmt(0) | INTENSITY, GX_TF_I4, 8, {l4, l4, l4, l4}},
        {"I8", fmt(1) | INTENSITY, GX_TF_I8, 8, {l, l, l, l}},
        {"IA4", fmt(2) | INTENSITY, GX_TF_IA4, 8, {l4, l4, l4, 0x99}},
        {"IA8", fmt(3) | INTENSITY, GX_TF_IA8, 4, {l, l, l, 144}},
        {"RGB565", fmt(4), GX_TF_RGB565, 4, {206, 101, 49, 255}},
        {"RGB5A3", fmt(5), GX_TF_RGB5A3, 4, {204, 102, 51, 146}},
        {"RGBA8", fmt(6), GX_TF_RGBA8, 2, {200, 100, 50, 144}},
        {"R8", fmt(8), GX_TF_I8, 8, {200, 200, 200, 200}},
        {"G8", fmt(9), GX_TF_I8, 8, {100, 100, 100, 100}},
        {"B8", fmt(10), GX_TF_I8, 8, {50, 50, 50, 50}},
        {"A8", fmt(7), GX_TF_I8, 8, {144, 144, 144, 144}},
        {"RA8", fmt(3), GX_TF_IA8, 4, {200, 200, 200, 144}},
        {"RG8", fmt(11), GX_TF_IA8, 4, {100, 100, 100, 200}},
    };
    Orthographic();
    for (const CopyCase& c : cases)
    {
        Bp(0x43, GX_PF_RGBA6_Z24);
        Clear({0, 0, 0, 0});
        Untextured();
        const GXColor colour = {200, 100, 50, 144};
        Draw(GX_CMD_DRAW_QUADS, {{{0, 0, 0}, colour, 0, 0},
                                 {{8, 0, 0}, colour, 0, 0},
                                 {{8, 8, 0}, colour, 0, 0},
                                 {{0, 8, 0}, colour, 0, 0}});
        const uint32_t dest = 0x8000;
        memset(memory.data() + dest, 0, 256);
        Bp(0x49, 0);
        Bp(0x4A, 7u | 7u << 10);
        Bp(0x4B, (memoryGpu + dest) >> 5);
        Bp(0x4D, 8 / c.perLine);
        Bp(0x52, c.control);
        // Read back: replace, the texel alone.
        GXTexObj obj;
        GXInitTexObj(&obj, memory.data() + dest, 8, 8, GXTexFmt(c.readAs), GX_CLAMP, GX_CLAMP, 0);
        GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
        Textured(obj, 8, 8);
        Bp(0xC0, ColorEnv(ZERO, ZERO, ZERO, TEXC));
        Bp(0xC1, AlphaEnv(A_ZERO, A_ZERO, A_ZERO, A_TEXA));
        const GXColor white = {255, 255, 255, 255};
        Draw(GX_CMD_DRAW_QUADS, {{{100, 0, 0}, white, 0, 0},
                                 {{108, 0, 0}, white, 1, 0},
                                 {{108, 8, 0}, white, 1, 1},
                                 {{100, 8, 0}, white, 0, 1}});
        Done();
        const GXColor got = GXHostEfbColor(103, 5);
        EXPECT_TRUE(got.r == c.expected.r && got.g == c.expected.g && got.b == c.expected.b &&
                    got.a == c.expected.a)
            << c.name << ": (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", " << int(got.a)
            << ")";
    }
}

// ---- what the pipe does not carry out --------------------------------------------------------------------

TEST_F(GXRaster3DTest, WhatThePipeDoesNotCarryOutIsNamedWithItsRegisterOnce)
{
    Orthographic();
    const GXColor white = {255, 255, 255, 255};
    auto quad = [&]
    {
        Draw(GX_CMD_DRAW_QUADS, {{{0, 0, 0}, white, 0, 0},
                                 {{4, 0, 0}, white, 0, 0},
                                 {{4, 4, 0}, white, 0, 0},
                                 {{0, 4, 0}, white, 0, 0}});
    };
    // A draw into the Y8 pixel format, twice; a texture copy to format 13, which no texture reads.
    Bp(0x43, 4);
    quad();
    quad();
    Bp(0x43, 0);
    Bp(0x49, 0);
    Bp(0x4A, 7u | 7u << 10);
    Bp(0x4B, (memoryGpu + 0x8000) >> 5);
    Bp(0x4D, 1);
    Bp(0x52, (13u & 7) << 4 | 1u << 3);
    quad(); // and a draw the pipe carries out
    Done();
    EXPECT_FALSE(GXHostIsFaulted());
    std::vector<std::pair<uint32_t, std::string>> named;
    for (const GXHostFault& f : GXHostGetFaults())
        if (f.kind == GX_HOST_FAULT_UNPERFORMED)
            named.push_back({f.address, f.text});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].first, 0x43u);
    EXPECT_NE(named[0].second.find("pixel format 4"), std::string::npos) << named[0].second;
    EXPECT_EQ(named[1].first, 0x52u);
    EXPECT_NE(named[1].second.find("format 13"), std::string::npos) << named[1].second;
    EXPECT_EQ(GXHostEfbColor(2, 2).r, 255); // the last quad drawn
    EXPECT_EQ(GXHostRasterDrawCount(), 1u);
}
} // namespace
