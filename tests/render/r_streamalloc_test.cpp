// The texture stream slot caches: their sizes from the world's counts (defaults, the 96-slot cut), the
// choice of a cache by size, the order slots are handed out, eviction by priority, the swap of an
// image's record with its streamed version and back, and the flush.
#include "core/com_print.h"
#include "core/pmem.h"
#include "render/r_backend_data.h"
#include "render/r_streamalloc.h"
#include "render/r_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
class StreamAllocTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PMem_Init();
        savedWorld_ = rgp.world;
        world_ = std::make_unique<GfxWorld>();
        rgp.world = world_.get();
    }
    void TearDown() override
    {
        R_StreamAlloc_FreeMemory();
        rgp.world = savedWorld_;
    }

    void InitSlots(int8_t small, int8_t large)
    {
        world_->streamInfo.slotCount1 = small;
        world_->streamInfo.slotCount2 = large;
        R_StreamAlloc_InitMemory();
    }

    // What Com_Printf printed since the line start.
    static std::string PrintedSince(int start)
    {
        std::string text;
        for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
            text += com_consoleBuffer[line];
        return text;
    }

    static unsigned Alloc(unsigned size, EStreamPriority priority)
    {
        StreamAllocBlockInfo* block = nullptr;
        unsigned slot = 0;
        EXPECT_TRUE(R_StreamAlloc_Alloc(size, priority, &block, &slot));
        EXPECT_EQ(block, &gStreamBlocks[slot]);
        return slot;
    }

    // An image as the zone loader leaves one: resident levels, no slot.
    static GfxImage ResidentImage(const char* name, uint8_t* pixels)
    {
        GfxImage image{};
        image.mapType = 3;
        image.texture.Width = 64;
        image.texture.Height = 32;
        image.texture.TexelFormat = GX_TF_CMPR;
        image.texture.Levels = 4;
        image.texture.Data = pixels;
        image.texture.texObj.image = pixels;
        image.texture.texObj.width = 64;
        image.texture.texObj.height = 32;
        image.texture.texObj.maxLod = 3.0f;
        image.semantic = 2;
        image.cardMemory.platform = 1376;
        image.width = 64;
        image.height = 32;
        image.depth = 1;
        image.category = 3;
        image.pixels = pixels;
        image.baseSize = 1024;
        image.streamSlot = STREAM_NO_SLOT;
        image.streaming = 1;
        image.name = name;
        return image;
    }

    // Loads the slot's streamed record into the image as the streamer does once the read is in.
    static void InstallStreamed(unsigned slot, GfxImage* image)
    {
        R_StreamAlloc_SetLoadingImage(slot, image);
        GfxImage& header = gStreamBlocks[slot].streamedImage;
        header = GfxImage{};
        header.mapType = 3;
        header.texture.Width = 256;
        header.texture.Height = 128;
        header.texture.TexelFormat = GX_TF_CMPR;
        header.texture.Levels = 6;
        header.width = 256;
        header.height = 128;
        header.depth = 1;
        header.cardMemory.platform = 21824;
        R_StreamAlloc_SetImage(nullptr, slot, image);
    }

    static void ExpectSameImage(const GfxImage& a, const GfxImage& b)
    {
        EXPECT_EQ(a.mapType, b.mapType);
        EXPECT_EQ(a.texture.Width, b.texture.Width);
        EXPECT_EQ(a.texture.Height, b.texture.Height);
        EXPECT_EQ(a.texture.TexelFormat, b.texture.TexelFormat);
        EXPECT_EQ(a.texture.Levels, b.texture.Levels);
        EXPECT_EQ(a.texture.Data, b.texture.Data);
        EXPECT_EQ(a.texture.Palette, b.texture.Palette);
        EXPECT_EQ(a.texture.texObj.image, b.texture.texObj.image);
        EXPECT_EQ(a.texture.texObj.width, b.texture.texObj.width);
        EXPECT_EQ(a.texture.texObj.height, b.texture.texObj.height);
        EXPECT_EQ(a.texture.texObj.maxLod, b.texture.texObj.maxLod);
        EXPECT_EQ(a.semantic, b.semantic);
        EXPECT_EQ(a.cardMemory.platform, b.cardMemory.platform);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.depth, b.depth);
        EXPECT_EQ(a.category, b.category);
        EXPECT_EQ(a.pixels, b.pixels);
        EXPECT_EQ(a.baseSize, b.baseSize);
        EXPECT_EQ(a.streamSlot, b.streamSlot);
        EXPECT_EQ(a.streaming, b.streaming);
        EXPECT_EQ(a.name, b.name);
    }

    GfxWorld* savedWorld_ = nullptr;
    std::unique_ptr<GfxWorld> world_;
};

