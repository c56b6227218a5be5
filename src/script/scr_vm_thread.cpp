// Threads: saving and restoring a waiting thread's stack, the time array, notify lists and the pause
// array, notifies that wake waiters and end endon functions, termination from outside, what happens to
// waiters when an object goes away, and the thread starters of native code.
#include "script/scr_vm.h"

#include "core/com_print.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_evaluate.h"
#include "script/scr_memorytree.h"
#include "script/scr_opcodes.h"

#include <cstring>

namespace
{

// Keeps waiting script threads as packed stack buffers and passes them between lists.
// VM_ArchiveStack packs the running thread; its buffer then hangs under the thread's id in a time
// list, in a notify name list, or on the thread itself when parked by VM_TrimStack. VM_Notify
// moves waiters to the current time's list, VM_Resume empties such a list by running each thread,
// and termination unlinks the buffer, then cuts it back or frees it. A waiter is recorded in the
// notify list and the pause array, which must change together. Removals run under held references.
inline char* Entry(VariableStackBuffer* stack, unsigned int i)
{
    return stack->buf + i * SCR_STACK_ENTRY_SIZE;
}

// An entry is one type byte followed by the value union, which is therefore unaligned and has to
// be copied with memcpy. Reading moves no reference: the entry and the returned value share the
// one the buffer holds.
inline VariableValue ReadEntry(VariableStackBuffer* stack, unsigned int i)
{
    const char* e = Entry(stack, i);
    VariableValue value;
    value.type = static_cast<uint8_t>(e[0]);
    std::memcpy(&value.u, e + 1, sizeof(VariableUnion));
    return value;
}

inline void WriteEntry(VariableStackBuffer* stack, unsigned int i, const VariableValue& value)
{
    char* e = Entry(stack, i);
    e[0] = static_cast<char>(value.type);
    std::memcpy(e + 1, &value.u, sizeof(VariableUnion));
}

// size counts entries, not bytes. bufLen keeps the byte length because MT_Free is given the length
// of the allocation; it stays the same when size is lowered later.
VariableStackBuffer* AllocStack(scriptInstance_t inst, unsigned int size)
{
    const int len = SCR_STACK_HEADER_SIZE + static_cast<int>(size) * SCR_STACK_ENTRY_SIZE;
    auto* stack = static_cast<VariableStackBuffer*>(MT_Alloc(len, 1, inst));
    stack->size = static_cast<uint16_t>(size);
    stack->bufLen = static_cast<uint16_t>(len);
    return stack;
}

// Gives back the memory alone. References held by the entries must have been moved or released
// before.
void FreeStack(scriptInstance_t inst, VariableStackBuffer* stack)
{
    MT_Free(stack, stack->bufLen, inst);
}

unsigned int PauseList(scriptInstance_t inst, unsigned int selfId)
{
    const unsigned int id = FindObjectVariable(inst, gScrVarPub[inst].pauseArrayId, selfId);
    return id ? FindObject(inst, id) : 0;
}

// Removes waiter w from the pause list of selfId, and the list when it empties.
void RemoveFromPauseList(scriptInstance_t inst, unsigned int selfId, unsigned int w)
{
    const unsigned int pauseListId = PauseList(inst, selfId);
    if (!pauseListId)
        return;
    SafeRemoveVariable(inst, pauseListId, w + g_variableLayout[inst].nodeBase);
    if (!GetArraySize(inst, pauseListId))
        RemoveObjectVariable(inst, gScrVarPub[inst].pauseArrayId, selfId);
}

unsigned int NotifyListOf(scriptInstance_t inst, unsigned int owner)
{
    const unsigned int id = FindVariable(inst, owner, OBJECT_NOTIFY_LIST(inst));
    return id ? FindObject(inst, id) : 0;
}

} // namespace

// ---- archiving -------------------------------------------------------------------------------------

