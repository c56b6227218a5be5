// The disc stand-in: the disc's layout, prioritised asynchronous reads completed as interrupts, cancels
// and the faults of its control.
#include "host/dvd/dvd.h"
#include "host/dvd/dvd_control.h"
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"
#include "support/disc_flash.h"
#include "support/heap_count.h"
#include "support/test_support.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <span>
#include <thread>
#include <vector>

namespace
{

struct Completion
{
    int32_t result;
    DVDFileInfo* file;
    bool inInterrupt;
};

std::vector<Completion> g_completions;
std::vector<DVDCommandBlock*> g_cancelNotices;

void RecordCompletion(int32_t result, DVDFileInfo* file)
{
    g_completions.push_back({result, file, OSHostInInterrupt()});
}

void RecordCancel(int32_t result, DVDCommandBlock* block)
{
    g_cancelNotices.push_back(block);
}

int32_t g_checkResult;
void RecordCheck(int32_t result, DVDCommandBlock*)
{
    g_checkResult = result;
}

class DvdTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_completions.clear();
        g_cancelNotices.clear();
        DVDInit();
    }
    void TearDown() override
    {
        DVDHostResetForTest();
        EngineTest::TearDown();
    }
    // The 64-byte disc file "f.bin" on the mounted disc, opened in each of the records.
    void OpenPatternFile(std::span<DVDFileInfo> files)
    {
        folders.WriteDiscFile("f.bin", PatternBytes(64, 1));
        folders.MountDisc();
        for (DVDFileInfo& f : files)
            ASSERT_TRUE(DVDOpen("f.bin", &f));
    }

    DiscFlashFolders folders;
};

TEST_F(DvdTest, FilesGetSortedEntriesAndAlignedAddresses)
{
    folders.WriteDiscFile("b.bin", PatternBytes(100, 1));
    folders.WriteDiscFile("a/zz.bin", PatternBytes(0x8001, 2));
    folders.WriteDiscFile("A0.bin", PatternBytes(1, 3));
    folders.MountDisc();

    // Byte order: "A0.bin" < "a/zz.bin" < "b.bin".
    EXPECT_EQ(DVDConvertPathToEntrynum("A0.bin"), 0);
    EXPECT_EQ(DVDConvertPathToEntrynum("/a/zz.bin"), 1);
    EXPECT_EQ(DVDConvertPathToEntrynum("B.BIN"), 2);
    EXPECT_EQ(DVDHostGetDiscAddress("A0.bin"), DVD_HOST_FIRST_ADDRESS);
    EXPECT_EQ(DVDHostGetDiscAddress("a/zz.bin"), DVD_HOST_FIRST_ADDRESS + DVD_HOST_FILE_ALIGN);
    EXPECT_EQ(DVDHostGetDiscAddress("b.bin"), DVD_HOST_FIRST_ADDRESS + 3 * DVD_HOST_FILE_ALIGN);

    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("/a/zz.bin", &info));
    EXPECT_EQ(info.length, 0x8001u);
    EXPECT_EQ(info.startAddr * 4, DVD_HOST_FIRST_ADDRESS + DVD_HOST_FILE_ALIGN);
    EXPECT_TRUE(DVDClose(&info));
}

TEST_F(DvdTest, AFileRewrittenInPlaceTakesItsNewLengthAndMovesTheFilesAfterIt)
{
    folders.WriteDiscFile("a.bin", PatternBytes(100, 1));
    folders.WriteDiscFile("b.bin", PatternBytes(10, 2));
    folders.MountDisc();
    std::vector<uint8_t> longer = PatternBytes(DVD_HOST_FILE_ALIGN + 5, 3);
    folders.WriteDiscFile("a.bin", longer);

    ASSERT_TRUE(DVDHostSetFileLengthForTest("A.BIN", uint32_t(longer.size())));
    EXPECT_EQ(DVDHostGetDiscAddress("b.bin"), DVD_HOST_FIRST_ADDRESS + 2 * DVD_HOST_FILE_ALIGN);
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    EXPECT_EQ(info.length, longer.size());
    std::vector<uint8_t> tail(32);
    EXPECT_EQ(DVDReadPrio(&info, tail.data(), 32, DVD_HOST_FILE_ALIGN - 28, 2), 32);
    EXPECT_EQ(0, memcmp(tail.data(), longer.data() + DVD_HOST_FILE_ALIGN - 28, 32));
    EXPECT_TRUE(DVDClose(&info));

    // Unknown paths and layouts past the 32-bit address range change nothing.
    EXPECT_FALSE(DVDHostSetFileLengthForTest("missing.bin", 1));
    EXPECT_FALSE(DVDHostSetFileLengthForTest("a.bin", 0xFFFFFFE0u));
    EXPECT_EQ(DVDHostGetDiscAddress("b.bin"), DVD_HOST_FIRST_ADDRESS + 2 * DVD_HOST_FILE_ALIGN);
}

