// The asset registry: (type, name) to one live asset, through a fixed entry pool chained in a hash table,
// with override chains ordered by zone priority, default assets for missing ones, and lookups that wait
// for loading zones.
#include "database/db_local.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "database/database.h"
#include "platform/sys_services.h"
#include "platform/wii_errors.h"
#include "script/scr_stringlist.h"

#include <atomic>
#include <cstring>
#include <thread>

// A loaded record enters through DB_AddXAsset, and DB_LinkXAssetEntry then makes it the head for
// its name, shadows it behind a stronger zone's copy, or queues it in g_copyInfo for
// DB_LinkQueuedEntries. Lookups return the head's record, and that record keeps its address while
// overrides, unloads and defaults change its contents, so pointers already handed out stay usable.
// Zone index 0 marks a default entry, one that stands in for a missing asset. The table, the free
// list and the queue are shared state, and changes made while other threads may look things up
// belong under the write lock. DB_StaticInitEntryPool has to run before DB_Init.
XZoneName g_zoneNames[DB_MAX_ZONE_NAMES];
int g_zoneIndex;
// While nonzero, an overriding asset is linked at once instead of being queued.
int g_sync;
// Raised when a default entry is made, lowered when one is freed or gives way to a real asset.
int g_defaultAssetCount;
int g_mainThreadBlocked;
int g_copyInfoCount;
// Each bucket holds the pool index of its first entry, and 0 means empty. That is why entry 0 of
// the pool is not handed out.
uint16_t db_hashTable[DB_HASH_SIZE];

