// The script compiler. Every function is walked twice: a first pass builds the tree of blocks that says
// which local variables exist where, and a second pass emits the bytecode through the emission core,
// folding constant expressions, laying out jumps and switch tables and recording function references
// that linking resolves once the file and its includes are compiled.
#include "script/scr_compiler.h"

#include "cgame/cg_local.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "game_script/game_script.h"
#include "script/scr_animtree.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_evaluate.h"
#include "script/scr_fields.h"
#include "script/scr_load.h"
#include "script/scr_opcodes.h"
#include "script/scr_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Turns the parse tree of one script file into bytecode appended to the instance's program memory.
// ScriptCompile drives it: all function names are registered first, then every function is
// emitted, then the files it refers to are loaded and the recorded call operands are patched. The
// Scr_CalcLocalVars functions store their blocks in the parse tree, where the Emit functions pick
// them up, so both walks must treat a construct alike. Opcodes go through EmitOpcode, which
// flushes pending constants, counts operand stack depth and tries to fuse the opcode with the one
// before. Working state is kept per script instance in gScrCompileGlob and gScrCompilePub, and
// loading another file may overwrite it.
scrCompileGlob_t gScrCompileGlob[SCRIPT_INSTANCE_MAX];

#ifdef BRANDVELL_TEST_HOOKS
// While set, it answers builtin function lookups for both instances in place of the game's own
// lookup; left null, GetFunction goes on to the server or client one.
BuiltinFunction (*g_scrTestGetFunction)(scriptInstance_t inst, const char** pName, int* type);
BuiltinMethod (*g_scrTestGetMethod)(scriptInstance_t inst, const char** pName, int* type);
#endif

namespace
{
// A 16-bit jump operand holds at most this distance; longer jumps are refused, never truncated.
constexpr long SCR_MAX_SHORT_JUMP = 0xFFFF;
// Operand stack of a thread: its own depth plus 32 entries per nested call must stay below this.
constexpr int SCR_OPERAND_STACK_LIMIT = 2048;

// A request for zero bytes moves nothing and yields the address the next byte will get, so this is
// the current end of the program. It differs from glob.codePos, which points at the start of the
// item emitted last. Jump code needs both: codePos to patch the operand, this address to measure
// from behind it.
unsigned char* Here()
{
    return static_cast<unsigned char*>(TempMalloc(0));
}

// Operands hold offsets from this base and not pointers, so a position fits four bytes whatever
// the pointer size. With a base of 0x1000, a function at 0x1040 is stored as 0x40. EmitCodepos and
// LinkThread must subtract the same base.
const char* ProgramBase(scriptInstance_t inst)
{
    return gScrVarPub[inst].programBuffer;
}

// ---- parse-tree lists ----------------------------------------------------------------------------

// First real element of an item list (the first element is the sentinel).
sval_u* ItemsBegin(sval_u list)
{
    return list.node[0].node[1].node;
}

// First element of an argument list (last source item first), null when empty.
sval_u* ArgsBegin(sval_u list)
{
    return list.node[0].node;
}

// A list cell is a pair of slots: [0] holds the item and [1] the link to the next cell. The last
// link is null, which is what ends the loops over lists.
sval_u* Next(sval_u* element)
{
    return element[1].node;
}

// Lists carry no length, so the cells are walked; an empty list gives 0.
int ArgCount(sval_u list)
{
    int n = 0;
    for (sval_u* e = ArgsBegin(list); e; e = Next(e))
        ++n;
    return n;
}

// Slot 0 of a node is its kind, and the kind decides what the other slots mean. The node pointer
// must not be null, so optional parts of a statement still need a node to be asked for their kind.
int NodeType(sval_u val)
{
    return val.node[0].type;
}

// Takes raw memory from the high end of the temporary hunk. No constructor runs, so the caller has
// to fill in what it reads later. Nothing is released one by one: ScriptCompile drops the whole
// region once the file's code has been emitted.
template <typename T> T* AllocTemp(int count = 1)
{
    return static_cast<T*>(Hunk_AllocateTempMemoryHighInternal(static_cast<int>(sizeof(T)) * count));
}

// One bit per local variable tells whether it has a value on the path being compiled. Index 10
// lives in byte 10 >> 3 = 1 at bit 10 & 7 = 2.
bool InitBit(const scr_block_s* block, int i)
{
    return (block->localVarsInitBits[i >> 3] >> (i & 7)) & 1;
}

// Bits are set one at a time but not cleared one at a time; a block loses them when it is zeroed
// or overwritten by a copy of another block.
void SetInitBit(scr_block_s* block, int i)
{
    block->localVarsInitBits[i >> 3] |= static_cast<uint8_t>(1 << (i & 7));
}

// Moves one name down to position to and shifts the names in between up by one, keeping their
// order: {a, b, c, d} with from 3 and to 1 becomes {a, d, b, c}. It needs from >= to. The
// initialised bits stay with their index and do not travel with the names.
void MoveName(scr_block_s* block, int from, int to)
{
    const unsigned int name = block->localVars[from].name;
    // Runs from the top down, so each name is copied before its own slot is overwritten.
    for (int i = from; i > to; --i)
        block->localVars[i] = block->localVars[i - 1];
    block->localVars[to].name = name;
}

// Stores the low 16 bits in the machine's byte order; 70000 would become 4464, so jump distances
// and table counts are checked before they get here. Copying bytes makes it work at any address,
// aligned or not.
void WriteU16(unsigned char* at, unsigned int value)
{
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, 2);
}

// Also used to fill in operands emitted earlier as placeholders, such as break jumps and the
// switch operand.
void WriteI32(unsigned char* at, int value)
{
    std::memcpy(at, &value, 4);
}

int ReadI32(const unsigned char* at)
{
    int v;
    std::memcpy(&v, at, 4);
    return v;
}

// Patches a 16-bit forward jump whose operand ends at next so that it lands here.
void PatchForwardShort(scriptInstance_t inst, unsigned char* operand, unsigned char* next,
                       unsigned int sourcePos)
{
    // The distance counts from the byte behind the operand. If the operand ends at 100 and the
    // code now ends at 140, the operand gets 40. Call it right after the skipped code is emitted,
    // before anything the jump should land on.
    const long distance = Here() - next;
    if (distance > SCR_MAX_SHORT_JUMP)
        CompileError(inst, sourcePos, "jump offset exceeds 65535 bytes");
    WriteU16(operand, static_cast<unsigned int>(distance));
}

const char* StringText(scriptInstance_t inst, unsigned int stringValue)
{
    return SL_ConvertToString(stringValue, inst);
}

} // namespace

// ---- emission core ---------------------------------------------------------------------------------

void EmitByte(scriptInstance_t inst, int value)
{
    // Keeps the low 8 bits of the value. Afterwards codePos points at this byte and not at the
    // opcode it belongs to.
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.codePos = static_cast<unsigned char*>(TempMalloc(1));
    *glob.codePos = static_cast<unsigned char>(value);
}

void EmitShort(scriptInstance_t inst, int value)
{
    // Leaves codePos at the operand itself, behind any padding the allocator put in. Callers that
    // patch the value later must save codePos at once, because the next emission moves it.
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.codePos = static_cast<unsigned char*>(TempMallocAlign(2));
    WriteU16(glob.codePos, static_cast<unsigned int>(value));
}

void EmitUnsignedShort(scriptInstance_t inst, int value)
{
    // The bytes are the same as for a signed short; the opcode in front decides how they are read.
    // 40000 is stored as 0x9C40 either way.
    EmitShort(inst, value);
}

void EmitString(scriptInstance_t inst, unsigned int value)
{
    // Writes the 16-bit string value and leaves its reference alone; the caller has to hand the
    // reference over with CompileTransferRefToString, or the program would hold a string it does
    // not own.
    EmitShort(inst, static_cast<int>(value));
}

void EmitInteger(scriptInstance_t inst, int value)
{
    // Serves plain integers as well as placeholders for 32-bit jumps and function positions. As
    // with EmitShort, codePos is the address to save for patching.
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.codePos = static_cast<unsigned char*>(TempMallocAlign(4));
    WriteI32(glob.codePos, value);
}

void EmitCodepos(scriptInstance_t inst, const char* pos)
{
    // Code positions in operands are offsets from the program start.
    EmitInteger(inst, static_cast<int>(pos - ProgramBase(inst)));
}

void EmitFloat(scriptInstance_t inst, float value)
{
    // Uses the strict alignment call, unlike EmitInteger. The vector case of EmitValue asks the
    // same call for zero bytes first, to learn where the first float will land.
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.codePos = static_cast<unsigned char*>(TempMallocAlignStrict(4));
    std::memcpy(glob.codePos, &value, 4);
}

void Scr_CompileRemoveRefToString(scriptInstance_t inst, unsigned int stringValue)
{
    // While bConstRefCount is set, the same part of the tree is going to be emitted a second time,
    // so its strings must survive the first emission. The second emission, with the flag off,
    // releases them.
    if (!gScrCompileGlob[inst].bConstRefCount)
        SL_RemoveRefToString(inst, stringValue);
}

// Hands the parser's reference on a string to the given user. For a["k"] += 1 the index is emitted
// twice: the first time the flag is set, a reference is added and that one is handed over; the
// second time the parser's own reference goes. So each emission uses up exactly one reference.
void CompileTransferRefToString(scriptInstance_t inst, unsigned int stringValue, unsigned int user)
{
    // This code will be thrown away, so no string may be charged to the program; the parser's
    // reference is simply released.
    if (gScrCompilePub[inst].developer_statement == 2)
    {
        Scr_CompileRemoveRefToString(inst, stringValue);
        return;
    }
    if (gScrCompileGlob[inst].bConstRefCount)
        SL_AddRefToString(stringValue, inst);
    SL_TransferRefToUser(inst, stringValue, user);
}

void EmitCanonicalString(scriptInstance_t inst, unsigned int name)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    // The two bytes are taken before the mode is looked at, so discarded code is laid out like
    // kept code. In discarded code they stay unwritten.
    glob.codePos = static_cast<unsigned char*>(TempMallocAlign(2));
    if (gScrCompilePub[inst].developer_statement == 2)
    {
        Scr_CompileRemoveRefToString(inst, name);
        return;
    }
    if (glob.bConstRefCount)
        SL_AddRefToString(name, inst);
    WriteU16(glob.codePos, SL_TransferToCanonicalString(inst, name));
}

// Emits a name without using up a reference, by pretending the tree will be emitted again. Blocks
// need this because the name of one local variable can be created at several places in the code.
// The old flag is put back and not cleared, since the call can come from within the first emission
// of a compound assignment.
void EmitCanonicalStringConst(scriptInstance_t inst, unsigned int name)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    const bool saved = glob.bConstRefCount;
    glob.bConstRefCount = true;
    EmitCanonicalString(inst, name);
    glob.bConstRefCount = saved;
}

// Tries to express op together with the opcode emitted last. True means op has been absorbed: the
// earlier opcode byte was rewritten and no new opcode may be written. Operands of op are emitted
// by the caller afterwards and land behind the merged opcode. It needs a non-null opcodePos.
// Because of it, the order in which callers emit operands decides which pairs can meet.
static bool Scr_MergeOpcode(scriptInstance_t inst, unsigned int op)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    // A reference into the program itself, so assigning to it changes emitted code. The copy p
    // keeps the old opcode, which is still needed after the rewrite.
    unsigned char& prev = *pub.opcodePos;
    const unsigned int p = prev;
    // Overwrites the opcode byte in place; an operand already behind it stays and now belongs to
    // the merged opcode. The position record goes too, because the code that emitted op adds its
    // own afterwards.
    auto become = [&](unsigned int merged)
    {
        prev = static_cast<unsigned char>(merged);
        RemoveOpcodePos(inst);
        return true;
    };
    switch (op)
    {
    case OP_EvalArray:
        if (p == OP_EvalLocalVariableCached)
            return become(OP_EvalLocalArrayCached);
        // The short forms carry the index in the opcode and have no operand, so the merged opcode
        // needs it written out. For OP_EvalLocalVariableCached0 + 3 the result is
        // OP_EvalLocalArrayCached followed by the byte 3. The long form above already has that
        // byte.
        if (p >= OP_EvalLocalVariableCached0 && p <= OP_EvalLocalVariableCached5)
        {
            become(OP_EvalLocalArrayCached);
            EmitByte(inst, static_cast<int>(p - OP_EvalLocalVariableCached0));
            return true;
        }
        return false;
    case OP_EvalArrayRef:
        if (p == OP_EvalLocalVariableRefCached)
            return become(OP_EvalLocalArrayRefCached);
        if (p == OP_EvalLocalVariableRefCached0)
            return become(OP_EvalLocalArrayRefCached0);
        return false;
    // For self.x the object opcode and the field read become one opcode; the field name follows as
    // its operand.
    case OP_EvalFieldVariable:
        if (p == OP_SelfObject)
            return become(OP_EvalSelfFieldVariable);
        if (p == OP_LevelObject)
            return become(OP_EvalLevelFieldVariable);
        if (p == OP_AnimObject)
            return become(OP_EvalAnimFieldVariable);
        return false;
    case OP_EvalFieldVariableRef:
        if (p == OP_SelfObject)
            return become(OP_EvalSelfFieldVariableRef);
        if (p == OP_LevelObject)
            return become(OP_EvalLevelFieldVariableRef);
        if (p == OP_AnimObject)
            return become(OP_EvalAnimFieldVariableRef);
        return false;
    // Happens for function parameters: the variable is created and filled from the arguments in
    // one step, and the name written for the creation stays as the operand.
    case OP_SafeSetVariableFieldCached0:
        if (p == OP_CreateLocalVariable)
            return become(OP_SafeCreateVariableFieldCached);
        return false;
    // Joins taking a reference and storing through it. For x = 1 with x at index 0, the code
    // shrinks from OP_GetByte 1, OP_EvalLocalVariableRefCached0, OP_SetVariableField to OP_GetByte
    // 1, OP_SetLocalVariableFieldCached0.
    case OP_SetVariableField:
        switch (p)
        {
        case OP_EvalLocalVariableRefCached:
            return become(OP_SetLocalVariableFieldCached);
        case OP_EvalLocalVariableRefCached0:
            return become(OP_SetLocalVariableFieldCached0);
        case OP_EvalSelfFieldVariableRef:
            return become(OP_SetSelfFieldVariableField);
        case OP_EvalLevelFieldVariableRef:
            return become(OP_SetLevelFieldVariableField);
        case OP_EvalAnimFieldVariableRef:
            return become(OP_SetAnimFieldVariableField);
        default:
            return false;
        }
    case OP_ScriptFunctionCall:
        // If the marker opcode is directly in front, no argument was emitted in between, so the
        // call has no parameters.
        if (p == OP_PreFunctionCall)
            return become(OP_ScriptFunctionCallNoParams);
        return false;
    case OP_ScriptMethodCall:
        if (p != OP_Self)
            return false;
        // With self as the object, a method call does the same as a plain call, so OP_Self turns
        // into the call opcode. That may leave the marker OP_PreFunctionCall directly before it,
        // which allows the second step below.
        become(OP_ScriptFunctionCall);
        if (glob.prevOpcodePos && *glob.prevOpcodePos == OP_PreFunctionCall)
        {
            // A method call on self with no arguments: one call opcode with no parameters.
            TempMemorySetPos(Here() - 1);
            *glob.prevOpcodePos = OP_ScriptFunctionCallNoParams;
            // The merged opcode now sits where the marker was, so the positions step back by one.
            // What came before the marker is not recorded, so prevOpcodePos becomes null and a
            // later look at it finds nothing instead of a wrong byte.
            pub.opcodePos = glob.prevOpcodePos;
            glob.codePos = glob.prevOpcodePos;
            glob.prevOpcodePos = nullptr;
        }
        return true;
    case OP_ScriptMethodThreadCall:
        if (p == OP_Self)
            return become(OP_ScriptThreadCall);
        return false;
    // Reads a local variable straight into the object slot used by field access. The short forms
    // need their index written out, just as in the array case.
    case OP_CastFieldObject:
        if (p == OP_EvalLocalVariableCached)
            return become(OP_EvalLocalVariableObjectCached);
        if (p >= OP_EvalLocalVariableCached0 && p <= OP_EvalLocalVariableCached5)
        {
            become(OP_EvalLocalVariableObjectCached);
            EmitByte(inst, static_cast<int>(p - OP_EvalLocalVariableCached0));
            return true;
        }
        return false;
    // Turns if (!x) into one jump with the opposite test, and the negation disappears.
    case OP_JumpOnFalse:
        if (p == OP_BoolNot)
            return become(OP_JumpOnTrue);
        return false;
    default:
        return false;
    }
}

// Appends one opcode, or folds it into the previous one. The offset is the net number of operand
// stack entries it adds; callType is 0 for no call, 1 for builtins, 2 for script threads and 3 for
// script calls, as passed by the call emitters here.
void EmitOpcode(scriptInstance_t inst, unsigned int op, int offset, int callType)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    if (pub.value_count)
    {
        // Constants held back by Scr_PushValue must come out first, in the order they were pushed,
        // since the new opcode follows them in evaluation order. The count is zeroed before the
        // loop because EmitValue comes back into this function and would otherwise flush the same
        // values again.
        const int n = pub.value_count;
        pub.value_count = 0;
        for (int i = 0; i < n; ++i)
            EmitValue(inst, &glob.value_start[i]);
    }
    // A breakpoint is allowed where the operand stack is empty before the opcode, and at script
    // calls and thread calls even in the middle of an expression.
    pub.allowedBreakpoint = glob.cumulOffset == 0 || callType == 2 || callType == 3;
    // Counted before merging, so a fused pair still contributes both halves. For a + b the steps
    // are +1, +1, -1: the depth returns to 1 while maxOffset keeps 2.
    glob.cumulOffset += offset;
    if (glob.cumulOffset > glob.maxOffset)
        glob.maxOffset = glob.cumulOffset;
    // Remembers the deepest point at which a call is made; EmitThreadInternal weighs it by 32 when
    // it checks the stack limit.
    if (callType && glob.cumulOffset > glob.maxCallOffset)
        glob.maxCallOffset = glob.cumulOffset;
    // Mixes in the opcode asked for and not the merged one, so the checksum does not depend on
    // merging. Operands do not enter it here, and the multiplication makes the order of opcodes
    // count.
    gScrVarPub[inst].checksum = gScrVarPub[inst].checksum * 31 + op;
    if (pub.opcodePos)
    {
        // After a merge, codePos has to name the opcode that now stands for op. When there is no
        // merge, it is overwritten a few steps later.
        glob.codePos = pub.opcodePos;
        if (Scr_MergeOpcode(inst, op))
            return;
    }
    // Keeps one more opcode of history, which the no-argument method call in Scr_MergeOpcode
    // depends on.
    glob.prevOpcodePos = pub.opcodePos;
    glob.codePos = static_cast<unsigned char*>(TempMalloc(1));
    pub.opcodePos = glob.codePos;
    *glob.codePos = static_cast<unsigned char>(op);
}

