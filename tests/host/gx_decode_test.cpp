// The pipe's command decoder: hand-written streams and the commands, state and vertices they decode to;
// GPU addresses and the faults of commands that reach outside them; the hash of a frame's bytes and the
// log of them that a run writes at its flips.
#include "tests/host/gx_fixture.h"

#include "host/gx/gx_fifo_log.h"
#include "host/lc/lc.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace
{
using namespace gxtest;

// ---- golden streams --------------------------------------------------------------------------------

struct Golden
{
    const char* name;
    // Writes the stream (and anything it reads into the test memory); returns what the log must hold.
    std::function<std::vector<Tuple>(GXTest&, uint32_t memoryGpu)> build;
    std::function<void(const GXHostState&)> checkState;
};

class GXGoldenTest : public GXTest, public ::testing::WithParamInterface<int>
{
  public:
    using GXTest::Place;
};

float Row(int r, int c)
{
    return float(r * 4 + c) + 0.25f;
}

const Golden GOLDEN[] = {
    {"CpBpAndSingleXfLoads",
     [](GXTest&, uint32_t)
     {
         Write(Bytes().Cp(0x50, 0x200).Bp(0x41, 0x123456));
         Xf(0x1008, {0x21});
         return std::vector<Tuple>{
             {GX_HOST_KIND_CP, GX_CMD_LOAD_CP, 0, 0x50, 0x200, 1},
             {GX_HOST_KIND_BP, GX_CMD_LOAD_BP, 0, 0x41, 0x123456, 1},
             {GX_HOST_KIND_XF, GX_CMD_LOAD_XF, 0, 0x1008, 0x21, 1},
         };
     },
     [](const GXHostState& s)
     {
         EXPECT_EQ(s.cp[0x50], 0x200u);
         EXPECT_EQ(s.bp[0x41], 0x123456u); // the address byte is not part of the data
         EXPECT_EQ(s.xf[0x08], 0x21u);
     }},
    {"XfMatrixLoad",
     [](GXTest&, uint32_t)
     {
         float m[3][4];
         for (int r = 0; r < 3; ++r)
             for (int c = 0; c < 4; ++c)
                 m[r][c] = Row(r, c);
         GXLoadPosMtxImm(m, 57);
         return std::vector<Tuple>{{GX_HOST_KIND_XF, GX_CMD_LOAD_XF, 0, 57 * 4, FloatBits(Row(0, 0)), 12}};
     },
     [](const GXHostState& s)
     {
         for (int i = 0; i < 12; ++i)
             EXPECT_EQ(s.xfMemory[57 * 4 + i], FloatBits(Row(i / 4, i % 4))) << i;
         EXPECT_EQ(s.xfMemory[57 * 4 + 12], 0u);
     }},
    {"DisplayListFollowedAndBack",
     [](GXTest& t, uint32_t)
     {
         uint32_t list = static_cast<GXGoldenTest&>(t).Place(Bytes().Bp(0x41, 0xABCDEF).PadTo(32), 0x100);
         Cp(0x30, 0x3C);
         Call(list, 32);
         Bp(0x42, 0x12);
         return std::vector<Tuple>{
             {GX_HOST_KIND_CP, GX_CMD_LOAD_CP, 0, 0x30, 0x3C, 1},
             {GX_HOST_KIND_CALL, GX_CMD_CALL_DL, 0, list, 32, 0},
             {GX_HOST_KIND_BP, GX_CMD_LOAD_BP, 1, 0x41, 0xABCDEF, 1},
             {GX_HOST_KIND_NOP, GX_CMD_NOP, 1, 0, 0, 27},
             {GX_HOST_KIND_BP, GX_CMD_LOAD_BP, 0, 0x42, 0x12, 1},
         };
     },
     [](const GXHostState& s)
     {
         EXPECT_EQ(s.bp[0x41], 0xABCDEFu);
         EXPECT_EQ(s.bp[0x42], 0x12u);
     }},
    {"NoOperationPadding",
     [](GXTest&, uint32_t)
     {
         Bp(0x41, 1);
         Nops(31); // what a flush of the gather pipe pads with
         Bp(0x41, 2);
         return std::vector<Tuple>{
             {GX_HOST_KIND_BP, GX_CMD_LOAD_BP, 0, 0x41, 1, 1},
             {GX_HOST_KIND_NOP, GX_CMD_NOP, 0, 0, 0, 31},
             {GX_HOST_KIND_BP, GX_CMD_LOAD_BP, 0, 0x41, 2, 1},
         };
     },
     [](const GXHostState& s) { EXPECT_EQ(s.bp[0x41], 2u); }},
};

TEST_P(GXGoldenTest, DecodesToItsTuplesAndState)
{
    const Golden& g = GOLDEN[GetParam()];
    std::vector<Tuple> expected = g.build(*this, memoryGpu);
    GXFlush();
    EXPECT_FALSE(GXHostIsFaulted());
    EXPECT_EQ(LoggedTuples(), expected);
    g.checkState(GXHostGetState());
}

INSTANTIATE_TEST_SUITE_P(Streams, GXGoldenTest, ::testing::Range(0, int(std::size(GOLDEN))),
                         [](const ::testing::TestParamInfo<int>& param) { return GOLDEN[param.param].name; });

// ---- draws -----------------------------------------------------------------------------------------

// Vertex format 1: position x, y, z, normal and texture coordinate s, t as floats, colour 0 as RGBA8.
constexpr uint32_t VAT_A_FLOATS = 0x1 | 4u << 1 | 4u << 10 | 1u << 13 | 5u << 14 | 1u << 21 | 4u << 22;

GXHostVertex Element(int i)
{
    GXHostVertex v = {};
    v.present = GX_HOST_VTX_POS | GX_HOST_VTX_NRM | GX_HOST_VTX_CLR0 | GX_HOST_VTX_TEX0;
    float pos[3] = {float(i), float(i) + 0.5f, -float(i)};
    float nrm[3] = {0.25f * float(i), 1.0f, -0.5f};
    memcpy(v.pos, pos, sizeof(pos));
    memcpy(v.nrm, nrm, sizeof(nrm));
    v.color[0] = {uint8_t(10 * i), uint8_t(20 * i), uint8_t(30 * i), 255};
    v.tex[0][0] = 0.125f * float(i);
    v.tex[0][1] = 1.0f - 0.125f * float(i);
    return v;
}

void ExpectVertex(const GXHostVertex& got, const GXHostVertex& want, int index)
{
    SCOPED_TRACE("vertex " + std::to_string(index));
    EXPECT_EQ(got.present, want.present);
    for (int c = 0; c < 3; ++c)
    {
        if (want.present & GX_HOST_VTX_POS)
        {
            EXPECT_EQ(got.pos[c], want.pos[c]) << "position " << c;
        }
        if (want.present & GX_HOST_VTX_NRM)
        {
            EXPECT_EQ(got.nrm[c], want.nrm[c]) << "normal " << c;
        }
        if (want.present & GX_HOST_VTX_NBT)
        {
            EXPECT_EQ(got.binormal[c], want.binormal[c]) << "binormal " << c;
            EXPECT_EQ(got.tangent[c], want.tangent[c]) << "tangent " << c;
        }
    }
    if (want.present & GX_HOST_VTX_CLR0)
    {
        EXPECT_EQ(memcmp(&got.color[0], &want.color[0], 4), 0) << "colour";
    }
    for (int n = 0; n < 8; ++n)
    {
        if (want.present & (GX_HOST_VTX_TEX0 << n))
        {
            EXPECT_EQ(got.tex[n][0], want.tex[n][0]) << "s of " << n;
            EXPECT_EQ(got.tex[n][1], want.tex[n][1]) << "t of " << n;
        }
    }
    EXPECT_EQ(got.posMtx, want.posMtx);
}

struct DrawKind
{
    uint8_t primitive;
    int vertices;
};
constexpr DrawKind DRAW_KINDS[] = {
    {GX_CMD_DRAW_QUADS, 4},        {GX_CMD_DRAW_TRIANGLES, 3}, {GX_CMD_DRAW_TRIANGLE_STRIP, 5},
    {GX_CMD_DRAW_TRIANGLE_FAN, 5}, {GX_CMD_DRAW_LINES, 2},     {GX_CMD_DRAW_LINE_STRIP, 3},
    {GX_CMD_DRAW_POINTS, 2},
};

using GXDrawTest = GXTest;

// Every draw kind with its attributes sent directly, and as 8-bit and 16-bit indices into arrays whose
// elements the vertices take in reverse order.
TEST_F(GXDrawTest, EachDrawKindWithDirectAndIndexedAttributes)
{
    constexpr uint32_t POS_ARRAY = 0x000, NRM_ARRAY = 0x100, CLR_ARRAY = 0x200, TEX_ARRAY = 0x300;
    Bytes pos, nrm, clr, tex;
    for (int i = 0; i < 8; ++i)
    {
        GXHostVertex e = Element(i);
        pos.F32(e.pos[0]).F32(e.pos[1]).F32(e.pos[2]);
        nrm.F32(e.nrm[0]).F32(e.nrm[1]).F32(e.nrm[2]);
        clr.U8(e.color[0].r).U8(e.color[0].g).U8(e.color[0].b).U8(e.color[0].a);
        tex.F32(e.tex[0][0]).F32(e.tex[0][1]);
    }
    const uint32_t bases[4] = {Place(pos, POS_ARRAY), Place(nrm, NRM_ARRAY), Place(clr, CLR_ARRAY),
                               Place(tex, TEX_ARRAY)};
    const int arrays[4] = {0, 1, 2, 4};
    const uint32_t strides[4] = {12, 12, 4, 8};
    for (int a = 0; a < 4; ++a)
    {
        Cp(uint8_t(0xA0 + arrays[a]), bases[a]);
        Cp(uint8_t(0xB0 + arrays[a]), strides[a]);
    }
    Cp(0x71, VAT_A_FLOATS);
    for (uint32_t desc : {1u, 2u, 3u})
        for (const DrawKind& kind : DRAW_KINDS)
        {
            SCOPED_TRACE("descriptor " + std::to_string(desc) + ", primitive " +
                         std::to_string(kind.primitive));
            GXHostClearLog();
            Cp(0x50, desc << 9 | desc << 11 | desc << 13);
            Cp(0x60, desc);
            GXWGPipeU8(kind.primitive | 1);
            GXWGPipeU16(uint16_t(kind.vertices));
            for (int v = 0; v < kind.vertices; ++v)
            {
                const int element = desc == 1 ? v : kind.vertices - 1 - v;
                GXHostVertex e = Element(element);
                if (desc == 1)
                {
                    for (float f : e.pos)
                        GXWGPipeF32(f);
                    for (float f : e.nrm)
                        GXWGPipeF32(f);
                    GXWGPipeU32(uint32_t(e.color[0].r) << 24 | e.color[0].g << 16 | e.color[0].b << 8 | 255);
                    GXWGPipeF32(e.tex[0][0]);
                    GXWGPipeF32(e.tex[0][1]);
                }
                else
                {
                    for (int a = 0; a < 4; ++a)
                        desc == 2 ? GXWGPipeU8(uint8_t(element)) : GXWGPipeU16(uint16_t(element));
                }
            }
            GXFlush();
            ASSERT_FALSE(GXHostIsFaulted());
            std::vector<GXHostCommand> draws = LoggedDraws();
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].opcode, kind.primitive | 1);
            EXPECT_EQ(draws[0].value, kind.primitive);
            EXPECT_EQ(draws[0].format, 1);
            std::span<const GXHostVertex> got = GXHostGetVertices(draws[0]);
            ASSERT_EQ(got.size(), size_t(kind.vertices));
            for (int v = 0; v < kind.vertices; ++v)
                ExpectVertex(got[size_t(v)], Element(desc == 1 ? v : kind.vertices - 1 - v), v);
        }
}

