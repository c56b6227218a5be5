// The minimal-standard generator with a shuffle table rebuilt on every draw: each draw depends on the
// seed alone, so it is reproducible from a time on both sides of the connection.
#include "bgame/bg_bullet_random.h"

#include <cmath>

namespace
{
constexpr int RAND_MULTIPLIER = 16807;
constexpr int RAND_MODULUS = 2147483647;
constexpr int RAND_QUOTIENT = 127773; // modulus / multiplier
constexpr int RAND_REMAINDER = 2836;  // modulus % multiplier
constexpr int SHUFFLE_SIZE = 32;
constexpr int SHUFFLE_DIVISOR = 1 + (RAND_MODULUS - 1) / SHUFFLE_SIZE;

// One step, without overflow (Schrage's method).
int RandomStep(int seed)
{
    const int k = seed / RAND_QUOTIENT;
    int next = RAND_MULTIPLIER * (seed - k * RAND_QUOTIENT) - RAND_REMAINDER * k;
    if (next < 0)
        next += RAND_MODULUS;
    return next;
}
} // namespace

float G_GoodRandomFloat(int* idum)
{
    // Negated as unsigned: the least int has no positive twin.
    int seed = (int)(0u - (unsigned)*idum);
    int table[SHUFFLE_SIZE];
    for (int step = SHUFFLE_SIZE + 7; step >= 0; --step)
    {
        seed = RandomStep(seed);
        if (step < SHUFFLE_SIZE)
            table[step] = seed;
    }
    seed = RandomStep(seed);
    *idum = seed;
    const int j = table[0] / SHUFFLE_DIVISOR;
    const float result = (float)table[j] / (float)RAND_MODULUS;
    constexpr float largest = 0.99999988f;
    return result > largest ? largest : result;
}

void Bullet_RandomDir(int time, float* x, float* y)
{
    int seed = time;
    const float theta = G_GoodRandomFloat(&seed) * 360.0f * (3.14159265358979f / 180.0f);
    const float r = G_GoodRandomFloat(&seed);
    *x = r * cosf(theta);
    *y = r * sinf(theta);
}
