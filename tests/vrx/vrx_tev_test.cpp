// The texture-environment builder: the registers a set-up sends as the pipe's decoder reads them, the
// textures a push loads, the limits of one set-up, and a stage's colour through the pipe's TEV evaluator.
#include "tests/vrx/vrx_fixture.h"

#include "support/test_support.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_tev.h"

#include <functional>
#include <string>

namespace
{
using namespace vrxtest;

// The builder keeps its state outside the fixture, so it is reset on both sides of each test.
// Otherwise the registers and textures one test left behind would decide what the next one still
// has to send.
class VrxTevTest : public VrxTest
{
  protected:
    void SetUp() override
    {
        VrxTest::SetUp();
        vrxTevResetForTest();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the builder is reset while the base fixture still
        // stands.
        vrxTevResetForTest();
        VrxTest::TearDown();
    }
    // Register writes wait in GPCache until a flush, so the bytes are complete only after it.
    // NewBytes hands out what was added since it was last asked, so two calls in a row show two
    // separate steps.
    std::vector<uint8_t> Flushed()
    {
        GPCache.Flush();
        return NewBytes();
    }
    // An I8 texture in the pipe's memory.
    vrxTexture MakeTexture(uint16_t width, uint16_t height, uint32_t offset, uint8_t levels = 1)
    {
        vrxTexture tex{};
        tex.Texture.Width = width;
        tex.Texture.Height = height;
        tex.Texture.TexelFormat = GX_TF_I8;
        tex.Texture.Levels = levels;
        // The data pointer is only an offset into the test memory. Textures may share an offset
        // where a test tells them apart by their records, as the animated one does.
        tex.Texture.Data = memory.data() + offset;
        GXInitTexObj(&tex.Texture.texObj, tex.Texture.Data, width, height, GX_TF_I8, GX_REPEAT, GX_REPEAT,
                     levels > 1);
        // The maximum LOD is the last level's number: four levels give 3.0, one level gives 0.0.
        // The load cases compare against this value.
        GXInitTexObjLOD(&tex.Texture.texObj, GX_LINEAR, GX_LINEAR, 0.0f, float(levels - 1), 0.0f, 0, 0,
                        GX_ANISO_1);
        return tex;
    }
    // Counts the texture loads in the host's log. The log keeps growing until GXHostClearLog, so a
    // test that wants the loads of one step must clear it before that step.
    static size_t TexLoads()
    {
        size_t n = 0;
        for (const GXHostCommand& c : GXHostGetCommands())
            n += c.kind == GX_HOST_KIND_HOST && c.format == GX_HOST_OP_LOAD_TEXOBJ;
        return n;
    }
};

// One stage that samples `map` on coordinate `coord`, with its colour and alpha left to `contents`.
void OneStage(
    uint32_t map, uint32_t coord, const std::function<void()>& contents = [] {})
{
    // Starts the set-up over, so generators made before OneStage no longer count in the generation
    // mode. The registers they have already written still go out.
    vrxClearGP();
    vrxBeginTevStage();
    vrxSelectTex(map, coord, VRX_COLOR0A0);
    contents();
    vrxEndTevStage();
    vrxPushTevState();
}

// The registers a push of one plain stage sends: its alpha combiner's swap bits, the konst selections
// with the identity swap table, the order, the direct indirect command, the generation mode and the
// generator count.
Bytes OneStageBytes(uint32_t order, const uint32_t* color = nullptr, uint32_t alpha = 0)
{
    Bytes b;
    // Without a colour the 0xC0 write is not expected at all, whereas 0xC1 is expected even when
    // its value is 0.
    if (color)
        b.Bp(0xC0, *color);
    // The identity table packs red 0 and green 1 into 0xF6 as 4, and blue 2 and alpha 3 into 0xF7
    // as 14. The tail from 0x10 on is one transform-unit write: a length field of 0 for a single
    // word, the address 0x103F and the value 0, for no generators.
    return b.Bp(0xC1, alpha)
        .Bp(0xF6, 0 | 1 << 2)
        .Bp(0xF7, 2 | 3 << 2)
        .Bp(0x28, order)
        .Bp(0x10, 0)
        .Bp(0x00, 0)
        .U8(0x10)
        .U16(0)
        .U16(0x103F)
        .U32(0);
}

// Both members are functions, so nothing touches the builder until the test body runs: first the
// set-up, then the flush, then the expected bytes are built.
struct StreamCase
{
    const char* name;
    std::function<void()> set;
    std::function<Bytes()> expected;
};

// The order register holds the map in bits 0 to 2, the coordinate from bit 3, the enable in bit 6
// and the channel from bit 7. Map 3 on coordinate 2 gives 3 + 16 + 64 = 0x53. A map of 255, or one
// with bit 8 set such as 0x102, gives 0x3F whatever coordinate was asked for.
const StreamCase kStreamCases[] = {
    {"TextureDisabledBy255", [] { OneStage(255, 3); }, [] { return OneStageBytes(7 | 7 << 3); }},
    {"TextureDisabledByBit8", [] { OneStage(0x100 | 2, 3); }, [] { return OneStageBytes(7 | 7 << 3); }},
    {"TextureEnabled", [] { OneStage(3, 2); }, [] { return OneStageBytes(3 | 2 << 3 | 1 << 6); }},
    {"ChannelOfTheConsoleLibrarysNumbering",
     []
     {
         vrxClearGP();
         vrxBeginTevStage();
         // The steps of OneStage are written out here because that helper fixes the channel to
         // VRX_COLOR0A0. Channel 1 lands in bit 7, so the order becomes 0x3F + 0x80 = 0xBF.
         vrxSelectTex(255, 0, GX_COLOR1A1);
         vrxEndTevStage();
         vrxPushTevState();
     },
     [] { return OneStageBytes(7 | 7 << 3 | 1 << 7); }},
    {"CompareOp8WritesBias3Scale0",
     [] { OneStage(255, 0, [] { vrxTevColorOp(GX_TEV_COMP_R8_GT, GX_TB_ADDHALF, GX_CS_SCALE_4, 1, 0); }); },
     []
     {
         // A compare overrides the bias and scale it was given: the bias field becomes 3, and the
         // operation's low bits take the places of bit 18 and the scale. Operation 8 has none of
         // them set, leaving 0xB0000 with the clamp in bit 19. Operation 13, in the next case, has
         // low bit 1 and next two bits 2, hence bit 18 and scale 2.
         const uint32_t color = 3u << 16 | 1u << 19;
         return OneStageBytes(7 | 7 << 3, &color);
     }},
    {"CompareOp13WritesBias3Scale2AndBit18",
     [] { OneStage(255, 0, [] { vrxTevAlphaOp(GX_TEV_COMP_BGR24_EQ, 0, 0, 0, 2); }); },
     [] { return OneStageBytes(7 | 7 << 3, nullptr, 3u << 16 | 1u << 18 | 2u << 20 | 2u << 22); }},
    {"OperationOfAnAddWithItsFields",
     [] { OneStage(255, 0, [] { vrxTevColorOp(GX_TEV_SUB, GX_TB_SUBHALF, GX_CS_DIVIDE_2, 1, 3); }); },
     []
     {
         // An add or subtract keeps its own fields: bias 2, subtract in bit 18, clamp in bit 19,
         // scale 3 and destination register 3, together 0xFE0000.
         const uint32_t color = 2u << 16 | 1u << 18 | 1u << 19 | 3u << 20 | 3u << 22;
         return OneStageBytes(7 | 7 << 3, &color);
     }},
    {"OwnSwapTableNoIdentity",
     []
     {
         vrxClearGP();
         vrxBeginTevStage();
         vrxSelectTex(255, 0, VRX_COLOR0A0);
         vrxEndTevStage();
         // The call returns the index of the table it filled. Because this set-up has table 0 of
         // its own, the push must not put the identity table there.
         EXPECT_EQ(vrxSetSwapTable(1, 0, 3, 2), 0u);
         vrxPushTevState();
     },
     []
     {
         // Only 0xF6 and 0xF7 differ from OneStageBytes: red 1 and green 0 give 1, blue 3 and
         // alpha 2 give 3 + 8 = 11.
         return Bytes()
             .Bp(0xC1, 0)
             .Bp(0xF6, 1 | 0 << 2)
             .Bp(0xF7, 3 | 2 << 2)
             .Bp(0x28, 7 | 7 << 3)
             .Bp(0x10, 0)
             .Bp(0x00, 0)
             .U8(0x10)
             .U16(0)
             .U16(0x103F)
             .U32(0);
     }},
    {"TwoGeneratorsTheIdentityPostTransform",
     []
     {
         // There is no push in this case: a generator's registers need only the flush. The call
         // returns the coordinate number that a stage passes to vrxSelectTex.
         EXPECT_EQ(vrxSetTexCoordIdent(GX_TG_TEX0), 0u);
         EXPECT_EQ(vrxSetTexCoordIdent(GX_TG_TEX0 + 1), 1u);
     },
     []
     {
         // Each generator has six bits of matrix index, starting at bit 6 for the first. Both hold
         // 60, so the word is 0x3CF00, and it goes to the command processor and the transform unit
         // alike.
         uint32_t idx = 60u << 6 | 60u << 12;
         Bytes b = Bytes().Cp(0x30, idx).Cp(0x40, 0);
         Xf(b, 0x1018, idx);
         Xf(b, 0x1019, 0);
         // Texture coordinate n is read from input row 5 + n, placed from bit 7, so the two
         // generators differ only in 5 and 6.
         Xf(b, 0x1040, 5u << 7 | 0x5000);
         Xf(b, 0x1041, 6u << 7 | 0x5000);
         Xf(b, 0x1050, 61);
         Xf(b, 0x1051, 61);
         return b;
     }},
    {"GeneratorOfPositionTakesThreeComponents", [] { vrxSetTexCoordIdent(GX_TG_POS); },
     []
     {
         Bytes b = Bytes().Cp(0x30, 60u << 6).Cp(0x40, 0);
         Xf(b, 0x1018, 60u << 6);
         Xf(b, 0x1019, 0);
         // Position is input row 0, so the row field is empty, and bit 2 asks for three components
         // instead of two.
         Xf(b, 0x1040, 1u << 2 | 0x5000);
         Xf(b, 0x1050, 61);
         return b;
     }},
    {"CullValueUnchanged", [] { vrxSetCullMode(VRX_CULL_FRONT); }, [] { return Bytes().Bp(0x00, 1u << 14); }},
    {"KonstColourPairs",
     [] {
         // Each konst colour takes two registers, so colour 2 starts at 0xE0 + 4. The first pairs
         // red with alpha (0x844011) and the second blue with green (0x822033), both with 0x800000
         // set.
         vrxSetTevKColor(2, GXColor{0x11, 0x22, 0x33, 0x44});
     },
     [] { return Bytes().Bp(0xE4, 0x11 | 0x44 << 12 | 0x800000).Bp(0xE5, 0x33 | 0x22 << 12 | 0x800000); }},
    {"IndirectMatrixFixedPoint",
     []
     {
         Mat43 m{{0.5f, -0.25f, 0, 0}, {1.0f, -1.0f, 0, 0}, {0.0009765625f, 0.75f, 0, 0}, {0, 0, 0, 0}};
         vrxSetIndirectMtxScale(2, m, -10); // matrix 1; exponent 7
     },
     []
     {
         // Entries are scaled by 1024 into 11-bit fields, negatives in two's complement: 0.5
         // becomes 512, -0.25 becomes 0x800 - 256, and 0.0009765625 is the smallest step, 1. The
         // exponent -10 is stored as 7 and split two bits per register, low bits first: 3, 1 and
         // 0.
         return Bytes()
             .Bp(0x09, 512 | (0x800 - 256) << 11 | (7 & 3) << 22)
             .Bp(0x0A, 1024 | (0x800 - 1024) << 11 | (7 >> 2 & 3) << 22)
             .Bp(0x0B, 1 | 768 << 11 | (7 >> 4 & 3) << 22);
     }},
    {"ColourCopyMulAndAlphaCopy",
     []
     {
         // Without a push, only what the stages write themselves is expected: no order, generation
         // mode or swap table.
         vrxClearGP();
         vrxBeginTevStage();
         vrxTevColorCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_REG1);
         vrxTevAlphaCopy(VRX_TEVCHAN_TEX, VRX_TEVCHAN_PREV);
         vrxEndTevStage();
         vrxBeginTevStage();
         vrxTevColorMul(VRX_TEVCHAN_KONST, VRX_TEVCHAN_HALF, VRX_TEVCHAN_REG2);
         vrxTevSwap(1, 2);
         vrxEndTevStage();
     },
     []
     {
         // A copy puts its source in the last input and zero in the other three; 10 is the raster
         // colour and 4 the texture alpha. The multiply puts its operands in the second and third
         // inputs, 14 for konst and 13 for half, with zero around them. 0x80000 is the clamp, and
         // bits 22 and up name the destination.
         return Bytes()
             .Bp(0xC0, 10 | 0x8FFF0 | 2 << 22)
             .Bp(0xC1, 4 << 4 | 0x8FF80)
             .Bp(0xC2, 0x8F000 | 14 << 8 | 13 << 4 | 0xF | 3 << 22)
             .Bp(0xC3, 1 | 2 << 2)
             .Bp(0x10, 0)
             .Bp(0x11, 0);
     }},
    {"BlendWordUnpacked",
     []
     {
         // The fields at bits 32 and 40 need 64-bit operands, hence the casts. Source factor 4
         // moves to bit 8 and destination factor 5 to bit 5 of register 0x41, giving 0x4A1. The
         // alpha test keeps reference 0x40 and comparison 4; its second comparison is 7, always
         // true.
         vrxSetBlendMode(
             uint64_t(GX_BM_BLEND) << 40 | uint64_t(4) << 32 | uint64_t(5) << 24 | GX_GREATER << 8 | 0x40, 0);
     },
     [] { return Bytes().Bp(0xF3, 0x40 | 4 << 16 | 7 << 19).Bp(0x41, 1 | 5 << 5 | 4 << 8); }},
};

