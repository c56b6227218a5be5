// The two slot caches that hold streamed high mip levels: small slots for images of up to 43,968 bytes,
// large slots for the rest, a record per slot, the free bit sets, the choice of a slot for a new load
// (a free one, else the one wanted least below the request), the swap of an image's record between its
// resident and its streamed version, and the re-rating of every loaded slot.
#pragma once

#include "database/xasset.h"

#include <cstdint>

enum EStreamPriority
{
    STREAM_PRIORITY_ZERO = 0,
    STREAM_PRIORITY_LOW = 1,
    STREAM_PRIORITY_MEDIUM = 2,
    STREAM_PRIORITY_HIGH = 3,
    STREAM_PRIORITY_FALLING_FROM_USE = 4,
    STREAM_PRIORITY_IN_USE = 5,
    STREAM_PRIORITY_COUNT = 6,
    STREAM_PRIORITY_INVALID = 255,
};

// The bit sets hold this many slots, whatever the world asks for.
constexpr int STREAM_MAX_SLOTS = 96;
constexpr int STREAM_SLOT_WORDS = STREAM_MAX_SLOTS / 32;
constexpr unsigned STREAM_SMALL_SLOT_BYTES = 43968;
constexpr unsigned STREAM_LARGE_SLOT_BYTES = 87616;
// A slot's data block begins with the stored image header; the texels follow it.
constexpr unsigned STREAM_SLOT_HEADER_BYTES = 96;
constexpr uint16_t STREAM_NO_SLOT = 65535;

struct StreamAllocBlockInfo
{
    int priority;         // EStreamPriority
    GfxImage origImage;   // the owner's record as it was before its streamed levels replaced it
    GfxImage* ownerImage; // null when the slot serves nobody
    bool loaded;          // the streamed record is installed in ownerImage
    // The streamed image's record: the reader parses the data block's stored header into it (a native
    // record does not fit the block's 96 header bytes), and installing the load copies it to the owner.
    GfxImage streamedImage;
};

extern int gStreamBufferSlotCount1;
extern int gStreamBufferSlotCount2;
extern int gStreamBufferTotalSlotCount;
extern uint8_t* gStreamTextureBuf;
extern uint8_t* gStreamTextureBuf2;
extern StreamAllocBlockInfo* gStreamBlocks;
// Slot i is bit i % 32 of word i / 32; a set bit is a free slot.
extern uint32_t gFreeBlocks[STREAM_SLOT_WORDS];
extern uint32_t gFreeBlocksCache1Mask[STREAM_SLOT_WORDS];
extern uint32_t gFreeBlocksUnusedInvMask[STREAM_SLOT_WORDS];
extern uint32_t gFreeBlocksUnusedMask[STREAM_SLOT_WORDS];

// Sizes and takes the caches for the loaded world (a world asking for more than 96 slots in all is cut
// to fit, with a print; a count below -1 counts as 0, -1 as the default 32 small or 9 large slots).
void R_StreamAlloc_InitMemory();
void R_StreamAlloc_FreeMemory();
void R_StreamAlloc_Init();
uint8_t* R_StreamAlloc_GetDataBlock(unsigned long slot);
bool R_StreamAlloc_Alloc(unsigned int size, EStreamPriority priority, StreamAllocBlockInfo** outBlock,
                         unsigned int* outSlot);
void R_StreamAlloc_SetLoadingImage(unsigned int slot, GfxImage* image);
// Installs a finished load; a null block is the slot's own record.
void R_StreamAlloc_SetImage(StreamAllocBlockInfo* block, unsigned int streamSlot, GfxImage* image);
void R_StreamAlloc_ReleaseImage(int slot);
// Gives back a slot whose load did not finish.
void R_StreamAlloc_Release(unsigned int slot);
void R_StreamAlloc_RunOptimizationTask(int);
void R_StreamAlloc_Flush();

// The streamer's rating of a loaded slot from its recent use.
EStreamPriority R_Stream_AllocCallback_GetNewState(GfxImage* image, int oldPriority);
