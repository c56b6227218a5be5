// The test kit's convex shapes: supports, bounds, features and the box's ray cast.
#include "support/phys_kit_shapes.h"

#include "physics/phys_contact_manifold.h"

#include <cmath>

namespace
{
// The local point p placed by xform.
math::Dir3 kit_place(const math::Mat43& xform, const math::Dir3& p)
{
    math::Position3 q = toPosition3(p) * xform;
    return math::Dir3(q.v.x, q.v.y, q.v.z);
}

// Grows the box [lo, hi] over p.
void kit_grow(math::Dir3* lo, math::Dir3* hi, const math::Dir3& p)
{
    for (unsigned long i = 0; i < 3; ++i)
    {
        if (p[i] < (*lo)[i])
            (*lo)[i] = p[i];
        if (p[i] > (*hi)[i])
            (*hi)[i] = p[i];
    }
}

// The bounds of local points placed by xform, widened by radius on every axis.
void kit_points_aabb(const math::Mat43& xform, const math::Dir3* points, int count, float radius,
                     math::Dir3* aabb_min, math::Dir3* aabb_max)
{
    math::Dir3 lo = kit_place(xform, points[0]);
    math::Dir3 hi = lo;
    for (int i = 1; i < count; ++i)
        kit_grow(&lo, &hi, kit_place(xform, points[i]));
    const math::Dir3 r(radius, radius, radius);
    *aabb_min = lo - r;
    *aabb_max = hi + r;
}

float kit_sign_pick(float d, float e)
{
    return d < 0.0f ? -e : e;
}

// A point of the core offered as the surface point in front of it: moved by the radius against the hit
// normal (which points into the shape), as the game's rounded shapes offer their spheres' facing points.
// The core point itself lies a radius behind the contact plane and would never pass the feature test.
void kit_add_surface_point(phys_contact_manifold* manifold, const math::Dir3& core_point, float radius)
{
    manifold->add_feature_vertex(core_point - radius * manifold->m_feature_hitn);
}
} // namespace

PhysKitBox::PhysKitBox(const math::Dir3& half_extents, float radius)
    : m_half_extents(half_extents), m_radius(radius)
{
}

math::Dir3 PhysKitBox::support(const math::Dir3& dir) const
{
    return math::Dir3(kit_sign_pick(dir.v.x, m_half_extents.v.x), kit_sign_pick(dir.v.y, m_half_extents.v.y),
                      kit_sign_pick(dir.v.z, m_half_extents.v.z));
}

math::Dir3 PhysKitBox::get_center() const
{
    return math::Dir3_Zero();
}

void PhysKitBox::get_feature(phys_contact_manifold* manifold) const
{
    for (int c = 0; c < 8; ++c)
    {
        const math::Dir3 corner((c & 1) ? m_half_extents.v.x : -m_half_extents.v.x,
                                (c & 2) ? m_half_extents.v.y : -m_half_extents.v.y,
                                (c & 4) ? m_half_extents.v.z : -m_half_extents.v.z);
        kit_add_surface_point(manifold, corner, m_radius);
    }
}

void PhysKitBox::calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const
{
    // Each world axis reaches as far as the box's half extents along the turned axes allow.
    const math::Dir3* axes[3] = {&xform.x, &xform.y, &xform.z};
    math::Dir3 reach(m_radius, m_radius, m_radius);
    for (unsigned long i = 0; i < 3; ++i)
        for (unsigned long j = 0; j < 3; ++j)
            reach[i] += std::fabs((*axes[j])[i]) * m_half_extents[j];
    const math::Dir3 centre(xform.w.v.x, xform.w.v.y, xform.w.v.z);
    *aabb_min = centre - reach;
    *aabb_max = centre + reach;
}

