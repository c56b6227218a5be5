// Zones: loading requests, the database thread that reads queued zones, the post-load step that links
// replacements on the main thread, unloading by free flags, and the "loadzone" command.
#include "database/db_local.h"

#include "anim/anim_db.h"
#include "bgame/bg_db.h"
#include "cgame/cg_db.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/sys_paths.h"
#include "core/threads.h"
#include "database/database.h"
#include "effects/fx_db.h"
#include "hud/hud_db.h"
#include "platform/rcons.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "render/render.h"
#include "vehicle/veh_db.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

// Raised when a zone finishes loading while DB_GetInitializing() still holds; in this code only
// the test reset lowers it again.
volatile int g_doneLoadInit;

namespace
{
constexpr int DB_MAX_ZONES = 32;
constexpr int DB_MAX_QUEUED_ZONES = 5;

// The record of one zone. Its position in g_zones changes when an earlier zone is removed, so
// anything that must last refers to the zone by index, its slot in g_zoneNames. allocType keeps
// the memory prim the zone was allocated from, since PMem_Free needs the same one at unload.
struct XZone
{
    // Slot in g_zoneNames, from 1 up; 0 is never handed out because the slot searches use it to
    // mean that none was found.
    uint16_t index;
    int flags;
    int allocType;
    XBlock blocks[DB_BLOCK_COUNT];
};

// Kept dense and in load order: records 0 to g_zoneCount - 1 are in use, and a removal moves the
// later ones down by one.
XZone g_zones[DB_MAX_ZONES];
int g_zoneCount;
XZoneName g_zoneInfo[DB_MAX_QUEUED_ZONES];
int g_zoneInfoCount;
bool g_loadingZone;
int g_zoneAllocType;
// Zones of the current request still outstanding. DB_LoadXZone sets it to the number queued,
// DB_ZoneAssetsLoaded takes one off, and DB_TryLoadXFile takes one off for a zone that was not
// found. It is atomic because the requesting thread and the database thread both write it.
std::atomic<int> g_loadingAssets;
uint8_t* g_fileBuf;
bool g_zoneInited;
bool g_archiveBuf;
char g_debugZoneName[64];
cmd_function_s s_loadZoneCmd;

// ---- the database thread and its events --------------------------------------------------------------

// Until the database thread is spawned nothing loads, and the database counts as ready.
bool s_dbThreadStarted;
// The zone file being loaded, so that a test reset that cancels the database thread mid-load can give
// its file back.
DBFile* s_zoneFile;

const char* DB_ZoneName(const XZone* zone)
{
    return g_zoneNames[zone->index].name;
}

// Compares the whole flag word, not single bits: 8 gives prim 1, but 9 (8 with 1) gives prim 0.
int DB_GetZoneAllocType(int flags)
{
    return flags == 8 || flags == 16 || flags == 32 ? 1 : 0;
}

// Saves what sounds, DObjs and effects hold before assets are changed under them;
// DB_UnarchiveAssets restores it. A second call before that returns at once, so the state saved
// first is not saved over.
void DB_ArchiveAssets()
{
    if (g_archiveBuf)
        return;
    g_archiveBuf = true;
    R_SyncRenderThread();
    DB_SaveSounds();
    DB_SaveDObjs();
    DB_RestartEffects_Begin();
}

void DB_ExternalInitAssets()
{
    BG_FillInAllWeaponItems();
}

void DB_UnarchiveAssets()
{
    g_archiveBuf = false;
    DB_LoadSounds();
    DB_LoadDObjs();
    DB_RestartEffects_Finish();
    DB_ExternalInitAssets();
    if (Sys_IsMainThread())
        R_ReleaseThreadOwnership();
}

void DB_SyncExternalAssets()
{
    R_StreamSyncThenFlush();
    R_GeomStreamSyncThenFlush();
    R_SyncRenderThread();
    R_ShutdownStreams();
}

// Takes a position in g_zones and passes on the name slot. Only the zone's assets go here; its
// record, name and memory stay until DB_UnloadXAssetsMemory, so positions stay valid while a
// caller walks the zones.
void DB_UnloadXZone(int zone, bool createDefault)
{
    DB_UnloadXZoneInternal(g_zones[zone].index, createDefault);
}

// Gives back a zone's memory and drops its record. The name must outlast the message and
// PMem_Free, which both use it; clearing it then frees the slot for another zone.
void DB_UnloadXAssetsMemory(int zone)
{
    XZone* z = &g_zones[zone];
    DB_FreeXBlocks(z->blocks);
    Com_Printf(CON_CHANNEL_SYSTEM, "Unloaded fastfile %s\n", DB_ZoneName(z));
    PMem_Free(DB_ZoneName(z), (unsigned)z->allocType);
    g_zoneNames[z->index].name[0] = 0;
    g_zoneNames[z->index].flags = 0;
    // Closes the gap. With five zones and zone 1 removed, 5 - 1 - 1 = 3 records move down, from
    // 2..4 to 1..3. This overwrites the record z points to, so z must not be used for the old zone
    // afterwards.
    memmove(&g_zones[zone], &g_zones[zone + 1], sizeof(XZone) * (g_zoneCount - zone - 1));
    --g_zoneCount;
}

// Frees the zones that carry this one bit, provided the request frees that bit too. It walks from
// the last zone down because each removal shifts the later records, which have been visited by
// then.
void DB_UnloadXAssetsMemoryForZone(int zoneFreeFlags, int bit)
{
    for (int z = g_zoneCount - 1; z >= 0; --z)
    {
        if ((g_zones[z].flags & bit) && (zoneFreeFlags & bit))
            DB_UnloadXAssetsMemory(z);
    }
}

void DB_CalcLoadSize()
{
    int total = 0;
    for (int i = 0; i < g_zoneInfoCount; ++i)
    {
        char path[256];
        DB_BuildOSPath(g_zoneInfo[i].name, sizeof(path), path);
        DBFile* f = DB_OpenDiscFile(path);
        if (!f)
            continue;
        // Rounds up to whole read chunks: a file one byte longer than DB_READ_CHUNK counts as two.
        // A file that does not open adds nothing to the total.
        total += (int)((f->size + DB_READ_CHUNK - 1) / DB_READ_CHUNK);
        DB_CloseFile(f);
    }
    DB_ResetZoneSize(1, total);
}

// Loads one zone from start to finish on the calling thread. It returns false only for a zone that
// may be absent: "patch", or a missing file with "_load" or "_temp" in its path. Another missing
// file, or a full table, raises an error instead.
bool DB_TryLoadXFileInternal(const char* zoneName, int zoneFlags)
{
    // A request is checked against the zone count when it is queued, but up to five zones may follow.
    if (g_zoneCount == DB_MAX_ZONES)
        Com_Error(ERR_DROP, "Max zone count exceeded");
    // Clears the record just past the last zone. g_zoneCount is raised only once the file is open
    // and a name slot is found, so an early return leaves no half-made zone behind.
    memset(&g_zones[g_zoneCount], 0, sizeof(XZone));
    char path[256];
    DB_BuildOSPath(zoneName, sizeof(path), path);
    // This name is reported as not found without trying the disc, whatever its letter case.
    if (!I_stricmp(zoneName, "patch"))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Loading patch.ff from disc, not from the update drive\n");
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Could not find zone '%s'\n", path);
        return false;
    }
    DBFile* file = DB_OpenDiscFile(path);
    if (!file)
    {
        if (strstr(path, "_load"))
        {
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Could not find zone '%s'\n", path);
            return false;
        }
        if (strstr(path, "_temp"))
        {
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Could not find TEMP zone '%s'\n", path);
            return false;
        }
        // Completion is signalled first because Com_Error does not come back here.
        DB_SysDatabaseCompleted();
        Com_Error(ERR_DROP, "ERROR: Could not find zone '%s'\n", path);
    }
    int slot = 0;
    for (int i = 1; i < DB_MAX_ZONE_NAMES; ++i)
    {
        if (!g_zoneNames[i].name[0])
        {
            slot = i;
            break;
        }
    }
    if (!slot)
    {
        // The unwind guard further down does not exist yet, so the file has to be closed by hand
        // before the error.
        DB_CloseFile(file);
        Com_Error(ERR_DROP, "Max zone count exceeded");
    }
    s_zoneFile = file;
    g_zoneIndex = slot;
    I_strncpyz(g_zoneNames[slot].name, zoneName, sizeof(g_zoneNames[slot].name));
    g_zoneNames[slot].flags = zoneFlags;
    XZone* zone = &g_zones[g_zoneCount];
    zone->index = (uint16_t)slot;
    zone->flags = zoneFlags;
    ++g_zoneCount;
    g_loadingZone = true;
    g_zoneAllocType = DB_GetZoneAllocType(zoneFlags);

