// The sweep and prune of the simulated objects' swept boxes: three axis lists of end points kept sorted
// step to step, pairs born where a maximum end passes a minimum end and dropped once no longer overlapping.
#pragma once

#include "physics/phys_broad_phase.h"
#include "physics/phys_gjk_cache.h"
#include "physics/phys_memory.h"

struct axis_aligned_sweep_and_prune
{
    struct sap_node;
    struct axis_element
    {
        sap_node* m_node;
        int m_min_max; // 0 the minimum end, 1 the maximum end
        float m_val;
        int m_ae_list_index;
        axis_element* m_next;
    };
    struct sap_node
    {
        broad_phase_base* m_bpb;
        axis_element m_ae1[3][2]; // axis, then the minimum or maximum end

        // The object's box into its elements' values.
        void update_ae_val();
    };
    struct active_pair
    {
        sap_node* m_p1;
        sap_node* m_p2;
        active_pair* m_next;
        phys_gjk_cache_info* m_gjk_ci; // entry-entry pairs only
    };

    phys_free_list<sap_node> m_list_sap_node;
    axis_element* m_x_list = nullptr;
    axis_element* m_y_list = nullptr;
    axis_element* m_z_list = nullptr;
    axis_element* m_x_list_last = nullptr;
    axis_element* m_y_list_last = nullptr;
    axis_element* m_z_list_last = nullptr;
    phys_free_list<phys_gjk_cache_info> g_bpi_list_phys_gjk_cache_info;
    phys_free_list<active_pair> m_list_active_pair;
    int m_max_num_active_pairs = 0;
    active_pair* m_list_bpi_bpi = nullptr;
    active_pair* m_list_bpi_bpg = nullptr; // the entry's node is m_p1
    active_pair* m_list_bpg_bpg = nullptr;

    // Sorts ascending by value, stably, every exchange of neighbours made by swap.
    void merge_sort(axis_element** list, int list_count);
    // Exchanges two neighbouring slots, a1 before a2; a maximum end moving up past a minimum end may
    // give birth to a pair.
    void swap(axis_element** a1, axis_element** a2);
    // Drops the pairs that no longer overlap and queues the others' narrow-phase pairs.
    void process_active_pair_list();
    // The step's update: values, sort, relink, pairs; scratch from the world's free contact-point buffer.
    void update();
};

extern axis_aligned_sweep_and_prune* g_axis_aligned_sweep_and_prune;

void aasap_add_node(broad_phase_base* bpb);
void aasap_remove_node(broad_phase_base* bpb);
