// The game's record pools, allocated once for the module's life; the level start binds them to the
// level globals and zeroes them.
#include "game/actor_local.h"
#include "game/g_local.h"
#include "game/sentient_local.h"


gentity_s g_entities[MAX_GENTITIES];
gclient_s g_clients[MAX_GAME_CLIENTS];
actor_s g_actors[MAX_GAME_ACTORS];
sentient_s g_sentients[MAX_SENTIENTS];
