// The script virtual machine: the interpreter records of each instance, the interpreter, threads with
// their waits, notifies and endons, and the builtin interface through which native code exchanges values
// with scripts.
#pragma once

#include "script/scr_animtree.h"
#include "script/scr_variable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct XAnimTree_s;

constexpr int SCR_STACK_SIZE = 2048;
constexpr int SCR_MAX_FRAMES = 32;
constexpr int SCR_FUNC_TABLE_SIZE = 1024;
constexpr int SCR_MAX_ERROR_LEVELS = 33;

struct function_stack_t
{
    const char* pos;
    unsigned int localId;
    unsigned int localVarCount;
    VariableValue* top;
    VariableValue* startTop;
};

struct function_frame_t
{
    function_stack_t fs;
    int topType;
};

struct scrVmPub_t
{
    unsigned int* localVars;
    VariableValue* maxstack;
    int function_count;
    function_frame_t* function_frame;
    VariableValue* top;
    bool debugCode;
    bool abort_on_error;
    bool terminal_error;
    unsigned int inparamcount;
    unsigned int outparamcount;
    function_frame_t function_frame_start[SCR_MAX_FRAMES];
    VariableValue stack[SCR_STACK_SIZE];
};

struct scrVmGlob_t
{
    // A field's value read while a builtin runs: entry 0 is the place below the first value that the empty
    // stack's top points at, so that the top never points outside it.
    VariableValue eval_stack[3];
    const char* dialog_error_message;
    int loading;
    int starttime;
    // Entry 0 is the place below the first local that an empty stack points at.
    unsigned int localVarsStack[SCR_STACK_SIZE + 1];
};

// The saved stack of a waiting thread, in one memory-tree block: the header, then size entries of a type
// byte and a value, lowest first.
struct VariableStackBuffer
{
    const char* pos;
    uint16_t size;
    uint16_t bufLen;
    uint16_t localId;
    uint8_t time;
    char buf[1];
};

constexpr int SCR_STACK_ENTRY_SIZE = 1 + static_cast<int>(sizeof(VariableUnion));
constexpr int SCR_STACK_HEADER_SIZE = static_cast<int>(offsetof(VariableStackBuffer, buf));

// Entry i of a saved stack (0 is the lowest).
inline VariableValue Scr_GetStackEntry(const VariableStackBuffer* stack, unsigned int i)
{
    const char* e = stack->buf + i * SCR_STACK_ENTRY_SIZE;
    VariableValue value;
    value.type = static_cast<uint8_t>(e[0]);
    std::memcpy(&value.u, e + 1, sizeof(VariableUnion));
    return value;
}

inline void Scr_SetStackEntry(VariableStackBuffer* stack, unsigned int i, const VariableValue& value)
{
    char* e = stack->buf + i * SCR_STACK_ENTRY_SIZE;
    e[0] = static_cast<char>(value.type);
    std::memcpy(e + 1, &value.u, sizeof(VariableUnion));
}

struct scr_entref_t
{
    uint16_t entnum;
    uint16_t classnum;
    uint16_t client;
};

using BuiltinFunction = void (*)();
using BuiltinMethod = void (*)(scr_entref_t);

union ScrBuiltin
{
    BuiltinFunction function;
    BuiltinMethod method;
};

// The compiler's public record: the size of the program, the bound builtins, whether scripts are being
// compiled and the state of the load in progress.
struct scrCompilePub_t
{
    int programLen;
    bool script_loading;
    int far_function_count; // precache entries the file being compiled will add
    const char* in_ptr;     // scanner input position
    const char* parseBuf;   // text to scan once in_ptr reaches its terminator
    ScrBuiltin func_table[SCR_FUNC_TABLE_SIZE];
    // The compiler's own state.
    int value_count;            // pending constants of the expression being compiled
    unsigned int loadedscripts; // file name -> load state, while loading
    unsigned int scriptsPos;    // file name -> function positions of the file
    unsigned int scriptsCount;  // file name -> unresolved function references of the file
    unsigned int builtinFunc;   // name -> cached builtin function lookup
    unsigned int builtinMeth;   // name -> cached builtin method lookup
    bool allowedBreakpoint;     // the opcode just emitted may carry a breakpoint
    int developer_statement;    // 0 ordinary code, 1 developer code kept, 2 developer code discarded
    unsigned char* opcodePos;   // the last opcode emitted
    int func_table_size;        // entries of func_table in use
};

