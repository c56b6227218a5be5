// The client's services to the client game: the newest snapshots and stored user commands, the values
// the next user command carries, the collision map's load, the client game's start and end, and the
// clock between the local real time and the server's.
#include "aim_assist/aim_assist.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_console.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "database/xasset.h"
#include "game/g_level_change.h"
#include "game/g_server.h"
#include "game_physics/game_physics.h"
#include "platform/sys_services.h"
#include "render/r_registration.h"
#include "render/render.h"
#include "sound/snd_play.h"
#include "sound/sound.h"
#include "ui/ui_menus.h"

#include <cstring>

namespace
{
constexpr int MAP_NAME_CHARS = 64; // the "mapname" value read from the server information

// An unregistered variable counts as off, so callers may ask for names that nothing has
// registered.
bool DvarOn(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar && dvar->current.integer;
}
} // namespace

// ---- snapshots and commands -------------------------------------------------------------------------

void CL_GetCurrentSnapshotNumber(int localClientNum, int* snapshotNumber, int* serverTime)
{
    // Like most functions here, this uses client slot 0 whatever localClientNum says.
    const clientActive_t* cl = &clients[0];
    *snapshotNumber = cl->snap.messageNum;
    *serverTime = cl->snap.serverTime;
}

bool CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_s* snapshot)
{
    const clientActive_t* cl = &clients[0];
    // Asking for a snapshot newer than the latest one is a caller's error and drops the game. One
    // that is too old, invalid or overwritten just returns false and leaves *snapshot untouched,
    // so callers must check the result.
    if (snapshotNumber > cl->snap.messageNum)
        Com_Error(ERR_DROP, PLAIN_TEXT "CL_GetSnapshot: snapshotNumber > cl->snapshot.messageNum");
    // The ring keeps the last CL_SNAPSHOT_BACKUP messages. If that were 32 and the newest were
    // 100, number 68 would share slot 4 with 100, so 69 is the oldest that may be looked up.
    if (cl->snap.messageNum - snapshotNumber >= CL_SNAPSHOT_BACKUP)
        return false;
    const clSnapshot_t* clSnap = &cl->snapshots[snapshotNumber & CL_SNAPSHOT_MASK];
    // A snapshot whose lists the server has written over since is never handed out.
    if (!clSnap->valid || !CL_SnapshotListsAvailable(clSnap))
        return false;
    snapshot->snapFlags = clSnap->snapFlags;
    snapshot->ping = clSnap->ping;
    snapshot->serverTime = clSnap->serverTime;
    memcpy(&snapshot->ps, &clSnap->ps, sizeof(snapshot->ps));
    snapshot->numEntities = clSnap->numEntities;
    snapshot->numClients = clSnap->numClients;
    snapshot->numActors = clSnap->numActors;
    snapshot->entities = clSnap->serverEntities;
    snapshot->clients = clSnap->serverClients;
    snapshot->actors = clSnap->serverActors;
    snapshot->serverCommandSequence = clSnap->serverCommandNum;
    snapshot->store = clSnap->store;
    return true;
}

int CL_GetCurrentCmdNumber(int localClientNum)
{
    return clients[0].cmdNumber;
}

bool CL_GetUserCmd(int localClientNum, int cmdNumber, usercmd_s* ucmd)
{
    const clientActive_t* cl = &clients[0];
    if (cmdNumber > cl->cmdNumber)
        Com_Error(ERR_DROP, PLAIN_TEXT "CL_GetUserCmd: %i >= %i", cmdNumber, cl->cmdNumber);
    // Older commands have had their slot reused. With a ring of 128 and the newest command 500,
    // numbers 373 to 500 are available, while 372 falls on the slot of 500.
    if (cmdNumber <= cl->cmdNumber - CL_CMD_BACKUP)
        return false;
    // With a null ucmd the call only reports whether the command is still stored.
    if (ucmd)
        *ucmd = cl->cmds[cmdNumber & CL_CMD_MASK];
    return true;
}

// ---- values for the next user command ---------------------------------------------------------------

void CL_SetUserCmdWeapons(int localClientNum, int weapon, int offHandIndex)
{
    clients[0].cgameUserCmdWeapon = weapon;
    clients[0].cgameUserCmdOffHandIndex = offHandIndex;
}

void CL_SetUserCmdWeapons_Buddy(int localClientNum, int weapon)
{
    clients[0].cgameUserCmdWeapon_buddy = weapon;
}

