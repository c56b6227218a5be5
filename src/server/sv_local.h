// The server's records: the running level (sv), what outlives a level (svs), the client slots and the
// per-entity link data; the limits they are sized for; and the entry points of the server's parts that
// the others call.
#pragma once

#include "bgame/bg_public.h"
#include "client/client.h" // connstate_t
#include "collision/cm_world.h"
#include "core/info_string.h" // MAX_INFO_STRING
#include "game/g_server.h"    // SaveType
#include "server/msg.h"
#include "server/net_chan.h"
#include "server/server.h"

#include <atomic>
#include <cstdint>

struct cmodel_t;
struct dvar_s;
struct gentity_s;
struct actor_s;

// ---- limits -----------------------------------------------------------------------------------------

constexpr int MAX_CLIENTS = 1;
constexpr int MAX_MODELS = 512;
constexpr int MAX_RELIABLE_COMMANDS = 128;
constexpr int MAX_RELIABLE_COMMAND_CHARS = 512;
constexpr int PACKET_BACKUP = 4; // snapshot frames kept per client
constexpr int PACKET_MASK = PACKET_BACKUP - 1;
constexpr int NUM_SNAPSHOT_ENTITIES = 2048;
constexpr int NUM_SNAPSHOT_CLIENTS = 4;
constexpr int NUM_SNAPSHOT_ACTORS = 128;
constexpr int MAX_SNAPSHOT_ENTITIES = 512; // entity numbers in one snapshot being built
constexpr int MAX_CHALLENGES = 1024;
constexpr int MAX_TEMPBANS = 16;
constexpr int MAX_CLIENT_COMMAND_CHARS = 1024;
constexpr int MAX_NETCHAN_INCOMING = 2048;
constexpr int MAX_ACTORS = 32;

// ---- states -----------------------------------------------------------------------------------------

enum serverState_t : int
{
    SS_DEAD = 0,
    SS_LOADING = 1,
    SS_GAME = 2,
};

enum clientSlotState_t : int
{
    CS_FREE = 0,
    CS_ZOMBIE = 1, // dropped; keeps this state until the server shuts down
    CS_CONNECTED = 2,
    CS_CLIENTLOADING = 3,
    CS_ACTIVE = 4,
};

enum svscmd_type : int
{
    SV_CMD_CAN_IGNORE = 0,
    SV_CMD_RELIABLE = 1,
};

// ---- records ----------------------------------------------------------------------------------------

struct svscmd_info_t
{
    char cmd[MAX_RELIABLE_COMMAND_CHARS];
    int time; // server time when queued
    svscmd_type type;
};

struct challenge_t
{
    netadr_t adr;
    int challenge;
    int time;     // when the slot was (re)issued; the oldest is reused first
    int pingTime; // of the last "getchallenge" from that address
    int firstTime;
    int firstPing;
    int connected; // a client that connected with this challenge is in the game
    int guid;
};

struct tempBanSlot_t
{
    int guid; // 0: free
    int banTime;
};

// One snapshot sent to a client. The state lists are running positions in the client's rings in svs
// (slot = position mod ring size), never addresses.
struct clientSnapshot_t
{
    playerState_s ps;
    int num_entities;
    int num_clients;
    int num_actors;
    int first_entity;
    int first_client;
    int first_actor;
    int messageSent;  // Sys_Milliseconds when sent
    int messageAcked; // Sys_Milliseconds when first acknowledged; -1 while not
    int messageSize;
    int serverTime;
};

struct snapshotEntityNumbers_t
{
    int numSnapshotEntities;
    int snapshotEntities[MAX_SNAPSHOT_ENTITIES];
};

struct clientHeader_t
{
    int state; // clientSlotState_t
    connstate_t clientReportedState;
    int sendAsActive;
    int deltaMessage; // the message number the next snapshot deltas from; -1 none
    int rateDelayed;
    netchan_t netchan;
    float predictedOrigin[3];
    int predictedOriginServerTime;
};

