// The environment: the library keeps no model of the static world and asks the owner, once per cluster
// of nearby simulated objects, what lies in the cluster's box. The answer's records are paired with the
// cluster's objects, wake the objects at rest they stand for, and stop the vehicles' wheel rays.
#pragma once

#include "physics/phys_broad_phase.h"
#include "physics/phys_math.h"

struct rigid_body_constraint_wheel;

struct broad_phase_environement_query_results
{
    broad_phase_info_env* m_first_bpi_env; // chained through m_next_bpi_env
    broad_phase_group_env* m_first_bpg_env; // chained through m_next_bpg_env
    int m_list_bpi_env_count;
    int m_list_bpg_env_count;
    unsigned int m_env_collision_flags;
};

// The owner's environment query: fills every field of the results with records made for this step.
class broad_phase_terrain_query_callback
{
public:
    virtual void query(const math::Dir3& aabb_min_wace, const math::Dir3& aabb_max_wace,
                       unsigned int env_collision_flags, broad_phase_environement_query_results* bpeqr) = 0;
    virtual ~broad_phase_terrain_query_callback() {}
};

// The owner's wake-up hook of an environment record that stands for an object at rest; the result is
// ignored. It may create simulated objects but destroy nothing.
class phys_auto_activate_callback
{
public:
    virtual int auto_activate(broad_phase_info* bpi, void* auto_activate_data) = 0;
    virtual ~phys_auto_activate_callback() {}
};

// One wheel ray of a vehicle group for one step, in the step's collision memory.
struct phys_wheel_collide_info
{
    math::Dir3 m_ray_pos;
    math::Dir3 m_ray_dir; // end minus start
    math::Dir3 m_aabb_min_whace;
    math::Dir3 m_aabb_max_whace;
    math::Dir3 m_hitn; // hit shape's frame while casting, world after the epilog
    float m_hit_t;     // 1 with no hit
    broad_phase_info* m_hit_bpi;

    // The ray down the wheel's suspension at the chassis matrix, its box, and no hit yet.
    void collision_prolog(rigid_body_constraint_wheel* wheel, const math::Mat43& chassis_mat);
    // Hands the nearest hit to the wheel, or no ground.
    void collision_epilog(rigid_body_constraint_wheel* rbc_wheel);
    const math::Dir3& get_aabb_min_whace() const { return m_aabb_min_whace; }
    const math::Dir3& get_aabb_max_whace() const { return m_aabb_max_whace; }
};

// The segment of the object list one environment pass works on.
struct bpi_environment_collision_info
{
    broad_phase_base* m_bpb_i_start;
    broad_phase_base* m_bpb_i_end;
    int m_bpb_count;
    int m_bpb_last_count;
};

constexpr float BPC_THRESHOLD = 170.0f;
extern int g_bpb_cluster_sort_axis;

void broad_phase_process_object_environment_collision();
void broad_phase_process_object_environment_collision(bpi_environment_collision_info& eci);
void merge_sort_bpb(broad_phase_base** list, int list_count);

void collide_bpi_environment(broad_phase_info* bpi, const broad_phase_environement_query_results& bpeqr);
void collide_bpg_environment(broad_phase_group* bpg, const broad_phase_environement_query_results& bpeqr);
// Non-zero when the two shapes touch over the step.
int bpi_do_gjk_intersect(broad_phase_info* p1, broad_phase_info* p2);
void do_initial_tunnel_test(broad_phase_group* bpg, const broad_phase_environement_query_results& bpeqr);
