// The server's frame: the main thread's side (time handed over, wake, park, the packet barrier, pause,
// counter overflow and shutdown requests) and the server thread's loop (packet passes, pings, test
// clients, one to three game frames per wake, snapshots after the last).
#include "server/sv_local.h"

#include "bgame/bgame.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/frame_stretch.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "game/g_server.h"
#include "platform/gamer_profile.h"
#include "platform/sys_services.h"
#include "render/render.h"
#include "script/scr_error.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

std::atomic<int> com_inServerFrame;

#ifdef BRANDVELL_TEST_HOOKS
int sv_lastFrameMsec;
#endif

namespace
{
// The main thread stalls for up to this long while the server is more than SV_LAG_MSEC behind.
constexpr int SV_STALL_MSEC = 300;
constexpr int SV_LAG_MSEC = 150;
// Game frames one wake runs at most; the rest of the residual waits for later iterations.
constexpr int SV_MAX_FRAMES_PER_WAKE = 3;
constexpr int SV_UNKNOWN_PING = 999;
constexpr int SV_TIME_WRAP = 0x70000000;
constexpr int SV_RING_INDEX_LIMIT = 0x7FFFFFFE;
// Console variable flags whose changes go into config strings 0, 1 and 13 to 140.
constexpr int SV_SERVERINFO_FLAGS = 0x404;
constexpr int SV_SYSTEMINFO_FLAGS = 0x8;
constexpr int SV_PUBLISHED_FLAGS = 0x100;
constexpr int SV_PUBLISHED_FIRST = 13;
constexpr int SV_PUBLISHED_COUNT = 128;
// gInitialSaveState values.
constexpr int INITIAL_SAVE_WANTED = 0;
constexpr int INITIAL_SAVE_WAITING = 1;
constexpr int INITIAL_SAVE_FRAME_DRAWN = 3;
constexpr int INITIAL_SAVE_DONE = 4;

int SV_FrameMsec()
{
    return 1000 / sv_fps->current.integer;
}

// Begins a remote screen update and ends it when it goes out of scope, also when an error unwinds.
struct SV_RemoteScreenUpdate
{
    SV_RemoteScreenUpdate() { R_BeginRemoteScreenUpdate(); }
    ~SV_RemoteScreenUpdate() { R_EndRemoteScreenUpdate(); }
    SV_RemoteScreenUpdate(const SV_RemoteScreenUpdate&) = delete;
    SV_RemoteScreenUpdate& operator=(const SV_RemoteScreenUpdate&) = delete;
};

// ---- server thread -------------------------------------------------------------------------------

void SV_InitThreadVariables()
{
    bgs = nullptr;
}

void SV_CheckTimeouts() {}

// One packet pass: the flag it reads never changes in the middle of it (SV_AllowPackets waits for
// the pass to end).
void SV_RunEventLoop()
{
    Sys_WaitAllowServerNetworkLoop();
    Sys_ResetServerNetworkCompletedEvent();
    if (sv.allowNetPackets)
        Com_ServerPacketEvent();
    Sys_SetServerNetworkCompletedEvent();
}

// The packet pass of the main thread when it runs the server's step itself (sv_smp off): it reads the
// packets while the server thread's own passes, never allowed to, read none.
void SV_RunMainThreadEventLoop()
{
    Sys_WaitServerNetworkCompleted();
    Com_ServerPacketEvent();
}

void SV_CalcPings()
{
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state != CS_ACTIVE)
        {
            cl->ping = SV_UNKNOWN_PING;
            continue;
        }
        if (!cl->gentity)
        {
            cl->ping = SV_UNKNOWN_PING;
            if (sv_showPingSpam->current.integer)
                Com_DPrintf(CON_CHANNEL_SERVER, "Giving %s a 999 ping - not a gentity\n", cl->name);
            continue;
        }
        int total = 0;
        int count = 0;
        for (const clientSnapshot_t& frame : cl->frames)
        {
            if (frame.messageAcked > 0)
            {
                total += frame.messageAcked - frame.messageSent;
                ++count;
            }
        }
        if (!count)
        {
            cl->ping = SV_UNKNOWN_PING;
            if (sv_showPingSpam->current.integer && cl->header.netchan.remoteAddress.type != NA_BOT)
                Com_DPrintf(CON_CHANNEL_SERVER, "Giving %s a 999 ping - !count:\n", cl->name);
            continue;
        }
        cl->ping = total / count;
        if (cl->ping > SV_UNKNOWN_PING)
        {
            if (sv_showPingSpam->current.integer)
                Com_DPrintf(CON_CHANNEL_SERVER, "Giving %s a 999 ping - >999 calculated ping: %d\n", cl->name,
                            cl->ping);
            cl->ping = SV_UNKNOWN_PING;
        }
    }
}