namespace
{
// A free entry reuses its storage for the free-list link, so writing next destroys the entry's
// fields. Both members start at the same address, which lets DB_EntryIndex cast an entry back to
// its pool element.
union XAssetEntryPoolEntry
{
    XAssetEntry entry;
    XAssetEntryPoolEntry* next;
};

// Many readers or one writer. Each side raises its own count before testing the other's, so a
// reader and a writer cannot both get in unnoticed.
struct FastCriticalSection
{
    std::atomic<int> readCount;
    std::atomic<int> writeCount;
    std::atomic<std::thread::id> writer; // who holds the write lock, none while it is free
};

XAssetEntryPoolEntry* g_assetEntryPool;
XAssetEntryPoolEntry* g_freeAssetEntryHead;
FastCriticalSection db_hashCritSect;
// Entries that already own a pool record but are not yet in the hash table.
XAssetEntry* g_copyInfo[DB_COPY_INFO_SIZE];
bool g_initializing;
bool s_dbInited;
// The largest record of any type, for the swap of a live record with its shadowed copy.
alignas(16) uint8_t s_swapBuffer[2 * 23556 + 16];

void DB_LockWait()
{
    OSSleepTicks(OSMicrosecondsToTicks(50));
}

// The entry must lie in the pool; the temporary one in DB_AddXAsset has no index.
int DB_EntryIndex(const XAssetEntry* entry)
{
    return (int)((const XAssetEntryPoolEntry*)entry - g_assetEntryPool);
}

// Every bucket becomes non-empty here: the other writes only unlink.
static void DB_LinkInBucket(int bucket, XAssetEntry* entry)
{
    entry->nextHash = db_hashTable[bucket];
    db_hashTable[bucket] = (uint16_t)DB_EntryIndex(entry);
}

const char* DB_EntryName(const XAssetEntry* entry)
{
    return DB_GetXAssetName(&entry->asset);
}

// Takes an entry and a record from the type's pool together. The write lock must be held, since
// the failure paths release it.
XAssetEntry* DB_AllocXAssetEntry(int type, int zoneIndex)
{
    XAssetEntryPoolEntry* free = g_freeAssetEntryHead;
    if (!free)
    {
        // The lock is let go first because Com_Error is not expected to come back here: the code
        // below would follow a null pointer.
        DB_ReleaseWriteLock();
        Com_Error(ERR_DROP, "Could not allocate asset - increase XASSET_ENTRY_POOL_SIZE");
    }
    // The link has to be read before the memset, which clears the same storage.
    g_freeAssetEntryHead = free->next;
    XAssetEntry* entry = &free->entry;
    memset(entry, 0, sizeof(*entry));
    entry->asset.type = (XAssetType)type;
    entry->asset.header = DB_AllocXAssetHeader(type);
    entry->zoneIndex = (uint8_t)zoneIndex;
    return entry;
}

// The name a default entry keeps: a permanent copy, since the caller's text need not outlive the call.
const char* DB_PermanentName(const char* name)
{
    return SL_ConvertToString(SL_GetString(name, 4, SCRIPTINSTANCE_SERVER), SCRIPTINSTANCE_SERVER);
}

// Makes a zone 0 entry under the wanted name, holding a copy of the type's default asset. Later
// lookups of that name find this entry, until a real asset takes it over.
XAssetEntry* DB_CreateDefaultEntry(int type, const char* name)
{
    XAssetHeader def = DB_FindXAssetDefaultHeaderInternal(type);
    if (!def.data)
    {
        DB_ReleaseWriteLock();
        if (type == ASSET_TYPE_CLIPMAP || type == ASSET_TYPE_CLIPMAP_PVS)
            Com_Error(ERR_DROP,
                      "Couldn't find the bsp for this map.  Please build the fast file associated with %s "
                      "and try again.",
                      name);
        Com_Error(ERR_DROP,
                  "Could not load default asset '%s' for asset type '%s'.\nTried to load asset '%s'.",
                  g_defaultAssetName[type], g_assetNames[type], name);
    }
    // The name is made first: the string table may refuse it, and no entry may then be left linked.
    const char* permanentName = DB_PermanentName(name);
    ++g_defaultAssetCount;
    XAssetEntry* entry = DB_AllocXAssetEntry(type, 0);
    XAsset from = {(XAssetType)type, def};
    DB_CloneXAssetInternal(&from, &entry->asset);
    // A default sound plays nothing; the sound alias list's record comes with its type.
    DB_LinkInBucket(DB_HashForName(name, type), entry);
    // The clone brought along the default asset's own name pointer. Without this line the entry
    // would sit in the wanted name's bucket but compare as the default's name.
    DB_SetXAssetName(&entry->asset, permanentName);
    entry->inuse = true;
    return entry;
}

// Changing a live asset's contents is put off until DB_LinkQueuedEntries, unless g_sync is set.
// The entry must already be a pooled one.
void DB_DelayedCloneXAsset(XAssetEntry* entry)
{
    if (g_sync)
    {
        DB_LinkXAssetEntry(entry, 1);
        return;
    }
    if (g_copyInfoCount == DB_COPY_INFO_SIZE)
        Sys_Error("g_copyInfo exceeded");
    g_copyInfo[g_copyInfoCount++] = entry;
}

bool DB_OverrideAsset(int zone, int existingZone)
{
    // Equal flags count as an override, so of two equal zones the later one wins: 4 replaces 4,
    // while 2 does not replace 4.
    return g_zoneNames[zone].flags >= g_zoneNames[existingZone].flags;
}

// Sounds are reported only after a wait of more than 100 msec. Missing localized strings go by the
// two loc_ dvars, and other types always print an error.
void PrintWaitedError(int type, const char* name, int waited)
{
    if (waited > 100)
    {
        if (type == ASSET_TYPE_SOUND)
            Com_Printf(CON_CHANNEL_FILES, "Waited %i msec for missing asset \"%s\".\n", waited, name);
        else
            Com_PrintError(CON_CHANNEL_ERROR, "Waited %i msec for missing asset \"%s\".\n", waited, name);
    }
    if (type == ASSET_TYPE_SOUND)
        return;
    if (type == ASSET_TYPE_LOCALIZE_ENTRY)
    {
        if (!Dvar_GetBool("loc_warnings"))
            return;
        if (Dvar_GetBool("loc_warningsAsErrors"))
            Com_PrintError(CON_CHANNEL_ERROR, "Could not load %s \"%s\".\n", g_assetNames[type], name);
        else
            Com_PrintWarning(CON_CHANNEL_FILES, "Could not load %s \"%s\".\n", g_assetNames[type], name);
        return;
    }
    Com_PrintError(CON_CHANNEL_ERROR, "Could not load %s \"%s\".\n", g_assetNames[type], name);
}

// Unlinks the entry at *link from its bucket chain.
void DB_UnlinkBucketEntry(uint16_t* link)
{
    // The entry itself is not freed; callers do that afterwards, once no chain leads to it.
    XAssetEntry* entry = DB_GetEntry(*link);
    *link = entry->nextHash;
}
} // namespace

