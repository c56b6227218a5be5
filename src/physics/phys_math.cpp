// The library's numerically particular routines: the one-step square root, the rotations and the
// re-orthonormalisation, whose thresholds and approximations the simulation's behaviour depends on.
#include "physics/phys_math.h"

#include <cmath>

float math::RSqrt(float x)
{
    return 1.0f / static_cast<float>(std::sqrt(static_cast<double>(x)));
}

// The estimate is 1/sqrt(x) rounded twice, which every IEEE machine computes alike (a hardware estimate
// differs between processors); the one Newton step follows it, so the root is the refined value the
// simulation's thresholds were set against, not the correctly rounded one.
float phys_sqrt(float x)
{
    if (x == 0.0f)
        return 0.0f;
    const float e = 1.0f / std::sqrt(x);
    const float r = (3.0f - x * e * e) * (0.5f * e);
    return x * r;
}

void make_rotate(math::Mat43& m, const math::Dir3& a, float c, float s)
{
    const float t = 1.0f - c;
    const float ax = a.v.x;
    const float ay = a.v.y;
    const float az = a.v.z;
    m.x.v = {t * ax * ax + c, t * ax * ay + s * az, t * ax * az - s * ay, 0.0f};
    m.y.v = {t * ax * ay - s * az, t * ay * ay + c, t * ay * az + s * ax, 0.0f};
    m.z.v = {t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c, 0.0f};
}

// The float sine and cosine give the same bits on every processor variant of the C library, which its
// double forms do not.
void make_rotate(math::Mat43* m, const math::Dir3& a_vel, float delta_t, float max_angle)
{
    const float nv = phys_sqrt(math::AbsSquared(a_vel));
    if (nv < 0.00001f)
    {
        *m = PHYS_IDENTITY_MATRIX;
        return;
    }
    const math::Dir3 ud = a_vel * (1.0f / nv);
    float angle = nv * delta_t;
    if (angle > max_angle)
        angle = max_angle;
    make_rotate(*m, ud, cosf(angle), sinf(angle));
}

void orthonormalize(math::Mat43* m)
{
    math::Dir3 x = m->x;
    math::Dir3 y = m->y;
    const float lx = phys_sqrt(math::AbsSquared(x));
    x.v.x /= lx;
    x.v.y /= lx;
    x.v.z /= lx;
    const float d = (y.v.x * x.v.x + y.v.y * x.v.y) + y.v.z * x.v.z;
    y -= x * d;
    const float ly = phys_sqrt(math::AbsSquared(y));
    y.v.x /= ly;
    y.v.y /= ly;
    y.v.z /= ly;
    m->x = x;
    m->y = y;
    m->z = math::Cross(x, y);
}
