// What bullets ask of the AI, with the least behaviour until the AI's events are built: a line event
// reaches no actor (the call is traced).
#include "ai/ai_actor.h"

#include "core/call_trace.h"

void Actor_BroadcastLineEvent(gentity_s* originator, int event, int teamFlags, const float* start,
                              const float* end, float radiusSqrd)
{
    COM_TRACE_CALL();
}
