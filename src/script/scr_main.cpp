// Script instances: start-up and shutdown of each instance and of its per-level system, and script time.
#include "script/scr_main.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "game_script/game_script.h"
#include "platform/sys_services.h"
#include "script/scr_animtree.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_gamevars.h"
#include "script/scr_vm.h"

#include <cstdint>

void Scr_Init(scriptInstance_t inst)
{
    COM_TRACE_CALL();
    Scr_InitClassMap(inst);
    Scr_VM_Init(inst);
    gScrCompilePub[inst].script_loading = false;
    gScrVarPub[inst].bInited = true;
}

void Scr_VM_Init(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    scrVarPub_t& pub = gScrVarPub[inst];
    if (inst == SCRIPTINSTANCE_SERVER)
        Reset_SpawnTrackBuffer();
    vm.maxstack = &vm.stack[SCR_STACK_SIZE - 1];
    vm.top = vm.stack;
    vm.stack[0].type = VAR_CODEPOS;
    vm.function_count = 0;
    vm.function_frame = vm.function_frame_start;
    vm.localVars = gScrVmGlob[inst].localVarsStack;
    pub.evaluate = false;
    vm.debugCode = false;
    vm.terminal_error = false;
    Scr_ClearErrorMessage(inst);
    vm.inparamcount = 0;
    vm.outparamcount = 0;
    pub.tempVariable = AllocValue(inst);
    pub.timeArrayId = 0;
    pub.pauseArrayId = 0;
    pub.levelId = 0;
    pub.gameId = 0;
    pub.animId = 0;
    pub.freeEntList = 0;
    gScrVmGlob[inst].loading = 0;
    if (inst == SCRIPTINSTANCE_SERVER)
        Dvar_RegisterBool("sv_clientside", false, 0,
                          "Used to toggle systems in script on and off on the server.");
}

void Scr_Settings(int developer, int developer_script, int abort_on_error, scriptInstance_t inst)
{
    COM_TRACE_CALL();
    gScrVarPub[inst].developer = developer != 0;
    gScrVarPub[inst].developer_script = developer_script != 0;
    gScrVmPub[inst].abort_on_error = abort_on_error != 0;
}

void Scr_Shutdown(scriptInstance_t inst)
{
    COM_TRACE_CALL();
    if (!gScrVarPub[inst].bInited)
        return;
    gScrVarPub[inst].bInited = false;
    VM_Shutdown(inst);
    Scr_ShutdownVariables(inst);
}

void VM_Shutdown(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (pub.tempVariable)
    {
        FreeValue(inst, pub.tempVariable);
        pub.tempVariable = 0;
    }
}

void SetAnimCheck(int enabled, scriptInstance_t inst)
{
    gScrAnimGlob[inst].bAnimCheck = enabled != 0;
}

void Scr_SetLoading(int loading, scriptInstance_t inst)
{
    gScrVmGlob[inst].loading = loading;
}

void Scr_InitSystem(scriptInstance_t inst, int user)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    pub.timeArrayId = AllocObject(inst);
    pub.pauseArrayId = Scr_AllocArray(inst);
    pub.levelId = AllocObject(inst);
    pub.animId = AllocObject(inst);
    pub.time = 0;
    g_script_error_level[inst] = -1;
}

namespace
{
// An error that unwound out of running code left the interpreter holding what its frames held: the
// values on its stack and each frame's thread. They go before the level's objects, which they keep. The
// running frame's top is the stack's (the builtins' top may be left above it by values popped since).
void ReleaseInterruptedFrames(scriptInstance_t inst, int functionCount)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    VariableValue* top = gFs[inst].top;
    if (!top || top < vm.stack || top > vm.maxstack)
        top = vm.stack;
    for (VariableValue* v = top; v > vm.stack; --v)
    {
        RemoveRefToValue(inst, v->type, v->u);
        v->type = VAR_UNDEFINED;
    }
    vm.top = vm.stack;
    for (int i = functionCount; i > 0; --i)
    {
        const unsigned int localId = vm.function_frame_start[i].fs.localId;
        if (!localId)
            continue; // a nested interpreter's separator
        Scr_KillThread(inst, localId);
        RemoveRefToObject(inst, localId);
    }
}
} // namespace

