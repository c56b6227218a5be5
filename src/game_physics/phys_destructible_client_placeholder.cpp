// The client's destructibles with the least behaviour until they are built: the table is 256 slots that
// hold nothing, so a destructible is only its slot's address and its number; a blast on one is recorded.
#include "game_physics/phys_destructible_client.h"

#include "core/call_trace.h"
#include "game_physics/phys_destructible.h"

#include <cstdint>

namespace
{
// One byte per slot stands for the slot's record; the byte past the last slot stands for a record
// outside the table, whose number is 257.
unsigned char cg_destructibleSlots[MAX_DESTRUCTIBLES + 1];
} // namespace

int CG_GetDestructibleIndex(const Destructible* destructible)
{
    const auto at = reinterpret_cast<uintptr_t>(destructible);
    const auto base = reinterpret_cast<uintptr_t>(cg_destructibleSlots);
    return static_cast<int>(at - base) + 1;
}

Destructible* CG_GetDestructibleByIndex(int index)
{
    if (index < 1 || index > MAX_DESTRUCTIBLES)
        return nullptr;
    return reinterpret_cast<Destructible*>(&cg_destructibleSlots[index - 1]);
}

bool CG_DestructibleIsClientOnly(const Destructible*)
{
    return false;
}
