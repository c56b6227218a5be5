// The game script library's entry points that the engine core reaches.
#pragma once

void GScr_Shutdown();
// Empties the game's table of tracked spawns; the server script instance calls it when it is reset.
void Reset_SpawnTrackBuffer();
