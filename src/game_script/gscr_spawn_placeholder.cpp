// Least behaviour of the script camera's spawn function until script cameras are built: the entity stays
// as the spawner made it, in use with its map fields parsed.
#include "game_script/gscr_spawn.h"

void SP_script_camera(gentity_s* ent) {}
