// What the server game and its script builtins ask of actor corpses.
#pragma once

struct gentity_s;

// Orients an actor corpse to the ground under it.
void Actor_OrientCorpseToGround(gentity_s* self, int bLerp);
// Frees every corpse in the slots below the current limit; the limit stays.
void G_RemoveAllActorCorpses();
