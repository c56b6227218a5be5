// The game script library's entry points that the engine core reaches.
#pragma once

void GScr_Shutdown();
struct gentity_s;
// Runs the level script's callback for a restored save on the entity (the world).
void Scr_SaveRestored(gentity_s* ent);
// Run the level script's callbacks for the player's connect and disconnect, with the player as self.
void Scr_PlayerConnect(gentity_s* ent);
void Scr_PlayerDisconnect(gentity_s* ent);
// Empties the game's table of tracked spawns; the server script instance calls it when it is reset.
void Reset_SpawnTrackBuffer();
// The largest message sent to the client since the tracker was reset, in bytes.
void Reset_MessageTracker();
void TrackMessage(unsigned int size);
void ReportSpawnBuffer(int size);

// A row of a builtin table: the script name (lower case), the builtin, and 1 for a developer-only one.
struct BuiltinFunctionDef
{
    const char* actionString;
    void (*actionFunc)();
    int type;
};

// The builtin of the first row of the common function table named exactly *pName; on a match *pName
// points to the row's own name and *type receives its developer flag, else neither changes.
void (*BuiltIn_GetFunction(const char** pName, int* type))();
// Builtin lookups of the server scripts: *type is set to 0, then to the entry's developer-only flag;
// null when the name is no builtin.
void (*Scr_GetFunction(const char** pName, int* type))();
struct scr_entref_t;
void (*Scr_GetMethod(const char** pName, int* type))(scr_entref_t);
// As BuiltIn_GetFunction, over the common method table.
void (*BuiltIn_GetMethod(const char** pName, int* type))(scr_entref_t);
// The rows of the common tables in their order (null past the end).
int BuiltIn_GetFunctionCount();
const char* BuiltIn_GetFunctionName(int index);
int BuiltIn_GetMethodCount();
const char* BuiltIn_GetMethodName(int index);

// The ordered list of function handles the level's script load fills and its set phase takes back.
struct ScriptFunctions
{
    int maxSize;  // capacity while loading; the number filled while setting
    int count;    // slots used so far / the next slot to read
    int* address; // function handles; 0 = none
};
// The load phase: compiles the level's scripts and appends the handle of every (file, label) it asks for.
void GScr_LoadScripts(const char* mapname, ScriptFunctions* functions);
// The set phase: takes the handles back in the same order into the level's script record.
void GScr_SetScripts(ScriptFunctions* functions);
// Creates the game's constant script strings.
void GScr_LoadConsts();
// Starts the level script.
void Scr_LoadLevel();
void GScr_FreeScripts();
void G_InitObjectives();
