// Physical memory: the two banks taken once from the OS arenas and handed out by phase, without a heap.
#include "core/pmem.h"

#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/telemetry.h"
#include "platform/sys_services.h"

#include <climits>
#include <cstring>
#include <initializer_list>

// Hands out two banks of memory as stacks that grow towards each other, so an allocation just
// moves one end's position and freeing a phase moves it back. PMem_Init takes the arenas once and
// leaves "Globals" open at the high end. PMem_BeginAlloc records the position in both banks,
// PMem_Take advances it in one, PMem_EndAlloc samples the usage and PMem_Free restores the
// recorded position. Phases on one end have to be freed newest first.
PhysicalMemory g_mem;
PhysicalMemory g_mem2;

static bool g_physicalMemoryInit;
static unsigned g_alloc_type;
// Shortfall of the last allocation: positive when it failed.
static int g_overAllocatedSize;

// Telemetry high-water counters of the two banks' use.
constexpr int BLACKBOX_MEM1_USED = 2;
constexpr int BLACKBOX_MEM2_USED = 5;

static PhysicalMemory* PMem_Bank(unsigned memory)
{
    return memory == PHYS_MEM1 ? &g_mem : &g_mem2;
}

// The alignment must be a power of two, here and in AlignDn, since the mask is alignment - 1: with
// 128, 0x1001 becomes 0x1080 and 0x1080 stays.
void* AlignUp(void* ptr, int alignment)
{
    uintptr_t mask = (uintptr_t)alignment - 1;
    return (void*)(((uintptr_t)ptr + mask) & ~mask);
}

void* AlignDn(void* ptr, int alignment)
{
    return (void*)((uintptr_t)ptr & ~((uintptr_t)alignment - 1));
}

void PMem_InitPhysicalMemory(PhysicalMemory* pmem, const char* name, void* buf, uint32_t size)
{
    memset(pmem, 0, sizeof(*pmem));
    pmem->name = name;
    pmem->buf = (uint8_t*)buf;
    pmem->size = size;
    pmem->prim[PHYS_ALLOC_LOW].pos = 0;
    pmem->prim[PHYS_ALLOC_HIGH].pos = size;
    pmem->minFree = size;
}

// Rounds inwards, so the bank stays inside the arena; when the rounded bounds meet or cross, the
// size is 0 rather than a wrapped difference.
static void PMem_TakeArena(PhysicalMemory* pmem, const char* name, void* lo, void* hi)
{
    uint8_t* start = (uint8_t*)AlignUp(lo, PHYS_ARENA_ALIGN);
    uint8_t* end = (uint8_t*)AlignDn(hi, PHYS_ARENA_ALIGN);
    PMem_InitPhysicalMemory(pmem, name, start, end > start ? (uint32_t)(end - start) : 0);
}

