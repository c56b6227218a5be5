// Spawn functions of the map entity kinds that need little logic (primary lights, volumes, placeholders,
// sound blends, use triggers), the sound blend setter, the player's teleport and the entity-information
// callbacks that draw nothing.
#pragma once

#include "game/g_local.h"

// A primary light of the world, moving like a script mover; freed unless its "pl#" key is given, its
// spawn flags carry 0x10 and client-side lights are not switched off.
void SP_light(gentity_s* ent);
// A positioned placeholder ("info_notnull" and "info_notnull_big").
void SP_info_notnull(gentity_s* ent);
// A brush volume that nothing collides with.
void SP_info_volume(gentity_s* ent);
// A sound blend, linked only once G_SetSoundBlend gives it its aliases.
void SP_sound_blend(gentity_s* ent);
void trigger_use(gentity_s* ent);
void trigger_use_touch(gentity_s* ent);
// Both use trigger kinds: a brush the use button finds, with its cursor hint and hint string slot.
void trigger_use_shared(gentity_s* ent);

// The two looping aliases of a sound blend and the blend between them (0: only alias0); links the entity.
void G_SetSoundBlend(gentity_s* ent, unsigned short alias0, unsigned short alias1, float lerp);
void TeleportPlayer(gentity_s* player, const float* origin, const float* angles);

void misc_EntInfo(gentity_s* ent, float* viewPos);
void EntInfo_Item(gentity_s* ent, float* viewPos);
// Scripts react to the trigger's notify instead.
void use_trigger_use(gentity_s* self, gentity_s* other, gentity_s* activator);
