// The texture stream slot caches. They run on the texture stream thread, except their set-up and release,
// which the main thread does between levels while that thread is stopped.
#include "render/r_streamalloc.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "database/db_gfx.h"
#include "render/r_backend_data.h"
#include "render/r_cgame.h"
#include "render/r_world.h"

#include <cstring>

int gStreamBufferSlotCount1;
int gStreamBufferSlotCount2;
int gStreamBufferTotalSlotCount;
uint8_t* gStreamTextureBuf;
uint8_t* gStreamTextureBuf2;
StreamAllocBlockInfo* gStreamBlocks;
uint32_t gFreeBlocks[STREAM_SLOT_WORDS];
uint32_t gFreeBlocksCache1Mask[STREAM_SLOT_WORDS];
uint32_t gFreeBlocksUnusedInvMask[STREAM_SLOT_WORDS];
uint32_t gFreeBlocksUnusedMask[STREAM_SLOT_WORDS];

namespace
{
constexpr const char* STREAM_ALLOC_PHASE = "TextureStreaming";
constexpr int STREAM_DEFAULT_SMALL_SLOTS = 32;
constexpr int STREAM_DEFAULT_LARGE_SLOTS = 9;

int StreamAlloc_SlotCount(int8_t stored, int fallback)
{
    if (stored == -1)
        return fallback;
    // Any other negative count is read as none: it must not become a huge unsigned size.
    return stored < 0 ? 0 : stored;
}

// Kept apart from the pointers: a world with no slots still opens the phase, and it must be closed.
bool s_cachesExist;

bool StreamAlloc_CachesExist()
{
    return s_cachesExist;
}

void StreamAlloc_SetBit(uint32_t* set, unsigned slot)
{
    set[slot / 32] |= 1u << (slot % 32);
}

void StreamAlloc_ClearBit(uint32_t* set, unsigned slot)
{
    set[slot / 32] &= ~(1u << (slot % 32));
}

// The candidates of a request: the small slots for a small image, else the large ones that exist.
void StreamAlloc_Candidates(unsigned size, uint32_t* out)
{
    for (int w = 0; w < STREAM_SLOT_WORDS; ++w)
        out[w] = size <= STREAM_SMALL_SLOT_BYTES ? gFreeBlocksCache1Mask[w]
                                                 : gFreeBlocksUnusedInvMask[w] & ~gFreeBlocksCache1Mask[w];
}

// Words ascending, and within a word from the highest slot down: the order every slot search keeps, so
// equal choices always fall on the same slot.
template <typename Visit> void StreamAlloc_VisitSlots(const uint32_t* set, Visit visit)
{
    for (int w = 0; w < STREAM_SLOT_WORDS; ++w)
    {
        for (int bit = 31; bit >= 0; --bit)
        {
            if (set[w] & (1u << bit))
            {
                if (!visit(unsigned(w * 32 + bit)))
                    return;
            }
        }
    }
}
} // namespace

