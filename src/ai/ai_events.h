// The AI events that actors hear from each other.
#pragma once

#include "ai/actor_local.h"

// A point event at the sentient's origin to its own team, with the default radius.
void Actor_BroadcastTeamEvent(sentient_s* sentient, ai_event_t event);