// Picks the shortest encoding by magnitude: 0 needs no operand, 200 and -200 take a byte, 256 and
// -65535 take a short, 65536 takes the full integer. Negative numbers store their magnitude, and
// the opcode carries the sign. The smallest int falls through to the last branch, so the negations
// cannot overflow.
static void EmitGetInteger(scriptInstance_t inst, int value, sval_u sourcePos)
{
    if (value == 0)
    {
        EmitOpcode(inst, OP_GetZero, 1, 0);
    }
    else if (value > 0 && value < 256)
    {
        EmitOpcode(inst, OP_GetByte, 1, 0);
        EmitByte(inst, value);
    }
    else if (value < 0 && value > -256)
    {
        EmitOpcode(inst, OP_GetNegByte, 1, 0);
        EmitByte(inst, -value);
    }
    else if (value > 0 && value < 65536)
    {
        EmitOpcode(inst, OP_GetUnsignedShort, 1, 0);
        EmitUnsignedShort(inst, value);
    }
    else if (value < 0 && value > -65536)
    {
        EmitOpcode(inst, OP_GetNegUnsignedShort, 1, 0);
        EmitUnsignedShort(inst, -value);
    }
    else
    {
        EmitOpcode(inst, OP_GetInteger, 1, 0);
        EmitInteger(inst, value);
    }
    AddOpcodePos(inst, sourcePos.sourcePosValue, 1);
}

// Emits a constant that could not be folded further and takes over what it owns: the reference on
// a string goes to the program, and a vector is released once its floats are copied. Types not
// listed produce no code.
void EmitValue(scriptInstance_t inst, VariableCompileValue* constValue)
{
    VariableValue& v = constValue->value;
    switch (v.type)
    {
    case VAR_UNDEFINED:
        EmitOpcode(inst, OP_GetUndefined, 1, 0);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        EmitOpcode(inst, v.type == VAR_STRING ? OP_GetString : OP_GetIString, 1, 0);
        EmitString(inst, v.u.stringValue);
        CompileTransferRefToString(inst, v.u.stringValue, 1);
        break;
    case VAR_VECTOR:
    {
        EmitOpcode(inst, OP_GetVector, 1, 0);
        // The byte before the floats marks them as a vector of the program.
        unsigned char* at = static_cast<unsigned char*>(TempMallocAlignStrict(0));
        // If the floats are padded away from the opcode, this marks the last padding byte. If they
        // follow it directly, the byte is the opcode itself and already holds the same value.
        at[-1] = OP_GetVector;
        for (int i = 0; i < 3; ++i)
            EmitFloat(inst, v.u.vectorValue[i]);
        // The program now has its own three floats, so the vector built while folding is no longer
        // needed.
        RemoveRefToVector(inst, v.u.vectorValue);
        break;
    }
    case VAR_FLOAT:
        EmitOpcode(inst, OP_GetFloat, 1, 0);
        EmitFloat(inst, v.u.floatValue);
        break;
    case VAR_INT:
        EmitGetInteger(inst, v.u.intValue, constValue->sourcePos);
        // Returns early because EmitGetInteger has already recorded the source position; going on
        // would record it twice.
        return;
    default:
        return;
    }
    AddOpcodePos(inst, constValue->sourcePos.sourcePosValue, 1);
}

// Holds a constant back in the hope that the whole expression folds. If later code does emit
// something, EmitOpcode writes the pending values first. In 1 + x the 1 waits here and is written
// just before the read of x, which keeps the operands in order.
void Scr_PushValue(scriptInstance_t inst, VariableCompileValue* constValue)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    if (pub.value_count < SCR_VALUE_STACK_SIZE)
    {
        gScrCompileGlob[inst].value_start[pub.value_count++] = *constValue;
        return;
    }
    CompileError(inst, constValue->sourcePos.sourcePosValue, "VALUE_STACK_SIZE exceeded");
}

// Takes back the newest pending constant. That works only if nothing was emitted since the push:
// EmitOpcode empties the list, after which the count would go below zero. The callers pop only
// when the second operand turned out to be constant too.
void Scr_PopValue(scriptInstance_t inst)
{
    --gScrCompilePub[inst].value_count;
}

static void EmitEnd(scriptInstance_t inst)
{
    EmitOpcode(inst, OP_End, 0, 0);
}