void R_StreamAlloc_InitMemory()
{
    // The caches are sized by the loaded world; without one there is nothing to stream into.
    if (!rgp.world)
        return;
    int count1 = StreamAlloc_SlotCount(rgp.world->streamInfo.slotCount1, STREAM_DEFAULT_SMALL_SLOTS);
    int count2 = StreamAlloc_SlotCount(rgp.world->streamInfo.slotCount2, STREAM_DEFAULT_LARGE_SLOTS);
    if (count1 + count2 > STREAM_MAX_SLOTS)
    {
        // The free sets hold 96 slots: the small cache keeps what it asked for up to all of them, the
        // large cache takes what is left.
        int cut1 = count1 < STREAM_MAX_SLOTS ? count1 : STREAM_MAX_SLOTS;
        int cut2 = STREAM_MAX_SLOTS - cut1;
        Com_Printf(CON_CHANNEL_GFX, "R_StreamAlloc_InitMemory: %d + %d texture stream slots cut to %d + %d\n",
                   count1, count2, cut1, cut2);
        count1 = cut1;
        count2 = cut2;
    }
    gStreamBufferSlotCount1 = count1;
    gStreamBufferSlotCount2 = count2;
    gStreamBufferTotalSlotCount = count1 + count2;

    PMem_BeginAlloc(STREAM_ALLOC_PHASE, PHYS_ALLOC_HIGH, TRACK_MISC);
    gStreamTextureBuf =
        static_cast<uint8_t*>(PMem_AllocNamed(unsigned(count1) * STREAM_SMALL_SLOT_BYTES, 32, PHYS_MEM2,
                                              PHYS_ALLOC_HIGH, "gStreamTextureBuf", TRACK_RENDERER_MISC));
    gStreamTextureBuf2 =
        static_cast<uint8_t*>(PMem_AllocNamed(unsigned(count2) * STREAM_LARGE_SLOT_BYTES, 32, PHYS_MEM2,
                                              PHYS_ALLOC_HIGH, "gStreamTextureBuf2", TRACK_RENDERER_MISC));
    gStreamBlocks = static_cast<StreamAllocBlockInfo*>(
        PMem_AllocNamed(unsigned(gStreamBufferTotalSlotCount * sizeof(StreamAllocBlockInfo)), 32, PHYS_MEM2,
                        PHYS_ALLOC_HIGH, "gStreamBlocks", TRACK_RENDERER_MISC));
    PMem_EndAlloc(STREAM_ALLOC_PHASE, PHYS_ALLOC_HIGH);
    s_cachesExist = true;
    for (int i = 0; i < gStreamBufferTotalSlotCount; ++i)
        gStreamBlocks[i].ownerImage = nullptr;

    std::memset(gFreeBlocks, 0, sizeof(gFreeBlocks));
    std::memset(gFreeBlocksCache1Mask, 0, sizeof(gFreeBlocksCache1Mask));
    std::memset(gFreeBlocksUnusedInvMask, 0, sizeof(gFreeBlocksUnusedInvMask));
    for (int i = 0; i < gStreamBufferTotalSlotCount; ++i)
    {
        StreamAlloc_SetBit(gFreeBlocks, unsigned(i));
        if (i < count1)
            StreamAlloc_SetBit(gFreeBlocksCache1Mask, unsigned(i));
    }
    for (int w = 0; w < STREAM_SLOT_WORDS; ++w)
    {
        gFreeBlocksUnusedInvMask[w] = gFreeBlocks[w];
        gFreeBlocksUnusedMask[w] = ~gFreeBlocks[w];
    }
}

void R_StreamAlloc_FreeMemory()
{
    if (!StreamAlloc_CachesExist())
        return;
    R_StreamFreeThreadAndMemory();
    PMem_Free(STREAM_ALLOC_PHASE, PHYS_ALLOC_HIGH);
    s_cachesExist = false;
    gStreamTextureBuf = nullptr;
    gStreamTextureBuf2 = nullptr;
    gStreamBlocks = nullptr;
    // No slot is left to hand out: a request before the next set-up must find none.
    std::memset(gFreeBlocks, 0, sizeof(gFreeBlocks));
    std::memset(gFreeBlocksCache1Mask, 0, sizeof(gFreeBlocksCache1Mask));
    std::memset(gFreeBlocksUnusedInvMask, 0, sizeof(gFreeBlocksUnusedInvMask));
    std::memset(gFreeBlocksUnusedMask, 0xff, sizeof(gFreeBlocksUnusedMask));
}

void R_StreamAlloc_Init() {}

uint8_t* R_StreamAlloc_GetDataBlock(unsigned long slot)
{
    if (slot < (unsigned long)gStreamBufferSlotCount1)
        return gStreamTextureBuf + STREAM_SMALL_SLOT_BYTES * slot;
    return gStreamTextureBuf2 + STREAM_LARGE_SLOT_BYTES * (slot - (unsigned long)gStreamBufferSlotCount1);
}

