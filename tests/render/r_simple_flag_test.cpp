// Flag vertex animation: vertices moved along their normals by their freedom and place on the cloth at
// the source state's game time, the definition the pipe draws them with, padding in the display list,
// surfaces drawn still when their data cannot be animated, and the vertex-definition queries the walk
// reads display lists with.
#include "vrx/vrx_fixture.h"

#include "render/r_codemesh.h"
#include "render/r_simple_flag.h"
#include "render/r_xsurface.h"
#include "render_back/rb_state.h"
#include "render_back/rb_vtxdef.h"
#include "tools/xmodel_builder.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_skin.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t POS_FRAC = 6;
constexpr uint32_t TEX_FRAC = 10;
// Position s16 xyz with POS_FRAC, normal s16, colour 0 RGBA8, texture coordinate 0 s16 st with TEX_FRAC.
constexpr uint32_t SOURCE_VAT_A = 0x40000000u | 1u | 3u << 1 | POS_FRAC << 4 | 3u << 10 | 1u << 13 |
                                  5u << 14 | 1u << 21 | 3u << 22 | TEX_FRAC << 25;
// Position, normal and colour 0 through 16-bit indices; texture coordinate 0 likewise.
constexpr uint32_t SOURCE_VCD_LO = 3u << 9 | 3u << 11 | 3u << 13;
constexpr uint32_t SOURCE_VCD_HI = 3u;
// Quantisation registers 2 to 5 outside the walk: unsigned 8-bit, unsigned 16-bit, signed 8-bit and signed
// 16-bit, no fraction bits.
constexpr uint32_t RENDERER_GQR_WORDS[4] = {0x00040004, 0x00050005, 0x00060006, 0x00070007};

struct FlagVertex
{
    float xyz[3]; // multiples of 1/64
    float nrm[3]; // multiples of 1/16384
    uint8_t rgba[4];
    float st[2]; // multiples of 1/1024
};

void Put16(uint8_t* p, int v)
{
    p[0] = uint8_t(uint32_t(v) >> 8);
    p[1] = uint8_t(v);
}

float Float(const uint8_t* p)
{
    uint32_t u;
    memcpy(&u, p, 4);
    return std::bit_cast<float>(__builtin_bswap32(u));
}

// The flag's displacement along its normal, in double precision with the true sine.
double ReferenceDisplacement(const FlagVertex& v, double t)
{
    const double u = 1.0 - v.st[0], w = 1.0 - v.st[1], pi = 3.14159265358979323846;
    const double a = 3.623052 * u + 0.2533467 * w + 1.8 * pi * t;
    const double b = 8.250308 * u - 1.454767 * w + 3.0 * pi * t;
    const double c = 19.57771 * u + 5.245831 * w + 2.4 * pi * t;
    return (7.5 * std::sin(a) + 3.0 * std::sin(b) + 1.7 * std::sin(c)) * v.rgba[3] / 256.0;
}

// A flag surface in the test memory the pipe sees: four arrays, each the whole of its own vertex pool,
// and a display list of one triangle list whose vertex n fetches element n of every array.
class SimpleFlagTest : public vrxtest::VrxRingWorkTest
{
  protected:
    std::vector<FlagVertex> verts;
    GfxPool pools[4] = {};
    vrxComponent comps[4] = {};
    vrxVtxDef def = {};
    GfxWiiSurface surf = {};
    std::unique_ptr<GfxCmdBufSourceState> source = std::make_unique<GfxCmdBufSourceState>();
    GfxCmdBufContext context = {};
    uint8_t* list = nullptr;
    std::array<vrxGQR, 4> savedGqrs;