struct client_t
{
    clientHeader_t header;
    const char* dropReason; // a delayed drop: dropped with it after the client's next message
    char userinfo[MAX_INFO_STRING];
    svscmd_info_t reliableCommandInfo[MAX_RELIABLE_COMMANDS];
    int reliableSequence;
    int reliableAcknowledge;
    int reliableSent;
    int messageAcknowledge;
    int gamestateMessageNum;
    int challenge;
    usercmd_s lastUsercmd;
    int lastClientCommand;
    char lastClientCommandString[MAX_CLIENT_COMMAND_CHARS];
    gentity_s* gentity;
    char name[32];
    char clanAbbrev[5];
    char downloadName[64];
    int nextReliableTime;
    int lastPacketTime;
    int lastConnectTime;
    int nextSnapshotTime; // -1: at once
    int maxSnapshotEntity;
    clientSnapshot_t frames[PACKET_BACKUP];
    int ping; // 999 when unknown
    int rate;
    int snapshotMsec;
    int pureAuthentic;
    unsigned char netchanOutgoingBuffer[MAX_MSGLEN];
    unsigned char netchanIncomingBuffer[MAX_NETCHAN_INCOMING];
    int guid;
    uint16_t scriptId;
    int bIsTestClient;
    int serverId;
};

// The running level; cleared at every map spawn.
struct server_t
{
    int state; // serverState_t
    // The main thread adds the real time of its frames; the server thread takes frame lengths off.
    std::atomic<int> timeResidual;
    std::atomic<int> requestSaveGame;
    std::atomic<int> savingGame;
    std::atomic<bool> smp;
    std::atomic<bool> allowNetPackets;
    std::atomic<int> clientWait;
    int restarting;
    int numSoftRestarts;
    int start_frameTime;
    int checksumFeed;
    cmodel_t* models[MAX_MODELS];
    uint16_t emptyConfigString;
    uint16_t configstrings[3056];
    svEntity_s svEntities[CM_SV_ENTITY_COUNT]; // an entity's number is its position
    uint8_t* gentities;
    int gentitySize;
    int num_entities;
    playerState_s* gameClients;
    int gameClientSize;
    actor_s* gameActors;
    int gameActorSize;
    int checksum;
    int skelTimeStamp;
    int skelMemPos;
    int maxSkelMemPos;
    int bpsWindow[20];
    int bpsWindowSteps;
    int bpsTotalBytes;
    int bpsMaxBytes;
    int ubpsWindow[20];
    int ubpsTotalBytes;
    int ubpsMaxBytes;
    float ucompAve;
    int ucompNum;
    char gametype[64];
    std::atomic<bool> killServer;
    const char* killReason;
    snapshotEntityNumbers_t entityNumbers;
    char cmd[1024];
    char cmd2[1024];
    char cmd3[1024];
    char cmd4[1024];
    // Where the collision model finds a game entity's parts (registered by the game).
    int gentityStateOffset;
    int gentitySharedOffset;
    int gentityClientOffset;   // plus 1; 0: none registered
    int gentitySentientOffset; // plus 1; 0: none registered
    // Where the snapshots find a game entity's target name (a script string) and an actor record's
    // in-use word (registered by the game after the entity parts).
    int gentityTargetnameOffset; // plus 1; 0: none registered
    int gameActorInuseOffset;    // plus 1; 0: none registered
};

