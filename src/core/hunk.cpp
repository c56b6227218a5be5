// Hunk, large locals and the file-data cache.
//
// The page allocator hands out runs of 64 KB pages of one MEM2 buffer. The hunk is one such run with a
// low end counting up from its base and a high end counting down from its top; each end has a
// permanent part and a temporary part above it. Committing zero-fills pages; nothing is ever returned.
#include "core/hunk.h"

#include "anim/xanim.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/files.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "platform/sys_services.h"

#include <cstddef>
#include <cstring>

uint8_t* s_hunkData;
int s_hunkTotal;
int s_hunkMaxUsed;
hunkUsed_t hunk_low;
hunkUsed_t hunk_high;

uint8_t* g_ZMemBuf;
static uint16_t g_pageAllocCount[ZMEM_PAGE_COUNT]; // at a block's first page: its page count
int g_pageFreeIndex;                               // no free page lies below it
int g_numPagesFree = ZMEM_PAGE_COUNT;
int g_minNumPagesFree = ZMEM_PAGE_COUNT;
// Pages whose every byte is zero while free: a hunk user clears what it wrote when it goes, so that the
// next commit of its pages (64 KB each, for a user that may have written a few hundred bytes) is free.
static bool g_pageKnownZero[ZMEM_PAGE_COUNT];

static fileData_s* com_fileDataHashTable[FILE_DATA_HASH_SIZE];
static fileData_s* com_hunkData;

static uint8_t* g_largeLocalBuf;
static int g_largeLocalPos;
static int g_largeLocalRightPos = LARGE_LOCAL_BUF_SIZE;
static bool g_largeLocalSyncInit;
static OSMutex g_largeLocalMutex;
static OSCond g_largeLocalCond;

#ifdef BRANDVELL_TEST_HOOKS
// The high end of MEM2 around the page buffer's taking, so that a test reset gives the buffer back when
// nothing was taken after it.
static uint32_t s_zmemHighBefore;
static uint32_t s_zmemHighAfter;
#endif

// Telemetry high-water counters.
constexpr int BLACKBOX_ZMEM_PAGES_USED = 6;
constexpr int BLACKBOX_HUNK_USED = 7;

constexpr int HUNK_ALIGN = 32;
constexpr int HUNK_TEMP_HIGH_ALIGN = 16;

static cmd_function_s Com_Meminfo_f_VAR;
static cmd_function_s Com_PMeminfo_f_VAR;