// The particle cloud's list: positions as signed 16-bit indexed triples with 15 fraction bits, float
// texture coordinates through 8-bit indices, the position matrix index sent with each vertex.
TEST_F(GXDrawTest, ParticleCloudListDecodesToItsPositionsAndCorners)
{
    constexpr int PARTICLES = 1024;
    constexpr uint32_t POSITIONS = 0x0, CORNERS = 0x1800, LIST = 0x1820, LIST_BYTES = 24608;
    Bytes positions;
    std::vector<float> coords;
    uint32_t seed = 1;
    auto jitter = [&]
    {
        seed = seed * 1103515245u + 12345u;
        return float(seed >> 16 & 0x7FFF) / 32767.0f;
    };
    for (int p = 0; p < PARTICLES; ++p)
    {
        const int x = p / 128, y = p / 16 % 8, z = p % 16;
        const float c[3] = {-1.0f + 0.25f * (float(x) + jitter()), -1.0f + 0.25f * (float(y) + jitter()),
                            -1.0f + 0.125f * (float(z) + jitter())};
        for (float f : c)
        {
            long v = std::lround(std::trunc(f * 32767.0f));
            positions.U16(uint32_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v) & 0xFFFF);
            coords.push_back(f);
        }
    }
    const float corner[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    Bytes corners;
    for (const auto& c : corner)
        corners.F32(c[0]).F32(c[1]);
    Bytes list;
    list.U8(GX_CMD_DRAW_TRIANGLES).U16(6 * PARTICLES);
    for (int p = 0; p < PARTICLES; ++p)
        for (int k : {0, 1, 2, 2, 1, 3})
            list.U8(uint32_t(3 * k)).U16(uint32_t(p)).U8(uint32_t(k));
    ASSERT_EQ(list.size(), 24579u);
    list.PadTo(32);
    ASSERT_EQ(list.size(), size_t(LIST_BYTES));
    Cp(0xA0, Place(positions, POSITIONS));
    Cp(0xB0, 6);
    Cp(0xA4, Place(corners, CORNERS));
    Cp(0xB4, 8);
    Cp(0x70, 0x412000F7);
    Cp(0x50, 0x601);
    Cp(0x60, 2);
    const uint32_t listGpu = Place(list, LIST);
    GXFlush();
    GXHostClearLog();
    Call(listGpu, LIST_BYTES);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted());

    const std::vector<Tuple> expected = {
        {GX_HOST_KIND_CALL, GX_CMD_CALL_DL, 0, listGpu, LIST_BYTES, 0},
        {GX_HOST_KIND_DRAW, GX_CMD_DRAW_TRIANGLES, 1, 0, GX_CMD_DRAW_TRIANGLES, 6 * PARTICLES},
        {GX_HOST_KIND_NOP, GX_CMD_NOP, 1, 0, 0, 29},
    };
    EXPECT_EQ(LoggedTuples(), expected);
    std::span<const GXHostVertex> got = GXHostGetVertices(LoggedDraws().at(0));
    ASSERT_EQ(got.size(), size_t(6 * PARTICLES));
    int index = 0;
    for (int p = 0; p < PARTICLES; ++p)
        for (int k : {0, 1, 2, 2, 1, 3})
        {
            const GXHostVertex& v = got[size_t(index++)];
            ASSERT_EQ(v.present, GX_HOST_VTX_POSMTX | GX_HOST_VTX_POS | GX_HOST_VTX_TEX0);
            ASSERT_EQ(v.posMtx, 3 * k);
            for (int c = 0; c < 3; ++c)
            {
                const uint8_t* stored = positions.b.data() + 6 * p + 2 * c;
                ASSERT_EQ(v.pos[c], float(int16_t(stored[0] << 8 | stored[1])) / 32768.0f);
                ASSERT_NEAR(v.pos[c], coords[size_t(3 * p + c)], 1.0f / 16384.0f);
            }
            ASSERT_EQ(v.tex[0][0], corner[k][0]);
            ASSERT_EQ(v.tex[0][1], corner[k][1]);
        }
    EXPECT_GE(got[0].pos[0], -1.0f);
    EXPECT_LE(got[0].pos[0], -0.75f);
    EXPECT_GE(got[0].pos[2], -1.0f);
    EXPECT_LE(got[0].pos[2], -0.875f);
    EXPECT_GE(got.back().pos[1], 0.75f);
    EXPECT_GE(got.back().pos[2], 0.875f);
}

