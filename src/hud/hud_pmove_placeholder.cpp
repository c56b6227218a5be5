// The level's undertow volumes, empty until the client game spawns the level's entities.
#include "hud/hud_pmove.h"

int num_undertow_volumes;
unsigned int undertow_volumes[MAX_UNDERTOW_VOLUMES];
float undertow_origins[MAX_UNDERTOW_VOLUMES][3];
