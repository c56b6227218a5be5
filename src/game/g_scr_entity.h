// Script access to the game's entities: their fields as script fields, their script references, notifies
// and threads on them, and the lookups by key.
#pragma once

#include "game/g_local.h"
#include "game/g_scr_entry.h" // Scr_ExecEntThread, Scr_Notify

#include "script/scr_variable.h" // scriptInstance_t

// Raises the script error of an assignment to a field scripts may only read.
void Scr_ReadOnlyField(gentity_s* ent, int offset);