TEST_F(StreamAllocTest, TheWorldsCountsSizeTheCachesWithinNinetySixSlots)
{
    struct Case
    {
        int8_t small, large;
        int count1, count2;
        bool cut;
    };
    const Case cases[] = {
        {-1, -1, 32, 9, false},  // the defaults
        {4, 2, 4, 2, false},     // as asked
        {0, 0, 0, 0, false},     // no streaming
        {-2, -128, 0, 0, false}, // below -1 is none, never a huge size
        {-1, 64, 32, 64, false}, // exactly 96
        {50, 50, 50, 46, true},  // the large cache takes what is left
        {127, 127, 96, 0, true}, // the small cache alone fills the sets
        {-1, 100, 32, 64, true}, // a default counts towards the cut
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.small) << ", " << int(c.large));
        int start = com_consoleBufferCurLine;
        InitSlots(c.small, c.large);
        EXPECT_EQ(gStreamBufferSlotCount1, c.count1);
        EXPECT_EQ(gStreamBufferSlotCount2, c.count2);
        EXPECT_EQ(gStreamBufferTotalSlotCount, c.count1 + c.count2);
        EXPECT_EQ(PrintedSince(start).find("texture stream slots cut to") != std::string::npos, c.cut);
        for (int i = 0; i < STREAM_MAX_SLOTS; ++i)
        {
            const bool exists = i < c.count1 + c.count2;
            const uint32_t bit = 1u << (i % 32);
            EXPECT_EQ((gFreeBlocks[i / 32] & bit) != 0, exists) << i;
            EXPECT_EQ((gFreeBlocksUnusedInvMask[i / 32] & bit) != 0, exists) << i;
            EXPECT_EQ((gFreeBlocksUnusedMask[i / 32] & bit) != 0, !exists) << i;
            EXPECT_EQ((gFreeBlocksCache1Mask[i / 32] & bit) != 0, i < c.count1) << i;
        }
        // Every slot's data block lies inside its cache.
        for (int i = 0; i < c.count1 + c.count2; ++i)
        {
            uint8_t* block = R_StreamAlloc_GetDataBlock(i);
            if (i < c.count1)
                EXPECT_EQ(block, gStreamTextureBuf + 43968 * i);
            else
                EXPECT_EQ(block, gStreamTextureBuf2 + 87616 * (i - c.count1));
        }
        R_StreamAlloc_FreeMemory();
        EXPECT_EQ(gStreamBlocks, nullptr);
    }
}

TEST_F(StreamAllocTest, SmallSlotsTakeUpTo43968BytesAndTheLargeOnesTheRest)
{
    InitSlots(3, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gStreamTextureBuf) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gStreamTextureBuf2) % 32, 0u);
    EXPECT_LT(Alloc(43968, STREAM_PRIORITY_LOW), 3u);
    EXPECT_GE(Alloc(43969, STREAM_PRIORITY_LOW), 3u);
    EXPECT_LT(Alloc(1, STREAM_PRIORITY_LOW), 3u);
    EXPECT_GE(Alloc(87616, STREAM_PRIORITY_LOW), 3u);
    // Both large slots are used: a large request never falls back to a free small slot.
    StreamAllocBlockInfo* block = nullptr;
    unsigned slot = 0;
    EXPECT_FALSE(R_StreamAlloc_Alloc(43969, STREAM_PRIORITY_ZERO, &block, &slot));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(slot, 0xFFFFFFFFu);
}

