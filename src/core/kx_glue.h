// Glue between the engine and its base library: the numbered critical sections, the base library's
// callbacks, the two path operations and the raw timer's unit.
#pragma once

#include "core/kx_base.h"

enum CriticalSection
{
    CRITSECT_CONSOLE = 1,
    CRITSECT_COM_ERROR = 3,
    CRITSECT_STATMON = 4,
    CRITSECT_KEY_BINDINGS = 13, // key-binding lookups from the menus, HUD and scripts
    CRITSECT_FX_VIS = 14,       // the effects' visibility-blocker buffers
    CRITSECT_PHYSICAL_MEMORY_LOW = 5,
    CRITSECT_PHYSICAL_MEMORY_HIGH = 6,
    CRITSECT_SERVER_DATABASE = 11,
    CRITSECT_DOBJ_ALLOC = 10,     // the animated-object slots
    CRITSECT_ALLOC_XANIM = 12,    // the anim-tree node pool's free ring
    CRITSECT_SCRIPT_STRING = 16,  // the canonical-string tables; re-entered while held
    CRITSECT_MEMORY_TREE = 17,    // the script memory trees; taken inside CRITSECT_SCRIPT_STRING
    CRITSECT_PHYSICS = 18,        // creating physics objects and reading their state
    CRITSECT_PHYSICS_UPDATE = 19, // the physics step; taken outside CRITSECT_PHYSICS
    CRITSECT_SOUND_PHYSICS = 22,  // the queue of physics impact sounds
    CRITSECT_CINEMATIC = 23,                       // the movie requests and the host step
    CRITSECT_CINEMATIC_TARGET_CHANGE_COMMAND = 24, // the request the movie thread takes
    CRITSECT_VIRTUAL_PAGES = 25,
    CRITSECT_IK_ALLOC = 26, // binding the IK state
    CRITSECT_KX_ALLOC = 27,
    CRITSECT_COMMAND_BUFFER = 40, // the command text buffers
    CRITSECT_CURVES = 41,         // claiming a curve of the pool
    CRITSECT_INFLATE_MEMORY = 42, // the inflate work memory's records
    CRITSECT_COUNT = 43,
};

// Sections 1 (printing), 3 (errors), 13 (key bindings), 18 (physics) and 23 and 24 (movies) are recursive
// locks of the operating system: a thread that waits for one gives up the processor. The others are empty: the
// processor runs one engine thread at a time and switches only at waits.
void Sys_EnterCriticalSection(CriticalSection critSect);
void Sys_LeaveCriticalSection(CriticalSection critSect);

// Holds a critical section for a scope, also while an error unwinds through it.
class CriticalSectionLock
{
  public:
    explicit CriticalSectionLock(CriticalSection critSect) : critSect_(critSect)
    {
        Sys_EnterCriticalSection(critSect_);
    }
    ~CriticalSectionLock() { Sys_LeaveCriticalSection(critSect_); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  private:
    CriticalSection critSect_;
};

// Installs the engine's callbacks in the base library; the two arguments are not used.
void Sys_SetupKXCallbacks(int unused0, int unused1);
// Names the next base-library allocation (start-up code only).
void Sys_SetAllocName(const char* name);

bool KX_ReadFile(const char* path, kxFileBuf* buf, unsigned int a, unsigned int b);
void KX_ReleaseFile(kxFileBuf* buf);
void KX_CriticalError(const char* text);
void KX_Warning(const char* text);
void KX_DebugPrint(const char* text);
// A zero-filled, 32-byte-aligned block from the high end of MEM1 (flag 0x80000) or MEM2.
void* KX_MemAlloc(unsigned int size, unsigned int alignment, unsigned int flags);
void* KX_MemRealloc(void* ptr, unsigned int size, unsigned int alignment, unsigned int flags);
void KX_MemFree(void* ptr);

// Length of one raw OS timer tick in milliseconds; set by InitTiming.
extern double msecPerRawTimerTick;
void InitTiming();

#ifdef BRANDVELL_TEST_HOOKS
// Frees every critical section, for a test that starts over after threads that held one are gone.
void Sys_ResetCriticalSectionsForTest();
// The name the last KX_MemAlloc passed to physical memory.
const char* KX_GetLastAllocNameForTest();
#endif
