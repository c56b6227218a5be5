// Pack files: the name hash, lookups over the open packs, and the slot limit.
#include "support/fastfile_support.h"

#include "database/database.h"
#include "platform/kes/kes.h"
#include "platform/kes/kes_internal.h"

#include <string>

namespace
{
class PackTest : public DatabaseTest
{
  protected:
    std::vector<PackIndex> packs;
    std::vector<std::vector<PackIndexEntry>> entries;
    std::vector<uint8_t> kesMemory;

    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Packs open through the streaming file library, which sees the disc as it was when a pack
        // opened: every pack of these tests is on the disc before any opens.
        std::vector<std::string> names = {"one.pak", "two.pak", "voice.pak", "ninth.pak"};
        for (int i = 0; i < 8; ++i)
            names.push_back("p" + std::to_string(i) + ".pak");
        for (const std::string& name : names)
            Disc().WriteDiscFile(name, PatternBytes(64, 1));
        Disc().MountDisc();
        kesResetForTest();
        kesInitParams params = {16, 1, 16, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
        kesMemory.assign(kesInit(&params), 0);
        kesStart(kesMemory.data());
        packs.reserve(16);
    }

    void TearDown() override
    {
        DB_ClearPackSlots();
        kesResetForTest();
        DatabaseTest::TearDown();
    }

    // The index of a pack; the packs the fixture put on the disc open, any other name does not.
    PackIndex* MakePack(const char* name, std::vector<PackIndexEntry> e)
    {
        entries.push_back(std::move(e));
        packs.push_back({name, {0, 0, (uint32_t)entries.back().size(), 2048, 4096}, entries.back().data()});
        return &packs.back();
    }
};

TEST_F(PackTest, TheNameHash)
{
    EXPECT_EQ(DB_HashName(""), 5381u);
    EXPECT_EQ(DB_HashName("Sound/A.wav"), DB_HashName("sound/a.WAV"));
    EXPECT_NE(DB_HashName("sound/a.wav"), DB_HashName("sound\\a.wav"));
}

TEST_F(PackTest, LookupsSearchTheLatestPackFirst)
{
    uint32_t h = DB_HashName("music/a.wav");
    DB_AddPack(MakePack("one.pak", {{h, 3, 100}}));
    db_stream_file* file;
    uint64_t offset;
    uint32_t size;
    ASSERT_TRUE(DB_FindInPackFile("MUSIC/a.wav", &file, &offset, &size));
    EXPECT_EQ(offset, 4096u + 3u * 2048u);
    EXPECT_EQ(size, 100u);
    EXPECT_STREQ(file->filename, "one.pak");
    // The pack is open in the streaming file library, with its size from the disc.
    EXPECT_STREQ(kesGetFileName((kesFileID)file->handle), "/one.pak");
    EXPECT_EQ(file->size, 64u);
    EXPECT_FALSE(DB_FindInPackFile("music/b.wav", &file, &offset, &size));

    DB_AddPack(MakePack("two.pak", {{h - 1, 0, 1}, {h, 9, 5}, {h + 1, 0, 1}}));
    ASSERT_TRUE(DB_FindInPackFile("music/a.wav", &file, &offset, &size));
    EXPECT_STREQ(file->filename, "two.pak");
    EXPECT_EQ(size, 5u);
    kesFileID two = (kesFileID)file->handle;
    DB_RemovePack(&packs[1]);
    // Removing the pack closed its file.
    EXPECT_EQ(kesGetFileName(two), nullptr);
    ASSERT_TRUE(DB_FindInPackFile("music/a.wav", &file, &offset, &size));
    EXPECT_STREQ(file->filename, "one.pak");
}

TEST_F(PackTest, EightSlotsAndMissingPacks)
{
    DB_AddPack(MakePack("missing.pak", {{1, 0, 1}}));
    db_stream_file* file;
    uint64_t offset;
    uint32_t size;
    EXPECT_FALSE(DB_FindInPackFile("x", &file, &offset, &size));
    for (int i = 0; i < 8; ++i)
        DB_AddPack(MakePack(("p" + std::to_string(i) + ".pak").c_str(), {}));
    uint32_t h = DB_HashName("late");
    DB_AddPack(MakePack("ninth.pak", {{h, 0, 1}}));
    EXPECT_FALSE(DB_FindInPackFile("late", &file, &offset, &size));
}

TEST_F(PackTest, APackIndexAssetOpensItsPackAndUnloadCloses)
{
    uint32_t h = DB_HashName("voice/line.wav");
    PackIndex* p = MakePack("voice.pak", {{h, 1, 77}});
    FFZone z;
    z.assets = {{ASSET_TYPE_PACK_INDEX, {.packIndex = p}}};
    int zone = FF_LoadZoneBytes(FF_WriteZone(z), "z", 1);
    db_stream_file* file;
    uint64_t offset;
    uint32_t size;
    ASSERT_TRUE(DB_FindInPackFile("voice/line.wav", &file, &offset, &size));
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(offset, 4096u + 2048u);
    DB_TakeWriteLock();
    DB_UnloadXZoneInternal(zone, true);
    DB_ReleaseWriteLock();
    EXPECT_FALSE(DB_FindInPackFile("voice/line.wav", &file, &offset, &size));
}
} // namespace
