// The pipe in immediate progress: draw-sync tokens and their callback, breakpoints, the GPU status with its
// forced flags, the metric counters and hangs, FIFO objects and pointers, and the calls whose encoding is
// the stand-in's own, in stream order with the register loads.
#include "tests/host/gx_fixture.h"

#include "support/test_support.h"

#include <cmath>
#include <vector>

namespace
{
using namespace gxtest;

// One entry per callback call. It is filled in while the callback runs, so its fields describe
// that moment and not the state after the flush.
struct CallbackSeen
{
    uint16_t token;
    bool inInterrupt;
    uint32_t bp41; // what the GPU had decoded of what follows the token
};
// RecordToken is a plain function with no context argument, so it leaves its records at namespace
// scope. They outlive a test, which is why the fixture empties them before each one.
std::vector<CallbackSeen> g_seen;

void RecordToken(uint16_t token)
{
    g_seen.push_back({token, OSHostInInterrupt(), GXHostGetState().bp[0x41]});
}

// Adds to the shared fixture a clean callback record and a way to ask where the next command will
// be written, which the breakpoint tests use as a stop address.
class GXPipeTest : public GXTest
{
  protected:
    void SetUp() override
    {
        // This override hides the base version from the test runner, so it has to call it: the
        // reset, GXInit and the registered memory all come from there.
        GXTest::SetUp();
        g_seen.clear();
    }
    // The CPU's write pointer, after a flush.
    static void* WritePointer()
    {
        GXFifoObj obj;
        GXGetCPUFifo(&obj);
        GXGetGPFifo(&obj);
        void *rd, *wr;
        // Gives both pointers at once; the read pointer is fetched only to satisfy the call.
        GXGetFifoPtrs(&obj, &rd, &wr);
        return wr;
    }
};

// BP register 0x41 serves as a progress marker, here and in most tests below. With 7 loaded before
// the token and 8 after it, a callback that sees 7 proves that the GPU decoded everything before
// the token and nothing after it.
TEST_F(GXPipeTest, InterruptTokenCallsTheCallbackOnceBeforeTheGpuReadsOn)
{
    GXSetDrawSyncCallback(RecordToken);
    Bp(0x41, 7);
    // Goes out as the word 0x4800DE05: register address in the top byte, token in the low 16 bits.
    Bp(0x48, 0xDE05);
    Bp(0x41, 8);
    GXFlush();
    // An assertion and not an expectation, since the next lines index the first element.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].token, 0xDE05);
    EXPECT_TRUE(g_seen[0].inInterrupt);
    EXPECT_EQ(g_seen[0].bp41, 7u);
    EXPECT_EQ(GXHostGetState().bp[0x41], 8u);
    // Reading status and pointers again runs nothing twice.
    GXReadDrawSync();
    WritePointer();
    EXPECT_EQ(g_seen.size(), 1u);
}

// What the read hook and the draw-sync callback saw, in order, with what the GPU had decoded by then.
struct ReadSeen
{
    // The values index the name table in PrintTo, so a new one needs a name at the same position.
    enum What : uint8_t
    {
        START,
        STOP,
        CALLBACK
    } what;
    uint32_t bp41;
    bool operator==(const ReadSeen&) const = default;
};
// The fixture does not clear this one; each test that records into it must do so first.
std::vector<ReadSeen> g_reads;

void RecordRead(bool enter)
{
    g_reads.push_back({enter ? ReadSeen::START : ReadSeen::STOP, GXHostGetState().bp[0x41]});
}

void RecordReadToken(uint16_t)
{
    g_reads.push_back({ReadSeen::CALLBACK, GXHostGetState().bp[0x41]});
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadSeen. It makes a mismatch print readable steps.
void PrintTo(const ReadSeen& r, std::ostream* os)
{
    static const char* const NAME[] = {"start", "stop", "callback"};
    *os << "{" << NAME[r.what] << ", bp41 " << r.bp41 << "}";
}

// The commands are carried out between a start and a stop, and the module's callback outside them.
TEST_F(GXPipeTest, TheReadHookBoundsTheReadingAndLeavesTheCallbackOut)
{
    g_reads.clear();
    GXSetDrawSyncCallback(RecordReadToken);
    GXHostSetReadHook(RecordRead);
    Bp(0x41, 7);
    Bp(0x48, 0xDE05);
    Bp(0x41, 8);
    GXFlush();
    // Taken off before the next call, so that reading done on behalf of GXReadDrawSync cannot add
    // entries to the record.
    GXHostSetReadHook(nullptr);
    GXReadDrawSync();
    // The token splits one flush into two stretches of reading. The first starts with nothing
    // decoded and stops at 7, the callback runs at 7 with no stretch open, and the second goes
    // from 7 to 8.
    const std::vector<ReadSeen> expected = {{ReadSeen::START, 0},
                                            {ReadSeen::STOP, 7},
                                            {ReadSeen::CALLBACK, 7},
                                            {ReadSeen::START, 7},
                                            {ReadSeen::STOP, 8}};
    EXPECT_EQ(g_reads, expected);
}

TEST_F(GXPipeTest, AResetForgetsTheReadHook)
{
    g_reads.clear();
    GXHostSetReadHook(RecordRead);
    GXHostResetForTest();
    // The reset also undoes the GXInit of SetUp, so the FIFO must be set up again before anything
    // is written.
    GXInit(fifo, FIFO_BYTES);
    Bp(0x41, 3);
    GXFlush();
    // Shows that commands really were read, without which an empty record would prove nothing.
    EXPECT_EQ(GXHostGetState().bp[0x41], 3u);
    EXPECT_TRUE(g_reads.empty());
}

// An interrupt token that cannot be delivered holds the GPU at the token: the load of 9 behind it
// stays undecoded, and the GPU does not report read idle. Once interrupts are back, the callback
// runs once and the load goes through.
TEST_F(GXPipeTest, InterruptTokenWaitsWhileInterruptsAreOff)
{
    GXSetDrawSyncCallback(RecordToken);
    BOOL level = OSDisableInterrupts();
    Bp(0x48, 0x0101);
    Bp(0x41, 9);
    GXFlush();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(GXHostGetState().bp[0x41], 0u);
    EXPECT_FALSE(Status(GX_HOST_STATUS_READ_IDLE));
    OSRestoreInterrupts(level);
    GXFlush();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(GXHostGetState().bp[0x41], 9u);
}

// Register 0x47 sets the token without an interrupt, where 0x48 also raises one. The callback is
// installed only to show that it stays unused.
TEST_F(GXPipeTest, PlainTokenChangesTheTokenRead)
{
    GXSetDrawSyncCallback(RecordToken);
    EXPECT_EQ(GXReadDrawSync(), 0);
    Bp(0x47, 0x1234);
    // Stands in the place of a flush: the token must be readable after this call too.
    GXResetWriteGatherPipe();
    EXPECT_EQ(GXReadDrawSync(), 0x1234);
    Bp(0x47, 0x3FFF);
    GXFlush();
    EXPECT_EQ(GXReadDrawSync(), 0x3FFF);
    EXPECT_TRUE(g_seen.empty()); // a plain token raises nothing
}

TEST_F(GXPipeTest, BreakpointHaltsTheGpuUntilMovedOrDisabled)
{
    Bp(0x41, 1);
    GXFlush();
    // The address is the end of the first load, so value 1 is decoded and the loads of 2 and 3
    // wait behind the breakpoint.
    GXEnableBreakPt(WritePointer());
    Bp(0x41, 2);
    GXFlush();
    // The end of the load of 2, which is also the start of the load of 3. Moving the breakpoint
    // here lets exactly one more command through.
    void* second = WritePointer();
    Bp(0x41, 3);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 1u);
    EXPECT_TRUE(Status(GX_HOST_STATUS_BREAKPOINT));
    // A GPU halted at a breakpoint counts as read idle even with commands pending, unlike one held
    // by an undelivered interrupt or a hang.
    EXPECT_TRUE(Status(GX_HOST_STATUS_READ_IDLE));

    GXEnableBreakPt(second);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 2u);
    EXPECT_TRUE(Status(GX_HOST_STATUS_BREAKPOINT));