XAssetEntry* DB_GetEntry(int index)
{
    // The index is not checked. Chain walkers test for 0, the end mark, before calling this.
    return &g_assetEntryPool[index].entry;
}

int DB_HashForName(const char* name, int type)
{
    // Starting from the type spreads equal names of different types: type 5 with "a" gives 5 * 31
    // + 97 = 252 before the modulo. The folding must match DB_NameEqual, or equal names would land
    // in different buckets.
    uint32_t h = (uint32_t)type;
    for (const char* p = name; *p; ++p)
    {
        int c = (signed char)*p;
        if (c >= 0 && c <= 127)
            c = tolower(c);
        if (c == '\\')
            c = '/';
        h = h * 31 + (uint32_t)c;
    }
    return (int)(h % DB_HASH_SIZE);
}

void DB_TakeReadLock()
{
    // The count goes up before the wait, so a writer still trying to get in sees this reader and
    // backs off. A thread that holds the write lock must not call this: it would wait for itself.
    ++db_hashCritSect.readCount;
    while (db_hashCritSect.writeCount != 0)
        DB_LockWait();
}

void DB_ReleaseReadLock()
{
    --db_hashCritSect.readCount;
}

void DB_TakeWriteLock()
{
    for (;;)
    {
        if (db_hashCritSect.readCount == 0)
        {
            // Of two writers arriving together, the one that gets 2 withdraws. The readers are
            // tested again because one may have come in since the first test. The lock is not
            // recursive: taking it twice on one thread waits forever.
            if (++db_hashCritSect.writeCount == 1 && db_hashCritSect.readCount == 0)
            {
                db_hashCritSect.writer = std::this_thread::get_id();
                return;
            }
            --db_hashCritSect.writeCount;
        }
        DB_LockWait();
    }
}

void DB_ReleaseWriteLock()
{
    // The owner is cleared before the count drops; the other way round could wipe the id of the
    // next writer.
    db_hashCritSect.writer = std::thread::id();
    --db_hashCritSect.writeCount;
}

DBWriteLockHeld::~DBWriteLockHeld()
{
    // The normal paths release the lock by hand before the scope ends, and by then another thread
    // may hold it. The owner test keeps this from releasing that thread's lock; it acts only when
    // the scope is left with the lock still held.
    if (db_hashCritSect.writeCount > 0 && db_hashCritSect.writer == std::this_thread::get_id())
        DB_ReleaseWriteLock();
}

// Links entries 1 onwards in address order, the last to none.
static void DB_InitEntryPool()
{
    for (int i = 1; i < XASSET_ENTRY_POOL_SIZE; ++i)
        g_assetEntryPool[i].next = i + 1 < XASSET_ENTRY_POOL_SIZE ? &g_assetEntryPool[i + 1] : nullptr;
    g_freeAssetEntryHead = &g_assetEntryPool[1];
}

// Rebuilds the pools and free lists but does not clear db_hashTable, so no entry may still be
// linked when this runs: its storage would be handed out again.
void DB_Init()
{
    DB_InitStoredTypes();
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type)
        DB_InitPoolHeader(type);
    DB_InitEntryPool();
    DB_ClearPackSlots();
    s_dbInited = true;
}

void DB_FreeXAssetEntry(XAssetEntry* entry)
{
    // The record goes back first, while the header is still readable; writing next overlays the
    // entry.
    DB_FreeXAssetHeader(entry->asset.type, entry->asset.header);
    XAssetEntryPoolEntry* e = (XAssetEntryPoolEntry*)entry;
    e->next = g_freeAssetEntryHead;
    g_freeAssetEntryHead = e;
}