    // Holds back "common" until initialization ends, polling once a millisecond, and logs how long
    // that took.
    if (!I_stricmp(zoneName, "common") && DB_GetInitializing())
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "Waiting for $init to finish.  There may be assets missing from code_post_gfx.\n");
        int start = Sys_Milliseconds();
        while (DB_GetInitializing())
            DB_Sleep(1);
        Com_Printf(CON_CHANNEL_SYSTEM, "Waited %d ms for $init to finish.\n", Sys_Milliseconds() - start);
    }

    // The ring lives in the other prim for the load only, so the zone's own memory is one phase.
    unsigned other = (unsigned)g_zoneAllocType ^ 1;
    // An allocation phase may already be open in the other prim. It is ended so that "FileBuf" can
    // be opened there, and resumed under the same name after the load. For zone flags 8 the zone
    // goes to prim 1 and the ring to prim 0; for flags 1 it is the other way round.
    const char* suspended = PMem_GetAllocName(other);
    if (suspended)
        PMem_EndAlloc(suspended, other);
    PMem_BeginAlloc("FileBuf", other, TRACK_FASTFILE);
    g_fileBuf = (uint8_t*)PMem_AllocNamed(DB_RING_SIZE, 32, PHYS_MEM2, other, "g_fileBuf", TRACK_FASTFILE);
    Zip_BeginAlloc((int)other);
    PMem_BeginAlloc(g_zoneNames[slot].name, (unsigned)g_zoneAllocType, TRACK_FASTFILE);
    zone->allocType = g_zoneAllocType;

    DB_LoadXFile(path, file, g_zoneNames[slot].name, zone->blocks, nullptr, g_fileBuf, g_zoneAllocType);
    // An error that unwinds out of the load closes the file.
    struct CloseOnUnwind
    {
        DBFile* file;
        ~CloseOnUnwind()
        {
            if (!file)
                return;
            // No disc read may still be writing into the ring when the file goes.
            DB_CancelLoadXFile();
            s_zoneFile = nullptr;
            DB_CloseFile(file);
        }
    } closeOnUnwind{file};
    DB_LoadXFileInternal();
    // Disarms the guard, so that the normal path below is the one that closes the file and it is
    // not closed twice.
    closeOnUnwind.file = nullptr;

    // Undoes the set-up: the zone's phase is closed but its memory stays, while "FileBuf" is both
    // closed and freed. The suspended phase can resume only after that, since the ring was taken
    // from its prim.
    PMem_EndAlloc(g_zoneNames[slot].name, (unsigned)g_zoneAllocType);
    g_fileBuf = nullptr;
    Zip_EndAlloc();
    PMem_EndAlloc("FileBuf", other);
    PMem_Free("FileBuf", other);
    DB_FlushCache();
    if (suspended)
        PMem_ResumeAlloc(suspended, other, TRACK_MISC);
    s_zoneFile = nullptr;
    DB_CloseFile(file);

    if (DB_GetInitializing())
        g_doneLoadInit = 1;
    g_loadingZone = false;
    return true;
}

