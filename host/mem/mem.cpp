// The expanded heap: blocks with 32-byte headers laid in address order inside the caller's range,
// allocated first-fit from the bottom (positive alignment) or best-placed from the top (negative).
#include "host/mem/mem.h"

#include <cstring>

namespace
{
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kMinPayload = 32;
constexpr uint32_t kHeapMagic = 0x45585048; // "EXPH"

struct Block
{
    Block* prev;   // previous block in address order
    Block* next;   // next block in address order
    uint32_t size; // payload bytes, a multiple of 32
    uint32_t used;
    uint8_t pad[kHeaderSize - 2 * sizeof(void*) - 2 * sizeof(uint32_t)];
};
static_assert(sizeof(Block) == kHeaderSize);

// Both helpers need a power of two for a. AlignUp(33, 32) is 64, and a value already aligned stays
// as it is.
uintptr_t AlignUp(uintptr_t v, uintptr_t a)
{
    return (v + a - 1) & ~(a - 1);
}
uintptr_t AlignDown(uintptr_t v, uintptr_t a)
{
    return v & ~(a - 1);
}

uint8_t* Payload(Block* b)
{
    return reinterpret_cast<uint8_t*>(b) + kHeaderSize;
}
uintptr_t End(Block* b)
{
    return reinterpret_cast<uintptr_t>(Payload(b)) + b->size;
}
} // namespace

struct MEMiHeapHead
{
    uint32_t magic;
    uint16_t optFlag;
    uint8_t* start; // first block
    uint8_t* end;
    Block* first;
};

namespace
{
// Splits b so that a new block begins at `at` (a header address inside b); returns the new block.
Block* SplitAt(Block* b, uintptr_t at)
{
    auto* nb = reinterpret_cast<Block*>(at);
    // The old end must be read before b->size changes below. With a 256-byte payload cut 96 bytes
    // in, b keeps 96 and the new block gets 256 - 96 - 32 = 128.
    uintptr_t end = End(b);
    nb->prev = b;
    nb->next = b->next;
    if (b->next)
        b->next->prev = nb;
    b->next = nb;
    b->size = static_cast<uint32_t>(at - reinterpret_cast<uintptr_t>(Payload(b)));
    nb->size = static_cast<uint32_t>(end - at - kHeaderSize);
    nb->used = 0;
    return nb;
}

// Takes `size` bytes of free block b with the payload at p, giving back what is left on either side.
void* Claim(MEMiHeapHead* heap, Block* b, uintptr_t p, uint32_t size)
{
    uintptr_t header = p - kHeaderSize;
    if (header != reinterpret_cast<uintptr_t>(b))
        b = SplitAt(b, header);
    // A remainder under 64 bytes cannot hold a header and a payload, so it stays in the
    // allocation; sizes being multiples of 32, that is 0 or 32 extra bytes.
    if (b->size - size >= kHeaderSize + kMinPayload)
        SplitAt(b, p + size);
    b->used = 1;
    if (heap->optFlag & MEM_HEAP_OPT_0_CLEAR)
        memset(Payload(b), 0, b->size);
    return Payload(b);
}

// The space before an aligned payload must be nothing or big enough to be a free block of its own.
// With b at 0x1000 and 64-byte alignment, p = 0x1040 leaves 32 bytes and is refused; p = 0x1080
// leaves 96 and is taken.
bool LeadingGapOk(Block* b, uintptr_t p)
{
    uintptr_t gap = p - kHeaderSize - reinterpret_cast<uintptr_t>(b);
    return gap == 0 || gap >= kHeaderSize + kMinPayload;
}
} // namespace

MEMHeapHandle MEMCreateExpHeapEx(void* startAddress, uint32_t size, uint16_t optFlag)
{
    uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(startAddress), 32);
    uintptr_t end = AlignDown(reinterpret_cast<uintptr_t>(startAddress) + size, 32);
    // The least range is 96 bytes: 32 for the heap's head, 32 for the first block's header and 32
    // of payload.
    if (end <= start || end - start < 2 * kHeaderSize + kMinPayload)
        return nullptr;
    auto* heap = reinterpret_cast<MEMiHeapHead*>(start);
    uintptr_t firstBlock = AlignUp(start + sizeof(MEMiHeapHead), 32);
    heap->magic = kHeapMagic;
    heap->optFlag = optFlag;
    heap->start = reinterpret_cast<uint8_t*>(firstBlock);
    heap->end = reinterpret_cast<uint8_t*>(end);
    heap->first = reinterpret_cast<Block*>(firstBlock);
    heap->first->prev = nullptr;
    heap->first->next = nullptr;
    heap->first->size = static_cast<uint32_t>(end - firstBlock - kHeaderSize);
    heap->first->used = 0;
    return heap;
}