// Asset names compare without case, and a backslash matches a forward slash, as the hash folds them.
static bool DB_NameEqual(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        int ca = (signed char)*a, cb = (signed char)*b;
        if (ca >= 0 && ca <= 127)
            ca = ca == '\\' ? '/' : tolower(ca);
        if (cb >= 0 && cb <= 127)
            cb = cb == '\\' ? '/' : tolower(cb);
        // A shorter name ends here too, since its terminator differs from the other's character.
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

// Finds the head entry only; shadowed copies hang off its nextOverride. The type is compared as
// well because types share buckets. The caller must hold the lock.
XAssetEntry* DB_FindXAssetEntry(int type, const char* name)
{
    for (int i = db_hashTable[DB_HashForName(name, type)]; i; i = DB_GetEntry(i)->nextHash)
    {
        XAssetEntry* e = DB_GetEntry(i);
        if (e->asset.type == type && DB_NameEqual(DB_EntryName(e), name))
            return e;
    }
    return nullptr;
}

XAssetHeader DB_FindXAssetDefaultHeaderInternal(int type)
{
    XAssetHeader header;
    header.data = nullptr;
    XAssetEntry* e = DB_FindXAssetEntry(type, g_defaultAssetName[type]);
    if (!e)
        return header;
    // The last copy in the chain is taken, the one from the zone with the lowest flags, not the
    // head that a normal lookup returns.
    while (e->nextOverride)
        e = DB_GetEntry(e->nextOverride);
    return e->asset.header;
}

bool DB_HasLoadedDefault(XAssetType type)
{
    return DB_FindXAssetDefaultHeaderInternal(type).data != nullptr;
}

void DB_CloneXAssetEntry(const XAssetEntry* from, XAssetEntry* to)
{
    // The hook runs while the target still has its old contents, and its flag says whether the
    // target was a default entry. Both would be lost if the copy or the zone index came first.
    DB_DynamicCloneXAsset(to->asset.header, from->asset.header, from->asset.type, to->zoneIndex == 0);
    DB_CloneXAssetInternal(&from->asset, &to->asset);
    to->zoneIndex = from->zoneIndex;
}

// With allowOverride 0 the new entry is the caller's temporary and is copied into the pool; with 1
// it is a pooled entry coming from the queue or from g_sync. Returns the head entry for the name,
// which may still hold its old contents if the new asset was queued. The write lock must be held.
XAssetEntry* DB_LinkXAssetEntry(XAssetEntry* newEntry, int allowOverride)
{
    int type = newEntry->asset.type;
    const char* name = DB_GetXAssetName(&newEntry->asset);
    // A leading comma marks a reference without contents: ",foo" asks for "foo".
    bool stub = name[0] == ',';
    if (stub)
        ++name;
    int bucket = DB_HashForName(name, type);
    XAssetEntry* existing = DB_FindXAssetEntry(type, name);
    if (!allowOverride)
    {
        // A reference takes no record of its own; it resolves to the existing asset or to a new
        // default.
        if (stub)
            return existing ? existing : DB_CreateDefaultEntry(type, name);
        XAssetEntry* fresh = DB_AllocXAssetEntry(type, g_zoneIndex);
        DB_CloneXAssetInternal(&newEntry->asset, &fresh->asset);
        newEntry = fresh;
    }
    if (!existing)
    {
        DB_LinkInBucket(bucket, newEntry);
        return newEntry;
    }
    if (existing->zoneIndex)
    {
        // Types without a default name may not be overridden, except raw files and map entities.
        if (!g_defaultAssetName[type][0] && type != ASSET_TYPE_RAWFILE && type != ASSET_TYPE_MAP_ENTS)
        {
            DB_ReleaseWriteLock();
            Com_Error(ERR_DROP, "Attempting to override asset '%s' from zone '%s' with zone '%s'", name,
                      g_zoneNames[existing->zoneIndex].name, g_zoneNames[newEntry->zoneIndex].name);
        }
        if (!DB_OverrideAsset(newEntry->zoneIndex, existing->zoneIndex))
        {
            // Shadowed: the chain stays ordered by zone flags, highest first.
            XAssetEntry* prev = existing;
            // With chain flags 8, 4, 2 and a new zone of 4, the walk stops behind 8, because 4 may
            // override the next 4. The chain becomes 8, new 4, 4, 2.
            while (prev->nextOverride &&
                   !DB_OverrideAsset(newEntry->zoneIndex, DB_GetEntry(prev->nextOverride)->zoneIndex))
                prev = DB_GetEntry(prev->nextOverride);
            newEntry->nextOverride = prev->nextOverride;
            prev->nextOverride = (uint16_t)DB_EntryIndex(newEntry);
            return existing;
        }
    }
    else if (allowOverride)
    {
        // A real asset replaces a default in place: pointers given out for the default now show
        // the real contents, and the entry it arrived in goes back to the pool.
        --g_defaultAssetCount;
        if (existing->inuse)
            Mark_XAsset(existing->asset.type, existing->asset.header);
        DB_CloneXAssetEntry(newEntry, existing);
        DB_FreeXAssetEntry(newEntry);
        return existing;
    }
    if (!allowOverride)
    {
        // Reached for a stronger or equal copy and for a real asset meeting a default. Either
        // would change a record that may be in use.
        DB_DelayedCloneXAsset(newEntry);
        return existing;
    }
    if (existing->inuse)
        Mark_XAsset(existing->asset.type, existing->asset.header);
    newEntry->nextOverride = existing->nextOverride;
    existing->nextOverride = (uint16_t)DB_EntryIndex(newEntry);
    // Swap contents: the head keeps its address and takes the winning asset; the old contents wait in
    // the chain behind it.
    int size = DB_GetXAssetTypeSize(type);
    // Saved because the clone overwrites it. If the head holds A from zone 1 and B arrives from
    // zone 2, the head ends with B and zone 2, and the entry behind it with A and zone 1.
    uint8_t zone = existing->zoneIndex;
    memcpy(s_swapBuffer, existing->asset.header.data, size);
    DB_CloneXAssetEntry(newEntry, existing);
    memcpy(newEntry->asset.header.data, s_swapBuffer, size);
    newEntry->zoneIndex = zone;
    return existing;
}

// Returns the record to use from now on in place of the loaded one. The entry on the stack only
// carries the header in and is never linked itself.
XAssetHeader DB_AddXAsset(XAssetType type, XAssetHeader header)
{
    DB_TakeWriteLock();
    DBWriteLockHeld held;
    XAssetEntry loaded;
    memset(&loaded, 0, sizeof(loaded));
    loaded.asset.type = type;
    loaded.asset.header = header;
    loaded.zoneIndex = (uint8_t)g_zoneIndex;
    XAssetHeader result = DB_LinkXAssetEntry(&loaded, 0)->asset.header;
    DB_ReleaseWriteLock();
    return result;
}

void DB_GetXAsset(XAssetType type, XAssetHeader header)
{
    const char* name = DB_GetXAssetHeaderName(type, header);
    if (!name)
        return;
    if (name[0] == ',')
        ++name;
    for (int i = db_hashTable[DB_HashForName(name, type)]; i; i = DB_GetEntry(i)->nextHash)
    {
        XAssetEntry* e = DB_GetEntry(i);
        // The match is by record address, not by name, so a shadowed copy is not marked.
        if (e->asset.type == type && e->asset.header.data == header.data)
        {
            e->inuse = true;
            return;
        }
    }
}

// Entries link in order of arrival, so the last of equal zones ends up as head. Linking with
// allowOverride 1 adds nothing to the queue, so the count is stable during the loop. No lock is
// taken here, and the link's error path releases the write lock, so the caller must hold it.
void DB_LinkQueuedEntries()
{
    for (int i = 0; i < g_copyInfoCount; ++i)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Redundant asset - %s\n", DB_EntryName(g_copyInfo[i]));
        DB_LinkXAssetEntry(g_copyInfo[i], 1);
    }
    g_copyInfoCount = 0;
}

