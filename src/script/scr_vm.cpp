// The interpreter loop: runs a thread from a code position until it (and every thread it starts on the
// way) waits or ends, and recovers from runtime errors by repairing the stack and going on.
#include "script/scr_vm.h"

#include "core/com_print.h"
#include "platform/sys_services.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_evaluate.h"
#include "script/scr_opcodes.h"

#include <cassert>
#include <cmath>
#include <cstring>

// Executes the bytecode of script threads, with a separate set of state for each script instance.
// Native code enters through VM_Execute, which builds a frame around the pushed parameters and
// calls VM_ExecuteInternal. That loop first lets FastPath run instructions on plain values with
// position and stack top in registers, then handles in its own switch the one instruction FastPath
// stopped at. gFs holds the running position and stack top, while gScrVmPub holds the frames,
// local ids and argument counts shared with builtins, so state must be written back before a call
// that reads it and read again afterwards. A script error arrives as an exception, and a second
// switch by opcode puts the stack and position in order before the loop goes on.
scrVmPub_t gScrVmPub[SCRIPT_INSTANCE_MAX];
scrVmGlob_t gScrVmGlob[SCRIPT_INSTANCE_MAX];
scrCompilePub_t gScrCompilePub[SCRIPT_INSTANCE_MAX];
// The registers of the innermost interpreter run. VM_Execute saves them before a nested run and
// puts them back afterwards, so a builtin that starts script code finds the outer run as it left
// it.
function_stack_t gFs[SCRIPT_INSTANCE_MAX];
// Counts the threads the current run started that have not yet ended or suspended. Their starters
// wait underneath them on the same stack. VM_Execute sets it to 0 for each run, so ThreadEnded can
// tell by 0 that the thread the run was entered for is the one that stopped.
int gThreadCount[SCRIPT_INSTANCE_MAX];
// -1 means that no interpreter is running. VM_ExecuteInternal adds one on entry and takes it off
// before each of its returns, so the outermost run has level 0. A further instance would need its
// own -1 here, as an initialiser left out becomes 0.
int g_script_error_level[SCRIPT_INSTANCE_MAX] = {-1, -1};
int gScrExecuteTime[SCRIPT_INSTANCE_MAX];
// A one-instruction program that ends the function at once. It is an array of its own, not part of
// the program buffer, and Scr_GetReturnPos recognises it by its address, not by the byte it holds.
const char g_EndPos[1] = {OP_End};

// The instruction in progress. The catch block of VM_ExecuteInternal picks both the adjustment of
// the error index and the stack repair by it, so FastPath has to set it before it calls something
// that can raise.
static int gOpcode[SCRIPT_INSTANCE_MAX];
// Case entries of the running OP_Switch not yet looked at. It is 0 outside a switch; when an error
// interrupts one, the repair uses it to find the table's last entry.
static int gCaseCount[SCRIPT_INSTANCE_MAX];
// Kept between visits to FastPath, which works on a register copy. Without it, a loop that leaves
// the fast path often would start counting from 0 again and might not reach the jump on which the
// clock is read.
static unsigned int gJumpBackCount[SCRIPT_INSTANCE_MAX];

// Measured from the instance's starttime, not from the start of a loop: many short loops in one
// run add up unless Scr_ResetTimeout is called between them.
static constexpr int SCR_INFINITE_LOOP_MS = 2500;

// Leaves every interpreter of an instance whose script system a builtin restarted.
struct ScrAbandonUnwind
{
    // VM_Execute compares this with its own instance and passes the exception on when they differ,
    // so the entries of another instance do not swallow it.
    scriptInstance_t inst;
};
// Calls are refused once function_count has reached this, so a call at 30 still fits and makes 31.
// VM_Execute refuses already at 30, because a nested entry pushes two frames: from 29 it goes to
// 30 with the separator and to 31 with the thread's own frame.
static constexpr int SCR_MAX_CALL_DEPTH = 31;

scrVmPub_t* scrVmPub(scriptInstance_t inst)
{
    return &gScrVmPub[inst];
}

// localVars points at the newest local and older ones lie below it, so index 0 is the newest and
// index 2 reads localVars[-2]. The index becomes an int before it is negated, as negating it
// unsigned would give a huge offset. The caller has to keep it within the function's locals.
unsigned int Scr_GetLocalVarAtIndex(scriptInstance_t inst, unsigned int index)
{
    return gScrVmPub[inst].localVars[-static_cast<int>(index)];
}

// Releases the arguments of a builtin from the top down and leaves vm.top below them. Before each
// release, top and count are stored so that they still cover this value but none above it. With
// three arguments whose top one is an int, the first release is made with a count of 2.
void Scr_ClearOutParams(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    VariableValue* top = vm.top;
    for (unsigned int n = vm.outparamcount; n; --n, --top)
    {
        // Only objects, strings and vectors hold a reference; ints and floats need no call.
        if (top->type >= VAR_OBJECT && top->type <= VAR_VECTOR)
        {
            vm.top = top;
            vm.outparamcount = n;
            RemoveRefToValue(inst, top->type, top->u);
            // Left above the top, it must not be taken for a live value: the release of a call an error
            // interrupted walks up to where the call's arguments ended.
            top->type = VAR_UNDEFINED;
        }
    }
    vm.top = top;
    vm.outparamcount = 0;
}

// Gives the repair of a failed object look-up something to put in objectId, so that the field
// instruction that follows has an object to work on. The spare variable is cleared first, so
// nothing an earlier repair stored in it shows through.
unsigned int GetDummyObject(scriptInstance_t inst)
{
    const unsigned int temp = gScrVarPub[inst].tempVariable;
    ClearVariableValue(inst, temp);
    return GetObject(inst, temp);
}

// Gives the repair of a failed reference an id for fieldValueId, so that the store that follows
// lands in the spare variable. VM_Execute clears that variable when it leaves, so such a value
// does not outlive the run.
unsigned int GetDummyFieldValue(scriptInstance_t inst)
{
    const unsigned int temp = gScrVarPub[inst].tempVariable;
    ClearVariableValue(inst, temp);
    return temp;
}

// Reads the position the caller's frame got when the running function's frame was pushed on it.
// With one frame or none, or when the saved position is g_EndPos, the result is null and localId
// stays unwritten, so the result has to be tested before localId is used.
const char* Scr_GetReturnPos(scriptInstance_t inst, unsigned int* localId)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    if (vm.function_count <= 1)
        return nullptr;
    const function_frame_t& caller = vm.function_frame[-1];
    if (caller.fs.pos == g_EndPos)
        return nullptr;
    *localId = caller.fs.localId;
    return caller.fs.pos;
}

// One unsigned comparison covers both ends: a position before the buffer gives a negative
// difference that wraps to a huge number. With a length of 100, offset 99 is inside, while 100 and
// -1 are outside.
bool Scr_IsInOpcodeMemory(scriptInstance_t inst, const char* pos)
{
    const char* base = gScrVarPub[inst].programBuffer;
    return static_cast<uintptr_t>(pos - base) < static_cast<uintptr_t>(gScrCompilePub[inst].programLen);
}

// ---- operand readers -------------------------------------------------------------------------------

namespace
{

// Reads operands and moves the caller's position past them. Where an operand lies depends on its
// offset from the program buffer's start, not on its address, so a reader needs the base and a
// position within that same buffer.
struct Reader
{
    const char* base;

    uint8_t U8(const char*& pos) const { return static_cast<uint8_t>(*pos++); }
    // The placements of Scr_AlignShort and Scr_Allign4 without a branch, as every instruction reads them.
    uint16_t U16(const char*& pos) const
    {
        // Adds 1 only at the last byte of a 32-byte line: a remainder of 31 gives 32 >> 5 = 1, a
        // remainder of 30 gives 31 >> 5 = 0. Two bytes therefore never straddle a line.
        pos += ((static_cast<uintptr_t>(pos - base) & 31) + 1) >> 5;
        uint16_t v;
        std::memcpy(&v, pos, 2);
        pos += 2;
        return v;
    }
    int32_t I32(const char*& pos) const
    {
        // A word that would cross a 32-byte line starts the next one instead.
        const uintptr_t offset = static_cast<uintptr_t>(pos - base);
        // At offset 28 this gives 31 & ~31 = 0, which is not past the offset, so the word is read
        // in place. At 29 it gives 32 and the read moves there. At 32 it gives 32 again and
        // nothing moves.
        const uintptr_t next = (offset + 3) & ~uintptr_t{31};
        if (next > offset)
            pos = base + next;
        int32_t v;
        std::memcpy(&v, pos, 4);
        pos += 4;
        return v;
    }
    const char* CodePos(const char*& pos) const
    {
        // The code holds the target as an offset from the buffer's start, so it does not depend on
        // where the buffer lies in memory. The word is taken as unsigned before it is added to the
        // base.
        const uint32_t offset = static_cast<uint32_t>(I32(pos));
        return base + offset;
    }
    float F32(const char*& pos) const
    {
        // Floats are placed by Scr_Allign4Strict, as vector constants and case tables are, while
        // I32 applies its own rule for words. The two readers cannot stand in for each other even
        // though both take four bytes.
        pos = Scr_Allign4Strict(pos, base);
        float v;
        std::memcpy(&v, pos, 4);
        pos += 4;
        return v;
    }
};

// Sets the type only. For a type that carries a value the caller has to write u straight away,
// because the slot still holds what was last there.
inline void Push(function_stack_t& fs, int type)
{
    ++fs.top;
    fs.top->type = type;
}

// Leaves the slot's type as it was. A caller that keeps the slot on the stack has to give it a new
// type, or the same reference would be released a second time later.
inline void Release(scriptInstance_t inst, VariableValue* v)
{
    // Only objects, strings and vectors hold a reference; ints and floats need no call.
    if (v->type >= VAR_OBJECT && v->type <= VAR_VECTOR)
        RemoveRefToValue(inst, v->type, v->u);
}

// Pops and releases down to (not including) the first value of the given type.
void PopDownTo(scriptInstance_t inst, function_stack_t& fs, int type)
{
    // Nothing checks for the stack's bottom, so a marker of this type must lie below. The marker
    // itself stays on top, and callers reuse its slot for the call's result or retag it.
    while (fs.top->type != type)
    {
        Release(inst, fs.top);
        --fs.top;
    }
}

// Pushes a call frame for a function whose local-variable object is localId and which starts at pos.
void PushCallFrame(scriptInstance_t inst, function_stack_t& fs, unsigned int localId, const char* pos)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    // function_frame still points at the caller's own frame here, so this has to come before the
    // increment below. fs.pos must already be past the call's operands, since this is where the
    // caller resumes.
    vm.function_frame->fs.pos = fs.pos;
    vm.function_frame->fs.localVarCount = fs.localVarCount;
    // The callee owns no locals yet. Its ids go on top of the caller's in the same array, and this
    // count tells the return how many of them to take off again.
    fs.localVarCount = 0;
    ++vm.function_count;
    ++vm.function_frame;
    vm.function_frame->fs.localId = localId;
    fs.localId = localId;
    fs.pos = pos;
}

// Starts a thread within the running interpreter, with its arguments left where they are as the
// bottom of the new thread's stack. One reference to self must already be owned by the call: the
// callers add one, or hand over that of the object they popped. fs.pos has to be past both
// operands.
void ThreadCall(scriptInstance_t inst, function_stack_t& fs, unsigned int self, const char* target,
                unsigned int count)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    const unsigned int localId = AllocThread(inst, self);
    vm.function_frame->fs.pos = fs.pos;
    vm.function_frame->fs.startTop = fs.startTop;
    // The slot just below the arguments. With two arguments at top and top - 1, it is top - 2,
    // which is a live value of the starting thread.
    VariableValue* startTop = fs.top - count;
    // The starter's top is saved as if the arguments were already gone. ThreadEnded restores it
    // and steps up once, which lands on the slot where the thread's result was left.
    vm.function_frame->fs.top = startTop;
    // The slot below the arguments has to serve as their end marker while the thread runs. Its own
    // type is kept in the frame and put back by ThreadEnded; only the type is overwritten, so the
    // value in u survives.
    vm.function_frame->topType = startTop->type;
    startTop->type = VAR_PRECODEPOS;
    ++gThreadCount[inst];
    PushCallFrame(inst, fs, localId, target);
    fs.startTop = startTop;
}

#ifdef BRANDVELL_TEST_HOOKS
// When set, EnterCall and CommonReturn both decline at once, so calls and returns run through the
// general code. That lets a test compare the two ways on the same script.
bool s_generalCalls;
#endif

// The fast path's deferred frees. A simple callee's thread object and its lone local are logically freed
// at its return but left linked ("held"): the next call from the same frame mostly takes exactly those
// ids again (both free lists are last in, first out, and the local's home follows from the thread object
// and its name), and then only the value is written.
//
// What this relies on, in one place: while a frame is held, the store differs from what the return
// would have left only in the held ids (still linked, not on their free lists) and in the one reference
// the thread object keeps on its self. Settling (SettleHeld) frees them exactly as the return would
// have, in the same order, and so:
// - anything that takes or gives back an id, looks a variable up the general way, releases an object's
//   reference (which can reach the self) or can raise (an error's repair walks the store) settles first;
// - only the in-place call (EnterCall) takes a held frame again, and only the in-place return
//   (ReturnFrame) makes one;
// - the fast path settles before it leaves, so outside it nothing is ever held (FastPath asserts this
//   on entry), and nothing else in the engine ever sees a held frame.
// The same word also marks a call made wholly in place, whose frame nothing but values has touched since:
// its return needs fewer checks. Every settling ends that mark too.
struct HeldFrame
{
    unsigned int threadId; // 0 when nothing is held; the call's thread object | FRESH_FRAME for a fresh call
    unsigned int childId;  // 0 when the callee had no local
};
// The top bit makes the word negative when read as an int. A single signed test for greater than 0
// then picks out a frame that is really held, as both 0 and a fresh mark fail it.
constexpr unsigned int FRESH_FRAME = 0x80000000u;
HeldFrame gHeldFrame[SCRIPT_INSTANCE_MAX];

// What the return left undone: the local, the self's reference, the thread object, in that order.
template <scriptInstance_t inst> inline __attribute__((always_inline)) void SettleHeldFrameInline()
{
    VariableValueInternal* const P = &ScrVar_Object(inst, 0);
    VariableValueInternal* const C = &ScrVar_Child(inst, 0);
    HeldFrame& held = gHeldFrame[inst];
    // The word is copied and then cleared before the work, so the frame already counts as settled
    // while its parts are freed. For a fresh mark nothing was deferred, and ending the mark is all
    // there is to do.
    const unsigned int localId = held.threadId;
    held.threadId = 0;
    if (localId & FRESH_FRAME)
        return;
    VariableValueInternal& t = P[localId];
    if (const unsigned int child = held.childId)
    {
        // The local is taken off the thread object's child list at both ends before its entry is
        // freed, so the object does not point at an entry that is on the free list.
        t.nextSibling = 0;
        t.hash.u = 0;
        ScrVar_ReleaseIndex(C, child, child);
    }
    // No test for the last reference is needed: ReturnFrame holds a frame only when self has more
    // than one, and whatever gives back an object's reference settles first. The count therefore
    // stays at 1 or more.
    --P[t.u.o.u].u.o.refCount;
    ScrVar_ReleaseIndex(P, localId, localId);
}

// Kept out of line so that the many places that call SettleHeld carry one test and a call, not the
// whole work.
template <scriptInstance_t inst> __attribute__((noinline)) void SettleHeldFrame()
{
    SettleHeldFrameInline<inst>();
}

template <scriptInstance_t inst> inline __attribute__((always_inline)) void SettleHeld()
{
    if (gHeldFrame[inst].threadId)
        SettleHeldFrame<inst>();
}

