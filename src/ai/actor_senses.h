// What an actor knows and sees of the sentients around it, and its enemy.
#pragma once

#include "ai/actor_events.h"
#include "ai/ai_senses.h"
#include "ai/ai_threat.h"