    void SetUp() override
    {
        SetUpRingWork(256 * 1024);
        context.source = source.get();
        // The renderer's register values, as the console's start-up leaves them.
        savedGqrs = {vrxGQRs[2], vrxGQRs[3], vrxGQRs[4], vrxGQRs[5]};
        for (int i = 0; i < 4; ++i)
            vrxGQRs[2 + i] = vrxGQRFromWord(RENDERER_GQR_WORDS[i]);
        // One plain stage, as a material's pass would leave for the draw.
        vrxTevResetForTest();
        vrxClearGP();
        vrxBeginTevStage();
        vrxEndTevStage();
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            vrxGQRs[2 + i] = savedGqrs[i];
        vrxTevResetForTest();
        VrxRingWorkTest::TearDown();
    }

    void SetTime(float t) { source->input.consts[CONST_SRC_CODE_GAMETIME][3] = t; }

    // Arrays at 0 (positions, 6 bytes), 8 KB (normals, 6), 16 KB (colours, 4) and 24 KB (texture
    // coordinates, 4); the list at 32 KB.
    void Build(std::vector<FlagVertex> v)
    {
        verts = std::move(v);
        const uint16_t n = uint16_t(verts.size());
        uint8_t* m = memory.data();
        for (uint16_t i = 0; i < n; ++i)
        {
            const FlagVertex& f = verts[i];
            for (int k = 0; k < 3; ++k)
            {
                Put16(m + 6 * i + 2 * k, int(std::lround(f.xyz[k] * (1 << POS_FRAC))));
                Put16(m + 8192 + 6 * i + 2 * k, int(std::lround(f.nrm[k] * 16384)));
            }
            memcpy(m + 16384 + 4 * i, f.rgba, 4);
            for (int k = 0; k < 2; ++k)
                Put16(m + 24576 + 4 * i + 2 * k, int(std::lround(f.st[k] * (1 << TEX_FRAC))));
        }
        const uint8_t attrs[4] = {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0};
        const uint16_t strides[4] = {6, 6, 4, 4};
        for (int c = 0; c < 4; ++c)
        {
            GfxVertexPool& p = pools[c].vertex;
            p.Type = GFX_POOL_TYPE_VERTEX;
            p.NVerts = n;
            p.Stride = uint8_t(strides[c]);
            p.NComps = 1;
            p.Base = m + 8192 * c;
            comps[c] = {attrs[c], 0, strides[c], p.Base};
        }
        list = m + 32768;
        memset(list, 0, 4096);
        list[0] = GPU_PRIM_TRIANGLELIST;
        Put16(list + 1, n);
        for (uint16_t i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c)
                Put16(list + 3 + 8 * i + 2 * c, i);
        def = {};
        def.VatA = SOURCE_VAT_A;
        def.VatB = 0x80000000u;
        def.VatC = 0;
        def.MaskA = def.MaskB = def.MaskC = 0xFFFFFFFFu;
        def.NComponents = 4;
        def.Components = comps;
        def.DisplayList = list;
        def.DLSize = (3 + 8 * n + 31) & ~31u;
        def.VCD = {SOURCE_VCD_LO, SOURCE_VCD_HI};
        def.nTriangles = n / 3;
        surf = {4, pools, &def};
    }

    // The ring filled with a pattern, so that a vertex the walk did not write shows.
    vrxVtxDef* Animate()
    {
        memset(vrxRenderWork, 0xCD, vrxRenderWorkSize);
        return CreateSimpleFlagVtxDef(&surf, &context);
    }

    static void ExpectRendererRegisters()
    {
        for (int i = 0; i < 4; ++i)
        {
            const vrxGQR want = vrxGQRFromWord(RENDERER_GQR_WORDS[i]);
            EXPECT_EQ(vrxGQRs[2 + i].Load.Type, want.Load.Type) << i;
            EXPECT_EQ(vrxGQRs[2 + i].Load.Scale, want.Load.Scale) << i;
            EXPECT_EQ(vrxGQRs[2 + i].Store.Type, want.Store.Type) << i;
            EXPECT_EQ(vrxGQRs[2 + i].Store.Scale, want.Store.Scale) << i;
        }
    }
};

