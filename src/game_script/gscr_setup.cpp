// The level's script set-up in its two phases over one list of handles, the level script's start, the
// player callbacks and the tear-down of the script class maps.
#include "game_script/gscr_setup.h"

#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "bgame/bg_weapons_def.h"
#include "core/call_trace.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "game/g_hitloc.h"
#include "game/g_hudelem.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_animtree.h"
#include "script/scr_array.h"
#include "script/scr_gamevars.h"
#include "script/scr_load.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "vehicle/veh_scr_fields.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// Finds the level's scripts in one phase and hands out their function handles in another.
// GScr_LoadScripts appends a handle to the list for each script and label, 0 for one not found;
// GScr_SetScripts later walks the same sources and takes the entries back by position alone. The
// two walks must therefore agree step for step, also in what they skip, and the set phase needs
// functions->count back at the list's start. The handles end up in g_scr_data, in hunk records and
// in path nodes. The functions below them start the level script and player callbacks from
// g_scr_data.
scr_data_t g_scr_data;

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Script file names are formatted into buffers of this size.
constexpr int SCRIPT_NAME_CHARS = 64;
// The file-data registry's types of the set phase's records.
constexpr int FILE_DATA_AITYPE = 0;
constexpr int FILE_DATA_TRAVERSAL = 1;
// Class numbers 0 to 3; GScr_PostLoadScripts sets up their maps and GScr_FreeScripts removes the
// same ones.
constexpr unsigned int SCRIPT_CLASS_COUNT = 4; // entity, HUD element, path node, vehicle node
constexpr const char* CALLBACK_SCRIPT = "maps/_callbacksetup";
constexpr const char* GENERIC_HUMAN_TREE = "generic_human";

// Ties a script's file name to the field its handle belongs in. The load phase uses the name and
// the set phase both, so one table keeps the two phases in the same order.
struct AnimScriptEntry
{
    const char* name;
    // Names a field without an object, so a row can be applied to g_scr_data.anim or to
    // g_scr_data.dogAnim.
    scr_animscript_t AnimScriptList::*field;
};

// ORDER: AnimScriptList (saves count the records in this order).
const AnimScriptEntry animScripts[] = {
    {"combat", &AnimScriptList::combat},
    {"concealment_crouch", &AnimScriptList::concealment_crouch},
    {"concealment_prone", &AnimScriptList::concealment_prone},
    {"concealment_stand", &AnimScriptList::concealment_stand},
    {"cover_arrival", &AnimScriptList::cover_arrival},
    {"cover_crouch", &AnimScriptList::cover_crouch},
    {"cover_left", &AnimScriptList::cover_left},
    {"cover_prone", &AnimScriptList::cover_prone},
    {"cover_right", &AnimScriptList::cover_right},
    {"cover_stand", &AnimScriptList::cover_stand},
    {"cover_wide_left", &AnimScriptList::cover_wide_left},
    {"cover_wide_right", &AnimScriptList::cover_wide_right},
    {"death", &AnimScriptList::death},
    {"grenade_return_throw", &AnimScriptList::grenade_return_throw},
    {"init", &AnimScriptList::init},
    {"pain", &AnimScriptList::pain},
    {"move", &AnimScriptList::move},
    {"scripted", &AnimScriptList::scripted},
    {"stop", &AnimScriptList::stop},
    {"grenade_cower", &AnimScriptList::grenade_cower},
    {"flashed", &AnimScriptList::flashed},
};
// Catches a row added or dropped by mistake; it does not check the order of the rows.
static_assert(std::size(animScripts) == 21);

// The files carry a dog_ prefix but fill the same fields as the human ones. Fields with no row
// here are not set for dogs.
const AnimScriptEntry dogAnimScripts[] = {
    {"dog_combat", &AnimScriptList::combat}, {"dog_death", &AnimScriptList::death},
    {"dog_init", &AnimScriptList::init},     {"dog_pain", &AnimScriptList::pain},
    {"dog_move", &AnimScriptList::move},     {"dog_scripted", &AnimScriptList::scripted},
    {"dog_stop", &AnimScriptList::stop},     {"dog_flashed", &AnimScriptList::flashed},
};

// Links a label in the callback script to the handle in g_scr_data that the Scr_Player functions
// and Scr_SaveRestored test before they run anything.
struct CallbackEntry
{
    const char* label;
    int scr_data_t::*field;
};