VariableStackBuffer* VM_ArchiveStack(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    function_stack_t& fs = gFs[inst];
    VariableValue* top = fs.top;
    unsigned int size = static_cast<unsigned int>(top - fs.startTop);
    VariableStackBuffer* stack = AllocStack(inst, size);
    stack->pos = fs.pos;
    stack->localId = static_cast<uint16_t>(fs.localId);
    stack->time = static_cast<uint8_t>(gScrVarPub[inst].time);
    vm.localVars -= fs.localVarCount;
    unsigned int localId = fs.localId;
    while (size)
    {
        --size;
        // Entries are written from the last to the first. A VAR_CODEPOS on the stack separates a
        // function from its caller: the marker stored for it carries the caller's position, taken
        // from the caller's frame after stepping down to it. A stack of value, marker, value thus
        // holds two functions.
        if (top->type == VAR_CODEPOS)
        {
            --vm.function_count;
            --vm.function_frame;
            VariableValue marker;
            marker.type = VAR_CODEPOS;
            marker.u.codePosValue = vm.function_frame->fs.pos;
            WriteEntry(stack, size, marker);
            vm.localVars -= vm.function_frame->fs.localVarCount;
            localId = GetParentLocalId(inst, localId);
        }
        else
        {
            WriteEntry(stack, size, *top);
        }
        --top;
    }
    --vm.function_count;
    --vm.function_frame;
    // localId has reached the thread's outermost function by now. fs is left pointing at it with a
    // new reference, and top is back at startTop.
    AddRefToObject(inst, localId);
    fs.localId = localId;
    fs.top = top;
    return stack;
}

// Puts a function's local variables on the localVars stack and returns their number, which the
// frame keeps so that archiving can take them off again.
int Scr_AddLocalVars(scriptInstance_t inst, unsigned int localId)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    int count = 0;
    for (unsigned int id = FindFirstSibling(inst, localId); id; id = FindNextSibling(inst, id))
        ++count;
    vm.localVars += count;
    int i = 0;
    for (unsigned int id = FindFirstSibling(inst, localId); id; id = FindNextSibling(inst, id))
        vm.localVars[-i++] = id;
    return count;
}

void VM_UnarchiveStack(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer* stack)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    function_stack_t& fs = gFs[inst];
    function_frame_t* rootFrame;
    vm.function_frame->fs.pos = stack->pos;
    ++vm.function_count;
    ++vm.function_frame;
    rootFrame = vm.function_frame;
    VariableValue* top = fs.startTop;
    for (unsigned int i = 0; i < stack->size; ++i)
    {
        ++top;
        *top = ReadEntry(stack, i);
        if (top->type == VAR_CODEPOS)
        {
            vm.function_frame->fs.pos = top->u.codePosValue;
            ++vm.function_count;
            ++vm.function_frame;
        }
    }
    fs.pos = stack->pos;
    fs.top = top;
    fs.localId = stack->localId;
    Scr_ClearWaitTime(inst, startLocalId);
    unsigned int localId = stack->localId;
    // The buffer stores the innermost function's id alone; those of the callers are found through
    // the parents, walking the frames down to the thread's first one.
    for (function_frame_t* frame = vm.function_frame;; --frame)
    {
        frame->fs.localId = localId;
        if (frame == rootFrame)
            break;
        localId = GetParentLocalId(inst, localId);
    }
    // Locals go on from the outermost function inward, since VM_ArchiveStack takes them off
    // starting with the innermost.
    for (function_frame_t* frame = rootFrame; frame != vm.function_frame; ++frame)
        frame->fs.localVarCount = static_cast<unsigned int>(Scr_AddLocalVars(inst, frame->fs.localId));
    fs.localVarCount = static_cast<unsigned int>(Scr_AddLocalVars(inst, fs.localId));
    // Compares low bytes: a thread archived at time 1000 holds 232, and at 1050 the byte is 26, so
    // the timeout is reset. One resumed in the time it stopped in goes on under the running
    // timeout.
    if (stack->time != static_cast<uint8_t>(gScrVarPub[inst].time))
        Scr_ResetTimeout(inst);
    FreeStack(inst, stack);
}

// ---- making room for a record ---------------------------------------------------------------------

void VM_NeedTimeRecord(scriptInstance_t inst, unsigned int time)
{
    const bool listed = FindVariable(inst, gScrVarPub[inst].timeArrayId, time) != 0;
    // A time with no list yet needs one object for the list and two entries, one for the list and
    // one for the thread; a listed time needs the thread's entry alone.
    Scr_NeedVariables(inst, listed ? 0 : 1, listed ? 1 : 2);
}