// The stored value leaves the operand stack, hence -1. The target does not count, because the
// reference opcodes for locals and fields keep it off the stack.
static void EmitSetVariableField(scriptInstance_t inst, sval_u sourcePos)
{
    EmitOpcode(inst, OP_SetVariableField, -1, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
}

// Moves an object from the operand stack to the separate slot that field opcodes read, so the
// depth drops by one; a field read later adds one again.
static void EmitCastFieldObject(scriptInstance_t inst, sval_u sourcePos)
{
    EmitOpcode(inst, OP_CastFieldObject, -1, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
}

// ---- blocks ----------------------------------------------------------------------------------------

int Scr_FindLocalVar(scr_block_s* block, int startIndex, unsigned int name)
{
    // Gives -1 for a name that is not there. The start index lets callers skip positions they have
    // already put in order.
    for (int i = startIndex; i < block->localVarsCount; ++i)
        if (block->localVars[i].name == name)
            return i;
    return -1;
}

// Called before a name is appended, so a count equal to the array size is refused: the append
// would write one past the end.
void Scr_CheckLocalVarsCount(int localVarsCount)
{
    if (localVarsCount >= SCR_LOCAL_VAR_COUNT)
        Com_Error(ERR_DROP, "LOCAL_VAR_STACK_SIZE exceeded");
}

// Guards the fixed arrays that hold child blocks; like the check for names, it comes before the
// append.
void Scr_CheckMaxSwitchCases(int count)
{
    if (count >= SCR_MAX_SWITCH_CASES)
        Com_Error(ERR_DROP, "MAX_SWITCH_CASES exceeded");
}

// Adds a name at the end of the block unless it is known already. The order of first assignment
// therefore fixes the variable's index, which the emitted code depends on.
void Scr_RegisterLocalVar(unsigned int name, sval_u sourcePos, scr_block_s* block)
{
    // Code behind a return, break or continue cannot run, so names assigned there do not count as
    // existing. If the second pass then finds no such name, it reports unreachable code.
    if (block->abortLevel)
        return;
    if (Scr_FindLocalVar(block, 0, name) >= 0)
        return;
    Scr_CheckLocalVarsCount(block->localVarsCount);
    block->localVars[block->localVarsCount++].name = name;
}

// Starts a child off with everything the parent knows at this point, its abort level included. The
// child slot must be null or hold an earlier block, which is then reused. The public count starts
// at 0 because nothing has been lined up with the parent yet.
void Scr_CopyBlock(scr_block_s* from, scr_block_s** to)
{
    if (!*to)
        *to = AllocTemp<scr_block_s>();
    **to = *from;
    (*to)->localVarsPublicCount = 0;
}

// Gives every child the parent's names in the parent's order at its start, so that a shared
// variable has one index on all paths. With parent {a, b} and child {b, x}: a is missing, gets
// appended and moved to 0, giving {a, b, x}; b is then in place. The public count becomes 2, and x
// stays private to the child.
void Scr_MergeChildBlocks(scr_block_s** childBlocks, int childCount, scr_block_s* block)
{
    if (!childCount || block->abortLevel)
        return;
    for (int c = 0; c < childCount; ++c)
    {
        scr_block_s* child = childBlocks[c];
        child->localVarsPublicCount = block->localVarsCount;
        for (int j = 0; j < block->localVarsCount; ++j)
        {
            const unsigned int name = block->localVars[j].name;
            // Searching from j is enough, because the positions below it already hold the parent's
            // earlier names.
            int k = Scr_FindLocalVar(child, j, name);
            if (k < 0)
            {
                Scr_CheckLocalVarsCount(child->localVarsCount);
                k = child->localVarsCount++;
                child->localVars[k].name = name;
            }
            MoveName(child, k, j);
        }
    }
}

// Adds to the parent those names that exist in all the children given, since such a variable
// exists whichever path was taken. Children {a, x} and {a, y, x} hand up a and x but not y.
// Passing children one at a time gives the union instead, and the loops use it that way.
void Scr_AppendChildBlocks(scr_block_s** childBlocks, int childCount, scr_block_s* block)
{
    if (!childCount || block->abortLevel)
        return;
    // These paths come together behind the construct, so the break or continue that ended them no
    // longer makes them dead.
    for (int c = 0; c < childCount; ++c)
        childBlocks[c]->abortLevel = 0;
    // Going through the first child is enough: a name missing there cannot be in all of them.
    const scr_block_s* first = childBlocks[0];
    for (int i = 0; i < first->localVarsCount; ++i)
    {
        const unsigned int name = first->localVars[i].name;
        if (Scr_FindLocalVar(block, 0, name) >= 0)
            continue;
        bool everywhere = true;
        for (int c = 1; c < childCount && everywhere; ++c)
            everywhere = Scr_FindLocalVar(childBlocks[c], 0, name) >= 0;
        if (!everywhere)
            continue;
        // Separate appends (a loop's continue paths) can each bring names of their own, so the union
        // is bounded here too.
        Scr_CheckLocalVarsCount(block->localVarsCount);
        block->localVars[block->localVarsCount++].name = name;
    }
}

// Works out, while emitting, what holds after paths join. A variable counts as created up to the
// smallest public count, and as initialised only if all children initialised it. If both branches
// of an if set x, x can be read afterwards; if one does not, reading x is reported as
// uninitialised. With no children the block keeps its state.
void Scr_InitFromChildBlocks(scr_block_s** childBlocks, int childCount, scr_block_s* block)
{
    if (!childCount)
        return;
    int createCount = childBlocks[0]->localVarsPublicCount;
    for (int c = 1; c < childCount; ++c)
        createCount = std::min(createCount, childBlocks[c]->localVarsPublicCount);
    block->localVarsCreateCount = createCount;
    for (int i = 0; i < createCount; ++i)
    {
        if (InitBit(block, i))
            continue;
        bool everywhere = true;
        for (int c = 0; c < childCount && everywhere; ++c)
            everywhere = InitBit(childBlocks[c], i);
        if (everywhere)
            SetInitBit(block, i);
    }
}

// Brings a child block up to date when emission enters it. The first pass fixed the names, but
// which of them exist and have values is known only now. Names are lined up with the parent,
// initialised bits are added and the create count is taken over, so indices worked out inside the
// child match the variables that really exist.
void Scr_TransferBlock(scr_block_s* from, scr_block_s* to)
{
    for (int i = 0;
         (i < to->localVarsPublicCount || i < from->localVarsCreateCount) && i < SCR_LOCAL_VAR_COUNT; ++i)
    {
        const unsigned int name = from->localVars[i].name;
        int k = Scr_FindLocalVar(to, i, name);
        if (k < 0)
        {
            Scr_CheckLocalVarsCount(to->localVarsCount);
            k = to->localVarsCount++;
            to->localVars[k].name = name;
        }
        // A name the parent has already created but the child did not share so far now joins the
        // shared part, so leaving the child will not remove it.
        if (k >= to->localVarsPublicCount)
            ++to->localVarsPublicCount;
        MoveName(to, k, i);
        if (InitBit(from, i))
            SetInitBit(to, i);
    }
    to->localVarsCreateCount = from->localVarsCreateCount;
    // The level left behind by the first pass is dropped; emission sets it again when it meets the
    // statement that ends the block.
    to->abortLevel = 0;
}

// Records a path that ends at a join. Dead blocks and code that will be discarded are left out,
// and so are paths for which no collection is open: a null blocks pointer means that the construct
// does not care about them.
static void Scr_AddChildBlock(scriptInstance_t inst, scr_block_s* block, scr_block_s** blocks, int* count)
{
    if (block->abortLevel || !blocks || gScrCompilePub[inst].developer_statement == 2)
        return;
    Scr_CheckMaxSwitchCases(*count);
    blocks[(*count)++] = block;
}

static void Scr_AddBreakBlock(scriptInstance_t inst, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    Scr_AddChildBlock(inst, block, glob.breakChildBlocks, glob.breakChildCount);
}

static void Scr_AddContinueBlock(scriptInstance_t inst, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    Scr_AddChildBlock(inst, block, glob.continueChildBlocks, glob.continueChildCount);
}

// Local variables live apart from the operand stack, so the offset is 0. The name keeps its
// reference, because the block may have it emitted again elsewhere.
static void EmitCreateLocalVariable(scriptInstance_t inst, scr_block_s* block, int index)
{
    EmitOpcode(inst, OP_CreateLocalVariable, 0, 0);
    EmitCanonicalStringConst(inst, block->localVars[index].name);
}

// Returns the variable's distance from the one created last, not its position in the block. With
// three variables created, position 0 gives 3 - 1 - 0 = 2 and the newest gives 0. The number
// changes with every creation, so it must be fetched right before the opcode that uses it.
int Scr_FindLocalVarIndex(scriptInstance_t inst, unsigned int name, sval_u sourcePos, bool create,
                          scr_block_s* block)
{
    // For x++ and x-- the flag turns a write into an access that needs an existing value.
    const bool allowCreate = create && !gScrCompileGlob[inst].forceNotCreate;
    if (!block)
    {
        CompileError(inst, sourcePos.sourcePosValue, "unreachable code");
        return 0;
    }
    for (int i = 0; i < block->localVarsCount; ++i)
    {
        // Variables are created strictly in block order, so reaching a later name creates those
        // before it as well. With {a, b, c} and one created, a request for c emits creations for b
        // and c, raises the count to 3 and returns 0.
        if (i == block->localVarsCreateCount)
        {
            EmitCreateLocalVariable(inst, block, i);
            ++block->localVarsCreateCount;
        }
        if (block->localVars[i].name != name)
            continue;
        // The index replaces the name in the code, so the parser's reference can go, unless this
        // part of the tree is about to be emitted again.
        Scr_CompileRemoveRefToString(inst, name);
        if (InitBit(block, i))
            return block->localVarsCreateCount - 1 - i;
        if (allowCreate)
        {
            // From here on, this path may read the variable.
            SetInitBit(block, i);
            return block->localVarsCreateCount - 1 - i;
        }
        CompileError(inst, sourcePos.sourcePosValue, "uninitialised variable '%s'", StringText(inst, name));
        return 0;
    }
    // The first pass registers the names that are assigned, except in blocks that have already
    // ended. A name missing from the block on assignment therefore means code that cannot be
    // reached; on a read it means that nothing assigned it.
    if (allowCreate)
        CompileError(inst, sourcePos.sourcePosValue, "unreachable code");
    else
        CompileError(inst, sourcePos.sourcePosValue, "uninitialised variable '%s'", StringText(inst, name));
    return 0;
}

// Creates the shared variables that do not exist yet in one go. The loops call it ahead of their
// head, so going round does not create them again.
static void EmitCreateLocalVars(scriptInstance_t inst, scr_block_s* block)
{
    if (block->localVarsCreateCount == block->localVarsPublicCount)
        return;
    for (int i = block->localVarsCreateCount; i < block->localVarsPublicCount; ++i)
        EmitCreateLocalVariable(inst, block, i);
    block->localVarsCreateCount = block->localVarsPublicCount;
}

// Emits the removal of variables private to a block when control leaves it. With 5 created and 3
// shared with the outer block, the operand is 2; with none private, nothing is emitted. It must
// run before the abort level is set, because an ended block is skipped.
static void EmitRemoveLocalVars(scriptInstance_t inst, scr_block_s* block, scr_block_s* outerBlock)
{
    if (block->abortLevel)
        return;
    const int n = block->localVarsCreateCount - outerBlock->localVarsPublicCount;
    if (n)
    {
        EmitOpcode(inst, OP_RemoveLocalVariables, 0, 0);
        EmitByte(inst, n);
    }
    block->localVarsCreateCount = block->localVarsPublicCount;
}

// Closes a branch: the last statement of a function can end the thread right there, otherwise
// private variables are removed. The checksum is put back and raised by exactly one, so it does
// not show which of the two was emitted.
static void EmitNOP2(scriptInstance_t inst, bool lastStatement, unsigned int endSourcePos, scr_block_s* block)
{
    const unsigned int checksum = gScrVarPub[inst].checksum;
    if (lastStatement)
    {
        EmitEnd(inst);
        AddOpcodePos(inst, endSourcePos, 1);
    }
    else
    {
        EmitRemoveLocalVars(inst, block, block);
    }
    gScrVarPub[inst].checksum = checksum + 1;
}

// ---- first pass: local variables -------------------------------------------------------------------

static bool EvalExpression(scriptInstance_t inst, sval_u expr, VariableCompileValue* constValue,
                           bool* created);
static void Scr_CalcLocalVarsStatement(scriptInstance_t inst, sval_u val, scr_block_s* block);

// Goes through the statements in source order, so that names get their index in order of first
// assignment.
static void Scr_CalcLocalVarsStatementList(scriptInstance_t inst, sval_u list, scr_block_s* block)
{
    for (sval_u* e = ItemsBegin(list); e; e = Next(e))
        Scr_CalcLocalVarsStatement(inst, e[0], block);
}

static void Scr_CalcLocalVarsVariableExpressionRef(scr_block_s* block, sval_u expr);

// Assigning to a[i] creates a if it is a variable; other bases, such as the game array, add no
// local name.
static void Scr_CalcLocalVarsArrayPrimitiveExpressionRef(scr_block_s* block, sval_u expr)
{
    if (NodeType(expr) == NODE_VariableExpression)
        Scr_CalcLocalVarsVariableExpressionRef(block, expr.node[1]);
}

// Finds the local variable an assignment may create. For a[1][2] the two functions call each other
// down to a. A field target such as o.x creates no local, so it adds nothing.
static void Scr_CalcLocalVarsVariableExpressionRef(scr_block_s* block, sval_u expr)
{
    switch (NodeType(expr))
    {
    case NODE_LocalVariable:
        Scr_RegisterLocalVar(expr.node[1].stringValue, expr.node[2], block);
        break;
    case NODE_ArrayVariable:
        Scr_CalcLocalVarsArrayPrimitiveExpressionRef(block, expr.node[1]);
        break;
    default:
        break;
    }
}

static void Scr_CalcLocalVarsWaittillStatement(sval_u list, scr_block_s* block)
{
    sval_u* e = ItemsBegin(list);
    // The first item is the event to wait for; the ones behind it are the variables that receive
    // its parameters.
    for (e = e ? Next(e) : nullptr; e; e = Next(e))
        Scr_RegisterLocalVar(e[0].node[0].stringValue, e[0].node[1], block);
}

// The branch may not run, so names first set inside are not handed to the parent; they stay
// private and are removed at the end of the branch. The merge only lines up the names that both
// know.
static void Scr_CalcLocalVarsIfStatement(scriptInstance_t inst, sval_u stmt, scr_block_s* block,
                                         sval_u* ifStatBlock)
{
    Scr_CopyBlock(block, &ifStatBlock->block);
    Scr_CalcLocalVarsStatement(inst, stmt, ifStatBlock->block);
    Scr_MergeChildBlocks(&ifStatBlock->block, 1, block);
}

// A name set in both branches exists afterwards. A branch that ends in return, break or continue
// does not reach the join, so it is left out of that test: after if (c) x = 1; else return; the
// variable x exists.
static void Scr_CalcLocalVarsIfElseStatement(scriptInstance_t inst, sval_u stmt1, sval_u stmt2,
                                             scr_block_s* block, sval_u* ifStatBlock, sval_u* elseStatBlock)
{
    scr_block_s* children[2];
    int count = 0;
    Scr_CopyBlock(block, &ifStatBlock->block);
    Scr_CalcLocalVarsStatement(inst, stmt1, ifStatBlock->block);
    int level = ifStatBlock->block->abortLevel;
    if (!level)
        children[count++] = ifStatBlock->block;
    Scr_CopyBlock(block, &elseStatBlock->block);
    Scr_CalcLocalVarsStatement(inst, stmt2, elseStatBlock->block);
    // The parent's level is the lower of the two: return (3) with break (2) gives 2, and a branch
    // that runs through gives 0. Only branches at level 0 become children.
    if (elseStatBlock->block->abortLevel <= level)
    {
        level = elseStatBlock->block->abortLevel;
        if (!level)
            children[count++] = elseStatBlock->block;
    }
    // Set before the two calls below, which do nothing for a block that has ended; if both
    // branches ended, there is no path to join.
    if (!block->abortLevel)
        block->abortLevel = level;
    Scr_AppendChildBlocks(children, count, block);
    Scr_MergeChildBlocks(children, count, block);
}

// Whether a loop condition is a number constant that is true; the parse tree keeps its literals.
static bool Scr_IsConstantlyTrue(scriptInstance_t inst, sval_u expr)
{
    // Evaluates without emitting. EmitLoopCondition must come to the same answer later, because in
    // both passes it decides whether the break paths of the loop are collected.
    VariableCompileValue value;
    bool created = false;
    if (!EvalExpression(inst, expr, &value, &created))
        return false;
    bool result = false;
    if (value.value.type == VAR_INT || value.value.type == VAR_FLOAT)
    {
        // The cast works on a copy, since the untouched value is still needed for the release
        // below.
        VariableValue b = value.value;
        Scr_CastBool(inst, &b);
        result = b.u.intValue != 0;
    }
    // A value worked out here has to be released; a plain literal still belongs to the parse tree.
    if (created)
        RemoveRefToValue(inst, value.value.type, value.value.u);
    return result;
}

// Collections of child blocks live only while their loop or switch is compiled, so they are taken from a
// stack that the construct gives back at its end: memory for one per nesting level, not one per loop.
struct ScrCollection
{
    // Pointers only; the blocks themselves are in temporary hunk memory. Callers check the size
    // with Scr_CheckMaxSwitchCases before adding.
    scr_block_s* blocks[SCR_MAX_SWITCH_CASES];
    int count;
};

struct ScrCollectionPool
{
    // Held through pointers, so that a collection stays where it is when the vector grows: open
    // loops and switches keep raw pointers into theirs.
    std::vector<std::unique_ptr<ScrCollection>> collections;
    // Number of collections taken now. Setting it back to a saved value gives back those taken
    // since, without freeing their memory.
    size_t used = 0;
};

// One pool per script instance, kept from one compile to the next; Scr_CalcLocalVarsThread resets
// the count in use for each function.
static ScrCollectionPool g_collectionPool[SCRIPT_INSTANCE_MAX];

// Takes the next collection from the pool and points the caller at its array and its counter. The
// caller holds the counter by pointer, so additions made deeper in the tree are seen. Old entries
// are not erased; the count of 0 makes them invisible.
static void Scr_StartCollection(scriptInstance_t inst, scr_block_s*** blocks, int** count)
{
    ScrCollectionPool& pool = g_collectionPool[inst];
    if (pool.used == pool.collections.size())
        pool.collections.push_back(std::make_unique<ScrCollection>());
    ScrCollection& c = *pool.collections[pool.used++];
    c.count = 0;
    *blocks = c.blocks;
    *count = &c.count;
}

// Remembers the collections of the surrounding loop or switch. It has to be built before the new
// construct starts its own, since it also notes how many were in use.
struct ScrCollectionSave
{
    scr_block_s** breakChildBlocks;
    int* breakChildCount;
    scr_block_s* breakBlock;
    scr_block_s** continueChildBlocks;
    int* continueChildCount;
    size_t poolUsed;

    ScrCollectionSave(scriptInstance_t inst, const scrCompileGlob_t& g)
        : breakChildBlocks(g.breakChildBlocks), breakChildCount(g.breakChildCount), breakBlock(g.breakBlock),
          continueChildBlocks(g.continueChildBlocks), continueChildCount(g.continueChildCount),
          poolUsed(g_collectionPool[inst].used)
    {
    }
    // Once this has run, the construct's collections can be given to the next one, so whatever
    // they gathered must be used before.
    void Restore(scriptInstance_t inst, scrCompileGlob_t& g) const
    {
        g.breakChildBlocks = breakChildBlocks;
        g.breakChildCount = breakChildCount;
        g.breakBlock = breakBlock;
        g.continueChildBlocks = continueChildBlocks;
        g.continueChildCount = continueChildCount;
        g_collectionPool[inst].used = poolUsed;
    }
};

// First-pass handling of while. A loop that can leave through its condition may run zero times, so
// its breaks prove nothing and are not collected. If the condition is constantly true, break is
// the only way to the code behind it, and names set on all break paths exist there.
static void Scr_CalcLocalVarsWhileStatement(scriptInstance_t inst, sval_u expr, sval_u stmt,
                                            scr_block_s* block, sval_u* whileStatBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    const bool constTrue = Scr_IsConstantlyTrue(inst, expr);
    const ScrCollectionSave saved(inst, glob);
    Scr_StartCollection(inst, &glob.continueChildBlocks, &glob.continueChildCount);
    if (constTrue)
        Scr_StartCollection(inst, &glob.breakChildBlocks, &glob.breakChildCount);
    else
        glob.breakChildBlocks = nullptr;
    Scr_CopyBlock(block, &whileStatBlock->block);
    scr_block_s* body = whileStatBlock->block;
    // The end of the body counts as one more continue path, because control goes back to the head
    // from there too.
    Scr_CalcLocalVarsStatement(inst, stmt, body);
    Scr_AddContinueBlock(inst, body);
    // Appended one by one, so the parent gets the names of any path that goes round again.
    // EmitWhileStatement creates them before the head, and a second round finds them in place.
    // They do not count as initialised for that reason alone.
    for (int i = 0; i < *glob.continueChildCount; ++i)
        Scr_AppendChildBlocks(&glob.continueChildBlocks[i], 1, block);
    if (constTrue)
        Scr_AppendChildBlocks(glob.breakChildBlocks, *glob.breakChildCount, block);
    // Comes last, so that the body is lined up with everything the parent has just gained.
    Scr_MergeChildBlocks(&body, 1, block);
    saved.Restore(inst, glob);
}

static void Scr_CalcLocalVarsForStatement(scriptInstance_t inst, sval_u stmt1, sval_u expr, sval_u stmt2,
                                          sval_u stmt, scr_block_s* block, sval_u* forStatBlock,
                                          sval_u* forStatPostBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    // The start statement runs once before the loop and belongs to the parent block, so its names
    // are visible in the condition, the body and behind the loop.
    Scr_CalcLocalVarsStatement(inst, stmt1, block);
    // A for without a condition holds no expression node and counts as constantly true.
    const bool constTrue = NodeType(expr) != NODE_Expression || Scr_IsConstantlyTrue(inst, expr.node[1]);
    const ScrCollectionSave saved(inst, glob);
    Scr_StartCollection(inst, &glob.continueChildBlocks, &glob.continueChildCount);
    if (constTrue)
        Scr_StartCollection(inst, &glob.breakChildBlocks, &glob.breakChildCount);
    else
        glob.breakChildBlocks = nullptr;
    Scr_CopyBlock(block, &forStatBlock->block);
    // The step statement gets a block of its own, since it can be reached from the end of the body
    // and from every continue, where different variables may be set.
    Scr_CopyBlock(block, &forStatPostBlock->block);
    scr_block_s* body = forStatBlock->block;
    scr_block_s* post = forStatPostBlock->block;
    Scr_CalcLocalVarsStatement(inst, stmt, body);
    Scr_AddContinueBlock(inst, body);
    for (int i = 0; i < *glob.continueChildCount; ++i)
        Scr_AppendChildBlocks(&glob.continueChildBlocks[i], 1, block);
    // The step follows the continue paths; names it assigns itself are handed to the parent as
    // well.
    Scr_CalcLocalVarsStatement(inst, stmt2, post);
    Scr_AppendChildBlocks(&post, 1, block);
    Scr_MergeChildBlocks(&post, 1, block);
    if (constTrue)
        Scr_AppendChildBlocks(glob.breakChildBlocks, *glob.breakChildCount, block);
    Scr_MergeChildBlocks(&body, 1, block);
    saved.Restore(inst, glob);
}

// First-pass handling of switch. Each case starts from a fresh copy of the parent, even if the
// case before it falls through, because the case can also be entered directly. Only a switch with
// a default is sure to enter one of its cases, so without a default nothing is handed to the
// parent.
static void Scr_CalcLocalVarsSwitchStatement(scriptInstance_t inst, sval_u stmtlist, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    int level = 3;
    const ScrCollectionSave saved(inst, glob);
    Scr_StartCollection(inst, &glob.breakChildBlocks, &glob.breakChildCount);
    // The second collection is just space for block pointers; their number is kept in the local
    // caseCount and not in the collection's counter.
    scr_block_s** caseBlocks;
    int* caseCountSlot;
    Scr_StartCollection(inst, &caseBlocks, &caseCountSlot);
    int caseCount = 0;
    scr_block_s* current = nullptr;
    bool hasDefault = false;
    for (sval_u* e = ItemsBegin(stmtlist); e; e = Next(e))
    {
        const sval_u item = e[0];
        const int type = NodeType(item);
        if (type == NODE_CaseStatement || type == NODE_DefaultStatement)
        {
            sval_u* slot = type == NODE_CaseStatement ? &item.node[3] : &item.node[2];
            current = nullptr;
            Scr_CopyBlock(block, &current);
            slot->block = current;
            if (type == NODE_DefaultStatement)
                hasDefault = true;
            continue;
        }
        // Covers statements ahead of the first case and those behind a statement that ended the
        // case. The emitting pass reports them.
        if (!current)
            continue;
        Scr_CalcLocalVarsStatement(inst, item, current);
        if (!current->abortLevel)
            continue;
        // A break ends the case but not the code behind the switch. The block is therefore alive
        // again, and the switch as a whole does not end the surrounding block.
        if (current->abortLevel == 2)
        {
            current->abortLevel = 0;
            level = 0;
            Scr_CheckMaxSwitchCases(caseCount);
            caseBlocks[caseCount++] = current;
        }
        else if (current->abortLevel <= level)
        {
            level = current->abortLevel;
        }
        current = nullptr;
    }
    if (hasDefault)
    {
        if (current)
        {
            Scr_AddBreakBlock(inst, current);
            Scr_CheckMaxSwitchCases(caseCount);
            caseBlocks[caseCount++] = current;
        }
        if (!block->abortLevel)
            block->abortLevel = level;
        Scr_AppendChildBlocks(glob.breakChildBlocks, *glob.breakChildCount, block);
        Scr_MergeChildBlocks(caseBlocks, caseCount, block);
    }
    saved.Restore(inst, glob);
}

// Finds what a statement does to the block: names it may create, and whether it ends the path.
// Abort levels are 3 for return and end, 2 for break, 1 for continue and 0 for a path that runs
// on; the first one met stays. Statements that do neither are ignored.
static void Scr_CalcLocalVarsStatement(scriptInstance_t inst, sval_u val, scr_block_s* block)
{
    switch (NodeType(val))
    {
    case NODE_AssignmentStatement:
    case NODE_IncStatement:
    case NODE_DecStatement:
    case NODE_BinaryEqualsOperatorExpression:
        Scr_CalcLocalVarsVariableExpressionRef(block, val.node[1]);
        break;
    case NODE_ReturnStatement:
    case NODE_EndStatement:
        if (!block->abortLevel)
            block->abortLevel = 3;
        break;
    case NODE_BreakStatement:
        // The path is recorded before the level is set, because Scr_AddChildBlock ignores blocks
        // that have already ended. The same goes for continue.
        Scr_AddBreakBlock(inst, block);
        if (!block->abortLevel)
            block->abortLevel = 2;
        break;
    case NODE_ContinueStatement:
        Scr_AddContinueBlock(inst, block);
        if (!block->abortLevel)
            block->abortLevel = 1;
        break;
    case NODE_StatementList:
        Scr_CalcLocalVarsStatementList(inst, val.node[1], block);
        break;
    case NODE_WaittillStatement:
        Scr_CalcLocalVarsWaittillStatement(val.node[2], block);
        break;
    case NODE_IfStatement:
        Scr_CalcLocalVarsIfStatement(inst, val.node[2], block, &val.node[4]);
        break;
    case NODE_IfElseStatement:
        Scr_CalcLocalVarsIfElseStatement(inst, val.node[2], val.node[3], block, &val.node[6], &val.node[7]);
        break;
    case NODE_WhileStatement:
        Scr_CalcLocalVarsWhileStatement(inst, val.node[1], val.node[2], block, &val.node[5]);
        break;
    case NODE_ForStatement:
        Scr_CalcLocalVarsForStatement(inst, val.node[1], val.node[2], val.node[3], val.node[4], block,
                                      &val.node[7], &val.node[8]);
        break;
    case NODE_SwitchStatement:
        Scr_CalcLocalVarsSwitchStatement(inst, val.node[2], block);
        break;
    case NODE_DeveloperStatementList:
        // Developer code may be missing from the program, so names first set in it must not be
        // visible to the normal code behind it. Hence there is a merge but no append.
        Scr_CopyBlock(block, &val.node[3].block);
        Scr_CalcLocalVarsStatementList(inst, val.node[1], val.node[3].block);
        Scr_MergeChildBlocks(&val.node[3].block, 1, block);
        break;
    default:
        break;
    }
}

static void Scr_CalcLocalVarsThread(scriptInstance_t inst, sval_u params, sval_u body, sval_u* threadBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.forceNotCreate = false;
    // A load that ended in an error may have left collections behind.
    glob.breakChildBlocks = nullptr;
    glob.continueChildBlocks = nullptr;
    g_collectionPool[inst].used = 0;
    threadBlock->block = AllocTemp<scr_block_s>();
    // All zero means no names, nothing created, nothing initialised and a path that is alive.
    std::memset(threadBlock->block, 0, sizeof(scr_block_s));
    // Parameters come before the body, so they get the first indices in the order they are
    // declared.
    for (sval_u* e = ItemsBegin(params); e; e = Next(e))
        Scr_RegisterLocalVar(e[0].node[0].stringValue, e[0].node[1], threadBlock->block);
    Scr_CalcLocalVarsStatementList(inst, body, threadBlock->block);
}

// ---- expressions -----------------------------------------------------------------------------------

static bool EmitOrEvalExpression(scriptInstance_t inst, sval_u expr, VariableCompileValue* constValue,
                                 scr_block_s* block);
static void EmitExpression(scriptInstance_t inst, sval_u expr, scr_block_s* block);
static void EmitPrimitiveExpression(scriptInstance_t inst, sval_u expr, scr_block_s* block);
static void EmitCallExpression(scriptInstance_t inst, sval_u expr, bool isStatement, scr_block_s* block);
static void EmitFunction(scriptInstance_t inst, sval_u func, sval_u sourcePos);

// Literals as constants, or false for any other primitive.
static bool Scr_EvalLiteral(sval_u prim, VariableCompileValue* constValue)
{
    // String values are handed out without adding a reference: the parse tree still owns them. The
    // emitting pass lets that reference go to the program, while EvalBinaryOperatorExpression has
    // to add one first.
    VariableValue& v = constValue->value;
    switch (NodeType(prim))
    {
    case NODE_Integer:
        v.type = VAR_INT;
        v.u.intValue = prim.node[1].intValue;
        break;
    case NODE_Float:
        v.type = VAR_FLOAT;
        v.u.floatValue = prim.node[1].floatValue;
        break;
    case NODE_MinusInteger:
        v.type = VAR_INT;
        // Negating as unsigned is defined for all values, where negating the smallest int would
        // overflow. For 5 it gives 0xFFFFFFFB, which is -5 as an int.
        v.u.intValue = static_cast<int>(0u - static_cast<unsigned int>(prim.node[1].intValue));
        break;
    case NODE_MinusFloat:
        v.type = VAR_FLOAT;
        v.u.floatValue = -prim.node[1].floatValue;
        break;
    case NODE_String:
        v.type = VAR_STRING;
        v.u.stringValue = prim.node[1].stringValue;
        break;
    case NODE_IString:
        v.type = VAR_LOCALIZED_STRING;
        v.u.stringValue = prim.node[1].stringValue;
        break;
    case NODE_Undefined:
        v.type = VAR_UNDEFINED;
        v.u.intValue = 0;
        // Literals without a payload keep their source position in slot 1 and not in slot 2, so
        // they return before the shared line at the end.
        constValue->sourcePos = prim.node[1];
        return true;
    case NODE_False:
    case NODE_True:
        v.type = VAR_INT;
        v.u.intValue = NodeType(prim) == NODE_True;
        constValue->sourcePos = prim.node[1];
        return true;
    default:
        return false;
    }
    constValue->sourcePos = prim.node[2];
    return true;
}

// Converts the three pending components (z, y, x in list order) of a constant vector.
static void Scr_CreateVector(scriptInstance_t inst, VariableCompileValue* constValue, VariableValue* value)
{
    float* v = Scr_AllocVector(inst);
    for (int i = 0; i < 3; ++i)
    {
        // List order is the reverse of source order, so component i goes to index 2 - i: for (1,
        // 2, 3) the first element met is 3 and lands in v[2].
        const VariableValue& c = constValue[i].value;
        if (c.type == VAR_FLOAT)
            v[2 - i] = c.u.floatValue;
        else if (c.type == VAR_INT)
            v[2 - i] = static_cast<float>(c.u.intValue);
        else
        {
            RemoveRefToVector(inst, v);
            CompileError(inst, constValue[i].sourcePos.sourcePosValue, "type %s is not a float",
                         var_typename[c.type]);
            // The result gets a type that owns nothing, since the vector has just been released.
            value->type = VAR_UNDEFINED;
            return;
        }
    }
    value->type = VAR_VECTOR;
    value->u.vectorValue = v;
}

static bool EvalPrimitiveExpressionList(scriptInstance_t inst, sval_u exprlist, sval_u sourcePos,
                                        VariableCompileValue* constValue, bool* created)
{
    // One element is an expression in parentheses, three make a vector. Other counts give false
    // here without a message, because the emitting pass reports them.
    const int count = ArgCount(exprlist);
    if (count == 1)
        return EvalExpression(inst, ArgsBegin(exprlist)[0].node[0], constValue, created);
    if (count != 3)
        return false;
    VariableCompileValue components[3];
    bool owned[3];
    int n = 0;
    for (sval_u* e = ArgsBegin(exprlist); e; e = Next(e), ++n)
    {
        if (EvalExpression(inst, e[0].node[0], &components[n], &owned[n]))
            continue;
        // The components evaluated before the one that failed are released, but only those
        // computed here; literals still belong to the tree.
        for (int i = 0; i < n; ++i)
            if (owned[i])
                RemoveRefToValue(inst, components[i].value.type, components[i].value.u);
        return false;
    }
    // With numbers only, Scr_CreateVector cannot fail, and the components hold no references that
    // would need releasing.
    for (const VariableCompileValue& c : components)
        if (c.value.type != VAR_INT && c.value.type != VAR_FLOAT)
            return false;
    Scr_CreateVector(inst, components, &constValue->value);
    constValue->sourcePos = sourcePos;
    *created = true;
    return true;
}

// Folds an operator without emitting anything. Both operands must be constant; if the right one is
// not, a computed left value is released before giving up.
static bool EvalBinaryOperatorExpression(scriptInstance_t inst, sval_u expr, VariableCompileValue* constValue,
                                         bool* created)
{
    VariableCompileValue left, right;
    bool leftOwned, rightOwned;
    if (!EvalExpression(inst, expr.node[1], &left, &leftOwned))
        return false;
    if (!EvalExpression(inst, expr.node[2], &right, &rightOwned))
    {
        if (leftOwned)
            RemoveRefToValue(inst, left.value.type, left.value.u);
        return false;
    }
    // The operator consumes references the literals' parse tree still holds.
    if (!leftOwned)
        AddRefToValue(inst, left.value.type, left.value.u);
    if (!rightOwned)
        AddRefToValue(inst, right.value.type, right.value.u);
    Scr_EvalBinaryOperator(inst, expr.node[3].intValue, &left.value, &right.value);
    // Only a trial run, so the message is removed. The same expression fails again when it is
    // emitted, and there it is reported with its position.
    if (gScrVarPub[inst].error_message)
    {
        // The emitting pass reports it.
        Scr_ClearErrorMessage(inst);
        return false;
    }
    *constValue = left;
    constValue->sourcePos = expr.node[4];
    *created = true;
    return true;
}

// Evaluates an expression if that is possible without emitting code, and leaves the parse tree as
// it was. The flag created tells the caller whether it owns the result and must release it.
// Logical and bitwise negation as well as the && and || operators count as not constant, just as
// in EmitOrEvalExpression.
static bool EvalExpression(scriptInstance_t inst, sval_u expr, VariableCompileValue* constValue,
                           bool* created)
{
    *created = false;
    switch (NodeType(expr))
    {
    case NODE_PrimitiveExpression:
    {
        const sval_u prim = expr.node[1];
        if (NodeType(prim) == NODE_ExpressionList)
            return EvalPrimitiveExpressionList(inst, prim.node[1], prim.node[2], constValue, created);
        return Scr_EvalLiteral(prim, constValue);
    }
    case NODE_BinaryOperatorExpression:
        return EvalBinaryOperatorExpression(inst, expr, constValue, created);
    default:
        return false;
    }
}

// Either yields a constant (true) or has emitted code that leaves the value on the operand stack
// (false). A vector is folded only if all three components are constant.
static bool EmitOrEvalPrimitiveExpressionList(scriptInstance_t inst, sval_u exprlist, sval_u sourcePos,
                                              VariableCompileValue* constValue, scr_block_s* block)
{
    const int count = ArgCount(exprlist);
    if (count == 1)
        return EmitOrEvalExpression(inst, ArgsBegin(exprlist)[0].node[0], constValue, block);
    if (count != 3)
    {
        CompileError(inst, sourcePos.sourcePosValue, "expression list must have 1 or 3 parameters");
        return false;
    }
    scrCompilePub_t& pub = gScrCompilePub[inst];
    bool allConstant = true;
    for (sval_u* e = ArgsBegin(exprlist); e; e = Next(e))
    {
        // Once one component has produced code, the vector is built at run time, so the rest are
        // emitted directly.
        if (!allConstant)
        {
            EmitExpression(inst, e[0].node[0], block);
            continue;
        }
        VariableCompileValue component;
        // Constants wait in the pending list. The first component that emits an opcode pushes them
        // out ahead of itself, which keeps the order of the three.
        if (EmitOrEvalExpression(inst, e[0].node[0], &component, block))
            Scr_PushValue(inst, &component);
        else
            allConstant = false;
    }
    if (allConstant)
    {
        // All three are still pending, so they are taken back and read from where they lie. If two
        // values of an outer expression were waiting, the count goes from 5 to 2 and the
        // components are at 2, 3 and 4.
        pub.value_count -= 3;
        Scr_CreateVector(inst, &gScrCompileGlob[inst].value_start[pub.value_count], &constValue->value);
        constValue->sourcePos = sourcePos;
        return true;
    }
    // Takes three entries and leaves one, hence -2.
    EmitOpcode(inst, OP_Vector, -2, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
    return false;
}

static void EmitLocalVariable(scriptInstance_t inst, sval_u expr, scr_block_s* block)
{
    // A read must not create the variable, so a name without a value on this path is an error
    // here. The index has to be fetched before the opcode is written, because the opcode depends
    // on it.
    const int index = Scr_FindLocalVarIndex(inst, expr.node[1].stringValue, expr.node[2], false, block);
    if (index <= 5)
    {
        // Distances 0 to 5 have opcodes of their own and save the operand byte; a distance of 3
        // gives OP_EvalLocalVariableCached0 + 3.
        EmitOpcode(inst, OP_EvalLocalVariableCached0 + index, 1, 0);
    }
    else
    {
        EmitOpcode(inst, OP_EvalLocalVariableCached, 1, 0);
        EmitByte(inst, index);
    }
    AddOpcodePos(inst, expr.node[2].sourcePosValue, 1);
}

static void EmitObject(scriptInstance_t inst, sval_u expr, sval_u sourcePos)
{
    // These expressions name things by numbers that exist only in a running game, so ordinary
    // script loading refuses them.
    if (gScrCompilePub[inst].script_loading)
    {
        CompileError(inst, sourcePos.sourcePosValue, "$ can only be used in the script debugger");
        return;
    }
    const char* text = StringText(inst, expr.stringValue);
    if (*text == 't')
    {
        const unsigned int id = static_cast<unsigned int>(std::atoi(text + 1));
        // The number was typed in by hand, so it is checked step by step: not zero, inside the
        // table, in use and of a thread type. The order matters, since the later checks look the
        // object up.
        if (id && id < g_variableLayout[inst].parentSize && !IsObjectFree(inst, id))
        {
            const unsigned int type = GetObjectType(inst, id);
            if (type == VAR_THREAD || type == VAR_NOTIFY_THREAD || type == VAR_TIME_THREAD ||
                type == VAR_CHILD_THREAD || type == VAR_REMOVED_THREAD)
            {
                EmitOpcode(inst, OP_GetThreadObject, 1, 0);
                EmitShort(inst, static_cast<int>(id));
                return;
            }
        }
        CompileError(inst, sourcePos.sourcePosValue, "bad expression");
        return;
    }
    if (*text == 'a')
    {
        CompileError(inst, sourcePos.sourcePosValue, "argument expressions not supported in statements");
        return;
    }
    const int classnum = Scr_GetClassnumForCharId(inst, *text);
    if (classnum < 0)
    {
        CompileError(inst, sourcePos.sourcePosValue, "bad expression");
        return;
    }
    const int entnum = std::atoi(text + 1);
    // atoi gives 0 for text that is no number, so a zero is accepted only when the text really has
    // the digit 0 behind the class letter.
    if (!entnum && text[1] != '0')
    {
        CompileError(inst, sourcePos.sourcePosValue, "bad expression");
        return;
    }
    EmitOpcode(inst, OP_GetEntityObject, 1, 0);
    EmitInteger(inst, classnum);
    EmitInteger(inst, entnum);
}

static void EmitPrimitiveExpressionFieldObject(scriptInstance_t inst, sval_u expr, sval_u sourcePos,
                                               scr_block_s* block);

static void EmitVariableExpression(scriptInstance_t inst, sval_u expr, scr_block_s* block)
{
    switch (NodeType(expr))
    {
    case NODE_LocalVariable:
        EmitLocalVariable(inst, expr, block);
        break;
    case NODE_ArrayVariable:
        // The index comes first and the array last, so that OP_EvalArray directly follows the read
        // of the array and can merge with it. a[2] on a local becomes OP_GetByte 2 and
        // OP_EvalLocalArrayCached with the index of a. Two entries go in and one comes out, hence
        // -1.
        EmitExpression(inst, expr.node[2], block);
        EmitPrimitiveExpression(inst, expr.node[1], block);
        EmitOpcode(inst, OP_EvalArray, -1, 0);
        AddOpcodePos(inst, expr.node[4].sourcePosValue, 0);
        break;
    case NODE_FieldVariable:
        // The object goes to its own slot and not to the operand stack, so reading the field adds
        // an entry.
        EmitPrimitiveExpressionFieldObject(inst, expr.node[1], expr.node[3], block);
        EmitOpcode(inst, OP_EvalFieldVariable, 1, 0);
        EmitCanonicalString(inst, expr.node[2].stringValue);
        AddOpcodePos(inst, expr.node[3].sourcePosValue, 0);
        break;
    case NODE_Object:
        EmitObject(inst, expr.node[1], expr.node[2]);
        break;
    case NODE_SelfField:
        CompileError(inst, expr.node[2].sourcePosValue, "%s",
                     gScrCompilePub[inst].script_loading
                         ? "self field can only be used in the script debugger"
                         : "self field in assignment expression not currently supported");
        break;
    default:
        break;
    }
}

static void EmitDebuggerOnlyLvalueError(scriptInstance_t inst, sval_u sourcePos)
{
    CompileError(inst, sourcePos.sourcePosValue, "%s",
                 gScrCompilePub[inst].script_loading
                     ? "$ and self field can only be used in the script debugger"
                     : "not an lvalue");
}

static void EmitVariableExpressionRef(scriptInstance_t inst, sval_u expr, scr_block_s* block);

// Emits the base of an element assignment as a reference, so that the element can be created in
// place. Only variables and the game array can be such a base; a call result or a literal cannot.
static void EmitArrayPrimitiveExpressionRef(scriptInstance_t inst, sval_u expr, sval_u sourcePos,
                                            scr_block_s* block)
{
    switch (NodeType(expr))
    {
    case NODE_VariableExpression:
        EmitVariableExpressionRef(inst, expr.node[1], block);
        break;
    case NODE_Game:
        EmitOpcode(inst, OP_GameRef, 1, 0);
        AddOpcodePos(inst, expr.node[1].sourcePosValue, 0);
        break;
    default:
        CompileError(inst, sourcePos.sourcePosValue, "not an lvalue");
        break;
    }
}

static void EmitVariableExpressionRef(scriptInstance_t inst, sval_u expr, scr_block_s* block)
{
    switch (NodeType(expr))
    {
    case NODE_LocalVariable:
    {
        // This is a write, so the variable may be created and is marked as initialised. Under
        // forceNotCreate it must already have a value.
        const int index = Scr_FindLocalVarIndex(inst, expr.node[1].stringValue, expr.node[2], true, block);
        if (index == 0)
        {
            // Offset 0, because the reference is kept apart from the operand stack. Distance 0 is
            // the variable created last and has a short form.
            EmitOpcode(inst, OP_EvalLocalVariableRefCached0, 0, 0);
        }
        else
        {
            EmitOpcode(inst, OP_EvalLocalVariableRefCached, 0, 0);
            EmitByte(inst, index);
        }
        AddOpcodePos(inst, expr.node[2].sourcePosValue, 1);
        break;
    }
    case NODE_ArrayVariable:
        // Same order as for a read: index first, then the reference to the array, so that the
        // opcode behind it can merge with a local reference. The index is the entry it removes.
        EmitExpression(inst, expr.node[2], block);
        EmitArrayPrimitiveExpressionRef(inst, expr.node[1], expr.node[3], block);
        EmitOpcode(inst, OP_EvalArrayRef, -1, 0);
        AddOpcodePos(inst, expr.node[4].sourcePosValue, 0);
        break;
    case NODE_FieldVariable:
        EmitPrimitiveExpressionFieldObject(inst, expr.node[1], expr.node[3], block);
        EmitOpcode(inst, OP_EvalFieldVariableRef, 0, 0);
        EmitCanonicalString(inst, expr.node[2].stringValue);
        AddOpcodePos(inst, expr.node[3].sourcePosValue, 0);
        break;
    case NODE_Object:
    case NODE_SelfField:
        EmitDebuggerOnlyLvalueError(inst, expr.node[2]);
        break;
    default:
        break;
    }
}

// Assigning undefined to an element or field clears it; false when the assignment must be compiled.
static bool EmitClearVariableExpression(scriptInstance_t inst, sval_u expr, sval_u rhsSourcePos,
                                        scr_block_s* block)
{
    switch (NodeType(expr))
    {
    case NODE_LocalVariable:
        // A local takes the normal way, which creates the variable and marks it as initialised;
        // clearing would do neither.
        return false;
    case NODE_ArrayVariable:
        EmitExpression(inst, expr.node[2], block);
        EmitArrayPrimitiveExpressionRef(inst, expr.node[1], expr.node[3], block);
        EmitOpcode(inst, OP_ClearArray, -1, 0);
        AddOpcodePos(inst, rhsSourcePos.sourcePosValue, 0);
        return true;
    case NODE_FieldVariable:
        EmitPrimitiveExpressionFieldObject(inst, expr.node[1], expr.node[3], block);
        EmitOpcode(inst, OP_ClearFieldVariable, 0, 0);
        EmitCanonicalString(inst, expr.node[2].stringValue);
        AddOpcodePos(inst, rhsSourcePos.sourcePosValue, 0);
        return true;
    case NODE_Object:
    case NODE_SelfField:
        EmitDebuggerOnlyLvalueError(inst, expr.node[2]);
        return true;
    default:
        return true;
    }
}

// Emits an expression as the object of a field access. It ends up in the object slot, not on the
// operand stack, so the net depth is unchanged. self, level and anim have opcodes for this, while
// calls and variables leave a value that must be cast.
static void EmitPrimitiveExpressionFieldObject(scriptInstance_t inst, sval_u expr, sval_u sourcePos,
                                               scr_block_s* block)
{
    switch (NodeType(expr))
    {
    case NODE_ExpressionList:
    {
        const sval_u list = expr.node[1];
        if (ArgCount(list) == 1)
        {
            // Looks through parentheses, so (self).x compiles like self.x. Only a single primitive
            // inside is accepted; an operator expression cannot yield an object.
            const sval_u inner = ArgsBegin(list)[0].node[0];
            if (NodeType(inner) == NODE_PrimitiveExpression)
            {
                EmitPrimitiveExpressionFieldObject(inst, inner.node[1], inner.node[2], block);
                return;
            }
        }
        CompileError(inst, sourcePos.sourcePosValue, "not an object");
        return;
    }
    case NODE_CallExpression:
        EmitCallExpression(inst, expr.node[1], false, block);
        EmitCastFieldObject(inst, sourcePos);
        return;
    case NODE_VariableExpression:
        EmitVariableExpression(inst, expr.node[1], block);
        EmitCastFieldObject(inst, sourcePos);
        return;
    case NODE_Self:
        EmitOpcode(inst, OP_SelfObject, 0, 0);
        AddOpcodePos(inst, expr.node[1].sourcePosValue, 1);
        return;
    case NODE_Level:
        EmitOpcode(inst, OP_LevelObject, 0, 0);
        return;
    case NODE_Anim:
        EmitOpcode(inst, OP_AnimObject, 0, 0);
        return;
    default:
        CompileError(inst, sourcePos.sourcePosValue, "not an object");
        return;
    }
}

// True means a constant was put in constValue and nothing was emitted for it, so the caller must
// fold, push or emit it. False means the value comes from emitted code, or an error was raised,
// and constValue must not be read.
static bool EmitOrEvalPrimitiveExpression(scriptInstance_t inst, sval_u expr,
                                          VariableCompileValue* constValue, scr_block_s* block)
{
    if (Scr_EvalLiteral(expr, constValue))
        return true;
    switch (NodeType(expr))
    {
    case NODE_VariableExpression:
        EmitVariableExpression(inst, expr.node[1], block);
        return false;
    case NODE_Function:
        EmitOpcode(inst, OP_GetFunction, 1, 0);
        EmitFunction(inst, expr.node[1], expr.node[2]);
        return false;
    case NODE_CallExpression:
        EmitCallExpression(inst, expr.node[1], false, block);
        return false;
    case NODE_Self:
        EmitOpcode(inst, OP_Self, 1, 0);
        AddOpcodePos(inst, expr.node[1].sourcePosValue, 1);
        return false;
    case NODE_Level:
        EmitOpcode(inst, OP_Level, 1, 0);
        return false;
    case NODE_Game:
        EmitOpcode(inst, OP_Game, 1, 0);
        return false;
    case NODE_Anim:
        EmitOpcode(inst, OP_Anim, 1, 0);
        return false;
    case NODE_ExpressionList:
        return EmitOrEvalPrimitiveExpressionList(inst, expr.node[1], expr.node[2], constValue, block);
    case NODE_Size:
        EmitPrimitiveExpression(inst, expr.node[1], block);
        EmitOpcode(inst, OP_Size, 0, 0);
        AddOpcodePos(inst, expr.node[2].sourcePosValue, 0);
        return false;
    case NODE_EmptyArray:
        EmitOpcode(inst, OP_EmptyArray, 1, 0);
        AddOpcodePos(inst, expr.node[1].sourcePosValue, 1);
        return false;
    case NODE_Animation:
    {
        EmitOpcode(inst, OP_Animation, 1, 0);
        // Space for the animation. Its address is passed on right away, while codePos still points
        // at this operand. In discarded code the operand keeps its placeholder, so nothing refers
        // to bytes that go away.
        EmitInteger(inst, -1);
        if (gScrCompilePub[inst].developer_statement != 2)
            Scr_EmitAnimation(inst, reinterpret_cast<char*>(gScrCompileGlob[inst].codePos),
                              expr.node[1].stringValue, expr.node[2].sourcePosValue);
        Scr_CompileRemoveRefToString(inst, expr.node[1].stringValue);
        return false;
    }
    case NODE_AnimTree:
        // The tree named last by #using_animtree is compiled in as a plain integer. ScriptCompile
        // clears the name per file, so each file has to state its own.
        if (gScrAnimPub[inst].animTreeNames)
            EmitGetInteger(inst, static_cast<int>(gScrAnimPub[inst].animTreeIndex), expr.node[1]);
        else
            CompileError(inst, expr.node[1].sourcePosValue, "#using_animtree was not specified");
        return false;
    case NODE_BreakOn:
        CompileError(inst, expr.node[3].sourcePosValue, "illegal function name");
        return false;
    default:
        return false;
    }
}

static void EmitPrimitiveExpression(scriptInstance_t inst, sval_u expr, scr_block_s* block)
{
    VariableCompileValue constValue;
    if (EmitOrEvalPrimitiveExpression(inst, expr, &constValue, block))
        EmitValue(inst, &constValue);
}

// Layout: left operand, jump, right operand, OP_CastBool. If the left side decides the result, the
// jump lands behind the cast and the right side is not run. The result is not folded even for two
// constants. The depth is counted along the path that goes on to the right side, which takes one
// entry off and puts one back.
static void EmitBoolOrAnd(scriptInstance_t inst, sval_u expr, unsigned int jumpOp, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    EmitExpression(inst, expr.node[1], block);
    EmitOpcode(inst, jumpOp, -1, 0);
    AddOpcodePos(inst, expr.node[5].sourcePosValue, 0);
    EmitShort(inst, 0);
    // Saved now, since emitting the right operand moves codePos.
    unsigned char* operand = glob.codePos;
    unsigned char* next = Here();
    EmitExpression(inst, expr.node[2], block);
    EmitOpcode(inst, OP_CastBool, 0, 0);
    AddOpcodePos(inst, expr.node[4].sourcePosValue, 0);
    PatchForwardShort(inst, operand, next, expr.node[5].sourcePosValue);
}

// Folds two constants or emits both operands and the operator. 2 + 3 becomes the constant 5. In 2
// + x the 2 is left pending, the opcode for x pushes it out first, and the operator follows.
static bool EmitOrEvalBinaryOperatorExpression(scriptInstance_t inst, sval_u expr,
                                               VariableCompileValue* constValue, scr_block_s* block)
{
    const unsigned int op = static_cast<unsigned int>(expr.node[3].intValue);
    VariableCompileValue left, right;
    if (!EmitOrEvalExpression(inst, expr.node[1], &left, block))
    {
        EmitExpression(inst, expr.node[2], block);
    }
    else
    {
        // Pushed before the right side is looked at: if that emits code, the left value has to
        // appear in front of it.
        Scr_PushValue(inst, &left);
        if (EmitOrEvalExpression(inst, expr.node[2], &right, block))
        {
            // Still pending at this point, because a constant right side emitted nothing.
            Scr_PopValue(inst);
            // Uses up the references of both operands. None are added first, unlike in
            // EvalBinaryOperatorExpression, because in this pass the tree gives its references
            // away.
            Scr_EvalBinaryOperator(inst, static_cast<int>(op), &left.value, &right.value);
            if (gScrVarPub[inst].error_message)
            {
                CompileError(inst, expr.node[4].sourcePosValue, "%s", gScrVarPub[inst].error_message);
                return false;
            }
            constValue->value = left.value;
            constValue->sourcePos = expr.node[4];
            return true;
        }
    }
    EmitOpcode(inst, op, -1, 0);
    AddOpcodePos(inst, expr.node[4].sourcePosValue, 0);
    return false;
}

static bool EmitOrEvalExpression(scriptInstance_t inst, sval_u expr, VariableCompileValue* constValue,
                                 scr_block_s* block)
{
    switch (NodeType(expr))
    {
    case NODE_PrimitiveExpression:
        return EmitOrEvalPrimitiveExpression(inst, expr.node[1], constValue, block);
    // The && and || operators always come back as emitted code, so a condition built from them is
    // tested at run time even if its parts are constant.
    case NODE_BoolOrExpression:
        EmitBoolOrAnd(inst, expr, OP_JumpOnTrueExpr, block);
        return false;
    case NODE_BoolAndExpression:
        EmitBoolOrAnd(inst, expr, OP_JumpOnFalseExpr, block);
        return false;
    case NODE_BinaryOperatorExpression:
        return EmitOrEvalBinaryOperatorExpression(inst, expr, constValue, block);
    case NODE_BoolNot:
        EmitExpression(inst, expr.node[1], block);
        EmitOpcode(inst, OP_BoolNot, 0, 0);
        AddOpcodePos(inst, expr.node[2].sourcePosValue, 0);
        return false;
    case NODE_BoolComplement:
        EmitExpression(inst, expr.node[1], block);
        EmitOpcode(inst, OP_BoolComplement, 0, 0);
        AddOpcodePos(inst, expr.node[2].sourcePosValue, 0);
        return false;
    default:
        return false;
    }
}

// For callers that need the value on the operand stack and have no use for a constant.
static void EmitExpression(scriptInstance_t inst, sval_u expr, scr_block_s* block)
{
    VariableCompileValue constValue;
    if (EmitOrEvalExpression(inst, expr, &constValue, block))
        EmitValue(inst, &constValue);
}

// Arguments are emitted from last to first: f(a, b) pushes b, then a, which leaves a on top. The
// returned count goes into the call opcode and its stack offset, so it has to match what was
// pushed.
static int EmitExpressionList(scriptInstance_t inst, sval_u exprlist, scr_block_s* block)
{
    int count = 0;
    for (sval_u* e = ArgsBegin(exprlist); e; e = Next(e), ++count)
        EmitExpression(inst, e[0].node[0], block);
    return count;
}

// ---- calls and function references -----------------------------------------------------------------

namespace
{
// What a discarded piece of developer code restores: the program position and the opcodes a merge
// would look at, so nothing after it merges with bytes that are gone.
struct ScrDevDiscard
{
    void* pos;
    unsigned char* opcodePos;
    unsigned char* prevOpcodePos;

    // Taken before the developer code is emitted. The checksum is not part of it;
    // EmitDeveloperStatementList and EmitThread save that themselves.
    void Remember(scriptInstance_t inst)
    {
        pos = TempMalloc(0);
        opcodePos = gScrCompilePub[inst].opcodePos;
        prevOpcodePos = gScrCompileGlob[inst].prevOpcodePos;
    }
    // Moves the program end back, so the next code overwrites the discarded bytes. Without the two
    // opcode positions, the next opcode could be merged into one that no longer exists.
    void Discard(scriptInstance_t inst) const
    {
        TempMemorySetPos(pos);
        gScrCompilePub[inst].opcodePos = opcodePos;
        gScrCompileGlob[inst].prevOpcodePos = prevOpcodePos;
    }
};
} // namespace

BuiltinFunction GetFunction(scriptInstance_t inst, const char** pName, int* type)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (g_scrTestGetFunction)
        return g_scrTestGetFunction(inst, pName, type);
#endif
    // The server and client scripts have separate sets of builtins, so one name can mean different
    // functions in the two instances.
    return inst == SCRIPTINSTANCE_SERVER ? Scr_GetFunction(pName, type) : CScr_GetFunction(pName, type);
}

BuiltinMethod GetMethod(scriptInstance_t inst, const char** pName, int* type)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (g_scrTestGetMethod)
        return g_scrTestGetMethod(inst, pName, type);
#endif
    return inst == SCRIPTINSTANCE_SERVER ? Scr_GetMethod(pName, type) : CScr_GetMethod(pName, type);
}

// Gives the function a small index that fits the call's 16-bit operand, where a pointer would not.
// A function already in the table keeps its index. The check for a full table comes after the
// search, so known functions still work when it is full.
static int AddFunction(scriptInstance_t inst, ScrBuiltin func)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    for (int i = 0; i < pub.func_table_size; ++i)
        if (pub.func_table[i].function == func.function)
            return i;
    if (pub.func_table_size == SCR_FUNC_TABLE_SIZE)
        Com_Error(ERR_DROP, PLAIN_TEXT "SCR_FUNC_TABLE_SIZE exceeded");
    pub.func_table[pub.func_table_size] = func;
    return pub.func_table_size++;
}

