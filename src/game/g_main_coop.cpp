// The co-operative game's settings (most inherited from a multi-client game, several read elsewhere), the
// level exit, and the server loop's direct views of the player records, actor states and save flag.
#include "game/g_main_coop.h"

#include "ai/actor_local.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_server.h"

#include "core/cmd.h"
#include "core/dvar.h"

#include <algorithm>
#include <cfloat>
#include <climits>

// Registers the co-operative game's variables, ends a level on request and gives the server direct
// access to the client, actor and level records. The pointers below are null until
// G_RegisterCoopDvars has run, so nothing may read through them earlier. The accessors at the end
// index g_clients and g_actors as they are told, so the caller must pass an index inside the
// array.
const dvar_s* g_gametype;
const dvar_s* g_synchronousClients;
const dvar_s* g_log;
const dvar_s* g_logSync;
const dvar_s* g_password;
const dvar_s* g_banIPs;
const dvar_s* g_dedicated;
const dvar_s* g_maxDroppedWeapons;
const dvar_s* g_inactivity;
const dvar_s* g_motd;
const dvar_s* g_playerCollisionEjectSpeed;
const dvar_s* g_dropForwardSpeed;
const dvar_s* g_dropUpSpeedBase;
const dvar_s* g_dropUpSpeedRand;
const dvar_s* g_dropHorzSpeedRand;
const dvar_s* g_clonePlayerMaxVelocity;
const dvar_s* g_allowVote;
const dvar_s* g_deadChat;
const dvar_s* g_voiceChatTalkingDuration;
const dvar_s* g_TeamColor_MyTeam;
const dvar_s* g_smoothClients;
const dvar_s* g_antilag;
const dvar_s* g_oldVoting;
const dvar_s* g_voteAbstainWeight;
const dvar_s* g_compassShowEnemies;
const dvar_s* g_useholdspawndelay;
const dvar_s* g_redCrosshairs;
const dvar_s* g_mantleBlockTimeBuffer;
const dvar_s* wii_showServerAngles;

namespace
{
// The variable's value is an index into this list, so 0 is a listen server. The closing null marks
// the end, as no count is passed along.
const char* s_dedicatedNames[] = {"listen server", "dedicated LAN server", "dedicated internet server",
                                  nullptr};

// A row ties a pointer to a name, a default, limits where the type has them, and flags. For
// sv_maxclients the default, minimum and maximum are all 1, which fixes the game at one client.
const DvarTableRow s_coopDvarsBeforeDedicated[] = {
    Dvar_StringRow(&g_gametype, "g_gametype", "cmp", 0x24, "The current campaign"),
    Dvar_IntRow(&sv_maxclients, "sv_maxclients", 1, 1, 1, 0x4,
                "The maximum number of clients that can connect to a server"),
    Dvar_BoolRow(&g_synchronousClients, "g_synchronousClients", false, 0x8,
                 "Call 'client think' exactly once for each server frame to make smooth demos"),
    Dvar_StringRow(&g_log, "g_log", "games_mp.log", 0, "Log file name"),
    Dvar_BoolRow(&g_logSync, "g_logSync", false, 0, "Enable synchronous logging"),
    Dvar_StringRow(&g_password, "g_password", "", 0, "Password"),
    Dvar_StringRow(&g_banIPs, "g_banIPs", "", 0, "IP addresses to ban from playing"),
};

// Numeric rows give the default, then the minimum and maximum: g_maxDroppedWeapons starts at 16
// and stays within 2 to 32. The colour row has four components in place of limits.
const DvarTableRow s_coopDvarsAfterDedicated[] = {
    Dvar_IntRow(&g_maxDroppedWeapons, "g_maxDroppedWeapons", 16, 2, 32, 0,
                "Maximum number of dropped weapons"),
    Dvar_IntRow(&g_inactivity, "g_inactivity", 0, 0, INT_MAX, 0,
                "Time delay before player is kicked for inactivity"),
    Dvar_StringRow(&g_motd, "g_motd", "", 0, "The message of the day"),
    Dvar_IntRow(&g_playerCollisionEjectSpeed, "g_playerCollisionEjectSpeed", 25, 0, 32000, 0,
                "Speed at which to push intersecting players away from each other"),
    Dvar_FloatRow(&g_dropForwardSpeed, "g_dropForwardSpeed", 10.0f, 0.0f, 1000.0f, 0,
                  "Forward speed of a dropped item"),
    Dvar_FloatRow(&g_dropUpSpeedBase, "g_dropUpSpeedBase", 10.0f, 0.0f, 1000.0f, 0,
                  "Base component of the initial vertical speed of a dropped item"),
    Dvar_FloatRow(&g_dropUpSpeedRand, "g_dropUpSpeedRand", 5.0f, 0.0f, 1000.0f, 0,
                  "Random component of the initial vertical speed of a dropped item"),
    Dvar_FloatRow(&g_dropHorzSpeedRand, "g_dropHorzSpeedRand", 100.0f, 0.0f, 1000.0f, 0,
                  "Random component of the initial horizontal speed of a dropped item"),
    Dvar_FloatRow(&g_clonePlayerMaxVelocity, "g_clonePlayerMaxVelocity", 80.0f, 0.0f, FLT_MAX, 0,
                  "Maximum velocity in each axis of a cloned player\n(for death animations)"),
    Dvar_BoolRow(&g_allowVote, "g_allowVote", true, 0, "Enable voting on this server"),
    Dvar_BoolRow(&g_deadChat, "g_deadChat", false, 0, "Allow dead players to chat with living players"),
    Dvar_IntRow(&g_voiceChatTalkingDuration, "g_voiceChatTalkingDuration", 500, 0, 10000, 0,
                "Time after the last talk packet was received that the player is considered by the\nserver "
                "to still be talking in milliseconds"),
    Dvar_ColorRow(&g_TeamColor_MyTeam, "g_TeamColor_MyTeam", 0.4f, 0.6f, 0.85f, 1.0f, 0x100,
                  "Player team color"),
    Dvar_BoolRow(&g_smoothClients, "g_smoothClients", true, 0, "Enable extrapolation between client states"),
    Dvar_BoolRow(&g_antilag, "g_antilag", true, 0x4, "Turn on antilag checks for weapon hits"),
    Dvar_BoolRow(&g_oldVoting, "g_oldVoting", true, 0, "Use old voting method"),
    Dvar_FloatRow(&g_voteAbstainWeight, "g_voteAbstainWeight", 0.5f, 0.0f, 1.0f, 0,
                  "How much an abstained vote counts as a 'no' vote"),
    Dvar_BoolRow(&g_compassShowEnemies, "g_compassShowEnemies", false, 0x84,
                 "Whether enemies are visible on the compass at all times"),
    Dvar_IntRow(&g_useholdspawndelay, "g_useholdspawndelay", 1, 0, 10, 0x80,
                "Time in milliseconds that the player is unable to 'use' after spawning"),
    Dvar_BoolRow(&g_redCrosshairs, "g_redCrosshairs", true, 0x20, "Whether red crosshairs are enabled"),
    Dvar_IntRow(&g_mantleBlockTimeBuffer, "g_mantleBlockTimeBuffer", 500, 0, 60000, 0x80,
                "Time that the client think is delayed after mantling"),
    Dvar_BoolRow(&wii_showServerAngles, "wii_showServerAngles", false, 0,
                 "Displays debug line showing server-side gun vector."),
};
} // namespace