void DB_TryLoadXFile()
{
    if (!g_zoneInfoCount)
    {
        DB_SysDatabaseCompleted();
        return;
    }
    // Has to run before the queue count is zeroed, because it walks g_zoneInfo up to
    // g_zoneInfoCount.
    DB_CalcLoadSize();
    int count = g_zoneInfoCount;
    // The request is taken off the queue before it is loaded, so a further wake-up with nothing
    // new queued finds zero and just signals completion. The entries themselves are still read
    // below.
    g_zoneInfoCount = 0;
    for (int i = 0; i < count; ++i)
    {
        // A zone that returns false brings in no assets, so its share of the count set by
        // DB_LoadXZone is taken off here.
        if (!DB_TryLoadXFileInternal(g_zoneInfo[i].name, g_zoneInfo[i].flags))
            --g_loadingAssets;
    }
    DB_SysDatabaseCompleted();
}

// Sleeps until DB_LoadXZone notifies it, loads the whole queued request, and sleeps again. The try
// block stands outside the loop, so an error ends the thread's work rather than moving on to the
// next request.
void DB_Thread(unsigned int threadContext)
{
    static ComJumpBuffer jumpBuffer;
    Sys_SetValue(THREAD_VALUE_COM_ERROR, &jumpBuffer);
    try
    {
        ComErrorSite site;
        for (;;)
        {
            Sys_WaitStartDatabase();
            DB_TryLoadXFile();
        }
    }
    catch (const ComErrorUnwind&)
    {
        // An error on the database thread stops the program with its message.
        Com_ErrorAbort();
    }
}