// The name of a plain call that may be a builtin: no thread, no pointer, no file part, and not a
// function of this file.
static unsigned int Scr_GetBuiltin(scriptInstance_t inst, sval_u target)
{
    // A return of 0 means the call goes to EmitScriptCall; a name returned here is only a
    // candidate and still has to be found by Scr_LookupBuiltin.
    if (NodeType(target) != NODE_ScriptFunctionCall)
        return 0;
    const sval_u func = target.node[1];
    if (NodeType(func) != NODE_Function)
        return 0;
    const sval_u name = func.node[1];
    if (NodeType(name) != NODE_LocalFunction)
        return 0;
    // A function of this file wins over a builtin of the same name, even when it is defined
    // further down, since SpecifyThread has registered all names before any code is emitted.
    // Functions from included files are not looked at here.
    if (FindVariable(inst, gScrCompileGlob[inst].filePosId, name.node[1].stringValue))
        return 0;
    return name.node[1].stringValue;
}

// A builtin through the instance's cache; type gets whether it is developer only.
static ScrBuiltin Scr_LookupBuiltin(scriptInstance_t inst, unsigned int name, bool method, int* type)
{
    const unsigned int cache = method ? gScrCompilePub[inst].builtinMeth : gScrCompilePub[inst].builtinFunc;
    ScrBuiltin func;
    const unsigned int id = FindVariable(inst, cache, name);
    if (id)
    {
        const VariableValue v = Scr_EvalVariable(inst, id);
        // Function pointers are copied bytewise to and from the data pointer of a variable,
        // because a plain cast between the two kinds is not guaranteed by the language.
        std::memcpy(&func, &v.u.codePosValue, sizeof(func));
        *type = v.type != VAR_CODEPOS;
        return func;
    }
    const char* text = StringText(inst, name);
    *type = 0;
    if (method)
        func.method = GetMethod(inst, &text, type);
    else
        func.function = GetFunction(inst, &text, type);
    // A name that was not found is stored too, with a null pointer, so later calls of the same
    // script function do not search the builtins again. The variable's type carries the developer
    // flag.
    VariableValue value;
    std::memcpy(&value.u.codePosValue, &func, sizeof(func));
    value.type = *type ? VAR_DEVELOPER_CODEPOS : VAR_CODEPOS;
    SetNewVariableValue(inst, GetNewVariable(inst, cache, name), &value);
    return func;
}

