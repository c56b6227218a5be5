// The client's entry points that the engine core reaches: console printing and channels, bindings,
// local clients, packets, the client frame, the screen and client start and end.
#pragma once

#include "client/cl_local.h"

#include <atomic>

struct netadr_t;
struct Font_s;
struct msg_t;
struct dvar_s;

enum print_msg_dest_t
{
    CON_DEST_CONSOLE = 0,
    CON_DEST_MINICON = 1,
    CON_DEST_ERROR = 2,
    CON_DEST_GAME1 = 3,
    CON_DEST_GAME2 = 4,
    CON_DEST_GAME3 = 5,
    CON_DEST_GAME4 = 6,
    CON_DEST_COUNT = 7,
    CON_DEST_GAME_FIRST = CON_DEST_GAME1,
    CON_DEST_GAME_LAST = CON_DEST_GAME4,
};

// The console's edit field.
constexpr int FIELD_BUFFER_SIZE = 256;
struct field_t
{
    int cursor;
    int scroll;
    int drawWidth;
    int widthInPixels;
    float charHeight;
    int fixedSize;
    char buffer[FIELD_BUFFER_SIZE];
};

// Set while a screen update runs.
extern std::atomic<int> updateScreenCalled;

void CL_ConsolePrint(int localClientNum, int channel, const char* txt, int duration, int pixelWidth,
                     int flags);
void CL_ConsoleFixPosition();
int Con_IsChannelVisible(print_msg_dest_t dest, int channel, int errorflags);
int Con_IsActive(int localClientNum);
void Con_InitChannels();
// The named console channels: opening finds an open one by name or takes the first free slot (false
// when all 256 are taken); a channel's number is its slot.
bool Con_OpenChannel(const char* name, bool allowScript);
bool Con_GetChannel(const char* name, int* channel);
bool Con_IsChannelOpen(int channel);
bool Con_ScriptHasPermission(int channel);
void Con_Shutdown();
// The console closes; the message windows forget their lines; time jumped or was nudged by the delta.
void Con_Close(int localClientNum);
void Con_ClearNotify(int localClientNum);
void Con_TimeJumped(int localClientNum, int serverTime);
void Con_TimeNudged(int localClientNum, int serverTimeNudge);
void Con_ShutdownChannels();
void Key_Shutdown();
void Key_ClearStates(int localClientNum);
// Whether a character is one of the key numbers of the gamepad buttons, which stand for the button in text.
int Key_IsValidGamePadChar(char key);
void CL_InitKeyCommands();
void CL_InitGamepadCommands();
void CL_InitGamepadAxisBindings();
void CL_CharEvent(int localClientNum, int key);
void CL_MapControllerIndexToLocalClient(int controllerIndex, int localClientNum);
int CL_ControllerIndexFromLocalClient(int localClientNum);
int CL_LocalClientNumFromControllerIndex(int controllerIndex);
int CL_IsLocalClientActive(int localClientNum);
// Whether the local client's connection is active (in the game).
bool CL_IsLocalClientInGame(int localClientNum);
// The buttons and weapons the local client's next user commands carry, as the game asks for them.
void CL_SetUsercmdButtonsWeapons(int localClientNum, int buttons, int weapon, int offHandIndex);
void CL_SetUsercmdWeapon_Buddy(int localClientNum, int weapon);
int CL_AllLocalClientsInactive();
// Every packet for the client; whether it was taken.
bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t* msg, int time);
void CL_RunOncePerClientFrame(int localClientNum, int msec);
void CL_Frame(int localClientNum, int msec);
void CL_Init(int localClientNum);
void CL_InitOnceForAllClients();
void CL_Shutdown(int localClientNum);
void CL_InitRenderer();
void CL_ShutdownRef();
void CL_StartHunkUsers();
void CL_ShutdownHunkUsers();
void CL_ShutdownAll();
void CL_Disconnect(int localClientNum);
void CL_FreePerLocalClientMemory();
// Allocates the per-level client blocks once (the server's client slots among them) until they are
// freed again.
void CL_AllocatePerLocalClientMemory();
// The client's side of a map spawn: the menus are told what loads, the client is prepared and
// connected to the local server, the renderer and the client's hunk users start for the load.
void CL_InitLoad(const char* mapname, const char* gametype);
void CL_MapLoading(const char* mapname, bool restart);
void CL_StartLoading(const char* mapname, const char* gametype);
// A "loadingnewmap" announcement of the server the client is connected to.
void CL_SetupForNewServerMap(const char* mapname, const char* gametype);
// Loads a level's zones on the client's initiative, before the server's game state comes.
void PreloadMap(const char* mapname, const char* gametype);
// The game state is in: to CA_LOADING, the level's load zone when needed, and the client game.
void CL_DownloadsComplete(int localClientNum);
// The loading movie that "video/cin_levels.txt" chooses for a map, in outMovieName (CL_MOVIE_NAME_CHARS).
// False, with the error printed and an empty name, when the script is malformed; a missing script is a
// warning and the empty name.
constexpr int CL_MOVIE_NAME_CHARS = 256;
bool CL_MapLoading_CalcMovieToPlay_FastFile(const char* mapname, char* outMovieName);
bool CL_MapLoading_CalcMovieToPlay(const char* buffer, const char* mapname, char* outMovieName);