// A waitTime of -1 waits without a limit. A missing asset comes back as a default entry's record,
// except for raw files and localized strings, which come back null.
XAssetHeader DB_FindXAssetHeader(XAssetType type, const char* name, bool errorIfMissing, int waitTime)
{
    // Whether the lookup has waited; the clock may read 0 at its first pass.
    bool waited = false;
    int start = 0;
    XAssetEntry* entry;
    for (;;)
    {
        DB_TakeReadLock();
        entry = DB_FindXAssetEntry(type, name);
        DB_ReleaseReadLock();
        // A default entry is not accepted while zones may still be loading, since the real asset
        // could yet replace it.
        if (entry && (entry->zoneIndex || DB_SysIsDatabaseReady2()))
            goto found;
        // The database thread would be waiting for its own work.
        if (DB_SysIsDatabaseThread())
            break;
        if (!waited)
        {
            waited = true;
            start = Sys_Milliseconds();
            // One more lookup: the asset may have been linked between the search above and this
            // test.
            if (DB_SysIsDatabaseReady2())
                continue;
            if (Sys_IsMainThread())
                R_ReleaseThreadOwnership();
        }
        if (DB_SysIsDatabaseReady2())
            break;
        if (DB_IsAnyFastFileLoaded() && g_initializing)
            break;
        if (DB_SysIsDatabaseReady() &&
            (Sys_IsMainThread() || (R_IsInRemoteScreenUpdate() && g_mainThreadBlocked)))
            DB_PostLoadXZone();
        else
        {
            // The database thread may be held before its next read; let it go on while this waits.
            bool suspended = Sys_HaveSuspendedDatabaseThread(THREAD_OWNER_DATABASE);
            if (suspended)
                Sys_ResumeDatabaseThread(THREAD_OWNER_DATABASE);
            DB_Sleep(1);
            // The thread is put back into the state it was found in.
            if (suspended)
                Sys_SuspendDatabaseThread(THREAD_OWNER_DATABASE);
            WiiHandleErrors();
        }
        // Tested at the end of a pass, so even a waitTime of 0 tries the loading step once.
        if (waitTime != -1 && Sys_Milliseconds() - start >= waitTime)
            break;
    }
    if (entry)
        goto found;
    {
        DB_TakeWriteLock();
        DBWriteLockHeld held;
        // Searched again under the write lock, as another thread may have added the name since the
        // last pass. Skipping this could register the name twice.
        entry = DB_FindXAssetEntry(type, name);
        if (entry)
        {
            DB_ReleaseWriteLock();
            goto found;
        }
        if (waited && errorIfMissing)
            PrintWaitedError(type, name, Sys_Milliseconds() - start);
        // These types get no default entry, so nothing is registered and the caller has to handle
        // null.
        if (type == ASSET_TYPE_RAWFILE || type == ASSET_TYPE_LOCALIZE_ENTRY)
        {
            DB_ReleaseWriteLock();
            XAssetHeader none;
            none.data = nullptr;
            return none;
        }
        entry = DB_CreateDefaultEntry(type, name);
        DB_ReleaseWriteLock();
        return entry->asset.header;
    }
found:
    // This mark is what keeps a default entry through DB_FreeUnusedResources.
    entry->inuse = true;
    if (waited)
        Com_Printf(CON_CHANNEL_FILES, "Waited %i msec for asset '%s' of type '%s'.\n",
                   Sys_Milliseconds() - start, name, g_assetNames[type]);
    return entry->asset.header;
}

