// Flash files of the save code: background stores in their two slots, loads, the synchronous files of
// the saved-game code, and a failure at every step of a store leaving the previous file in place.
#include "core/flash_fixture.h"
#include "platform/memcard.h"

#include <cstring>

namespace
{
using Bytes = std::vector<uint8_t>;

struct StoreDone
{
    int calls = 0;
    long result = 1;
};

void RecordStore(long result, void* userData)
{
    StoreDone* done = static_cast<StoreDone*>(userData);
    ++done->calls;
    done->result = result;
}

class MemcardTest : public FlashTest
{
  protected:
    // A buffer that holds the size rounded up to 32, as the stores need.
    static Bytes Data(size_t size, uint32_t seed)
    {
        Bytes b = PatternBytes((size + 31) & ~size_t(31), seed);
        return b;
    }
    // The file a store of `size` bytes of `data` leaves: the size rounded up to 32.
    static Bytes Stored(const Bytes& data, size_t size)
    {
        return Bytes(data.begin(), data.begin() + ((size + 31) & ~size_t(31)));
    }

    // The temporary copies anywhere on the flash, one name a line.
    std::string TemporaryFiles() const
    {
        std::string found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folders_.FlashPath("")))
        {
            if (entry.path().extension() == ".tmp")
                found += entry.path().filename().string() + "\n";
        }
        return found;
    }

    void StoreAndWait(const char* path, Bytes& data, size_t size, StoreDone* done)
    {
        ASSERT_EQ(MemCard_StoreAsync(path, data.data(), size, RecordStore, done), 0);
        NANDHostDrain();
        EXPECT_FALSE(MemCard_IsBusy());
    }
};

TEST_F(MemcardTest, StoresRunInTwoSlotsAndLoadBack)
{
    Bytes a = Data(1000, 1), b = Data(64, 2), c = Data(5, 3);
    StoreDone doneA, doneB, doneC;
    ASSERT_EQ(MemCard_StoreAsync("0/savegame.svg", a.data(), 1000, RecordStore, &doneA), 0);
    ASSERT_EQ(MemCard_StoreAsync("autosave", b.data(), 64, RecordStore, &doneB), 0);
    EXPECT_TRUE(MemCard_IsBusy());
    // Slot 0 is still busy: a third store is refused and never calls back.
    EXPECT_EQ(MemCard_StoreAsync("x", c.data(), 5, RecordStore, &doneC), NAND_RESULT_BUSY);
    NANDHostDrain();
    EXPECT_FALSE(MemCard_IsBusy());
    EXPECT_EQ(doneA.calls, 1);
    EXPECT_EQ(doneA.result, 0);
    EXPECT_EQ(doneB.calls, 1);
    EXPECT_EQ(doneC.calls, 0);
    EXPECT_EQ(Flash("0/savegame.svg"), Stored(a, 1000));
    EXPECT_EQ(Flash("autosave"), b);
    EXPECT_FALSE(FlashHas("0/store0.tmp") || FlashHas("store1.tmp"));

    StoreAndWait("3/new/deep.svg", c, 5, &doneC); // one directory level is made, not two
    EXPECT_EQ(doneC.result, NAND_RESULT_NOEXISTS);
    StoreAndWait("3/deep.svg", c, 5, &doneC);
    EXPECT_EQ(doneC.result, 0);
    EXPECT_EQ(Flash("3/deep.svg"), Stored(c, 5));

    Bytes loaded(1024, 0xEE);
    ClearMemcardError(&memoryCardGlob.error);
    EXPECT_EQ(MemCard_Load("0/savegame.svg", loaded.data(), 1024), 0);
    EXPECT_EQ(loaded, Stored(a, 1000));
    // A buffer shorter than the file takes its size, without a byte past its end.
    Bytes small(100 + 1, 0xEE);
    EXPECT_EQ(MemCard_Load("0/savegame.svg", small.data(), 100), NAND_RESULT_UNKNOWN); // the file is longer
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 100), Bytes(a.begin(), a.begin() + 100));
    EXPECT_EQ(small[100], 0xEE);
    EXPECT_EQ(MemCard_Load("missing", loaded.data(), 1024), NAND_RESULT_NOEXISTS);
    EXPECT_TRUE(memoryCardGlob.error.isError);
    EXPECT_STREQ(memoryCardGlob.error.errorString, "PLATFORM_UI_NAND_07");
}

