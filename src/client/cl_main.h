// The client loop's own entry points that its files and the client game reach: local-client queries,
// start-up and frame steps, the connection, packet writing and the command builder.
#pragma once

#include "client/cl_input.h"
#include "client/cl_viewport.h"
#include "client/client.h"

struct dvar_s;
struct msg_t;

// ---- local clients and memory -----------------------------------------------------------------------

void CL_ResetClientPortMap();
bool CL_IsPortMappedToAnyClient(int port);
bool CL_IsAllLegalMappings();
void CL_SetLocalClientActive(int localClientNum, bool active);
void CL_SetAllLocalClientsInactive();
bool CL_IsClientSplitscreenHost(int localClientNum);
int CL_GetFirstActiveLocalClient();
bool CL_AllLocalClientsDisconnected();
bool CL_AnyLocalClientStateActive();
bool CL_IsRenderingSplitScreen();
bool CL_AnyLocalClientsRunning();
bool CL_LocalClientIsInGame(int localClientNum);
bool CL_IsUIActive(int localClientNum);
void CL_SetDisplayHUDWithKeycatchUI(int localClientNum, bool show);
bool CL_IsServerLoadingMap();
void CL_SetWaitingOnServerToLoadMap(int localClientNum, bool waiting);
int CL_ScaledMilliseconds();
void CL_SetSkipRendering(bool skip);
void CL_RestoreLocalClients();
void CL_ClearState(int localClientNum);
// Starts a new frame of skeleton memory; the stamp is never 0.
void CL_ResetSkeletonCache(int localClientNum);
#ifdef BRANDVELL_TEST_HOOKS
// Forgets the per-local-client records and the client's state, for a test that rolls physical memory
// back.
void CL_ResetForTest();
#endif

// ---- console variables of the client loop -----------------------------------------------------------

extern const dvar_s* cl_timeout;
extern const dvar_s* cl_connectTimeout;
extern const dvar_s* cl_connectionAttempts;
extern const dvar_s* cl_maxpackets;
extern const dvar_s* cl_packetdup;
extern const dvar_s* cl_nodelta;
extern const dvar_s* cl_showSend;
extern const dvar_s* cl_ingame;
extern const dvar_s* splitscreen;

// ---- start-up, frame and shutdown -------------------------------------------------------------------

void CL_InitRef();
void CL_ShutdownRenderer(int destroyWindow);
void CL_UpdateInGameState(int localClientNum);
void CL_startMultiplayer_f();

// ---- connection -------------------------------------------------------------------------------------

constexpr int CL_PROTOCOL_VERSION = 53;
constexpr int CL_RESEND_MSEC = 3000;
constexpr int CL_TIMEOUT_FRAMES = 5; // a streak above this many frames times out

void CL_CheckForResend(int localClientNum);
bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t* msg, int time);
bool CL_DispatchConnectionlessPacket(int localClientNum, netadr_t from, msg_t* msg, int time);
void CL_CheckTimeout(int localClientNum);
void CL_DisconnectLocalClient(int localClientNum);
void CL_DisconnectPacket(int localClientNum, netadr_t from, const char* reason);
void CL_DisconnectError(const char* reason);
void CL_ServerTimedOut(int localClientNum);
void CL_AddReliableCommand(int localClientNum, const char* text);
void CL_ForwardCommandToServer(int localClientNum, const char* text);
void CL_CheckUserinfo(int localClientNum);
void CL_ForwardToServer_f();
void CL_Disconnect_f();
void CL_Reconnect_f();

// The channel wrappers packet writing uses.
bool CL_Netchan_Transmit(netchan_t* chan, unsigned char* data, int length);
bool CL_Netchan_TransmitNextFragment(netchan_t* chan);
void CL_Netchan_AddOOBProfilePacket(int localClientNum, int size);
void CL_Netchan_PrintProfileStats(int bPrintToConsole);

// ---- packets ----------------------------------------------------------------------------------------

constexpr int CL_PACKET_BUFFER_SIZE = 2048;
constexpr int CL_PACKET_HEADER_BYTES = 9;
constexpr int CL_MAX_PACKET_USERCMDS = 32;

void CL_SendCmd(int localClientNum);
bool CL_ReadyToSendPacket(int localClientNum);
void CL_WritePacket(int localClientNum);

// ---- what the other client Parts provide ------------------------------------------------------------

// Server message parsing: the operation loop over one sequenced packet's body.
void CL_ParseServerMessage(int localClientNum, msg_t* msg);
// Records the client game's predicted values against their server time.
void CL_SavePredictedOriginForServerTime(clientActive_t* cl, int serverTime, const float* origin,
                                         const float* velocity, int bobCycle, int movementDir);
// The client's server clock, advanced once a frame.
void CL_SetCGameTime(int localClientNum);
// A new level from the "loadingnewmap" packet.
void CL_SetupForNewServerMap(const char* mapname, const char* gametype);

// ---- user commands ----------------------------------------------------------------------------------

void CL_InitInput();
void CL_ShutdownInput();
// Builds the commands sent while connecting (CA_PRIMED and CA_MAP_RESTART).
void CL_CreateCmdsDuringConnection(int localClientNum);

// ---- console commands of the screen, UI glue and menus ----------------------------------------------

// The handlers of the commands start-up registers, which the screen update, the UI glue and the menus
// hold.
void CL_Configstrings_f();
void CL_Clientinfo_f();
void CL_PlayCinematic_f();
void CL_PlayUnskippableCinematic_f();
void CL_PlayUICinematic_f();
void CL_PlayLogo_f();
void CL_LocalServers_f();
void CL_Pause_f();
void CL_Setenv_f();
void CL_ToggleMenu_f();
void UI_OpenMenu_f();
void UI_CloseMenu_f();
void CL_Viewport_FullScreen_f();
void CL_Viewport_SplitScreen_f();
void CL_SelectStringTableEntryInDvar_f();
void CL_WII_DisableSplitscreenControls();
void CL_WII_EnableSplitscreenControls();
void CL_UpdateGamerProfile();
void CL_UpdateDvarsFromProfile();
void CL_StopControllerRumbles();
void CL_AcceptInputFromActiveControl();
// Both ports drive local client 0, which becomes active.
void CL_AcceptInputFromAllControls();
void CL_EnableSpecialInput();
void CL_DisableSpecialInput();
