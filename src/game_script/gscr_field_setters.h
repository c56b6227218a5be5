// The setters that script assignments to an entity's origin, angles and health go through; the new value
// is builtin parameter 0.
#pragma once

struct gentity_s;

void Scr_SetOrigin(gentity_s* ent, int offset);
void Scr_SetAngles(gentity_s* ent, int offset);
void Scr_SetHealth(gentity_s* ent, int offset);

struct scr_entref_t;
// The entity a method is called on; a reference of another class is the object error "not an entity".
gentity_s* GetEntity(scr_entref_t entref);