bool DB_IsXAssetDefault(XAssetType type, const char* name)
{
    DB_TakeReadLock();
    XAssetEntry* e = DB_FindXAssetEntry(type, name);
    // A name that is not registered at all also counts as default.
    bool result = !e || e->zoneIndex == 0;
    DB_ReleaseReadLock();
    return result;
}

void DB_EnumXAssets_FastFile(XAssetType type, void (*func)(XAssetHeader, void*), void* data,
                             bool includeOverride)
{
    // The callback runs under the read lock, so it must not add assets or create defaults: the
    // write lock would wait for this reader forever.
    DB_TakeReadLock();
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        for (int i = db_hashTable[b]; i; i = DB_GetEntry(i)->nextHash)
        {
            XAssetEntry* e = DB_GetEntry(i);
            if (e->asset.type != type)
                continue;
            func(e->asset.header, data);
            if (includeOverride)
                for (int o = e->nextOverride; o; o = DB_GetEntry(o)->nextOverride)
                    func(DB_GetEntry(o)->asset.header, data);
        }
    }
    DB_ReleaseReadLock();
}

int DB_GetAllXAssetOfType_FastFile(XAssetType type, XAssetHeader* array, int count)
{
    int n = 0;
    DB_TakeReadLock();
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        for (int i = db_hashTable[b]; i; i = DB_GetEntry(i)->nextHash)
        {
            XAssetEntry* e = DB_GetEntry(i);
            if (e->asset.type != type)
                continue;
            if (array)
            {
                // This leaves only the current bucket. Later buckets stop here again at their
                // first match, so n stays at count. With a null array the count is ignored and the
                // total is returned.
                if (n == count)
                    break;
                array[n] = e->asset.header;
            }
            ++n;
        }
    }
    DB_ReleaseReadLock();
    return n;
}