// The tables are split so that "dedicated" is registered between them; it needs a test of its
// value, which a table row cannot express.
void G_RegisterCoopDvars()
{
    Dvar_RegisterTable(s_coopDvarsBeforeDedicated);
    g_dedicated = Dvar_RegisterEnum("dedicated", s_dedicatedNames, 0, 0x20, "Dedicated server");
    // The default is 0, so a nonzero value was set before this registration. Registering again
    // keeps that value and passes different flags.
    if (g_dedicated->current.integer)
        g_dedicated = Dvar_RegisterEnum("dedicated", s_dedicatedNames, 0, 0x40, "Dedicated server");
    Dvar_RegisterTable(s_coopDvarsAfterDedicated);
}

void ExitLevel()
{
    // This only queues the command. It runs when the command buffer is next executed, so the
    // client records below are updated first.
    Cbuf_AddText(0, "map_rotate\n");
    // The smaller of the two limits keeps the loops inside g_clients whatever sv_maxclients says.
    const int slots = std::min(sv_maxclients->current.integer, MAX_GAME_CLIENTS);
    for (int i = 0; i < slots; ++i)
    {
        if (g_clients[i].sess.connected == CON_CONNECTED)
            g_clients[i].sess.score = 0;
    }
    // Has to follow the score loop, which looks for the connected state that this one takes away.
    // Clients in other states are left as they are.
    for (int i = 0; i < slots; ++i)
    {
        if (g_clients[i].sess.connected == CON_CONNECTED)
            g_clients[i].sess.connected = CON_CONNECTING;
    }
    G_LogPrintf("ExitLevel: executed\n");
}

// Discards its arguments, so the call in ExitLevel writes nothing.
void G_LogPrintf(const char* fmt, ...) {}

// G_ShutdownGame reads the same field: nonzero keeps the client's persistent script data from
// being freed there.
int G_GetSavePersist()
{
    return level.savepersist;
}

// Must be set before G_ShutdownGame to have effect at that level's end. G_ResetLevel zeroes it, so
// the choice does not carry over to the next level by itself.
void G_SetSavePersist(int savepersist)
{
    level.savepersist = savepersist;
}

// G_InitGame starts this at the largest finite float, so until it is changed no finite squared
// distance lies beyond it.
float G_GetFogOpaqueDistSqrd()
{
    return level.fFogOpaqueDistSqrd;
}

// ExitLevel sets this to zero for connected clients.
int G_GetClientScore(int clientNum)
{
    return g_clients[clientNum].sess.score;
}

int G_GetClientArchiveTime(int clientNum)
{
    return g_clients[clientNum].sess.archiveTime;
}

// Points into the live record and is no copy: its contents change as the game runs, and
// G_InitGameRecords zeroes them at a level start.
clientState_s* G_GetClientState(int clientNum)
{
    return &g_clients[clientNum].sess.cs;
}

// The same member whose address G_LocateGameData gives the server as the start of the client
// records.
playerState_s* G_GetPlayerState(int clientNum)
{
    return &g_clients[clientNum].ps;
}

// Takes a position in g_actors, not an entity number.
actorState_s* G_GetActorState(int actorIndex)
{
    return &g_actors[actorIndex].as;
}

// The distance in bytes between two client records. Added to the address from G_GetPlayerState(0),
// it gives the player state of client 1, so the caller need not know gclient_s.
int G_GetClientSize()
{
    return sizeof(gclient_s);
}