// What outlives a level.
struct serverStatic_t
{
    int initialized;
    std::atomic<int> time;
    int snapFlagServerBit;
    client_t* clients;
    int numSnapshotEntities;
    int numSnapshotClients;
    int numSnapshotActors;
    int nextSnapshotEntities[MAX_CLIENTS];
    int nextSnapshotClients[MAX_CLIENTS];
    int nextSnapshotActors[MAX_CLIENTS];
    entityState_s snapshotEntities[MAX_CLIENTS][NUM_SNAPSHOT_ENTITIES];
    clientState_s snapshotClients[MAX_CLIENTS][NUM_SNAPSHOT_CLIENTS];
    actorState_s snapshotActors[MAX_CLIENTS][NUM_SNAPSHOT_ACTORS];
    int nextHeartbeatTime;
    challenge_t challenges[MAX_CHALLENGES];
    netProfileInfo_t OOBProf;
    tempBanSlot_t tempBans[MAX_TEMPBANS];
    float mapCenter[3];
    int playerDeaths[MAX_CLIENTS];
    int playerScore[MAX_CLIENTS];
};

extern server_t sv;
extern serverStatic_t svs;

// Drops the level's config-string references and clears the level record (it holds atomics, so it is
// value-initialised afresh, never memset), then frees the in-game memory.
void SV_ClearServer();

// ---- console variables ------------------------------------------------------------------------------

// Registered by SV_Init; "protocol", "nextmap" and "com_movieIsPlaying" are registered without a handle.
void SV_RegisterDvars();
extern const dvar_s* g_gameskill;
extern const dvar_s* g_player_maxhealth;
extern const dvar_s* player_damageMultiplier;
extern const dvar_s* player_healthEasy;
extern const dvar_s* player_healthMedium;
extern const dvar_s* player_healthHard;
extern const dvar_s* player_healthFu;
extern const dvar_s* player_deathInvulnerableTime;
extern const dvar_s* sv_gametype;
extern const dvar_s* sv_mapname;
extern const dvar_s* sv_lastSaveGame;
extern const dvar_s* sv_saveOnStartMap;
extern const dvar_s* sv_saveGameAvailable;
extern const dvar_s* sv_saveDeviceAvailable;
extern const dvar_s* sv_saveGameNotReadable;
extern const dvar_s* sv_mapcrc;
extern const dvar_s* sv_privateClients;
extern const dvar_s* sv_maxclients;
extern const dvar_s* sv_privateClientsForClients;
extern const dvar_s* sv_maxHappyPingTime;
extern const dvar_s* sv_endGameIfISuck;
extern const dvar_s* sv_hostname;
extern const dvar_s* sv_clientSideBullets;
extern const dvar_s* sv_clientSideVehicles;
extern const dvar_s* penetrationCount;
extern const dvar_s* fxfrustumCutoff;
extern const dvar_s* sv_SnapshotManLaw;
extern const dvar_s* sv_SnapshotPeek;
extern const dvar_s* sv_FakeRemoteClient;
extern const dvar_s* sv_maxRate;
extern const dvar_s* sv_minPing;
extern const dvar_s* sv_maxPing;
extern const dvar_s* sv_floodProtect;
extern const dvar_s* sv_showCommands;
extern const dvar_s* sv_HostBandwidthMinimumPerPlayer;
extern const dvar_s* sv_cheats;
extern const dvar_s* sv_serverid;
extern const dvar_s* sv_fps;
extern const dvar_s* sv_timeout;
extern const dvar_s* sv_connectTimeout;
extern const dvar_s* sv_showPingSpam;
extern const dvar_s* sv_zombietime;
extern const dvar_s* sv_reconnectlimit;
extern const dvar_s* sv_padPackets;
extern const dvar_s* sv_allowedClan1;
extern const dvar_s* sv_allowedClan2;
extern const dvar_s* sv_packet_info;
extern const dvar_s* sv_useVIS;
extern const dvar_s* sv_showAverageBPS;
extern const dvar_s* sv_kickBanTime;
extern const dvar_s* sv_botsPressAttackBtn;
extern const dvar_s* sv_mapRotation;
extern const dvar_s* sv_mapRotationCurrent;
extern const dvar_s* sv_debugRate;
extern const dvar_s* sv_debugReliableCmds;
extern const dvar_s* sv_smp;
extern const dvar_s* sv_network_fps;

