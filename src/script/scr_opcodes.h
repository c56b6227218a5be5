// The opcodes of compiled script code and the reading of their operands. Operands sit in native byte
// order; a u16 never straddles a 32-byte boundary, an i32 or code position never ends past one (it moves
// to the next boundary), floats and vectors sit on multiples of 4.
#pragma once

#include <cstdint>
#include <cstring>

enum OpcodeVM
{
    OP_End = 0,
    OP_Return,
    OP_GetUndefined,
    OP_GetZero,
    OP_GetByte,
    OP_GetNegByte,
    OP_GetUnsignedShort,
    OP_GetNegUnsignedShort,
    OP_GetInteger,
    OP_GetFloat,
    OP_GetString,
    OP_GetIString,
    OP_GetVector,
    OP_LevelObject,
    OP_AnimObject,
    OP_Self,
    OP_Level,
    OP_Game,
    OP_Anim,
    OP_Animation,
    OP_GameRef,
    OP_GetFunction,
    OP_CreateLocalVariable,
    OP_RemoveLocalVariables,
    OP_EvalLocalVariableCached0,
    OP_EvalLocalVariableCached1,
    OP_EvalLocalVariableCached2,
    OP_EvalLocalVariableCached3,
    OP_EvalLocalVariableCached4,
    OP_EvalLocalVariableCached5,
    OP_EvalLocalVariableCached,
    OP_EvalLocalArrayCached,
    OP_EvalArray,
    OP_EvalLocalArrayRefCached0,
    OP_EvalLocalArrayRefCached,
    OP_EvalArrayRef,
    OP_ClearArray,
    OP_EmptyArray,
    OP_SelfObject,
    OP_EvalLevelFieldVariable,
    OP_EvalAnimFieldVariable,
    OP_EvalSelfFieldVariable,
    OP_EvalFieldVariable,
    OP_EvalLevelFieldVariableRef,
    OP_EvalAnimFieldVariableRef,
    OP_EvalSelfFieldVariableRef,
    OP_EvalFieldVariableRef,
    OP_ClearFieldVariable,
    OP_SafeCreateVariableFieldCached,
    OP_SafeSetVariableFieldCached0,
    OP_SafeSetVariableFieldCached,
    OP_SafeSetWaittillVariableFieldCached,
    OP_ClearParams,
    OP_CheckClearParams,
    OP_EvalLocalVariableRefCached0,
    OP_EvalLocalVariableRefCached,
    OP_SetLevelFieldVariableField,
    OP_SetVariableField,
    OP_SetAnimFieldVariableField,
    OP_SetSelfFieldVariableField,
    OP_SetLocalVariableFieldCached0,
    OP_SetLocalVariableFieldCached,
    OP_CallBuiltin0,
    OP_CallBuiltin1,
    OP_CallBuiltin2,
    OP_CallBuiltin3,
    OP_CallBuiltin4,
    OP_CallBuiltin5,
    OP_CallBuiltin,
    OP_CallBuiltinMethod0,
    OP_CallBuiltinMethod1,
    OP_CallBuiltinMethod2,
    OP_CallBuiltinMethod3,
    OP_CallBuiltinMethod4,
    OP_CallBuiltinMethod5,
    OP_CallBuiltinMethod,
    OP_Wait,
    OP_WaittillFrameEnd,
    OP_PreFunctionCall,
    OP_ScriptFunctionCallNoParams,
    OP_ScriptFunctionCall,
    OP_ScriptFunctionCallPointer,
    OP_ScriptMethodCall,
    OP_ScriptMethodCallPointer,
    OP_ScriptThreadCall,
    OP_ScriptThreadCallPointer,
    OP_ScriptMethodThreadCall,
    OP_ScriptMethodThreadCallPointer,
    OP_DecTop,
    OP_CastFieldObject,
    OP_EvalLocalVariableObjectCached,
    OP_CastBool,
    OP_BoolNot,
    OP_BoolComplement,
    OP_JumpOnFalse,
    OP_JumpOnTrue,
    OP_JumpOnFalseExpr,
    OP_JumpOnTrueExpr,
    OP_Jump,
    OP_JumpBack,
    OP_Inc,
    OP_Dec,
    OP_BitOr,
    OP_BitExOr,
    OP_BitAnd,
    OP_Equality,
    OP_Inequality,
    OP_Less,
    OP_Greater,
    OP_LessEqual,
    OP_GreaterEqual,
    OP_ShiftLeft,
    OP_ShiftRight,
    OP_Plus,
    OP_Minus,
    OP_Multiply,
    OP_Divide,
    OP_Mod,
    OP_Size,
    OP_WaittillMatch,
    OP_Waittill,
    OP_Notify,
    OP_EndOn,
    OP_PreNotify,
    OP_Switch,
    OP_EndSwitch,
    OP_Vector,
    OP_Nop,
    OP_Abort,
    OP_GetEntityObject,
    OP_GetThreadObject,
    OP_EvalLocalVariableByName,
    OP_EvalLocalVariableRefByName,
    OP_ProfBegin,
    OP_ProfEnd,
    OP_count,
};

// Operand kinds, in the order an instruction carries them.
enum ScrOperandKind : uint8_t
{
    SCR_OPERAND_NONE = 0,
    SCR_OPERAND_U8,
    SCR_OPERAND_U16,
    SCR_OPERAND_I32,
    SCR_OPERAND_CODEPOS,
    SCR_OPERAND_F32,
    SCR_OPERAND_VECTOR,
    SCR_OPERAND_CASE_TABLE, // u16 count, then count 8-byte entries on a multiple of 4
};

struct ScrOpcodeInfo
{
    const char* name;
    ScrOperandKind operands[2];
};

extern const ScrOpcodeInfo g_scrOpcodeInfo[OP_count];

// Operand placement, as offsets (an address mod 32 equals its offset from the program start mod 32).
inline const char* Scr_AlignShort(const char* pos, const char* base)
{
    return ((pos - base) & 31) == 31 ? pos + 1 : pos;
}
inline const char* Scr_Allign4(const char* pos, const char* base)
{
    const auto off = (pos - base) & 31;
    return off >= 29 ? pos + (32 - off) : pos;
}
inline const char* Scr_Allign4Strict(const char* pos, const char* base)
{
    return pos + ((4 - ((pos - base) & 3)) & 3);
}

// Code positions inside operands are offsets from the program start; these two mark null and the end
// position, which lie outside every program.
constexpr uint32_t SCR_CODEPOS_NULL = 0xFFFFFFFFu;
constexpr uint32_t SCR_CODEPOS_END = 0xFFFFFFFEu;

// The position after the operands of an instruction whose operands start at pos.
const char* Scr_SkipOperands(int opcode, const char* pos, const char* base);
