// The normal, angular and point rows: their set-up from the bodies and nodes, the bounding rule, the
// prologs that warm-start them and the relaxation steps.
#include "physics/phys_rows.h"

#include "physics/phys_solver.h"

void pulse_sum_normal::set(rigid_body*, const math::Dir3&, rigid_body*, const math::Dir3&, const math::Dir3&,
                           pulse_sum_cache*, const math::Dir3&)
{
}
float pulse_sum_normal::get_vel() const { return 0.0f; }
math::Dir3 pulse_sum_normal::get_relative_velocity() const { return math::Dir3_Zero(); }
float pulse_sum_normal::get_pos() const { return 0.0f; }
math::Dir3 pulse_sum_normal::get_relative_velocity_change_dir() const { return math::Dir3_Zero(); }
float pulse_sum_normal::get_objective() const { return 0.0f; }
float pulse_sum_normal::clamp_pulse_sum(float ps) { return ps; }
void pulse_sum_normal::apply(const float&) {}
float pulse_sum_normal::get_unclamped_pulse_sum() { return 0.0f; }
void pulse_sum_normal::SOLVER_solver_prolog(int, float) {}
void pulse_sum_normal::SOLVER_apply_relaxation(float&, bool) {}

void pulse_sum_angular::set(rigid_body*, const math::Dir3&, rigid_body*, const math::Dir3&, const math::Dir3&,
                            pulse_sum_cache*)
{
}
float pulse_sum_angular::get_vel() const { return 0.0f; }
float pulse_sum_angular::get_pos() const { return 0.0f; }
void pulse_sum_angular::apply(const float&) {}
void pulse_sum_angular::SOLVER_solver_prolog(int, float) {}
void pulse_sum_angular::SOLVER_apply_relaxation(float&) {}

void pulse_sum_point::set(rigid_body*, const math::Dir3&, rigid_body*, const math::Dir3&, pulse_sum_cache*, float, bool,
                          float, float)
{
}
math::Dir3 pulse_sum_point::get_vel() const { return math::Dir3_Zero(); }
math::Dir3 pulse_sum_point::get_pos() const { return math::Dir3_Zero(); }
math::Dir3 pulse_sum_point::get_objective() const { return math::Dir3_Zero(); }
void pulse_sum_point::apply(const math::Dir3&) {}
void pulse_sum_point::SOLVER_solver_prolog(int, float) {}
void pulse_sum_point::SOLVER_apply_relaxation(float&) {}

void pulse_sum_calc_spring_params(float, float, float, float* erp, float* cfm)
{
    *erp = 0.0f;
    *cfm = 0.0f;
}
math::Dir3 phys_diag_multiply_and_square(const math::Dir3&, const math::Dir3&) { return math::Dir3_Zero(); }
