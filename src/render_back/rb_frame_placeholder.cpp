// The back end's start-up and per-level steps of later parts as far as the front end relies on them, with
// the least behaviour until the back end draws scenes: the sun and corona queries and the light visibility
// history are left alone, and the per-level calls are recorded.
#include "render_back/render_back.h"

#include "core/call_trace.h"

void RB_AllocSunSpriteQueries() {}

void RB_AllocCoronaSpriteQueries() {}

void RB_ResetCoronas()
{
    COM_TRACE_CALL();
}
