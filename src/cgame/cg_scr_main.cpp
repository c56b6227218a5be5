// The client game's hold on its level scripts: once the client scripts are compiled it binds the
// callbacks it runs at fixed moments and makes the canonical strings it compares with; at a level's start
// it spawns the structs and path nodes the map asks for and runs the level's main; and it hands level
// notifies, entity threads and footsteps to the scripts.
#include "cgame/cg_scr_main.h"

#include "cgame/cg_client.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_view.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_fields.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "core/surface_types.h"
#include "game/g_main.h"
#include "game/g_spawn_vars.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "script/scr_array.h"
#include "script/scr_fields.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

cscr_data_t cg_scr_data;
cscr_const_t cscr_const;
float footprintGroundTraceUp = 15.0f;
float footprintGroundTraceDown = 15.0f;

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr unsigned int CLASS_ENTITY = 0;
// Entity, HUD element, path node and vehicle node.
constexpr unsigned int CLIENT_CLASS_COUNT = 4;
constexpr int LEVEL_SCRIPT_NAME_CHARS = 64;
// What the footstep trace stops at, and the surface flags that carry a surface type.
constexpr int FOOTSTEP_CONTENTS = 0x831;
constexpr int SURFACE_TYPE_MASK = 0x1F00000;
constexpr int SURFACE_TYPE_SHIFT = 20;
// A light so flagged carries no struct.
constexpr int LIGHT_SPAWNFLAG_NO_STRUCT = 16;

struct ScriptLabelRow
{
    int cscr_data_t::*field;
    const char* filename;
    const char* label;
};

// ORDER: the loader appends the handles in this order, the level script after them.
constexpr ScriptLabelRow clientCallbacks[] = {
    {&cscr_data_t::delete_, "codescripts/delete", "main"},
    {&cscr_data_t::initstructs, "codescripts/struct", "initstructs"},
    {&cscr_data_t::createstruct, "codescripts/struct", "createstruct"},
    {&cscr_data_t::clientsysstatechange, "clientscripts/_callbacks", "statechange"},
    {&cscr_data_t::maprestart, "clientscripts/_callbacks", "maprestart"},
    {&cscr_data_t::localclientconnect, "clientscripts/_callbacks", "localclientconnect"},
    {&cscr_data_t::localclientdisconnect, "clientscripts/_callbacks", "localclientdisconnect"},
    {&cscr_data_t::entityspawned, "clientscripts/_callbacks", "entityspawned"},
    {&cscr_data_t::scriptmodelspawned, "clientscripts/_callbacks", "scriptmodelspawned"},
    {&cscr_data_t::footstep, "clientscripts/_footsteps", "playFootstep"},
    {&cscr_data_t::activateexploder, "clientscripts/_callbacks", "callback_activate_exploder"},
    {&cscr_data_t::deactivateexploder, "clientscripts/_callbacks", "callback_deactivate_exploder"},
    {&cscr_data_t::levelnotify, "clientscripts/_callbacks", "level_notify"},
};
static_assert(std::size(clientCallbacks) + 1 == CG_CLIENT_SCRIPT_FUNCTION_COUNT);

// ORDER: the fields of cscr_const_t.
constexpr const char* constStrings[] = {
    "movedone",   "rotatedone",  "entityshutdown", "front_left", "front_right", "back_left",
    "back_right", "middle_left", "middle_right",   "fraction",   "position",    "entity",
    "normal",     "surfacetype", "weapon_fired",   "none",
};
static_assert(std::size(constStrings) * sizeof(uint16_t) == sizeof(cscr_const_t));

// A reference to a script object, let go when the holder goes, by an unwinding error too.
class CScrObjectRef
{
  public:
    explicit CScrObjectRef(unsigned int id) : id_(id) { AddRefToObject(CL, id_); }
    ~CScrObjectRef() { RemoveRefToObject(CL, id_); }
    CScrObjectRef(const CScrObjectRef&) = delete;
    CScrObjectRef& operator=(const CScrObjectRef&) = delete;

  private:
    unsigned int id_;
};

void RunAndFree(int handle, unsigned int paramcount)
{
    Scr_FreeThread(Scr_ExecThread(CL, handle, paramcount), CL);
}

// Makes a struct with createstruct and stores the block's known keys in it; `reportDiscarded` prints
// the keys that are no field.
void CG_SpawnStructWithFields(bool reportDiscarded)
{
    // Without the struct script no struct can be made.
    if (!cg_scr_data.createstruct)
        return;
    Scr_AddExecThread(CL, cg_scr_data.createstruct, 0);
    // The script is data from the disc: a value of another type ends the level rather than the program.
    if (Scr_GetType(0, CL) != VAR_OBJECT || GetObjectType(CL, Scr_GetObject(0, CL)) != VAR_STRUCT)
    {
        Scr_ClearOutParams(CL);
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "CG_SpawnStruct: createstruct of codescripts/struct returned no struct");
    }
    const unsigned int structId = Scr_GetObject(0, CL);
    // Pushing the first value lets go of the returned one; this reference keeps the struct meanwhile.
    const CScrObjectRef hold(structId);
    const SpawnVar& spawnVar = cg_level.spawnVar;
    for (int i = 0; i < spawnVar.numSpawnVars; ++i)
    {
        const char* key = spawnVar.spawnVars[i][0];
        const unsigned int index = CG_SetEntityScriptVariableInternal(key, spawnVar.spawnVars[i][1]);
        if (index)
            Scr_SetStructField(structId, index, CL);
        else if (reportDiscarded)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Discarded %s\n", key);
    }
    Scr_ClearOutParams(CL);
}