FlagVertex Vertex(float x, float y, float z, uint8_t alpha, float s, float t)
{
    // Near (0, 0.6, 0.8), in the normal's 1/16384 steps.
    // Everything as the stored numbers give it back.
    auto q = [](float f, int frac) { return float(std::lround(f * (1 << frac))) / float(1 << frac); };
    FlagVertex v{{q(x, POS_FRAC), q(y, POS_FRAC), q(z, POS_FRAC)},
                 {0.0f, 9830.0f / 16384, 13107.0f / 16384},
                 {10, 20, 30, alpha},
                 {q(s, TEX_FRAC), q(t, TEX_FRAC)}};
    return v;
}

TEST_F(SimpleFlagTest, VerticesMoveAlongTheirNormalsByTheirFreedomAndPlaceOnTheCloth)
{
    struct Case
    {
        const char* what;
        FlagVertex v;
        float time;
        bool still;
    };
    const Case cases[] = {
        {"alpha 0 stays where it is stored", Vertex(1.5f, -2.25f, 40.0f, 0, 0.3f, 0.6f), 1.7f, true},
        {"s = t = 1 at T = 0 is still", Vertex(-3.0f, 8.0f, 2.5f, 255, 1.0f, 1.0f), 0.0f, true},
        {"alpha 255 mid-cloth", Vertex(0.5f, 0.5f, 0.5f, 255, 0.25f, 0.75f), 0.5f, false},
        {"alpha 128 at the far corner", Vertex(100.0f, 0.0f, -7.0f, 128, 0.0f, 0.0f), 2.25f, false},
        {"alpha 1 late", Vertex(12.0f, 6.0f, 3.0f, 1, 0.5f, 0.125f), 3.0f, false},
        {"alpha 255 at the attached edge, later", Vertex(0.0f, 0.0f, 0.0f, 255, 1.0f, 0.5f), 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build({c.v, c.v, c.v});
        SetTime(c.time);
        const vrxVtxDef* out = Animate();
        ASSERT_NE(out, &def);
        const uint8_t* p = static_cast<const uint8_t*>(out->Components[0].Base);
        const uint8_t* n = static_cast<const uint8_t*>(out->Components[1].Base);
        const double d = ReferenceDisplacement(c.v, c.time);
        for (int k = 0; k < 3; ++k)
        {
            // The normal goes out as it came in, as floats.
            EXPECT_EQ(Float(n + 4 * k), c.v.nrm[k]);
            if (c.still)
                EXPECT_EQ(Float(p + 4 * k), c.v.xyz[k]) << k;
            else
                EXPECT_NEAR(Float(p + 4 * k), c.v.xyz[k] + c.v.nrm[k] * d, 2e-4) << k;
        }
        ExpectRendererRegisters();
    }
}

TEST_F(SimpleFlagTest, TheFreestVertexMovesAtMostTwelvePointOneFiveAlongItsNormal)
{
    std::vector<FlagVertex> grid;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
            grid.push_back(Vertex(0, 0, 0, 255, i / 10.0f, j / 10.0f));
    grid.resize(grid.size() / 3 * 3);
    Build(grid);
    double largest = 0;
    for (float t : {0.0f, 0.37f, 1.0f, 5.5f, 123.25f})
    {
        SetTime(t);
        const vrxVtxDef* out = Animate();
        ASSERT_NE(out, &def);
        const uint8_t* p = static_cast<const uint8_t*>(out->Components[0].Base);
        for (size_t i = 0; i < grid.size(); ++i)
        {
            const float x = Float(p + 12 * i), y = Float(p + 12 * i + 4), z = Float(p + 12 * i + 8);
            EXPECT_EQ(x, 0.0f) << i;
            // Along the normal (0, 0.6, 0.8): y and z in that ratio.
            const double along = z / grid[i].nrm[2];
            EXPECT_NEAR(y, along * grid[i].nrm[1], 1e-4) << i;
            EXPECT_LE(std::fabs(along), 12.2 * 255 / 256) << i;
            largest = std::max(largest, std::fabs(along));
        }
    }
    // Some vertex comes near the waves' full reach.
    EXPECT_GT(largest, 9.0);
}

TEST_F(SimpleFlagTest, TheDefinitionIsACopyWithFloatPositionsAndNormalsThatThePipeDraws)
{
    Build(
        {Vertex(1, 2, 3, 255, 0.2f, 0.4f), Vertex(4, 5, 6, 0, 0.6f, 0.8f), Vertex(7, 8, 9, 64, 0.9f, 0.1f)});
    SetTime(0.75f);
    const vrxVtxDef saved = def;
    const vrxComponent savedComps[4] = {comps[0], comps[1], comps[2], comps[3]};
    vrxVtxDef* out = Animate();
    ASSERT_NE(out, &def);
    EXPECT_EQ(out->VatA, 0x40E17009u | TEX_FRAC << 25);
    EXPECT_EQ(out->VatB, def.VatB);
    EXPECT_EQ(out->VatC, def.VatC);
    EXPECT_EQ(out->MaskA, def.MaskA);
    EXPECT_EQ(out->VCD.vcd_lo, def.VCD.vcd_lo);
    EXPECT_EQ(out->VCD.vcd_hi, def.VCD.vcd_hi);
    EXPECT_EQ(out->DisplayList, def.DisplayList);
    EXPECT_EQ(out->DLSize, def.DLSize);
    EXPECT_EQ(out->nTriangles, def.nTriangles);
    ASSERT_NE(out->Components, comps);
    EXPECT_EQ(out->NComponents, 4);
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(out->Components[c].Attr, comps[c].Attr);
        EXPECT_EQ(out->Components[c].Stride, c < 2 ? 12 : comps[c].Stride);
        if (c < 2)
        {
            const auto* b = static_cast<uint8_t*>(out->Components[c].Base);
            EXPECT_TRUE(b >= vrxRenderWork && b + 36 <= vrxRenderWork + vrxRenderWorkSize);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
        }
        else
            EXPECT_EQ(out->Components[c].Base, comps[c].Base);
        // The stored surface keeps its own.
        EXPECT_EQ(memcmp(&comps[c], &savedComps[c], sizeof(vrxComponent)), 0);
    }
    EXPECT_EQ(memcmp(&def, &saved, sizeof(def)), 0);

    // The pipe reads the floats, the stored colours and texture coordinates.
    vrxMeshSection section = {};
    section.VtxDef = out;
    NewBytes();
    vrxRenderSection(&section, 0);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    const std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
    ASSERT_FALSE(draws.empty());
    std::span<const GXHostVertex> drawn = GXHostGetVertices(draws.back());
    ASSERT_EQ(drawn.size(), 3u);
    const uint8_t* p = static_cast<const uint8_t*>(out->Components[0].Base);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(drawn[i].pos[k], Float(p + 12 * i + 4 * k));
            EXPECT_EQ(drawn[i].nrm[k], verts[i].nrm[k]);
        }
        EXPECT_EQ(drawn[i].color[0].a, verts[i].rgba[3]);
        EXPECT_EQ(drawn[i].color[0].b, verts[i].rgba[2]);
        EXPECT_EQ(drawn[i].tex[0][0], verts[i].st[0]);
        EXPECT_EQ(drawn[i].tex[0][1], verts[i].st[1]);
    }
    // Only the moving vertices moved.
    EXPECT_NE(Float(p + 8), 3.0f);
    EXPECT_EQ(Float(p + 12 + 8), 6.0f);
}

