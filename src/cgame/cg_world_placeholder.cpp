// What the client's traces call of unbuilt work (the client dynamic entities), with the least behaviour:
// no dynamic entity stands in a moving box's way.
#include "cgame/cg_world.h"

#include "core/call_trace.h"

void DynEntCl_ClipMoveTrace(const moveclip_t*, trace_t*) {}

