// Loads arbitrary bytes as the timed radius damage areas of a game save, through a save's memory file; a
// loaded list is saved again.
#include "game/g_local.h"
#include "game/g_timed_damage.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "core/q_shared.h"
#include "fuzz/fuzz_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// The segment's length word, then the bytes in literal runs of at most 127 units and a tail of the last
// 0..7 bytes, as the end of writing would leave a segment of such bytes.
void LayOutStream(MemoryFile* file, const uint8_t* bytes, size_t size)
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        MemFile_InitForWriting(&file, false, true, false); // takes the save buffer
        started = true;
    }

    // The stream is laid out as a save's memory file holds it rather than coded through the file: coding
    // is the memory file's own work, fuzzed on its own.
    static uint8_t plain[SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    LayOutStream(&file, plain, n);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        G_LoadTimedDamage(&file);
        MemFile_InitForWriting(&file, false, true, false);
        G_SaveTimedDamage(&file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
