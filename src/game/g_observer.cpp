// Spectating, intermission and inactivity: the think and end of frame of clients that do not play, and
// the timer that drops an idle player.
#include "game/g_observer.h"

#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_follow.h"
#include "game/g_frame_services.h" // HudElem_UpdateClient
#include "game/g_pmove.h"
#include "ai/sentient_local.h" // TEAM_NUM_TEAMS

#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "server/sv_game.h"

#include <algorithm>
#include <climits>

namespace
{
// One past the last team: a spectator's permission to roam freely.
constexpr team_t TEAM_FREE_ROAM = static_cast<team_t>(TEAM_NUM_TEAMS);

// A spectator cycles back with the button bit 0x2 and forward with "+holdbreath".
constexpr int BUTTON_CYCLE_PREV = BUTTON_SPRINT;
constexpr int BUTTON_CYCLE_NEXT = BUTTON_HOLDBREATH;

constexpr int SPECTATOR_SPEED = 400; // units per second while free roaming
constexpr int SPECTATOR_TRACEMASK = 0x800811;
// archiveTime steps down by this while a forced client's archive is searched.
constexpr int FORCED_ARCHIVE_STEP = 50;
constexpr int INACTIVITY_IDLE_DELAY = 60000;   // ms; the timer's reset while it is off
constexpr int INACTIVITY_WARNING_TIME = 10000; // ms before the drop

// svFlags of an entity that is not sent as a player.
constexpr uint16_t SVF_CLIENT_ENTITY = 0x2;

// otherFlags of the player state.
constexpr int OTHERFLAG_FOLLOWING = 0x2;  // the state shown is another client's
constexpr int OTHERFLAG_PLAYING = 0x4;    // the client's own playing state
constexpr int OTHERFLAG_CAN_LOOK = 0x8;   // there is someone or something to look at
constexpr int OTHERFLAG_FREE_ROAM = 0x10; // free roaming allowed while not forced

int G_ClientNum(const gclient_s* client)
{
    return static_cast<int>(client - g_clients);
}

void G_AdvanceSpectatorButtons(gclient_s* client)
{
    client->oldbuttons = client->buttons;
    client->buttons = client->sess.cmd.buttons;
    client->buttonsSinceLastFrame |= client->buttons & ~client->oldbuttons;
}

// Shows the archived state of the client followed; forced: the follow was not the spectator's choice.
void G_ShowFollowedState(gentity_s* ent, const playerState_s* archived, bool forced)
{
    gclient_s* client = ent->client;
    client->ps = *archived;
    HudElem_UpdateClient(client, ent->s.number, 2);
    client->ps.otherFlags = (client->ps.otherFlags & ~OTHERFLAG_PLAYING) | OTHERFLAG_FOLLOWING;
    if (forced)
    {
        client->ps.otherFlags &= ~(OTHERFLAG_CAN_LOOK | OTHERFLAG_FREE_ROAM);
        return;
    }
    client->ps.otherFlags |= OTHERFLAG_CAN_LOOK;
    if (G_ClientCanSpectateTeam(client, TEAM_FREE_ROAM))
        client->ps.otherFlags |= OTHERFLAG_FREE_ROAM;
    else
        client->ps.otherFlags &= ~OTHERFLAG_FREE_ROAM;
}

// Searches the forced client's archive from archiveTime down to 0; gives the force up when no time has a
// state the spectator may see.
bool G_FollowForcedClient(gentity_s* ent)
{
    gclient_s* client = ent->client;
    client->spectatorClient = client->sess.forceSpectatorClient;
    for (;;)
    {
        if (client->sess.archiveTime < 0)
            client->sess.archiveTime = 0;
        int archiveTime = client->sess.archiveTime - client->sess.psOffsetTime;
        playerState_s ps;
        clientState_s cs;
        if (SV_GetArchivedClientInfo(client->sess.forceSpectatorClient, &archiveTime, &ps, &cs) &&
            G_ClientCanSpectateTeam(client, cs.team))
        {
            G_ShowFollowedState(ent, &ps, true);
            return true;
        }
        if (!client->sess.archiveTime)
        {
            client->sess.forceSpectatorClient = -1;
            client->spectatorClient = -1;
            return false;
        }
        client->sess.archiveTime -= FORCED_ARCHIVE_STEP;
    }
}
} // namespace

