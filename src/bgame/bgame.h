// The shared player simulation's entry points that the engine core reaches.
#pragma once

struct bgs_t;
extern bgs_t* bgs; // the current shared player-simulation state; thread-local through the switch hook

void BG_ShutdownFire();
// Releases the loaded weapon definition files.
void BG_ShutdownWeaponDefFiles();
void CG_UpdateClouds(int msec);
// Takes the two sides' vehicle animation records from permanent memory; a static initialiser.
void VehAnim_StaticInit();
