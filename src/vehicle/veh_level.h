// What the server game's level start and end ask of the script vehicles and their paths.
#pragma once

void G_ParseScrVehicleInfo();
void G_RestartScrVehicleInfo();
void G_InitVehiclePaths();
void G_InitScrVehicles();
void G_SetupVehiclePaths();
void G_SetupScrVehicles();
void G_FreeScrVehicles();
void G_FreeVehiclePaths();