void VM_NeedNotifyRecord(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int stringValue,
                         unsigned int pauseKey, unsigned int objects)
{
    unsigned int children = 2; // the thread's entries in the name list and in the pause list
    if (const unsigned int notifyListId = NotifyListOf(inst, notifyListOwnerId))
    {
        if (!FindVariable(inst, notifyListId, stringValue))
        {
            ++objects;
            ++children;
        }
    }
    else
    {
        // Neither the notify list nor the name list exists. With objects at 0 and a new pause key
        // as well, the request comes to 3 objects and 5 children.
        objects += 2;
        children += 2;
    }
    if (!FindObjectVariable(inst, gScrVarPub[inst].pauseArrayId, pauseKey))
    {
        ++objects;
        ++children;
    }
    Scr_NeedVariables(inst, objects, children);
}

// ---- resuming --------------------------------------------------------------------------------------

void VM_QueueCurrentTime(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer* stack,
                         bool atEnd)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    const unsigned int timeListId = GetArray(inst, GetVariable(inst, pub.timeArrayId, pub.time));
    const unsigned int id = atEnd ? GetNewObjectVariableReverse(inst, timeListId, startLocalId)
                                  : GetNewObjectVariable(inst, timeListId, startLocalId);
    VariableValue value;
    value.type = VAR_STACK;
    value.u.stackValue = stack;
    SetNewVariableValue(inst, id, &value);
    // Has to name the same time as the list, as Scr_TerminateWaitThread finds the list through it.
    Scr_SetThreadWaitTime(inst, startLocalId, pub.time);
}

void VM_Resume(scriptInstance_t inst, unsigned int timeListId)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    function_stack_t& fs = gFs[inst];
    Scr_ResetTimeout(inst);
    AddRefToObject(inst, timeListId);
    fs.startTop = &vm.stack[0];
    gThreadCount[inst] = 0;
    try
    {
        // Asks for the first record afresh each round, because resumed script can add threads to
        // this list or end ones that wait in it.
        while (const unsigned int id = FindFirstSibling(inst, timeListId))
        {
            const unsigned int startLocalId = GetVariableKeyObject(inst, id);
            VariableStackBuffer* stack = GetVariableValueAddress(inst, id)->stackValue;
            AddRefToObject(inst, startLocalId);
            RemoveObjectVariable(inst, timeListId, startLocalId);
            VM_UnarchiveStack(inst, startLocalId, stack);
            RemoveRefToObject(inst, startLocalId);
            RemoveRefToObject(inst, VM_ExecuteInternal(inst));
            // The thread ran with startTop at stack[0], so its result is in stack[1]. Nobody takes
            // it, and it is released before the next thread uses the slot.
            RemoveRefToValue(inst, vm.stack[1].type, vm.stack[1].u);
            vm.stack[1].type = VAR_UNDEFINED;
        }
    }
    catch (const ComErrorUnwind&)
    {
        // A drop out of the resumed code: the list goes with the level's shutdown that follows, which
        // this reference would keep.
        RemoveRefToObject(inst, timeListId);
        throw;
    }
    RemoveRefToObject(inst, timeListId);
    ClearVariableValue(inst, gScrVarPub[inst].tempVariable);
    vm.top = &vm.stack[0];
}

void VM_TerminateTime(scriptInstance_t inst, unsigned int timeListId)
{
    AddRefToObject(inst, timeListId);
    while (const unsigned int id = FindFirstSibling(inst, timeListId))
    {
        const unsigned int startLocalId = GetVariableKeyObject(inst, id);
        VariableStackBuffer* stack = GetVariableValueAddress(inst, id)->stackValue;
        AddRefToObject(inst, startLocalId);
        RemoveObjectVariable(inst, timeListId, startLocalId);
        Scr_ClearWaitTime(inst, startLocalId);
        // Given the start as the function to end, VM_TerminateStack finds no marker beneath it and
        // so ends the whole thread.
        VM_TerminateStack(inst, startLocalId, startLocalId, stack);
        RemoveRefToObject(inst, startLocalId);
    }
    RemoveRefToObject(inst, timeListId);
}

// ---- notify lists ----------------------------------------------------------------------------------

void VM_CancelNotifyInternal(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId,
                             unsigned int notifyListId, unsigned int notifyNameListId,
                             unsigned int stringValue)
{
    // The buffer of a waittill record is not freed here, so a caller that needs it reads its
    // address first. Emptied lists are removed upward, from the name list to the notify list; a
    // caller that uses them afterwards must hold references.
    Scr_RemoveThreadNotifyName(inst, startLocalId);
    RemoveObjectVariable(inst, notifyNameListId, startLocalId);
    if (!GetArraySize(inst, notifyNameListId))
    {
        RemoveVariable(inst, notifyListId, stringValue);
        if (!GetArraySize(inst, notifyListId))
            RemoveVariable(inst, notifyListOwnerId, OBJECT_NOTIFY_LIST(inst));
    }
}

