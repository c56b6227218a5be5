// What the player's connection and spawn reach in the player's think, spectating and HUD elements, with
// the least behaviour until they are built: the player owns no HUD element.
#include "game/g_client.h"

void HudElem_ClientDisconnect(gentity_s* ent) {}
