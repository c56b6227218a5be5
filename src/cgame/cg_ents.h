// The client game's client-only entities (numbers 1024..2047): which slots are taken, and their loop
// sounds.
#pragma once

#include "cgame/cg_local.h"

// The lowest free client-only entity, taken; null when all are in use.
centity_s* CG_Spawn(int localClientNum);
// Frees client-only entity entNum (1024..2047).
void CG_Free(int localClientNum, int entNum);
void CG_ShutdownFakeEntities(int localClientNum);
// Makes the client-only entity a script mover standing at its pose, attached to nothing.
void CG_InitScriptMover(centity_s* cent);
// Plays (or keeps playing) a loop sound alias at a client entity for this frame; the playback id, or -1.
int CG_AddFakeEntityLoopSoundByName(int localClientNum, const centity_s* cent, const char* alias);
