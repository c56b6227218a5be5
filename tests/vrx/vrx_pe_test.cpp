// The pixel-engine, copy and transform setters: the registers each one sends, with the numbers the pipe
// takes, and which of them wait for the next copy.
#include "tests/vrx/vrx_fixture.h"

#include "vrx/vrx_gx.h"

#include <functional>

namespace
{
using namespace vrxtest;
using gxtest::FloatBits;

class VrxPETest : public VrxTest
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because it starts the pipe and clears the register shadow;
        // the pixel-engine state is then reset on top of that.
        VrxTest::SetUp();
        vrxPEResetForTest();
    }
    std::vector<uint8_t> Flushed()
    {
        // Setters may leave their values in the register shadow. Flushing it first makes the
        // result cover both immediate and held writes, while NewBytes alone shows only what has
        // already reached the FIFO.
        GPCache.Flush();
        return NewBytes();
    }
};

struct SetterCase
{
    const char* name;
    std::function<void()> set;
    std::function<Bytes()> expected;
};

// For a 640 by 480 viewport the scales are 640/2 = 320 and -480/2 = -240, and the x offset is 320
// + 342 = 662. The y offset is 240 + 342 = 582, or half a line less for field 0, which is why it
// is the parameter. Depth 0 to 1 is scaled by 16777216, 2 to the power 24.
Bytes ViewportBytes(float yOffset)
{
    Bytes b;
    const float v[6] = {320.0f, -240.0f, 16777216.0f, 662.0f, yOffset, 16777216.0f};
    for (int i = 0; i < 6; ++i)
        Xf(b, uint16_t(0x101A + i), FloatBits(v[i]));
    return b;
}

