// The client's entry points that the engine core reaches, with the least behaviour until the client and
// its bindings are built: local client 0 is inactive, no packet is handled and the screen update only
// flips the frame.
#include "client/client.h"

#include "client/cl_console.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/q_shared.h"
#include "host/vi/vi.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/rcons.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "platform/wii_zapper.h"
#include "server/server.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// Keeps the small state that callers of the client read back: a renderer flag, one UI record, the
// controller map and the gamepad time stamp. Most other entry points are empty or only trace their
// call. CL_Init sets the client count, CL_InitOnceForAllClients sets up the console and the zapper
// commands, and CL_RunOncePerClientFrame still drives input.
clientStatic_t cls;
clientUIActive_t clientUIActives[1];
clientConnection_t* clientConnections;
int updateScreenCalled;

// Milliseconds of the last gamepad event; 0 before any.
int cl_lastGamePadEventTime;

void Key_Shutdown() {}

void CL_InitKeyCommands()
{
    COM_TRACE_CALL();
}

void CL_InitGamepadCommands()
{
    COM_TRACE_CALL();
}

void CL_InitGamepadAxisBindings()
{
    COM_TRACE_CALL();
}

void CL_CharEvent(int localClientNum, int key)
{
    COM_TRACE_CALL();
}

// -1 marks a port without a client; zero could not, being a local client's own number.
int cl_PortToClientNumMap[CL_MAX_CONTROLLER_PORTS] = {-1, -1};

// Indices other than 0 and 1 leave the map untouched.
void CL_MapControllerIndexToLocalClient(int controllerIndex, int localClientNum)
{
    COM_TRACE_CALL();
    if (controllerIndex >= 0 && controllerIndex < 2)
        cl_PortToClientNumMap[controllerIndex] = localClientNum;
}

// The lowest matching port wins: for client 0, {-1, 0} gives 1 and {0, 0} gives 0. Without a match
// the result is -1, so check it before using it as an index.
int CL_ControllerIndexFromLocalClient(int localClientNum)
{
    for (int port = 0; port < 2; ++port)
        if (cl_PortToClientNumMap[port] == localClientNum)
            return port;
    return -1;
}

// Does not consult the map, so an unmapped controller also resolves to client 0.
int CL_LocalClientNumFromControllerIndex(int controllerIndex)
{
    return 0;
}

// The argument is ignored: record 0 answers for every number.
int CL_IsLocalClientActive(int localClientNum)
{
    return clientUIActives[0].active;
}

int CL_AllLocalClientsInactive()
{
    return !clientUIActives[0].active;
}

void CL_PacketEvent(int localClientNum, netadr_t from, msg_t* msg, int time) {}

void CL_RunOncePerClientFrame(int localClientNum, int msec)
{
    COM_TRACE_CALL();
    IN_Frame();
}

void CL_Frame(int localClientNum, int msec)
{
    COM_TRACE_CALL();
}

int cl_maxLocalClients;

void CL_Init(int localClientNum)
{
    COM_TRACE_CALL();
    cl_maxLocalClients = 1;
}

// Registration takes these by address, so they have static storage and outlive the function.
static cmd_function_s s_zapperCalibUlVar, s_zapperCalibLrVar, s_buddyZapperCalibUlVar,
    s_buddyZapperCalibLrVar;

void CL_InitOnceForAllClients()
{
    COM_TRACE_CALL();
    Con_Init();
    Wii_ZapperRegisterDvars();
    Cmd_AddCommandInternal("zapper_calib_ul", Wii_CalibrateZapperUpperLeft, &s_zapperCalibUlVar);
    Cmd_AddCommandInternal("zapper_calib_lr", Wii_CalibrateZapperLowerRight, &s_zapperCalibLrVar);
    Cmd_AddCommandInternal("buddy_zapper_calib_ul", Wii_CalibrateBuddyZapperUpperLeft,
                           &s_buddyZapperCalibUlVar);
    Cmd_AddCommandInternal("buddy_zapper_calib_lr", Wii_CalibrateBuddyZapperLowerRight,
                           &s_buddyZapperCalibLrVar);
}

void CL_Shutdown(int localClientNum) {}

void CL_InitRenderer()
{
    COM_TRACE_CALL();
    cls.rendererStarted = 1;
}

void CL_ShutdownRef()
{
    cls.rendererStarted = 0;
}

void CL_StartHunkUsers()
{
    COM_TRACE_CALL();
}

void CL_ShutdownHunkUsers() {}

void CL_ShutdownAll() {}

void CL_Disconnect(int localClientNum) {}

int CL_GetLastGamePadEventTime()
{
    return cl_lastGamePadEventTime;
}

// Resets to the present, not to zero: after a reset at 5000 ms, a caller at 5600 ms measures 600
// ms of idleness.
void CL_ResetLastGamePadEventTime()
{
    cl_lastGamePadEventTime = Sys_Milliseconds();
}

void CIN_PlayAttractModeMovie()
{
    COM_TRACE_CALL();
}

void SCR_UpdateScreen()
{
    COM_TRACE_CALL();
    HBM_DrawUnavailable();
    // Until the renderer draws, a frame is only its flip.
    VIFlush();
}

void SCR_UpdateRumble()
{
    // The port is fixed at 0, whatever the controller map holds.
    GPad_UpdateRumbles(0);
}

void Key_ClearStates(int localClientNum) {}
