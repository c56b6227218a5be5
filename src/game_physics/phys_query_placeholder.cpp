// The world around the physics' bodies, with the least behaviour until the environment query is built:
// the broad phase is offered nothing beyond the simulated bodies, no client entity has a body, and no
// pass records a wheel ray or a crush hit.
#include "game_physics/phys_query.h"

void set_bp_standard_query() {}
void prop_system_collision_process() {}
void process_destructible_hits() {}
void auto_rigid_body::update() {}
void auto_rigid_body::remove_ent(const centity_s*) {}