void SpectatorThink(gentity_s* ent, usercmd_s* ucmd)
{
    COM_TRACE_CALL();
    gclient_s* client = ent->client;
    G_AdvanceSpectatorButtons(client);
    const bool freeRoam = G_ClientCanSpectateTeam(client, TEAM_FREE_ROAM) != 0;
    if (client->sess.forceSpectatorClient < 0 && freeRoam && client->spectatorClient >= 0 &&
        ((client->buttons ^ client->oldbuttons) & BUTTON_MELEE))
        StopFollowing(ent);

    const int pressed = client->buttons & ~client->oldbuttons;
    if (pressed & BUTTON_CYCLE_NEXT)
        Cmd_FollowCycle_f(ent, 1);
    else if (pressed & BUTTON_CYCLE_PREV)
        Cmd_FollowCycle_f(ent, -1);

    if (client->ps.otherFlags & OTHERFLAG_FOLLOWING)
        return;

    client->ps.pm_type = PM_SPECTATOR;
    client->ps.speed = freeRoam ? SPECTATOR_SPEED : 0;
    pmove_t& pm = *G_PlayerMoveRecord(&client->ps);
    PM_ClearMoveRequest(&pm);
    pm.localClientNum = -1;
    pm.ps = &client->ps;
    pm.cmd = *ucmd;
    pm.tracemask = SPECTATOR_TRACEMASK;
    pm.handler = PMOVE_HANDLER_SERVER;
    Pmove(&pm);

    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] = client->ps.origin[i];
    SV_UnlinkEntity(ent);
}

void SpectatorClientEndFrame(gentity_s* ent)
{
    COM_TRACE_CALL();
    gclient_s* client = ent->client;
    ent->r.svFlags = static_cast<uint16_t>((ent->r.svFlags & ~SVF_CLIENT_ENTITY) | SVF_NOCLIENT);
    ent->takedamage = 0;
    ent->r.contents = 0;
    client->ps.otherFlags &= ~OTHERFLAG_PLAYING;
    ent->s.eType = ET_INVISIBLE;
    client->ps.viewmodelIndex = 0;
    client->fGunPitch = 0.0f;
    client->fGunYaw = 0.0f;

    if (client->sess.forceSpectatorClient >= 0 && G_FollowForcedClient(ent))
        return;

    if (client->spectatorClient < 0 && !G_ClientCanSpectateTeam(client, TEAM_FREE_ROAM))
        Cmd_FollowCycle_f(ent, 1);

    if (client->spectatorClient >= 0)
    {
        // The offset is added here and subtracted for a forced client.
        int archiveTime = client->sess.archiveTime + client->sess.psOffsetTime;
        playerState_s ps;
        clientState_s cs;
        if (SV_GetArchivedClientInfo(client->spectatorClient, &archiveTime, &ps, &cs) &&
            G_ClientCanSpectateTeam(client, cs.team))
        {
            G_ShowFollowedState(ent, &ps, false);
            return;
        }
    }

    StopFollowing(ent);
    client->ps.otherFlags &= ~OTHERFLAG_FREE_ROAM;
    if (G_ClientCanSpectateTeam(client, TEAM_ALLIES) || G_ClientCanSpectateTeam(client, TEAM_AXIS) ||
        G_ClientCanSpectateTeam(client, TEAM_FREE))
        client->ps.otherFlags |= OTHERFLAG_CAN_LOOK;
    else
        client->ps.otherFlags &= ~OTHERFLAG_CAN_LOOK;
}

void ClientIntermissionThink(gentity_s* ent, usercmd_s* ucmd)
{
    COM_TRACE_CALL();
    G_AdvanceSpectatorButtons(ent->client);
}

void IntermissionClientEndFrame(gentity_s* ent)
{
    COM_TRACE_CALL();
    gclient_s* client = ent->client;
    ent->r.svFlags = static_cast<uint16_t>((ent->r.svFlags & ~SVF_CLIENT_ENTITY) | SVF_NOCLIENT);
    ent->takedamage = 0;
    ent->r.contents = 0;
    client->ps.otherFlags &= ~(OTHERFLAG_PLAYING | OTHERFLAG_CAN_LOOK | OTHERFLAG_FREE_ROAM);
    client->ps.pm_type = PM_INTERMISSION;
    client->ps.eFlags &= ~0x40; // not firing
    client->ps.viewmodelIndex = 0;
    ent->s.eType = ET_INVISIBLE;
}

int ClientInactivityTimer(gclient_s* client)
{
    const int delay = g_inactivity->current.integer;
    if (!delay)
    {
        client->inactivityTime = level.time + INACTIVITY_IDLE_DELAY;
        client->inactivityWarning = 0;
        return 1;
    }
    const usercmd_s& cmd = client->sess.cmd;
    if (cmd.forwardmove || cmd.rightmove || (cmd.buttons & (BUTTON_ATTACK | BUTTON_JUMP)))
    {
        // A delay too long for the level clock waits as long as the clock can count.
        const long long dropTime = static_cast<long long>(level.time) + static_cast<long long>(delay) * 1000;
        client->inactivityTime = static_cast<int>(std::min<long long>(dropTime, INT_MAX));
        client->inactivityWarning = 0;
        return 1;
    }
    if (client->sess.localClient)
        return 1;
    if (level.time > client->inactivityTime)
    {
        SV_GameDropClient(G_ClientNum(client), "GAME_DROPPEDFORINACTIVITY");
        return 0;
    }
    if (level.time > client->inactivityTime - INACTIVITY_WARNING_TIME && !client->inactivityWarning)
    {
        client->inactivityWarning = 1;
        SV_GameSendServerCommand(G_ClientNum(client), SV_CMD_CAN_IGNORE,
                                 va("%c \"GAME_INACTIVEDROPWARNING\"", 99));
    }
    return 1;
}
