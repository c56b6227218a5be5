// The colour channel setters: which bits each one owns in the shared control registers, the registers they
// send as the pipe's decoder reads them, and the rasterised colour the pipe makes of them.
#include "tests/vrx/vrx_fixture.h"

#include "vrx/vrx_chan.h"

#include <functional>
#include <string>

namespace
{
using namespace vrxtest;

// Checks the colour channel setters through the XF and BP registers they send, and through the
// colour the emulated pipe rasterises. Each table case flushes and discards its starting state,
// runs one setter, then compares the next flush with the expected words. Registers not listed must
// not be sent, which shows what a setter leaves alone. The later tests take a material colour
// through the decoder and check that clearing the lighting resets the light count.
class VrxChanTest : public VrxTest
{
  protected:
    std::vector<uint8_t> Flushed()
    {
        GPCache.Flush();
        return NewBytes();
    }
};

constexpr GXColor kColor{0x11, 0x22, 0x33, 0x44};
// kColor packed with red in the top byte and alpha in the lowest, as the XF colour registers take
// it.
constexpr uint32_t kColorWord = 0x11223344;

struct ChanCase
{
    const char* name;
    std::function<void()> before; // flushed and forgotten before `set`
    std::function<void()> set;
    std::function<Bytes()> expected;
};

// Writes one XF command for each pair, in the order given, so the list must follow the flush's
// slot order.
Bytes XfWords(std::initializer_list<std::pair<uint16_t, uint32_t>> words)
{
    Bytes b;
    for (auto [a, v] : words)
        Xf(b, a, v);
    return b;
}

const ChanCase kChanCases[] = {
    {"AmbientColourOfAnInvalidControlStoresZero", [] {}, [] { vrxSetChanAmbientColor(1, kColor); },
     [] {
         // The controls are sent although their value is zero: being invalid before is enough to
         // mark them dirty.
         return XfWords({{0x100B, kColorWord}, {0x100F, 0}, {0x1011, 0}});
     }},
    {"AmbientColourClearsTheVertexAmbientBit", [] { SetXFReg(XF_COLOR_CTRL0, 0x42); },
     [] { vrxSetChanAmbientColor(0, kColor); },
     // The alpha control was invalid: it takes the source bit alone.
     [] {
         // Bit 6 is the ambient source. Clearing it turns 0x42 into 0x02 and keeps the lighting
         // enable in bit 1.
         return XfWords({{0x100A, kColorWord}, {0x100E, 0x02}, {0x1010, 0}});
     }},
    {"AmbientColourWithTheBitClearMarksOnlyTheColour",
     []
     {
         // Bit 6 is already clear in both controls, so clearing it again changes nothing and
         // neither is sent.
         SetXFReg(XF_COLOR_CTRL0, 0x02);
         SetXFReg(XF_ALPHA_CTRL0, 0x02);
     },
     [] { vrxSetChanAmbientColor(0, kColor); },
     [] {
         return XfWords({{0x100A, kColorWord}});
     }},
    {"MaterialColourSwitchesTheSourceToTheRegister",
     []
     {
         SetXFReg(XF_COLOR_CTRL0 + 1, 0x43);
         SetXFReg(XF_ALPHA_CTRL0 + 1, 0x01);
     },
     [] { vrxSetChanMaterialColor(1, kColor); },
     [] {
         // Only bit 0, the material source, is cleared: 0x43 becomes 0x42 and 0x01 becomes 0x00.
         // The ambient source in bit 6 survives.
         return XfWords({{0x100D, kColorWord}, {0x100F, 0x42}, {0x1011, 0x00}});
     }},
    {"MaterialFromTheVertexOfInvalidControlsStoresOne", [] {}, [] { vrxSetChanMaterialVertex(0); },
     [] {
         return XfWords({{0x100E, 1}, {0x1010, 1}});
     }},
    {"MaterialFromTheVertexAgainSendsNothing", [] { vrxSetChanMaterialVertex(0); },
     [] { vrxSetChanMaterialVertex(0); }, [] { return Bytes(); }},
    {"ControlLeavesTheSourceBits", [] { SetXFReg(XF_COLOR_CTRL0, 0x41); },
     [] { vrxSetChanControlColor(0, 1, 0x13, GX_DF_CLAMP, GX_AF_SPOT); },
     // Lights 0-1 at bits 2-3, light 4 at bit 11; spot: enable and select.
     [] {
         // Mask 0x13 is lights 0, 1 and 4. The low four lights start at bit 2 and the high four at
         // bit 11, so the word is 0xF4F, with the old source bits 0x41 still in it.
         return XfWords({{0x100E, 0x41 | 1 << 1 | 3 << 2 | 2 << 7 | 1 << 9 | 1 << 10 | 1 << 11}});
     }},
    {"SpecularHasNoDiffuseAndNoSelect", [] {},
     [] { vrxSetChanControlAlpha(1, 0, 0x80, GX_DF_CLAMP, GX_AF_SPEC); },
     [] {
         // GX_DF_CLAMP is passed but the diffuse field stays 0 for specular. Light 7 is bit 3 of
         // the high nibble, so 8 << 11 sets bit 14 and the word is 0x4200.
         return XfWords({{0x1011, 1 << 9 | 8 << 11}});
     }},
    {"NoAttenuationOnlyTheSelect", [] {}, [] { vrxSetChanControlColor(1, 1, 0, GX_DF_SIGN, GX_AF_NONE); },
     [] {
         return XfWords({{0x100F, 1 << 1 | 1 << 7 | 1 << 10}});
     }},
    {"ControlTurnsAlphaLightingOff", [] { SetXFReg(XF_ALPHA_CTRL0, 0x41 | 1 << 1 | 0xF << 2 | 1 << 9); },
     [] { vrxSetChanControl(0, 1, 1, GX_DF_CLAMP, GX_AF_SPOT); },
     [] {
         // The alpha control loses its enable, lights 0-3 and bit 9, and keeps the source bits
         // 0x41 plus the select bit 10. The colour control was invalid, so it has no source bits
         // to keep.
         return XfWords({{0x100E, 1 << 1 | 1 << 2 | 2 << 7 | 1 << 9 | 1 << 10}, {0x1010, 0x41 | 1 << 10}});
     }},
    {"ChannelCountInBothRegisters", [] {}, [] { vrxSetNumChans(2); },
     []
     {
         // The count goes to two places that must agree: bits from 4 up in BP register 0x00, and
         // the whole of XF 0x1009.
         Bytes b = Bytes().Bp(0x00, 2 << 4);
         Xf(b, 0x1009, 2);
         return b;
     }},
    {"ChannelCountItHoldsSendsNothing", [] { vrxSetNumChans(1); }, [] { vrxSetNumChans(1); },
     [] { return Bytes(); }},
};

class VrxChanCaseTest : public VrxChanTest, public ::testing::WithParamInterface<ChanCase>
{
};

TEST_P(VrxChanCaseTest, SendsTheRegistersItOwns)
{
    GetParam().before();
    // The returned bytes are dropped on purpose; the call makes the starting state clean and
    // valid.
    Flushed();
    GetParam().set();
    EXPECT_EQ(Flushed(), GetParam().expected().b);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxChanCaseTest, ::testing::ValuesIn(kChanCases),
                         [](const auto& c) { return std::string(c.param.name); });

// The pipe's unlit channel: the material from the register until the vertex is chosen, and back.
TEST_F(VrxChanTest, RasterisedColourFollowsTheMaterialSource)
{
    // No component matches kColor, so one channel value is enough to tell which source was used.
    const GXColor vertex[2] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    vrxSetNumChans(1);
    vrxSetChanControl(0, 0, 0, GX_DF_NONE, GX_AF_NONE);
    vrxSetChanMaterialColor(0, kColor);
    // GPCache.Flush() has to come before GXFlush(): until the shadow is written to the FIFO, the
    // decoder's state cannot show the setters' values.
    GPCache.Flush();
    GXFlush();
    GXColor c = GXHostRasterColor(GXHostGetState(), 0, vertex);
    EXPECT_EQ(c.r, 0x11);
    EXPECT_EQ(c.a, 0x44);
    vrxSetChanMaterialVertex(0);
    GPCache.Flush();
    GXFlush();
    c = GXHostRasterColor(GXHostGetState(), 0, vertex);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.a, 40);
    // The colour is the same as before, so the result depends on the setter moving the source bit
    // back to the register.
    vrxSetChanMaterialColor(0, kColor);
    GPCache.Flush();
    GXFlush();
    EXPECT_EQ(GXHostRasterColor(GXHostGetState(), 0, vertex).g, 0x22);
}

TEST_F(VrxChanTest, ClearLightingForgetsTheLightCount)
{
    // Starts from a nonzero count, so the check cannot pass on a value that was zero already.
    vrxNumLights = 3;
    vrxClearLighting();
    EXPECT_EQ(vrxNumLights, 0u);
}
} // namespace