class VrxTevStreamTest : public VrxTevTest, public ::testing::WithParamInterface<StreamCase>
{
};

TEST_P(VrxTevStreamTest, SendsTheRegistersWithTheirNumbers)
{
    // The case's set-up may hold expectations of its own on returned indices. The fault check at
    // the end also makes sure that the pipe could decode what was sent.
    GetParam().set();
    EXPECT_EQ(Flushed(), GetParam().expected().b);
    EXPECT_FALSE(GXHostIsFaulted());
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxTevStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& c) { return std::string(c.param.name); });

// Only register B's field changes, yet all four matrix-index registers go out; colour sources read row 2.
TEST_F(VrxTevTest, FifthGeneratorInTheSecondMatrixIndexRegister)
{
    for (int i = 0; i < 4; ++i)
        vrxSetTexCoordIdent(GX_TG_COLOR0);
    // The first four generators are sent and checked on their own, so that the bytes read at the
    // end belong to the fifth alone.
    GPCache.Flush();
    Bytes first;
    // Four six-bit fields from bit 6 to bit 29 fill the first register (0x3CF3CF00), so a fifth
    // generator has to start the second one at bit 0.
    const uint32_t a = 60u << 6 | 60u << 12 | 60u << 18 | 60u << 24;
    first.Cp(0x30, a).Cp(0x40, 0);
    Xf(first, 0x1018, a);
    Xf(first, 0x1019, 0);
    for (int i = 0; i < 4; ++i)
        Xf(first, uint16_t(0x1040 + i), 2u << 7 | 0x5000);
    for (int i = 0; i < 4; ++i)
        Xf(first, uint16_t(0x1050 + i), 61);
    EXPECT_EQ(NewBytes(), first.b);
    // GX_TEXMTX0 is 30, so the index written is 33. Coordinate 7 is read from row 5 + 7 = 12.
    EXPECT_EQ(vrxSetTexCoord2x4(GX_TG_TEX0 + 7, GX_TEXMTX0 + 3), 4u);
    Bytes b = Bytes().Cp(0x30, a).Cp(0x40, 33);
    Xf(b, 0x1018, a);
    Xf(b, 0x1019, 33);
    Xf(b, 0x1044, 12u << 7 | 0x5000);
    Xf(b, 0x1054, 61);
    EXPECT_EQ(Flushed(), b.b);
}

