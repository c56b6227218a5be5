// A turret's drop pitch, with the least behaviour until turrets are built: an unused turret keeps its
// pitch, so neither call changes anything.
#include "ai/ai_turret.h"

void turret_SetDefaultDropPitch(gentity_s* turret, float pitch) {}
void turret_RestoreDefaultDropPitch(gentity_s* turret) {}
