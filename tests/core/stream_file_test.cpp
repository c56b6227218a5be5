// Stream files: a streamed sound opened loose on the disc or inside the sound pack, and its reads.
#include "core/stream_file.h"
#include "database/database.h"
#include "host/dvd/dvd_control.h"
#include "platform/kes/kes_internal.h"
#include "support/disc_flash.h"
#include "support/test_support.h"

#include <cstring>
#include <vector>

namespace
{

std::vector<kesRequestState> g_states;
// The callback ignores its context pointer and records to the global list, which SetUp clears. A
// test can then check both how many reports came and what they said.
void RecordState(kesRequestState state, kesRequestID, void*)
{
    g_states.push_back(state);
}

class StreamFileTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        kesResetForTest();
        g_streamFile = nullptr;
        // The pack entries and g_streamFile are global, so they are cleared before and after each
        // test. A leftover pack would change which sounds can be opened.
        DB_SetPackEntryForTest(nullptr, nullptr, 0, 0);
        g_states.clear();
        // The loose files and the pack hold different patterns, so bytes read from the wrong
        // source do not match.
        loose_ = PatternBytes(1024, 1);
        pack_ = PatternBytes(4096, 2);
        folders.WriteDiscFile("sound/music/loose.wds", loose_);
        folders.WriteDiscFile("sound/music/both.wds", loose_);
        folders.WriteDiscFile("sound.pak", pack_);
        folders.MountDisc();
        kesInitParams params = {16, 2, 16, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
        // kesInit returns how many bytes the library needs, and kesStart is given that block. It
        // is a member so that it stays in place until the reset in TearDown.
        mem_.assign(kesInit(&params), 0);
        kesStart(mem_.data());
    }
    void TearDown() override
    {
        DVDHostResetForTest();
        kesResetForTest();
        DB_SetPackEntryForTest(nullptr, nullptr, 0, 0);
        g_streamFile = nullptr;
        EngineTest::TearDown();
    }
    // Requests finish only when both sides run, so the library's update and the disc's drain take
    // turns. Ten rounds bound the wait, so a stuck request fails the test and does not hang it.
    void Pump()
    {
        for (int i = 0; i < 10; ++i)
        {
            kesUpdate();
            DVDHostDrain();
        }
    }
    // The zeroed fileIndex marks a name held as directory and name. A non-zero index marks one
    // that already holds a pack range.
    static WiiStreamFileName Raw(const char* dir, const char* name)
    {
        WiiStreamFileName n = {};
        n.info.raw.dir = dir;
        n.info.raw.name = name;
        return n;
    }

    DiscFlashFolders folders;
    std::vector<uint8_t> loose_, pack_, mem_;
};

// Made-up addresses that serve only to tell two packs apart. They point at no object, so a test
// must not open anything through them that reads the record.
db_stream_file* const kPackA = reinterpret_cast<db_stream_file*>(0x1000);
db_stream_file* const kPackB = reinterpret_cast<db_stream_file*>(0x2000);

TEST_F(StreamFileTest, LooseFileOpensAndReads)
{
    StreamFile file;
    StreamFileSetUndefined(&file);
    EXPECT_FALSE(StreamFileDefined(&file));
    WiiStreamFileName name = Raw("music", "loose");
    StreamFileOpen(&file, &name);
    ASSERT_TRUE(StreamFileDefined(&file));
    ASSERT_FALSE(StreamFileMissing(&file));
    EXPECT_EQ(file.length, 1024);
    EXPECT_EQ(file.startOffset, 0);

    alignas(32) static unsigned char buffer[256];
    // The result is the number of bytes accepted, returned before the data arrives. The buffer may
    // be examined only after Pump has let the request complete.
    EXPECT_EQ(StreamFileRead(&file, buffer, 512, 256, RecordState, nullptr), 256);
    Pump();
    ASSERT_EQ(g_states.size(), 1u);
    EXPECT_EQ(g_states[0], KES_REQUEST_STATE_COMPLETED);
    EXPECT_EQ(std::memcmp(buffer, loose_.data() + 512, 256), 0);

    StreamFileClose(&file);
    // A closed file counts as missing, with a length of zero.
    EXPECT_TRUE(StreamFileMissing(&file));
    EXPECT_EQ(file.length, 0);
}

