// The kx base library: allocation and fatal errors through the engine's callbacks, and its own small
// pool of thread records.
#include "core/kx_base.h"

#include "platform/sys_services.h"

#include <cstdio>
#include <cstring>

kxSystemCallbacks kxCurSystemCallbacks;
int kxMemAllocCounter;

const Float4 Float4_Zero = {0.0f, 0.0f, 0.0f, 0.0f};
const Float4 Float4_XAxis = {1.0f, 0.0f, 0.0f, 0.0f};
const Float4 Float4_YAxis = {0.0f, 1.0f, 0.0f, 0.0f};
const Float4 Float4_ZAxis = {0.0f, 0.0f, 1.0f, 0.0f};
unsigned char kxScratchpadLocked;

static OSThread kxThreads[KX_THREAD_COUNT];
// The stack of each record's last thread. Stacks come from the general heap and go back there when the
// record is reused: memory handed to the engine's base-library callbacks is never returned.
static void* kxThreadStacks[KX_THREAD_COUNT];
static int kxNextThread;

void kxSetSystemCallbacks(const kxSystemCallbacks* callbacks)
{
    kxCurSystemCallbacks = *callbacks;
}

// Without a memory callback the base library would fall back on expanded heaps that this program never
// sets up; the engine installs its callbacks before any base-library call, so there is nothing to find.
static void* vrxMemAllocGC(unsigned int size, unsigned int align, unsigned int flags)
{
    return nullptr;
}

void* kxMemAlloc(unsigned int size, unsigned int align, unsigned int flags)
{
    ++kxMemAllocCounter;
    void* block = kxCurSystemCallbacks.MemAlloc ? kxCurSystemCallbacks.MemAlloc(size, align, flags)
                                                : vrxMemAllocGC(size, align, flags);
    if (!block && !(flags & KX_ALLOC_MAY_FAIL))
        kxFatal("Memory allocation failed. %d bytes, %d align", (int)size, (int)align);
    return block;
}

void kxMemFree(void* ptr)
{
    --kxMemAllocCounter;
    if (kxCurSystemCallbacks.MemFree)
        kxCurSystemCallbacks.MemFree(ptr);
}

int kxFatalHandler(const char* text)
{
    if (kxCurSystemCallbacks.CriticalError)
    {
        kxCurSystemCallbacks.CriticalError(text);
        return 0;
    }
    return 1;
}

int kxFatal(const char* fmt, ...)
{
    char text[KX_FATAL_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return kxFatalHandler(text);
}

static bool kxThreadIsFree(OSThread* thread)
{
    return thread->state == 0 || OSIsThreadTerminated(thread);
}

OSThread* kxCreateThread(OSThreadStartFunction entry, void* param, const char* name, int priority,
                         unsigned int stackSize, unsigned int flags)
{
    int index = -1;
    for (int i = 0; i < KX_THREAD_COUNT; ++i)
    {
        int candidate = (kxNextThread + i) % KX_THREAD_COUNT;
        if (kxThreadIsFree(&kxThreads[candidate]))
        {
            index = candidate;
            break;
        }
    }
    // Re-creating a live thread's record would corrupt it; no caller ever holds four at once.
    if (index < 0)
        return nullptr;
    kxNextThread = (index + 1) % KX_THREAD_COUNT;
    OSThread* thread = &kxThreads[index];
    if (kxThreadStacks[index])
        Sys_HeapFree(kxThreadStacks[index]);
    uint8_t* stack = (uint8_t*)Sys_HeapAlloc(stackSize);
    kxThreadStacks[index] = stack;
    OSCreateThread(thread, entry, param, stack + stackSize, stackSize, priority, (uint16_t)(flags & 0xFFFF));
    OSResumeThread(thread);
    return thread;
}

#ifdef BRANDVELL_TEST_HOOKS
void kxResetForTest()
{
    memset(&kxCurSystemCallbacks, 0, sizeof(kxCurSystemCallbacks));
    kxMemAllocCounter = 0;
    for (int i = 0; i < KX_THREAD_COUNT; ++i)
    {
        if (kxThreadStacks[i])
            Sys_HeapFree(kxThreadStacks[i]);
        kxThreadStacks[i] = nullptr;
        memset(&kxThreads[i], 0, sizeof(kxThreads[i]));
    }
    kxNextThread = 0;
}
#endif
