// Glue between the engine and its base library: critical sections, the callbacks that route the base
// library's memory to physical memory, and the raw timer's unit.
#include "core/kx_glue.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "host/os/os.h"
#include "host/os/os_control.h"

#include <cstring>

double msecPerRawTimerTick;
static const char* allocName;

#ifdef BRANDVELL_TEST_HOOKS
static char kxLastAllocName[256];
#endif

// One simulated processor runs one engine thread at a time and switches only at waits, sleeps, yields
// and the other OS switch points. Most sections hold no such point, so there is nothing to lock; the
// printing, error, key-binding and physics sections are held across work that may wait, and are real
// locks. So are the movie sections: the host step holds one across its waits for the movie thread, and
// the request fields they guard are shared with that thread. An OS mutex gives up the processor while it waits, so no host lock is held across a switch.
// An interrupt cannot wait: it runs between threads and takes none of them.
static OSMutex s_sectionLocks[CRITSECT_COUNT];

static bool Sys_IsLockedSection(CriticalSection critSect)
{
    return critSect == CRITSECT_CONSOLE || critSect == CRITSECT_COM_ERROR ||
           critSect == CRITSECT_KEY_BINDINGS || critSect == CRITSECT_PHYSICS || critSect == CRITSECT_CINEMATIC ||
           critSect == CRITSECT_CINEMATIC_TARGET_CHANGE_COMMAND;
}

void Sys_EnterCriticalSection(CriticalSection critSect)
{
    if (Sys_IsLockedSection(critSect) && !OSHostInInterrupt())
        OSLockMutex(&s_sectionLocks[critSect]);
}

void Sys_LeaveCriticalSection(CriticalSection critSect)
{
    if (Sys_IsLockedSection(critSect) && !OSHostInInterrupt())
        OSUnlockMutex(&s_sectionLocks[critSect]);
}

#ifdef BRANDVELL_TEST_HOOKS
void Sys_ResetCriticalSectionsForTest()
{
    for (OSMutex& lock : s_sectionLocks)
        lock = OSMutex{};
}
#endif

bool KX_ReadFile(const char* path, kxFileBuf* buf, unsigned int a, unsigned int b)
{
    Com_Error(ERR_FATAL, "no implementation");
    return false;
}

void KX_ReleaseFile(kxFileBuf* buf)
{
    Com_Error(ERR_FATAL, "no implementation");
}

void* KX_MemRealloc(void* ptr, unsigned int size, unsigned int alignment, unsigned int flags)
{
    Com_Error(ERR_FATAL, "no implementation");
    return nullptr;
}

void KX_MemFree(void* ptr)
{
    Com_Error(ERR_FATAL, "no implementation (KX_MemFree)");
}

void KX_CriticalError(const char* text) {}

void KX_Warning(const char* text)
{
    Com_PrintWarning(CON_CHANNEL_CLIENT, "KX Warning: %s\n", text);
}

void KX_DebugPrint(const char* text)
{
    OSReport("%s", text);
}

void* KX_MemAlloc(unsigned int size, unsigned int alignment, unsigned int flags)
{
    Sys_EnterCriticalSection(CRITSECT_KX_ALLOC);
    const char* name = allocName;
    if (!name)
    {
        const char* phase = PMem_GetAllocName(PHYS_ALLOC_HIGH);
        name = va("%s.KX_MemAlloc", phase ? phase : "");
    }
#ifdef BRANDVELL_TEST_HOOKS
    I_strncpyz(kxLastAllocName, name, sizeof(kxLastAllocName));
#endif
    unsigned int memory = (flags & KX_ALLOC_MEM1) ? PHYS_MEM1 : PHYS_MEM2;
    void* block = PMem_AllocNamed(size, 32, memory, PHYS_ALLOC_HIGH, name, TRACK_KX);
    allocName = nullptr;
    Sys_LeaveCriticalSection(CRITSECT_KX_ALLOC);
    return block;
}

void Sys_SetAllocName(const char* name)
{
    allocName = name;
}

void Sys_SetupKXCallbacks(int unused0, int unused1)
{
    kxSystemCallbacks callbacks = {KX_ReadFile,   KX_ReleaseFile, KX_CriticalError, KX_Warning,
                                   KX_DebugPrint, KX_MemAlloc,    KX_MemRealloc,    KX_MemFree};
    kxSetSystemCallbacks(&callbacks);
}

void InitTiming()
{
    msecPerRawTimerTick = 1.0 / (double)OS_TICKS_PER_MSEC;
}

#ifdef BRANDVELL_TEST_HOOKS
const char* KX_GetLastAllocNameForTest()
{
    return kxLastAllocName;
}
#endif
