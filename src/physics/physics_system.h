// The physics world and the owner's interface to it: one world of fixed pools carved from the owner's
// buffer, the environment body, the contact search tree, the two contact-point buffers, the step settings
// and the solver, reached through the free functions of phys_sys.
#pragma once

#include "physics/phys_memory.h"
#include "physics/phys_solver.h"
#include "physics/rbc_angular_actuator.h"
#include "physics/rbc_contact.h"
#include "physics/rbc_custom_orientation.h"
#include "physics/rbc_custom_path.h"
#include "physics/rbc_distance.h"
#include "physics/rbc_hinge.h"
#include "physics/rbc_point.h"
#include "physics/rbc_ragdoll.h"
#include "physics/rbc_upright.h"
#include "physics/rbc_wheel.h"
#include "physics/rigid_body.h"

constexpr int PHYS_WORLD_FLAG_COLLISION = 0x1; // the collision phase of a sub-step is under way

// The owner's pool sizes.
struct phys_mem_info
{
    int m_num_rigid_body = 0;
    int m_num_user_rigid_body = 0;
    int m_contact_point_buffer_size = 0; // bytes of each of the two buffers
    int m_num_rbc_point = 0;
    int m_num_rbc_hinge = 0;
    int m_num_rbc_dist = 0;
    int m_num_rbc_ragdoll = 0;
    int m_num_rbc_wheel = 0;
    int m_num_rbc_angular_actuator = 0;
    int m_num_rbc_upright = 0;
    int m_num_rbc_contact = 0;
    int m_num_rbc_custom_orientation = 0;
    int m_num_rbc_custom_path = 0;
};

enum phys_proftimer_e
{
    phys_proftimer_buoyancy,
    phys_proftimer_terrain_query,
    phys_proftimer_dent_query,
    phys_proftimer_phys_collision_total,
    phys_proftimer_phys_collision_prolog,
    phys_proftimer_collision_broad_phase,
    phys_proftimer_collision_object_environment,
    phys_proftimer_collision_terrain_query,
    phys_proftimer_generate_clusters0,
    phys_proftimer_generate_clusters1,
    phys_proftimer_generate_clusters2,
    phys_proftimer_generate_clusters3,
    phys_proftimer_collision_self,
    phys_proftimer_collision_object_object,
    phys_proftimer_aasap_sort0,
    phys_proftimer_aasap_sort1,
    phys_proftimer_aasap_sort2,
    phys_proftimer_aasap_sort,
    phys_proftimer_aasap_process,
    phys_proftimer_collision_narrow_phase,
    phys_proftimer_collision_narrow_phase_finish,
    phys_proftimer_collision_rbc_update,
    phys_proftimer_gjk,
    phys_proftimer_gjk_query,
    phys_proftimer_contact_manifold,
    phys_proftimer_gjk_support,
    phys_proftimer_phys_misc,
    phys_proftimer_phys_generate_partitions,
    phys_proftimer_phys_priority_sort,
    phys_proftimer_phys_rbc_contact_purge,
    phys_proftimer_phys_solver,
    phys_proftimer_phys_ppu_solver,
    phys_proftimer_phys_solver_setup,
    phys_proftimer_phys_solver_iterative,
    phys_proftimer_phys_solver_epilog,
    num_phys_proftimers
};

enum phys_profcounter_e
{
    phys_profcounter_angular_ke_dif,
    phys_profcounter_total_possible_clusters,
    phys_profcounter_total_clusters,
    phys_profcounter_cluster_compare,
    phys_profcounter_total_rigid_bodies,
    phys_profcounter_total_pcps,
    phys_profcounter_total_solver_islands,
    phys_profcounter_total_ppu_solver_islands,
    phys_profcounter_total_contact_cache_hit,
    phys_profcounter_total_contact_cache_miss,
    num_phys_profcounters
};

// The owner's profiling hooks; each may be null.
struct phys_proftimer_callbacks
{
    void (*proftimer_start)(phys_proftimer_e);
    void (*proftimer_stop)(phys_proftimer_e);
    void (*profcounter_add)(phys_profcounter_e, int);
};
extern phys_proftimer_callbacks g_phys_proftimer_callbacks;

// Each hook is called only when the owner set it.
inline void phys_prof_start(phys_proftimer_e timer)
{
    if (g_phys_proftimer_callbacks.proftimer_start)
        g_phys_proftimer_callbacks.proftimer_start(timer);
}
inline void phys_prof_stop(phys_proftimer_e timer)
{
    if (g_phys_proftimer_callbacks.proftimer_stop)
        g_phys_proftimer_callbacks.proftimer_stop(timer);
}
inline void phys_prof_count(phys_profcounter_e counter, int amount)
{
    if (g_phys_proftimer_callbacks.profcounter_add)
        g_phys_proftimer_callbacks.profcounter_add(counter, amount);
}