static uintptr_t Hunk_RoundUp(uintptr_t value, uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

static uintptr_t Hunk_RoundDown(uintptr_t value, uintptr_t alignment)
{
    return value & ~(alignment - 1);
}

// ---- pages -----------------------------------------------------------------------------------------

void* Z_VirtualReserve(int size, const char* name)
{
    Sys_EnterCriticalSection(CRITSECT_VIRTUAL_PAGES);
    if (!g_ZMemBuf)
    {
#ifdef BRANDVELL_TEST_HOOKS
        s_zmemHighBefore = g_mem2.prim[PHYS_ALLOC_HIGH].pos;
#endif
        g_ZMemBuf =
            (uint8_t*)PMem_AllocNamed(ZMEM_BUF_SIZE, 128, PHYS_MEM2, PHYS_ALLOC_HIGH, "ZMEM_BUF", TRACK_ZMEM);
        memset(g_pageKnownZero, 0, sizeof(g_pageKnownZero));
#ifdef BRANDVELL_TEST_HOOKS
        s_zmemHighAfter = g_mem2.prim[PHYS_ALLOC_HIGH].pos;
#endif
    }
    int pages = (size + ZMEM_PAGE_SIZE - 1) / ZMEM_PAGE_SIZE;
    if (pages < 1)
        pages = 1;
    int run = 0;
    int runStart = g_pageFreeIndex;
    bool passedBlock = false;
    int page = g_pageFreeIndex;
    while (run < pages)
    {
        if (page >= ZMEM_PAGE_COUNT)
        {
            Sys_LeaveCriticalSection(CRITSECT_VIRTUAL_PAGES);
            return nullptr;
        }
        if (g_pageAllocCount[page])
        {
            page += g_pageAllocCount[page];
            run = 0;
            passedBlock = true;
            continue;
        }
        if (!run)
            runStart = page;
        ++run;
        ++page;
    }
    if (!passedBlock)
        g_pageFreeIndex = runStart + pages;
    g_pageAllocCount[runStart] = (uint16_t)pages;
    g_numPagesFree -= pages;
    Blackbox_HighWaterMark(BLACKBOX_ZMEM_PAGES_USED, (ZMEM_PAGE_COUNT - g_numPagesFree) * ZMEM_PAGE_SIZE);
    if (g_numPagesFree < g_minNumPagesFree)
        g_minNumPagesFree = g_numPagesFree;
    Sys_LeaveCriticalSection(CRITSECT_VIRTUAL_PAGES);
    return g_ZMemBuf + (size_t)runStart * ZMEM_PAGE_SIZE;
}

// Zero-fills the pages of [from, to), both on page bounds, that are not known to be zero already; once
// committed, a page's bytes are its owner's to write.
static void Z_ZeroPagesForCommit(uint8_t* from, uint8_t* to)
{
    for (uint8_t* page = from; page < to; page += ZMEM_PAGE_SIZE)
    {
        bool* knownZero = &g_pageKnownZero[(page - g_ZMemBuf) / ZMEM_PAGE_SIZE];
        if (!*knownZero)
            memset(page, 0, ZMEM_PAGE_SIZE);
        *knownZero = false;
    }
}

int Z_TryVirtualCommitInternal(void* ptr, int size)
{
    Z_ZeroPagesForCommit((uint8_t*)ptr, (uint8_t*)ptr + Hunk_RoundUp((uintptr_t)size, ZMEM_PAGE_SIZE));
    UpdateMemStats();
    return 1;
}

void Z_VirtualCommitInternal(void* ptr, int size)
{
    if (!Z_TryVirtualCommitInternal(ptr, size))
        Sys_OutOfMemErrorInternal("com_memory", __LINE__);
}

void Z_VirtualDecommitInternal(void* ptr, int size) {}

void Z_VirtualFreeInternal(void* ptr)
{
    Sys_EnterCriticalSection(CRITSECT_VIRTUAL_PAGES);
    int page = (int)(((uint8_t*)ptr - g_ZMemBuf) / ZMEM_PAGE_SIZE);
    g_numPagesFree += g_pageAllocCount[page];
    g_pageAllocCount[page] = 0;
    if (page < g_pageFreeIndex)
        g_pageFreeIndex = page;
    UpdateMemStats();
    Sys_LeaveCriticalSection(CRITSECT_VIRTUAL_PAGES);
}

// Frees a block of Z_VirtualAllocInternal (every page committed) whose owner wrote only its first
// `writtenBytes`: those are cleared, so its pages go back known zero and their next commit is free (a
// file's buffer is a 64 KB page for a text of a few hundred bytes).
void Z_VirtualFreeWrittenInternal(void* ptr, int writtenBytes)
{
    uint8_t* base = (uint8_t*)ptr;
    int page = (int)((base - g_ZMemBuf) / ZMEM_PAGE_SIZE);
    int pages = g_pageAllocCount[page];
    if (writtenBytes > pages * ZMEM_PAGE_SIZE)
        writtenBytes = pages * ZMEM_PAGE_SIZE;
    memset(base, 0, (size_t)writtenBytes);
    for (int i = 0; i < pages; ++i)
        g_pageKnownZero[page + i] = true;
    Z_VirtualFreeInternal(base);
}

void* Z_TryVirtualAllocInternal(int size)
{
    void* buf = Z_VirtualReserve(size, nullptr);
    if (buf)
        Z_VirtualCommitInternal(buf, size);
    return buf;
}

void* Z_VirtualAllocInternal(int size)
{
    void* buf = Z_TryVirtualAllocInternal(size);
    if (!buf)
        Sys_OutOfMemErrorInternal("com_memory", __LINE__);
    return buf;
}

// ---- hunk ------------------------------------------------------------------------------------------

static void Com_Meminfo_f()
{
    DumpMemStats(0);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

static void Com_PMeminfo_f() {}

void Com_InitHunkMemory()
{
    if (FS_LoadStack())
        Com_Error(ERR_FATAL, "Hunk initialization failed. File system load stack not zero");
    s_hunkTotal = HUNK_TOTAL_SIZE;
    s_hunkData = (uint8_t*)Z_VirtualReserve(s_hunkTotal, "Hunk");
    if (!s_hunkData)
        Sys_OutOfMemErrorInternal("com_memory", __LINE__);
    Hunk_Clear();
    Cmd_AddCommandInternal("meminfo", Com_Meminfo_f, &Com_Meminfo_f_VAR);
    Cmd_AddCommandInternal("pmeminfo", Com_PMeminfo_f, &Com_PMeminfo_f_VAR);
}

// Zero-fills [from, to) clipped to the hunk's free gap, so that no byte held by either end is touched.
static void Hunk_CommitRange(uintptr_t from, uintptr_t to, int lowUsed, int highUsed)
{
    uintptr_t gapStart = (uintptr_t)s_hunkData + (uintptr_t)lowUsed;
    uintptr_t gapEnd = (uintptr_t)s_hunkData + (uintptr_t)(s_hunkTotal - highUsed);
    if (from < gapStart)
        from = gapStart;
    if (to > gapEnd)
        to = gapEnd;
    if (from < to)
        memset((void*)from, 0, to - from);
}

static void Hunk_TrackUse()
{
    int use = hunk_low.temp + hunk_high.temp;
    if (use > s_hunkMaxUsed)
        s_hunkMaxUsed = use;
}

void* Hunk_AllocLowAlignInternal(int size, int alignment)
{
    int oldPermanent = hunk_low.permanent;
    int start = (int)Hunk_RoundUp((uintptr_t)hunk_low.permanent, (uintptr_t)alignment);
    hunk_low.permanent = start + size;
    hunk_low.temp = hunk_low.permanent;
    int use = hunk_low.permanent + hunk_high.temp;
    if (use > s_hunkMaxUsed)
        s_hunkMaxUsed = use;
    if (use > s_hunkTotal)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "Hunk_AllocLowAlign failed on %i bytes (total %i MB, low %i MB, high %i MB)",
                  size, s_hunkTotal / 0x100000, hunk_low.permanent / 0x100000, hunk_high.temp / 0x100000);
    uintptr_t base = (uintptr_t)s_hunkData;
    Hunk_CommitRange(Hunk_RoundUp(base + (uintptr_t)oldPermanent, ZMEM_PAGE_SIZE),
                     Hunk_RoundUp(base + (uintptr_t)hunk_low.permanent, ZMEM_PAGE_SIZE), oldPermanent,
                     hunk_high.temp);
    Blackbox_HighWaterMark(BLACKBOX_HUNK_USED, hunk_high.temp + hunk_low.temp);
    memset(s_hunkData + start, 0, (size_t)size);
    return s_hunkData + start;
}

void* Hunk_AllocLowInternal(int size)
{
    return Hunk_AllocLowAlignInternal(size, HUNK_ALIGN);
}

// Commits the pages the high end newly reaches: from the boundary at or below the new bottom to the
// one at or below the old bottom.
static void Hunk_CommitHigh(int oldUsed, int newUsed)
{
    uintptr_t top = (uintptr_t)s_hunkData + (uintptr_t)s_hunkTotal;
    Hunk_CommitRange(Hunk_RoundDown(top - (uintptr_t)newUsed, ZMEM_PAGE_SIZE),
                     Hunk_RoundDown(top - (uintptr_t)oldUsed, ZMEM_PAGE_SIZE), hunk_low.temp, oldUsed);
}

void* Hunk_AllocAlignInternal(int size, int alignment)
{
    int oldBottom = hunk_high.temp;
    hunk_high.permanent = (int)Hunk_RoundUp((uintptr_t)(hunk_high.permanent + size), (uintptr_t)alignment);
    hunk_high.temp = hunk_high.permanent;
    int use = hunk_low.temp + hunk_high.permanent;
    if (use > s_hunkMaxUsed)
        s_hunkMaxUsed = use;
    if (use > s_hunkTotal)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT "Hunk_AllocAlign failed on %i bytes (total %i MB, low %i MB, high %i MB)", size,
                  s_hunkTotal / 0x100000, hunk_low.temp / 0x100000, hunk_high.permanent / 0x100000);
    uint8_t* block = s_hunkData + s_hunkTotal - hunk_high.permanent;
    if (hunk_high.permanent > oldBottom)
        Hunk_CommitHigh(oldBottom, hunk_high.permanent);
    Blackbox_HighWaterMark(BLACKBOX_HUNK_USED, hunk_high.temp + hunk_low.temp);
    memset(block, 0, (size_t)size);
    return block;
}

