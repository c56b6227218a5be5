// Least behaviour of what spectating reaches outside it until its owner is built: the player's movement
// record is one plain record.
#include "game/g_pmove.h"

pmove_t g_pmove;