TEST_F(SimpleFlagTest, PaddingIsSkippedAndEndsTheWalkAtTheListsEnd)
{
    Build({Vertex(1, 1, 1, 0, 0, 0), Vertex(2, 2, 2, 0, 0, 0), Vertex(3, 3, 3, 0, 0, 0)});
    // Two padding bytes, a draw of vertex 2, three padding bytes, a draw of vertices 0 and 1, padding to
    // the end of 64 bytes.
    memset(list, 0, 64);
    uint8_t* at = list + 2;
    at[0] = GPU_PRIM_POINTLIST;
    Put16(at + 1, 1);
    for (int c = 0; c < 4; ++c)
        Put16(at + 3 + 2 * c, 2);
    at += 11 + 3;
    at[0] = GPU_PRIM_LINELIST;
    Put16(at + 1, 2);
    for (int v = 0; v < 2; ++v)
        for (int c = 0; c < 4; ++c)
            Put16(at + 3 + 8 * v + 2 * c, v);
    def.DLSize = 64;
    const vrxVtxDef* out = Animate();
    ASSERT_NE(out, &def);
    const uint8_t* p = static_cast<const uint8_t*>(out->Components[0].Base);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Float(p + 12 * i + 4 * k), float(i + 1)) << i << " " << k;
    ExpectRendererRegisters();
}

