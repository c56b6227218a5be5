// The entity fields of the client scripts and the accessors through which the script machine reads and
// writes fields of the client instance's objects.
#pragma once

#include "script/scr_variable.h" // scriptInstance_t

// Reads a field of an object of the client instance onto the script stack: for an entity the row
// `offset` of the entity fields; any other class pushes nothing (the script sees undefined).
void CScr_GetObjectField(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t inst);
// Writes the value on top of the script stack into the field; 1 for every class (a non-entity's field is
// taken and dropped).
int CScr_SetObjectField(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t inst);
void CScr_GetEntityField(int entnum, int clientNum, int offset);
// Where entity field `offset` lives inside centity_s and how a generic access treats it; false for a
// number that is no field.
bool CScr_GetEntityFieldPlace(int offset, int* ofs, bool* isString);
void CScr_SetEntityField(int entnum, int clientNum, int offset);
// Declares each entity field, in order, as field number = row of the entity class of the client
// instance (whose class map must exist), and routes the client instance's field accesses here.
void CScr_AddFieldsForEntity();
