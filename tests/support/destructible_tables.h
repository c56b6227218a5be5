// The destructibles' two tables started free, as a new process finds them: in the tests they outlive the
// engine, and records a level left would take the next level's slots or be carried by its saves. They are
// not freed one by one (tests/game_physics/destructible_fixture.h does that within one engine): the
// articulated bodies and poses they name went with the engine before them.
#pragma once

#include "game_physics/destructible.h"

#include <initializer_list>

inline void ResetDestructibleTables()
{
    for (Destructible* table : {Destructible_ServerTable(), CG_DestructibleClientTable()})
        for (int slot = 0; table && slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
        {
            table[slot] = Destructible{};
            table[slot].entNum = DESTRUCTIBLE_FREE_ENTNUM;
        }
    Destructible_ServerCount() = 0;
    CG_DestructibleClientCount() = 0;
}
