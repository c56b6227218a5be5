// The shared player simulation's entry points that the engine core reaches.
#pragma once

struct bgs_t;
extern bgs_t* bgs; // the current shared player-simulation state; thread-local through the switch hook

void BG_ShutdownFire();
// Loads the disc's player animation type names and its player animation script into the server side's
// animation context, so that a broken script stops start-up instead of the first level.
void BG_LoadPlayerAnimsAtStartup();
// Releases the loaded weapon definition files.
void BG_ShutdownWeaponDefFiles();
void CG_UpdateClouds(int msec);
// Takes the two sides' vehicle animation records from permanent memory; a static initialiser.
void VehAnim_StaticInit();
