// The server's console variables, registered once at start-up.
#include "server/sv_local.h"

#include "core/dvar.h"

// Registers the server's console variables and keeps their handles in globals. SV_RegisterDvars
// fills the globals in one pass, called from SV_Init; before that each of them is null. Other
// server code then reads live values through the handles, for example
// sv_maxclients->current.integer, so a read that can come before SV_Init needs a null test, as
// SV_GameClient does. Each numeric registration gives the default, then the lowest and the highest
// value. A few variables are registered without a handle and are reached by name instead.
const dvar_s* g_gameskill;
const dvar_s* g_player_maxhealth;
const dvar_s* player_damageMultiplier;
const dvar_s* player_healthEasy;
const dvar_s* player_healthMedium;
const dvar_s* player_healthHard;
const dvar_s* player_healthFu;
const dvar_s* player_deathInvulnerableTime;
const dvar_s* sv_gametype;
const dvar_s* sv_mapname;
const dvar_s* sv_lastSaveGame;
const dvar_s* sv_saveOnStartMap;
const dvar_s* sv_saveGameAvailable;
const dvar_s* sv_saveDeviceAvailable;
const dvar_s* sv_saveGameNotReadable;
const dvar_s* sv_mapcrc;
const dvar_s* sv_privateClients;
// SV_BoundMaxClients registers this name a second time and stores the result here again, so read
// the limit through this global rather than through a saved copy of the pointer.
const dvar_s* sv_maxclients;
const dvar_s* sv_privateClientsForClients;
const dvar_s* sv_maxHappyPingTime;
const dvar_s* sv_endGameIfISuck;
const dvar_s* sv_hostname;
const dvar_s* sv_clientSideBullets;
const dvar_s* sv_clientSideVehicles;
const dvar_s* penetrationCount;
const dvar_s* fxfrustumCutoff;
const dvar_s* sv_SnapshotManLaw;
const dvar_s* sv_SnapshotPeek;
const dvar_s* sv_FakeRemoteClient;
const dvar_s* sv_maxRate;
const dvar_s* sv_minPing;
const dvar_s* sv_maxPing;
const dvar_s* sv_floodProtect;
const dvar_s* sv_showCommands;
const dvar_s* sv_HostBandwidthMinimumPerPlayer;
const dvar_s* sv_cheats;
const dvar_s* sv_serverid;
const dvar_s* sv_fps;
const dvar_s* sv_timeout;
const dvar_s* sv_connectTimeout;
const dvar_s* sv_showPingSpam;
const dvar_s* sv_zombietime;
const dvar_s* sv_reconnectlimit;
const dvar_s* sv_padPackets;
const dvar_s* sv_allowedClan1;
const dvar_s* sv_allowedClan2;
const dvar_s* sv_packet_info;
const dvar_s* sv_useVIS;
const dvar_s* sv_showAverageBPS;
const dvar_s* sv_kickBanTime;
const dvar_s* sv_botsPressAttackBtn;
const dvar_s* sv_mapRotation;
const dvar_s* sv_mapRotationCurrent;
const dvar_s* sv_debugRate;
const dvar_s* sv_debugReliableCmds;
const dvar_s* sv_smp;
const dvar_s* sv_network_fps;

