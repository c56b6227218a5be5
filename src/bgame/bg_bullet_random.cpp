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
constexpr float PI = 3.14159265358979f;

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
    const double result = (double)table[j] * (1.0 / (double)RAND_MODULUS);
    constexpr double largest = 1.0 - 1.2e-7;
    return (float)(result > largest ? largest : result);
}

float Bullet_FastCos(float angle)
{
    const float turns = fabsf(angle) / (2.0f * PI);
    const float t = fabsf(turns - floorf(turns) - 0.5f) - 0.25f;
    const float t2 = t * t;
    return t * (6.2831850f + t2 * (-41.341675f + t2 * (81.602226f + t2 * (-76.574959f + t2 * 39.710659f))));
}

void Bullet_RandomDir(int time, float* x, float* y)
{
    int seed = time;
    const float theta = G_GoodRandomFloat(&seed) * 360.0f * (PI / 180.0f);
    const float r = G_GoodRandomFloat(&seed);
    *x = r * Bullet_FastCos(theta);
    *y = r * Bullet_FastCos(theta + 1.5f * PI);
}

void CG_BulletEndpos(int randSeed, float spread, const float* start, float* end, float* dir,
                     const float* forwardDir, const float* rightDir, const float* upDir, float maxRange)
{
    const float aimOffset = tanf(spread * (PI / 180.0f)) * maxRange;
    float x;
    float y;
    Bullet_RandomDir(randSeed, &x, &y);
    x *= aimOffset;
    y *= aimOffset;
    for (int i = 0; i < 3; ++i)
        end[i] = start[i] + maxRange * forwardDir[i] + x * rightDir[i] + y * upDir[i];
    if (!dir)
        return;
    float length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        dir[i] = end[i] - start[i];
        length += dir[i] * dir[i];
    }
    length = sqrtf(length);
    const float divisor = length != 0.0f ? length : 1.0f;
    for (int i = 0; i < 3; ++i)
        dir[i] /= divisor;
}
