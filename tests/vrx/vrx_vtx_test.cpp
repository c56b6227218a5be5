// Vertex definitions and their draws against the pipe's decoder: the registers a mesh section sends and
// the ones it leaves alone, the list an inline primitive builds in render work, and the palette set-up.
#include "tests/vrx/vrx_fixture.h"

#include "support/test_support.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include <functional>

namespace
{
using namespace vrxtest;

// Where the test memory holds the section's data.
constexpr uint32_t POS_OFS = 0x100;
// No data is placed here: the second component needs only an address that differs from the
// position array's.
constexpr uint32_t NRM_OFS = 0x200;
constexpr uint32_t LIST_OFS = 0x400;
// The pipe takes display lists in whole 32-byte blocks, so the six bytes the list needs are padded
// to this size.
constexpr uint32_t LIST_BYTES = 32;

// Bit 0 selects x, y and z, and type 4 from bit 1 is a 32-bit float, which makes 9.
constexpr uint32_t VAT_POS_XYZ_F32 = 1 | 4 << 1;
constexpr uint32_t VCD_POS_INDEX8 = 2 << 9;
constexpr uint32_t VCD_POS_DIRECT = 1 << 9;

const float kTriangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, -2}};

// A mesh section drawing one triangle by 8-bit position indices from its own position array.
struct Section
{
    // After BuildSection the definition points at this array and the section at the definition, so
    // a Section must stay where it is: a copy would still point into the first one.
    vrxComponent comps[2];
    vrxVtxDef def;
    vrxMeshSection section;
    uint32_t posGpu, nrmGpu, listGpu;
};

class VrxVtxTest : public VrxRingWorkTest
{
  protected:
    // The tests also use this as the size of the render work when they fill it with a pattern.
    static constexpr uint32_t RING = 4096;
    Section s{};

    void SetUp() override
    {
        SetUpRingWork(RING);
        vrxPerfInfo = {};
        // A draw calls these globals when they are set, so they are cleared before the first draw
        // and again in TearDown.
        vshader = pshader = nullptr;
        BuildSection();
        // Whatever the TEV commit of one plain stage sends the first time is out of the way: the cases see
        // only their own registers.
        vrxTevResetForTest();
        vrxClearGP();
        vrxBeginTevStage();
        vrxEndTevStage();
        vrxPushTevState();
        GPCache.Flush();
        // Drops the bytes of the preparation, so that a test's first NewBytes starts empty.
        NewBytes();
    }
    void TearDown() override
    {
        vshader = pshader = nullptr;
        vrxTevResetForTest();
        VrxRingWorkTest::TearDown();
    }

    void BuildSection()
    {
        Bytes pos;
        for (const auto& v : kTriangle)
            pos.F32(v[0]).F32(v[1]).F32(v[2]);
        s.posGpu = Place(pos, POS_OFS);
        s.nrmGpu = memoryGpu + NRM_OFS;
        // 0x90 draws triangles with vertex format 0, followed by the count 3 and one index byte
        // per vertex, as the descriptor's 8-bit index promises.
        s.listGpu = Place(Bytes().U8(0x90).U16(3).U8(0).U8(1).U8(2).PadTo(LIST_BYTES), LIST_OFS);
        // Attribute 9 is the position, with a stride of 12 bytes for three floats.
        s.comps[0] = {9, 0, 12, memory.data() + POS_OFS};
        // Attribute 25 is normal, binormal and tangent together, three vectors of 12 bytes. It
        // stays out of the draw until a case raises NComponents to 2.
        s.comps[1] = {25, 0, 36, memory.data() + NRM_OFS};
        s.def = {};
        s.def.VatA = VAT_POS_XYZ_F32;
        // With every mask bit set, the definition owns the whole of all three format words. The
        // mask cases narrow this.
        s.def.MaskA = s.def.MaskB = s.def.MaskC = 0xFFFFFFFF;
        s.def.NComponents = 1;
        s.def.Components = s.comps;
        s.def.DisplayList = memory.data() + LIST_OFS;
        s.def.DLSize = LIST_BYTES;
        s.def.VCD = {VCD_POS_INDEX8, 0};
        s.def.nTriangles = 1;
        s.section = {};
        s.section.VtxDef = &s.def;
    }