// Loads the queued zones on the calling thread (a synchronous host without the database thread).
void DB_EnsureThread()
{
    // Starts the database thread on the first request that names a zone. The zones are then loaded
    // by that thread, not by the caller.
    if (!s_dbThreadStarted)
        DB_InitThread();
}

void DB_LoadXZone(XZoneInfo* zoneInfo, unsigned int zoneCount)
{
    if (g_zoneCount == DB_MAX_ZONES)
        Com_Error(ERR_DROP, "Max zone count exceeded");
    // Counts only the entries with a name. An entry without one carries just free flags, which
    // DB_LoadXAssets has already acted on.
    int n = 0;
    for (unsigned int i = 0; i < zoneCount; ++i)
    {
        if (!zoneInfo[i].name)
            continue;
        // The queue holds five zones; a longer request is refused rather than overrunning it.
        if (n == DB_MAX_QUEUED_ZONES)
            Com_Error(ERR_DROP, "Too many zones in one load request (limit is %d)", DB_MAX_QUEUED_ZONES);
        I_strncpyz(g_zoneInfo[n].name, zoneInfo[i].name, sizeof(g_zoneInfo[n].name));
        g_zoneInfo[n].flags = zoneInfo[i].allocFlags;
        Com_Printf(CON_CHANNEL_SYSTEM, "Loading fastfile %s\n", g_zoneInfo[n].name);
        ++n;
    }
    // A request that only unloads ends here, without starting or waking the database thread.
    if (!n)
        return;
    // The order matters: the outstanding count is set before the thread can lower it, the thread
    // is started before the wake calls, which do nothing without it, and the queue count is in
    // place before the notification that makes the thread read it.
    g_loadingAssets = n;
    DB_EnsureThread();
    DB_SysWakeDatabase2();
    DB_SysWakeDatabase();
    g_zoneInfoCount = n;
    Sys_NotifyDatabase();
}
} // namespace

// The text "%s%s.ff" makes of the install path and the zone name, cut to size, without the formatter:
// every zone load builds it, and formatting it was a seventieth of a small load from the disc.
void DB_BuildOSPath(const char* zoneName, int size, char* out)
{
    Com_JoinText(out, size_t(size), {Sys_DefaultInstallPath(), zoneName, ".ff"});
}

// ---- seams -----------------------------------------------------------------------------------------

bool DB_SysIsDatabaseReady()
{
    return !s_dbThreadStarted || Sys_IsDatabaseReady();
}

bool DB_SysIsDatabaseReady2()
{
    return !s_dbThreadStarted || Sys_IsDatabaseReady2();
}

void DB_SysDatabaseCompleted()
{
    if (!s_dbThreadStarted)
        return;
    // Completion holds the server between frames; without a server thread there is nothing to hold
    // and no frame whose end it could wait for.
    if (!threadId[THREAD_CONTEXT_SERVER])
    {
        g_databaseStopServer = 1;
        Sys_SetEvent(&databaseCompletedEvent);
        return;
    }
    Sys_DatabaseCompleted();
}

void DB_SysDatabaseCompleted2()
{
    if (s_dbThreadStarted)
        Sys_DatabaseCompleted2();
}

void DB_SysWakeDatabase()
{
    if (s_dbThreadStarted)
        Sys_WakeDatabase();
}

void DB_SysWakeDatabase2()
{
    if (s_dbThreadStarted)
        Sys_WakeDatabase2();
}

void DB_SysSyncDatabase()
{
    if (s_dbThreadStarted)
        Sys_SyncDatabase();
}

bool DB_SysIsDatabaseThread()
{
    return s_dbThreadStarted && Sys_IsDatabaseThread();
}

void DB_WaitDatabaseThreadForRead()
{
    if (DB_SysIsDatabaseThread())
        Sys_WaitDatabaseThread();
}

