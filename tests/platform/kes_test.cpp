// The streaming file library over the disc stand-in: handles, the disc-address sweep and its priority
// rules, transfers of the driver's size, the alignment modes, cancels, empty and past-the-end reads and
// read failures.
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "host/dvd/dvd_control.h"
#include "platform/kes/ked.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"
#include "platform/kes/qx.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// One call of a request callback, kept so that tests can check the order, the state and the ID of
// the reports.
struct Report
{
    kesRequestState state;
    kesRequestID id;
    void* userData;
};
// Callbacks are plain functions, so the reports go to a global; SetUp empties it for each test.
std::vector<Report> g_reports;

void RecordReport(kesRequestState state, kesRequestID id, void* userData)
{
    g_reports.push_back({state, id, userData});
}

// Runs the library against a disc of three files. Start brings the library up, and Step or Pump
// then drives it, since requests move on only inside kesUpdate.
class KesTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        kesResetForTest();
        qxResetTimeForTest();
        g_reports.clear();
        // The two small files are the first 100 and 96 bytes of this pattern, so a read of any of
        // the three files can be checked against bytes_ at its own file offset.
        bytes_ = PatternBytes(600000, 3);
        folders.WriteDiscFile("data/big.bin", bytes_);
        folders.WriteDiscFile("small.bin", std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + 100));
        folders.WriteDiscFile("granule.bin", std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + 96));
        // Mounted after the files are written, so the disc holds all three.
        folders.MountDisc();
    }
    void TearDown() override
    {
        DVDHostResetForTest();
        // The library works inside mem_, which is destroyed with the fixture, so it must let go of
        // it here.
        kesResetForTest();
        kxResetForTest();
        EngineTest::TearDown();
    }

    // kesInit only answers how much work memory the parameters need; kesStart then runs the
    // library in that memory. mem_ must not be resized from then on.
    void Start(kesBufferMode mode, uint32_t maxFiles = 8, uint32_t maxRequests = 16)
    {
        kesInitParams params = {maxFiles, 4, maxRequests, mode, KES_THREAD_MODE_SINGLE, nullptr};
        uint32_t size = kesInit(&params);
        mem_.assign(size, 0);
        kesStart(mem_.data());
    }
    // One update, then every disc completion it started.
    void Step()
    {
        kesUpdate();
        // The drain finishes the disc's side only. The library takes the result in at its next
        // kesUpdate, so a request needs several steps to reach its callback.
        DVDHostDrain();
    }
    // Twenty steps are ample: even the read of 500000 bytes below is reported within five updates.
    void Pump(int steps = 20)
    {
        for (int i = 0; i < steps; ++i)
            Step();
    }

    DiscFlashFolders folders;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> mem_;
};

// A 32-aligned buffer of n bytes, filled with 0xEE.
struct AlignedBuffer
{
    // The extra 64 bytes cover the shift of up to 31 for the alignment and still leave at least 33
    // filled bytes behind the block. The 0xEE shows whether a read touched them.
    explicit AlignedBuffer(size_t n) : storage(n + 64, 0xEE) {}
    // The shift is worked out from the storage address on each call, so the vector must not be
    // resized while a read is under way.
    uint8_t* data() { return storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32; }
    std::vector<uint8_t> storage;
};