// Treats a developer builtin in normal code as if it stood in a developer block: level 1 keeps the
// code and marks it, level 2 emits it for later removal. Inside a developer block nothing has to
// be done, and type is cleared so that the caller does not end a block it did not begin.
static void Scr_BeginDevScript(scriptInstance_t inst, int* type, ScrDevDiscard* saved)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    if (pub.developer_statement)
    {
        *type = 0;
        return;
    }
    if (gScrVarPub[inst].developer_script)
    {
        pub.developer_statement = 1;
    }
    else
    {
        saved->Remember(inst);
        pub.developer_statement = 2;
    }
}

// Must be paired with a begin that left type set; only then are the saved positions valid and the
// level this call's own.
static void Scr_EndDevScript(scriptInstance_t inst, const ScrDevDiscard* saved)
{
    gScrCompilePub[inst].developer_statement = 0;
    if (!gScrVarPub[inst].developer_script)
        saved->Discard(inst);
}

// A builtin call; false when the name is no builtin and the call is a script call.
static bool EmitBuiltinCall(scriptInstance_t inst, sval_u obj, unsigned int name, sval_u args,
                            sval_u sourcePos, bool method, bool isStatement, scr_block_s* block)
{
    int type;
    const ScrBuiltin func = Scr_LookupBuiltin(inst, name, method, &type);
    // Nothing has been emitted up to here, so the caller can go on with a script call. Methods are
    // tested through the same member.
    if (!func.function)
        return false;
    ScrDevDiscard saved{};
    if (type)
    {
        Scr_BeginDevScript(inst, &type, &saved);
        // When developer code is left out, there would be no value for the surrounding expression,
        // so such a call is allowed only as a statement of its own.
        if (type && !isStatement)
            CompileError(
                inst, sourcePos.sourcePosValue,
                "return value of developer command can not be accessed if not in a /# ... #/ comment");
    }
    // Arguments first, then the object, which is therefore on top when the method is called.
    const int argCount = EmitExpressionList(inst, args, block);
    if (method)
        EmitPrimitiveExpression(inst, obj, block);
    if (argCount >= 256)
        CompileError(inst, sourcePos.sourcePosValue, "parameter count exceeds 256");
    // The code refers to the function by its table index, so the parser's reference on the name is
    // no longer needed.
    Scr_CompileRemoveRefToString(inst, name);
    if (method)
    {
        // Up to five arguments are encoded in the opcode, more need a count byte. A method takes
        // its arguments and the object and leaves a result: with two arguments three entries go
        // and one comes, hence -2. A function has no object, so its offset is one higher.
        if (argCount <= 5)
        {
            EmitOpcode(inst, OP_CallBuiltinMethod0 + argCount, -argCount, 1);
        }
        else
        {
            EmitOpcode(inst, OP_CallBuiltinMethod, -argCount, 1);
            EmitByte(inst, argCount);
        }
    }
    else if (argCount <= 5)
    {
        EmitOpcode(inst, OP_CallBuiltin0 + argCount, 1 - argCount, 1);
    }
    else
    {
        EmitOpcode(inst, OP_CallBuiltin, 1 - argCount, 1);
        EmitByte(inst, argCount);
    }
    AddOpcodePos(inst, sourcePos.sourcePosValue, 9);
    EmitShort(inst, AddFunction(inst, func));
    // A call leaves a result; as a statement nobody takes it, and it must be dropped to keep the
    // stack level.
    if (isStatement)
        EmitOpcode(inst, OP_DecTop, -1, 0);
    if (type)
        Scr_EndDevScript(inst, &saved);
    return true;
}

// A script call of the target (a plain call or a thread call); obj is emitted for method calls.
static void EmitScriptCall(scriptInstance_t inst, const sval_u* obj, sval_u target, sval_u args,
                           bool isStatement, scr_block_s* block)
{
    const bool thread = NodeType(target) == NODE_ScriptThreadCall;
    const sval_u func = target.node[1];
    const bool pointer = NodeType(func) == NODE_FunctionPointer;
    // The marker takes one entry below the arguments. The offsets of the call opcodes are chosen
    // so that one result remains: a method with n arguments has 1 + n + 1 entries on the stack and
    // the opcode takes n + 1. Through a pointer there is one more entry on both sides.
    if (!thread)
        EmitOpcode(inst, OP_PreFunctionCall, 1, 0);
    const int n = EmitExpressionList(inst, args, block);
    if (obj)
        EmitPrimitiveExpression(inst, *obj, block);
    if (pointer)
        EmitExpression(inst, func.node[1], block);
    const sval_u funcPos = thread ? target.node[3] : target.node[2];
    if (!thread)
    {
        if (pointer)
            EmitOpcode(inst, obj ? OP_ScriptMethodCallPointer : OP_ScriptFunctionCallPointer,
                       obj ? -n - 2 : -n - 1, 3);
        else
            EmitOpcode(inst, obj ? OP_ScriptMethodCall : OP_ScriptFunctionCall, obj ? -n - 1 : -n, 3);
        AddOpcodePos(inst, funcPos.sourcePosValue, 3);
        if (!pointer)
            EmitFunction(inst, func.node[1], func.node[2]);
    }
    else
    {
        // Threads have no marker, so their offsets are one higher than those of calls: n arguments
        // and an object, minus n, again leave one entry.
        if (pointer)
            EmitOpcode(inst, obj ? OP_ScriptMethodThreadCallPointer : OP_ScriptThreadCallPointer,
                       obj ? -n - 1 : -n, 2);
        else
            EmitOpcode(inst, obj ? OP_ScriptMethodThreadCall : OP_ScriptThreadCall, obj ? -n : 1 - n, 2);
        AddOpcodePos(inst, funcPos.sourcePosValue, 3);
        if (!pointer)
            EmitFunction(inst, func.node[1], func.node[2]);
        // Without the marker the interpreter cannot see where the arguments begin, so the count is
        // written out.
        EmitInteger(inst, n);
    }
    if (isStatement)
        EmitOpcode(inst, OP_DecTop, -1, 0);
}

// A method call has the object in slot 1, which moves the target and the arguments up by one slot.
// The builtin is tried first; if it is refused, no code has been written and the script call
// starts from the same state.
static void EmitCallExpression(scriptInstance_t inst, sval_u expr, bool isStatement, scr_block_s* block)
{
    if (NodeType(expr) == NODE_Call)
    {
        const sval_u target = expr.node[1];
        const unsigned int name = Scr_GetBuiltin(inst, target);
        if (name &&
            EmitBuiltinCall(inst, sval_u{}, name, expr.node[2], target.node[2], false, isStatement, block))
            return;
        EmitScriptCall(inst, nullptr, target, expr.node[2], isStatement, block);
        return;
    }
    const sval_u obj = expr.node[1];
    const sval_u target = expr.node[2];
    const unsigned int name = Scr_GetBuiltin(inst, target);
    if (name && EmitBuiltinCall(inst, obj, name, expr.node[3], expr.node[4], true, isStatement, block))
        return;
    EmitScriptCall(inst, &obj, target, expr.node[3], isStatement, block);
}

