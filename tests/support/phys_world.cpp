#include "support/phys_world.h"

PhysWorld::PhysWorld(const PhysWorldCounts&, bool) {}
PhysWorld::~PhysWorld() {}
void PhysWorld::start() {}
void PhysWorld::advance(float) {}
rigid_body* PhysWorld::box(float, const math::Dir3&, const math::Dir3&, const math::Dir3&) { return nullptr; }
user_rigid_body* PhysWorld::user_body(math::Mat43*) { return nullptr; }
