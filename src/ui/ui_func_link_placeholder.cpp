// The evaluator's operand helpers, the UI's local values and the open-menu query with the least behaviour
// the expression functions need, until the evaluator, the local values and the menu stack are built.
#include "ui/ui_expression.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menus.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const dvar_s* uiscript_debug = nullptr;

int UI_ScriptDebugLevel()
{
    return uiscript_debug ? uiscript_debug->current.integer : 0;
}

namespace
{
constexpr int kTempOperandCount = 16;
constexpr int kTempOperandSize = 256;
char s_tempOperandValueAsString[kTempOperandCount][kTempOperandSize];
int currentTempOperand;

char* NextTempOperand()
{
    char* text = s_tempOperandValueAsString[currentTempOperand];
    currentTempOperand = (currentTempOperand + 1) % kTempOperandCount;
    return text;
}

UILocalVarContext s_localVars;
} // namespace

int GetSourceInt(const Operand* source)
{
    switch (source->dataType)
    {
    case VAL_INT:
        return source->internals.intVal;
    case VAL_FLOAT:
        if (!(source->internals.floatVal > static_cast<float>(INT_MIN)))
            return source->internals.floatVal != source->internals.floatVal ? 0 : INT_MIN;
        if (!(source->internals.floatVal < static_cast<float>(INT_MAX)))
            return INT_MAX;
        return static_cast<int>(source->internals.floatVal);
    case VAL_STRING:
    {
        const long value = strtol(source->internals.string, nullptr, 10);
        return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    }
    return 0;
}

float GetSourceFloat(const Operand* source)
{
    switch (source->dataType)
    {
    case VAL_INT:
        return static_cast<float>(source->internals.intVal);
    case VAL_FLOAT:
        return source->internals.floatVal;
    case VAL_STRING:
    {
        const double value = strtod(source->internals.string, nullptr);
        return value < -FLT_MAX ? -FLT_MAX : value > FLT_MAX ? FLT_MAX : static_cast<float>(value);
    }
    }
    return 0.0f;
}

const char* GetSourceString(Operand source)
{
    if (source.dataType == VAL_STRING)
        return source.internals.string;
    char* text = NextTempOperand();
    if (source.dataType == VAL_INT)
        Com_sprintf(text, kTempOperandSize, "%i", source.internals.intVal);
    else
        Com_sprintf(text, kTempOperandSize, "%f", static_cast<double>(source.internals.floatVal));
    return text;
}

const char* CopyDvarString(const char* text)
{
    char* copy = NextTempOperand();
    I_strncpyz(copy, text, kTempOperandSize);
    return copy;
}

const char* GetNameForValueType(expDataType type)
{
    switch (type)
    {
    case VAL_INT:
        return "Int";
    case VAL_FLOAT:
        return "Float";
    case VAL_STRING:
        return "String";
    }
    return "";
}

void AddOperandToStack(OperandStack* operandStack, const Operand* operand)
{
    OperandList& list = operandStack->stack[operandStack->numOperandLists++];
    list.operands[0] = *operand;
    list.operandCount = 1;
}

bool GetOperand(OperandStack* operandStack, Operand* out)
{
    const Operand zero{VAL_INT, {.intVal = 0}};
    if (operandStack->numOperandLists == 0)
    {
        Com_PrintError(13, "Error: Invalid operation - missing parameter inside function or parenthesis\n");
        AddOperandToStack(operandStack, &zero);
        *out = zero;
        return false;
    }
    const OperandList& top = operandStack->stack[operandStack->numOperandLists - 1];
    if (top.operandCount != 1)
    {
        Com_PrintError(13,
                       "Error: Invalid operand count - expected to find one operand but instead found %i\n",
                       top.operandCount);
        *out = zero;
        return false;
    }
    *out = top.operands[0];
    --operandStack->numOperandLists;
    return true;
}

bool GetOperandList(OperandStack* operandStack, OperandList* out)
{
    if (operandStack->numOperandLists == 0)
    {
        Com_PrintError(13, "Error: Invalid operation - missing parameter inside function or parenthesis\n");
        const Operand zero{VAL_INT, {.intVal = 0}};
        AddOperandToStack(operandStack, &zero);
        out->operands[0] = zero;
        out->operandCount = 1;
        return false;
    }
    *out = operandStack->stack[--operandStack->numOperandLists];
    return true;
}

UILocalVarContext* UI_GetLocalVarsContext(int localClientNum)
{
    return &s_localVars;
}

int Menu_IsMenuOpenAndVisible(int localClientNum, const char* menuName)
{
    return 0;
}

void UILocalVar_Init(UILocalVarContext* context)
{
    memset(context, 0, sizeof(*context));
}

void UILocalVar_Shutdown(UILocalVarContext* context)
{
    memset(context, 0, sizeof(*context));
}

UILocalVar* UILocalVar_Find(UILocalVarContext* context, const char* name)
{
    for (UILocalVar& var : context->table)
        if (var.name && !strcmp(var.name, name))
            return &var;
    return nullptr;
}

UILocalVar* UILocalVar_FindOrCreate(UILocalVarContext* context, const char* name)
{
    if (UILocalVar* var = UILocalVar_Find(context, name))
        return var;
    for (UILocalVar& var : context->table)
        if (!var.name)
        {
            var.name = name;
            return &var;
        }
    return nullptr;
}

bool UILocalVar_GetBool(const UILocalVar* var)
{
    return UILocalVar_GetInt(var) != 0;
}

int UILocalVar_GetInt(const UILocalVar* var)
{
    switch (var->type)
    {
    case UILOCALVAR_INT:
        return var->u.integer;
    case UILOCALVAR_FLOAT:
        return static_cast<int>(var->u.value);
    case UILOCALVAR_STRING:
        return atoi(var->u.string);
    }
    return 0;
}

float UILocalVar_GetFloat(const UILocalVar* var)
{
    switch (var->type)
    {
    case UILOCALVAR_INT:
        return static_cast<float>(var->u.integer);
    case UILOCALVAR_FLOAT:
        return var->u.value;
    case UILOCALVAR_STRING:
        return static_cast<float>(atof(var->u.string));
    }
    return 0.0f;
}

const char* UILocalVar_GetString(const UILocalVar* var, char* buffer, unsigned int size)
{
    switch (var->type)
    {
    case UILOCALVAR_INT:
        Com_sprintf(buffer, static_cast<int>(size), "%i", var->u.integer);
        return buffer;
    case UILOCALVAR_FLOAT:
        Com_sprintf(buffer, static_cast<int>(size), "%f", static_cast<double>(var->u.value));
        return buffer;
    case UILOCALVAR_STRING:
        return var->u.string;
    }
    return "";
}

void UILocalVar_SetBool(UILocalVar* var, bool b)
{
    UILocalVar_SetInt(var, b);
}

void UILocalVar_SetInt(UILocalVar* var, int i)
{
    var->type = UILOCALVAR_INT;
    var->u.integer = i;
}

void UILocalVar_SetFloat(UILocalVar* var, float f)
{
    var->type = UILOCALVAR_FLOAT;
    var->u.value = f;
}

void UILocalVar_SetString(UILocalVar* var, const char* s)
{
    var->type = UILOCALVAR_STRING;
    var->u.string = s;
}
