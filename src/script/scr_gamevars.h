// The game variable that survives level changes, string sets of distinct names, the checksum triple
// saved games record, and the dump of waiting threads and entity objects with their variable usage.
#pragma once

#include "script/scr_variable.h"

// ---- game variable ---------------------------------------------------------------------------------

void Scr_AllocGameVariable(scriptInstance_t inst);
// bComplete frees it; otherwise only numbers, strings, vectors and arrays of them stay.
void Scr_FreeGameVariable(scriptInstance_t inst, int bComplete);
// Prunes an array to primitive values; false when parentId is no array (the caller removes it).
bool Scr_MakeValuePrimitive(scriptInstance_t inst, unsigned int parentId);

// ---- string sets -----------------------------------------------------------------------------------

unsigned int Scr_InitStringSet(scriptInstance_t inst);
// True when the lower-cased text was new and is now in the set.
bool Scr_AddStringSet(scriptInstance_t inst, unsigned int setId, const char* text);
void Scr_ShutdownStringSet(scriptInstance_t inst, unsigned int setId);

// ---- checksum --------------------------------------------------------------------------------------

// The script checksum, the compiled program's length and the program bytes in use, in that order.
void Scr_GetChecksum(int* checksum, scriptInstance_t inst);

// ---- usage -----------------------------------------------------------------------------------------

struct ThreadDebugInfo
{
    const char* pos[32]; // innermost first
    int posSize;
    float varUsage;
    float endonUsage;
};

int ThreadInfoCompare(const void* a, const void* b);
float Scr_GetObjectUsage(scriptInstance_t inst, unsigned int parentId);
float Scr_GetEntryUsage(scriptInstance_t inst, unsigned int type, VariableUnion u);
float Scr_GetEntryUsage(scriptInstance_t inst, unsigned int id);
float Scr_GetEndonUsage(scriptInstance_t inst, unsigned int threadId);
float Scr_GetThreadUsage(scriptInstance_t inst, const VariableStackBuffer* stackBuf, float* endonUsage);
void Scr_DumpScriptThreads(scriptInstance_t inst);
void Scr_DumpScriptVariablesDefault();
