// Arbitrary bytes as a movie container through the movie library stand-in: opened from the disc (its
// frames read in the background into a small read buffer) when the first byte is even, from memory
// otherwise (with the header's size made the input's, as the renderer checks before such an open), then
// every frame decoded in order into registered frame buffers. A crash or a sanitizer report is a bug.
#include "fuzz/fuzz_engine.h"
#include "host/dvd/dvd_control.h"
#include "host/movie/bink.h"
#include "host/movie/movie_format.h"

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t ARENA_SIZE = 4u << 20;
constexpr uint32_t MAX_FRAMES = 16;

uint8_t* g_arena;
size_t g_used;

void* ArenaAlloc(uint32_t size)
{
    size_t at = (g_used + 31) & ~size_t(31);
    if (at + size > ARENA_SIZE)
        return reinterpret_cast<void*>(~uintptr_t(0));
    g_used = at + size;
    return g_arena + at;
}

void ArenaFree(void*) {}

void Play(HBINK bink)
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
        for (int pump = 0; pump < 8; ++pump)
            BinkWait(bink);
        BinkDoFrame(bink);
        BINKREALTIME rt;
        BinkGetRealtime(bink, &rt, 0);
        BinkNextFrame(bink);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string disc;
    if (disc.empty())
    {
        Fuzz_StartEngineOnce();
        disc = Fuzz_MakeScratchFolder("disc");
        DVDHostSetInlineForTest(true);
        std::filesystem::create_directories(disc + "/video");
        Fuzz_WriteScratchFile(disc + "/video/fuzz.bik", "", 0, nullptr, 0);
        if (!DVDHostSetDiscFolder(disc.c_str()))
            abort();
        g_arena = static_cast<uint8_t*>(malloc(ARENA_SIZE));
    }
    if (size < 1)
        return 0;
    g_used = 0;
    BinkSetMemory(ArenaAlloc, ArenaFree);
    std::vector<uint8_t> bytes(data + 1, data + size);
    HBINK bink;
    if (!(data[0] & 1))
    {
        // Never null, even for an empty file: null would hand the disc back to the host file.
        static uint8_t empty;
        if (!DVDHostSetFileBytesForTest("video/fuzz.bik", bytes.empty() ? &empty : bytes.data(),
                                        uint32_t(bytes.size())))
            abort();
        BinkSetIOSize(0x400u << (data[0] >> 5));
        bink = BinkOpen("video/fuzz.bik", BINK_OPEN_FILE);
    }
    else
    {
        if (bytes.size() < MOVIE_HEADER_SIZE)
            return 0;
        uint32_t length = uint32_t(bytes.size());
        bytes[4] = uint8_t(length >> 24);
        bytes[5] = uint8_t(length >> 16);
        bytes[6] = uint8_t(length >> 8);
        bytes[7] = uint8_t(length);
        bink = BinkOpen(reinterpret_cast<const char*>(bytes.data()), BINK_OPEN_MEMORY);
    }
    if (bink)
    {
        Play(bink);
        BinkClose(bink);
    }
    return 0;
}
