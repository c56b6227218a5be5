// What the script set-up and the general builtins ask of the AI, with the least behaviour until the
// actors are built: the actor walk visits the in-use slots of the level's actors by team; a turret's
// precache takes its weapon's anim script handle under the load phase's conditions; the species table
// points nowhere until the set-up fills it.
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

AnimScriptList* g_animScriptTable[2];

namespace
{
bool Actor_InTeams(const actor_s* actor, int teamFlags)
{
    if (!actor->inuse)
        return false;
    const unsigned int team = actor->sentient ? static_cast<unsigned int>(actor->sentient->eTeam) : 0u;
    return team < 32 && (teamFlags & (1 << team));
}

actor_s* Actor_FindFrom(int slot, int teamFlags)
{
    if (!level.actors)
        return nullptr;
    for (; slot < MAX_GAME_ACTORS; ++slot)
    {
        if (Actor_InTeams(&level.actors[slot], teamFlags))
            return &level.actors[slot];
    }
    return nullptr;
}
} // namespace

actor_s* Actor_FirstActor(int teamFlags)
{
    return Actor_FindFrom(0, teamFlags);
}

actor_s* Actor_NextActor(actor_s* pPrev, int teamFlags)
{
    return Actor_FindFrom(static_cast<int>(pPrev - level.actors) + 1, teamFlags);
}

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