// A draw of G_random below the value.
bool SV_BotChance(float value)
{
    return G_random() < value;
}

void SV_BotUserMove(client_t* cl)
{
    if (!cl->gentity)
        return;
    const int clientNum = (int)(cl - svs.clients);
    usercmd_s cmd = {};
    cmd.weapon = (uint8_t)SV_GameClientNum(clientNum)->weapon;
    if (!G_GetClientArchiveTime(clientNum))
    {
        if (SV_BotChance(0.5f) && sv_botsPressAttackBtn->current.enabled)
            cmd.buttons |= 0x1;
        if (SV_BotChance(0.5f))
            cmd.buttons |= 0x28;
        if (SV_BotChance(0.33f))
            cmd.forwardmove = 127;
        else if (SV_BotChance(0.5f))
            cmd.forwardmove = -127;
        if (SV_BotChance(0.33f))
            cmd.rightmove = 127;
        else if (SV_BotChance(0.5f))
            cmd.rightmove = -127;
        for (int& angle : cmd.angles)
        {
            if (SV_BotChance(0.33f))
                angle = (int)(360.0f * G_crandom());
        }
    }
    cl->header.deltaMessage = cl->header.netchan.outgoingSequence - 1;
    SV_ClientThink(cl, &cmd);
}

void SV_UpdateBots()
{
    SV_ResetSkeletonCache();
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state != CS_FREE && cl->header.netchan.remoteAddress.type == NA_BOT)
            SV_BotUserMove(cl);
    }
}

// The start-of-level save, driven by the client's gInitialSaveState.
void SV_CheckInitialSave()
{
    if (!sv_saveOnStartMap->current.enabled)
        gInitialSaveState = INITIAL_SAVE_DONE;
    const int connected = SV_NumConnectedPlayers();
    if (SV_NumExpectedPlayers() != connected || connected <= 0 || !G_IsSavePossible(SAVE_TYPE_AUTOSAVE) ||
        !sv_saveOnStartMap->current.enabled)
        return;
    if (gInitialSaveState == INITIAL_SAVE_WANTED)
    {
        Dvar_SetFloatByName("snd_volume", 0.0f);
        gInitialSaveState = INITIAL_SAVE_WAITING;
    }
    else if (gInitialSaveState == INITIAL_SAVE_FRAME_DRAWN)
    {
        gInitialSaveState = INITIAL_SAVE_DONE;
        int error;
        {
            SV_RemoteScreenUpdate update;
            error = SV_SaveImmediately(sv_mapname->current.string, true);
        }
        if (error)
            SV_DisplaySaveErrorUI();
        // Without a controller for local client 0 the first controller's profile gives the volume.
        int controller = CL_ControllerIndexFromLocalClient(0);
        if (controller < 0)
            controller = 0;
        Dvar_SetFloatByName("snd_volume", GamerProfile_GetProfileSettings(controller)->snd_volume);
    }
}

void SV_PreFrame()
{
    SV_UpdateBots();
    if (dvar_modifiedFlags & SV_SERVERINFO_FLAGS)
    {
        SV_SetConfigstring(0, Dvar_InfoString(0, SV_SERVERINFO_FLAGS));
        dvar_modifiedFlags &= ~SV_SERVERINFO_FLAGS;
    }
    if (dvar_modifiedFlags & SV_SYSTEMINFO_FLAGS)
    {
        SV_SetConfigstring(1, Dvar_InfoString_Big(SV_SYSTEMINFO_FLAGS));
        dvar_modifiedFlags &= ~SV_SYSTEMINFO_FLAGS;
    }
    if (dvar_modifiedFlags & SV_PUBLISHED_FLAGS)
    {
        SV_SetConfig(SV_PUBLISHED_FIRST, SV_PUBLISHED_COUNT, SV_PUBLISHED_FLAGS);
        dvar_modifiedFlags &= ~SV_PUBLISHED_FLAGS;
    }
    SV_CheckInitialSave();
}

void SV_PostFrame(bool do_send)
{
    if (SV_ProcessPendingSaves())
        SV_DisplaySaveErrorUI();
    SV_CheckTimeouts();
    if (do_send)
        SV_SendClientMessages();
}

