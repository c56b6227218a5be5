// Field-name lists: the engine fields a game declares in a raw file of "type name" pairs, and the
// canonical name indexes that compiled scripts name fields by.
#pragma once

#include "script/scr_stringlist.h"

// The canonical name index of a text, made on first use; the string then holds the loader's user
// reference (user bit 2).
unsigned int SL_GetCanonicalString(scriptInstance_t inst, const char* str);
unsigned int SL_TransferToCanonicalString(scriptInstance_t inst, unsigned int stringValue);
// Forgets every canonical name index of the instance (the string table was started anew).
void SL_ResetCanonicalStrings(scriptInstance_t inst);

// Reads "<path>/keys.<extension>" (server) or "<path>/clientkeys.<extension>" (client) into a new field
// buffer.
void Scr_AddFields(const char* path, const char* extension, scriptInstance_t inst);
// Starts an empty field buffer.
void Scr_BeginFields(scriptInstance_t inst);
void Scr_AddFieldsForFile(scriptInstance_t inst, const char* filename);
// Appends the fields listed in text (the file's contents) to the buffer; filename names it in errors.
void Scr_AddFieldsFromText(scriptInstance_t inst, const char* filename, const char* text);
// The canonical name index of a listed field and its type, or 0 (type untouched).
unsigned int Scr_FindField(const char* name, int* type, scriptInstance_t inst);