void DB_ZoneAssetsLoaded()
{
    --g_loadingAssets;
}

// ---- entry points ----------------------------------------------------------------------------------

void DB_InitThread()
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    // A test process starts up many times, and the host's test reset has cancelled the earlier
    // database thread: each start-up begins with an empty database and gives the old stack back.
    if (s_dbThreadStarted)
    {
        DB_ResetDatabaseForTest();
        Sys_HeapFree(threadStackPointer[THREAD_CONTEXT_DATABASE]);
        threadStackPointer[THREAD_CONTEXT_DATABASE] = nullptr;
    }
#endif
    // The new thread waits for its first notification, and DB_LoadXZone sends that only after this
    // function returns, so s_dbThreadStarted is set before a load depends on it.
    if (!Sys_SpawnDatabaseThread(DB_Thread))
        Sys_Error("Failed to create database thread");
    s_dbThreadStarted = true;
}

// The second stage of a load: links the entries the database thread left queued, then signals the
// second completion. It returns at once if that stage is already done, so repeated calls do no
// harm.
void DB_PostLoadXZone()
{
    if (DB_SysIsDatabaseReady2())
        return;
    // With nothing to link there is no need to save and restore sounds, DObjs and effects; only
    // the weapon items are filled in.
    if (!g_copyInfoCount)
    {
        DB_ExternalInitAssets();
        DB_SysDatabaseCompleted2();
        return;
    }
    int pushed = 0;
    if (Sys_IsMainThread())
    {
        ++g_mainThreadBlocked;
        pushed = R_PopRemoteScreenUpdate();
        --g_mainThreadBlocked;
        // Looked at again because the queue may have been emptied while the remote screen updates
        // were popped. Then only the popped updates are put back, and the linking and completion
        // below are skipped.
        if (!g_copyInfoCount)
        {
            R_PushRemoteScreenUpdate(pushed);
            return;
        }
    }
    // Linking can replace assets in use, so it runs between the save and the restore, and under
    // the write lock.
    DB_ArchiveAssets();
    {
        DB_TakeWriteLock();
        DBWriteLockHeld held;
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
    }
    DB_UnarchiveAssets();
    if (Sys_IsMainThread())
        R_PushRemoteScreenUpdate(pushed);
    DB_SysDatabaseCompleted2();
}

// Blocks until the database thread has finished, checking every 25 ms and keeping console error
// handling and remote console text going meanwhile, then runs the second stage on this thread.
void DB_SyncXAssets()
{
    R_BeginRemoteScreenUpdate();
    while (!DB_SysIsDatabaseReady())
    {
        WiiHandleErrors();
        RConsSendText();
        Sys_Sleep(25);
    }
    R_EndRemoteScreenUpdate();
    DB_PostLoadXZone();
}

// The version of DB_SyncXAssets that does not wait: it acts only when the first stage is complete
// and the second is not.
void DB_Update()
{
    if (DB_SysIsDatabaseReady() && !DB_SysIsDatabaseReady2())
        DB_PostLoadXZone();
}

