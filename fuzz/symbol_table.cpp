// Arbitrary bytes as a symbol file: the conversion must refuse what is not a table, and every lookup in
// one it accepts must give a name inside the image.
#include "core/fatal_exception.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    if (!Sys_ConvertSymbolTable(image.data(), static_cast<uint32_t>(image.size())))
        return 0;
    const uint8_t* begin = image.data();
    const uint8_t* end = begin + image.size();
    for (int i = 0; i < gNumFuncs; ++i)
    {
        const unsigned probes[] = {gFuncTable[i].offset, gFuncTable[i].offset + 1, gFuncTable[i].offset - 1};
        for (unsigned offset : probes)
        {
            const uint8_t* name = reinterpret_cast<const uint8_t*>(FunctionLookup(offset));
            if (name >= begin && (name >= end || !memchr(name, 0, static_cast<size_t>(end - name))))
                __builtin_trap();
        }
    }
    return 0;
}