void Scr_ShutdownSystem(scriptInstance_t inst, unsigned char flag, int bComplete)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    scrVmPub_t& vm = gScrVmPub[inst];
    Scr_FreeEntityList(inst);
    if (!pub.timeArrayId)
        return;
    Scr_FreeGameVariable(inst, bComplete);
    const int functionCount = vm.function_count;
    vm.function_count = 0;
    if (functionCount)
        ReleaseInterruptedFrames(inst, functionCount);
    for (unsigned int id = FindFirstSibling(inst, pub.timeArrayId); id; id = FindNextSibling(inst, id))
        VM_TerminateTime(inst, FindObject(inst, id));
    while (const unsigned int selfVar = FindFirstSibling(inst, pub.pauseArrayId))
    {
        const unsigned int waiterVar = FindFirstSibling(inst, FindObject(inst, selfVar));
        const unsigned int owner = FindObject(inst, waiterVar);
        AddRefToObject(inst, owner);
        Scr_CancelNotifyList(inst, owner);
        RemoveRefToObject(inst, owner);
    }
    ClearObject(inst, pub.levelId);
    RemoveRefToEmptyObject(inst, pub.levelId);
    ClearObject(inst, pub.animId);
    RemoveRefToEmptyObject(inst, pub.animId);
    ClearObject(inst, pub.timeArrayId);
    RemoveRefToEmptyObject(inst, pub.timeArrayId);
    RemoveRefToEmptyObject(inst, pub.pauseArrayId);
    pub.levelId = 0;
    pub.animId = 0;
    pub.timeArrayId = 0;
    pub.pauseArrayId = 0;
    Scr_FreeObjects(inst);
    // The interpreter starts again from an empty stack; the class maps stay the game's to remove (made
    // anew here, the ones it holds would be lost).
    if (functionCount)
    {
        VM_Shutdown(inst);
        Scr_VM_Init(inst);
        gScrCompilePub[inst].script_loading = false;
    }
}

bool Scr_IsSystemActive(unsigned char flag, scriptInstance_t inst)
{
    return gScrVarPub[inst].timeArrayId && !gScrVarPub[inst].error_message;
}

void Scr_IncTime(scriptInstance_t inst)
{
    Scr_RunCurrentThreads(inst);
    Scr_FreeEntityList(inst);
    gScrVarPub[inst].time = (gScrVarPub[inst].time + 1) & 0xFFFFFF;
}

void Scr_DecTime(scriptInstance_t inst)
{
    gScrVarPub[inst].time = (gScrVarPub[inst].time - 1) & 0xFFFFFF;
}

void Scr_RunCurrentThreads(scriptInstance_t inst)
{
    // The raw clock's readings wrap past the int range: what the threads took, and the running total, are
    // counted as the readings wrap.
    const uint32_t start = static_cast<uint32_t>(Sys_MillisecondsRaw());
    VM_SetTime(inst);
    const uint32_t spent = static_cast<uint32_t>(Sys_MillisecondsRaw()) - start;
    gScrExecuteTime[inst] = static_cast<int>(static_cast<uint32_t>(gScrExecuteTime[inst]) + spent);
}

void VM_SetTime(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (!pub.timeArrayId)
        return;
    const unsigned int id = FindVariable(inst, pub.timeArrayId, pub.time);
    if (!id)
        return;
    VM_Resume(inst, FindObject(inst, id));
    SafeRemoveVariable(inst, pub.timeArrayId, pub.time);
}

void Scr_ResetTimeout(scriptInstance_t inst)
{
    gScrVmGlob[inst].starttime = Sys_Milliseconds();
}
