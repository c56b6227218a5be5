// What the player's connection and spawn reach in the player's think, spectating and HUD elements, with
// the least behaviour until they are built: a think step with the spawn's command does nothing; the
// player is solid unless in noclip, ufo or dead; the player owns no HUD element.
#include "game/g_client.h"

void ClientThink_real(gentity_s* ent, usercmd_s* ucmd) {}

void G_SetClientContents(gentity_s* ent)
{
    const gclient_s* client = ent->client;
    ent->r.contents =
        client->noclip || client->ufo || client->sess.sessionState == SESS_STATE_DEAD ? 0 : 0x2000000;
}

void HudElem_ClientDisconnect(gentity_s* ent) {}
