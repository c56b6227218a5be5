// The script section of a save: every object, variable, waiting thread and archived stack of an
// instance, with object references as dense save ids, strings as text and code positions as offsets.
#pragma once

#include "script/scr_variable.h"

struct MemoryFile;

// Numbers every object reachable from the instance's roots; game records written before Scr_SavePost
// name objects through Scr_ConvertThreadToSave.
void Scr_SavePre(scriptInstance_t inst, int sys);
unsigned short Scr_ConvertThreadToSave(unsigned short handle, scriptInstance_t inst);
void Scr_SavePost(MemoryFile* memFile, scriptInstance_t inst);
void Scr_SaveShutdown(scriptInstance_t inst, bool savegame);
void Scr_SaveSource(MemoryFile* memFile, scriptInstance_t inst);

// Re-creates the instance's objects from the section; the instance's script system must be shut down.
// A section that names ids, code positions, types or sizes that cannot be is refused with a drop error
// and leaves nothing of itself behind.
void Scr_LoadPre(scriptInstance_t inst, int sys, MemoryFile* memFile);
// The new object of a save id, with one reference added for the caller.
unsigned short Scr_ConvertThreadFromLoad(unsigned short handle, scriptInstance_t inst);
// Drops the reference each re-created object held since Scr_LoadPre.
void Scr_LoadShutdown(scriptInstance_t inst);

// Object references through the 16-entry history of recent save ids; op is the reference's context.
void Scr_ResetIdHistory();
void WriteId(unsigned int saveId, unsigned int op, MemoryFile* memFile);
// Returns the save id; a reference of another context or past maxSaveId is refused.
unsigned int Scr_ReadId(MemoryFile* memFile, unsigned int op, unsigned int maxSaveId);

#ifdef BRANDVELL_TEST_HOOKS
// Frees everything the last successful Scr_LoadPre made (its roots, game variable and objects), as a
// failed load does, while the load's references are still held.
void Scr_AbandonLoad(scriptInstance_t inst);
#endif
