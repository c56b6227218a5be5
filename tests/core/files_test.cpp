// File system: disc and flash files through one handle space, checked files with their exact bytes,
// and the refusals.
#include "core/common.h"
#include "core/dvar_fixture.h"
#include "core/files.h"
#include "core/hunk.h"
#include "core/localization.h"
#include "host/dvd/dvd_control.h"
#include "host/loader/loader.h"
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"
#include "host/sc/sc.h"
#include "platform/wii_nand_errors.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

// The keyed CRC-32 exactly as the format defines it, bit by bit.
uint32_t ReferenceChecksum(const uint8_t* data, size_t length, uint32_t key)
{
    // The register starts as the inverted key and is inverted again at the end, so zero bytes of
    // data give back the key itself. That is also how zlib's crc32 continues from an earlier
    // value.
    uint32_t reg = ~key;
    for (size_t i = 0; i < length; ++i)
    {
        reg ^= data[i];
        // Each step shifts out the lowest bit and, if it was set, folds in the reflected CRC-32
        // polynomial.
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0u);
    }
    return ~reg;
}

// The fields of a checked file are big-endian, so they are put together byte by byte, whatever the
// host's own order.
uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class FilesTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FS_ResetFiles();
        folders.WriteDiscFile("five.txt", std::string("hello"));
        folders.WriteDiscFile("maps/other.txt", PatternBytes(300, 4));
        folders.MountDisc();
    }
    void TearDown() override
    {
        // Every buffer a test reads must be freed by its end, and a read that fails must give its
        // count back too. This check covers both for all tests of the fixture.
        EXPECT_EQ(FS_LoadStack(), 0);
        FS_ResetFiles();
        EngineTest::TearDown();
    }
    FileSystemMemory memory;
    DiscFlashFolders folders;
};

TEST_F(FilesTest, ReadFileAddsANulAndCountsTheLoadStack)
{
    void* buffer = nullptr;
    EXPECT_EQ(FS_ReadFile("five.txt", &buffer), 5);
    ASSERT_NE(buffer, nullptr);
    // Six bytes are compared, so the added NUL is checked along with the five of the file.
    EXPECT_EQ(std::memcmp(buffer, "hello", 6), 0);
    EXPECT_EQ(FS_LoadStack(), 1);
    FS_FreeFile(buffer);
    EXPECT_EQ(FS_LoadStack(), 0);

    // Without a buffer the call gives the length alone. Nothing is left to free, as the load stack
    // check in TearDown confirms.
    EXPECT_EQ(FS_ReadFile("five.txt", nullptr), 5);
    EXPECT_EQ(FS_ReadFile("missing.txt", &buffer), -1);
    // The pointer still held the freed buffer from above, so a missing file has to clear it.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_COM_ERROR(ERR_FATAL, PLAIN_TEXT "FS_ReadFile with empty name\n", FS_ReadFile("", &buffer));
}

TEST_F(FilesTest, FileBuffersAreWholePagesOfThePageAllocator)
{
    // One byte less than a page: the added NUL fills the page exactly, and the file takes one
    // page.
    folders.WriteDiscFile("page.bin", PatternBytes(ZMEM_PAGE_SIZE - 1, 5));
    folders.WriteDiscFile("twopages.bin", PatternBytes(ZMEM_PAGE_SIZE, 6));
    folders.MountDisc();
    void* small = nullptr;
    void* large = nullptr;
    ASSERT_EQ(FS_ReadFile("page.bin", &small), ZMEM_PAGE_SIZE - 1);
    EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT - 1);
    // The added NUL takes a file of exactly one page into a second one.
    ASSERT_EQ(FS_ReadFile("twopages.bin", &large), ZMEM_PAGE_SIZE);
    // One page for the first file and two for the second leave three fewer than the whole.
    EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT - 3);
    EXPECT_EQ((static_cast<uint8_t*>(small) - g_ZMemBuf) % ZMEM_PAGE_SIZE, 0);
    // The NUL is the first byte of the second page.
    EXPECT_EQ(static_cast<uint8_t*>(large)[ZMEM_PAGE_SIZE], 0);
    FS_FreeFile(small);
    FS_FreeFile(large);
    EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT);

    // A flash file open for writing holds one page for its staging buffer until it is closed.
    fileHandle_t file = FS_FOpenFileWrite("NAND:/staged.dat");
    ASSERT_NE(file, 0);
    EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT - 1);
    FS_FCloseFile(file);
    EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT);
}

