// The kx base library: its system callback table, allocation, fatal errors, thread creation and the
// constant four-float vectors.
#pragma once

#include "core/kx_float4.h"
#include "core/q_shared.h"
#include "host/os/os.h"

struct kxFileBuf
{
    uint8_t* Buf;
    uint32_t Size;
    uint32_t UserData;
};

// A text with its hash, computed ahead. One the base library made owns its text (destroying it frees the
// text with kxMemFree); one a zone loads lives in the zone's memory.
struct ozmString
{
    char* Text;
    uint32_t Hash;
};

// Filled by the engine at the start of GameMain; the base library never decides where memory comes
// from itself.
struct kxSystemCallbacks
{
    bool (*ReadFile)(const char* path, kxFileBuf* buf, unsigned int a, unsigned int b);
    void (*ReleaseFile)(kxFileBuf* buf);
    void (*CriticalError)(const char* text);
    void (*Warning)(const char* text);
    void (*DebugPrint)(const char* text);
    void* (*MemAlloc)(unsigned int size, unsigned int alignment, unsigned int flags);
    void* (*MemRealloc)(void* ptr, unsigned int size, unsigned int alignment, unsigned int flags);
    void (*MemFree)(void* ptr);
};

// kxMemAlloc flags.
constexpr unsigned int KX_ALLOC_MAY_FAIL = 0x2;
constexpr unsigned int KX_ALLOC_MEM1 = 0x80000;

constexpr int KX_FATAL_TEXT_SIZE = 520;
constexpr int KX_THREAD_COUNT = 4;

extern kxSystemCallbacks kxCurSystemCallbacks;
extern int kxMemAllocCounter; // allocations minus frees made through the base library

void kxSetSystemCallbacks(const kxSystemCallbacks* callbacks);
void* kxMemAlloc(unsigned int size, unsigned int align, unsigned int flags);
void kxMemFree(void* ptr);
int kxFatal(const char* fmt, ...) PRINTF_LIKE(1, 2);
int kxFatalHandler(const char* text);
// Null when all four thread records hold live threads.
OSThread* kxCreateThread(OSThreadStartFunction entry, void* param, const char* name, int priority,
                         unsigned int stackSize, unsigned int flags);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the installed callbacks, the allocation count and the thread records.
void kxResetForTest();
#endif
