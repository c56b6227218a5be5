// The collision model's entry points, with the least behaviour until it is built: no clip map is ever
// loaded, so there is nothing to forget.
#include "collision/collision.h"

#include "core/call_trace.h"

void CM_Shutdown()
{
    COM_TRACE_CALL();
}
