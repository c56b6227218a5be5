// Placeholder until the script virtual machine is built: the calls that the engine core's curves make
// to push parameters and to start and release script threads.
#pragma once

#include "script/scr_stringlist.h"

// Pushes an integer or a canonical string as the next parameter of the following thread start or
// notify; a full stack is the fatal error "Internal script stack overflow".
void Scr_AddInt(int value, scriptInstance_t inst);
void Scr_AddConstString(unsigned int value, scriptInstance_t inst);

// 0 when the file is not loaded or has no such function.
int Scr_GetFunctionHandle(scriptInstance_t inst, const char* filename, const char* name);
void Scr_FreeThread(unsigned short handle, scriptInstance_t inst);

unsigned short Scr_ExecEntThreadNum(scriptInstance_t inst, int entnum, unsigned int classnum, int handle,
                                    unsigned int paramcount, unsigned int client);
void Scr_NotifyNum(scriptInstance_t inst, int entnum, unsigned int classnum, unsigned int stringValue,
                   unsigned int paramcount);

#if BRANDVELL_TEST_HOOKS
// What the placeholder was asked to do, so tests can see the parameters each notify and thread start
// took from the stack.
enum ScrPlaceholderCallKind
{
    SCR_PLACEHOLDER_NOTIFY = 0,
    SCR_PLACEHOLDER_EXEC_ENT_THREAD = 1,
    SCR_PLACEHOLDER_FREE_THREAD = 2,
};

constexpr int SCR_PLACEHOLDER_MAX_PARAMS = 8;
constexpr int SCR_PLACEHOLDER_MAX_CALLS = 256;

struct ScrPlaceholderParam
{
    bool isString; // pushed with Scr_AddConstString
    int value;
};

struct ScrPlaceholderCall
{
    ScrPlaceholderCallKind kind;
    scriptInstance_t inst;
    int entnum;
    int nameOrHandle; // the notify name, the function handle or the released thread
    int paramCount;
    ScrPlaceholderParam params[SCR_PLACEHOLDER_MAX_PARAMS]; // in push order
};

void Scr_PlaceholderReset();
int Scr_PlaceholderCallCount();
const ScrPlaceholderCall* Scr_PlaceholderCall(int index);
int Scr_PlaceholderPendingParams(); // pushed and not yet taken
// The handle Scr_GetFunctionHandle gives for any name from now on (0 at start: nothing is loaded).
void Scr_PlaceholderSetFunctionHandle(int handle);
#endif