void DB_ReplaceXAsset(XAssetType type, const char* name, const char* replacementName)
{
    XAsset to = {type, DB_FindXAssetHeader(type, name, true, -1)};
    XAsset from = {type, DB_FindXAssetHeader(type, replacementName, true, -1)};
    // Read before the clone, which overwrites the name pointer with the replacement's. Without
    // restoring it the entry could no longer be found under its own name.
    const char* ownName = DB_GetXAssetName(&to);
    DB_CloneXAsset(&from, &to);
    DB_SetXAssetName(&to, ownName);
}

void DB_ReplaceModel(const char* name, const char* replacementName)
{
    DB_ReplaceXAsset(ASSET_TYPE_XMODEL, name, replacementName);
}

// Clears the marks on the head entries once the database has synced. Defaults that are not looked
// up or marked again afterwards are dropped by DB_FreeUnusedResources.
void DB_ReleaseXAssets()
{
    DB_SysSyncDatabase();
    for (int b = 0; b < DB_HASH_SIZE; ++b)
        for (int i = db_hashTable[b]; i; i = DB_GetEntry(i)->nextHash)
            DB_GetEntry(i)->inuse = false;
}

void DB_SetInitializing(bool initializing)
{
    g_initializing = initializing;
}

bool DB_GetInitializing()
{
    return g_initializing;
}

void DB_Sleep(int msec)
{
    R_BeginRemoteScreenUpdate();
    Sys_Sleep(msec);
    R_EndRemoteScreenUpdate();
}

// The first pass handles head entries, the second the zone's copies still shadowed behind other
// zones' heads. With createDefault, heads left without another copy turn into defaults; otherwise
// they are removed. The write lock must be held.
void DB_UnloadXZoneInternal(int zoneIndex, bool createDefault)
{
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        // Points at the index that leads to the current entry, so unlinking needs no previous
        // entry. After an unlink it already leads to the next one and must not be advanced.
        uint16_t* link = &db_hashTable[b];
        while (*link)
        {
            XAssetEntry* e = DB_GetEntry(*link);
            if (e->zoneIndex != zoneIndex)
            {
                link = &e->nextHash;
                continue;
            }
            if (e->inuse && createDefault)
                Mark_XAsset(e->asset.type, e->asset.header);
            DB_RemoveXAsset(&e->asset);
            if (e->nextOverride)
            {
                // The next copy moves into the head's record and its own entry is freed. With zone
                // 3 in front of zone 1, unloading 3 leaves the head at the same address with zone
                // 1's contents.
                XAssetEntry* shadowed = DB_GetEntry(e->nextOverride);
                DB_CloneXAssetEntry(shadowed, e);
                e->nextOverride = shadowed->nextOverride;
                DB_FreeXAssetEntry(shadowed);
                // The copy taken over may be the same zone's own (a zone that holds a name twice): the
                // entry is looked at again, so that nothing of the unloaded zone stays registered.
                continue;
            }
            int type = e->asset.type;
            // Type and mark are kept aside because freeing the entry overwrites its storage.
            bool wasInUse = e->inuse;
            XAssetHeader def =
                createDefault ? DB_FindXAssetDefaultHeaderInternal(type) : XAssetHeader{nullptr};
            // An entry that is its type's default has no other default to fall back to.
            if (!createDefault || !def.data || def.data == e->asset.header.data)
            {
                DB_UnlinkBucketEntry(link);
                DB_FreeXAssetEntry(e);
                // An asset in use is gone with nothing to stand in for it, which is fatal. Loaded
                // sounds and types without a default name are let through.
                if (createDefault && wasInUse && type != ASSET_TYPE_LOADED_SOUND &&
                    g_defaultAssetName[type][0])
                {
                    DB_ReleaseWriteLock();
                    Sys_Error("Could not load default asset for asset type '%s'", g_assetNames[type]);
                }
                continue;
            }
            // The entry becomes a default entry in place, keeping its name and its address.
            ++g_defaultAssetCount;
            // The copy must be made before the clone replaces the name pointer.
            const char* ownName = DB_PermanentName(DB_EntryName(e));
            XAsset from = {(XAssetType)type, def};
            DB_CloneXAssetInternal(&from, &e->asset);
            DB_SetXAssetName(&e->asset, ownName);
            e->zoneIndex = 0;
            link = &e->nextHash;
        }
    }
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        for (int i = db_hashTable[b]; i; i = DB_GetEntry(i)->nextHash)
        {
            // The heads stay as they are here; only the links behind them change.
            uint16_t* link = &DB_GetEntry(i)->nextOverride;
            while (*link)
            {
                XAssetEntry* o = DB_GetEntry(*link);
                if (o->zoneIndex == zoneIndex)
                {
                    DB_RemoveXAsset(&o->asset);
                    *link = o->nextOverride;
                    DB_FreeXAssetEntry(o);
                }
                else
                    link = &o->nextOverride;
            }
        }
    }
}