void* Hunk_AllocInternal(int size)
{
    return Hunk_AllocAlignInternal(size, HUNK_ALIGN);
}

void* Hunk_AllocateTempMemoryHighInternal(int size)
{
    int oldBottom = hunk_high.temp;
    hunk_high.temp = (int)Hunk_RoundUp((uintptr_t)(hunk_high.temp + size), HUNK_TEMP_HIGH_ALIGN);
    int use = hunk_low.temp + hunk_high.temp;
    Hunk_TrackUse();
    if (use > s_hunkTotal)
        Com_Error(ERR_DROP,
                  PLAIN_TEXT
                  "Hunk_AllocateTempMemoryHigh: failed on %i bytes (total %i KB, low %i KB, high %i KB)",
                  size, s_hunkTotal / 1024, hunk_low.temp / 1024, hunk_high.temp / 1024);
    Hunk_CommitHigh(oldBottom, hunk_high.temp);
    Blackbox_HighWaterMark(BLACKBOX_HUNK_USED, hunk_high.temp + hunk_low.temp);
    return s_hunkData + s_hunkTotal - hunk_high.temp;
}

void Hunk_ClearTempMemory()
{
    hunk_low.temp = hunk_low.permanent;
}

void Hunk_ClearTempMemoryHigh()
{
    hunk_high.temp = hunk_high.permanent;
}