// The order of these rows is free, because each handle goes straight into its field and not
// through the list.
const CallbackEntry callbacks[] = {
    {"CodeCallback_SaveRestored", &scr_data_t::coop_saverestored},
    {"CodeCallback_StartGameType", &scr_data_t::coop_startupgametype},
    {"CodeCallback_PlayerConnect", &scr_data_t::coop_playerconnect},
    {"CodeCallback_PlayerDisconnect", &scr_data_t::coop_playerdisconnect},
    {"CodeCallback_PlayerDamage", &scr_data_t::coop_playerdamage},
    {"CodeCallback_PlayerKilled", &scr_data_t::coop_playerkilled},
    {"CodeCallback_PlayerRevive", &scr_data_t::playerrevive},
    {"CodeCallback_PlayerLastStand", &scr_data_t::playerlaststand},
    {"CodeCallback_LevelNotify", &scr_data_t::levelnotify},
};

// The position of a label is both its index in AITypeScripts::handles and its place among a
// class's three list entries, so both phases and the readers of the record depend on this order.
const char* const aitypeLabels[] = {"main", "precache", "spawner"};

// The per-class record of an actor class's "aitype" script.
struct AITypeScripts
{
    int handles[std::size(aitypeLabels)]; // main, precache, spawner
};

// Takes low hunk memory, which is not freed piece by piece. It is also handed to
// Hunk_SetDataForFile as the allocator for the registry.
void* GScr_AnimscriptAlloc(int size)
{
    return Hunk_AllocLowInternal(size);
}

// The allocator that Scr_PrecacheAnimTrees is given for the animation trees.
void* Hunk_AllocXAnimCreate(int size)
{
    return Hunk_AllocLowInternal(size);
}

// "mp/..." and "mp\..." maps have no level script.
bool GScr_IsMultiplayerMapName(const char* mapname)
{
    // The character after "mp" must be a separator: "mp/dock" counts and "mp_dock" does not.
    // Reading index 2 is in bounds, because both letters before it have matched.
    return !I_strnicmp(mapname, "mp", 2) && (mapname[2] == '/' || mapname[2] == '\\');
}

// A name from the map or a weapon file that becomes a script's path; a bad one is reported and skipped in
// both phases alike.
bool GScr_CheckScriptName(const char* name, const char* what)
{
    // The set phase tests actor classes with GScr_IsSafeScriptName itself, so it skips the same
    // names without printing the error again.
    if (GScr_IsSafeScriptName(name))
        return true;
    Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "ERROR: bad script name '%s' for %s\n", name, what);
    return false;
}

bool GScr_IsActorClass(const char* classname)
{
    // The prefix is 6 characters long, and callers take the class proper from classname + 6:
    // "actor_ally" gives "ally".
    return !I_strnicmp(classname, "actor_", 6);
}

bool GScr_IsTurretClass(const char* classname)
{
    return !I_stricmp(classname, "misc_mg42") || !I_stricmp(classname, "misc_turret");
}

void GScr_FormatName(char* out, const char* fmt, const char* name)
{
    // The result is cut at 63 characters. "animscripts/traverse/" takes 21 of them and leaves 42
    // for the name. Both phases build their names here, so a long one is cut alike in each.
    std::snprintf(out, SCRIPT_NAME_CHARS, fmt, name);
}

// The turret's anim script, or null when it has none (a bad weapon info is reported).
const char* GScr_TurretAnimScript(const SpawnVar* spawnVar, const char* classname)
{
    const char* weaponinfo;
    G_SpawnString(spawnVar, "weaponinfo", "", &weaponinfo);
    const unsigned int weapon = G_GetWeaponIndexForName(weaponinfo);
    // An index beyond the limit is treated like an unknown weapon, and BG_GetWeaponDef is not
    // asked about it.
    const WeaponDef* def = weapon < MAX_ANIMSCRIPT_WEAPONS ? BG_GetWeaponDef(weapon) : nullptr;
    // Index 0 is the answer for a name that is not a weapon, so it is an error even if a
    // definition came back for it.
    if (!weapon || !def)
    {
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT, "ERROR: could not find weapon info '%s' for %s\n",
                       weaponinfo, classname);
        return nullptr;
    }
    if (def->weapClass != WEAPCLASS_TURRET)
    {
        Com_PrintError(CON_CHANNEL_PARSERSCRIPT,
                       "ERROR: weapClass in weapon info '%s' for %s must be 'turret'\n", weaponinfo,
                       classname);
        return nullptr;
    }
    // A weapon without a script is allowed and gives null without a message; only a bad name is
    // reported, by GScr_CheckScriptName. The text returned belongs to the weapon definition.
    if (!def->szScript || !def->szScript[0] || !GScr_CheckScriptName(def->szScript, classname))
        return nullptr;
    return def->szScript;
}

