// The library's largest configuration, the one the game runs, and this host's byte budgets for the
// memory its owner lends it: the pool counts, the buffers, and the arena that holds them all.
#pragma once

#include "physics/phys_broad_phase.h"
#include "physics/phys_memory.h"
#include "physics/physics_system.h"

// Pools keep the game's counts on every host.
constexpr int PHYS_BUDGET_RIGID_BODIES = 234;
constexpr int PHYS_BUDGET_USER_RIGID_BODIES = 10;
constexpr int PHYS_BUDGET_CONTACTS = 400;
constexpr int PHYS_BUDGET_POINTS = 36;
constexpr int PHYS_BUDGET_HINGES = 32;
constexpr int PHYS_BUDGET_DISTANCES = 32;
constexpr int PHYS_BUDGET_RAGDOLLS = 88;
constexpr int PHYS_BUDGET_WHEELS = 60;
constexpr int PHYS_BUDGET_ANGULAR_ACTUATORS = 88;
constexpr int PHYS_BUDGET_UPRIGHTS = 0;
constexpr int PHYS_BUDGET_CUSTOM_ORIENTATIONS = 10;
constexpr int PHYS_BUDGET_CUSTOM_PATHS = 10;
constexpr int PHYS_BUDGET_GJK_CACHE_RECORDS = 2048;
constexpr int PHYS_BUDGET_BROAD_PHASE_ENTRIES = 234;
constexpr int PHYS_BUDGET_BROAD_PHASE_GROUPS = 18;
constexpr int PHYS_BUDGET_FORCED_PAIRS = 264;
constexpr int PHYS_BUDGET_SAP_NODES = 234;
constexpr int PHYS_BUDGET_SAP_ACTIVE_PAIRS = 2048;

// Byte budgets: the console's 32-bit figures doubled. A record's host size is at most twice its 32-bit
// size: pointers double, floats and integers stay, and the padding of the 16-byte vectors at most
// doubles; so whatever filled a console buffer fits one twice its size here. The contact manifold's
// scratch of one pair (PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE) is doubled the same way.
constexpr int PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE = 2 * 120000; // each of the world's two
// The per-step scratch the owner lends the broad phase during collision and the solver after it.
constexpr int PHYS_BUDGET_STEP_SCRATCH_SIZE = 2 * 256576;
constexpr int PHYS_BUDGET_STEP_SCRATCH_ALIGNMENT = 16;

inline phys_mem_info phys_budget_mem_info()
{
    phys_mem_info pmi;
    pmi.m_num_rigid_body = PHYS_BUDGET_RIGID_BODIES;
    pmi.m_num_user_rigid_body = PHYS_BUDGET_USER_RIGID_BODIES;
    pmi.m_contact_point_buffer_size = PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE;
    pmi.m_num_rbc_point = PHYS_BUDGET_POINTS;
    pmi.m_num_rbc_hinge = PHYS_BUDGET_HINGES;
    pmi.m_num_rbc_dist = PHYS_BUDGET_DISTANCES;
    pmi.m_num_rbc_ragdoll = PHYS_BUDGET_RAGDOLLS;
    pmi.m_num_rbc_wheel = PHYS_BUDGET_WHEELS;
    pmi.m_num_rbc_angular_actuator = PHYS_BUDGET_ANGULAR_ACTUATORS;
    pmi.m_num_rbc_upright = PHYS_BUDGET_UPRIGHTS;
    pmi.m_num_rbc_contact = PHYS_BUDGET_CONTACTS;
    pmi.m_num_rbc_custom_orientation = PHYS_BUDGET_CUSTOM_ORIENTATIONS;
    pmi.m_num_rbc_custom_path = PHYS_BUDGET_CUSTOM_PATHS;
    return pmi;
}

inline broad_phase_memory_info phys_budget_broad_phase_info()
{
    broad_phase_memory_info info;
    info.m_num_gjk_ci = PHYS_BUDGET_GJK_CACHE_RECORDS;
    info.m_num_bpi = PHYS_BUDGET_BROAD_PHASE_ENTRIES;
    info.m_num_bpg = PHYS_BUDGET_BROAD_PHASE_GROUPS;
    info.m_num_bpcp = PHYS_BUDGET_FORCED_PAIRS;
    info.m_num_sap_nodes = PHYS_BUDGET_SAP_NODES;
    info.m_num_sap_active_pairs = PHYS_BUDGET_SAP_ACTIVE_PAIRS;
    return info;
}

// The library's requirements in the order the game appends them after its own pools: the broad phase,
// the world, and last the step's scratch, which the owner takes from the same arena. False when the list
// cannot take them all.
inline bool phys_budget_plan(phys_memory_pool_info_list* list)
{
    broad_phase_memory_info bpmi = phys_budget_broad_phase_info();
    return broad_phase_system_setup_mem_info(&bpmi, list) &&
           phys_sys::setup_mem_info(phys_budget_mem_info(), list) &&
           list->add(PHYS_BUDGET_STEP_SCRATCH_SIZE, PHYS_BUDGET_STEP_SCRATCH_ALIGNMENT, 1, false);
}

// The arena the plan needs on this host (its sum, at the plan's largest alignment), or 0 when the plan
// cannot be made. The game's own pools come on top.
inline int phys_budget_arena_size()
{
    phys_memory_pool_info_list list;
    phys_memory_manager_new pmm;
    if (!phys_budget_plan(&list) || !pmm.calc_size(list))
        return 0;
    return pmm.m_memory_buffer_size;
}
