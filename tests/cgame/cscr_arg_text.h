// A client script value as the tests compare it: floats and vectors with every digit a float has; with
// `objects`, an entity by its number and an array by its kind, other values as the script prints them.
#pragma once

#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstdio>
#include <string>

inline std::string CScrTest_ArgText(unsigned int i, bool objects = false)
{
    constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
    char text[128];
    switch (Scr_GetType(i, CL))
    {
    case VAR_UNDEFINED:
        return "undefined";
    case VAR_INT:
        return std::to_string(Scr_GetInt(i, CL));
    case VAR_FLOAT:
        snprintf(text, sizeof(text), "%.9g", static_cast<double>(Scr_GetFloat(i, CL)));
        return text;
    case VAR_VECTOR:
    {
        float v[3];
        Scr_GetVector(i, v, CL);
        snprintf(text, sizeof(text), "(%.9g, %.9g, %.9g)", static_cast<double>(v[0]),
                 static_cast<double>(v[1]), static_cast<double>(v[2]));
        return text;
    }
    case VAR_STRING:
        return std::string("\"") + Scr_GetString(i, CL) + "\"";
    case VAR_OBJECT:
        if (objects && Scr_GetPointerType(i, CL) == VAR_ENTITY)
            return "ent " + std::to_string(Scr_GetEntityRef(i, CL).entnum);
        if (objects && Scr_GetPointerType(i, CL) == VAR_ARRAY)
            return "array";
        return Scr_GetDebugString(i, CL);
    default:
        return Scr_GetDebugString(i, CL);
    }
}
