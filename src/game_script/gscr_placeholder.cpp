// The game script library's entry points, with the least behaviour until it is built: a level holds
// no script strings to release and tracks no spawns, and the only builtins are the entity lookups and the
// script movers' methods.
#include "game_script/game_script.h"

#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"

#include <cstring>

void GScr_Shutdown() {}

void Reset_SpawnTrackBuffer() {}

namespace
{
const BuiltinFunctionDef functions[] = {
    {"getent", Scr_GetEnt, 0},
    {"getentarray", Scr_GetEntArray, 0},
};
} // namespace

void (*BuiltIn_GetFunction(const char** pName, int* type))()
{
    for (const BuiltinFunctionDef& row : functions)
    {
        if (!std::strcmp(*pName, row.actionString))
        {
            *pName = row.actionString;
            *type = row.type;
            return row.actionFunc;
        }
    }
    return nullptr;
}

void (*Scr_GetFunction(const char** pName, int* type))()
{
    *type = 0;
    return BuiltIn_GetFunction(pName, type);
}

void (*Scr_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    *type = 0;
    return ScriptEnt_GetMethod(pName);
}