// Freeing a file clears only what its read wrote, yet its pages come back zero to the next owner, also
// for more files open at once than the read buffers kept track of.
TEST_F(FilesTest, AFreedFileBufferComesBackZero)
{
    folders.WriteDiscFile("page.bin", PatternBytes(ZMEM_PAGE_SIZE - 1, 5));
    folders.WriteDiscFile("twopages.bin", PatternBytes(ZMEM_PAGE_SIZE + 40, 6));
    folders.MountDisc();
    // One page for page.bin, two for twopages.bin and one for each of the ten small files make the
    // 13 pages asked for below.
    std::vector<void*> buffers(12);
    ASSERT_EQ(FS_ReadFile("page.bin", &buffers[0]), ZMEM_PAGE_SIZE - 1);
    ASSERT_EQ(FS_ReadFile("twopages.bin", &buffers[1]), ZMEM_PAGE_SIZE + 40);
    for (size_t i = 2; i < buffers.size(); ++i)
        ASSERT_EQ(FS_ReadFile("maps/other.txt", &buffers[i]), 300);
    for (void* buffer : buffers)
        FS_FreeFile(buffer);
    // All pages must be back before the next allocation, or it could not show what the freed ones
    // hold.
    ASSERT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT);
    const int pages = 13;
    auto* again = static_cast<uint8_t*>(Z_VirtualAllocInternal(pages * ZMEM_PAGE_SIZE));
    // The bytes are counted and checked once, so a dirty buffer gives one failure and not
    // thousands.
    size_t nonZero = 0;
    for (size_t i = 0; i < size_t(pages) * ZMEM_PAGE_SIZE; ++i)
        nonZero += again[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    Z_VirtualFreeInternal(again);
}

TEST_F(FilesTest, DiscAndFlashFilesShareOneHandleSpace)
{
    ASSERT_TRUE(FS_WriteFile("NAND:/saved.dat", "abc", 3));
    fileHandle_t disc1, disc2, flash;
    EXPECT_EQ(FS_FOpenFileRead("five.txt", &disc1), 5);
    // The name holds two backslashes in a row, which count as one separator.
    EXPECT_EQ(FS_FOpenFileRead("maps\\\\other.txt", &disc2), 300);
    // A plain open gives the stored length, not that of the text: 12 bytes of header, 3 of data
    // and a NUL make 16, padded to 32. The lower case prefix is accepted as well.
    EXPECT_EQ(FS_FOpenFileRead("nand:/saved.dat", &flash), 32);
    // A bit in the handle tells the two kinds apart, so FS_Read and FS_FCloseFile can take either.
    // FS_GetDvdFileInfo has an answer for disc handles and null for flash ones.
    EXPECT_EQ(disc1 & FS_HANDLE_DVD, FS_HANDLE_DVD);
    EXPECT_EQ(flash & FS_HANDLE_NAND, FS_HANDLE_NAND);
    EXPECT_NE(disc1, disc2);
    EXPECT_NE(FS_GetDvdFileInfo(disc1), nullptr);
    EXPECT_EQ(FS_GetDvdFileInfo(flash), nullptr);

    // Closing the first disc file must leave the second one open at its own position.
    FS_FCloseFile(disc1);
    std::vector<uint8_t> expected = PatternBytes(300, 4);
    alignas(32) uint8_t buffer[320];
    EXPECT_EQ(FS_Read(buffer, 100, disc2), 100);
    // 300 bytes are asked for but 200 remain after the first read, so the count is cut to 200. At
    // the end of the file the next read gives 0 and leaves the buffer as it was.
    EXPECT_EQ(FS_Read(buffer + 100, 300, disc2), 200);
    EXPECT_EQ(FS_Read(buffer, 10, disc2), 0);
    EXPECT_EQ(std::memcmp(buffer, expected.data(), 300), 0);
    FS_FCloseFile(disc2);

    EXPECT_EQ(FS_Read(buffer, 32, flash), 32);
    // FS_Read hands out the header as well, so the text starts at byte 12. Four bytes take in its
    // NUL.
    EXPECT_EQ(std::memcmp(buffer + 12, "abc", 4), 0);
    FS_FCloseFile(flash);
    // Handle 0 is what a failed open gives, and reading from it yields nothing.
    EXPECT_EQ(FS_Read(buffer, 32, 0), 0);
}

