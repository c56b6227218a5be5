// Engine threads: the seven slots, per-thread values and the thread-switch hook.
#pragma once

#include "host/os/os.h"

enum ThreadContext
{
    THREAD_CONTEXT_MAIN = 0,
    THREAD_CONTEXT_BACKEND = 1,
    THREAD_CONTEXT_SERVER = 2,
    THREAD_CONTEXT_CINEMATIC = 3,
    THREAD_CONTEXT_DATABASE = 4,
    THREAD_CONTEXT_ASYNC_SO = 5,
    THREAD_CONTEXT_TEXTURE_STREAM = 6,
};

// Thread-specific word 0 of every engine thread: this flag and the slot number.
constexpr uintptr_t THREAD_SPECIFIC_ENGINE_FLAG = 0x1000;

constexpr int THREAD_VALUE_COUNT = 4;
constexpr int THREAD_VALUE_VA = 1;
constexpr int THREAD_VALUE_COM_ERROR = 2;
constexpr int THREAD_VALUE_TRACE = 3;

void Sys_InitMainThread();
OSThread* Sys_GetCurrentThreadId();
bool Sys_IsMainThread();
void* Sys_GetValue(int valueIndex);
void Sys_SetValue(int valueIndex, void* data);
// The calling thread's slot: the low 12 bits of its thread-specific word (0 for a thread the engine
// did not create).
int Sys_GetThreadContext();
void Sys_Sleep(int msec);