TEST_F(KesTest, FileHandlesAreCheckedAndReusedInOrder)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    unsigned size = 0;
    kesFileID first = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", &size);
    EXPECT_EQ(first, 0x10u); // 8 files: mask 15, record 0, generation 1
    EXPECT_EQ(size, 100u);
    EXPECT_STREQ(kesGetFileName(first), "/small.bin");
    // The string holds two backslashes in a row, and they end up as a single slash in the stored
    // name.
    kesFileID second = kesOpenFileEx(KES_MEDIA_ID_DISC, "data\\\\big.bin", nullptr);
    EXPECT_EQ(second, 0x11u);
    EXPECT_STREQ(kesGetFileName(second), "/data/big.bin");

    kesCloseFile(first);
    EXPECT_EQ(kesGetFileName(first), nullptr);
    AlignedBuffer buffer(32);
    // The read on a closed file is refused when it is made: no request is created and the callback
    // is not called.
    EXPECT_EQ(kesReadFileAsyncWithCallBack(first, 0, buffer.data(), 32, RecordReport, nullptr),
              KES_REQUEST_ID_INVALID);
    kesCloseFile(first); // a stale ID does nothing

    // The freed record is taken last: records 2 to 7, then record 0 with its next generation.
    for (unsigned i = 2; i < 8; ++i)
        EXPECT_EQ(kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr), 0x10u | i);
    EXPECT_EQ(kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr), 0x20u);
    // All eight records are taken again, and a full pool gives the invalid ID instead of reusing a
    // record.
    EXPECT_EQ(kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr), KES_FILE_ID_INVALID); // pool full

    EXPECT_EQ(kesOpenFileEx(KES_MEDIA_ID_DISC, "missing.bin", nullptr), KES_FILE_ID_INVALID);
    EXPECT_EQ(kesOpenFileEx(KES_MEDIA_ID_HOST, "small.bin", nullptr), KES_FILE_ID_INVALID);
}

TEST_F(KesTest, AlignmentsAndDefaultStream)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesMediaAlignments alignments;
    ASSERT_EQ(kesGetMediaAlignments(KES_MEDIA_ID_DISC, &alignments), &alignments);
    EXPECT_EQ(alignments.mediaAlignment, 4u);
    EXPECT_EQ(alignments.memoryAlignment, 32u);
    EXPECT_EQ(alignments.transferSizeAlignment, 32u);
    // A medium without a driver gives null, not a set of default alignments.
    EXPECT_EQ(kesGetMediaAlignments(KES_MEDIA_ID_LINK, &alignments), nullptr);
    // The default stream exists as soon as the library has started; reads without a stream of
    // their own go there.
    EXPECT_NE(kezGetDefaultStreamForTest(), KES_STREAM_ID_INVALID);
}

TEST_F(KesTest, ReadCompletesWithTheFileBytes)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    // The file has 100 bytes, but without a bounce buffer the size must be a multiple of 32, so
    // the read asks for 128.
    AlignedBuffer buffer(128);
    // Never given a value: only its address matters, as the user data that has to come back
    // unchanged.
    int marker;
    kesRequestID id = kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 128, RecordReport, &marker);
    ASSERT_NE(id, KES_REQUEST_ID_INVALID);
    // Making the request only queues it; the disc is not touched before the next kesUpdate.
    EXPECT_EQ(kezGetRequestStateForTest(id), KEZ_REQUEST_STATE_WAITING);
    Pump();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_COMPLETED);
    EXPECT_EQ(g_reports[0].id, id);
    EXPECT_EQ(g_reports[0].userData, &marker);
    // Compares the 100 bytes of the file only; what the padding of the last granule holds is left
    // open.
    EXPECT_EQ(std::memcmp(buffer.data(), bytes_.data(), 100), 0);
    EXPECT_EQ(kezGetRequestStateForTest(id), KEZ_REQUEST_STATE_INVALID); // freed after its report
}

TEST_F(KesTest, LargeReadsSplitIntoTransfersOfTheDriverSize)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    AlignedBuffer buffer(500000);
    kesRequestID id = kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 500000, RecordReport, nullptr);
    uint32_t base = DVDHostGetDiscAddress("data/big.bin");

    // 500000 bytes make two full transfers of 196608 and a rest of 106784, which is still a
    // multiple of 32.
    const uint32_t expectedLengths[] = {196608, 196608, 500000 - 2 * 196608};
    for (int transfer = 0; transfer < 3; ++transfer)
    {
        kesUpdate(); // takes the last transfer in, then starts the next
        // The count grows only when an update takes a finished transfer in: 0 in the first pass,
        // 196608 in the second and 393216 in the third.
        EXPECT_EQ(kezGetRequestBytesCompletedForTest(id), uint32_t(transfer) * 196608);
        EXPECT_EQ(kezGetRequestStateForTest(id), KEZ_REQUEST_STATE_WORKING);
        EXPECT_EQ(DVDHostReadCount(), transfer + 1);
        EXPECT_EQ(DVDHostLastRead().length, expectedLengths[transfer]);
        EXPECT_EQ(DVDHostLastRead().address, base + uint32_t(transfer) * 196608);
        // Finishes the transfer just started; without it the next update would find the driver
        // still busy.
        DVDHostDrain();
    }
    kesUpdate();
    // The last transfer is taken in here, but the report waits for one more update. A cancel can
    // still win in that gap, as CancelInEveryState shows.
    EXPECT_EQ(kezGetRequestStateForTest(id), KEZ_REQUEST_STATE_WORKDONE);
    EXPECT_TRUE(g_reports.empty());
    kesUpdate();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_COMPLETED);
    // The three pieces must join without a gap or an overlap, so the whole buffer is compared at
    // once.
    EXPECT_EQ(std::memcmp(buffer.data(), bytes_.data(), 500000), 0);
}

