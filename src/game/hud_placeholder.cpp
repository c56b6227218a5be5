// Placeholder until the buddy's item pickup, the hit-location priorities and the path nodes are built:
// the buddy picks nothing up, every hit location has the same priority, and no node is banned in front
// of the player.
#include "game/g_cmds_services.h"
#include "game/g_player_use.h"
#include "game/g_trace.h"

void Touch_Item_Auto_Buddy(gentity_s* ent, gentity_s* other, int touched) {}

// Every hit location ranks alike.
const uint8_t riflePriorityMap[HITLOC_NUM] = {};

void Player_BanNodesInFront(gentity_s* ent, float dist, const float* start, const float* forward) {}
