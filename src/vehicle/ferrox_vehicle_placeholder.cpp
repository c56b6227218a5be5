// The wheeled vehicle model with the least behaviour until it is built: no vehicle exists (the pool gives
// none, so a definition asking for one runs without it), so the step's prolog and epilog walk nothing; its two pools keep their counts in the arena's plan with a slot each of
// the least size, and nothing is ever carved for them.
#include "vehicle/ferrox_vehicle.h"

#include "physics/phys_memory.h"

namespace
{
constexpr int VEHICLE_PARAMETER_COUNT = 12; // tunings
constexpr int RB_VEHICLE_COUNT = 10;        // wheeled vehicles
} // namespace

void FerroxVehicle::frame_prolog_all_systems(float) {}
void FerroxVehicle::frame_epilog_all_systems(float) {}

bool FerroxVehicle::plan(phys_memory_pool_info_list* list)
{
    return list->add(PHYS_SLOT_ALIGNMENT, PHYS_SLOT_ALIGNMENT, VEHICLE_PARAMETER_COUNT, true) &&
           list->add(PHYS_SLOT_ALIGNMENT, PHYS_SLOT_ALIGNMENT, RB_VEHICLE_COUNT, true);
}

void FerroxVehicle::bind(phys_memory_manager_new*) {}

FerroxVehicle* FerroxVehicle::add_vehicle(int)
{
    return nullptr;
}

void FerroxVehicle::remove_vehicle(FerroxVehicle*) {}
void FerroxVehicle::reinit_parms() {}
void FerroxVehicle::init(gentity_s*, VehicleParameter*) {}
void FerroxVehicle::damage(int, const float*, const float*, int) {}

float FerroxVehicle_SteerFactor(const FerroxVehicle*)
{
    return 0.0f;
}

float FerroxVehicle_ForwardVelocity(const FerroxVehicle*)
{
    return 0.0f;
}
