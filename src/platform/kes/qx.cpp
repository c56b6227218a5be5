// Slot pools, the library's millisecond clock and its path normaliser.
#include "platform/kes/qx.h"

#include "host/os/os.h"

#include <cstddef>

// Hands out records from caller-supplied arrays through handles that go stale when a record is
// freed, and also keeps a millisecond clock and cleans up paths. A pool threads its records onto a
// free and a used circular list, and a handle resolves only while it equals the value stored in
// its record. qxSlotPoolInit must succeed before the pool is used. Nothing here locks.
uint32_t qx_time;
static OSTime qx_firstTime;
static bool qx_timeStarted;

// Steps in bytes, since the entry is embedded in a larger record of stride bytes.
static qxSlotEntry* qxSlotEntryAt(const qxSlotPool* pool, unsigned index)
{
    return reinterpret_cast<qxSlotEntry*>(reinterpret_cast<char*>(pool->slots) +
                                          size_t(index) * pool->stride);
}

void qxSlotEntryInit(qxSlotEntry* entry)
{
    entry->next = entry;
    entry->prev = entry;
    entry->slot = QX_SLOT_INVALID;
}

// The entry must be on no list, as its old neighbours are not repaired. In an empty list the head
// is its own prev, so the same four writes also set the head's next.
void qxSlotEntryLinkTail(qxSlotEntry* list, qxSlotEntry* entry)
{
    entry->prev = list->prev;
    entry->next = list;
    list->prev->next = entry;
    list->prev = entry;
}

void qxSlotEntryUnlink(qxSlotEntry* entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    entry->next = entry;
    entry->prev = entry;
}

bool qxSlotPoolInit(qxSlotPool* pool, void* firstEntry, unsigned count, unsigned stride)
{
    if (count > QX_SLOT_POOL_MAX_COUNT || stride < sizeof(qxSlotEntry))
        return false;
    // A count of 128 gives mask 255 and a count of 100 gives 127, so an index always fits below
    // the generation bits.
    unsigned mask = 0;
    while (mask < count)
        mask = (mask << 1) | 1;
    pool->slots = static_cast<qxSlotEntry*>(firstEntry);
    pool->stride = stride;
    pool->count = count;
    pool->mask = mask;
    qxSlotEntryInit(&pool->freeSlots);
    qxSlotEntryInit(&pool->usedSlots);
    for (unsigned i = 0; i < count; ++i)
    {
        qxSlotEntry* entry = qxSlotEntryAt(pool, i);
        qxSlotEntryInit(entry);
        entry->slot = i | QX_SLOT_FREE_BIT;
        qxSlotEntryLinkTail(&pool->freeSlots, entry);
    }
    return true;
}

uint32_t qxSlotEntryInc(qxSlotPool* pool, qxSlotEntry* entry)
{
    uint32_t step = pool->mask + 1;
    uint32_t handle = (entry->slot + step) & ~QX_SLOT_FREE_BIT;
    // Generation 0 is skipped on wrap-around. With mask 0xFF, slot 0xFFFFFF03 steps to 3 and then
    // to 0x103.
    if ((handle & ~pool->mask) == 0)
        handle = (handle + step) & ~QX_SLOT_FREE_BIT;
    entry->slot = handle;
    return handle;
}

uint32_t qxSlotNew(qxSlotPool* pool)
{
    qxSlotEntry* entry = pool->freeSlots.next;
    if (entry == &pool->freeSlots)
        return QX_SLOT_INVALID;
    qxSlotEntryUnlink(entry);
    qxSlotEntryLinkTail(&pool->usedSlots, entry);
    return qxSlotEntryInc(pool, entry);
}

// A second free of the same handle does nothing, because the stored slot no longer matches. Freed
// records join the tail, so the longest-free one is reused first.
void qxSlotFree(qxSlotPool* pool, uint32_t handle)
{
    qxSlotEntry* entry = qxSlotEntryPtr(pool, handle);
    if (!entry)
        return;
    entry->slot |= QX_SLOT_FREE_BIT;
    qxSlotEntryUnlink(entry);
    qxSlotEntryLinkTail(&pool->freeSlots, entry);
}

int qxSlotIndex(const qxSlotPool* pool, uint32_t handle)
{
    // Keeping the free bit in the index pushes free handles and QX_SLOT_INVALID past count, so
    // they fail before any record is read.
    uint32_t index = handle & (pool->mask | QX_SLOT_FREE_BIT);
    if (index >= pool->count || qxSlotEntryAt(pool, index)->slot != handle)
        return -1;
    return int(index);
}

qxSlotEntry* qxSlotEntryPtr(const qxSlotPool* pool, uint32_t handle)
{
    int index = qxSlotIndex(pool, handle);
    return index < 0 ? nullptr : qxSlotEntryAt(pool, unsigned(index));
}

uint32_t qxSlotFirst(const qxSlotPool* pool)
{
    const qxSlotEntry* first = pool->usedSlots.next;
    return first == &pool->usedSlots ? QX_SLOT_INVALID : first->slot;
}

// A stale handle ends the walk, so fetch the next handle before freeing the current one.
uint32_t qxSlotNext(const qxSlotPool* pool, uint32_t handle)
{
    const qxSlotEntry* entry = qxSlotEntryPtr(pool, handle);
    if (!entry || entry->next == &pool->usedSlots)
        return QX_SLOT_INVALID;
    return entry->next->slot;
}

uint32_t qxTime()
{
    OSTime now = OSGetTime();
    if (!qx_timeStarted)
    {
        qx_firstTime = now;
        qx_timeStarted = true;
    }
    // The 32-bit count wraps after about 49.7 days.
    qx_time = uint32_t(int64_t(now - qx_firstTime) / OS_TICKS_PER_MSEC);
    return qx_time;
}

#ifdef BRANDVELL_TEST_HOOKS
void qxResetTimeForTest()
{
    qx_timeStarted = false;
    qx_time = 0;
}
#endif

static bool qxIsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char* qxPathFix(const char* src, char* dst, int size)
{
    if (size < 1)
        return nullptr;
    int room = size - 1;
    int start = 0;
    if (src[0] == '\\' && src[1] == '\\' && room >= 2)
    {
        dst[0] = '\\';
        dst[1] = '\\';
        room -= 2;
        start = 2;
    }

    // Runs of separators become one '/'. The output never outruns the input, so src may be dst.
    char* out = dst + start;
    int written = 0;
    char prev = 0;
    // Output that does not fit is cut off silently.
    for (const char* in = src + start; *in && written < room; ++in)
    {
        char c = *in;
        if (qxIsSeparator(c))
        {
            if (!qxIsSeparator(prev))
                out[written++] = '/';
        }
        else
            out[written++] = c;
        prev = c;
    }
    out[written] = 0;

    // "./" at the start of a name goes.
    int read = 0;
    int kept = 0;
    while (out[read] && kept < room)
    {
        // Testing the preceding character leaves "../" whole, while "disc:././a" becomes "disc:a".
        if (out[read] == '.' && out[read + 1] == '/' &&
            (read == 0 || out[read - 1] == ':' || out[read - 1] == '/'))
        {
            read += 2;
            continue;
        }
        out[kept++] = out[read++];
    }
    out[kept] = 0;
    return dst;
}
