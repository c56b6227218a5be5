// What the movie fuzz targets share: the library's memory as one block handed out front to back, as the
// renderer's hunk does, and a movie played through, every frame decoded into registered frame buffers.
#pragma once

#include "host/movie/bink.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz_movie
{
constexpr size_t ARENA_SIZE = 4u << 20;
constexpr uint32_t MAX_FRAMES = 16;

inline uint8_t* g_arena;
inline size_t g_used;

inline void* ArenaAlloc(uint32_t size)
{
    size_t at = (g_used + 31) & ~size_t(31);
    if (at + size > ARENA_SIZE)
        return reinterpret_cast<void*>(~uintptr_t(0));
    g_used = at + size;
    return g_arena + at;
}

inline void ArenaFree(void*) {}

// Hands the library the whole block again for the next run.
inline void ResetArena()
{
    if (!g_arena)
    {
        g_arena = static_cast<uint8_t*>(malloc(ARENA_SIZE));
        if (!g_arena)
            abort();
    }
    g_used = 0;
    BinkSetMemory(ArenaAlloc, ArenaFree);
}

// Plays at most MAX_FRAMES frames; pumps is how often the background reader is given a turn per frame.
inline void Play(HBINK bink, int pumps)
{
    static BINKFRAMEBUFFERS buffers;
    BinkGetFrameBuffersInfo(bink, &buffers);
    static std::vector<uint8_t> planes[2][4];
    for (int set = 0; set < 2; ++set)
    {
        BINKPLANE* p[4] = {&buffers.Frames[set].YPlane, &buffers.Frames[set].cRPlane, &buffers.Frames[set].cBPlane,
                           &buffers.Frames[set].APlane};
        for (int plane = 0; plane < 4; ++plane)
        {
            uint32_t height = plane == 1 || plane == 2 ? buffers.cRcBBufferHeight : buffers.YABufferHeight;
            planes[set][plane].resize(size_t(p[plane]->BufferPitch) * height);
            p[plane]->Allocate = 0;
            p[plane]->Buffer = planes[set][plane].data();
        }
    }
    BinkRegisterFrameBuffers(bink, &buffers);
    for (uint32_t frame = 0; frame < bink->Frames && frame < MAX_FRAMES && !bink->ReadError; ++frame)
    {
        for (int pump = 0; pump < pumps; ++pump)
            BinkWait(bink);
        BinkDoFrame(bink);
        BINKREALTIME rt;
        BinkGetRealtime(bink, &rt, 0);
        BinkNextFrame(bink);
    }
}
} // namespace fuzz_movie