TEST_F(StreamAllocTest, SlotsAreVisitedByWordsAscendingAndHighestFirstWithinAWord)
{
    struct Case
    {
        int8_t small, large;
        unsigned size;
        std::vector<unsigned> order;
    };
    std::vector<unsigned> small40;
    for (unsigned s = 32; s-- > 0;)
        small40.push_back(s);
    for (unsigned s = 40; s-- > 32;)
        small40.push_back(s);
    const Case cases[] = {
        {40, 0, 100, small40},
        {30, 4, 50000, {31, 30, 33, 32}}, // the large slots straddle the first word's end
        {64, 3, 50000, {66, 65, 64}},     // large slots in the third word only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.small) << ", " << int(c.large));
        InitSlots(c.small, c.large);
        std::vector<unsigned> order;
        for (size_t i = 0; i < c.order.size(); ++i)
            order.push_back(Alloc(c.size, STREAM_PRIORITY_LOW));
        EXPECT_EQ(order, c.order);
        R_StreamAlloc_FreeMemory();
    }
}

TEST_F(StreamAllocTest, ARequestEvictsOnlyASlotItOutranksTheLowestFirst)
{
    InitSlots(4, 0);
    std::vector<uint8_t> pixels(4 * 1024);
    GfxImage images[4];
    const char* names[4] = {"a", "b", "c", "d"};
    const EStreamPriority given[4] = {STREAM_PRIORITY_HIGH, STREAM_PRIORITY_LOW, STREAM_PRIORITY_MEDIUM,
                                      STREAM_PRIORITY_LOW};
    unsigned slots[4];
    for (int i = 0; i < 4; ++i)
    {
        images[i] = ResidentImage(names[i], &pixels[1024 * i]);
        slots[i] = Alloc(100, given[i]);
        InstallStreamed(slots[i], &images[i]);
    }
    ASSERT_EQ(slots[1], 2u);
    ASSERT_EQ(slots[3], 0u);

    // A low request outranks no low slot, and nothing above.
    StreamAllocBlockInfo* block = nullptr;
    unsigned slot = 0;
    EXPECT_FALSE(R_StreamAlloc_Alloc(100, STREAM_PRIORITY_LOW, &block, &slot));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(slot, 0xFFFFFFFFu);
    EXPECT_EQ(images[1].streamSlot, 2u);
    EXPECT_EQ(images[3].streamSlot, 0u);

    // An in-use request takes the lowest: of the two low slots, the one visited first (2 before 0).
    EXPECT_EQ(Alloc(100, STREAM_PRIORITY_IN_USE), 2u);
    ExpectSameImage(images[1], ResidentImage(names[1], &pixels[1024]));
    EXPECT_EQ(gStreamBlocks[2].priority, STREAM_PRIORITY_IN_USE);
    EXPECT_EQ(gStreamBlocks[2].ownerImage, nullptr);
    EXPECT_EQ(Alloc(100, STREAM_PRIORITY_IN_USE), 0u);
    ExpectSameImage(images[3], ResidentImage(names[3], &pixels[3072]));
    // Then the medium slot, then the high one; the in-use slots stay.
    EXPECT_EQ(Alloc(100, STREAM_PRIORITY_IN_USE), slots[2]);
    EXPECT_EQ(Alloc(100, STREAM_PRIORITY_IN_USE), slots[0]);
    EXPECT_FALSE(R_StreamAlloc_Alloc(100, STREAM_PRIORITY_IN_USE, &block, &slot));
}

