#include "game/g_random.h"

#include <cstdint>

namespace
{
// The state before the game seeds it.
unsigned int holdrand = 0x89ABCDEFu;
} // namespace

void G_srand(unsigned int seed)
{
    holdrand = seed;
}

unsigned int G_GetRandomSeed()
{
    return holdrand;
}

int G_rand()
{
    holdrand = holdrand * 214013u + 2531011u;
    return static_cast<int>(holdrand >> 17);
}

int G_irand(int min, int max)
{
    // The span is taken in 64 bits too, so that a range wider than an int does not overflow.
    const int64_t r = G_rand();
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<int>(min + ((span * r) >> 15));
}

float G_flrand(float min, float max)
{
    const float r = static_cast<float>(G_rand());
    return min + (max - min) * r / 32768.0f;
}

float G_random()
{
    return static_cast<float>(G_rand()) / 32768.0f;
}

float G_crandom()
{
    return 2.0f * G_random() - 1.0f;
}