struct SaveGame;

// ---- the frame, start-up, shutdown and map restarts ---------------------------------------------------

void SV_WakeServer();
void SV_FrameInternal(int msec);
void SV_InitSnapshot();
void SV_RunFrame();
void SV_KillLocalServer();
void SV_MatchEnd();
// Whether the save memory was loaded less than 2,000 ms ago.
bool SV_SaveMemory_IsRecentlyLoaded();
int SV_NumExpectedPlayers();
int SV_NumConnectedPlayers();
int SV_CheckPaused();
int SV_CheckOverflow();
void SV_FreeClientScriptId(client_t* cl);
void SV_SpawnServer(const char* server, int savegame, bool mapRestart);
void SV_Startup();
void SV_BoundMaxClients(int minimum);
void SV_AllocateClientMemory();
void SV_FreeClientMemory();
void SV_FinalMessage(const char* message);
void SV_DropAllClients();
bool SV_Loaded();
void SV_MapRestart(int savegame, int loadScripts, int fast_restart);
void SV_RequestMapRestart(int loadScripts);
void SV_FreeIngameMemory();
void SV_UnloadTempFastFile(const char* name);
void SV_InitDvar();
void SV_CreateBaseline();
void SV_InitArchivedSnapshot();

// 1 from the moment the main thread wakes the server thread until it parks it again; the server
// thread's self-wake sets it too.
extern std::atomic<int> com_inServerFrame;
// Kept across spawns: a spawn advances the high four bits (never to 0), a fast restart the low four.
extern uint8_t sv_serverId_value;

#ifdef BRANDVELL_TEST_HOOKS
// A test program starts many servers in one physical memory that its fixtures roll back: forgets the
// client slots' memory and clears both records, the server id and the game module's life.
void SV_ResetForTest();
void SV_ResetGameProgsForTest();
// And lets the console commands be registered again, into command lists a test has emptied.
void SV_ResetOperatorCommandsForTest();
// Sees each game state once it is built, before it is sent, on the thread that sends it (null: none).
extern void (*sv_gameStateBuiltHook)(const client_t* client);
#endif

// The map commands' handlers, registered with the server's console commands.
void SV_Map_f();
void SV_MapRestart_f();
void SV_FastRestart_f();
void SV_CheckpointRestart_f();
void SV_NextLevel_f();
const char* SV_GetMapBaseName(const char* mapname);
void ShowLoadErrorsSummary(const char* mapName, unsigned int count);

// ---- config strings, user info, reliable commands, packets --------------------------------------------

struct configstringBundle
{
    int index;
    const char* val; // null: the empty string
};
void SV_SetConfigstringBundle(const configstringBundle* bundle, int count, bool send);
unsigned short SV_GetConfigstringConst(int index);
void SV_SaveSystemInfo();
void SV_SetUserinfo(int index, const char* val);
void SV_GetUserinfo(int index, char* buffer, int bufferSize);
void SV_SendServerCommand(client_t* cl, svscmd_type type, const char* fmt, ...);
void SV_AddServerCommand(client_t* cl, svscmd_type type, const char* cmd);
void SV_CullIgnorableServerCommands(client_t* cl);
const char* SV_ExpandNewlines(const char* in);
bool SV_IsFirstTokenEqual(const char* a, const char* b);
void SV_NotifyClientsOfNewReportedState(int clientNum, connstate_t state);
void SV_ConnectionlessPacket(netadr_t from, msg_t* msg);
void SV_Netchan_AddOOBProfilePacket(int iLength);
client_t* SV_FindClientByAddress(netadr_t from, int qport);
int SV_FindClientNumByAddress(netadr_t from, int qport);

// ---- saves: the requests the server collects for the server game -----------------------------------

struct PendingSave
{
    char filename[64];
    char description[256];
    char screenShotName[64];
    int saveId;
    SaveType saveType;
    unsigned int commitLevel;
    bool suppressPlayerNotify;
};