TEST_F(StreamFileTest, PackedSoundReadsItsRangeOfThePack)
{
    DB_SetPackEntryForTest("sound/music/packed.wds", kPackA, 1024, 1000);
    StreamFile file;
    StreamFileSetUndefined(&file);
    WiiStreamFileName name = Raw("music", "packed");
    StreamFileOpen(&file, &name);
    ASSERT_FALSE(StreamFileMissing(&file));
    EXPECT_EQ(file.length, 1000);
    EXPECT_EQ(file.startOffset, 1024);
    EXPECT_EQ(g_streamFile, kPackA);

    alignas(32) static unsigned char buffer[512];
    // The read starts at 900 of 1000 bytes, so only 100 remain. Without this limit it would run on
    // into whatever follows the sound in the pack.
    EXPECT_EQ(StreamFileRead(&file, buffer, 900, 400, RecordState, nullptr), 100); // limited to the length
    EXPECT_EQ(StreamFileRead(&file, buffer, 2000, 64, RecordState, nullptr), 0);   // beyond it: nothing
    // Offset 0 of the sound is byte 1024 of the pack. The 100-byte read above uses the same
    // buffer, so the comparison below relies on this request being the later one.
    StreamFileRead(&file, buffer, 0, 64, RecordState, nullptr);
    Pump();
    EXPECT_EQ(std::memcmp(buffer, pack_.data() + 1024, 64), 0);
    StreamFileClose(&file);
}

TEST_F(StreamFileTest, LooseFileWinsAndSecondPackIsMissing)
{
    DB_SetPackEntryForTest("sound/music/both.wds", kPackA, 0, 10);
    DB_SetPackEntryForTest("sound/music/other.wds", kPackB, 0, 10);
    DB_SetPackEntryForTest("sound/music/first.wds", kPackA, 64, 10);

    StreamFile file;
    WiiStreamFileName both = Raw("music", "both");
    StreamFileOpen(&file, &both);
    // The pack's entry for the same name is 10 bytes long, so 1024 shows which source was used.
    EXPECT_EQ(file.length, 1024); // the loose file
    StreamFileClose(&file);

    CacheFileName cache;
    WiiStreamFileName first = Raw("music", "first");
    // The order of the look-ups matters: no pack is in use yet, so this one is accepted. From then
    // on a sound that lies in a different pack is not found.
    StreamFileNameGetCacheName(&first, &cache);
    EXPECT_EQ(cache.fileIndex, 1u);
    EXPECT_EQ(cache.info.packed.offset, 64u);

    WiiStreamFileName other = Raw("music", "other");
    StreamFileNameGetCacheName(&other, &cache);
    EXPECT_EQ(cache.fileIndex, 0u);
    // With no usable pack range the name stays raw, with its directory and name joined by a
    // backslash.
    EXPECT_STREQ(cache.info.raw.name, "music\\other");
    StreamFileOpen(&file, &other);
    EXPECT_TRUE(StreamFileMissing(&file));
    // Closing a file that failed to open is allowed and leaves it missing.
    StreamFileClose(&file);
    EXPECT_TRUE(StreamFileMissing(&file));

    // A name that already holds its pack range opens the pack directly.
    WiiStreamFileName packed = {};
    // Index 1 selects the packed form, so offset and length are taken as given and no name is
    // looked up.
    packed.fileIndex = 1;
    packed.info.packed.offset = 128;
    packed.info.packed.length = 32;
    StreamFileOpen(&file, &packed);
    EXPECT_EQ(file.startOffset, 128);
    EXPECT_EQ(file.length, 32);
    StreamFileClose(&file);
}

TEST_F(StreamFileTest, UndefinedRecordClosesToNothing)
{
    StreamFile file;
    StreamFileSetUndefined(&file);
    StreamFileClose(&file);
    // An undefined record stays undefined after a close and does not turn into a missing file.
    EXPECT_FALSE(StreamFileDefined(&file));
}

} // namespace
