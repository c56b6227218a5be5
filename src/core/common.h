// Start-up sequence, frame loop, event loop and the engine's shut-down steps.
#pragma once

void Com_SyncThreads();
void Com_ShutdownInternal(const char* finalmsg);
void Com_Close();
void Com_ShutdownEvents();
void Com_FreeEvent(void* ptr);