TEST_F(VrxTevTest, ASecondPushWritesNothingAndLoadsNoTexture)
{
    vrxTexture tex = MakeTexture(8, 8, 0);
    vrxGpuSetTexture(0, &tex, VRX_TEXFILTER_LINEAR, 0);
    vrxSetTexCoordIdent(GX_TG_TEX0);
    OneStage(0, 0);
    EXPECT_FALSE(Flushed().empty());
    EXPECT_EQ(TexLoads(), 1u);
    // Clears the load counted above, so that the later counts of zero speak only for the pushes
    // that follow.
    GXHostClearLog();
    vrxPushTevState();
    EXPECT_EQ(Flushed(), Bytes().b);
    EXPECT_EQ(TexLoads(), 0u);
    // The same set-up built again, the texture still bound, sends only the matrix-index registers, which
    // a generator always sends, and loads nothing.
    vrxClearGP();
    // OneStage clears the set-up once more after this call, yet the matrix-index registers are
    // still expected, since the call itself has already written them.
    vrxSetTexCoordIdent(GX_TG_TEX0);
    OneStage(0, 0);
    Bytes idx = Bytes().Cp(0x30, 60u << 6).Cp(0x40, 0);
    Xf(idx, 0x1018, 60u << 6);
    Xf(idx, 0x1019, 0);
    EXPECT_EQ(Flushed(), idx.b);
    EXPECT_EQ(TexLoads(), 0u);
}

