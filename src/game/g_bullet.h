// Bullets: one shot's traces, penetration and damage, and the hit-location priority of bullet traces.
#pragma once

#include "game/g_frame_services.h" // weaponParms
#include "game/g_local.h"

#include <cstdint>

// spread is the half-angle of the shot cone in degrees; weaponEnt may be null.
void Bullet_Fire(gentity_s* attacker, float spread, const weaponParms* wp, const gentity_s* weaponEnt,
                 int gameTime);

extern const uint8_t bulletPriorityMap[19];
