// The level's objectives, with the least behaviour until they are built: nothing to set up.
#include "game_script/game_script.h"

void G_InitObjectives() {}
