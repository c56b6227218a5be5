// Turning the object a method was called on into a game entity.
#pragma once

#include "script/scr_vm.h"

struct gentity_s;

// The entity of an entity reference; any other class is the object error "not an entity".
gentity_s* GetEntity(scr_entref_t entref);
// As GetEntity, for players only.
gentity_s* GetPlayerEntity(scr_entref_t entref);