void PMem_Init()
{
    if (g_physicalMemoryInit)
        return;
    // Set before the work, so a call that comes back here during the steps below returns at once.
    g_physicalMemoryInit = true;
    int mem1Reserve = 0;
    int mem2Reserve = 0;
    Wii_StealKXMemory(mem1Reserve, mem2Reserve);
    PMem_TakeArena(&g_mem, "mem1", OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    // The general heap sits at the start of MEM2's arena. A test reset of the host puts the arena's low
    // bound back over it while the heap stays, so skip any of its bytes the bound still covers.
    uint8_t* mem2Lo = (uint8_t*)OSGetMEM2ArenaLo();
    // The second probe looks 64 bytes ahead, so the scan also steps over a bound that lies just
    // short of the heap.
    while (MEMIsInExpHeap(gHeapMem2, mem2Lo) || MEMIsInExpHeap(gHeapMem2, mem2Lo + 64))
        mem2Lo += 32;
    PMem_TakeArena(&g_mem2, "mem2", mem2Lo, OSGetMEM2ArenaHi());
    PMem_BeginAlloc("Globals", PHYS_ALLOC_HIGH, TRACK_MISC);
}

static void PMem_OpenPhase(PhysicalMemoryPrim* prim, const char* name)
{
    prim->allocName = name;
    // A 33rd open phase is beyond what the engine ever holds; keep the end usable and stop recording.
    if (prim->allocListCount < PHYS_ALLOC_LIST_COUNT)
    {
        prim->allocList[prim->allocListCount].name = name;
        // The position before the phase's first block; freeing the phase puts the end back here.
        prim->allocList[prim->allocListCount].pos = prim->pos;
        ++prim->allocListCount;
    }
}

void PMem_BeginAlloc(const char* name, unsigned prim, EMemTrack memTrack)
{
    PMem_OpenPhase(&g_mem.prim[prim], name);
    PMem_OpenPhase(&g_mem2.prim[prim], name);
    g_alloc_type = prim;
}

// Changes the name but records no position, so blocks taken now belong to the newest recorded
// phase and are freed with it.
void PMem_ResumeAlloc(const char* name, unsigned prim, EMemTrack memTrack)
{
    g_mem.prim[prim].allocName = name;
    g_mem2.prim[prim].allocName = name;
    g_alloc_type = prim;
}

static uint32_t PMem_FreeAmount(const PhysicalMemory* pmem)
{
    return pmem->prim[PHYS_ALLOC_HIGH].pos - pmem->prim[PHYS_ALLOC_LOW].pos;
}

uint32_t PMem_PhysUsed(const PhysicalMemory* pmem)
{
    return pmem->size - PMem_FreeAmount(pmem);
}

// Ending a phase frees nothing: its list entry and blocks stay until PMem_Free. The lowest free
// amount is sampled here, not at each allocation.
void PMem_EndAlloc(const char* name, unsigned prim)
{
    g_mem.prim[prim].allocName = nullptr;
    g_mem2.prim[prim].allocName = nullptr;
    Blackbox_HighWaterMark(BLACKBOX_MEM1_USED, (int)PMem_PhysUsed(&g_mem));
    Blackbox_HighWaterMark(BLACKBOX_MEM2_USED, (int)PMem_PhysUsed(&g_mem2));
    for (PhysicalMemory* pmem : {&g_mem, &g_mem2})
    {
        uint32_t freeAmount = PMem_FreeAmount(pmem);
        if (freeAmount < pmem->minFree)
            pmem->minFree = freeAmount;
    }
}

static int PMem_ClampShortfall(int64_t shortfall)
{
    return shortfall > INT_MAX ? INT_MAX : (int)shortfall;
}

// The alignment is applied to the offset; it aligns the address too because PMem_Init starts both
// banks on a 128-byte boundary, which holds for powers of two up to 128.
static uint8_t* PMem_Take(unsigned size, unsigned alignment, unsigned memory, unsigned prim)
{
    PMem_Init();
    PhysicalMemory* pmem = PMem_Bank(memory);
    CriticalSection critSect = (CriticalSection)(CRITSECT_PHYSICAL_MEMORY_LOW + (int)prim);
    Sys_EnterCriticalSection(critSect);
    // 64-bit arithmetic: a request near 4 GB must fail, not wrap around into a small one.
    int64_t lowPos = pmem->prim[PHYS_ALLOC_LOW].pos;
    int64_t highPos = pmem->prim[PHYS_ALLOC_HIGH].pos;
    int64_t mask = (int64_t)alignment - 1;
    int64_t start;
    if (prim == PHYS_ALLOC_LOW)
    {
        // With lowPos 100, size 50 and alignment 32, start is 128 and end 178; the 28 bytes
        // skipped come back when the phase is freed.
        start = (lowPos + mask) & ~mask;
        int64_t end = start + size;
        int64_t shortfall = end - highPos;
        g_overAllocatedSize = PMem_ClampShortfall(shortfall);
        if (shortfall > 0)
        {
            Sys_LeaveCriticalSection(critSect);
            Com_PrintError(CON_CHANNEL_SYSTEM,
                           "Need %i more bytes of '%s' physical ram for alloc to succeed\n",
                           g_overAllocatedSize, pmem->name);
            Sys_OutOfMemErrorInternal("physicalmemory", __LINE__);
        }
        pmem->prim[PHYS_ALLOC_LOW].pos = (uint32_t)end;
    }
    else
    {
        // The size comes off first, then the result is rounded down: highPos 1000, size 50 and
        // alignment 32 give 950, then 928. Too large a request goes negative and still fails:
        // highPos 100 and size 200 give -128, a shortfall of 128 when lowPos is 0.
        start = (highPos - (int64_t)size) & ~mask;
        int64_t shortfall = lowPos - start;
        g_overAllocatedSize = PMem_ClampShortfall(shortfall);
        if (shortfall > 0)
        {
            Sys_LeaveCriticalSection(critSect);
            Sys_OutOfMemErrorInternal("physicalmemory", __LINE__);
        }
        pmem->prim[PHYS_ALLOC_HIGH].pos = (uint32_t)start;
    }
    Sys_LeaveCriticalSection(critSect);
    return pmem->buf + start;
}

void* PMem_AllocNamed(unsigned size, unsigned alignment, unsigned memory, unsigned prim, const char* name,
                      EMemTrack memTrack)
{
    uint8_t* block = PMem_Take(size, alignment, memory, prim);
    Com_Memset(block, 0, (int)size);
    return block;
}

void* PMem_AllocNamedUncleared(unsigned size, unsigned alignment, unsigned memory, unsigned prim,
                               const char* name, EMemTrack memTrack)
{
    return PMem_Take(size, alignment, memory, prim);
}

// Searches from the oldest phase up, so of two phases with one name the older is found. A name
// that is not on the list changes nothing.
static void PMem_FreeInPrim(PhysicalMemoryPrim* prim, const char* name)
{
    uint32_t index;
    for (index = 0; index < prim->allocListCount; ++index)
    {
        if (prim->allocList[index].name && !strcmp(prim->allocList[index].name, name))
            break;
    }
    if (index == prim->allocListCount)
        return;
    prim->allocList[index].name = nullptr;
    // Moving the end back to an older phase would also give away the blocks of the newer ones.
    // With A opened at 0 and B at 4096 on the low end, B goes first and sets the end to 4096, then
    // A sets it to 0.
    if (index != prim->allocListCount - 1)
        Com_Error(ERR_FATAL, "free does not match allocation");
    while (prim->allocListCount && !prim->allocList[prim->allocListCount - 1].name)
    {
        --prim->allocListCount;
        prim->pos = prim->allocList[prim->allocListCount].pos;
    }
}

void PMem_Free(const char* name, unsigned prim)
{
    PMem_FreeInPrim(&g_mem.prim[prim], name);
    PMem_FreeInPrim(&g_mem2.prim[prim], name);
}

const char* PMem_GetAllocName(unsigned prim)
{
    return g_mem.prim[prim].allocName;
}

uint32_t PMem_GetFreeAmount()
{
    return PMem_FreeAmount(&g_mem);
}

uint32_t PMem_GetFreeMem2Amount()
{
    return PMem_FreeAmount(&g_mem2);
}

uint32_t PMem_GetMinFreeAmount()
{
    return g_mem.minFree;
}

uint32_t PMem_GetMinFreeMem2Amount()
{
    return g_mem2.minFree;
}

int PMem_GetOverAllocatedSize()
{
    return g_overAllocatedSize;
}

#ifdef BRANDVELL_TEST_HOOKS
static uint32_t s_resetCount;

void PMem_ResetForTest()
{
    ++s_resetCount;
    PMem_Init();
    // The bank's own fields are passed by value, so they survive the memset that clears the
    // record.
    PMem_InitPhysicalMemory(&g_mem, g_mem.name, g_mem.buf, g_mem.size);
    PMem_InitPhysicalMemory(&g_mem2, g_mem2.name, g_mem2.buf, g_mem2.size);
    g_overAllocatedSize = 0;
    PMem_BeginAlloc("Globals", PHYS_ALLOC_HIGH, TRACK_MISC);
}

uint32_t PMem_ResetCountForTest()
{
    return s_resetCount;
}

PMemMarkForTest PMem_MarkForTest(unsigned prim)
{
    return {{g_mem.prim[prim].allocListCount, g_mem2.prim[prim].allocListCount}, s_resetCount};
}

void PMem_FreeToMarkForTest(const PMemMarkForTest& mark, unsigned prim)
{
    if (mark.resetCount != s_resetCount)
        return;
    PhysicalMemory* banks[] = {&g_mem, &g_mem2};
    for (int bank = 0; bank < 2; ++bank)
    {
        PhysicalMemoryPrim* end = &banks[bank]->prim[prim];
        if (end->allocListCount <= mark.count[bank])
            continue;
        // The entry at the mark's count is the first phase opened after it, so its position undoes
        // the later ones too: with a mark of 2 and 4 phases open, allocList[2].pos is restored and
        // the count drops to 2.
        end->pos = end->allocList[mark.count[bank]].pos;
        end->allocListCount = mark.count[bank];
        end->allocName = nullptr;
    }
}
#endif
