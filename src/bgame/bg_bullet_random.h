// The bullets' random directions: a seed-driven sequence that the server and the client both draw from,
// so a pellet fired at a given time takes the same path on either side.
#pragma once

// A float from 0 to at most 0.99999988 from the seed; the seed moves on. A seed of 0 stays 0 and gives 0.
float G_GoodRandomFloat(int* idum);
// A point of the unit disc from the time's seed: angle first, then radius (not square-rooted, so the
// points gather towards the centre).
void Bullet_RandomDir(int time, float* x, float* y);
// The cosine both sides' pellets use: a polynomial over the quarter period, cheap and the same on every
// machine that rounds single-precision floats alike.
float Bullet_FastCos(float angle);
// The end of a pellet maxRange ahead of start along forwardDir, pushed off the aim by the seed's point of
// the disc scaled to the spread's cone (degrees) along rightDir and upDir; dir (may be null) becomes the
// unit direction from start to end.
void CG_BulletEndpos(int randSeed, float spread, const float* start, float* end, float* dir,
                     const float* forwardDir, const float* rightDir, const float* upDir, float maxRange);
