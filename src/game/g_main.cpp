// The game's static record pools that the level start binds to the level globals.
#include "game/sentient_local.h"

sentient_s g_sentients[MAX_SENTIENTS];
