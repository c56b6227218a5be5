// The level's script set-up, with the least behaviour until the game script library is built: the load
// compiles the struct code script (where the disc has it) and the map's level script and hands back their
// handles (a missing file or label gives 0); the set phase takes them back, makes the class maps and
// declares the entity fields; no callback, anim or entity script is loaded.
#include "game_script/game_script.h"

#include "core/com_print.h"
#include "database/database.h"
#include "game/g_hudelem.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_data.h"
#include "script/scr_array.h"
#include "script/scr_load.h"
#include "script/scr_vm.h"

#include <cstdio>

namespace
{
constexpr scriptInstance_t SV_SCRIPTS = SCRIPTINSTANCE_SERVER;

bool GScr_HasStructScript()
{
    return DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "codescripts/struct.gsc", false, -1).rawfile != nullptr;
}

void GScr_LevelScriptName(const char* mapname, char* out, size_t size)
{
    std::snprintf(out, size, "maps/%s", mapname);
}

void GScr_LoadPair(const char* filename, const char* label, ScriptFunctions* functions)
{
    if (functions->count >= functions->maxSize)
    {
        Com_PrintError(CON_CHANNEL_SERVER,
                       "CODE ERROR: GScr_LoadScriptAndLabel: functions->maxSize exceeded\n");
        return;
    }
    if (!Scr_LoadScript(SV_SCRIPTS, filename))
    {
        functions->address[functions->count++] = 0;
        Com_Printf(CON_CHANNEL_SERVER, "Could not find script '%s'\n", filename);
        return;
    }
    const int handle = Scr_GetFunctionHandle(SV_SCRIPTS, filename, label);
    functions->address[functions->count++] = handle;
    if (!handle)
        Com_Printf(CON_CHANNEL_SERVER, "Could not find label '%s' in script '%s'\n", label, filename);
}

int GScr_TakePair(ScriptFunctions* functions)
{
    if (functions->count >= functions->maxSize)
        Com_Error(ERR_DROP, "\x15"
                            "CODE ERROR: GScr_SetScriptAndLabel: functions->maxSize exceeded");
    return functions->address[functions->count++];
}
} // namespace

void GScr_LoadScripts(const char* mapname, ScriptFunctions* functions)
{
    Scr_BeginLoadScripts(SV_SCRIPTS, 1);
    // The struct code script where the disc has one.
    if (GScr_HasStructScript())
    {
        GScr_LoadPair("codescripts/struct", "initstructs", functions);
        GScr_LoadPair("codescripts/struct", "createstruct", functions);
    }
    char levelScript[64];
    GScr_LevelScriptName(mapname, levelScript, sizeof(levelScript));
    GScr_LoadPair(levelScript, "main", functions);
    Scr_PostCompileScripts(SV_SCRIPTS);
}

void GScr_SetScripts(ScriptFunctions* functions)
{
    if (GScr_HasStructScript())
    {
        g_scr_data.initstructs = GScr_TakePair(functions);
        g_scr_data.createstruct = GScr_TakePair(functions);
    }
    g_scr_data.levelscript = GScr_TakePair(functions);
    for (unsigned int classnum = 0; classnum < 4; ++classnum)
        Scr_SetClassMap(SV_SCRIPTS, classnum);
    GScr_AddFieldsForEntity();
    GScr_AddFieldsForHudElems();
    GScr_AddFieldsForMorvel();
    Scr_EndLoadScripts(SV_SCRIPTS);
}

void Scr_LoadLevel()
{
    if (!g_scr_data.levelscript)
        return;
    Scr_FreeThread(Scr_ExecThread(SV_SCRIPTS, g_scr_data.levelscript, 0), SV_SCRIPTS);
}

void GScr_FreeScripts()
{
    for (unsigned int classnum = 0; classnum < 4; ++classnum)
        Scr_RemoveClassMap(SV_SCRIPTS, classnum);
}