const char* SpawnValue(const char* key, const char* defaultValue)
{
    const char* value;
    G_SpawnString(&cg_level.spawnVar, key, defaultValue, &value);
    return value;
}
} // namespace

// ---- binding the callbacks ------------------------------------------------------------------------------

int CScr_SetScriptAndLabel(ScriptFunctions* functions, const char* filename, const char* label,
                           int bEnforceExists)
{
    if (G_ExitAfterConnectPaths())
        return 0;
    if (functions->count >= functions->maxSize)
        Com_Error(ERR_DROP, "CODE ERROR: CScr_SetScriptAndLabel: functions->maxSize exceeded");
    const int handle = functions->address[functions->count++];
    if (!handle && bEnforceExists)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not find label '%s' in script '%s'", label, filename);
    return handle;
}

void CScr_SetLevelScript(ScriptFunctions* functions)
{
    // The map name only names the script in a message here; the loader has refused one that is no name.
    const char* mapname = Dvar_GetString("mapname");
    char filename[LEVEL_SCRIPT_NAME_CHARS];
    std::snprintf(filename, sizeof(filename), "%s%s", "clientscripts/",
                  CG_IsPlainFileName(mapname) ? mapname : "");
    cg_scr_data.levelscript = CScr_SetScriptAndLabel(functions, filename, "main", 0);
}

void CScr_SetClientScripts(ScriptFunctions* functions)
{
    uint16_t* strings = &cscr_const.movedone;
    for (size_t i = 0; i < std::size(constStrings); ++i)
        strings[i] = static_cast<uint16_t>(Scr_AllocString(constStrings[i], 1, CL));
    for (const ScriptLabelRow& row : clientCallbacks)
        cg_scr_data.*row.field = CScr_SetScriptAndLabel(functions, row.filename, row.label, 1);
    CScr_SetLevelScript(functions);
}

void CScr_PostLoadScripts()
{
    for (unsigned int classnum = 0; classnum < CLIENT_CLASS_COUNT; ++classnum)
        Scr_SetClassMap(CL, classnum);
    CScr_AddFieldsForEntity();
    // The level editor's keys that become script fields of the client's structs.
    Scr_AddFields("morvel", "txt", CL);
}

void CScr_FreeScripts()
{
    for (unsigned int classnum = 0; classnum < CLIENT_CLASS_COUNT; ++classnum)
        Scr_RemoveClassMap(CL, classnum);
    // The callbacks' handles name code of the scripts freed with them: a client game that fails to
    // start before its scripts are loaded again must not run them at its shutdown.
    cg_scr_data = {};
}

// ---- running the level's scripts ------------------------------------------------------------------------

void CScr_LoadLevel()
{
    if (cg_scr_data.levelscript)
        RunAndFree(cg_scr_data.levelscript, 0);
}

void CScr_NotifyLevel(const char* message)
{
    // Nothing is pushed when no callback would take it off the stack again.
    if (!cg_scr_data.levelnotify)
        return;
    Scr_AddString(message, CL);
    RunAndFree(cg_scr_data.levelnotify, 1);
}

unsigned short Scr_ExecEntThread(centity_s* cent, int handle, unsigned int paramcount)
{
    return Scr_ExecEntThreadNum(CL, cent->nextState.number, CLASS_ENTITY, handle, paramcount,
                                cent->pose.localClientNum);
}

void CG_NotifyClientEntity(int localClientNum, int entnum, const char* notify)
{
    COM_TRACE_CALL_ARGS("%d %s", entnum, notify);
    // A name no client script holds is one no script waits for.
    const unsigned int name = SL_FindString(notify, CL);
    if (name)
        Scr_NotifyNum(CL, entnum, CLASS_ENTITY, name, 0);
}

void CG_ScriptEntityShutdown(int localClientNum, centity_s* cent)
{
    const int entnum = cent->nextState.number;
    if (cent->scriptThreaded)
    {
        cent->scriptThreaded = false;
        Scr_NotifyNum(CL, entnum, CLASS_ENTITY, cscr_const.entityshutdown, 0);
    }
    // Without the entity array the client scripts are not running and hold nothing of the entity.
    if (gScrClassMap[CL][CLASS_ENTITY].entArrayId)
    {
        CScr_FreeEntityFields(cent);
        // Each local client's entities have their own run of keys in the array.
        Scr_FreeEntityNum(entnum + CG_MAX_ENTITY_NUMBERS * localClientNum, CLASS_ENTITY, CL);
    }
}

// ---- structs and path nodes of the map ------------------------------------------------------------------