// Returned by value, so that FastPath can move both into its registers. top no longer counts the
// arguments that went into parameters, and fs.pos and fs.top are not written.
struct CallEntry
{
    const char* pos; // null when the call is left to the general loop, with nothing changed
    VariableValue* top;
};

// The call's frame, as PushCallFrame pushes it, for the callee whose thread object is localId.
inline __attribute__((always_inline)) void PushFrame(scrVmPub_t& vm, function_stack_t& fs, const char* back,
                                                     unsigned int localId)
{
    // Unlike PushCallFrame this does not reset fs.localVarCount, which still holds the caller's
    // count afterwards. EndCallEntry writes the callee's, so the two belong together with nothing
    // between them that reads the count.
    function_frame_t* frame = vm.function_frame;
    frame->fs.pos = back;
    frame->fs.localVarCount = fs.localVarCount;
    ++frame;
    vm.function_frame = frame;
    ++vm.function_count;
    frame->fs.localId = localId;
    fs.localId = localId;
}

// The call's end once count parameters are made: the callee's parameter check when no argument is left.
template <scriptInstance_t inst>
inline __attribute__((always_inline)) CallEntry
EndCallEntry(scrVmPub_t& vm, function_stack_t& fs, unsigned int localId, unsigned int* localVars,
             unsigned int count, const char* pos, VariableValue* top)
{
    // The local ids were pushed through a register copy of the pointer. Both the pointer and the
    // count are stored here, before the callee's first own instruction can look at them.
    vm.localVars = localVars;
    fs.localVarCount = count;
    // A parameter left to its own instruction or a check not taken here ends the mark at once.
    gHeldFrame[inst].threadId = count <= 1 ? localId | FRESH_FRAME : 0;
    // The marker on top means that no argument is left, so the check passes and is done here as
    // well. With arguments left over, the instruction stays where it is and its own handler raises
    // the error.
    if (static_cast<uint8_t>(*pos) == OP_CheckClearParams && top->type == VAR_PRECODEPOS)
    {
        ++pos;
        top->type = VAR_CODEPOS;
    }
    return {pos, top};
}

// EnterCall when no held frame is taken again: a held one is settled, then the thread object and the
// parameters are made in place.
template <scriptInstance_t inst>
__attribute__((noinline)) CallEntry EnterNewCall(function_stack_t& fs, const char* pos, VariableValue* top)
{
    const Reader rd{gScrVarPub[inst].programBuffer};
    scrVmPub_t& vm = gScrVmPub[inst];
    VariableValueInternal* const C = &ScrVar_Child(inst, 0);
    VariableValueInternal* const P = &ScrVar_Object(inst, 0);
    // Has to come before the allocation below: a held thread object is not yet on the free list,
    // and the new one would otherwise get a different id from the one the general way gives.
    if (static_cast<int>(gHeldFrame[inst].threadId) > 0)
        SettleHeldFrameInline<inst>();
    const unsigned int parentLocalId = fs.localId;
    const unsigned int self = P[parentLocalId].u.o.u;
    // Tried before a frame, count or position is touched, so on failure the general loop can make
    // the whole call from the start. The held frame has been settled by then, which the general
    // way needs anyway.
    const unsigned int localId = ScrVar_TryAllocChildThread(P, self, parentLocalId);
    if (!localId)
        return {};
    // The new thread object keeps one reference to its self. This stands for the AddRefToObject
    // the general call makes.
    ++P[self].u.o.refCount;
    const char* back = pos + 1;
    // CodePos moves back past the operand, so afterwards back is where the caller resumes and pos
    // is the callee's first instruction.
    pos = rd.CodePos(back);
    PushFrame(vm, fs, back, localId);
    unsigned int* localVars = vm.localVars;
    unsigned int count = 0;
    // Takes one argument from the top for each parameter instruction. For a call with two
    // arguments and three parameters, two rounds run, then the marker is on top and the third
    // parameter is left to its own instruction, which makes it without a value.
    while (static_cast<uint8_t>(*pos) == OP_SafeCreateVariableFieldCached && top->type != VAR_PRECODEPOS)
    {
        const char* next = pos + 1;
        const unsigned int id = ScrVar_TryNewChild(inst, C, P, localId, rd.U16(next));
        // pos and top are still those of this parameter, so the instruction runs as if nothing had
        // been tried. The parameters made before it stay and are counted.
        if (!id)
            break;
        pos = next;
        *++localVars = id;
        ++count;
        // A new local holds nothing: the argument moves in with its reference.
        VariableValueInternal& e = C[id];
        // The type can be OR-ed in because the new entry's type bits are still clear. Over an
        // entry that already had a type, this would mix the two.
        e.w |= static_cast<unsigned int>(top->type);
        e.u.u = top->u;
        --top;
    }
    return EndCallEntry<inst>(vm, fs, localId, localVars, count, pos, top);
}

// OP_ScriptFunctionCall at pos when the depth allows it and the thread object is taken in place (nearly
// always), with the callee's parameters each made in place as its own instruction would make it and its
// parameter check; the first parameter that needs the general way (or has no argument) is left to that
// instruction. Nothing here can raise.
// One copy per instance, so that its tables and bounds are constants.
template <scriptInstance_t inst>
__attribute__((noinline)) CallEntry EnterCall(function_stack_t& fs, const char* pos, VariableValue* top)
{
    const Reader rd{gScrVarPub[inst].programBuffer};
    scrVmPub_t& vm = gScrVmPub[inst];
#ifdef BRANDVELL_TEST_HOOKS
    if (s_generalCalls)
        return {};
#endif
    // Declines without raising. The general loop makes the same test in CheckCallDepth and reports
    // the error there, with its state written back for the repair.
    if (vm.function_count >= SCR_MAX_CALL_DEPTH)
        return {};
    // Read once and tested as signed: 0 means nothing is held, and a fresh mark, which belongs to
    // a call still running, is negative. Both go to EnterNewCall.
    const unsigned int held = gHeldFrame[inst].threadId;
    if (static_cast<int>(held) <= 0)
        return EnterNewCall<inst>(fs, pos, top);
    // The settled frame's ids would be taken again, as they are, when the thread object would be made for
    // the same frame and self and the first parameter's home is the held local's index: the held local
    // sits at its home, so the same name has the same home.
    VariableValueInternal* const C = &ScrVar_Child(inst, 0);
    VariableValueInternal* const P = &ScrVar_Object(inst, 0);
    const unsigned int parentLocalId = fs.localId;
    VariableValueInternal& t = P[held];
    const unsigned int heldChild = gHeldFrame[inst].childId;
    const char* back = pos + 1;
    const char* callee = rd.CodePos(back);
    const char* afterName = callee + 1;
    // One comparison of the whole word checks state, type and parent id together; then come self
    // and the first parameter's name. Nothing is written until these tests are through, so
    // EnterNewCall still finds the frame held and can settle it.
    if (t.w != (VAR_STAT_EXTERNAL | VAR_CHILD_THREAD | (parentLocalId << VAR_NAME_BITS)) ||
        t.u.o.u != P[parentLocalId].u.o.u ||
        (heldChild &&
         (static_cast<uint8_t>(*callee) != OP_SafeCreateVariableFieldCached || top->type == VAR_PRECODEPOS ||
          (C[heldChild].w >> VAR_NAME_BITS) != rd.U16(afterName))))
        return EnterNewCall<inst>(fs, pos, top);
    // The ids become live again with the reference to self the thread object never gave up, so
    // unlike EnterNewCall no count is raised here.
    gHeldFrame[inst].threadId = 0;
    PushFrame(vm, fs, back, held);
    // The thread object's links as making it (and its first parameter) again would leave them.
    t.hash.u = static_cast<uint16_t>(heldChild);
    t.nextSibling = static_cast<uint16_t>(heldChild);
    unsigned int* localVars = vm.localVars;
    if (!heldChild)
        return EndCallEntry<inst>(vm, fs, held, localVars, 0, callee, top);
    // Linked as it was, with the same name: what making it again would write, and the argument. A further
    // parameter is left to its own instruction.
    VariableValueInternal& e = C[heldChild];
    // Keeps the name bits and replaces state and type. The type is the argument's, whose reference
    // moves in with the value, so it is not counted again.
    e.w = (e.w & ~(VAR_STAT_MASK | VAR_MASK)) | VAR_STAT_HEAD | static_cast<unsigned int>(top->type);
    e.u.u = top->u;
    *++localVars = heldChild;
    // The first parameter's instruction and its argument are both used up: the callee goes on at
    // afterName, with the stack one lower.
    return EndCallEntry<inst>(vm, fs, held, localVars, 1, afterName, top - 1);
}

// Ends the running function as OP_End or OP_Return does; returns true when it was its thread's root,
// with the result left in the slot above the thread's start.
bool EndFunction(scriptInstance_t inst, function_stack_t& fs, const VariableValue& result,
                 unsigned int parentLocalId)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    // Taken before fs is changed, as the thread object is still needed after the caller's state
    // has begun to come back.
    const unsigned int localId = fs.localId;
    Scr_KillThreadInline(inst, localId);
    // Takes the function's ids off the shared id array, so localVars points at the caller's newest
    // local again.
    vm.localVars -= fs.localVarCount;
    // Drops temporaries the function left on the stack. It stops at the marker that
    // OP_CheckClearParams turned into VAR_CODEPOS, and that slot becomes the result's place in the
    // caller.
    PopDownTo(inst, fs, VAR_CODEPOS);
    --vm.function_count;
    --vm.function_frame;
    if (!parentLocalId)
    {
        // For a root, the marker popped down to is startTop itself, so the result goes just above
        // it. The thread object is not released here: ThreadEnded or the native caller deals with
        // it.
        fs.startTop[1] = result;
        return true;
    }
    *fs.top = result;
    // RemoveRefToObject of the emptied, unshared thread object of a call comes to freeing it.
    VariableValueInternal& thread = ScrVar_Object(inst, localId);
    // A refCount of 0 stands for a single holder, and no next sibling means no variables are left
    // in it. Then there is nothing to walk and the index can be freed directly; otherwise the
    // general release decides.
    if (!thread.u.o.refCount && !thread.nextSibling)
        ScrVar_ReleaseIndex(&ScrVar_Object(inst, 0), localId, thread.v);
    else
        RemoveRefToObject(inst, localId);
    // function_frame was lowered above, so this is the caller's frame as PushCallFrame saved it:
    // the position behind the call and the caller's count of locals.
    fs.pos = vm.function_frame->fs.pos;
    fs.localVarCount = vm.function_frame->fs.localVarCount;
    fs.localId = parentLocalId;
    return false;
}

// GetSafeParentLocalId gives 0 for a thread's root function, which selects the branch that leaves
// the result above startTop. For a called function it gives the caller's thread object.
bool EndFunction(scriptInstance_t inst, function_stack_t& fs, const VariableValue& result)
{
    return EndFunction(inst, fs, result, GetSafeParentLocalId(inst, fs.localId));
}

// The common return: an unshared thread object with at most one plain local, alone in its chain at its
// own index, no other value left above the call, a self with other references and no paused thread.
// What EndFunction does then, in the same order, with nothing that can raise; the result at top moves
// down one slot and the caller's position is returned. Nothing else changes, and null is returned, in any
// other case. Nothing is held on entry; the word is clear on the way out, or holds this frame.
// fresh: the frame held the mark (the caller has cleared it). Always inline: one copy per way.
template <scriptInstance_t inst, bool fresh>
inline __attribute__((always_inline)) const char* ReturnFrame(function_stack_t& fs, VariableValue* top)
{
    VariableValueInternal* const P = &ScrVar_Object(inst, 0);
    VariableValueInternal* const C = &ScrVar_Child(inst, 0);
    const unsigned int localId = fs.localId;
    VariableValueInternal& t = P[localId];
    // The name bits of a call's thread object hold the id of the caller's thread object, so the
    // parent comes out of this word without a look-up.
    const unsigned int w = t.w;
    const unsigned int parentLocalId = w >> VAR_NAME_BITS;
    // Read before anything is freed or relinked. 0 means that the callee had no local.
    const unsigned int child = t.nextSibling;
    const unsigned int self = t.u.o.u;
    if (fresh)
    {
        // Made wholly in place, at its own index, and touched by nothing but values since: only the values
        // need the checks.
        if (top[-1].type != VAR_CODEPOS || P[self].u.o.refCount <= 1)
            return nullptr;
        if (child)
        {
            // A local holding a string, vector or object would need its reference released, which
            // can reach further into the store. Such a return is left to EndFunction.
            const unsigned int type = C[child].w & VAR_MASK;
            if (type >= VAR_OBJECT && type <= VAR_VECTOR)
                return nullptr;
        }
    }
    else
    {
        // A call's thread object (GetSafeParentLocalId), not a thread's root.
        if ((w & VAR_STAT_MASK) == VAR_STAT_FREE || (w & VAR_MASK) != VAR_CHILD_THREAD || !parentLocalId)
            return nullptr;
        // A thread may be paused somewhere when this list has entries, and ending a function may
        // then have to undo its waits. This way does not look for them; Scr_KillThreadInline in
        // the general return does.
        const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
        if (t.u.o.refCount || top[-1].type != VAR_CODEPOS || P[self].u.o.refCount <= 1 ||
            (pauseArrayId && P[pauseArrayId].nextSibling))
            return nullptr;
        if (child)
        {
            const VariableValueInternal& c = C[child];
            const unsigned int type = c.w & VAR_MASK;
            // Its own id at its own index with no previous sibling, and its chain and sibling list end at
            // it: each pair of halves tested at once.
            const unsigned int hash = c.hash.id | (static_cast<unsigned int>(c.hash.u) << 16);
            // For child 5 the first word must be 5 in its low half and 0 in its high half. A
            // previous sibling 7 would make it 0x70005, and the XOR with 5 would not be 0, so one
            // test covers both halves.
            const unsigned int links = c.v | (static_cast<unsigned int>(c.nextSibling) << 16);
            if ((hash ^ child) | (links ^ child) || (c.w & VAR_STAT_MASK) != VAR_STAT_HEAD ||
                (type >= VAR_OBJECT && type <= VAR_VECTOR))
                return nullptr;
        }
    }
    scrVmPub_t& vm = gScrVmPub[inst];
    vm.localVars -= fs.localVarCount;
    --vm.function_count;
    --vm.function_frame;
    // The result goes into the slot of the call's marker, where the caller expects the value. The
    // move carries its reference along, so nothing is counted.
    top[-1] = top[0];
    // A thread object at its own index (nearly always) is held, to be taken again by the next call or
    // settled; the frame bookkeeping above touches no variable.
    if (fresh || (t.v == localId && t.hash.id == localId))
        gHeldFrame[inst] = {localId, child};
    else
    {
        if (child)
        {
            // Not held, so the work SettleHeldFrameInline would do later is done now, in the same
            // order: the local, the reference to self, the thread object.
            t.nextSibling = 0;
            t.hash.u = 0;
            ScrVar_ReleaseIndex(C, child, child);
        }
        // The test for more than one reference above makes a plain decrement enough: self cannot
        // be freed by it.
        --P[self].u.o.refCount;
        // Marked removed and then freed: freeing leaves no trace of the mark.
        ScrVar_ReleaseIndex(P, localId, t.v);
    }
    // The caller's frame is on top again. Its position is returned, not stored, because FastPath
    // keeps the position in a register; fs.pos is stale until it is written back.
    fs.localVarCount = vm.function_frame->fs.localVarCount;
    fs.localId = parentLocalId;
    return vm.function_frame->fs.pos;
}

template <scriptInstance_t inst>
__attribute__((noinline)) const char* CheckedReturn(function_stack_t& fs, VariableValue* top)
{
    // What a call the callee made left held is settled first: the checks read the store.
    SettleHeld<inst>();
    return ReturnFrame<inst, false>(fs, top);
}