TEST_F(VrxTevTest, TextureScaleOfItsCoordinate)
{
    vrxTexture tex = MakeTexture(8, 4, 0);
    // Only T is clamped by the flag; S must stay on repeat. The binding is made before vrxClearGP
    // and has to outlive it.
    vrxGpuSetTexture(1, &tex, VRX_TEXFILTER_POINT | VRX_TEXFLAG_CLAMP_T, 0);
    vrxClearGP();
    // The stage uses coordinate 2, so generators 0 and 1 are made first to reach that number.
    for (int i = 0; i < 3; ++i)
        vrxSetTexCoordIdent(GX_TG_TEX0 + uint32_t(i));
    vrxBeginTevStage();
    vrxSelectTex(1, 2, VRX_COLOR0A0);
    vrxEndTevStage();
    vrxPushTevState();
    // The cache's pending registers go into the stream first, then GXFlush passes the stream on;
    // the host state is read only after both.
    GPCache.Flush();
    GXFlush();
    const GXHostState& s = GXHostGetState();
    // Each coordinate has a pair of scale registers from 0x30 on, so coordinate 2 uses 0x34 and
    // 0x35. They hold the size less one: 7 for width 8 and 3 for height 4.
    EXPECT_EQ(s.bp[0x34] & 0xFFFF, 7u);
    EXPECT_EQ(s.bp[0x35] & 0xFFFF, 3u);
    EXPECT_EQ(s.bp[0x00] & 0xF, 3u); // three generators
    ASSERT_TRUE(s.texMaps[1].loaded);
    EXPECT_EQ(s.texMaps[1].width, 8);
    EXPECT_EQ(s.texMaps[1].height, 4);
    EXPECT_EQ(s.texMaps[1].wrapS, GX_REPEAT);
    EXPECT_EQ(s.texMaps[1].wrapT, GX_CLAMP);
    EXPECT_EQ(s.texMaps[1].minFilt, GX_NEAR);
    EXPECT_EQ(s.texMaps[1].magFilt, GX_NEAR);
}

