// What the server game's level start and end ask of the script vehicles and their paths.
#pragma once

// Takes the 64 vehicle records from physical memory, once at start-up.
void VEH_StaticInit();

void G_ParseScrVehicleInfo();
void G_RestartScrVehicleInfo();
void G_InitVehiclePaths();
void G_InitScrVehicles();
void G_SetupVehiclePaths();
void G_SetupScrVehicles();
void G_FreeScrVehicles();
void G_FreeVehiclePaths();
