// The client-game export, with the least behaviour until it is built: nothing is exported.
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_spawn.h"

void G_SendClientMessages() {}
