// The rest of the server game as the level's start, frame and end reach it, with the least behaviour
// until each part is built.
#include "game/g_frame_services.h"

#include "game/g_server.h"

void G_SetupWeaponDef() {}
