// Vehicle seats and use, with the least behaviour until they are built: no vehicle has a seat, so no
// player is ever seated, may use one, or stands at a mantle side of one.
#include "vehicle/veh_link.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_use.h"

// Linking, unlinking and the end of a seat animation leave both entities exactly as they were, so
// no state has to be undone in any order.
void VEH_LinkPlayer(gentity_s* ent, gentity_s* player, int seatIndex, bool changingSeats) {}
void VEH_UnlinkPlayer(gentity_s* player, bool changingSeats, const char* label) {}
void G_VehicleFinishedAnimating(gentity_s* player, int state) {}

int G_GetPlayerVehicleMantlePoint(gentity_s* vehicle, gentity_s* player)
{
    return MANTLE_ANGLE_MAX;
}

gentity_s* G_IsVehicleUnusable(const gentity_s* player)
{
    return nullptr;
}

int G_IsVehicleUsable(gentity_s* vehicle, gentity_s* player)
{
    return -1;
}

bool VEH_IsSeatPresent(gentity_s* ent, int seatIndex, vehicle_info_t* info)
{
    return false;
}

// Unlike the queries below, this hands out real storage inside veh. The index is not checked here,
// so the caller must pass one that lies within the seats array.
VehicleSeat* VEH_GetSeat(scr_vehicle_s* veh, int seat)
{
    return &veh->seats[seat];
}

// Writes ENTITYNUM_NONE because 0 is a real entity number and cannot stand for an empty seat.
void VEH_InitSeat(scr_vehicle_s* veh, int seat)
{
    veh->seats[seat]._occupantEntNum = ENTITYNUM_NONE;
}

int VEH_GetSeatOccupantEntNum(scr_vehicle_s* veh, int seat)
{
    return ENTITYNUM_NONE;
}

int VEH_GetSeatOccupantEntNum(gentity_s* ent, int seat)
{
    return ENTITYNUM_NONE;
}

// VEH_UpdateClient asks this for the driver. On null it keeps a neutral stick, so the body physics
// brakes the vehicle to rest.
gentity_s* VEH_GetSeatOccupantEntity(scr_vehicle_s* veh, int seat)
{
    return nullptr;
}

gentity_s* VEH_GetSeatOccupantEntity(gentity_s* ent, int seat)
{
    return nullptr;
}

// The entity number is dropped, so a later query still reports the seat as empty.
int VEH_SetSeatOccupantEntNum(scr_vehicle_s* veh, int seat, int entNum)
{
    return ENTITYNUM_NONE;
}

bool G_IsVehicleSeatOccupied(gentity_s* ent, int seat)
{
    return false;
}

int G_GetVehicleSeatPlayerOccupies(gentity_s* vehicle, gentity_s* player)
{
    return -1;
}

int G_GetVehicleSeatToEnter(gentity_s* ent, gentity_s* player, bool scriptUse, int* entryPoint)
{
    return -1;
}

bool VEH_ExitPosOkay(gentity_s* vehEnt, gentity_s* player, int entryPoint, float* origin)
{
    return false;
}

void G_MakeVehicleUsable(gentity_s* ent) {}

int VEH_GetSeatWeaponIndex(gentity_s* ent, int seat)
{
    return 0;
}

bool VEH_SeatHasWeapon(gentity_s* ent, int seat)
{
    return false;
}

// On false, origin and angles are left unwritten, so a caller must test the result before reading
// them.
bool VEH_GetSeatFiringOriginAngles(gentity_s* vehEnt, int seatIndex, float* origin, float* angles)
{
    return false;
}
