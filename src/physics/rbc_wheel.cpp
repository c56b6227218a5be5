#include "physics/rbc_wheel.h"

void rigid_body_constraint_wheel::get_wheel_collide_segment(const math::Mat43&, math::Dir3*, math::Dir3*) const {}
void rigid_body_constraint_wheel::set_no_collision() {}
void rigid_body_constraint_wheel::set_collision(rigid_body*, const math::Dir3&, const math::Dir3&) {}
