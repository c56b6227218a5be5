// What the weapon code offers the missiles.
#pragma once

#include "collision/cm_types.h"

#include <cstdint>

struct gentity_s;

// Hit-location priorities of a bullet's locational trace, one per part class.
extern const uint8_t bulletPriorityMap[];

// Launches count fire blobs from a fire missile's impact.
void Weapon_Napalm_Flame(gentity_s* ent, trace_t* trace, int count);