void VM_CancelNotify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int startLocalId)
{
    const unsigned int notifyListId = NotifyListOf(inst, notifyListOwnerId);
    if (!notifyListId)
        return;
    const unsigned int stringValue = Scr_GetThreadNotifyName(inst, startLocalId);
    const unsigned int nameVar = FindVariable(inst, notifyListId, stringValue);
    if (!nameVar)
        return;
    VM_CancelNotifyInternal(inst, notifyListOwnerId, startLocalId, notifyListId, FindObject(inst, nameVar),
                            stringValue);
}

void Scr_CancelWaittill(scriptInstance_t inst, unsigned int startLocalId)
{
    const unsigned int selfId = Scr_GetSelf(inst, startLocalId);
    const unsigned int pauseListId = PauseList(inst, selfId);
    if (!pauseListId)
        return;
    // The pause list maps the waiter to the object it waits on, which is the way from a thread to
    // its notify record. It serves endon records too.
    const unsigned int ownerVar = FindObjectVariable(inst, pauseListId, startLocalId);
    if (!ownerVar)
        return;
    const unsigned int owner = FindObject(inst, ownerVar);
    AddRefToObject(inst, owner);
    VM_CancelNotify(inst, owner, startLocalId);
    RemoveFromPauseList(inst, selfId, startLocalId);
    RemoveRefToObject(inst, owner);
}

// Whether the archived values of a waittillmatch equal the notify's arguments.
static bool VM_WaittillMatches(scriptInstance_t inst, VariableStackBuffer* stack, VariableValue* top)
{
    // The byte at pos is the number of values the waiter wants matched; they lie at the end of the
    // archived stack.
    const int count = static_cast<signed char>(*stack->pos);
    if (count <= 0)
        return true;
    if (static_cast<unsigned int>(count) > stack->size)
        return false;
    for (int i = 0; i < count; ++i)
    {
        VariableValue* arg = top - i;
        if (arg->type == VAR_PRECODEPOS)
            return false;
        // With a count of 2 and a size of 5, entry 3 is compared with top and entry 4 with top -
        // 1.
        VariableValue a = ReadEntry(stack, stack->size - static_cast<unsigned int>(count) + i);
        VariableValue b = *arg;
        // Scr_EvalEquality works on these copies and uses up their references, while the buffer
        // and the notifier keep theirs.
        AddRefToValue(inst, a.type, a.u);
        AddRefToValue(inst, b.type, b.u);
        Scr_EvalEquality(inst, &a, &b);
        // A comparison that fails is reported at the waiter's position and counts as no match;
        // clearing the message lets the notify go on to the other waiters.
        if (gScrVarPub[inst].error_message)
        {
            RuntimeError(inst, stack->pos, 0, gScrVarPub[inst].error_message,
                         gScrVmGlob[inst].dialog_error_message);
            Scr_ClearErrorMessage(inst);
            return false;
        }
        if (a.type != VAR_INT || !a.u.intValue)
            return false;
    }
    return true;
}

