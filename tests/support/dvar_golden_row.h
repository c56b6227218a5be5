// A console variable as one line of a golden table: name, type, default, range, flags and description,
// its line breaks written as \n so that every variable stays on one line.
#pragma once

#include "core/dvar.h"

#include <cstdio>
#include <sstream>
#include <string>

inline std::string DvarGoldenNum(float f)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", f);
    return buf;
}

inline std::string DvarGoldenRow(const dvar_s* dvar)
{
    std::ostringstream row;
    row << dvar->name << '|';
    const DvarValue& v = dvar->reset;
    const DvarLimits& d = dvar->domain;
    switch (dvar->type)
    {
    case DVAR_TYPE_BOOL:
        row << "bool|" << (v.enabled ? 1 : 0) << "|-";
        break;
    case DVAR_TYPE_INT:
        row << "int|" << v.integer << '|' << d.integer.min << ".." << d.integer.max;
        break;
    case DVAR_TYPE_FLOAT:
        row << "float|" << DvarGoldenNum(v.value) << '|' << DvarGoldenNum(d.value.min) << ".."
            << DvarGoldenNum(d.value.max);
        break;
    case DVAR_TYPE_FLOAT_2:
    case DVAR_TYPE_FLOAT_3:
    case DVAR_TYPE_FLOAT_4:
    {
        // The three vector types must be consecutive enumerators for this: DVAR_TYPE_FLOAT_3 gives
        // 1 + 2 = 3 components.
        const int count = dvar->type - DVAR_TYPE_FLOAT_2 + 2;
        row << "vec" << count << '|';
        for (int i = 0; i < count; ++i)
            row << (i ? " " : "") << DvarGoldenNum(v.vector[i]);
        row << '|' << DvarGoldenNum(d.vector.min) << ".." << DvarGoldenNum(d.vector.max);
        break;
    }
    case DVAR_TYPE_COLOR:
        row << "colour|" << int(v.color[0]) << ' ' << int(v.color[1]) << ' ' << int(v.color[2]) << ' '
            << int(v.color[3]) << "|-";
        break;
    case DVAR_TYPE_STRING:
        row << "string|" << v.string << "|-";
        break;
    case DVAR_TYPE_ENUM:
        // The default is an index into the names, so it must lie below stringCount.
        row << "enum|" << d.enumeration.strings[v.integer] << '|';
        for (int i = 0; i < d.enumeration.stringCount; ++i)
            row << (i ? "," : "") << d.enumeration.strings[i];
        break;
    default:
        row << "type " << int(dvar->type);
    }
    char flags[16];
    std::snprintf(flags, sizeof(flags), "0x%x", dvar->flags);
    row << '|' << flags << '|';
    // A null description counts as empty. A '|' passes through unchanged, which moves no other
    // field because the description comes last.
    for (const char* c = dvar->description ? dvar->description : ""; *c; ++c)
        row << (*c == '\n' ? std::string("\\n") : std::string(1, *c));
    return row.str();
}