// Has to run before anything that follows these handles without a test; SV_SpawnServer, for one,
// reads sv_maxclients and sv_gametype directly. A new numeric variable needs its default inside
// its own limits, as with g_gameskill: default 1 between 0 and 3.
void SV_RegisterDvars()
{
    g_gameskill = Dvar_RegisterInt("g_gameskill", 1, 0, 3, 0x64, "Game skill level");
    g_player_maxhealth =
        Dvar_RegisterInt("g_player_maxhealth", 100, 10, 2000, 0x2060, "Maximum player health");
    // The default 1.0 leaves damage as it is and the lower limit 0.0 scales it away entirely;
    // negative factors, which would turn damage into healing, are out of range.
    player_damageMultiplier = Dvar_RegisterFloat(
        "player_damageMultiplier", 1.0f, 0.0f, 1000.0f, 0x3080,
        "Player damage is scaled by this amount; used by script for setting difficulty level");
    // The four health values fall as the mode gets harder: 500, 275, 165, 115. They share the
    // limits 10 to 2000 with g_player_maxhealth, so a value valid for one is valid for the others.
    player_healthEasy =
        Dvar_RegisterInt("player_healthEasy", 500, 10, 2000, 0x2000, "Player health on easy mode");
    player_healthMedium =
        Dvar_RegisterInt("player_healthMedium", 275, 10, 2000, 0x2000, "Player health in medium mode");
    player_healthHard =
        Dvar_RegisterInt("player_healthHard", 165, 10, 2000, 0x2000, "Player health in challenging mode");
    player_healthFu =
        Dvar_RegisterInt("player_healthFu", 115, 10, 2000, 0x2000, "Player health in veteran mode");
    // The upper limit is the largest int, so in effect just negative values are excluded.
    player_deathInvulnerableTime = Dvar_RegisterInt("player_deathInvulnerableTime", 1000, 0, 2147483647,
                                                    0x3080, "Time player is invlunerable just before death");
    // The console name starts with g_ although the handle starts with sv_; a lookup by name has to
    // use "g_gametype". SV_SpawnServer copies the value into sv.gametype for the level.
    sv_gametype = Dvar_RegisterString("g_gametype", "cmp", 0x24, "Current game type");
    // Default, minimum and maximum are all 53, which leaves no other value in range. The handle is
    // not kept, so a reader has to look it up by name.
    Dvar_RegisterInt("protocol", 53, 53, 53, 0x44, "Protocol version");
    // Registered as "mapname", without the prefix of its handle. SV_SpawnServer sets it through
    // the handle and SV_RestartGameProgs reads it by name, so the two spellings must stay paired.
    sv_mapname = Dvar_RegisterString("mapname", "", 0x44, "Current map name");
    sv_lastSaveGame = Dvar_RegisterString("sv_lastSaveGame", "", 0, "Last save game file name");
    sv_saveOnStartMap = Dvar_RegisterBool("sv_saveOnStartMap", false, 0x1004, "Save at the start of a level");
    sv_saveGameAvailable = Dvar_RegisterBool("sv_saveGameAvailable", false, 0x44,
                                             "True if the save game is currently available");
    sv_saveDeviceAvailable = Dvar_RegisterBool("sv_saveDeviceAvailable", false, 0x44,
                                               "True if the save device is currently available");
    sv_saveGameNotReadable =
        Dvar_RegisterBool("sv_saveGameNotReadable", false, 0x44, "True if the save game is not readable");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so a
    // plain negated literal would have a wider type. The full range is needed since a checksum can
    // be any 32-bit pattern; SV_SpawnServer stores the one CM_LoadMap delivers.
    sv_mapcrc = Dvar_RegisterInt("mapcrc", 0, (-2147483647 - 1), 2147483647, 0x48, "crc of the map file");
    sv_privateClients = Dvar_RegisterInt("sv_privateClients", 1, 1, 1, 0x4,
                                         "Maximum number of private clients allowed on the server");
    // Minimum and maximum are both 1, so loops bounded by this variable visit slot 0 and stop.
    sv_maxclients =
        Dvar_RegisterInt("sv_maxclients", 1, 1, 1, 0x1004, "Maximum number of clients on the server");
    // Stays 0 until a spawn copies sv_privateClients into it. The source is fixed at 1, which the
    // limits 0 to 1 admit; widening the source means widening this range too.
    sv_privateClientsForClients = Dvar_RegisterInt("sv_privateClientsForClients", 0, 0, 1, 0x4,
                                                   "The # of private clients (we send this to clients)");
    sv_maxHappyPingTime = Dvar_RegisterInt("sv_maxHappyPingTime", 400, 0, 999, 0,
                                           "Max ping that a player can have that we consider acceptable when "
                                           "calculating if the server is swamped");
    sv_endGameIfISuck = Dvar_RegisterBool("sv_endGameIfISuck", true, 0,
                                          "End the match if most of the players are lagged out");
    sv_hostname = Dvar_RegisterString("sv_hostname", "BrvUlvHost", 0x4, "Host name of the server");
    sv_clientSideBullets = Dvar_RegisterBool("sv_clientSideBullets", true, 0x8,
                                             "If true, clients will synthesize tracers and bullet impacts");
    sv_clientSideVehicles =
        Dvar_RegisterBool("sv_clientSideVehicles", true, 0x8,
                          "If true, vehicles will be predicted on the client reducing response time");
    penetrationCount = Dvar_RegisterInt("penetrationCount", 2, 0, 5, 0x4, "Maximum number penetrations");
    fxfrustumCutoff = Dvar_RegisterFloat(
        "fxfrustumCutoff", 1000.0f, 0.0f, 5000.0f, 0x4,
        "Hit effects that are more than <this value> outside of the frustum will be culled.");
    sv_SnapshotManLaw =
        Dvar_RegisterBool("sv_SnapshotManLaw", true, 0x8, "If true, spawn manlaw will exist.");
    sv_SnapshotPeek =
        Dvar_RegisterBool("sv_SnapshotPeek", true, 0x10, "If true, server can peek over the wall in sp.");
    sv_FakeRemoteClient =
        Dvar_RegisterBool("sv_FakeRemoteClient", false, 0x10, "If true script func numremoteclients()");
    // At the default sv_fps of 15, 6000 bytes per second comes to 400 bytes per server frame.
    sv_maxRate = Dvar_RegisterInt("sv_maxRate", 6000, 0, 25000, 0, "Maximum byte rate (per second)");
    sv_minPing = Dvar_RegisterInt("sv_minPing", 0, 0, 999, 0, "Minimum ping allowed on the server");
    sv_maxPing = Dvar_RegisterInt("sv_maxPing", 0, 0, 999, 0, "Maximum ping allowed on the server");
    sv_floodProtect = Dvar_RegisterBool("sv_floodProtect", true, 0,
                                        "Prevent malicious lagging by flooding the server with commands");
    sv_showCommands = Dvar_RegisterBool("sv_showCommands", false, 0, "Print client commands in the log file");
    sv_HostBandwidthMinimumPerPlayer =
        Dvar_RegisterInt("sv_HostBandwidthMinimumPerPlayer", 65536, 0, 262144, 0,
                         "Min bandwidth required to host coop (per player)");
    sv_cheats = Dvar_RegisterBool("sv_cheats", true, 0x18, "Enable cheats on the server");
    // Zero means that no spawn has happened yet: SV_AdvanceServerId writes 16 on the first one and
    // steps on by 16 with each later spawn.
    sv_serverid =
        Dvar_RegisterInt("sv_serverid", 0, (-2147483647 - 1), 2147483647, 0x48, "Server identification");
    // 1000 / 15 gives a frame of 66 whole milliseconds. SV_RESIDUAL_AFTER_LOAD is 65, one less
    // than that, so a new default here calls for a new residual there. The minimum of 10 caps a
    // frame at 100 ms and keeps zero out of any division by the rate.
    sv_fps = Dvar_RegisterInt("sv_fps", 15, 10, 1000, 0, "Server frames per second");
    sv_timeout = Dvar_RegisterInt("sv_timeout", 10, 0, 1800, 0, "seconds without any message");
    // Four times the 10 seconds of sv_timeout, since a client busy loading can be silent far
    // longer than one that is playing. Both have the same ceiling of 1800 seconds, half an hour.
    sv_connectTimeout = Dvar_RegisterInt("sv_connectTimeout", 40, 0, 1800, 0,
                                         "seconds without any message when a client is loading");
    // An integer limited to 0 and 1 rather than a bool, so it is read through current.integer and
    // not through current.enabled.
    sv_showPingSpam = Dvar_RegisterInt("sv_showPingSpam", 0, 0, 1, 0, "Turns on ping info spam.");
    sv_zombietime =
        Dvar_RegisterInt("sv_zombietime", 2, 0, 1800, 0, "seconds to sync messages after disconnect");
    sv_reconnectlimit =
        Dvar_RegisterInt("sv_reconnectlimit", 3, 0, 1800, 0, "minimum seconds between connect messages");
    sv_padPackets = Dvar_RegisterInt("sv_padPackets", 0, 0, 2147483647, 0, "add nop bytes to messages");
    sv_allowedClan1 = Dvar_RegisterString("sv_allowedClan1", "", 0, "Allow this clan to join the server");
    sv_allowedClan2 = Dvar_RegisterString("sv_allowedClan2", "", 0, "Allow this clan to join the server");
    sv_packet_info =
        Dvar_RegisterBool("sv_packet_info", false, 0, "Enable packet info debugging information");
    sv_useVIS = Dvar_RegisterBool("sv_useVIS", true, 0,
                                  "Use the VIS data to determine client visible sets for snapshot entities ");
    sv_showAverageBPS =
        Dvar_RegisterBool("sv_showAverageBPS", false, 0, "Show average bytes per second for net debugging");
    // A float in seconds: the default 300 is five minutes and the ceiling 3600 is one hour.
    sv_kickBanTime =
        Dvar_RegisterFloat("sv_kickBanTime", 300.0f, 0.0f, 3600.0f, 0,
                           "Time in seconds for a player to be banned from the server after being kicked");
    sv_botsPressAttackBtn =
        Dvar_RegisterBool("sv_botsPressAttackBtn", true, 0, "Allow testclients to press attack button");
    sv_mapRotation = Dvar_RegisterString("sv_mapRotation", "", 0, "List of maps for the server to play");
    sv_mapRotationCurrent =
        Dvar_RegisterString("sv_mapRotationCurrent", "", 0, "Current map in the map rotation");
    sv_debugRate = Dvar_RegisterBool("sv_debugRate", false, 0, "Enable snapshot rate debugging info");
    sv_debugReliableCmds = Dvar_RegisterBool("sv_debugReliableCmds", false, 0,
                                             "Enable debugging information for 'reliable' commands");
    // No handle is kept; SV_SpawnServer writes this variable by name, emptying it at the start of
    // a spawn and setting it to "map_restart" once the level's zones are loaded.
    Dvar_RegisterString("nextmap", "", 0, "Next map to play");
    Dvar_RegisterBool("com_movieIsPlaying", false, 0, "Is a movie playiner.");
    sv_smp = Dvar_RegisterBool("sv_smp", true, 0x80, "Enable server multithreading");
    // 100 checks per second is one every 10 ms, over six for each server frame at the default
    // sv_fps; the limits 20 and 200 stand for 50 ms and 5 ms.
    sv_network_fps = Dvar_RegisterInt("sv_network_fps", 100, 20, 200, 0x80,
                                      "Number of times per second the server checks for net messages");
}
