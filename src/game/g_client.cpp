// The player's connection: its client record, its session from connect to disconnect, and what it says
// about itself in its user info.
#include "game/g_client.h"

#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_animation.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_scr_entry.h"
#include "game/g_server.h"
#include "game_script/game_script.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cstring>

namespace
{
constexpr scriptInstance_t G_STRINGS = SCRIPTINSTANCE_SERVER;
constexpr int MAX_USERINFO = 1536;

// A script that waits for the notify has made its name a string; without it nobody is waiting.
unsigned int G_WaitedForString(const char* name)
{
    // The lookup adds no string, so the result is 0 both when scripting is inactive and when the
    // name was never made a string. Callers test for 0 before they notify.
    return Scr_IsSystemActive(1, G_STRINGS) ? SL_FindString(name, G_STRINGS) : 0;
}
// The record stays bound to its entity slot.
void ClientSetDisconnected(gentity_s* ent, gclient_s* client)
{
    ent->client = client;
    ClientClearFields(client);
    client->sess.connected = CON_DISCONNECTED;
    // Name, clan tag and team go with the player; the rest of the session stays in the slot until
    // a fresh connect zeroes the whole record.
    std::memset(static_cast<void*>(&client->sess.cs), 0, sizeof(client->sess.cs));
}
} // namespace

void ClientClearFields(gclient_s* client)
{
    client->useHoldEntity.setEnt(nullptr);
    client->useHoldEntity_buddy.setEnt(nullptr);
}

void ClientReleaseRecord(gclient_s* client)
{
    ClientClearFields(client);
    client->pLookatEnt.setEnt(nullptr);
}

// Filters in one pass. For example "  ^1Bob    X" (four spaces inside) becomes "Bob   X": the
// leading spaces are dropped, '^' takes the '1' with it, and the fourth inner space is skipped. At
// most outSize - 1 characters are kept, which leaves room for the terminator.
void ClientCleanName(const char* in, char* out, int outSize)
{
    int len = 0;
    int spaces = 0;
    for (const char* p = in; *p && len < outSize - 1; ++p)
    {
        const char c = *p;
        if (!len && c == ' ')
            continue;
        // A caret swallows the next character, whatever it is, and a caret at the very end closes
        // the name. The space count is left alone here, so spaces on both sides of a colour code
        // still form one run.
        if (c == '^')
        {
            if (!p[1])
                break;
            ++p;
            continue;
        }
        if (c == ' ')
        {
            if (++spaces > 3)
                continue;
        }
        else
            spaces = 0;
        out[len++] = c;
    }
    out[len] = 0;
    if (!len)
        I_strncpyz(out, "UnnamedPlayer", outSize - 1);
}

// Reads the user info afresh and copies it into the session first, then from the session into the
// client info, so the two agree on name and team. The entity must already be bound to its client
// record.
void ClientUserinfoChanged(int clientNum)
{
    gentity_s* ent = &g_entities[clientNum];
    gclient_s* client = ent->client;
    char userinfo[MAX_USERINFO];
    SV_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    // A malformed string is replaced as a whole, so its other keys are lost too and the player is
    // called "badinfo".
    if (!Info_Validate(userinfo))
        I_strncpyz(userinfo, "\\name\\badinfo", sizeof(userinfo));

    client->sess.localClient = SV_IsLocalClient(clientNum);
    client->sess.predictItemPickup = atoi(Info_ValueForKey(userinfo, "cg_predictItems")) != 0;

    // With manual name changes on, a connected player's new name is only parked in newnetname;
    // cs.name, and with it the client info below, keeps the old one. While still connecting, the
    // name is taken at once.
    if (client->sess.connected == CON_CONNECTED && level.manualNameChange)
    {
        ClientCleanName(Info_ValueForKey(userinfo, "name"), client->sess.newnetname,
                        sizeof(client->sess.newnetname));
    }
    else
    {
        ClientCleanName(Info_ValueForKey(userinfo, "name"), client->sess.cs.name,
                        sizeof(client->sess.cs.name));
        I_strncpyz(client->sess.newnetname, client->sess.cs.name, sizeof(client->sess.newnetname));
        I_strncpyz(client->sess.cs.clanAbbrev, Info_ValueForKey(userinfo, "clanAbbrev"),
                   sizeof(client->sess.cs.clanAbbrev));
    }

    clientInfo_t* ci = &level_bgs.clientinfo[clientNum];
    ci->clientNum = clientNum;
    I_strncpyz(ci->name, client->sess.cs.name, sizeof(ci->name));
    ci->team = client->sess.cs.team;
}

