// The local clients: their records, the controller-port map and activity queries, the per-local-client
// memory and the per-frame skeleton memory.
#include "client/cl_main.h"

#include "client/cl_console.h"

#include "cgame/cg_local.h"
#include "cgame/cg_public.h"
#include "client/cl_viewport.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "effects/fx_memory.h"
#include "server/msg_delta.h"
#include "server/sv_local.h"
#include "ui/ui.h"

#include <cstring>

clientStatic_t cls;
clientUIActive_t clientUIActives[CL_MAX_LOCAL_CLIENTS];
clientActive_t* clients;
clientConnection_t* clientConnections;
int cl_PortToClientNumMap[CL_MAX_CONTROLLER_PORTS] = {-1, -1};
int cl_PortRestrictInput[CL_MAX_CONTROLLER_PORTS];
int cl_lastActiveControllerPort;
int cl_maxLocalClients;
bool cl_serverLoadingMap;
bool cl_waitingOnServerToLoadMap[CL_MAX_LOCAL_CLIENTS];
bool cl_skipRendering;
bool g_waitingForServer;
int g_qport;
int gInitialSaveState;

namespace
{
constexpr const char* PER_LOCAL_CLIENT_ALLOC = "perLocalClient";
constexpr unsigned PER_LOCAL_CLIENT_PRIM = PHYS_ALLOC_HIGH;
constexpr int BLACKBOX_SKEL_MEM = 0; // the telemetry counter "skel_mem"
} // namespace

// ---- controller ports -------------------------------------------------------------------------------

void CL_ResetClientPortMap()
{
    for (int port = 0; port < CL_MAX_CONTROLLER_PORTS; ++port)
    {
        cl_PortToClientNumMap[port] = -1;
        cl_PortRestrictInput[port] = 0;
    }
}

bool CL_IsPortMappedToAnyClient(int port)
{
    if (Dvar_GetBool("wii_buddyActive"))
        return true;
    return port >= 0 && port < CL_MAX_CONTROLLER_PORTS && cl_PortToClientNumMap[port] != -1;
}

int CL_LocalClientNumFromControllerIndex(int controllerIndex)
{
    return 0;
}

int CL_ControllerIndexFromLocalClient(int localClientNum)
{
    for (int port = 0; port < CL_MAX_CONTROLLER_PORTS; ++port)
        if (cl_PortToClientNumMap[port] == localClientNum)
            return port;
    return -1;
}

void CL_MapControllerIndexToLocalClient(int controllerIndex, int localClientNum)
{
    if (controllerIndex >= 0 && controllerIndex < CL_MAX_CONTROLLER_PORTS)
        cl_PortToClientNumMap[controllerIndex] = localClientNum;
}

bool CL_IsAllLegalMappings()
{
    return cl_PortToClientNumMap[0] == -1 || cl_PortToClientNumMap[1] == -1 ||
           cl_PortToClientNumMap[0] != cl_PortToClientNumMap[1];
}

// ---- activity ---------------------------------------------------------------------------------------

void CL_SetLocalClientActive(int localClientNum, bool active)
{
    // Only local client 0 has a record; a request for another (split screen) is ignored.
    if (localClientNum != 0)
        return;
    clientUIActive_t& ui = clientUIActives[0];
    if (ui.active == active)
        return;
    if (!active && ui.connectionState >= CA_CONNECTING)
        CL_Disconnect(localClientNum);
    ui.active = active;
    Dvar_SetIntByName("splitscreen_playerCount", CL_GetLocalClientActiveCount());
}

void CL_SetAllLocalClientsInactive()
{
    CL_SetLocalClientActive(0, false);
}

int CL_IsLocalClientActive(int localClientNum)
{
    return clientUIActives[0].active;
}

int CL_GetLocalClientActiveCount()
{
    return clientUIActives[0].active ? 1 : 0;
}

bool CL_IsClientHosting(int localClientNum)
{
    // The client game's records exist from the first level spawn on.
    return localClientNum == 0 && cgsArray && cgsArray[0].localServer;
}

bool CL_IsClientSplitscreenHost(int localClientNum)
{
    return localClientNum == 0;
}

int CL_GetFirstActiveLocalClient()
{
    return clientUIActives[0].active ? 0 : -1;
}

bool CL_AllLocalClientsDisconnected()
{
    if (!Sys_IsMainThread() || UI_IsFullscreen(0))
        return true;
    return !clientUIActives[0].active || clientUIActives[0].connectionState < CA_CONNECTING;
}

int CL_AllLocalClientsInactive()
{
    return !clientUIActives[0].active;
}

bool CL_AnyLocalClientStateActive()
{
    return clientUIActives[0].active && clientUIActives[0].connectionState == CA_ACTIVE;
}

bool CL_IsRenderingSplitScreen()
{
    return CL_GetLocalClientActiveCount() >= 2 && CL_AnyLocalClientStateActive();
}

