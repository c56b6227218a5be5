// Accuracy records of the server game.
#pragma once

struct gentity_s;

// Whether a hit on target counts for the attacker's accuracy.
int LogAccuracyHit(gentity_s* target, gentity_s* attacker);
