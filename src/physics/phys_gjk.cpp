#include "physics/phys_gjk.h"

#include "physics/phys_gjk_cache.h"

void phys_gjk_cache_info::get_simplex(math::Dir3*, math::Dir3*, int*) const {}
int phys_gjk_info::phys_collide_do_gjk_collide(phys_gjk_input*, float, bool, bool) { return 0; }
gjk_retval_e phys_gjk_info::collide(phys_gjk_input*) { return GJK_INVALID; }
gjk_retval_e phys_gjk_info::gjk(phys_gjk_input*, const math::Dir3&, bool) { return GJK_INVALID; }
gjk_retval_e phys_gjk_info::gjk_ray_cast(phys_gjk_input*, const math::Dir3&, bool) { return GJK_INVALID; }
int phys_gjk_info::gjk_subalgorithm(int, int) { return 0; }
int phys_gjk_info::seed_simplex(int) { return 0; }
int phys_gjk_info::compress_verts(int) { return 0; }
void phys_gjk_info::comp_v(int, math::Dir3*) {}
