// The world around the physics' bodies, with the least behaviour until the environment query is built:
// the broad phase is offered nothing beyond the simulated bodies, no client entity has a body (so none
// takes room in the arena), no pass records a wheel ray or a crush hit, and contacts keep the library's
// material.
#include "game_physics/phys_query.h"

void set_bp_standard_query() {}
void prop_system_collision_process() {}
void process_destructible_hits() {}
void auto_rigid_body::update() {}
void auto_rigid_body::remove_ent(const centity_s*) {}
bool auto_rigid_body::plan(phys_memory_pool_info_list*)
{
    return true;
}
void auto_rigid_body::bind(phys_memory_manager_new*) {}
void set_cpi_params(contact_point_info*, phys_collision_pair*) {}
