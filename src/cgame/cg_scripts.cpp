// The script work of a map start on the client: compiling the client scripts and keeping their callback
// handles, compiling the server's scripts for their anim trees when no server runs here, and the
// anim-tree instances of actors, corpses and the player.
#include "cgame/cg_scripts.h"

#include "cgame/cg_animtree.h"

#include "anim/xanim.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_servercmds.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "game/g_server.h"
#include "game_script/game_script.h"
#include "game_script/gscr_setup.h"
#include "script/scr_animtree.h"
#include "script/scr_load.h"
#include "script/scr_vm.h"

#include <cstdio>
#include <iterator>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
// Script file names are formatted into buffers of this size; a longer name is cut.
constexpr int SCRIPT_NAME_CHARS = 64;

struct ScriptLabel
{
    const char* filename;
    const char* label;
};

// ORDER: CScr_SetClientScripts reads the handles back in this order, the level script last.
constexpr ScriptLabel clientScripts[] = {
    {"codescripts/delete", "main"},
    {"codescripts/struct", "initstructs"},
    {"codescripts/struct", "createstruct"},
    {"clientscripts/_callbacks", "statechange"},
    {"clientscripts/_callbacks", "maprestart"},
    {"clientscripts/_callbacks", "localclientconnect"},
    {"clientscripts/_callbacks", "localclientdisconnect"},
    {"clientscripts/_callbacks", "entityspawned"},
    {"clientscripts/_callbacks", "scriptmodelspawned"},
    {"clientscripts/_footsteps", "playFootstep"},
    {"clientscripts/_callbacks", "callback_activate_exploder"},
    {"clientscripts/_callbacks", "callback_deactivate_exploder"},
    {"clientscripts/_callbacks", "level_notify"},
};
static_assert(std::size(clientScripts) + 1 == CG_CLIENT_SCRIPT_FUNCTION_COUNT);

// Each local client keeps 32 actor, 16 actor-corpse, 1 player and 8 player-corpse trees.
static_assert(std::size(bgs_t{}.actorinfo) == 32 && std::size(cgs_t{}.actorCorpseInfo) == 16);
static_assert(std::size(bgs_t{}.clientinfo) == 1 && std::size(cgs_t{}.corpseinfo) == 8);

// Prints the list's overflow and answers true when no handle fits any more.
bool CGScr_ListIsFull(const ScriptFunctions* functions)
{
    if (functions->count < functions->maxSize)
        return false;
    Com_PrintError(CON_CHANNEL_SERVER, "CODE ERROR: GScr_LoadScriptAndLabel: functions->maxSize exceeded\n");
    return true;
}

template <class Info> void CG_CreateTrees(Info* infos, int count, XAnim_s* anims)
{
    for (int i = 0; i < count; ++i)
        infos[i].pXAnimTree = XAnimCreateTree(anims, Hunk_AllocXAnimClient);
}

// Calls fn on the tree slot of every actor, actor corpse, player and player corpse of the local client.
template <class Fn> void CG_ForEachAnimTreeInstance(int localClientNum, Fn fn)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    cgs_t& cgs = cgsArray[localClientNum];
    for (actorInfo_t& info : cgameGlob.bgs.actorinfo)
        fn(info.pXAnimTree);
    for (actorInfo_t& info : cgs.actorCorpseInfo)
        fn(info.pXAnimTree);
    for (clientInfo_t& info : cgameGlob.bgs.clientinfo)
        fn(info.pXAnimTree);
    for (clientInfo_t& info : cgs.corpseinfo)
        fn(info.pXAnimTree);
}
} // namespace

// ---- loading -----------------------------------------------------------------------------------------

int CGScr_LoadScriptAndLabel(scriptInstance_t inst, const char* filename, const char* label,
                             ScriptFunctions* functions)
{
    // The server's loader: every call past the full list appends one handle, found or not, so the
    // places stay in load order.
    return GScr_LoadScriptAndLabel(inst, filename, label, functions);
}

int CGScr_LoadSingleAnimScript(scriptInstance_t inst, const char* name, ScriptFunctions* functions)
{
    char filename[SCRIPT_NAME_CHARS];
    std::snprintf(filename, sizeof(filename), "animscripts/%s", name);
    return CGScr_LoadScriptAndLabel(inst, filename, "main", functions);
}

