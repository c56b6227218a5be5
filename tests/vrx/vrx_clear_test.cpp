// The immediate clear against the pipe's decoder: the state its quad is drawn with, the colour that state
// shades, and what it leaves behind.
#include "tests/vrx/vrx_fixture.h"

#include "vrx/vrx_gx.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_vtx.h"

#include <cstring>

namespace
{
using namespace vrxtest;
using gxtest::FloatBits;

class VrxClearTest : public VrxTest
{
  protected:
    void SetUp() override
    {
        VrxTest::SetUp();
        vrxPEResetForTest();
        // What the static-state reset leaves for the clear: format 7's positions as float pairs and the
        // clear's identity in matrix slot 57; the projection the back end fills.
        SetCPReg(CP_VAT_A + 7, vat7_a);
        SetCPReg(CP_VAT_B + 7, vat7_b);
        SetCPReg(CP_VAT_C + 7, vat7_c);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(identity, 57);
        const float ortho[7] = {1, 2, -1, -2, 1, -1e-8f, -1};
        memcpy(ClearProj, ortho, sizeof(ortho));
        // The identity swap table 0 that any TEV commit before the clear leaves (the clear sets none).
        SetBPField(BP_TEV_KSEL, 0xF, 0 | 1 << 2);
        SetBPField(BP_TEV_KSEL + 1, 0xF, 2 | 3 << 2);
        GPCache.Flush();
        NewBytes();
        GXHostClearLog();
    }

    // The one draw of the log, or null.
    static const GXHostCommand* OnlyDraw()
    {
        const GXHostCommand* found = nullptr;
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_DRAW)
            {
                if (found)
                    return nullptr;
                found = &c;
            }
        return found;
    }
    static uint32_t LastCallAddress()
    {
        uint32_t address = 0;
        for (const GXHostCommand& c : GXHostGetCommands())
            if (c.kind == GX_HOST_KIND_CALL)
                address = c.address;
        return address;
    }
};

TEST_F(VrxClearTest, NoFlagsChangesNothing)
{
    SetBPReg(BP_ZMODE, 0x17);
    GPCache.Flush();
    NewBytes();
    vrxRegCache before;
    memcpy(&before, &GPCache, sizeof(before));
    _vrxClearImmediate(0x11223344, 0);
    EXPECT_EQ(NewBytes(), Bytes().b);
    EXPECT_EQ(memcmp(&before, &GPCache, sizeof(before)), 0);
}

struct ClearCase
{
    const char* name;
    uint32_t flags;
    uint32_t zmode;      // test on, always, write = depth flag
    uint32_t blendWrite; // colour (bit 3) and alpha (bit 4) update during the clear
};

const ClearCase kClearCases[] = {
    {"DepthOnlyWritesNoColourOrAlpha", VRX_CLEAR_DEPTH, 1 | 7 << 1 | 1 << 4, 0},
    {"ColourOnly", VRX_CLEAR_COLOR, 1 | 7 << 1, 1 << 3},
    {"AlphaOnly", VRX_CLEAR_ALPHA, 1 | 7 << 1, 1 << 4},
    {"Everything", VRX_CLEAR_COLOR | VRX_CLEAR_DEPTH | VRX_CLEAR_ALPHA, 1 | 7 << 1 | 1 << 4, 1 << 3 | 1 << 4},
};

class VrxClearFlagsTest : public VrxClearTest, public ::testing::WithParamInterface<ClearCase>
{
};