// A failure at each step of a store, from its start or from its callback, reports the step and its
// result and leaves the previous file as it was.
TEST_F(MemcardTest, AFailedStoreLeavesThePreviousFile)
{
    Bytes good = Data(4096, 7), next = Data(4096, 8);
    StoreDone done;
    StoreAndWait("1/savegame.svg", good, 4096, &done);
    ASSERT_EQ(done.result, 0);
    struct Fault
    {
        const char* function;
        int32_t result;
    };
    // Results the menus are told of: the error record names the step and keeps the result.
    const Fault faults[] = {
        {"NANDCreateDirAsync", NAND_RESULT_ACCESS}, {"NANDDeleteAsync", NAND_RESULT_INVALID},
        {"NANDCreateAsync", NAND_RESULT_MAXFD},     {"NANDOpenAsync", NAND_RESULT_OPENFD},
        {"NANDWriteAsync", NAND_RESULT_ECC_CRIT},   {"NANDCloseAsync", NAND_RESULT_AUTHENTICATION},
        {"NANDMoveAsync", NAND_RESULT_FATAL_ERROR}, {"NANDMoveAsync", NAND_RESULT_NOTEMPTY},
    };
    for (const Fault& f : faults)
    {
        NANDHostFailCall(f.function, 0, f.result);
        StoreAndWait("1/savegame.svg", next, 4096, &done);
        NANDHostFailCall(nullptr, 0, 0);
        EXPECT_EQ(done.result, f.result) << f.function;
        EXPECT_EQ(Flash("1/savegame.svg"), good) << f.function << " " << f.result;
        EXPECT_EQ(TemporaryFiles(), "") << f.function;
        EXPECT_TRUE(memoryCardGlob.error.isError);
        EXPECT_STREQ(memoryCardGlob.error.errorString, f.function);
        EXPECT_EQ(memoryCardGlob.error.errorCode, f.result);
    }
    // Results the system error screens may take over still end the store and keep the file.
    const Fault screens[] = {
        {"NANDCreateAsync", NAND_RESULT_ALLOC_FAILED}, {"NANDOpenAsync", NAND_RESULT_BUSY},
        {"NANDWriteAsync", NAND_RESULT_CORRUPT},       {"NANDWriteAsync", NAND_RESULT_MAXBLOCKS},
        {"NANDMoveAsync", NAND_RESULT_MAXFILES},       {"NANDCloseAsync", NAND_RESULT_UNKNOWN},
    };
    for (const Fault& f : screens)
    {
        NANDHostFailCall(f.function, 0, f.result);
        StoreAndWait("1/savegame.svg", next, 4096, &done);
        NANDHostFailCall(nullptr, 0, 0);
        EXPECT_EQ(done.result, f.result) << f.function;
        EXPECT_EQ(Flash("1/savegame.svg"), good) << f.function << " " << f.result;
        EXPECT_EQ(TemporaryFiles(), "") << f.function;
    }
    // A full flash answers through the write's callback.
    NANDHostFillFlash(true);
    StoreAndWait("1/savegame.svg", next, 4096, &done);
    NANDHostFillFlash(false);
    EXPECT_EQ(done.result, NAND_RESULT_MAXFILES); // the temporary file finds no free entry
    EXPECT_EQ(Flash("1/savegame.svg"), good);
    // Answers that mean "already so" at once are taken as done.
    NANDHostFailCall("NANDDeleteAsync", 0, NAND_RESULT_NOEXISTS);
    StoreAndWait("1/savegame.svg", next, 4096, &done);
    EXPECT_EQ(done.result, 0);
    EXPECT_EQ(Flash("1/savegame.svg"), next);
    EXPECT_FALSE(memoryCardGlob.error.isError);
}

