// Convex shapes for the collision tests and benchmarks, standing in for the game's: each is a core (a
// box, a point, a segment, a hull of points) inflated by a radius, seen by the library only through the
// shape interface. Their features follow the manifold's contract through its checked append.
#pragma once

#include "physics/phys_gjk.h"
#include "physics/phys_math.h"

// A box of the given half extents about its origin, optionally rounded; its ray cast is exact (a rounded
// box is cast as the box grown by its radius, square corners).
class PhysKitBox : public phys_gjk_geom
{
  public:
    explicit PhysKitBox(const math::Dir3& half_extents, float radius = 0.0f);
    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    float get_geom_radius() const override { return m_radius; }
    void set_geom_radius(float radius) override { m_radius = radius; }
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;
    bool ray_cast(const math::Dir3& start, const math::Dir3& dir, float max_fraction, float* fraction,
                  math::Dir3* normal) const override;

    math::Dir3 m_half_extents;
    float m_radius;
};

// A sphere: a point core at the origin with a radius.
class PhysKitSphere : public phys_gjk_geom
{
  public:
    explicit PhysKitSphere(float radius);
    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    float get_geom_radius() const override { return m_radius; }
    void set_geom_radius(float radius) override { m_radius = radius; }
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;

    float m_radius;
};

// A capsule: the segment from -half_length to +half_length along local z, with a radius.
class PhysKitCapsule : public phys_gjk_geom
{
  public:
    PhysKitCapsule(float half_length, float radius);
    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    float get_geom_radius() const override { return m_radius; }
    void set_geom_radius(float radius) override { m_radius = radius; }
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;

    float m_half_length;
    float m_radius;
};

// The convex hull of the caller's points (which must outlive the shape), optionally rounded. Every point
// is a vertex: the support is the farthest point, the feature the points near the supporting plane.
class PhysKitHull : public phys_gjk_geom
{
  public:
    PhysKitHull(const math::Dir3* points, int count, float radius = 0.0f);
    math::Dir3 support(const math::Dir3& dir) const override;
    math::Dir3 get_center() const override;
    void get_feature(phys_contact_manifold* manifold) const override;
    float get_geom_radius() const override { return m_radius; }
    void set_geom_radius(float radius) override { m_radius = radius; }
    void calc_aabb(const math::Mat43& xform, math::Dir3* aabb_min, math::Dir3* aabb_max) const override;

    const math::Dir3* m_points;
    int m_count;
    float m_radius;
};