TEST_P(VrxClearFlagsTest, DrawsTheQuadWithTheClearStateThenRestores)
{
    const ClearCase& c = GetParam();
    _vrxClearImmediate(0x11223344, c.flags);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    const GXHostCommand* draw = OnlyDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->opcode, 0x87);
    EXPECT_EQ(draw->depth, 1); // from the static list
    std::span<const GXHostVertex> v = GXHostGetVertices(*draw);
    ASSERT_EQ(v.size(), 4u);
    const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].pos[0], corner[i][0]);
        EXPECT_EQ(v[i].pos[1], corner[i][1]);
        EXPECT_EQ(v[i].posMtx, 57);
    }
    const GXHostState* st = GXHostGetDrawState(*draw);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->bp[0x40], c.zmode);
    EXPECT_EQ(st->bp[0x41] & (1u << 3 | 1u << 4), c.blendWrite);
    EXPECT_EQ(st->bp[0x41] & ~(1u << 3 | 1u << 4), 1u << 8 | 3u << 12); // no blend; one, zero; copy
    EXPECT_EQ(st->bp[0x43] & 1u << 6, 0u);                              // depth after texturing
    EXPECT_EQ(st->bp[0xF3], 7u << 16 | 7u << 19);                       // always, and, always
    EXPECT_EQ(st->bp[0x00], 1u << 4); // no generators, one channel, one stage, no cull
    EXPECT_EQ(st->clipMode, uint32_t(GX_CLIP_DISABLE));
    EXPECT_EQ(st->xf[0x3F], 0u);
    EXPECT_EQ(st->xf[0x09], 1u);
    EXPECT_EQ(st->xf[0x20], FloatBits(ClearProj[1]));
    EXPECT_EQ(st->xf[0x26], uint32_t(GX_ORTHOGRAPHIC));
    EXPECT_EQ(st->cp[0x50], 0x200u);
    EXPECT_EQ(st->xf[0x08], 0u);
    EXPECT_EQ(st->cp[0x30] & 0x3F, 57u);
    EXPECT_EQ(st->xf[0x18] & 0x3F, 57u);

    // Afterwards: matrix 0, clipping on, cull mode 2, colour and alpha writes on; the depth mode stays.
    GPCache.Flush();
    GXFlush();
    const GXHostState& after = GXHostGetState();
    EXPECT_EQ(after.cp[0x30] & 0x3F, 0u);
    EXPECT_EQ(after.xf[0x18] & 0x3F, 0u);
    EXPECT_EQ(after.clipMode, uint32_t(GX_CLIP_ENABLE));
    EXPECT_EQ(after.bp[0x00], 1u << 4 | 2u << 14);
    EXPECT_EQ(after.bp[0x41] & (1u << 3 | 1u << 4), 1u << 3 | 1u << 4);
    EXPECT_EQ(after.bp[0x40], c.zmode);
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxClearFlagsTest, ::testing::ValuesIn(kClearCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(VrxClearTest, ColourThroughTheTevIsTheClearColour)
{
    const uint32_t colours[] = {0x11223344, 0xFF000080, 0x00000000, 0xFFFFFFFF};
    for (uint32_t colour : colours)
    {
        GXHostClearLog();
        _vrxClearImmediate(colour, VRX_CLEAR_COLOR | VRX_CLEAR_ALPHA);
        GXFlush();
        const GXHostCommand* draw = OnlyDraw();
        ASSERT_NE(draw, nullptr);
        const GXHostState* st = GXHostGetDrawState(*draw);
        ASSERT_NE(st, nullptr);
        // The vertices carry no colour: whatever a vertex colour would give must not show.
        const GXColor vertex[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
        GXHostTevInput in{};
        in.raster[0] = GXHostRasterColor(*st, 0, vertex);
        in.raster[1] = {7, 7, 7, 7};
        for (GXColor& t : in.texel)
            t = {5, 5, 5, 5};
        GXColor out = GXHostEvaluateTev(*st, in);
        GXColor want{uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
        EXPECT_EQ(out.r, want.r) << std::hex << colour;
        EXPECT_EQ(out.g, want.g) << std::hex << colour;
        EXPECT_EQ(out.b, want.b) << std::hex << colour;
        EXPECT_EQ(out.a, want.a) << std::hex << colour;
    }
}

TEST_F(VrxClearTest, SecondClearSendsOnlyWhatTheRestoreChanged)
{
    _vrxClearImmediate(0x11223344, VRX_CLEAR_DEPTH);
    NewBytes();
    _vrxClearImmediate(0x11223344, VRX_CLEAR_DEPTH);
    std::vector<uint8_t> second = NewBytes();
    // Clip mode off (the stand-in's command), then the registers the restore had moved, then the call.
    Bytes want = Bytes().U8(GX_CMD_HOST).U8(5).U16(4).U32(1);
    want.Cp(0x30, 57).Cp(0x40, 0);
    want.Bp(0x00, 1u << 4).Bp(0x41, 1u << 8 | 3u << 12);
    Xf(want, 0x1018, 57);
    Xf(want, 0x1019, 0);
    uint32_t listGpu = LastCallAddress();
    want.U8(0x40).U32(listGpu).U32(64).U8(GX_CMD_HOST).U8(5).U16(4).U32(0);
    EXPECT_EQ(second, want.b);
}
} // namespace
