// The rigid-body library's value types: four-float vectors, points, quaternions and matrices of four-float
// rows, with row vectors multiplying from the left (a local point p is p.x*x + p.y*y + p.z*z + w). Sums keep
// their written order so that every machine rounds them alike.
#pragma once

#include "core/kx_float4.h"

namespace math
{
struct alignas(16) Dir3
{
    Float4 v;

    // Trivial, as the records that hold these are: a record value-initialised with {} starts at zero, a
    // default-initialised one as its memory was.
    Dir3() = default;
    Dir3(float x, float y, float z) : v{x, y, z, 0.0f} {}
    explicit Dir3(const float& s) : v{s, s, s, s} {}
    constexpr Dir3(const Float4& f) : v(f) {}

    float GetX() const { return v.x; }
    float GetY() const { return v.y; }
    float GetZ() const { return v.z; }
    float& operator[](unsigned long i) { return (&v.x)[i]; }
    const float& operator[](unsigned long i) const { return (&v.x)[i]; }

    Dir3& operator+=(const Dir3& b)
    {
        v.x += b.v.x;
        v.y += b.v.y;
        v.z += b.v.z;
        v.w += b.v.w;
        return *this;
    }
    Dir3& operator-=(const Dir3& b)
    {
        v.x -= b.v.x;
        v.y -= b.v.y;
        v.z -= b.v.z;
        v.w -= b.v.w;
        return *this;
    }
    Dir3& operator*=(float s)
    {
        v.x *= s;
        v.y *= s;
        v.z *= s;
        v.w *= s;
        return *this;
    }
};

struct alignas(16) Position3
{
    Float4 v;

    Position3() = default;
    Position3(float x, float y, float z) : v{x, y, z, 0.0f} {}
    constexpr Position3(const Float4& f) : v(f) {}
    Position3& operator=(const Dir3& d)
    {
        v = d.v;
        return *this;
    }
    Position3& operator+=(const Dir3& d)
    {
        v.x += d.v.x;
        v.y += d.v.y;
        v.z += d.v.z;
        v.w += d.v.w;
        return *this;
    }
    float GetX() const { return v.x; }
    float GetY() const { return v.y; }
    float GetZ() const { return v.z; }
};

struct alignas(16) Vector4
{
    Float4 v;

    Vector4() {}
    explicit Vector4(const Dir3& d) : v{d.v.x, d.v.y, d.v.z, 0.0f} {}
    float GetX() const { return v.x; }
    float GetY() const { return v.y; }
    float GetZ() const { return v.z; }
};

struct alignas(16) Quaternion
{
    Float4 v; // vector part in x, y, z; scalar part in w

    Quaternion() {}
    Quaternion(float x, float y, float z, float w) : v{x, y, z, w} {}
};

struct alignas(16) DiagMat33
{
    Float4 v; // the diagonal in x, y, z
};

struct Mat33
{
    Dir3 x, y, z;

    const Dir3& GetX() const { return x; }
    const Dir3& GetY() const { return y; }
    const Dir3& GetZ() const { return z; }
};

// A rigid transform: rows x, y, z are the local axes in world space and w the origin.
struct Mat43
{
    Dir3 x, y, z;
    Position3 w;

    Mat43() = default;
    constexpr Mat43(const Float4& rx, const Float4& ry, const Float4& rz, const Float4& rw)
        : x(rx), y(ry), z(rz), w(rw)
    {
    }