void VM_Notify(scriptInstance_t inst, unsigned int notifyListOwnerId, unsigned int stringValue,
               VariableValue* top)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    const unsigned int notifyListId = NotifyListOf(inst, notifyListOwnerId);
    if (!notifyListId)
        return;
    const unsigned int nameVar = FindVariable(inst, notifyListId, stringValue);
    if (!nameVar)
        return;
    const unsigned int nameListId = FindObject(inst, nameVar);
    // Cancelling the last waiter removes both lists and may free the owner, so all three are held
    // until the loop is done.
    AddRefToObject(inst, nameListId);
    AddRefToObject(inst, notifyListId);
    AddRefToObject(inst, notifyListOwnerId);
    pub.evaluate = true;
    unsigned int argCount = 0;
    // Requires a VAR_PRECODEPOS below the arguments, as Scr_NotifyNum sets; without it the count
    // would run on down the stack.
    while (top[-static_cast<int>(argCount)].type != VAR_PRECODEPOS)
        ++argCount;
    for (unsigned int id = FindLastSibling(inst, nameListId); id;)
    {
        const unsigned int w = GetVariableKeyObject(inst, id);
        if (GetValueType(inst, id) != VAR_STACK)
        {
            // An endon record: its function ends.
            const unsigned int selfLocal = Scr_GetSelf(inst, w);
            AddRefToObject(inst, w);
            AddRefToObject(inst, selfLocal);
            // The endon's records go before the function is ended, so the termination does not
            // come upon them. The function to end is the endon's self, selfLocal; w is just the
            // record's thread object.
            VM_CancelNotifyInternal(inst, notifyListOwnerId, w, notifyListId, nameListId, stringValue);
            Scr_KillEndonThread(inst, w);
            RemoveFromPauseList(inst, selfLocal, w);
            Scr_TerminateThread(inst, selfLocal);
            RemoveRefToObject(inst, selfLocal);
            RemoveRefToObject(inst, w);
            // Ending a function can remove other records from this list, so the walk starts again
            // from its last one.
            id = FindLastSibling(inst, nameListId);
            continue;
        }
        VariableStackBuffer* stack = GetVariableValueAddress(inst, id)->stackValue;
        const bool match = stack->pos[-1] == static_cast<char>(OP_WaittillMatch);
        if (match && !VM_WaittillMatches(inst, stack, top))
        {
            // Older waiters first: the next one to look at is the newer neighbour.
            unsigned int newer = 0;
            for (unsigned int s = FindFirstSibling(inst, nameListId); s && s != id;
                 s = FindNextSibling(inst, s))
                newer = s;
            id = newer;
            continue;
        }
        // Steps over the count byte that VM_WaittillMatches read, so the thread resumes behind it.
        if (match)
            ++stack->pos;
        const unsigned int selfId = Scr_GetSelf(inst, w);
        AddRefToObject(inst, w);
        VM_CancelNotifyInternal(inst, notifyListOwnerId, w, notifyListId, nameListId, stringValue);
        RemoveFromPauseList(inst, selfId, w);
        if (!match && argCount)
        {
            // The arguments go on top of the saved stack, the first argument topmost.
            const unsigned int oldSize = stack->size;
            VariableStackBuffer* grown = AllocStack(inst, oldSize + argCount);
            grown->pos = stack->pos;
            grown->localId = stack->localId;
            grown->time = stack->time;
            // The bytes carry the old entries' references with them, which is why the old buffer
            // can be freed without releasing its values.
            std::memcpy(grown->buf, stack->buf, oldSize * SCR_STACK_ENTRY_SIZE);
            FreeStack(inst, stack);
            for (unsigned int i = 0; i < argCount; ++i)
            {
                // Fills upward from the last argument: with 2 arguments and an old size of 4,
                // entry 4 gets top[-1] and entry 5 gets top[0]. The waiter takes its own
                // references, as the notifier releases its arguments.
                const VariableValue& arg = top[-static_cast<int>(argCount - 1 - i)];
                AddRefToValue(inst, arg.type, arg.u);
                WriteEntry(grown, oldSize + i, arg);
            }
            stack = grown;
        }
        VM_QueueCurrentTime(inst, w, stack, false);
        RemoveRefToObject(inst, w);
        if (!GetArraySize(inst, nameListId))
            break;
        id = FindLastSibling(inst, nameListId);
    }
    RemoveRefToObject(inst, notifyListOwnerId);
    RemoveRefToObject(inst, notifyListId);
    RemoveRefToObject(inst, nameListId);
    pub.evaluate = false;
}

// ---- terminating -----------------------------------------------------------------------------------

void Scr_TerminateRunningThread(scriptInstance_t inst, unsigned int localId)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    int topThread = vm.function_count;
    int i = vm.function_count;
    for (; i > 0; --i)
    {
        const unsigned int id = vm.function_frame_start[i].fs.localId;
        if (id == localId)
            break;
        // A function without a parent is the first of its thread, so the frames below it belong to
        // another thread, the one that started it. With frames 1 to 5, frame 4 a thread's first
        // and localId in frame 2, topThread becomes 3, so frames 2 and 3 are ended and 4 and 5 are
        // not.
        if (!GetSafeParentLocalId(inst, id))
            topThread = i - 1;
    }
    if (!i)
        return;
    for (int j = i; j <= topThread; ++j)
        vm.function_frame_start[j].fs.pos = g_EndPos;
}