extern scrVmPub_t gScrVmPub[SCRIPT_INSTANCE_MAX];
extern scrVmGlob_t gScrVmGlob[SCRIPT_INSTANCE_MAX];
extern scrCompilePub_t gScrCompilePub[SCRIPT_INSTANCE_MAX];
extern function_stack_t gFs[SCRIPT_INSTANCE_MAX];
extern int gThreadCount[SCRIPT_INSTANCE_MAX];
extern int g_script_error_level[SCRIPT_INSTANCE_MAX];
extern int gScrExecuteTime[SCRIPT_INSTANCE_MAX];
// A one-byte code position holding OP_End: functions whose saved position is here end when they resume.
extern const char g_EndPos[1];

scrVmPub_t* scrVmPub(scriptInstance_t inst);

// ---- instances and script time ---------------------------------------------------------------------

void Scr_Init(scriptInstance_t inst);
void Scr_VM_Init(scriptInstance_t inst);
void Scr_Settings(int developer, int developer_script, int abort_on_error, scriptInstance_t inst);
void Scr_Shutdown(scriptInstance_t inst);
void VM_Shutdown(scriptInstance_t inst);
void Scr_SetLoading(int loading, scriptInstance_t inst);
void Scr_InitSystem(scriptInstance_t inst, int user);
void Scr_ShutdownSystem(scriptInstance_t inst, unsigned char flag, int bComplete);
bool Scr_IsSystemActive(unsigned char flag, scriptInstance_t inst);
void Scr_IncTime(scriptInstance_t inst);
void Scr_DecTime(scriptInstance_t inst);
void Scr_RunCurrentThreads(scriptInstance_t inst);
void VM_SetTime(scriptInstance_t inst);
void Scr_ResetTimeout(scriptInstance_t inst);
bool Scr_IsInOpcodeMemory(scriptInstance_t inst, const char* pos);

// ---- interpreter -----------------------------------------------------------------------------------

unsigned int VM_Execute(scriptInstance_t inst, unsigned int localId, const char* pos,
                        unsigned int paramcount);
unsigned int VM_ExecuteInternal(scriptInstance_t inst);
unsigned int Scr_GetLocalVarAtIndex(scriptInstance_t inst, unsigned int index);
void Scr_ClearOutParams(scriptInstance_t inst);
unsigned int GetDummyObject(scriptInstance_t inst);
unsigned int GetDummyFieldValue(scriptInstance_t inst);
const char* Scr_GetReturnPos(scriptInstance_t inst, unsigned int* localId);

// The handle of a loaded function (its offset from the program start), 0 when the file is not loaded or
// has no such function.
int Scr_GetFunctionHandle(scriptInstance_t inst, const char* filename, const char* name);

// ---- threads ---------------------------------------------------------------------------------------

unsigned short Scr_ExecThread(scriptInstance_t inst, int handle, unsigned int paramcount);
unsigned short Scr_ExecEntThreadNum(scriptInstance_t inst, int entnum, unsigned int classnum, int handle,
                                    unsigned int paramcount, unsigned int client);
void Scr_AddExecThread(scriptInstance_t inst, int handle, unsigned int paramcount);
void Scr_FreeThread(unsigned short handle, scriptInstance_t inst);
void Scr_NotifyNum(scriptInstance_t inst, int entnum, unsigned int classnum, unsigned int stringValue,
                   unsigned int paramcount);

