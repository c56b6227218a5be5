#include "physics/phys_env_collision.h"

void collide_bpi_environment(broad_phase_info*, const broad_phase_environement_query_results&) {}
void collide_bpg_environment(broad_phase_group*, const broad_phase_environement_query_results&) {}
int bpi_do_gjk_intersect(broad_phase_info*, broad_phase_info*) { return 0; }
void do_initial_tunnel_test(broad_phase_group*, const broad_phase_environement_query_results&) {}
void phys_wheel_collide_info::collision_epilog(rigid_body_constraint_wheel*) {}
