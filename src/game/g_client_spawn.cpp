// The player's spawn: a fresh server-side record that keeps the session, the player's body in the world,
// and one think and end of frame so the first snapshot already shows the spawned player.
#include "game/g_client.h"

#include "ai/ai_sentient.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_frame_services.h"
#include "game/g_link.h"
#include "game/g_spawn_funcs.h"
#include "ai/sentient_local.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

// Wipes the client record down to what a new life may keep (the session, the last server time, the
// spawn count raised by one and one eFlags bit) and rebuilds the entity and player state around it
// at the given origin and angles. It then runs ClientEndFrame and ClientThink_real once with
// level.clientIsSpawning set, and copies the resulting player state into the entity state.
// ClientEndFrame can itself call this function, so ps.clientNum must already match the entity
// number by then.
void ClientSpawn(gentity_s* ent, const float* spawn_origin, const float* spawn_angles)
{
    gclient_s* client = ent->client;
    const int index = ent->s.number;

    // The turret is released before the wipe, because viewlocked_entNum, which names it, is lost
    // with the old player state.
    if ((client->ps.otherFlags & 0x4) && (client->ps.eFlags & 0x300))
        G_ClientStopUsingTurret(&g_entities[client->ps.viewlocked_entNum]);
    G_EntUnlink(ent);
    if (ent->r.linked)
        SV_UnlinkEntity(ent);

    ent->s.groundEntityNum = ENTITYNUM_NONE;
    const unsigned int player = SL_GetString("player", 0, SCRIPTINSTANCE_SERVER);
    Scr_SetString(&ent->classname, player, SCRIPTINSTANCE_SERVER);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, player);
    ent->clipmask = MASK_PLAYERSOLID;
    ent->r.svFlags |= 0x1;
    ent->takedamage = 0;
    G_SetClientContents(ent);
    ent->handler = EH_CLIENT_NOT_PLAYING;
    ent->flags = 0x800;
    std::memcpy(ent->r.mins, playerMins, sizeof(ent->r.mins));
    std::memcpy(ent->r.maxs, playerMaxs, sizeof(ent->r.maxs));

    // These four values are read out before the memset; whatever else the record held starts again
    // from zero.
    const int teleportBit = client->ps.eFlags & 0x2;
    const clientSession_t sess = client->sess;
    const int spawnCount = client->ps.stats[3];
    const int lastServerTime = client->lastServerTime;
    ClientReleaseRecord(client);
    std::memset(static_cast<void*>(client), 0, sizeof(*client));
    client->sess = sess;
    client->lastServerTime = lastServerTime;

    client->spectatorClient = -1;
    client->ps.stats[3] = spawnCount + 1;

    const int health = g_player_maxhealth->current.integer;
    client->sess.maxHealth = health;
    client->ps.stats[2] = health;
    // ClientThink_real reads stats[0] as the health, and a value of 0 or less would make the new
    // player a dead movement type.
    client->ps.stats[0] = health;
    ent->health = health;
    ent->maxHealth = client->sess.maxHealth;

    client->ps.eFlags = teleportBit;
    client->sess.cs.clientIndex = index;
    client->sess.cs.attachedEntNum = ENTITYNUM_NONE;
    client->ps.clientNum = index;
    client->ps.viewlocked_entNum = ENTITYNUM_NONE;
    client->groundTiltEntNum = ENTITYNUM_NONE;

    SV_GetUsercmd(index, &client->sess.cmd);

    client->ps.viewHeightTarget = 60;
    client->ps.viewHeightCurrent = 60.0f;
    client->ps.viewHeightLerpTime = 0;
    client->ps.dofNearBlur = 6.0f;
    client->ps.dofFarBlur = 1.8f;
    client->ps.spreadOverride = 0;
    client->ps.spreadOverrideState = 0;
    client->ps.throwBackGrenadeTimeLeft = 0;
    client->ps.throwBackGrenadeOwner = ENTITYNUM_NONE;

    G_SetOrigin(ent, spawn_origin);
    std::memcpy(client->ps.origin, spawn_origin, sizeof(client->ps.origin));
    client->ps.pm_flags |= 0x400;
    SetClientViewAngle(ent, spawn_angles);

    // The longest delay the setting allows would pass the largest level time: it stops there.
    const dvar_s* inactivity = Dvar_FindVar("g_inactivity");
    const int64_t inactive = level.time + 1000LL * (inactivity ? inactivity->current.integer : 0);
    client->inactivityTime = static_cast<int>(std::min<int64_t>(inactive, INT_MAX));
    // Seeding the buttons from the current command keeps an attack button held through the spawn
    // from latching as a new press.
    client->buttons = client->sess.cmd.buttons;
    client->invulnerableEnabled = true;
    level.clientIsSpawning = 1;
    client->lastSpawnTime = level.time;
    client->sess.cmd.serverTime = level.time;
    // The command lies 100 ms ahead of the player state, so the think below finds time to move;
    // with equal times a state showing its own client would return early.
    client->ps.commandTime = level.time - 100;

    if (ent->sentient)
        ent->sentient->eTeam = TEAM_ALLIES;
    client->sess.cs.team = TEAM_ALLIES;

    ClientEndFrame(ent);
    ClientThink_real(ent, &client->sess.cmd);
    level.clientIsSpawning = 0;

    BG_PlayerStateToEntityState(&client->ps, &ent->s, 1, 1);
}
