// What the database's own files share: the reader, the load stream, the loaders, the pools, the
// registry and the zones. Other folders use database.h.
#pragma once

#include "core/com_print.h"
#include "database/db_fields.h"
#include "database/xasset.h"
#include "host/os/os.h"

#include <zlib.h>

#include <cstdint>

// ---- inflate work memory ---------------------------------------------------------------------------

// One inflate stream of this host's zlib takes 39,936 bytes here (a 7,164-byte state and a 32,772-byte
// window, each rounded as the allocator rounds); the buffer holds one stream with room to spare.
constexpr int ZIP_BUFFER_SIZE = 65536;
constexpr int ZIP_MAX_ALLOCATIONS = 32;
constexpr int ZIP_SPLIT_MIN = 1024;

void* Zip_Alloc(int size);
void Zip_Free(void* ptr);
void* zcalloc(void* opaque, unsigned int items, unsigned int size);
void zcfree(void* opaque, void* ptr);
void Zip_BeginAlloc(int prim);
void Zip_EndAlloc();
#ifdef BRANDVELL_TEST_HOOKS
void Zip_ResetForTest();
int Zip_GetAllocationCount();
int Zip_GetUsedBytes();
#endif

// ---- byte sources of the reader --------------------------------------------------------------------

// An open fast file: its size and an asynchronous read whose completion reports the byte count (or -1).
struct DBFile
{
    int64_t size;
    // Starts a read of size bytes at offset into dest; completion runs once the read ends. False when the
    // read cannot be started.
    bool (*readAsync)(DBFile* file, void* dest, int size, int64_t offset, void (*completion)(int result));
    void (*close)(DBFile* file);
    void* context;
    // The whole file when its bytes are already in memory: the inflater then reads them where they are
    // instead of through the ring.
    const uint8_t* bytes = nullptr;
};

// A zone file of the disc, opened through the file system and read with the disc's asynchronous reads;
// null when it does not open.
DBFile* DB_OpenDiscFile(const char* path);
void DB_CloseFile(DBFile* file);
// A file over caller-owned bytes (tests and tools).
DBFile* DB_OpenMemoryFile(const void* data, int64_t size);

// ---- reader ----------------------------------------------------------------------------------------

struct XBlock
{
    uint8_t* data; // native memory of the block (its first allocation)
    uint32_t size; // stored bytes the file asks for
};

constexpr int DB_READ_CHUNK = 262144;
constexpr int DB_RING_SIZE = 2 * DB_READ_CHUNK;

struct DB_LoadData
{
    DBFile* f;
    const char* filename;
    XBlock* blocks;
    int outstandingReads;
    OSSemaphore semaphore;
    int64_t offset;
    int readBytes;
    z_stream stream;
    uint8_t* compressBufferStart;
    uint8_t* compressBufferEnd;
    void (*interrupt)();
    int allocType;
    bool inflateInited;
};

extern DB_LoadData g_load;
extern int g_totalSize;
extern int g_loadedSize;
extern int g_totalExternalBytes;
extern int g_loadedExternalBytes;
extern int g_trackLoadProgress;
extern bool g_anyFastFileLoaded;
extern XAssetList g_varXAssetList;

void DB_LoadXFile(const char* path, DBFile* f, const char* filename, XBlock* blocks, void (*interrupt)(),
                  uint8_t* buf, int allocType);
void DB_LoadXFileInternal();
#ifdef BRANDVELL_TEST_HOOKS
// The load up to the zone's blocks and streams, so a test can drive the load stream itself.
void DB_LoadXFileHeaderForTest();
#endif
// Reads size inflated bytes into pos. spare: bytes past pos + size that are free room, which the read
// may use for bytes read ahead (the caller writes them later or never reads them).
void DB_LoadXFileData(void* pos, int size, int spare = 0);
// The inflated bytes not yet consumed (at least one; the lookahead is refilled when empty, with the
// errors DB_LoadXFileData raises); DB_SkipXFileData consumes n of them.
int DB_PeekXFileData(const uint8_t** data);
void DB_SkipXFileData(int n);
void DB_CancelLoadXFile();
bool DB_ReadData();
void DB_ReadXFileStage();
void DB_WaitXFileStage();
void DB_ResetZoneSize(int trackLoadProgress, int totalSize);
float DB_GetLoadedFraction();
bool DB_IsAnyFastFileLoaded();
// Ends the load with the corrupt-file error naming the zone; the reason says what was wrong.
[[noreturn]] void DB_CorruptZone(const char* reason);
// Ends the load with the error naming the zone, the asset of that kind and the field it holds a bad
// value in, for a value the loader checks before anything trusts it.
[[noreturn]] void DB_RefuseAssetField(const char* kind, const char* assetName, const char* field);
// A 32-bit number as the zone stores it, most significant byte first.
inline uint32_t DB_StoredU32(const uint8_t* at)
{
    return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | at[3];
}
// Blocks while another owner (the movie player) holds the database thread; runs before every read.
void DB_WaitDatabaseThreadForRead();
// One zone of the current request has all its assets loaded.
void DB_ZoneAssetsLoaded();