// Releases a string set however its walk ends.
struct StringSetScope
{
    unsigned int set;
    explicit StringSetScope() : set(Scr_InitStringSet(SV)) {}
    ~StringSetScope() { Scr_ShutdownStringSet(SV, set); }
    // A copy would shut the same set down a second time when it went out of scope.
    StringSetScope(const StringSetScope&) = delete;
    StringSetScope& operator=(const StringSetScope&) = delete;
};

// Path_CallFunctionForNodes passes its callback a single pointer, so the handle list and the set
// of names already seen travel together in this.
struct PathNodeLoad
{
    ScriptFunctions* functions;
    unsigned int set;
};

// The values must already have been pushed, and paramcount must equal their number. The thread id
// is given back at once, since nothing here keeps it.
void GScr_RunPlayerCallback(gentity_s* ent, int handle, unsigned int paramcount)
{
    Scr_FreeThread(Scr_ExecEntThread(ent, handle, paramcount), SV);
}

void GScr_AddMeansOfDeath(int meansOfDeath)
{
    // The names lie one after another from mod_unknown to mod_drown, so a means of death can serve
    // as the offset from the first. This checks the distance between the two ends, not each name
    // in between.
    static_assert(offsetof(scr_const_t, mod_drown) - offsetof(scr_const_t, mod_unknown) ==
                      (MOD_NUM - 1) * sizeof(unsigned short),
                  "the means-of-death names follow the enumerator order");
    // A number outside the enumeration would read past those names, so the script gets a plain
    // marker string instead.
    if (meansOfDeath < 0 || meansOfDeath >= MOD_NUM)
        Scr_AddString("badMOD", SV);
    else
        Scr_AddConstString((&scr_const.mod_unknown)[meansOfDeath], SV);
}

void GScr_AddWeaponName(int iWeapon)
{
    // Negative numbers are caught before the cast, which would turn -1 into 4294967295. Without a
    // definition the script receives undefined, so the number of pushed values stays the same.
    const WeaponDef* def = iWeapon >= 0 ? BG_GetWeaponDef(static_cast<unsigned int>(iWeapon)) : nullptr;
    if (def)
        Scr_AddString(def->szInternalName, SV);
    else
        Scr_AddUndefined(SV);
}
} // namespace

bool GScr_IsSafeScriptName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

// ---- one pair ----------------------------------------------------------------------------------------

int GScr_LoadScriptAndLabel(scriptInstance_t inst, const char* filename, const char* label,
                            ScriptFunctions* functions)
{
    // A full list stores nothing and only prints. The set phase stops the level when it reaches
    // the same limit.
    if (functions->count >= functions->maxSize)
    {
        Com_PrintError(CON_CHANNEL_SERVER,
                       "CODE ERROR: GScr_LoadScriptAndLabel: functions->maxSize exceeded\n");
        return 0;
    }
    if (!Scr_LoadScript(inst, filename))
    {
        // A missing script still takes an entry. Without it each later handle would move up by one
        // and the set phase would give it to the wrong name: if the first script is missing, entry
        // 0 holds 0 and the second script's handle still lands in entry 1.
        functions->address[functions->count++] = 0;
        Com_Printf(CON_CHANNEL_SERVER, "Could not find script '%s'\n", filename);
        return 0;
    }
    const int handle = Scr_GetFunctionHandle(inst, filename, label);
    // Stored before it is tested, so a missing label keeps its place in the list too.
    functions->address[functions->count++] = handle;
    if (!handle)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Could not find label '%s' in script '%s'\n", label, filename);
        return 0;
    }
    return 1;
}

