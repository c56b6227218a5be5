// The co-operative game's console variables, with the least behaviour until the co-operative game is
// built: they register nothing.
#include "game/g_dvars.h"

void G_RegisterCoopDvars() {}