TEST_F(SimpleFlagTest, ASurfaceItsDataCannotAnimateIsDrawnStill)
{
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"no normal component", [this] { def.NComponents = 1; }},
        {"a normal with binormal and tangent", [this] { comps[1].Attr = 25; }},
        {"texture coordinates sent directly", [this] { def.VCD.vcd_hi = 1; }},
        {"colours not sent", [this] { def.VCD.vcd_lo &= ~(3u << 13); }},
        {"positions inside a pool they do not begin",
         [this]
         {
             pools[0].vertex.Base = memory.data() + 8190 - 6 * 3;
             pools[0].vertex.NVerts = 4;
         }},
        {"no pool for the normals", [this] { pools[1].Type = 3; }},
        {"colours outside every pool", [this] { comps[2].Base = memory.data() + 40000; }},
        {"a position index at its pool's vertex count", [this] { Put16(list + 3 + 16, 3); }},
        {"a normal index past its pool", [this] { Put16(list + 3 + 2, 700); }},
        {"a colour index past its pool", [this] { Put16(list + 3 + 8 + 4, 3); }},
        {"a texture index past its pool", [this] { Put16(list + 3 + 6, 0xFFFF); }},
        {"a pool shorter than its array's stride says", [this] { comps[3].Stride = 8; }},
        {"a draw whose vertices run past the list's end", [this] { Put16(list + 1, 4); }},
        {"a draw cut in its count at the list's end",
         [this]
         {
             list[def.DLSize - 2] = GPU_PRIM_TRIANGLELIST;
             list[def.DLSize - 1] = 0;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build({Vertex(1, 2, 3, 255, 0.2f, 0.4f), Vertex(4, 5, 6, 200, 0.6f, 0.8f),
               Vertex(7, 8, 9, 64, 0.9f, 0.1f)});
        c.spoil();
        SetTime(1.25f);
        EXPECT_EQ(Animate(), &def);
        ExpectRendererRegisters();
    }
}

TEST_F(SimpleFlagTest, ASurfaceWithoutADefinitionGetsNone)
{
    Build({Vertex(1, 2, 3, 255, 0.2f, 0.4f), Vertex(4, 5, 6, 200, 0.6f, 0.8f),
           Vertex(7, 8, 9, 64, 0.9f, 0.1f)});
    surf.vtxDef = nullptr;
    EXPECT_EQ(Animate(), nullptr);
}