// Each case runs on a freshly reset state, and its expected bytes fix the order of the registers
// as well as their values. The scissor corners carry the same offset of 342 as the viewport, and
// the far corner is inclusive: 342 + 640 - 1 = 981 and 342 + 480 - 1 = 821.
const SetterCase kSetterCases[] = {
    {"Viewport", [] { VGX::vrxSetViewport(0, 0, 640, 480, 0, 1); }, [] { return ViewportBytes(582.0f); }},
    {"ViewportOfField0", [] { VGX::vrxSetViewportJitter(0, 0, 640, 480, 0, 1, 0); },
     [] { return ViewportBytes(581.5f); }},
    {"Scissor", [] { VGX::vrxSetScissor(0, 0, 640, 480); },
     [] { return Bytes().Bp(0x20, 342u << 12 | 342).Bp(0x21, 981u << 12 | 821); }},
    {"AlphaCompareTwiceOnce",
     [] {
         // The same values are set twice and a single 0xF3 write is expected, so a repeat must not
         // add a second one.
         VGX::vrxSetAlphaCompare(4, 0x80, 1, 7, 0x10);
         VGX::vrxSetAlphaCompare(4, 0x80, 1, 7, 0x10);
     },
     [] { return Bytes().Bp(0xF3, 0x80 | 0x10 << 8 | 4 << 16 | 7 << 19 | 1 << 22); }},
    {"PerspectiveFogWithNearEqualFar", [] { VGX::SetFogFunc(GX_FOG_PERSP_LIN, 10, 20, 5, 5); },
     [] { return Bytes().Bp(0xEE, 0).Bp(0xEF, 4194319).Bp(0xF0, 1).Bp(0xF1, 0x2u << 21); }},
    {"PerspectiveFogNormalisesB",
     [] { VGX::SetFogFunc(GX_FOG_PERSP_EXP, 0, 100, 1, 1000); },
     [] {
         // B = 1000/999 > 1 halves once to exponent 2; A = 1000/(999·100), divided by 4.
         float A = 1000.0f * 1.0f / ((1000.0f - 1.0f) * 100.0f);
         // The factor 0.5 is the single halving, and 0xF0 receives the exponent 2. With near equal
         // to far, the case above expects B = 0.5 instead: 8388638 × 0.5 = 4194319 with exponent
         // 1. Shifting a float's bits right by 12 keeps its sign, exponent and top 11 mantissa
         // bits.
         float B = 1000.0f / 999.0f * 0.5f;
         return Bytes()
             .Bp(0xEE, FloatBits(A / 4.0f) >> 12)
             .Bp(0xEF, uint32_t(8388638.0f * B))
             .Bp(0xF0, 2)
             .Bp(0xF1, 0x4u << 21);
     }},
    {"OrthographicFog", [] { VGX::SetFogFunc(GX_FOG_ORTHO_LIN, 2, 6, 1, 9); },
     [] {
         // A is (9 - 1) / (6 - 2) = 2 and C is (2 - 1) / (6 - 2) = 0.25. B and its exponent stay
         // zero, and bit 20 marks the projection as orthographic.
         return Bytes()
             .Bp(0xEE, FloatBits(2.0f) >> 12)
             .Bp(0xEF, 0)
             .Bp(0xF0, 0)
             .Bp(0xF1, FloatBits(0.25f) >> 12 | 1u << 20 | 2u << 21);
     }},
    {"FogColor", [] { VGX::SetFogColor({0x11, 0x22, 0x33, 0x44}); }, [] { return Bytes().Bp(0xF2, 0x112233); }},
    {"BlendModeKeepsUpdateBits",
     [] {
         // The update bits are set first, so the blend mode that follows has to merge into the
         // register: bits 3 and 4 must survive beside the new factors and the subtract bit 11.
         VGX::vrxSetColorUpdate(1);
         VGX::vrxSetAlphaUpdate(1);
         VGX::vrxSetBlendMode(GX_BM_SUBTRACT, 4, 5, 3);
     },
     [] { return Bytes().Bp(0x41, 1 | 1 << 3 | 1 << 4 | 5 << 5 | 4 << 8 | 1 << 11 | 3 << 12); }},
    {"PixelFormat2SetsMultisample", [] { VGX::vrxSetPixelFmt(2, 3); },
     [] { return Bytes().Bp(0x00, 1u << 9).Bp(0x43, 2 | 3 << 3); }},
    {"OtherPixelFormatClearsMultisample",
     [] {
         VGX::vrxSetPixelFmt(2, 0);
         // This flush sends the first format by itself, so the multisample bit is seen being set
         // and then cleared.
         GPCache.Flush();
         VGX::vrxSetPixelFmt(0, 0);
     },
     [] { return Bytes().Bp(0x00, 1u << 9).Bp(0x43, 2).Bp(0x00, 0).Bp(0x43, 0); }},
    {"ClearColourAlphaRedThenGreenBlue", [] { VGX::vrxSetCopyClear({0x11, 0x22, 0x33, 0x44}, 0xFFFFFF); },
     [] { return Bytes().Bp(0x4F, 0x4411).Bp(0x50, 0x2233).Bp(0x51, 0xFFFFFF); }},
    {"CopyFilterFixedCoefficients", [] { VGX::vrxSetCopyFilter(0, nullptr, 1, nullptr); },
     [] {
         // Read as six-bit fields from the low end, the last two words hold 0, 0, 21, 22 and 21,
         // 0, 0, which add up to 64.
         return Bytes()
             .Bp(0x01, 0x666666)
             .Bp(0x02, 0x666666)
             .Bp(0x03, 0x666666)
             .Bp(0x04, 0x666666)
             .Bp(0x53, 0x595000)
             .Bp(0x54, 0x000015);
     }},
    {"ClampAloneSendsNothing", [] { VGX::vrxSetCopyClamp(3); }, [] { return Bytes(); }},
    {"YScaleFlagAloneWaits", [] { VGX::vrxSetDispCopyYScale(2.0f); }, [] { return Bytes().Bp(0x4E, 128); }},
    {"TexCopyDstIntensityFormat", [] { VGX::vrxSetTexCopyDst(640, 480, 1, 0); },
     [] { return Bytes().Bp(0x4D, 80); }},
    {"TexCopyDstFormat6", [] { VGX::vrxSetTexCopyDst(640, 480, 6, 0); }, [] { return Bytes().Bp(0x4D, 320); }},
};

class VrxSetterTest : public VrxPETest, public ::testing::WithParamInterface<SetterCase>
{
};

TEST_P(VrxSetterTest, SendsTheRegistersWithTheirNumbers)
{
    GetParam().set();
    // Flushed does not tell an immediate write from a held one; the tests below that call NewBytes
    // directly check that difference.
    EXPECT_EQ(Flushed(), GetParam().expected().b);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxSetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxPETest, ZModeIsWrittenAtOnceAndOnlyWhenItChanges)
{
    VGX::vrxSetZMode(1, 3, 1);
    // NewBytes does not flush the shadow, so these bytes prove that the setter wrote at once. The
    // repeat is checked with Flushed, which also rules out a write left pending.
    EXPECT_EQ(NewBytes(), Bytes().Bp(0x40, 1 | 3 << 1 | 1 << 4).b);
    VGX::vrxSetZMode(1, 3, 1);
    EXPECT_EQ(Flushed(), Bytes().b);
    EXPECT_EQ(GXHostGetState().bp[0x40], 0x17u);
}