// A list's draw whose indices were checked once is not checked vertex by vertex again while its bytes and
// arrays stay as they were; whatever changes between two calls, the second call gets its own result.
struct RecheckCase
{
    const char* name;
    // Changes the list (at `list` in the test memory) or the arrays between two calls.
    std::function<void(GXTest&, uint8_t* list)> change;
    int faultVertex;      // -1: the call passes
    uint32_t index;       // the faulting index, or the index vertex 57 takes
    uint32_t baseFromEnd; // of the array: bytes before the end of the test memory's range
    uint32_t stride;
};

class GXRecheckTest : public GXTest, public ::testing::WithParamInterface<int>
{
  public:
    // The GPU address `bytes` before the end of the test memory's range.
    uint32_t FromEnd(uint32_t bytes) const { return memoryGpu + MEMORY_BYTES - bytes; }
};

constexpr int RECHECK_VERTICES = 200;
constexpr int RECHECK_ELEMENTS = 16;

// Vertex v's index, 16 bits, after the draw's 3 bytes.
void SetIndex(uint8_t* list, int v, uint32_t index)
{
    list[3 + 2 * v] = uint8_t(index >> 8);
    list[4 + 2 * v] = uint8_t(index);
}

const RecheckCase RECHECKS[] = {
    {"IndexRewrittenInPlacePastItsArray", [](GXTest&, uint8_t* list) { SetIndex(list, 57, 16); }, 57, 16, 192,
     12},
    {"IndexRewrittenInPlaceWithinItsArray", [](GXTest&, uint8_t* list) { SetIndex(list, 57, 3); }, -1, 3, 192,
     12},
    {"WiderStride", [](GXTest&, uint8_t*) { Cp(0xB0, 16); }, 12, 12, 192, 16},
    {"ArrayMovedNearerItsRangeEnd",
     [](GXTest& t, uint8_t*) { Cp(0xA0, static_cast<GXRecheckTest&>(t).FromEnd(96)); }, 8, 8, 96, 12},
};

