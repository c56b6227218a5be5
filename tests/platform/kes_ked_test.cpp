// The driver interface's transfer logic: how a request is fitted to a driver's alignment rules in each
// buffer mode, and how its completion is taken.
#include "platform/kes/ked.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A request as the driver received it, after the transfer logic has aligned, rounded or redirected
// it.
struct ExecuteCall
{
    uint32_t offset;
    void* buffer;
    uint32_t size;
};
// Global because FakeExecute is a plain function pointer with no link to the fixture; SetUp
// empties it so that no call leaks into the next test.
std::vector<ExecuteCall> g_calls;

// Accepts the transfer but never finishes it, so the driver stays in the working state until a
// test calls kedIoComplete with the result it wants.
kedError FakeExecute(kedDriver*, void*, kesRequestType, uint32_t offset, void* buffer, uint32_t size)
{
    g_calls.push_back({offset, buffer, size});
    return KED_ERROR_NOERROR;
}

kedError FakeCancel(void*)
{
    return KED_ERROR_NOERROR;
}

// Builds a driver out of the fixture's own parts. driver_ holds pointers to init_, io_ and
// buffer_, so a test changes the buffer mode by writing init_.bufferMode, even between two
// requests.
class KedTransferTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_calls.clear();
        init_ = {KES_BUFFER_MODE_NOBUFFER, nullptr, nullptr};
        io_ = {FakeExecute, FakeCancel, nullptr};
        // Memory addresses and sizes must be multiples of 32 and file offsets multiples of 4; one
        // transfer carries at most 0x30000 = 196608 bytes.
        buffer_ = {32, 32, 4, 0x30000, bounce_};
        driver_ = {"test", &init_, nullptr, nullptr, &io_, &buffer_, kedWork{}};
    }
    // The file size travels with each command because the transfer logic uses it to stop reads at
    // the end of the file.
    kedIoCommand Read(uint32_t fileSize, uint32_t offset, void* buffer, uint32_t size)
    {
        return kedIoCommand{fileSize, offset, nullptr, 7, buffer, size, KES_REQUEST_TYPE_READ};
    }

    kedInit init_;
    kedIo io_;
    kedBuffer buffer_;
    kedDriver driver_;
    // The fixed alignment makes target_ + 1 and target_ + 3 certain to be misaligned and target_
    // itself certain to pass.
    alignas(32) uint8_t bounce_[64] = {};
    alignas(32) uint8_t target_[64] = {};
};

TEST_F(KedTransferTest, NoBufferRefusesMisalignment)
{
    // Each of the three commands breaks one rule only: offset 6 is no multiple of 4, then the
    // address is one byte off, then size 40 is no multiple of 32.
    kedIoCommand cmd = Read(100, 6, target_, 64);
    EXPECT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_UNALIGNED_ACCESS);
    cmd = Read(100, 0, target_ + 1, 64);
    EXPECT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_UNALIGNED_ACCESS);
    cmd = Read(100, 0, target_, 40);
    EXPECT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_UNALIGNED_ACCESS);
    EXPECT_TRUE(g_calls.empty());
    // A refusal leaves the driver idle, so it can take the next request at once.
    EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_IDLE);
}

TEST_F(KedTransferTest, EmptyOrOutOfFileReadsCompleteAtOnce)
{
    for (kesBufferMode mode : {KES_BUFFER_MODE_NOBUFFER, KES_BUFFER_MODE_DEFAULT})
    {
        init_.bufferMode = mode;
        // The first command is empty and misaligned in both offset and address, the second starts
        // right at the end of the file, and the third lies beyond it with an odd size. All
        // succeed, so these checks come before the alignment rules.
        kedIoCommand cmds[] = {Read(100, 6, target_ + 1, 0), Read(100, 100, target_, 64),
                               Read(100, 5000, target_, 3)};
        for (const kedIoCommand& cmd : cmds)
        {
            driver_.work = kedWork{};
            // A leftover count, to prove that the early completion writes the 0 itself.
            driver_.work.bytesCompleted = 99;
            EXPECT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
            EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_WORKDONE);
            EXPECT_EQ(driver_.work.bytesCompleted, 0u);
        }
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(KedTransferTest, SizesAreRoundedAndCapped)
{
    static std::vector<uint8_t> big(300000 + 64);
    // Rounds the address up to 32: a remainder of 20 adds 12, and the outer modulo turns the 32 of
    // a remainder of 0 into 0.
    uint8_t* aligned = big.data() + (32 - reinterpret_cast<uintptr_t>(big.data()) % 32) % 32;
    kedIoCommand cmd = Read(400000, 0, aligned, 300000 / 32 * 32);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    // The request for 300000 bytes is cut to the driver's limit of 0x30000; the caller has to ask
    // again for the rest.
    EXPECT_EQ(g_calls.back().size, 196608u);
    EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_WORKING);

    // Past the file's end, the read stops at the end rounded up to the size alignment.
    driver_.work = kedWork{};
    cmd = Read(100, 64, target_, 1024);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    EXPECT_EQ(g_calls.back().offset, 64u);
    // From offset 64 the file has 36 bytes left, which round up to 64 although 1024 were asked
    // for.
    EXPECT_EQ(g_calls.back().size, 64u);
    kedIoComplete(&driver_, 64, 0);
    EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_WORKDONE);
    // The count is that of the rounded transfer, 64, not the 36 bytes the file really had.
    EXPECT_EQ(driver_.work.bytesCompleted, 64u);
}