// Notes that this file needs another one, to be loaded by ScriptCompile after emission. The entry
// takes over the reference on the filename. For an #include the two ids are left unset, so callers
// must not read them.
static void AddFilePrecache(scriptInstance_t inst, unsigned int filename, unsigned int sourcePos,
                            bool include, unsigned int* filePosId, unsigned int* fileCountId)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    // The position and reference objects are created even if the other file has not been compiled,
    // so that references can be recorded under it now and linked when it is finished. They are
    // needed in both emissions of a compound assignment, so this comes before the early return.
    if (!include)
    {
        *filePosId = GetObject(inst, GetVariable(inst, pub.scriptsPos, filename));
        *fileCountId = GetObject(inst, GetVariable(inst, pub.scriptsCount, filename));
    }
    if (!include && glob.bConstRefCount)
    {
        // The target of a compound assignment is emitted twice; the parser counted its far reference
        // once, so only the second emission makes the entry.
        SL_RemoveRefToString(inst, filename);
        return;
    }
    // Null means the parser counted no includes or far references for this file, so no entries
    // were reserved.
    PrecacheEntry* entry = glob.precachescriptList;
    if (!entry)
        Com_Error(ERR_DROP, "MAX_PRECACHE_ENTRIES exceeded");
    entry->filename = static_cast<uint16_t>(filename);
    entry->include = include;
    entry->sourcePos = sourcePos;
    glob.precachescriptList = entry + 1;
}

// Writes the 4-byte position of a script function. If the position is known, it goes in directly.
// Otherwise a placeholder is written and its address is recorded under the function's name, for
// LinkThread to fill in.
static void EmitFunction(scriptInstance_t inst, sval_u func, sval_u sourcePos)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    const bool far = NodeType(func) == NODE_FarFunction;
    // The operand would vanish with the discarded code, so neither an operand nor a reference is
    // made, and the strings are released.
    if (pub.developer_statement == 2)
    {
        if (far)
        {
            Scr_CompileRemoveRefToString(inst, func.node[1].stringValue);
            Scr_CompileRemoveRefToString(inst, func.node[2].stringValue);
            // No entry is made for this far reference, so the parser's count goes down to match;
            // ScriptCompile walks as many entries as the count says. The first emission of a
            // compound assignment does not lower it, since the reference was counted once.
            if (!glob.bConstRefCount)
                --pub.far_function_count;
        }
        else
        {
            Scr_CompileRemoveRefToString(inst, func.node[1].stringValue);
        }
        return;
    }
    unsigned int name;
    unsigned int countId;
    int placeholder = 0;
    if (!far)
    {
        name = func.node[1].stringValue;
        countId = glob.fileCountId;
        CompileTransferRefToString(inst, name, 2);
    }
    else
    {
        const unsigned int path = func.node[1].stringValue;
        name = func.node[2].stringValue;
        const unsigned int file = Scr_CreateCanonicalFilename(inst, StringText(inst, path));
        Scr_CompileRemoveRefToString(inst, path);
        // A file has a value here only after ScriptCompile has finished it. A file still being
        // compiled, for instance when two files call each other, counts as not compiled and gets a
        // recorded reference.
        const unsigned int scriptId = FindVariable(inst, pub.loadedscripts, file);
        const bool compiled = scriptId && GetValueType(inst, scriptId) != VAR_UNDEFINED;
        unsigned int posId;
        // Done for compiled files as well, because the number of entries must match the parser's
        // count.
        AddFilePrecache(inst, file, sourcePos.sourcePosValue, false, &posId, &countId);
        CompileTransferRefToString(inst, name, 2);
        if (compiled)
        {
            const unsigned int id = FindVariable(inst, posId, name);
            if (!id)
            {
                CompileError(inst, sourcePos.sourcePosValue, "unknown function");
                return;
            }
            const VariableValue pos = Scr_EvalVariable(inst, id);
            if (pos.type == VAR_DEVELOPER_CODEPOS && !pub.developer_statement)
            {
                CompileError(inst, sourcePos.sourcePosValue,
                             "normal script cannot reference a function in a /# ... #/ comment");
                return;
            }
            EmitCodepos(inst, pos.u.codePosValue);
            return;
        }
        // Tells a far reference from a local one, which holds 0. LinkThread uses it to keep far
        // calls from being satisfied by a function that the target file merely includes.
        placeholder = 1;
    }
    EmitInteger(inst, placeholder);
    const unsigned int listId = GetObject(inst, GetVariable(inst, countId, name));
    // References to one name form a list: element 0 holds their number, elements 1 to n the
    // addresses of the operands. A new list has no number yet and counts as 0. For the third
    // reference n is 2, the address goes to element 3 and element 0 becomes 3.
    const unsigned int countVar = GetArrayVariable(inst, listId, 0);
    const int n =
        GetValueType(inst, countVar) == VAR_INT ? GetVariableValueAddress(inst, countVar)->intValue : 0;
    VariableValue ref;
    // The type tells whether the reference comes from developer code, which is allowed to call
    // developer functions.
    ref.type = pub.developer_statement ? VAR_DEVELOPER_CODEPOS : VAR_CODEPOS;
    ref.u.codePosValue = reinterpret_cast<const char*>(glob.codePos);
    SetNewVariableValue(inst, GetNewArrayVariable(inst, listId, n + 1), &ref);
    VariableValue count;
    count.type = VAR_INT;
    count.u.intValue = n + 1;
    SetVariableValue(inst, countVar, &count);
}

// ---- statements ------------------------------------------------------------------------------------

static void EmitStatement(scriptInstance_t inst, sval_u val, bool lastStatement, unsigned int endSourcePos,
                          scr_block_s* block);

static bool Scr_IsLastStatement(scriptInstance_t inst, sval_u* rest)
{
    if (!rest)
        return true;
    // With developer scripts on, the rest of the list produces code, so the statement is not the
    // last one. With them off, trailing developer blocks leave nothing behind and can be passed
    // over.
    if (gScrVarPub[inst].developer_script)
        return false;
    for (; rest; rest = Next(rest))
        if (NodeType(rest[0]) != NODE_DeveloperStatementList)
            return false;
    return true;
}

static void EmitStatementList(scriptInstance_t inst, sval_u list, bool lastStatement,
                              unsigned int endSourcePos, scr_block_s* block)
{
    // A statement is last only if its list is last too and nothing follows that leaves code.
    // Branches then end the thread on the spot instead of jumping to the end of the function.
    for (sval_u* e = ItemsBegin(list); e; e = Next(e))
        EmitStatement(inst, e[0], lastStatement && Scr_IsLastStatement(inst, Next(e)), endSourcePos, block);
}

// The value is emitted before the target. Thus x = x + 1 with a new x is reported as
// uninitialised, because x is marked only when the reference is made. It also puts the reference
// opcode right before the store, where the two can merge.
static void EmitAssignmentStatement(scriptInstance_t inst, sval_u var, sval_u expr, sval_u sourcePos,
                                    sval_u rhsSourcePos, scr_block_s* block)
{
    if (NodeType(expr) == NODE_PrimitiveExpression && NodeType(expr.node[1]) == NODE_Undefined &&
        EmitClearVariableExpression(inst, var, rhsSourcePos, block))
        return;
    EmitExpression(inst, expr, block);
    EmitVariableExpressionRef(inst, var, block);
    EmitSetVariableField(inst, sourcePos);
}

// Event name and object are pushed and taken by the wait. Behind it come the opcodes that run
// after waking up: one per variable to receive a parameter, then one that drops the parameters
// nobody took.
static void EmitWaittillStatement(scriptInstance_t inst, sval_u obj, sval_u list, sval_u waitPos,
                                  scr_block_s* block)
{
    sval_u* e = ItemsBegin(list);
    EmitExpression(inst, e[0].node[0], block);
    EmitPrimitiveExpression(inst, obj, block);
    EmitOpcode(inst, OP_Waittill, -2, 0);
    AddOpcodePos(inst, waitPos.sourcePosValue, 3);
    for (e = Next(e); e; e = Next(e))
    {
        // Fetched per variable, right before its opcode: creating one variable shifts the distance
        // of the others.
        const int index = Scr_FindLocalVarIndex(inst, e[0].node[0].stringValue, e[0].node[1], true, block);
        EmitOpcode(inst, OP_SafeSetWaittillVariableFieldCached, 0, 0);
        EmitByte(inst, index);
    }
    EmitOpcode(inst, OP_ClearParams, 0, 0);
}

// The values to match are emitted first, then the event name and the object, so the last two are
// on top. The name is the first item of the list and is therefore skipped in the loop. The opcode
// takes all n + 2 entries.
static void EmitWaittillmatchStatement(scriptInstance_t inst, sval_u obj, sval_u list, sval_u waitPos,
                                       scr_block_s* block)
{
    sval_u* first = ItemsBegin(list);
    int n = 0;
    for (sval_u* e = Next(first); e; e = Next(e), ++n)
        EmitExpression(inst, e[0].node[0], block);
    // The count is one byte; more would leave the interpreter's stack unbalanced.
    if (n >= 256)
        CompileError(inst, waitPos.sourcePosValue, "parameter count exceeds 256");
    EmitExpression(inst, first[0].node[0], block);
    EmitPrimitiveExpression(inst, obj, block);
    EmitOpcode(inst, OP_WaittillMatch, -2 - n, 0);
    AddOpcodePos(inst, waitPos.sourcePosValue, 3);
    EmitByte(inst, n);
    EmitOpcode(inst, OP_ClearParams, 0, 0);
}

static void EmitNotifyStatement(scriptInstance_t inst, sval_u obj, sval_u list, sval_u notifyPos,
                                scr_block_s* block)
{
    // The marker shows where the parameters end. With the marker, the parameters and the object
    // there are count + 2 entries, and the opcode takes all of them.
    EmitOpcode(inst, OP_PreNotify, 1, 0);
    const int count = EmitExpressionList(inst, list, block);
    EmitPrimitiveExpression(inst, obj, block);
    EmitOpcode(inst, OP_Notify, -2 - count, 0);
    AddOpcodePos(inst, notifyPos.sourcePosValue, 16);
}

// The jump passes over the body together with the code that closes it, because a path that skipped
// the body has no private variables to remove. What the body initialises is not handed to the
// parent, since it may not have run.
static void EmitIfStatement(scriptInstance_t inst, sval_u expr, sval_u stmt, sval_u sourcePos,
                            bool lastStatement, unsigned int endSourcePos, scr_block_s* block,
                            sval_u* ifStatBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    EmitExpression(inst, expr, block);
    EmitOpcode(inst, OP_JumpOnFalse, -1, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
    EmitShort(inst, 0);
    unsigned char* operand = glob.codePos;
    unsigned char* next = Here();
    // Done after the condition is emitted, as the condition may have changed which variables the
    // parent has created.
    Scr_TransferBlock(block, ifStatBlock->block);
    EmitStatement(inst, stmt, lastStatement, endSourcePos, ifStatBlock->block);
    EmitNOP2(inst, lastStatement, endSourcePos, ifStatBlock->block);
    PatchForwardShort(inst, operand, next, sourcePos.sourcePosValue);
}

// Layout: condition, jump to the else part, first branch, jump to the end, second branch.
// Afterwards only the branches that reach the end decide which variables count as initialised.
static void EmitIfElseStatement(scriptInstance_t inst, sval_u expr, sval_u stmt1, sval_u stmt2,
                                sval_u sourcePos, sval_u elseSourcePos, bool lastStatement,
                                unsigned int endSourcePos, scr_block_s* block, sval_u* ifStatBlock,
                                sval_u* elseStatBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    scr_block_s* children[2];
    int count = 0;
    EmitExpression(inst, expr, block);
    EmitOpcode(inst, OP_JumpOnFalse, -1, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
    EmitShort(inst, 0);
    unsigned char* operand1 = glob.codePos;
    unsigned char* next1 = Here();
    Scr_TransferBlock(block, ifStatBlock->block);
    EmitStatement(inst, stmt1, lastStatement, endSourcePos, ifStatBlock->block);
    EmitRemoveLocalVars(inst, ifStatBlock->block, ifStatBlock->block);
    if (!ifStatBlock->block->abortLevel)
        children[count++] = ifStatBlock->block;
    const unsigned int checksum = gScrVarPub[inst].checksum;
    unsigned char* operand2 = nullptr;
    unsigned char* next2 = nullptr;
    if (lastStatement)
    {
        // The first branch ends the function, so no jump over the else part is needed. The zero
        // behind it takes the place of the jump's operand and is not patched.
        EmitEnd(inst);
        EmitInteger(inst, 0);
    }
    else
    {
        EmitOpcode(inst, OP_Jump, 0, 0);
        AddOpcodePos(inst, elseSourcePos.sourcePosValue, 1);
        // This jump has a 32-bit operand, so unlike the forward jump of the condition it needs no
        // range check.
        EmitInteger(inst, 0);
        operand2 = glob.codePos;
        next2 = Here();
    }
    // As in EmitNOP2, the step counts as one whichever opcode was chosen, so the checksum is the
    // same for both.
    gScrVarPub[inst].checksum = checksum + 1;
    // Patched behind the jump, so that a false condition lands on the first byte of the else part.
    PatchForwardShort(inst, operand1, next1, sourcePos.sourcePosValue);
    Scr_TransferBlock(block, elseStatBlock->block);
    EmitStatement(inst, stmt2, lastStatement, endSourcePos, elseStatBlock->block);
    EmitNOP2(inst, lastStatement, endSourcePos, elseStatBlock->block);
    if (!lastStatement)
        WriteI32(operand2, static_cast<int>(Here() - next2));
    if (!elseStatBlock->block->abortLevel)
        children[count++] = elseStatBlock->block;
    Scr_InitFromChildBlocks(children, count, block);
}

// Points the breaks recorded for the current loop or switch at this place, so it must be called
// when the code to continue with comes next. Distances are measured from behind each operand and
// take 32 bits.
static void ConnectBreakStatements(scriptInstance_t inst)
{
    unsigned char* target = Here();
    for (BreakStatementInfo* b = gScrCompileGlob[inst].currentBreakStatement; b; b = b->next)
        WriteI32(b->codePos, static_cast<int>(target - b->nextCodePos));
}

static void ConnectContinueStatements(scriptInstance_t inst)
{
    unsigned char* target = Here();
    for (ContinueStatementInfo* c = gScrCompileGlob[inst].currentContinueStatement; c; c = c->next)
        WriteI32(c->codePos, static_cast<int>(target - c->nextCodePos));
}

// Saves what the surrounding construct knows about break and continue. Loops put all of it back; a
// switch restores just the break half. The list of cases is not included, and EmitSwitchStatement
// saves that one itself.
struct ScrLoopSave
{
    bool bCanBreak;
    BreakStatementInfo* currentBreakStatement;
    bool bCanContinue;
    ContinueStatementInfo* currentContinueStatement;

    explicit ScrLoopSave(const scrCompileGlob_t& g)
        : bCanBreak(g.bCanBreak), currentBreakStatement(g.currentBreakStatement),
          bCanContinue(g.bCanContinue), currentContinueStatement(g.currentContinueStatement)
    {
    }
    void Restore(scrCompileGlob_t& g) const
    {
        g.bCanBreak = bCanBreak;
        g.currentBreakStatement = currentBreakStatement;
        g.bCanContinue = bCanContinue;
        g.currentContinueStatement = currentContinueStatement;
    }
};

// The condition of a loop at its head: true when it is a true number constant and no test is emitted.
static bool EmitLoopCondition(scriptInstance_t inst, sval_u expr, sval_u loopSourcePos, scr_block_s* block)
{
    VariableCompileValue constValue;
    if (!EmitOrEvalExpression(inst, expr, &constValue, block))
        return false;
    // A constant that is not a number is emitted and tested by the loop's jump like a value known
    // at run time.
    if (constValue.value.type != VAR_INT && constValue.value.type != VAR_FLOAT)
    {
        EmitValue(inst, &constValue);
        return false;
    }
    Scr_CastBool(inst, &constValue.value);
    // A loop that could not run even once is treated as a mistake in the script.
    if (!constValue.value.u.intValue)
        CompileError(inst, loopSourcePos.sourcePosValue, "conditional expression cannot be always false");
    return true;
}

static void EmitJumpBack(scriptInstance_t inst, unsigned char* head, sval_u sourcePos)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    EmitOpcode(inst, OP_JumpBack, 0, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
    EmitShort(inst, 0);
    // Counted from behind the operand back to the head: with the head at 0x200 and the operand at
    // 0x240 the distance is 0x42.
    const long distance = glob.codePos + 2 - head;
    if (distance > SCR_MAX_SHORT_JUMP)
        CompileError(inst, sourcePos.sourcePosValue, "jump offset exceeds 65535 bytes");
    WriteU16(glob.codePos, static_cast<unsigned int>(distance));
}

// A loop whose condition is not constantly true leaves through a forward jump patched once the body is
// emitted; one that is can only be left by break, whose blocks are collected for what follows the loop.
static void BeginLoopBody(scriptInstance_t inst, bool constTrue, sval_u sourcePos,
                          unsigned char** exitOperand, unsigned char** exitNext)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    if (constTrue)
        Scr_StartCollection(inst, &glob.breakChildBlocks, &glob.breakChildCount);
    else
    {
        glob.breakChildBlocks = nullptr;
        EmitOpcode(inst, OP_JumpOnFalse, -1, 0);
        AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
        EmitShort(inst, 0);
        *exitOperand = glob.codePos;
        *exitNext = Here();
    }
    // Set after the condition has been emitted, right before the body. The lists start empty, so
    // that only jumps of this loop are patched at its end.
    glob.bCanBreak = true;
    glob.bCanContinue = true;
    glob.currentBreakStatement = nullptr;
    glob.currentContinueStatement = nullptr;
}

// Layout: shared variables created, condition, exit jump, body, jump back. Continue lands on the
// jump back, break lands behind it.
static void EmitWhileStatement(scriptInstance_t inst, sval_u expr, sval_u stmt, sval_u sourcePos,
                               sval_u whileSourcePos, unsigned int endSourcePos, scr_block_s* block,
                               sval_u* whileStatBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    const ScrLoopSave loop(glob);
    const ScrCollectionSave collections(inst, glob);
    glob.bCanBreak = false;
    glob.bCanContinue = false;
    scr_block_s* body = whileStatBlock->block;
    Scr_TransferBlock(block, body);
    // Ahead of the head, so it runs once and not on every round. The first pass handed the names
    // alive at the end of the body to the parent, so they are shared and exist from the start;
    // that is why no removal is emitted before the jump back.
    EmitCreateLocalVars(inst, body);
    // The creation code runs before the condition, so the parent has to count these variables too;
    // otherwise the condition would be compiled with wrong distances.
    block->localVarsCreateCount = body->localVarsCreateCount;
    unsigned char* head = Here();
    const bool constTrue = EmitLoopCondition(inst, expr, whileSourcePos, block);
    glob.breakBlock = body;
    // No statement of the loop follows a continue except the next test, so there is nothing to
    // collect here. A for loop has its step statement and does collect.
    glob.continueChildBlocks = nullptr;
    unsigned char* exitOperand = nullptr;
    unsigned char* exitNext = nullptr;
    BeginLoopBody(inst, constTrue, sourcePos, &exitOperand, &exitNext);
    EmitStatement(inst, stmt, false, endSourcePos, body);
    // A break or continue concerns this loop only and is over at its end; a return stays marked.
    if (body->abortLevel != 3)
        body->abortLevel = 0;
    glob.bCanBreak = false;
    glob.bCanContinue = false;
    ConnectContinueStatements(inst);
    EmitJumpBack(inst, head, whileSourcePos);
    if (exitOperand)
        PatchForwardShort(inst, exitOperand, exitNext, whileSourcePos.sourcePosValue);
    ConnectBreakStatements(inst);
    loop.Restore(glob);
    // Behind an endless loop, control arrives through a break only, so what all breaks have
    // initialised can be relied on. This reads the loop's collection, hence it stands before that
    // is given back.
    if (constTrue)
        Scr_InitFromChildBlocks(glob.breakChildBlocks, *glob.breakChildCount, block);
    collections.Restore(inst, glob);
}

// Layout: start statement, shared variables, condition, exit jump, body, step, jump back. Unlike
// in a while loop, continue lands on the step, so the step's block has to know what holds on all
// paths leading there.
static void EmitForStatement(scriptInstance_t inst, sval_u stmt1, sval_u expr, sval_u stmt2, sval_u stmt,
                             sval_u sourcePos, sval_u forSourcePos, unsigned int endSourcePos,
                             scr_block_s* block, sval_u* forStatBlock, sval_u* forStatPostBlock)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    const ScrLoopSave loop(glob);
    const ScrCollectionSave collections(inst, glob);
    glob.bCanBreak = false;
    glob.bCanContinue = false;
    EmitStatement(inst, stmt1, false, endSourcePos, block);
    scr_block_s* body = forStatBlock->block;
    scr_block_s* post = forStatPostBlock->block;
    Scr_TransferBlock(block, body);
    EmitCreateLocalVars(inst, body);
    block->localVarsCreateCount = body->localVarsCreateCount;
    // After the shared variables are created, so that the step's block starts with the same create
    // count as the body.
    Scr_TransferBlock(block, post);
    unsigned char* head = Here();
    const bool constTrue =
        NodeType(expr) != NODE_Expression || EmitLoopCondition(inst, expr.node[1], forSourcePos, block);
    glob.breakBlock = body;
    Scr_StartCollection(inst, &glob.continueChildBlocks, &glob.continueChildCount);
    unsigned char* exitOperand = nullptr;
    unsigned char* exitNext = nullptr;
    BeginLoopBody(inst, constTrue, sourcePos, &exitOperand, &exitNext);
    EmitStatement(inst, stmt, false, endSourcePos, body);
    // Reaching the end of the body is one more way to the step.
    Scr_AddContinueBlock(inst, body);
    glob.bCanBreak = false;
    glob.bCanContinue = false;
    ConnectContinueStatements(inst);
    // The step may read a variable set in the body if every path to it has set that variable. A
    // continue placed before the assignment makes such a read an error.
    Scr_InitFromChildBlocks(glob.continueChildBlocks, *glob.continueChildCount, post);
    EmitStatement(inst, stmt2, false, endSourcePos, post);
    EmitJumpBack(inst, head, forSourcePos);
    if (exitOperand)
        PatchForwardShort(inst, exitOperand, exitNext, forSourcePos.sourcePosValue);
    ConnectBreakStatements(inst);
    loop.Restore(glob);
    if (constTrue)
        Scr_InitFromChildBlocks(glob.breakChildBlocks, *glob.breakChildCount, block);
    collections.Restore(inst, glob);
}