TEST_P(GXRecheckTest, ListCalledAgainAfterAChangeGetsItsOwnResult)
{
    const RecheckCase& c = RECHECKS[GetParam()];
    constexpr uint32_t LIST = 0x1000;
    Bytes positions;
    for (int i = 0; i < RECHECK_ELEMENTS; ++i)
        positions.F32(float(i)).F32(float(i) + 0.5f).F32(-float(i));
    Bytes list;
    list.U8(GX_CMD_DRAW_POINTS).U16(RECHECK_VERTICES);
    for (int v = 0; v < RECHECK_VERTICES; ++v)
        list.U16(uint32_t(v % RECHECK_ELEMENTS));
    list.PadTo(32);
    const uint32_t listBytes = uint32_t(list.size());
    // Indices 0-15 fit the array's range and no more.
    Cp(0xA0, Place(positions, MEMORY_BYTES - 192));
    Cp(0xB0, 12);
    Cp(0x70, 1u | 4u << 1);
    Cp(0x50, 3u << 9);
    const uint32_t listGpu = Place(list, LIST);
    Call(listGpu, listBytes);
    Call(listGpu, listBytes);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    EXPECT_EQ(GXHostGetCheckCacheCounts().remembered, 1u);
    EXPECT_EQ(GXHostGetCheckCacheCounts().skipped, 1u);

    c.change(*this, memory.data() + LIST);
    GXHostClearLog();
    Call(listGpu, listBytes);
    GXFlush();
    EXPECT_EQ(GXHostGetCheckCacheCounts().skipped, 1u);
    if (c.faultVertex >= 0)
    {
        ASSERT_TRUE(GXHostIsFaulted());
        ASSERT_EQ(GXHostGetFaults().size(), 1u);
        char text[112];
        snprintf(text, sizeof(text), "vertex %d: index %u of array 0 (0x%08X, stride %u) runs past its range",
                 c.faultVertex, c.index, FromEnd(c.baseFromEnd), c.stride);
        EXPECT_EQ(GXHostGetFaults()[0].kind, GX_HOST_FAULT_VERTEX_PAST_ARRAY);
        EXPECT_STREQ(GXHostGetFaults()[0].text, text);
        return;
    }
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    std::span<const GXHostVertex> got = GXHostGetVertices(LoggedDraws().at(0));
    ASSERT_EQ(got.size(), size_t(RECHECK_VERTICES));
    EXPECT_EQ(got[57].pos[0], float(c.index));
    EXPECT_EQ(got[58].pos[0], float(58 % RECHECK_ELEMENTS));
    // The renewed pass is remembered in its turn.
    Call(listGpu, listBytes);
    GXFlush();
    EXPECT_EQ(GXHostGetCheckCacheCounts().remembered, 2u);
    EXPECT_EQ(GXHostGetCheckCacheCounts().skipped, 2u);
}

INSTANTIATE_TEST_SUITE_P(Changes, GXRecheckTest, ::testing::Range(0, int(std::size(RECHECKS))),
                         [](const ::testing::TestParamInfo<int>& param)
                         { return RECHECKS[param.param].name; });

