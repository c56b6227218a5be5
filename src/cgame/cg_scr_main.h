// The client game's hold on its level scripts: the callbacks bound after the client scripts compile, the
// canonical strings its code compares with, the level's main, level notifies, threads on client entities,
// the structs and path nodes of the map, and the footstep callback.
#pragma once

#include "script/scr_variable.h" // scriptInstance_t

struct ScriptFunctions;
struct centity_s;

// The canonical strings of the client instance that the client game's code compares with or notifies.
struct cscr_const_t
{
    uint16_t movedone;
    uint16_t rotatedone;
    uint16_t entityshutdown;
    uint16_t front_left;
    uint16_t front_right;
    uint16_t back_left;
    uint16_t back_right;
    uint16_t middle_left;
    uint16_t middle_right;
    uint16_t fraction;
    uint16_t position;
    uint16_t entity;
    uint16_t normal;
    uint16_t surfacetype;
    uint16_t weapon_fired;
    uint16_t none;
};
extern cscr_const_t cscr_const;

// How far the footstep trace starts above the foot and ends below it.
extern float footprintGroundTraceUp;
extern float footprintGroundTraceDown;

// The next handle of the list, 0 when the game only connects paths; a missing one that must exist is a
// drop error, and so is a list read past its end.
int CScr_SetScriptAndLabel(ScriptFunctions* functions, const char* filename, const char* label,
                           int bEnforceExists);
// "clientscripts/<mapname>" "main", which may be missing.
void CScr_SetLevelScript(ScriptFunctions* functions);
// (CScr_SetClientScripts and CScr_PostLoadScripts are in cg_scripts.h; CScr_LoadStructs, CScr_LoadLevel
// and CScr_FreeScripts in cg_main_services.h; CScr_NotifyLevel in cg_client.h.)

// Runs the function as a thread on the client entity; the caller pushed the arguments last first.
unsigned short Scr_ExecEntThread(centity_s* cent, int handle, unsigned int paramcount);

// A struct made by createstruct with the fields of the map block being read.
void CG_SpawnStruct();
// The same for a path node that carries "script_noteworthy"; unknown keys are reported.
void CG_SpawnNode();
// Pushes the value converted to the listed field's type and returns the field's number; 0 (nothing
// pushed) for a key no field is listed under.
unsigned int CG_SetEntityScriptVariableInternal(const char* key, const char* value);

// Runs the footstep callback with the ground under the foot.
void CScr_PlayFootstepSound(int localClientNum, centity_s* cent, int leftFoot);
