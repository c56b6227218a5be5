// What the physics step asks of the game about the world around its bodies: the environment query the
// broad phase calls, the bodies that stand for moving client entities, and the contacts' material, the
// wheel rays and the crush hits of a pass.
#pragma once

struct centity_s;
struct contact_point_info;
struct phys_collision_pair;
struct phys_memory_manager_new;
struct phys_memory_pool_info_list;

// Installs the game's environment query in the broad phase.
void set_bp_standard_query();
// Traces every wheeled vehicle's wheel rays after the broad phase of a pass.
void prop_system_collision_process();
// Hands the crush hits recorded during a step to the client destructibles and forgets them.
void process_destructible_hits();
// Mixes a new contact's friction and bounce from its two bodies; installed as the library's contact hook.
void set_cpi_params(contact_point_info* cpi, phys_collision_pair* pair);

// The kinematic bodies that moving client entities (movers, vehicles) are given in the physics world.
struct auto_rigid_body
{
    // Ages the records and moves their bodies to their entities' current poses; once per run.
    static void update();
    // Drops the record of an entity being shut down.
    static void remove_ent(const centity_s* cent);
    // The records' pool in the physics arena's plan, and its binding to the arena once it is carved.
    static bool plan(phys_memory_pool_info_list* list);
    static void bind(phys_memory_manager_new* pmm);
};