// What a wake runs: pings, one to three game frames (the first always), the snapshots after the last,
// then a second packet pass. Whether a frame is the last is decided once, from one reading of the
// residual, so the snapshots always follow the wake's last frame.
void SV_RunWokenStep(void (*packetPass)())
{
    COM_FRAME_STRETCH(COM_FRAME_STRETCH_SERVER_FRAME);
    SV_CalcPings();
    const int frameMsec = SV_FrameMsec();
    int loopCount = 0;
    bool last;
    do
    {
        const int residual = sv.timeResidual.fetch_sub(frameMsec) - frameMsec;
        svs.time += frameMsec;
        ++loopCount;
        last = residual <= frameMsec || loopCount >= SV_MAX_FRAMES_PER_WAKE;
        SV_PreFrame();
        SV_RunFrame();
        SV_PostFrame(last);
    } while (!last);
    packetPass();
}

// One iteration: the optional self-wake, a wait for a wake of at most one packet interval, a packet
// pass, and, when woken, the step.
void SV_ServerThreadIteration()
{
    const int timeout = 1000 / sv_network_fps->current.integer;
    const int frameMsec = SV_FrameMsec();
    // No frames while an error is being handled: the main thread re-raises it and cleans up first, and
    // a frame that failed again meanwhile would be a recursive error.
    if (sv.smp && sv.timeResidual > frameMsec && !sv.clientWait && !com_errorEntered)
    {
        com_inServerFrame = 1;
        Sys_WakeServer();
    }
    // While the database holds the server out of its frames a wake already set would end the wait at
    // once, every iteration: the thread sleeps out its time-out instead, so the others get the
    // processor, and looks for the wake again as soon as the hold ends.
    bool started = false;
    if (g_databaseStopServer)
    {
        for (int slept = 0; slept < timeout && g_databaseStopServer; ++slept)
            Sys_Sleep(1);
    }
    else
    {
        started = Sys_WaitStartServer(timeout) != 0;
    }
    SV_RunEventLoop();
    if (started)
    {
        if (!com_errorEntered)
            SV_RunWokenStep(SV_RunEventLoop);
        Sys_SleepServer();
    }
    Sys_ServerCompleted();
}

void SV_ServerThread(unsigned int threadContext)
{
    for (;;)
    {
        try
        {
            ComErrorSite site;
            SV_InitThreadVariables();
            Sys_InitServerEvents();
            sv.clientWait = 0;
            Sys_ServerCompleted();
            if (com_errorEntered)
                Scr_ClearErrorMessage(SCRIPTINSTANCE_SERVER);
            for (;;)
                SV_ServerThreadIteration();
        }
        catch (const ComErrorUnwind&)
        {
            // Back to the start; the main thread re-raises the error at its next Com_CheckError.
        }
    }
}

// Whether the server thread exists: before start-up has spawned it there is nothing to park or gate.
bool SV_HaveServerThread()
{
    return threadId[THREAD_CONTEXT_SERVER] != nullptr;
}
} // namespace

// ---- main thread ---------------------------------------------------------------------------------

void SV_InitServerThread()
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    // A test process starts up many times, and the host's test reset has cancelled the earlier server
    // thread: each start-up gives the old stack back.
    if (threadStackPointer[THREAD_CONTEXT_SERVER])
    {
        Sys_HeapFree(threadStackPointer[THREAD_CONTEXT_SERVER]);
        threadStackPointer[THREAD_CONTEXT_SERVER] = nullptr;
    }
#endif
    if (!Sys_SpawnServerThread(SV_ServerThread))
        Sys_Error("Failed to create server thread");
}

void SV_InitSnapshot()
{
    Sys_InitServerEvents();
    sv.smp = sv_smp->current.enabled;
}

void SV_AllowPackets(bool allow)
{
    if (!SV_HaveServerThread())
    {
        sv.allowNetPackets = allow;
        return;
    }
    Sys_WaitServerNetworkCompleted();
    Sys_ResetServerAllowNetworkEvent();
    sv.allowNetPackets = allow;
    Sys_SetServerAllowNetworkEvent();
}

void SV_WakeServer()
{
    sv.clientWait = 0;
    if (!com_inServerFrame)
    {
        com_inServerFrame = 1;
        Sys_WakeServer();
        SV_AllowPackets(true);
    }
}

void SV_WaitServer()
{
    if (!com_inServerFrame)
        return;
    com_inServerFrame = 0;
    SV_AllowPackets(false);
    sv.clientWait = 1;
    Sys_SleepServer();
    while (!Sys_WaitServer())
        Com_CheckSyncFrame();
}

void SV_RunFrame()
{
    SV_ResetSkeletonCache();
    G_RunFrame(svs.time);
}