// Out of line, so that the interpreter loop keeps its registers; one copy per instance, as EnterCall.
template <scriptInstance_t inst>
__attribute__((noinline)) const char* CommonReturn(function_stack_t& fs, VariableValue* top)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (s_generalCalls)
        return nullptr;
#endif
    // A fresh frame holds nothing else. The fresh way needs few registers: the checked one is its own
    // function.
    if (gHeldFrame[inst].threadId != (fs.localId | FRESH_FRAME))
        return CheckedReturn<inst>(fs, top);
    // Cleared before the attempt, so that no mark is left when ReturnFrame declines and the
    // general return takes over.
    gHeldFrame[inst].threadId = 0;
    return ReturnFrame<inst, true>(fs, top);
}

// After a thread ended or suspended: true when the interpreter leaves; otherwise the thread that started
// it goes on with the thread's result on top.
bool ThreadEnded(scriptInstance_t inst, function_stack_t& fs)
{
    // With no thread left that this run started, the stopped thread is the one the run was entered
    // for. fs stays untouched, as VM_ExecuteInternal returns fs.localId from it.
    if (!gThreadCount[inst])
        return true;
    scrVmPub_t& vm = gScrVmPub[inst];
    --gThreadCount[inst];
    // Gives up the reference this run had on the stopped thread. One that only suspended lives on
    // through the lists it was entered in.
    RemoveRefToObject(inst, fs.localId);
    // Copies the starter's whole state back: ThreadCall saved pos, startTop and top, PushCallFrame
    // the count of locals, and localId was written when the starter's own frame was pushed.
    fs = vm.function_frame->fs;
    // Undoes the marker ThreadCall wrote over this slot. Stepping up by one then reveals the
    // result, which already lies there.
    fs.top->type = vm.function_frame->topType;
    ++fs.top;
    return false;
}

// Turns a script's seconds into ticks, 15 a second for the server and 60 for the other instance.
// It raises on a negative, too long or non-numeric value and leaves the operand on the stack,
// where the repair of OP_Wait releases it.
int WaitUnits(scriptInstance_t inst, const VariableValue* value)
{
    const int rate = inst == SCRIPTINSTANCE_SERVER ? 15 : 60;
    if (value->type == VAR_FLOAT)
    {
        const float seconds = value->u.floatValue;
        if (seconds < 0.0f)
        {
            gScrVarPub[inst].error_index = 2;
            Scr_Error(inst, "negative wait is not allowed", false);
        }
        // Rounds to the nearest tick. On the server 0.05 s gives 0.75, plus 0.5 is 1.25, so 1
        // tick. The limit is tested on the double, before the conversion to int, as converting a
        // number too large for an int is undefined.
        const double units = std::floor(static_cast<double>(seconds) * rate + 0.5);
        if (units >= 0xFFFFFF)
        {
            gScrVarPub[inst].error_index = 2;
            Scr_Error(inst, "wait is too long", false);
        }
        int wait = static_cast<int>(units);
        // A short positive wait must still suspend for a tick: 0.02 s on the server gives 0.3,
        // which rounds to 0 and is raised to 1. A wait of exactly 0 stays 0.
        if (!wait && seconds > 0.0f)
            wait = 1;
        return wait;
    }
    if (value->type == VAR_INT)
    {
        // Multiplied in 64 bits, so a large second count cannot wrap into a small or negative tick
        // count before the tests below see it.
        const long long units = static_cast<long long>(value->u.intValue) * rate;
        // Set ahead of both tests so that either error reports this operand, and put back to 0
        // once they have passed.
        gScrVarPub[inst].error_index = 2;
        if (units < 0)
            Scr_Error(inst, "negative wait is not allowed", false);
        if (units >= 0xFFFFFF)
            Scr_Error(inst, "wait is too long", false);
        gScrVarPub[inst].error_index = 0;
        return static_cast<int>(units);
    }
    gScrVarPub[inst].error_index = 2;
    Scr_ErrorF(inst, "type %s is not a float", var_typename[value->type]);
    return 0;
}

// The object a waittill, notify or endon names, and its notify name.
void CheckNotifyOperands(scriptInstance_t inst, const function_stack_t& fs, const char* what)
{
    // The object is on top and the name below it. Neither is popped or released here: the caller
    // uses them after success, and the repair releases both after an error.
    const VariableValue* object = fs.top;
    if (object->type != VAR_OBJECT || !IsFieldObject(inst, object->u.pointerValue))
    {
        // A value can be an object and still have no fields, such as an array. Then the object's
        // own type is named, since plain var_typename of the value would say object in a message
        // that denies it.
        const char* name = object->type == VAR_OBJECT
                               ? var_typename[GetObjectType(inst, object->u.pointerValue)]
                               : var_typename[object->type];
        gScrVarPub[inst].error_index = 2;
        Scr_ErrorF(inst, "%s is not an object", name);
    }
    if (fs.top[-1].type != VAR_STRING)
    {
        gScrVarPub[inst].error_index = 1;
        Scr_ErrorF(inst, "first parameter of %s must evaluate to a string", what);
    }
}

// Runs a native function or method and leaves exactly one value in place of the arguments, and for
// a method also of the object. Expects the arguments on top of the stack, with the object above
// them for a method, and fs.pos on the function's index.
void CallBuiltin(scriptInstance_t inst, function_stack_t& fs, const Reader& rd, unsigned int count,
                 bool method)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    vm.outparamcount = count;
    const unsigned int index = rd.U16(fs.pos);
    // The builtin sees the position through the frame, not through gFs, and may change it there.
    // It is read back after the call for that reason.
    vm.function_frame->fs.pos = fs.pos;
    // A thread of a damaged save resumed where the code only looks like a call names no builtin of the
    // program; the call's object, which is no argument, is released here, as for a call on a non-entity.
    if (index >= SCR_FUNC_TABLE_SIZE || !gScrCompilePub[inst].func_table[index].function)
    {
        // The arguments end below a method's object, so vm.top leaves it out. The repair works
        // from vm.top and would not release the object, hence the release below.
        vm.top = method ? fs.top - 1 : fs.top;
        if (method)
        {
            Release(inst, fs.top);
            fs.top->type = VAR_UNDEFINED;
            // A negative index is the sign for the object itself: the catch block turns it into 1
            // for a method call, while positive ones are counted from the other end of the
            // arguments.
            gScrVarPub[inst].error_index = -1;
        }
        Scr_ErrorF(inst, "builtin %u is not a function of the program", index);
    }
    const ScrBuiltin builtin = gScrCompilePub[inst].func_table[index];
    if (method)
    {
        vm.top = fs.top - 1;
        VariableValue* object = fs.top;
        if (object->type != VAR_OBJECT || GetObjectType(inst, object->u.pointerValue) != VAR_ENTITY)
        {
            const char* name = object->type == VAR_OBJECT
                                   ? var_typename[GetObjectType(inst, object->u.pointerValue)]
                                   : var_typename[object->type];
            // The object is no argument: release it here so that the recovery, which releases the
            // arguments only, leaves nothing behind.
            Release(inst, object);
            object->type = VAR_UNDEFINED;
            gScrVarPub[inst].error_index = -1;
            Scr_ErrorF(inst, "%s is not an entity", name);
        }
        const unsigned int entId = object->u.pointerValue;
        // Read while the stack's reference still holds the entity. The release on the next line
        // may be the last one, after which the id would say nothing.
        const scr_entref_t entref = Scr_GetEntityIdRef(inst, entId);
        RemoveRefToObject(inst, entId);
        object->type = VAR_UNDEFINED;
        builtin.method(entref);
    }
    else
    {
        vm.top = fs.top;
        builtin.function();
    }
    // No frames are left, though this call runs inside one: the builtin restarted the script
    // system. The stack and code this function was using no longer belong to a running thread, so
    // control goes straight out to VM_Execute.
    if (!vm.function_count)
        throw ScrAbandonUnwind{inst};
    fs.top = vm.top;
    fs.pos = vm.function_frame->fs.pos;
    // Releases the arguments the builtin left. They are taken from the top, so a builtin that
    // pushed a result must have cleared its arguments and brought outparamcount to 0 first, or its
    // result would go instead.
    while (vm.outparamcount)
    {
        Release(inst, fs.top);
        --fs.top;
        --vm.outparamcount;
    }
    // A pushed result is already on top and only its count is reset. Without one, an undefined
    // value takes its place, so the code that follows finds a value either way.
    if (vm.inparamcount)
        vm.inparamcount = 0;
    else
        Push(fs, VAR_UNDEFINED);
}

// To be called before operands are read or values popped. The repair steps over the target operand
// and releases the values itself, so it has to find position and stack as they were at the start
// of the instruction.
void CheckCallDepth(scriptInstance_t inst, int errorIndex)
{
    if (gScrVmPub[inst].function_count >= SCR_MAX_CALL_DEPTH)
    {
        gScrVarPub[inst].error_index = errorIndex;
        Scr_Error(inst, "script stack overflow (too many embedded function calls)", false);
    }
}

// Leaves the value on the stack in both cases. The caller pops it without a release, as a function
// value holds no reference.
void CheckFunctionPointer(scriptInstance_t inst, const VariableValue* value)
{
    if (value->type != VAR_FUNCTION)
    {
        gScrVarPub[inst].error_index = 1;
        Scr_ErrorF(inst, "%s is not a function pointer", var_typename[value->type]);
    }
}

// errorIndex says where the object stands among the instruction's values: 1 when it is on top, 2
// when it lies under a function pointer.
void CheckObject(scriptInstance_t inst, const VariableValue* value, int errorIndex)
{
    if (value->type != VAR_OBJECT)
    {
        gScrVarPub[inst].error_index = errorIndex;
        Scr_ErrorF(inst, "%s is not an object", var_typename[value->type]);
    }
}

// The returned id carries no added reference: the running thread's own reference to self keeps it
// valid while the instruction runs.
unsigned int SelfFieldObject(scriptInstance_t inst, const function_stack_t& fs)
{
    const unsigned int self = Scr_GetSelf(inst, fs.localId);
    if (!IsFieldObject(inst, self))
        Scr_ErrorF(inst, "%s is not an object", var_typename[GetObjectType(inst, self)]);
    return self;
}

// One entry of a switch table, eight bytes in the code: the value to match, then the target as an
// offset from the program buffer's start. A key of 0 matches whatever value is switched on, so it
// serves as the default and has to come last.
struct CaseEntry
{
    uint32_t key;
    uint32_t pos;
};

// Copied out, not read through a cast pointer, so the table's bytes need no particular alignment
// for the compiler and no object type is assumed for them.
CaseEntry ReadCase(const char* p)
{
    CaseEntry e;
    std::memcpy(&e.key, p, 4);
    std::memcpy(&e.pos, p + 4, 4);
    return e;
}

// Made on first use, after which the stored id is returned. Reading and referencing instructions
// therefore meet in the same variable.
unsigned int GameVariable(scriptInstance_t inst)
{
    scrVarPub_t& pub = gScrVarPub[inst];
    if (!pub.gameId)
        pub.gameId = AllocValue(inst);
    return pub.gameId;
}

// Decides what happens to a thread over the time limit. While loading it warns, restarts the clock
// and lets the loop go on; with abort_on_error set it reports a terminal error; otherwise it ends
// the thread. ended is written in the last case alone, so the caller has to start it as false.
void InfiniteLoop(scriptInstance_t inst, function_stack_t& fs, bool* ended)
{
    scrVmGlob_t& glob = gScrVmGlob[inst];
    if (glob.loading)
    {
        Com_PrintWarning(23, "script runtime warning: potential infinite loop in script.\n");
        Scr_PrintPrevCodePos(inst, 23, fs.pos, 0);
        Scr_ResetTimeout(inst);
        return;
    }
    if (gScrVmPub[inst].abort_on_error)
    {
        Scr_TerminalError("potential infinite loop in script", inst);
        return;
    }
    Com_PrintError(23, "script runtime error: potential infinite loop in script - killing thread.\n");
    Scr_PrintPrevCodePos(inst, 23, fs.pos, 0);
    Scr_ResetTimeout(inst);
    VariableValue undefined{};
    undefined.type = VAR_UNDEFINED;
    // EndFunction returns false for a called function and true for the thread's root. In a thread
    // three functions deep, the third round ends the root, with each caller having received an
    // undefined result that its own end drops.
    while (!EndFunction(inst, fs, undefined))
    {
    }
    *ended = true;
}

// An object's release can free variables, so what a return held is settled first (strings and vectors
// live outside the store).
template <scriptInstance_t inst> __attribute__((noinline)) void ReleaseOldValue(int type, VariableUnion value)
{
    if (type == VAR_OBJECT)
        SettleHeld<inst>();
    RemoveRefToValue(inst, type, value);
}

// The general element look-up or insert takes from the free lists' fronts: what a return held is settled
// first.
template <scriptInstance_t inst>
__attribute__((noinline)) unsigned int SettledArrayVariable(unsigned int arrayId, int key)
{
    SettleHeld<inst>();
    return GetArrayVariable(inst, arrayId, key);
}

