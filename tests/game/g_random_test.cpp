// The game's generator: its seeded sequence, the state a save stores, and the ranges of its forms.
#include "game/g_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The sequence as the rule gives it, computed here independently of the code under test.
std::vector<int> Sequence(unsigned int seed, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
    {
        seed = seed * 214013u + 2531011u;
        out.push_back(static_cast<int>(seed >> 17));
    }
    return out;
}

TEST(GameRandomTest, ASeededSequenceRepeatsAndResumesFromTheStoredState)
{
    G_srand(0);
    EXPECT_EQ(G_rand(), 19); // 2,531,011 >> 17
    G_srand(12345);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.push_back(G_rand());
    EXPECT_EQ(drawn, Sequence(12345, 5));
    // A save keeps the state; loading it goes on with the same draws.
    const unsigned int stored = G_GetRandomSeed();
    const std::vector<int> next = Sequence(stored, 3);
    G_srand(999);
    G_rand();
    G_srand(stored);
    EXPECT_EQ((std::vector<int>{G_rand(), G_rand(), G_rand()}), next);
}

TEST(GameRandomTest, TheFormsStayInTheirRanges)
{
    G_srand(7);
    for (int i = 0; i < 20000; ++i)
    {
        EXPECT_EQ(G_irand(5, 5), 5);
        const int r = G_irand(0, 10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        const float f = G_random();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        const float c = G_crandom();
        ASSERT_GE(c, -1.0f);
        ASSERT_LT(c, 1.0f);
        const float fl = G_flrand(-3.0f, 5.0f);
        ASSERT_GE(fl, -3.0f);
        ASSERT_LT(fl, 5.0f);
    }
    // Large spans take the product in 64 bits.
    G_srand(0xFFFFFFFFu);
    const int wide = G_irand(-2000000000, 2000000000);
    EXPECT_GE(wide, -2000000000);
    EXPECT_LT(wide, 2000000000);
}

} // namespace