// ---- load stream -----------------------------------------------------------------------------------

constexpr int DB_STREAM_STACK_SIZE = 64;
constexpr int DB_STREAM_DELAY_SIZE = 4096;
constexpr int DB_MAX_ALLOCS = 16;

extern const char* const g_block_mem_name[DB_BLOCK_COUNT];

void DB_AllocXBlocks(const uint32_t* blockSize, const char* filename, XBlock* blocks, int allocType);
void DB_FreeXBlocks(XBlock* blocks);
void DB_FlushCache();
void DB_InitStreams(XBlock* blocks);
void DB_SetStreamIndex(int index);
void DB_PushStreamPos(int index);
void DB_PopStreamPos();
int DB_GetStreamIndex();
uint32_t DB_GetStoredStreamPos(int block);
int DB_GetStreamStackDepth();
// Places count records of type t at the current block's aligned position, fills their bytes by the
// block's rule and returns their native address.
void* DB_LoadPiece(const DBStoredType* t, uint32_t count);
// Native room in the current block that no stored bytes stand for: records whose native form a loader
// assembles from several stored pieces.
void* DB_AllocNativeRoom(uint32_t bytes, uint32_t alignment);
// Reserves an alias slot in block 4 (not stored in the file) for an asset of the type and returns its
// native address.
void** DB_InsertPointer(XAssetType type);
void Load_DelayStream();
// Reference codes: the native address of what the code names; the expected type guards the use.
void* DB_ConvertOffsetToPointer(uint32_t code, const DBStoredType* expected);
void* DB_ConvertOffsetToAlias(uint32_t code, XAssetType type);
// Stored bytes from where a reference code points to the end of the piece it points into.
uint32_t DB_ReferenceRoom(uint32_t code);
// Places and reads a string of the stream in the current block.
char* Load_XStringCustom();
// Stream check used by the writer-made-file tests: the number of pieces recorded in a block.
int DB_GetStreamPieceCount(int block);

// ---- loaders ---------------------------------------------------------------------------------------

// Reads the zone's asset list into g_varXAssetList and its script-string table.
void Load_XAssetListCustom();
// Places the asset array in block 4 and loads every asset.
void Load_XAssetArrayCustom();
void Load_XAsset(bool atStreamStart, XAsset* asset);
void Mark_XAsset(XAssetType type, XAssetHeader header);

// ---- canonical strings ------------------------------------------------------------------------------

// SL_GetString and SL_AddUser of the server instance with the database's user bit 4.
unsigned int DB_SL_GetString(const char* text);
void DB_SL_AddUser(unsigned int id);

// ---- zone memory ------------------------------------------------------------------------------------

// A block of the open phase of prim in MEM2, or null when the bank has not that much room left (the
// shortfall is then DB_MemOverAllocatedMB).
void* DB_MemAllocInPhase(uint32_t size, uint32_t alignment, int prim, const char* name);
float DB_MemOverAllocatedMB();
#ifdef BRANDVELL_TEST_HOOKS
// Caps the bytes the zone memory hands out until the next reset (0: the bank's room only).
void DB_MemSetLimitForTest(uint64_t bytes);
// Frees every phase opened since the last reset, newest first (the first reset only marks the banks, and
// so does the first after a roll-back of the banks).
void DB_MemResetForTest();
#endif

// ---- asset types and pools ---------------------------------------------------------------------------

extern const char* const g_assetNames[ASSET_TYPE_COUNT];
extern const int g_poolSize[ASSET_TYPE_COUNT];
extern const char* const g_defaultAssetName[ASSET_TYPE_COUNT];

void DB_InitPoolHeader(int type);
// Exhaustion releases the registry's write lock (the caller holds it) and raises ERR_DROP.
XAssetHeader DB_AllocXAssetHeader(int type);
void DB_FreeXAssetHeader(int type, XAssetHeader header);
void DB_CloneXAssetInternal(const XAsset* from, XAsset* to);
void DB_DynamicCloneXAsset(XAssetHeader to, XAssetHeader from, int type, int flag);
void DB_CloneXAsset(const XAsset* from, XAsset* to);
// A menu about to be replaced by incoming (copied over current right after): incoming takes the window's
// dynamic flags and those of current's items of the same names, and no item of it keeps focus.
void DB_DynamicCloneMenu(XAssetHeader current, XAssetHeader incoming, int flag);
void DB_RemoveXAsset(const XAsset* asset);

