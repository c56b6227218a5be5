// Effects on client entities with the least behaviour until effects are built: detaching does nothing, and
// each call is recorded.
#include "effects/effects.h"

#include "core/call_trace.h"

void FX_MarkEntDetachAll(int, int)
{
    COM_TRACE_CALL();
}
