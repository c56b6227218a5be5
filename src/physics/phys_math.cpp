// The library's numerically particular routines: the one-step square root, the rotations and the
// re-orthonormalisation, whose thresholds and approximations the simulation's behaviour depends on.
#include "physics/phys_math.h"

float math::RSqrt(float) { return 0.0f; }
float phys_sqrt(float) { return 0.0f; }
void make_rotate(math::Mat43&, const math::Dir3&, float, float) {}
void make_rotate(math::Mat43* m, const math::Dir3&, float, float) { *m = PHYS_IDENTITY_MATRIX; }
void orthonormalize(math::Mat43*) {}