    Bytes Call(uint32_t gpu, uint32_t size) { return Bytes().U8(0x40).U32(gpu).U32(size); }

    // The triangle as the GPU fetched it from the last draw.
    void ExpectTriangleDrawn()
    {
        // A failed ASSERT ends only this helper; the test that called it goes on.
        ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
        std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
        ASSERT_FALSE(draws.empty());
        // The host has looked the indices up in the position array by now, so a wrong base
        // address, stride or format would show in the coordinates and not only in the bytes.
        std::span<const GXHostVertex> v = GXHostGetVertices(draws.back());
        ASSERT_EQ(v.size(), 3u);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(v[i].pos[k], kTriangle[i][k]) << "vertex " << i;
    }
};

// The expected bytes are built from the Section at run time, because its GPU addresses are known
// only after SetUp has placed the data.
struct SectionCase
{
    const char* name;
    std::function<void(Section&)> prepare; // its bytes are taken out of the log before the draw
    int token;
    std::function<Bytes(const Section&)> expected;
};

// A first draw: descriptor, the format words of format 0, the arrays, the transform unit's vertex layout
// word, the call.
Bytes FirstDraw(const Section& s, uint32_t vatA, std::initializer_list<std::pair<uint8_t, uint32_t>> arrays)
{
    Bytes b = Bytes().Cp(0x50, VCD_POS_INDEX8).Cp(0x60, 0).Cp(0x70, vatA).Cp(0x80, 0).Cp(0x90, 0);
    // The order of this list is part of the expectation: all base addresses (0xA0 plus the array)
    // come before the strides (0xB0 plus the array).
    for (auto [addr, v] : arrays)
        b.Cp(addr, v);
    Xf(b, 0x1008, 0);
    // 0x40 calls a display list by its GPU address and its size in bytes.
    return b.U8(0x40).U32(s.listGpu).U32(LIST_BYTES);
}