    GXDisableBreakPt();
    EXPECT_FALSE(Status(GX_HOST_STATUS_BREAKPOINT));
    EXPECT_EQ(GXHostGetState().bp[0x41], 3u);
    EXPECT_TRUE(Status(GX_HOST_STATUS_READ_IDLE));
}

// A breakpoint inside a command's bytes stops the GPU before that command.
TEST_F(GXPipeTest, BreakpointInsideACommandStopsBeforeIt)
{
    GXFlush();
    uint8_t* start = static_cast<uint8_t*>(WritePointer());
    Bp(0x41, 4);
    // A BP load is 5 bytes, an opcode and a 32-bit word, so start + 2 falls inside it and start +
    // 5 is the first byte after it. The breakpoint is set before the flush, while the load is
    // still unread.
    GXEnableBreakPt(start + 2);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 0u);
    EXPECT_TRUE(Status(GX_HOST_STATUS_BREAKPOINT));
    GXEnableBreakPt(start + 5);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 4u);
}

TEST_F(GXPipeTest, ForcedFlagsReadBack)
{
    const GXHostStatusFlag flags[] = {GX_HOST_STATUS_OVERHI, GX_HOST_STATUS_UNDERLOW,
                                      GX_HOST_STATUS_READ_IDLE, GX_HOST_STATUS_CMD_IDLE,
                                      GX_HOST_STATUS_BREAKPOINT};
    // Both values are forced for each flag, because one of them is what the model would report
    // anyway.
    for (GXHostStatusFlag flag : flags)
        for (int value : {1, 0})
        {
            GXHostForceGPStatus(flag, value);
            EXPECT_EQ(Status(flag), value) << "flag " << flag;
        }
    // A value of -1 ends the forcing and hands the flag back to the model.
    for (GXHostStatusFlag flag : flags)
        GXHostForceGPStatus(flag, -1);
    // The model again: an idle GPU with an empty FIFO.
    EXPECT_TRUE(Status(GX_HOST_STATUS_READ_IDLE));
    EXPECT_TRUE(Status(GX_HOST_STATUS_CMD_IDLE));
    EXPECT_FALSE(Status(GX_HOST_STATUS_BREAKPOINT));
    EXPECT_FALSE(Status(GX_HOST_STATUS_OVERHI));
    EXPECT_TRUE(Status(GX_HOST_STATUS_UNDERLOW));
}