struct LoadCase
{
    const char* name;
    uint32_t flags;
    uint8_t levels;
    bool palette;
    bool noMips;
    uint8_t minFilt;
    uint8_t magFilt;
    float maxLod; // as the pipe received it
};

// The filter depends on flag, level count and palette together. One level never gets a mip filter,
// whatever the flag asks for, and a palette lowers trilinear to the nearest level.
const LoadCase kLoadCases[] = {
    {"PointOneLevel", VRX_TEXFILTER_POINT, 1, false, false, GX_NEAR, GX_NEAR, 0.0f},
    {"LinearMipsOfNearestLevel", VRX_TEXFILTER_LINEAR, 4, false, false, GX_LIN_MIP_NEAR, GX_LINEAR, 3.0f},
    {"TrilinearWithMips", VRX_TEXFILTER_MIPMAP, 4, false, false, GX_LIN_MIP_LIN, GX_LINEAR, 3.0f},
    {"TrilinearOfOneLevelHasNoMips", VRX_TEXFILTER_ANISO, 1, false, false, GX_LINEAR, GX_LINEAR, 0.0f},
    {"PaletteAtMostNearestLevel", VRX_TEXFILTER_MIPMAP, 4, true, false, GX_LIN_MIP_NEAR, GX_LINEAR, 3.0f},
    {"NoMipsForcesMaximumLod", VRX_TEXFILTER_MIPMAP, 4, false, true, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f},
};

