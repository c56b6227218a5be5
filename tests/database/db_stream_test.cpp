// The load stream: positions, alignment, the block rules, the position stack, pointer codes, and the
// limits a corrupt file must not get past.
#include "support/fastfile_support.h"

#include "core/pmem.h"

#include <cstring>

namespace
{
// Gives each test one load whose content it chooses, stopped just after the file's header. The
// tests then drive the stream by hand: push a block, load pieces, pop.
class StreamTest : public DatabaseTest
{
  protected:
    // A member because the load opened over these bytes goes on after Begin returns.
    std::vector<uint8_t> file;
    XBlock blocks[DB_BLOCK_COUNT] = {};
    uint8_t* ring = nullptr;
    DBFile* f = nullptr;

    // Starts a load over content that follows an XFile with these block sizes.
    void Begin(const uint32_t sizes[8], const std::vector<uint8_t>& content)
    {
        // The header and the content are joined first and then wrapped, so the content follows
        // directly after the header once inflated.
        std::vector<uint8_t> c;
        FF_PutXFile(c, sizes);
        c.insert(c.end(), content.begin(), content.end());
        file = FF_WrapFile(c);
        // The ring buffer is taken from the high end of memory and the zone's scope is opened at
        // the low end, so the two do not meet. The blocks then come from the low end, which the
        // test of dirty memory depends on.
        PMem_BeginAlloc("FileBuf", PHYS_ALLOC_HIGH, TRACK_FASTFILE);
        ring = (uint8_t*)PMem_AllocNamed(DB_RING_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "g_fileBuf",
                                         TRACK_FASTFILE);
        PMem_BeginAlloc("zone", PHYS_ALLOC_LOW, TRACK_FASTFILE);
        f = DB_OpenMemoryFile(file.data(), (int64_t)file.size());
        DB_LoadXFile("", f, "zone", blocks, nullptr, ring, 0);
        // Reads the header with the block sizes; afterwards the next byte of the stream is the
        // first of the content.
        DB_LoadXFileHeaderForTest();
    }