TEST_F(GXPipeTest, WatermarksComeFromTheLimitsOfTheGpuFifo)
{
    GXFlush();
    GXEnableBreakPt(WritePointer()); // what follows stays pending
    GXFifoObj obj;
    GXGetGPFifo(&obj);
    // The high mark is 40 bytes and the low mark 20. The object was fetched from the GPU's FIFO
    // first, so that setting it again keeps the base and pointers.
    GXInitFifoLimits(&obj, 40, 20);
    GXSetGPFifo(&obj);
    struct Step
    {
        int loads;
        bool overhi, underlow;
    };
    // The steps add up, at 5 bytes a load: 15 bytes pending is below the low mark, 25 lies between
    // the marks, and 45 is above the high one.
    for (Step step : {Step{3, false, true}, Step{2, false, false}, Step{4, true, false}})
    {
        for (int i = 0; i < step.loads; ++i)
            Bp(0x41, 0);
        GXFlush();
        EXPECT_EQ(Status(GX_HOST_STATUS_OVERHI), step.overhi);
        EXPECT_EQ(Status(GX_HOST_STATUS_UNDERLOW), step.underlow);
    }
}

TEST_F(GXPipeTest, ScriptedCountersReadBackThenTheModelResumes)
{
    const GXHostXfRasMetric script[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // Each read uses up one scripted entry, so the three reads in the loop empty the script and
    // the two after it come from the model.
    GXHostScriptXfRasMetric(script);
    for (const GXHostXfRasMetric& want : script)
    {
        GXHostXfRasMetric got;
        GXReadXfRasMetric(&got.xfWaitIn, &got.xfWaitOut, &got.rasBusy, &got.clocks);
        EXPECT_EQ(memcmp(&got, &want, sizeof(got)), 0);
    }
    GXHostXfRasMetric a, b;
    GXReadXfRasMetric(&a.xfWaitIn, &a.xfWaitOut, &a.rasBusy, &a.clocks);
    GXReadXfRasMetric(&b.xfWaitIn, &b.xfWaitOut, &b.rasBusy, &b.clocks);
    // An idle GPU waiting for input: transform counters still, raster counter and clock running.
    EXPECT_EQ(a.xfWaitIn, b.xfWaitIn);
    EXPECT_EQ(a.xfWaitOut, b.xfWaitOut);
    EXPECT_NE(a.rasBusy, b.rasBusy);
    EXPECT_NE(a.clocks, b.clocks);
}

// A hang leaves commands unread and clears both idle flags. The test then releases it and expects
// the same load to be carried out, so a hang delays commands and does not lose them.
TEST_F(GXPipeTest, InjectedHangKeepsReadIdleClearUntilReleased)
{
    GXHostSetHang(true);
    Bp(0x41, 5);
    GXFlush();
    EXPECT_FALSE(Status(GX_HOST_STATUS_READ_IDLE));
    EXPECT_FALSE(Status(GX_HOST_STATUS_CMD_IDLE));
    EXPECT_EQ(GXHostGetState().bp[0x41], 0u);
    GXHostXfRasMetric a, b;
    GXReadXfRasMetric(&a.xfWaitIn, &a.xfWaitOut, &a.rasBusy, &a.clocks);
    GXReadXfRasMetric(&b.xfWaitIn, &b.xfWaitOut, &b.rasBusy, &b.clocks);
    EXPECT_EQ(a.xfWaitIn, b.xfWaitIn);
    // This counter is what tells a hang from an idle GPU, where both transform counters stand
    // still.
    EXPECT_NE(a.xfWaitOut, b.xfWaitOut); // a hang looks like an unterminated primitive
    // Sleeping is a point of progress too; the hang holds through it.
    OSSleepTicks(OSMicrosecondsToTicks(10));
    EXPECT_FALSE(Status(GX_HOST_STATUS_READ_IDLE));
    GXHostSetHang(false);
    EXPECT_TRUE(Status(GX_HOST_STATUS_READ_IDLE));
    EXPECT_EQ(GXHostGetState().bp[0x41], 5u);
}

TEST_F(GXPipeTest, AbortDropsUnreadCommandsAndEndsAHang)
{
    GXHostSetHang(true);
    Bp(0x41, 5);
    GXFlush();
    GXAbortFrame();
    EXPECT_TRUE(Status(GX_HOST_STATUS_READ_IDLE));
    // The load of 5 was dropped, not postponed; the load of 6 then shows that the pipe still works
    // after an abort.
    EXPECT_EQ(GXHostGetState().bp[0x41], 0u);
    Bp(0x41, 6);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 6u);
}