// Unlinks every cached record whose own storage lies in the region the hunk has just given back.
static void Hunk_ClearDataFor(fileData_s** link, uint8_t* low, uint8_t* high)
{
    while (*link)
    {
        fileData_s* rec = *link;
        if ((uint8_t*)rec >= low && (uint8_t*)rec < high)
        {
            if (rec->type == FILEDATA_ANIM_LIST)
                XAnimFreeList((XAnim_s*)rec->data);
            *link = rec->next;
        }
        else
        {
            link = &rec->next;
        }
    }
}

static void Hunk_ClearData()
{
    uint8_t* low = s_hunkData + hunk_low.permanent;
    uint8_t* high = s_hunkData + s_hunkTotal - hunk_high.permanent;
    for (fileData_s*& chain : com_fileDataHashTable)
        Hunk_ClearDataFor(&chain, low, high);
    Hunk_ClearDataFor(&com_hunkData, low, high);
}

int Hunk_SetMarkLow()
{
    return hunk_low.permanent;
}

void Hunk_ClearToMarkLow(int mark)
{
    hunk_low.permanent = mark;
    hunk_low.temp = mark;
    Hunk_ClearData();
}

void Hunk_Clear()
{
    hunk_low = {};
    hunk_high = {};
    Hunk_ClearData();
    Blackbox_HighWaterMark(BLACKBOX_HUNK_USED, 0);
}

bool Hunk_DataOnHunk(const void* data)
{
    return (const uint8_t*)data >= s_hunkData && (const uint8_t*)data < s_hunkData + s_hunkTotal;
}

// ---- growable allocators ---------------------------------------------------------------------------

static uint8_t* Hunk_UserDataStart(HunkUser* user)
{
    return (uint8_t*)Hunk_RoundUp((uintptr_t)(user + 1), HUNK_ALIGN);
}