bool PhysKitBox::ray_cast(const math::Dir3& start, const math::Dir3& dir, float max_fraction, float* fraction,
                          math::Dir3* normal) const
{
    // Slabs of the box grown by its radius (a rounded box's corners are taken as square). The entry is
    // the latest slab entry; a ray that starts inside has no entry and does not hit.
    float t_enter = -INFINITY;
    float t_exit = INFINITY;
    unsigned long enter_axis = 0;
    for (unsigned long i = 0; i < 3; ++i)
    {
        const float e = m_half_extents[i] + m_radius;
        if (dir[i] == 0.0f)
        {
            if (start[i] < -e || start[i] > e)
                return false;
            continue;
        }
        const float t_lo = (-e - start[i]) / dir[i];
        const float t_hi = (e - start[i]) / dir[i];
        const float t_near = t_lo < t_hi ? t_lo : t_hi;
        const float t_far = t_lo < t_hi ? t_hi : t_lo;
        if (t_near > t_enter)
        {
            t_enter = t_near;
            enter_axis = i;
        }
        if (t_far < t_exit)
            t_exit = t_far;
    }
    if (!(t_enter >= 0.0f) || t_enter > t_exit || !(t_enter < max_fraction))
        return false;
    *fraction = t_enter;
    math::Dir3 n = math::Dir3_Zero();
    n[enter_axis] = dir[enter_axis] > 0.0f ? -1.0f : 1.0f;
    *normal = n;
    return true;
}

PhysKitSphere::PhysKitSphere(float radius) : m_radius(radius) {}

math::Dir3 PhysKitSphere::support(const math::Dir3&) const
{
    return math::Dir3_Zero();
}

math::Dir3 PhysKitSphere::get_center() const
{
    return math::Dir3_Zero();
}

void PhysKitSphere::get_feature(phys_contact_manifold* manifold) const
{
    kit_add_surface_point(manifold, math::Dir3_Zero(), m_radius);
}

void PhysKitSphere::calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const
{
    const math::Dir3 centre = math::Dir3_Zero();
    kit_points_aabb(xform, &centre, 1, m_radius, aabb_min, aabb_max);
}

PhysKitCapsule::PhysKitCapsule(float half_length, float radius) : m_half_length(half_length), m_radius(radius)
{
}

math::Dir3 PhysKitCapsule::support(const math::Dir3& dir) const
{
    return math::Dir3(0.0f, 0.0f, kit_sign_pick(dir.v.z, m_half_length));
}

math::Dir3 PhysKitCapsule::get_center() const
{
    return math::Dir3_Zero();
}

void PhysKitCapsule::get_feature(phys_contact_manifold* manifold) const
{
    kit_add_surface_point(manifold, math::Dir3(0.0f, 0.0f, -m_half_length), m_radius);
    kit_add_surface_point(manifold, math::Dir3(0.0f, 0.0f, m_half_length), m_radius);
}

void PhysKitCapsule::calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const
{
    const math::Dir3 ends[2] = {math::Dir3(0.0f, 0.0f, -m_half_length),
                                math::Dir3(0.0f, 0.0f, m_half_length)};
    kit_points_aabb(xform, ends, 2, m_radius, aabb_min, aabb_max);
}

PhysKitHull::PhysKitHull(const math::Dir3* points, int count, float radius)
    : m_points(points), m_count(count), m_radius(radius)
{
}

math::Dir3 PhysKitHull::support(const math::Dir3& dir) const
{
    int best = 0;
    float best_dot = math::Dot(m_points[0], dir);
    for (int i = 1; i < m_count; ++i)
    {
        const float d = math::Dot(m_points[i], dir);
        if (d > best_dot)
        {
            best_dot = d;
            best = i;
        }
    }
    return math::Dir3(m_points[best].v.x, m_points[best].v.y, m_points[best].v.z);
}

math::Dir3 PhysKitHull::get_center() const
{
    math::Dir3 sum = math::Dir3_Zero();
    for (int i = 0; i < m_count; ++i)
        sum += math::Dir3(m_points[i].v.x, m_points[i].v.y, m_points[i].v.z);
    return (1.0f / static_cast<float>(m_count)) * sum;
}

void PhysKitHull::get_feature(phys_contact_manifold* manifold) const
{
    for (int i = 0; i < m_count; ++i)
        kit_add_surface_point(manifold, m_points[i], m_radius);
}

void PhysKitHull::calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const
{
    kit_points_aabb(xform, m_points, m_count, m_radius, aabb_min, aabb_max);
}