TEST_F(KesTest, SweepTakesTheNearestAheadThenWraps)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    uint64_t base = DVDHostGetDiscAddress("data/big.bin");
    AlignedBuffer a(32), b(32);
    kesReadFileAsyncWithCallBack(file, 1000, a.data(), 32, RecordReport, nullptr);
    kesReadFileAsyncWithCallBack(file, 5000, b.data(), 32, RecordReport, nullptr);
    // The head is placed between the two requests: 1000 lies behind it and 5000 ahead, so the one
    // added later is served first.
    kezSetHeadPositionForTest(base + 3000);

    Step();
    EXPECT_EQ(DVDHostLastRead().address, base + 5000);
    // The head stays at the start of the read, not behind its last byte.
    EXPECT_EQ(kezGetHeadPositionForTest(), base + 5000);
    Step();
    EXPECT_EQ(DVDHostLastRead().address, base + 1000); // wrapped round to the start of the disc
    Pump();
    EXPECT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(std::memcmp(a.data(), bytes_.data() + 1000, 32), 0);
    EXPECT_EQ(std::memcmp(b.data(), bytes_.data() + 5000, 32), 0);
}

TEST_F(KesTest, HigherPriorityRestartsTheNextSweepInsteadOfPreempting)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    uint64_t base = DVDHostGetDiscAddress("data/big.bin");
    AlignedBuffer a(32), b(32), c(32);
    // The urgent request lies behind the head, which is set to 3000 below, while the two normal
    // ones lie ahead of it.
    kesRequestID high = kesReadFileAsyncWithPriorityWithCallBack(file, 1000, a.data(), 32, KES_PRIORITY_HIGH,
                                                                 RecordReport, nullptr);
    kesReadFileAsyncWithCallBack(file, 5000, b.data(), 32, RecordReport, nullptr);
    kesReadFileAsyncWithCallBack(file, 9000, c.data(), 32, RecordReport, nullptr);
    // The stream's priority fills the high byte and the request's own the low byte, so the stream
    // counts first in any comparison.
    EXPECT_EQ(kezGetRequestPriorityForTest(high), KES_PRIORITY_NORMAL << 8 | KES_PRIORITY_HIGH);
    kezSetHeadPositionForTest(base + 3000);

    Step();
    EXPECT_EQ(DVDHostLastRead().address, base + 5000); // the sweep goes on
    EXPECT_EQ(kezGetHeadPositionForTest(), 0u);        // but the next one starts from the beginning
    Step();
    EXPECT_EQ(DVDHostLastRead().address, base + 1000);
    // The urgent request is done and nothing left outranks the sweep, so the head follows the
    // reads again and the next in line is 9000.
    EXPECT_EQ(kezGetHeadPositionForTest(), base + 1000);
    Step();
    EXPECT_EQ(DVDHostLastRead().address, base + 9000);
}

