// The wheeled vehicle model's hooks into the physics step and its two pools in the physics arena.
#pragma once

struct gentity_s;
struct phys_memory_manager_new;
struct phys_memory_pool_info_list;
struct VehicleParameter;

class FerroxVehicle
{
  public:
    // Before and after the library advances the world, for every vehicle.
    static void frame_prolog_all_systems(float dt);
    static void frame_epilog_all_systems(float dt);
    // The tunings' and the vehicles' pools in the arena's plan, and their binding once it is carved.
    static bool plan(phys_memory_pool_info_list* list);
    static void bind(phys_memory_manager_new* pmm);

    // The vehicle of that id with one more reference, else a new one; null when the pool is full.
    static FerroxVehicle* add_vehicle(int id);
    // Drops one reference; the last one releases the vehicle.
    static void remove_vehicle(FerroxVehicle* vehicle);
    // Every live vehicle takes its definition's parameters again.
    static void reinit_parms();
    // The server's set-up for the vehicle entity owner.
    void init(gentity_s* owner, VehicleParameter* parameter);
    // A hit the server's pain or death handler passes on.
    void damage(int damage, const float* point, const float* dir, int meansOfDeath);
};

// What the server's vehicle think reads of the model: its physics object (0 for none), its throttle and
// steer factor (each -1 to 1) and its forward velocity.
int FerroxVehicle_PhysObject(const FerroxVehicle* vehicle);
float FerroxVehicle_Throttle(const FerroxVehicle* vehicle);
float FerroxVehicle_SteerFactor(const FerroxVehicle* vehicle);
float FerroxVehicle_ForwardVelocity(const FerroxVehicle* vehicle);