// Local clients and ports, the connection and the client game services that map loading calls.
void CL_ResetClientPortMap();
bool CL_IsAllLegalMappings();
void CL_SetLocalClientActive(int localClientNum, bool active);
void Con_Close(int localClientNum);
void CL_CheckForResend(int localClientNum);
void CL_InitCGame(int localClientNum);
// Puts the renderer's per-view settings back to their defaults, scaled down for split screen.
void CL_SetupViewportDefaults(int localClientNum);
// One alias of the named list for the entity; null for a name the sound system does not know.
struct snd_alias_t;
snd_alias_t* CL_PickSoundAlias(const char* aliasname, int entitynum);
void CL_WritePacket(int localClientNum);
const char* CL_GetConfigString(int localClientNum, int index);
void SCR_StopCinematic(int localClientNum);
int CL_GetLastGamePadEventTime();
void CL_ResetLastGamePadEventTime();
void CIN_PlayAttractModeMovie();
void SCR_UpdateScreen();
void SCR_UpdateRumble();
void ScrPlace_Init();

#ifdef BRANDVELL_TEST_HOOKS
// The last prints that reached the console, with their channels and flags, for tests to read.
struct ClConsoleRecord
{
    int channel;
    int flags;
    char text[256];
};
constexpr int CL_CONSOLE_RECORD_COUNT = 64;
extern ClConsoleRecord cl_consoleRecords[CL_CONSOLE_RECORD_COUNT];
extern int cl_consoleRecordCount;
extern int cl_consoleFixCount;
#endif

// Set by the loader for a headless run: console text goes to standard output.
extern bool cl_echoConsoleToStdout;
// The key bindings of a local client: the keys bound to a command (0 to 2, their names in keyNames,
// "KEY_UNBOUND" first when none), and the command bound to a key (null when none or unknown).
int CL_GetKeyBinding(int localClientNum, const char* command, char keyNames[2][128], int bindNum);
const char* CL_GetCommandFromKey(int localClientNum, const char* keyName);
// Whether the named key or button is held on the local client (false for a name that is not a key).
bool CL_IsKeyPressed(int localClientNum, const char* keyName);

// The persistent per-profile mission values, stored with the player profile: the integer dvars "mg0" to
// "mg29", which the scripts set to 0 to 255. Null until the client's start-up registers them.
constexpr int MISSION_GLOBAL_MAX_DVARS = 30;
extern const dvar_s* missionGlobals[MISSION_GLOBAL_MAX_DVARS];
void CL_RegisterMissionGlobals();

// The client's part of a saved game.
struct MemoryFile;
struct SaveGame;
// The client body of the current save; only local client 0 writes one.
void CL_SaveClientData(int localClientNum);
// Reads the client body back from the save being loaded (the pending client load with a server in the
// process, else the committed save); a body whose tags or values are wrong, or that ends early, is
// refused with the save's error before any client record changes or the save is freed.
void CL_RestoreClientData(int localClientNum);
#ifdef BRANDVELL_TEST_HOOKS
// Called once a client body has been read back whole, before any frame of the loaded game.
extern void (*cl_clientRestoredHook)();
#endif
void CL_CommitClientData(int localClientNum);
void CL_ArchiveClientState(int localClientNum, MemoryFile* memFile, int segment);
void CL_ArchiveServerCommands(int localClientNum, MemoryFile* memFile);
void CL_LoadServerCommands(int localClientNum, SaveGame* save);

// ---- client services the client game calls ----------------------------------------------------------

struct Font_s;
// True only for local client 0, and only while the client game's state says the server runs in this
// process.
bool CL_IsClientHosting(int localClientNum);
bool CL_IsClientSplitscreenHost(int localClientNum);
void CL_SetADS(int localClientNum, bool ads);
void SCR_UpdateLoadScreen();
Font_s* CL_RegisterFont(const char* fontName, int imageTrack);
void CL_GetScreenDimensions(int* width, int* height, float* aspect);
// Loads the collision map; without a server in this process also links the world and loads the world
// entities, which the server's spawn does otherwise.
void CL_CM_LoadMap(const char* mapname);
// Loads the world of the map; its checksum.
int LoadWorld(const char* mapname);
void CL_FinishLoadingModels();
bool CL_IsServerLoadingMap();
void CL_SetWaitingOnServerToLoadMap(int localClientNum, bool waiting);
void CL_ResetSkeletonCache(int localClientNum);
// Builds the frame's user command.
void CL_Input(int localClientNum);
// Sends the frame's packet.
void CL_SendCmd(int localClientNum);
void Key_AddCatcher(int localClientNum, int catcher);
void Key_RemoveCatcher(int localClientNum, int andMask);
