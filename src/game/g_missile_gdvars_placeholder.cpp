// The missiles' console variables, with the least behaviour until missiles are built: they register
// nothing.
#include "game/g_dvars.h"

void G_RegisterMissileDvars() {}

void G_RegisterMissileDebugDvars() {}
