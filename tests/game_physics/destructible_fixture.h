// Both destructible tables given back whole and both label lists emptied, for suites that take records.
#pragma once

#include "game_physics/destructible.h"

inline void Destructible_ResetTables()
{
    Destructible* server = Destructible_ServerTable();
    Destructible* client = CG_DestructibleClientTable();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
    {
        if (server[i].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            Destructible_FreeDestructible(&server[i]);
        if (client[i].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            CG_FreeDestructible(&client[i]);
    }
    // The counts are the records in use; a suite that took records it never filled leaves them off.
    Destructible_ServerCount() = 0;
    CG_DestructibleClientCount() = 0;
    EnableAllDestructiblePieces();
    CG_EnableAllDestructiblePieces();
}
