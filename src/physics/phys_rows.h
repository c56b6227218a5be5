// The solver's rows: a node per dynamic body of the partition accumulating velocity changes, and the rows
// that tie two bodies together, each holding an accumulated impulse and what turns a change of it into
// velocity changes of the two nodes. A body without a node (the environment, a user body) is fixed: its
// velocity and position are read once, when the row is set.
#pragma once

#include "physics/phys_constraint.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

class rigid_body;
struct contact_point_info;

struct pulse_sum_node : phys_link_list_base<pulse_sum_node>
{
    phys_mat33 m_world_inv_inertia;
    math::Dir3 t_vel; // velocity changes of the sub-step's impulses
    math::Dir3 a_vel;
    float m_inv_mass;
    rigid_body* m_rb;
};

constexpr unsigned int PSN_FLAG_PARENT_BOUNDS = 0x1; // the bounds follow the parent row
constexpr unsigned int PSN_FLAG_BOUNDED = 0x2;       // the last bounding hit a bound
constexpr unsigned int PSN_FLAG_FRICTION_LIMIT = 0x4;

// Impulse bounds that stand for no bound.
constexpr float PULSE_SUM_UNBOUNDED = 1e7f;

// A scalar impulse along a direction, acting at an anchor on each body.
struct pulse_sum_normal : phys_link_list_base<pulse_sum_normal>
{
    math::Dir3 m_ud;
    math::Dir3 m_b1_r;
    math::Dir3 m_b2_r;  // without node 2: the world position of its anchor
    math::Dir3 m_b1_ap;
    math::Dir3 m_b2_ap; // without node 2: the velocity of its anchor
    float m_pulse_sum_min, m_pulse_sum_max;
    float m_pulse_sum;
    float m_right_side;
    float m_big_dirt;
    float m_cfm;
    float m_denom;
    float m_pulse_limit_ratio;
    unsigned int m_flags;
    pulse_sum_normal* m_pulse_parent;
    pulse_sum_node* m_b1;
    pulse_sum_node* m_b2;
    pulse_sum_cache* m_pulse_sum_cache;

    // A first body without a node swaps the sides and the direction. b1_r_offset moves body 1's torque
    // arm only.
    void set(rigid_body* b1, const math::Dir3& b1_r, rigid_body* b2, const math::Dir3& b2_r, const math::Dir3& ud,
             pulse_sum_cache* cache, const math::Dir3& b1_r_offset);
    float get_vel() const;
    math::Dir3 get_relative_velocity() const;
    float get_pos() const;
    math::Dir3 get_relative_velocity_change_dir() const;
    float get_objective() const;
    float clamp_pulse_sum(float ps);
    void apply(const float& dp);
    float get_unclamped_pulse_sum();
    void SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t);
    void SOLVER_apply_relaxation(float& error_sq, bool measure);
};

// A scalar angular impulse about an axis.
struct pulse_sum_angular : phys_link_list_base<pulse_sum_angular>
{
    math::Dir3 m_ud;
    math::Dir3 m_b1_r; // reference directions in world axes
    math::Dir3 m_b2_r;
    math::Dir3 m_b1_ap;
    math::Dir3 m_b2_ap; // without node 2: body 2's angular velocity
    float m_pulse_sum_min, m_pulse_sum_max;
    float m_pulse_sum;
    float m_right_side;
    float m_big_dirt;
    float m_cfm;
    float m_denom;
    unsigned int m_flags;
    pulse_sum_node* m_b1;
    pulse_sum_node* m_b2;
    pulse_sum_cache* m_pulse_sum_cache;

    void set(rigid_body* b1, const math::Dir3& b1_r, rigid_body* b2, const math::Dir3& b2_r, const math::Dir3& ud,
             pulse_sum_cache* cache);
    float get_vel() const;
    float get_pos() const;
    void apply(const float& dp);
    void SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t);
    void SOLVER_apply_relaxation(float& error_sq);
};

// A three-axis impulse at one joint point, solved as one 3x3 block.
struct pulse_sum_point : phys_link_list_base<pulse_sum_point>
{
    math::Dir3 m_b1_r, m_b2_r;
    math::Dir3 m_b1_apx, m_b2_apx, m_b1_apy, m_b2_apy, m_b1_apz, m_b2_apz;
    math::Dir3 m_pulse_sum;
    math::Dir3 m_right_side;
    math::Dir3 m_big_dirt;
    math::Dir3 m_cr23, m_cr31, m_cr12; // the rows of the inverse of K
    math::Dir3 m_denom;                // the diagonal of K
    float m_cfm;
    pulse_sum_node* m_b1;
    pulse_sum_node* m_b2;
    pulse_sum_cache* m_pulse_sum_cache; // three consecutive: x, y, z