VariableStackBuffer* VM_ArchiveStack(scriptInstance_t inst);
void VM_UnarchiveStack(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer* stackValue);
int Scr_AddLocalVars(scriptInstance_t inst, unsigned int localId);
void VM_Resume(scriptInstance_t inst, unsigned int timeListId);
void VM_TerminateTime(scriptInstance_t inst, unsigned int timeListId);
void VM_Notify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int stringValue,
               VariableValue* top);
void VM_CancelNotify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId);
void VM_CancelNotifyInternal(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId,
                             unsigned int notifyListId, unsigned int notifyNameListId,
                             unsigned int stringValue);
void Scr_CancelWaittill(scriptInstance_t inst, unsigned int startLocalId);
void Scr_TerminateThread(scriptInstance_t inst, unsigned int localId);
void Scr_TerminateRunningThread(scriptInstance_t inst, unsigned int localId);
void Scr_TerminateWaitThread(scriptInstance_t inst, unsigned int localId, unsigned int startLocalId);
void Scr_TerminateWaittillThread(scriptInstance_t inst, unsigned int localId, unsigned int startLocalId);
void VM_TerminateStack(scriptInstance_t inst, unsigned int endLocalId, unsigned int startLocalId,
                       VariableStackBuffer* stackValue);
void VM_TrimStack(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer* stackValue,
                  bool fromEndon);
void Scr_CancelNotifyList(scriptInstance_t inst, unsigned int notifyListOwnerId);
// A waiting thread's record spans several lists, which the interpreter and the shutdown walk without
// checks: before one is begun, these raise the full store's terminal error unless the entries it still
// lacks are free, so that running out of variables never leaves a list naming what another lacks.
// The time list of time and the thread's entry in it:
void VM_NeedTimeRecord(scriptInstance_t inst, unsigned int time);
// The notify list of owner under name, the pause list of pauseKey, the thread's entry in each, and
// objects more (an endon's own record):
void VM_NeedNotifyRecord(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int stringValue,
                         unsigned int pauseKey, unsigned int objects);
// Queues a waiting thread's block at the front (or back) of the current time's entry.
void VM_QueueCurrentTime(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer* stackValue,
                         bool atEnd);

// ---- builtin interface -----------------------------------------------------------------------------

