// What the server game's level start and end ask of the script vehicles and their paths.
#pragma once

// Takes the 64 vehicle records from physical memory, once at start-up.
void VEH_StaticInit();
// Takes the vehicle path node table from physical memory, once at start-up.
void VP_StaticInit();

void G_ParseScrVehicleInfo();
void G_RestartScrVehicleInfo();
void G_InitVehiclePaths();
void G_InitScrVehicles();
void G_SetupVehiclePaths();
void G_SetupScrVehicles();
void G_FreeScrVehicles();
void G_FreeVehiclePaths();
// Frees each node's script object only, before a saved game's script state is loaded.
void G_FreeVehiclePathsScriptInfo();

struct vehicle_cache_t;
// Empties the wheel-trace cache as a spawn does, so the next ground plant traces every wheel again.
void VEH_ResetCache(vehicle_cache_t* cache);
// Counts the slots in use again, after a saved game's records were read over them.
void VEH_CountVehicles();

// What the script vehicles did over a run, for the line that sums a headless run up: vehicles spawned
// whole, a player taking the driver's (or pilot's) seat and leaving it, the thinks in which a helicopter
// or a plane moved, paths driven to their end, and the hits the vehicles told their scripts of (a moving
// body against the world, a flown helicopter's slide into something).
struct VehRunCounts
{
    int spawned;
    int ridesBegun;
    int ridesEnded;
    int helicopterMoves;
    int planeMoves;
    int pathEnds;
    int collisions;
};

extern VehRunCounts veh_runCounts;
