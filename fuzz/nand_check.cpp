// Arbitrary bytes as a file of the flash save area, judged as the start-up check judges it: as a checked
// file, and against the banner. Only a whole checked file or the banner's exact bytes may pass, and
// nothing outside the file may be read.
#include "core/files.h"
#include "fuzz/fuzz_engine.h"
#include "platform/nand_save.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool built;
    if (!built)
    {
        // The banner's picture is the disc's material, as start-up has it loaded.
        Fuzz_StartEngineOnce();
        Fuzz_ResetServerStrings();
        InitBanner();
        built = true;
    }
    std::vector<uint8_t> file(data, data + size);
    bool checked = CheckFileBytes(file.data(), int(file.size()), nullptr, 0);
    if (checked != (FS_CheckedFileDataLength(file.data(), int(file.size())) >= 0))
        __builtin_trap();
    // The banner's bytes with the input laid over them at an offset the input picks.
    std::vector<uint8_t> image(reinterpret_cast<const uint8_t*>(&banner),
                               reinterpret_cast<const uint8_t*>(&banner) + sizeof(banner));
    if (size >= 2)
    {
        size_t at = (size_t(data[0]) << 8 | data[1]) * 61 % image.size();
        size_t count = std::min(size - 2, image.size() - at);
        std::memcpy(image.data() + at, data + 2, count);
        if (data[0] & 0x80)
            image.resize(image.size() - (data[1] & 7));
    }
    bool same = CheckFileBytes(image.data(), int(image.size()), &banner, int(sizeof(banner)));
    if (same != (image.size() == sizeof(banner) && !std::memcmp(image.data(), &banner, sizeof(banner))))
        __builtin_trap();
    return 0;
}
