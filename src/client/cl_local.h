// The client's records: the static client, the UI activity record, the per-local-client active state
// and connection, the parsed snapshots and the game state, and the globals they live in.
#pragma once

#include "bgame/bg_public.h" // playerState_s, usercmd_s, entity, client and actor states
#include "render/render.h"   // vidConfig_t
#include "server/net_chan.h" // netadr_t, netchan_t, netProfileInfo_t
#include "server/server.h"   // MAX_CONFIGSTRINGS

#include <cstdint>

struct Material;
struct Font_s;

enum connstate_t
{
    CA_DISCONNECTED = 0,
    CA_CINEMATIC = 1,
    CA_UICINEMATIC = 2,
    CA_LOGO = 3,
    CA_CONNECTING = 4,
    CA_CHALLENGING = 5,
    CA_CONNECTED = 6,
    CA_SENDINGSTATS = 7,
    CA_LOADING = 8,
    CA_PRIMED = 9,
    CA_ACTIVE = 10,
    CA_MAP_RESTART = 11,
};

// ---- limits -----------------------------------------------------------------------------------------

constexpr int CL_MAX_LOCAL_CLIENTS = 1; // records that exist; only local client 0 becomes active
constexpr int CL_MAX_CONTROLLER_PORTS = 2;
constexpr int CL_MAX_LOCAL_SERVERS = 16;
constexpr int CL_SNAPSHOT_BACKUP = 4; // parsed snapshots kept, slot = message number & 3
constexpr int CL_SNAPSHOT_MASK = CL_SNAPSHOT_BACKUP - 1;
constexpr int CL_CMD_BACKUP = 128; // user commands kept, slot = command number & 127
constexpr int CL_CMD_MASK = CL_CMD_BACKUP - 1;
constexpr int CL_PACKET_BACKUP = 4; // sent packets remembered, slot = channel sequence & 3
constexpr int CL_PACKET_MASK = CL_PACKET_BACKUP - 1;
constexpr int CL_MAX_RELIABLE_COMMANDS = 128; // both rings: reliable commands out, server commands in
constexpr int CL_RELIABLE_COMMAND_CHARS = 512;
constexpr int CL_CLIENT_ARCHIVE_SIZE = 256; // predicted origins by server time
constexpr int CL_SKEL_MEMORY_SIZE = 256000;
constexpr int CL_SYSINFO_DVAR_NAMES_CHARS = 8192;
constexpr int MAX_GAMESTATE_CHARS = 32768;
constexpr int CL_NETCHAN_OUTGOING_SIZE = 2048;
constexpr int CL_NETCHAN_INCOMING_SIZE = 32768;

// ---- the static client ------------------------------------------------------------------------------

// The logo being shown; times are milliseconds of cls.realtime.
struct clientLogo_t
{
    int startTime;
    int duration;
    int fadein;
    int fadeout;
    Material* material[2]; // upper and lower image
};

// One server found on the local network.
struct serverInfo_t
{
    uint8_t netType;
    uint8_t clients;
    uint8_t maxClients;
    uint8_t dirty;
    int8_t friendlyfire;
    int8_t killcam;
    uint8_t hardware;
    uint8_t mod;
    uint8_t requestCount;
    int16_t minPing;
    int16_t maxPing;
    int16_t ping;
    char hostName[32];
    char mapName[32];
    char game[24];
    char gameType[16];
};

// Debug strings and lines: nothing in this system sends or adds any, so only their counts are kept,
// and they stay 0.
struct clientDebug_t
{
    int numStrings;
    int numLines;
};

struct clientStatic_t
{
    int quit;
    int hunkUsersStarted;
    char servername[256]; // "localhost" for the in-process server
    int rendererStarted;
    int soundStarted;
    int uiStarted;
    int frametime;     // milliseconds of the current client frame
    int realtimepause; // milliseconds since start, advancing while paused too: the menus' clock
    int realtime;      // milliseconds since start, stopped while paused: the connection's clock
    int realFrametime; // milliseconds of the current frame as passed in
    clientLogo_t logo;
    float mapCenter[3];
    int numlocalservers;
    serverInfo_t localServers[CL_MAX_LOCAL_SERVERS];
    int pingUpdateSource; // 0: local
    Material* whiteMaterial;
    Material* consoleMaterial;
    Font_s* consoleFont;
    vidConfig_t vidConfig;
    clientDebug_t debug;
    float renderForward[3];
    float renderPos[3];
    int scriptError;  // a script error must be shown; consumed by CL_Frame
    bool demoplaying; // always false
    float debugRenderPos[3];
};

