// The ball joint's row and its stress.
#include "physics/rbc_point.h"

#include "physics/phys_solver.h"

void rigid_body_constraint_point::set(const math::Dir3&, const math::Dir3&) {}
void rigid_body_constraint_point::setup_constraint(pulse_sum_constraint_solver*, float) {}
void rigid_body_constraint_point::epilog_vel_constraint(float) {}