// Returns the handle to the caller and leaves the list alone, so calls to it may differ between
// the phases. The type of the last argument chooses between the two overloads.
int GScr_LoadScriptAndLabel(scriptInstance_t inst, const char* filename, const char* label,
                            int bEnforceExists)
{
    if (!Scr_LoadScript(inst, filename))
    {
        if (bEnforceExists)
            Com_Error(ERR_DROP, PLAIN_TEXT "Could not find script '%s'", filename);
        return 0;
    }
    const int handle = Scr_GetFunctionHandle(inst, filename, label);
    if (!handle && bEnforceExists)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not find label '%s' in script '%s'", label, filename);
    return handle;
}

int GScr_SetScriptAndLabel(ScriptFunctions* functions, const char* filename, const char* label,
                           int bEnforceExists)
{
    if (functions->count >= functions->maxSize)
        Com_Error(ERR_DROP, PLAIN_TEXT "CODE ERROR: GScr_SetScriptAndLabel: functions->maxSize exceeded");
    // Position alone decides which handle this is; filename and label serve only the error text,
    // and nothing compares them with what was loaded. An extra or missing call shifts all later
    // handles.
    const int handle = functions->address[functions->count++];
    // What the load phase merely printed becomes fatal here when the caller insists on the script.
    if (!handle && bEnforceExists)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not find label '%s' in script '%s'", label, filename);
    return handle;
}

void GScr_LoadSingleAnimScript(scriptInstance_t inst, const char* name, ScriptFunctions* functions)
{
    char filename[SCRIPT_NAME_CHARS];
    GScr_FormatName(filename, "animscripts/%s", name);
    GScr_LoadScriptAndLabel(inst, filename, "main", functions);
}

void GScr_SetSingleAnimScript(ScriptFunctions* functions, scr_animscript_t* pAnim, const char* name)
{
    char filename[SCRIPT_NAME_CHARS];
    GScr_FormatName(filename, "animscripts/%s", name);
    pAnim->func = GScr_SetScriptAndLabel(functions, filename, "main", 1);
    // Keeps the short name beside the handle, not the path built above.
    pAnim->name = GScr_AllocString(name);
}

// ---- load phase --------------------------------------------------------------------------------------

void GScr_LoadCallbackScripts(scriptInstance_t inst)
{
    // Filled during the load phase already, unlike the other handles in g_scr_data. The 1 makes a
    // missing callback stop the level.
    for (const CallbackEntry& callback : callbacks)
        g_scr_data.*callback.field = GScr_LoadScriptAndLabel(inst, CALLBACK_SCRIPT, callback.label, 1);
}

void GScr_LoadAnimScripts(scriptInstance_t inst, ScriptFunctions* functions)
{
    for (const AnimScriptEntry& entry : animScripts)
        GScr_LoadSingleAnimScript(inst, entry.name, functions);
    // The scripted animation has two entry points, so after the table's 21 "main" entries its
    // "init" is the 22nd. GScr_SetAnimScripts takes it at the same point.
    GScr_LoadScriptAndLabel(inst, "animscripts/scripted", "init", functions);
}

void GScr_LoadDogAnimScripts(scriptInstance_t inst, ScriptFunctions* functions)
{
    for (const AnimScriptEntry& entry : dogAnimScripts)
        GScr_LoadSingleAnimScript(inst, entry.name, functions);
}

void GScr_LoadLevelScript(scriptInstance_t inst, const char* mapname, ScriptFunctions* functions)
{
    // Adds no entry at all, not even a 0; GScr_SetLevelScript has to make the same exception.
    if (GScr_IsMultiplayerMapName(mapname))
        return;
    char filename[SCRIPT_NAME_CHARS];
    GScr_FormatName(filename, "maps/%s", mapname);
    GScr_LoadScriptAndLabel(inst, filename, "main", functions);
}

