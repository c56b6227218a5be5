// The bullets' shared random sequence: values and seeds fixed for all time, since the client redraws the
// server's pellets from the same seeds.
#include "bgame/bg_bullet_random.h"

#include <gtest/gtest.h>

namespace
{
// One variable carries the seed through both draws, since G_GoodRandomFloat replaces it in place:
// seed 1 becomes 1616971680, and the second draw starts from that value.
TEST(BulletRandomTest, DrawsAndSeedsMatchTheFixedSequence)
{
    struct Case
    {
        int seed;
        float first;
        int seedAfterFirst;
        float second;
        int seedAfterSecond;
    };
    const Case cases[] = {
        {1, 0.933157742f, 1616971680, 0.35926497f, 269220094},
        {1000, 0.584349275f, 2063977456, 0.264979303f, 784638125},
        {123456, 0.581639349f, 1218351901, 0.0126202069f, 231520245},
        {-5, 0.172860548f, 505076188, 0.62546581f, 801383177},
    };
    for (const Case& c : cases)
    {
        int seed = c.seed;
        EXPECT_FLOAT_EQ(G_GoodRandomFloat(&seed), c.first) << c.seed;
        // The seed is compared exactly while the drawn float has a few units of rounding, because
        // a seed off by one would change the draws that follow it.
        EXPECT_EQ(seed, c.seedAfterFirst) << c.seed;
        EXPECT_FLOAT_EQ(G_GoodRandomFloat(&seed), c.second) << c.seed;
        EXPECT_EQ(seed, c.seedAfterSecond) << c.seed;
    }
}

TEST(BulletRandomTest, DirectionsOfTheDiscMatchTheFixedSequence)
{
    struct Case
    {
        int time;
        float x;
        float y;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f},
        {1, 0.3280435f, -0.1464882f},
        {2, -0.7998169f, 0.1235694f},
        {1000, -0.2286284f, -0.1339518f},
        {50000, -0.3380373f, 0.0520115f},
    };
    for (const Case& c : cases)
    {
        float x;
        float y;
        Bullet_RandomDir(c.time, &x, &y);
        // The tolerance is absolute, as the expected value at time 0 is 0 on both axes and a
        // relative one would leave no room there.
        EXPECT_NEAR(x, c.x, 1e-6f) << c.time;
        EXPECT_NEAR(y, c.y, 1e-6f) << c.time;
    }
}
} // namespace
