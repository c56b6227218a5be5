// The entity references that game builtins share, and the setters that script assignments to an entity's
// origin, angles and health go through (the new value is builtin parameter 0).
#pragma once

struct gentity_s;

void Scr_SetOrigin(gentity_s* ent, int offset);
void Scr_SetAngles(gentity_s* ent, int offset);
void Scr_SetHealth(gentity_s* ent, int offset);

#include "script/scr_vm.h" // scr_entref_t

// The game entity a method was called on; another class of object is the object error "not an entity".
gentity_s* GetEntity(scr_entref_t entref);
// The entity of GetEntity when it is a player; otherwise a script error naming the entity.
gentity_s* GetPlayerEntity(scr_entref_t entref);
// Index 0 (a weapon name that named no weapon) is a parameter error on the name, parameter 0.
void Scr_VerifyWeaponIndex(int weaponIndex, const char* weaponName);
// Push the vector or entity, or undefined for null.
void GScr_AddVector(const float* v);
void GScr_AddEntity(gentity_s* ent);