unsigned int Scr_GetNumParam(scriptInstance_t inst);
int Scr_GetInt(unsigned int index, scriptInstance_t inst);
float Scr_GetFloat(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetConstString(unsigned int index, scriptInstance_t inst);
const char* Scr_GetString(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetConstLowercaseString(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetConstStringIncludeNull(unsigned int index, scriptInstance_t inst);
const char* Scr_GetDebugString(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetConstIString(unsigned int index, scriptInstance_t inst);
const char* Scr_GetIString(unsigned int index, scriptInstance_t inst);
void Scr_GetVector(unsigned int index, float* vectorValue, scriptInstance_t inst);
int Scr_GetFunc(unsigned int index, scriptInstance_t inst);
scr_entref_t Scr_GetEntityRef(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetObject(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetPointerType(unsigned int index, scriptInstance_t inst);
int Scr_GetType(unsigned int index, scriptInstance_t inst);
const char* Scr_GetTypeName(unsigned int index, scriptInstance_t inst);
// tree: the entity's animation tree, or null to accept an animation of any tree.
scr_anim_s Scr_GetAnim(unsigned int index, XAnimTree_s* tree, scriptInstance_t inst);
XAnim_s* Scr_GetAnimTree(unsigned int index, scriptInstance_t inst);

void Scr_AddBool(int value, scriptInstance_t inst);
void Scr_AddInt(int value, scriptInstance_t inst);
void Scr_AddFloat(float value, scriptInstance_t inst);
void Scr_AddAnim(scr_anim_s anim, scriptInstance_t inst);
void Scr_AddUndefined(scriptInstance_t inst);
void Scr_AddObject(unsigned int id, scriptInstance_t inst);
void Scr_AddEntityNum(int entnum, unsigned int classnum, scriptInstance_t inst, int clientNum);
void Scr_AddStruct(scriptInstance_t inst);
void Scr_MakeArray(scriptInstance_t inst);
void Scr_AddString(const char* value, scriptInstance_t inst);
void Scr_AddIString(const char* value, scriptInstance_t inst);
void Scr_AddConstString(unsigned int value, scriptInstance_t inst);
void Scr_AddVector(const float* value, scriptInstance_t inst);
void Scr_AddArray(scriptInstance_t inst);
void Scr_AddArrayStringIndexed(unsigned int stringValue, scriptInstance_t inst);
void Scr_SetStructField(unsigned int structId, unsigned int fieldName, scriptInstance_t inst);
void Scr_SetDynamicEntityField(int entnum, unsigned int classnum, unsigned int fieldName,
                               scriptInstance_t inst);

bool SetEntityFieldValue(scriptInstance_t inst, unsigned int classnum, int entnum, int clientNum, int offset,
                         VariableValue* value);
VariableValue GetEntityFieldValue(scriptInstance_t inst, unsigned int classnum, int entnum, int clientNum,
                                  int offset);

// The game's engine-field handlers of each instance (the server game's and the client game's).
struct ScrFieldHandlers
{
    int (*setField)(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t inst);
    void (*getField)(unsigned int classnum, int entnum, int clientNum, int offset, scriptInstance_t inst);
};
extern ScrFieldHandlers g_scrFieldHandlers[SCRIPT_INSTANCE_MAX];

#ifdef BRANDVELL_TEST_HOOKS
// Tests of native callers that run no script can record the native entry points instead of running
// them: while capture is on, the pushers of ints and canonical strings, thread starts, thread releases
// and entity notifies of the server instance go to a log.
enum ScrCaptureCallKind
{
    SCR_CAPTURE_NOTIFY = 0,
    SCR_CAPTURE_EXEC_ENT_THREAD = 1,
    SCR_CAPTURE_FREE_THREAD = 2,
};

constexpr int SCR_CAPTURE_MAX_PARAMS = 8;
constexpr int SCR_CAPTURE_MAX_CALLS = 256;

struct ScrCaptureParam
{
    bool isString; // pushed with Scr_AddConstString
    int value;
};

struct ScrCaptureCall
{
    ScrCaptureCallKind kind;
    scriptInstance_t inst;
    int entnum;
    int nameOrHandle; // the notify name, the function handle or the released thread
    int paramCount;
    ScrCaptureParam params[SCR_CAPTURE_MAX_PARAMS]; // in push order
};

// Starts (or restarts) capture with an empty log.
void Scr_CaptureReset();
void Scr_CaptureStop();
int Scr_CaptureCallCount();
const ScrCaptureCall* Scr_CaptureCall(int index);
int Scr_CapturePendingParams(); // pushed and not yet taken
// The handle Scr_GetFunctionHandle gives for any name from now on (0 at start: nothing is loaded).
void Scr_CaptureSetFunctionHandle(int handle);
// While capture is on, the handle Scr_GetFunctionHandle gives in place of a lookup.
bool Scr_CaptureFunctionHandle(scriptInstance_t inst, int* handle);

// Makes script calls and returns always take the general loop's way, so that a test can compare the
// interpreter's in-place calls with it.
void Scr_TestGeneralCalls(bool on);
#endif

// ---- debugger support ------------------------------------------------------------------------------

// Walks the instructions from pos until a debugger instruction, a byte that is no opcode or the end of
// the program.
void Scr_TraverseScript(scriptInstance_t inst, const char* pos);
// Where execution goes after the instruction at pos (opcode given apart, as a breakpoint may replace
// the byte); mode 2 steps into script calls. localId gets the local-variable object running there (0 for
// a callee not yet entered).
const char* Scr_GetNextCodepos(scriptInstance_t inst, VariableValue* top, const char* pos, int opcode,
                               int mode, unsigned int* localId);