// Emits the removal of private variables and a jump whose target is filled in at the end of the
// construct. The statement is refused outside a loop or switch, and where the block has already
// ended.
static void EmitBreakOrContinue(scriptInstance_t inst, sval_u sourcePos, scr_block_s* block, bool isBreak)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    if (!(isBreak ? glob.bCanBreak : glob.bCanContinue) || block->abortLevel)
    {
        CompileError(inst, sourcePos.sourcePosValue,
                     isBreak ? "illegal break statement" : "illegal continue statement");
        return;
    }
    if (isBreak)
    {
        // The order counts: both calls ignore a block whose abort level is set, so the level comes
        // last.
        Scr_AddBreakBlock(inst, block);
        // A break may leave several nested blocks at once, so variables go down to what the block
        // of the loop body or case shares.
        EmitRemoveLocalVars(inst, block, glob.breakBlock);
        block->abortLevel = 2;
    }
    else
    {
        Scr_AddContinueBlock(inst, block);
        EmitRemoveLocalVars(inst, block, block);
        block->abortLevel = 1;
    }
    EmitOpcode(inst, OP_Jump, 0, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 1);
    EmitInteger(inst, 0);
    // A recorded jump would be patched later, after other code has taken the place of the
    // discarded bytes.
    if (pub.developer_statement == 2)
        return;
    if (isBreak)
    {
        auto* info = AllocTemp<BreakStatementInfo>();
        *info = {glob.codePos, Here(), glob.currentBreakStatement};
        glob.currentBreakStatement = info;
    }
    else
    {
        auto* info = AllocTemp<ContinueStatementInfo>();
        *info = {glob.codePos, Here(), glob.currentContinueStatement};
        glob.currentContinueStatement = info;
    }
}

// Notes the key and the position where the code of a case begins. New entries go to the front, so
// the list runs from the last case to the first. A default uses key 0. In discarded code nothing
// is noted, since the positions would not last.
static void EmitCaseStatementInfo(scriptInstance_t inst, unsigned int name, sval_u sourcePos)
{
    if (gScrCompilePub[inst].developer_statement == 2)
        return;
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    auto* info = AllocTemp<CaseStatementInfo>();
    *info = {name, Here(), sourcePos.sourcePosValue, glob.currentCaseStatement};
    glob.currentCaseStatement = info;
}

static void EmitCaseStatement(scriptInstance_t inst, sval_u expr, sval_u sourcePos)
{
    switch (NodeType(expr))
    {
    case NODE_Integer:
    {
        const int value = expr.node[1].intValue;
        // Integer keys are mapped into the range of array indices, which lets them share one table
        // with string keys. Numbers outside that range have no key.
        if (!IsValidArrayIndex(inst, value))
        {
            CompileError(inst, sourcePos.sourcePosValue, "case index %d out of range", value);
            return;
        }
        EmitCaseStatementInfo(inst, GetInternalVariableIndex(inst, value), sourcePos);
        return;
    }
    case NODE_String:
        CompileTransferRefToString(inst, expr.node[1].stringValue, 1);
        EmitCaseStatementInfo(inst, expr.node[1].stringValue, sourcePos);
        return;
    default:
        // Only plain integer and string literals count. A negative number is a node of another
        // kind and ends up here too.
        CompileError(inst, sourcePos.sourcePosValue, "case expression must be an int or string");
        return;
    }
}

static void EmitSwitchStatementList(scriptInstance_t inst, sval_u list, bool lastStatement,
                                    unsigned int endSourcePos, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    // The block of the case being compiled, or null before the first case and after a statement
    // that ended one. A null block with a statement to compile means the statement belongs to no
    // case.
    scr_block_s* open = nullptr;
    bool hasDefault = false;
    for (sval_u* e = ItemsBegin(list); e; e = Next(e))
    {
        const sval_u item = e[0];
        const int type = NodeType(item);
        if (type == NODE_CaseStatement || type == NODE_DefaultStatement)
        {
            // The previous case falls through. Its private variables are removed, so the next case
            // begins with the same variables whether it is entered from above or by the switch.
            if (open)
            {
                glob.bCanBreak = false;
                EmitRemoveLocalVars(inst, open, open);
            }
            if (type == NODE_CaseStatement)
            {
                EmitCaseStatement(inst, item.node[1], item.node[2]);
                open = item.node[3].block;
            }
            else
            {
                EmitCaseStatementInfo(inst, 0, item.node[1]);
                open = item.node[2].block;
                hasDefault = true;
            }
            glob.breakBlock = open;
            // Taken from the parent and not from the case above, so a variable set only there is
            // still uninitialised here.
            Scr_TransferBlock(block, open);
            glob.bCanBreak = true;
            continue;
        }
        if (!open)
        {
            CompileError(inst, endSourcePos, "missing case statement");
            return;
        }
        EmitStatement(inst, item, lastStatement && Scr_IsLastStatement(inst, Next(e)), endSourcePos, open);
        if (open->abortLevel)
        {
            open = nullptr;
            glob.bCanBreak = false;
        }
    }
    if (open)
        EmitRemoveLocalVars(inst, open, open);
    // One of the cases is sure to run if there is a default, so what all ways out have initialised
    // holds after the switch. Without one the parent's state is left as it was.
    if (hasDefault)
    {
        if (open)
            Scr_AddBreakBlock(inst, open);
        Scr_InitFromChildBlocks(glob.breakChildBlocks, *glob.breakChildCount, block);
    }
}

// Layout: value, OP_Switch with the distance to the table, the cases, OP_EndSwitch, a 16-bit
// count, then pairs of key and position. The table comes last because its size and the positions
// are known only after the cases are emitted.
static void EmitSwitchStatement(scriptInstance_t inst, sval_u expr, sval_u stmtlist, sval_u sourcePos,
                                bool lastStatement, unsigned int endSourcePos, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    CaseStatementInfo* savedCase = glob.currentCaseStatement;
    const ScrLoopSave loop(glob);
    const ScrCollectionSave collections(inst, glob);
    glob.bCanBreak = false;
    EmitExpression(inst, expr, block);
    EmitOpcode(inst, OP_Switch, -1, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
    EmitInteger(inst, 0);
    unsigned char* switchOperand = glob.codePos;
    unsigned char* switchNext = Here();
    glob.currentCaseStatement = nullptr;
    glob.currentBreakStatement = nullptr;
    Scr_StartCollection(inst, &glob.breakChildBlocks, &glob.breakChildCount);
    glob.breakBlock = nullptr;
    EmitSwitchStatementList(inst, stmtlist, lastStatement, endSourcePos, block);
    EmitOpcode(inst, OP_EndSwitch, 0, 0);
    AddOpcodePos(inst, sourcePos.sourcePosValue, 0);
    EmitShort(inst, 0);
    unsigned char* countPos = glob.codePos;
    // The operand leads from behind itself to the count, which stands in front of the table.
    WriteI32(switchOperand, static_cast<int>(countPos - switchNext));
    int count = 0;
    for (CaseStatementInfo* c = glob.currentCaseStatement; c; c = c->next)
        ++count;
    // The count is 16 bits: a longer table would be read as a shorter one.
    if (count > 0xFFFF)
        Com_Error(ERR_DROP, "MAX_SWITCH_CASES exceeded");
    // An empty table has no padding: the interpreter goes on right after the count.
    unsigned char* table = count ? static_cast<unsigned char*>(TempMallocAlignStrict(0)) : Here();
    for (CaseStatementInfo* c = glob.currentCaseStatement; c; c = c->next)
    {
        EmitInteger(inst, static_cast<int>(c->name));
        EmitCodepos(inst, reinterpret_cast<const char*>(c->codePos));
    }
    WriteU16(countPos, static_cast<unsigned int>(count));
    struct Entry
    {
        uint32_t key;
        uint32_t pos;
    };
    Entry* entries = reinterpret_cast<Entry*>(table);
    // Sorted by falling key as unsigned numbers. The default has key 0 and so ends up last. Key
    // and position move together, as one entry of eight bytes.
    std::stable_sort(entries, entries + count, [](const Entry& a, const Entry& b) { return a.key > b.key; });
    // After sorting, equal keys are neighbours, so one comparison per pair finds them. Two
    // defaults are found too, both having key 0. The message names the case that comes last in the
    // source, since the list starts with it.
    for (int i = 0; i + 1 < count; ++i)
    {
        if (entries[i].key != entries[i + 1].key)
            continue;
        for (CaseStatementInfo* c = glob.currentCaseStatement; c; c = c->next)
        {
            if (c->name == entries[i].key)
            {
                CompileError(inst, c->sourcePos, "duplicate case expression");
                break;
            }
        }
    }
    // Behind the table, so a break jumps over the count and the entries.
    ConnectBreakStatements(inst);
    glob.currentCaseStatement = savedCase;
    // Only the break half is restored. A continue inside the switch belongs to the loop around it
    // and was added to that loop's list; putting the saved continue list back would lose it, and
    // its jump would not be patched.
    glob.bCanBreak = loop.bCanBreak;
    glob.currentBreakStatement = loop.currentBreakStatement;
    collections.Restore(inst, glob);
}

// Compiles the statements of a /# ... #/ block. With developer scripts off, the code is still
// emitted, which finds errors in it and releases its strings, and is then cut off again.
static void EmitDeveloperStatementList(scriptInstance_t inst, sval_u list, sval_u sourcePos,
                                       unsigned int endSourcePos, scr_block_s* block, sval_u* devStatBlock)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    if (pub.developer_statement)
    {
        CompileError(inst, sourcePos.sourcePosValue, "cannot recurse /#");
        return;
    }
    const unsigned int checksum = gScrVarPub[inst].checksum;
    Scr_TransferBlock(block, devStatBlock->block);
    if (gScrVarPub[inst].developer_script)
    {
        pub.developer_statement = 1;
        // Passed as not last, so the block does not end the thread: code behind it must still run.
        EmitStatementList(inst, list, false, endSourcePos, devStatBlock->block);
        EmitRemoveLocalVars(inst, devStatBlock->block, devStatBlock->block);
    }
    else
    {
        ScrDevDiscard saved;
        saved.Remember(inst);
        pub.developer_statement = 2;
        EmitStatementList(inst, list, false, endSourcePos, devStatBlock->block);
        saved.Discard(inst);
    }
    pub.developer_statement = 0;
    // Put back in both modes, so the checksum of a script is the same with and without developer
    // code.
    gScrVarPub[inst].checksum = checksum;
}

// Emits one statement. The operand stack is as deep after it as before; EmitOpcode takes an empty
// stack as the sign that a breakpoint is possible.
static void EmitStatement(scriptInstance_t inst, sval_u val, bool lastStatement, unsigned int endSourcePos,
                          scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    switch (NodeType(val))
    {
    case NODE_AssignmentStatement:
        EmitAssignmentStatement(inst, val.node[1], val.node[2], val.node[3], val.node[4], block);
        break;
    case NODE_CallExpressionStatement:
        EmitCallExpression(inst, val.node[1], true, block);
        break;
    case NODE_ReturnStatement:
        // Marks the rest of the block as dead. An earlier mark is kept, as in the first pass.
        if (!block->abortLevel)
            block->abortLevel = 3;
        EmitExpression(inst, val.node[1], block);
        EmitOpcode(inst, OP_Return, -1, 0);
        AddOpcodePos(inst, val.node[2].sourcePosValue, 1);
        break;
    case NODE_EndStatement:
        if (!block->abortLevel)
            block->abortLevel = 3;
        EmitEnd(inst);
        AddOpcodePos(inst, val.node[1].sourcePosValue, 1);
        break;
    case NODE_WaitStatement:
        EmitExpression(inst, val.node[1], block);
        EmitOpcode(inst, OP_Wait, -1, 0);
        AddOpcodePos(inst, val.node[3].sourcePosValue, 1);
        break;
    case NODE_WaittillFrameEnd:
        EmitOpcode(inst, OP_WaittillFrameEnd, 0, 0);
        AddOpcodePos(inst, val.node[1].sourcePosValue, 1);
        break;
    case NODE_WaittillStatement:
        EmitWaittillStatement(inst, val.node[1], val.node[2], val.node[4], block);
        break;
    case NODE_WaittillmatchStatement:
        EmitWaittillmatchStatement(inst, val.node[1], val.node[2], val.node[4], block);
        break;
    case NODE_NotifyStatement:
        EmitNotifyStatement(inst, val.node[1], val.node[2], val.node[4], block);
        break;
    case NODE_EndOnStatement:
        EmitExpression(inst, val.node[2], block);
        EmitPrimitiveExpression(inst, val.node[1], block);
        EmitOpcode(inst, OP_EndOn, -2, 0);
        AddOpcodePos(inst, val.node[3].sourcePosValue, 0);
        break;
    case NODE_IfStatement:
        EmitIfStatement(inst, val.node[1], val.node[2], val.node[3], lastStatement, endSourcePos, block,
                        &val.node[4]);
        break;
    case NODE_IfElseStatement:
        EmitIfElseStatement(inst, val.node[1], val.node[2], val.node[3], val.node[4], val.node[5],
                            lastStatement, endSourcePos, block, &val.node[6], &val.node[7]);
        break;
    case NODE_WhileStatement:
        EmitWhileStatement(inst, val.node[1], val.node[2], val.node[3], val.node[4], endSourcePos, block,
                           &val.node[5]);
        break;
    case NODE_ForStatement:
        EmitForStatement(inst, val.node[1], val.node[2], val.node[3], val.node[4], val.node[5], val.node[6],
                         endSourcePos, block, &val.node[7], &val.node[8]);
        break;
    case NODE_IncStatement:
    case NODE_DecStatement:
        // x++ needs a value to start from, so the reference may not create x. The flag is cleared
        // right away, because the next assignment may create variables again.
        glob.forceNotCreate = true;
        EmitVariableExpressionRef(inst, val.node[1], block);
        glob.forceNotCreate = false;
        // The new value is pushed, hence +1; the store that follows takes it off.
        EmitOpcode(inst, NodeType(val) == NODE_IncStatement ? OP_Inc : OP_Dec, 1, 0);
        AddOpcodePos(inst, val.node[2].sourcePosValue, 1);
        EmitSetVariableField(inst, val.node[2]);
        break;
    case NODE_BinaryEqualsOperatorExpression:
        // The target is emitted twice, first to read it and then to write it, and the flag keeps
        // its strings alive for the second time. For a[i] += 1 the index code therefore stands in
        // the program twice. The flag is off again before the right side, which is emitted once.
        glob.bConstRefCount = true;
        EmitVariableExpression(inst, val.node[1], block);
        glob.bConstRefCount = false;
        EmitExpression(inst, val.node[2], block);
        EmitOpcode(inst, static_cast<unsigned int>(val.node[3].intValue), -1, 0);
        AddOpcodePos(inst, val.node[4].sourcePosValue, 0);
        EmitVariableExpressionRef(inst, val.node[1], block);
        EmitSetVariableField(inst, val.node[4]);
        break;
    case NODE_StatementList:
        EmitStatementList(inst, val.node[1], lastStatement, endSourcePos, block);
        break;
    case NODE_DeveloperStatementList:
        EmitDeveloperStatementList(inst, val.node[1], val.node[2], endSourcePos, block, &val.node[3]);
        break;
    case NODE_SwitchStatement:
        EmitSwitchStatement(inst, val.node[1], val.node[2], val.node[3], lastStatement, endSourcePos, block);
        break;
    case NODE_BreakStatement:
        EmitBreakOrContinue(inst, val.node[1], block, true);
        break;
    case NODE_ContinueStatement:
        EmitBreakOrContinue(inst, val.node[1], block, false);
        break;
    case NODE_ProfBeginStatement:
    case NODE_ProfEndStatement:
        // Without developer scripts the statement leaves no code; the parser's reference on its
        // name is released either way.
        if (gScrVarPub[inst].developer_script)
        {
            EmitOpcode(inst, NodeType(val) == NODE_ProfBeginStatement ? OP_ProfBegin : OP_ProfEnd, 0, 0);
            EmitByte(inst, 0);
        }
        Scr_CompileRemoveRefToString(inst, val.node[1].stringValue);
        break;
    // Case and default labels are handled by EmitSwitchStatementList. One that arrives here stands
    // outside a switch or inside a nested statement.
    case NODE_CaseStatement:
        CompileError(inst, val.node[2].sourcePosValue, "illegal case statement");
        break;
    case NODE_DefaultStatement:
        CompileError(inst, val.node[1].sourcePosValue, "illegal default statement");
        break;
    default:
        break;
    }
}

