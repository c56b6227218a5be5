// Placeholder until actor grenades are built: no actor holds a grenade.
#include "ai/ai_actor.h"

#include "core/call_trace.h"
