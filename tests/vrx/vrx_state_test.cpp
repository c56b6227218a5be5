// The static pipe state, the hand-over of the register shadow to plain GX code, and the FIFO reset.
#include "tests/vrx/vrx_fixture.h"

#include "core/kx_base.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_state.h"
#include "vrx/vrx_tev.h"

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

namespace
{
using namespace vrxtest;

// The TEV state and the render mode are globals that outlive a test, so they are reset on both
// sides of it. Clearing the render mode pointer keeps a later test from using it by accident.
class VrxStateTest : public VrxTest
{
  protected:
    void SetUp() override
    {
        VrxTest::SetUp();
        vrxTevResetForTest();
        vrxPEResetForTest();
        vrxRenderModeObj = VIHostRenderMode();
    }
    void TearDown() override
    {
        vrxRenderModeObj = nullptr;
        vrxTevResetForTest();
        VrxTest::TearDown();
    }
    // The valid bits are packed 32 to a word, so slot 40 is looked up in word 1.
    static bool Valid(const uint32_t* words, int slot) { return words[slot >> 5] & vrxcache::Bit(slot); }
};

TEST_F(VrxStateTest, ResetLeavesInvalidEverySlotItDidNotSet)
{
    // Everything is marked valid and dirty first, so a slot that the reset forgets to invalidate
    // shows up. Starting from zeros would hide it.
    memset(GPCache.cpvalid, 0xFF, sizeof(GPCache.cpvalid));
    memset(GPCache.bpvalid, 0xFF, sizeof(GPCache.bpvalid));
    memset(GPCache.xfvalid, 0xFF, sizeof(GPCache.xfvalid));
    memset(GPCache.bpdirty, 0xFF, sizeof(GPCache.bpdirty));
    GPCache.globaldirty = 1;
    vrxResetStaticState();
    // These sets are the whole list of slots the reset may leave valid. A register added to
    // vrxResetStaticState has to be added here too.
    const std::set<int> cp = {CP_VAT_A + 7, CP_VAT_B + 7, CP_VAT_C + 7};
    const std::set<int> bp = {BP_GEN_MODE,        BP_COPY_SAMPLE,     BP_COPY_SAMPLE + 1, BP_COPY_SAMPLE + 2,
                              BP_COPY_SAMPLE + 3, BP_BLEND_MODE,      BP_CONST_ALPHA,     BP_PE_CONTROL,
                              BP_CLEAR_AR,        BP_CLEAR_GB,        BP_CLEAR_Z,         BP_COPY_SRC_TL,
                              BP_COPY_SRC_WH,     BP_COPY_DST_STRIDE, BP_COPY_YSCALE,     BP_COPY_VFILTER0,
                              BP_COPY_VFILTER1,   BP_COPY_TEX,        BP_COPY_DISP,       BP_SCISSOR_TL,
                              BP_SCISSOR_BR};
    std::set<int> xf;
    for (int i = 0; i < 6; ++i)
        xf.insert(XF_VIEWPORT + i);
    // Each slot is compared in both directions, so a missing register and an unexpected one both
    // fail, with the slot number in the message.
    for (int s = 0; s < VRX_CP_SLOTS; ++s)
        EXPECT_EQ(Valid(GPCache.cpvalid, s), cp.count(s) == 1) << "CP slot " << s;
    for (int s = 0; s < VRX_BP_SLOTS; ++s)
        EXPECT_EQ(Valid(GPCache.bpvalid, s), bp.count(s) == 1) << "BP slot " << s;
    for (int s = 0; s < VRX_XF_SLOTS; ++s)
        EXPECT_EQ(Valid(GPCache.xfvalid, s), xf.count(s) == 1) << "XF slot " << s;
    // Valid but not dirty means that the values are known and nothing is waiting to be sent.
    EXPECT_EQ(GPCache.globaldirty, 0u);
    for (uint32_t w : GPCache.bpdirty)
        EXPECT_EQ(w, 0u);
}

TEST_F(VrxStateTest, ResetSendsTheRenderModesStateAndTheClearMatrix)
{
    vrxResetStaticState();
    // The host's registers are read only after the flush, so that the commands just written have
    // reached it.
    GXFlush();
    const GXRenderModeObj& rm = *vrxRenderModeObj;
    const GXHostState& s = GXHostGetState();
    // The viewport is held as a scale: half the width, and minus half the height because screen
    // rows count downwards.
    EXPECT_EQ(s.xf[0x1A], gxtest::FloatBits(rm.fbWidth / 2.0f));
    EXPECT_EQ(s.xf[0x1B], gxtest::FloatBits(-rm.efbHeight / 2.0f));
    // Scissor coordinates carry an offset of 342 and name the last pixel inside. A 640 by 480 mode
    // gives 981 across and 821 down.
    EXPECT_EQ(s.bp[0x21], (342u + rm.fbWidth - 1) << 12 | (342u + rm.efbHeight - 1));
    // Sizes are stored less one, with the height starting at bit 10. A width of 640 is held as
    // 639.
    EXPECT_EQ(s.bp[0x4A], uint32_t(rm.fbWidth - 1) | uint32_t(rm.efbHeight - 1) << 10);
    EXPECT_EQ(s.bp[0x4D], rm.fbWidth / 16u);
    EXPECT_EQ(s.bp[0x51], 0xFFFFFFu);
    EXPECT_EQ(s.cp[0x77], vat7_a);
    EXPECT_EQ(s.cp[0x87], vat7_b);
    EXPECT_EQ(s.cp[0x97], vat7_c);
    EXPECT_EQ(s.indirectMask, 0u);
    for (int c = 0; c < 8; ++c)
    {
        EXPECT_TRUE(s.texCoordScaleManual[c]);
        EXPECT_EQ(s.texCoordScale[c][0], 256);
        EXPECT_EQ(s.texCoordScale[c][1], 256);
    }
    // The clear matrix must be the identity in three rows of four. Its index counts rows, hence
    // the factor of 4 to reach its first word.
    const uint32_t one = gxtest::FloatBits(1.0f);
    const uint32_t* m = &s.xfMemory[VRX_CLEAR_MTX * 4];
    const uint32_t want[12] = {one, 0, 0, 0, 0, one, 0, 0, 0, 0, one, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m[i], want[i]) << i;
    // The clamp and the scale flag, which wait for a copy, sit in the shadow.
    EXPECT_EQ(GPCache.bpregcache[BP_COPY_DISP] & 3, 3u);
    // Nothing is left to send.
    NewBytes();
    // The call before this one discards the bytes already seen, so any byte now would be a
    // register the reset had left dirty.
    GPCache.Flush();
    EXPECT_EQ(NewBytes(), Bytes().b);
}

struct ViewportCase
{
    const char* name;
    float v[6]; // left, top, width, height, near, far
};

// Besides the plain frame, the cases cover an origin off the corner, a fractional origin, and a
// depth range with near above far, which must come back unswapped.
const ViewportCase kViewports[] = {
    {"FullFrame", {0, 0, 640, 480, 0, 1}},
    {"Window", {16, 8, 320, 240, 0.25f, 0.75f}},
    {"HalfTexelOrigin", {10.5f, 20, 100, 50, 0, 0.5f}},
    {"DepthReversed", {0, 0, 608, 448, 1, 0}},
};

class VrxEnterViewportTest : public VrxStateTest, public ::testing::WithParamInterface<ViewportCase>
{
};

TEST_P(VrxEnterViewportTest, GivesBackTheViewportSet)
{
    const float* v = GetParam().v;
    // The registers hold scales and offsets instead of these six numbers, so vrxEnterGX has to
    // undo the arithmetic of the setter. The comparison is exact.
    VGX::vrxSetViewport(v[0], v[1], v[2], v[3], v[4], v[5]);
    vrxEnterGX();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vrxEnteredGX.viewport[i], v[i]) << i;
}