// The world builder's cloth, as the yard's flag carries it, is what the walk reads: at the pole (freedom
// 0) it stays where it is stored; elsewhere it moves along its normal (+y) alone, and at the far edge it
// waves.
TEST_F(SimpleFlagTest, TheBuildersClothStaysAtThePoleAndWavesAtTheFarEdge)
{
    const float mins[3] = {0, -1, 136}, maxs[3] = {96, 1, 196};
    XSurfaceGeometry g;
    GfxWiiSurface cloth{};
    XBuildClothGeometry(mins, maxs, 9, 6, &g, &cloth);
    SetTime(0.75f);
    memset(vrxRenderWork, 0xCD, vrxRenderWorkSize);
    const vrxVtxDef* out = CreateSimpleFlagVtxDef(&cloth, &context);
    ASSERT_NE(out, cloth.vtxDef);
    const uint8_t* p = static_cast<const uint8_t*>(out->Components[0].Base);
    float farthest = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 9; ++c)
        {
            const uint8_t* v = p + 12 * (r * 9 + c);
            EXPECT_EQ(Float(v), 12.0f * float(c)) << r << " " << c;
            EXPECT_EQ(Float(v + 8), 136.0f + 12.0f * float(r)) << r << " " << c;
            if (c == 0)
            {
                EXPECT_EQ(Float(v + 4), 0.0f) << r;
            }
            if (c == 8)
                farthest = std::max(farthest, std::fabs(Float(v + 4)));
        }
    EXPECT_GT(farthest, 1.0f);
    ExpectRendererRegisters();
}

TEST_F(SimpleFlagTest, APoolIsFoundByTheStartOfItsData)
{
    Build({Vertex(1, 2, 3, 255, 0.2f, 0.4f), Vertex(4, 5, 6, 200, 0.6f, 0.8f),
           Vertex(7, 8, 9, 64, 0.9f, 0.1f)});
    GfxPool more[3] = {};
    more[0].skin.Type = 2; // a skin pool, whose fields where a vertex pool has its Base are not one
    more[1] = pools[1];
    more[2] = pools[1];
    more[2].vertex.NVerts = 99;
    GfxWiiSurface s{3, more, &def};
    EXPECT_EQ(GetPoolForComponent(&s, &comps[1]), &more[1].vertex);
    EXPECT_EQ(GetPoolForComponent(&s, &comps[0]), nullptr);
    vrxComponent none = comps[1];
    none.Base = nullptr;
    more[0] = {};
    more[0].vertex.Type = GFX_POOL_TYPE_VERTEX; // with no data either
    EXPECT_EQ(GetPoolForComponent(&s, &none), nullptr);
}

TEST(VertexDefinitionQueries, ReadTheFormatAndDescriptorWordsAndTheComponentOrder)
{
    // Position and normal as 16-bit indices, texture coordinate 1 as an 8-bit index.
    vrxComponent comps[3] = {
        {GX_VA_POS, 0, 6, nullptr}, {GX_VA_NRM, 0, 6, nullptr}, {GX_VA_TEX0 + 1, 0, 4, nullptr}};
    vrxVtxDef def = {};
    def.NComponents = 3;
    def.Components = comps;
    def.VCD = {3u << 9 | 3u << 11, 2u << 2};
    def.VatA = 7u << 4 | 11u << 25;
    def.VatB = 5u << 4;
    def.VatC = 9u << 27;
    EXPECT_EQ(R_WiiGetIndexStride(&def), 5);
    struct Case
    {
        int attr;
        int type;
        unsigned int frac;
        int offset;
    };
    const Case cases[] = {
        {GX_VA_POS, 3, 7, 0},      {GX_VA_NRM, 3, 0, 2},   {GX_VA_CLR0, 0, 0, -1}, {GX_VA_TEX0, 0, 11, -1},
        {GX_VA_TEX0 + 1, 2, 5, 4}, {GX_VA_TEX7, 0, 9, -1}, {0, -1, 0, -1},         {25, -1, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attr);
        EXPECT_EQ(R_WiiGetComponentAttrType(&def, c.attr), c.type);
        EXPECT_EQ(R_WiiGetComponentFrac(&def, c.attr), c.frac);
        EXPECT_EQ(R_WiiGetComponentIndexOffset(&def, c.attr), c.offset);
    }
}
} // namespace
