// Arbitrary sound directory and file names (from sound assets) through the stream-file name resolution
// and the streaming library's path binding: no overflow of their fixed buffers.
#include "core/stream_file.h"
#include "platform/kes/ked.h"
#include "platform/kes/qx.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t split = text.find('\n');
    std::string dir = text.substr(0, split);
    std::string name = split == std::string::npos ? std::string() : text.substr(split + 1);
    dir = dir.c_str(); // up to the first NUL, as a C string
    name = name.c_str();

    WiiStreamFileName sound = {};
    sound.info.raw.dir = dir.c_str();
    sound.info.raw.name = name.c_str();
    CacheFileName cache;
    StreamFileNameGetCacheName(&sound, &cache);

    char bound[256];
    ked_gc_dvd_MediaBind(KES_MEDIA_ID_DISC, text.c_str(), bound, sizeof(bound));
    for (int room : {1, 2, 3, 16})
    {
        char small[16];
        qxPathFix(text.c_str(), small, room);
    }
    std::string inPlace = text.c_str();
    qxPathFix(inPlace.data(), inPlace.data(), int(inPlace.size()) + 1);
    return 0;
}
