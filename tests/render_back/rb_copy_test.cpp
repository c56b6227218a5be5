// The locked-cache copy over block, line and byte remainders, and the 32-bit fill.
#include "render_back/rb_copy.h"

#include "host/gx/gx_control.h"
#include "host/lc/lc.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t GUARD_BYTES = 64;

class LockedCacheCopyTest : public ::testing::Test
{
  protected:
    // DMA reaches only GPU-visible memory.
    std::vector<uint8_t> src = std::vector<uint8_t>(3 * 4096 + 128);
    std::vector<uint8_t> dst = std::vector<uint8_t>(3 * 4096 + 128 + GUARD_BYTES);

    void SetUp() override
    {
        GXHostResetForTest();
        GXHostRegisterGpuRange(src.data(), uint32_t(src.size()), "copy source");
        GXHostRegisterGpuRange(dst.data(), uint32_t(dst.size()), "copy destination");
        LCEnable();
    }
    void TearDown() override
    {
        LCDisable();
        GXHostResetForTest();
    }
};

TEST_F(LockedCacheCopyTest, EveryByteArrivesAndNothingPastTheEnd)
{
    // Bytes short of a line alone; a block and a tail; a block and a line; blocks, lines and a tail.
    for (uint32_t bytes : {10u, 4100u, 4128u, 2 * 4096u + 3 * 32u + 31u, 31u, 32u})
    {
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 7 + bytes);
        std::fill(dst.begin(), dst.end(), 0xCC);
        memcpy_lockedcache(dst.data(), src.data(), bytes);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < bytes; ++i)
            wrong += dst[i] != src[i];
        EXPECT_EQ(wrong, 0u) << bytes << " bytes";
        for (uint32_t i = bytes; i < bytes + GUARD_BYTES; ++i)
            ASSERT_EQ(dst[i], 0xCC) << bytes << " bytes: byte " << i << " written";
    }
}

TEST(Memset32, FillsWholeWordsOnly)
{
    uint32_t words[4] = {1, 2, 3, 4};
    memset32(words, 0xEB80EB80, 11); // two words; the third's bytes stay
    EXPECT_EQ(words[0], 0xEB80EB80u);
    EXPECT_EQ(words[1], 0xEB80EB80u);
    EXPECT_EQ(words[2], 3u);
    memset32(words + 3, 0, 3);
    EXPECT_EQ(words[3], 4u);
}
} // namespace