void CL_SetUserCmdAimValues(int localClientNum, const float* kickAngles, float gunPitch, float gunYaw)
{
    clientActive_t* cl = &clients[0];
    // The size comes from the destination, so the caller must pass an array at least that long;
    // the other vector setters here copy the same way.
    memcpy(cl->cgameKickAngles, kickAngles, sizeof(cl->cgameKickAngles));
    cl->cgameUserCmdGunPitch = gunPitch;
    cl->cgameUserCmdGunYaw = gunYaw;
    // Aim assist is given the values just stored, so it has to come after the assignments.
    AimAssist_UpdateIntermediateAutoAim(localClientNum, cl->cgameUserCmdGunPitch, cl->cgameUserCmdGunYaw);
}

void CL_SetUserCmdOrigin(int localClientNum, const float* origin, const float* velocity, int bobCycle,
                         int movementDir)
{
    clientActive_t* cl = &clients[0];
    memcpy(cl->cgameOrigin, origin, sizeof(cl->cgameOrigin));
    memcpy(cl->cgameVelocity, velocity, sizeof(cl->cgameVelocity));
    cl->cgameBobCycle = bobCycle;
    cl->cgameMovementDir = movementDir;
    // Stamps the prediction with the client's current server time, which ties the origin and
    // velocity to the moment they were made for.
    cl->cgamePredictedDataServerTime = cl->serverTime;
}

void CL_SetFOVSensitivityScale(int localClientNum, float scale)
{
    clients[0].cgameFOVSensitivityScale = scale;
}

void CL_SetExtraButtons(int localClientNum, int buttons)
{
    // Buttons accumulate: setting 1 and then 4 leaves 5. This function cannot clear a bit.
    clients[0].cgameExtraButtons |= buttons;
}

void CL_CapTurnRate(int localClientNum, float maxPitchSpeed, float maxYawSpeed)
{
    clients[0].cgameMaxPitchSpeed = maxPitchSpeed;
    clients[0].cgameMaxYawSpeed = maxYawSpeed;
}

void CL_SetViewAngles(int localClientNum, const float* angles)
{
    memcpy(clients[0].viewangles, angles, sizeof(clients[0].viewangles));
}

void CL_SetADS(int localClientNum, bool ads)
{
    clients[0].usingAds = ads;
}

snd_alias_t* CL_PickSoundAlias(const char* aliasname, int entitynum)
{
    return Com_PickSoundAlias(aliasname, entitynum);
}

// ---- loading ------------------------------------------------------------------------------------------

void CL_CM_LoadMap(const char* mapname)
{
    COM_TRACE_CALL();
    int checksum;
    // The checksum is an output CM_LoadMap asks for; nothing here uses it.
    CM_LoadMap(mapname, &checksum);
    // A server in this process linked the world and loaded its entities when it spawned the map.
    if (Dvar_BoolValue(com_sv_running))
        return;
    // Reached only when no server runs in this process, so the client does the linking and world
    // load itself, after the collision map is in.
    CM_LinkWorld();
    Com_LoadWorld(mapname);
}

void CL_FinishLoadingModels() {}

// ---- the client game's lifetime ---------------------------------------------------------------------

