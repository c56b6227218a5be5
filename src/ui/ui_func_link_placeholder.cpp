// The UI's local values and the open-menu query with the least behaviour the expression functions need,
// until the local values and the menu stack are built.
#include "ui/ui_localvars.h"
#include "ui/ui_menus.h"

#include "core/q_shared.h"

#include <cstdlib>
#include <cstring>

namespace
{
UILocalVarContext s_localVars;
} // namespace

// Every client index gets the same context, so a variable set for one client is seen by all, and
// clearing it clears it for all.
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

// Names match exactly, case included. A null name marks a free slot, which the zero fill of
// UILocalVar_Init produces, so the null test must come before strcmp.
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
            // Only the pointer is kept, so the name must outlive the slot. A full table yields
            // null, which callers have to check.
            var.name = name;
            return &var;
        }
    return nullptr;
}

bool UILocalVar_GetBool(const UILocalVar* var)
{
    // Goes through the integer reading, so a float of 0.5 truncates to 0 and reads as false, as
    // does a string with no leading number.
    return UILocalVar_GetInt(var) != 0;
}

int UILocalVar_GetInt(const UILocalVar* var)
{
    switch (var->type)
    {
    case UILOCALVAR_INT:
        return var->u.integer;
    case UILOCALVAR_FLOAT:
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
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
    // Stores the pointer without copying, so the text must stay alive and unchanged while the
    // variable holds it.
    var->u.string = s;
}