HunkUser* Hunk_UserCreate(int maxSize, const char* name, bool fixed, bool tempMem, bool debugMem, int type)
{
    uint8_t* buf = (uint8_t*)Z_VirtualReserve(maxSize, name);
    if (!buf)
        Sys_OutOfMemErrorInternal("com_memory", __LINE__);
    Z_VirtualCommitInternal(buf, ZMEM_PAGE_SIZE);
    HunkUser* user = (HunkUser*)buf;
    user->current = user;
    user->next = nullptr;
    user->maxSize = maxSize;
    user->end = buf + maxSize;
    user->pos = Hunk_UserDataStart(user);
    user->locked = buf + Hunk_RoundUp((uintptr_t)(user->pos - buf), ZMEM_PAGE_SIZE);
    user->written = user->pos;
    user->name = name;
    user->fixed = fixed;
    user->tempMem = tempMem;
    user->debugMem = debugMem;
    user->type = type;
    return user;
}

void* Hunk_UserAlloc(HunkUser* user, int size, int alignment)
{
    HunkUser* r = user->current;
    uint8_t* start = (uint8_t*)Hunk_RoundUp((uintptr_t)r->pos, (uintptr_t)alignment);
    if (start + size > r->end)
    {
        if (user->fixed)
            Com_Error(ERR_FATAL, "Hunk_UserAlloc: out of memory");
        // A request that no fresh record could hold would grow the chain for ever.
        uintptr_t freshStart = Hunk_RoundUp((uintptr_t)sizeof(HunkUser), HUNK_ALIGN);
        if (Hunk_RoundUp(freshStart, (uintptr_t)alignment) + (uintptr_t)size > (uintptr_t)user->maxSize)
            Sys_OutOfMemErrorInternal("com_memory", __LINE__);
        HunkUser* grown =
            Hunk_UserCreate(user->maxSize, user->name, false, user->tempMem, user->debugMem, user->type);
        r->next = grown;
        user->current = grown;
        r = grown;
        start = (uint8_t*)Hunk_RoundUp((uintptr_t)r->pos, (uintptr_t)alignment);
    }
    r->pos = start + size;
    if (r->pos > r->written)
        r->written = r->pos;
    if (r->pos > r->locked)
    {
        uint8_t* base = (uint8_t*)r;
        uint8_t* newLocked = base + Hunk_RoundUp((uintptr_t)(r->pos - base), ZMEM_PAGE_SIZE);
        if (newLocked < r->locked + ZMEM_PAGE_SIZE)
            newLocked = r->locked + ZMEM_PAGE_SIZE;
        uint8_t* reservedEnd = base + Hunk_RoundUp((uintptr_t)r->maxSize, ZMEM_PAGE_SIZE);
        if (newLocked > reservedEnd)
            newLocked = reservedEnd;
        Z_ZeroPagesForCommit(r->locked, newLocked);
        r->locked = newLocked;
    }
    return start;
}

void* Hunk_UserAllocAlign(HunkUser* user, int size)
{
    int toLine = (int)((HUNK_ALIGN - ((uintptr_t)user->pos & (HUNK_ALIGN - 1))) & (HUNK_ALIGN - 1));
    if (size % 4 == 0)
    {
        if (toLine && toLine < 4)
            user->pos += toLine;
    }
    else if (size % 2 == 0 && toLine == 1)
    {
        user->pos += 1;
    }
    return Hunk_UserAlloc(user, size, 1);
}

void* Hunk_UserAllocAlignStrict(HunkUser* user, int size)
{
    if (size % 4 == 0)
        user->pos = (uint8_t*)Hunk_RoundUp((uintptr_t)user->pos, 4);
    else if (size % 2 == 0)
        user->pos = (uint8_t*)Hunk_RoundUp((uintptr_t)user->pos, 2);
    return Hunk_UserAlloc(user, size, 1);
}

void Hunk_UserSetPos(HunkUser* user, void* pos)
{
    user->pos = (uint8_t*)pos;
    if (user->pos > user->written)
        user->written = user->pos;
}

