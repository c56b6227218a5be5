// The client's entry points that the engine core reaches, with the least behaviour until the client and
// its bindings are built: local client 0 is inactive and no packet is handled.
#include "client/client.h"

#include "client/cl_console.h"
#include "client/cl_scrn.h"
#include "client/cl_ui.h"

#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/q_shared.h"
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




int CL_GetLastGamePadEventTime()
{
    return cl_lastGamePadEventTime;
}

void CL_ResetLastGamePadEventTime()
{
    cl_lastGamePadEventTime = Sys_Milliseconds();
}

void Key_ClearStates(int localClientNum) {}
