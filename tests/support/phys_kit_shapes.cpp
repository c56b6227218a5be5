#include "support/phys_kit_shapes.h"

PhysKitBox::PhysKitBox(const math::Dir3& half_extents, float radius) : m_half_extents(half_extents), m_radius(radius) {}
math::Dir3 PhysKitBox::support(const math::Dir3&) const { return math::Dir3_Zero(); }
math::Dir3 PhysKitBox::get_center() const { return math::Dir3_Zero(); }
void PhysKitBox::get_feature(phys_contact_manifold*) const {}
void PhysKitBox::calc_aabb(const math::Mat43&, math::Dir3*, math::Dir3*) const {}
bool PhysKitBox::ray_cast(const math::Dir3&, const math::Dir3&, float, float*, math::Dir3*) const { return false; }

PhysKitSphere::PhysKitSphere(float radius) : m_radius(radius) {}
math::Dir3 PhysKitSphere::support(const math::Dir3&) const { return math::Dir3_Zero(); }
math::Dir3 PhysKitSphere::get_center() const { return math::Dir3_Zero(); }
void PhysKitSphere::get_feature(phys_contact_manifold*) const {}
void PhysKitSphere::calc_aabb(const math::Mat43&, math::Dir3*, math::Dir3*) const {}

PhysKitCapsule::PhysKitCapsule(float half_length, float radius) : m_half_length(half_length), m_radius(radius) {}
math::Dir3 PhysKitCapsule::support(const math::Dir3&) const { return math::Dir3_Zero(); }
math::Dir3 PhysKitCapsule::get_center() const { return math::Dir3_Zero(); }
void PhysKitCapsule::get_feature(phys_contact_manifold*) const {}
void PhysKitCapsule::calc_aabb(const math::Mat43&, math::Dir3*, math::Dir3*) const {}

PhysKitHull::PhysKitHull(const math::Dir3* points, int count, float radius) : m_points(points), m_count(count), m_radius(radius) {}
math::Dir3 PhysKitHull::support(const math::Dir3&) const { return math::Dir3_Zero(); }
math::Dir3 PhysKitHull::get_center() const { return math::Dir3_Zero(); }
void PhysKitHull::get_feature(phys_contact_manifold*) const {}
void PhysKitHull::calc_aabb(const math::Mat43&, math::Dir3*, math::Dir3*) const {}