void CL_InitCGame(int localClientNum)
{
    // Start-up moves the connection through CA_LOADING to CA_PRIMED: read the map name, load its
    // zone if needed, start the client game, finish registration, then restore saved client data.
    // CA_ACTIVE comes later, when CL_SetCGameTime sees the first usable snapshot.
    clientActive_t* cl = &clients[0];
    clientUIActive_t* ui = &clientUIActives[0];
    const clientConnection_t* clc = &clientConnections[0];
    const int startTime = Sys_Milliseconds();
    SND_ErrorCleanup();
    Con_Close(localClientNum);

    char mapname[MAP_NAME_CHARS];
    // Config string 0 holds the server information as key and value pairs. The name is copied into
    // a local buffer because it is used several times below; it is cut at 63 characters.
    I_strncpyz(mapname, Info_ValueForKey(CL_GetConfigString(localClientNum, 0), "mapname"), sizeof(mapname));
    Dvar_SetStringByName("mapname", mapname);
    Com_GetBspFilename(cl->mapname, sizeof(cl->mapname), mapname);

    // A server in this process has loaded the map's zone already, and a preloaded map has queued it.
    if (!Dvar_BoolValue(com_sv_running) && !ui->mapPreloaded)
    {
        Com_InitDObj();
        XZoneInfo zone = {mapname, 2, 2};
        DB_LoadXAssets(&zone, 1, 0);
    }

    ui->connectionState = CA_LOADING;
    Com_Printf(CON_CHANNEL_CLIENT, "Setting state to CA_LOADING in CL_InitCGame\n");

    // Set before the start so that a start that fails is shut down again by the error's recovery.
    ui->cgameInitCalled = true;
    cl_serverLoadingMap = false;
    // The client game starts from the connection's present message and command numbers, so it does
    // not begin counting at zero.
    CG_Init(localClientNum, clc->serverMessageSequence, clc->lastExecutedServerCommand, clc->clientNum);
    ui->cgameInitialized = true;

    R_BeginRemoteScreenUpdate();
    // From here CL_SetCGameTime stops returning at once and waits for a snapshot.
    ui->connectionState = CA_PRIMED;
    Com_Printf(CON_CHANNEL_CLIENT, "CL_InitCGame: %5.2f seconds\n",
               static_cast<double>(Sys_Milliseconds() - startTime) / 1000.0);
    {
        // The channel filters may refuse a variable's list with an error; the update ends either way.
        struct RemoteScreenUpdate
        {
            // The destructor closes the update opened by R_BeginRemoteScreenUpdate above, also
            // when the scope is left by an exception.
            ~RemoteScreenUpdate() { R_EndRemoteScreenUpdate(); }
        } remoteUpdate;
        R_EndRegistration();
        Con_ClearNotify(localClientNum);
        Con_InitMessageBuffer();
        Con_InitGameMsgChannels();
    }
    // Runs after the scope above has closed, so the remote screen update has ended by the time the
    // assets are synchronised.
    DB_SyncXAssets();

    // Only a loaded game outside split screen has client data to restore.
    if (NotifySPClientOfLoadGame && !Dvar_GetBool("splitscreen"))
    {
        G_LoadMapEntity();
        struct MapEntity
        {
            // The map entity is needed just for the restore; the destructor releases it even if
            // CL_RestoreClientData does not return normally.
            ~MapEntity() { G_FreeMapEntity(); }
        } mapEntity;
        CL_RestoreClientData(localClientNum);
    }
    CL_SetupViewportDefaults(localClientNum);
}

void CL_SetupViewportDefaults(int localClientNum)
{
    // These variables are shared by all local clients, so only the first one sets them up.
    if (localClientNum != 0)
        return;
    // The renderer registers most of these; until it does, only the registered ones are reset.
    static const char* const defaults[] = {"r_glow_allowed", "r_blur_allowed",  "r_waterSheetingFX_allowed",
                                           "cg_fov",         "r_sizeCull",      "r_prepassSizeCull",
                                           "r_dobjLimit",    "r_modelLimit",    "r_brushLimit",
                                           "r_stream",       "r_lodScaleRigid", "r_lodScaleSkinned"};
    // Resetting before the split-screen changes keeps the scaling below from piling up: a limit of
    // 1000 becomes 650 on every call, where without the reset a second call would give 422.
    for (const char* name : defaults)
        if (const dvar_s* dvar = Dvar_FindVar(name))
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    if (!Dvar_GetBool("splitscreen"))
        return;
    for (const char* name : {"r_glow_allowed", "r_blur_allowed", "r_waterSheetingFX_allowed", "r_stream"})
        if (const dvar_s* dvar = Dvar_FindVar(name))
            Dvar_SetBool(dvar, false);
    for (const char* name : {"r_lodScaleRigid", "r_lodScaleSkinned"})
        if (const dvar_s* dvar = Dvar_FindVar(name))
            Dvar_SetFloat(dvar, 2.0f);
    // Scales whatever value the reset left, dropping the fraction; the two loops above set fixed
    // values instead.
    for (const char* name : {"r_modelLimit", "r_brushLimit"})
        if (const dvar_s* dvar = Dvar_FindVar(name))
            Dvar_SetInt(dvar, static_cast<int>(0.65f * static_cast<float>(dvar->current.integer)));
}

void CL_ShutdownCGame(int localClientNum)
{
    clientUIActive_t* ui = &clientUIActives[0];
    // Tests the "called" flag rather than the "initialized" one, so a client game whose start
    // failed halfway is still shut down. Clearing it afterwards makes a second call do nothing.
    if (!ui->cgameInitCalled)
        return;
    CG_Shutdown(localClientNum);
    ui->cgameInitCalled = false;
    ui->cgameInitialized = false;
}

bool CL_IsCgameInitialized(int localClientNum)
{
    // True from the return of CG_Init until CG_Shutdown has finished; false while CG_Init is still
    // running.
    return clientUIActives[0].cgameInitialized;
}