// The library's FIFO reset: a temporary FIFO becomes the CPU's and the GPU's and the main one comes back
// with its pointers.
TEST_F(GXPipeTest, CpuAndGpuFifoSwitchKeepsEachFifosPointers)
{
    Bp(0x41, 1);
    GXFlush();
    GXFifoObj main;
    GXGetCPUFifo(&main);
    GXGetGPFifo(&main);
    void *rd, *wr;
    GXGetFifoPtrs(&main, &rd, &wr);
    // One 5-byte load has been written since GXInit, and the equal read pointer shows that the GPU
    // has consumed it.
    EXPECT_EQ(wr, fifo + 5);
    EXPECT_EQ(rd, wr);
    EXPECT_EQ(main.base, fifo);
    EXPECT_EQ(main.size, FIFO_BYTES);

    // Static, because the library keeps using this buffer after the calls that hand it over.
    alignas(32) static uint8_t temp[4096];
    GXFifoObj tempObj;
    GXInitFifoBase(&tempObj, temp, sizeof(temp));
    GXSetCPUFifo(&tempObj);
    GXSetGPFifo(&tempObj);
    Bp(0x41, 2);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 2u);
    EXPECT_EQ(temp[0], GX_CMD_LOAD_BP);

    // The saved object still holds the main FIFO's pointers; only its limits change before it goes
    // back in.
    GXInitFifoLimits(&main, FIFO_BYTES - 512, FIFO_BYTES - 576);
    GXSetCPUFifo(&main);
    GXSetGPFifo(&main);
    Bp(0x41, 3);
    GXFlush();
    EXPECT_EQ(GXHostGetState().bp[0x41], 3u);
    // Writing resumed at offset 5, where the main FIFO had stopped, and not at its base. The
    // second load therefore ends at offset 10.
    EXPECT_EQ(fifo[5], GX_CMD_LOAD_BP);
    GXFifoObj after;
    GXGetGPFifo(&after);
    EXPECT_EQ(after.hiWatermark, FIFO_BYTES - 512);
    EXPECT_EQ(after.writePtr, fifo + 10);
}

