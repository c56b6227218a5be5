// Reads arbitrary bytes as a high-mip file that a read has put into a slot: its stored record through
// the header check and, when it is taken, installed over a resident image and given back again, which
// must restore the resident record exactly. The first byte chooses the small or the large slot.
#include "core/pmem.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_stream.h"
#include "render/r_streamalloc.h"
#include "render/r_world.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
GfxWorld g_world;
uint8_t g_residentPixels[2048];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        g_world.streamInfo.slotCount1 = 1;
        g_world.streamInfo.slotCount2 = 1;
        rgp.world = &g_world;
        R_StreamAlloc_InitMemory();
        started = true;
    }
    if (!size)
        return 0;
    const bool large = data[0] & 1;
    ++data;
    --size;
    const unsigned slot = large ? 1 : 0;
    const unsigned slotSize = large ? STREAM_LARGE_SLOT_BYTES : STREAM_SMALL_SLOT_BYTES;
    // A read never writes past its slot: a longer file is refused before it is read.
    uint8_t* block = R_StreamAlloc_GetDataBlock(slot);
    std::memset(block, 0, slotSize);
    std::memcpy(block, data, size < slotSize ? size : slotSize);

    GfxImage resident{};
    resident.mapType = MAPTYPE_2D;
    resident.texture.Width = large ? 128 : 64;
    resident.texture.Height = 64;
    resident.texture.TexelFormat = GX_TF_CMPR;
    resident.texture.Levels = 1;
    resident.texture.Data = g_residentPixels;
    resident.width = resident.texture.Width;
    resident.height = 64;
    resident.depth = 1;
    resident.pixels = g_residentPixels;
    resident.streamSlot = STREAM_NO_SLOT;
    resident.streaming = 1;
    resident.name = "fuzz_highmip";
    GfxImage image = resident;

    StreamAllocBlockInfo* info = nullptr;
    unsigned got = 0;
    if (!R_StreamAlloc_Alloc(slotSize, STREAM_PRIORITY_HIGH, &info, &got) || got != slot)
        std::abort();
    R_StreamAlloc_SetLoadingImage(slot, &image);
    if (R_StreamParseHighMipHeader(block, unsigned(size), slotSize, &gStreamBlocks[slot].streamedImage))
    {
        R_StreamAlloc_SetImage(nullptr, slot, &image);
        if (image.texture.Data != block + STREAM_HIGHMIP_HEADER_BYTES)
            std::abort();
        R_StreamAlloc_ReleaseImage(int(slot));
    }
    else
        R_StreamAlloc_Release(slot);
    if (std::memcmp(&image, &resident, sizeof(GfxImage)) != 0)
        std::abort();
    return 0;
}
