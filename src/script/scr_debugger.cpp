// Stepping support for a debugger: where execution goes after an instruction, and walking a function's
// instructions.
#include "script/scr_error.h"
#include "script/scr_opcodes.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstring>

namespace
{
// Operands sit at boundaries counted from base, so pos is moved to its boundary before the read
// and left just past the value. Callers rely on that new position, because offsets are measured
// from it.
int32_t ReadI32(const char*& pos, const char* base)
{
    pos = Scr_Allign4(pos, base);
    int32_t v;
    std::memcpy(&v, pos, 4);
    pos += 4;
    return v;
}

uint16_t ReadU16(const char*& pos, const char* base)
{
    pos = Scr_AlignShort(pos, base);
    uint16_t v;
    std::memcpy(&v, pos, 2);
    pos += 2;
    return v;
}

bool IsObject(const VariableValue* v)
{
    return v->type == VAR_OBJECT;
}

bool IsFunction(const VariableValue* v)
{
    return v->type == VAR_FUNCTION;
}

// The callee's first instruction of a call that would be made, or null.
const char* StepIntoTarget(int opcode, const VariableValue* top, const char* operands, const char* base)
{
    // Operands is a copy of the caller's pointer, so reading a target here leaves the caller's
    // position untouched if it goes on to decode the instruction another way.
    switch (opcode)
    {
    case OP_ScriptFunctionCallNoParams:
    case OP_ScriptFunctionCall:
    case OP_ScriptThreadCall:
        return base + static_cast<uint32_t>(ReadI32(operands, base));
    case OP_ScriptMethodCall:
    case OP_ScriptMethodThreadCall:
        // A method call needs an object on top of the stack. Without one the result is null and
        // the step is treated as an ordinary one.
        return IsObject(top) ? base + static_cast<uint32_t>(ReadI32(operands, base)) : nullptr;
    case OP_ScriptFunctionCallPointer:
    case OP_ScriptThreadCallPointer:
        return IsFunction(top) ? top->u.codePosValue : nullptr;
    case OP_ScriptMethodCallPointer:
    case OP_ScriptMethodThreadCallPointer:
        // The function lies on top and the object it is called on just below it, so both slots
        // must have the right type.
        return IsFunction(top) && IsObject(top - 1) ? top->u.codePosValue : nullptr;
    default:
        return nullptr;
    }
}

const char* SwitchTarget(scriptInstance_t inst, const VariableValue* top, const char* operands,
                         const char* base)
{
    // The offset counts from the byte after itself, which is where operands points once ReadI32
    // has advanced it.
    const int32_t offset = ReadI32(operands, base);
    const char* table = operands + offset;
    const unsigned int count = ReadU16(table, base);
    const char* cases = Scr_Allign4Strict(table, base);
    // Each case takes 8 bytes, a 4-byte key and then a 4-byte position relative to base. With a
    // count of 0 there is no case array to pass, so execution resumes right after the count.
    const char* after = count ? cases + count * 8 : table;
    uint32_t key;
    // Case keys are string ids or internal array indices, so an integer goes through the same
    // index mapping before it is compared.
    if (top->type == VAR_STRING)
        key = top->u.stringValue;
    else if (top->type == VAR_INT && IsValidArrayIndex(inst, top->u.intValue))
        key = GetInternalVariableIndex(inst, top->u.intValue);
    else
        return after;
    for (unsigned int i = 0; i < count; ++i)
    {
        uint32_t caseKey, casePos;
        std::memcpy(&caseKey, cases + i * 8, 4);
        std::memcpy(&casePos, cases + i * 8 + 4, 4);
        if (caseKey == key)
            return base + casePos;
    }
    // A default is stored as the last entry with key 0. It is tried after the scan, so a matching
    // case wins over it.
    if (count)
    {
        uint32_t lastKey, lastPos;
        std::memcpy(&lastKey, cases + (count - 1) * 8, 4);
        std::memcpy(&lastPos, cases + (count - 1) * 8 + 4, 4);
        if (!lastKey)
            return base + lastPos;
    }
    return after;
}
} // namespace

void Scr_TraverseScript(scriptInstance_t inst, const char* pos)
{
    const char* base = gScrVarPub[inst].programBuffer;
    while (Scr_IsInOpcodeMemory(inst, pos))
    {
        // The cast keeps opcode bytes above 127 from turning negative where char is signed.
        const unsigned int opcode = static_cast<uint8_t>(*pos++);
        // The debugger's own instructions (OP_Nop to OP_EvalLocalVariableRefByName) and bytes that are no
        // opcode end the walk.
        if ((opcode >= OP_Nop && opcode <= OP_EvalLocalVariableRefByName) || opcode >= OP_count)
            return;
        pos = Scr_SkipOperands(static_cast<int>(opcode), pos, base);
    }
}

const char* Scr_GetNextCodepos(scriptInstance_t inst, VariableValue* top, const char* pos, int opcode,
                               int mode, unsigned int* localId)
{
    const char* base = gScrVarPub[inst].programBuffer;
    *localId = gFs[inst].localId;
    const char* operands = pos + 1;
    if (opcode < 0 || opcode >= OP_count)
        return operands;
    // Mode 2 steps into calls. With the frame stack full, or no callee to enter, the call is
    // stepped over like any other instruction.
    if (mode == 2 && gScrVmPub[inst].function_count < SCR_MAX_FRAMES)
    {
        if (const char* callee = StepIntoTarget(opcode, top, operands, base))
        {
            *localId = 0;
            // The call has not been made yet, so the callee has no locals to name and localId is
            // 0.
            return callee;
        }
    }
    switch (opcode)
    {
    case OP_End:
    case OP_Return:
        return Scr_GetReturnPos(inst, localId);
    case OP_JumpOnFalse:
    case OP_JumpOnTrue:
    case OP_JumpOnFalseExpr:
    case OP_JumpOnTrueExpr:
    {
        const unsigned int offset = ReadU16(operands, base);
        // Only numbers cast to bool; a failed cast falls through.
        if (top->type != VAR_INT && top->type != VAR_FLOAT)
            return operands;
        const bool value = top->type == VAR_INT ? top->u.intValue != 0 : top->u.floatValue != 0.0f;
        const bool jumpsOnTrue = opcode == OP_JumpOnTrue || opcode == OP_JumpOnTrueExpr;
        // Jumps when the truth of the value matches the sense of the opcode: OP_JumpOnFalse with 0
        // compares false with false and jumps, while with 5 it goes on to the next instruction.
        return value == jumpsOnTrue ? operands + offset : operands;
    }
    case OP_Jump:
    {
        const int32_t offset = ReadI32(operands, base);
        return operands + offset;
    }
    case OP_JumpBack:
    {
        const unsigned int offset = ReadU16(operands, base);
        // The backward distance is subtracted from the position after the operand, not from the
        // opcode.
        return operands - offset;
    }
    case OP_Switch:
        return SwitchTarget(inst, top, operands, base);
    default:
        break;
    }
    Scr_ClearErrorMessage(inst);
    const char* next = Scr_SkipOperands(opcode, operands, base);
    // Field stores that directly follow are passed as part of the same step, so the returned
    // position is never an OP_SetVariableField inside opcode memory.
    while (Scr_IsInOpcodeMemory(inst, next) && static_cast<uint8_t>(*next) == OP_SetVariableField)
        next = Scr_SkipOperands(OP_SetVariableField, next + 1, base);
    return next;
}
