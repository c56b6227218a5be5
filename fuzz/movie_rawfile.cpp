// Arbitrary bytes as a raw-file movie of a zone through the renderer's preparation (the word swap of a
// raw file that begins 'B', 'I', 'K', 'i', the refusals of a raw file not of whole words or shorter than
// its movie) and, when it is accepted, the movie library stand-in's memory open with the renderer's flag
// word, then every frame decoded in order into registered frame buffers. A crash or a sanitizer report is
// a bug.
#include "fuzz/fuzz_engine.h"
#include "host/movie/bink.h"
#include "render/r_cinematic.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr size_t ARENA_SIZE = 4u << 20;
constexpr uint32_t MAX_FRAMES = 16;
constexpr uint32_t BINK_OPEN_FLAGS_MEMORY = 0x04104400;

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
        BINKPLANE* p[4] = {&buffers.Frames[set].YPlane, &buffers.Frames[set].cRPlane,
                           &buffers.Frames[set].cBPlane, &buffers.Frames[set].APlane};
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
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        g_arena = static_cast<uint8_t*>(malloc(ARENA_SIZE));
        started = true;
    }
    g_used = 0;
    BinkSetMemory(ArenaAlloc, ArenaFree);
    // The raw file as a zone holds it: its bytes and the terminating 0 after them.
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    RawFile rawfile = {"bik/fuzz.bik", int(size), buffer.data()};
    char errorText[128];
    for (int open = 0; open < 2; ++open)
    {
        if (!R_Cinematic_PrepareRawFile(&rawfile, errorText, sizeof(errorText)))
            return 0;
        HBINK bink = BinkOpen(rawfile.buffer, BINK_OPEN_FLAGS_MEMORY);
        if (bink)
        {
            Play(bink);
            BinkClose(bink);
        }
    }
    return 0;
}