void* MEMDestroyExpHeap(MEMHeapHandle heap)
{
    if (!heap)
        return nullptr;
    // Allocation checks the magic, so clearing it makes later requests return null. The memory
    // itself stays the caller's.
    heap->magic = 0;
    return heap;
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment)
{
    if (!heap || heap->magic != kHeapMagic)
        return nullptr;
    bool fromTop = alignment < 0;
    uintptr_t align = static_cast<uintptr_t>(fromTop ? -alignment : alignment);
    if (align < 32)
        align = 32;
    // A request of 0 bytes takes 32 and one of 33 takes 64, which keeps block sizes multiples of
    // 32.
    uint32_t need = static_cast<uint32_t>(AlignUp(size ? size : 1, 32));
    Block* best = nullptr;
    uintptr_t bestP = 0;
    for (Block* b = heap->first; b; b = b->next)
    {
        if (b->used || b->size < need)
            continue;
        if (!fromTop)
        {
            for (uintptr_t p = AlignUp(reinterpret_cast<uintptr_t>(Payload(b)), align); p + need <= End(b);
                 p += align)
            {
                if (LeadingGapOk(b, p))
                    return Claim(heap, b, p, need);
            }
        }
        else
        {
            // Starts at the highest aligned address that leaves room for need and steps down, so
            // the first one accepted is the block's best.
            for (uintptr_t p = AlignDown(End(b) - need, align); p >= reinterpret_cast<uintptr_t>(Payload(b));
                 p -= align)
            {
                if (LeadingGapOk(b, p))
                {
                    if (!best || p > bestP)
                    {
                        best = b;
                        bestP = p;
                    }
                    break;
                }
                // Stops before the unsigned subtraction could wrap past zero.
                if (p < align)
                    break;
            }
        }
    }
    if (best)
        return Claim(heap, best, bestP, need);
    return nullptr;
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* block)
{
    if (!heap || !block || !MEMIsInExpHeap(heap, block))
        return;
    auto* b = reinterpret_cast<Block*>(static_cast<uint8_t*>(block) - kHeaderSize);
    b->used = 0;
    // Merging the next block first, then joining the result to the previous one, leaves no two
    // free neighbours here. Free 64, freed 32 and free 96 become 32 + 32 + 96 = 160, then 64 + 32
    // + 160 = 256.
    if (b->next && !b->next->used)
    {
        Block* n = b->next;
        b->size += kHeaderSize + n->size;
        b->next = n->next;
        if (n->next)
            n->next->prev = b;
    }
    if (b->prev && !b->prev->used)
    {
        Block* p = b->prev;
        p->size += kHeaderSize + b->size;
        p->next = b->next;
        if (b->next)
            b->next->prev = p;
    }
}

// The sum may be spread over several blocks, so one allocation of this size can fail.
uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap)
{
    uint32_t total = 0;
    if (!heap)
        return 0;
    for (Block* b = heap->first; b; b = b->next)
        if (!b->used)
            total += b->size;
    return total;
}

// The largest single run, measured from the lowest usable aligned payload of each free block; the
// sign of alignment makes no difference.
uint32_t MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int alignment)
{
    uintptr_t align = static_cast<uintptr_t>(alignment < 0 ? -alignment : alignment);
    if (align < 32)
        align = 32;
    uint32_t best = 0;
    if (!heap)
        return 0;
    for (Block* b = heap->first; b; b = b->next)
    {
        if (b->used)
            continue;
        uintptr_t p = AlignUp(reinterpret_cast<uintptr_t>(Payload(b)), align);
        while (p < End(b) && !LeadingGapOk(b, p))
            p += align;
        if (p < End(b) && End(b) - p > best)
            best = static_cast<uint32_t>(End(b) - p);
    }
    return best;
}

// Checks the address range alone, not that block is the start of a live allocation.
bool MEMIsInExpHeap(MEMHeapHandle heap, const void* block)
{
    auto p = reinterpret_cast<const uint8_t*>(block);
    return heap && p >= heap->start + kHeaderSize && p < heap->end;
}
