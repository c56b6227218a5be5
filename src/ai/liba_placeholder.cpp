// What the script set-up and the general builtins ask of the AI, with the least behaviour until the
// navigation is built: the path-node walk visits the teleport's nodes; the path-node fields declare nothing;
// a turret's precache takes its weapon's anim script handle under the load phase's conditions.
#include "ai/ai_actor.h"
#include "ai/ai_path.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"
#include "game_script/gscr_setup.h"
#include "game_script/scr_data.h"

void Path_CallFunctionForNodes(scriptInstance_t inst, void (*fn)(scriptInstance_t, pathnode_t*, void*),
                               void* data)
{
    for (int i = 0; i < Path_NodeCount(); ++i)
        fn(inst, Path_ConvertIndexToNode(i), data);
}

void GScr_AddFieldsForPathnode() {}

void SP_turret_XAnimPrecache(ScriptFunctions* functions, const char* classname)
{
    const char* weaponinfo;
    G_LevelSpawnString("weaponinfo", "", &weaponinfo);
    const unsigned int weapon = G_GetWeaponIndexForName(weaponinfo);
    if (!weapon || weapon >= MAX_ANIMSCRIPT_WEAPONS)
        return;
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    if (!def || def->weapClass != WEAPCLASS_TURRET)
        return;
    scr_animscript_t* record = &g_scr_data.anim.weapons[weapon];
    if (def->szScript && def->szScript[0] && GScr_IsSafeScriptName(def->szScript))
        GScr_SetSingleAnimScript(functions, record, def->szScript);
    else
        *record = {};
}
