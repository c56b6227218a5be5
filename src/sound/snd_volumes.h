// The priority ranges of the two mix stacks, for the callers that pass a priority from outside.
#pragma once

#include "sound/snd_local.h"

constexpr int SND_BUS_VOL_PRIORITY_MAX = SND_BUS_VOL_GROUPS - 1;
constexpr int SND_ENVEFFECT_PRIORITY_MAX = SND_ENVEFFECT_SLOTS - 1;
