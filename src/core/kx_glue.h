// Glue between the engine and its base library: the numbered critical sections.
#pragma once

enum CriticalSection
{
    CRITSECT_CONSOLE = 1,
    CRITSECT_COM_ERROR = 3,
    CRITSECT_PHYSICAL_MEMORY_LOW = 5,
    CRITSECT_PHYSICAL_MEMORY_HIGH = 6,
    CRITSECT_SERVER_DATABASE = 11,
    CRITSECT_VIRTUAL_PAGES = 25,
    CRITSECT_KX_ALLOC = 27,
    CRITSECT_COUNT = 32,
};

// Empty in this build: the processor runs one engine thread at a time and switches only at waits.
void Sys_EnterCriticalSection(CriticalSection critSect);
void Sys_LeaveCriticalSection(CriticalSection critSect);