TEST_F(GXDrawTest, NormalBinormalTangentDirectAndAsThreeIndices)
{
    const float frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Format 2: positions x, y and the normal frame as floats, direct.
    Cp(0x72, 4u << 1 | 1u << 9 | 4u << 10);
    Cp(0x50, 1u << 9 | 1u << 11);
    Cp(0x60, 0);
    GXWGPipeU8(GX_CMD_DRAW_POINTS | 2);
    GXWGPipeU16(1);
    GXWGPipeF32(1.0f);
    GXWGPipeF32(2.0f);
    for (float f : frame)
        GXWGPipeF32(f);
    // Format 3: the same frame as three 8-bit indices into the normal array, which holds single vectors.
    Bytes vectors;
    for (float f : frame)
        vectors.F32(f);
    Cp(0xA1, Place(vectors, 0));
    Cp(0xB1, 12);
    Cp(0x73, 4u << 1 | 1u << 9 | 4u << 10 | 1u << 31);
    Cp(0x50, 1u << 9 | 2u << 11);
    GXWGPipeU8(GX_CMD_DRAW_POINTS | 3);
    GXWGPipeU16(1);
    GXWGPipeF32(3.0f);
    GXWGPipeF32(4.0f);
    GXWGPipeU8(2);
    GXWGPipeU8(0);
    GXWGPipeU8(1);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted());
    std::vector<GXHostCommand> draws = LoggedDraws();
    ASSERT_EQ(draws.size(), 2u);
    GXHostVertex direct = {}, indexed = {};
    direct.present = indexed.present = GX_HOST_VTX_POS | GX_HOST_VTX_NRM | GX_HOST_VTX_NBT;
    direct.pos[0] = 1;
    direct.pos[1] = 2;
    memcpy(direct.nrm, frame, 12);
    memcpy(direct.binormal, frame + 3, 12);
    memcpy(direct.tangent, frame + 6, 12);
    indexed.pos[0] = 3;
    indexed.pos[1] = 4;
    memcpy(indexed.nrm, frame + 6, 12);
    memcpy(indexed.binormal, frame, 12);
    memcpy(indexed.tangent, frame + 3, 12);
    ExpectVertex(GXHostGetVertices(draws[0])[0], direct, 0);
    ExpectVertex(GXHostGetVertices(draws[1])[0], indexed, 1);
}

// The state a draw was decoded with is kept with it: later loads do not change it.
TEST_F(GXDrawTest, StateKeptAtEachDraw)
{
    Cp(0x72, 4u << 1);
    Cp(0x50, 1u << 9);
    for (uint32_t colour : {0x112233u, 0x445566u})
    {
        Bp(0xE0, colour | 1u << 23);
        GXWGPipeU8(GX_CMD_DRAW_POINTS | 2);
        GXWGPipeU16(1);
        GXWGPipeF32(0);
        GXWGPipeF32(0);
    }
    Bp(0xE0, 0x778899 | 1u << 23);
    GXFlush();
    std::vector<GXHostCommand> draws = LoggedDraws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_NE(GXHostGetDrawState(draws[0]), nullptr);
    EXPECT_EQ(GXHostGetDrawState(draws[0])->bp[0xE0], 0x912233u);
    EXPECT_EQ(GXHostGetDrawState(draws[1])->bp[0xE0], 0xC45566u);
    EXPECT_EQ(GXHostGetState().bp[0xE0], 0xF78899u);
}

// ---- addresses and faults --------------------------------------------------------------------------

using GXAddressTest = GXTest;

TEST_F(GXAddressTest, EveryRangeRoundTripsAndNothingElseConverts)
{
    static uint8_t table[100];
    std::vector<uint8_t> heap(4096);
    struct R
    {
        uint8_t* base;
        uint32_t size;
    };
    void* mem1;
    uint32_t mem1Size;
    OSHostGetMemoryBank(0, &mem1, &mem1Size);
    const R ranges[] = {{table, sizeof(table)},
                        {heap.data(), uint32_t(heap.size())},
                        {memory.data(), MEMORY_BYTES},
                        {fifo, FIFO_BYTES},
                        {static_cast<uint8_t*>(mem1), mem1Size}};
    GXHostRegisterGpuRange(table, sizeof(table), "table");
    GXHostRegisterGpuRange(heap.data(), uint32_t(heap.size()), "heap");
    for (const R& r : ranges)
    {
        for (uint32_t at : {0u, 1u, r.size / 2, r.size - 1})
        {
            const uint32_t gpu = GXHostGpuAddress(r.base + at);
            ASSERT_NE(gpu, 0u);
            EXPECT_EQ(gpu % 32, reinterpret_cast<uintptr_t>(r.base + at) % 32);
            EXPECT_EQ(GXHostHostPointer(gpu, r.size - at), r.base + at);
            EXPECT_EQ(GXHostHostPointer(gpu, r.size - at + 1), nullptr); // one byte past the range
        }
    }
    static uint8_t unregistered[16];
    EXPECT_EQ(GXHostGpuAddress(unregistered), 0u);
    EXPECT_EQ(GXHostGpuAddress(nullptr), 0u);
    EXPECT_EQ(GXHostHostPointer(0, 1), nullptr);
    EXPECT_EQ(GXHostHostPointer(0xFFFFFF00u, 1), nullptr);
    // Memory inside a range has that range's address.
    EXPECT_EQ(GXHostRegisterGpuRange(heap.data() + 64, 64, "inside"), GXHostGpuAddress(heap.data() + 64));
}

