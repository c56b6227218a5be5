// The spawn functions of map entity classes and the entity services that spawning reaches in the rest of
// the server game: spawn points, triggers, script movers, items, models, weapon names and the player's
// placement.
#pragma once

#include "game/g_dobj.h" // G_DObjUpdate
#include "game/g_local.h"
#include "game/g_model.h" // G_SetModel

struct gitem_s;

void SP_info_player_start(gentity_s* ent);
void SP_info_player_respawn(gentity_s* ent);

void SP_trigger_radius(gentity_s* ent);
void SP_trigger_multiple(gentity_s* ent);
void SP_trigger_disk(gentity_s* ent);
void SP_trigger_friendlychain(gentity_s* ent);
void SP_trigger_hurt(gentity_s* ent);
void SP_trigger_once(gentity_s* ent);
void SP_trigger_damage(gentity_s* ent);
void SP_trigger_lookat(gentity_s* ent);

void SP_script_model(gentity_s* ent);
void SP_script_origin(gentity_s* ent);
void SP_script_brushmodel(gentity_s* ent);

// Makes the entity a pickup of the item.
void G_SpawnItem(gentity_s* ent, const gitem_s* item);

// The weapon index of a name, 0 when unknown.
unsigned int G_GetWeaponIndexForName(const char* name);
// Registers what a weapon newly given an index needs in this level.
void G_RegisterWeapon(unsigned int weaponIndex);

// Moves the player to the origin without the clients blending the jump.
void SetClientOrigin(gentity_s* ent, const float* origin);
// Turns the player's view, and the command angles with it, so that the client follows.
void SetClientViewAngle(gentity_s* ent, const float* angle);
// The player's eye position.
void G_GetPlayerViewOrigin(const playerState_s* ps, float* origin);
