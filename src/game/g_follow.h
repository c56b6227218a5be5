// A spectator following another client's view, and the per-client hooks of the frame: the acknowledged
// server time and the recoil of fired weapons.
#pragma once

#include "game/g_local.h"

// Makes a spectator that is not forced to follow anyone follow the next client (dir 1) or the previous
// one (dir -1) that has an archived state; 1 when following. Another dir ends the level.
int Cmd_FollowCycle_f(gentity_s* ent, int dir);
// The client command "score": nothing to show in this game.
void Cmd_Score_f(gentity_s* ent);
// Forgets whom the spectator follows; one that was following gets a free camera behind the view it had.
void StopFollowing(gentity_s* ent);
// 1 unless bit team of the client's noSpectate is set.
int G_ClientCanSpectateTeam(gclient_s* client, team_t team);
