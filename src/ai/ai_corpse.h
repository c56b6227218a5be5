// What the server game asks of an actor's corpse.
#pragma once

struct gentity_s;

// Orients an actor corpse to the ground under it.
void Actor_OrientCorpseToGround(gentity_s* self, int bLerp);