void GScr_LoadScriptsForEntities(scriptInstance_t inst, ScriptFunctions* functions)
{
    SpawnVar spawnVar;
    // The first entity is read outside the loop, so a map without entities is an error and the
    // loop body always has one to work on.
    if (!G_ParseSpawnVars(&spawnVar))
        Com_Error(ERR_DROP, PLAIN_TEXT "GScr_LoadScriptsAndAnimsForEntities: no entities");
    {
        // Remembers the class names already handled, so twenty actors of one class add its entries
        // once.
        const StringSetScope classes;
        bool dogsAdded = false;
        do
        {
            const char* classname;
            G_SpawnString(&spawnVar, "classname", "", &classname);
            if (GScr_IsActorClass(classname))
            {
                const char* actorClass = classname + 6;
                // In a do-while loop, continue goes to the condition, which parses the next
                // entity; the walk moves on. The name is checked first, so a bad one never enters
                // the set.
                if (!GScr_CheckScriptName(actorClass, classname) ||
                    !Scr_AddStringSet(inst, classes.set, actorClass))
                    continue;
                // The dog scripts are loaded when the first class with "dog" in its name turns up,
                // ahead of that class's own scripts. For "ally" followed by "big_dog" the list
                // gains 3 entries, then the 8 of dogAnimScripts, then 3.
                // GScr_SetScriptsAndAnimsForEntities repeats this placing.
                if (!dogsAdded && I_stristr(actorClass, "dog"))
                {
                    dogsAdded = true;
                    GScr_LoadDogAnimScripts(inst, functions);
                }
                char filename[SCRIPT_NAME_CHARS];
                GScr_FormatName(filename, "aitype/%s", actorClass);
                for (const char* label : aitypeLabels)
                    GScr_LoadScriptAndLabel(inst, filename, label, functions);
            }
            else if (GScr_IsTurretClass(classname))
            {
                // Turrets do not pass through the set of names, so two turrets with the same
                // scripted weapon add two entries. Their set step is SP_turret_XAnimPrecache,
                // which is handed the same list.
                if (const char* script = GScr_TurretAnimScript(&spawnVar, classname))
                    GScr_LoadSingleAnimScript(inst, script, functions);
            }
        } while (G_ParseSpawnVars(&spawnVar));
    }
    // Goes back to the first entity, because the set phase has to read them all again in the same
    // order.
    G_ResetEntityParsePoint();
}

void GScr_LoadScriptsForPathNode(scriptInstance_t inst, pathnode_t* node, void* data)
{
    // Only a node where a traversal begins has a script; the others are left alone in both phases.
    if (node->constant.type != NODE_NEGOTIATION_BEGIN)
        return;
    if (!node->constant.animscript)
    {
        Com_Printf(CON_CHANNEL_ERROR, "ERROR: Pathnode (Begin) at (%g %g %g) has no animscript specified\n",
                   node->constant.vOrigin[0], node->constant.vOrigin[1], node->constant.vOrigin[2]);
        // Changing the type takes the node out of the set phase as well, which tests for the same
        // type. That is why GScr_SetScriptsForPathNode can use the name without checking it again.
        node->constant.type = NODE_BADNODE;
        return;
    }
    const char* name = SL_ConvertToString(node->constant.animscript, inst);
    if (!GScr_CheckScriptName(name, "a traversal path node"))
    {
        node->constant.type = NODE_BADNODE;
        return;
    }
    PathNodeLoad* load = static_cast<PathNodeLoad*>(data);
    // A name already in the set has its entry, and the set phase will share that one handle among
    // the nodes.
    if (!Scr_AddStringSet(inst, load->set, name))
        return;
    char filename[SCRIPT_NAME_CHARS];
    GScr_FormatName(filename, "animscripts/traverse/%s", name);
    GScr_LoadScriptAndLabel(inst, filename, "main", load->functions);
}

void GScr_LoadScriptsForPathNodes(scriptInstance_t inst, ScriptFunctions* functions)
{
    const StringSetScope scripts;
    PathNodeLoad load{functions, scripts.set};
    Path_CallFunctionForNodes(inst, GScr_LoadScriptsForPathNode, &load);
}

// The order of these calls lays out the list: entries 0 to 2 for the delete and struct scripts, 3
// to 24 for the animation scripts, 25 for the level script unless the map is a multiplayer one,
// then entities and path nodes. The callbacks take no entry. Anything added here needs its
// counterpart at the same place in GScr_SetScripts.
void GScr_LoadScripts(const char* mapname, ScriptFunctions* functions)
{
    Scr_BeginLoadScripts(SV, 1);
    GScr_LoadScriptAndLabel(SV, "codescripts/delete", "main", functions);
    GScr_LoadScriptAndLabel(SV, "codescripts/struct", "initstructs", functions);
    GScr_LoadScriptAndLabel(SV, "codescripts/struct", "createstruct", functions);
    GScr_LoadCallbackScripts(SV);
    GScr_LoadAnimScripts(SV, functions);
    GScr_LoadLevelScript(SV, mapname, functions);
    GScr_LoadScriptsForEntities(SV, functions);
    GScr_LoadScriptsForPathNodes(SV, functions);
    Scr_PostCompileScripts(SV);
}

