// The two mix stacks (bus-volume groups and rooms) and the rules they share: the highest active entry is
// heard; an entry set under an active higher one waits; the heard entry dropped hands over to the highest
// active one below it, or to entry 0, the base every caller falls back on.
#pragma once

#include "sound/snd_local.h"

constexpr int SND_BUS_VOL_PRIORITY_MAX = SND_BUS_VOL_GROUPS - 1;
constexpr int SND_ENVEFFECT_PRIORITY_MAX = SND_ENVEFFECT_SLOTS - 1;

// False, with an error print naming the caller and the stack, for a priority outside 0..max: it comes
// from a server command or a script as it was sent, and would index past the stack.
bool SND_MixPriorityValid(int priority, int max, const char* stack, const char* caller);

// Whether an entry above priority is active, so that one set at priority waits under it.
template <typename Entry, int N> bool SND_MixHiddenAbove(const Entry (&stack)[N], int priority)
{
    for (int higher = priority + 1; higher < N; ++higher)
        if (stack[higher].active)
            return true;
    return false;
}

// The entry heard once the one at priority is dropped.
template <typename Entry, int N> Entry* SND_MixHeardBelow(Entry (&stack)[N], int priority)
{
    for (int below = priority - 1; below >= 0; --below)
        if (stack[below].active)
            return &stack[below];
    return &stack[0];
}