TEST_F(KedTransferTest, UnalignedModeBouncesOnlyMisalignedReads)
{
    init_.bufferMode = KES_BUFFER_MODE_UNALIGNED;
    kedIoCommand cmd = Read(100, 6, target_ + 3, 10);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    EXPECT_TRUE(driver_.work.usesBuffer);
    // Offset 6 is rounded down to 4, which leaves 2 bytes to skip; 2 + 10 = 12 bytes then round up
    // to a transfer of 32.
    EXPECT_EQ(g_calls.back().offset, 4u);
    EXPECT_EQ(g_calls.back().size, 32u);
    EXPECT_EQ(g_calls.back().buffer, bounce_);
    for (int i = 0; i < 32; ++i)
        bounce_[i] = uint8_t(i);
    kedIoComplete(&driver_, 32, 0);
    EXPECT_EQ(driver_.work.bytesCompleted, 10u);
    // The copy starts after the 2 skipped bytes, so target_[3] gets bounce byte 2 and target_[12]
    // gets byte 11.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(target_[3 + i], i + 2);
    // The first byte behind the 10 requested ones must stay as it was, although the transfer was
    // longer.
    EXPECT_EQ(target_[13], 0);

    driver_.work = kedWork{};
    cmd = Read(100, 0, target_, 32);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    EXPECT_FALSE(driver_.work.usesBuffer);
    EXPECT_EQ(g_calls.back().buffer, target_);

    // VM mode has no virtual-memory ranges on this host: it bounces exactly as UNALIGNED does.
    init_.bufferMode = KES_BUFFER_MODE_VM;
    driver_.work = kedWork{};
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    EXPECT_FALSE(driver_.work.usesBuffer);
}

TEST_F(KedTransferTest, AllModeAlwaysBouncesAndShortTransfersDeliverWhatArrived)
{
    init_.bufferMode = KES_BUFFER_MODE_ALL;
    kedIoCommand cmd = Read(100, 8, target_, 32);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    EXPECT_TRUE(driver_.work.usesBuffer);
    // Offset 8 is already a multiple of 4, so it is passed on unchanged; only the buffer is
    // replaced.
    EXPECT_EQ(g_calls.back().offset, 8u);
    kedIoComplete(&driver_, 20, 0);
    EXPECT_EQ(driver_.work.bytesCompleted, 20u);

    driver_.work = kedWork{};
    cmd = Read(100, 6, target_, 32);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    kedIoComplete(&driver_, 1, 0); // fewer bytes than the alignment skip
    // Offset 6 makes a skip of 2, and 1 byte arrived: the count must stop at 0 rather than wrap
    // below it.
    EXPECT_EQ(driver_.work.bytesCompleted, 0u);
}

TEST_F(KedTransferTest, CompletionStates)
{
    kedIoCommand cmd = Read(100, 0, target_, 32);
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    // A last argument other than 0 marks the transfer as failed.
    kedIoComplete(&driver_, 0, 1);
    EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_ERROR);

    driver_.work = kedWork{};
    ASSERT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_NOERROR);
    // Set by hand to stand for a cancel in progress; the completion then ends as cancelled even
    // though all 32 bytes arrived.
    driver_.work.ioState = KED_IO_STATE_CANCELING;
    kedIoComplete(&driver_, 32, 0);
    EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_CANCELED);

    driver_.work = kedWork{};
    kedIoComplete(&driver_, 32, 0); // nothing in flight: ignored
    EXPECT_EQ(driver_.work.ioState, KED_IO_STATE_IDLE);

    cmd.requestType = KES_REQUEST_TYPE_INVALID;
    EXPECT_EQ(kedIoExecute(&driver_, &cmd), KED_ERROR_INVALID_ARGUMENTS);
}

TEST(KedDiscDriver, BindsNamesOnTheDiscOnly)
{
    char out[256];
    EXPECT_EQ(ked_gc_dvd_MediaBind(KES_MEDIA_ID_DISC, "a\\b//c", out, sizeof(out)), KED_ERROR_NOERROR);
    // The name gains a leading slash, the backslash is turned round and the doubled slash becomes
    // one.
    EXPECT_STREQ(out, "/a/b/c");
    EXPECT_EQ(ked_gc_dvd_MediaBind(KES_MEDIA_ID_HOST, "a", out, sizeof(out)), KED_ERROR_INVALID_MEDIA);
    // One byte has room for the terminator only, not even for the leading slash.
    EXPECT_EQ(ked_gc_dvd_MediaBind(KES_MEDIA_ID_DISC, "a", out, 1), KED_ERROR_INVALID_ARGUMENTS);
    // A name that does not fit is cut without an error: 4 bytes hold the slash, two letters and
    // the terminator.
    EXPECT_EQ(ked_gc_dvd_MediaBind(KES_MEDIA_ID_DISC, "abcdef", out, 4), KED_ERROR_NOERROR);
    EXPECT_STREQ(out, "/ab");
    ked_gc_dvd_File handle = {};
    // Asking for write access is refused even together with read.
    EXPECT_EQ(ked_gc_dvd_FileOpen(&handle, "/a", KED_FILE_FLAGS_READ | KED_FILE_FLAGS_WRITE, 0),
              KED_ERROR_INVALID_FLAGS);
}

} // namespace
