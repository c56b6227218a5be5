// The script work of a map start on the client: the client scripts compiled into the client instance
// with the handles of their callbacks, the server's scripts compiled only to learn their anim trees when
// no server runs here, and the anim-tree instances of the actors, corpses and the player.
#pragma once

#include "script/scr_variable.h" // scriptInstance_t

struct ScriptFunctions;

// The handle list of one script set's load; the client scripts take 14 of its places.
constexpr int CG_SCRIPT_FUNCTION_LIST_SIZE = 128;
constexpr int CG_CLIENT_SCRIPT_FUNCTION_COUNT = 14;

// Compiles the file and appends the label's handle, 0 when the file or the label is missing; appends
// nothing when the list is full. 1 when the label was found.
int CGScr_LoadScriptAndLabel(scriptInstance_t inst, const char* filename, const char* label,
                             ScriptFunctions* functions);
// "animscripts/<name>", label "main".
int CGScr_LoadSingleAnimScript(scriptInstance_t inst, const char* name, ScriptFunctions* functions);
// "clientscripts/<map>" (client instance) or "maps/<map>" (server instance), label "main". A map name
// that is no plain file name is refused before it reaches the loader, and its place holds 0.
int CGScr_LoadLevelScript(scriptInstance_t inst, const char* mapname, ScriptFunctions* functions);
void CGScr_LoadAnimScripts(scriptInstance_t inst, ScriptFunctions* functions);
// The server instance's anim scripts, level script and the scripts of the map's entities and path
// nodes, then the anim trees they name.
void CGScr_LoadScripts(const char* mapname, ScriptFunctions* functions);
// The client instance's scripts in the order the callbacks are read back; loading stays open.
void CGScr_LoadClientScripts(const char* mapname, ScriptFunctions* functions);

// Empties every existing anim-tree instance of the local client (a map restart).
void CG_ClearAnimTreeInstances(int localClientNum);

// The client script library's side of the load: the class maps and fields after compiling, and the
// callbacks read back from the list in load order (each read advances count).
void CScr_PostLoadScripts();
void CScr_SetClientScripts(ScriptFunctions* functions);
