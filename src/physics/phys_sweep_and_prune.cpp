#include "physics/phys_sweep_and_prune.h"

axis_aligned_sweep_and_prune* g_axis_aligned_sweep_and_prune = nullptr;

void axis_aligned_sweep_and_prune::sap_node::update_ae_val() {}
void axis_aligned_sweep_and_prune::merge_sort(axis_element**, int) {}
void axis_aligned_sweep_and_prune::swap(axis_element**, axis_element**) {}
void axis_aligned_sweep_and_prune::process_active_pair_list() {}
void axis_aligned_sweep_and_prune::update() {}
void aasap_add_node(broad_phase_base*) {}
void aasap_remove_node(broad_phase_base*) {}
