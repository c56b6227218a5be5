// What the movers ask of the rest of the server game: damage, the physics-driven frame and scripted
// animations.
#pragma once

#include "game/g_local.h"

// Applies one hit; inflictor and attacker may be null (the world), dir and point too.
void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName);
// Reads back the position and angles of an entity moved by the rigid-body simulation.
void G_CalcEntityPhysicsPositions(gentity_s* ent);
// Advances the entity's placed scripted animation; frees and clears ent->scripted when it ends.
void G_Animscripted_Think(gentity_s* ent);
