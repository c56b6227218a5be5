// Body set-up, forces, the velocities between two poses, and the small body operations the step and the
// solver share.
#include "physics/rigid_body.h"

void rigid_body::set_mass(float) {}
void rigid_body::set_inertia(const math::Dir3&) {}
void rigid_body::set(float, const math::Dir3&, const math::Mat43&, const math::Dir3&, const math::Dir3&, int) {}
void rigid_body::add_force(const math::Dir3&, const math::Dir3&, float) {}
void rigid_body::swap_last_position() {}
void rigid_body::update_last_position() {}
void user_rigid_body::set(const math::Mat43*) {}
void user_rigid_body::setPosition(const math::Mat43*) {}
void environment_rigid_body::set() {}
void nuge::calc_box_inertia(const math::Dir3&, math::Dir3*, float*) {}
void nuge::calc_velocities(const math::Mat43&, const math::Mat43&, float, math::Dir3*, math::Dir3*) {}
void rbint::setup_constraint(rigid_body*, pulse_sum_node*) {}
math::Dir3 rbint::inv_L(const rigid_body*, const math::Dir3&, float) { return math::Dir3_Zero(); }
void rbint::substep(user_rigid_body*, float) {}
void rigid_body_predict(rigid_body*, float) {}
void user_rigid_body_predict(user_rigid_body*, float) {}