// ---- the UI activity record -------------------------------------------------------------------------

struct clientUIActive_t
{
    bool active;    // a controller drives the local client
    bool isRunning; // CL_Init has run for it
    bool cgameInitialized;
    bool cgameInitCalled;
    bool mapPreloaded; // the next map was preloaded before the server's game state came
    int keyCatchers;   // KEYCATCH_ bits
    bool displayHUDWithKeycatchUI;
    connstate_t connectionState;
    int nextScrollTime; // of the next repeated scroll event of held buttons
    bool invited;       // joined the in-process server through map loading
};

// ---- snapshots --------------------------------------------------------------------------------------

// A parsed snapshot. The entity, client and actor lists stay in the server's snapshot store: each is
// the ring slot of its first state there and a count, and is read only through the accessor that
// checks the slots against the store and against what the server has reused since.
struct clSnapshot_t
{
    int valid; // read whole, with a usable delta base
    int snapFlags;
    int serverTime; // milliseconds
    int messageNum; // sequence of the packet that carried it
    int deltaNum;   // message number of the delta base; -1 for none
    int ping;       // round trip in milliseconds; 999 when unknown
    int cmdNum;     // not set by the parser
    playerState_s ps;
    int numEntities;
    int numClients;
    int numActors;
    int serverEntities;   // ring slot of the first entity state in the server's store
    int serverClients;    // ring slot of the first client state
    int serverActors;     // ring slot of the first actor state
    int serverCommandNum; // serverCommandSequence when the snapshot arrived
};

// The snapshot as handed to the client game: its lists as the parsed snapshot keeps them (first ring
// slot in the server's store and a count).
struct snapshot_s
{
    int snapFlags; // 0x2 while the server does not treat the client as active yet
    int ping;
    int serverTime;
    playerState_s ps;
    int numEntities;
    int numClients;
    int numActors;
    int entities; // ring slot of the first entity state in the server's store
    int clients;  // ring slot of the first client state
    int actors;   // ring slot of the first actor state
    int serverCommandSequence;
};

// ---- the active state -------------------------------------------------------------------------------

// Config strings by index in one pool; offset 0 is the empty string, so dataCount starts at 1.
struct gameState_t
{
    char sysInfoDvarNames[CL_SYSINFO_DVAR_NAMES_CHARS]; // each name led by a backslash
    int numDvarNames;
    int stringOffsets[MAX_CONFIGSTRINGS];
    char stringData[MAX_GAMESTATE_CHARS];
    int dataCount; // bytes of stringData in use
};

// One predicted origin, by server time.
struct ClientArchiveData
{
    int serverTime;
    float origin[3];
    float velocity[3];
    int bobCycle;
    int movementDir;
};

// One sent packet.
struct outPacket_t
{
    int p_cmdNumber;  // newest user command when sent
    int p_serverTime; // of the last command written; 0 when none
    int p_realtime;   // cls.realtime when sent
};

enum StanceState
{
    CL_STANCE_STAND = 0,
    CL_STANCE_CROUCH = 1,
    CL_STANCE_PRONE = 2,
};