unsigned int CG_SetEntityScriptVariableInternal(const char* key, const char* value)
{
    int type;
    const unsigned int index = Scr_FindField(key, &type, CL);
    if (!index)
        return 0;
    switch (type)
    {
    case VAR_STRING:
        Scr_AddString(value, CL);
        break;
    case VAR_FLOAT:
        Scr_AddFloat(strtof(value, nullptr), CL);
        break;
    case VAR_INT:
        Scr_AddInt(CScr_LeadingInt(value), CL);
        break;
    case VAR_VECTOR:
    {
        float v[3] = {};
        std::sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
        Scr_AddVector(v, CL);
        break;
    }
    default:
        // Nothing is pushed, so there is nothing for the caller to store.
        return 0;
    }
    return index;
}

void CG_SpawnStruct()
{
    CG_SpawnStructWithFields(false);
}

void CG_SpawnNode()
{
    const SpawnVar& spawnVar = cg_level.spawnVar;
    for (int i = 0; i < spawnVar.numSpawnVars; ++i)
    {
        if (!I_stricmp(spawnVar.spawnVars[i][0], "script_noteworthy"))
        {
            CG_SpawnStructWithFields(true);
            return;
        }
    }
}

void CScr_LoadStructs()
{
    if (cg_scr_data.initstructs)
        RunAndFree(cg_scr_data.initstructs, 0);
    G_ResetEntityParsePoint();
    int brushmodels = 0;
    int models = 0;
    SpawnVar& spawnVar = cg_level.spawnVar;
    while (G_ParseSpawnVars(&spawnVar))
    {
        const char* classname = SpawnValue("classname", "");
        if (!I_stricmp(classname, "script_struct"))
        {
            CG_SpawnStruct();
        }
        else if (!I_stricmp(classname, "node_pathnode"))
        {
            CG_SpawnNode();
        }
        else if (!I_stricmp(classname, "script_origin"))
        {
            const char* label = SpawnValue("script_label", "");
            if (!I_stricmp(label, "random"))
                Com_Printf(
                    CON_CHANNEL_DONT_FILTER,
                    "*** Sound random warning : script_origin needs to be replaced with a script_struct\n");
            else if (!I_stricmp(label, "looper"))
                Com_Printf(
                    CON_CHANNEL_DONT_FILTER,
                    "*** Sound looper warning : script_origin needs to be replaced with a script_struct\n");
        }
        else if (!I_stricmp(classname, "script_brushmodel"))
        {
            CG_SpawnStruct();
            ++brushmodels;
        }
        else if (!I_stricmp(classname, "script_model"))
        {
            CG_SpawnStruct();
            ++models;
        }
        else if (!I_stricmp(classname, "light"))
        {
            if (CScr_LeadingInt(SpawnValue("spawnflags", "0")) & LIGHT_SPAWNFLAG_NO_STRUCT)
                continue;
            // The editor's "pl#" is the struct's "pl".
            for (int i = 0; i < spawnVar.numSpawnVars; ++i)
            {
                char* key = spawnVar.spawnVars[i][0];
                if (!I_stricmp(key, "pl#"))
                    key[2] = '\0';
            }
            CG_SpawnStruct();
        }
    }
    Com_Printf(CON_CHANNEL_DONT_FILTER, "*** CLIENT SPAWN %i script_brushmodels %i script_models.\n",
               brushmodels, models);
}

// ---- footsteps ------------------------------------------------------------------------------------------

void CScr_PlayFootstepSound(int localClientNum, centity_s* cent, int leftFoot)
{
    if (!cg_scr_data.footstep)
        return;
    float foot[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]};
    if (DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum))
    {
        float axis[3][3];
        float tagOrigin[3];
        if (CG_DObjGetWorldTagMatrix(&cent->pose, obj, leftFoot ? scr_const.j_ball_le : scr_const.j_ball_ri,
                                     axis, tagOrigin))
        {
            foot[0] = tagOrigin[0];
            foot[1] = tagOrigin[1];
            foot[2] = tagOrigin[2];
        }
    }
    const float start[3] = {foot[0], foot[1], foot[2] + footprintGroundTraceUp};
    const float end[3] = {foot[0], foot[1], foot[2] - footprintGroundTraceDown};
    float hit[3];
    const int surfaceFlags =
        CM_TracePointDown(start, end, FOOTSTEP_CONTENTS, SURFACE_TYPE_MASK, hit, nullptr);
    int surfaceType = 0;
    if (surfaceFlags & SURFACE_TYPE_MASK)
    {
        foot[0] = hit[0];
        foot[1] = hit[1];
        foot[2] = hit[2];
        surfaceType = (surfaceFlags & SURFACE_TYPE_MASK) >> SURFACE_TYPE_SHIFT;
    }
    Scr_AddInt(cent->isBurning ? 1 : 0, CL);
    Scr_AddString(Com_SurfaceTypeToName(surfaceType), CL);
    Scr_AddVector(foot, CL);
    Scr_AddInt(localClientNum, CL);
    RunAndFree(cg_scr_data.footstep, 4);
}