void Scr_TerminateWaitThread(scriptInstance_t inst, unsigned int localId, unsigned int startLocalId)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    const unsigned int time = Scr_GetThreadWaitTime(inst, startLocalId);
    Scr_ClearWaitTime(inst, startLocalId);
    const unsigned int timeVar = FindVariable(inst, pub.timeArrayId, time);
    const unsigned int timeListId = FindObject(inst, timeVar);
    const unsigned int id = FindObjectVariable(inst, timeListId, startLocalId);
    VariableStackBuffer* stack = GetVariableValueAddress(inst, id)->stackValue;
    AddRefToObject(inst, startLocalId);
    RemoveObjectVariable(inst, timeListId, startLocalId);
    // An emptied list for another time is dropped. The current time's stays, since VM_Resume may
    // be working through it.
    if (!GetArraySize(inst, timeListId) && time != pub.time)
        RemoveVariable(inst, pub.timeArrayId, time);
    VM_TerminateStack(inst, localId, startLocalId, stack);
    RemoveRefToObject(inst, startLocalId);
}

void Scr_TerminateWaittillThread(scriptInstance_t inst, unsigned int localId, unsigned int startLocalId)
{
    VariableStackBuffer* stack;
    AddRefToObject(inst, startLocalId);
    // A notify name means a thread in waittill, whose buffer hangs in the owner's name list; the
    // way there is pause list, owner, notify list, name. Name 0 is a thread parked by
    // VM_TrimStack, with the buffer on the thread itself.
    if (Scr_GetThreadNotifyName(inst, startLocalId))
    {
        const unsigned int pauseListId = PauseList(inst, Scr_GetSelf(inst, startLocalId));
        const unsigned int owner = FindObject(inst, FindObjectVariable(inst, pauseListId, startLocalId));
        const unsigned int notifyListId = NotifyListOf(inst, owner);
        const unsigned int nameListId =
            FindObject(inst, FindVariable(inst, notifyListId, Scr_GetThreadNotifyName(inst, startLocalId)));
        stack = GetVariableValueAddress(inst, FindObjectVariable(inst, nameListId, startLocalId))->stackValue;
        Scr_CancelWaittill(inst, startLocalId);
    }
    else
    {
        const unsigned int id = FindVariable(inst, startLocalId, OBJECT_STACK(inst));
        stack = GetVariableValueAddress(inst, id)->stackValue;
        RemoveVariable(inst, startLocalId, OBJECT_STACK(inst));
        Scr_RemoveThreadNotifyName(inst, startLocalId);
    }
    VM_TerminateStack(inst, localId, startLocalId, stack);
    RemoveRefToObject(inst, startLocalId);
}

void Scr_TerminateThread(scriptInstance_t inst, unsigned int localId)
{
    const unsigned int startLocalId = GetStartLocalId(inst, localId);
    // The state belongs to the thread's first function, so its object type decides, even when
    // localId is a deeper function.
    switch (GetObjectType(inst, startLocalId))
    {
    case VAR_THREAD:
        Scr_TerminateRunningThread(inst, localId);
        break;
    case VAR_TIME_THREAD:
        Scr_TerminateWaitThread(inst, localId, startLocalId);
        break;
    case VAR_NOTIFY_THREAD:
        Scr_TerminateWaittillThread(inst, localId, startLocalId);
        break;
    default:
        break;
    }
}

// Ends endLocalId and the functions it called, then queues the caller to go on in the current time
// with undefined as the call's result; if endLocalId is the thread's first function, the whole
// thread goes.
void VM_TerminateStack(scriptInstance_t inst, unsigned int endLocalId, unsigned int startLocalId,
                       VariableStackBuffer* stack)
{
    unsigned int localId = stack->localId;
    for (unsigned int i = stack->size; i-- > 0;)
    {
        VariableValue value = ReadEntry(stack, i);
        if (value.type != VAR_CODEPOS)
        {
            RemoveRefToValue(inst, value.type, value.u);
            continue;
        }
        const unsigned int parent = GetParentLocalId(inst, localId);
        Scr_KillThread(inst, localId);
        RemoveRefToObject(inst, localId);
        if (localId == endLocalId)
        {
            VariableValue result;
            result.type = VAR_UNDEFINED;
            result.u.intValue = 0;
            // The marker's entry becomes the result. With a size of 5 and the matching marker at
            // entry 2, entries 4 and 3 have been released, entry 2 is undefined and the size is 3.
            // pos comes from value, which was read before the overwrite.
            WriteEntry(stack, i, result);
            stack->size = static_cast<uint16_t>(i + 1);
            stack->pos = value.u.codePosValue;
            stack->localId = static_cast<uint16_t>(parent);
            VM_QueueCurrentTime(inst, startLocalId, stack, false);
            return;
        }
        localId = parent;
    }
    Scr_KillThread(inst, startLocalId);
    RemoveRefToObject(inst, startLocalId);
    FreeStack(inst, stack);
}