TEST_F(GXAddressTest, SameRegistrationsGiveSameAddresses)
{
    auto addresses = [this]
    {
        GXHostResetForTest();
        std::vector<uint8_t> a(100), b(5000);
        std::vector<uint32_t> out = {GXHostRegisterGpuRange(a.data(), 100, "a"),
                                     GXHostRegisterGpuRange(b.data(), 5000, "b"),
                                     GXHostGpuAddress(LCGetBase())};
        void* mem2;
        uint32_t size;
        OSHostGetMemoryBank(1, &mem2, &size);
        out.push_back(GXHostGpuAddress(mem2));
        // Only the position within 32 bytes follows the host address.
        for (uint32_t& gpu : out)
            gpu &= ~31u;
        return out;
    };
    EXPECT_EQ(addresses(), addresses());
}

TEST_F(GXAddressTest, PartialOverlapIsAFatalErrorNamingBoth)
{
    std::vector<uint8_t> a(256);
    GXHostRegisterGpuRange(a.data() + 64, 64, "first");
    CaughtHostStop stop = CatchHostStop([&] { GXHostRegisterGpuRange(a.data() + 96, 64, "second"); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.text, "GXHostRegisterGpuRange: second overlaps the GPU-visible range first");
}

struct FaultCase
{
    const char* name;
    GXHostFaultKind kind;
    // Writes the stream; `list` is a 64-byte range at the end of its own allocation.
    std::function<void(GXTest&, uint32_t memoryGpu, uint32_t list)> write;
};

class GXFaultTest : public GXTest, public ::testing::WithParamInterface<int>
{
};

const FaultCase FAULTS[] = {
    {"CallOutsideEveryRange", GX_HOST_FAULT_ADDRESS,
     [](GXTest&, uint32_t, uint32_t) { Call(0x7FFFF000, 32); }},
    {"ListPastItsRange", GX_HOST_FAULT_LIST_PAST_RANGE,
     [](GXTest&, uint32_t, uint32_t list) { Call(list, 96); }},
    {"UnknownCommand", GX_HOST_FAULT_UNKNOWN_COMMAND, [](GXTest&, uint32_t, uint32_t) { GXWGPipeU8(0x01); }},
    {"NestedList", GX_HOST_FAULT_NESTED_LIST,
     [](GXTest&, uint32_t, uint32_t list)
     {
         uint8_t* host = static_cast<uint8_t*>(GXHostHostPointer(list, 64));
         Bytes inner;
         inner.U8(GX_CMD_CALL_DL).U32(list).U32(32).PadTo(64);
         memcpy(host, inner.b.data(), 64);
         Call(list, 64);
     }},
    {"CommandPastItsList", GX_HOST_FAULT_LIST_TRUNCATED,
     [](GXTest&, uint32_t, uint32_t list)
     {
         uint8_t* host = static_cast<uint8_t*>(GXHostHostPointer(list, 64));
         memset(host, 0, 64);
         host[62] = GX_CMD_LOAD_BP;
         Call(list, 64);
     }},
    {"IndexPastItsArray", GX_HOST_FAULT_VERTEX_PAST_ARRAY,
     [](GXTest&, uint32_t, uint32_t list)
     {
         Cp(0xA0, list); // 64 bytes: indices 0-4 of 12-byte positions fit, 5 does not
         Cp(0xB0, 12);
         Cp(0x70, 1u | 4u << 1);
         Cp(0x50, 2u << 9);
         GXWGPipeU8(GX_CMD_DRAW_POINTS);
         GXWGPipeU16(2);
         GXWGPipeU8(4);
         GXWGPipeU8(5);
     }},
    {"ArrayOutsideEveryRange", GX_HOST_FAULT_ADDRESS,
     [](GXTest&, uint32_t, uint32_t)
     {
         Cp(0xA0, 0x7FFFF000);
         Cp(0x70, 1u | 4u << 1);
         Cp(0x50, 3u << 9);
         GXWGPipeU8(GX_CMD_DRAW_POINTS);
         GXWGPipeU16(1);
         GXWGPipeU16(0);
     }},
    {"ComponentTypeOutOfRange", GX_HOST_FAULT_VERTEX_FORMAT,
     [](GXTest&, uint32_t, uint32_t)
     {
         Cp(0x70, 6u << 14); // colour 0 format 6
         Cp(0x50, 1u << 13);
         GXWGPipeU8(GX_CMD_DRAW_POINTS);
         GXWGPipeU16(1);
     }},
    {"HostCommandOfAnotherLength", GX_HOST_FAULT_HOST_COMMAND,
     [](GXTest&, uint32_t, uint32_t)
     { Write(Bytes().U8(GX_CMD_HOST).U8(GX_HOST_OP_CLIP_MODE).U16(2).U16(0)); }},
    {"HostCommandOutOfRange", GX_HOST_FAULT_HOST_COMMAND,
     [](GXTest&, uint32_t, uint32_t)
     { Write(Bytes().U8(GX_CMD_HOST).U8(GX_HOST_OP_TEXCOORD_SCALE).U16(8).U8(8).U8(1).U16(0).U32(0)); }},
};

// Each fault stops the GPU with the status of an illegal instruction, which the hang diagnosis reads as
// command-idle clear with both transform counters still and the clock running; the commands before it
// were carried out and those after it are not; an abort lets the GPU on.
TEST_P(GXFaultTest, RecordsAndStopsTheGpuAsAnIllegalInstruction)
{
    const FaultCase& c = FAULTS[GetParam()];
    std::vector<uint8_t> listMemory(64);
    const uint32_t list = GXHostRegisterGpuRange(listMemory.data(), 64, "list");
    Bp(0x41, 1);
    c.write(*this, memoryGpu, list);
    Bp(0x41, 2);
    GXFlush();
    ASSERT_TRUE(GXHostIsFaulted());
    ASSERT_EQ(GXHostGetFaults().size(), 1u);
    EXPECT_EQ(GXHostGetFaults()[0].kind, c.kind) << GXHostGetFaults()[0].text;
    EXPECT_EQ(GXHostGetState().bp[0x41], 1u);
    EXPECT_FALSE(Status(GX_HOST_STATUS_CMD_IDLE));
    EXPECT_FALSE(Status(GX_HOST_STATUS_READ_IDLE));
    GXHostXfRasMetric m[2];
    for (GXHostXfRasMetric& r : m)
        GXReadXfRasMetric(&r.xfWaitIn, &r.xfWaitOut, &r.rasBusy, &r.clocks);
    EXPECT_EQ(m[0].xfWaitIn, m[1].xfWaitIn);
    EXPECT_EQ(m[0].xfWaitOut, m[1].xfWaitOut);
    EXPECT_NE(m[0].clocks, m[1].clocks);

    GXAbortFrame();
    EXPECT_FALSE(GXHostIsFaulted());
    Bp(0x41, 3);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 3u);
    EXPECT_TRUE(Status(GX_HOST_STATUS_CMD_IDLE));
}