// Returns null when the player is accepted, otherwise the reason for the refusal. The record comes
// from g_clients because the entity of a new player is not bound to one yet.
const char* ClientConnect(int clientNum, unsigned short scriptPersId)
{
    COM_TRACE_CALL();
    gentity_s* ent = &g_entities[clientNum];
    gclient_s* client = &g_clients[clientNum];
    ClientClearFields(client);

    // A game restored from a save keeps the player's sentient and record.
    const bool fresh = !ent->sentient;
    if (fresh)
    {
        // Has to come before the memset, which would overwrite the handles without going through
        // setEnt.
        ClientReleaseRecord(client);
        std::memset(static_cast<void*>(client), 0, sizeof(*client));
        clientInfo_t* ci = &level_bgs.clientinfo[clientNum];
        // The animation tree pointer is carried over the memset; otherwise the slot would lose its
        // tree.
        XAnimTree_s* tree = ci->pXAnimTree;
        std::memset(static_cast<void*>(ci), 0, sizeof(*ci));
        ci->pXAnimTree = tree;
        ci->infoValid = 1;
        ci->nextValid = 1;

        G_InitGentity(ent);
        ent->handler = EH_NULL;
        ent->client = client;
        ent->s.clientNum = clientNum;
        client->ps.clientNum = clientNum;
        client->ps.moveSpeedScaleMultiplier = client->sess.moveSpeedScaleMultiplier;

        sentient_s* sentient = Sentient_Alloc();
        // ERR_DROP does not return, so the sentient is valid below.
        if (!sentient)
            Com_Error(ERR_DROP, "\x15No sentient for player.\n");
        ent->sentient = sentient;
        sentient->ent = ent;
        sentient->eTeam = TEAM_NEUTRAL;
        sentient->maxVisibleDist = 8192.0f;
        sentient->attackerAccuracy = 1.0f;

        // Set before ClientUserinfoChanged runs, which reads the connection state to choose where
        // the name goes and copies the team to the client info.
        client->sess.connected = CON_CONNECTING;
        client->sess.sessionState = SESS_STATE_SPECTATOR;
        client->sess.cs.team = TEAM_NEUTRAL;
        client->sess.moveSpeedScaleMultiplier = 1.0f;
    }
    // Zero is a valid client number, so "nobody" must be -1: a zeroed spectatorClient would look
    // like following client 0. These fields are reset for a restored player as well.
    client->ps.corpseIndex = -1;
    client->spectatorClient = -1;
    client->sess.forceSpectatorClient = -1;
    client->sess.cs.clientIndex = clientNum;
    client->sess.scriptPersId = scriptPersId;

    ClientUserinfoChanged(clientNum);

    // Local clients are never asked for a password. An empty g_password, or "none" in any case,
    // means that no password is set; the comparison with the player's own is case-sensitive.
    if (!SV_IsLocalClient(clientNum))
    {
        const dvar_s* password = Dvar_FindVar("g_password");
        const char* wanted = password ? password->current.string : "";
        if (wanted[0] && I_stricmp(wanted, "none"))
        {
            char userinfo[MAX_USERINFO];
            SV_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
            if (strcmp(wanted, Info_ValueForKey(userinfo, "password")))
            {
                // Freeing the entity is what ClientDisconnect later recognises a refused
                // connection by.
                G_FreeEntity(ent);
                return "GAME_INVALIDPASSWORD";
            }
        }
    }

    // Comes after the password check, so scripts never hear of a refused player, and a restored
    // one is not announced a second time.
    if (!G_ExitAfterToolComplete() && fresh)
        Scr_PlayerConnect(ent);
    return nullptr;
}

// Completes what ClientConnect started: the state moves on to connected before scripts waiting for
// "begin" are woken, so they already see a connected player.
void ClientBegin(int clientNum, bool)
{
    COM_TRACE_CALL();
    gentity_s* ent = &g_entities[clientNum];
    gclient_s* client = ent->client;
    client->sess.connected = CON_CONNECTED;
    client->ps.pm_type = 4;
    if (const unsigned int begin = G_WaitedForString("begin"))
        Scr_Notify(ent, static_cast<unsigned short>(begin), 0);
}

// Scripts, followers and HUD elements are dealt with while the entity and its record are still
// intact; only then is the entity freed and the record marked disconnected.
void ClientDisconnect(int clientNum)
{
    COM_TRACE_CALL();
    gentity_s* ent = &g_entities[clientNum];
    gclient_s* client = &g_clients[clientNum];
    // A connection the game refused has freed its entity already; the server still lets it go here.
    if (!ent->r.inuse)
    {
        ClientSetDisconnected(ent, client);
        return;
    }
    const bool scripts = Scr_IsSystemActive(1, G_STRINGS);
    // Menu threads waiting for a response end.
    if (const unsigned int menuresponse = G_WaitedForString("menuresponse"))
    {
        // The count given to Scr_Notify must match the two strings pushed here.
        Scr_AddString("disconnect", G_STRINGS);
        Scr_AddString("-1", G_STRINGS);
        Scr_Notify(ent, static_cast<unsigned short>(menuresponse), 2);
    }
    // Spectators watching this player are detached before his slot is emptied, or they would go on
    // following a disconnected client.
    for (int i = 0; i < level.maxclients; ++i)
    {
        gentity_s* other = &g_entities[i];
        gclient_s* cl = &level.clients[i];
        if (cl->sess.connected != CON_DISCONNECTED && cl->sess.sessionState == SESS_STATE_SPECTATOR &&
            cl->spectatorClient == clientNum)
            StopFollowing(other);
    }
    HudElem_ClientDisconnect(ent);
    if (scripts)
        Scr_PlayerDisconnect(ent);

    G_FreeEntity(ent);
    // Comes after the freeing, so that the freed entity ends up bound to its record again.
    ClientSetDisconnected(ent, client);
}

// Does nothing for an entity without a client record; connected must be a clientConnected_t value.
void G_SetClientSessionConnected(gentity_s* ent, int connected)
{
    if (ent->client)
        ent->client->sess.connected = static_cast<clientConnected_t>(connected);
}
