// The actor's forms of the animation goal-weight calls.
#pragma once

#include "ai/actor.h"

struct actor_s;
struct DObj_s;
struct XAnimTree_s;
