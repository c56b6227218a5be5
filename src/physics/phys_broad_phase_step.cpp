#include "physics/phys_broad_phase.h"
#include "physics/phys_env_collision.h"

int g_bpb_cluster_sort_axis = 0;

void broad_phase_process(char*, int) {}
void broad_phase_process_object_environment_collision() {}
void broad_phase_process_object_environment_collision(bpi_environment_collision_info&) {}
void merge_sort_bpb(broad_phase_base**, int) {}
void broad_phase_group::collision_prolog() {}
