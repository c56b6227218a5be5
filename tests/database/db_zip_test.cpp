// Inflate work memory: first fit, splitting, joining, and room for one inflate stream of this host.
#include "support/fastfile_support.h"

#include <zlib.h>

namespace
{
class ZipTest : public DatabaseTest
{
};

TEST_F(ZipTest, FirstFitSplitsAndJoins)
{
    uint8_t* a = (uint8_t*)Zip_Alloc(8);
    uint8_t* b = (uint8_t*)Zip_Alloc(100);
    // 8 bytes take 12: the next multiple of 4 strictly above the size.
    EXPECT_EQ(b, a + 12);
    Zip_Free(a);
    EXPECT_EQ(Zip_GetAllocationCount(), 3);
    // A free block before the freed one is not joined.
    Zip_Free(b);
    EXPECT_EQ(Zip_GetAllocationCount(), 2);
    // Freeing an address that starts no block changes nothing.
    Zip_Free(a + 1);
    EXPECT_EQ(Zip_GetAllocationCount(), 2);
    EXPECT_EQ(Zip_Alloc(4), a);
}

TEST_F(ZipTest, SmallRemaindersStayWithTheAllocation)
{
    uint8_t* a = (uint8_t*)Zip_Alloc(ZIP_BUFFER_SIZE - 1024 - 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Zip_GetAllocationCount(), 1);
    EXPECT_EQ(Zip_Alloc(4), nullptr);
    Zip_Free(a);
    EXPECT_EQ(Zip_GetUsedBytes(), 0);
}

TEST_F(ZipTest, AFullTableHandsOutWholeBlocks)
{
    void* p[ZIP_MAX_ALLOCATIONS];
    for (int i = 0; i < ZIP_MAX_ALLOCATIONS - 1; ++i)
        p[i] = Zip_Alloc(16);
    EXPECT_EQ(Zip_GetAllocationCount(), ZIP_MAX_ALLOCATIONS);
    // The table is full: the last block is handed out whole instead of split.
    p[ZIP_MAX_ALLOCATIONS - 1] = Zip_Alloc(16);
    ASSERT_NE(p[ZIP_MAX_ALLOCATIONS - 1], nullptr);
    EXPECT_EQ(Zip_GetAllocationCount(), ZIP_MAX_ALLOCATIONS);
    EXPECT_EQ(Zip_Alloc(16), nullptr);
}

TEST_F(ZipTest, OneInflateStreamOfThisHostFits)
{
    z_stream s = {};
    s.zalloc = zcalloc;
    s.zfree = zcfree;
    ASSERT_EQ(inflateInit(&s), Z_OK);
    std::vector<uint8_t> data(200000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7 + i / 13);
    uLongf n = compressBound(data.size());
    std::vector<uint8_t> packed(n);
    compress(packed.data(), &n, data.data(), data.size());
    std::vector<uint8_t> out(data.size());
    s.next_in = packed.data();
    s.avail_in = (uInt)n;
    s.next_out = out.data();
    s.avail_out = 1000; // stop early so the window is allocated
    EXPECT_EQ(inflate(&s, Z_SYNC_FLUSH), Z_OK);
    EXPECT_LE(Zip_GetUsedBytes(), ZIP_BUFFER_SIZE);
    EXPECT_GT(Zip_GetUsedBytes(), 32768);
    inflateEnd(&s);
    EXPECT_EQ(Zip_GetUsedBytes(), 0);
}

TEST_F(ZipTest, ExhaustedWorkMemoryFailsTheInflateSetUp)
{
    void* all = Zip_Alloc(ZIP_BUFFER_SIZE - 4);
    ASSERT_NE(all, nullptr);
    std::vector<uint8_t> c;
    uint32_t blocks[8] = {};
    FF_PutXFile(c, blocks);
    EXPECT_COM_ERROR(ERR_DROP, "Fastfile for zone 'z' could not be loaded (init failed)",
                     FF_LoadZoneBytes(FF_WrapFile(c), "z"));
    Zip_Free(all);
}
} // namespace
