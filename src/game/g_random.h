// The game's pseudo-random generator: one seeded sequence shared by every draw, stored with saved games,
// so the order of the draws is behaviour.
#pragma once

void G_srand(unsigned int seed);
unsigned int G_GetRandomSeed();
// 0 to 32,767.
int G_rand();
// In [min, max) for min < max; min when they are equal.
int G_irand(int min, int max);
float G_flrand(float min, float max);
// In [0, 1), and 2 G_random - 1 in [-1, 1).
float G_random();
float G_crandom();