// Handles a request in order: finish the previous load, unload the zones whose flags match a free
// flag, then queue the named zones. With sync set it also waits for the load and keeps streaming
// disabled until the end; otherwise it returns while the database thread is still working.
void DB_LoadXAssets(XZoneInfo* zoneInfo, unsigned int zoneCount, int sync)
{
    COM_TRACE_CALL();
    if (!g_zoneInited)
    {
        DB_Init();
        Cmd_AddCommandInternal("loadzone", DB_LoadZone_f, &s_loadZoneCmd);
        g_zoneInited = true;
    }
    if (sync)
    {
        R_StreamSyncThenSetEnable(false);
        R_StreamSyncThenFlush();
    }
    // The previous load must be over first, because the database thread adds to g_zones and reads
    // the queue that this request is about to change.
    DB_SyncXAssets();
    bool unloaded = false;
    {
        DBWriteLockHeld held; // taken with the first zone to unload
        for (unsigned int i = 0; i < zoneCount; ++i)
        {
            for (int z = g_zoneCount - 1; z >= 0; --z)
            {
                if (!(g_zones[z].flags & zoneInfo[i].freeFlags))
                    continue;
                // The costly preparation and the write lock are taken once, for the first matching
                // zone; a request that matches none skips them.
                if (!unloaded)
                {
                    DB_SyncExternalAssets();
                    DB_ArchiveAssets();
                    R_GeomStreamFreeMemory();
                    R_StreamAlloc_FreeMemory();
                    DB_TakeWriteLock();
                    unloaded = true;
                }
                DB_UnloadXZone(z, true);
            }
        }
        if (unloaded)
        {
            // Runs between the two passes: the assets of every matching zone have been unloaded,
            // but the memory that held them has not yet been given back.
            DB_FreeUnusedResources();
            // The order in which each entry's zones give back their memory. For free flags 0x0A,
            // zones with bit 8 go before those with bit 2, and within a bit the latest loaded goes
            // first. A zone with several of these bits goes at the first one that matches and is
            // no longer there for the rest.
            static const int bits[] = {0x80, 8, 2, 4, 1, 0x10};
            for (unsigned int i = 0; i < zoneCount; ++i)
                for (int bit : bits)
                    DB_UnloadXAssetsMemoryForZone(zoneInfo[i].freeFlags, bit);
            DB_ReleaseWriteLock();
        }
    }
    if (unloaded)
        DB_UnarchiveAssets();
    // The restore above has lowered g_archiveBuf, so this saves afresh, now to cover the load
    // itself.
    if (sync)
        DB_ArchiveAssets();
    // Set before the request is queued, so the database thread finds the new value when it wakes.
    g_sync = sync;
    DB_LoadXZone(zoneInfo, zoneCount);
    if (sync)
    {
        DB_SysSyncDatabase();
        DB_UnarchiveAssets();
        R_StreamSyncThenSetEnable(true);
    }
}

// Unloads by free flags without loading anything. One shared bit is enough to match, and free
// flags of 0 match no zone. Assets of all matching zones go in the first pass and memory in the
// second, since removing a record shifts the positions after it.
void DB_UnloadXAssets(XZoneInfo* zoneInfo, unsigned int zoneCount)
{
    bool unloaded = false;
    for (unsigned int i = 0; i < zoneCount; ++i)
    {
        for (int z = g_zoneCount - 1; z >= 0; --z)
        {
            if (!(g_zones[z].flags & zoneInfo[i].freeFlags))
                continue;
            if (!unloaded)
            {
                DB_SyncExternalAssets();
                DB_ArchiveAssets();
                unloaded = true;
            }
            DB_UnloadXZone(z, true);
        }
    }
    if (!unloaded)
        return;
    DB_FreeUnusedResources();
    for (unsigned int i = 0; i < zoneCount; ++i)
        for (int z = g_zoneCount - 1; z >= 0; --z)
            if (g_zones[z].flags & zoneInfo[i].freeFlags)
                DB_UnloadXAssetsMemory(z);
    DB_UnarchiveAssets();
}

// Ignores letter case. A name is entered when its load claims a slot, so this is already true
// while the zone is still being read.
int DB_IsZoneLoaded(const char* name)
{
    for (int i = 1; i < DB_MAX_ZONE_NAMES; ++i)
        if (g_zoneNames[i].name[0] && !I_stricmp(g_zoneNames[i].name, name))
            return true;
    return false;
}

// Removes every zone once pending loads are finished. No defaults are asked for in place of the
// unloaded assets, and the existing default entries are freed as well.
void DB_ShutdownXAssets()
{
    DB_SyncXAssets();
    DB_SyncExternalAssets();
    DB_TakeWriteLock();
    DBWriteLockHeld held;
    for (int z = g_zoneCount - 1; z >= 0; --z)
        DB_UnloadXZone(z, false);
    DB_FreeDefaultEntries();
    DB_FreeUnusedResources();
    for (int z = g_zoneCount - 1; z >= 0; --z)
    {
        XZone* zone = &g_zones[z];
        DB_FreeXBlocks(zone->blocks);
        Com_Printf(CON_CHANNEL_SYSTEM, "Unloaded fastfile %s\n", DB_ZoneName(zone));
        PMem_Free(DB_ZoneName(zone), (unsigned)zone->allocType);
        g_zoneNames[zone->index].name[0] = 0;
    }
    // All records go together, so they are not shifted down one at a time; setting the count to
    // zero drops them.
    g_zoneCount = 0;
    DB_ReleaseWriteLock();
}

void DB_Cleanup()
{
    DB_SysSyncDatabase();
}