// ---- the clock --------------------------------------------------------------------------------------

void CL_FirstSnapshot(int localClientNum)
{
    clientActive_t* cl = &clients[0];
    clientConnection_t* clc = &clientConnections[0];
    // A snapshot with this flag bit set changes nothing: the connection state stays as it was, and
    // a primed client goes on waiting for another snapshot.
    if (cl->snap.snapFlags & 0x2)
        return;
    CG_RegisterSounds();
    clientUIActives[0].connectionState = CA_ACTIVE;
    clc->isServerRestarting = false;
    UiContext* dc = &UI_GetInfo(localClientNum)->uiDC;
    Menus_CloseByName(dc, "pregame_loaderror");
    Menus_CloseByName(dc, "briefing");
    Menus_CloseByName(dc, "pregame");
    // The delta turns local real time into server time. With a snapshot at 5000 and a real time of
    // 12000 it is -7000, so at real time 12016 the server time is 5016.
    cl->serverTimeDelta = cl->snap.serverTime - cls.realtime;
    // All clock values restart from the same snapshot. An oldServerTime left from a later time
    // would otherwise make CL_SetCGameTime hold the clock there.
    cl->oldSnapServerTime = cl->snap.serverTime;
    cl->oldServerTime = cl->snap.serverTime;
    cl->serverTime = cl->snap.serverTime;
    clc->timeDemoBaseTime = cl->snap.serverTime;
    if (CL_IsLocalClientActive(localClientNum))
    {
        // The fade-in starts from the client game's clock, so the clock is set first.
        cg_s* cg = &cgArray[localClientNum];
        cg->time = cl->snap.serverTime;
        cg->landTime = cl->snap.serverTime;
        cg->lastActionSlotTime = 0;
        CG_FadeIn(localClientNum, 500, 750);
        cg->wiiActionSlotTime = -2; // no remote slot press held
    }
    Phys_LevelLoaded(cl->snap.serverTime);
    Con_TimeJumped(localClientNum, cl->serverTime);
    const dvar_s* activeAction = Dvar_FindVar("activeAction");
    // The variable holds a command to run once on entering the game. It is emptied after queuing
    // because this function can run again, from CL_SyncTimes or when server time goes back.
    if (activeAction && activeAction->current.string && activeAction->current.string[0])
    {
        Cbuf_AddText(localClientNum, activeAction->current.string);
        // The line end terminates the command, so text queued later is not joined to it.
        Cbuf_AddText(localClientNum, "\n");
        Dvar_SetStringByName("activeAction", "");
    }
}

void CL_SetCGameTime(int localClientNum)
{
    clientActive_t* cl = &clients[0];
    clientUIActive_t* ui = &clientUIActives[0];
    // Before CA_PRIMED there is no client game to keep time for.
    if (ui->connectionState != CA_PRIMED && ui->connectionState != CA_ACTIVE)
        return;
    if (ui->connectionState == CA_PRIMED)
    {
        if (cl->newSnapshots)
        {
            // Cleared first so that the snapshot which sets the clock is not also used by
            // CL_AdjustTimeDelta at the end of this call.
            cl->newSnapshots = 0;
            CL_FirstSnapshot(localClientNum);
        }
        // CL_FirstSnapshot may have turned the snapshot down, or none has arrived; either way
        // there is no clock to advance yet.
        if (ui->connectionState != CA_ACTIVE)
            return;
    }
    if (!cl->snap.valid)
        Com_Error(ERR_DROP, PLAIN_TEXT "CL_SetCGameTime: !cl->snap.valid");
    // The clock stands still only when server and client are both paused and the server runs in
    // this process; otherwise time goes on.
    const dvar_s* svPaused = Dvar_FindVar("sv_paused");
    if (svPaused && svPaused->current.integer && cl_paused && cl_paused->current.integer &&
        com_sv_running->current.enabled)
        return;
    // Server time that runs backwards means the old delta no longer fits, so the clock is set anew
    // from this snapshot. The comparison must come before oldFrameServerTime is overwritten below.
    if (cl->snap.serverTime < cl->oldFrameServerTime)
        CL_FirstSnapshot(localClientNum);
    cl->oldFrameServerTime = cl->snap.serverTime;

    cl->serverTime = cls.realtime + cl->serverTimeDelta;
    // Client time must not go back when the delta shrinks: if it was 5016 and a new delta gives
    // 5014, it stays at 5016 until real time catches up.
    if (cl->serverTime < cl->oldServerTime)
        cl->serverTime = cl->oldServerTime;
    cl->oldServerTime = cl->serverTime;
    // Within 5 ms of the newest snapshot the client is about to run out of data: for a snapshot at
    // 5050 this holds from 5045 on. The flag stays set until CL_AdjustTimeDelta uses it to slow
    // the clock. The unclamped time is tested here.
    if (cls.realtime + cl->serverTimeDelta >= cl->snap.serverTime - 5)
    {
        cl->extrapolatedSnapshot = 1;
        if (DvarOn("cl_showTimeDelta"))
            Com_Printf(CON_CHANNEL_CLIENT, "Extrapolating snapshot!\n");
    }
    // The delta is corrected once per batch of new snapshots, not every frame, and takes effect in
    // the next call's server time.
    if (cl->newSnapshots)
        CL_AdjustTimeDelta(localClientNum);
}

