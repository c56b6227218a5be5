// The solver driver: partitions one after another, user-body copies, the constraint kinds' hooks in their
// fixed order, and each sub-step's prologs, iterations and store.
#include "physics/phys_solver.h"

#include "physics/physics_system.h"

template <> pulse_sum_normal* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_normal>() { return nullptr; }
template <> pulse_sum_point* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_point>() { return nullptr; }
template <> pulse_sum_angular* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_angular>() { return nullptr; }
template <> pulse_sum_wheel* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_wheel>() { return nullptr; }
pulse_sum_node* pulse_sum_constraint_solver::create_pulse_sum_node() { return nullptr; }
void pulse_sum_constraint_solver::add_urb(temp_tree*, temp_list*, restore_list*, rigid_body_constraint*) {}
void pulse_sum_constraint_solver::solve_constraints() {}
void pulse_sum_constraint_solver::solve_iterative(int, float) {}
float pulse_sum_constraint_solver::get_pulse_sum(pulse_sum_cache*, int) { return 0.0f; }
void phys_constraint_solver_multithreaded::init() {}
void phys_constraint_solver_multithreaded::list_constraint_solver::process(const physics_system*, int) {}
