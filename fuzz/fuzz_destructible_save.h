// What the two destructible save-table targets share: arbitrary bytes laid out as a save's memory file
// and read as one table over a table that already holds records. A refused table leaves every record as
// it was; a table read whole is saved again. Every run starts from the same two records in use.
#pragma once

#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "core/memfile.h"
#include "game_physics/destructible.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline void FuzzDestructibles_Reset()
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
    // Two records in use, each with a definition, one of them a client-only entity on the client.
    static DestructiblePiece piece;
    static DestructibleDef def = {"fuzz", nullptr, 1, &piece, 0};
    Destructible* a = Destructible_GetFreeDestructible();
    a->entNum = 7;
    a->ddef = &def;
    Destructible* b = Destructible_GetFreeDestructible();
    b->entNum = 300;
    b->ddef = &def;
    Destructible* c = CG_GetFreeDestructible(0, 7);
    c->entNum = 7;
    c->ddef = &def;
    Destructible* d = CG_GetFreeDestructible(0, 1100);
    d->entNum = 1100;
    d->ddef = &def;
}

inline int FuzzDestructibles_Run(const uint8_t* data, size_t size, bool client)
{
    static MemoryFile file;
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }
    FuzzDestructibles_Reset();
    Destructible* table = client ? CG_DestructibleClientTable() : Destructible_ServerTable();
    static uint8_t before[sizeof(Destructible) * DESTRUCTIBLE_TABLE_SIZE];
    std::memcpy(before, table, sizeof(before));
    const int countBefore = client ? CG_DestructibleClientCount() : Destructible_ServerCount();

    // Laid out as a save's memory file holds it, every byte in literal runs: coding is the memory file's
    // own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    bool refused = false;
    try
    {
        ComErrorSite site;
        if (client)
            CG_LoadDestructibles(0, &file);
        else
            Destructible_LoadDestructibles(&file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        refused = true;
    }
    const int countAfter = client ? CG_DestructibleClientCount() : Destructible_ServerCount();
    if (refused && (std::memcmp(before, table, sizeof(before)) != 0 || countAfter != countBefore))
        __builtin_trap();
    int inUse = 0;
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        inUse += table[i].entNum != DESTRUCTIBLE_FREE_ENTNUM;
    if (inUse != countAfter)
        __builtin_trap();
    if (!refused)
    {
        MemFile_InitForWriting(&file, false, true, false);
        if (client)
            CG_SaveDestructibles(0, &file);
        else
            Destructible_SaveDestructibles(&file);
    }
    MemFile_InitForWriting(&file, false, true, false);
    return 0;
}
