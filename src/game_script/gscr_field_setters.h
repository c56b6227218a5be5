// The setters that script assignments to an entity's origin, angles and health go through; the new value
// is builtin parameter 0.
#pragma once

struct gentity_s;

void Scr_SetOrigin(gentity_s* ent, int offset);
void Scr_SetAngles(gentity_s* ent, int offset);
void Scr_SetHealth(gentity_s* ent, int offset);
