// The actor's script fields and the field tables of the "ai" console command: actor, sentient and entity
// members by name, and the record each table's members belong to.
#pragma once

#include "game/g_spawn.h" // fieldtype_t

struct actor_s;
struct actor_fields_s;

// A special write or read of a field; the value comes from (or goes to) script parameter 0.
using ActorFieldFunc = void (*)(actor_s* actor, const actor_fields_s* field);

// One field: its name (compared without case), the member's byte position in the table's record, how the
// member is stored, and its special write and read (null: the generic copy by type).
struct actor_fields_s
{
    const char* name;
    int ofs;
    fieldtype_t type;
    ActorFieldFunc setter;
    ActorFieldFunc getter;
};

// The actor fields (a row's index is its field number), then the sentient and entity fields the console
// command shows as well; each ends with a row whose name is null.
constexpr int ACTOR_FIELD_COUNT = 87;
extern const actor_fields_s aifields[ACTOR_FIELD_COUNT + 1];
extern const actor_fields_s sentientfields[];
extern const actor_fields_s entfields[];

// The first row of the table named name without regard to case; null when none is.
const actor_fields_s* FindFieldForName(const actor_fields_s* table, const char* name);
// The record holding the members of table for the actor: the actor, its sentient or its entity.
void* BaseForFields(actor_s* actor, const actor_fields_s* table);