TEST_F(GXPipeTest, CommandsAcrossTheRingsEndDecodeWhole)
{
    GXInit(fifo, 64);
    // Ten loads fill 60 bytes, so the eleventh has 4 bytes at the end of the ring and 2 at its
    // start. The multiplier gives each byte its own value, as in 0x274E759C for the last load, so
    // a misplaced byte shows.
    for (uint32_t i = 0; i < 40; ++i) // 6-byte loads: every few wrap round the 64-byte ring
    {
        Cp(0x30, 0x01020304u * i);
        GXFlush();
        ASSERT_EQ(GXHostGetState().cp[0x30], 0x01020304u * i);
    }
    EXPECT_FALSE(GXHostIsFaulted());
}

TEST_F(GXPipeTest, FullFifoThatTheGpuCannotReadIsAFatalError)
{
    GXInit(fifo, 64);
    GXFlush();
    // With the GPU stopped here, nothing frees space: the 20 loads need 100 bytes and the ring has
    // 64.
    GXEnableBreakPt(WritePointer());
    CaughtHostStop stop = CatchHostStop(
        []
        {
            for (int i = 0; i < 20; ++i)
                Bp(0x41, 0);
        });
    EXPECT_TRUE(stop.stopped);
    // Compares the whole message, so rewording it means changing this line as well.
    EXPECT_EQ(stop.text, "GX: the CPU's FIFO of 64 bytes is full and the GPU waits at a breakpoint");
}

TEST_F(GXPipeTest, CommandLargerThanTheFifoIsAFault)
{
    GXInit(fifo, 64);
    GXWGPipeU8(GX_CMD_LOAD_XF);
    // The count field holds the number of words less one. The full command would be 5 + 400 = 405
    // bytes, which can never fit in the ring of 64.
    GXWGPipeU16(99); // 100 words
    GXWGPipeU16(0);
    GXFlush(); // its length is known from its first bytes: the GPU stops at once
    ASSERT_TRUE(GXHostIsFaulted());
    EXPECT_EQ(GXHostGetFaults()[0].kind, GX_HOST_FAULT_COMMAND_TOO_LARGE);
}