TEST_F(KesTest, StreamPriorityRewritesItsRequests)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    // A low stream carrying a request of the highest priority, so the two halves of the combined
    // value cannot be mistaken for each other.
    kesStreamParams params = {KES_PRIORITY_LOW};
    kesStreamID stream = kesCreateStream(&params);
    ASSERT_NE(stream, KES_STREAM_ID_INVALID);
    AlignedBuffer buffer(32);
    kesRequestParams request = {
        file, stream, RecordReport, KES_REQUEST_TYPE_READ, KES_PRIORITY_HIGHEST, 0, buffer.data(),
        32,   0,      nullptr};
    // Both requests stay in the queue for the whole test, as no update runs; the priorities are
    // read while the requests wait.
    kesRequestID onStream = kesAddRequest(&request);
    kesRequestID onDefault = kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, RecordReport, nullptr);
    EXPECT_EQ(kezGetRequestPriorityForTest(onStream), KES_PRIORITY_LOW << 8 | KES_PRIORITY_HIGHEST);
    kesSetStreamPriority(stream, KES_PRIORITY_HIGH);
    // Only the high byte changes; the request keeps the priority it was given when it was added.
    EXPECT_EQ(kezGetRequestPriorityForTest(onStream), KES_PRIORITY_HIGH << 8 | KES_PRIORITY_HIGHEST);
    EXPECT_EQ(kezGetRequestPriorityForTest(onDefault), KES_PRIORITY_NORMAL << 8 | KES_PRIORITY_NORMAL);
    kesSetStreamPriority(KES_STREAM_ID_DEFAULT, KES_PRIORITY_LOWEST);
    // KES_PRIORITY_LOWEST is 0, so the high byte vanishes and the request's own priority is all
    // that is left.
    EXPECT_EQ(kezGetRequestPriorityForTest(onDefault), KES_PRIORITY_NORMAL);
    kesSetStreamPriority(0x12345, KES_PRIORITY_HIGH); // unknown: nothing

    // The file and the rest of the request are still valid, so the refusal comes from the unknown
    // stream alone.
    request.streamID = 0x12345;
    EXPECT_EQ(kesAddRequest(&request), KES_REQUEST_ID_INVALID);
}

TEST_F(KesTest, RequestPoolRunsOut)
{
    // Room for eight files but only two requests, so the request pool is the one to run out.
    Start(KES_BUFFER_MODE_NOBUFFER, 8, 2);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    AlignedBuffer buffer(32);
    // A null callback is allowed: the request runs and is freed in the same way, only without a
    // report.
    EXPECT_NE(kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, nullptr, nullptr),
              KES_REQUEST_ID_INVALID);
    EXPECT_NE(kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, nullptr, nullptr),
              KES_REQUEST_ID_INVALID);
    EXPECT_EQ(kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, nullptr, nullptr),
              KES_REQUEST_ID_INVALID);
    // Finishing the two reads gives their records back, and only then does the next request find
    // room.
    Pump();
    EXPECT_NE(kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, nullptr, nullptr),
              KES_REQUEST_ID_INVALID);
}

TEST_F(KesTest, EmptyAndPastTheEndReadsCompleteWithoutTheDisc)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    AlignedBuffer buffer(64);
    kesReadFileAsyncWithCallBack(file, 0, buffer.data() + 3, 0, RecordReport, nullptr); // misaligned, empty
    kesReadFileAsyncWithCallBack(file, 100, buffer.data(), 64, RecordReport, nullptr);  // at the end
    kesReadFileAsyncWithCallBack(file, 2000, buffer.data(), 64, RecordReport, nullptr); // beyond it
    Pump();
    // All three are reported like any other read, so a caller does not have to treat an empty read
    // as a special case.
    ASSERT_EQ(g_reports.size(), 3u);
    for (const Report& r : g_reports)
        EXPECT_EQ(r.state, KES_REQUEST_STATE_COMPLETED);
    EXPECT_EQ(DVDHostReadCount(), 0);
    // The first byte keeps its filling, since no data was delivered.
    EXPECT_EQ(buffer.data()[0], 0xEE);
}

