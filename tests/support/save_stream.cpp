#include "support/save_stream.h"

#include <algorithm>
#include <cstring>

void SaveStream_LayOut(MemoryFile* file, const uint8_t* bytes, size_t size)
{
    uint8_t* out = file->buffer + 4;
    const size_t units = size / RLE_UNIT;
    for (size_t i = 0; i < units;)
    {
        const size_t count = std::min<size_t>(units - i, RLE_MAX_LITERAL_UNITS);
        *out++ = static_cast<uint8_t>(count);
        std::memcpy(out, bytes + i * RLE_UNIT, count * RLE_UNIT);
        out += count * RLE_UNIT;
        i += count;
    }
    if (const size_t tail = size % RLE_UNIT)
    {
        *out++ = RLE_LITERAL_TAIL;
        *out++ = static_cast<uint8_t>(tail);
        std::memcpy(out, bytes + units * RLE_UNIT, tail);
        out += tail;
    }
    const uint32_t length = static_cast<uint32_t>(out - file->buffer);
    for (int k = 0; k < 4; ++k)
        file->buffer[k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    file->bufferSize = static_cast<int>(length);
}