void DB_UpdateDebugZone()
{
    if (!g_debugZoneName[0])
        return;
    Com_SyncThreads();
    // The nameless entry only frees zones with flag 8. The second loads the debug zone under that
    // same flag, so the next "loadzone" replaces it.
    XZoneInfo info[2] = {{nullptr, 0, 8}, {g_debugZoneName, 8, 8}};
    DB_LoadXAssets(info, 2, 1);
    CG_VisionSetMyChanges();
    CG_WeaponMyChanges();
    G_ReloadScrVehicleInfo();
}

// Without an argument the stored name becomes empty, and DB_UpdateDebugZone then returns without
// touching a zone.
void DB_LoadZone_f()
{
    I_strncpyz(g_debugZoneName, Cmd_Argc() > 1 ? Cmd_Argv(1) : "", sizeof(g_debugZoneName));
    DB_UpdateDebugZone();
}

#ifdef BRANDVELL_TEST_HOOKS
// Forgets every zone without unloading (the registry is reset separately).
void DB_ResetZonesForTest()
{
    // The host's test reset cancels the database thread; the next request starts a new one.
    s_dbThreadStarted = false;
    if (s_zoneFile)
    {
        DB_CloseFile(s_zoneFile);
        s_zoneFile = nullptr;
    }
    memset(g_zones, 0, sizeof(g_zones));
    g_zoneCount = 0;
    g_zoneInfoCount = 0;
    g_doneLoadInit = 0;
    g_debugZoneName[0] = 0;
}

bool DB_TryLoadZoneForTest(const char* name, int flags)
{
    return DB_TryLoadXFileInternal(name, flags);
}

// Loads a zone from memory on the calling thread, bypassing the queue and the database thread. It
// returns false if no name slot or zone record is free, or if the load raises an error.
bool DB_LoadZoneBytesForTest(const void* data, size_t size, const char* name, int flags)
{
    int slot = 0;
    for (int i = 1; i < DB_MAX_ZONE_NAMES && !slot; ++i)
        if (!g_zoneNames[i].name[0])
            slot = i;
    if (!slot || g_zoneCount == DB_MAX_ZONES)
        return false;
    I_strncpyz(g_zoneNames[slot].name, name, sizeof(g_zoneNames[slot].name));
    g_zoneNames[slot].flags = flags;
    g_zoneIndex = slot;
    XZone* zone = &g_zones[g_zoneCount++];
    memset(zone, 0, sizeof(*zone));
    zone->index = (uint16_t)slot;
    zone->flags = flags;
    PMem_BeginAlloc("FileBuf", PHYS_ALLOC_HIGH, TRACK_FASTFILE);
    // The hook keeps one ring, cleared after each load as far as the load read into it, so every load
    // finds it as fresh.
    alignas(32) static uint8_t ring[DB_RING_SIZE];
    PMem_BeginAlloc(g_zoneNames[slot].name, PHYS_ALLOC_LOW, TRACK_FASTFILE);
    DBFile* file = DB_OpenMemoryFile(data, (int64_t)size);
    bool ok = true;
    try
    {
        ComErrorSite site;
        DB_LoadXFile("", file, g_zoneNames[slot].name, zone->blocks, nullptr, ring, 0);
        DB_LoadXFileInternal();
    }
    catch (const ComErrorUnwind&)
    {
        // The error ends here, so its mark is cleared; the clean-up below then runs as it does
        // after a good load.
        com_errorEntered = 0;
        ok = false;
    }
    DB_CloseFile(file);
    // Clears no more than the ring holds: an offset beyond DB_RING_SIZE means that the load
    // wrapped, and the whole ring is cleared.
    if (g_load.compressBufferStart == ring)
        memset(ring, 0, (size_t)std::min<int64_t>(g_load.offset, DB_RING_SIZE));
    PMem_EndAlloc(g_zoneNames[slot].name, PHYS_ALLOC_LOW);
    PMem_EndAlloc("FileBuf", PHYS_ALLOC_HIGH);
    PMem_Free("FileBuf", PHYS_ALLOC_HIGH);
    DB_FlushCache();
    return ok;
}

void DB_ResetDatabaseForTest()
{
    DB_ResetZonesForTest();
    DB_ResetRegistryForTest();
    DB_MemResetForTest();
    Zip_ResetForTest();
}
#endif