TEST_F(KesTest, MisalignedReadInNoBufferModeIsAnError)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    AlignedBuffer buffer(64);
    // Offset 6 is not a multiple of the disc's 4, and this mode has no bounce buffer to put it
    // right. The request itself is accepted; the error only shows when the driver is asked to
    // start it.
    kesRequestID bad = kesReadFileAsyncWithCallBack(file, 6, buffer.data(), 64, RecordReport, nullptr);
    Pump();
    ASSERT_EQ(g_reports.size(), 1u); // reported once, then parked
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_ERROR);
    // A failed request is not freed: it keeps its record and its ID until someone cancels it.
    EXPECT_EQ(kezGetRequestStateForTest(bad), KEZ_REQUEST_STATE_IO_ERROR_WAITING);
    EXPECT_EQ(DVDHostReadCount(), 0);
    // The driver refused before starting, so other requests go on.
    kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, RecordReport, nullptr);
    Pump();
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].state, KES_REQUEST_STATE_COMPLETED);
    // The cancel is how a caller gives a failed request back, and it brings a second report for
    // the same request.
    kesCancelRequest(bad);
    Pump();
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[2].state, KES_REQUEST_STATE_CANCELED);
}

TEST_F(KesTest, UnalignedModeBouncesThroughTheDriverBuffer)
{
    Start(KES_BUFFER_MODE_UNALIGNED);
    // Only the modes that bounce need this buffer, and it has to meet the driver's own alignment
    // of 32.
    ASSERT_NE(ked_gc_dvd_buffer.addr, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ked_gc_dvd_buffer.addr) % 32, 0u);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    AlignedBuffer buffer(64);
    kesReadFileAsyncWithCallBack(file, 6, buffer.data() + 1, 10, RecordReport, nullptr);
    // One update without a drain, so the last read can be looked at as it was started.
    kesUpdate();
    // Offset 6 is rounded down to 4; the 2 extra bytes and the 10 wanted ones fit into one granule
    // of 32.
    EXPECT_EQ(DVDHostLastRead().address, DVDHostGetDiscAddress("small.bin") + 4);
    EXPECT_EQ(DVDHostLastRead().length, 32u);
    Pump();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_COMPLETED);
    EXPECT_EQ(std::memcmp(buffer.data() + 1, bytes_.data() + 6, 10), 0);
    // The data fills bytes 1 to 10, so bytes 0 and 11 prove that nothing was copied on either
    // side.
    EXPECT_EQ(buffer.data()[0], 0xEE);
    EXPECT_EQ(buffer.data()[11], 0xEE);
}

TEST_F(KesTest, CancelInEveryState)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    AlignedBuffer a(64), b(64), c(64);

    // Waiting: cancelled at once.
    kesRequestID waiting = kesReadFileAsyncWithCallBack(file, 0, a.data(), 64, RecordReport, nullptr);
    // No update has run, so the drive knows nothing of the request and there is nothing to stop.
    // The report still waits for the next update.
    kesCancelRequest(waiting);
    EXPECT_EQ(kezGetRequestStateForTest(waiting), KEZ_REQUEST_STATE_CANCELED);
    Pump();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_CANCELED);
    EXPECT_EQ(DVDHostReadCount(), 0);

    // Working: the drive is asked to stop and the request reports the cancel.
    DVDHostHoldReads(true);
    kesRequestID working = kesReadFileAsyncWithCallBack(file, 0, b.data(), 64, RecordReport, nullptr);
    Step();
    ASSERT_EQ(kezGetRequestStateForTest(working), KEZ_REQUEST_STATE_WORKING);
    kesCancelRequest(working);
    EXPECT_EQ(kezGetRequestStateForTest(working), KEZ_REQUEST_STATE_CANCELING);
    // A second cancel while the first is under way changes nothing and brings no second report.
    kesCancelRequest(working);
    EXPECT_EQ(kezGetRequestStateForTest(working), KEZ_REQUEST_STATE_CANCELING);
    Pump();
    DVDHostHoldReads(false);
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].state, KES_REQUEST_STATE_CANCELED);
    // The held read never delivered its data, so the buffer keeps its filling.
    EXPECT_EQ(b.data()[0], 0xEE);

    // Completed but not yet reported: the cancel wins.
    kesRequestID done = kesReadFileAsyncWithCallBack(file, 0, c.data(), 64, RecordReport, nullptr);
    // The step starts and finishes the disc read, and the update behind it takes the result in.
    // The report would come with the one after that.
    Step();
    kesUpdate();
    ASSERT_EQ(kezGetRequestStateForTest(done), KEZ_REQUEST_STATE_WORKDONE);
    kesCancelRequest(done);
    kesUpdate();
    ASSERT_EQ(g_reports.size(), 3u);
    // The data has already arrived, yet the caller sees only the cancel and no completed report.
    EXPECT_EQ(g_reports[2].state, KES_REQUEST_STATE_CANCELED);
    EXPECT_EQ(g_reports[2].id, done);
}