const SectionCase kSectionCases[] = {
    {"FirstDrawSendsDescriptorFormatArraysAndCall", [](Section&) {}, 0,
     [](const Section& s) {
         return FirstDraw(s, VAT_POS_XYZ_F32, {{0xA0, s.posGpu}, {0xB0, 12}});
     }},
    {"NormalBinormalTangentSetsTheNormalArray", [](Section& s) { s.def.NComponents = 2; }, 0,
     [](const Section& s) {
         return FirstDraw(s, VAT_POS_XYZ_F32, {{0xA0, s.posGpu}, {0xA1, s.nrmGpu}, {0xB0, 12}, {0xB1, 36}});
     }},
    {"ColourComponentSetsItsArray",
     [](Section& s)
     {
         // From attribute 9 on, the array is the attribute less 9, so 12 gives array 3. The base
         // is kept, so nrmGpu is expected at 0xA3, now with stride 4.
         s.def.NComponents = 2;
         s.comps[1] = {12, 0, 4, s.comps[1].Base}; // colour 1: array 3
     },
     0,
     [](const Section& s) {
         return FirstDraw(s, VAT_POS_XYZ_F32, {{0xA0, s.posGpu}, {0xA3, s.nrmGpu}, {0xB0, 12}, {0xB3, 4}});
     }},
    {"SecondDrawSendsOnlyTheCall", [](Section& s) { vrxRenderSection(&s.section, 0); }, 0,
     [](const Section& s) { return Bytes().U8(0x40).U32(s.listGpu).U32(LIST_BYTES); }},
    {"SecondDrawWithTokenAddsIt",
     [](Section& s)
     {
         vrxRenderSection(&s.section, 0);
         // Taking render work is what makes the token due. The 1 passed to the draw only permits
         // it; the number sent is the ring's own count, which starts at 0. The next case permits a
         // token too, but has taken no work.
         vrxRenderAlloc(32, 32);
     },
     1, [](const Section& s) { return Bytes().U8(0x40).U32(s.listGpu).U32(LIST_BYTES).Bp(0x47, 0); }},
    {"TokenWithoutRenderWorkTakenIsNotSent", [](Section& s) { vrxRenderSection(&s.section, 1); }, 1,
     [](const Section& s) { return Bytes().U8(0x40).U32(s.listGpu).U32(LIST_BYTES); }},
    {"FormatWordsKeepTheBitsTheDefinitionDoesNotOwn",
     [](Section& s)
     {
         // After this draw format 0 is known to the cache, so the masks decide. Word B keeps
         // 0xABCD from the cache and takes 0x1234 from the definition. Word A's extra high bits
         // lie outside 0x1FF, so it comes out unchanged and is not sent.
         vrxRenderSection(&s.section, 0);
         SetCPReg(CP_VAT_B, 0xABCD0000);
         GPCache.Flush();
         s.def.MaskA = 0x1FF;
         s.def.VatA = VAT_POS_XYZ_F32 | 0xF0000000; // bits outside the mask stay the cache's
         s.def.MaskB = 0x0000FFFF;
         s.def.VatB = 0x1234;
     },
     0,
     [](const Section& s) { return Bytes().Cp(0x80, 0xABCD1234).U8(0x40).U32(s.listGpu).U32(LIST_BYTES); }},
    {"InvalidFormatSlotTakesTheWordWhole",
     [](Section& s)
     {
         // Nothing has been drawn with format 0 yet, so there is no earlier word to keep bits
         // from, and bit 31 goes out despite the mask.
         s.def.MaskA = 0xF;
         s.def.VatA = VAT_POS_XYZ_F32 | 0x80000000; // outside the mask: a flag of normals, unused here
     },
     0,
     [](const Section& s) {
         return FirstDraw(s, VAT_POS_XYZ_F32 | 0x80000000, {{0xA0, s.posGpu}, {0xB0, 12}});
     }},
    {"NewLowDescriptorHalfSendsTheHighHalf",
     [](Section& s)
     {
         vrxRenderSection(&s.section, 0);
         // Puts another low half on the pipe behind the section's back. The next draw must restore
         // it and repeat the high half, although that one did not change, while formats and arrays
         // stay as they are.
         SetCPReg(CP_VCD_LO, 0);
         GPCache.Flush();
     },
     0,
     [](const Section& s)
     { return Bytes().Cp(0x50, VCD_POS_INDEX8).Cp(0x60, 0).U8(0x40).U32(s.listGpu).U32(LIST_BYTES); }},
    {"ArraysOfAnotherFormatSlot",
     [](Section& s)
     {
         s.def.fmtidx = 5;
         s.def.NComponents = 2;
         s.comps[1] = {13, 0, 8, s.comps[1].Base}; // texture coordinate 0: array 4
         // The list's opcode carries the format in its low bits, so it has to agree with fmtidx:
         // 0x90 + 5.
         s.def.DisplayList[0] = 0x95;              // the list draws with format 5
     },
     0,
     [](const Section& s)
     {
         // Format 5 moves the three format words to 0x75, 0x85 and 0x95. The descriptor is shared
         // by all formats and keeps its addresses.
         return Bytes()
             .Cp(0x50, VCD_POS_INDEX8)
             .Cp(0x60, 0)
             .Cp(0x75, VAT_POS_XYZ_F32)
             .Cp(0x85, 0)
             .Cp(0x95, 0)
             .Cp(0xA0, s.posGpu)
             .Cp(0xA4, s.nrmGpu)
             .Cp(0xB0, 12)
             .Cp(0xB4, 8)
             .U8(GX_CMD_LOAD_XF)
             .U16(0)
             .U16(0x1008)
             .U32(0)
             .U8(0x40)
             .U32(s.listGpu)
             .U32(LIST_BYTES);
     }},
};

class VrxSectionTest : public VrxVtxTest, public ::testing::WithParamInterface<SectionCase>
{
};

