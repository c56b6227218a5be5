// Both destructible tables of a save with all 256 records of each in use, written into a save body and
// read back, against one memcpy of the bytes the body holds, which is only a floor: the writer turns every
// member of each record big-endian through the record's stored layout, the reader turns them back into
// scratch, bounds every number and only then puts the records in their slots. A read that does not give
// back the records written, or a write or read that allocates, fails the benchmark (exit code 1).
#include "alloc_count.h"
#include "ratio_report.h"
#include "save_vs_copy.h"

#include "core/memfile.h"
#include "core/threads.h"
#include "game_physics/destructible.h"
#include "host/os/os.h"
#include "platform/sys_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
MemoryFile g_file;
DestructiblePiece g_piece;
DestructibleDef g_def = {"bench_car", nullptr, 1, &g_piece, 0};

// Every record of both tables in use, each member holding a value of its own.
void FillTables()
{
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
    {
        Destructible* server = Destructible_GetFreeDestructible();
        Destructible* client = CG_GetFreeDestructible(0, i < 128 ? i : DESTRUCTIBLE_CLIENT_ONLY_FIRST + i);
        for (Destructible* d : {server, client})
        {
            d->entNum = d == server ? i : (i < 128 ? i : DESTRUCTIBLE_CLIENT_ONLY_FIRST + i);
            d->ddef = &g_def;
            for (int p = 0; p < DESTRUCTIBLE_MAX_PIECES; ++p)
            {
                d->pieceHealth[p] = int16_t(i * 7 + p);
                d->burnData[p] = {p * 100 + i, uint32_t(p), 0};
            }
            d->oldestBurnTime = i * 50;
            d->flags = DESTRUCTIBLE_INITIALISED;
        }
    }
}

void WriteTables()
{
    MemFile_InitForWriting(&g_file, false, true, false);
    Destructible_SaveDestructibles(&g_file);
    CG_SaveDestructibles(0, &g_file);
    MemFile_StartSegment(&g_file, -1);
}

void ReadTables()
{
    MemFile_InitForReading(&g_file, false, false);
    Destructible_LoadDestructibles(&g_file);
    CG_LoadDestructibles(0, &g_file);
}

// What a read must give back: every member but the definitions, which the entities find again.
std::vector<uint8_t> Members()
{
    std::vector<uint8_t> out;
    for (const Destructible* table : {Destructible_ServerTable(), CG_DestructibleClientTable()})
    {
        for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        {
            const Destructible& d = table[i];
            const auto* health = reinterpret_cast<const uint8_t*>(d.pieceHealth);
            const auto* burn = reinterpret_cast<const uint8_t*>(d.burnData);
            out.insert(out.end(), health, health + sizeof(d.pieceHealth));
            out.insert(out.end(), burn, burn + sizeof(d.burnData));
            const int ints[] = {d.entNum, d.oldestBurnTime, int(d.flags)};
            const auto* p = reinterpret_cast<const uint8_t*>(ints);
            out.insert(out.end(), p, p + sizeof(ints));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    if (!MemFile_AllocSaveBuffer(true))
    {
        std::printf("no save buffer\n");
        return 1;
    }
    FillTables();
    const std::vector<uint8_t> before = Members();
    WriteTables();
    const int bodyBytes = g_file.bytesUsed;
    ReadTables();
    if (Members() != before)
    {
        std::printf("the records read back differ from those written\n");
        return 1;
    }
    bench::SaveVsCopy timed("BM_WriteTables", WriteTables, "BM_ReadTables", ReadTables);
    timed.Register(bodyBytes);
    char what[128];
    std::snprintf(what, sizeof(what), "both destructible tables in the body: %d bytes for %d records",
                  bodyBytes, 2 * DESTRUCTIBLE_TABLE_SIZE);
    return timed.RunAndReport(what);
}
