// The game script library's spawn tracking, with the least behaviour until it is built: it tracks no
// spawns.
#include "game_script/game_script.h"

void Reset_SpawnTrackBuffer() {}