// Calls whose encoding is the stand-in's own reach the state in the stream's order with the loads.
TEST_F(GXPipeTest, OwnCommandsReachTheStateInStreamOrder)
{
    alignas(32) static uint8_t image[64];
    alignas(32) static uint16_t lut[16];
    // The objects below refer to this memory by GPU address, which the checks look up again with
    // GXHostGpuAddress.
    GXHostRegisterGpuRange(image, sizeof(image), "image");
    GXHostRegisterGpuRange(lut, sizeof(lut), "lut");
    GXTexObj tex;
    GXInitTexObj(&tex, image, 8, 4, GX_TF_I8, GX_REPEAT, GX_CLAMP, 0);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_NEAR, 0.5f, 2.0f, 0.25f, 1, 0, GX_ANISO_2);
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, lut, GX_TL_RGB565, 16);
    GXLightObj light = {};
    GXInitLightColor(&light, GXColor{10, 20, 30, 40});
    GXInitLightPos(&light, 1, 2, 3);
    GXInitLightDir(&light, 0, 0, -1);
    GXInitLightAttn(&light, 1, 0, 0, 1, 0.5f, 0.25f);

    // This load and the one of 2 at the end bracket the calls, so the log shows their order
    // relative to ordinary register loads.
    Bp(0x41, 1);
    GXLoadTexObj(&tex, GX_TEXMAP7);
    GXLoadTlut(&tlut, 19);
    GXLoadLightObjImm(&light, GX_LIGHT5);
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetClipMode(GX_CLIP_DISABLE);
    GXSetScissorBoxOffset(-2, 3);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    __GXSetIndirectMask(0x5);
    GXSetTexCoordScaleManually(GX_TEXCOORD7, 1, 256, 128);
    GXSetTevColorS10(GX_TEVREG1, GXColorS10{-102, 0, -128, 154});
    Bp(0x41, 2);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted());

    std::vector<uint8_t> kinds, ops;
    for (const GXHostCommand& c : GXHostGetCommands())
    {
        kinds.push_back(c.kind);
        // A host command is identified by its format field, a register load by the low byte of its
        // address, which lets one list hold both.
        ops.push_back(c.kind == GX_HOST_KIND_HOST ? c.format : uint8_t(c.address));
    }
    // One entry per call, except that GXSetTevColorS10 is sent as two ordinary BP loads, 0xE4 and
    // 0xE5.
    const std::vector<uint8_t> wantOps = {0x41,
                                          GX_HOST_OP_LOAD_TEXOBJ,
                                          GX_HOST_OP_LOAD_TLUT,
                                          GX_HOST_OP_LOAD_LIGHT,
                                          GX_HOST_OP_PIXEL_FMT,
                                          GX_HOST_OP_CLIP_MODE,
                                          GX_HOST_OP_SCISSOR_OFFSET,
                                          GX_HOST_OP_INVALIDATE_VTX_CACHE,
                                          GX_HOST_OP_INVALIDATE_TEX_ALL,
                                          GX_HOST_OP_INDIRECT_MASK,
                                          GX_HOST_OP_TEXCOORD_SCALE,
                                          0xE4,
                                          0xE5,
                                          0x41};
    EXPECT_EQ(ops, wantOps);

    const GXHostState& s = GXHostGetState();
    const GXHostTexMap& m = s.texMaps[7];
    EXPECT_TRUE(m.loaded);
    EXPECT_EQ(m.image, GXHostGpuAddress(image));
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(m.height, 4);
    EXPECT_EQ(m.format, GX_TF_I8);
    EXPECT_EQ(m.wrapS, GX_REPEAT);
    EXPECT_EQ(m.wrapT, GX_CLAMP);
    EXPECT_EQ(m.minFilt, GX_LINEAR);
    EXPECT_EQ(m.magFilt, GX_NEAR);
    EXPECT_EQ(m.maxAniso, GX_ANISO_2);
    EXPECT_EQ(m.minLod, 0.5f);
    EXPECT_EQ(m.maxLod, 2.0f);
    EXPECT_EQ(m.lodBias, 0.25f);
    // Both flags must be there, one for each of the two initialising calls made on the object.
    EXPECT_EQ(m.initFlags, GX_TEXOBJ_INIT | GX_TEXOBJ_LOD);
    EXPECT_TRUE(s.tluts[19].loaded);
    EXPECT_EQ(s.tluts[19].lut, GXHostGpuAddress(lut));
    EXPECT_EQ(s.tluts[19].format, uint32_t(GX_TL_RGB565));
    EXPECT_EQ(s.tluts[19].numEntries, 16);
    const GXHostLight& l = s.lights[5];
    EXPECT_TRUE(l.loaded);
    EXPECT_EQ(l.color.b, 30);
    EXPECT_EQ(l.pos[2], 3.0f);
    EXPECT_EQ(l.dir[2], -1.0f);
    EXPECT_EQ(l.k[2], 0.25f);
    EXPECT_EQ(s.pixelFormat, GX_PF_RGB565_Z16);
    EXPECT_EQ(s.clipMode, uint32_t(GX_CLIP_DISABLE));
    // A negative offset has to come through the stream with its sign.
    EXPECT_EQ(s.scissorOffset[0], -2);
    EXPECT_EQ(s.scissorOffset[1], 3);
    EXPECT_EQ(s.vtxCacheInvalidations, 1u);
    EXPECT_EQ(s.texInvalidations, 1u);
    EXPECT_EQ(s.indirectMask, 5u);
    EXPECT_TRUE(s.texCoordScaleManual[7]);
    EXPECT_EQ(s.texCoordScale[7][0], 256);
    EXPECT_EQ(s.texCoordScale[7][1], 128);
    // Two values are negative and 154 is too large for a signed byte, so both sign extension and
    // the width of the field are tested.
    const int16_t c0[4] = {-102, 0, -128, 154};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.tevRegister[2][i], c0[i]) << i;
}