void CL_AdjustTimeDelta(int localClientNum)
{
    clientActive_t* cl = &clients[0];
    const bool show = DvarOn("cl_showTimeDelta");
    cl->newSnapshots = 0;
    const int snapInterval = cl->snap.serverTime - cl->oldSnapServerTime;
    // Aims one snapshot interval plus 5 ms behind the newest snapshot, leaving a later snapshot to
    // interpolate towards. Snapshots at 5000 and 5050 with a real time of 12060 give -7065, a
    // client time of 4995.
    const int idealDelta = cl->snap.serverTime - cls.realtime - snapInterval - 5;
    const int oldDelta = cl->serverTimeDelta;

    // Positive when the client's clock runs behind the ideal, negative when it runs ahead; below
    // it becomes an unsigned distance.
    int magnitude = idealDelta - cl->serverTimeDelta;
    if (magnitude > 0)
    {
        // Being behind by less than one snapshot interval is normal.
        if (static_cast<unsigned int>(snapInterval) <= 1000)
        {
            magnitude -= snapInterval;
            if (magnitude < 0)
                magnitude = 0;
        }
    }
    else
    {
        magnitude = -magnitude;
    }

    if (magnitude > 1000)
    {
        // More than a second off, the clock jumps to 5 ms behind the snapshot instead of drifting
        // there. oldServerTime moves too, or the clamp in CL_SetCGameTime would block a jump
        // backwards.
        cl->serverTimeDelta = cl->snap.serverTime - cls.realtime - 5;
        cl->oldServerTime = cl->snap.serverTime;
        cl->serverTime = cl->snap.serverTime;
        if (show)
            Com_Printf(CON_CHANNEL_CLIENT, "<RESET> ");
    }
    else if (magnitude > 100)
    {
        if (show)
            Com_Printf(CON_CHANNEL_CLIENT, "<FAST> ");
        // Halves the error with each correction: a delta of -7065 with an ideal of -7365 becomes
        // -7215.
        cl->serverTimeDelta = (cl->serverTimeDelta + idealDelta) >> 1;
    }
    else if (com_timescaleValue == 1.0f)
    {
        // Fine steering, done only at normal time scale. Having extrapolated costs 2 ms at once;
        // otherwise the delta creeps 1 ms per correction towards the ideal, too little to be
        // noticed as a jump.
        if (cl->extrapolatedSnapshot)
        {
            cl->extrapolatedSnapshot = 0;
            cl->serverTimeDelta -= 2;
        }
        else if (idealDelta > cl->serverTimeDelta)
        {
            ++cl->serverTimeDelta;
        }
        else if (idealDelta < cl->serverTimeDelta)
        {
            --cl->serverTimeDelta;
        }
    }
    // The console is told the size of the change, not the new delta, and only when there was one.
    if (cl->serverTimeDelta != oldDelta)
        Con_TimeNudged(localClientNum, cl->serverTimeDelta - oldDelta);
    if (show)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "client time: %i, server time: %i\n",
                   cls.realtime + cl->serverTimeDelta, cl->snap.serverTime);
        Com_Printf(CON_CHANNEL_CLIENT, "ideal delta: %i, current delta: %i\n", idealDelta,
                   cl->serverTimeDelta);
    }
}

void CL_SyncTimes(int localClientNum)
{
    // Sets the clock afresh from the current snapshot, with all else CL_FirstSnapshot does, such
    // as closing the briefing menus and starting the fade-in. Before CA_ACTIVE there is no clock
    // to correct.
    if (clientUIActives[0].connectionState == CA_ACTIVE)
        CL_FirstSnapshot(localClientNum);
}