// The commonest instructions on plain values, with the position and stack top kept in registers. Returns
// true at the first instruction it does not take, with the state written back and the position on that
// instruction; false when it left after an instruction the general loop must see again (never here).
// One copy per instance: the instance's tables, bounds and hash divisor are then constants.
template <scriptInstance_t inst>
bool FastPath(function_stack_t& fs, const Reader rd, unsigned int& fieldValueId, int& opcode)
{
    // Nothing is held outside this function.
    assert(!gHeldFrame[inst].threadId);
    VariableValueInternal* const C = &ScrVar_Child(inst, 0);
    VariableValueInternal* const P = &ScrVar_Object(inst, 0);
    // A key k is stored under the name k + 0x800000, as the array reference handler below does it.
    // The lowest key thus has the name notifyList itself and 0x7FFFFF has 0xFFFFFF, the largest
    // name of 24 bits. Keys outside go to the general loop, which raises.
    const int lowestArrayIndex = static_cast<int>(g_variableLayout[inst].notifyList) - 0x800000;
    auto validArrayIndex = [&](int key) { return key >= lowestArrayIndex && key <= 0x7FFFFF; };
    scrVmPub_t& vm = gScrVmPub[inst];
    // A register copy. It has to be read again after whatever moves vm.localVars: a call, a return
    // or a new parameter.
    const unsigned int* locals = vm.localVars;
    const char* pos = fs.pos;
    VariableValue* top = fs.top;
    unsigned int jumpBackCount = gJumpBackCount[inst];
    auto counted = [](int type) { return type >= VAR_OBJECT && type <= VAR_VECTOR; };
    // Pushes a copy of a variable. The variable keeps its own reference and the stack gets a
    // second one, which whoever pops the value has to release or move on.
    auto evalLocal = [&](unsigned int id)
    {
        const VariableValueInternal& e = C[id];
        ++top;
        top->type = static_cast<int>(e.w & VAR_MASK);
        top->u = e.u.u;
        if (counted(top->type))
            AddRefToValue(inst, top->type, top->u);
    };
    // Moves the top value into a variable without counting, as the stack gives its reference up.
    // The old value is released last, when the variable already holds the new one, so code reached
    // from the release does not find the variable pointing at something being freed.
    auto setLocal = [&](unsigned int id)
    {
        VariableValueInternal& e = C[id];
        const int oldType = static_cast<int>(e.w & VAR_MASK);
        const VariableUnion oldValue = e.u.u;
        e.w = (e.w & ~VAR_MASK) | static_cast<unsigned int>(top->type);
        e.u.u = top->u;
        --top;
        if (counted(oldType))
            ReleaseOldValue<inst>(oldType, oldValue);
    };
    // Threaded dispatch: each instruction jumps to the next one's handler through its own branch.
    // One entry per byte value, in opcode order; bytes this path does not take go to the general loop.
    static void* const table[256] = {&&slow,
                                     &&L_OP_Return,
                                     &&slow,
                                     &&L_OP_GetZero,
                                     &&L_OP_GetByte,
                                     &&L_OP_GetNegByte,
                                     &&L_OP_GetUnsignedShort,
                                     &&slow,
                                     &&L_OP_GetInteger,
                                     &&slow,
                                     &&L_OP_GetString,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_Self,
                                     &&L_OP_Level,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_EvalLocalVariableCached0,
                                     &&L_OP_EvalLocalVariableCached1,
                                     &&L_OP_EvalLocalVariableCached2,
                                     &&L_OP_EvalLocalVariableCached3,
                                     &&L_OP_EvalLocalVariableCached4,
                                     &&L_OP_EvalLocalVariableCached5,
                                     &&L_OP_EvalLocalVariableCached,
                                     &&L_OP_EvalLocalArrayCached,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_EvalLocalArrayRefCached,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_SafeCreateVariableFieldCached,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_ClearParams,
                                     &&L_OP_CheckClearParams,
                                     &&L_OP_EvalLocalVariableRefCached0,
                                     &&L_OP_EvalLocalVariableRefCached,
                                     &&slow,
                                     &&L_OP_SetVariableField,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_SetLocalVariableFieldCached0,
                                     &&L_OP_SetLocalVariableFieldCached,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_PreFunctionCall,
                                     &&slow,
                                     &&L_OP_ScriptFunctionCall,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_DecTop,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_JumpOnFalse,
                                     &&L_OP_JumpOnTrue,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_Jump,
                                     &&L_OP_JumpBack,
                                     &&L_OP_Inc,
                                     &&L_OP_Dec,
                                     &&L_OP_BitOr,
                                     &&slow,
                                     &&L_OP_BitAnd,
                                     &&L_OP_Equality,
                                     &&L_OP_Inequality,
                                     &&L_OP_Less,
                                     &&L_OP_Greater,
                                     &&L_OP_LessEqual,
                                     &&L_OP_GreaterEqual,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_Plus,
                                     &&L_OP_Minus,
                                     &&L_OP_Multiply,
                                     &&slow,
                                     &&L_OP_Mod,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&L_OP_PreFunctionCall,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow,
                                     &&slow};
    // Carries the number from the literal handlers to intConstant, where they meet. pos must
    // already be past the literal at that point.
    int constant;
// The cast matters where char is signed: a byte of 0x80 or more would otherwise index before the
// table. With 256 entries, no byte value can fall outside it.
#define SCR_NEXT() goto* table[static_cast<uint8_t>(*pos)]
// The result of a comparison at pos, for the slot top: a conditional jump that follows takes it at once
// (a loop or if condition), without pushing it.
#define SCR_COMPARED(result)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        const bool r = (result);                                                                             \
        const uint8_t next = static_cast<uint8_t>(pos[1]);                                                   \
        if (next == OP_JumpOnFalse || next == OP_JumpOnTrue)                                                 \
        {                                                                                                    \
            pos += 2;                                                                                        \
            const unsigned int offset = rd.U16(pos);                                                         \
            if (r == (next == OP_JumpOnTrue))                                                                \
                pos += offset;                                                                               \
            --top;                                                                                           \
            SCR_NEXT();                                                                                      \
        }                                                                                                    \
        top->u.intValue = r;                                                                                 \
        ++pos;                                                                                               \
        SCR_NEXT();                                                                                          \
    } while (0)
    SCR_NEXT();
// One handler per local: each reads its slot at a fixed offset.
#define SCR_EVAL_LOCAL(n)                                                                                    \
    L_OP_EvalLocalVariableCached##n : ++pos;                                                                 \
    evalLocal(locals[-n]);                                                                                   \
    SCR_NEXT();
L_OP_EvalLocalVariableCached0:
    // A loop's condition on its counter (local < constant, then the jump out) is decided in place,
    // with nothing pushed.
    if (const uint8_t next = static_cast<uint8_t>(pos[1]);
        (next == OP_GetInteger || next == OP_GetUnsignedShort) && (C[locals[0]].w & VAR_MASK) == VAR_INT)
    {
        // Looks ahead through a copy of the position. When the pattern does not match to its end,
        // pos and the stack are unchanged and the local is pushed as usual.
        const char* p = pos + 2;
        const int bound = next == OP_GetInteger ? rd.I32(p) : rd.U16(p);
        if (static_cast<uint8_t>(p[0]) == OP_Less && static_cast<uint8_t>(p[1]) == OP_JumpOnFalse)
        {
            p += 2;
            const unsigned int offset = rd.U16(p);
            // OP_JumpOnFalse jumps when the comparison fails. With a bound of 10, a counter of 3
            // goes on at p, behind the jump's operand, and a counter of 10 goes to p + offset, out
            // of the loop.
            pos = C[locals[0]].u.u.intValue < bound ? p : p + offset;
            SCR_NEXT();
        }
    }
    ++pos;
    evalLocal(locals[0]);
    SCR_NEXT();
    SCR_EVAL_LOCAL(1)
    SCR_EVAL_LOCAL(2)
    SCR_EVAL_LOCAL(3)
    SCR_EVAL_LOCAL(4)
    SCR_EVAL_LOCAL(5)
#undef SCR_EVAL_LOCAL
L_OP_EvalLocalVariableCached:
    // The byte counts back from the newest local, 0 to 255. It is widened and made an int before
    // the minus sign, so that the result is a negative offset.
    evalLocal(locals[-static_cast<int>(static_cast<uint8_t>(pos[1]))]);
    pos += 2;
    SCR_NEXT();
L_OP_SetLocalVariableFieldCached0:
    ++pos;
    setLocal(locals[0]);
    SCR_NEXT();
L_OP_SetLocalVariableFieldCached:
    setLocal(locals[-static_cast<int>(static_cast<uint8_t>(pos[1]))]);
    pos += 2;
    SCR_NEXT();
L_OP_EvalLocalVariableRefCached0:
    ++pos;
    // Written through the reference to the general loop's variable. If the next instruction is one
    // this path does not take, its handler there finds the id in place.
    fieldValueId = locals[0];
    goto incrementRef;
L_OP_EvalLocalVariableRefCached:
    fieldValueId = locals[-static_cast<int>(static_cast<uint8_t>(pos[1]))];
    pos += 2;
incrementRef:
{
    // A counter's ++ or -- follows its reference nearly always: done here, it saves two dispatches.
    const uint8_t next = static_cast<uint8_t>(pos[0]);
    if ((next == OP_Inc || next == OP_Dec) && static_cast<uint8_t>(pos[1]) == OP_SetVariableField)
    {
        VariableValueInternal& e = C[fieldValueId];
        if ((e.w & VAR_MASK) == VAR_INT)
        {
            // Added as unsigned, because overflow of a signed int is undefined. ++ on 0x7FFFFFFF
            // wraps to the lowest int, and adding 0xFFFFFFFF is the same as subtracting 1.
            e.u.u.intValue = static_cast<int>(static_cast<unsigned int>(e.u.u.intValue) +
                                              (next == OP_Inc ? 1u : 0xFFFFFFFFu));
            // Steps over both the operator and the store behind it. If the variable was not an
            // int, pos stays on the operator, whose own handler sends it to the general loop to
            // raise.
            pos += 2;
        }
    }
    SCR_NEXT();
}
L_OP_SetVariableField:
    // An id of 0 is no variable this path can write to. The general loop passes it to
    // SetVariableFieldValue, which deals with it.
    if (!fieldValueId)
        goto slow;
    ++pos;
    setLocal(fieldValueId);
    SCR_NEXT();
L_OP_GetZero:
    ++pos;
    constant = 0;
    goto intConstant;
L_OP_GetByte:
    constant = static_cast<uint8_t>(pos[1]);
    pos += 2;
    goto intConstant;
L_OP_GetNegByte:
    constant = -static_cast<int>(static_cast<uint8_t>(pos[1]));
    pos += 2;
    goto intConstant;
L_OP_GetUnsignedShort:
    ++pos;
    constant = rd.U16(pos);
    goto intConstant;
L_OP_GetInteger:
    ++pos;
    constant = rd.I32(pos);
intConstant:
    // An int constant is mostly the right operand of an operator on an int: applied at once, it is
    // never pushed.
    if (top->type == VAR_INT)
    {
        // The unsigned copies are for the operators that may wrap, the signed one for comparisons
        // and the remainder, where the sign changes the result.
        const unsigned int a = static_cast<unsigned int>(top->u.intValue);
        const unsigned int b = static_cast<unsigned int>(constant);
        const int sa = top->u.intValue;
        // Tests in place of a jump table: each predicts with the branch history of its own use.
        const uint8_t following = static_cast<uint8_t>(*pos);
        if (following == OP_Less)
            SCR_COMPARED(sa < constant);
        if (following == OP_Plus)
        {
            top->u.intValue = static_cast<int>(a + b);
            ++pos;
            goto intResult;
        }
        if (following == OP_Multiply)
        {
            top->u.intValue = static_cast<int>(a * b);
            ++pos;
            SCR_NEXT();
        }
        // A zero divisor is not taken here. The constant is then pushed below and the operator
        // runs on its own, ending in the general loop, which has the stack and position an error's
        // repair needs.
        if (following == OP_Mod && constant)
        {
            // The remainder by -1 is 0 for every int, but computing it for the lowest int
            // overflows and traps on common processors, so it is answered without dividing.
            top->u.intValue = constant == -1 ? 0 : sa % constant;
            ++pos;
            SCR_NEXT();
        }
        if (following == OP_Minus)
        {
            top->u.intValue = static_cast<int>(a - b);
            ++pos;
            goto intResult;
        }
        if (following == OP_Equality)
            SCR_COMPARED(sa == constant);
        if (following == OP_Inequality)
            SCR_COMPARED(sa != constant);
        if (following == OP_Greater)
            SCR_COMPARED(sa > constant);
        if (following == OP_LessEqual)
            SCR_COMPARED(sa <= constant);
        if (following == OP_GreaterEqual)
            SCR_COMPARED(sa >= constant);
        if (following == OP_BitAnd)
        {
            top->u.intValue = static_cast<int>(a & b);
            ++pos;
            SCR_NEXT();
        }
        if (following == OP_BitOr)
        {
            top->u.intValue = static_cast<int>(a | b);
            ++pos;
            SCR_NEXT();
        }
    }
    // Reached when the value below is no int or the next instruction is none of those above. pos
    // still stands on that instruction, so it simply runs next with the constant on top.
    ++top;
    top->type = VAR_INT;
    top->u.intValue = constant;
    SCR_NEXT();
#define SCR_STEP(label, step)                                                                                \
    label:                                                                                                   \
    {                                                                                                        \
        if (!fieldValueId)                                                                                   \
            goto slow;                                                                                       \
        VariableValueInternal& e = C[fieldValueId];                                                          \
        if ((e.w & VAR_MASK) != VAR_INT || static_cast<uint8_t>(pos[1]) != OP_SetVariableField)              \
            goto slow;                                                                                       \
        e.u.u.intValue = static_cast<int>(static_cast<unsigned int>(e.u.u.intValue) + (step));               \
        pos += 2;                                                                                            \
        SCR_NEXT();                                                                                          \
    }
    // Takes the step only on an int that the next instruction stores back, and changes the
    // variable in place. A missing id or another type goes to the general loop with nothing
    // changed, where a wrong type raises.
    SCR_STEP(L_OP_Inc, 1u)
    SCR_STEP(L_OP_Dec, 0xFFFFFFFFu)
#undef SCR_STEP
L_OP_GetString:
    ++pos;
    ++top;
    top->type = VAR_STRING;
    top->u.stringValue = rd.U16(pos);
    // The code names the string by number and keeps its own hold on it. The stack's copy needs a
    // separate reference, as it will be released or moved like any other value.
    SL_AddRefToString(top->u.stringValue, inst);
    SCR_NEXT();
L_OP_PreFunctionCall:
    ++pos;
    ++top;
    // Marks where the arguments of the coming call end. Parameter instructions stop taking values
    // at it, OP_CheckClearParams retags it as VAR_CODEPOS, and the return pops down to that and
    // puts the result in its slot.
    top->type = VAR_PRECODEPOS;
    SCR_NEXT();
L_OP_Level:
    ++pos;
    ++top;
    top->type = VAR_OBJECT;
    top->u.pointerValue = gScrVarPub[inst].levelId;
    // The count is raised directly, as the type is known to be an object here. Raising a count
    // frees nothing, so a held frame can stay held.
    ++P[top->u.pointerValue].u.o.refCount;
    SCR_NEXT();
L_OP_Self:
    ++pos;
    ++top;
    top->type = VAR_OBJECT;
    // A thread object keeps the id of its self in this word, so self needs no call.
    top->u.pointerValue = P[fs.localId].u.o.u;
    ++P[top->u.pointerValue].u.o.refCount;
    SCR_NEXT();
L_OP_ClearParams:
    // Values that hold a reference are released by the general loop.
    while (top->type != VAR_CODEPOS)
    {
        // Values already dropped in this loop held no reference, and pos has not moved. The
        // general loop can therefore run the same instruction again from the lower top and finish
        // the job.
        if (counted(top->type))
            goto slow;
        --top;
    }
    ++pos;
    SCR_NEXT();
L_OP_CheckClearParams:
    if (top->type != VAR_PRECODEPOS)
        goto slow;
    ++pos;
    top->type = VAR_CODEPOS;
    SCR_NEXT();
L_OP_Plus:
    // The right operand is on top and the result goes into the left one's slot. Sums are made
    // unsigned so that they wrap, as in the general loop.
    if (top[-1].type == VAR_INT && top->type == VAR_INT)
    {
        --top;
        top->u.intValue = static_cast<int>(static_cast<unsigned int>(top->u.intValue) +
                                           static_cast<unsigned int>(top[1].u.intValue));
        ++pos;
        goto intResult;
    }
    // A float or vector sum is left to the general loop. One string operand is enough for the
    // concatenation below.
    if (top[-1].type != VAR_STRING && top->type != VAR_STRING)
        goto slow;
    // Concatenation can raise: the state is written back first, as the general loop has it.
    opcode = OP_Plus;
    fs.pos = ++pos;
    fs.top = top;
    // Its error's repair uses the store.
    SettleHeld<inst>();
    // Leaves the result in the left operand's slot, so one step down is all that remains. An
    // error's repair for OP_Plus does that same step, and pos is already past the instruction in
    // both cases.
    Scr_EvalPlus(inst, top - 1, top);
    --top;
    SCR_NEXT();
// Each operator has its own handler, so that its dispatch branch predicts on its own.
#define SCR_INT_OPERATOR(label, expr, next)                                                                  \
    label:                                                                                                   \
    {                                                                                                        \
        if (top[-1].type != VAR_INT || top->type != VAR_INT)                                                 \
            goto slow;                                                                                       \
        const unsigned int a = static_cast<unsigned int>(top[-1].u.intValue);                                \
        const unsigned int b = static_cast<unsigned int>(top->u.intValue);                                   \
        --top;                                                                                               \
        top->u.intValue = static_cast<int>(expr);                                                            \
        ++pos;                                                                                               \
        next;                                                                                                \
    }
    // These work on two ints and otherwise leave with nothing changed. The arithmetic is unsigned
    // and wraps. Only the difference looks on for a store into a local, the others go straight to
    // the next instruction.
    SCR_INT_OPERATOR(L_OP_Minus, a - b, goto intResult)
    SCR_INT_OPERATOR(L_OP_Multiply, a * b, SCR_NEXT())
    SCR_INT_OPERATOR(L_OP_BitAnd, a & b, SCR_NEXT())
    SCR_INT_OPERATOR(L_OP_BitOr, a | b, SCR_NEXT())
