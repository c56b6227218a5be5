// The named values of a menu context, apart from console variables: a table of 256 slots placed by a hash
// of the name and probed linearly. Names are case-sensitive; names and text values are shared copies the
// table holds one reference of each.
#pragma once

enum UILocalVarType
{
    UILOCALVAR_INT = 0,
    UILOCALVAR_FLOAT = 1,
    UILOCALVAR_STRING = 2,
};

struct UILocalVar
{
    UILocalVarType type;
    const char* name; // null: a free slot
    union
    {
        int integer;
        float value;
        const char* string;
    } u;
};

constexpr int UI_MAX_LOCAL_VARS = 256;

struct UILocalVarContext
{
    UILocalVar table[UI_MAX_LOCAL_VARS];
};

void UILocalVar_Init(UILocalVarContext* context);
void UILocalVar_Shutdown(UILocalVarContext* context);
// 1 and the name's slot when present; 0 and the free slot where it would go otherwise.
int UILocalVar_FindLocation(UILocalVarContext* context, const char* name, unsigned int* slot);
UILocalVar* UILocalVar_Find(UILocalVarContext* context, const char* name);
// Null when the name is new and every slot holds another name.
UILocalVar* UILocalVar_FindOrCreate(UILocalVarContext* context, const char* name);
bool UILocalVar_GetBool(const UILocalVar* var);
int UILocalVar_GetInt(const UILocalVar* var);
float UILocalVar_GetFloat(const UILocalVar* var);
const char* UILocalVar_GetString(const UILocalVar* var, char* buffer, unsigned int size);
void UILocalVar_SetBool(UILocalVar* var, bool b);
void UILocalVar_SetInt(UILocalVar* var, int i);
void UILocalVar_SetFloat(UILocalVar* var, float f);
void UILocalVar_SetString(UILocalVar* var, const char* s);