bool CL_AnyLocalClientsRunning()
{
    return clientUIActives[0].isRunning;
}

bool CL_IsLocalClientInGame(int localClientNum)
{
    return clientUIActives[0].connectionState == CA_ACTIVE;
}

bool CL_LocalClientIsInGame(int localClientNum)
{
    return clientUIActives[0].connectionState == CA_ACTIVE;
}

bool CL_IsUIActive(int localClientNum)
{
    return (clientUIActives[0].keyCatchers & KEYCATCH_UI) != 0;
}

void CL_SetDisplayHUDWithKeycatchUI(int localClientNum, bool show)
{
    clientUIActives[0].displayHUDWithKeycatchUI = show;
}

bool CL_IsServerLoadingMap()
{
    return cl_serverLoadingMap;
}

void CL_SetWaitingOnServerToLoadMap(int localClientNum, bool waiting)
{
    cl_waitingOnServerToLoadMap[0] = waiting;
}

// The message layer reads quantized origins relative to the centre the game state gave.
const float* CL_GetMapCenter()
{
    return cls.mapCenter;
}

int CL_ScaledMilliseconds()
{
    return cls.realtime;
}

void CL_SetSkipRendering(bool skip)
{
    cl_skipRendering = skip;
}

void CL_RestoreLocalClients() {}

// ---- memory -----------------------------------------------------------------------------------------

void CL_AllocatePerLocalClientMemory()
{
    // The records persist across levels until the server shuts down.
    if (cl_maxLocalClients == 1)
        return;
    CL_FreePerLocalClientMemory();
    PMem_BeginAlloc(PER_LOCAL_CLIENT_ALLOC, PER_LOCAL_CLIENT_PRIM, TRACK_MISC);
    clients = static_cast<clientActive_t*>(PMem_AllocNamed(sizeof(clientActive_t), 4, PHYS_MEM1,
                                                           PER_LOCAL_CLIENT_PRIM, "clients", TRACK_CLIENT));
    clientConnections = static_cast<clientConnection_t*>(PMem_AllocNamed(
        sizeof(clientConnection_t), 4, PHYS_MEM1, PER_LOCAL_CLIENT_PRIM, "clientConnections", TRACK_CLIENT));
    SV_AllocateClientMemory();
    CG_AllocateClientMemory(1);
    FX_AllocateClientMemory(1);
    PMem_EndAlloc(PER_LOCAL_CLIENT_ALLOC, PER_LOCAL_CLIENT_PRIM);
    memset(static_cast<void*>(clients), 0, sizeof(clientActive_t));
    memset(static_cast<void*>(clientConnections), 0, sizeof(clientConnection_t));
    cl_maxLocalClients = 1;
}

void CL_FreePerLocalClientMemory()
{
    // The movie memory goes first: it may lie above the records in the high end.
    R_Cinematic_FreeMemory();
    if (cl_maxLocalClients <= 0)
        return;
    cl_maxLocalClients = 0;
    clients = nullptr;
    clientConnections = nullptr;
    PMem_Free(PER_LOCAL_CLIENT_ALLOC, PER_LOCAL_CLIENT_PRIM);
    SV_FreeClientMemory();
    CG_FreeClientMemory();
    FX_FreeClientMemory();
}

void CL_ClearState(int localClientNum)
{
    // A pending forced command value survives a game-state reset.
    if (localClientNum < cl_maxLocalClients && clients && !clients[0].bCmdForceValues)
        memset(static_cast<void*>(&clients[0]), 0, sizeof(clientActive_t));
    Com_ClientDObjClearAllSkel(localClientNum);
}

void CL_ResetSkeletonCache(int localClientNum)
{
    clientActive_t& cl = clients[0];
    // 0 is never a valid stamp; the stamp wraps as an unsigned count.
    cl.skelTimeStamp = static_cast<int>(static_cast<unsigned int>(cl.skelTimeStamp) + 1u);
    if (!cl.skelTimeStamp)
        cl.skelTimeStamp = 1;
    Blackbox_HighWaterMark(BLACKBOX_SKEL_MEM, cl.skelMemPos);
    if (cl.maxSkelMemPos < cl.skelMemPos)
        cl.maxSkelMemPos = cl.skelMemPos;
    cl.skelMemoryStart = static_cast<uint8_t*>(AlignUp(cl.skelMemory, 16));
    cl.skelMemPos = 0;
}

#ifdef BRANDVELL_TEST_HOOKS
void CL_ResetForTest()
{
    clients = nullptr;
    clientConnections = nullptr;
    cl_maxLocalClients = 0;
    // The physical memory the per-local-client records lay in goes back with the test's reset: the
    // client game forgets its records too, so nothing writes through them into what is placed there next.
    CG_FreeClientMemory();
    clientUIActives[0] = {};
    cls = {};
    // A new engine starts with a console that has printed nothing, so that its variables are registered
    // again by its first print.
    con = {};
    CL_ResetClientPortMap();
}
#endif
