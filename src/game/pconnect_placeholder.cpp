// What the player's connection and spawn reach in the player's think, spectating and HUD elements, with
// the least behaviour until they are built: a think step with the spawn's command does nothing; the
// player is solid unless in noclip, ufo or dead; stopping to follow resets the two spectator fields (no
// player follows another before spectating is built); the player owns no HUD element.
#include "game/g_client.h"

void ClientThink_real(gentity_s* ent, usercmd_s* ucmd) {}

void G_SetClientContents(gentity_s* ent)
{
    const gclient_s* client = ent->client;
    ent->r.contents =
        client->noclip || client->ufo || client->sess.sessionState == SESS_STATE_DEAD ? 0 : 0x2000000;
}

void StopFollowing(gentity_s* ent)
{
    ent->client->sess.forceSpectatorClient = -1;
    ent->client->spectatorClient = -1;
}

void HudElem_ClientDisconnect(gentity_s* ent) {}
