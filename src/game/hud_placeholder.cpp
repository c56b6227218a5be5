// Placeholder until the buddy's item pickup and the friendly overlay are built: the buddy picks nothing
// up, and the overlay is not written.
#include "game/g_cmds_services.h"
#include "game/g_player_use.h"

void Touch_Item_Auto_Buddy(gentity_s* ent, gentity_s* other, int touched) {}

void G_UpdateFriendlyOverlay(gentity_s* ent) {}
