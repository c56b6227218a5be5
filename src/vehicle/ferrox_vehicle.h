// The wheeled vehicle model's hooks into the physics step and its two pools in the physics arena.
#pragma once

struct phys_memory_manager_new;
struct phys_memory_pool_info_list;

class FerroxVehicle
{
  public:
    // Before and after the library advances the world, for every vehicle.
    static void frame_prolog_all_systems(float dt);
    static void frame_epilog_all_systems(float dt);
    // The tunings' and the vehicles' pools in the arena's plan, and their binding once it is carved.
    static bool plan(phys_memory_pool_info_list* list);
    static void bind(phys_memory_manager_new* pmm);
};
