// Arbitrary bytes as a movie container through the movie library stand-in: opened from the disc (its
// frames read in the background into a small read buffer) when the first byte is even, from memory
// otherwise (with the header's size made the input's, as the renderer checks before such an open), then
// every frame decoded in order into registered frame buffers. A crash or a sanitizer report is a bug.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_movie.h"
#include "host/dvd/dvd_control.h"
#include "host/movie/bink.h"
#include "host/movie/movie_format.h"

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
    }
    if (size < 1)
        return 0;
    fuzz_movie::ResetArena();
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
        fuzz_movie::Play(bink, 8);
        BinkClose(bink);
    }
    return 0;
}
