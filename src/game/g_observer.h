// Clients that do not play: spectators flying freely or following another client's archived view,
// clients frozen and hidden in the intermission, and the drop of a player who gives no input.
#pragma once

#include "game/g_local.h"

// The spectator's think for one user command: button edges stop or cycle the following, and a spectator
// not following flies with the command (at speed 0 when free roaming is not allowed).
void SpectatorThink(gentity_s* ent, usercmd_s* ucmd);
// The spectator's end of frame: an invisible non-solid observer that shows the followed client's
// archived state, or its own free view when it follows nobody.
void SpectatorClientEndFrame(gentity_s* ent);
// In the intermission only the buttons advance; the end of frame freezes and hides the client.
void ClientIntermissionThink(gentity_s* ent, usercmd_s* ucmd);
void IntermissionClientEndFrame(gentity_s* ent);
// Warns a remote player 10 s before the inactivity delay runs out and drops him when it has; 0 when the
// client was dropped, else 1.
int ClientInactivityTimer(gclient_s* client);