// Used when the object a thread waits on goes away and the wait cannot end. Functions are ended
// from the innermost outward, until one that has endon records in the pause array, because a later
// notify may still end that one.
void VM_TrimStack(scriptInstance_t inst, unsigned int startLocalId, VariableStackBuffer* stack,
                  bool fromEndon)
{
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    unsigned int localId = stack->localId;
    // i is the number of entries still kept, so the entry looked at is i - 1, and 0 means that
    // just the thread's first function remains.
    for (unsigned int i = stack->size;; --i)
    {
        const bool atBottom = i == 0;
        VariableValue value{};
        if (!atBottom)
        {
            value = ReadEntry(stack, i - 1);
            if (value.type != VAR_CODEPOS)
            {
                RemoveRefToValue(inst, value.type, value.u);
                continue;
            }
        }
        if (FindObjectVariable(inst, pauseArrayId, localId))
        {
            // This function still has endon records: the thread is kept up to it and parked there.
            stack->size = static_cast<uint16_t>(i);
            stack->localId = static_cast<uint16_t>(localId);
            Scr_StopThread(inst, localId);
            if (!fromEndon)
            {
                // Name 0 together with a stack under OBJECT_STACK is how
                // Scr_TerminateWaittillThread recognises a parked thread.
                Scr_SetThreadNotifyName(inst, startLocalId, 0);
                // A parked thread has no place to go on from; VM_TerminateStack sets a new
                // position if an endon ends the function.
                stack->pos = nullptr;
                VariableValue parked;
                parked.type = VAR_STACK;
                parked.u.stackValue = stack;
                SetNewVariableValue(inst, GetVariable(inst, startLocalId, OBJECT_STACK(inst)), &parked);
            }
            return;
        }
        if (atBottom)
            break;
        const unsigned int parent = GetParentLocalId(inst, localId);
        Scr_KillThread(inst, localId);
        RemoveRefToObject(inst, localId);
        localId = parent;
    }
    // The variable still points at the buffer freed below, so it is removed first.
    if (fromEndon)
        SafeRemoveVariable(inst, startLocalId, OBJECT_STACK(inst));
    Scr_KillThread(inst, startLocalId);
    RemoveRefToObject(inst, startLocalId);
    FreeStack(inst, stack);
}

void Scr_CancelNotifyList(scriptInstance_t inst, unsigned int notifyListOwnerId)
{
    AddRefToObject(inst, notifyListOwnerId);
    for (;;)
    {
        const unsigned int notifyListId = NotifyListOf(inst, notifyListOwnerId);
        if (!notifyListId)
            break;
        const unsigned int nameVar = FindFirstSibling(inst, notifyListId);
        if (!nameVar)
            break;
        const unsigned int nameListId = FindObject(inst, nameVar);
        const unsigned int waiterVar = FindFirstSibling(inst, nameListId);
        if (!waiterVar)
            break;
        const unsigned int w = GetVariableKeyObject(inst, waiterVar);
        AddRefToObject(inst, w);
        if (GetValueType(inst, waiterVar) == VAR_STACK)
        {
            VariableStackBuffer* stack = GetVariableValueAddress(inst, waiterVar)->stackValue;
            Scr_CancelWaittill(inst, w);
            VM_TrimStack(inst, w, stack, false);
        }
        else
        {
            Scr_CancelWaittill(inst, w);
            const unsigned int root = GetStartLocalId(inst, Scr_GetSelf(inst, w));
            // Only a parked thread has this variable. With this endon gone its function may have
            // none left, so the thread is trimmed again, down to the next function that has one or
            // to nothing.
            const unsigned int stackVar = FindVariable(inst, root, OBJECT_STACK(inst));
            if (stackVar)
            {
                AddRefToObject(inst, root);
                VM_TrimStack(inst, root, GetVariableValueAddress(inst, stackVar)->stackValue, true);
                RemoveRefToObject(inst, root);
            }
            Scr_KillEndonThread(inst, w);
        }
        RemoveRefToObject(inst, w);
    }
    RemoveRefToObject(inst, notifyListOwnerId);
}
