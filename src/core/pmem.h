// Physical memory: the two banks, each a low and a high stack of named phases that grow towards each
// other. Memory is given back only by closing a phase.
#pragma once

#include <cstdint>

enum EMemTrack
{
    TRACK_DEBUG,
    TRACK_DEBUG_MEM,
    TRACK_HUNK,
    TRACK_BINARIES,
    TRACK_MISC_SWAP,
    TRACK_DELIMITER1,
    TRACK_AI,
    TRACK_AI_NODES,
    TRACK_SCRIPT,
    TRACK_FX,
    TRACK_NETWORK_ENTITY,
    TRACK_MISC,
    TRACK_FASTFILE,
    TRACK_ANIMATION,
    TRACK_WORLD_GLOBALS,
    TRACK_SOUND_GLOBALS,
    TRACK_DB_REGISTRY,
    TRACK_WII_SOUND_GLOBALS,
    TRACK_SOUND,
    TRACK_WII_SOUND,
    TRACK_DELIMITER2,
    TRACK_RENDERER_GLOBALS,
    TRACK_RENDERER_IMAGES,
    TRACK_RENDERER_WORLD,
    TRACK_RENDERER_MODELS,
    TRACK_RENDERER_MISC,
    TRACK_RENDERER_TOTAL,
    TRACK_CINEMATICS,
    TRACK_DELIMITER3,
    TRACK_COLLISION_MISC,
    TRACK_COLLISION_BRUSH,
    TRACK_COLLISION_MODEL_TRI,
    TRACK_COLLISION_TERRAIN,
    TRACK_COLLISION_TOTAL,
    TRACK_PHYSICS,
    TRACK_MAP_ENTS,
    TRACK_TEMP,
    TRACK_DELIMITER4,
    TRACK_LOCALIZATION,
    TRACK_FLAME,
    TRACK_UI,
    TRACK_KX = 41,
    TRACK_ZMEM = 42,
    TRACK_FIREMANAGER = 44, // 43 has no user
    TRACK_PROFILE,
    TRACK_WATERSIM,
    TRACK_CLIENT,
    TRACK_CONSOLE_IMAGES,
    TRACK_DELIMITER5,
    TRACK_NONE = 50,
    TRACK_COUNT = 51,
};

// Memories and ends ("prims").
constexpr unsigned PHYS_MEM1 = 0;
constexpr unsigned PHYS_MEM2 = 1;
constexpr unsigned PHYS_ALLOC_LOW = 0;  // grows upwards from offset 0
constexpr unsigned PHYS_ALLOC_HIGH = 1; // grows downwards from the bank's size

// Phases an end can hold open at once.
constexpr int PHYS_ALLOC_LIST_COUNT = 32;
// Both ends of both banks are aligned to this when the banks are taken from the OS arenas.
constexpr int PHYS_ARENA_ALIGN = 128;

struct PhysicalMemoryAllocation
{
    const char* name; // null once the phase is freed (while an older phase still holds the end)
    uint32_t pos;     // the end's offset when the phase opened
};

struct PhysicalMemoryPrim
{
    const char* allocName; // the phase open in this end, null when none
    uint32_t allocListCount;
    uint32_t pos; // low: first free byte; high: first used byte (offsets from buf)
    PhysicalMemoryAllocation allocList[PHYS_ALLOC_LIST_COUNT];
};

// Invariant: prim[0].pos <= prim[1].pos; free bytes are their difference.
struct PhysicalMemory
{
    const char* name;
    uint8_t* buf;
    PhysicalMemoryPrim prim[2];
    uint32_t size;
    uint32_t minFree; // lowest free amount seen at a phase end
};

extern PhysicalMemory g_mem;
extern PhysicalMemory g_mem2;

void PMem_Init();
void PMem_InitPhysicalMemory(PhysicalMemory* pmem, const char* name, void* buf, uint32_t size);
void PMem_BeginAlloc(const char* name, unsigned prim, EMemTrack memTrack);
void PMem_ResumeAlloc(const char* name, unsigned prim, EMemTrack memTrack);
void PMem_EndAlloc(const char* name, unsigned prim);
// Returns a zero-filled block; running out stops the program with the out-of-memory error.
void* PMem_AllocNamed(unsigned size, unsigned alignment, unsigned memory, unsigned prim, const char* name,
                      EMemTrack memTrack);
// The same without the zero fill, for a caller that writes every byte it later reads (the zone loader:
// zeroing block memory that the load overwrites cost as much as a tenth of the load).
void* PMem_AllocNamedUncleared(unsigned size, unsigned alignment, unsigned memory, unsigned prim,
                               const char* name, EMemTrack memTrack);
void PMem_Free(const char* name, unsigned prim);
const char* PMem_GetAllocName(unsigned prim);
uint32_t PMem_GetFreeAmount();
uint32_t PMem_GetFreeMem2Amount();
uint32_t PMem_GetMinFreeAmount();
uint32_t PMem_GetMinFreeMem2Amount();
int PMem_GetOverAllocatedSize();
uint32_t PMem_PhysUsed(const PhysicalMemory* pmem);

void* AlignUp(void* ptr, int alignment);
void* AlignDn(void* ptr, int alignment);

#ifdef BRANDVELL_TEST_HOOKS
// Rolls both banks back to their state right after PMem_Init ("Globals" open in the high end); the
// banks keep their place, so the arenas are not taken again.
void PMem_ResetForTest();
// How many times the banks were rolled back: a record of their phase lists (a count of open phases) taken
// before the last roll-back describes lists that are gone, whose places new phases have since taken.
uint32_t PMem_ResetCountForTest();
// The open phases of one end of both banks, to give back at once everything opened above them later,
// whatever names those phases had (a test reset clears the zone names phases are freed by).
struct PMemMarkForTest
{
    uint32_t count[2];
    uint32_t resetCount;
};
PMemMarkForTest PMem_MarkForTest(unsigned prim);
// Frees every phase opened on the end since the mark; nothing when the banks were rolled back since.
void PMem_FreeToMarkForTest(const PMemMarkForTest& mark, unsigned prim);
#endif
