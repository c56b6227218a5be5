// Reads arbitrary text as the attract-mode playlist "video/cin_playlist.txt": a count, then the names
// of the movies, of which at most eight of at most 31 characters are kept.
#include "client/cl_scrn.h"
#include "core/com_print.h"
#include "fuzz/fuzz_engine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngineOnce();
    // A raw file's text ends at its first zero byte.
    std::string file(reinterpret_cast<const char*>(data), size);
    CinPlaylist playlist;
    try
    {
        ComErrorSite site;
        CIN_ParsePlaylist(file.c_str(), &playlist);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        return 0;
    }
    if (playlist.count < 0 || playlist.count > CIN_PLAYLIST_MAX_NAMES)
        __builtin_trap();
    for (int i = 0; i < playlist.count; ++i)
        if (std::strlen(playlist.names[i]) >= CIN_PLAYLIST_NAME_CHARS || !playlist.names[i][0])
            __builtin_trap();
    return 0;
}