// ---- set phase ---------------------------------------------------------------------------------------

void GScr_SetAnimScripts(ScriptFunctions* functions)
{
    for (const AnimScriptEntry& entry : animScripts)
        GScr_SetSingleAnimScript(functions, &(g_scr_data.anim.*entry.field), entry.name);
    g_scr_data.scripted_init = GScr_SetScriptAndLabel(functions, "animscripts/scripted", "init", 1);
    // The species table points into g_scr_data itself, so it needs no renewal when the fields
    // change. The dog list is entered even on a level where no dog class has filled it.
    g_animScriptTable[AI_SPECIES_HUMAN] = &g_scr_data.anim;
    g_animScriptTable[AI_SPECIES_DOG] = &g_scr_data.dogAnim;
}

void GScr_SetDogAnimScripts(ScriptFunctions* functions)
{
    for (const AnimScriptEntry& entry : dogAnimScripts)
        GScr_SetSingleAnimScript(functions, &(g_scr_data.dogAnim.*entry.field), entry.name);
}

void GScr_SetLevelScript(ScriptFunctions* functions)
{
    // The load phase was given the map name as a parameter and this reads it from the dvar. Both
    // must name the same map, or the two phases could disagree about the multiplayer exception.
    const char* mapname = Dvar_GetString("mapname");
    if (GScr_IsMultiplayerMapName(mapname))
    {
        // Clears any handle left from an earlier level, so Scr_LoadLevel has nothing to run.
        g_scr_data.levelscript = 0;
        return;
    }
    char filename[SCRIPT_NAME_CHARS];
    GScr_FormatName(filename, "maps/%s", mapname);
    // The 0 allows a map without a script: the entry is still taken, and a handle of 0 makes
    // Scr_LoadLevel return at once.
    g_scr_data.levelscript = GScr_SetScriptAndLabel(functions, filename, "main", 0);
}

void GScr_SetScriptsAndAnimsForEntities(ScriptFunctions* functions)
{
    // Parses into level.spawnVar, where the load phase used a local, so code called during the
    // walk can reach the current entity's keys there.
    if (!G_ParseSpawnVars(&level.spawnVar))
        Com_Error(ERR_DROP, PLAIN_TEXT "GScr_SetScriptsAndAnimsForEntities: no entities");
    bool dogsAdded = false;
    do
    {
        const char* classname;
        G_SpawnString(&level.spawnVar, "classname", "", &classname);
        if (GScr_IsActorClass(classname))
        {
            const char* actorClass = classname + 6;
            // The registry plays the part of the load phase's string set: a class with a record
            // has had its entries taken. A record left from before this walk would make the class
            // be skipped and shift the handles after it.
            if (!GScr_IsSafeScriptName(actorClass) || Hunk_FindDataForFile(FILE_DATA_AITYPE, actorClass))
                continue;
            if (!dogsAdded && I_stristr(actorClass, "dog"))
            {
                dogsAdded = true;
                GScr_SetDogAnimScripts(functions);
            }
            char filename[SCRIPT_NAME_CHARS];
            GScr_FormatName(filename, "aitype/%s", actorClass);
            AITypeScripts* record = static_cast<AITypeScripts*>(GScr_AnimscriptAlloc(sizeof(AITypeScripts)));
            // Takes the three entries in the order of aitypeLabels, as they were added. All three
            // are enforced, so a finished record holds no 0.
            for (size_t i = 0; i < std::size(aitypeLabels); ++i)
                record->handles[i] = GScr_SetScriptAndLabel(functions, filename, aitypeLabels[i], 1);
            // Registered only once it is complete; from then on further actors of the class are
            // skipped by the test above.
            Hunk_SetDataForFile(FILE_DATA_AITYPE, actorClass, record, GScr_AnimscriptAlloc);
        }
        else if (GScr_IsTurretClass(classname))
        {
            SP_turret_XAnimPrecache(functions, classname);
        }
    } while (G_ParseSpawnVars(&level.spawnVar));
    G_ResetEntityParsePoint();
}

