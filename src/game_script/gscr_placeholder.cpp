// The game script library's entry points, with the least behaviour until it is built: a level holds
// no script strings to release and tracks no spawns, and the only builtins are the entity lookups, the
// placement of scripted animations and the script targets, and the only methods the script movers'
// and the entity links.
#include "game_script/game_script.h"
#include "game_script/gscr_link.h"

#include "game/g_animscripted.h"
#include "game/g_player_methods.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"
#include "game/g_targets.h"

#include <cstring>

void GScr_Shutdown() {}

void Reset_SpawnTrackBuffer() {}

namespace
{
const BuiltinFunctionDef functions[] = {
    {"getent", Scr_GetEnt, 0},
    {"getentarray", Scr_GetEntArray, 0},
    {"getstartorigin", GScr_GetStartOrigin, 0},
    {"getstartangles", GScr_GetStartAngles, 0},
    {"getcycleoriginoffset", GScr_GetCycleOriginOffset, 0},
    {"target_set", Scr_Target_Set, 0},
    {"target_remove", Scr_Target_Remove, 0},
    {"target_setshader", Scr_Target_SetShader, 0},
    {"target_setoffscreenshader", Scr_Target_SetOffscreenShader, 0},
    {"target_getarray", Scr_Target_GetArray, 0},
    {"target_istarget", Scr_Target_IsTarget, 0},
    {"target_isinrect", Scr_Target_IsInRect, 0},
    {"target_isincircle", Scr_Target_IsInCircle, 0},
    {"target_startreticlelockon", Scr_Target_StartLockOn, 0},
    {"target_clearreticlelockon", Scr_Target_ClearLockOn, 0},
    {"target_setattackmode", Scr_Target_SetAttackMode, 0},
    {"target_setjavelinonly", Scr_Target_SetJavelinOnly, 0},
    {"player_setoffscreenmaterial", Scr_Player_SetOffscreenMaterial, 0},
    {"player_setoffscreendownmaterial", Scr_Player_SetOffscreenDownMaterial, 0},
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
    if (auto method = Player_GetMethod(pName))
        return method;
    if (auto method = ScriptEnt_GetMethod(pName))
        return method;
    return GScr_GetLinkMethod(pName);
}