    Dir3 GetX() const { return x; }
    Dir3 GetY() const { return y; }
    Dir3 GetZ() const { return z; }
    Position3 GetW() const { return w; }
    void SetX(const Dir3& d) { x = d; }
    void SetY(const Dir3& d) { y = d; }
    void SetZ(const Dir3& d) { z = d; }
    void SetW(const Position3& p) { w = p; }
    void SetM33(const Mat33& m)
    {
        x = m.x;
        y = m.y;
        z = m.z;
    }
};

inline Dir3 Dir3_Zero() { return Dir3(Float4_Zero); }
inline Dir3 UnitDirX() { return Dir3(Float4_XAxis); }
inline Dir3 UnitDirY() { return Dir3(Float4_YAxis); }
inline Dir3 UnitDirZ() { return Dir3(Float4_ZAxis); }

inline Dir3 operator+(const Dir3& a, const Dir3& b)
{
    Dir3 r = a;
    r += b;
    return r;
}
inline Dir3 operator-(const Dir3& a, const Dir3& b)
{
    Dir3 r = a;
    r -= b;
    return r;
}
inline Dir3 operator-(const Dir3& a)
{
    Dir3 r;
    r.v = {-a.v.x, -a.v.y, -a.v.z, -a.v.w};
    return r;
}
inline Dir3 operator-(const Position3& a, const Position3& b)
{
    Dir3 r;
    r.v = {a.v.x - b.v.x, a.v.y - b.v.y, a.v.z - b.v.z, a.v.w - b.v.w};
    return r;
}
inline Position3 operator+(const Position3& a, const Dir3& b)
{
    Position3 r = a;
    r += b;
    return r;
}
inline Position3 operator-(const Position3& a, const Dir3& b)
{
    Position3 r;
    r.v = {a.v.x - b.v.x, a.v.y - b.v.y, a.v.z - b.v.z, a.v.w - b.v.w};
    return r;
}
inline Dir3 operator*(float s, const Dir3& a)
{
    Dir3 r = a;
    r *= s;
    return r;
}
inline Dir3 operator*(const Dir3& a, float s) { return s * a; }
inline Quaternion operator*(const Quaternion& q, float s) { return Quaternion(q.v.x * s, q.v.y * s, q.v.z * s, q.v.w * s); }
inline Dir3 operator*(const Dir3& a, const DiagMat33& d)
{
    Dir3 r;
    r.v = {a.v.x * d.v.x, a.v.y * d.v.y, a.v.z * d.v.z, a.v.w * d.v.w};
    return r;
}

inline float Dot(const Dir3& a, const Dir3& b) { return (a.v.x * b.v.x + a.v.y * b.v.y) + a.v.z * b.v.z; }
inline float AbsSquared(const Dir3& a) { return (a.v.x * a.v.x + a.v.y * a.v.y) + a.v.z * a.v.z; }
inline Dir3 Cross(const Dir3& a, const Dir3& b)
{
    return Dir3(a.v.y * b.v.z - a.v.z * b.v.y, a.v.z * b.v.x - a.v.x * b.v.z, a.v.x * b.v.y - a.v.y * b.v.x);
}
// The fourth lane is not a reciprocal of anything; it is left 0.
inline Dir3 Inv(const Dir3& a) { return Dir3(1.0f / a.v.x, 1.0f / a.v.y, 1.0f / a.v.z); }

inline Mat33 operator*(const Mat33& a, const Mat33& b)
{
    const Dir3* ar[3] = {&a.x, &a.y, &a.z};
    const Dir3* br[3] = {&b.x, &b.y, &b.z};
    Mat33 r;
    Dir3* rr[3] = {&r.x, &r.y, &r.z};
    for (int i = 0; i < 3; ++i)
    {
        rr[i]->v.w = 0.0f;
        for (int j = 0; j < 3; ++j)
            (*rr[i])[j] = ((*ar[i])[0] * (*br[0])[j] + (*ar[i])[1] * (*br[1])[j]) + (*ar[i])[2] * (*br[2])[j];
    }
    return r;
}
// Rotation only; the fourth lane of the result is 0.
inline Dir3 operator*(const Dir3& v, const Mat43& m)
{
    return Dir3((v.v.x * m.x.v.x + v.v.y * m.y.v.x) + v.v.z * m.z.v.x,
                (v.v.x * m.x.v.y + v.v.y * m.y.v.y) + v.v.z * m.z.v.y,
                (v.v.x * m.x.v.z + v.v.y * m.y.v.z) + v.v.z * m.z.v.z);
}
// The full transform, over all four lanes.
inline Position3 operator*(const Position3& p, const Mat43& m)
{
    Position3 r;
    r.v.x = m.w.v.x + (p.v.z * m.z.v.x + (p.v.x * m.x.v.x + p.v.y * m.y.v.x));
    r.v.y = m.w.v.y + (p.v.z * m.z.v.y + (p.v.x * m.x.v.y + p.v.y * m.y.v.y));
    r.v.z = m.w.v.z + (p.v.z * m.z.v.z + (p.v.x * m.x.v.z + p.v.y * m.y.v.z));
    r.v.w = m.w.v.w + (p.v.z * m.z.v.w + (p.v.x * m.x.v.w + p.v.y * m.y.v.w));
    return r;
}

// Marks a quaternion as unit length; nothing is computed.
inline Quaternion DeclareUnit(const Quaternion& q) { return q; }

// 1 / sqrt(x) through the C library's double square root, rounded to float first; no guard for 0.
float RSqrt(float x);
} // namespace math