void GScr_SetScriptsForPathNode(scriptInstance_t inst, pathnode_t* node, void* data)
{
    if (node->constant.type != NODE_NEGOTIATION_BEGIN)
        return;
    const char* name = SL_ConvertToString(node->constant.animscript, inst);
    // The handle itself is the registry's data; an enforced set step never yields 0.
    void* found = Hunk_FindDataForFile(FILE_DATA_TRAVERSAL, name);
    // The first node with a given name takes the list entry and the others reuse it: three nodes
    // with the same traversal script consume one handle.
    if (!found)
    {
        char filename[SCRIPT_NAME_CHARS];
        GScr_FormatName(filename, "animscripts/traverse/%s", name);
        const int handle = GScr_SetScriptAndLabel(static_cast<ScriptFunctions*>(data), filename, "main", 1);
        // The handle is widened to pointer size first, because casting an int straight to a
        // pointer mismatches in size on 64-bit builds. The line that sets animscriptfunc reverses
        // both casts.
        found = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
        Hunk_SetDataForFile(FILE_DATA_TRAVERSAL, name, found, GScr_AnimscriptAlloc);
    }
    node->constant.animscriptfunc = static_cast<int>(reinterpret_cast<intptr_t>(found));
}

void GScr_SetScriptsForPathNodes(ScriptFunctions* functions)
{
    Path_CallFunctionForNodes(SV, GScr_SetScriptsForPathNode, functions);
}

XAnim_s* GScr_FindAnimTree(scriptInstance_t inst, const char* filename, int bEnforceExists)
{
    XAnim_s* tree = Scr_FindAnimTree(inst, filename);
    // Without enforcement a missing tree comes back as null for the caller to deal with.
    if (!tree && bEnforceExists)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not find animation tree '%s'", filename);
    return tree;
}

void GScr_FindAnimTrees(scriptInstance_t inst)
{
    g_scr_data.generic_human.tree.anims = GScr_FindAnimTree(inst, GENERIC_HUMAN_TREE, 1);
}

void GScr_PostLoadScripts()
{
    // The class maps come first, since the field functions below add to them.
    for (unsigned int classnum = 0; classnum < SCRIPT_CLASS_COUNT; ++classnum)
        Scr_SetClassMap(SV, classnum);
    GScr_AddFieldsForEntity();
    GScr_AddFieldsForHudElems();
    GScr_AddFieldsForPathnode();
    GScr_AddFieldsForVehicleNode();
    GScr_AddFieldsForMorvel();
}

// Mirrors GScr_LoadScripts from the delete script to the path nodes, and only those calls consume
// the list. The steps after them do not take it, so their place matters only among themselves.
void GScr_SetScripts(ScriptFunctions* functions)
{
    g_scr_data.delete_ = GScr_SetScriptAndLabel(functions, "codescripts/delete", "main", 1);
    g_scr_data.initstructs = GScr_SetScriptAndLabel(functions, "codescripts/struct", "initstructs", 1);
    g_scr_data.createstruct = GScr_SetScriptAndLabel(functions, "codescripts/struct", "createstruct", 1);
    GScr_SetAnimScripts(functions);
    GScr_SetLevelScript(functions);
    GScr_SetScriptsAndAnimsForEntities(functions);
    GScr_SetScriptsForPathNodes(functions);
    cCurveManager::SetScript();
    GScr_PostLoadScripts();
    Scr_EndLoadScripts(SV);
    Scr_PrecacheAnimTrees(SV, Hunk_AllocXAnimCreate, 1, true);
    // Looked up after the animation trees have been precached, and the tree is required: without
    // generic_human the level stops.
    GScr_FindAnimTrees(SV);
}

// ---- running -----------------------------------------------------------------------------------------

void Scr_LoadLevel()
{
    if (!g_scr_data.levelscript)
        return;
    // Starts the level script's main without parameters. The id is freed at once because nobody
    // here refers to the thread again.
    Scr_FreeThread(Scr_ExecThread(SV, g_scr_data.levelscript, 0), SV);
}

scr_animtree_t* Scr_HACKGetGameGenericHumanTree()
{
    // The tree is shared state in g_scr_data, so the threads must be in lock step when it is
    // handed out.
    Sys_AssertLockStep();
    // Points into g_scr_data and is no copy: the caller must not free it, and sees it change when
    // GScr_FindAnimTrees runs again.
    return &g_scr_data.generic_human.tree;
}