// The case name becomes part of the test name, where GoogleTest allows no spaces and no
// duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, VrxEnterViewportTest, ::testing::ValuesIn(kViewports),
                         [](const auto& c) { return std::string(c.param.name); });

// A set-up built through the library's setters comes back as the console library's arguments.
TEST_F(VrxStateTest, EnterGXReadsASetUpBack)
{
    VGX::vrxSetBlendMode(GX_BM_SUBTRACT, 4, 5, 3);
    // Only the colour update is switched on; the alpha update has to come back false, which shows
    // that the two flags are not mixed up.
    VGX::vrxSetColorUpdate(1);
    VGX::vrxSetPixelFmt(2, 1);
    VGX::vrxSetZCompLoc(1);
    vrxSetCullMode(VRX_CULL_FRONT);
    vrxSetNumChans(1);
    // Four different bytes in each colour, so that a swapped channel order cannot pass.
    vrxSetChanMaterialColor(0, GXColor{1, 2, 3, 4});
    vrxSetChanAmbientColor(0, GXColor{5, 6, 7, 8});
    // Mask 0x21 selects lights 0 and 5. The channel register keeps lights 0 to 3 and 4 to 7 in
    // separate fields, so both have to be read and joined again.
    vrxSetChanControl(0, 1, 0x21, GX_DF_CLAMP, GX_AF_SPOT);
    SetCPReg(CP_MATIDX_B, 0); // as the draws leave it
    vrxClearGP();
    vrxSetTexCoordIdent(GX_TG_TEX0 + 1);
    vrxSetTexCoord2x4(GX_TG_NRM, GX_TEXMTX0 + 6);
    vrxBeginTevStage();
    vrxSelectTex(2, 1, VRX_COLOR1A1);
    vrxSelectColorKonst(13);
    vrxTevColorIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    vrxTevColorOp(GX_TEV_COMP_BGR24_EQ, 0, 0, 1, 1);
    vrxTevAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    vrxTevAlphaOp(GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, 0, 0);
    vrxTevSwap(1, 2);
    vrxEndTevStage();
    // The second stage sets only its texture and channel order. 0x100 and the null colour stand
    // for no map and no channel, and have to survive the round trip.
    vrxBeginTevStage();
    vrxSelectTex(0x100, 0, VRX_COLOR_NULL);
    vrxEndTevStage();
    // The stages are gathered first and pushed together; the push has to come before vrxEnterGX,
    // which reads what it left.
    vrxPushTevState();
    vrxEnterGX();
    const vrxGXState& s = vrxEnteredGX;
    EXPECT_EQ(s.blendType, GX_BM_SUBTRACT);
    EXPECT_EQ(s.blendSrc, 4u);
    EXPECT_EQ(s.blendDst, 5u);
    EXPECT_EQ(s.logicOp, 3u);
    EXPECT_TRUE(s.colorUpdate);
    EXPECT_FALSE(s.alphaUpdate);
    EXPECT_EQ(s.pixelFmt, 2u);
    EXPECT_EQ(s.zFmt, 1u);
    EXPECT_TRUE(s.zCompBeforeTex);
    // The flags asserted along the way say that a group of registers was known. When one is false
    // the fields behind it mean nothing, so the test stops there.
    ASSERT_TRUE(s.genMode);
    EXPECT_EQ(s.cullMode, 2u); // hardware 1 is the console library's back cull
    EXPECT_EQ(s.numTexGens, 2u);
    EXPECT_EQ(s.numChans, 1u);
    EXPECT_EQ(s.numTevStages, 2u);
    const vrxGXTevStage& t = s.stages[0];
    ASSERT_TRUE(t.combiners);
    EXPECT_EQ(t.colorIn[1], GX_CC_TEXC);
    EXPECT_EQ(t.colorIn[2], GX_CC_RASC);
    // The hardware keeps a compare op as bias 3 with its kind in the scale bits. Reading back has
    // to rebuild the op and report bias and scale as 0, which is what was passed in.
    EXPECT_EQ(t.colorOp.op, GX_TEV_COMP_BGR24_EQ);
    EXPECT_EQ(t.colorOp.bias, 0u);
    EXPECT_EQ(t.colorOp.scale, 0u);
    EXPECT_EQ(t.colorOp.out, 1u);
    EXPECT_EQ(t.alphaIn[2], GX_CA_RASA);
    EXPECT_EQ(t.alphaOp.op, GX_TEV_SUB);
    EXPECT_EQ(t.alphaOp.bias, GX_TB_ADDHALF);
    EXPECT_EQ(t.alphaOp.scale, GX_CS_SCALE_2);
    EXPECT_EQ(t.rasSwap, 1u);
    EXPECT_EQ(t.texSwap, 2u);
    ASSERT_TRUE(t.order);
    EXPECT_EQ(t.map, 2u);
    EXPECT_EQ(t.coord, 1u);
    EXPECT_EQ(t.channel, GX_COLOR1A1);
    EXPECT_EQ(t.konstColor, 13u);
    EXPECT_EQ(s.stages[1].map, 0x100u);
    EXPECT_EQ(s.stages[1].channel, GX_COLOR_NULL);
    // Stage 2 was never set up, so it must not be reported as known.
    EXPECT_FALSE(s.stages[2].combiners);
    ASSERT_TRUE(s.swapTable[0]);
    EXPECT_EQ(s.swap[0][2], 2u);
    EXPECT_FALSE(s.swapTable[1]);
    ASSERT_TRUE(s.matrices);
    ASSERT_TRUE(s.texGens[0].valid);
    EXPECT_EQ(s.texGens[0].src, GX_TG_TEX0 + 1);
    // The two coordinates differ in source and matrix, so a mix-up between the slots would show.
    EXPECT_EQ(s.texGens[0].func, 1u); // 2 × 4
    EXPECT_EQ(s.texGens[0].mtx, GX_IDENTITY);
    EXPECT_EQ(s.texGens[0].postMtx, 125u);
    EXPECT_EQ(s.texGens[1].src, GX_TG_NRM);
    EXPECT_EQ(s.texGens[1].mtx, GX_TEXMTX0 + 6);
    EXPECT_FALSE(s.texGens[2].valid);
    EXPECT_EQ(s.material0.r, 1);
    EXPECT_EQ(s.material0.a, 4);
    EXPECT_EQ(s.ambient0.g, 6);
    EXPECT_TRUE(s.chanCtrl[0].enable);
    EXPECT_EQ(s.chanCtrl[0].lightMask, 0x21u);
    EXPECT_EQ(s.chanCtrl[0].diffuseFn, GX_DF_CLAMP);
    EXPECT_EQ(s.chanCtrl[0].attnFn, GX_AF_SPOT);
    EXPECT_EQ(s.chanCtrl[0].matSrc, 0u);
    EXPECT_FALSE(s.chanCtrl[2].enable);
    EXPECT_EQ(s.chanCtrl[2].attnFn, GX_AF_NONE);
    // Scaling goes back to GX.
    NewBytes();
    GXFlush();
    for (int c = 0; c < 8; ++c)
        EXPECT_FALSE(GXHostGetState().texCoordScaleManual[c]);
}