class VrxTexLoadTest : public VrxTevTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(VrxTexLoadTest, LoadsTheObjectWithTheSamplersFilters)
{
    const LoadCase& c = GetParam();
    vrxTexture tex = MakeTexture(16, 16, 0, c.levels);
    vrxPalette pal{};
    GXInitTlutObj(&pal.TlutObj, memory.data() + 4096, GX_TL_RGB565, 16);
    if (c.palette)
        tex.Texture.Palette = &pal;
    // Every case assigns this global, also when the value is false, so one case cannot pass its
    // setting on to the next.
    vrxHackNoMips = c.noMips;
    vrxGpuSetTexture(5, &tex, c.flags, 0);
    OneStage(5, 0);
    GPCache.Flush();
    GXFlush();
    const GXHostState& s = GXHostGetState();
    ASSERT_TRUE(s.texMaps[5].loaded);
    EXPECT_EQ(s.texMaps[5].minFilt, c.minFilt);
    EXPECT_EQ(s.texMaps[5].magFilt, c.magFilt);
    EXPECT_EQ(s.texMaps[5].maxLod, c.maxLod);
    EXPECT_EQ(tex.Texture.texObj.maxLod, float(c.levels - 1)); // given back after the load
    // The lookup table is loaded only along with a palette, and into the slot with the texture
    // map's own number, here 5.
    EXPECT_EQ(s.tluts[5].loaded, c.palette);
    if (c.palette)
    {
        EXPECT_EQ(s.texMaps[5].tlutName, 5u);
        EXPECT_EQ(vrxTexMapPals[5], &pal);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxTexLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxTevTest, AnimatedTextureBindsItsFrame)
{
    vrxTexture frames[3] = {MakeTexture(8, 8, 0), MakeTexture(16, 8, 0), MakeTexture(32, 8, 0)};
    vrxTexture* list[3] = {&frames[0], &frames[1], &frames[2]};
    vrxTexture anim{};
    anim.Flags = VRX_TEXTURE_ANIMATED;
    anim.NFrames = 3;
    anim.Frames = list;
    // The frame counter runs past the list and wraps: 7 modulo 3 is 1, so the second frame is
    // bound. The binding is visible at once, without a push.
    vrxTextureAnimFrame = 7;
    vrxGpuSetTexture(2, &anim, 0, 0);
    EXPECT_EQ(vrxTexMaps[2], &frames[1].Texture);
    vrxInvalidateTexMaps();
    EXPECT_EQ(vrxTexMaps[2], nullptr);
}

TEST_F(VrxTevTest, IndirectStageOrderScalesAndCount)
{
    vrxTexture tex = MakeTexture(32, 16, 0);
    vrxGpuSetTexture(3, &tex, 0, 0);
    vrxClearGP();
    vrxSetTexCoordIdent(GX_TG_TEX0);
    vrxSetTexCoordIdent(GX_TG_TEX0 + 1);
    EXPECT_EQ(vrxSetIndirectStage(3, 1), 0u);
    EXPECT_EQ(vrxSetIndirectStage(3, 1), 1u);
    EXPECT_EQ(vrxSetIndirectStage(3, 1), 2u);
    vrxBeginTevStage();
    // The arguments go into the command in order: stage 2 in the low bits, bias 7 from bit 4,
    // matrix 1 from bit 9, wraps 6 and 5 from bits 13 and 16, and the add of the previous result
    // in bit 20. Together that is 0x15C272.
    vrxTevIndirect(2, 0, 7, 1, 6, 5, 1, 0, 0);
    vrxSelectTex(255, 0, VRX_COLOR0A0);
    vrxEndTevStage();
    vrxPushTevState();
    GPCache.Flush();
    GXFlush();
    const GXHostState& s = GXHostGetState();
    // Each indirect stage takes six bits, map 3 plus coordinate 1 shifted by three, so 11 appears
    // three times.
    uint32_t e = 3 | 1 << 3;
    EXPECT_EQ(s.bp[0x27], e | e << 6 | e << 12);
    EXPECT_EQ(s.bp[0x25], 0u);
    EXPECT_EQ(s.bp[0x26], 0u);
    EXPECT_EQ(s.bp[0x10], 2u | 7u << 4 | 1u << 9 | 6u << 13 | 5u << 16 | 1u << 20);
    EXPECT_EQ(s.bp[0x00] >> 16 & 7, 3u);
    // The only TEV stage samples no texture, so the scale of coordinate 1 can come only from the
    // indirect stages: 32 by 16 gives 31 and 15.
    EXPECT_EQ(s.bp[0x32] & 0xFFFF, 31u);
    EXPECT_EQ(s.bp[0x33] & 0xFFFF, 15u);
}

TEST_F(VrxTevTest, TextureMatricesInTheirOrderTransposed)
{
    // The translation is in the fourth row here and in the fourth column on the pipe. Both loads
    // take three rows of matrix memory, so the second starts at 33 although it fills only two.
    // GXFlush alone is enough, as matrices do not wait in GPCache.
    Mat43 m{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
    EXPECT_EQ(vrxLoadTexMatrix(m), 30u);
    EXPECT_EQ(vrxLoadTexMatrix2x4(m), 33u);
    GXFlush();
    const GXHostState& s = GXHostGetState();
    const float want[3][4] = {{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.xfMemory[30 * 4 + r * 4 + c], gxtest::FloatBits(want[r][c])) << r << "," << c;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.xfMemory[33 * 4 + r * 4 + c], gxtest::FloatBits(want[r][c]));
    EXPECT_EQ(s.xfMemory[33 * 4 + 8], 0u); // a 2×4 matrix leaves the third row alone
}

struct LimitCase
{
    const char* name;
    int allowed;
    std::function<void()> take;
    const char* message;
};

// The counts come from the VRX_MAX constants while the messages spell the limit out in digits, so
// the two have to agree.
const LimitCase kLimitCases[] = {
    {"TevStages", VRX_MAX_TEV_STAGES,
     []
     {
         vrxBeginTevStage();
         vrxEndTevStage();
     },
     "Too many TEV stages in one set-up (limit 16)"},
    {"IndirectStages", VRX_MAX_IND_STAGES, [] { vrxSetIndirectStage(0, 0); },
     "Too many indirect stages in one set-up (limit 4)"},
    {"TextureGenerators", VRX_MAX_TEXGENS, [] { vrxSetTexCoordIdent(GX_TG_TEX0); },
     "Too many texture generators in one set-up (limit 8)"},
    {"TextureMatrices", VRX_MAX_TEX_MATRICES, [] { vrxLoadTexMatrix(Mat43{}); },
     "Too many texture matrices in one set-up (limit 10)"},
    {"SwapTables", VRX_MAX_SWAP_TABLES, [] { vrxSetSwapTable(0, 1, 2, 3); },
     "Too many swap tables in one set-up (limit 4)"},
};

class VrxTevLimitTest : public VrxTevTest, public ::testing::WithParamInterface<LimitCase>
{
};

// The entry past each table lies in another register or matrix; a clear makes the full table usable again.
TEST_P(VrxTevLimitTest, OnePastTheLimitIsFatalWithItsName)
{
    const LimitCase& c = GetParam();
    vrxClearGP();
    for (int i = 0; i < c.allowed; ++i)
        c.take();
    GPCache.Flush();
    // Takes the bytes of the allowed entries out of the way, so the comparison after the error
    // sees only what the refused call wrote, which must be nothing.
    std::vector<uint8_t> before = NewBytes();
    EXPECT_COM_ERROR(ERR_FATAL, c.message, c.take());
    EXPECT_EQ(Flushed(), Bytes().b);
    vrxClearGP();
    for (int i = 0; i < c.allowed; ++i)
        c.take();
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxTevLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxTevTest, SixteenthStageStillBuildsItsCombiners)
{
    vrxClearGP();
    for (int i = 0; i < VRX_MAX_TEV_STAGES; ++i)
    {
        vrxBeginTevStage();
        vrxSelectTex(255, 0, VRX_COLOR0A0);
        vrxTevColorIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        vrxEndTevStage();
    }
    vrxPushTevState();
    GPCache.Flush();
    GXFlush();
    const GXHostState& s = GXHostGetState();
    // Combiners come in pairs from 0xC0, so stage 15 has its colour at 0xC0 + 30 = 0xDE.
    EXPECT_EQ(s.bp[0xDE], 0xFFF0u | GX_CC_RASC);
    // The generation mode stores the stage count less one, so sixteen stages fit its four bits as
    // 15.
    EXPECT_EQ(s.bp[0x00] >> 10 & 15, 15u);
    // Two stages share an order register, the second from bit 12, so stages 14 and 15 are both in
    // 0x28 + 7 = 0x2F.
    EXPECT_EQ(s.bp[0x2F], uint32_t(7 | 7 << 3 | (7 | 7 << 3) << 12));
}

// Raster colour times konst colour 0 (full red and blue, no green), alpha copied from the raster.
TEST_F(VrxTevTest, ColourOfAStageThroughThePipesEvaluator)
{
    vrxSetTevKColor(0, GXColor{255, 0, 255, 255});
    vrxClearGP();
    vrxBeginTevStage();
    vrxSelectTex(255, 0, VRX_COLOR0A0);
    vrxSelectColorKonst(12); // konst colour 0
    vrxTevColorMul(VRX_TEVCHAN_RAS, VRX_TEVCHAN_KONST, VRX_TEVCHAN_PREV);
    vrxTevAlphaCopy(VRX_TEVCHAN_RAS, VRX_TEVCHAN_PREV);
    vrxEndTevStage();
    vrxPushTevState();
    GPCache.Flush();
    GXFlush();
    GXHostTevInput in{};
    in.raster[0] = GXColor{200, 100, 50, 77};
    GXColor out = GXHostEvaluateTev(GXHostGetState(), in);
    // 200 and 50 times full konst stay as they are, 100 times zero vanishes, and alpha 77 comes
    // through the separate copy.
    EXPECT_EQ(out.r, 200);
    EXPECT_EQ(out.g, 0);
    EXPECT_EQ(out.b, 50);
    EXPECT_EQ(out.a, 77);
}

// Signed colours go straight to the pipe, into the register the library's channel names.
TEST_F(VrxTevTest, SignedColourIntoItsRegisterAtOnce)
{
    // -5 and 300 would not survive in eight bits, and 1023 is the largest value the signed field
    // holds.
    vrxSetTevColorS10(VRX_TEVCHAN_REG1, GXColorS10{-5, 300, 7, 1023});
    GXFlush();
    const int16_t* r = GXHostGetState().tevRegister[2];
    EXPECT_EQ(r[0], -5);
    EXPECT_EQ(r[1], 300);
    EXPECT_EQ(r[2], 7);
    EXPECT_EQ(r[3], 1023);
    // No GPCache.Flush was called, and nothing may be left pending in the cache either.
    EXPECT_EQ(GPCache.globaldirty, 0u);
}
} // namespace