void SV_FrameInternal(int msec)
{
    const int frameMsec = SV_FrameMsec();
    if (sv.smp)
    {
        // The server thread runs only while this one waits, so the stall gives it the processor.
        const int start = Sys_Milliseconds();
        while (Sys_Milliseconds() - start < SV_STALL_MSEC && sv.timeResidual > SV_LAG_MSEC &&
               !sv.savingGame && !sv.requestSaveGame)
        {
            Sys_WakeServer();
            Sys_Sleep(1);
        }
    }
    if (sv.timeResidual.fetch_add(msec) + msec < frameMsec)
        return;
    if (SV_CheckOverflow())
        return;
    if (sv.smp)
    {
        SV_WakeServer();
        com_inServerFrame = 0;
        SV_AllowPackets(false);
        Com_CheckError();
        SV_WakeServer();
    }
    else
    {
        // Without sv_smp the main thread runs the step a wake would, with the server thread parked: one
        // thread accounts the time and errors are raised where they happen.
        SV_WaitServer();
        SV_RunMainThreadEventLoop();
        SV_RunWokenStep(SV_RunMainThreadEventLoop);
    }
    Scr_SetLoading(0, SCRIPTINSTANCE_SERVER);
}

int SV_Frame(int msec)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    sv_lastFrameMsec = msec;
#endif
    if ((Dvar_GetBool("onlinegame") || Dvar_GetBool("systemlink")) && com_sv_running->current.enabled &&
        Dvar_GetInt("all_players_are_connected") && SV_NumExpectedPlayers() == 1)
        Com_Error(ERR_DROP, "EXE_TOOFEWPLAYERS");
    if (sv.killServer)
    {
        const char* reason = sv.killReason && sv.killReason[0] ? sv.killReason : "EXE_SERVERKILLED";
        Com_Shutdown(reason);
        sv.killServer = false;
        sv.killReason = nullptr;
        return msec;
    }
    if (!com_sv_running->current.enabled)
        return msec;
    if (SV_CheckLoadGame())
        return msec;
    if (SV_CheckPaused())
    {
        SV_WaitServer();
        return msec;
    }
    SV_FrameInternal(msec);
    return msec;
}

void SV_KillLocalServer()
{
    if (com_sv_running && com_sv_running->current.enabled)
        sv.killServer = true;
}

void SV_MatchEnd()
{
    sv.killReason = "EXE_SERVERQUIT";
    sv.killServer = true;
}

int SV_NumExpectedPlayers()
{
    return svs.clients && svs.clients[0].header.state >= CS_CONNECTED ? 1 : 0;
}

int SV_NumConnectedPlayers()
{
    return svs.clients && svs.clients[0].header.state == CS_ACTIVE &&
                   svs.clients[0].header.clientReportedState == CA_ACTIVE
               ? 1
               : 0;
}

int SV_CheckPaused()
{
    if (!cl_paused->current.integer)
        return 0;
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        const client_t* cl = &svs.clients[i];
        if (cl->header.state >= CS_CONNECTED && cl->header.netchan.remoteAddress.type != NA_LOOPBACK)
        {
            Dvar_SetIntByName("sv_paused", 0);
            return 0;
        }
    }
    Dvar_SetIntByName("sv_paused", 1);
    return 1;
}

int SV_CheckOverflow()
{
    const char* message = nullptr;
    if (svs.time > SV_TIME_WRAP)
        message = "EXE_SERVERRESTARTTIMEWRAP";
    for (int i = 0; i < MAX_CLIENTS && !message; ++i)
    {
        if (svs.nextSnapshotEntities[i] >= SV_RING_INDEX_LIMIT - svs.numSnapshotEntities)
            message = "EXE_SERVERRESTARTMISC" PLAIN_TEXT "numSnapshotEntities";
        else if (svs.nextSnapshotClients[i] >= SV_RING_INDEX_LIMIT - svs.numSnapshotClients)
            message = "EXE_SERVERRESTARTMISC" PLAIN_TEXT "numSnapshotClients";
        else if (svs.nextSnapshotActors[i] >= SV_RING_INDEX_LIMIT - svs.numSnapshotActors)
            message = "EXE_SERVERRESTARTMISC" PLAIN_TEXT "numSnapshotActors";
    }
    if (!message)
        return 0;
    char mapname[64];
    I_strncpyz(mapname, sv_mapname->current.string, sizeof(mapname));
    Com_Shutdown(message);
    Cbuf_AddText(0, va("map %s\n", mapname));
    return 1;
}

void SV_FreeClientScriptId(client_t* cl)
{
    if (cl->scriptId)
        Scr_FreeValue(SCRIPTINSTANCE_SERVER, cl->scriptId);
    cl->scriptId = 0;
}