TEST_F(VrxStateTest, EnterGXDecodesTheVertexDescriptorAndFormats)
{
    vrxResetStaticState();
    // Each attribute takes a small field giving how it is stored: 1 for the matrix index, 2 for
    // the position at bit 9, 3 for the normal at bit 11 and 1 for the first colour at bit 13.
    SetCPReg(CP_VCD_LO, 1 | 2u << 9 | 3u << 11 | 1u << 13);
    // Two bits per texture coordinate: coordinate 0 gets 2 and coordinate 2, at bit 4, gets 3.
    // Coordinate 1 stays 0 and has to be missing from the list.
    SetCPReg(CP_VCD_HI, 2 | 3u << 4);
    SetXFReg(XF_INVTXSPEC, 1 | 2u << 2); // normals with binormal and tangent
    vrxEnterGX();
    // Absent attributes are left out and the list ends with the null attribute. The normal is
    // listed as NBT because XF_INVTXSPEC announces binormal and tangent.
    const vrxGXVtxDesc want[] = {{0, 1},
                                 {VRX_GX_ATTR_POS, 2},
                                 {VRX_GX_ATTR_NBT, 3},
                                 {VRX_GX_ATTR_CLR0, 1},
                                 {VRX_GX_ATTR_TEX0, 2},
                                 {VRX_GX_ATTR_TEX0 + 2, 3},
                                 {VRX_GX_ATTR_NULL, 0}};
    for (size_t i = 0; i < std::size(want); ++i)
    {
        EXPECT_EQ(vrxEnteredGX.vtxDesc[i].attr, want[i].attr) << i;
        EXPECT_EQ(vrxEnteredGX.vtxDesc[i].type, want[i].type) << i;
    }
    // Format 7 as the reset leaves it: two-float positions, three-float normals, RGBA8 colours,
    // two-float coordinates.
    const vrxGXVtxAttrFmt* f = vrxEnteredGX.vtxFmt[7];
    EXPECT_EQ(f[0].attr, VRX_GX_ATTR_POS);
    EXPECT_EQ(f[0].cnt, 0u);
    EXPECT_EQ(f[0].type, 4u);
    EXPECT_EQ(f[1].attr, VRX_GX_ATTR_NRM);
    EXPECT_EQ(f[1].type, 4u);
    EXPECT_FALSE(f[1].normalIndex3);
    for (int c = 2; c < 4; ++c)
    {
        EXPECT_EQ(f[c].cnt, 1u) << c;
        EXPECT_EQ(f[c].type, 5u) << c;
    }
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ(f[4 + t].attr, VRX_GX_ATTR_TEX0 + uint32_t(t));
        EXPECT_EQ(f[4 + t].cnt, 1u) << t;
        EXPECT_EQ(f[4 + t].type, 4u) << t;
        EXPECT_EQ(f[4 + t].frac, 0u) << t;
    }
    // The terminator follows twelve entries: position, normal, two colours and eight texture
    // coordinates.
    EXPECT_EQ(f[12].attr, VRX_GX_ATTR_NULL);
    // A format's fractions and the normals' three-index flag.
    SetCPReg(CP_VAT_A + 2, 1 | 3u << 1 | 7u << 4 | 1u << 31 | 1u << 21 | 2u << 22 | 9u << 25);
    SetCPReg(CP_VAT_C + 2, 11u);
    // Texture coordinate 4 is split over two words: its count and type are here, at bits 27 and
    // 28, while its fraction of 11 is in the low bits of the C word.
    SetCPReg(CP_VAT_B + 2, 1u << 27 | 3u << 28);
    vrxEnterGX();
    // vrxEnterGX has filled the state again, and f moves from format 7 to format 2.
    f = vrxEnteredGX.vtxFmt[2];
    EXPECT_EQ(f[0].cnt, 1u);
    EXPECT_EQ(f[0].type, 3u);
    EXPECT_EQ(f[0].frac, 7u);
    EXPECT_TRUE(f[1].normalIndex3);
    EXPECT_EQ(f[4].type, 2u);
    EXPECT_EQ(f[4].frac, 9u);
    EXPECT_EQ(f[8].cnt, 1u);
    EXPECT_EQ(f[8].type, 3u);
    EXPECT_EQ(f[8].frac, 11u);
}

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 100
// bytes at 32 become 128. The alignment must not be zero. The memory goes back through free.
void* FifoAlloc(unsigned int size, unsigned int alignment, unsigned int)
{
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

class VrxFifoResetTest : public VrxTest
{
  protected:
    static constexpr uint32_t SIZE = 32 * 1024;
    // Stands in for the main FIFO, which GX requires to be aligned to 32 bytes.
    alignas(32) static inline uint8_t main[SIZE];
    void* savedFifo = nullptr;
    unsigned int savedSize = 0;
    void SetUp() override
    {
        VrxTest::SetUp();
        vrxFifoResetForTest();
        kxSystemCallbacks cb{};
        cb.MemAlloc = FifoAlloc;
        cb.MemFree = free;
        kxSetSystemCallbacks(&cb);
        // The FIFO pointer and size are globals shared with other tests; they are kept here and
        // put back in TearDown.
        savedFifo = vrxFifo;
        savedSize = vrxFifoSize;
        vrxFifo = main;
        vrxFifoSize = SIZE;
    }
    void TearDown() override
    {
        // The FIFO is reset before kxResetForTest, while the allocation callbacks that served the
        // temporary FIFO are still in place.
        vrxFifoResetForTest();
        vrxFifo = savedFifo;
        vrxFifoSize = savedSize;
        kxResetForTest();
        VrxTest::TearDown();
    }
};

TEST_F(VrxFifoResetTest, MainFifoBackWithItsLimitsAfterTheTemporaryOne)
{
    vrxResetFifoObj();
    void* temp = vrxTempFifoForTest();
    ASSERT_NE(temp, nullptr);
    GXFifoObj gp;
    GXGetGPFifo(&gp);
    EXPECT_EQ(gp.base, main);
    EXPECT_EQ(gp.size, SIZE);
    // The limits sit just below the full size: 32256 for the high mark and 32192 for the low one,
    // 64 bytes apart.
    EXPECT_EQ(gp.hiWatermark, SIZE - 512);
    EXPECT_EQ(gp.loWatermark, SIZE - 576);
    // CPU and GP have to end on the same FIFO; otherwise commands written by the one would not
    // reach the other.
    GXFifoObj cpu;
    GXGetCPUFifo(&cpu);
    EXPECT_EQ(cpu.base, main);
    // The pipe reads what is written next from the main FIFO.
    vrxWriteBP(0x28, 0x123456);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x28], 0x123456u);
    // cpu was copied before the write above, so this checks that the main FIFO was empty when the
    // reset handed it over.
    EXPECT_EQ(cpu.writePtr, main);
    // The temporary FIFO is made once.
    vrxResetFifoObj();
    // The second reset has to reuse the first allocation; a new one each time would leak a FIFO
    // per reset.
    EXPECT_EQ(vrxTempFifoForTest(), temp);
    EXPECT_FALSE(GXHostIsFaulted());
}
} // namespace