TEST_F(DvdTest, AFileWhoseBytesATestHoldsReadsThemAndTheFilesAfterItMove)
{
    folders.WriteDiscFile("a.bin", PatternBytes(100, 1));
    folders.WriteDiscFile("b.bin", PatternBytes(10, 2));
    folders.MountDisc();
    std::vector<uint8_t> held = PatternBytes(DVD_HOST_FILE_ALIGN + 5, 3);

    ASSERT_TRUE(DVDHostSetFileBytesForTest("A.BIN", held.data(), uint32_t(held.size())));
    EXPECT_EQ(DVDHostGetDiscAddress("b.bin"), DVD_HOST_FIRST_ADDRESS + 2 * DVD_HOST_FILE_ALIGN);
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    EXPECT_EQ(info.length, held.size());
    // The last bytes and the padding after them, which reads as zero.
    alignas(32) uint8_t tail[32];
    EXPECT_EQ(DVDReadPrio(&info, tail, 32, int32_t(held.size()) - 5, 2), 32);
    EXPECT_EQ(0, memcmp(tail, held.data() + held.size() - 5, 5));
    EXPECT_EQ(std::vector<uint8_t>(tail + 5, tail + 32), std::vector<uint8_t>(27, 0));
    EXPECT_EQ(DVDReadPrio(&info, tail, 32, 64, 2), 32);
    EXPECT_EQ(0, memcmp(tail, held.data() + 64, 32));
    EXPECT_TRUE(DVDClose(&info));

    EXPECT_FALSE(DVDHostSetFileBytesForTest("missing.bin", held.data(), 1));
    // A new disc reads its files from the folder again.
    folders.MountDisc();
    ASSERT_TRUE(DVDOpen("a.bin", &info));
    EXPECT_EQ(info.length, 100u);
    EXPECT_EQ(DVDReadPrio(&info, tail, 32, 0, 2), 32);
    EXPECT_EQ(0, memcmp(tail, PatternBytes(100, 1).data(), 32));
    EXPECT_TRUE(DVDClose(&info));
}

TEST_F(DvdTest, PathsNeverLeaveTheDisc)
{
    folders.WriteDiscFile("in.bin", PatternBytes(10, 1));
    folders.WriteFlashFile("secret.bin", PatternBytes(10, 2));
    std::filesystem::create_symlink(folders.FlashPath("secret.bin"), folders.DiscPath("link_out.bin"));
    std::filesystem::create_symlink(folders.DiscPath("in.bin"), folders.DiscPath("link_in.bin"));
    folders.MountDisc();

    EXPECT_EQ(DVDConvertPathToEntrynum("link_out.bin"), -1);
    EXPECT_GE(DVDConvertPathToEntrynum("link_in.bin"), 0);
    EXPECT_EQ(DVDConvertPathToEntrynum("../flash/secret.bin"), -1);
    EXPECT_EQ(DVDConvertPathToEntrynum(folders.FlashPath("secret.bin").c_str()), -1);
    EXPECT_EQ(DVDConvertPathToEntrynum("missing.bin"), -1);
    EXPECT_EQ(DVDConvertPathToEntrynum(""), -1);
}

TEST_F(DvdTest, AsyncReadDeliversBytesAsAnInterrupt)
{
    std::vector<uint8_t> bytes = PatternBytes(100, 7);
    folders.WriteDiscFile("f.bin", bytes);
    folders.MountDisc();
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("f.bin", &info));

    alignas(32) uint8_t buffer[128];
    std::memset(buffer, 0xEE, sizeof(buffer));
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 128, 0, RecordCompletion, 2));
    DVDHostDrain();
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0].result, 128);
    EXPECT_EQ(g_completions[0].file, &info);
    EXPECT_TRUE(g_completions[0].inInterrupt);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 100), 0);
    for (int i = 100; i < 128; ++i)
        EXPECT_EQ(buffer[i], 0) << i; // the padding after the file's end
    EXPECT_EQ(DVDHostLastRead().address, DVD_HOST_FIRST_ADDRESS);

    // Past the file's length rounded up to 32, or a negative range: refused, nothing queued.
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 64, 96, RecordCompletion, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, -1, 0, RecordCompletion, 2));
    EXPECT_EQ(DVDHostReadCount(), 1);

    // Blocking read of a middle range.
    EXPECT_EQ(DVDReadPrio(&info, buffer, 32, 36, 2), 32);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 36, 32), 0);
}