struct clientActive_t
{
    bool usingAds;
    int timeoutcount;  // consecutive frames past a time-out limit
    clSnapshot_t snap; // the newest valid snapshot
    bool alwaysFalse;
    int serverTime;
    int oldServerTime;
    int oldFrameServerTime;
    int serverTimeDelta;
    int oldSnapServerTime;
    int extrapolatedSnapshot;
    int newSnapshots;
    gameState_t gameState;
    char mapname[64];
    int parseEntitiesNum; // not advanced by this system's snapshot format
    int parseClientsNum;
    int parseActorsNum;
    int mouseDx[2]; // the last two pointer deltas; mouseIndex selects the current one
    int mouseDy[2];
    int mouseIndex;
    bool stanceHeld;
    StanceState stance;
    StanceState stancePosition;
    int stanceTime;
    int cgameUserCmdWeapon;
    int cgameUserCmdOffHandIndex;
    int cgameUserCmdWeapon_buddy;
    float cgameUserCmdGunPitch;
    float cgameUserCmdGunYaw;
    float cgameFOVSensitivityScale;
    float cgameMaxPitchSpeed;
    float cgameMaxYawSpeed;
    float cgameKickAngles[3];
    float cgameOrigin[3];
    float cgameVelocity[3];
    int cgameBobCycle;
    int cgameMovementDir;
    int cgameExtraButtons;
    int cgamePredictedDataServerTime;
    float viewangles[3];
    int serverId;
    int bCmdForceValues; // forced user-command values are pending
    int iForceButtons;
    int iForceWeapon;
    int iForceWeapon_buddy;
    int forceOffhand;
    int skelTimeStamp; // never 0 once stamped
    int skelMemPos;
    int maxSkelMemPos;
    uint8_t skelMemory[CL_SKEL_MEMORY_SIZE];
    uint8_t* skelMemoryStart; // first 16-byte aligned address in skelMemory
    bool allowedAllocSkel;
    usercmd_s cmds[CL_CMD_BACKUP];
    int cmdNumber;
    ClientArchiveData clientArchive[CL_CLIENT_ARCHIVE_SIZE];
    int clientArchiveIndex; // next slot
    outPacket_t outPackets[CL_PACKET_BACKUP];
    clSnapshot_t snapshots[CL_SNAPSHOT_BACKUP];
    int corruptedTranslationFile;
    char translationVersion[256];
    bool splitscreenhost;
    float wiimoteAimX; // the pointer's axes clamped to -1..1
    float wiimoteAimY;
    float wiimoteAimPitch; // the pointer's aim as view angles
    float wiimoteAimYaw;
    float wiimoteAimBlend;
    float wiimoteAimX_buddy;
    float wiimoteAimY_buddy;
    float wiimoteAimPitch_buddy;
    float wiimoteAimYaw_buddy;
};

// ---- the connection ---------------------------------------------------------------------------------

struct clientConnection_t
{
    int qport;              // from g_qport when joining
    int clientNum;          // slot on the server
    int lastPacketSentTime; // cls.realtime
    int lastPacketTime;     // cls.realtime
    netadr_t serverAddress;
    int connectTime;         // cls.realtime of the last connection request
    int connectPacketCount;  // requests since the last challenge
    char serverMessage[256]; // the last "print" text
    int challenge;
    int checksumFeed;
    int reliableSequence;    // newest queued reliable command
    int reliableAcknowledge; // newest one the server acknowledged
    char reliableCommands[CL_MAX_RELIABLE_COMMANDS][CL_RELIABLE_COMMAND_CHARS];
    int serverMessageSequence;
    int serverCommandSequence;     // newest server command received
    int lastExecutedServerCommand; // newest one executed
    char serverCommands[CL_MAX_RELIABLE_COMMANDS][CL_RELIABLE_COMMAND_CHARS];
    bool isServerRestarting;
    int timeDemoBaseTime; // never set
    netchan_t netchan;
    uint8_t netchanOutgoingBuffer[CL_NETCHAN_OUTGOING_SIZE];
    uint8_t netchanIncomingBuffer[CL_NETCHAN_INCOMING_SIZE];
    netProfileInfo_t OOBProf;
};

// ---- globals ----------------------------------------------------------------------------------------

extern clientStatic_t cls;
extern clientUIActive_t clientUIActives[CL_MAX_LOCAL_CLIENTS];
// Both point into the physical allocation "perLocalClient"; null while it is not allocated.
extern clientActive_t* clients;
extern clientConnection_t* clientConnections;
// The local client each controller port drives, or -1; input restrictions cleared with the map.
extern int cl_PortToClientNumMap[CL_MAX_CONTROLLER_PORTS];
extern int cl_PortRestrictInput[CL_MAX_CONTROLLER_PORTS];
extern int cl_lastActiveControllerPort;
// The local clients whose memory and client game exist: 0 before allocation, 1 after.
extern int cl_maxLocalClients;
extern bool cl_serverLoadingMap;
extern bool cl_waitingOnServerToLoadMap[CL_MAX_LOCAL_CLIENTS];
extern bool cl_skipRendering;
extern bool g_waitingForServer;
extern int g_qport;
// The start-of-level save shared by client and server: 0 wanted, 1 the server waits for the client's
// first active frame, 3 the client has drawn it, 4 done or not wanted.
extern int gInitialSaveState;