#undef SCR_INT_OPERATOR
L_OP_Mod:
{
    // The zero test is part of the type test, so a division by zero leaves here with both operands
    // still on the stack for the general loop to report.
    if (top[-1].type != VAR_INT || top->type != VAR_INT || !top->u.intValue)
        goto slow;
    const int a = top[-1].u.intValue, b = top->u.intValue;
    --top;
    top->u.intValue = b == -1 ? 0 : a % b;
    ++pos;
    SCR_NEXT();
}
// pos is behind the operator and the result is in the top slot. For total = total + 3 the local is
// pushed, the constant is added in its slot, and setLocal moves it back: one push for four
// instructions.
intResult:
    // A sum or difference stored straight into a local (an accumulator or counter update) is never
    // pushed.
    if (static_cast<uint8_t>(*pos) == OP_SetLocalVariableFieldCached0)
    {
        ++pos;
        setLocal(locals[0]);
    }
    else if (static_cast<uint8_t>(*pos) == OP_SetLocalVariableFieldCached)
    {
        setLocal(locals[-static_cast<int>(static_cast<uint8_t>(pos[1]))]);
        pos += 2;
    }
    SCR_NEXT();
#define SCR_INT_COMPARISON(label, cmp)                                                                       \
    label:                                                                                                   \
    {                                                                                                        \
        if (top[-1].type != VAR_INT || top->type != VAR_INT)                                                 \
            goto slow;                                                                                       \
        --top;                                                                                               \
        SCR_COMPARED(top->u.intValue cmp top[1].u.intValue);                                                 \
    }
    // The stack is lowered first, so the left operand's slot becomes the result's. The right
    // operand is read from just above the top, where nothing has overwritten it yet.
    SCR_INT_COMPARISON(L_OP_Less, <)
    SCR_INT_COMPARISON(L_OP_Greater, >)
    SCR_INT_COMPARISON(L_OP_LessEqual, <=)
    SCR_INT_COMPARISON(L_OP_GreaterEqual, >=)
    SCR_INT_COMPARISON(L_OP_Equality, ==)
    SCR_INT_COMPARISON(L_OP_Inequality, !=)
#undef SCR_INT_COMPARISON
L_OP_JumpOnFalse:
{
    // Other types need a cast to a truth value, which can raise and may have a reference to
    // release. That is left to the general loop.
    if (top->type != VAR_INT)
        goto slow;
    ++pos;
    const unsigned int offset = rd.U16(pos);
    if (!top->u.intValue)
        pos += offset;
    --top;
    SCR_NEXT();
}
L_OP_JumpOnTrue:
{
    if (top->type != VAR_INT)
        goto slow;
    ++pos;
    const unsigned int offset = rd.U16(pos);
    if (top->u.intValue)
        pos += offset;
    --top;
    SCR_NEXT();
}
L_OP_Jump:
{
    ++pos;
    // Signed, so it can lead either way, and counted from behind the operand. OP_JumpBack has an
    // unsigned 16-bit distance instead, which is subtracted.
    const int offset = rd.I32(pos);
    pos += offset;
    SCR_NEXT();
}
// On a timeout the instruction is left whole to the general loop, which reads the clock itself and
// calls InfiniteLoop. The count is copied back at the exit, so it goes on from here the next time.
L_OP_JumpBack:
{
    // The clock is read on every 256th backward jump only: reading it costs more than a loop
    // iteration, and the limit is in seconds.
    if ((++jumpBackCount & 255) == 0 &&
        Sys_Milliseconds() - gScrVmGlob[inst].starttime >= SCR_INFINITE_LOOP_MS)
        goto slow;
    ++pos;
    const unsigned int offset = rd.U16(pos);
    pos -= offset;
    SCR_NEXT();
}
L_OP_DecTop:
    if (counted(top->type))
        goto slow;
    ++pos;
    --top;
    SCR_NEXT();
L_OP_EvalLocalArrayCached:
{
    // Only the element read of an array by an int key; anything else goes the general way. A held frame
    // needs no settling here: its local sits at its own home, in no chain, and no array element can have
    // that home (same home and name would mean the same parent).
    const VariableValueInternal& e = C[locals[-static_cast<int>(static_cast<uint8_t>(pos[1]))]];
    // The int key is on top and the array comes from the local, so it never goes on the stack.
    // Reading needs no test for a shared array, unlike the reference handler further down.
    if ((e.w & VAR_MASK) != VAR_OBJECT || top->type != VAR_INT ||
        (P[e.u.u.pointerValue].w & VAR_MASK) != VAR_ARRAY || !validArrayIndex(top->u.intValue))
        goto slow;
    const unsigned int element = ScrVar_FindArrayElement(inst, C, e.u.u.pointerValue, top->u.intValue);
    pos += 2;
    if (element)
    {
        const VariableValueInternal& v = C[element];
        const int type = static_cast<int>(v.w & VAR_MASK);
        // An int element added to an int (a sum over the array) is never pushed.
        if (type == VAR_INT && static_cast<uint8_t>(*pos) == OP_Plus && top[-1].type == VAR_INT)
        {
            // For s + a[i] the stack holds s and i. Dropping i leaves s on top, and the element is
            // added to it there.
            --top;
            top->u.intValue = static_cast<int>(static_cast<unsigned int>(top->u.intValue) +
                                               static_cast<unsigned int>(v.u.u.intValue));
            ++pos;
            goto intResult;
        }
        // The element replaces its key in the same slot, with a reference of its own, as the array
        // keeps the one it had. A missing element gives undefined and no error.
        top->type = type;
        top->u = v.u.u;
        if (counted(type))
            AddRefToValue(inst, type, top->u);
    }
    else
        top->type = VAR_UNDEFINED;
    SCR_NEXT();
}
// Calls, parameters and returns run the general loop's helpers on the written-back state (they can
// raise), then take the registers back.
#define SCR_SYNC(code)                                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        opcode = (code);                                                                                     \
        fs.pos = pos;                                                                                        \
        fs.top = top;                                                                                        \
        gJumpBackCount[inst] = jumpBackCount;                                                                \
    } while (0)
// The counterpart of SCR_SYNC for helpers that changed fs. locals is read again too, because a
// return has taken the callee's ids off the array.
#define SCR_RELOAD()                                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        pos = fs.pos;                                                                                        \
        top = fs.top;                                                                                        \
        locals = vm.localVars;                                                                               \
    } while (0)
L_OP_ScriptFunctionCall:
{
    // Mostly made at once with its parameters, out of line so that the loop keeps its registers; the
    // general loop makes the rest.
    const CallEntry entry = inst == SCRIPTINSTANCE_SERVER ? EnterCall<SCRIPTINSTANCE_SERVER>(fs, pos, top)
                                                          : EnterCall<SCRIPTINSTANCE_CLIENT>(fs, pos, top);
    // A null position means that neither the stack nor the frames were changed, and pos still
    // stands on the call. The general loop can make it from the start, or raise if the depth is
    // used up.
    if (!entry.pos)
        goto slow;
    pos = entry.pos;
    top = entry.top;
    locals = vm.localVars;
    SCR_NEXT();
}
L_OP_SafeCreateVariableFieldCached:
{
    // Making a variable takes an entry from the free list, so what a return deferred has to be
    // back on it first.
    SettleHeld<inst>();
    // A parameter: its local is mostly made in place, which cannot raise; the general way can.
    ++pos;
    const unsigned int name = rd.U16(pos);
    // The slot and the count go up together, before something can raise. A return always takes
    // localVarCount ids off the array, so the two must agree even after an error.
    locals = ++vm.localVars;
    ++fs.localVarCount;
    unsigned int id = ScrVar_TryNewChild(inst, C, P, fs.localId, name);
    if (!id)
    {
        // pos is already behind the operand and the argument is still on the stack, which is how
        // the general loop would have it at this point.
        SCR_SYNC(OP_SafeCreateVariableFieldCached);
        id = GetNewVariable(inst, fs.localId, name);
    }
    *vm.localVars = id;
    // The marker on top means that the caller passed no argument for this parameter. The new local
    // then stays without a value, and the marker stays for the instructions that follow.
    if (top->type != VAR_PRECODEPOS)
        setLocal(id);
    SCR_NEXT();
}
L_OP_Return:
{
    if (const char* const back = inst == SCRIPTINSTANCE_SERVER ? CommonReturn<SCRIPTINSTANCE_SERVER>(fs, top)
                                                               : CommonReturn<SCRIPTINSTANCE_CLIENT>(fs, top))
    {
        // The result has been moved down one slot into the marker's place, so the register copy of
        // top follows it. fs.top is not kept up to date here.
        --top;
        pos = back;
        locals = vm.localVars;
        SCR_NEXT();
    }
    // 0 means that the thread's root is returning. What comes next, going back to the starter or
    // leaving the interpreter, is decided by the general loop, with pos still on the return.
    const unsigned int parentLocalId = GetSafeParentLocalId(inst, fs.localId);
    if (!parentLocalId)
        goto slow;
    ++pos;
    SCR_SYNC(OP_Return);
    // Copied off the stack before the function ends, because EndFunction pops everything above the
    // marker and then writes the result into the marker's slot.
    const VariableValue result = *fs.top;
    --fs.top;
    EndFunction(inst, fs, result, parentLocalId);
    SCR_RELOAD();
    SCR_NEXT();
}
L_OP_EvalLocalArrayRefCached:
{
    // Only an unshared array by a valid int key: the element is found or made in place. A held frame is
    // settled only before the general way: the look-up cannot see it (as above), and taking a free home
    // out of the free list and pushing the held local on its front give the same list in either order.
    const unsigned int id = locals[-static_cast<int>(static_cast<uint8_t>(pos[1]))];
    const VariableValueInternal& e = C[id];
    if ((e.w & VAR_MASK) != VAR_OBJECT || top->type != VAR_INT)
        goto slow;
    const unsigned int arrayId = e.u.u.pointerValue;
    // A refCount of 0 stands for one holder, this local. Writing into an array with more holders
    // would change it for all of them, so Scr_EvalArrayRef in the general loop takes that case.
    if ((P[arrayId].w & VAR_MASK) != VAR_ARRAY || P[arrayId].u.o.refCount ||
        !validArrayIndex(top->u.intValue))
        goto slow;
    pos += 2;
    if (static_cast<uint8_t>(*pos) == OP_SetVariableField)
    {
        // A new element assigned at once (an array filled in order) is made holding its value: there
        // is no old value to release.
        const unsigned int name = (static_cast<unsigned int>(top->u.intValue) + 0x800000u) & 0xFFFFFFu;
        const unsigned int b = ScrVar_Bucket(inst, arrayId, name);
        if (ScrVar_CanInsertAtOwnHome(C, P[arrayId], b))
        {
            ScrVar_InsertAtOwnHome(C, P[arrayId], b, name, static_cast<unsigned int>(top[-1].type));
            // An array's object counts its elements in this word, where a thread object keeps its
            // self. Inserting at the home directly does not raise it, so it is done here.
            ++P[arrayId].u.o.u;
            C[b].u.u = top[-1].u;
            fieldValueId = b;
            // Takes off the key on top and the value below it. The value's reference went into the
            // element, so neither slot is released.
            top -= 2;
            ++pos;
            SCR_NEXT();
        }
    }
    fieldValueId = ScrVar_TryGetArrayElement(inst, C, P, arrayId, top->u.intValue);
    if (!fieldValueId)
    {
        // The key is still on the stack, as the repair of this opcode releases the top value and
        // pops one. pos is past the operand but not yet past a store that follows.
        SCR_SYNC(OP_EvalLocalArrayRefCached);
        fieldValueId = SettledArrayVariable<inst>(arrayId, top->u.intValue);
    }
    --top;
    // The element is mostly assigned at once.
    if (static_cast<uint8_t>(*pos) == OP_SetVariableField)
    {
        ++pos;
        setLocal(fieldValueId);
    }
    SCR_NEXT();
}
#undef SCR_SYNC
#undef SCR_RELOAD
#undef SCR_COMPARED
slow:
    // The general loop may look up, free or raise in the instruction it gets, so nothing may stay
    // held from here on.
    SettleHeld<inst>();
    opcode = static_cast<uint8_t>(*pos);
    // Left on the instruction, not behind it: the general loop fetches the same byte again and
    // does its own step.
    fs.pos = pos;
    fs.top = top;
    gJumpBackCount[inst] = jumpBackCount;
    return true;
#undef SCR_NEXT
}

} // namespace

// ---- the loop --------------------------------------------------------------------------------------

