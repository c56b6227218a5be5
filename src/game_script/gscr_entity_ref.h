// Turning the object a method was called on into a game entity.
#pragma once

#include "script/scr_vm.h"

struct gentity_s;

// The entity of an entity reference; any other class is the object error "not an entity".
gentity_s* GetEntity(scr_entref_t entref);
// As GetEntity, for players only.
gentity_s* GetPlayerEntity(scr_entref_t entref);
// A parameter error on parameter 0 when the weapon name did not resolve (index 0).
void Scr_VerifyWeaponIndex(int weaponIndex, const char* weaponName);
