// The actor's enemies and threats, as the scripts set and ask them.
#pragma once

#include "ai/actor.h"
#include "ai/ai_threat.h"