TEST_F(KesTest, ClosingAFileCancelsItsRequests)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    AlignedBuffer a(64), b(64);
    // Both reads are still waiting when the file is closed, because no update has run yet.
    kesReadFileAsyncWithCallBack(file, 0, a.data(), 64, RecordReport, nullptr);
    kesReadFileAsyncWithCallBack(file, 64, b.data(), 64, RecordReport, nullptr);
    kesCloseFile(file);
    Pump();
    // The callbacks still run after the close, so whatever they use must outlive the file.
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_CANCELED);
    EXPECT_EQ(g_reports[1].state, KES_REQUEST_STATE_CANCELED);
}

// Cancels a failed request from inside its own callback. The report is recorded first, so the
// error comes before the cancel in the list.
void CancelOnError(kesRequestState state, kesRequestID id, void* userData)
{
    RecordReport(state, id, userData);
    if (state == KES_REQUEST_STATE_ERROR)
        kesCancelRequest(id);
    kesUpdate(); // ignored: an update is running
}

TEST_F(KesTest, FailedReadReachesTheErrorStateAndHoldsTheDriver)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    AlignedBuffer a(64), b(64);
    // Makes the first disc read fail; the second request is there to show what the failure does to
    // others.
    DVDHostFailRead(0);
    kesRequestID failed = kesReadFileAsyncWithCallBack(file, 0, a.data(), 64, RecordReport, nullptr);
    kesRequestID next = kesReadFileAsyncWithCallBack(file, 64, b.data(), 64, RecordReport, nullptr);
    Pump();
    // Twenty steps bring a single report. The error is not repeated, and the second read does not
    // start.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_ERROR);
    EXPECT_EQ(kezGetRequestStateForTest(failed), KEZ_REQUEST_STATE_IO_ERROR_WAITING);
    EXPECT_EQ(kezGetRequestStateForTest(next), KEZ_REQUEST_STATE_WAITING); // the driver waits for the cancel
    // Unlike a refused misaligned read, this one failed in the drive, so the driver itself is in
    // error and takes no other request until the failed one is cancelled.
    EXPECT_EQ(ked_gc_dvd_driver.work.ioState, KED_IO_STATE_ERROR);

    kesCancelRequest(failed);
    Pump();
    // The cancel is reported first, then the driver is free and the waiting read completes.
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[1].state, KES_REQUEST_STATE_CANCELED);
    EXPECT_EQ(g_reports[2].state, KES_REQUEST_STATE_COMPLETED);
    EXPECT_EQ(g_reports[2].id, next);
}

TEST_F(KesTest, CancelFromTheErrorCallbackFreesTheDriver)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "data/big.bin", nullptr);
    AlignedBuffer a(64), b(64);
    DVDHostFailRead(0);
    kesReadFileAsyncWithCallBack(file, 0, a.data(), 64, CancelOnError, nullptr);
    kesReadFileAsyncWithCallBack(file, 64, b.data(), 64, RecordReport, nullptr);
    // A single pump brings all three reports, because the callback gave the cancel that the test
    // before had to make from outside.
    Pump();
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[0].state, KES_REQUEST_STATE_ERROR);
    EXPECT_EQ(g_reports[1].state, KES_REQUEST_STATE_CANCELED);
    EXPECT_EQ(g_reports[2].state, KES_REQUEST_STATE_COMPLETED);
}