unsigned int VM_ExecuteInternal(scriptInstance_t inst)
{
    scrVmPub_t& vm = gScrVmPub[inst];
    scrVarPub_t& pub = gScrVarPub[inst];
    function_stack_t& fs = gFs[inst];
    const Reader rd{pub.programBuffer};
    // Declared outside the try block, so that a repair in the catch block can set the object,
    // reference or argument count the next instruction will use.
    unsigned int objectId = 0;
    unsigned int fieldValueId = 0;
    const char* caseTable = nullptr;
    unsigned int opcodeArgCount = 0; // argument count of the builtin call being made
    // Kept for the repair of OP_JumpBack: when the timeout handling raises, the jump is still to
    // be made and the operand has already been read.
    unsigned int jumpBackOffset = 0;
    int& opcode = gOpcode[inst];

    // Each return below takes this off again. When a restart of the script system throws past
    // them, VM_Execute sets the level back to -1 itself.
    ++g_script_error_level[inst];
    for (;;)
    {
        // The try block lies inside the endless loop. After a repair the loop enters it again, and
        // the thread goes on from the position and stack the repair left.
        try
        {
            for (;;)
            {
                if (!(inst == SCRIPTINSTANCE_SERVER
                          ? FastPath<SCRIPTINSTANCE_SERVER>(fs, rd, fieldValueId, opcode)
                          : FastPath<SCRIPTINSTANCE_CLIENT>(fs, rd, fieldValueId, opcode)))
                    continue;
                // The position is moved past the opcode before the instruction runs, so operands
                // are read from fs.pos and the repairs can assume at least this one step.
                opcode = static_cast<uint8_t>(*fs.pos++);
                switch (opcode)
                {
                case OP_End:
                case OP_Return:
                {
                    VariableValue result;
                    if (opcode == OP_Return)
                    {
                        // The value moves out of the stack with its reference before the
                        // function's remaining values are released.
                        result = *fs.top;
                        --fs.top;
                    }
                    else
                        result.type = VAR_UNDEFINED;
                    if (!EndFunction(inst, fs, result))
                        break;
                    if (ThreadEnded(inst, fs))
                    {
                        --g_script_error_level[inst];
                        return fs.localId;
                    }
                    break;
                }
                case OP_GetUndefined:
                    Push(fs, VAR_UNDEFINED);
                    break;
                case OP_GetZero:
                    Push(fs, VAR_INT);
                    fs.top->u.intValue = 0;
                    break;
                case OP_GetByte:
                    Push(fs, VAR_INT);
                    fs.top->u.intValue = rd.U8(fs.pos);
                    break;
                case OP_GetNegByte:
                    Push(fs, VAR_INT);
                    // The sign is in the opcode and the operand is the magnitude, so the byte form
                    // reaches from 0 down to -255.
                    fs.top->u.intValue = -static_cast<int>(rd.U8(fs.pos));
                    break;
                case OP_GetUnsignedShort:
                    Push(fs, VAR_INT);
                    fs.top->u.intValue = rd.U16(fs.pos);
                    break;
                case OP_GetNegUnsignedShort:
                    Push(fs, VAR_INT);
                    fs.top->u.intValue = -static_cast<int>(rd.U16(fs.pos));
                    break;
                case OP_GetInteger:
                    Push(fs, VAR_INT);
                    fs.top->u.intValue = rd.I32(fs.pos);
                    break;
                case OP_GetFloat:
                    Push(fs, VAR_FLOAT);
                    fs.top->u.floatValue = rd.F32(fs.pos);
                    break;
                case OP_GetString:
                case OP_GetIString:
                    Push(fs, opcode == OP_GetString ? VAR_STRING : VAR_LOCALIZED_STRING);
                    fs.top->u.stringValue = rd.U16(fs.pos);
                    SL_AddRefToString(fs.top->u.stringValue, inst);
                    break;
                case OP_GetVector:
                    fs.pos = Scr_Allign4Strict(fs.pos, rd.base);
                    Push(fs, VAR_VECTOR);
                    // The value points at the three floats in the code itself, twelve bytes,
                    // without a copy. It stays valid as long as the program buffer does, and no
                    // reference is taken here.
                    fs.top->u.vectorValue = reinterpret_cast<const float*>(fs.pos);
                    fs.pos += 12;
                    break;
                case OP_LevelObject:
                    objectId = pub.levelId;
                    break;
                case OP_AnimObject:
                    objectId = pub.animId;
                    break;
                case OP_Self:
                    Push(fs, VAR_OBJECT);
                    fs.top->u.pointerValue = Scr_GetSelf(inst, fs.localId);
                    AddRefToObject(inst, fs.top->u.pointerValue);
                    break;
                case OP_Level:
                case OP_Anim:
                    Push(fs, VAR_OBJECT);
                    fs.top->u.pointerValue = opcode == OP_Level ? pub.levelId : pub.animId;
                    AddRefToObject(inst, fs.top->u.pointerValue);
                    break;
                case OP_Game:
                    ++fs.top;
                    *fs.top = Scr_EvalVariable(inst, GameVariable(inst));
                    break;
                case OP_Animation:
                    Push(fs, VAR_ANIMATION);
                    fs.top->u.intValue = rd.I32(fs.pos);
                    break;
                case OP_GameRef:
                    fieldValueId = GameVariable(inst);
                    break;
                case OP_GetFunction:
                    Push(fs, VAR_FUNCTION);
                    fs.top->u.codePosValue = rd.CodePos(fs.pos);
                    break;
                case OP_CreateLocalVariable:
                    ++vm.localVars;
                    ++fs.localVarCount;
                    *vm.localVars = GetNewVariable(inst, fs.localId, rd.U16(fs.pos));
                    break;
                case OP_RemoveLocalVariables:
                {
                    unsigned int count = rd.U8(fs.pos);
                    // The ids come off the shared array first, then the same number of variables
                    // is removed from the local object. Both counts and the variables must stay in
                    // step, as later instructions address locals by distance from the newest.
                    vm.localVars -= count;
                    fs.localVarCount -= count;
                    while (count--)
                        RemoveNextVariable(inst, fs.localId);
                    break;
                }
                case OP_EvalLocalVariableCached0:
                case OP_EvalLocalVariableCached1:
                case OP_EvalLocalVariableCached2:
                case OP_EvalLocalVariableCached3:
                case OP_EvalLocalVariableCached4:
                case OP_EvalLocalVariableCached5:
                    // The six opcodes with a built-in index have to stay consecutive and in order,
                    // as the index is their distance from the first.
                    ++fs.top;
                    *fs.top = Scr_EvalVariable(inst, vm.localVars[-(opcode - OP_EvalLocalVariableCached0)]);
                    break;
                case OP_EvalLocalVariableCached:
                    ++fs.top;
                    *fs.top = Scr_EvalVariable(inst, vm.localVars[-static_cast<int>(rd.U8(fs.pos))]);
                    break;
                case OP_EvalLocalArrayCached:
                    ++fs.top;
                    *fs.top = Scr_EvalVariable(inst, vm.localVars[-static_cast<int>(rd.U8(fs.pos))]);
                    // The array was pushed above its key. The element goes into the key's slot and
                    // the array's slot is dropped, and the repair likewise turns two operands into
                    // one undefined value.
                    Scr_EvalArray(inst, fs.top, fs.top - 1);
                    --fs.top;
                    break;
                case OP_EvalArray:
                    Scr_EvalArray(inst, fs.top, fs.top - 1);
                    --fs.top;
                    break;
                case OP_EvalLocalArrayRefCached0:
                    fieldValueId = vm.localVars[0];
                    goto evalArrayRef;
                case OP_EvalLocalArrayRefCached:
                    fieldValueId = vm.localVars[-static_cast<int>(rd.U8(fs.pos))];
                    goto evalArrayRef;
                case OP_EvalArrayRef:
                evalArrayRef:
                {
                    // fieldValueId goes in as the variable that holds the array and comes out,
                    // further down, as the element. With a[i][j] the second reference starts from
                    // the element the first one left.
                    const unsigned int arrayId = Scr_EvalArrayRef(inst, fieldValueId);
                    if (fs.top->type == VAR_INT)
                    {
                        if (!IsValidArrayIndex(inst, fs.top->u.intValue))
                            Scr_ErrorF(inst, "array index %d out of range", fs.top->u.intValue);
                        fieldValueId = GetArrayVariable(inst, arrayId, fs.top->u.intValue);
                    }
                    else if (fs.top->type == VAR_STRING)
                    {
                        fieldValueId = GetVariable(inst, arrayId, fs.top->u.stringValue);
                        // The stack's reference is given up after the look-up, so the string
                        // exists while its number is used as a name.
                        SL_RemoveRefToString(inst, fs.top->u.stringValue);
                    }
                    else
                        Scr_ErrorF(inst, "%s is not an array index", var_typename[fs.top->type]);
                    --fs.top;
                    break;
                }
                case OP_ClearArray:
                    ClearArray(inst, fieldValueId, fs.top);
                    --fs.top;
                    break;
                case OP_EmptyArray:
                    Push(fs, VAR_OBJECT);
                    fs.top->u.pointerValue = Scr_AllocArray(inst);
                    break;
                case OP_SelfObject:
                    objectId = SelfFieldObject(inst, fs);
                    break;
                case OP_EvalLevelFieldVariable:
                case OP_EvalAnimFieldVariable:
                case OP_EvalSelfFieldVariable:
                case OP_EvalFieldVariable:
                {
                    // The slot is pushed before something can raise. The repair of the field reads
                    // only marks the top slot undefined and would otherwise overwrite a live
                    // value.
                    Push(fs, VAR_UNDEFINED);
                    if (opcode == OP_EvalLevelFieldVariable)
                        objectId = pub.levelId;
                    else if (opcode == OP_EvalAnimFieldVariable)
                        objectId = pub.animId;
                    else if (opcode == OP_EvalSelfFieldVariable)
                        objectId = SelfFieldObject(inst, fs);
                    const unsigned int name = rd.U16(fs.pos);
                    *fs.top = Scr_FindVariableField(inst, objectId, name);
                    break;
                }
                case OP_EvalLevelFieldVariableRef:
                case OP_EvalAnimFieldVariableRef:
                case OP_EvalSelfFieldVariableRef:
                case OP_EvalFieldVariableRef:
                {
                    if (opcode == OP_EvalLevelFieldVariableRef)
                        objectId = pub.levelId;
                    else if (opcode == OP_EvalAnimFieldVariableRef)
                        objectId = pub.animId;
                    else if (opcode == OP_EvalSelfFieldVariableRef)
                        objectId = SelfFieldObject(inst, fs);
                    const unsigned int name = rd.U16(fs.pos);
                    fieldValueId = Scr_GetVarId(inst, Scr_GetVariableFieldIndex(inst, objectId, name));
                    break;
                }
                case OP_ClearFieldVariable:
                    ClearVariableField(inst, objectId, rd.U16(fs.pos), fs.top);
                    break;
                case OP_SafeCreateVariableFieldCached:
                    ++vm.localVars;
                    ++fs.localVarCount;
                    *vm.localVars = GetNewVariable(inst, fs.localId, rd.U16(fs.pos));
                    [[fallthrough]];
                case OP_SafeSetVariableFieldCached0:
                    // The marker on top means that the arguments have run out. The parameter keeps
                    // no value and the marker stays, so that later parameters meet it as well.
                    if (fs.top->type != VAR_PRECODEPOS)
                    {
                        SetVariableValue(inst, vm.localVars[0], fs.top);
                        --fs.top;
                    }
                    break;
                case OP_SafeSetVariableFieldCached:
                {
                    const unsigned int id = vm.localVars[-static_cast<int>(rd.U8(fs.pos))];
                    if (fs.top->type != VAR_PRECODEPOS)
                    {
                        SetVariableValue(inst, id, fs.top);
                        --fs.top;
                    }
                    break;
                }
                case OP_SafeSetWaittillVariableFieldCached:
                {
                    const unsigned int id = vm.localVars[-static_cast<int>(rd.U8(fs.pos))];
                    // Here the marker is VAR_CODEPOS, not VAR_PRECODEPOS. When the notify brought
                    // fewer values than the script names, the variable is cleared, because unlike
                    // a new parameter it may still hold something old.
                    if (fs.top->type != VAR_CODEPOS)
                    {
                        SetVariableValue(inst, id, fs.top);
                        --fs.top;
                    }
                    else
                        ClearVariableValue(inst, id);
                    break;
                }
                case OP_ClearParams:
                    PopDownTo(inst, fs, VAR_CODEPOS);
                    break;
                case OP_CheckClearParams:
                    // Parameters took their arguments before this, so a value above the marker is
                    // one too many. The repair drops the extra ones and lets the function run.
                    if (fs.top->type != VAR_PRECODEPOS)
                        Scr_Error(inst, "function called with too many parameters", false);
                    fs.top->type = VAR_CODEPOS;
                    break;
                case OP_EvalLocalVariableRefCached0:
                    fieldValueId = vm.localVars[0];
                    break;
                case OP_EvalLocalVariableRefCached:
                    fieldValueId = vm.localVars[-static_cast<int>(rd.U8(fs.pos))];
                    break;
                case OP_SetLevelFieldVariableField:
                case OP_SetAnimFieldVariableField:
                {
                    const unsigned int object =
                        opcode == OP_SetLevelFieldVariableField ? pub.levelId : pub.animId;
                    const unsigned int id =
                        Scr_GetVarId(inst, GetVariableIndexInternal(inst, object, rd.U16(fs.pos)));
                    SetVariableValue(inst, id, fs.top);
                    --fs.top;
                    break;
                }
                case OP_SetVariableField:
                    SetVariableFieldValue(inst, fieldValueId, fs.top);
                    --fs.top;
                    break;
                case OP_SetSelfFieldVariableField:
                {
                    objectId = SelfFieldObject(inst, fs);
                    const unsigned int name = rd.U16(fs.pos);
                    fieldValueId = Scr_GetVarId(inst, Scr_GetVariableFieldIndex(inst, objectId, name));
                    SetVariableFieldValue(inst, fieldValueId, fs.top);
                    --fs.top;
                    break;
                }
                case OP_SetLocalVariableFieldCached0:
                    SetVariableValue(inst, vm.localVars[0], fs.top);
                    --fs.top;
                    break;
                case OP_SetLocalVariableFieldCached:
                    SetVariableValue(inst, vm.localVars[-static_cast<int>(rd.U8(fs.pos))], fs.top);
                    --fs.top;
                    break;
                case OP_CallBuiltin0:
                case OP_CallBuiltin1:
                case OP_CallBuiltin2:
                case OP_CallBuiltin3:
                case OP_CallBuiltin4:
                case OP_CallBuiltin5:
                    // Remembered outside the call because the catch block needs it to turn a
                    // builtin's parameter number into the position shown in the message.
                    opcodeArgCount = static_cast<unsigned int>(opcode - OP_CallBuiltin0);
                    CallBuiltin(inst, fs, rd, opcodeArgCount, false);
                    break;
                case OP_CallBuiltin:
                    opcodeArgCount = rd.U8(fs.pos);
                    CallBuiltin(inst, fs, rd, opcodeArgCount, false);
                    break;
                case OP_CallBuiltinMethod0:
                case OP_CallBuiltinMethod1:
                case OP_CallBuiltinMethod2:
                case OP_CallBuiltinMethod3:
                case OP_CallBuiltinMethod4:
                case OP_CallBuiltinMethod5:
                    opcodeArgCount = static_cast<unsigned int>(opcode - OP_CallBuiltinMethod0);
                    CallBuiltin(inst, fs, rd, opcodeArgCount, true);
                    break;
                case OP_CallBuiltinMethod:
                    opcodeArgCount = rd.U8(fs.pos);
                    CallBuiltin(inst, fs, rd, opcodeArgCount, true);
                    break;
                case OP_Wait:
                {
                    const int wait = WaitUnits(inst, fs.top);
                    // Script time runs within 24 bits and wraps: at 0xFFFFFE a wait of 3 ticks
                    // ends at 1. WaitUnits keeps the wait below 0xFFFFFF, so a wake-up time cannot
                    // go round past the present.
                    const unsigned int waitTime = (pub.time + static_cast<unsigned int>(wait)) & 0xFFFFFF;
                    // Asked for while the operand is still on the stack, as the repair of OP_Wait
                    // pops one value.
                    VM_NeedTimeRecord(inst, waitTime);
                    --fs.top;
                    // A wait of 0 does not restart the clock. A loop that does nothing but wait
                    // for 0 therefore still runs into the time limit.
                    if (wait)
                        Scr_ResetTimeout(inst);
                    // Packs the thread's frames and values away and makes its root the current
                    // local, so fs.localId below is the thread's start even when the wait was in a
                    // called function.
                    VariableStackBuffer* stack = VM_ArchiveStack(inst);
                    const unsigned int timeListId =
                        GetArray(inst, GetVariable(inst, pub.timeArrayId, waitTime));
                    const unsigned int stackId = GetNewObjectVariable(inst, timeListId, fs.localId);
                    VariableValue value;
                    value.type = VAR_STACK;
                    value.u.stackValue = stack;
                    // The list entry takes the stack over: under the wake-up time, the thread's id
                    // now leads to the state it resumes from.
                    SetNewVariableValue(inst, stackId, &value);
                    Scr_SetThreadWaitTime(inst, fs.localId, waitTime);
                    goto suspended;
                }
                case OP_WaittillFrameEnd:
                {
                    VM_NeedTimeRecord(inst, pub.time);
                    VariableStackBuffer* stack = VM_ArchiveStack(inst);
                    VM_QueueCurrentTime(inst, fs.localId, stack, true);
                    goto suspended;
                }
                case OP_WaittillMatch:
                case OP_Waittill:
                {
                    CheckNotifyOperands(inst, fs, "waittill");
                    const unsigned int id = fs.top->u.pointerValue;
                    const unsigned int stringValue = fs.top[-1].u.stringValue;
                    // The pause list is the one of the self of the thread's start, the local that the
                    // stack's archive makes current.
                    VM_NeedNotifyRecord(inst, id, stringValue,
                                        Scr_GetSelf(inst, GetStartLocalId(inst, fs.localId)), 0);
                    // Popped without a release: the object's reference goes into the pause list
                    // below, and the name's goes along with it into the thread's record.
                    fs.top -= 2;
                    // A waittillmatch resumes at its count byte, which the notify reads.
                    VariableStackBuffer* stack = VM_ArchiveStack(inst);
                    const unsigned int root = fs.localId;
                    const unsigned int notifyListId =
                        GetArray(inst, GetVariable(inst, id, OBJECT_NOTIFY_LIST(inst)));
                    const unsigned int nameListId =
                        GetArray(inst, GetVariable(inst, notifyListId, stringValue));
                    VariableValue value;
                    value.type = VAR_STACK;
                    value.u.stackValue = stack;
                    // The first of two entries. Under the object, by name and then by thread, lies
                    // the stack, so a notify can find its waiters. The second, under the thread's
                    // self, leads back to the object, so an ending thread can find its waits.
                    SetNewVariableValue(inst, GetNewObjectVariable(inst, nameListId, root), &value);
                    const unsigned int pauseListId =
                        GetArray(inst, GetObjectVariable(inst, pub.pauseArrayId, Scr_GetSelf(inst, root)));
                    value.type = VAR_OBJECT;
                    value.u.pointerValue = id;
                    SetNewVariableValue(inst, GetNewObjectVariable(inst, pauseListId, root), &value);
                    Scr_SetThreadNotifyName(inst, root, stringValue);
                    goto suspended;
                }
                case OP_Notify:
                {
                    CheckNotifyOperands(inst, fs, "notify");
                    const unsigned int id = fs.top->u.pointerValue;
                    const unsigned int stringValue = fs.top[-1].u.stringValue;
                    // The two references are not dropped yet. They stay with id and stringValue
                    // until delivery is over, since a thread that wakes up could give up the last
                    // other hold on the object.
                    fs.top -= 2;
                    // Delivery can end the running function (an endon of its own): its saved position
                    // is where it learns so.
                    vm.function_frame->fs.pos = fs.pos;
                    VM_Notify(inst, id, stringValue, fs.top);
                    fs.pos = vm.function_frame->fs.pos;
                    // The values passed with the notify lie between the top and the marker
                    // OP_PreNotify pushed. They are released after delivery, and then the marker
                    // goes too.
                    PopDownTo(inst, fs, VAR_PRECODEPOS);
                    --fs.top;
                    RemoveRefToObject(inst, id);
                    SL_RemoveRefToString(inst, stringValue);
                    break;
                }
                case OP_EndOn:
                {
                    CheckNotifyOperands(inst, fs, "endon");
                    const unsigned int id = fs.top->u.pointerValue;
                    const unsigned int stringValue = fs.top[-1].u.stringValue;
                    VM_NeedNotifyRecord(inst, id, stringValue, fs.localId, 1);
                    // The endon is represented by a thread object of its own whose self is the
                    // running function's. That self needs its own reference, added on the next
                    // line.
                    const unsigned int record = AllocThread(inst, fs.localId);
                    AddRefToObject(inst, fs.localId);
                    const unsigned int notifyListId =
                        GetArray(inst, GetVariable(inst, id, OBJECT_NOTIFY_LIST(inst)));
                    const unsigned int nameListId =
                        GetArray(inst, GetVariable(inst, notifyListId, stringValue));
                    // Entered without a value. A waiting thread has its stack under this list, so
                    // the two kinds of entry can be told apart.
                    GetNewObjectVariable(inst, nameListId, record);
                    const unsigned int pauseListId =
                        GetArray(inst, GetObjectVariable(inst, pub.pauseArrayId, fs.localId));
                    VariableValue value;
                    value.type = VAR_OBJECT;
                    value.u.pointerValue = id;
                    // The object's reference moves from the stack into this entry, which is why
                    // both slots are later popped without a release.
                    SetNewVariableValue(inst, GetNewObjectVariable(inst, pauseListId, record), &value);
                    Scr_SetThreadNotifyName(inst, record, stringValue);
                    RemoveRefToObject(inst, record); // the two lists keep it
                    fs.top -= 2;
                    break;
                }
                case OP_PreNotify:
                case OP_PreFunctionCall:
                    Push(fs, VAR_PRECODEPOS);
                    break;
                case OP_ScriptFunctionCallNoParams:
                    // A call without arguments has no earlier instruction to push the marker, yet
                    // the callee's check and the return both need it.
                    Push(fs, VAR_PRECODEPOS);
                    goto scriptFunctionCall;
                case OP_ScriptFunctionCall:
                scriptFunctionCall:
                {
                    CheckCallDepth(inst, 0);
                    const char* target = rd.CodePos(fs.pos);
                    const unsigned int self = Scr_GetSelf(inst, fs.localId);
                    // The callee's thread object will hold this reference. The method forms below
                    // add none, as they hand over the one of the object they popped.
                    AddRefToObject(inst, self);
                    PushCallFrame(inst, fs, AllocChildThread(inst, self, fs.localId), target);
                    break;
                }
                case OP_ScriptFunctionCallPointer:
                {
                    CheckCallDepth(inst, 1);
                    CheckFunctionPointer(inst, fs.top);
                    const char* target = fs.top->u.codePosValue;
                    --fs.top;
                    const unsigned int self = Scr_GetSelf(inst, fs.localId);
                    AddRefToObject(inst, self);
                    PushCallFrame(inst, fs, AllocChildThread(inst, self, fs.localId), target);
                    break;
                }
                case OP_ScriptMethodCall:
                {
                    CheckCallDepth(inst, 1);
                    CheckObject(inst, fs.top, 1);
                    const char* target = rd.CodePos(fs.pos);
                    // The popped object becomes the callee's self, and its reference moves from
                    // the stack slot into the new thread object.
                    const unsigned int self = fs.top->u.pointerValue;
                    --fs.top;
                    PushCallFrame(inst, fs, AllocChildThread(inst, self, fs.localId), target);
                    break;
                }
                case OP_ScriptMethodCallPointer:
                {
                    CheckCallDepth(inst, 1);
                    CheckFunctionPointer(inst, fs.top);
                    CheckObject(inst, fs.top - 1, 2);
                    const char* target = fs.top->u.codePosValue;
                    const unsigned int self = fs.top[-1].u.pointerValue;
                    fs.top -= 2;
                    PushCallFrame(inst, fs, AllocChildThread(inst, self, fs.localId), target);
                    break;
                }
                case OP_ScriptThreadCall:
                {
                    CheckCallDepth(inst, 1);
                    const char* target = rd.CodePos(fs.pos);
                    // Behind the target comes the number of arguments. A thread call needs it
                    // because no marker was pushed below them: ThreadCall makes one out of the
                    // slot there.
                    const unsigned int count = static_cast<unsigned int>(rd.I32(fs.pos));
                    const unsigned int self = Scr_GetSelf(inst, fs.localId);
                    AddRefToObject(inst, self);
                    ThreadCall(inst, fs, self, target, count);
                    break;
                }
                case OP_ScriptThreadCallPointer:
                {
                    CheckCallDepth(inst, 1);
                    CheckFunctionPointer(inst, fs.top);
                    const char* target = fs.top->u.codePosValue;
                    // The function pointer lies above the arguments and has to be off the stack
                    // before ThreadCall counts down from the top to find their start.
                    --fs.top;
                    const unsigned int count = static_cast<unsigned int>(rd.I32(fs.pos));
                    const unsigned int self = Scr_GetSelf(inst, fs.localId);
                    AddRefToObject(inst, self);
                    ThreadCall(inst, fs, self, target, count);
                    break;
                }
                case OP_ScriptMethodThreadCall:
                {
                    CheckCallDepth(inst, 1);
                    CheckObject(inst, fs.top, 1);
                    const char* target = rd.CodePos(fs.pos);
                    const unsigned int count = static_cast<unsigned int>(rd.I32(fs.pos));
                    const unsigned int self = fs.top->u.pointerValue;
                    --fs.top;
                    ThreadCall(inst, fs, self, target, count);
                    break;
                }
                case OP_ScriptMethodThreadCallPointer:
                {
                    CheckCallDepth(inst, 1);
                    CheckFunctionPointer(inst, fs.top);
                    CheckObject(inst, fs.top - 1, 2);
                    const char* target = fs.top->u.codePosValue;
                    const unsigned int self = fs.top[-1].u.pointerValue;
                    fs.top -= 2;
                    const unsigned int count = static_cast<unsigned int>(rd.I32(fs.pos));
                    ThreadCall(inst, fs, self, target, count);
                    break;
                }
                case OP_DecTop:
                    Release(inst, fs.top);
                    --fs.top;
                    break;
                case OP_CastFieldObject:
                    objectId = Scr_EvalFieldObject(inst, pub.tempVariable, fs.top);
                    --fs.top;
                    break;
                case OP_EvalLocalVariableObjectCached:
                    objectId = Scr_EvalVariableObject(
                        inst, vm.localVars[-static_cast<int>(static_cast<uint8_t>(*fs.pos))]);
                    // The byte is stepped over after the call has succeeded. The repair of this
                    // opcode makes the step itself, so doing it earlier would skip a byte too many
                    // after an error.
                    ++fs.pos;
                    break;
                case OP_CastBool:
                    Scr_CastBool(inst, fs.top);
                    break;
                case OP_BoolNot:
                    Scr_EvalBoolNot(inst, fs.top);
                    break;
                case OP_BoolComplement:
                    Scr_EvalBoolComplement(inst, fs.top);
                    break;
                case OP_JumpOnFalse:
                case OP_JumpOnTrue:
                {
                    // The cast comes before the operand is read. When it raises, the repair reads
                    // past the offset and drops the condition, so the thread goes on as if the
                    // jump was not taken.
                    if (fs.top->type != VAR_INT)
                        Scr_CastBool(inst, fs.top);
                    const unsigned int offset = rd.U16(fs.pos);
                    const bool value = fs.top->u.intValue != 0;
                    --fs.top;
                    if (value == (opcode == OP_JumpOnTrue))
                        fs.pos += offset;
                    break;
                }
                case OP_JumpOnFalseExpr:
                case OP_JumpOnTrueExpr:
                {
                    Scr_CastBool(inst, fs.top);
                    const unsigned int offset = rd.U16(fs.pos);
                    // Short-circuit evaluation: when the left side of a && b is false, the jump is
                    // taken and the value stays as the result. Otherwise it is popped, and the
                    // right side supplies the result.
                    if ((fs.top->u.intValue != 0) == (opcode == OP_JumpOnTrueExpr))
                        fs.pos += offset;
                    else
                        --fs.top;
                    break;
                }
                case OP_Jump:
                {
                    const int offset = rd.I32(fs.pos);
                    fs.pos += offset;
                    break;
                }
                case OP_JumpBack:
                {
                    const unsigned int offset = rd.U16(fs.pos);
                    // Kept before the time check, so that an error raised from InfiniteLoop can
                    // still finish this jump.
                    jumpBackOffset = offset;
                    if (Sys_Milliseconds() - gScrVmGlob[inst].starttime >= SCR_INFINITE_LOOP_MS)
                    {
                        bool ended = false;
                        InfiniteLoop(inst, fs, &ended);
                        if (ended)
                        {
                            fs.startTop[1].type = VAR_UNDEFINED;
                            if (ThreadEnded(inst, fs))
                            {
                                --g_script_error_level[inst];
                                return fs.localId;
                            }
                            // The jump must not be made now: fs already belongs to the thread that
                            // started the one just ended.
                            break;
                        }
                    }
                    fs.pos -= offset;
                    break;
                }
                case OP_Inc:
                case OP_Dec:
                {
                    // The current value is pushed, changed there and moved back through the same
                    // reference. This way works for fields too, which FastPath cannot change in
                    // place.
                    ++fs.top;
                    *fs.top = Scr_EvalVariableField(inst, fieldValueId);
                    if (fs.top->type != VAR_INT)
                    {
                        // The value read is released and the store that follows is skipped, so that the
                        // stack stays as it was before the statement.
                        const int type = fs.top->type;
                        Release(inst, fs.top);
                        --fs.top;
                        ++fs.pos;
                        Scr_ErrorF(inst, "%s must be applied to an int (applied to %s)",
                                   opcode == OP_Inc ? "++" : "--", var_typename[type]);
                    }
                    fs.top->u.intValue = static_cast<int>(static_cast<unsigned int>(fs.top->u.intValue) +
                                                          (opcode == OP_Inc ? 1u : 0xFFFFFFFFu));
                    ++fs.pos; // the OP_SetVariableField that follows
                    SetVariableFieldValue(inst, fieldValueId, fs.top);
                    --fs.top;
                    break;
                }
                case OP_Plus:
                    if (fs.top[-1].type == VAR_INT && fs.top->type == VAR_INT)
                    {
                        fs.top[-1].u.intValue =
                            static_cast<int>(static_cast<unsigned int>(fs.top[-1].u.intValue) +
                                             static_cast<unsigned int>(fs.top->u.intValue));
                        --fs.top;
                        break;
                    }
                    Scr_EvalPlus(inst, fs.top - 1, fs.top);
                    --fs.top;
                    break;
                case OP_Less:
                    if (fs.top[-1].type == VAR_INT && fs.top->type == VAR_INT)
                    {
                        fs.top[-1].u.intValue = fs.top[-1].u.intValue < fs.top->u.intValue;
                        --fs.top;
                        break;
                    }
                    Scr_EvalLess(inst, fs.top - 1, fs.top);
                    --fs.top;
                    break;
                case OP_BitOr:
                case OP_BitExOr:
                case OP_BitAnd:
                case OP_Equality:
                case OP_Inequality:
                case OP_Greater:
                case OP_LessEqual:
                case OP_GreaterEqual:
                case OP_ShiftLeft:
                case OP_ShiftRight:
                case OP_Minus:
                case OP_Multiply:
                case OP_Divide:
                case OP_Mod:
                    // Evaluates into the left operand's slot. When it raises, the repair drops the
                    // right slot alone and goes on with whatever the left one then holds.
                    Scr_EvalBinaryOperator(inst, opcode, fs.top - 1, fs.top);
                    --fs.top;
                    break;
                case OP_Size:
                    Scr_EvalSizeValue(inst, fs.top);
                    break;
                case OP_Switch:
                {
                    const int offset = rd.I32(fs.pos);
                    // The table lies behind the code of the cases. At the target come the number
                    // of entries, then the entries, eight bytes each.
                    fs.pos += offset;
                    const unsigned int count = rd.U16(fs.pos);
                    caseTable = Scr_Allign4Strict(fs.pos, rd.base);
                    gCaseCount[inst] = static_cast<int>(count);
                    // Where execution goes when no entry matches: behind the table, which with
                    // three entries is 24 bytes further on. With no entries the position stays
                    // behind the count, without alignment.
                    fs.pos = count ? caseTable + count * 8 : fs.pos;
                    uint32_t key = 0;
                    if (fs.top->type == VAR_STRING)
                    {
                        // Equal strings share one number, so comparing numbers is enough, and the
                        // stack's reference can be given up before the search.
                        key = fs.top->u.stringValue;
                        SL_RemoveRefToString(inst, key);
                    }
                    else if (fs.top->type == VAR_INT)
                    {
                        if (!IsValidArrayIndex(inst, fs.top->u.intValue))
                            Scr_ErrorF(inst, "switch index %d out of range", fs.top->u.intValue);
                        // Ints are compared in the internal form they have as array keys, which is
                        // also what the entries hold.
                        key = GetInternalVariableIndex(inst, fs.top->u.intValue);
                    }
                    else
                        Scr_ErrorF(inst, "cannot switch on %s", var_typename[fs.top->type]);
                    --fs.top;
                    for (unsigned int i = 0; i < count; ++i)
                    {
                        const CaseEntry e = ReadCase(caseTable + i * 8);
                        --gCaseCount[inst];
                        // The first match wins. For entries with keys 5, 9 and 0, a value of 9
                        // stops at the second, and 7 passes both and takes the third, the default.
                        if (e.key == key || !e.key)
                        {
                            fs.pos = rd.base + e.pos;
                            break;
                        }
                    }
                    gCaseCount[inst] = 0;
                    break;
                }
                case OP_EndSwitch:
                {
                    const unsigned int count = rd.U16(fs.pos);
                    // Reached when the last case runs through to the end, so the table has to be
                    // skipped here. The placement must agree with that in OP_Switch, including no
                    // alignment when there are no entries.
                    if (count)
                        fs.pos = Scr_Allign4Strict(fs.pos, rd.base) + count * 8;
                    break;
                }
                case OP_Vector:
                    // The three components lie from top - 2 to top. The vector goes into the
                    // lowest slot and the other two are dropped.
                    Scr_CastVector(inst, fs.top - 2);
                    fs.top -= 2;
                    break;
                case OP_Nop:
                    break;
                case OP_Abort:
                    --g_script_error_level[inst];
                    // Returns 0, not a thread's id, and ends no function first.
                    return 0;
                case OP_GetEntityObject:
                {
                    // The operands come in the order class, then number, so they need two separate
                    // statements: the order of two reads within one argument list would not be
                    // fixed.
                    const int classnum = rd.I32(fs.pos);
                    const int entnum = rd.I32(fs.pos);
                    const unsigned int id = FindEntityId(inst, entnum, static_cast<unsigned int>(classnum));
                    if (!id)
                    {
                        // The value is there for what follows, as after any failed push.
                        Push(fs, VAR_UNDEFINED);
                        Scr_Error(inst, "unknown object", false);
                    }
                    Push(fs, VAR_OBJECT);
                    fs.top->u.pointerValue = id;
                    AddRefToObject(inst, id);
                    break;
                }
                case OP_GetThreadObject:
                    Push(fs, VAR_OBJECT);
                    // The operand is the object's id itself, not a name to look up. The stack
                    // takes a reference of its own, as with other pushed objects.
                    fs.top->u.pointerValue = rd.U16(fs.pos);
                    AddRefToObject(inst, fs.top->u.pointerValue);
                    break;
                case OP_EvalLocalVariableByName:
                {
                    const unsigned int id = FindVariable(inst, fs.localId, rd.U16(fs.pos));
                    ++fs.top;
                    if (id)
                        *fs.top = Scr_EvalVariable(inst, id);
                    else
                        fs.top->type = VAR_UNDEFINED;
                    break;
                }
                case OP_EvalLocalVariableRefByName:
                {
                    const unsigned int id = FindVariable(inst, fs.localId, rd.U16(fs.pos));
                    if (!id)
                    {
                        // What follows stores into the spare value, not into a stale reference.
                        fieldValueId = GetDummyFieldValue(inst);
                        Scr_Error(inst, "cannot create a new local variable in the debugger", false);
                    }
                    fieldValueId = id;
                    break;
                }
                case OP_ProfBegin:
                case OP_ProfEnd:
                    ++fs.pos;
                    break;
                default:
                    // Not an opcode: read on from the next byte.
                    break;
                }
                continue;
            suspended:
                // A suspended thread gives its starter an undefined result. It goes into the slot
                // ThreadEnded steps up to, or which VM_Execute makes the new top.
                fs.startTop[1].type = VAR_UNDEFINED;
                if (ThreadEnded(inst, fs))
                {
                    --g_script_error_level[inst];
                    return fs.localId;
                }
            }
        }
        catch (const ScrErrorUnwind& unwind)
        {
            // Another instance's error belongs to that instance's own loop further out. Repairing
            // this instance's stack for it would take values from a healthy instruction.
            if (unwind.inst != inst)
                throw;
            int& index = pub.error_index;
            // This test and the builtin ones below rely on the order of the opcodes: everything
            // from the first array reference to OP_ClearArray reports its operand 1 when the index
            // was negative.
            if (opcode >= OP_EvalLocalArrayRefCached0 && opcode <= OP_ClearArray)
            {
                if (index < 0)
                    index = 1;
            }
            else if (opcode == OP_EvalSelfFieldVariable || opcode == OP_EvalFieldVariable ||
                     opcode == OP_ClearFieldVariable || opcode == OP_SetVariableField ||
                     opcode == OP_SetSelfFieldVariableField || opcode == OP_Inc || opcode == OP_Dec)
                index = 0;
            else if (opcode >= OP_CallBuiltin0 && opcode <= OP_CallBuiltin)
            {
                // A builtin numbers its parameters from the top of the stack, the message from the
                // other end. With three arguments, 1 becomes 3 and 3 becomes 1. For a method the
                // sum is one greater, because the object is counted too.
                if (index > 0)
                    index = static_cast<int>(opcodeArgCount) + 1 - index;
            }
            else if (opcode >= OP_CallBuiltinMethod0 && opcode <= OP_CallBuiltinMethod)
            {
                if (index > 0)
                    index = static_cast<int>(opcodeArgCount) + 2 - index;
                else if (index < 0)
                    index = 1;
            }
            // The report comes before the repair, as it needs the position of the failed
            // instruction, which the repair may move.
            RuntimeError(inst, fs.pos, static_cast<unsigned int>(index), pub.error_message,
                         gScrVmGlob[inst].dialog_error_message);
            Scr_ClearErrorMessage(inst);
            // Each repair aims at the state the instruction would have left: the same number of
            // stack values, with undefined or a spare variable for what could not be had, and a
            // position the thread can go on from.
            switch (opcode)
            {
            case OP_EvalLocalArrayCached:
            case OP_EvalArray:
                Release(inst, fs.top);
                --fs.top;
                Release(inst, fs.top);
                fs.top->type = VAR_UNDEFINED;
                break;
            case OP_EvalLocalArrayRefCached0:
            case OP_EvalLocalArrayRefCached:
            case OP_EvalArrayRef:
                // The next instruction will store through fieldValueId or index into it, so it has
                // to be a variable even though the element could not be had.
                fieldValueId = GetDummyFieldValue(inst);
                Release(inst, fs.top);
                --fs.top;
                break;
            case OP_ClearArray:
            case OP_Wait:
                Release(inst, fs.top);
                --fs.top;
                break;
            case OP_SelfObject:
                objectId = GetDummyObject(inst);
                break;
            case OP_EvalSelfFieldVariable:
            case OP_EvalFieldVariable:
                fs.top->type = VAR_UNDEFINED;
                break;
            case OP_EvalSelfFieldVariableRef:
            case OP_EvalFieldVariableRef:
                fieldValueId = GetDummyFieldValue(inst);
                break;
            case OP_ClearFieldVariable:
                vm.outparamcount = 0;
                break;
            case OP_CheckClearParams:
                // Releases the surplus arguments and then does what the check would have done, so
                // the function runs with the parameters it has.
                PopDownTo(inst, fs, VAR_PRECODEPOS);
                fs.top->type = VAR_CODEPOS;
                break;
            case OP_SetVariableField:
                if (vm.outparamcount)
                {
                    Release(inst, fs.top);
                    vm.outparamcount = 0;
                }
                --fs.top;
                break;
            case OP_SetSelfFieldVariableField:
                Release(inst, fs.top);
                --fs.top;
                vm.outparamcount = 0;
                break;
            case OP_CallBuiltin0:
            case OP_CallBuiltin1:
            case OP_CallBuiltin2:
            case OP_CallBuiltin3:
            case OP_CallBuiltin4:
            case OP_CallBuiltin5:
            case OP_CallBuiltin:
            case OP_CallBuiltinMethod0:
            case OP_CallBuiltinMethod1:
            case OP_CallBuiltinMethod2:
            case OP_CallBuiltinMethod3:
            case OP_CallBuiltinMethod4:
            case OP_CallBuiltinMethod5:
            case OP_CallBuiltinMethod:
                // A result already pushed before the error goes too, so one value replaces the call.
                while (vm.inparamcount)
                {
                    Release(inst, vm.top);
                    --vm.top;
                    --vm.inparamcount;
                }
                Scr_ClearOutParams(inst);
                // vm.top is now below the arguments, and the undefined result takes the first slot
                // above it. For a method this works as well, since its object was never counted
                // in.
                fs.top = vm.top + 1;
                fs.top->type = VAR_UNDEFINED;
                fs.pos = vm.function_frame->fs.pos;
                break;
            case OP_ScriptFunctionCallNoParams:
            case OP_ScriptFunctionCall:
            case OP_ScriptMethodCall:
                // The checks raise before the target is read, so the four-byte operand is stepped
                // over here. The pointer forms have no such operand and join below.
                fs.pos = Scr_Allign4(fs.pos, rd.base) + 4;
                [[fallthrough]];
            case OP_ScriptFunctionCallPointer:
            case OP_ScriptMethodCallPointer:
                // Releases the arguments and, where present, the object and the function pointer
                // above them. The marker's slot becomes the call's undefined result.
                PopDownTo(inst, fs, VAR_PRECODEPOS);
                fs.top->type = VAR_UNDEFINED;
                break;
            case OP_ScriptThreadCall:
            case OP_ScriptThreadCallPointer:
            case OP_ScriptMethodThreadCall:
            case OP_ScriptMethodThreadCallPointer:
            {
                // Counts the values above the arguments: none for a plain thread call, one when
                // there is either an object or a function pointer, two when there are both.
                int extra = opcode == OP_ScriptThreadCall                ? 0
                            : opcode == OP_ScriptMethodThreadCallPointer ? 2
                                                                         : 1;
                if (opcode == OP_ScriptThreadCall || opcode == OP_ScriptMethodThreadCall)
                    fs.pos = Scr_Allign4(fs.pos, rd.base) + 4;
                while (extra--)
                {
                    Release(inst, fs.top);
                    --fs.top;
                }
                // The argument count is the last operand and has not been read yet when the checks
                // raise. Reading it here both tells how many values to release and moves past it.
                unsigned int count = static_cast<unsigned int>(rd.I32(fs.pos));
                while (count--)
                {
                    Release(inst, fs.top);
                    --fs.top;
                }
                Push(fs, VAR_UNDEFINED);
                break;
            }
            case OP_CastFieldObject:
                objectId = GetDummyObject(inst);
                --fs.top;
                break;
            case OP_EvalLocalVariableObjectCached:
                ++fs.pos;
                objectId = GetDummyObject(inst);
                break;
            case OP_JumpOnFalse:
            case OP_JumpOnTrue:
            case OP_JumpOnFalseExpr:
            case OP_JumpOnTrueExpr:
                // Read only to step over the offset. The condition is dropped and execution goes
                // on behind the jump.
                rd.U16(fs.pos);
                --fs.top;
                break;
            case OP_JumpBack:
                fs.pos -= jumpBackOffset;
                break;
            case OP_BitOr:
            case OP_BitExOr:
            case OP_BitAnd:
            case OP_Equality:
            case OP_Inequality:
            case OP_Less:
            case OP_Greater:
            case OP_LessEqual:
            case OP_GreaterEqual:
            case OP_ShiftLeft:
            case OP_ShiftRight:
            case OP_Plus:
            case OP_Minus:
            case OP_Multiply:
            case OP_Divide:
            case OP_Mod:
                // Two operands become one value: the left slot stays as the result and the right
                // one goes.
                --fs.top;
                break;
            case OP_Vector:
                // Every component was released and made undefined: the two upper slots go unreleased.
                fs.top -= 2;
                break;
            case OP_WaittillMatch:
                // The extra byte behind this opcode is the count that a notify would have read on
                // resuming, so it has to be skipped before the next instruction.
                ++fs.pos;
                [[fallthrough]];
            case OP_Waittill:
            case OP_EndOn:
                Release(inst, fs.top);
                --fs.top;
                Release(inst, fs.top);
                --fs.top;
                break;
            case OP_Notify:
                Release(inst, fs.top);
                --fs.top;
                Release(inst, fs.top);
                --fs.top;
                // Below the object and the name come the values meant for the waiters, down to the
                // marker. They go in the same way as after a delivery, and then the marker itself.
                PopDownTo(inst, fs, VAR_PRECODEPOS);
                --fs.top;
                break;
            case OP_Switch:
                if (gCaseCount[inst])
                {
                    // The errors come before the search, so the count is still the full one: with
                    // three entries, entry 2 is read. If that is the default the thread goes
                    // there, otherwise it goes on behind the table.
                    const CaseEntry last = ReadCase(caseTable + (gCaseCount[inst] - 1) * 8);
                    if (!last.key)
                        fs.pos = rd.base + last.pos;
                    gCaseCount[inst] = 0;
                }
                Release(inst, fs.top);
                --fs.top;
                break;
            default:
                break;
            }
        }
    }
}

