// Effects on client entities with the least behaviour until effects are built: no effect runs, so a
// handle finds none, and each call is recorded.
#include "effects/effects.h"

#include "core/call_trace.h"

void FX_MarkEntDetachAll(int, int)
{
    COM_TRACE_CALL();
}

FxEffect* UniqueHandleToEffect(int, unsigned int)
{
    COM_TRACE_CALL();
    return nullptr;
}

void FX_ThroughWithEffect(int, FxEffect*, bool)
{
    COM_TRACE_CALL();
}
