// Arbitrary bytes as a checked file read from flash: the header, size and checksum check must refuse
// anything it did not write without reading outside the image.
#include "core/files.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    int length = FS_CheckedFileDataLength(image.data(), int(image.size()));
    if (length >= 0 && size_t(length) + 12 > size)
        __builtin_trap();
    // The same bytes with a header made for them must always pass.
    if (size >= 12 && size <= 1 << 20)
    {
        reinterpret_cast<CheckedFileHeader*>(image.data())->Init(unsigned(size));
        if (FS_CheckedFileDataLength(image.data(), int(size)) != int(size) - 12)
            __builtin_trap();
    }
    return 0;
}
