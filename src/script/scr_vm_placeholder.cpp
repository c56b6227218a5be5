// Placeholder until the script virtual machine is built: parameters are kept on a small stack and
// taken off by the notify or thread start that follows; no script runs and no function is loaded.
#include "script/scr_vm.h"

#include "core/com_print.h"

// The console's evaluation stack is far deeper; the curves push at most three values at a time.
static constexpr int SCR_PLACEHOLDER_STACK = 32;

struct ScrPlaceholderStack
{
    ScrPlaceholderParam values[SCR_PLACEHOLDER_STACK];
    int count;
};

static ScrPlaceholderStack scr_placeholderStack[SCRIPT_INSTANCE_MAX];
static int scr_placeholderFunctionHandle;

#if BRANDVELL_TEST_HOOKS
static ScrPlaceholderCall scr_placeholderCalls[SCR_PLACEHOLDER_MAX_CALLS];
static int scr_placeholderCallCount;
#endif

static void Scr_PlaceholderPush(scriptInstance_t inst, bool isString, int value)
{
    ScrPlaceholderStack& stack = scr_placeholderStack[inst];
    if (stack.count >= SCR_PLACEHOLDER_STACK)
        Com_Error(ERR_FATAL, "Internal script stack overflow");
    stack.values[stack.count].isString = isString;
    stack.values[stack.count].value = value;
    ++stack.count;
}

// Takes the last paramcount pushed values off the stack, recording the call for tests.
static void Scr_PlaceholderTake(ScrPlaceholderCallKind kind, scriptInstance_t inst, int entnum,
                                int nameOrHandle, unsigned int paramcount)
{
    ScrPlaceholderStack& stack = scr_placeholderStack[inst];
    int count = static_cast<int>(paramcount);
    if (count > stack.count)
        count = stack.count;
    const int first = stack.count - count;
#if BRANDVELL_TEST_HOOKS
    if (scr_placeholderCallCount < SCR_PLACEHOLDER_MAX_CALLS)
    {
        ScrPlaceholderCall& call = scr_placeholderCalls[scr_placeholderCallCount++];
        call = {};
        call.kind = kind;
        call.inst = inst;
        call.entnum = entnum;
        call.nameOrHandle = nameOrHandle;
        call.paramCount = count;
        for (int i = 0; i < count && i < SCR_PLACEHOLDER_MAX_PARAMS; ++i)
            call.params[i] = stack.values[first + i];
    }
#endif
    stack.count = first;
}

void Scr_AddInt(int value, scriptInstance_t inst)
{
    Scr_PlaceholderPush(inst, false, value);
}

void Scr_AddConstString(unsigned int value, scriptInstance_t inst)
{
    Scr_PlaceholderPush(inst, true, static_cast<int>(value));
}

int Scr_GetFunctionHandle(scriptInstance_t inst, const char* filename, const char* name)
{
    return scr_placeholderFunctionHandle;
}

void Scr_FreeThread(unsigned short handle, scriptInstance_t inst)
{
    Scr_PlaceholderTake(SCR_PLACEHOLDER_FREE_THREAD, inst, -1, handle, 0);
}

unsigned short Scr_ExecEntThreadNum(scriptInstance_t inst, int entnum, unsigned int classnum, int handle,
                                    unsigned int paramcount, unsigned int client)
{
    Scr_PlaceholderTake(SCR_PLACEHOLDER_EXEC_ENT_THREAD, inst, entnum, handle, paramcount);
    return 0;
}

void Scr_NotifyNum(scriptInstance_t inst, int entnum, unsigned int classnum, unsigned int stringValue,
                   unsigned int paramcount)
{
    // No entity has a script object: the pushed arguments are only removed.
    Scr_PlaceholderTake(SCR_PLACEHOLDER_NOTIFY, inst, entnum, static_cast<int>(stringValue), paramcount);
}

#if BRANDVELL_TEST_HOOKS
void Scr_PlaceholderReset()
{
    for (ScrPlaceholderStack& stack : scr_placeholderStack)
        stack.count = 0;
    scr_placeholderCallCount = 0;
    scr_placeholderFunctionHandle = 0;
}

int Scr_PlaceholderCallCount()
{
    return scr_placeholderCallCount;
}

const ScrPlaceholderCall* Scr_PlaceholderCall(int index)
{
    if (index < 0 || index >= scr_placeholderCallCount)
        return nullptr;
    return &scr_placeholderCalls[index];
}

int Scr_PlaceholderPendingParams()
{
    return scr_placeholderStack[SCRIPTINSTANCE_SERVER].count;
}

void Scr_PlaceholderSetFunctionHandle(int handle)
{
    scr_placeholderFunctionHandle = handle;
}
#endif