TEST_F(KesTest, DebugListings)
{
    Start(KES_BUFFER_MODE_NOBUFFER);
    kesFileID file = kesOpenFileEx(KES_MEDIA_ID_DISC, "small.bin", nullptr);
    AlignedBuffer buffer(64);
    kesReadFileAsyncWithCallBack(file, 0, buffer.data(), 32, RecordReport, nullptr);
    kesReadFileAsyncWithPriorityWithCallBack(file, 0, buffer.data(), 32, KES_PRIORITY_HIGHEST, RecordReport,
                                             nullptr);
    // The priority is printed as one number: 2 * 256 + 2 = 514 for normal on normal, and 2 * 256 +
    // 4 = 516 for highest on normal. The lines follow the order of adding, not the priority.
    EXPECT_STREQ(kesGetRequestDebug(), "AddRequests=2\nWAITING   514 /small.bin\nWAITING   516 /small.bin\n");
    // The counter starts again from 0 with each listing, while the waiting requests stay listed.
    EXPECT_STREQ(kesGetRequestDebug(), "AddRequests=0\nWAITING   514 /small.bin\nWAITING   516 /small.bin\n");
    Pump();
    std::string history = kesGetDriverRequestDebug();
    // Looks only for the size of 32 and the file name and leaves the other columns unchecked.
    EXPECT_NE(history.find("     32 "), std::string::npos) << history;
    EXPECT_NE(history.find(" /small.bin\n"), std::string::npos) << history;
}

} // namespace

namespace
{

// Hands out one static block, aligned to 32 as the disc read needs. The next call reuses the
// storage, so a block may be used only until the following read.
void* TestAllocator(int size)
{
    static std::vector<uint8_t> storage;
    // The 32 spare bytes make room for the shift to an aligned address.
    storage.assign(size_t(size) + 32, 0xAA); // not zeroed: the reader must end the text itself
    return storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32;
}

// Brings the library up through the game's own startup instead of the fixture's Start, so its work
// memory comes from the game's heap and not from mem_.
TEST_F(KesTest, GameStartupAndWholeFileRead)
{
    OSHostSetVirtualClock(true);
    FileSystemMemory memory;
    Sys_SetupKXCallbacks(0, 307200);
    kesInitParams params = {128, 1, 128, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
    // Asked only for the size, to compare it with the memory that the startup takes.
    uint32_t workSize = kesInit(&params);
    // Has to be read before Kes_Startup, which makes the allocation that is measured.
    uint32_t mem2Free = PMem_GetFreeMem2Amount();
    Kes_Startup(nullptr);
    // The work memory is the base library's: one allocation from MEM2, under the open phase's name.
    EXPECT_EQ(kxMemAllocCounter, 1);
    EXPECT_STREQ(KX_GetLastAllocNameForTest(), "Globals.KX_MemAlloc");
    // Not an exact match, since the heap may take more than the size asked for.
    EXPECT_GE(mem2Free - PMem_GetFreeMem2Amount(), workSize);
    EXPECT_EQ(gKesAlignment, 32u);
    EXPECT_EQ(ked_gc_dvd_init.bufferMode, KES_BUFFER_MODE_NOBUFFER);
    EXPECT_EQ(ked_gc_dvd_buffer.addr, nullptr); // no bounce buffer in this configuration
    void* data = Kes_ReadFile("small.bin", TestAllocator);
    ASSERT_NE(data, nullptr);
    // Checked before the next read, which overwrites the allocator's one block.
    EXPECT_EQ(std::memcmp(data, bytes_.data(), 100), 0);
    EXPECT_EQ(static_cast<const char*>(data)[100], 0);        // the text read is always terminated
    void* whole = Kes_ReadFile("granule.bin", TestAllocator); // a size of whole read granules
    EXPECT_EQ(std::memcmp(whole, bytes_.data(), 96), 0);
    // The 96 bytes are three full granules of 32, so the terminator lies outside the data read and
    // needs room of its own in the block.
    EXPECT_EQ(static_cast<const char*>(whole)[96], 0);
    EXPECT_TRUE(readFileDone);
    // A missing file is a dropping error and not a null result, so callers get no chance to go on
    // without the data.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Unable to open Map Entity file missing.bin",
                     Kes_ReadFile("missing.bin", TestAllocator));
    // Shut down while the file system memory and the virtual clock are still in place.
    Kes_Shutdown();
    OSHostSetVirtualClock(false);
}

} // namespace
