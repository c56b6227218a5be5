// The rope's rows and the easing of its maximum.
#include "physics/rbc_distance.h"

#include "physics/phys_solver.h"

void rigid_body_constraint_distance::set(const math::Dir3&, const math::Dir3&, float, float) {}
void rigid_body_constraint_distance::outer_prolog_update(float) {}
void rigid_body_constraint_distance::inner_update(float) {}
void rigid_body_constraint_distance::outer_epilog_update(float) {}
void rigid_body_constraint_distance::setup_constraint(pulse_sum_constraint_solver*, float) {}
