// The game script library's entry points, with the least behaviour until it is built: a level holds
// no script strings to release.
#include "game_script/game_script.h"

void GScr_Shutdown() {}