// Clears what the record's owner wrote (its header included) and gives its pages back known zero.
static void Hunk_UserFreeRecord(HunkUser* record)
{
    uint8_t* base = (uint8_t*)record;
    uint8_t* written = record->written;
    uint8_t* locked = record->locked;
    memset(base, 0, (size_t)(written - base));
    for (uint8_t* page = base; page < locked; page += ZMEM_PAGE_SIZE)
        g_pageKnownZero[(page - g_ZMemBuf) / ZMEM_PAGE_SIZE] = true;
    Z_VirtualFreeInternal(base);
}

void Hunk_UserDestroy(HunkUser* user)
{
    HunkUser* grown = user->next;
    while (grown)
    {
        HunkUser* next = grown->next;
        Hunk_UserFreeRecord(grown);
        grown = next;
    }
    Hunk_UserFreeRecord(user);
}

// ---- large locals ----------------------------------------------------------------------------------

void LargeLocal_StaticInit()
{
    if (!g_largeLocalBuf)
        g_largeLocalBuf = (uint8_t*)PMem_AllocNamed(LARGE_LOCAL_BUF_SIZE, 32, PHYS_MEM1, PHYS_ALLOC_HIGH,
                                                    "g_largeLocalBuf", TRACK_MISC);
}

static void LargeLocal_Sync()
{
    LargeLocal_StaticInit();
    if (!g_largeLocalSyncInit)
    {
        OSInitMutex(&g_largeLocalMutex);
        OSInitCond(&g_largeLocalCond);
        g_largeLocalSyncInit = true;
    }
}

// A request larger than the whole buffer would wait for ever.
static void LargeLocal_CheckSize(int size)
{
    if (size > LARGE_LOCAL_BUF_SIZE)
        Com_Error(ERR_FATAL, "LargeLocal: %i bytes (limit is %i)", size, LARGE_LOCAL_BUF_SIZE);
}

static int LargeLocalBegin(int size)
{
    LargeLocal_CheckSize(size);
    LargeLocal_Sync();
    OSLockMutex(&g_largeLocalMutex);
    while (g_largeLocalPos + size > g_largeLocalRightPos)
        OSWaitCond(&g_largeLocalCond, &g_largeLocalMutex);
    int start = g_largeLocalPos;
    g_largeLocalPos += size;
    OSUnlockMutex(&g_largeLocalMutex);
    return start;
}

static int LargeLocalBeginRight(int size)
{
    LargeLocal_CheckSize(size);
    LargeLocal_Sync();
    OSLockMutex(&g_largeLocalMutex);
    // The right end may meet the left end: a block of the whole buffer fits an empty one.
    while (g_largeLocalRightPos - size < g_largeLocalPos)
        OSWaitCond(&g_largeLocalCond, &g_largeLocalMutex);
    int start = g_largeLocalRightPos;
    g_largeLocalRightPos -= size;
    OSUnlockMutex(&g_largeLocalMutex);
    return start;
}

static void LargeLocalEnd(int startPos)
{
    OSLockMutex(&g_largeLocalMutex);
    g_largeLocalPos = startPos;
    OSSignalCond(&g_largeLocalCond);
    OSUnlockMutex(&g_largeLocalMutex);
}

static void LargeLocalEndRight(int startPos)
{
    OSLockMutex(&g_largeLocalMutex);
    g_largeLocalRightPos = startPos;
    OSSignalCond(&g_largeLocalCond);
    OSUnlockMutex(&g_largeLocalMutex);
}

LargeLocal::LargeLocal(int sizeParam)
{
    size = (sizeParam + 3) & ~3;
    startPos = Sys_IsMainThread() ? LargeLocalBegin(size) : LargeLocalBeginRight(size);
}

LargeLocal::~LargeLocal()
{
    if (Sys_IsMainThread())
        LargeLocalEnd(startPos);
    else
        LargeLocalEndRight(startPos);
}

void* LargeLocal::GetBuf() const
{
    return Sys_IsMainThread() ? g_largeLocalBuf + startPos : g_largeLocalBuf + startPos - size;
}

