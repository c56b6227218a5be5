// Start-up sequence, frame loop, event loop and the engine's shut-down steps.
#pragma once

// Declares the state and the calls that the rest of the engine shares for starting up, running
// frames, taking in packets and shutting down. The three types are only named here, so including
// this header brings in no dvar or network header. Data shared between these calls lives in the
// globals below, not in an object, so a change to one of them reaches each user of the header.
struct dvar_s;
struct msg_t;
struct netadr_t;

constexpr int MAX_CONSOLE_LINES = 32;
constexpr int COMMON_MSG_BUF_SIZE = 32768;
constexpr int MAX_STATMON_TYPES = 9;

// The array holds pointers, not text, so the characters must stay alive for as long as the entries
// are used.
extern char* com_consoleLines[MAX_CONSOLE_LINES];
extern int com_numConsoleLines;
extern int com_frameTime;
extern int com_frameNumber;
extern int com_lastFrameIndex;
// Valid indexes are 0 to 2.
extern int com_lastFrameTime[3];
extern float growthMsec;
extern float com_timescaleValue;
extern float com_codeTimeScale;
// Both buffers are plain pointers, so sizeof gives the size of a pointer and not of the buffer.
extern unsigned char* clientCommonMsgBuf;
extern unsigned char* serverCommonMsgBuf;

// The dvars can be read but not changed through these pointers; the pointers themselves can be
// reassigned.
extern const dvar_s* com_dedicated;
extern const dvar_s* com_maxfps;
extern const dvar_s* com_developer;
extern const dvar_s* com_timescale;
extern const dvar_s* dev_timescale;
extern const dvar_s* com_fixedtime;
extern const dvar_s* com_maxFrameTime;
extern const dvar_s* com_sv_running;
extern const dvar_s* com_attractmode;
extern const dvar_s* com_attractmodeduration;
extern const dvar_s* cl_paused;

// Build identity.
const char* getChangelistNumber();
int getBuildNumberAsInt();
const char* getBuildMachine();
const char* getBuildDisplayName();
const char* getBuildName();
const char* getBuildNumber();
const char* getBuildVersion();

// Start-up.
void Com_InitStaticBuffers(); // static initialiser: the two packet buffers
// The parameter is a mutable char*, so a string literal can't be passed directly.
void Com_Init(char* commandLine);
void Com_ParseCommandLine(char* commandLine);
void Com_StartupVariable(const char* match);
void Com_AddStartupCommands();
int Com_SafeMode();
void Com_InitDvars();
void Com_ExecStartupConfigs(int localClientNum, const char* configFile);
void Com_ExecPlatformSpecificDefaultConfigs();
void Com_RunAutoExec(int localClientNum, int controllerIndex);
void Com_StartupConfigs(int localClientNum);
void Com_InitXAssets();
void Com_SetScriptSettings();
void Com_SetStartupController();
void COM_PlayIntroMovies();
void Com_StartHunkUsers();
void Com_Restart();
void Com_Close();
void Com_ShutdownInternal(const char* finalmsg);
void Com_Shutdown(const char* finalmsg);
void Com_SetTimeScale(float timescale);
int Com_IsRunningMenuLevel();

// Frame and events.
void Com_Frame();
// After an error unwound to a main-thread site: the clean-up for its level (a fatal one stops), then the
// renderer and the hunk users are started again.
void Com_RecoverFromError();
void Com_EventLoop();
void Com_ClientPacketEvent();
void Com_ServerPacketEvent();
void Com_PacketEventLoop(int client, msg_t* netmsg);
// The address is passed by value, so a caller needs the full netadr_t, not just the declaration
// above.
void Com_DispatchClientPacketEvent(netadr_t adr, msg_t* netmsg);
int Com_GetLocalClientNumForEventOnPort(int port);
int Com_ModifyMsec(int msec);
float Com_GetTimescaleForSnd();
void Com_CheckSyncFrame();
void Com_SyncThreads();
void Com_AttractMode(int localClientNum);
void Com_UpdateMenu();
void Com_Statmon();
void Com_LoadUiFastFile();
void Com_AssetLoadUI();
void StatMon_Warning(int type, int duration, const char* materialName);
void StatMon_Reset();
// The variadic arguments have no type checking of their own, and a float arrives as a double.
void PIXSetMarker(int color, const char* fmt, ...);
void Com_UpdateAllGamePadCheats(int localClientNum);
void Com_FreeEvent(void* ptr);
void Com_ShutdownEvents();