TEST_F(FilesTest, CheckedFileBytesAreExact)
{
    ASSERT_TRUE(FS_WriteFile("NAND:/profiles/0/common.dat", "0123456789", 10));
    std::vector<uint8_t> image = folders.ReadFlashFile("profiles/0/common.dat");
    // The 23 bytes in use are padded to the next multiple of 32.
    ASSERT_EQ(image.size(), 32u);
    EXPECT_EQ(Big32(&image[4]), 23u); // 12 + 10 + the NUL
    EXPECT_EQ(Big32(&image[8]), CHECKED_FILE_VERSION);
    EXPECT_EQ(std::memcmp(&image[12], "0123456789", 10), 0);
    EXPECT_EQ(image[22], 0);

    // The checksum covers the 23 bytes counted by the size field, without the padding, and its own
    // four bytes count as zero. They are cleared here before the sum is worked out again.
    std::vector<uint8_t> zeroed(image.begin(), image.begin() + 23);
    std::memset(zeroed.data(), 0, 4);
    uint32_t stored = Big32(&image[0]);
    // Two independent sums must agree with the stored one: zlib's, started from the key, and the
    // bit by bit one above.
    EXPECT_EQ(stored, uint32_t(crc32(CHECKED_FILE_KEY, zeroed.data(), 23)));
    EXPECT_EQ(stored, ReferenceChecksum(zeroed.data(), 23, CHECKED_FILE_KEY));
    EXPECT_EQ(Com_BlockChecksumKey32(zeroed.data(), 0, 0x1234), 0x1234u);

    // A header with no data must be valid by itself. Its size is the 12 bytes it takes up, and its
    // sum covers those with the checksum field at zero.
    CheckedFileHeader alone;
    alone.Init();
    EXPECT_EQ(Big32(alone.size), 12u);
    uint8_t header[12] = {0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 3};
    EXPECT_EQ(Big32(alone.checksum), ReferenceChecksum(header, 12, CHECKED_FILE_KEY));

    void* data = nullptr;
    // The result is the stored length of 32, padding included, while the pointer is to the data
    // behind the header. A caller cannot take the result as the length of the text.
    EXPECT_EQ(FS_ReadCheckedFile("NAND:/profiles/0/common.dat", &data), 32);
    EXPECT_EQ(std::memcmp(data, "0123456789", 11), 0);
    FS_FreeCheckedFile(data);
}

TEST_F(FilesTest, ACheckedFileThatFailsItsCheckIsRefused)
{
    ASSERT_TRUE(FS_WriteFile("NAND:/good.dat", "0123456789", 10));
    std::vector<uint8_t> good = folders.ReadFlashFile("good.dat");
    struct Corruption
    {
        const char* name;
        size_t offset;
        uint8_t value;
    };
    // The size field is big-endian in bytes 4-7 and holds 23. 0xFF in byte 5 makes it far larger
    // than the 32 byte file, and 4 in byte 7 makes it less than the header's 12. Byte 11 is the
    // low byte of the version, and byte 14 is the '2' of the data.
    const Corruption corruptions[] = {
        {"checksum", 0, 0x55}, {"size beyond file", 5, 0xFF}, {"size below header", 7, 4}, {"version", 11, 2},
        {"data", 14, 'X'},
    };
    for (const Corruption& c : corruptions)
    {
        std::vector<uint8_t> bad = good;
        bad[c.offset] = c.value;
        folders.WriteFlashFile("bad.dat", bad);
        // Starts as a value that is not null, so the null seen afterwards must come from the call.
        void* data = reinterpret_cast<void*>(1);
        SCOPED_TRACE(c.name);
        EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Checked file NAND:/bad.dat is corrupt",
                         FS_ReadCheckedFile("NAND:/bad.dat", &data));
        EXPECT_EQ(data, nullptr) << c.name;
        // The error leaves the read halfway, so its buffer and its count must have been given back
        // before it was raised.
        EXPECT_EQ(FS_LoadStack(), 0) << c.name;
    }
    // Eight bytes are fewer than the header needs, so its fields must not be read before the
    // length is checked.
    folders.WriteFlashFile("short.dat", std::vector<uint8_t>(good.begin(), good.begin() + 8));
    void* data;
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Checked file NAND:/short.dat is corrupt",
                     FS_ReadCheckedFile("NAND:/short.dat", &data));
    // A missing file is an ordinary result, not a corrupt one: -1 and no error.
    EXPECT_EQ(FS_ReadCheckedFile("NAND:/none.dat", &data), -1);
}