class physics_system
{
public:
    int m_flags;
    float m_outside_sub_delta_t; // the sub-step under way
    // Counts solver visits modulo 2^32; it never reads as the fresh-cache key.
    int m_psc_visit_counter;
    void (*m_collision_callback)();
    float m_max_delta_t;
    int m_max_vel_iters;
    int m_max_vel_pos_iters;
    environment_rigid_body m_environment_rigid_body;
    int m_solver_memory_high;
    phys_rbc_contact_tree m_search_tree_rbc_contact;
    phys_free_list<user_rigid_body> m_list_user_rigid_body;
    phys_free_list<rigid_body> m_list_rigid_body;
    phys_free_list<rigid_body_constraint_contact> m_list_rbc_contact;
    phys_memory_heap_template m_contact_point_buffer_1; // this sub-step's points
    phys_memory_heap_template m_contact_point_buffer_2; // the previous sub-step's
    phys_free_list<rigid_body_constraint_point> m_list_rbc_point;
    phys_free_list<rigid_body_constraint_hinge> m_list_rbc_hinge;
    phys_free_list<rigid_body_constraint_distance> m_list_rbc_dist;
    phys_free_list<rigid_body_constraint_ragdoll> m_list_rbc_ragdoll;
    phys_free_list<rigid_body_constraint_wheel> m_list_rbc_wheel;
    phys_free_list<rigid_body_constraint_custom_orientation> m_list_rbc_custom_orientation;
    phys_free_list<rigid_body_constraint_custom_path> m_list_rbc_custom_path;
    phys_free_list<rigid_body_constraint_angular_actuator> m_list_rbc_angular_actuator;
    phys_free_list<rigid_body_constraint_upright> m_list_rbc_upright;
    void* m_solver_buffer;
    int m_solver_buffer_size;
    pulse_sum_constraint_solver m_constraint_solver;

    physics_system();

    // Lays out the world in the manager's buffer and makes it the world; null, with no world made, when
    // the buffer cannot hold the record and the two contact-point buffers.
    static physics_system* create_inst(phys_mem_info& pmi, phys_memory_manager_new& pmm);
    static physics_system* allocate_buffer(phys_mem_info& pmi, phys_memory_manager_new& pmm);

    // One frame: sub-steps no longer than m_max_delta_t. A frame of no time, or of a time that is not
    // finite, changes nothing.
    void frame_advance(float delta_t);
    void time_step(float outside_delta_t, bool last_step);
    void generate_partitions_and_stuff(phys_constraint_solver_multithreaded::list_constraint_solver* list_cs,
                                       int* next_psc_visit_counter, float outside_delta_t);
    phys_memory_heap_template* get_free_contact_point_buffer() { return &m_contact_point_buffer_1; }
};

extern physics_system* g_physics_system;

struct contact_point_info;
struct phys_collision_pair;
// The owner's contact-parameter hook: friction, bounce, restitution cap, flags (bits 0-2 the solver
// priority) and the second entity of each new contact point info, from the pair's two entries. It leaves
// the point pairs alone.
using phys_cpi_params_callback = void (*)(contact_point_info* cpi, phys_collision_pair* pcp);
extern phys_cpi_params_callback g_phys_cpi_params_callback;

namespace phys_sys
{
// Appends the world's 15 requirements to the list; false when the list cannot take them all.
bool setup_mem_info(const phys_mem_info& pmi, phys_memory_pool_info_list* list);
void phys_init(phys_mem_info& pmi, phys_memory_manager_new& pmm);

// A step that is not finite and positive is refused.
void set_max_delta_t(float max_delta_t);
void set_v_tol(int max_vel_iters);
void set_collision_callback(void (*callback)());
// Installed beside the collision callback; with none, a contact gets no friction, no bounce, no
// restitution cap, flags 0 and the pair's second entry as its entity.
void set_cpi_params_callback(phys_cpi_params_callback callback);
void set_phys_proftimer_callbacks(const phys_proftimer_callbacks& callbacks);
void solver_memory_buffer_set(void* buffer, int size);
void solver_memory_buffer_nullify();

void phys_frame_advance(float delta_t);

// Creation: null when the kind's pool is exhausted. The int arguments are not used.
rigid_body* create_rigid_body(int);
user_rigid_body* create_user_rigid_body(int);
rigid_body_constraint_point* create_rbc_point(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_hinge* create_rbc_hinge(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_distance* create_rbc_dist(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_ragdoll* create_rbc_ragdoll(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_wheel* create_rbc_wheel(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_angular_actuator* create_rbc_angular_actuator(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_upright* create_rbc_upright(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_custom_orientation* create_rbc_custom_orientation(rigid_body* b1, rigid_body* b2, int);
rigid_body_constraint_custom_path* create_rbc_custom_path(rigid_body* b1, rigid_body* b2, int);
// The pair's one contact, found in either order, or a new one in argument order.
rigid_body_constraint_contact* create_rbc_contact(rigid_body* b1, rigid_body* b2, int);
rigid_body* get_environment_rigid_body();

// A body goes with every constraint that names it; null is ignored everywhere.
void destroy(rigid_body* rb);
void destroy(user_rigid_body* urb);
void destroy(rigid_body_constraint_point* rbc);
void destroy(rigid_body_constraint_hinge* rbc);
void destroy(rigid_body_constraint_distance* rbc);
void destroy(rigid_body_constraint_ragdoll* rbc);
void destroy(rigid_body_constraint_wheel* rbc);
void destroy(rigid_body_constraint_angular_actuator* rbc);
void destroy(rigid_body_constraint_upright* rbc);
void destroy(rigid_body_constraint_custom_orientation* rbc);
void destroy(rigid_body_constraint_custom_path* rbc);
void destroy_all_constraint(rigid_body* rb);

int get_rigid_body_alloc_count();
int get_user_rigid_body_alloc_count();
int get_rbc_point_alloc_count();
int get_rbc_hinge_alloc_count();
int get_rbc_dist_alloc_count();
int get_rbc_ragdoll_alloc_count();
int get_rbc_wheel_alloc_count();
int get_rbc_angular_actuator_alloc_count();
int get_rbc_upright_alloc_count();
int get_rbc_contact_alloc_count();
int get_rbc_custom_orientation_alloc_count();
int get_rbc_custom_path_alloc_count();
} // namespace phys_sys