// Views of one storage as another type; nothing is computed or normalised.
inline math::Dir3& toDir3(math::Position3& p) { return reinterpret_cast<math::Dir3&>(p); }
inline const math::Dir3& toDir3(const math::Position3& p) { return reinterpret_cast<const math::Dir3&>(p); }
inline math::Position3& toPosition3(math::Dir3& d) { return reinterpret_cast<math::Position3&>(d); }
inline const math::Position3& toPosition3(const math::Dir3& d) { return reinterpret_cast<const math::Position3&>(d); }
inline const math::Dir3& toUnitDir3(const math::Dir3& d) { return d; }
inline const math::DiagMat33& toDiagMat33(const math::Dir3& d) { return reinterpret_cast<const math::DiagMat33&>(d); }
inline const math::Mat33& toMat33(const math::Mat43& m) { return reinterpret_cast<const math::Mat33&>(m); }
inline math::Mat33& toMat33(math::Mat43& m) { return reinterpret_cast<math::Mat33&>(m); }

// The solver's 3x3 matrix (a body's inverse inertia in world axes), three rows.
struct phys_mat33
{
    Float4 x, y, z;
};

// The identity rotation with a zero translation (its fourth lane 0, not 1).
inline constexpr math::Mat43 PHYS_IDENTITY_MATRIX{Float4{1.0f, 0.0f, 0.0f, 0.0f}, Float4{0.0f, 1.0f, 0.0f, 0.0f},
                                                  Float4{0.0f, 0.0f, 1.0f, 0.0f}, Float4{0.0f, 0.0f, 0.0f, 0.0f}};

// The largest rotation a dynamic body may make in one prediction: 35 degrees, one unit in the last place
// below 35 * pi / 180 as a float.
constexpr float PHYS_MAX_PREDICTION_ANGLE = 0.61086518f;
// The smallest time a constraint divides a position error by to make a correction velocity: 1/240 s.
constexpr float MIN_NERP_DELTA_T = 0.00416666688f;

// Per lane over all four: a when a > b (resp. a < b), otherwise b; ties and unordered lanes give b.
inline math::Dir3 phys_max(const math::Dir3& a, const math::Dir3& b)
{
    math::Dir3 r;
    r.v = {a.v.x > b.v.x ? a.v.x : b.v.x, a.v.y > b.v.y ? a.v.y : b.v.y, a.v.z > b.v.z ? a.v.z : b.v.z,
           a.v.w > b.v.w ? a.v.w : b.v.w};
    return r;
}
inline math::Dir3 phys_min(const math::Dir3& a, const math::Dir3& b)
{
    math::Dir3 r;
    r.v = {a.v.x < b.v.x ? a.v.x : b.v.x, a.v.y < b.v.y ? a.v.y : b.v.y, a.v.z < b.v.z ? a.v.z : b.v.z,
           a.v.w < b.v.w ? a.v.w : b.v.w};
    return r;
}
template <typename A, typename B> A kx_max(const A& a, const B& b);
template <> inline float kx_max<float, float>(const float& a, const float& b) { return a > b ? a : b; }
template <> inline int kx_max<int, int>(const int& a, const int& b) { return a > b ? a : b; }
inline float phys_sqr(float x) { return x * x; }

inline void SetIdentity(math::Mat43& m) { m = PHYS_IDENTITY_MATRIX; }

// v * m over the three rows; the fourth lane is 0.
inline math::Dir3 phys_multiply33(const phys_mat33& m, const math::Dir3& v)
{
    return math::Dir3((v.v.x * m.x.x + v.v.y * m.y.x) + v.v.z * m.z.x, (v.v.x * m.x.y + v.v.y * m.y.y) + v.v.z * m.z.y,
                      (v.v.x * m.x.z + v.v.y * m.y.z) + v.v.z * m.z.z);
}
// A world direction in the matrix's local axes.
inline math::Dir3 phys_inv_multiply(const math::Mat43& m, const math::Dir3& v)
{
    return math::Dir3(math::Dot(v, m.x), math::Dot(v, m.y), math::Dot(v, m.z));
}
// A world point in the matrix's local space.
inline math::Dir3 phys_full_inv_multiply(const math::Mat43& m, const math::Dir3& p)
{
    const math::Dir3 d(p.v.x - m.w.v.x, p.v.y - m.w.v.y, p.v.z - m.w.v.z);
    return math::Dir3(math::Dot(d, m.x), math::Dot(d, m.y), math::Dot(d, m.z));
}

// The one-step square root: 0 for exactly 0, otherwise x * r with r one Newton step from 1/sqrt(x).
float phys_sqrt(float x);
// The rotation about the unit axis a whose angle has cosine c and sine s; w is not written.
void make_rotate(math::Mat43& m, const math::Dir3& a, float c, float s);
// The rotation an angular velocity makes over delta_t, its angle capped at max_angle; the identity (with a
// zero translation) below a rate of 0.00001. w is not written otherwise.
void make_rotate(math::Mat43* m, const math::Dir3& a_vel, float delta_t, float max_angle);
// Gram-Schmidt on the rotation rows, keeping the direction of x; w is untouched.
void orthonormalize(math::Mat43* m);