// Strings held under user 4 are moved to user 8, the ones still needed are taken again under 4,
// and the rest go when system 8 is shut down. Marking and renaming must therefore come between the
// two calls.
void DB_FreeUnusedResources()
{
    SL_TransferSystem(4, 8, SCRIPTINSTANCE_SERVER);
    for (int b = 0; b < DB_HASH_SIZE; ++b)
        for (int i = db_hashTable[b]; i; i = DB_GetEntry(i)->nextHash)
            if (DB_GetEntry(i)->zoneIndex)
                Mark_XAsset(DB_GetEntry(i)->asset.type, DB_GetEntry(i)->asset.header);
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        uint16_t* link = &db_hashTable[b];
        while (*link)
        {
            XAssetEntry* e = DB_GetEntry(*link);
            if (e->zoneIndex)
            {
                link = &e->nextHash;
                continue;
            }
            if (e->inuse)
            {
                // The same text is registered again under user 4, so that the name outlives the
                // shutdown below.
                DB_SetXAssetName(&e->asset, DB_PermanentName(DB_EntryName(e)));
                link = &e->nextHash;
                continue;
            }
            DB_UnlinkBucketEntry(link);
            --g_defaultAssetCount;
            DB_FreeXAssetEntry(e);
        }
    }
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 8);
}

// Empties the whole table without checking zone indices or following nextOverride, so the zones
// must have been unloaded before.
void DB_FreeDefaultEntries()
{
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        while (db_hashTable[b])
        {
            XAssetEntry* e = DB_GetEntry(db_hashTable[b]);
            DB_UnlinkBucketEntry(&db_hashTable[b]);
            DB_FreeXAssetEntry(e);
        }
    }
    g_defaultAssetCount = 0;
}

#ifdef BRANDVELL_TEST_HOOKS
// Entries are simply forgotten, not freed; DB_Init has to follow to link the pools afresh.
static void DB_ClearRegistryForTest()
{
    memset(db_hashTable, 0, sizeof(db_hashTable));
    memset(g_zoneNames, 0, sizeof(g_zoneNames));
    g_copyInfoCount = 0;
    g_defaultAssetCount = 0;
    g_zoneIndex = 0;
    g_sync = 0;
    g_initializing = false;
    g_mainThreadBlocked = 0;
    db_hashCritSect.readCount = 0;
    db_hashCritSect.writeCount = 0;
    db_hashCritSect.writer = std::thread::id();
}

void DB_ResetRegistryForTest()
{
    DB_ClearRegistryForTest();
    DB_Init();
}

int DB_WriteLockCountForTest()
{
    return db_hashCritSect.writeCount;
}

// Unlike DB_FreeUnusedResources, this drops default entries even when they are in use.
void DB_FreeDefaultEntriesForTest()
{
    DB_TakeWriteLock();
    DBWriteLockHeld held;
    for (int b = 0; b < DB_HASH_SIZE; ++b)
    {
        uint16_t* link = &db_hashTable[b];
        while (*link)
        {
            XAssetEntry* e = DB_GetEntry(*link);
            if (e->zoneIndex)
            {
                link = &e->nextHash;
                continue;
            }
            DB_UnlinkBucketEntry(link);
            --g_defaultAssetCount;
            DB_FreeXAssetEntry(e);
        }
    }
    DB_ReleaseWriteLock();
}
#endif

// The pool is allocated once and kept, so a second call does nothing.
void DB_StaticInitEntryPool()
{
    if (!g_assetEntryPool)
        g_assetEntryPool = (XAssetEntryPoolEntry*)PMem_AllocNamed(
            sizeof(XAssetEntryPoolEntry) * XASSET_ENTRY_POOL_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH,
            "g_assetEntryPool", TRACK_DB_REGISTRY);
}
