// The script compiler: the emission core that appends opcodes and operands to the program, the blocks
// that decide where local variables live, expressions with constant folding, statements and control
// flow, and functions, calls, includes and the linking of function references.
#pragma once

#include "script/scr_parsetree.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstdint>

constexpr int SCR_LOCAL_VAR_COUNT = 64;
constexpr int SCR_MAX_SWITCH_CASES = 512;
constexpr int SCR_VALUE_STACK_SIZE = 32;
constexpr int SCR_MAX_PRECACHE_ENTRIES = 1024;

struct scr_localVar_t
{
    unsigned int name;
};

struct scr_block_s
{
    int abortLevel; // 0 falls through, 1 continue, 2 break, 3 return or end
    int localVarsCreateCount;
    int localVarsPublicCount;
    int localVarsCount;
    uint8_t localVarsInitBits[8];
    scr_localVar_t localVars[SCR_LOCAL_VAR_COUNT];
};

struct VariableCompileValue
{
    VariableValue value;
    sval_u sourcePos;
};

struct BreakStatementInfo
{
    unsigned char* codePos;
    unsigned char* nextCodePos;
    BreakStatementInfo* next;
};

struct ContinueStatementInfo
{
    unsigned char* codePos;
    unsigned char* nextCodePos;
    ContinueStatementInfo* next;
};

struct CaseStatementInfo
{
    unsigned int name;
    unsigned char* codePos;
    unsigned int sourcePos;
    CaseStatementInfo* next;
};

struct PrecacheEntry
{
    uint16_t filename;
    bool include;
    unsigned int sourcePos;
};

struct scrCompileGlob_t
{
    unsigned char* codePos;
    unsigned char* prevOpcodePos;
    unsigned int filePosId;
    unsigned int fileCountId;
    int cumulOffset;
    int maxOffset;
    int maxCallOffset;
    bool bConstRefCount;
    bool in_developer_thread;
    unsigned int developer_thread_sourcePos;
    bool firstThread[2];
    CaseStatementInfo* currentCaseStatement;
    bool bCanBreak;
    BreakStatementInfo* currentBreakStatement;
    bool bCanContinue;
    ContinueStatementInfo* currentContinueStatement;
    scr_block_s** breakChildBlocks;
    int* breakChildCount;
    scr_block_s* breakBlock;
    scr_block_s** continueChildBlocks;
    int* continueChildCount;
    bool forceNotCreate;
    PrecacheEntry* precachescriptList;
    VariableCompileValue value_start[SCR_VALUE_STACK_SIZE];
};

extern scrCompileGlob_t gScrCompileGlob[SCRIPT_INSTANCE_MAX];

// ---- emission core ---------------------------------------------------------------------------------

void EmitOpcode(scriptInstance_t inst, unsigned int op, int offset, int callType);
void EmitByte(scriptInstance_t inst, int value);
void EmitShort(scriptInstance_t inst, int value);
void EmitUnsignedShort(scriptInstance_t inst, int value);
void EmitString(scriptInstance_t inst, unsigned int value);
void EmitInteger(scriptInstance_t inst, int value);
void EmitCodepos(scriptInstance_t inst, const char* pos);
void EmitFloat(scriptInstance_t inst, float value);
void EmitCanonicalString(scriptInstance_t inst, unsigned int name);
void EmitCanonicalStringConst(scriptInstance_t inst, unsigned int name);
void Scr_CompileRemoveRefToString(scriptInstance_t inst, unsigned int stringValue);
void CompileTransferRefToString(scriptInstance_t inst, unsigned int stringValue, unsigned int user);
void EmitValue(scriptInstance_t inst, VariableCompileValue* constValue);
void Scr_PushValue(scriptInstance_t inst, VariableCompileValue* constValue);
void Scr_PopValue(scriptInstance_t inst);

// ---- blocks ----------------------------------------------------------------------------------------

int Scr_FindLocalVar(scr_block_s* block, int startIndex, unsigned int name);
void Scr_CheckLocalVarsCount(int localVarsCount);
void Scr_CheckMaxSwitchCases(int count);
void Scr_RegisterLocalVar(unsigned int name, sval_u sourcePos, scr_block_s* block);
void Scr_CopyBlock(scr_block_s* from, scr_block_s** to);
void Scr_MergeChildBlocks(scr_block_s** childBlocks, int childCount, scr_block_s* block);
void Scr_AppendChildBlocks(scr_block_s** childBlocks, int childCount, scr_block_s* block);
void Scr_InitFromChildBlocks(scr_block_s** childBlocks, int childCount, scr_block_s* block);
void Scr_TransferBlock(scr_block_s* from, scr_block_s* to);
int Scr_FindLocalVarIndex(scriptInstance_t inst, unsigned int name, sval_u sourcePos, bool create,
                          scr_block_s* block);

// ---- files -----------------------------------------------------------------------------------------

// Compiles one parsed file into the program and loads the files it includes or references; entries is
// the load's precache array, of which entriesCount are taken.
void ScriptCompile(scriptInstance_t inst, sval_u val, unsigned int filePosId, unsigned int fileCountId,
                   unsigned int scriptId, PrecacheEntry* entries, int entriesCount);

// Builtin lookups of the game's tables (server game or client game by instance); the caller presets the
// developer flag to 0.
BuiltinFunction GetFunction(scriptInstance_t inst, const char** pName, int* type);
BuiltinMethod GetMethod(scriptInstance_t inst, const char** pName, int* type);

#ifdef BRANDVELL_TEST_HOOKS
// Tests bind builtins of their own: while set, these answer the lookups of both instances in place of
// the game's tables.
extern BuiltinFunction (*g_scrTestGetFunction)(scriptInstance_t inst, const char** pName, int* type);
extern BuiltinMethod (*g_scrTestGetMethod)(scriptInstance_t inst, const char** pName, int* type);
#endif
