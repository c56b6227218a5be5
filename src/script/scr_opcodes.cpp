// Names and operand kinds of the opcodes.
#include "script/scr_opcodes.h"

#include <cstring>

// Describes how many bytes follow an opcode in the instruction stream, so that code can be stepped
// through without being executed. The opcode's value is the index into the table, so the rows must
// stay in the order of the opcode enumeration; a row out of place gives wrong operands for every
// opcode it shifts. A row lists its operands in stream order, with SCR_OPERAND_NONE filling the
// unused slots at the end. Scr_SkipOperands reads a row and moves a position past those operands,
// using the stream itself only where the length depends on the data.
const ScrOpcodeInfo g_scrOpcodeInfo[OP_count] = {
    {"OP_End", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Return", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_GetUndefined", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_GetZero", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_GetByte", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_GetNegByte", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_GetUnsignedShort", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_GetNegUnsignedShort", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_GetInteger", {SCR_OPERAND_I32, SCR_OPERAND_NONE}},
    {"OP_GetFloat", {SCR_OPERAND_F32, SCR_OPERAND_NONE}},
    {"OP_GetString", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_GetIString", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_GetVector", {SCR_OPERAND_VECTOR, SCR_OPERAND_NONE}},
    {"OP_LevelObject", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_AnimObject", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Self", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Level", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Game", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Anim", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Animation", {SCR_OPERAND_I32, SCR_OPERAND_NONE}},
    {"OP_GameRef", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_GetFunction", {SCR_OPERAND_CODEPOS, SCR_OPERAND_NONE}},
    {"OP_CreateLocalVariable", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_RemoveLocalVariables", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached0", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached1", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached2", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached3", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached4", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached5", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_EvalLocalArrayCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_EvalArray", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalArrayRefCached0", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalArrayRefCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_EvalArrayRef", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_ClearArray", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EmptyArray", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_SelfObject", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLevelFieldVariable", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalAnimFieldVariable", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalSelfFieldVariable", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalFieldVariable", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalLevelFieldVariableRef", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalAnimFieldVariableRef", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalSelfFieldVariableRef", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalFieldVariableRef", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_ClearFieldVariable", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_SafeCreateVariableFieldCached", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_SafeSetVariableFieldCached0", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_SafeSetVariableFieldCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_SafeSetWaittillVariableFieldCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_ClearParams", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_CheckClearParams", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableRefCached0", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableRefCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_SetLevelFieldVariableField", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_SetVariableField", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_SetAnimFieldVariableField", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_SetSelfFieldVariableField", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_SetLocalVariableFieldCached0", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_SetLocalVariableFieldCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin0", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin1", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin2", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin3", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin4", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin5", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltin", {SCR_OPERAND_U8, SCR_OPERAND_U16}},
    {"OP_CallBuiltinMethod0", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltinMethod1", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltinMethod2", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltinMethod3", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltinMethod4", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltinMethod5", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_CallBuiltinMethod", {SCR_OPERAND_U8, SCR_OPERAND_U16}},
    {"OP_Wait", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_WaittillFrameEnd", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_PreFunctionCall", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_ScriptFunctionCallNoParams", {SCR_OPERAND_CODEPOS, SCR_OPERAND_NONE}},
    {"OP_ScriptFunctionCall", {SCR_OPERAND_CODEPOS, SCR_OPERAND_NONE}},
    {"OP_ScriptFunctionCallPointer", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_ScriptMethodCall", {SCR_OPERAND_CODEPOS, SCR_OPERAND_NONE}},
    {"OP_ScriptMethodCallPointer", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_ScriptThreadCall", {SCR_OPERAND_CODEPOS, SCR_OPERAND_I32}},
    {"OP_ScriptThreadCallPointer", {SCR_OPERAND_I32, SCR_OPERAND_NONE}},
    {"OP_ScriptMethodThreadCall", {SCR_OPERAND_CODEPOS, SCR_OPERAND_I32}},
    {"OP_ScriptMethodThreadCallPointer", {SCR_OPERAND_I32, SCR_OPERAND_NONE}},
    {"OP_DecTop", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_CastFieldObject", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableObjectCached", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_CastBool", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_BoolNot", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_BoolComplement", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_JumpOnFalse", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_JumpOnTrue", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_JumpOnFalseExpr", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_JumpOnTrueExpr", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_Jump", {SCR_OPERAND_I32, SCR_OPERAND_NONE}},
    {"OP_JumpBack", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_Inc", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Dec", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_BitOr", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_BitExOr", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_BitAnd", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Equality", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Inequality", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Less", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Greater", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_LessEqual", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_GreaterEqual", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_ShiftLeft", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_ShiftRight", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Plus", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Minus", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Multiply", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Divide", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Mod", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Size", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_WaittillMatch", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_Waittill", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Notify", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_EndOn", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_PreNotify", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Switch", {SCR_OPERAND_I32, SCR_OPERAND_NONE}},
    {"OP_EndSwitch", {SCR_OPERAND_CASE_TABLE, SCR_OPERAND_NONE}},
    {"OP_Vector", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Nop", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_Abort", {SCR_OPERAND_NONE, SCR_OPERAND_NONE}},
    {"OP_GetEntityObject", {SCR_OPERAND_I32, SCR_OPERAND_I32}},
    {"OP_GetThreadObject", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableByName", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_EvalLocalVariableRefByName", {SCR_OPERAND_U16, SCR_OPERAND_NONE}},
    {"OP_ProfBegin", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
    {"OP_ProfEnd", {SCR_OPERAND_U8, SCR_OPERAND_NONE}},
};

// Returns the position just after the operands that start at pos, which must already be past the
// opcode itself. The opcode indexes the table directly, so it must lie in 0 to OP_count - 1.
// Alignment is worked out by helpers that take base along with pos, so base must be the same
// reference the operands were laid out against; another one could move the padding and put every
// later operand out of step. Nothing is written, and no end of buffer is passed in, so the whole
// instruction must be present.
const char* Scr_SkipOperands(int opcode, const char* pos, const char* base)
{
    // The order of the operands matters, because the padding before the second depends on where
    // the first one ended. For OP_CallBuiltin, a byte at offset 6 leaves pos at 7; if aligning
    // moves that to 8, the short ends at 10. With the byte at offset 5, pos is 6 and needs no
    // padding, so the short ends at 8.
    for (const ScrOperandKind kind : g_scrOpcodeInfo[opcode].operands)
    {
        // There is no default case: a kind without a case here would leave pos where it is and be
        // treated as having no size, so a new operand kind needs its own case.
        switch (kind)
        {
        // The loop doesn't stop at an empty slot but passes over it at no cost, so an opcode with
        // no operands returns pos unchanged, without even aligning it.
        case SCR_OPERAND_NONE:
            break;
        // A single byte needs no alignment, so it directly follows whatever comes before it.
        case SCR_OPERAND_U8:
            pos += 1;
            break;
        // The padding is skipped first and the operand's size added after; the other way round,
        // the result would be an aligned position rather than the true end of the operand.
        case SCR_OPERAND_U16:
            pos = Scr_AlignShort(pos, base) + 2;
            break;
        // Integers and code positions take the same four bytes with the same alignment helper, so
        // they share one case.
        case SCR_OPERAND_I32:
        case SCR_OPERAND_CODEPOS:
            pos = Scr_Allign4(pos, base) + 4;
            break;
        // Same size as an integer, but the position comes from the strict helper, so this case is
        // kept apart from the one above.
        case SCR_OPERAND_F32:
            pos = Scr_Allign4Strict(pos, base) + 4;
            break;
        // Three four-byte components, 12 bytes in all, aligned once at the start because they lie
        // next to each other.
        case SCR_OPERAND_VECTOR:
            pos = Scr_Allign4Strict(pos, base) + 12;
            break;
        // The one kind whose length is not fixed: a 16-bit count followed by that many 8-byte
        // entries. OP_EndSwitch uses it.
        case SCR_OPERAND_CASE_TABLE:
        {
            pos = Scr_AlignShort(pos, base);
            uint16_t count;
            // Copies the bytes instead of reading through a cast pointer, which keeps the read
            // valid whatever the address of pos. The count is taken in the machine's own byte
            // order.
            std::memcpy(&count, pos, 2);
            pos += 2;
            // Padding before the entries is skipped only when there are entries; an empty table
            // ends right after its count. With the count at offset 10 and a value of 3, pos is 12
            // after the count, and if 12 is already aligned the entries end at 12 + 3 * 8 = 36.
            // With a count of 0 the result is 12. The product is computed as an int, and its
            // largest value, 65535 * 8 = 524280, fits.
            if (count)
                pos = Scr_Allign4Strict(pos, base) + count * 8;
            break;
        }
        }
    }
    // No padding is added after the last operand, so this may be an odd offset, as after a single
    // byte operand that began at an even one.
    return pos;
}
