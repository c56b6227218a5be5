// A shot on the client: what every fire event shows and plays (bullets, recoil, flash, sound, compass
// ping, brass, rumble, script notify and foliage), for the host and the second player.
#pragma once

struct WeaponDef;
struct centity_s;

// The rumble asset of one shot of the weapon: "wii_rumble_<level>", an empty name for a skipped shot of a
// fast automatic, or null for weapons that never rumble.
const char* Wii_GetWeaponRumble(const WeaponDef* weapDef);
// Recoil impulse of a cannon shot on a physically simulated vehicle.
void CG_VehicleFire(centity_s* cent, unsigned int tagName);
void CG_VehicleJolt(centity_s* cent, float* origin, float* dir);