void LargeLocalReset()
{
    g_largeLocalPos = 0;
    g_largeLocalRightPos = LARGE_LOCAL_BUF_SIZE;
}

// ---- file-data cache -------------------------------------------------------------------------------

const char* Hunk_SetDataForFile(int type, const char* name, void* data, void* (*alloc)(int size))
{
    int hash = FS_HashFileName(name, FILE_DATA_HASH_SIZE);
    fileData_s* rec = (fileData_s*)alloc((int)(offsetof(fileData_s, name) + strlen(name) + 1));
    rec->data = data;
    rec->type = (uint8_t)type;
    strcpy(rec->name, name);
    rec->next = com_fileDataHashTable[hash];
    com_fileDataHashTable[hash] = rec;
    return rec->name;
}

void* Hunk_FindDataForFile(int type, const char* name)
{
    int hash = FS_HashFileName(name, FILE_DATA_HASH_SIZE);
    for (fileData_s* rec = com_fileDataHashTable[hash]; rec; rec = rec->next)
    {
        if (rec->type == type && !I_stricmp(name, rec->name))
            return rec->data;
    }
    return nullptr;
}

void Hunk_AddData(int type, void* data, void* (*alloc)(int size))
{
    fileData_s* rec = (fileData_s*)alloc((int)offsetof(fileData_s, name));
    rec->data = data;
    rec->type = (uint8_t)type;
    rec->next = com_hunkData;
    com_hunkData = rec;
}

// ---- shared strings --------------------------------------------------------------------------------

// User mask 0 and the memory-tree type of shared string copies.
constexpr unsigned int SHARED_STRING_USER = 0;
constexpr int SHARED_STRING_TYPE = 22;

const char* CopyStringInternal(const char* text, scriptInstance_t inst)
{
    return SL_ConvertToString(SL_GetString_(inst, text, SHARED_STRING_USER, SHARED_STRING_TYPE), inst);
}

void FreeStringInternal(const char* text, scriptInstance_t inst)
{
    // Id 0 is no string: dropping a reference there would damage the table's anchor.
    unsigned int id = SL_FindString(text, inst);
    if (id)
        SL_RemoveRefToString(inst, id);
}

void ReplaceStringInternal(const char** slot, const char* text, scriptInstance_t inst)
{
    const char* copy = CopyStringInternal(text, inst);
    if (*slot)
        FreeStringInternal(*slot, inst);
    *slot = copy;
}

// ---- debug memory ----------------------------------------------------------------------------------

void* Hunk_AllocDebugMem(int size)
{
    Com_Error(ERR_FATAL, "script debug info is not enabled");
    return nullptr;
}

void Hunk_FreeDebugMem(void* ptr)
{
    Com_Error(ERR_FATAL, "script debug info is not enabled");
}

void Hunk_ShutdownDebugMemory() {}

void Hunk_ResetDebugMem() {}

#ifdef BRANDVELL_TEST_HOOKS
void Hunk_ResetForTest()
{
    // Each start of the hunk takes a new page buffer from physical memory, which nothing else gives back
    // between fixtures that do not roll physical memory back; a buffer still the last thing taken from
    // its end goes back, so that one test program can start the hunk as often as its fixtures need.
    if (g_ZMemBuf && g_mem2.prim[PHYS_ALLOC_HIGH].pos == s_zmemHighAfter)
        g_mem2.prim[PHYS_ALLOC_HIGH].pos = s_zmemHighBefore;
    g_ZMemBuf = nullptr;
    memset(g_pageAllocCount, 0, sizeof(g_pageAllocCount));
    g_pageFreeIndex = 0;
    g_numPagesFree = ZMEM_PAGE_COUNT;
    g_minNumPagesFree = ZMEM_PAGE_COUNT;
    s_hunkData = nullptr;
    s_hunkTotal = 0;
    s_hunkMaxUsed = 0;
    hunk_low = {};
    hunk_high = {};
    memset(com_fileDataHashTable, 0, sizeof(com_fileDataHashTable));
    com_hunkData = nullptr;
    LargeLocalReset();
}
#endif
