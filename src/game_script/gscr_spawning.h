// Builtins with which scripts spawn entities, vehicles, turrets and actors, and the count of script
// spawns since the last snapshot that tells scripts whether another spawn is advisable.
#pragma once

#include "script/scr_vm.h"

// Adds a spawn of the class to the count of the next snapshot ("script_origin" is never sent).
void TrackSpawn(unsigned int classname, float* origin);
// The script error of an origin the network cannot carry around the map centre.
void NetworkOriginError(const char* entityName, const float* origin, unsigned int bitsXY, unsigned int bitsZ);

void GScr_Spawn();
void GScr_SpawnVehicle();
void GScr_SpawnTurret();
void GScr_CanSpawnTurret();
void GScr_PrecacheTurret();
void GScr_OkToSpawn();
void GScr_DoSpawn(scr_entref_t entref);
void GScr_StalingradSpawn(scr_entref_t entref);
void GScr_PrecacheSpawner(scr_entref_t entref);
