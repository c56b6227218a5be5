// The client game's media of a map start (materials, effects, server models and effects, shell shocks,
// the impact-effect table), the HUD menu, and the client's copies of the vehicle definitions.
#pragma once

struct FxImpactTable;
struct vehicle_info_t;

// The impact-effect table; the map name is not used. Null when there is none.
FxImpactTable* CG_RegisterImpactEffects(const char* mapname);
// The client's vehicle definition of the index (0 to 31); null for any other index, or before the
// definitions exist.
vehicle_info_t* CG_GetVehicleInfo(short index);
// The string copy the vehicle field parser writes the definition's 64-byte names with.
void CG_VEH_Strcpy(unsigned char* dst, const char* src);
// The rumbles of the map start.
void CG_RegisterRumbles(int localClientNum);