bool R_StreamAlloc_Alloc(unsigned int size, EStreamPriority priority, StreamAllocBlockInfo** outBlock,
                         unsigned int* outSlot)
{
    uint32_t candidates[STREAM_SLOT_WORDS];
    StreamAlloc_Candidates(size, candidates);
    uint32_t freeSlots[STREAM_SLOT_WORDS];
    uint32_t used[STREAM_SLOT_WORDS];
    for (int w = 0; w < STREAM_SLOT_WORDS; ++w)
    {
        freeSlots[w] = candidates[w] & gFreeBlocks[w];
        used[w] = candidates[w] & ~gFreeBlocks[w];
    }
    unsigned chosen = 0xFFFFFFFFu;
    StreamAlloc_VisitSlots(freeSlots,
                           [&](unsigned slot)
                           {
                               chosen = slot;
                               return false;
                           });
    if (chosen == 0xFFFFFFFFu)
    {
        int bestDiff = 0;
        StreamAlloc_VisitSlots(used,
                               [&](unsigned slot)
                               {
                                   int diff = int(priority) - gStreamBlocks[slot].priority;
                                   if (diff > bestDiff)
                                   {
                                       bestDiff = diff;
                                       chosen = slot;
                                   }
                                   return true;
                               });
        if (chosen == 0xFFFFFFFFu)
        {
            *outBlock = nullptr;
            *outSlot = 0xFFFFFFFFu;
            return false;
        }
        R_StreamAlloc_ReleaseImage(int(chosen));
    }
    *outBlock = &gStreamBlocks[chosen];
    *outSlot = chosen;
    gStreamBlocks[chosen].priority = priority;
    StreamAlloc_ClearBit(gFreeBlocks, chosen);
    return true;
}

void R_StreamAlloc_SetLoadingImage(unsigned int slot, GfxImage* image)
{
    gStreamBlocks[slot].ownerImage = image;
    gStreamBlocks[slot].loaded = false;
    image->streamSlot = uint16_t(slot);
}

void R_StreamAlloc_SetImage(StreamAllocBlockInfo* block, unsigned int streamSlot, GfxImage* image)
{
    if (!block)
        block = &gStreamBlocks[streamSlot];
    block->ownerImage = image;
    block->origImage = *image;
    GfxImage* header = &block->streamedImage;
    uint8_t* texels = R_StreamAlloc_GetDataBlock(streamSlot) + STREAM_SLOT_HEADER_BYTES;
    header->texture.Data = texels;
    header->pixels = texels;
    header->streamSlot = uint16_t(streamSlot);
    header->streaming = 1;
    header->name = image->name;
    Load_InitGfxTexture(header);
    *image = *header;
    block->loaded = true;
}

void R_StreamAlloc_ReleaseImage(int slot)
{
    if (!StreamAlloc_CachesExist())
        return;
    StreamAllocBlockInfo* block = &gStreamBlocks[slot];
    if (GfxImage* owner = block->ownerImage)
    {
        // Only an installed load replaced the owner's record. A slot still being read holds the record
        // saved for its previous owner, which must not land on this one.
        if (block->loaded)
            *owner = block->origImage;
        owner->streamSlot = STREAM_NO_SLOT;
    }
    block->ownerImage = nullptr;
    block->loaded = false;
    StreamAlloc_SetBit(gFreeBlocks, unsigned(slot));
}

void R_StreamAlloc_Release(unsigned int slot)
{
    StreamAllocBlockInfo* block = &gStreamBlocks[slot];
    StreamAlloc_SetBit(gFreeBlocks, slot);
    block->loaded = false;
    if (block->ownerImage)
    {
        block->ownerImage->streamSlot = STREAM_NO_SLOT;
        block->ownerImage = nullptr;
    }
}

void R_StreamAlloc_RunOptimizationTask(int)
{
    uint32_t used[STREAM_SLOT_WORDS];
    for (int w = 0; w < STREAM_SLOT_WORDS; ++w)
        used[w] = gFreeBlocksUnusedInvMask[w] & ~gFreeBlocks[w];
    StreamAlloc_VisitSlots(used,
                           [](unsigned slot)
                           {
                               StreamAllocBlockInfo* block = &gStreamBlocks[slot];
                               if (block->loaded)
                                   block->priority =
                                       R_Stream_AllocCallback_GetNewState(block->ownerImage, block->priority);
                               return true;
                           });
}

void R_StreamAlloc_Flush()
{
    Com_Printf(CON_CHANNEL_GFX, "R_StreamAlloc_Flush() \n");
    uint32_t used[STREAM_SLOT_WORDS];
    for (int w = 0; w < STREAM_SLOT_WORDS; ++w)
        used[w] = gFreeBlocksUnusedInvMask[w] & ~gFreeBlocks[w];
    StreamAlloc_VisitSlots(used,
                           [](unsigned slot)
                           {
                               R_StreamAlloc_ReleaseImage(int(slot));
                               return true;
                           });
}