TEST_F(MemcardTest, ContextFilesReplaceTheOldFileOnlyWhenWhole)
{
    SetFlash("2/savegame.svg", PatternBytes(96, 1));
    Bytes body = PatternBytes(64, 2);
    fileHandle_t f = OpenContextFile("2/savegame.svg", nullptr, MEMCARD_WRITE, 0);
    ASSERT_EQ(f, FS_HANDLE_NAND);
    EXPECT_EQ(OpenContextFile("other", nullptr, MEMCARD_READ, 0), 0); // one file at a time
    EXPECT_EQ(Memcard_Write(f, body.data(), 64), 64);
    EXPECT_EQ(Flash("2/savegame.svg"), PatternBytes(96, 1)); // nothing replaced before the close
    CloseContextFile(f);
    EXPECT_EQ(Flash("2/savegame.svg"), body);

    f = OpenContextFile("2/savegame.svg", nullptr, MEMCARD_READ, 0);
    EXPECT_EQ(GetContextFileSize(f), 64);
    Bytes back(64);
    MemcardError error{};
    EXPECT_EQ(ReadFromMemoryCard(f, back.data(), 64, &error), 64);
    EXPECT_FALSE(error.isError);
    EXPECT_EQ(back, body);
    EXPECT_EQ(ReadFromMemoryCard(f, back.data(), 64, &error), 0); // at the end: a failure, not success
    EXPECT_TRUE(error.isError);
    EXPECT_EQ(error.errorCode, 0);
    CloseContextFile(f);
    CloseContextFile(f); // closing twice does nothing

    struct Fault
    {
        const char* function;
        int nth;
    };
    const Fault faults[] = {{"NANDDelete", 0}, {"NANDCreate", 0}, {"NANDOpen", 0}, {"NANDWrite", 0},
                            {"NANDWrite", 1},  {"NANDClose", 0},  {"NANDMove", 0}};
    for (const Fault& fault : faults)
    {
        NANDHostFailCall(fault.function, fault.nth, NAND_RESULT_ACCESS);
        f = OpenContextFile("2/savegame.svg", nullptr, MEMCARD_WRITE, 0);
        bool wrote = Memcard_Write(f, PatternBytes(32, 5).data(), 32) == 32;
        wrote = Memcard_Write(f, PatternBytes(32, 6).data(), 32) == 32 && wrote;
        CloseContextFile(f);
        NANDHostFailCall(nullptr, 0, 0);
        EXPECT_TRUE(!wrote || memoryCardGlob.error.isError) << fault.function;
        EXPECT_EQ(Flash("2/savegame.svg"), body) << fault.function << " " << fault.nth;
        EXPECT_FALSE(FlashHas("ctxsave.tmp")) << fault.function << " " << fault.nth;
    }
}

TEST_F(MemcardTest, CopyingAFileIntoTheSavePadsItToTheSaveSize)
{
    Bytes source = PatternBytes(40000, 3);
    SetFlash("autosave", source);
    NANDCreateDir("0", NAND_PERM_OWNER_MASK, 0);
    NANDCreateDir("1", NAND_PERM_OWNER_MASK, 0);
    Bytes head = PatternBytes(96, 4);
    fileHandle_t f = OpenContextFile("0/savegame.svg", nullptr, MEMCARD_WRITE, 0);
    ASSERT_EQ(Memcard_Write(f, head.data(), 96), 96);
    EXPECT_EQ(CopyFileToMemoryCardFile(96, f, "autosave", true), MEMCARD_SAVE_FILE_SIZE);
    CloseContextFile(f);
    Bytes saved = Flash("0/savegame.svg");
    ASSERT_EQ(saved.size(), size_t(MEMCARD_SAVE_FILE_SIZE));
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 96), head);
    EXPECT_EQ(Bytes(saved.begin() + 96, saved.begin() + 96 + 40000), source);
    EXPECT_EQ(std::count(saved.begin() + 96 + 40000, saved.end(), 0), MEMCARD_SAVE_FILE_SIZE - 96 - 40000);

    f = OpenContextFile("1/savegame.svg", nullptr, MEMCARD_WRITE, 0);
    EXPECT_EQ(CopyFileToMemoryCardFile(0, f, "autosave", false), 40000);
    EXPECT_EQ(CopyFileToMemoryCardFile(0, f, "missing", false), 0);
    EXPECT_TRUE(memoryCardGlob.error.isError);
    CloseContextFile(f);
    EXPECT_FALSE(FlashHas("1/savegame.svg")); // a failed copy keeps the save from being replaced
    EXPECT_FALSE(FlashHas("ctxsave.tmp"));
}
} // namespace
