/*
 * Gives the server's level globals and player animation context their storage.
 */
#include "game/g_local.h"

#include "bgame/bg_animation.h"

level_locals_t level;
bgs_t level_bgs;
