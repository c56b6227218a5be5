// Scripted vehicle movement, with the least behaviour until it is built: a vehicle on a path or moving
// to a goal stays where it is.
#include "vehicle/veh_local.h"

void VEH_UpdatePath(gentity_s* ent) {}
void VEH_UpdateAIMove(gentity_s* ent) {}

void VEH_CancelAIMove(gentity_s* ent)
{
    ent->scr_vehicle->flags &= ~VEH_FLAG_GOAL_MOVE;
}

int VEH_IsHovering(const scr_vehicle_s* veh)
{
    return veh->moveState == VEH_MOVESTATE_HOVER;
}

void VEH_GenerateCurveForPlane(gentity_s*, float[][3], int, const float*) {}
