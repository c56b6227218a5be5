// The broad phase: every collidable shape of a simulated body is an entry, shapes that move as one object
// a group; each step they are swept and pruned, clustered against the owner's environment query, and
// handed to the narrow phase as pairs of shapes. One broad phase per program, reached through G_BPM.
#pragma once

#include "physics/phys_avl_tree.h"
#include "physics/phys_gjk_cache.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

#include <cmath>

class rigid_body;
class phys_gjk_geom;
class phys_auto_activate_callback;
struct rb_vehicle_model;
struct phys_wheel_collide_info;
struct broad_phase_info;
struct broad_phase_group;
struct phys_collision_pair;
namespace phys_collision_multithreaded
{
struct list_phys_collide_data;
}

// Flag bits of broad_phase_base::m_flags the library reads or writes; the owner keeps its own marks in
// the others.
constexpr unsigned int BPB_FLAG_IS_BPI = 0x001;
constexpr unsigned int BPB_FLAG_IN_CLUSTER = 0x010;
constexpr unsigned int BPB_FLAG_RECOMPUTE_XFORM = 0x040; // entries; on groups: run the tunnel test
constexpr unsigned int BPB_FLAG_IN_LIST = 0x080;         // entries; on environment groups: auto-activation
constexpr unsigned int BPG_ENV_FLAG_AUTO_ACTIVATE = 0x080;
constexpr unsigned int BPG_ENV_FLAG_ACTIVATED = 0x100;
constexpr unsigned int BPI_ENV_FLAG_AUTO_ACTIVATE = 0x200;
constexpr unsigned int BPI_ENV_FLAG_ACTIVATED = 0x400;

struct broad_phase_base
{
    math::Dir3 m_aabb_min_whace; // the swept world box, widened
    math::Dir3 m_aabb_max_whace;
    unsigned int m_flags;
    broad_phase_base* m_list_bpb_next;         // the object list, or a group's members
    broad_phase_base* m_list_bpb_cluster_next; // an environment pass's cluster
    void* m_sap_node;                          // axis_aligned_sweep_and_prune::sap_node, or null
    unsigned int m_env_collision_flags;

    void set_flag(unsigned int mask, int on)
    {
        if (on)
            m_flags |= mask;
        else
            m_flags &= ~mask;
    }
    unsigned int get_flag(unsigned int mask) const { return m_flags & mask; }
    unsigned int get_env_collision_flags() const { return m_env_collision_flags; }
    unsigned int is_bpi() const { return m_flags & BPB_FLAG_IS_BPI; }
    broad_phase_info* get_bpi();
    broad_phase_group* get_bpg();
    const math::Dir3& get_aabb_min_whace() const { return m_aabb_min_whace; }
    const math::Dir3& get_aabb_max_whace() const { return m_aabb_max_whace; }
    // False for a box that is not finite or is inverted on x, y or z: a shape that cannot bound itself,
    // which takes part in no pair.
    bool has_sound_box() const
    {
        for (unsigned long i = 0; i < 3; ++i)
        {
            const float lo = m_aabb_min_whace[i];
            const float hi = m_aabb_max_whace[i];
            if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
                return false;
        }
        return true;
    }
};

// One collision shape of one body.
struct broad_phase_info : broad_phase_base
{
    rigid_body* m_rb; // never null: the environment's shapes use the environment body
    math::Mat43* m_rb_to_world_xform;
    math::Mat43* m_cg_to_world_xform;
    math::Mat43* m_cg_to_rb_xform;
    phys_gjk_geom* m_gjk_geom;
    unsigned int m_gjk_geom_id;
    int m_surface_type;
    void* m_client_data;

    // The shape's world matrix (when flag 0x40 asks) and its swept box over the body's motion.
    void collision_prolog();
    // A group's next member.
    broad_phase_info* get_next_bpi() { return static_cast<broad_phase_info*>(m_list_bpb_next); }
};

// Entries handled as one object until single shapes are paired.
struct broad_phase_group : broad_phase_base
{
    broad_phase_info* m_list_bpi_head;
    int m_bpi_count;
    rb_vehicle_model* m_rbvm;            // whose wheels cast rays, or null
    phys_wheel_collide_info* m_list_wci; // this step's wheel rays

    // The members' boxes and masks gathered; a vehicle's wheel rays set up.
    void collision_prolog();
};

inline broad_phase_info* broad_phase_base::get_bpi() { return static_cast<broad_phase_info*>(this); }
inline broad_phase_group* broad_phase_base::get_bpg() { return static_cast<broad_phase_group*>(this); }

// A pair collided whenever the boxes overlap (the bones of one ragdoll).
struct broad_phase_collision_pair
{
    broad_phase_info* m_bpi1;
    broad_phase_info* m_bpi2;
    broad_phase_collision_pair* m_next_bpcp; // the owner's chain
};

// Environment records, made by the owner's query in the step's collision memory. The owner may keep them
// in search trees keyed by m_user_data; the broad phase only empties the roots.
struct broad_phase_info_env : broad_phase_info
{
    void* m_user_data;
    phys_auto_activate_callback* m_auto_activate_callback;
    broad_phase_info_env* m_next_bpi_env;
    phys_inplace_avl_tree_node<broad_phase_info_env> m_avl_tree_node;

