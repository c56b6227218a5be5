// Casts, unary operations and the binary operators of the script language on typed values. Operations
// consume their operands' references; a binary result replaces value1 and value2 is dropped unreleased.
#pragma once

#include "script/scr_variable.h"

void Scr_CastBool(scriptInstance_t inst, VariableValue* value);
void Scr_EvalBoolNot(scriptInstance_t inst, VariableValue* value);
void Scr_EvalBoolComplement(scriptInstance_t inst, VariableValue* value);
bool Scr_CastString(scriptInstance_t inst, VariableValue* value);
void Scr_CastDebugString(scriptInstance_t inst, VariableValue* value);
void Scr_CastVector(scriptInstance_t inst, VariableValue* value);
void Scr_ClearVector(scriptInstance_t inst, VariableValue* value);
void Scr_EvalSizeValue(scriptInstance_t inst, VariableValue* value);
unsigned int Scr_EvalFieldObject(scriptInstance_t inst, unsigned int tempVariable, VariableValue* value);
unsigned int Scr_EvalVariableObject(scriptInstance_t inst, unsigned int id);

void Scr_CastWeakerPair(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_CastWeakerStringPair(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_UnmatchingTypesError(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);

void Scr_EvalOr(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalExOr(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalAnd(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalEquality(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalInequality(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalLess(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalGreater(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalLessEqual(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalGreaterEqual(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalShiftLeft(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalShiftRight(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalPlus(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalMinus(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalMultiply(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalDivide(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
void Scr_EvalMod(scriptInstance_t inst, VariableValue* value1, VariableValue* value2);
// Dispatches on the opcode number of the operator; other numbers do nothing.
void Scr_EvalBinaryOperator(scriptInstance_t inst, int op, VariableValue* value1, VariableValue* value2);