    void TearDown() override
    {
        // The load is cancelled before its file is closed, and the base class cleans up last.
        DB_CancelLoadXFile();
        DB_CloseFile(f);
        DatabaseTest::TearDown();
    }
};

std::vector<uint8_t> Ints(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> v;
    for (uint32_t x : values)
        FF_PutU32(v, x);
    return v;
}

// Copies the bytes, so the read is valid whatever type and alignment the memory has.
int ReadInt(const void* p)
{
    int v;
    memcpy(&v, p, 4);
    return v;
}

TEST_F(StreamTest, AnInlineRecordIsAlignedAndSwapped)
{
    uint32_t sizes[8] = {0, 0, 0, 0, 64, 0, 0, 0};
    std::vector<uint8_t> c = {0x7f};
    std::vector<uint8_t> more = Ints({0x01020304});
    c.insert(c.end(), more.begin(), more.end());
    Begin(sizes, c);
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    uint8_t* b = (uint8_t*)DB_LoadPiece(&db_type_raw_byte, 1);
    EXPECT_EQ(*b, 0x7f);
    int* p = (int*)DB_LoadPiece(&db_type_int, 1);
    // The file holds 5 bytes without a gap, but the block position goes 1, rounded up to 4, plus 4
    // for the int, which is 8.
    EXPECT_EQ(DB_GetStoredStreamPos(XFILE_BLOCK_VIRTUAL), 8u);
    EXPECT_EQ((uintptr_t)p % 4, 0u);
    EXPECT_EQ(ReadInt(p), 0x01020304);
    DB_PopStreamPos();
}

TEST_F(StreamTest, AlignmentGapsReadAsZeroInReusedBlockMemory)
{
    // Memory an earlier user left dirty: block memory is not cleared when it is taken, so the gap the
    // int's alignment skips must be cleared by the stream itself.
    PMem_BeginAlloc("dirt", PHYS_ALLOC_LOW, TRACK_FASTFILE);
    uint8_t* dirt = (uint8_t*)PMem_AllocNamed(65536, 128, PHYS_MEM2, PHYS_ALLOC_LOW, "dirt", TRACK_FASTFILE);
    memset(dirt, 0xAB, 65536);
    PMem_EndAlloc("dirt", PHYS_ALLOC_LOW);
    // Freed before Begin, so that the zone's block is given this same memory with the 0xAB bytes
    // still in it.
    PMem_Free("dirt", PHYS_ALLOC_LOW);

    uint32_t sizes[8] = {0, 0, 0, 0, 64, 0, 0, 0};
    std::vector<uint8_t> c = {0x7f};
    std::vector<uint8_t> more = Ints({0x01020304});
    c.insert(c.end(), more.begin(), more.end());
    Begin(sizes, c);
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    uint8_t* b = (uint8_t*)DB_LoadPiece(&db_type_raw_byte, 1);
    // The test proves nothing unless the block really starts on the dirty bytes, so this is
    // asserted before the gap is examined.
    ASSERT_EQ(b, dirt); // the block took the dirty memory
    uint8_t* p = (uint8_t*)DB_LoadPiece(&db_type_int, 1);
    ASSERT_EQ(p, b + 4);
    EXPECT_EQ(b[0], 0x7f);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(ReadInt(p), 0x01020304);
    DB_PopStreamPos();
}

TEST_F(StreamTest, BlockRulesAndReferenceCodes)
{
    uint32_t sizes[8] = {256, 64, 64, 64, 64, 0, 0, 0};
    Begin(sizes, Ints({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(blocks[5].data, nullptr);
    EXPECT_EQ(blocks[5].size, 0u);

    // Runtime data is zero and reads nothing.
    DB_PushStreamPos(XFILE_BLOCK_RUNTIME);
    // That nothing was read shows further down, where the first piece of the virtual block still
    // gets 1, the first int of the content.
    int* zero = (int*)DB_LoadPiece(&db_type_int, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zero[i], 0);
    DB_PopStreamPos();

    // Deferred pieces: two in block 3, one in block 2, read after everything else in that order.
    DB_PushStreamPos(XFILE_BLOCK_PHYSICAL_RUNTIME);
    // Space and address are given out at once, but the value arrives with Load_DelayStream; until
    // then the int reads 0.
    int* a = (int*)DB_LoadPiece(&db_type_int, 1);
    DB_PushStreamPos(XFILE_BLOCK_LARGE_RUNTIME);
    DB_LoadPiece(&db_type_raw_byte, 16);
    DB_PopStreamPos();
    int* b = (int*)DB_LoadPiece(&db_type_int, 1);
    DB_PopStreamPos();
    DB_PushStreamPos(XFILE_BLOCK_LARGE_RUNTIME);
    int* c = (int*)DB_LoadPiece(&db_type_int, 1);
    DB_PopStreamPos();
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    int* now = (int*)DB_LoadPiece(&db_type_int, 1);
    DB_PopStreamPos();
    EXPECT_EQ(ReadInt(now), 1);
    EXPECT_EQ(ReadInt(a), 0);
    // The 16 raw bytes of block 2 came first in the delay list: 2, 3, 4, 5.
    Load_DelayStream();
    // Deferred pieces are filled in the order they were placed, across blocks: a takes 2, the 16
    // raw bytes take 3 to 6, b takes 7 and c takes 8.
    EXPECT_EQ(ReadInt(a), 2);
    EXPECT_EQ(ReadInt(b), 7);
    EXPECT_EQ(ReadInt(c), 8);

    // (2 << 29) + 16 + 1 names the int placed at offset 16 of block 2.
    EXPECT_EQ(DB_ConvertOffsetToPointer((2u << 29) + 16 + 1, &db_type_int), c);
    EXPECT_EQ(DB_ConvertOffsetToPointer(DB_MakeReferenceCode(3, 0), &db_type_int), a);
    EXPECT_EQ(DB_ConvertOffsetToPointer(DB_MakeReferenceCode(3, 4), &db_type_int), b);
}

TEST_F(StreamTest, PoppingBlockZeroReleasesItsSpace)
{
    uint32_t sizes[8] = {256, 0, 0, 0, 0, 0, 0, 0};
    Begin(sizes, std::vector<uint8_t>(200, 9));
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    DB_LoadPiece(&db_type_raw_byte, 20);
    DB_PushStreamPos(XFILE_BLOCK_TEMP);
    DB_LoadPiece(&db_type_raw_byte, 100);
    // A second push of block 0 goes on where the first stands, 20 + 100 = 120, and its pop returns
    // to 20.
    EXPECT_EQ(DB_GetStoredStreamPos(0), 120u);
    DB_PopStreamPos();
    EXPECT_EQ(DB_GetStoredStreamPos(0), 20u);
    // What lay in the released space can no longer be referred to.
    EXPECT_CORRUPT_ZONE("zone", "pointer outside the data placed so far",
                        DB_ConvertOffsetToPointer(DB_MakeReferenceCode(0, 50), &db_type_raw_byte));
}

TEST_F(StreamTest, CorruptCodesAndLimitsEndTheLoad)
{
    struct Case
    {
        const char* reason;
        void (*run)();
    };
    // All cases start with two ints at offsets 0 to 7 of block 4, so offset 60 is not placed yet,
    // offset 2 lies inside an int, and offset 8 is where DB_InsertPointer puts its cell. With
    // 0x40000000 entries of 4 bytes or more, the size no longer fits 32 bits and must not wrap
    // round to a small one.
    Case cases[] = {
        {"pointer outside the data placed so far",
         [] { DB_ConvertOffsetToPointer(DB_MakeReferenceCode(4, 60), &db_type_int); }},
        {"pointer outside the data placed so far",
         [] { DB_ConvertOffsetToPointer(DB_MakeReferenceCode(7, 0), &db_type_int); }},
        {"pointer to data of another type",
         [] { DB_ConvertOffsetToPointer(DB_MakeReferenceCode(4, 0), &db_type_XString); }},
        {"pointer to data of another type",
         [] { DB_ConvertOffsetToPointer(DB_MakeReferenceCode(4, 2), &db_type_int); }},
        {"string pointer to data that is not a string",
         [] { DB_ConvertOffsetToPointer(DB_MakeReferenceCode(4, 0), &db_type_char); }},
        {"asset reference to data that is not an asset",
         [] { DB_ConvertOffsetToAlias(DB_MakeReferenceCode(4, 0), ASSET_TYPE_MATERIAL); }},
        {"asset reference to an asset not loaded yet",
         []
         {
             // The cell is reserved but no asset has been stored in it, as when a record refers to
             // an asset that is still loading.
             DB_InsertPointer(ASSET_TYPE_MATERIAL);
             DB_ConvertOffsetToAlias(DB_MakeReferenceCode(4, 8), ASSET_TYPE_MATERIAL);
         }},
        // A material's technique set named through an image's alias would be read as a technique set.
        {"asset reference to an asset of another type",
         []
         {
             static int image;
             *DB_InsertPointer(ASSET_TYPE_IMAGE) = &image;
             DB_ConvertOffsetToAlias(DB_MakeReferenceCode(4, 8), ASSET_TYPE_TECHNIQUE_SET);
         }},
        {"data past the end of its block", [] { DB_LoadPiece(&db_type_int, 100); }},
        {"data past the end of its block", [] { DB_LoadPiece(&db_type_PackIndexEntry, 0x40000000u); }},
        {"records nest too deeply",
         []
         {
             // Runs one time more than the stack has places, so the last push must be refused.
             for (int i = 0; i <= DB_STREAM_STACK_SIZE; ++i)
                 DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
         }},
        {"too many deferred pieces",
         []
         {
             // Block 2 gets 8192 bytes in this test, so these one-byte pieces run into the limit
             // of the delay list and not the end of the block.
             DB_PushStreamPos(XFILE_BLOCK_LARGE_RUNTIME);
             for (int i = 0; i <= DB_STREAM_DELAY_SIZE; ++i)
                 DB_LoadPiece(&db_type_raw_byte, 1);
         }},
        {"deferred data holds pointers",
         []
         {
             DB_PushStreamPos(XFILE_BLOCK_LARGE_RUNTIME);
             DB_LoadPiece(&db_type_XString, 1);
         }},
    };
    for (Case& c : cases)
    {
        uint32_t sizes[8] = {0, 0, 8192, 0, 64, 0, 0, 0};
        Begin(sizes, Ints({1, 2, 3}));
        DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
        DB_LoadPiece(&db_type_int, 2);
        EXPECT_CORRUPT_ZONE("zone", c.reason, c.run());
        DB_CancelLoadXFile();
        DB_CloseFile(f);
        // Each case closes its own file, so the pointer is cleared for TearDown; the memory reset
        // below lets the next Begin allocate afresh.
        f = nullptr;
        DB_MemResetForTest();
    }
}

TEST_F(StreamTest, AStringPastItsBlockEndsTheLoad)
{
    // The content holds the whole string of 6 bytes, so it is the 4-byte block, not the end of the
    // file, that stops the load.
    uint32_t sizes[8] = {0, 0, 0, 0, 4, 0, 0, 0};
    std::vector<uint8_t> c = {'a', 'b', 'c', 'd', 'e', 0};
    Begin(sizes, c);
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    EXPECT_CORRUPT_ZONE("zone", "string past the end of its block", Load_XStringCustom());
}

TEST_F(StreamTest, ABlockGrowsWhenNativeRecordsOutgrowIt)
{
    // Native string cells are twice their stored size; many small records pad further.
    uint32_t sizes[8] = {0, 0, 0, 0, 4 * 4000, 0, 0, 0};
    Begin(sizes, std::vector<uint8_t>(4 * 4000, 0));
    DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    for (int i = 0; i < 4000; ++i)
    {
        void* cell = DB_LoadPiece(&db_type_XString, 1);
        EXPECT_EQ((uintptr_t)cell % alignof(void*), 0u);
    }
    // Positions count stored sizes, 4000 cells of 4 bytes, however much room the native cells
    // take. Reference codes in a file are made from stored offsets, so this count must not follow
    // the native layout.
    EXPECT_EQ(DB_GetStoredStreamPos(XFILE_BLOCK_VIRTUAL), 16000u);
}
} // namespace
