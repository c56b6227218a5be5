// Lag compensation over a short history of the clients' positions, kept frame by frame, so that a shot
// is judged against where its targets were at the time the shooter saw them.
#include "game/g_antilag.h"

#include "collision/sv_world.h"
#include "core/dvar.h"
#include "game/g_dvars.h"

#include <algorithm>

extern const dvar_s* sv_fps;

namespace
{
// More than the longest rewind (400 ms) at any frame rate up to 150 frames a second.
constexpr int HISTORY_FRAMES = 64;
constexpr int MAX_REWIND_MSEC = 400;

struct PositionSample
{
    int time;
    float origin[3];
};

struct ClientHistory
{
    PositionSample samples[HISTORY_FRAMES];
    int count; // samples held, newest at head
    int head;
};

ClientHistory g_antilagHistory[MAX_GAME_CLIENTS];

int ClientSlots()
{
    return std::min(level.maxclients, MAX_GAME_CLIENTS);
}

void MoveClient(gentity_s* ent, const float* origin)
{
    SV_UnlinkEntity(ent);
    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] = origin[i];
    SV_LinkEntity(ent);
}
} // namespace

void G_AntiLag_RecordClientPos(const gentity_s* ent)
{
    const int client = ent->s.number;
    if (client < 0 || client >= MAX_GAME_CLIENTS)
        return;
    ClientHistory& h = g_antilagHistory[client];
    if (h.count > 0 && h.samples[h.head].time > level.time)
        h.count = 0; // a new level: the old times mean nothing now
    // The same frame again: the later position stands.
    if (h.count == 0 || h.samples[h.head].time != level.time)
    {
        h.head = (h.head + 1) % HISTORY_FRAMES;
        h.count = std::min(h.count + 1, HISTORY_FRAMES);
    }
    h.samples[h.head].time = level.time;
    for (int i = 0; i < 3; ++i)
        h.samples[h.head].origin[i] = ent->r.currentOrigin[i];
}

bool G_AntiLag_GetClientPositionAtTime(int client, int gameTime, float* pos)
{
    if (client < 0 || client >= MAX_GAME_CLIENTS)
        return false;
    const ClientHistory& h = g_antilagHistory[client];
    const PositionSample* newer = nullptr;
    for (int k = 0; k < h.count; ++k)
    {
        const PositionSample& s = h.samples[(h.head - k + HISTORY_FRAMES) % HISTORY_FRAMES];
        if (s.time > level.time)
            return false; // left from another level
        if (s.time > gameTime)
        {
            newer = &s;
            continue;
        }
        if (s.time == gameTime || !newer)
        {
            // A time after the newest frame kept has no later end to interpolate to.
            if (s.time != gameTime)
                return false;
            for (int i = 0; i < 3; ++i)
                pos[i] = s.origin[i];
            return true;
        }
        const float progress = (float)(gameTime - s.time) / (float)(newer->time - s.time);
        for (int i = 0; i < 3; ++i)
            pos[i] = s.origin[i] + progress * (newer->origin[i] - s.origin[i]);
        return true;
    }
    return false;
}

void G_AntiLagRewindClientPos(int gameTime, AntilagClientStore* antilagStore)
{
    if (!g_antilag->current.enabled)
        return;
    *antilagStore = {};
    const int delta = level.time - gameTime;
    if (delta > MAX_REWIND_MSEC)
        return;
    // sv_fps has a minimum above 0, but a frame of at least a millisecond keeps the division defined.
    const int frameMsec = 1000 / std::max(sv_fps->current.integer, 1);
    if (delta <= frameMsec)
        return;
    for (int i = 0; i < ClientSlots(); ++i)
    {
        gentity_s* ent = &g_entities[i];
        const gclient_s* client = ent->client;
        if (!client || client->sess.connected != CON_CONNECTED ||
            client->sess.sessionState != SESS_STATE_PLAYING)
            continue;
        float past[3];
        if (!G_AntiLag_GetClientPositionAtTime(i, gameTime, past))
            continue;
        for (int j = 0; j < 3; ++j)
            antilagStore->realClientPositions[i][j] = ent->r.currentOrigin[j];
        MoveClient(ent, past);
        antilagStore->clientMoved[i] = true;
    }
}

void G_AntiLag_RestoreClientPos(AntilagClientStore* antilagStore)
{
    if (!g_antilag->current.enabled)
        return;
    for (int i = 0; i < ClientSlots(); ++i)
    {
        if (antilagStore->clientMoved[i])
            MoveClient(&g_entities[i], antilagStore->realClientPositions[i]);
    }
}