constexpr int MAX_PENDING_SAVES = 3;

struct PendingSaveList
{
    PendingSave pendingSaves[MAX_PENDING_SAVES];
    int count;
    bool isAutoSaving; // an autosave is queued in this frame
};

extern PendingSaveList pendingSaveGlob;

// The save's id, or -1 (reloading), -2 (a second autosave in the frame), -3 (queue full) or -4 (no flash
// memory) when refused.
int SV_AddPendingSave(const char* filename, const char* description, const char* screenShotName,
                      SaveType saveType, unsigned int commitLevel, bool suppressPlayerNotify);
int SV_ProcessPendingSaves();
void SV_ClearPendingSaves();
int SV_SaveImmediately(const char* levelName, bool writeToDevice);
int SV_CheckLoadGame();
void SV_ClearLoadGame();
void SV_BeginSaveGame();
// The load request: a save file to load (empty none) and a requested map restart.
extern char sv_save_filename[64];
extern int sv_map_restart;
extern int sv_loadScripts;
// The map of a save file (mapName holds 256 characters), and its campaign into "ui_campaign".
bool ExtractMapStringFromSaveGame(const char* filename, char* mapName);
// The console commands "loadgame" and "loadgame_continue".
void SV_LoadGame_f();
void SV_LoadGameContinue_f();
void SV_InitiatePendingSave(const char* filename, const char* description, const char* screenShotName,
                            SaveType saveType, unsigned int commitLevel, bool suppressPlayerNotify,
                            PendingSave* save);
int SV_ProcessPendingSave(PendingSave* save);
void AppendCommandsForInternalSave(PendingSave* save);
// Whether the name, or a part of it after a slash, begins with "internal-" (any case).
bool SV_IsInternalSave(const char* name);
struct SaveHeader;
// Reads and checks a save file's header.
bool ReadSaveHeader(const char* filename, SaveHeader* header);
// Takes the pending load request: the save's file name and its map (256 characters).
bool CheckForSaveGame(char* mapName, char* filename);

// ---- services to the game module ----------------------------------------------------------------------

playerState_s* SV_GameClientNum(int num);
void SV_ResetSkeletonCache();
void SV_InitGameProgs(int randomSeed, int savegame, SaveGame** save);
void SV_RestartGameProgs(int randomSeed, int savegame, SaveGame** save, int loadScripts);
void SV_InitGameVM(int randomSeed, int restart, int savegame, SaveGame** save, int loadScripts);
void SV_ShutdownGameVM(int freeScripts);
void SV_CheckLoadLevel(SaveGame* save);
void SV_SetMapCenter(const float* mapCenter);
int SV_GetCheckSum();
int SV_GameCommand();

// ---- console commands ---------------------------------------------------------------------------------

void SV_AddOperatorCommands();
void SV_AddOperatorOnlineCommands();
void SV_AddDedicatedCommands();
void SV_RemoveDedicatedCommands();
void SV_RemoveOperatorCommands();
void SV_SetValuesFromSkill();
void SV_Heartbeat_f();

// ---- connections and client messages ------------------------------------------------------------------

constexpr int PROTOCOL_VERSION = 53; // the "protocol" key of a connect request
constexpr int MAX_PACKET_USERCMDS = 32;
constexpr int MAX_CONFIGSTRING_BITS = 12; // config-string numbers in the game state

// Operations of a server message, 8 bits each.
enum svc_ops_e
{
    svc_nop = 0, // filler
    svc_gamestate = 1,
    svc_configstring = 2,
    svc_dynentstate = 5,
    svc_destructiblestate = 6,
    svc_serverCommand = 8,
    svc_snapshot = 9,
    svc_EOF = 10,
};