INSTANTIATE_TEST_SUITE_P(Faults, GXFaultTest, ::testing::Range(0, int(std::size(FAULTS))),
                         [](const ::testing::TestParamInfo<int>& param) { return FAULTS[param.param].name; });

// A load into an address at which the pipe has no register is dropped by the hardware: it is recorded
// with its address and the GPU reads on; loads at the edges of the registers and of the matrix memory are
// not recorded.
TEST_F(GXTest, LoadsWhereThePipeHasNoRegisterAreRecordedAndTheGpuReadsOn)
{
    struct Case
    {
        bool cp;
        uint32_t address;
        int words; // XF only
        bool exists;
    };
    const Case cases[] = {
        {true, 0x30, 1, true},    {true, 0x40, 1, true},     {true, 0x77, 1, true},
        {true, 0x97, 1, true},    {true, 0xBF, 1, true},     {true, 0x20, 1, false},
        {true, 0x31, 1, false},   {true, 0x78, 1, false},    {true, 0x98, 1, false},
        {true, 0xC0, 1, false},   {false, 0x000, 1, true},   {false, 0x67F, 1, true},
        {false, 0x1000, 1, true}, {false, 0x1057, 1, true},  {false, 0x680, 1, false},
        {false, 0x67E, 3, false}, {false, 0x0FFF, 2, false}, {false, 0x1058, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.cp ? "CP 0x" : "XF 0x") << std::hex << c.address);
        GXHostResetForTest();
        GXInit(fifo, FIFO_BYTES);
        if (c.cp)
            Cp(uint8_t(c.address), 5);
        else if (c.words == 1)
            Xf(uint16_t(c.address), {5});
        else if (c.words == 2)
            Xf(uint16_t(c.address), {5, 6});
        else
            Xf(uint16_t(c.address), {5, 6, 7});
        Bp(0x41, 9);
        GXFlush();
        EXPECT_FALSE(GXHostIsFaulted());
        EXPECT_EQ(GXHostGetState().bp[0x41], 9u);
        if (c.exists)
        {
            EXPECT_TRUE(GXHostGetFaults().empty()) << GXHostGetFaults()[0].text;
            continue;
        }
        ASSERT_EQ(GXHostGetFaults().size(), 1u);
        EXPECT_EQ(GXHostGetFaults()[0].kind, GX_HOST_FAULT_UNKNOWN_REGISTER);
        // A load of several words names the first of them that has no register.
        EXPECT_EQ(GXHostGetFaults()[0].address, c.address == 0x67E ? 0x680u : c.address);
    }
    // A stream that keeps loading one is not kept load by load.
    for (int i = 0; i < 3 * GX_HOST_UNKNOWN_REGISTER_FAULTS; ++i)
        Cp(0x20, uint32_t(i));
    GXFlush();
    EXPECT_EQ(GXHostGetFaults().size(), size_t(GX_HOST_UNKNOWN_REGISTER_FAULTS));
}

// ---- the frame's hash ------------------------------------------------------------------------------

using GXFrameHashTest = GXTest;

// A frame: some loads, a display list, and the display copy that ends it.
void WriteFrame(uint32_t list, uint32_t colour)
{
    Bp(0x41, colour);
    Call(list, 32);
    Nops(7);
    Bp(0x52, 1u << 14);
}