    struct avl_tree_accessor
    {
        static phys_inplace_avl_tree_node<broad_phase_info_env>* get_node(broad_phase_info_env* e)
        {
            return &e->m_avl_tree_node;
        }
        static void** get_key(broad_phase_info_env* e) { return &e->m_user_data; }
    };
};

struct broad_phase_group_env : broad_phase_group
{
    void* m_user_data;
    phys_auto_activate_callback* m_auto_activate_callback;
    broad_phase_group_env* m_next_bpg_env;
    phys_inplace_avl_tree_node<broad_phase_group_env> m_avl_tree_node;

    struct avl_tree_accessor
    {
        static phys_inplace_avl_tree_node<broad_phase_group_env>* get_node(broad_phase_group_env* g)
        {
            return &g->m_avl_tree_node;
        }
        static void** get_key(broad_phase_group_env* g) { return &g->m_user_data; }
    };
};

// Contact parameters by surface type; a pair of types reads entry min + max * (max + 1) / 2.
struct phys_surface_type_info
{
    float m_friction_coef;
    float m_bounce_coef;
    unsigned int m_solver_priority;
    bool m_no_overflow_error;
};

constexpr int PHYS_SURFACE_TYPE_INFO_COUNT = 630;

struct broad_phase_memory_info
{
    int m_num_gjk_ci = 0;
    int m_num_bpi = 0;
    int m_num_bpg = 0;
    int m_num_bpcp = 0;
    int m_num_sap_nodes = 0;
    int m_num_sap_active_pairs = 0;
};

class broad_phase_terrain_query_callback;

struct broad_phase_memory
{
    phys_heap_gjk_cache_system_avl_tree g_phys_gjk_cache_system;
    phys_free_list<broad_phase_info> g_list_broad_phase_info;
    phys_free_list<broad_phase_group> g_list_broad_phase_group;
    phys_free_list<broad_phase_collision_pair> g_list_broad_phase_collision_pair;
    phys_inplace_avl_tree<void*, broad_phase_info_env, broad_phase_info_env::avl_tree_accessor>
        g_broad_phase_info_env_database;
    phys_inplace_avl_tree<void*, broad_phase_group_env, broad_phase_group_env::avl_tree_accessor>
        g_broad_phase_group_env_database;
    broad_phase_terrain_query_callback* g_broad_phase_terrain_query_callback = nullptr;
    broad_phase_base* g_list_bpb = nullptr;
    int g_list_bpb_count = 0;
    phys_collision_multithreaded::list_phys_collide_data* g_list_phys_collide_data = nullptr;
    phys_memory_heap g_collision_memory_buffer; // the step's; all null outside broad_phase_process
    phys_surface_type_info g_surface_type_info_database[PHYS_SURFACE_TYPE_INFO_COUNT];
};

extern broad_phase_memory* G_BPM;

// Set-up, once: the requirements appended to the owner's plan, then the broad phase carved from the
// manager built on it.
bool broad_phase_system_setup_mem_info(broad_phase_memory_info* info, phys_memory_pool_info_list* list);
void broad_phase_system_init(const broad_phase_memory_info& info, phys_memory_manager_new& pmm);

// Records, created and destroyed by the owner between steps (or by a wake-up hook inside one); null when
// the pool is exhausted.
broad_phase_info* create_broad_phase_info();
void destroy_broad_phase_info(broad_phase_info* bpi);
void destroy_broad_phase_info_list(broad_phase_info* first);
broad_phase_group* create_broad_phase_group();
void destroy_broad_phase_group(broad_phase_group* bpg);
broad_phase_collision_pair* create_broad_phase_collision_pair();
void destroy_broad_phase_collision_pair_list(broad_phase_collision_pair* first);
void bpb_list_add(broad_phase_info* bpi);
void bpb_list_remove(broad_phase_info* bpi);

// Queues a narrow-phase pair in the step's list, taken from the step's collision memory. A pair of two
// simulated objects (user_body_rule) is dropped when both bodies are user bodies and turned so that a
// user body is always second. A pair with a record whose box is not sound is left out. False when the
// collision memory is full: the pair is not queued, and the caller queues nothing more this step.
bool broad_phase_queue_collision_pair(broad_phase_info* bpi1, broad_phase_info* bpi2, phys_gjk_cache_info* gjk_ci,
                                      bool user_body_rule);

// One step of the broad phase and the narrow phase, run by the owner's collision callback on its scratch
// block.
void broad_phase_process(char* memory_buffer, int memory_buffer_size);

// The shape's swept box over translation, widened by 0.51.
void phys_calc_translation_aabb_whace(const phys_gjk_geom* geom, const math::Mat43& xform,
                                      const math::Dir3& translation, math::Dir3* aabb_min, math::Dir3* aabb_max);
// out = b followed by a.
void phys_full_multiply_mat(math::Mat43& out, const math::Mat43& a, const math::Mat43& b);
// Boxes over all four lanes: the box itself, and the box grown to hold another.
inline void phys_aabb_init_aabb(const math::Dir3& min, const math::Dir3& max, math::Dir3* out_min,
                                math::Dir3* out_max)
{
    *out_min = min;
    *out_max = max;
}
inline void phys_aabb_add_aabb(const math::Dir3& min, const math::Dir3& max, math::Dir3* out_min,
                               math::Dir3* out_max)
{
    *out_min = phys_min(*out_min, min);
    *out_max = phys_max(*out_max, max);
}
