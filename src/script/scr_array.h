// Arrays (indexing, element references with copy on write, removal, key lists), entity objects found
// through each instance's class map, and field access on objects.
#pragma once

#include "script/scr_variable.h"

struct scr_classStruct_t
{
    uint16_t id;         // the class's field array
    uint16_t entArrayId; // the class's entity array
    char charId;
    const char* name;
};

constexpr int CLASS_NUM_COUNT = 4;

extern scr_classStruct_t gServerClassMap[CLASS_NUM_COUNT];
extern scr_classStruct_t gClientClassMap[CLASS_NUM_COUNT];
extern scr_classStruct_t* const gScrClassMap[SCRIPT_INSTANCE_MAX];

struct scr_entref_t;

// ---- arrays ----------------------------------------------------------------------------------------

void Scr_EvalArray(scriptInstance_t inst, VariableValue* value, VariableValue* index);
unsigned int Scr_FindArrayIndex(scriptInstance_t inst, unsigned int parentId, VariableValue* index);
unsigned int Scr_EvalArrayRef(scriptInstance_t inst, unsigned int id);
void ClearArray(scriptInstance_t inst, unsigned int id, VariableValue* value);
void SetEmptyArray(scriptInstance_t inst, unsigned int id);
void CopyArray(scriptInstance_t inst, unsigned int parentId, unsigned int newParentId);
void Scr_AddArrayKeys(unsigned int parentId, scriptInstance_t inst);

// ---- entity objects --------------------------------------------------------------------------------

unsigned int Scr_GetEntityId(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum);
unsigned int FindEntityId(scriptInstance_t inst, int entityKey, unsigned int classnum);
scr_entref_t Scr_GetEntityIdRef(scriptInstance_t inst, unsigned int entId);
void Scr_FreeEntityNum(int entnum, unsigned int classnum, scriptInstance_t inst);
void Scr_FreeEntityList(scriptInstance_t inst);
void Scr_CopyEntityNum(int fromEntnum, int toEntnum, unsigned int classnum, scriptInstance_t inst);
void CopyEntity(scriptInstance_t inst, unsigned int parentId, unsigned int newParentId);

// ---- class map -------------------------------------------------------------------------------------

void Scr_InitClassMap(scriptInstance_t inst);
void Scr_SetClassMap(scriptInstance_t inst, unsigned int classnum);
void Scr_RemoveClassMap(scriptInstance_t inst, unsigned int classnum);
// canonicalName: the name's canonical name index (what compiled scripts name the field by); stringName:
// the name's canonical string.
void Scr_AddClassFieldInternal(scriptInstance_t inst, unsigned int classnum, unsigned int canonicalName,
                               unsigned int stringName, unsigned short offset);
// Registers engine field number offset (kept to 16 bits) of the class under the name.
void Scr_AddClassField(unsigned int classnum, const char* name, unsigned int offset, scriptInstance_t inst);
int Scr_GetOffset(unsigned int classnum, const char* name, scriptInstance_t inst);
int Scr_GetClassnumForCharId(scriptInstance_t inst, char charId);

// ---- field access ----------------------------------------------------------------------------------

unsigned int Scr_GetVariableFieldIndex(scriptInstance_t inst, unsigned int objectId, unsigned int name);
VariableValue Scr_FindVariableField(scriptInstance_t inst, unsigned int objectId, unsigned int name);
VariableValue Scr_EvalVariableField(scriptInstance_t inst, unsigned int id);
VariableValue Scr_EvalVariableEntityField(scriptInstance_t inst, unsigned int entId, unsigned int name);
void SetVariableFieldValue(scriptInstance_t inst, unsigned int id, VariableValue* value);
void SetVariableEntityFieldValue(scriptInstance_t inst, unsigned int entId, unsigned int fieldName,
                                 VariableValue* value);
void ClearVariableField(scriptInstance_t inst, unsigned int objectId, unsigned int name,
                        VariableValue* value);
