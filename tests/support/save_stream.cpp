/*
 * Lays plain bytes out as uncompressed save segments. One helper writes a segment and returns its
 * end, which is where the next segment starts and what the file's size is measured from. The
 * committed-save feed restarts the save system, fills that save's memory file with one segment and
 * opens it for reading.
 */
#include "support/save_stream.h"

#include "game/g_save_memory.h"

#include <algorithm>
#include <cstring>

namespace
{
// One segment at out: its length word, then the bytes in literal runs and their tail; the segment's end.
uint8_t* SaveStream_LayOutSegment(uint8_t* out, const uint8_t* bytes, size_t size)
{
    uint8_t* const start = out;
    out += 4;
    const size_t units = size / RLE_UNIT;
    for (size_t i = 0; i < units;)
    {
        // A run is capped so that its count fits the mark: 300 units go out as 127, 127 and 46.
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
    // The length counts its own four bytes and is stored high byte first: 20 bytes give 4 + 1 + 16
    // + 2 + 4 = 27.
    const uint32_t length = static_cast<uint32_t>(out - start);
    for (int k = 0; k < 4; ++k)
        start[k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    return out;
}
} // namespace

void SaveStream_LayOut(MemoryFile* file, const uint8_t* bytes, size_t size)
{
    file->bufferSize = static_cast<int>(SaveStream_LayOutSegment(file->buffer, bytes, size) - file->buffer);
}

void SaveStream_LayOutSegments(MemoryFile* file, const SaveStreamSegment* segments, int count)
{
    uint8_t* out = file->buffer;
    for (int i = 0; i < count; ++i)
        out = SaveStream_LayOutSegment(out, segments[i].bytes, segments[i].size);
    // A count of zero leaves size 0, without even a length word.
    file->bufferSize = static_cast<int>(out - file->buffer);
}

SaveGame* SaveStream_FeedCommittedSave(const uint8_t* data, size_t size)
{
    SaveMemory_InitializeSaveSystem();
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED);
    MemoryFile* file = &save->server_memFile;
    MemFile_InitForLoading(file, false);
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    // Empty input may come with a null pointer, which memcpy must not get even for zero bytes.
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(file, plain, n);
    MemFile_InitForReading(file, false, false);
    return save;
}