TEST_P(VrxSectionTest, SendsWhatChangedThenTheCall)
{
    GetParam().prepare(s);
    // Discards what the preparation sent, including a first draw, so that only the draw below is
    // compared.
    NewBytes();
    vrxRenderSection(&s.section, GetParam().token);
    EXPECT_EQ(NewBytes(), GetParam().expected(s).b);
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxSectionTest, ::testing::ValuesIn(kSectionCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxVtxTest, SectionDrawsItsTriangleAndCountsIt)
{
    // The list holds one triangle, so the 7 shows that the counter adds the definition's figure
    // and does not look into the list: two draws make 14.
    s.def.nTriangles = 7;
    vrxRenderSection(&s.section, 0);
    vrxRenderSection(&s.section, 0);
    GXFlush();
    ExpectTriangleDrawn();
    EXPECT_EQ(gxtest::LoggedDraws().size(), 2u);
    EXPECT_EQ(vrxPerfInfo.NumSections, 2u);
    EXPECT_EQ(vrxPerfInfo.TotalPolys, 14u);
}

TEST_F(VrxVtxTest, ComponentWithoutAVertexArrayIsFatal)
{
    s.comps[0].Attr = 8; // a texture matrix index: no array
    EXPECT_COM_ERROR(ERR_FATAL, "Vertex definition component 0 has attribute 8, which has no vertex array",
                     vrxRenderSection(&s.section, 0));
    // The component must be rejected before the descriptor or a format word goes out, or the pipe
    // would be left with half a set-up.
    EXPECT_EQ(NewBytes(), Bytes().b);
}

// The second call of the test uses these values. With setSpec at 0 the vertex layout word is
// passed but must not be sent.
struct DescCase
{
    const char* name;
    vrxVCDState vcd;
    int setSpec;
    std::function<Bytes()> expected;
};

// After a descriptor {0x200, 0x5} with vertex layout word 0x11 has gone out.
const DescCase kDescCases[] = {
    {"SameAgainSendsNothing", {0x200, 0x5}, 1, [] { return Bytes(); }},
    {"NewHighHalfAlone", {0x200, 0x1}, 1, [] { return Bytes().Cp(0x60, 0x1); }},
    {"NewLowHalfSendsBoth", {0x600, 0x5}, 1, [] { return Bytes().Cp(0x50, 0x600).Cp(0x60, 0x5); }},
    {"WithoutTheLayoutWordLeavesIt", {0x600, 0x5}, 0, [] { return Bytes().Cp(0x50, 0x600).Cp(0x60, 0x5); }},
};

class VrxDescTest : public VrxTest, public ::testing::WithParamInterface<DescCase>
{
};

TEST_P(VrxDescTest, BothHalvesGoOutTogetherWhenTheLowOneChanges)
{
    vrxSetVtxDesc({0x200, 0x5}, 1, 0x11);
    GPCache.Flush();
    Bytes first = Bytes().Cp(0x50, 0x200).Cp(0x60, 0x5);
    EXPECT_EQ(NewBytes(), Xf(first, 0x1008, 0x11).b);
    // Where the layout word is not to be set, 0x33 is passed in its place. If it were sent by
    // mistake, it would replace the 0x11 checked at the end.
    vrxSetVtxDesc(GetParam().vcd, GetParam().setSpec, GetParam().setSpec ? 0x11 : 0x33);
    GPCache.Flush();
    EXPECT_EQ(NewBytes(), GetParam().expected().b);
    EXPECT_EQ(GXHostGetState().xf[0x08], 0x11u);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxDescTest, ::testing::ValuesIn(kDescCases),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- inline primitives -----------------------------------------------------------------------------

gpuVertexFormat PositionFormat()
{
    // Vertices of three floats carried in the list itself, so no array registers are expected from
    // these draws.
    gpuVertexFormat f{};
    f.VertexSize = 12;
    f.vat[0] = VAT_POS_XYZ_F32;
    f.vcd[0] = VCD_POS_DIRECT;
    return f;
}

Bytes TriangleVertices()
{
    Bytes v;
    for (const auto& p : kTriangle)
        v.F32(p[0]).F32(p[1]).F32(p[2]);
    return v;
}

TEST_F(VrxVtxTest, PrimitiveOfThreeTwelveByteVerticesTakes64Bytes)
{
    gpuVertexFormat fmt = PositionFormat();
    Bytes v = TriangleVertices();
    memset(vrxRenderWork, 0xEE, RING); // the list's tail must be zeroed, not left as found
    vrxiDrawPrimitivePtr(GPU_PRIM_TRIANGLELIST, 3, v.b.data(), &fmt);
    EXPECT_EQ(vrxRenderWorkPos, vrxRenderWork + 64);
    // A zero byte comes first, so the opcode and the 16-bit count end at offset 4 and the floats
    // start on a four-byte boundary. 4 + 36 = 40 bytes round up to 64.
    Bytes list = Bytes().U8(0).U8(0x90).U16(3);
    list.b.insert(list.b.end(), v.b.begin(), v.b.end());
    list.PadTo(64);
    EXPECT_EQ(std::vector<uint8_t>(vrxRenderWork, vrxRenderWork + 64), list.b);
    Bytes want =
        Bytes().Cp(0x50, VCD_POS_DIRECT).Cp(0x60, 0).Cp(0x70, VAT_POS_XYZ_F32).Cp(0x80, 0).Cp(0x90, 0);
    Xf(want, 0x1008, 0);
    // The call covers the padded 64 bytes, and the token follows it, so the pipe reports the token
    // only once it has passed the list.
    want.U8(0x40).U32(GXHostGpuAddress(vrxRenderWork)).U32(64).Bp(0x47, 0);
    EXPECT_EQ(NewBytes(), want.b);
    ExpectTriangleDrawn();
    EXPECT_EQ(vrxRenderWorkNextToken, 1);
    // Token 0 remembers where its render work ended.
    EXPECT_EQ(vrxRenderWorkAlloc[0], vrxRenderWork + 64);
}

TEST_F(VrxVtxTest, PrimitiveOfNoVerticesTakes32BytesAndReadsNothing)
{
    gpuVertexFormat fmt = PositionFormat();
    // With a count of 0 the vertex pointer may be null, since no vertex is copied. The four-byte
    // header alone still takes a whole 32-byte block.
    vrxiDrawPrimitivePtr(GPU_PRIM_POINTLIST, 0, nullptr, &fmt);
    EXPECT_EQ(vrxRenderWorkPos, vrxRenderWork + 32);
    EXPECT_EQ(std::vector<uint8_t>(vrxRenderWork, vrxRenderWork + 32),
              Bytes().U8(0).U8(0xB8).U16(0).PadTo(32).b);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
}

TEST_F(VrxVtxTest, SecondPrimitiveSendsOnlyItsCallAndToken)
{
    gpuVertexFormat fmt = PositionFormat();
    Bytes v = TriangleVertices();
    vrxiDrawPrimitivePtr(GPU_PRIM_TRIANGLESTRIP, 3, v.b.data(), &fmt);
    // Discards the first primitive's bytes. Its descriptor and format are now known to the cache,
    // so the second list, 64 bytes further on, needs only its call and token 1.
    NewBytes();
    vrxiDrawPrimitivePtr(GPU_PRIM_TRIANGLESTRIP, 3, v.b.data(), &fmt);
    EXPECT_EQ(NewBytes(), Bytes().U8(0x40).U32(GXHostGpuAddress(vrxRenderWork + 64)).U32(64).Bp(0x47, 1).b);
    ExpectTriangleDrawn();
}

// The callbacks take no arguments, so their calls are counted in globals, which the shader test
// sets to zero before each draw.
int g_vertexShaderCalls;
int g_pixelShaderCalls;

void CountingVertexShader()
{
    ++g_vertexShaderCalls;
    // Register 0xC0 + 2 is the colour combiner of stage 1, which the plain one-stage set-up of the
    // fixture leaves at 0.
    SetBPReg(BP_TEV_COLOR + 2, 0x123); // a shader's set-up goes out with the draw that called it
}
void CountingPixelShader()
{
    ++g_pixelShaderCalls;
}

struct ShaderCase
{
    const char* name;
    vrxShaderFunc vertex;
    vrxShaderFunc pixel;
};

const ShaderCase kShaderCases[] = {
    {"NeitherSet", nullptr, nullptr},
    {"VertexOnly", CountingVertexShader, nullptr},
    {"PixelOnly", nullptr, CountingPixelShader},
    {"Both", CountingVertexShader, CountingPixelShader},
};

class VrxShaderTest : public VrxVtxTest, public ::testing::WithParamInterface<ShaderCase>
{
};

TEST_P(VrxShaderTest, PrimitiveCallsOnlyTheCallbacksThatAreSet)
{
    g_vertexShaderCalls = g_pixelShaderCalls = 0;
    vshader = GetParam().vertex;
    pshader = GetParam().pixel;
    gpuVertexFormat fmt = PositionFormat();
    Bytes v = TriangleVertices();
    vrxiDrawPrimitivePtr(GPU_PRIM_TRIANGLELIST, 3, v.b.data(), &fmt);
    EXPECT_EQ(g_vertexShaderCalls, GetParam().vertex ? 1 : 0);
    EXPECT_EQ(g_pixelShaderCalls, GetParam().pixel ? 1 : 0);
    GXFlush();
    ExpectTriangleDrawn();
    // The state is taken as it was at the draw. The final state would hold 0x123 even if the
    // register had gone out after the list.
    const GXHostState* atDraw = GXHostGetDrawState(gxtest::LoggedDraws().back());
    ASSERT_NE(atDraw, nullptr);
    EXPECT_EQ(atDraw->bp[0xC2], GetParam().vertex ? 0x123u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxShaderTest, ::testing::ValuesIn(kShaderCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxVtxTest, LocalToWorld2DFlushesThenLoadsPositionMatrix0)
{
    // Leaves a register pending on purpose: the matrix is loaded directly, so the function has to
    // flush the cache first to keep the two in order.
    SetBPReg(BP_ZMODE, 0x11);
    vrxSetLocalToWorld2D(3.5f);
    GXFlush();
    const GXHostState& st = GXHostGetState();
    EXPECT_EQ(st.bp[0x40], 0x11u);
    // Three rows of four. The third has only the last entry, so every vertex gets depth -3.5
    // whatever its own z is.
    const float want[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -3.5f};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(st.xfMemory[i], gxtest::FloatBits(want[i])) << i;
    std::vector<gxtest::Tuple> log = gxtest::LoggedTuples();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, GX_HOST_KIND_BP); // the pending register before the matrix
}

// ---- palettes --------------------------------------------------------------------------------------

struct PaletteCase
{
    const char* name;
    int format;
    uint32_t entries;
    uint32_t wantFormat;
    uint32_t wantSize;
};

// An entry takes two bytes: 256 entries make 512 bytes and 16 make 32. The last case passes 7,
// which none of the formats uses, and must end up as L8A8.
const PaletteCase kPaletteCases[] = {
    {"C8Of256EntriesIs512Bytes", VRXPAL_RGB5A3, 256, VRXPAL_RGB5A3, 512},
    {"C4Of16EntriesIs32Bytes", VRXPAL_R5G6B5, 16, VRXPAL_R5G6B5, 32},
    {"UnknownFormatLeavesL8A8", 7, 256, VRXPAL_L8A8, 512},
};

// Filling in a palette record sends nothing to the pipe, so this fixture does without the ring and
// the test memory.
class VrxPaletteTest : public ::testing::TestWithParam<PaletteCase>
{
};

TEST_P(VrxPaletteTest, InitialisesRecordAndLookupTable)
{
    // Lookup table data has to lie on a 32-byte boundary, and 512 bytes are enough for the largest
    // case.
    alignas(32) static uint8_t data[512];
    vrxPalette p;
    memset(&p, 0xCD, sizeof(p)); // every field not set must come out zero
    const PaletteCase& c = GetParam();
    vrxInitPalette(&p, vrxPaletteFormat(c.format), c.entries, data);
    EXPECT_EQ(p.PaletteFormat, c.wantFormat);
    EXPECT_EQ(p.PaletteSize, c.wantSize);
    EXPECT_EQ(p.PaletteData, data);
    EXPECT_TRUE(p.InPlace);
    EXPECT_TRUE(p.Dirty);
    EXPECT_EQ(p.TlutObj.lut, data);
    EXPECT_EQ(p.TlutObj.format, c.wantFormat);
    EXPECT_EQ(p.TlutObj.numEntries, c.entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxPaletteTest, ::testing::ValuesIn(kPaletteCases),
                         [](const auto& c) { return std::string(c.param.name); });
} // namespace
