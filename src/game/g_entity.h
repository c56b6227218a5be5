// The entity table's lifecycle: creating, resetting, freeing, finding and listing entities, and placing
// them at rest.
#pragma once

#include "game/g_local.h"

// The first entity number that G_Spawn hands out; the world takes the slot after the last one.
constexpr int G_FIRST_SPAWNED_ENTITY = 1;
// How many slots may ever be used: numbers from 1,022 on belong to the world and to no entity.
constexpr int G_SPAWNABLE_ENTITY_LIMIT = ENTITYNUM_WORLD;

// A fresh, in-use entity: the oldest freed slot, else a never-used one; ERR_DROP when none is left.
gentity_s* G_Spawn();
// Resets what a newly created entity starts with.
void G_InitGentity(gentity_s* e);
// Releases everything the entity owns and returns its slot; ERR_DROP when the entity is not in use.
void G_FreeEntity(gentity_s* ed);
// Clears what other records hold of the entity.
void G_FreeEntityRefs(gentity_s* ed);
// Clears the level-wide references before every entity is freed.
void G_FreeAllEntityRefs();
// Frees the scripted-animation state and unlinks the entity from its parent.
void G_EntUnlinkFree(gentity_s* ent);
// Lets the level's delete script remove the entity; nothing happens when that script is not loaded.
void G_FreeEntityDelay(gentity_s* ed);

// The next in-use entity after from (from the start for null) whose script-string field at byte offset
// fieldofs is non-zero and equals match; null when there is none.
gentity_s* G_Find(gentity_s* from, int fieldofs, unsigned short match);
// Lists every in-use entity on the server channel.
void G_PrintEntities();

void G_SetOrigin(gentity_s* ent, const float* origin);
void G_SetAngle(gentity_s* ent, const float* angles);
// Whether the script string names the text; a text never made into a string names nothing.
bool G_StringIs(unsigned int stringValue, const char* text);
// Releases the script string in *to and stores a reference to from.
void G_SetConstString(unsigned short* to, const char* from);
// "TEMP_ENTITY" for a temporary entity, else the name of its entity type.
const char* G_GetEntityTypeName(const gentity_s* ent);
