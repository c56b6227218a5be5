// What the server game's level start and frame ask of world fire and the dynamic props.
#pragma once

#include "effects/fx_dynent.h"

#include "collision/cm_types.h" // DynEntityDrawType

struct gentity_s;
struct pointtrace_t;
struct trace_t;

// Ages every burning object to the level time.
void SV_Flame_Age_All_Objects(int time);
// Applies the damage of the flames touching the entity.
void SV_Flame_Apply_Damage(gentity_s* ent);