TEST_F(FilesTest, FlashWritesKeepTheirHeaderWithinTheStagingBuffer)
{
    fileHandle_t f = FS_FOpenFileWrite("NAND:/big.dat");
    ASSERT_NE(f, 0);
    // Together with the 12 byte header this fills the staging buffer to its last byte, the largest
    // data that can be written.
    std::vector<uint8_t> chunk(FS_CHECKED_WRITE_BUFFER_SIZE - 12);
    EXPECT_EQ(FS_Write(chunk.data(), int(chunk.size()), f), int(chunk.size()));
    EXPECT_TRUE(FS_FCloseWrittenFile(f));
    std::vector<uint8_t> image = folders.ReadFlashFile("big.dat");
    ASSERT_EQ(image.size(), size_t(FS_CHECKED_WRITE_BUFFER_SIZE));
    EXPECT_EQ(Big32(&image[4]), uint32_t(FS_CHECKED_WRITE_BUFFER_SIZE)); // no room for the NUL
    // The data length comes from the size field less the header, so it is right even when no NUL
    // was stored.
    EXPECT_EQ(FS_CheckedFileDataLength(image.data(), int(image.size())), FS_CHECKED_WRITE_BUFFER_SIZE - 12);
}

// A checked file cut to its staging buffer would pass its check: one that does not fit is not written.
TEST_F(FilesTest, AFileLargerThanTheStagingBufferIsNotWrittenAndKeepsTheOldOne)
{
    ASSERT_TRUE(FS_WriteFile("NAND:/cfg.dat", "old", 3));
    std::vector<uint8_t> old = folders.ReadFlashFile("cfg.dat");
    std::vector<uint8_t> chunk(FS_CHECKED_WRITE_BUFFER_SIZE - 12);
    fileHandle_t f = FS_FOpenFileWrite("NAND:/cfg.dat");
    ASSERT_NE(f, 0);
    // The first write fills the buffer exactly and is accepted; one more byte is then too many.
    EXPECT_EQ(FS_Write(chunk.data(), int(chunk.size()), f), int(chunk.size()));
    EXPECT_EQ(FS_Write("x", 1, f), 0);
    EXPECT_EQ(FS_Write("y", 1, f), 0); // refused as well, not written in the place of x
    // After a refused write the close reports failure and leaves the old file in place, although
    // the first write had succeeded.
    EXPECT_FALSE(FS_FCloseWrittenFile(f));
    EXPECT_EQ(folders.ReadFlashFile("cfg.dat"), old);

    // The data alone would fit, but the 12 bytes of the header take it over the limit.
    std::vector<uint8_t> big(FS_CHECKED_WRITE_BUFFER_SIZE, 'b');
    EXPECT_FALSE(FS_WriteFile("NAND:/cfg.dat", big.data(), int(big.size())));
    EXPECT_EQ(folders.ReadFlashFile("cfg.dat"), old);
}

TEST_F(FilesTest, AFailedFlashWriteAtTheCloseIsAFailedWrite)
{
    ASSERT_TRUE(FS_WriteFile("NAND:/a.dat", "a", 1));
    // A full flash is the system error screen's to show: no error is raised, but nothing was written.
    NANDHostFailCall("NANDWrite", 0, NAND_RESULT_MAXBLOCKS);
    CaughtComError caught = CatchComError([] { EXPECT_FALSE(FS_WriteFile("NAND:/a.dat", "b", 1)); });
    EXPECT_FALSE(caught.raised);
    // The failure is left in gCurrentError and must be cleared by hand, or the next check could
    // pass on an old value.
    EXPECT_EQ(gCurrentError, 6);
    gCurrentError = 0;
    // Here the data is written and the step after it fails. The new file is moved to its name at
    // the close, so a failed move is a failed write too.
    NANDHostFailCall("NANDMove", 0, NAND_RESULT_CORRUPT);
    EXPECT_FALSE(FS_WriteFile("NAND:/a.dat", "c", 1));
    EXPECT_EQ(gCurrentError, 5);
    gCurrentError = 0;
    // Each failure was set for one call. This write succeeds, so the failed ones left nothing
    // behind that blocks the same name.
    EXPECT_TRUE(FS_WriteFile("NAND:/a.dat", "d", 1));
}

