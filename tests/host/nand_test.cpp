// The flash stand-in: result codes, files that keep their length, the limits, confinement of every path
// to the flash folder, asynchronous operations and the faults of its control.
#include "host/nand/nand.h"
#include "host/nand/nand_control.h"
#include "support/disc_flash.h"
#include "support/heap_count.h"
#include "support/test_support.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Checks the flash calls from both sides: the result codes and bytes they return, and what the
// host folder behind them then holds, looked at through `folders`. Several tests also change that
// folder directly, with links, renames or a FIFO, and then ask the calls about it. Asynchronous
// calls report to RecordResult, which appends to the global g_results. That list outlives a test,
// so a test that checks it clears it first, and lets the completions arrive, by NANDHostDrain or a
// sleep, before it looks.
class NandTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up before the flash and, in TearDown, taken down after it, so
        // the flash is started and reset while the base fixture still stands.
        EngineTest::SetUp();
        NANDInit();
    }
    void TearDown() override
    {
        NANDHostResetForTest();
        EngineTest::TearDown();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the folders exist for
    // as long as the flash is in use. GoogleTest makes a new fixture object for each test.
    DiscFlashFolders folders;
};

TEST_F(NandTest, CreateOpenWriteReadAndResultCodes)
{
    EXPECT_EQ(NANDCreateDir("dir", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreateDir("dir", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_EXISTS);
    EXPECT_EQ(NANDCreate("dir/a.dat", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    // A leading slash names the same file as the path without it, so this second create finds the
    // first one's file.
    EXPECT_EQ(NANDCreate("/dir/a.dat", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_EXISTS);

    NANDFileInfo info;
    EXPECT_EQ(NANDOpen("dir/none.dat", &info, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDOpen("dir", &info, NAND_ACCESS_READ), NAND_RESULT_INVALID);
    ASSERT_EQ(NANDOpen("dir/a.dat", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    std::vector<uint8_t> bytes = PatternBytes(100, 1);
    EXPECT_EQ(NANDWrite(&info, bytes.data(), 100), 100);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    // The first close leaves the handle marked as not open, so closing it again gives a result
    // code.
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_INVALID);

    // Opening for writing keeps the length; a shorter write overwrites the start only.
    ASSERT_EQ(NANDOpen("dir/a.dat", &info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    uint8_t zeros[10] = {};
    EXPECT_EQ(NANDWrite(&info, zeros, 10), 10);
    uint32_t length = 0;
    EXPECT_EQ(NANDGetLength(&info, &length), NAND_RESULT_OK);
    EXPECT_EQ(length, 100u);
    uint8_t readBack[4];
    EXPECT_EQ(NANDRead(&info, readBack, 4), NAND_RESULT_ACCESS); // opened for writing only
    NANDClose(&info);

    // Ten zeros over 100 pattern bytes: bytes 0 to 9 change, and 10 to 99 must still hold the
    // pattern from the first write.
    std::vector<uint8_t> expected = bytes;
    std::fill(expected.begin(), expected.begin() + 10, 0);
    EXPECT_EQ(folders.ReadFlashFile("dir/a.dat"), expected);

    ASSERT_EQ(NANDOpen("dir/a.dat", &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    // A seek returns the new position. From 96 of 100 bytes only 4 are left, so the read of 32
    // below returns 4 and not an error.
    EXPECT_EQ(NANDSeek(&info, 96, NAND_SEEK_SET), 96);
    uint8_t tail[32];
    EXPECT_EQ(NANDRead(&info, tail, 32), 4); // short at the end
    EXPECT_EQ(NANDWrite(&info, tail, 4), NAND_RESULT_ACCESS);
    NANDClose(&info);

    EXPECT_EQ(NANDDelete("dir"), NAND_RESULT_OK); // a directory goes with what it holds
    EXPECT_FALSE(folders.FlashFileExists("dir"));
    EXPECT_EQ(NANDDelete("dir"), NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, EveryPathStaysInsideTheFlashFolder)
{
    // Two links lead out of the flash folder, one to a directory and one to a file. Their names
    // are well formed, so looking at the text of a path alone would not stop them.
    std::filesystem::create_directories(folders.Root() + "/outside");
    std::filesystem::create_symlink(folders.Root() + "/outside", folders.FlashPath("linkdir"));
    folders.WriteDiscFile("victim.bin", PatternBytes(10, 1));
    std::filesystem::create_symlink(folders.DiscPath("victim.bin"), folders.FlashPath("linkfile"));

    // The entries differ in what is wrong: climbing with "..", a "." name, a linked directory on
    // the way, empty names from doubled, lone or trailing slashes, a name of 18 characters, a
    // backslash, ten names in depth, and null. Their codes differ too, so the loop asks only that
    // each is refused.
    const char* refused[] = {
        "../outside/x",
        "a/../../x",
        "./x",
        "linkdir/x",
        "dir//x",
        "",
        "/",
        "x/",
        "waytoolongname.dat",
        "a\\b",
        "/a/b/c/d/e/f/g/h/i/j",
        nullptr,
    };
    for (const char* path : refused)
    {
        EXPECT_NE(NANDCreate(path, NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK) << (path ? path : "null");
        EXPECT_NE(NANDCreateDir(path, NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK) << (path ? path : "null");
    }
    // One unbroken name of a legal character, so its length is the only thing that can be refused.
    std::string longPath(NAND_MAX_PATH, 'a');
    EXPECT_EQ(NANDCreate(longPath.c_str(), NAND_PERM_OWNER_MASK, 0), NAND_RESULT_INVALID);

    NANDFileInfo info;
    EXPECT_EQ(NANDOpen("linkfile", &info, NAND_ACCESS_RW), NAND_RESULT_INVALID);
    // An absolute host path is judged as a flash path like any other and does not reach the disc
    // folder.
    EXPECT_EQ(NANDOpen(folders.DiscPath("victim.bin").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_INVALID);
    EXPECT_NE(NANDDelete("linkdir/x"), NAND_RESULT_OK);
    // An empty directory shows that no refused call had created its file before it returned the
    // error.
    EXPECT_TRUE(std::filesystem::is_empty(folders.Root() + "/outside"));
    // Deleting the link removes the link, never what it names.
    EXPECT_EQ(NANDDelete("linkfile"), NAND_RESULT_OK);
    EXPECT_TRUE(std::filesystem::exists(folders.DiscPath("victim.bin")));
}

// Each name's rules and the depth, with the result each breach gives (an unfit name outranks the depth).
TEST_F(NandTest, PathNamesAreCheckedOneByOne)
{
    struct Case
    {
        const char* path;
        int32_t result;
    };
    // Ten good names give MAXDEPTH, but the same path with a trailing slash gives INVALID, since
    // its empty last name is unfit. In the longest INVALID case the ".." is the 21st name, so the
    // names must be checked well past the depth limit. Names may start with a dot, run to 12
    // characters and hold a space or '~', but not a tab, 0x7f or 0xe9.
    const Case cases[] = {
        {".a", NAND_RESULT_OK},
        {"..b", NAND_RESULT_OK},
        {"a.b.c", NAND_RESULT_OK},
        {"twelve_chars", NAND_RESULT_OK},
        {"/sp ce~!", NAND_RESULT_OK},
        {"thirteen_char", NAND_RESULT_INVALID},
        {".", NAND_RESULT_INVALID},
        {"..", NAND_RESULT_INVALID},
        {"//a", NAND_RESULT_INVALID},
        {"tab\tname", NAND_RESULT_INVALID},
        {"del\x7f", NAND_RESULT_INVALID},
        {"high\xe9", NAND_RESULT_INVALID},
        {"a/b/c/d/e/f/g/h/i/j", NAND_RESULT_MAXDEPTH},
        {"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u", NAND_RESULT_MAXDEPTH},
        {"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/..", NAND_RESULT_INVALID},
        {"a/b/c/d/e/f/g/h/i/j/", NAND_RESULT_INVALID},
        {"nodir/x", NAND_RESULT_NOEXISTS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NANDCreate(c.path, NAND_PERM_OWNER_MASK, 0), c.result) << c.path;
    // Each directory needs its parent to exist, so they are made from the top down and a failure
    // ends the test. Eight directories and a file make nine names, which is accepted; the table
    // above shows ten refused.
    std::string deepest;
    for (const char* dir : {"a", "b", "c", "d", "e", "f", "g", "h"})
    {
        deepest += dir;
        ASSERT_EQ(NANDCreateDir(deepest.c_str(), NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK) << deepest;
        deepest += '/';
    }
    EXPECT_EQ(NANDCreate((deepest + "file").c_str(), NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
}

// A file read and closed is opened again as the name shows it now: changed in place, replaced, turned into
// a link or a directory behind the stand-in's back.
TEST_F(NandTest, AFileOpenedAgainIsTheOneItsNameShowsNow)
{
    // Opens, reads and closes in one go, so each call has to find the file anew by its name. A
    // failed open returns no bytes and leaves its code in *result. The 64-byte buffer is larger
    // than any file written here, so one read takes the whole file.
    auto readAll = [](const char* path, int32_t* result)
    {
        NANDFileInfo info;
        std::vector<uint8_t> bytes(64);
        *result = NANDOpen(path, &info, NAND_ACCESS_READ);
        if (*result != NAND_RESULT_OK)
            return std::vector<uint8_t>();
        int32_t n = NANDRead(&info, bytes.data(), 64);
        // A negative result is an error code; turned into size_t as it is, it would ask for a huge
        // vector.
        bytes.resize(size_t(n < 0 ? 0 : n));
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
        return bytes;
    };
    int32_t result;
    folders.WriteFlashFile("a.cfg", PatternBytes(10, 1));
    EXPECT_EQ(readAll("a.cfg", &result), PatternBytes(10, 1));
    EXPECT_EQ(readAll("a.cfg", &result), PatternBytes(10, 1)); // from its start again
    // Both the length and the pattern change, so either an old length or old bytes would show.
    folders.WriteFlashFile("a.cfg", PatternBytes(20, 2));
    EXPECT_EQ(readAll("a.cfg", &result), PatternBytes(20, 2));

    std::filesystem::rename(folders.FlashPath("a.cfg"), folders.FlashPath("b.cfg"));
    EXPECT_TRUE(readAll("a.cfg", &result).empty());
    EXPECT_EQ(result, NAND_RESULT_NOEXISTS);
    EXPECT_EQ(readAll("b.cfg", &result), PatternBytes(20, 2));

    // The name stays while the file under it becomes another one, put there by a host rename.
    folders.WriteFlashFile("c.cfg", PatternBytes(5, 3));
    std::filesystem::rename(folders.FlashPath("c.cfg"), folders.FlashPath("b.cfg"));
    EXPECT_EQ(readAll("b.cfg", &result), PatternBytes(5, 3));

    std::filesystem::remove(folders.FlashPath("b.cfg"));
    // The link is made before its target. Once a2.cfg is written the link leads to a good file
    // inside the flash folder, and opening it is refused all the same.
    std::filesystem::create_symlink(folders.FlashPath("a2.cfg"), folders.FlashPath("b.cfg"));
    folders.WriteFlashFile("a2.cfg", PatternBytes(7, 4));
    EXPECT_TRUE(readAll("b.cfg", &result).empty());
    EXPECT_EQ(result, NAND_RESULT_INVALID);
    EXPECT_EQ(readAll("a2.cfg", &result), PatternBytes(7, 4));
    std::filesystem::remove(folders.FlashPath("a2.cfg"));
    std::filesystem::create_directory(folders.FlashPath("a2.cfg"));
    EXPECT_TRUE(readAll("a2.cfg", &result).empty());
    EXPECT_EQ(result, NAND_RESULT_INVALID);

    // Deleted through the stand-in, the file is gone for good.
    folders.WriteFlashFile("d.cfg", PatternBytes(3, 5));
    EXPECT_EQ(readAll("d.cfg", &result), PatternBytes(3, 5));
    EXPECT_EQ(NANDDelete("d.cfg"), NAND_RESULT_OK);
    EXPECT_TRUE(readAll("d.cfg", &result).empty());
    EXPECT_EQ(result, NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, CapacityIsCountedInBlocksAndInodes)
{
    NANDHostSetCapacity(3, 2);
    uint32_t answer = 0;
    // Asking for exactly what is free fits. One block and one inode more set all four bits in the
    // answer, while the call itself still returns OK: the verdict is in the answer, not in the
    // result.
    EXPECT_EQ(NANDCheck(3, 2, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(NANDCheck(4, 3, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE | NAND_CHECK_HOME_NOINODE |
                          NAND_CHECK_SYS_NOINODE);

    ASSERT_EQ(NANDCreate("a", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("a", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    // One byte more than three blocks, so the write would need a fourth.
    std::vector<uint8_t> big(3 * NAND_FSBLOCK_SIZE + 1);
    EXPECT_EQ(NANDWrite(&info, big.data(), uint32_t(big.size())), NAND_RESULT_MAXBLOCKS);
    // As on a full disk, the bytes that fit were written before the write failed.
    uint32_t length = 0;
    EXPECT_EQ(NANDGetLength(&info, &length), NAND_RESULT_OK);
    EXPECT_EQ(length, 3 * NAND_FSBLOCK_SIZE);
    // The position is now at the end of a full flash, so even one byte needs a new block. After
    // the seek to 0 the same space is written again, which needs none and succeeds.
    EXPECT_EQ(NANDWrite(&info, big.data(), 1), NAND_RESULT_MAXBLOCKS);
    EXPECT_EQ(NANDSeek(&info, 0, NAND_SEEK_SET), 0);
    EXPECT_EQ(NANDWrite(&info, big.data(), 3 * NAND_FSBLOCK_SIZE), int32_t(3 * NAND_FSBLOCK_SIZE));
    NANDClose(&info);
    uint32_t blocks, inodes;
    NANDHostGetUsage(&blocks, &inodes);
    EXPECT_EQ(blocks, 3u);
    EXPECT_EQ(inodes, 1u);

    // An empty file takes an inode but no block, so "b" can be made with all three blocks in use.
    // "c" would be the third inode of two.
    ASSERT_EQ(NANDCreate("b", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("c", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_MAXFILES);

    // The limits are raised well above what is used, so the refusals that follow come from the
    // fill switch and not from the counts.
    NANDHostSetCapacity(1000, 1000);
    NANDHostFillFlash(true);
    EXPECT_EQ(NANDCreate("d", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_MAXFILES);
    EXPECT_EQ(NANDCheck(1, 0, &answer), NAND_RESULT_OK);
    EXPECT_NE(answer & NAND_CHECK_SYS_NOSPACE, 0u);
}

// A name the host folder shows as something other than a file or a directory (here a FIFO, whose open
// would wait for a writer for ever) is a corrupt entry to every call that would open it.
TEST_F(NandTest, AnEntryThatIsNeitherFileNorDirectoryIsCorrupt)
{
    ASSERT_EQ(NANDCreate("a.dat", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    ASSERT_EQ(mkfifo(folders.FlashPath("fifo").c_str(), 0600), 0);
    NANDFileInfo info;
    for (uint8_t access : {NAND_ACCESS_READ, NAND_ACCESS_WRITE, NAND_ACCESS_RW})
        EXPECT_EQ(NANDOpen("fifo", &info, access), NAND_RESULT_CORRUPT) << int(access);
    // The same answer when the FIFO stands where a directory should be in the path.
    EXPECT_EQ(NANDOpen("fifo/a.dat", &info, NAND_ACCESS_READ), NAND_RESULT_CORRUPT);
    EXPECT_EQ(NANDMove("fifo", "b.dat"), NAND_RESULT_CORRUPT);
    EXPECT_EQ(NANDMove("a.dat", "fifo"), NAND_RESULT_CORRUPT);
    // Create only finds the name taken, and the delete below can remove the entry.
    EXPECT_EQ(NANDCreate("fifo", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_EXISTS);
    uint32_t blocks, inodes;
    NANDHostGetUsage(&blocks, &inodes);
    // Only a.dat is counted; the FIFO takes no inode in the usage.
    EXPECT_EQ(inodes, 1u);
    EXPECT_EQ(NANDDelete("fifo"), NAND_RESULT_OK);
    // The refused moves, from and onto the FIFO, have left a.dat in place.
    ASSERT_EQ(NANDOpen("a.dat", &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
}

std::vector<int32_t> g_results;
// Runs as the completion callback and checks that it is called in interrupt context. For a write
// the result is the byte count.
void RecordResult(int32_t result, NANDCommandBlock* block)
{
    EXPECT_TRUE(OSHostInInterrupt());
    g_results.push_back(result);
}

TEST_F(NandTest, AsyncOperationsReportThroughInterrupts)
{
    g_results.clear();
    NANDCommandBlock block = {};
    char path[16] = "dir";
    ASSERT_EQ(NANDCreateDirAsync(path, NAND_PERM_OWNER_MASK, 0, RecordResult, &block), NAND_RESULT_OK);
    path[0] = 'x'; // the path was taken when the call started
    NANDHostDrain();
    ASSERT_EQ(NANDCreateAsync("dir/f", NAND_PERM_OWNER_MASK, 0, RecordResult, &block), NAND_RESULT_OK);
    NANDHostDrain();
    NANDFileInfo info;
    ASSERT_EQ(NANDOpenAsync("dir/f", &info, NAND_ACCESS_RW, RecordResult, &block), NAND_RESULT_OK);
    NANDHostDrain();
    alignas(32) static uint8_t data[64] = {1, 2, 3};
    ASSERT_EQ(NANDWriteAsync(&info, data, 64, RecordResult, &block), NAND_RESULT_OK);
    NANDHostDrain();
    ASSERT_EQ(NANDCloseAsync(&info, RecordResult, &block), NAND_RESULT_OK);
    // Starts at a value the check does not give here, so the 0 expected at the end proves that the
    // answer was written.
    uint32_t answer = 99;
    // The close, the check and the delete are queued without a drain between them, and their
    // results must arrive in the order of the calls.
    ASSERT_EQ(NANDCheckAsync(1, 1, &answer, RecordResult, &block), NAND_RESULT_OK);
    ASSERT_EQ(NANDDeleteAsync("nothing", RecordResult, &block), NAND_RESULT_OK);
    NANDHostDrain();
    EXPECT_EQ(g_results, (std::vector<int32_t>{0, 0, 0, 64, 0, 0, NAND_RESULT_NOEXISTS}));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(folders.ReadFlashFile("dir/f").size(), 64u);
}

// Once the first operation has been queued (and the worker started), queueing more takes nothing from the
// heap, however many are waiting: here the worker is held on the first one's interrupt while the rest
// pile up behind it.
TEST_F(NandTest, QueueingAsyncOperationsTakesNothingFromTheHeap)
{
    g_results.clear();
    NANDCommandBlock block = {};
    uint32_t answer = 0;
    ASSERT_EQ(NANDCheckAsync(1, 1, &answer, RecordResult, &block), NAND_RESULT_OK);
    NANDHostDrain();
    constexpr int QUEUED = 100;
    const BOOL level = OSDisableInterrupts();
    HeapCount_Start();
    for (int i = 0; i < QUEUED; ++i)
        EXPECT_EQ(NANDCheckAsync(1, 1, &answer, RecordResult, &block), NAND_RESULT_OK);
    // The count ends before interrupts come back on. The callbacks run after that, and g_results
    // growing in them would otherwise be counted.
    const int allocations = HeapCount_Stop();
    OSRestoreInterrupts(level);
    NANDHostDrain();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(g_results.size(), size_t(QUEUED + 1));
}

// Under the virtual clock a completion waits for the module's threads to fall idle: a thread that only
// reads the clock, an interrupt poll, does not see it however soon the flash's thread has finished, and
// the clock waits for it at the next sleep, and no longer.
TEST_F(NandTest, UnderTheVirtualClockACompletionComesWhenTheThreadsFallIdle)
{
    OSHostSetVirtualClock(true);
    g_results.clear();
    NANDCommandBlock block = {};
    uint32_t answer = 0;
    ASSERT_EQ(NANDCheckAsync(1, 1, &answer, RecordResult, &block), NAND_RESULT_OK);
    // The wait is 100 ms of real time, ample for the flash's thread to finish, while the virtual
    // clock is only read and no thread falls idle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until)
        OSGetTime();
    EXPECT_TRUE(g_results.empty());
    const OSTime before = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(g_results, std::vector<int32_t>{NAND_RESULT_OK});
    // The clock moved by exactly the 1 ms slept, so waiting for the completion added no virtual
    // time.
    EXPECT_EQ(OSGetTime() - before, OSMillisecondsToTicks(1));
}

TEST_F(NandTest, ControlFailsTheChosenCall)
{
    // The number is how many calls pass first: with 1, "a" succeeds, "b" fails and "c" succeeds
    // again, so the fault strikes once.
    NANDHostFailCall("NANDCreate", 1, NAND_RESULT_CORRUPT);
    EXPECT_EQ(NANDCreate("a", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("b", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_CORRUPT);
    EXPECT_EQ(NANDCreate("c", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    EXPECT_FALSE(folders.FlashFileExists("b"));

    // With 0 the very next call of that name fails, and the code comes back from the call itself.
    NANDHostFailCall("NANDWriteAsync", 0, NAND_RESULT_BUSY);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("a", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    NANDCommandBlock block = {};
    uint8_t data[32] = {};
    EXPECT_EQ(NANDWriteAsync(&info, data, 32, RecordResult, &block), NAND_RESULT_BUSY);
    EXPECT_EQ(NANDWrite(&info, data, 32), 32);
    NANDClose(&info);
}

TEST_F(NandTest, MoveReplacesAFileInOneStep)
{
    // Different lengths and patterns, so a target only partly replaced would show.
    folders.WriteFlashFile("old.dat", PatternBytes(40, 1));
    folders.WriteFlashFile("new.tmp", PatternBytes(70, 2));
    NANDCreateDir("dir", NAND_PERM_OWNER_MASK, 0);
    EXPECT_EQ(NANDMove("new.tmp", "old.dat"), NAND_RESULT_OK);
    EXPECT_FALSE(folders.FlashFileExists("new.tmp"));
    EXPECT_EQ(folders.ReadFlashFile("old.dat"), PatternBytes(70, 2));
    EXPECT_EQ(NANDMove("new.tmp", "old.dat"), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDMove("old.dat", "dir"), NAND_RESULT_INVALID); // never over a directory
    EXPECT_EQ(NANDMove("dir", "d2"), NAND_RESULT_INVALID);      // files only
    EXPECT_EQ(NANDMove("old.dat", "../outside"), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDMove("old.dat", "dir/moved.dat"), NAND_RESULT_OK);
    EXPECT_EQ(folders.ReadFlashFile("dir/moved.dat"), PatternBytes(70, 2));

    g_results.clear();
    NANDCommandBlock block = {};
    ASSERT_EQ(NANDMoveAsync("dir/moved.dat", "back.dat", RecordResult, &block), NAND_RESULT_OK);
    NANDHostDrain();
    EXPECT_EQ(g_results, std::vector<int32_t>{NAND_RESULT_OK});
    EXPECT_TRUE(folders.FlashFileExists("back.dat"));
    // A move that fails must leave its source under the old name.
    NANDHostFailCall("NANDMoveAsync", 0, NAND_RESULT_CORRUPT);
    EXPECT_EQ(NANDMoveAsync("back.dat", "x.dat", RecordResult, &block), NAND_RESULT_CORRUPT);
    EXPECT_TRUE(folders.FlashFileExists("back.dat"));
}

TEST_F(NandTest, BannerHoldsItsTextsBigEndianAndTheIconSpeeds)
{
    NANDBanner banner;
    // Filled with a value other than zero, so that bytes the init call leaves unwritten would
    // show.
    std::memset(&banner, 0xAA, sizeof(banner));
    const char16_t title[] = u"Ab\u00e9";
    const char16_t longText[] = u"0123456789012345678901234567890123456789";
    NANDInitBanner(&banner, 1, reinterpret_cast<const uint16_t*>(title),
                   reinterpret_cast<const uint16_t*>(longText));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&banner);
    // Four letters, then the argument 1 as four bytes with the highest first, then the two bytes
    // of icon speeds, still zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10),
              (std::vector<uint8_t>{'W', 'I', 'B', 'N', 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 32, bytes + 40),
              (std::vector<uint8_t>{0, 'A', 0, 'b', 0, 0xE9, 0, 0}));
    // The subtitle starts at byte 96. Its 31st character has index 30, so it lies in bytes 60 and
    // 61, and the 40-digit text has '0' there. The rest of the text is cut off.
    EXPECT_EQ(bytes[96 + 61], '0'); // the subtitle's 31st character, then its NUL
    EXPECT_EQ(bytes[96 + 62] | bytes[96 + 63], 0);
    EXPECT_EQ(bytes[sizeof(banner) - 1], 0); // the rest is cleared
    // Each icon has two bits, so the highest speed, 3, for every icon fills all 16.
    for (int i = 0; i < NAND_BANNER_ICON_MAX; ++i)
        NANDSetIconSpeed(&banner, i, 3);
    EXPECT_EQ(bytes[8] << 8 | bytes[9], 0xFFFF);
    // Icon 1 has bits 2 and 3. Going from 3 to 1 clears bit 3 alone, 0xFFFF to 0xFFF7, so the old
    // bits are replaced and the neighbours are kept.
    NANDSetIconSpeed(&banner, 1, 1);
    EXPECT_EQ(bytes[8] << 8 | bytes[9], 0xFFF7);
}

} // namespace
