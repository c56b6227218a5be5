// Script access to the game's entities: their fields as script fields, their script references, notifies
// and threads on them, and the lookups by key.
#pragma once

#include "game/g_local.h"
#include "game/g_scr_entry.h" // Scr_ExecEntThread, Scr_Notify
#include "game/g_spawn.h"     // fieldtype_t

#include "script/scr_variable.h" // scriptInstance_t

struct game_hudelem_s;

// ---- fields ----------------------------------------------------------------------------------------

// An entity field offset as the script system keeps it: bits 0 to 12 index a field table, bits 13 to 15
// name the table (0 the generic entity fields, a row's offset being its index in fields).
constexpr int ENTFIELD_MASK = 0xE000;
constexpr int ENTFIELD_ENTITY = 0x0000;
constexpr int ENTFIELD_SENTIENT = 0x2000;
constexpr int ENTFIELD_ACTOR = 0x4000;
constexpr int ENTFIELD_CLIENT = 0x6000;
constexpr int ENTFIELD_VEHICLE = 0x8000;

// Script object classes of the server instance.
constexpr unsigned int CLASS_NUM_ENTITY = 0;
constexpr unsigned int CLASS_NUM_HUDELEM = 1;
constexpr unsigned int CLASS_NUM_PATHNODE = 2;
constexpr unsigned int CLASS_NUM_VEHICLENODE = 3;

// Makes the server script instance reach entity, HUD-element and node fields through the game. Once per
// level, before any level script runs.
void GScr_InstallFieldHandlers();
// Declares the generic entity fields, then the actor, sentient, client and vehicle ones, as fields of
// class 0; the class map must exist.
void GScr_AddFieldsForEntity();
// Declares the level-editor fields listed under "morvel" (extension "txt").
void GScr_AddFieldsForMorvel();

// Assigns the value at the top of the stack (parameter 0) to the field; 0 when the game did not take it
// because the entity lacks the record the field belongs to.
int Scr_SetObjectField(unsigned int classnum, int entnum, int offset, scriptInstance_t inst);
// Pushes the field's value; pushing nothing leaves it undefined.
void Scr_GetObjectField(unsigned int classnum, int entnum, int offset, scriptInstance_t inst);
int Scr_SetEntityField(int entnum, int offset, scriptInstance_t inst);
void Scr_GetEntityField(int entnum, int offset);
// The typed conversion between parameter 0 (the pushed value) and the member at b + ofs of any record;
// whichbits are the bits of an F_BITFLAG member.
void Scr_SetGenericField(unsigned char* b, fieldtype_t type, int ofs, scriptInstance_t inst,
                         unsigned int whichbits);
void Scr_GetGenericField(unsigned char* b, fieldtype_t type, int ofs, scriptInstance_t inst,
                         unsigned int whichbits);
// Raises the script error of an assignment to a field scripts may only read.
void Scr_ReadOnlyField(gentity_s* ent, int offset);
// Stores the value at the top of the stack as the entity's dynamic script field index.
void GScr_SetDynamicEntityField(gentity_s* ent, unsigned int index);

// Provided by the owners of the records: the player's client fields (class bits 0x6000) and the release of
// the script-owned members of an entity.
void GScr_AddFieldsForClient();
void Scr_SetClientField(gclient_s* client, int offset, scriptInstance_t inst);
void Scr_GetClientField(gclient_s* client, int offset, scriptInstance_t inst);
void Scr_FreeEntityFields(gentity_s* ent);

// ---- references --------------------------------------------------------------------------------------

// Pushes the entity (object number s.number of class 0).
void Scr_AddEntity(gentity_s* ent, scriptInstance_t inst = SCRIPTINSTANCE_SERVER);
// The entity passed as parameter index; a reference of another class is the parameter error "not an
// entity" (null when that error returns).
gentity_s* Scr_GetEntity(unsigned int index);
// Null when the parameter is undefined or a reference of another class.
gentity_s* Scr_GetEntityAllowNull(unsigned int index, scriptInstance_t inst);
// Pushes the HUD element (its slot in g_hudelems, class 1).
void Scr_AddHudElem(game_hudelem_s* hud);
// Notifies "death" to the HUD element's object, releases its script strings, then its object.
void Scr_FreeHudElem(game_hudelem_s* hud);
// Releases the entity's script-owned fields, then its script object; the entity itself stays.
void Scr_FreeEntity(gentity_s* ent);

// ---- lookups by key ----------------------------------------------------------------------------------

// Builtins "getent"(value, key) and "getentarray"([value, key]).
void Scr_GetEnt();
void Scr_GetEntArray();
// Push the one in-use entity, or the array of all, whose string field of generic offset equals name.
void Scr_GetGenericEnt(int offset, unsigned int name);
void Scr_GetGenericEntArray(int offset, unsigned int name);
// The common body of setmodel: gives the entity the named model.
void SetModelInternal(gentity_s* ent, const char* modelName);