TEST_F(FilesTest, WritesOutsideFlashAreRefusedQuietly)
{
    // A name outside flash gives handle 0 without raising an error, so callers have to look at the
    // result.
    CaughtComError caught = CatchComError([] { EXPECT_EQ(FS_FOpenFileWrite("config.cfg"), 0); });
    EXPECT_FALSE(caught.raised);
    EXPECT_FALSE(FS_WriteFile("maps/x.cfg", "a", 1));
    // Appending is refused even for a flash file. Through FS_FOpenFileByMode the same refusal is
    // -1, not 0.
    EXPECT_EQ(FS_FOpenFileAppend("NAND:/log.txt"), 0);
    fileHandle_t f;
    EXPECT_EQ(FS_FOpenFileByMode("NAND:/log.txt", &f, FS_APPEND), -1);
    // A value outside the known modes is a programming error and is fatal, unlike the quiet
    // refusals above.
    EXPECT_COM_ERROR(ERR_FATAL, PLAIN_TEXT "FSH_FOpenFile: bad mode",
                     FS_FOpenFileByMode("x", &f, fsMode_t(7)));
    EXPECT_COM_ERROR(ERR_FATAL, "FileWrapper_OpenWriteBinary is not supported on wii",
                     FS_FileOpenWriteBinary("five.txt"));
}

TEST_F(FilesTest, FlashErrorsAndMissingFiles)
{
    // Cleared first, so the code checked below is the one this open recorded.
    gLastNANDError = 0;
    fileHandle_t f;
    // Of the two failed opens, a missing file gives -1 and a zero handle, while damaged flash
    // raises a drop error. Both record their result in gLastNANDError.
    EXPECT_EQ(FS_FOpenFileRead("NAND:/none.dat", &f), -1);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(gLastNANDError, NAND_RESULT_NOEXISTS);

    ASSERT_TRUE(FS_WriteFile("NAND:/a.dat", "a", 1));
    NANDHostFailCall("NANDOpen", 0, NAND_RESULT_ECC_CRIT);
    EXPECT_COM_ERROR(ERR_DROP, "PLATFORM_UI_NAND_07", FS_FOpenFileRead("NAND:/a.dat", &f));
    EXPECT_EQ(gLastNANDError, NAND_RESULT_ECC_CRIT);

    // A full flash is the system error screen's to show, not the caller's error.
    NANDHostFillFlash(true);
    // The same outcome as a single failed write call, now from a flash with no room: a false
    // result and gCurrentError at 6, with no error raised.
    CaughtComError full = CatchComError([] { EXPECT_FALSE(FS_WriteFile("NAND:/b.dat", "b", 1)); });
    EXPECT_FALSE(full.raised);
    EXPECT_EQ(gCurrentError, 6);
    gCurrentError = 0;
    NANDHostFillFlash(false);
    // Every slot came back: 32 flash files open at once, then the limit.
    fileHandle_t open[32];
    // All 32 opens can succeed only if the failed opens and writes above gave their slots back.
    for (fileHandle_t& h : open)
        ASSERT_EQ(FS_FOpenFileRead("NAND:/a.dat", &h), 32);
    EXPECT_COM_ERROR(ERR_FATAL, "too many NAND files open, max is 32\n", FS_FOpenFileRead("NAND:/a.dat", &f));
    for (fileHandle_t h : open)
        FS_FCloseFile(h);
}