// A level whose scripts were never set up (no callback handle) runs nothing.
void Scr_SaveRestored(gentity_s* ent)
{
    COM_TRACE_CALL();
    if (g_scr_data.coop_saverestored)
        GScr_RunPlayerCallback(ent, g_scr_data.coop_saverestored, 0);
}

void Scr_PlayerConnect(gentity_s* ent)
{
    if (g_scr_data.coop_playerconnect)
        GScr_RunPlayerCallback(ent, g_scr_data.coop_playerconnect, 0);
}

void Scr_PlayerDisconnect(gentity_s* ent)
{
    if (g_scr_data.coop_playerdisconnect)
        GScr_RunPlayerCallback(ent, g_scr_data.coop_playerdisconnect, 0);
}

void Scr_PlayerDamage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int dflags,
                      int meansOfDeath, int iWeapon, const float* vPoint, const float* vDir,
                      hitLocation_t hitLoc, unsigned int modelIndex, int timeOffset)
{
    // Tested before anything is pushed, so no values are left on the script stack when there is no
    // callback to take them.
    if (!g_scr_data.coop_playerdamage)
        return;
    // Values are pushed last parameter first, so the script receives inflictor, attacker, damage,
    // flags, means of death, weapon, point, direction, hit location, model index and time offset.
    // The 11 below must match the number of pushes.
    Scr_AddInt(timeOffset, SV);
    Scr_AddInt(static_cast<int>(modelIndex), SV);
    Scr_AddConstString(G_GetHitLocationString(hitLoc), SV);
    GScr_AddVector(vDir);
    GScr_AddVector(vPoint);
    GScr_AddWeaponName(iWeapon);
    GScr_AddMeansOfDeath(meansOfDeath);
    Scr_AddInt(dflags, SV);
    Scr_AddInt(damage, SV);
    GScr_AddEntity(attacker);
    GScr_AddEntity(inflictor);
    GScr_RunPlayerCallback(self, g_scr_data.coop_playerdamage, 11);
}

void Scr_PlayerKilled(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                      int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                      int psTimeOffset, int deathAnimDuration)
{
    if (!g_scr_data.coop_playerkilled)
        return;
    // Pushed backwards as for damage, but without flags, point and model index, and with the death
    // animation's length as the last parameter: 9 values in all.
    Scr_AddInt(deathAnimDuration, SV);
    Scr_AddInt(psTimeOffset, SV);
    Scr_AddConstString(G_GetHitLocationString(hitLoc), SV);
    GScr_AddVector(vDir);
    GScr_AddWeaponName(iWeapon);
    GScr_AddMeansOfDeath(meansOfDeath);
    Scr_AddInt(damage, SV);
    GScr_AddEntity(attacker);
    GScr_AddEntity(inflictor);
    GScr_RunPlayerCallback(self, g_scr_data.coop_playerkilled, 9);
}

void Scr_PlayerLastStand(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage,
                         int meansOfDeath, int iWeapon, const float* vDir, hitLocation_t hitLoc,
                         int psTimeOffset)
{
    if (!g_scr_data.playerlaststand)
        return;
    // Fills the place where the killed callback has the death animation's length, so both
    // callbacks take the same 9 parameters in the same order.
    Scr_AddInt(0, SV);
    Scr_AddInt(psTimeOffset, SV);
    Scr_AddConstString(G_GetHitLocationString(hitLoc), SV);
    GScr_AddVector(vDir);
    GScr_AddWeaponName(iWeapon);
    GScr_AddMeansOfDeath(meansOfDeath);
    Scr_AddInt(damage, SV);
    GScr_AddEntity(attacker);
    GScr_AddEntity(inflictor);
    GScr_RunPlayerCallback(self, g_scr_data.playerlaststand, 9);
}

// ---- tear-down ---------------------------------------------------------------------------------------

void GScr_FreeScripts()
{
    for (unsigned int classnum = 0; classnum < SCRIPT_CLASS_COUNT; ++classnum)
        Scr_RemoveClassMap(SV, classnum);
}

void GScr_Shutdown()
{
    if (!level.cachedTagMat.name)
        return;
    // The cached tag holds a reference to its name string, which is given back here. Zeroing the
    // name afterwards makes a second call return early, where it would otherwise release the
    // string twice.
    SL_RemoveRefToString(SV, level.cachedTagMat.name);
    level.cachedTagMat.name = 0;
}
