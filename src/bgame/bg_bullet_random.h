// The bullets' random directions: a seed-driven sequence that the server and the client both draw from,
// so a pellet fired at a given time takes the same path on either side.
#pragma once

// A float above 0 and at most 0.99999988 from the seed; the seed moves on.
float G_GoodRandomFloat(int* idum);
// A point of the unit disc from the time's seed: angle first, then radius (not square-rooted, so the
// points gather towards the centre).
void Bullet_RandomDir(int time, float* x, float* y);