// ---- functions and files ---------------------------------------------------------------------------

static void CheckThreadPosition(scriptInstance_t inst, unsigned int posId, unsigned int name,
                                unsigned int sourcePos)
{
    // An undefined value means the name is just being entered; any other value, even one whose
    // position is still null, means it is taken.
    if (GetValueType(inst, posId) == VAR_UNDEFINED)
        return;
    // No source texts are kept, so the file of the first definition cannot be named.
    CompileError(inst, sourcePos, "function '%s' already defined", StringText(inst, name));
}

static void SpecifyThreadPosition(scriptInstance_t inst, unsigned int posId, unsigned int name,
                                  unsigned int sourcePos, int type)
{
    CheckThreadPosition(inst, posId, name, sourcePos);
    VariableValue pos;
    pos.type = type;
    // The name is entered before the code exists; SetThreadPosition fills in the position. The
    // type already tells developer functions from normal ones.
    pos.u.codePosValue = nullptr;
    SetVariableValue(inst, posId, &pos);
}

// Goes over the file's functions before any of them is emitted, so that calls can refer to
// functions further down. It also checks that the developer markers are paired and not nested.
static void SpecifyThread(scriptInstance_t inst, sval_u val)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    switch (NodeType(val))
    {
    case NODE_BeginDeveloperThread:
        if (glob.in_developer_thread)
        {
            CompileError(inst, val.node[1].sourcePosValue, "cannot recurse /#");
            return;
        }
        glob.in_developer_thread = true;
        glob.developer_thread_sourcePos = val.node[1].sourcePosValue;
        return;
    case NODE_EndDeveloperThread:
        if (!glob.in_developer_thread)
        {
            CompileError(inst, val.node[1].sourcePosValue, "#/ has no matching /#");
            return;
        }
        glob.in_developer_thread = false;
        return;
    case NODE_Thread:
        // With developer scripts off, the function will have no code, so its name is left out. A
        // call to it from normal code is then reported as an unknown function.
        if (glob.in_developer_thread && !gScrVarPub[inst].developer_script)
            return;
        SpecifyThreadPosition(inst, GetVariable(inst, glob.filePosId, val.node[1].stringValue),
                              val.node[1].stringValue, val.node[4].sourcePosValue,
                              glob.in_developer_thread ? VAR_DEVELOPER_CODEPOS : VAR_CODEPOS);
        return;
    default:
        return;
    }
}

// Clears what belongs to a single function. The first function of each kind (0 normal, 1
// developer) gets an end opcode in front of it; the later ones follow the end opcode of the
// function before.
static void InitThread(scriptInstance_t inst, int type)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.currentCaseStatement = nullptr;
    glob.bCanBreak = false;
    glob.currentBreakStatement = nullptr;
    glob.bCanContinue = false;
    glob.currentContinueStatement = nullptr;
    glob.breakChildBlocks = nullptr;
    glob.continueChildBlocks = nullptr;
    if (glob.firstThread[type])
    {
        glob.firstThread[type] = false;
        EmitEnd(inst);
        AddOpcodePos(inst, 0, 0);
    }
}

// The name must have been entered by SpecifyThread. It runs after InitThread, so the end opcode
// written there stays outside the function. A raw address is stored and turned into an offset when
// a reference is written.
static void SetThreadPosition(scriptInstance_t inst, unsigned int name)
{
    const unsigned int posId = FindVariable(inst, gScrCompileGlob[inst].filePosId, name);
    GetVariableValueAddress(inst, posId)->codePosValue = static_cast<const char*>(TempMalloc(0));
}

static void EmitThreadInternal(scriptInstance_t inst, sval_u val, scr_block_s* block)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    const unsigned int sourcePos = val.node[4].sourcePosValue;
    // The depth counters are per function, since each is checked against the stack limit on its
    // own.
    glob.cumulOffset = 0;
    glob.maxOffset = 0;
    glob.maxCallOffset = 0;
    CompileTransferRefToString(inst, val.node[1].stringValue, 2);
    AddThreadStartOpcodePos(inst, sourcePos);
    for (sval_u* e = ItemsBegin(val.node[2]); e; e = Next(e))
    {
        // Each parameter creates its variable here, so the distance is normally 0 and the store
        // merges with the creation. A name that was used before in the same parameter list already
        // exists and gives a larger distance, which needs the form with an index.
        const int index = Scr_FindLocalVarIndex(inst, e[0].node[0].stringValue, e[0].node[1], true, block);
        if (index == 0)
        {
            EmitOpcode(inst, OP_SafeSetVariableFieldCached0, 0, 0);
        }
        else
        {
            EmitOpcode(inst, OP_SafeSetVariableFieldCached, 0, 0);
            EmitByte(inst, index);
        }
        AddOpcodePos(inst, e[0].node[1].sourcePosValue, 0);
    }
    // Stands after the last parameter, so it sees what is left once the declared parameters have
    // taken theirs.
    EmitOpcode(inst, OP_CheckClearParams, 0, 0);
    AddOpcodePos(inst, sourcePos, 0);
    EmitStatementList(inst, val.node[3], true, val.node[5].sourcePosValue, block);
    // Written even if the last statement ended the thread, because the false path of an if lands
    // here.
    EmitEnd(inst);
    AddOpcodePos(inst, val.node[5].sourcePosValue, 1);
    // A function with a depth of 20 that makes its deepest call at 10 needs 20 + 320 = 340
    // entries. A call made at depth 64 reaches 2048 by itself and is refused.
    if (glob.maxOffset + 32 * glob.maxCallOffset >= SCR_OPERAND_STACK_LIMIT)
        CompileError(inst, sourcePos, "function exceeds operand stack size");
}

static void EmitThread(scriptInstance_t inst, sval_u val)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    switch (NodeType(val))
    {
    case NODE_BeginDeveloperThread:
        glob.in_developer_thread = true;
        return;
    case NODE_EndDeveloperThread:
        glob.in_developer_thread = false;
        return;
    case NODE_Usingtree:
        if (glob.in_developer_thread)
        {
            CompileError(inst, val.node[2].sourcePosValue,
                         "cannot put #using_animtree inside /# ... #/ comment");
            return;
        }
        // Applies to the functions behind it in the file, since the list is emitted in source
        // order.
        Scr_UsingTree(inst, StringText(inst, val.node[1].stringValue), val.node[3].sourcePosValue);
        Scr_CompileRemoveRefToString(inst, val.node[1].stringValue);
        return;
    case NODE_Thread:
        break;
    default:
        return;
    }
    // The first pass runs right before the function is emitted and leaves its blocks in the tree
    // nodes.
    Scr_CalcLocalVarsThread(inst, val.node[2], val.node[3], &val.node[6]);
    scr_block_s* block = val.node[6].block;
    if (!glob.in_developer_thread)
    {
        InitThread(inst, 0);
        SetThreadPosition(inst, val.node[1].stringValue);
        EmitThreadInternal(inst, val, block);
        return;
    }
    if (gScrVarPub[inst].developer_script)
    {
        pub.developer_statement = 1;
        InitThread(inst, 1);
        SetThreadPosition(inst, val.node[1].stringValue);
        EmitThreadInternal(inst, val, block);
    }
    else
    {
        // The function is compiled to find errors and release its strings, then removed. No
        // position is stored, because SpecifyThread did not enter the name and there is no
        // variable to store it in.
        ScrDevDiscard saved;
        saved.Remember(inst);
        const unsigned int checksum = gScrVarPub[inst].checksum;
        pub.developer_statement = 2;
        InitThread(inst, 1);
        EmitThreadInternal(inst, val, block);
        saved.Discard(inst);
        gScrVarPub[inst].checksum = checksum;
    }
    pub.developer_statement = 0;
}

// Two rounds over the same list: the first enters names and checks the markers, the second emits
// code. The developer flag is tracked in both, so it is reset in between.
static void EmitThreadList(scriptInstance_t inst, sval_u list)
{
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.in_developer_thread = false;
    for (sval_u* e = ItemsBegin(list); e; e = Next(e))
        SpecifyThread(inst, e[0]);
    if (glob.in_developer_thread)
        CompileError(inst, glob.developer_thread_sourcePos, "/# has no matching #/");
    glob.in_developer_thread = false;
    glob.firstThread[0] = true;
    glob.firstThread[1] = true;
    for (sval_u* e = ItemsBegin(list); e; e = Next(e))
        EmitThread(inst, e[0]);
}

// Turns the #include lines into entries. It has to run before the functions are emitted:
// ScriptCompile looks for duplicates in an unbroken run of includes at the front of the entries.
static void EmitIncludeList(scriptInstance_t inst, sval_u list)
{
    for (sval_u* e = ItemsBegin(list); e; e = Next(e))
    {
        const sval_u include = e[0];
        const unsigned int file =
            Scr_CreateCanonicalFilename(inst, StringText(inst, include.node[1].stringValue));
        Scr_CompileRemoveRefToString(inst, include.node[1].stringValue);
        unsigned int posId, countId;
        AddFilePrecache(inst, file, include.node[2].sourcePosValue, true, &posId, &countId);
    }
}

// Writes the position of one function into all operands that wait for it, then empties the list. A
// second call for the same name finds no count and returns. An undefined pos stands for a function
// that does not exist, so each waiting reference is reported at its own place in the code.
static void LinkThread(scriptInstance_t inst, unsigned int listId, const VariableValue* pos,
                       bool allowFarCall)
{
    const unsigned int countId = FindArrayVariable(inst, listId, 0);
    if (!countId)
        return;
    const int n = GetVariableValueAddress(inst, countId)->intValue;
    for (int i = 1; i <= n; ++i)
    {
        const unsigned int refId = FindArrayVariable(inst, listId, i);
        const VariableValue ref = Scr_EvalVariable(inst, refId);
        unsigned char* at = reinterpret_cast<unsigned char*>(const_cast<char*>(ref.u.codePosValue));
        if (pos->type == VAR_DEVELOPER_CODEPOS && ref.type == VAR_CODEPOS)
            CompileError2(inst, reinterpret_cast<const char*>(at),
                          "normal script cannot reference a function in a /# ... #/ comment");
        if (pos->type == VAR_UNDEFINED)
            CompileError2(inst, reinterpret_cast<const char*>(at), "unknown function");
        // Functions taken over from an include serve the file's own calls only. A far call
        // file::f, recognised by its placeholder 1, needs f to be defined in that file.
        if (!allowFarCall && ReadI32(at) == 1)
            CompileError2(inst, reinterpret_cast<const char*>(at), "unknown function");
        WriteI32(at, static_cast<int>(pos->u.codePosValue - ProgramBase(inst)));
        RemoveArrayVariable(inst, listId, i);
    }
    RemoveArrayVariable(inst, listId, 0);
}

// Links the names still waiting after the includes have been dealt with, both calls within the
// file and far calls that other files have recorded for it. Functions nobody refers to are not
// visited. A name without a function gets an undefined position, which LinkThread reports.
static void LinkFile(scriptInstance_t inst, unsigned int filePosId, unsigned int fileCountId)
{
    for (unsigned int id = FindFirstSibling(inst, fileCountId); id; id = FindNextSibling(inst, id))
    {
        const unsigned int posId = FindVariable(inst, filePosId, GetVariableName(inst, id));
        VariableValue pos;
        pos.type = VAR_UNDEFINED;
        pos.u.codePosValue = nullptr;
        if (posId)
            pos = Scr_EvalVariable(inst, posId);
        LinkThread(inst, FindObject(inst, id), &pos, true);
    }
    ClearObject(inst, fileCountId);
}

// Compiles one parsed file. entries is shared by the files being loaded, and entriesCount tells
// how much of it is taken already. Loading a dependency can lead back into this function, so after
// that point the code works with its parameters and locals and not with gScrCompileGlob.
void ScriptCompile(scriptInstance_t inst, sval_u val, unsigned int filePosId, unsigned int fileCountId,
                   unsigned int scriptId, PrecacheEntry* entries, int entriesCount)
{
    scrCompilePub_t& pub = gScrCompilePub[inst];
    scrCompileGlob_t& glob = gScrCompileGlob[inst];
    glob.filePosId = filePosId;
    glob.fileCountId = fileCountId;
    glob.bConstRefCount = false;
    glob.forceNotCreate = false;
    gScrAnimPub[inst].animTreeNames = 0;
    pub.developer_statement = 0;
    // The parser's count of includes and far references. Emission may lower the count, but this
    // many entries stay reserved. With 5 reserved and 2 dropped, 3 are used, and files loaded
    // below start behind all 5.
    const int reserved = pub.far_function_count;
    PrecacheEntry* fileEntries = nullptr;
    if (reserved)
    {
        if (entriesCount + reserved > SCR_MAX_PRECACHE_ENTRIES)
            Com_Error(ERR_DROP, "MAX_PRECACHE_ENTRIES exceeded");
        fileEntries = entries + entriesCount;
    }
    glob.precachescriptList = fileEntries;
    // Includes come first and far references follow as the functions are emitted, so the entries
    // keep that order.
    EmitIncludeList(inst, val.node[0]);
    EmitThreadList(inst, val.node[1]);
    pub.programLen = static_cast<int>(static_cast<const char*>(TempMalloc(0)) - ProgramBase(inst));
    // The parse tree and the blocks are not needed from here on, so their memory is free before
    // other files are parsed.
    Scr_ShutdownAllocNode(inst);
    Hunk_ClearTempMemoryHigh();

    // Read before the loop, because compiling other files changes the shared count. It is at most
    // the number reserved.
    const int count = pub.far_function_count;
    // The threads gathered from the included files. A missing file, a duplicate #include or a clash of
    // thread names ends the compile by Com_Error, so the array is released on every way out.
    struct IncludeFunctions
    {
        scriptInstance_t inst;
        unsigned int id;
        void Release()
        {
            // Clearing the id makes a second call harmless: the explicit release further down is
            // followed by the one in the destructor.
            if (!id)
                return;
            ClearObject(inst, id);
            RemoveRefToEmptyObject(inst, id);
            id = 0;
        }
        ~IncludeFunctions() { Release(); }
    } guard{inst, Scr_AllocArray(inst)};
    const unsigned int includeFunctions = guard.id;
    for (int i = 0; i < count; ++i)
    {
        PrecacheEntry& entry = fileEntries[i];
        const unsigned int filename = entry.filename;
        // Returns the object with the other file's functions and their positions, loading the file
        // first if necessary; 0 means the script could not be found.
        const unsigned int posId =
            Scr_LoadScriptInternal(inst, StringText(inst, filename), entries, entriesCount + reserved);
        if (!posId)
            CompileError(inst, entry.sourcePos, "Could not find script '%s'", StringText(inst, filename));
        SL_RemoveRefToString(inst, filename);
        if (!entry.include)
            continue;
        // Looks only at the includes behind this one, so a pair is reported once. The file names
        // are compared by their string values.
        for (int j = i + 1; j < count && fileEntries[j].include; ++j)
            if (fileEntries[j].filename == filename)
                CompileError(inst, fileEntries[j].sourcePos, "Duplicate #include");
        entry.include = false;
        for (unsigned int id = FindFirstSibling(inst, posId); id; id = FindNextSibling(inst, id))
        {
            const unsigned int name = GetVariableName(inst, id);
            const unsigned int own = FindVariable(inst, filePosId, name);
            // An included function may clash neither with one of this file nor with one from
            // another include; the second check below uses the array filled so far.
            if (own)
                CheckThreadPosition(inst, own, name, entry.sourcePos);
            const unsigned int includedId = GetVariable(inst, includeFunctions, name);
            CheckThreadPosition(inst, includedId, name, entry.sourcePos);
            const VariableValue pos = Scr_EvalVariable(inst, id);
            // Here the value only shows that the name is taken. The unchanged pos goes to
            // LinkThread, which needs its type to refuse normal code that calls a developer
            // function.
            VariableValue merged = pos;
            merged.type = VAR_CODEPOS;
            SetVariableValue(inst, includedId, &merged);
            // Links the calls this file makes to the included function. If there were none, the
            // lookup creates an empty list; either way the name is removed, so LinkFile does not
            // look for it among the file's own functions.
            LinkThread(inst, GetObject(inst, GetVariable(inst, fileCountId, name)), &pos, false);
            RemoveVariable(inst, fileCountId, name);
        }
    }
    guard.Release();
    // Runs after all dependencies are loaded, so far calls back into this file, recorded while
    // they were compiled, are linked here as well.
    LinkFile(inst, filePosId, fileCountId);
    VariableValue done;
    done.type = VAR_INT;
    done.u.intValue = 0;
    // Marks the file as compiled, which EmitFunction tests. It comes last, since from then on
    // other files take positions directly from this one instead of leaving a reference to be
    // linked.
    SetVariableValue(inst, scriptId, &done);
}