    // A first body without a node swaps the sides (the row has no direction to turn round).
    void set(rigid_body* b1, const math::Dir3& b1_r, rigid_body* b2, const math::Dir3& b2_r, pulse_sum_cache* cache,
             float delta_t, bool is_spring, float spring_k, float damp_k);
    math::Dir3 get_vel() const;
    math::Dir3 get_pos() const;
    math::Dir3 get_objective() const;
    void apply(const math::Dir3& p);
    void project() { apply(m_pulse_sum); }
    void SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t);
    void SOLVER_apply_relaxation(float& error_sq);
};

// One contact point info's rows, its points' rows directly after it in the same block.
struct pulse_sum_contact : phys_link_list_base<pulse_sum_contact>
{
    struct vec2
    {
        float x; // normal
        float y; // friction
        vec2() = default;
        vec2(float a, float b) : x(a), y(b) {}
    };
    struct psc_cpi
    {
        math::Dir3 m_b1_r;
        math::Dir3 m_b2_r;
        math::Dir3 m_ud_f1;
        math::Dir3 m_b1_ap_n;
        math::Dir3 m_b2_ap_n;
        math::Dir3 m_b1_ap_f1;
        math::Dir3 m_b2_ap_f1;
        vec2 m_pulse_sum;
        vec2 m_right_side;
        float m_big_dirt;
        float m_denom_xx;
        float m_denom_yy;
        float m_denom_xy;
        pulse_sum_cache* m_pulse_sum_cache; // entry 0 normal, entry 1 friction

        // The sliding direction of this moment; at rest the normal impulse's own sliding response, and
        // failing that a fixed perpendicular.
        void calc_fric_dir(pulse_sum_contact* psc, const math::Dir3& relative_velocity);
        // Positive: penetration depth; negative: the gap.
        float get_impact_dist(pulse_sum_contact* psc) const;
        // The approach speed now or at the start of the latest solved sub-step, whichever is larger.
        float get_impact_vel(pulse_sum_contact* psc, const math::Dir3& relative_velocity) const;
        void apply(pulse_sum_contact* psc, const vec2& p);
        // The normal impulse never pulls.
        void clamp_n(pulse_sum_contact* psc);
        // Coulomb: |friction| <= mu * |normal|.
        void clamp_f(pulse_sum_contact* psc);
        void SOLVER_solver_prolog(pulse_sum_contact* psc, int pulse_sum_cache_visit_counter, float delta_t);
        // The normal and friction impulses as one 2x2 block, the normal first.
        void SOLVER_apply_relaxation(pulse_sum_contact* psc, float& error_sq);
    };

    math::Dir3 m_ud_n;
    float m_fric_coef;
    pulse_sum_node* m_b1;
    pulse_sum_node* m_b2;
    psc_cpi* m_list_cpi;
    int m_list_cpi_count;

    // Fills the entry and its m_list_cpi_count point rows from the info; the caller has carved them,
    // linked the entry and set m_list_cpi and m_list_cpi_count. b1 must have a node.
    void set(rigid_body* b1, rigid_body* b2, contact_point_info* cpi, float delta_t);
};

// A wheel's suspension row with its side and forward rows, solved as one chain: the friction rows belong
// to no list and are solved only here, the forward row only with a side row. Their combined impulse stays
// inside an ellipse whose semi-axes are their friction ratios times the suspension's impulse.
struct pulse_sum_wheel : phys_link_list_base<pulse_sum_wheel>
{
    pulse_sum_normal m_suspension;
    pulse_sum_normal* m_side;
    pulse_sum_normal* m_fwd;

    // Pulls the side and forward impulses back onto the ellipse along their ray, marking the forward row
    // 0x4 when it had to; both rows must be present.
    void addp_pulse_chain();
    void SOLVER_solver_prolog(int pulse_sum_cache_visit_counter, float delta_t);
    void SOLVER_apply_relaxation(float& error_sq);
};

// The softness and error reduction of a spring of stiffness k and damping d over dt.
void pulse_sum_calc_spring_params(float k, float d, float dt, float* erp, float* cfm);
// Component k is (a.k * b.k) squared.
math::Dir3 phys_diag_multiply_and_square(const math::Dir3& a, const math::Dir3& b);