// ---- entry from native code ------------------------------------------------------------------------

unsigned int VM_Execute(scriptInstance_t inst, unsigned int localId, const char* pos, unsigned int paramcount)
{
    // Runs a thread from native code until it ends or waits and leaves one result in place of its
    // parameters. The parameters must be on top of the stack and counted in vm.inparamcount.
    // Nested use from within a builtin is allowed: the outer run's state is saved and restored
    // around it.
    scrVmPub_t& vm = gScrVmPub[inst];
    // Has to come before startTop is worked out, as it lowers vm.top by the arguments of the
    // calling builtin that are still there.
    Scr_ClearOutParams(inst);
    VariableValue* startTop = vm.top - paramcount;
    const unsigned int inparamcount = vm.inparamcount;
    // One below the limit for script calls, as this may push two frames. The result has the same
    // shape as after a run: parameters released, one undefined value on top, the counts adjusted.
    if (vm.function_count >= 30)
    {
        Scr_KillThread(inst, localId);
        while (vm.top != startTop)
        {
            Release(inst, vm.top);
            --vm.top;
        }
        ++vm.top;
        vm.top->type = VAR_UNDEFINED;
        // The parameters are gone and one result has come. With two pushed values, both of them
        // parameters, this gives 2 - 2 + 1 = 1.
        vm.inparamcount = inparamcount - paramcount + 1;
        RuntimeError(inst, pos, 0, "script stack overflow (too many embedded function calls)", nullptr);
        return localId;
    }
    const function_stack_t savedFs = gFs[inst];
    const int savedThreadCount = gThreadCount[inst];
    const bool separator = vm.function_count != 0;
    if (separator)
    {
        ++vm.function_count;
        ++vm.function_frame;
        // A frame with local 0 separates the outer run's frames from those of the new thread. It
        // is pushed only when there is an outer run, and it is taken off at the end.
        vm.function_frame->fs.localId = 0;
    }
    vm.function_frame->fs.pos = pos;
    ++vm.function_count;
    ++vm.function_frame;
    vm.function_frame->fs.localId = localId;
    // The slot below the parameters serves as their marker during the run and may be a live value
    // of the caller, so its type is kept and put back afterwards.
    const int type = startTop->type;
    startTop->type = VAR_PRECODEPOS;
    // The parameters now belong to the thread. Values counted from here on are those its builtins
    // push.
    vm.inparamcount = 0;
    gFs[inst] = {pos, localId, 0, vm.top, startTop};
    // Started from 0 so that the end of this thread, and not of one an outer run started, leaves
    // the loop.
    gThreadCount[inst] = 0;
    try
    {
        localId = VM_ExecuteInternal(inst);
    }
    catch (const ScrAbandonUnwind& abandon)
    {
        // A builtin shut the script system down and started it again: the running code is gone. The
        // outermost entry leaves the fresh interpreter holding only an undefined result.
        if (abandon.inst != inst || separator)
            throw;
        g_script_error_level[inst] = -1;
        gFs[inst] = {};
        gThreadCount[inst] = 0;
        // The result goes into slot 1, with slot 0 below it, and is counted as the one pushed
        // value, as after a normal run.
        vm.top = &vm.stack[1];
        vm.top->type = VAR_UNDEFINED;
        vm.inparamcount = 1;
        return 0;
    }
    gFs[inst] = savedFs;
    gThreadCount[inst] = savedThreadCount;
    startTop->type = type;
    // The thread's result lies just above startTop, whether it returned, was ended or suspended.
    // The parameters below that point have been used up.
    vm.top = startTop + 1;
    vm.inparamcount = inparamcount - paramcount + 1;
    // Drops what repairs may have stored in the spare variable during the run, so that it holds no
    // references between runs.
    ClearVariableValue(inst, gScrVarPub[inst].tempVariable);
    if (separator)
    {
        // Removes the separator. The thread's own frame above it has already been taken off when
        // the thread ended or was packed away.
        --vm.function_count;
        --vm.function_frame;
    }
    return localId;
}

#ifdef BRANDVELL_TEST_HOOKS
// Affects calls and returns made from here on. It can be switched during a run, as the two ways
// leave the same state behind once a held frame is settled.
void Scr_TestGeneralCalls(bool on)
{
    s_generalCalls = on;
}
#endif
