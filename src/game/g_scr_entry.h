// The server game's thread start and notify on an entity, as the curves and the level callbacks reach
// them (level callbacks run on the world entity).
#pragma once

#include "game/g_local.h"

// Starts the function as a new server script thread with ent as self; returns the thread's handle.
unsigned short Scr_ExecEntThread(gentity_s* ent, int handle, unsigned int paramcount);
void Scr_Notify(gentity_s* ent, unsigned short stringValue, unsigned int paramcount);