TEST_F(DvdTest, InlineReadsCompleteAsAnInterruptBeforeTheCallReturns)
{
    std::vector<uint8_t> bytes = PatternBytes(100, 9);
    folders.WriteDiscFile("f.bin", bytes);
    folders.MountDisc();
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("f.bin", &info));
    DVDHostSetInlineForTest(true);

    alignas(32) uint8_t buffer[128];
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 128, 0, RecordCompletion, 2));
    ASSERT_EQ(g_completions.size(), 1u); // no drain: it completed on this thread
    EXPECT_EQ(g_completions[0].result, 128);
    EXPECT_TRUE(g_completions[0].inInterrupt);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 100), 0);
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
    EXPECT_EQ(DVDReadPrio(&info, buffer, 32, 36, 2), 32);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 36, 32), 0);

    // With interrupts off the completion cannot run here: the drive's thread takes the read, and the
    // completion waits until they are on again.
    BOOL level = OSDisableInterrupts();
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, RecordCompletion, 2));
    EXPECT_EQ(g_completions.size(), 1u);
    OSRestoreInterrupts(level);
    DVDHostDrain();
    ASSERT_EQ(g_completions.size(), 2u);
    EXPECT_EQ(g_completions[1].result, 32);

    // Held reads still stay in the drive.
    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, RecordCompletion, 2));
    DVDHostDrain();
    EXPECT_EQ(g_completions.size(), 2u);
    DVDHostHoldReads(false);
    DVDHostDrain();
    EXPECT_EQ(g_completions.size(), 3u);
}

TEST_F(DvdTest, QueuedReadsRunByPriorityThenOrder)
{
    DVDFileInfo files[4];
    alignas(32) static uint8_t buffers[4][32];
    OpenPatternFile(files);

    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&files[0], buffers[0], 32, 0, RecordCompletion, 3));
    DVDHostDrain(); // returns once the first read is held in the drive
    ASSERT_TRUE(DVDReadAsyncPrio(&files[1], buffers[1], 32, 0, RecordCompletion, 3));
    ASSERT_TRUE(DVDReadAsyncPrio(&files[2], buffers[2], 32, 0, RecordCompletion, 0));
    ASSERT_TRUE(DVDReadAsyncPrio(&files[3], buffers[3], 32, 0, RecordCompletion, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&files[3], buffers[3], 32, 0, RecordCompletion, 2)); // block busy
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
    DVDHostHoldReads(false);
    DVDHostDrain();

    ASSERT_EQ(g_completions.size(), 4u);
    EXPECT_EQ(g_completions[0].file, &files[0]);
    EXPECT_EQ(g_completions[1].file, &files[2]);
    EXPECT_EQ(g_completions[2].file, &files[3]);
    EXPECT_EQ(g_completions[3].file, &files[1]);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
}

// An idle drive takes a command as it is issued: a more urgent one issued right after waits for it,
// however soon the drive's thread would have looked at its queue.
TEST_F(DvdTest, AnIdleDriveTakesTheCommandIssuedToItFirst)
{
    DVDFileInfo files[2];
    alignas(32) static uint8_t buffers[2][32];
    OpenPatternFile(files);
    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&files[0], buffers[0], 32, 0, RecordCompletion, 3));
    ASSERT_TRUE(DVDReadAsyncPrio(&files[1], buffers[1], 32, 0, RecordCompletion, 0));
    DVDHostHoldReads(false);
    DVDHostDrain();
    ASSERT_EQ(g_completions.size(), 2u);
    EXPECT_EQ(g_completions[0].file, &files[0]);
    EXPECT_EQ(g_completions[1].file, &files[1]);
}

// Under the virtual clock the disc's and the flash's completions come in the order their operations were
// begun, when the module's threads fall idle: here the flash's thread has long finished while the disc's
// read is held, and the read's completion still comes first.
TEST_F(DvdTest, UnderTheVirtualClockTheDiscsAndTheFlashsCompletionsComeInTheOrderBegun)
{
    OSHostSetVirtualClock(true);
    folders.WriteDiscFile("f.bin", PatternBytes(64, 1));
    folders.MountDisc();
    folders.MountFlash();
    NANDInit();
    DVDFileInfo file;
    ASSERT_TRUE(DVDOpen("f.bin", &file));
    alignas(32) static uint8_t buffer[32];
    static std::vector<const char*> order;
    order.clear();
    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(
        &file, buffer, 32, 0, [](int32_t, DVDFileInfo*) { order.push_back("disc"); }, 2));
    NANDCommandBlock block = {};
    uint32_t answer = 0;
    ASSERT_EQ(NANDCheckAsync(
                  1, 1, &answer, [](int32_t, NANDCommandBlock*) { order.push_back("flash"); }, &block),
              NAND_RESULT_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DVDHostHoldReads(false);
    OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(order, (std::vector<const char*>{"disc", "flash"}));
    NANDHostResetForTest();
}

