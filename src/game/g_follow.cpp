// Following: cycling a spectator over the client slots with archived states, leaving the followed view
// for a free camera, and the followed player's state the server asks for; with the per-client frame
// hooks of the acknowledged server time and the weapon recoil.
#include "game/g_follow.h"

#include "core/call_trace.h"

#include "game/g_entity.h"
#include "game/g_pmove.h"
#include "game/g_server.h"
#include "game/g_spawn_funcs.h"
#include "game/g_trace.h"

#include "bgame/bg_weapons.h"
#include "core/com_print.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cstring>

namespace
{
// Where the free camera starts behind a followed view, and the box that keeps it out of walls.
constexpr float FREE_CAMERA_BACK = 40.0f;
constexpr float FREE_CAMERA_UP = 10.0f;
constexpr float FREE_CAMERA_EXTENT = 8.0f;
constexpr int FREE_CAMERA_CONTENTS = 0x810011;
// Pitch added to the followed view when the camera is freed.
constexpr float FREE_CAMERA_PITCH = 15.0f;
// An acknowledged server time is taken as at most this old.
constexpr int LAST_SERVER_TIME_MAX_AGE = 1000;
} // namespace

int Cmd_FollowCycle_f(gentity_s* ent, int dir)
{
    COM_TRACE_CALL();
    if (dir != 1 && dir != -1)
        Com_Error(ERR_DROP, PLAIN_TEXT "Cmd_FollowCycle_f: bad dir %i", dir);
    gclient_s* client = ent->client;
    if (client->sess.sessionState != SESS_STATE_SPECTATOR || client->sess.forceSpectatorClient >= 0)
        return 0;
    const int start = client->spectatorClient < 0 ? 0 : client->spectatorClient;
    int candidate = start;
    do
    {
        candidate += dir;
        if (candidate >= level.maxclients)
            candidate = 0;
        if (candidate < 0)
            candidate = level.maxclients - 1;
        playerState_s ps;
        clientState_s cs;
        if (SV_GetArchivedClientInfo(candidate, &client->sess.archiveTime, &ps, &cs))
        {
            client->spectatorClient = candidate;
            client->sess.sessionState = SESS_STATE_SPECTATOR;
            return 1;
        }
    } while (candidate != start);
    return 0;
}

// The campaign keeps no scoreboard: "score" answers nothing.
void Cmd_Score_f(gentity_s* ent) {}

void StopFollowing(gentity_s* ent)
{
    gclient_s* client = ent->client;
    client->sess.forceSpectatorClient = -1;
    client->spectatorClient = -1;
    playerState_s* ps = &client->ps;
    if (!(ps->otherFlags & 0x2))
        return;

    float viewOrigin[3];
    float forward[3];
    float up[3];
    G_GetPlayerViewOrigin(ps, viewOrigin);
    BG_GetPlayerViewDirection(ps, forward, nullptr, up);
    float point[3];
    for (int i = 0; i < 3; ++i)
        point[i] = viewOrigin[i] - FREE_CAMERA_BACK * forward[i] + FREE_CAMERA_UP * up[i];
    const float mins[3] = {-FREE_CAMERA_EXTENT, -FREE_CAMERA_EXTENT, -FREE_CAMERA_EXTENT};
    const float maxs[3] = {FREE_CAMERA_EXTENT, FREE_CAMERA_EXTENT, FREE_CAMERA_EXTENT};
    trace_t trace;
    G_TraceCapsule(&trace, viewOrigin, mins, maxs, point, ENTITYNUM_NONE, FREE_CAMERA_CONTENTS, nullptr, 0);
    for (int i = 0; i < 3; ++i)
        point[i] = viewOrigin[i] + trace.fraction * (point[i] - viewOrigin[i]);

    ps->clientNum = ent->s.number;
    ps->eFlags &= ~0x300;
    ps->viewlocked = PLAYERVIEWLOCK_NONE;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    ps->pm_flags &= ~0x10010;
    ps->otherFlags &= ~0x2;
    ps->fWeaponPosFrac = 0.0f;

    G_SetOrigin(ent, point);
    for (int i = 0; i < 3; ++i)
        ps->origin[i] = point[i];
    const float angles[3] = {ps->viewangles[0] + FREE_CAMERA_PITCH, ps->viewangles[1], ps->viewangles[2]};
    SetClientViewAngle(ent, angles);
    if (!ent->tagInfo)
        ent->r.currentAngles[0] = 0.0f;
    ps->shellshockIndex = 0;
    ps->shellshockTime = 0;
    ps->shellshockDuration = 0;
}

bool GetFollowPlayerState(int clientNum, playerState_s* ps)
{
    const gclient_s* client = &g_clients[clientNum];
    if (!(client->ps.otherFlags & 0x4))
    {
        std::memset(static_cast<void*>(ps), 0, sizeof(*ps));
        return false;
    }
    *ps = client->ps;
    // The follower's own HUD elements take the place of the followed client's.
    for (hudelem_s& elem : ps->hud)
    {
        if (!elem.type)
            break;
        std::memset(static_cast<void*>(&elem), 0, sizeof(elem));
    }
    return true;
}

int G_ClientCanSpectateTeam(gclient_s* client, team_t team)
{
    return (client->sess.noSpectate & (1 << team)) == 0;
}

void G_SetLastServerTime(int clientNum, int lastServerTime)
{
    gclient_s* client = &g_clients[clientNum];
    lastServerTime = std::max(lastServerTime, level.time - LAST_SERVER_TIME_MAX_AGE);
    if (lastServerTime >= client->lastServerTime || lastServerTime >= level.time)
        client->lastServerTime = lastServerTime;
}

void G_PlayerEvent(int clientNum, int event)
{
    if (event != EV_FIRE_WEAPON && event != EV_FIRE_WEAPON_LASTSHOT && event != EV_FIRE_WEAPON_MG42)
        return;
    gclient_s* client = &g_clients[clientNum];
    // The server keeps the gun's speed; the view kick is the client's.
    float kickAVel[3] = {0.0f, 0.0f, 0.0f};
    BG_WeaponFireRecoil(&client->ps, client->vGunSpeed, kickAVel);
}
