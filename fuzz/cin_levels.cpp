// Arbitrary text as "video/cin_levels.txt", the loading-movie script, run for a map name: a malformed
// script prints its error and chooses no movie, and a chosen movie fits its name buffer.
#include "client/client.h"
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        com_printsDroppedForTest = true;
        Dvar_RegisterString("cin_fuzz", "cin_from_dvar", 0, "a value the script may read");
        started = true;
    }
    // The raw file's text ends at its terminating 0, as the database stores it.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    char movie[CL_MOVIE_NAME_CHARS];
    for (const char* map : {"credits", "pel2"})
    {
        const bool ok = CL_MapLoading_CalcMovieToPlay(text.data(), map, movie);
        if (std::strlen(movie) >= sizeof(movie) || (!ok && movie[0]))
            __builtin_trap();
    }
    return 0;
}
