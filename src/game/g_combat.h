// Harm to entities: every kind of damage ends here.
#pragma once

#include "game/g_local.h"

// Applies damage to targ (dir and point may be null) and calls its pain or die handler.
void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName);