// The drive's commands are taken at its start: however many reads of a level's load and a movie meet in
// the queue (up to sixteen), they take nothing from the heap, at whichever moment they meet.
TEST_F(DvdTest, SixteenReadsInFlightAtOnceTakeNoHeap)
{
    DVDFileInfo files[16];
    alignas(32) static uint8_t buffers[16][32];
    OpenPatternFile(files);
    g_completions.reserve(17);
    // The drive's thread starts with the first read, once in a process. The count is of every thread's
    // allocations, and a thread allocates as it starts running, which on a loaded machine can be long
    // after it was made: the first read is held until the drive's thread has it, so the thread runs.
    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&files[0], buffers[0], 32, 0, RecordCompletion, 2));
    DVDHostDrain();
    DVDHostHoldReads(false);
    DVDHostDrain();

    DVDHostHoldReads(true);
    HeapCount_Start();
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(DVDReadAsyncPrio(&files[i], buffers[i], 32, 0, RecordCompletion, 2));
    const int allocations = HeapCount_Stop();
    DVDHostHoldReads(false);
    DVDHostDrain();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(g_completions.size(), 17u);
}

TEST_F(DvdTest, CancelCompletesQueuedAndHeldReadsAsCanceled)
{
    folders.WriteDiscFile("f.bin", PatternBytes(64, 1));
    folders.MountDisc();
    DVDFileInfo held, queued;
    ASSERT_TRUE(DVDOpen("f.bin", &held));
    ASSERT_TRUE(DVDOpen("f.bin", &queued));
    alignas(32) uint8_t a[32], b[32];

    DVDHostHoldReads(true);
    ASSERT_TRUE(DVDReadAsyncPrio(&held, a, 32, 0, RecordCompletion, 2));
    DVDHostDrain();
    ASSERT_TRUE(DVDReadAsyncPrio(&queued, b, 32, 0, RecordCompletion, 2));
    EXPECT_TRUE(DVDCancelAsync(&queued.cb, RecordCancel));
    EXPECT_TRUE(DVDCancelAsync(&held.cb, nullptr));
    DVDHostDrain();
    DVDHostHoldReads(false);

    ASSERT_EQ(g_completions.size(), 2u);
    EXPECT_EQ(g_completions[0].result, DVD_RESULT_CANCELED);
    EXPECT_EQ(g_completions[1].result, DVD_RESULT_CANCELED);
    ASSERT_EQ(g_cancelNotices.size(), 1u);
    EXPECT_EQ(g_cancelNotices[0], &queued.cb);

    // A block without a command: accepted, and its callback still runs.
    EXPECT_TRUE(DVDCancelAsync(&queued.cb, RecordCancel));
    DVDHostDrain();
    EXPECT_EQ(g_cancelNotices.size(), 2u);
}

TEST_F(DvdTest, ControlFailsAChosenReadAndRemovesTheDisc)
{
    folders.WriteDiscFile("f.bin", PatternBytes(64, 1));
    folders.MountDisc();
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("f.bin", &info));
    alignas(32) uint8_t buffer[64];

    DVDHostFailRead(1);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, RecordCompletion, 2));
        DVDHostDrain();
    }
    ASSERT_EQ(g_completions.size(), 3u);
    EXPECT_EQ(g_completions[0].result, 32);
    EXPECT_EQ(g_completions[1].result, DVD_RESULT_FATAL_ERROR);
    EXPECT_EQ(g_completions[2].result, 32);

    DVDHostSetDiscRemoved(true);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    EXPECT_EQ(DVDReadPrio(&info, buffer, 32, 0, 2), DVD_RESULT_FATAL_ERROR);
    DVDCommandBlock check = {};
    g_checkResult = -99;
    ASSERT_TRUE(DVDCheckDiskAsync(&check, RecordCheck));
    DVDHostDrain();
    EXPECT_EQ(g_checkResult, 0);
    DVDHostSetDiscRemoved(false);
    ASSERT_TRUE(DVDCheckDiskAsync(&check, RecordCheck));
    DVDHostDrain();
    EXPECT_EQ(g_checkResult, 1);
}

} // namespace
