// Spawning the map's entities: the table of map keys that are entity members, the class-name dispatch to
// spawn functions, the world entity and the script structs.
#pragma once

#include "game/g_local.h"

enum fieldtype_t : int
{
    F_INT = 0,
    F_SHORT = 1,
    F_BYTE = 2,
    F_FLOAT = 3,
    F_LSTRING = 4,
    F_STRING = 5,
    F_VECTOR = 6,
    F_ENTITY = 7,
    F_ENTHANDLE = 8,
    F_ACTOR = 9,
    F_SENTIENT = 10,
    F_SENTIENTHANDLE = 11,
    F_CLIENT = 12,
    F_PATHNODE = 13,
    F_VECTORHACK = 14,
    F_MODEL = 15,
    F_OBJECT = 16,
    F_ACTORGROUP = 17,
    F_BITFLAG = 18,
};

// A map key that is a member of gentity_s, and the setter a script assignment goes through (null: the
// generic store by type).
struct ent_field_t
{
    const char* name; // matched ignoring case
    int ofs;          // byte offset in gentity_s
    fieldtype_t type;
    void (*callback)(gentity_s* ent, int offset);
};

// The generic entity fields, ended by a row with a null name; a row's index is its script field offset.
constexpr int G_ENTITY_FIELD_COUNT = 16;
extern const ent_field_t fields[G_ENTITY_FIELD_COUNT + 1];

struct SpawnFuncEntry
{
    const char* classname; // matched exactly
    void (*callback)(gentity_s* ent);
};

void G_ParseEntityField(const char* key, const char* value, gentity_s* ent, int ignoreModel);
void G_ParseEntityFields(gentity_s* ent, int ignoreModel);
// The index of the declared level-editor script field named key, with its value pushed on the script
// stack; 0 (nothing pushed) when key names none.
unsigned int G_SetEntityScriptVariableInternal(const char* key, const char* value);
unsigned int G_SetEntityScriptVariable(const char* key, const char* value, gentity_s* ent);
void G_SpawnStruct();
void G_LoadStructs();
void G_DuplicateEntityFields(gentity_s* dest, const gentity_s* source);
void G_DuplicateScriptFields(gentity_s* dest, const gentity_s* source);
struct gitem_s;
gitem_s* G_GetItemForClassname(const char* classname, unsigned char model);
void (*G_FindSpawnFunc(const char* classname, const SpawnFuncEntry* table, int count))(gentity_s*);
void G_SetupDestructible(gentity_s* ent);
void G_SetupDestructible(gentity_s* ent, const char* destructibleName);
void G_CallSpawn();
// Gives a script-spawned entity (its classname set) its spawn function; 1 on success, 0 when the class
// cannot be spawned dynamically.
int G_CallSpawnEntity(gentity_s* ent);
void SP_worldspawn();
void G_SpawnEntitiesFromString();
