// Zone memory: named phases per memory prim, each a list of host mappings that are given back together.
// It stands in for the physical-memory phases until those are in; the mappings are reserved without
// being committed, so a block's unused native room costs no memory.
#include "database/db_local.h"

#include "core/q_shared.h"

#include <cstring>
#include <sys/mman.h>

namespace
{
constexpr int DB_MEM_MAX_PHASES = 40;
constexpr int DB_MEM_MAX_MAPPINGS = 64;
constexpr uint64_t DB_MEM_DEFAULT_LIMIT = 3ull << 30;

struct DBMemMapping
{
    void* base;
    size_t size;
};

struct DBMemPhase
{
    char name[64];
    int prim;
    bool open;
    int mappingCount;
    DBMemMapping mappings[DB_MEM_MAX_MAPPINGS];
};

DBMemPhase s_phases[DB_MEM_MAX_PHASES];
// Mappings of freed phases, kept for the next zones as the physical arenas keep their pages.
constexpr int DB_MEM_CACHE_SIZE = 32;
DBMemMapping s_cache[DB_MEM_CACHE_SIZE];
int s_cacheCount;
uint64_t s_bytesInUse;
uint64_t s_limit = DB_MEM_DEFAULT_LIMIT;
uint64_t s_lastOverAllocation;

DBMemPhase* DB_MemFindOpen(int prim)
{
    for (DBMemPhase& p : s_phases)
        if (p.open && p.prim == prim)
            return &p;
    return nullptr;
}
} // namespace

void DB_MemBeginPhase(const char* name, int prim)
{
    for (DBMemPhase& p : s_phases)
    {
        if (p.name[0] || p.mappingCount)
            continue;
        I_strncpyz(p.name, name, sizeof(p.name));
        p.prim = prim;
        p.open = true;
        return;
    }
}

void* DB_MemAllocInPhase(uint32_t size, uint32_t alignment, int prim, const char* name)
{
    DBMemPhase* p = DB_MemFindOpen(prim);
    if (!p || p->mappingCount == DB_MEM_MAX_MAPPINGS || size == 0)
        return nullptr;
    // Mappings are page aligned, which covers every alignment asked of zone memory.
    size_t bytes = ((size_t)size + 4095) & ~(size_t)4095;
    if (s_bytesInUse + bytes > s_limit)
    {
        s_lastOverAllocation = s_bytesInUse + bytes - s_limit;
        return nullptr;
    }
    int best = -1;
    for (int i = 0; i < s_cacheCount; ++i)
        if (s_cache[i].size >= bytes && (best < 0 || s_cache[i].size < s_cache[best].size))
            best = i;
    if (best >= 0 && s_cache[best].size <= 2 * bytes)
    {
        DBMemMapping m = s_cache[best];
        s_cache[best] = s_cache[--s_cacheCount];
        p->mappings[p->mappingCount++] = m;
        s_bytesInUse += m.size;
        return m.base;
    }
    void* base =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
    {
        s_lastOverAllocation = bytes;
        return nullptr;
    }
    p->mappings[p->mappingCount++] = {base, bytes};
    s_bytesInUse += bytes;
    return base;
}

void DB_MemEndPhase(int prim)
{
    DBMemPhase* p = DB_MemFindOpen(prim);
    if (p)
        p->open = false;
}

void DB_MemFreePhase(const char* name, int prim)
{
    for (DBMemPhase& p : s_phases)
    {
        if (p.prim != prim || (!p.name[0] && !p.mappingCount) || I_stricmp(p.name, name))
            continue;
        for (int i = 0; i < p.mappingCount; ++i)
        {
            s_bytesInUse -= p.mappings[i].size;
            if (s_cacheCount < DB_MEM_CACHE_SIZE)
                s_cache[s_cacheCount++] = p.mappings[i];
            else
                munmap(p.mappings[i].base, p.mappings[i].size);
        }
        memset(&p, 0, sizeof(p));
        return;
    }
}

float DB_MemOverAllocatedMB()
{
    return (float)((double)s_lastOverAllocation / (1024.0 * 1024.0));
}

#ifdef BRANDVELL_TEST_HOOKS
void DB_MemSetLimitForTest(uint64_t bytes)
{
    s_limit = bytes ? bytes : DB_MEM_DEFAULT_LIMIT;
}

void DB_MemResetForTest()
{
    for (DBMemPhase& p : s_phases)
    {
        for (int i = 0; i < p.mappingCount; ++i)
            munmap(p.mappings[i].base, p.mappings[i].size);
        memset(&p, 0, sizeof(p));
    }
    for (int i = 0; i < s_cacheCount; ++i)
        munmap(s_cache[i].base, s_cache[i].size);
    s_cacheCount = 0;
    s_bytesInUse = 0;
    s_limit = DB_MEM_DEFAULT_LIMIT;
}

void DB_MemKeepCacheForTest()
{
    for (DBMemPhase& p : s_phases)
        DB_MemFreePhase(p.name, p.prim);
}
#endif
