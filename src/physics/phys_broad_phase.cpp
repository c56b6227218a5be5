#include "physics/phys_broad_phase.h"

#include "physics/phys_gjk.h"

broad_phase_memory* G_BPM = nullptr;

bool broad_phase_system_setup_mem_info(broad_phase_memory_info*, phys_memory_pool_info_list*) { return true; }
void broad_phase_system_init(const broad_phase_memory_info&, phys_memory_manager_new&) {}
broad_phase_info* create_broad_phase_info() { return nullptr; }
void destroy_broad_phase_info(broad_phase_info*) {}
void destroy_broad_phase_info_list(broad_phase_info*) {}
broad_phase_group* create_broad_phase_group() { return nullptr; }
void destroy_broad_phase_group(broad_phase_group*) {}
broad_phase_collision_pair* create_broad_phase_collision_pair() { return nullptr; }
void destroy_broad_phase_collision_pair_list(broad_phase_collision_pair*) {}
void bpb_list_add(broad_phase_info*) {}
void bpb_list_remove(broad_phase_info*) {}
bool broad_phase_queue_collision_pair(broad_phase_info*, broad_phase_info*, phys_gjk_cache_info*, bool) { return false; }
void broad_phase_info::collision_prolog() {}
void phys_calc_translation_aabb_whace(const phys_gjk_geom*, const math::Mat43&, const math::Dir3&, math::Dir3*,
                                      math::Dir3*)
{
}
void phys_full_multiply_mat(math::Mat43&, const math::Mat43&, const math::Mat43&) {}