// Each cell gets its own value, 10 times the row plus the column, so a swapped or shifted element
// is noticed.
TEST_F(GXPipeTest, ImmediateMatrixLoadsLandInMatrixMemory)
{
    float m[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = float(10 * r + c);
    GXLoadNrmMtxImm(m, 3);
    GXLoadTexMtxImm(m, 30, GX_MTX2x4);
    // Indices from 64 select the second matrix area at 0x500, with 4 words per index: 64 + 5 lands
    // at 0x500 + 20.
    GXLoadTexMtxImm(m, 64 + 5, GX_MTX3x4);
    GXFlush();
    const GXHostState& s = GXHostGetState();
    // A normal matrix keeps only the left 3 × 3 part, packed 9 words long, and index 3 starts 3 ×
    // 3 words into the area at 0x400.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(s.xfMemory[0x400 + 3 * 3 + 3 * r + c], FloatBits(m[r][c]));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.xfMemory[30 * 4 + i], FloatBits(m[i / 4][i % 4]));
    // The source has 20 in that cell, so a zero here proves that the third row was not written.
    EXPECT_EQ(s.xfMemory[30 * 4 + 8], 0u); // a 2 × 4 matrix has no third row
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s.xfMemory[0x500 + 5 * 4 + i], FloatBits(m[i / 4][i % 4]));
}

// Needs no FIFO, so it runs without the fixture.
TEST(GXSizes, TextureBufferSizesFollowTheTileRules)
{
    struct Case
    {
        uint16_t w, h;
        uint32_t format;
        GXBool mipmap;
        uint8_t maxLod;
        uint32_t bytes;
    };
    // Sizes round up to whole tiles. A 9 × 9 I4 texture needs 2 × 2 tiles of 8 × 8 texels, 4 × 32
    // bytes. The mipmapped RGB565 case has levels of 8, 4, 2 and 1 texels: 4 tiles for the first
    // and one whole tile for each of the rest.
    const Case cases[] = {
        {640, 480, GX_TF_I8, 0, 0, 640 * 480},
        {1, 1, GX_TF_I8, 0, 0, 32},
        {4, 4, GX_TF_CMPR, 0, 0, 32},
        {9, 9, GX_TF_I4, 0, 0, 4 * 32},
        {16, 4, GX_TF_IA8, 0, 0, 4 * 32},
        {128, 4, GX_TF_IA8, 0, 0, 128 * 4 * 2},
        {8, 8, GX_TF_RGBA8, 0, 0, 4 * 64},
        {8, 8, GX_TF_C4, 0, 0, 32},
        {9, 9, GX_TF_C4, 0, 0, 4 * 32},
        {8, 8, GX_TF_RGB565, 1, 4, 128 + 32 + 32 + 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GXGetTexBufferSize(c.w, c.h, c.format, c.mipmap, c.maxLod), c.bytes)
            << c.w << "x" << c.h << " format " << c.format;
    EXPECT_EQ(GXGetYScaleFactor(480, 480), 1.0f);
}

TEST(GXLights, DistanceAttenuationLeavesTheBrightnessAtTheDistance)
{
    for (GXDistAttnFn fn : {GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP})
    {
        GXLightObj l = {};
        GXInitLightDistAttn(&l, 50.0f, 0.3f, fn);
        const float d = 50.0f;
        // The divisor is a quadratic in the distance. The three curves spread it differently over
        // the coefficients, but at 50 each must come to 1 / 0.3, about 3.33.
        EXPECT_NEAR(1.0f / (l.k[0] + l.k[1] * d + l.k[2] * d * d), 0.3f, 1e-5f) << fn;
    }
    GXLightObj off = {};
    // A distance of zero turns attenuation off: the divisor is 1 at every distance and the 0.3 has
    // no effect.
    GXInitLightDistAttn(&off, 0.0f, 0.3f, GX_DA_MEDIUM);
    EXPECT_EQ(off.k[0], 1.0f);
    EXPECT_EQ(off.k[1], 0.0f);
    EXPECT_EQ(off.k[2], 0.0f);
}
} // namespace
