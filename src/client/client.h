// The client's entry points that the engine core reaches: console printing and channels, bindings,
// local clients, packets, the client frame, the screen and client start and end.
#pragma once

#include "client/cl_local.h"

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

extern int updateScreenCalled;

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
void CL_PacketEvent(int localClientNum, netadr_t from, msg_t* msg, int time);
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
void SCR_StopCinematic(int localClientNum);
int CL_GetLastGamePadEventTime();
void CL_ResetLastGamePadEventTime();
void CIN_PlayAttractModeMovie();
void SCR_UpdateScreen();
void SCR_UpdateRumble();
void ScrPlace_Init();

#ifdef BRANDVELL_TEST_HOOKS
// Until the console is built, tests read what reached it here.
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
extern int cl_lastGamePadEventTime;

// Set by the loader for a headless run: console text goes to standard output.
extern bool cl_echoConsoleToStdout;
// The key bindings of a local client: the keys bound to a command (0 to 2, their names in keyNames,
// "KEY_UNBOUND" first when none), and the command bound to a key (null when none or unknown).
int CL_GetKeyBinding(int localClientNum, const char* command, char keyNames[2][128], int bindNum);
const char* CL_GetCommandFromKey(int localClientNum, const char* keyName);

// The persistent per-profile mission values (integer dvars, 0 to 255) stored with the player profile.
constexpr int MISSION_GLOBAL_MAX_DVARS = 30;
extern const dvar_s* missionGlobals[MISSION_GLOBAL_MAX_DVARS];
void CL_RegisterMissionGlobals();

// The client's part of a saved game.
struct MemoryFile;
struct SaveGame;
void CL_SaveClientData(int localClientNum);
void CL_ArchiveClientState(int localClientNum, MemoryFile* memFile, int segment);
void CL_ArchiveServerCommands(int localClientNum, MemoryFile* memFile);
void CL_LoadServerCommands(int localClientNum, SaveGame* save);

// ---- what the client game asks of the client about server commands and config strings ----------------

// The client's copy of a config string; an empty text for one never set.
const char* CL_GetConfigString(int localClientNum, int configStringIndex);
// Whether the server command of that number is for the client game; when it is, it is tokenized.
bool CL_CGameNeedsServerCommand(int localClientNum, int serverCommandNumber);
// Prints the reliable commands the client has kept.
void CL_DumpReliableCommands(int localClientNum);
// Reads the map centre config string into the client.
void CL_ParseMapCenter(int localClientNum);
// Redraws the loading screen.
void SCR_UpdateLoadScreen();
#ifdef BRANDVELL_TEST_HOOKS
// Until the client keeps them, tests give the config strings and the server commands (by number).
extern const char* (*cl_configStringHook)(int configStringIndex);
extern const char* (*cl_serverCommandHook)(int serverCommandNumber);
#endif
