// Zone memory: the database's allocations in the physical-memory phases of MEM2. Running out of
// physical memory stops the program, but a zone that asks for more than is left must instead end its
// load with the allocation error, so the room is checked before the allocation is made.
#include "database/db_local.h"

#include "core/pmem.h"

#include <initializer_list>

namespace
{
int64_t s_lastShortfall;
#ifdef BRANDVELL_TEST_HOOKS
uint64_t s_limit;
uint64_t s_taken;
bool s_marked;
PMemMarkForTest s_mark[2];
#endif

int64_t DB_MemShortfall(uint32_t size, uint32_t alignment, int prim)
{
    const PhysicalMemory* bank = &g_mem2;
    int64_t low = bank->prim[PHYS_ALLOC_LOW].pos;
    int64_t high = bank->prim[PHYS_ALLOC_HIGH].pos;
    int64_t mask = (int64_t)alignment - 1;
    if (prim == PHYS_ALLOC_LOW)
        return ((low + mask) & ~mask) + size - high;
    return low - ((high - (int64_t)size) & ~mask);
}
} // namespace

void* DB_MemAllocInPhase(uint32_t size, uint32_t alignment, int prim, const char* name)
{
    int64_t shortfall = DB_MemShortfall(size, alignment, prim);
#ifdef BRANDVELL_TEST_HOOKS
    if (s_limit && s_taken + size > s_limit && (int64_t)(s_taken + size - s_limit) > shortfall)
        shortfall = (int64_t)(s_taken + size - s_limit);
#endif
    if (shortfall > 0)
    {
        s_lastShortfall = shortfall;
        return nullptr;
    }
    s_lastShortfall = 0;
#ifdef BRANDVELL_TEST_HOOKS
    s_taken += size;
#endif
    // Block memory is not zeroed here: the load writes every piece it places, and the block streams
    // zero the alignment gaps between pieces.
    return PMem_AllocNamedUncleared(size, alignment, PHYS_MEM2, (unsigned)prim, name, TRACK_FASTFILE);
}

float DB_MemOverAllocatedMB()
{
    return (float)((double)s_lastShortfall / (1024.0 * 1024.0));
}

#ifdef BRANDVELL_TEST_HOOKS
void DB_MemSetLimitForTest(uint64_t bytes)
{
    s_limit = bytes;
    s_taken = 0;
}

void DB_MemResetForTest()
{
    // Every phase opened since the last reset goes at once, as freeing them newest first would; a test
    // may have left several phases of one name, which a free by name cannot tell apart. The first
    // reset only sets the mark, and so does one after the banks were rolled back since the mark: the
    // phases the mark counted went with the roll-back, and those open now past its count were opened
    // over them by whoever rolled the banks back (the static pools, the render-work ring), not left by
    // a database.
    for (unsigned prim = 0; prim < 2; ++prim)
    {
        if (s_marked)
            PMem_FreeToMarkForTest(s_mark[prim], prim);
        s_mark[prim] = PMem_MarkForTest(prim);
    }
    s_marked = true;
    s_limit = 0;
    s_taken = 0;
    s_lastShortfall = 0;
}
#endif