TEST_F(VrxPETest, CopiesSendClampScaleFlagAndControlEachTime)
{
    std::vector<uint8_t> xfb(640 * 480 * 2);
    uint32_t gpu = GXHostRegisterGpuRange(xfb.data(), uint32_t(xfb.size()), "display copy");
    VGX::vrxSetDispCopySrc(0, 0, 640, 480);
    VGX::vrxSetDispCopyDst(640, 480);
    // The result is dropped on purpose: it clears away whatever the source and destination setters
    // sent, so the next check sees the scale alone.
    Flushed();
    VGX::vrxSetCopyClamp(3);
    VGX::vrxSetDispCopyYScale(2.0f); // 128: the scale flag
    EXPECT_EQ(Flushed(), Bytes().Bp(0x4E, 128).b);
    VGX::vrxCopyDisp(xfb.data(), 1);
    // The clamp is in the low bits, bit 10 is set because the y scale is not 1, bit 11 comes from
    // the clear argument and bit 14 marks a display copy. The scale itself was sent as 256 / 2 =
    // 128.
    uint32_t ctl = 3 | 1u << 10 | 1u << 11 | 1u << 14;
    Bytes once = Bytes()
                     .Bp(0x49, 0)
                     .Bp(0x4A, 639 | 479 << 10)
                     .Bp(0x4D, 40)
                     .Bp(0x4B, gpu >> 5)
                     .Bp(0x52, ctl);
    EXPECT_EQ(NewBytes(), once.b);
    // Nothing has changed since the first copy, yet every register must go out again. Writing 0x52
    // is what starts a copy, so filtering it as a repeat would lose the second one.
    VGX::vrxCopyDisp(xfb.data(), 1);
    EXPECT_EQ(NewBytes(), once.b);
    EXPECT_EQ(GXHostGetState().bp[0x52], ctl);
}

TEST_F(VrxPETest, TextureCopyControlFromTheDestinationFormat)
{
    std::vector<uint8_t> tex(64 * 64 * 4);
    uint32_t gpu = GXHostRegisterGpuRange(tex.data(), uint32_t(tex.size()), "texture copy");
    VGX::vrxSetTexCopySrc(0, 0, 64, 64);
    VGX::vrxSetTexCopyDst(64, 64, 1, 1);
    VGX::vrxCopyTex(tex.data(), 0);
    GXFlush();
    // Format 1 lands at bit 4, the last destination argument sets bit 9, and bit 15 goes with the
    // intensity format. Below, format 0x28 sets bit 3 and leaves bit 15 clear, and the clear
    // argument sets bit 11.
    EXPECT_EQ(GXHostGetState().bp[0x52], 1u << 4 | 1u << 9 | 1u << 15);
    EXPECT_EQ(GXHostGetState().bp[0x4B], gpu >> 5);
    VGX::vrxSetTexCopyDst(64, 64, 0x28, 0);
    VGX::vrxCopyTex(tex.data(), 1);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x52], 1u << 3 | 1u << 11);
    NewBytes();
}

TEST_F(VrxPETest, ProjectionByAddressAndItsRoundTrip)
{
    float p[7] = {0, 1.5f, 0.25f, 2.5f, -0.5f, -1.0f, -2.0f};
    vrxSetProjection(p);
    std::vector<uint8_t> first = NewBytes();
    Bytes want;
    // The array starts with the projection type, which is sent last, to 0x1026, after the six
    // parameters.
    for (int i = 0; i < 6; ++i)
        Xf(want, uint16_t(0x1020 + i), FloatBits(p[i + 1]));
    Xf(want, 0x1026, 0);
    EXPECT_EQ(first, want.b);
    p[1] = 9.0f; // the same array: compared by address
    vrxSetProjection(p);
    EXPECT_EQ(NewBytes(), Bytes().b);
    float back[7];
    VGX::vrxGetProjectionv(back);
    // The getter returns 1.5, the value that was sent, although the caller's array now holds 9.
    EXPECT_EQ(back[1], 1.5f);
    EXPECT_EQ(back[6], -2.0f);
    // Columns two and three hold different numbers, so the checks show that the orthographic form
    // takes its offsets from column three: 0.75 and 0.125, not 0.5 and 0.25.
    float m[4][4] = {{2, 0, 0.5f, 0.75f}, {0, 3, 0.25f, 0.125f}, {0, 0, -1, -4}, {0, 0, -1, 0}};
    VGX::vrxSetProjection(m, GX_ORTHOGRAPHIC);
    GXFlush();
    EXPECT_EQ(GXHostGetState().xf[0x21], FloatBits(0.75f));
    EXPECT_EQ(GXHostGetState().xf[0x23], FloatBits(0.125f));
    EXPECT_EQ(GXHostGetState().xf[0x26], 1u);
    vrxSetProjection(p); // the matrix form forgot the array
    GXFlush();
    EXPECT_EQ(GXHostGetState().xf[0x20], FloatBits(9.0f));
}

TEST_F(VrxPETest, PixModeSyncResendsPixelControl)
{
    VGX::vrxSetPixelFmt(0, 0);
    VGX::vrxSetZCompLoc(1);
    // The sync has to flush the held registers itself, since NewBytes does not, and then send 0x43
    // a second time with the same value.
    VGX::vrxPixModeSync();
    EXPECT_EQ(NewBytes(), Bytes().Bp(0x00, 0).Bp(0x43, 1 << 6).Bp(0x43, 1 << 6).b);
}
} // namespace
