// Loading a level's script files: the program memory the compiler writes into, the bookkeeping of one
// load, one file read, parsed and compiled at a time, and the function handles the game keeps.
#pragma once

#include "script/scr_compiler.h"

struct HunkUser;

// The script system's temporary allocator: one hunk user shared by everything that loads scripts.
void TempMemoryReset(HunkUser* user);
void* TempMalloc(int size);
void* TempMallocAlign(int size);
void* TempMallocAlignStrict(int size);
void TempMemorySetPos(void* pos);

void Scr_BeginLoadScripts(scriptInstance_t inst, int user);
// The file's function-position object, 0 when the file does not exist.
unsigned int Scr_LoadScript(scriptInstance_t inst, const char* filename);
unsigned int Scr_LoadScriptInternal(scriptInstance_t inst, const char* filename, PrecacheEntry* entries,
                                    int entriesCount);
void Scr_PostCompileScripts(scriptInstance_t inst);
void Scr_EndLoadScripts(scriptInstance_t inst);
void Scr_FreeScripts(scriptInstance_t inst, unsigned char sys);

void SL_BeginLoadScripts(scriptInstance_t inst);
void SL_EndLoadScripts();

bool Scr_IsIdentifier(const char* token);

#ifdef BRANDVELL_TEST_HOOKS
// While set, script texts come from here (null: no such file) instead of the raw files of the database.
extern const char* (*g_scrLoadSourceHook)(scriptInstance_t inst, const char* extFilename);
#endif
