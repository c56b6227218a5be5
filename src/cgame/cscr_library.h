// The client script library's builtin tables and the lookups the script compiler binds client script
// calls with.
#pragma once

#include "game_script/game_script.h" // BuiltinFunctionDef
#include "script/scr_vm.h"           // scr_entref_t

// A row of the method table: the script name (lower case), the builtin, and 1 for a developer-only one.
struct BuiltinMethodDef
{
    const char* actionString;
    void (*actionFunc)(scr_entref_t);
    int type;
};

// The builtin of the first row named exactly *pName; on a match *pName points to the row's own name
// and *type receives its developer flag, else neither changes and the result is null.
void (*CScr_GetFunction(const char** pName, int* type))();
void (*CScr_GetMethod(const char** pName, int* type))(scr_entref_t);

// The rows of the two tables in their order.
int CScr_GetFunctionCount();
const BuiltinFunctionDef* CScr_GetFunctionRow(int index);
int CScr_GetMethodCount();
const BuiltinMethodDef* CScr_GetMethodRow(int index);
