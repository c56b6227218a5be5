// Start-up sequence, frame loop, event loop and the engine's shut-down steps.
//
// Placeholder until the start-up sequence and frame loop are built: there are no other threads to
// wait for and no game to shut down.
#include "core/common.h"

void Com_SyncThreads()
{
}

void Com_ShutdownInternal(const char* finalmsg)
{
}

void Com_Close()
{
}

void Com_ShutdownEvents()
{
}

// Event data is never owned by the queue in this build.
void Com_FreeEvent(void* ptr)
{
}
