// Glue between the engine and its base library: the numbered critical sections.
#include "core/kx_glue.h"

void Sys_EnterCriticalSection(CriticalSection critSect)
{
}

void Sys_LeaveCriticalSection(CriticalSection critSect)
{
}
