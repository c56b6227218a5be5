// Engine threads: the seven slots, per-thread values and the thread-switch hook.
#include "core/threads.h"

#include "core/q_shared.h"

static OSThread* threadId[THREAD_CONTEXT_COUNT];
static void* g_threadValues[THREAD_CONTEXT_COUNT][THREAD_VALUE_COUNT];

void Sys_InitMainThread()
{
    threadId[THREAD_CONTEXT_MAIN] = OSGetCurrentThread();
    OSSetThreadSpecific(0, reinterpret_cast<void*>(THREAD_SPECIFIC_ENGINE_FLAG | THREAD_CONTEXT_MAIN));
    Com_InitThreadData(THREAD_CONTEXT_MAIN);
}

OSThread* Sys_GetCurrentThreadId()
{
    return OSGetCurrentThread();
}

bool Sys_IsMainThread()
{
    return Sys_GetCurrentThreadId() == threadId[THREAD_CONTEXT_MAIN];
}

int Sys_GetThreadContext()
{
    auto word = reinterpret_cast<uintptr_t>(OSGetThreadSpecific(0));
    int slot = static_cast<int>(word & 0xFFF);
    return slot < THREAD_CONTEXT_COUNT ? slot : THREAD_CONTEXT_MAIN;
}

void* Sys_GetValue(int valueIndex)
{
    return g_threadValues[Sys_GetThreadContext()][valueIndex];
}

void Sys_SetValue(int valueIndex, void* data)
{
    g_threadValues[Sys_GetThreadContext()][valueIndex] = data;
}

void Sys_Sleep(int msec)
{
    OSSleepTicks(OSMillisecondsToTicks(msec));
}
