// The UI local variables: 256 named values per menu context, placed by a hash of the name and probed
// linearly. The table owns one reference of each name and of each text value it holds.
#include "ui/ui_localvars.h"

#include "core/hunk.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr scriptInstance_t LOCALVAR_STRINGS = SCRIPTINSTANCE_SERVER;
static_assert(UI_MAX_LOCAL_VARS == 256, "the home slot is the low byte of the folded hash");

void UILocalVar_ReleaseValue(UILocalVar* var)
{
    if (var->type == UILOCALVAR_STRING && var->u.string)
        FreeStringInternal(var->u.string, LOCALVAR_STRINGS);
    var->u.string = nullptr;
}
} // namespace

void UILocalVar_Init(UILocalVarContext* context)
{
    // The table starts zeroed with its owner.
    (void)context;
}

void UILocalVar_Shutdown(UILocalVarContext* context)
{
    for (UILocalVar& var : context->table)
    {
        if (!var.name)
            continue;
        UILocalVar_ReleaseValue(&var);
        FreeStringInternal(var.name, LOCALVAR_STRINGS);
    }
    memset(context->table, 0, sizeof(context->table));
}

int UILocalVar_FindLocation(UILocalVarContext* context, const char* name, unsigned int* slot)
{
    // Bytes count with their signed value and no case folding: names are case-sensitive.
    unsigned int hash = 0;
    for (unsigned int i = 0; name[i]; ++i)
        hash += static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(name[i]))) * (i + 119);
    const unsigned int home = (hash + (hash >> 8)) & (UI_MAX_LOCAL_VARS - 1);
    for (unsigned int probe = 0; probe < UI_MAX_LOCAL_VARS; ++probe)
    {
        const unsigned int at = (home + probe) & (UI_MAX_LOCAL_VARS - 1);
        const char* held = context->table[at].name;
        if (!held)
        {
            *slot = at;
            return 0;
        }
        if (!strcmp(held, name))
        {
            *slot = at;
            return 1;
        }
    }
    // Every slot holds another name.
    *slot = home;
    return 0;
}

UILocalVar* UILocalVar_Find(UILocalVarContext* context, const char* name)
{
    unsigned int slot;
    return UILocalVar_FindLocation(context, name, &slot) ? &context->table[slot] : nullptr;
}

UILocalVar* UILocalVar_FindOrCreate(UILocalVarContext* context, const char* name)
{
    unsigned int slot;
    if (UILocalVar_FindLocation(context, name, &slot))
        return &context->table[slot];
    UILocalVar* var = &context->table[slot];
    // A full table reports another variable's slot as free: refuse rather than overwrite it.
    if (var->name)
        return nullptr;
    var->name = CopyStringInternal(name, LOCALVAR_STRINGS);
    var->type = UILOCALVAR_INT;
    var->u.integer = 0;
    return var;
}

bool UILocalVar_GetBool(const UILocalVar* var)
{
    switch (var->type)
    {
    case UILOCALVAR_INT:
        return var->u.integer != 0;
    case UILOCALVAR_FLOAT:
        return var->u.value != 0.0f;
    case UILOCALVAR_STRING:
        return atoi(var->u.string) != 0;
    }
    return false;
}

int UILocalVar_GetInt(const UILocalVar* var)
{
    switch (var->type)
    {
    case UILOCALVAR_INT:
        return var->u.integer;
    case UILOCALVAR_FLOAT:
    {
        const float f = var->u.value;
        // Truncated toward zero; beyond the integers' range it saturates, and not-a-number gives the
        // most negative integer.
        if (std::isnan(f) || f <= -2147483648.0f)
            return INT_MIN;
        if (f >= 2147483648.0f)
            return INT_MAX;
        return static_cast<int>(f);
    }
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
        snprintf(buffer, size, "%i", var->u.integer);
        return buffer;
    case UILOCALVAR_FLOAT:
        snprintf(buffer, size, "%g", static_cast<double>(var->u.value));
        return buffer;
    case UILOCALVAR_STRING:
        return var->u.string;
    }
    return buffer;
}

void UILocalVar_SetBool(UILocalVar* var, bool b)
{
    UILocalVar_SetInt(var, b ? 1 : 0);
}

void UILocalVar_SetInt(UILocalVar* var, int i)
{
    assert(var);
    UILocalVar_ReleaseValue(var);
    var->type = UILOCALVAR_INT;
    var->u.integer = i;
}

void UILocalVar_SetFloat(UILocalVar* var, float f)
{
    assert(var);
    UILocalVar_ReleaseValue(var);
    var->type = UILOCALVAR_FLOAT;
    var->u.value = f;
}

void UILocalVar_SetString(UILocalVar* var, const char* s)
{
    assert(var);
    // Copied before the old value goes, so that setting a variable to its own text keeps the text.
    const char* copy = CopyStringInternal(s ? s : "", LOCALVAR_STRINGS);
    UILocalVar_ReleaseValue(var);
    var->type = UILOCALVAR_STRING;
    var->u.string = copy;
}