TEST_F(StreamAllocTest, TheStreamedRecordReplacesTheImageAndAReleaseRestoresItExactly)
{
    InitSlots(2, 2);
    std::vector<uint8_t> pixels(1024);
    GfxImage image = ResidentImage("wall", pixels.data());
    const GfxImage resident = image;
    const unsigned slot = Alloc(60000, STREAM_PRIORITY_HIGH);
    InstallStreamed(slot, &image);

    uint8_t* texels = R_StreamAlloc_GetDataBlock(slot) + 96;
    EXPECT_TRUE(gStreamBlocks[slot].loaded);
    EXPECT_EQ(gStreamBlocks[slot].ownerImage, &image);
    EXPECT_EQ(image.texture.Width, 256);
    EXPECT_EQ(image.texture.Levels, 6);
    EXPECT_EQ(image.texture.Data, texels);
    EXPECT_EQ(image.pixels, texels);
    EXPECT_EQ(image.texture.texObj.image, texels);
    EXPECT_EQ(image.texture.texObj.width, 256);
    EXPECT_EQ(image.texture.texObj.maxLod, 7.0f); // the smaller side's log: 128 = 2^7
    EXPECT_EQ(image.streamSlot, slot);
    EXPECT_EQ(image.streaming, 1);
    EXPECT_EQ(image.name, resident.name);

    R_StreamAlloc_ReleaseImage(int(slot));
    ExpectSameImage(image, resident);
    EXPECT_FALSE(gStreamBlocks[slot].loaded);
    EXPECT_EQ(gStreamBlocks[slot].ownerImage, nullptr);
    EXPECT_NE(gFreeBlocks[0] & (1u << slot), 0u);
}

TEST_F(StreamAllocTest, AnUnfinishedLoadIsGivenBackWithItsImageUntouched)
{
    InitSlots(2, 0);
    std::vector<uint8_t> pixels(2048);
    // The slot first serves one image to the end, so its saved record is that image's.
    GfxImage first = ResidentImage("first", pixels.data());
    const unsigned slot = Alloc(100, STREAM_PRIORITY_LOW);
    InstallStreamed(slot, &first);
    R_StreamAlloc_ReleaseImage(int(slot));

    GfxImage second = ResidentImage("second", &pixels[1024]);
    const GfxImage resident = second;
    ASSERT_EQ(Alloc(100, STREAM_PRIORITY_LOW), slot);
    R_StreamAlloc_SetLoadingImage(slot, &second);
    EXPECT_EQ(second.streamSlot, slot);
    R_StreamAlloc_Release(slot);
    ExpectSameImage(second, resident);
    EXPECT_EQ(gStreamBlocks[slot].ownerImage, nullptr);
    EXPECT_NE(gFreeBlocks[0] & (1u << slot), 0u);

    // A flush while a load is still being read gives it back the same way: the image keeps its own
    // record and does not take the one the slot saved for its earlier owner.
    ASSERT_EQ(Alloc(100, STREAM_PRIORITY_LOW), slot);
    R_StreamAlloc_SetLoadingImage(slot, &second);
    R_StreamAlloc_Flush();
    ExpectSameImage(second, resident);
    EXPECT_EQ(gStreamBlocks[slot].ownerImage, nullptr);
}

TEST_F(StreamAllocTest, AFlushPrintsAndGivesBackEveryUsedSlot)
{
    InitSlots(3, 1);
    std::vector<uint8_t> pixels(3072);
    const char* names[3] = {"a", "b", "c"};
    GfxImage images[3] = {ResidentImage(names[0], pixels.data()), ResidentImage(names[1], &pixels[1024]),
                          ResidentImage(names[2], &pixels[2048])};
    InstallStreamed(Alloc(100, STREAM_PRIORITY_HIGH), &images[0]);
    InstallStreamed(Alloc(50000, STREAM_PRIORITY_LOW), &images[1]);
    Alloc(100, STREAM_PRIORITY_LOW); // taken, not yet serving anyone

    int start = com_consoleBufferCurLine;
    R_StreamAlloc_Flush();
    EXPECT_EQ(PrintedSince(start), "R_StreamAlloc_Flush() \n");
    EXPECT_EQ(gFreeBlocks[0], 0xFu);
    ExpectSameImage(images[0], ResidentImage(names[0], pixels.data()));
    ExpectSameImage(images[1], ResidentImage(names[1], &pixels[1024]));
    ExpectSameImage(images[2], ResidentImage(names[2], &pixels[2048]));
}
} // namespace
