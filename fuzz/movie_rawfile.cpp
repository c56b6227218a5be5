// Arbitrary bytes as a raw-file movie of a zone through the renderer's preparation (the word swap of a
// raw file that begins 'B', 'I', 'K', 'i', the refusals of a raw file not of whole words or shorter than
// its movie) and, when it is accepted, the movie library stand-in's memory open with the renderer's flag
// word, then every frame decoded in order into registered frame buffers. A crash or a sanitizer report is
// a bug.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_movie.h"
#include "host/movie/bink.h"
#include "render/r_cinematic.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint32_t BINK_OPEN_FLAGS_MEMORY = 0x04104400;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        started = true;
    }
    fuzz_movie::ResetArena();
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
            fuzz_movie::Play(bink, 1);
            BinkClose(bink);
        }
    }
    return 0;
}