TEST_F(FilesTest, AFailedReadIsNotAFile)
{
    // Not null at the start, so the check below shows that the failed read cleared it.
    void* data = reinterpret_cast<void*>(1);
    DVDHostFailRead(0);
    EXPECT_EQ(FS_ReadFile("five.txt", &data), -1);
    // The failure is lifted at once, so that later disc reads work again.
    DVDHostFailRead(-1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(FS_LoadStack(), 0);

    // A failed flash read raises its error after the pages were taken; they come back.
    ASSERT_TRUE(FS_WriteFile("NAND:/a.dat", "0123456789", 10));
    // Taken after the write, so the count compared below is affected by the failed read alone.
    int pagesFree = g_numPagesFree;
    NANDHostFailCall("NANDRead", 0, NAND_RESULT_ECC_CRIT);
    EXPECT_COM_ERROR(ERR_DROP, "PLATFORM_UI_NAND_07", FS_ReadFile("NAND:/a.dat", &data));
    EXPECT_EQ(g_numPagesFree, pagesFree);
    EXPECT_EQ(FS_LoadStack(), 0);
    // And its slot: the file opens again.
    EXPECT_EQ(FS_ReadCheckedFile("NAND:/a.dat", &data), 32);
    FS_FreeCheckedFile(data);
}

TEST_F(FilesTest, TwoFlashFilesWrittenAtOnceAreBothCheckedFiles)
{
    // Both files are open at once, written in turn and closed in reverse order. Each handle
    // therefore needs staging bytes of its own; with shared ones, one text would end up in the
    // other's file.
    fileHandle_t first = FS_FOpenFileWrite("NAND:/first.dat");
    fileHandle_t second = FS_FOpenFileWrite("NAND:/second.dat");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(FS_Write("one", 3, first), 3);
    EXPECT_EQ(FS_Write("second", 6, second), 6);
    FS_FCloseFile(second);
    FS_FCloseFile(first);
    const std::pair<const char*, const char*> files[] = {{"NAND:/first.dat", "one"},
                                                         {"NAND:/second.dat", "second"}};
    for (const auto& [path, text] : files)
    {
        void* data = nullptr;
        // Both stored lengths come out at 32: 12 + 3 + 1 is 16 and 12 + 6 + 1 is 19, each padded
        // to the same size.
        EXPECT_EQ(FS_ReadCheckedFile(path, &data), 32) << path;
        ASSERT_NE(data, nullptr);
        EXPECT_STREQ(static_cast<const char*>(data), text);
        FS_FreeCheckedFile(data);
    }
}

TEST_F(FilesTest, OnlyTheBytesTheCheckedHeaderCoversAreTheFile)
{
    // A header that covers itself alone, with its checksum right, and text after it.
    CheckedFileHeader header;
    // Gives a size of 12 and a checksum over those 12 bytes, so the file passes its check whatever
    // follows.
    header.Init();
    std::vector<uint8_t> image(reinterpret_cast<uint8_t*>(&header), reinterpret_cast<uint8_t*>(&header) + 12);
    const char tail[] = "set unchecked 1\n";
    // The literal's own NUL is left out, so the image is 28 bytes: 12 of header and 16 of text.
    image.insert(image.end(), tail, tail + sizeof(tail) - 1);
    folders.WriteFlashFile("tail.dat", image);
    void* data = nullptr;
    FS_ReadCheckedFile("NAND:/tail.dat", &data);
    ASSERT_NE(data, nullptr);
    // The data must end where the header says, at length zero. If the stored length were used, the
    // text after it would be read as part of a file that had passed its check.
    EXPECT_STREQ(static_cast<const char*>(data), "");
    FS_FreeCheckedFile(data);
}

TEST_F(FilesTest, DiscSlotsRunOut)
{
    fileHandle_t open[32];
    for (fileHandle_t& h : open)
        ASSERT_EQ(FS_FOpenFileRead("five.txt", &h), 5);
    fileHandle_t f;
    // The limit is fatal, and a slot is taken by each open even when the name is the same.
    EXPECT_COM_ERROR(ERR_FATAL, "too many dvd files open, max is 32", FS_FOpenFileRead("five.txt", &f));
    for (fileHandle_t h : open)
        FS_FCloseFile(h);
    // Closing gives the slots back, so the same open works again.
    EXPECT_EQ(FS_FOpenFileRead("five.txt", &f), 5);
    FS_FCloseFile(f);
}

TEST_F(FilesTest, CreatePathMakesEveryFlashDirectory)
{
    char path[] = "NAND:/a/b/c.dat";
    // The last part of the path is the file name. The directories a and a/b are made, but not
    // c.dat. The array is used again below, so the call has to leave it as it was.
    EXPECT_EQ(FS_CreatePath(path), 0);
    EXPECT_TRUE(folders.FlashFileExists("a/b"));
    EXPECT_FALSE(folders.FlashFileExists("a/b/c.dat"));
    EXPECT_EQ(FS_CreatePath(path), 0); // existing directories are fine
    char disc[] = "a/b.dat";
    // Outside flash nothing can be made, which is reported as 1.
    EXPECT_EQ(FS_CreatePath(disc), 1);
}

TEST_F(FilesTest, NamesAndHashes)
{
    // Case, the kind of separator and the extension do not change the hash, so both spellings fall
    // into the same slot.
    EXPECT_EQ(FS_HashFileName("Maps\\Foo.bsp", 1024), FS_HashFileName("maps/foo", 1024));
    EXPECT_NE(FS_HashFileName("maps/foo", 1024), FS_HashFileName("maps/bar", 1024));
    // The base name loses its directories and its extension, in either case, and a percent sign
    // becomes an underscore.
    EXPECT_STREQ(FS_GetMapBaseName("maps/mp/bog.d3dbsp"), "bog");
    EXPECT_STREQ(FS_GetMapBaseName("100%"), "100_");
    EXPECT_STREQ(FS_GetMapBaseName("MAPS/MP/x.D3DBSP"), "x");
    char out[64];
    Com_GetBspFilename(out, sizeof(out), "bog");
    EXPECT_STREQ(out, "maps/bog.d3dbsp");

    char separators[] = "a\\\\b//c\\";
    // A run of separators of either kind becomes one slash, and one at the end is kept.
    FS_ReplaceSeparators(separators);
    EXPECT_STREQ(separators, "a/b/c/");
    char converted[] = "NAND:\\x";
    // This one works character by character: the colon and the backslash each become a slash, and
    // the two are not joined.
    FS_ConvertPath(converted);
    EXPECT_STREQ(converted, "NAND//x");
}

class FilesLanguageTest : public DvarTest
{
  protected:
    void TearDown() override
    {
        // The language belongs to the host, not to the dvars, so it would carry over into later
        // tests.
        SCHostSetLanguage(SC_LANG_ENGLISH);
        DvarTest::TearDown();
    }
};

TEST_F(FilesLanguageTest, StartingTheFileSystemTakesTheSystemLanguage)
{
    struct Case
    {
        uint8_t systemLanguage; // the console's code, which the loader turns into the game's index
        int language;
        const char* name;
        bool asian;
        const char* subtitles; // null when the language leaves "cg_subtitles" alone
    };
    // Dutch has no index of its own here and falls back to English, 0. German and French also turn
    // the subtitles dvar to "0", while the other rows expect it not to exist.
    const Case cases[] = {
        {SC_LANG_ENGLISH, 0, "english", false, nullptr}, {SC_LANG_GERMAN, 2, "german", false, "0"},
        {SC_LANG_FRENCH, 1, "french", false, "0"},       {SC_LANG_JAPANESE, 11, "japanese", true, nullptr},
        {SC_LANG_DUTCH, 0, "english", false, nullptr},
    };
    char commandLine[] = "";
    Com_ParseCommandLine(commandLine);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty registry. Otherwise the cg_subtitles dvar made for French
        // would still be there when the Japanese case expects none.
        Dvar_Shutdown();
        Dvar_Init();
        // The language must be set before the file system starts, because it is taken over during
        // that call.
        SCHostSetLanguage(c.systemLanguage);
        FS_InitFilesystem();
        // The index is kept in two places, the dvar and the localization code, and they must
        // agree.
        EXPECT_EQ(Dvar_GetInt("loc_language"), c.language);
        EXPECT_EQ(SEH_GetCurrentLanguage(), c.language);
        EXPECT_STREQ(Dvar_GetString("language"), c.name);
        EXPECT_EQ(Language_IsAsian(), c.asian);
        const dvar_s* subtitles = Dvar_FindVar("cg_subtitles");
        if (c.subtitles)
        {
            ASSERT_NE(subtitles, nullptr);
            EXPECT_STREQ(Dvar_GetString("cg_subtitles"), c.subtitles);
        }
        else
        {
            EXPECT_EQ(subtitles, nullptr);
        }
        for (const char* name : {"loc_forceEnglish", "loc_translate", "loc_warnings", "loc_warningsAsErrors"})
            EXPECT_NE(Dvar_FindVar(name), nullptr) << name;
        EXPECT_TRUE(Dvar_GetBool("loc_translate"));
    }
}

} // namespace
