// Placeholder until the path nodes are built: no node is banned in front of the player.
#include "game/g_player_use.h"

void Player_BanNodesInFront(gentity_s* ent, float dist, const float* start, const float* forward) {}