TEST_F(GXFrameHashTest, SameBytesSameHashAndAnyChangeAnother)
{
    const uint32_t list = Place(Bytes().Bp(0x42, 5).PadTo(32), 0);
    GXHostSetRecording(0);
    WriteFrame(list, 1);
    for (int i = 0; i < 1000; ++i) // a frame that moves the ring on
        Bp(0x43, uint32_t(i));
    Bp(0x52, 1u << 14);
    WriteFrame(list, 1);
    WriteFrame(list, 2);
    GXFlush();
    memory[4] = 6; // the list's contents
    WriteFrame(list, 1);
    GXFlush();
    ASSERT_EQ(GXHostFrameHashCount(), 5u);
    uint64_t h[5];
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(GXHostGetFrameHash(i, &h[i]));
    EXPECT_EQ(h[2], h[0]);
    EXPECT_NE(h[3], h[0]);
    EXPECT_NE(h[4], h[0]);
    uint64_t unknown;
    EXPECT_FALSE(GXHostGetFrameHash(5, &unknown));
}

// The hash a frame's bytes give is stored: a faster hashing must give the same value. The list's odd length
// leaves the stream's words out of step with the commands after it.
TEST_F(GXFrameHashTest, AFrameGivesItsStoredHash)
{
    Bytes list;
    for (uint32_t i = 0; i < 7; ++i)
    {
        // Matrix loads long enough to be hashed a word at a time, between register loads of 5 bytes.
        list.Bp(uint8_t(0x40 + i), i * 2654435761u);
        list.U8(GX_CMD_LOAD_XF).U16(63).U16(uint32_t(64 * i));
        for (uint32_t k = 0; k < 64; ++k)
            list.U32((64 * i + k) * 2246822519u);
    }
    const uint32_t listBytes = uint32_t(list.size());
    const uint32_t listGpu = Place(list, 0);
    GXHostSetRecording(0);
    Bp(0x41, 7);
    Call(listGpu, listBytes);
    Call(listGpu, listBytes);
    Nops(3);
    Bp(0x52, 1u << 14);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    ASSERT_EQ(GXHostFrameHashCount(), 1u);
    uint64_t h;
    ASSERT_TRUE(GXHostGetFrameHash(0, &h));
    EXPECT_EQ(h, 0xee8d625a9d59a556ull) << std::hex << h;
}

TEST_F(GXFrameHashTest, HashDoesNotDependOnWhereTheRingWraps)
{
    const uint32_t list = Place(Bytes().Bp(0x42, 5).PadTo(32), 0);
    GXHostSetRecording(0);
    std::vector<uint64_t> hashes;
    for (int shift = 0; shift < 64; shift += 5)
    {
        GXInit(fifo, 256);
        Nops(216 + shift); // the next frame starts elsewhere in the ring each time, some across its end
        Bp(0x52, 1u << 14);
        GXFlush();
        const uint32_t before = GXHostFrameHashCount();
        WriteFrame(list, 9);
        GXFlush();
        ASSERT_EQ(GXHostFrameHashCount(), before + 1);
        uint64_t h;
        ASSERT_TRUE(GXHostGetFrameHash(before, &h));
        hashes.push_back(h);
    }
    for (uint64_t h : hashes)
        EXPECT_EQ(h, hashes[0]);
}

// Each frame the GPU closed appears once, at the first flip after it, whatever the flips' pace: two frames
// at one flip, none at the next, more than the pipe keeps at a third; a fault appears at the flip after it
// and in the closing count.
TEST_F(GXFrameHashTest, TheFifoLogGivesEachFrameOnceAndEveryFault)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("gx_fifo_log_" + std::to_string(getpid()) + ".txt");
    ASSERT_TRUE(GXHostOpenFifoLog(path.c_str()));
    const uint32_t list = Place(Bytes().Bp(0x42, 5).PadTo(32), 0);
    GXHostSetRecording(0);
    std::ostringstream expected;
    auto frameLine = [&](uint32_t frame)
    {
        uint64_t hash;
        ASSERT_TRUE(GXHostGetFrameHash(frame, &hash));
        char line[48];
        snprintf(line, sizeof(line), "fifo %u %016llx\n", frame, static_cast<unsigned long long>(hash));
        expected << line;
    };

    WriteFrame(list, 1);
    WriteFrame(list, 2);
    GXFlush();
    GXHostLogFifoAtFlip(1, 40, false);
    expected << "flip 1 retrace 40\n";
    frameLine(0);
    frameLine(1);

    GXHostLogFifoAtFlip(2, 41, true);
    expected << "flip 2 retrace 41 loading\n";

    constexpr uint32_t MANY = 300; // more than the 256 hashes the pipe keeps
    for (uint32_t i = 0; i < MANY; ++i)
    {
        WriteFrame(list, i);
        GXFlush();
    }
    GXHostLogFifoAtFlip(3, 43, false);
    expected << "flip 3 retrace 43\n";
    for (uint32_t frame = 2; frame < 2 + MANY; ++frame)
    {
        if (frame < 2 + MANY - 256)
            expected << "fifo " << frame << " lost\n";
        else
            frameLine(frame);
    }

    WriteFrame(list, 3);
    GXWGPipeU8(0x01);
    GXFlush();
    ASSERT_TRUE(GXHostIsFaulted());
    GXHostLogFifoAtFlip(4, 44, false);
    expected << "flip 4 retrace 44\n";
    frameLine(2 + MANY);
    expected << "fault unknown command 0x01\n";
    GXHostCloseFifoLog();
    expected << "faults 1\n";

    std::ifstream file(path);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), expected.str());
    std::filesystem::remove(path);
}
} // namespace