int CGScr_LoadLevelScript(scriptInstance_t inst, const char* mapname, ScriptFunctions* functions)
{
    // The map name comes from the server: it names a script, never a path to another file.
    if (!CG_IsPlainFileName(mapname))
    {
        if (CGScr_ListIsFull(functions))
            return 0;
        Com_PrintError(CON_CHANNEL_SERVER, "Level script not loaded: map name '%s' is no plain file name\n",
                       mapname);
        functions->address[functions->count++] = 0;
        return 0;
    }
    char filename[SCRIPT_NAME_CHARS];
    std::snprintf(filename, sizeof(filename), "%s%s", inst == CL ? "clientscripts/" : "maps/", mapname);
    return CGScr_LoadScriptAndLabel(inst, filename, "main", functions);
}

// The server's list, in its order: the client compiles the same scripts for their anim trees.
void CGScr_LoadAnimScripts(scriptInstance_t inst, ScriptFunctions* functions)
{
    GScr_LoadAnimScripts(inst, functions);
}

void CGScr_LoadScripts(const char* mapname, ScriptFunctions* functions)
{
    Scr_BeginLoadScripts(SV, 0);
    CGScr_LoadAnimScripts(SV, functions);
    CGScr_LoadLevelScript(SV, mapname, functions);
    G_ResetEntityParsePoint();
    GScr_LoadScriptsForEntities(SV, functions);
    GScr_LoadScriptsForPathNodes(SV, functions);
    Scr_PostCompileScripts(SV);
    Scr_EndLoadScripts(SV);
    Scr_PrecacheAnimTrees(SV, Hunk_AllocXAnimCreate, 0, true);
}

void CGScr_LoadClientScripts(const char* mapname, ScriptFunctions* functions)
{
    Scr_BeginLoadScripts(CL, 0);
    for (const ScriptLabel& script : clientScripts)
        CGScr_LoadScriptAndLabel(CL, script.filename, script.label, functions);
    CGScr_LoadLevelScript(CL, mapname, functions);
    Scr_PostCompileScripts(CL);
    CScr_PostLoadScripts();
    Scr_PrecacheAnimTrees(CL, Hunk_AllocXAnimCreate, 1, true);
}

void CGScr_LoadClientScriptsAndAnims()
{
    int handles[CG_SCRIPT_FUNCTION_LIST_SIZE];
    ScriptFunctions list{CG_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    CGScr_LoadClientScripts(Dvar_GetString("mapname"), &list);
    // Read back from the first place: as many as were stored.
    list.maxSize = list.count;
    list.count = 0;
    CScr_SetClientScripts(&list);
    if (list.count != list.maxSize)
        Com_Error(ERR_DROP, "Script function count mismatch");
    Scr_EndLoadScripts(CL);
    Scr_EndLoadAnimTrees(CL);
}

void CGScr_LoadScriptsAndAnims()
{
    int handles[CG_SCRIPT_FUNCTION_LIST_SIZE];
    ScriptFunctions list{CG_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    CGScr_LoadScripts(Dvar_GetString("mapname"), &list);
}

// ---- anim-tree instances -------------------------------------------------------------------------------

void CG_LoadAnimTreeInstances(int localClientNum)
{
    cg_s& cgameGlob = cgArray[localClientNum];
    cgs_t& cgs = cgsArray[localClientNum];
    XAnim_s* actorAnims = cgs.generic_human.tree.anims;
    XAnim_s* playerAnims = cgameGlob.bgs.generic_human.tree.anims;
    CG_CreateTrees(cgameGlob.bgs.actorinfo, static_cast<int>(std::size(cgameGlob.bgs.actorinfo)), actorAnims);
    CG_CreateTrees(cgs.actorCorpseInfo, static_cast<int>(std::size(cgs.actorCorpseInfo)), actorAnims);
    for (actorInfo_t& corpse : cgs.actorCorpseInfo)
        corpse.entityNum = -1;
    CG_CreateTrees(cgameGlob.bgs.clientinfo, static_cast<int>(std::size(cgameGlob.bgs.clientinfo)),
                   playerAnims);
    CG_CreateTrees(cgs.corpseinfo, static_cast<int>(std::size(cgs.corpseinfo)), playerAnims);
}

void CG_ClearAnimTreeInstances(int localClientNum)
{
    CG_ForEachAnimTreeInstance(localClientNum,
                               [](XAnimTree_s* tree)
                               {
                                   if (tree)
                                       XAnimClearTree(tree);
                               });
}

void CG_FreeAnimTreeInstances(int localClientNum)
{
    // The trees live on the hunk, which the level's end releases: only their info nodes go back here.
    CG_ForEachAnimTreeInstance(localClientNum,
                               [](XAnimTree_s*& tree)
                               {
                                   if (!tree)
                                       return;
                                   XAnimFreeTree(tree, nullptr, SCRIPTINSTANCE_CLIENT);
                                   tree = nullptr;
                               });
}
