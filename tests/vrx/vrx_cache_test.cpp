// The register shadow against the pipe's decoder: what a run of sets and one flush puts into the FIFO,
// byte for byte, and what the GPU makes of it.
#include "tests/vrx/vrx_fixture.h"

#include <functional>

namespace
{
using namespace vrxtest;
using gxtest::Tuple;

// Checks the bytes that a register cache flush writes to the FIFO, and the commands the GPU
// decoder makes of them. The parameterised test primes and flushes a few slots, discards those
// bytes, runs a case's sets and flushes again. It compares the result with a hand-written stream,
// then feeds that stream to a freshly reset decoder and compares the two logs. The single tests
// cover bank order, write-through and pipe padding. They all work on the global GPCache, and
// NewBytes() has to be drained between steps or earlier output counts against the next check.
struct FlushCase
{
    const char* name;
    std::function<void()> sets; // run after one flush of a primed state has been taken out of the log
    std::function<Bytes()> expected;
};

// Slots that the cases find valid and clean before their own sets.
void Prime()
{
    SetBPReg(BP_ZMODE, 0x17);
    SetBPReg(BP_BLEND_MODE, 0xABC);
    SetXFReg(XF_MATIDX_A, 0x111);
    SetXFReg(XF_MATIDX_B, 0x222);
    SetCPReg(CP_MATIDX_A, 0x333);
    SetCPReg(CP_MATIDX_B, 0x444);
    GPCache.Flush();
}

const FlushCase kFlushCases[] = {
    {"RedundantSetSendsNothing", [] { SetBPReg(BP_ZMODE, 0x17); }, [] { return Bytes(); }},
    {"FieldOfAValidSlotKeepsTheOthers", [] { SetBPField(BP_BLEND_MODE, 0xF00, 0x500); },
     [] { return Bytes().Bp(0x41, 0x5BC); }},
    {"FirstSetOfAnInvalidSlotZeroesTheOtherFields", [] { SetBPField(BP_CONST_ALPHA, 0xF00, 0x300); },
     [] { return Bytes().Bp(0x42, 0x300); }},
    {"DoubleSetSendsTheLastValueOnce",
     [] {
         SetBPReg(BP_ZMODE, 0x01);
         SetBPReg(BP_ZMODE, 0x02);
     },
     [] { return Bytes().Bp(0x40, 0x02); }},
    {"SetBackToTheSentValueStillSendsOnce",
     [] {
         // The slot already holds 0x17 from Prime(). Going to 0x01 marks it dirty, and returning
         // to 0x17 does not take the mark back, so one redundant command is expected.
         SetBPReg(BP_ZMODE, 0x01);
         SetBPReg(BP_ZMODE, 0x17);
     },
     [] { return Bytes().Bp(0x40, 0x17); }},
    {"GlobalDirtyZeroSendsNothing",
     [] {
         SetBPReg(BP_ZMODE, 0x05);
         // The flush goes by this summary first: with it zero nothing is sent, even though the
         // ZMODE slot has just taken a new value.
         GPCache.globaldirty = 0;
     },
     [] { return Bytes(); }},
    {"XfMatrixIndexBTakesAlongA", [] { SetXFReg(XF_MATIDX_B, 0x999); },
     [] {
         Bytes b;
         // A was not touched by the case; it goes out first with the primed 0x111.
         Xf(b, 0x1018, 0x111);
         return Xf(b, 0x1019, 0x999);
     }},
    {"CpMatrixIndexATakesAlongB", [] { SetCPReg(CP_MATIDX_A, 0x555); },
     [] { return Bytes().Cp(0x30, 0x555).Cp(0x40, 0x444); }},
    {"BanksGoCpBpXfEachInSlotOrder",
     [] {
         // The sets run roughly backwards, XF first and CP last, so the expected order can come
         // only from the flush.
         SetXFReg(XF_INVTXSPEC, 0x1);
         SetBPReg(vrxBPTexMapSlot(BP_TX_MODE1, 0), 0x22);  // slot 143, address 0x84
         SetBPReg(vrxBPTexMapSlot(BP_TX_MODE0, 4), 0x11);  // slot 139, address 0xA0
         SetBPReg(BP_TEV_COLOR, 0x33);
         SetCPReg(CP_ARRAY_BASE + 15, 0x44);
         SetCPReg(CP_VCD_LO, 0x55);
     },
     [] {
         // Within a bank the slot number decides, not the register address: 0xA0 (slot 139)
         // precedes 0x84 (slot 143).
         Bytes b = Bytes().Cp(0x50, 0x55).Cp(0xAF, 0x44).Bp(0xC0, 0x33).Bp(0xA0, 0x11).Bp(0x84, 0x22);
         return Xf(b, 0x1008, 0x1);
     }},
    {"DisplayCopyControlAlone", [] { SetBPReg(BP_COPY_DISP, 0x4003); },
     [] { return Bytes().Bp(0x52, 0x4003); }},
    {"TextureAndDisplayCopyControlsEachOnTheirOwnBit",
     [] {
         // Both slots send to address 0x52, so they must stay separate: sharing one would lose the
         // first value.
         SetBPReg(BP_COPY_TEX, 0x0003);
         SetBPReg(BP_COPY_DISP, 0x4003);
     },
     [] { return Bytes().Bp(0x52, 0x0003).Bp(0x52, 0x4003); }},
    {"BpIsOneWordOfAddressAndData", [] { SetBPReg(BP_SCISSOR_BR, 0xFFFFFF); },
     [] { return Bytes().Bp(0x21, 0xFFFFFF); }},
    {"RunAcrossAWordBoundary",
     [] {
         // Slots 30 and 31 lie in the first 32-bit dirty word, 32 and 33 in the second. The
         // addresses jump there too, from 0xDF to 0xF6, so they have to be looked up for each
         // slot.
         for (int s = 30; s < 34; ++s)
             SetBPReg(s, uint32_t(s));
     },
     [] { return Bytes().Bp(0xDE, 30).Bp(0xDF, 31).Bp(0xF6, 32).Bp(0xF7, 33); }},
    {"WholeWordOfDirtySlots",
     [] {
         // All 32 bits of one dirty word are set, the extreme for the loop that scans it. Slot 0
         // sends 1 to 0xC0 and slot 31 sends 32 to 0xDF.
         for (int s = 0; s < 32; ++s)
             SetBPReg(s, uint32_t(s + 1));
     },
     [] {
         Bytes b;
         for (int s = 0; s < 32; ++s)
             b.Bp(uint8_t(0xC0 + s), uint32_t(s + 1));
         return b;
     }},
    {"LastSlotOfEachBank",
     [] {
         // The highest BP slot maps to address 0xBB; a scan that stops one slot early would drop
         // it.
         SetBPReg(VRX_BP_SLOTS - 1, 7);
         SetXFReg(XF_PROJECTION_TYPE, 1);
     },
     [] {
         Bytes b = Bytes().Bp(0xBB, 7);
         return Xf(b, 0x1026, 1);
     }},
};

class VrxCacheFlushTest : public VrxTest, public ::testing::WithParamInterface<FlushCase>
{
};

TEST_P(VrxCacheFlushTest, SendsExactlyTheChangedRegisters)
{
    Prime();
    // Drops the priming bytes, so that the later NewBytes() holds the case's flush alone.
    NewBytes();
    GXHostClearLog();
    GetParam().sets();
    GPCache.Flush();
    EXPECT_EQ(NewBytes(), GetParam().expected().b);
    EXPECT_EQ(GPCache.globaldirty, 0u);
    // The GPU reads the flush as it reads the expected stream written by hand.
    std::vector<Tuple> got = gxtest::LoggedTuples();
    // `got` is already a separate vector, so the reset cannot disturb it. Recording and the FIFO
    // are set up again before the expected bytes are written.
    GXHostResetForTest();
    GXHostSetRecording(GX_HOST_RECORD_ALL);
    GXInit(fifo, FIFO_BYTES);
    gxtest::Write(GetParam().expected());
    GXFlush();
    EXPECT_EQ(got, gxtest::LoggedTuples());
}

INSTANTIATE_TEST_SUITE_P(Cases, VrxCacheFlushTest, ::testing::ValuesIn(kFlushCases),
                         [](const auto& c) { return std::string(c.param.name); });

using VrxCacheTest = VrxTest;

TEST_F(VrxCacheTest, DecoderSeesEachBankInOrder)
{
    // Set in the order XF, BP, CP, the reverse of the order expected in the log.
    SetXFFloat(XF_VIEWPORT, 320.0f);
    SetBPReg(BP_ZMODE, 0x17);
    SetCPReg(CP_VCD_LO, 0x200);
    GPCache.Flush();
    GXFlush();
    std::vector<Tuple> want = {
        {GX_HOST_KIND_CP, 0x08, 0, 0x50, 0x200, 0},
        {GX_HOST_KIND_BP, 0x61, 0, 0x40, 0x17, 0},
        {GX_HOST_KIND_XF, 0x10, 0, 0x101A, gxtest::FloatBits(320.0f), 1},
    };
    std::vector<Tuple> got = gxtest::LoggedTuples();
    // Only the XF count is compared; for the other kinds it is zeroed to match the 0 in `want`.
    for (Tuple& t : got)
        if (t.kind != GX_HOST_KIND_XF)
            t.count = 0;
    EXPECT_EQ(got, want);
    EXPECT_EQ(GXHostGetState().cp[0x50], 0x200u);
    EXPECT_EQ(GXHostGetState().bp[0x40], 0x17u);
    EXPECT_EQ(GXHostGetState().xf[0x1A], gxtest::FloatBits(320.0f));
}

TEST_F(VrxCacheTest, FlushLeavesValidBitsAndWriteThroughLeavesDirtyBits)
{
    SetBPReg(BP_ZMODE, 0x17);
    uint32_t valid[VRX_BP_WORDS];
    memcpy(valid, GPCache.bpvalid, sizeof(valid));
    // ZMODE is still dirty here. The write-through must go out at once and alone, without flushing
    // the pending slot.
    WriteThroughBP(BP_DRAW_SYNC, 0x1234);
    EXPECT_EQ(GPCache.bpregcache[BP_DRAW_SYNC], 0x1234u);
    // The shadow takes the value but the valid bits stay as they were, so a write-through does not
    // make its slot valid.
    EXPECT_EQ(memcmp(valid, GPCache.bpvalid, sizeof(valid)), 0);
    EXPECT_EQ(NewBytes(), Bytes().Bp(0x47, 0x1234).b);
    GPCache.Flush();
    EXPECT_EQ(memcmp(valid, GPCache.bpvalid, sizeof(valid)), 0);
    // Only ZMODE appears: the draw sync slot was not left dirty, or 0x47 would be sent twice.
    EXPECT_EQ(NewBytes(), Bytes().Bp(0x40, 0x17).b);
    WriteThroughXF(XF_PROJECTION, 0x3F800000);
    Bytes xf;
    EXPECT_EQ(NewBytes(), Xf(xf, 0x1020, 0x3F800000).b);
    EXPECT_EQ(GPCache.globaldirty, 0u);
}

// The write-gather pipe passes data on in 32-byte bursts. With 1 to 31 bytes pending, 31 more
// always complete the burst: 1 + 31 = 32.
TEST_F(VrxCacheTest, FlushWGPipePadsWith31ZeroBytes)
{
    uint8_t* before = WritePointer();
    VGX::vrxFlushWGPipe();
    uint8_t* after = WritePointer();
    // The subtraction holds only while the padding does not wrap round the end of the FIFO.
    ASSERT_EQ(after - before, 31);
    for (uint8_t* p = before; p < after; ++p)
        EXPECT_EQ(*p, 0);
    GXFlush();
    ASSERT_FALSE(GXHostGetCommands().empty());
    // A zero byte is the no-operation opcode, so the padding leaves the GPU state alone.
    EXPECT_EQ(GXHostGetCommands().back().kind, GX_HOST_KIND_NOP);
}
} // namespace