// ---- registry ----------------------------------------------------------------------------------------

constexpr int XASSET_ENTRY_POOL_SIZE = 20000;
constexpr int DB_HASH_SIZE = 20000;
constexpr int DB_COPY_INFO_SIZE = 3072;
constexpr int DB_MAX_ZONE_NAMES = 33;

struct XAssetEntry
{
    XAsset asset;
    uint8_t zoneIndex; // 1..32; 0 is a default entry that belongs to no zone
    bool inuse;
    uint16_t nextHash;
    uint16_t nextOverride;
    uint16_t usageFrame;
};

struct XZoneName
{
    char name[64];
    int flags;
};

extern XZoneName g_zoneNames[DB_MAX_ZONE_NAMES];
extern int g_zoneIndex;
extern int g_sync;
extern int g_defaultAssetCount;
extern int g_mainThreadBlocked;
extern int g_copyInfoCount;
extern uint16_t db_hashTable[DB_HASH_SIZE];

// Takes the entry pool from physical memory (the database's static initialiser).
void DB_StaticInitEntryPool();
XAssetEntry* DB_GetEntry(int index);
int DB_HashForName(const char* name, int type);
void DB_TakeReadLock();
void DB_ReleaseReadLock();
void DB_TakeWriteLock();
void DB_ReleaseWriteLock();
// Made just after DB_TakeWriteLock (or before a scope that may take it), and gives the write lock back at
// its end if this thread still holds it. The code that holds the lock releases it itself, on its way out
// and before the errors it raises; an error raised by anything else it calls unwinds through here, and
// would otherwise leave the lock taken for good, every later look-up waiting on it.
struct DBWriteLockHeld
{
    DBWriteLockHeld() = default;
    DBWriteLockHeld(const DBWriteLockHeld&) = delete;
    DBWriteLockHeld& operator=(const DBWriteLockHeld&) = delete;
    ~DBWriteLockHeld();
};
XAssetEntry* DB_FindXAssetEntry(int type, const char* name);
XAssetEntry* DB_LinkXAssetEntry(XAssetEntry* newEntry, int allowOverride);
void DB_FreeXAssetEntry(XAssetEntry* entry);
XAssetHeader DB_FindXAssetDefaultHeaderInternal(int type);
void DB_CloneXAssetEntry(const XAssetEntry* from, XAssetEntry* to);
void DB_LinkQueuedEntries();
void DB_UnloadXZoneInternal(int zoneIndex, bool createDefault);
void DB_FreeUnusedResources();
void DB_FreeDefaultEntries();
#ifdef BRANDVELL_TEST_HOOKS
// Forgets every entry, pool record, pack and zone name (the registry as after start-up).
void DB_ResetRegistryForTest();
// How many hold the registry's write lock (0 when it is free).
int DB_WriteLockCountForTest();
// Frees every default entry, the zones' entries staying as they are: start-up leaves none, and each
// names itself with a string of the server's table, so a harness that starts that table again lets them
// go with it (a default kept would answer to its name no more, and every look-up would make another).
void DB_FreeDefaultEntriesForTest();
#endif

// ---- pack files ----------------------------------------------------------------------------------------

void DB_ClearPackSlots();

// ---- the other subsystems' hooks ----------------------------------------------------------------------

#include "collision/cm_db.h"
#include "core/com_db.h"
#include "render/r_db.h"
#include "render_back/rb_db.h"
#include "sound/snd_db.h"

// ---- database thread events (seam until the engine's thread events are in) ---------------------------

bool DB_SysIsDatabaseReady();
bool DB_SysIsDatabaseReady2();
void DB_SysDatabaseCompleted();
void DB_SysDatabaseCompleted2();
void DB_SysWakeDatabase();
void DB_SysWakeDatabase2();
void DB_SysSyncDatabase();
bool DB_SysIsDatabaseThread();

// ---- test hooks -----------------------------------------------------------------------------------------

#ifdef BRANDVELL_TEST_HOOKS
void DB_ResetZonesForTest();
// One zone load on the calling thread, as the database thread runs it.
bool DB_TryLoadZoneForTest(const char* name, int flags);
// Loads bytes as a zone on the calling thread; false when the load raised an error (its message is in
// com_errorMessage).
bool DB_LoadZoneBytesForTest(const void* data, size_t size, const char* name, int flags);
// The database as before its first request: no zone, entry, pool record, string or zone memory.
void DB_ResetDatabaseForTest();
#endif
