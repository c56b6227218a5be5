// Utilities of the streaming file library: slot pools with checked handles, the millisecond clock and
// the path normaliser.
#pragma once

#include <cstdint>

constexpr uint32_t QX_SLOT_INVALID = 0xFFFFFFFF;
constexpr uint32_t QX_SLOT_FREE_BIT = 0x80000000;
constexpr unsigned QX_SLOT_POOL_MAX_COUNT = 0xFFFFF;

// Embedded in every pooled record. slot is the record's current handle: the low bits of the pool's
// mask are its index, the bits above (to bit 30) a generation that is never 0 while the record is in
// use, and bit 31 is set while it is free.
struct qxSlotEntry
{
    qxSlotEntry* next; // circular doubly linked list
    qxSlotEntry* prev;
    uint32_t slot;
};

struct qxSlotPool
{
    qxSlotEntry* slots;    // the first record's entry; the next lies stride bytes on
    qxSlotEntry freeSlots; // list heads, their own slot -1
    qxSlotEntry usedSlots; // in the order the records were taken, oldest first
    unsigned stride;
    unsigned count;
    unsigned mask; // 2^b - 1 for the b significant bits of count
};

bool qxSlotPoolInit(qxSlotPool* pool, void* firstEntry, unsigned count, unsigned stride);
uint32_t qxSlotNew(qxSlotPool* pool);
uint32_t qxSlotEntryInc(qxSlotPool* pool, qxSlotEntry* entry);
void qxSlotFree(qxSlotPool* pool, uint32_t handle);
int qxSlotIndex(const qxSlotPool* pool, uint32_t handle); // -1 for a stale, free or foreign handle
qxSlotEntry* qxSlotEntryPtr(const qxSlotPool* pool, uint32_t handle);
uint32_t qxSlotFirst(const qxSlotPool* pool);
uint32_t qxSlotNext(const qxSlotPool* pool, uint32_t handle);

void qxSlotEntryInit(qxSlotEntry* entry);
void qxSlotEntryLinkTail(qxSlotEntry* list, qxSlotEntry* entry);
void qxSlotEntryUnlink(qxSlotEntry* entry);

extern uint32_t qx_time;
// Milliseconds since the first call.
uint32_t qxTime();

// Separators become single '/', "./" after the start, a ':' or a '/' is dropped; a leading pair of
// backslashes stays. src and dst may be the same buffer. Null when size < 1.
char* qxPathFix(const char* src, char* dst, int size);

#ifdef BRANDVELL_TEST_HOOKS
void qxResetTimeForTest();
#endif
