#include "physics/phys_gjk_cache.h"

void phys_gjk_cache_info::constructor(const phys_gjk_geom_id_pair_key&, bool) {}
void phys_gjk_cache_info::update_swapped(bool) {}
phys_gjk_cache_info* phys_heap_gjk_cache_system_avl_tree::get_gjk_cache_info(unsigned int, unsigned int, bool)
{
    return nullptr;
}
void broad_phase_update_gjk_cache() {}
