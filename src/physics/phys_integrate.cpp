// The body side of a solver sub-step: velocity prediction before the prologs, and after the iterations
// the integration of every body and the rest test of its partition.
#include "physics/phys_solver.h"

void pulse_sum_constraint_solver::predict_velocities() {}
void pulse_sum_constraint_solver::integrate_bodies() {}
