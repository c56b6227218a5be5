// What the client loop calls of the HUD: its part of the client save and the compass's actor markers.
#pragma once

struct MemoryFile;

// Writes or reads the client game's state of the client body, as the memory file is set up.
void CG_ArchiveState(int localClientNum, MemoryFile* memFile);
// Clears the compass markers of actors whose times lie after time.
void CG_ResetCompassActorMarkers(int localClientNum, int time);
