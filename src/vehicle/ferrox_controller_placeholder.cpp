// The wheeled vehicle's input stage with the least behaviour until it is built: the inputs keep whatever
// they hold, and there is no path constraint to drag a vehicle along.
#include "vehicle/ferrox_vehicle.h"

void FerroxVehicleController::UpdateControls(FerroxVehicle&, float) {}
void FerroxVehicleController::UpdateControlsDefault(FerroxVehicle&) {}
void FerroxVehicleController::UpdateControlsTank(FerroxVehicle&) {}
void FerroxVehicleController::UpdateControlsStrafeMode(FerroxVehicle&) {}
void FerroxVehicleController::UpdateControlsTankStrafeMode(FerroxVehicle&) {}
void FerroxVehicleController::UpdateJump(FerroxVehicle&) {}
void FerroxVehicleController::UpdateVehicleInputs(FerroxVehicle&, float, float, float) {}
void FerroxVehicleController::UpdateScriptVehicleControl(FerroxVehicle&, float) {}

float FerroxVehicleController::RecalibrateInputCustom(float, float)
{
    return 0.0f;
}

rigid_body_constraint_custom_path* path_constraint_create(gentity_s*)
{
    return nullptr;
}

void path_constraint_destroy(rigid_body_constraint_custom_path*) {}
