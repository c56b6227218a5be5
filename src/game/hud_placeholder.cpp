// Placeholder until the buddy's item pickup and the path nodes are built: the buddy picks nothing up,
// and no node is banned in front of the player.
#include "game/g_cmds_services.h"
#include "game/g_player_use.h"
#include "game/g_trace.h"

void Touch_Item_Auto_Buddy(gentity_s* ent, gentity_s* other, int touched) {}

void Player_BanNodesInFront(gentity_s* ent, float dist, const float* start, const float* forward) {}
