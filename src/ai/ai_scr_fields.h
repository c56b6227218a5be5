// What script field access asks of the AI: actor and sentient fields of entities, path-node fields, and
// path nodes as script values.
#pragma once

#include "script/scr_variable.h" // scriptInstance_t

struct actor_s;
struct sentient_s;
struct pathnode_t;

// Declare the actor fields (class bits 0x4000) and the sentient fields (0x2000) of class 0.
void GScr_AddFieldsForActor();
void GScr_AddFieldsForSentient();
void Scr_SetActorField(actor_s* actor, int offset, scriptInstance_t inst);
void Scr_GetActorField(actor_s* actor, int offset, scriptInstance_t inst);
void Scr_SetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst);
void Scr_GetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst);
// Fields of path node nodeIndex (class 2).
void Scr_SetPathnodeField(int nodeIndex, int offset, scriptInstance_t inst);
void Scr_GetPathnodeField(int nodeIndex, int offset, scriptInstance_t inst);
// The path node given as parameter index; anything else is the parameter error "not a pathnode" (null).
pathnode_t* Scr_GetPathnode(unsigned int index, scriptInstance_t inst);
// Pushes the node (class 2).
void Scr_AddPathnode(pathnode_t* node, scriptInstance_t inst);
// Frees the node's script object; the same for every spawned node after the bad places end.
void Scr_FreePathnode(pathnode_t* node);
void G_FreePathnodesScriptInfo();
// The spawn pairs of the entity being spawned that name no node field become the node's script variables.
void G_ParsePathnodeScriptFields(pathnode_t* node);
// The type (fieldtype_t) of node field index, -1 for no field; and its offset in pathnode_t.
int Path_FieldType(int index);
int Path_FieldOffset(int index);
