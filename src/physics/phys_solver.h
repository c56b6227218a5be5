// The accumulated-impulse solver: partitions solved one after another, each in its own sub-steps of
// velocity and velocity-plus-position iterations, with kinematic user bodies taking part as copies.
#pragma once

#include "physics/phys_avl_tree.h"
#include "physics/phys_memory.h"
#include "physics/phys_rows.h"
#include "physics/rigid_body.h"

class physics_system;
struct rigid_body_constraint;

struct solver_info
{
    int m_psc_visit_counter;      // warm starts accept caches with this key
    int m_next_psc_visit_counter; // the key the velocity iterations' store writes
    int m_max_vel_iters;
    int m_max_vel_pos_iters;
    float m_max_vel_error_sq;
    float m_max_vel_pos_error_sq;
    float m_delta_t; // the sub-step's time
};

constexpr float PSC_MAX_VEL_ERROR_SQ = 3.4f * 3.4f;
constexpr float PSC_MAX_VEL_POS_ERROR_SQ = 17.0f * 17.0f;

struct pulse_sum_constraint_solver
{
    // A kinematic user body's scratch copy for one partition.
    struct temp_user_rigid_body : user_rigid_body, phys_link_list_base<temp_user_rigid_body>
    {
        user_rigid_body* m_avl_key; // the real body it copies
        phys_inplace_avl_tree_node<temp_user_rigid_body> m_avl_tree_node;

        struct avl_tree_accessor
        {
            static phys_inplace_avl_tree_node<temp_user_rigid_body>* get_node(temp_user_rigid_body* t)
            {
                return &t->m_avl_tree_node;
            }
            static user_rigid_body** get_key(temp_user_rigid_body* t) { return &t->m_avl_key; }
        };
    };
    // A constraint's body slot redirected to a copy, and the real body to put back. The slot is the
    // constraint's own b1 or b2, so it is held as what it is.
    struct user_rigid_body_restore_info : phys_link_list_base<user_rigid_body_restore_info>
    {
        rigid_body** m_rbc_urb;
        user_rigid_body* m_original_urb;
        void restore() { *m_rbc_urb = m_original_urb; }
    };
    using temp_tree =
        phys_inplace_avl_tree<user_rigid_body*, temp_user_rigid_body, temp_user_rigid_body::avl_tree_accessor>;
    using temp_list = phys_simple_link_list<temp_user_rigid_body>;
    using restore_list = phys_simple_link_list<user_rigid_body_restore_info>;

    int m_psys_psc_visit_counter;
    int m_psys_next_psc_visit_counter;
    int m_psys_max_vel_iters;
    int m_psys_max_vel_pos_iters;
    rigid_body* m_first_partition_head;
    solver_info m_si;
    phys_memory_heap m_solver_memory_allocater;
    phys_link_list<pulse_sum_node> m_list_pulse_sum_node;
    int m_total_cpu_cost;
    phys_link_list<pulse_sum_normal> m_list_pulse_sum_normal;
    phys_link_list<pulse_sum_point> m_list_pulse_sum_point;
    phys_link_list<pulse_sum_angular> m_list_pulse_sum_angular;
    phys_link_list<pulse_sum_wheel> m_list_pulse_sum_wheel;
    phys_link_list<pulse_sum_contact> m_list_pulse_sum_contact;

    // Room for one row from the scratch heap, appended to its list; null when the heap is full.
    template <typename T> T* create_pulse_sum();
    pulse_sum_node* create_pulse_sum_node();
    // Redirects the constraint's first user-body slot to the partition's shared copy of that body.
    void add_urb(temp_tree* tree, temp_list* temps, restore_list* restores, rigid_body_constraint* rbc);
    void solve_constraints();
    void solve_iterative(int max_iters, float max_error_sq);
    // The cache's value, zeroed first when its key is not visit.
    static float get_pulse_sum(pulse_sum_cache* cache, int visit);

    // The body side of a sub-step: each node's body takes this sub-step's forces before the prologs...
    void predict_velocities();
    // ...and after the iterations its velocity changes, moves, turns, and is tested for rest; the partition
    // sleeps or wakes as a whole.
    void integrate_bodies();
};

template <> pulse_sum_normal* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_normal>();
template <> pulse_sum_point* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_point>();
template <> pulse_sum_angular* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_angular>();
template <> pulse_sum_wheel* pulse_sum_constraint_solver::create_pulse_sum<pulse_sum_wheel>();

// The solver's start-up and its per-step entry; single-threaded despite the name.
namespace phys_constraint_solver_multithreaded
{
void init();

struct list_constraint_solver
{
    pulse_sum_constraint_solver* m_constraint_solver;

    // Solves every partition; next_visit is the visit counter the world holds after the step.
    void process(const physics_system* psys, int next_visit);
};
} // namespace phys_constraint_solver_multithreaded
