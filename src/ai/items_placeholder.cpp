// Least behaviour of an actor corpse's orientation until the corpses are built: the corpse keeps its
// angles.
#include "ai/ai_corpse.h"

void Actor_OrientCorpseToGround(gentity_s* self, int bLerp) {}