// Operations of the body of a client packet, 3 bits each.
enum clc_ops_e
{
    clc_move = 0,        // user commands; the next snapshot may be a delta
    clc_moveNoDelta = 1, // user commands; the next snapshot without delta
    clc_clientCommand = 2,
    clc_EOF = 3,
};

void SV_GetChallenge(netadr_t from);
void SV_DirectConnect(netadr_t from);
void SV_SendClientGameState(client_t* client);
// Sends what is left of a fragmented message still going out, once over its fragments.
void SV_FlushUnsentFragments(client_t* client);
void SV_ClientEnterWorld(client_t* client, usercmd_s* cmd);
void SV_ExecuteClientMessage(client_t* cl, msg_t* msg);
bool SV_ClientCommand(client_t* cl, msg_t* msg);
void SV_ExecuteClientCommand(client_t* cl, const char* s, int clientOK);
void SV_UserMove(client_t* cl, msg_t* msg, int delta);
void SV_ClientThink(client_t* cl, usercmd_s* cmd);
void SV_UserinfoChanged(client_t* cl);
void SV_DropClient(client_t* drop, const char* reason, bool tellThem);
void SV_DelayDropClient(client_t* cl, const char* reason);
void SV_SendDisconnect(client_t* client, int state, const char* reason, bool, const char*);
void SV_FreeClient(client_t* cl);
void SV_FreeClients();
void SV_FreeClientScriptPers();
bool SV_IsBannedGuid(int guid);
void SV_BanClient(client_t* cl);
void SV_UnbanClient(const char* name);
unsigned int SV_FindFreeTempBanSlot();
void SV_BanGuidBriefly(int guid);
// The visibility between two points through the effects, for the game and the AI.
float SV_FX_GetVisibility(const float* start, const float* end);
// The heartbeat console command: asks for a heartbeat at once.
void SV_Heartbeat_f();

// ---- the client's channel -----------------------------------------------------------------------------

// The channel's send calls that keep the client's snapshot frames in step with its outgoing sequence.
bool SV_Netchan_Transmit(client_t* client, unsigned char* data, int length, bool reliable);
bool SV_Netchan_TransmitNextFragment(client_t* client, netchan_t* chan);
void SV_Netchan_OutgoingSequenceIncremented(client_t* client, netchan_t* chan);

// ---- snapshots ----------------------------------------------------------------------------------------

void SV_SendClientMessages();
void SV_BeginClientSnapshot(client_t* client, msg_t* msg);
void SV_WriteSnapshotToClient(client_t* client, msg_t* msg);
void SV_EndClientSnapshot(client_t* client, msg_t* msg);
void SV_SendMessageToClient(msg_t* msg, client_t* client, bool reliable);
int SV_RateMsec(client_t* client, int messageSize);
void SV_UpdateServerCommandsToClient(client_t* client, msg_t* msg);
void SV_UpdateServerCommandsToClient_PreventOverflow(client_t* client, msg_t* msg, int iMsgSize);
void SV_PrintServerCommandsForClient(client_t* client);
void SV_SetServerStaticHeader();
bool SV_GetCurrentClientInfo(int clientNum, playerState_s* ps, clientState_s* cs);
bool SV_GetArchivedClientInfo(int clientNum, int* pArchiveTime, playerState_s* ps, clientState_s* cs);
bool SV_GetClientPositionAtTime(int client, int gameTime, float* pos);

// ---- the channel of a client slot ---------------------------------------------------------------------

// Each clears the snapshot frame of the next message once the channel has sent the whole message.
bool SV_Netchan_Transmit(client_t* client, unsigned char* data, int length, bool reliable);
bool SV_Netchan_TransmitNextFragment(client_t* client, netchan_t* chan);
void SV_Netchan_OutgoingSequenceIncremented(client_t* client, netchan_t* chan);

struct SaveGame;
void SV_SaveServerCommands(int clientNum, SaveGame* save);
void SV_LoadServerCommands(int clientNum, SaveGame* save);
