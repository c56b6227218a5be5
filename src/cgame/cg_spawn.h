// The client-only map entities: spawning them from the map's entity string, the key/value fields they
// read, and the occlusion-override boxes the entity string holds beside them. The slots themselves are
// in cg_ents.h.
#pragma once

#include "cgame/cg_local.h"
#include "game/g_spawn.h" // fieldtype_t

struct SpawnVar;

// A key the map gives a client-only entity and where its value goes inside centity_s.
struct cent_field_t
{
    const char* name;
    int ofs;
    fieldtype_t type;
};

// The level's occlusion overrides: world boxes (minimum x, y, z, maximum x, y, z).
constexpr int MAX_OCCLUSION_OVERRIDES = 32;
extern int num_occlusion_overrides;
extern float occlusion_overrides[MAX_OCCLUSION_OVERRIDES][6];

// Frees every client-only entity, then spawns those of the entity string.
void CG_InitFakeEntities(int localClientNum);
// Reads the entity string from its start (the world block skipped) and spawns each client-only entity;
// both volume lists start empty.
void CG_SpawnEntitiesFromString(int localClientNum);
// Spawns what the block in cg_level.spawnVar describes, if it is client-only or a volume.
void CG_CallSpawn(int localClientNum);
void CG_ParseEntityFields(centity_s* ent, int ignoreModel, int localClientNum);
void CG_ParseEntityField(const char* key, const char* value, centity_s* ent, int ignoreModel,
                         int localClientNum);
// A string of the client instance made from the text with "\n" turned into a line break and a backslash
// before any other character into a lone backslash; a text of more than 16,383 characters drops the game.
unsigned int CG_NewString(const char* string);
// The lowest game model named so without regard to case; -1 when none is.
int CG_GetModelIndex(const char* name, int localClientNum);
// Makes the entity a stationary script mover where its pose is, attached to nothing.
void CG_InitScriptMover(centity_s* cent);
// Releases the string fields of the rows (ended by a null name) inside base.
void CScr_FreeFields(const cent_field_t* rows, unsigned char* base);
// The same with the spawn fields, for a client-only entity only.
void CScr_FreeEntityFields(centity_s* cent);
