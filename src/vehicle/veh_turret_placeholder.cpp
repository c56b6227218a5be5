// Vehicle turrets, gunners and their sounds, with the least behaviour until they are built: no turret
// aims or fires and no vehicle plays a sound.
#include "vehicle/veh_local.h"

void VEH_UpdateWeapon(gentity_s* ent) {}
void VEH_UpdateAim(gentity_s* ent) {}
void VEH_UpdateGunnerAimAll(gentity_s* ent) {}
void VEH_UpdateGunnerWeaponsAll(gentity_s* ent, int msec) {}
void VEH_FireGunnerWeapon(gentity_s*, int, gentity_s*) {}
void VEH_UpdateSounds(gentity_s* ent) {}
void VEH_UpdateNonPilotClient(gentity_s*) {}
